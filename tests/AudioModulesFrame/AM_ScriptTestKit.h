#pragma once
// Fixtures of the script tests (no GoogleTest here, so the fuzz target can
// use them too):
// - FakeParamHost: a parameter manager stand-in with modules, a catalogue of
//   ParamDef records, values and a log of the writes it received;
// - ProbeKeyWords: a keyword manager whose paths reach probe values, for
//   compiler and machine tests that need no parameter manager;
// - runScript / variable readers over an AM_MachineCompiler.

#include "AudioModulesFrame/AMM_ObjectAccessor.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ScriptParamHost.h"
#include "AudioModulesFrame/KeyWordMan.h"

#include <memory>
#include <string>
#include <vector>

namespace AM_ScriptTest {

// A module of the fake parameter manager: an audio object with a parameter
// range, an id and a switchable activity. Its data parameters (type 4) answer
// the keyword hooks as the host's hook settings say; "sum" paths give a
// method object adding its arguments.
class FakeParamHost;
class FakeModule : public AM_AudioObject {
public:
    FakeModule(FakeParamHost& host, const std::string& name, int32_t moduleId, int32_t base);
    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    bool isActiveFor(int) override { return active; }
    void* makeMethodObject(const char* const* segments, int count) override;
    bool writeByPath(int index, const char* const* segments, int count, float value) override;
    bool readByPath(int index, const char* const* segments, int count, float* value) override;
    bool callByPath(int index, const char* const* segments, int count) override;
    void addOwnParameter() { setParameterCount(getParameterCount() + 1); }

    FakeParamHost& host;
    std::string moduleName;
    bool active = true;
};

struct Write {
    int32_t index;
    float value;
};

class FakeParamHost : public AM_ScriptParamHost {
public:
    // Adds a module; its parameters follow with addParameter.
    int32_t addModule(const std::string& name, int32_t id);
    // Adds a parameter to the last module; answers its catalogue index.
    int32_t addParameter(const std::string& longName, int32_t type, float minimum, float maximum, float value,
                         uint32_t flags = 0);

    int32_t getModuleCount() override { return static_cast<int32_t>(modules.size()); }
    int32_t findModuleIndex(const char* name) override;
    AM_AudioObject* getModule(int32_t module) override;
    int32_t getCatalogueSize() override { return static_cast<int32_t>(catalogue.size()); }
    const ParamDef* getCatalogueEntry(int32_t index) override;
    int32_t findParameterIndex(int32_t module, const char* name) override;
    float getParameter(int32_t index) override;
    void setParameterValue(int32_t index, float value) override;
    void clearParameterFlags(int32_t index, uint32_t bits) override;
    int32_t getPatchTextPosition() override { return patchPosition; }
    void setPatchTextPosition(int32_t position) override { patchPosition = position; }
    int32_t getModulatorCount() override { return static_cast<int32_t>(modulators.size()); }
    const char* getModulatorName(int32_t index) override;
    std::vector<std::unique_ptr<FakeModule>> modules;
    std::vector<ParamDef> catalogue;
    std::vector<float> values;
    std::vector<Write> writes;
    std::vector<std::string> modulators;
    int32_t patchPosition = 0;
    // The modules' data parameters (type 4) answer their hooks with these.
    bool dataHooksAccept = false;
    float dataValue = 0.0f;
    int32_t hookCalls = 0;
};

class ProbeKeyWords;

// A property over the probe manager's storage; records what the machine did.
class ProbeProperty : public AMM_ObjectProperty {
public:
    int32_t getInt() override;
    float getFloat() override;
    void setInt(int32_t value) override;
    void setFloat(float value) override;

    float* target(); // the value, or item (index value of segment 2) & 15
    ProbeKeyWords* owner = nullptr;
    float* storage = nullptr;
    bool indexed = false;
    int32_t reads = 0;
    int32_t writes = 0;
};

// A method adding its real and integer arguments, its signature taken from
// the path's second segment ("Probe.FFI(...)": real result, real and int
// arguments).
class ProbeMethod : public AMM_MethodObject {
public:
    int32_t callInt(AM_PScript& machine) override;
    float callFloat(AM_PScript& machine) override;
    int32_t calls = 0;
};

// Paths of exactly two segments: "Probe.value" (real), "Probe.count"
// (integer), "Probe.item[i]" (real, items[i & 15]); before '(' "Probe.<letters>"
// is a method of that signature. Every other path resolves to none.
class ProbeKeyWords : public KeyWordMan {
public:
    AMM_ObjectProperty* makeProperty(const char* path) override;
    AMM_MethodObject* makeMethod(const char* path) override;
    int32_t getPatchTextPosition() override { return 0; }
    void setPatchTextPosition(int32_t) override {}
    bool getValue(const char*, float*) override { return false; }
    bool setValue(const char*, float) override { return false; }

    float value = 0.0f;
    float count = 0.0f;
    float items[16] = {};
    int16_t lastIndexValues[AMM_ObjectAccessor::kIndexSlots] = {};
    std::vector<ProbeProperty*> properties; // owned through the accessor chain
    std::vector<ProbeMethod*> methods;
};

// A host with modules "PCore" ("Swing"), "OSC1", "OSC2", "OSC3" (parameters "Pitch", "Level",
// "Wave", "Osc1 Tune1", "Osc1 Tune2", "Osc2 Tune1", "Osc2 Tune2"), "Filter"
// ("Cutoff", "Mode" integer, "Locked" 0x800, "Instance" 0x8000, "Meter"
// type 3, "Data" type 4, "Target" type 5) and "Env" ("Attack", "Stage1",
// "Stage2", "Stage3"); modulators "none", "LFO1", "Env1".
void buildStandardHost(FakeParamHost& host);

// Compiles and runs text (the part after "<?") and answers the error code.
int32_t runScript(AM_MachineCompiler& compiler, const std::string& text);

float floatVariable(const AM_MachineCompiler& compiler, const char* name);
int32_t intVariable(const AM_MachineCompiler& compiler, const char* name);

} // namespace AM_ScriptTest
