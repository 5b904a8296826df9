#pragma once
// AM_AudioOwner: what audio objects, circuits and the parameter manager ask
// of the audio manager that owns them. The audio manager implements it; every
// audio object keeps its owner and reaches parameters, the engine record and
// the randomize generator through it. It extends the framework base's owner
// (the plug-in identity).

#include "AudioModulesFrame/AM_FramePeers.h"
#include "AudioModulesFrame/ObjectTree/AM_Messages.h"
#include "AudioModulesFrame/AM_Random.h"

#include <cstdint>
#include <string>
#include <string_view>

class AM_CircuitObject;
class PatchConverter;
struct EngineData;
struct ParamDef;
struct AM_InstanceRandom;
struct AM_ModuleDirectoryEntry;

// Audio manager fields that the parameter manager hands out as the storage of
// its display parameters (MidiLed, ChanMet, inVU, inPeak, outVU, outPeak) and
// reads for the Levels data. The audio thread writes the levels; readers on
// other threads load them whole (std::atomic_ref).
struct AM_AudioManMeters {
    static constexpr int kLevelChannels = 16;

    // The level displays in dBFS, at their floor until a block is metered
    // (0 would read as a full-scale signal).
    float inputLevel = -100.0f;
    float inputPeak = -100.0f;
    float outputLevel = -100.0f;
    float outputPeak = -100.0f;
    float midiActivity = 0.0f;
    float channelMeter = 0.0f;
    float channelLevels[2][kLevelChannels] = {};  // two level values per channel (0..1)
    int32_t levelRequestCounter = 0;              // set to 2000 by each Levels request
    uint8_t keepChannelLayout = 0;                // set: buildCatalogue leaves the channel layout alone
};

class AM_AudioOwner : public AM_AudioManOwner {
public:
    ~AM_AudioOwner() override = default;

    // [audio, main] The instance's engine record; none before the core objects exist.
    virtual EngineData* getEngineData() = 0;

    // [main, audio] Sets a catalogue parameter (a public parameter number when
    // byPublic); integer types are rounded, meters ignored, an equal value or an
    // index outside the catalogue changes nothing.
    virtual void setParameterValue(int index, bool byPublic, float value) = 0;
    // [any] The current value of a catalogue (or public) parameter; 0 outside it.
    virtual float getParameterValue(int index, bool byPublic) = 0;
    // [any] The catalogue definition of a parameter; none outside the catalogue.
    virtual const ParamDef* getParameterDef(int index, bool byPublic) = 0;
    // [any] The catalogue index of a module's own parameter, -1 when none.
    virtual int findParameterIndex(int moduleId, int indexInModule) = 0;
    // [main] The catalogue index of the parameter stored at this address
    // (a word of a module's parameter block), -1 when none.
    virtual int findParameterByStorage(const void* /*address*/) { return -1; }

    // [main, audio] Passes kind (AM_HostNotification) and a parameter index to the host's callback.
    virtual void notifyHost(int kind, int index) = 0;
    // [main] A circuit's routing parameter changed; nothing in this system.
    virtual void routingChanged(AM_CircuitObject* /*circuit*/, int /*index*/, int /*value*/) {}

    // [main] The generator of randomize (two 16-bit multiply-with-carry lanes).
    virtual AM_InstanceRandom& getInstanceRandom() = 0;
    // [audio, main while no block renders] The generator of the instance's
    // sound (voice drift, oscillator start phases): the audio manager keeps
    // one per instance and reseeds it with every reset, so that a reset
    // instance sounds as a fresh one. Other owners share the process-wide one.
    virtual AM_SharedRandom& getSoundRandom() { return AM_SharedRandom::instance(); }

    // [any] The audio manager's event input: the event is delivered through the
    // event chains in a following block. False when it was not queued (full
    // queue, a type that is not queued, or no audio manager behind the owner).
    virtual bool queueEvent(int /*type*/, int /*channel*/, int /*time*/, int /*tag*/, float /*value1*/,
                            float /*value2*/)
    {
        return false;
    }
    // [main, audio] Index of the modulation source of that name (alias names
    // tried too); 0 when there is none.
    virtual int findModulationSource(const char* /*name*/) { return 0; }
    // [audio, main] True while the audio manager performs its engine reset.
    virtual bool isPerformingReset() const { return false; }
    // [audio] True while the audio manager wakes from sleep: the reset that
    // brings the modules to a fresh instance's state keeps what the host set
    // (controllers, wheels, the sustain pedal), as parameters stay.
    virtual bool isWakingFromSleep() const { return false; }
    // [main] An object of the tree got its first attached view (+1) or lost
    // its last one (-1); an instance with views attached never sleeps.
    virtual void attachedViewsChanged(int /*delta*/) {}
    // [any] True on a thread inside the audio manager's block routine.
    virtual bool isAudioThreadCall() const { return false; }
    // [any] Whether blocks render offline (no real-time limit, and the host
    // may give no main-thread turn until the render ends).
    virtual bool isRenderingOffline() const noexcept { return false; }
    // [audio] Queues object->carryOutDeferred(tag) for the main thread's next
    // turn; false when it was not queued (a full queue, or no audio manager).
    virtual bool deferToMainThread(AM_AudioObject* /*object*/, int /*tag*/) { return false; }
    // [main] The catalogue definition of the first parameter with this short
    // name; none when there is none.
    virtual const ParamDef* findParameterByShortName(const char* /*shortName*/) { return nullptr; }

