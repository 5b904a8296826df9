#pragma once
// AM_StandAloneParams: the two parameters a stand-alone host uses to choose
// its audio interface ("StdAlne: StandAloneParams"): the chosen interface
// number and the list of interface names as text. The audio manager creates it
// only when it holds stand-alone data, hands it that data and adds it as a
// child of the parameter manager so that both parameters join the catalogue;
// neither is saved in patches. The object only keeps the data; the stand-alone
// host fills the list and reads the number.
// Threads: built and changed on the main thread; no audio-thread work.

#include "AudioModulesFrame/AM_AudioObject.h"

#include <cstdint>

// Global data block (getDataSize answers 2052 bytes).
struct StandAloneData {
    static constexpr int kListBytes = 2048;
    int32_t interfaceNumber;
    char interfaceList[kListBytes];
};
static_assert(sizeof(StandAloneData) == 2052, "the stand-alone block is 2052 bytes");

class AM_StandAloneParams : public AM_AudioObject {
public:
    static constexpr int kDataBytes = 2052;
    static constexpr int kVoiceDataBytes = 4;
    static constexpr int kSampleListBytes = 64;

    enum Param : int { kParamInterface = 0, kParamInterfaceList = 1 };

    // [main] 2 parameters, 2 channels, no modulation outputs or buffers, one
    // entry per channel copy.
    AM_StandAloneParams(AM_AudioOwner* owner, const char* name = "StdAlne: StandAloneParams");

    // [main] The base's handling.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return kDataBytes; }
    // [any] "IF" and "IFList" (a table built once).
    const ParamDef* getParameterInfo(int index) override;
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] 0: the interface number; 1: the list text; none otherwise or
    // before the data is assigned.
    void* getParameterValuePointer(int index) override;
    // [any] 1: a process-wide sample list, "comma separated,list"; none otherwise.
    void* getParameterData(int index) override;
    void parameterChanged(int index, const void* value) override;
    // [main] The int of every voice block becomes 0.
    void initData(EngineData* engine) override;

    // [main] Keeps the audio manager's stand-alone data (opaque).
    virtual void setAudioManData(void* data) { audioManData = data; }
    void* getAudioManData() const { return audioManData; }
    StandAloneData* getStandAloneData() const { return reinterpret_cast<StandAloneData*>(globalData); }

private:
    void* audioManData = nullptr;
};
