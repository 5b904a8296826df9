#pragma once
// The four accessor kinds of the parameter keyword manager: a named parameter
// or a family of them (AM_ParamProperty), the n-th parameter of a module
// (AM_AnyParamProperty), a module fact (AM_AnyModuleProperty) and a global
// count (AM_GlobalProperty). ParamKeyWords::makeProperty makes them.
//
// Design notes:
// - Index values: A, B and C are the index values of path segments 1, 2 and
//   3. Family indexes are 1-based; 0 or a negative value selects the first
//   member.
// - Writes: only the value (kind 0) is writable, never of a meter or data
//   parameter. Neither kind writes a locked (0x800) or instance-setting
//   (0x8000) parameter, the ones the patch reader refuses as well. The named
//   kind also refuses 0x100, 0x400 and 0x10000000 parameters and those whose
//   source rule has 0x10, and a target selector (type 5) accepts only the
//   index of a real modulation target; the index kind refuses 0x100 and 0x400.
// - Records are kept as catalogue indexes and looked up on every access.
// - Threads: patch reader's thread [main].

#include "AudioModulesFrame/AMM_ObjectAccessor.h"

#include <cstdint>

class AM_ScriptParamHost;
struct ParamDef;

// Property kinds of parameter paths.
enum AM_ParamPropertyKind : int32_t {
    AM_PropertyValue = 0,
    AM_PropertyType = 1,
    AM_PropertyId = 2,
    AM_PropertyMin = 3,
    AM_PropertyMax = 4,
    AM_PropertyModuleId = 5,
    AM_PropertyModSource = 6
};

// Property kinds of module paths.
enum AM_ModulePropertyKind : int32_t {
    AM_ModuleActive = 0,
    AM_ModuleId = 1,
    AM_ModuleNumParameters = 2
};

// Flag bits a script write never changes.
inline constexpr uint32_t AM_ScriptWriteRefused = 0x800 | 0x8000;

// Shared reads of the two parameter kinds.
class AM_ParameterPropertyBase : public AMM_ObjectProperty {
public:
    int32_t getInt() override;
    float getFloat() override;
    void setInt(int32_t value) override;

    int32_t kind = AM_PropertyValue;
    AM_ScriptParamHost* host = nullptr;

protected:
    // The catalogue index of the target for the current index values, or -1.
    virtual int32_t resolveIndex() = 0;
    const ParamDef* resolveRecord();
};

class AM_ParamProperty : public AM_ParameterPropertyBase {
public:
    static constexpr int kMaxModules = 8;

    void setFloat(float value) override;
    // [main] The target's catalogue record, or null.
    const ParamDef* resolveTarget() { return resolveRecord(); }

    int32_t moduleCount = 1;
    int32_t firstCount = 1;
    int32_t firstStride = 0;
    int32_t secondCount = 1;
    int32_t secondStride = 0;
    int32_t direct = 0;                 // 1: catalogue form, record = catalogue[B]
    int32_t recordBases[kMaxModules] = {-1, -1, -1, -1, -1, -1, -1, -1}; // catalogue index per family module

protected:
    int32_t resolveIndex() override;
};

class AM_AnyParamProperty : public AM_ParameterPropertyBase {
public:
    static constexpr int kMaxModules = 8;

    void setFloat(float value) override;
    const ParamDef* resolveTarget() { return resolveRecord(); }

    int32_t moduleCount = 1;
    int32_t modules[kMaxModules] = {-1}; // a single -1: any module, chosen by A

protected:
    int32_t resolveIndex() override;
};

class AM_AnyModuleProperty : public AMM_ObjectProperty {
public:
    static constexpr int kMaxModules = 8;

    int32_t getInt() override;
    float getFloat() override;
    void setInt(int32_t) override {}
    void setFloat(float) override {}
    // [main] The target's module index, or -1.
    int32_t resolveTarget();

    int32_t moduleCount = 1;
    int32_t kind = AM_ModuleActive;
    int32_t modules[kMaxModules] = {-1};
    AM_ScriptParamHost* host = nullptr;
};

class AM_GlobalProperty : public AMM_ObjectProperty {
public:
    int32_t getInt() override;
    float getFloat() override;
    void setInt(int32_t) override {}
    void setFloat(float) override {}

    int32_t kind = 0; // 0 numModules, 1 numParameters
    AM_ScriptParamHost* host = nullptr;
};

// [main] The module index an "any module" list selects for index value A: a
// single -1 stands for any module (A itself, 0 <= A < module count), a family
// takes member max(A - 1, 0). -1 when there is none.
int32_t AM_selectModule(AM_ScriptParamHost* host, const int32_t* modules, int32_t moduleCount, int32_t indexA);