    // --- services of the patch reader --------------------------------------------
    // [main] The converter registered for another product's name (the "#AM"
    // value of a foreign patch text), or none; the audio manager owns it.
    virtual PatchConverter* findPatchConverter(const char* /*productName*/) { return nullptr; }
    // [main] Stores value in entry index of the option table (0 editor, 2 print
    // the public parameters, 3 dump each patch text, 4 MIDI controller
    // smoothing, 5 MIDI note debugging); answers the index.
    virtual int setOption(int index, int /*value*/) { return index; }
    // [main] Feature tags derived from the current sound, empty when there are
    // none; the reader calls it after a patch load when the preference "Auto
    // Tag Features" (read with findPreferenceValue: 1 "on load", 2 "if
    // empty") asks for it.
    virtual std::string generateFeatureTags() { return {}; }
    // [main] The first patch version ("#Vers") whose texts hold every module
    // section this instance's writer writes: the reader reports a text of
    // that version or later which never reaches the writer's last parameter
    // line as incomplete. Older texts may lack modules added since; without a
    // known layout (the default) only the other signs of a cut are checked.
    virtual int32_t getPatchLayoutVersion() { return INT32_MAX; }
    // [main] The newest patch version ("#Vers") this build knows; the reader
    // reports a text of a later version (it reads what it understands). By
    // default the layout version: the version the instance's texts carry.
    virtual int32_t getNewestPatchVersion() { return getPatchLayoutVersion(); }
    // [main] Whether a text whose "#AM=" names `product`, another product
    // than this one, is still one this instance reads as its own kind (its
    // embedded default patch names such a product): the reader does not
    // report the other name. Unknown module and parameter names of any text
    // naming another product are not counted as damage either (its
    // catalogue is not this one).
    virtual bool isPatchFamilyProduct(std::string_view /*product*/) { return false; }

    // --- services of the parameter manager ------------------------------------
    // [main] Number of modulation sources of the instance (entry 0 is "none").
    virtual int getModulationSourceCount() = 0;
    // [any] Number of module directory entries (module ids 0 .. count - 1).
    virtual int getModuleCount() = 0;
    // [any] The directory entry of a module id; none when the id is negative or
    // not below the count.
    virtual const AM_ModuleDirectoryEntry* getModuleInfo(int moduleId) = 0;
    // [main] The host application's name ("Live" defaults the channel layout to 2).
    virtual const char* getHostName() = 0;
    // [main] The plug-in interface's name (the one choice of the API parameter).
    virtual const char* getPluginApiName() = 0;
    // [main] The integer value of a preference ("Control A Default", "Control B
    // Default"); false when there is no such preference.
    virtual bool findPreferenceValue(const char* name, int32_t& value) = 0;
    // [any] The meter and level fields; none before the audio manager has them.
    virtual AM_AudioManMeters* getMeterFields() = 0;
    // [main] The parameter catalogue is complete; nothing by default.
    virtual void catalogueBuilt() {}
    // [main] Whether buildCatalogue marks the sources of always-active modules
    // as permanently used (not for one host); true by default.
    virtual bool marksPermanentSources() { return true; }
    // [main] A modulation-matrix slot's target changed.
    virtual void matrixChanged() = 0;

    // [main] MIDI learn of the editor's learn commands: learning starts for one
    // catalogue parameter (a negative one ends it); a parameter joins the learn
    // list (at most 8); every assignment of a parameter, or all assignments,
    // are forgotten (under the assignment table's own lock).
    virtual void startMidiLearn(int parameter) = 0;
    virtual void addMidiLearnParameter(int parameter) = 0;
    virtual void forgetMidiAssignments(int parameter) = 0;
    virtual void forgetAllMidiAssignments() = 0;

    // [main] Entry of the audio manager's option table (3: the patch writer
    // also dumps each patch text as a C array into the support folder); 0 by default.
    virtual int getOption(int /*index*/) { return 0; }
};
