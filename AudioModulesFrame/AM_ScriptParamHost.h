#pragma once
// AM_ScriptParamHost: what the parameter keyword commands (ParamKeyWords) and
// the object accessors ask of the parameter manager. AM_ParaMan implements it;
// tests use a fake.
//
// Design notes:
// - Modules are named by their index in the parameter manager's module list
//   (0 .. getModuleCount() - 1), the numbering findModuleIndex answers in;
//   getModule gives the module's audio object.
// - Parameters are named by catalogue index. The catalogue records are the
//   manager's ParamDef copies; the accessors read index, type, minimum,
//   maximum, flags, module id and the source rule field from them.
// - Refusals are the callers' business: setParameterValue sets whatever it is
//   given; the accessors decide from the catalogue flags what scripts may
//   write (never locked 0x800 or instance-setting 0x8000 parameters).
// - Threads: everything is called on the patch reader's thread [main].

#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstdint>

class AM_AudioObject;

class AM_ScriptParamHost {
public:
    virtual ~AM_ScriptParamHost() = default;

    // --- modules ----------------------------------------------------------
    // [main] Number of modules (the audio manager's module count).
    virtual int32_t getModuleCount() = 0;
    // [main] The module index for a name ("Current", "Selected", exact or
    // loose long-name match), or -1.
    virtual int32_t findModuleIndex(const char* name) = 0;
    // [main] The audio object of a module index, or null. The accessors read
    // its own parameter count, parameter base, id and activity
    // (isActiveFor(-1)), and the keyword commands call its keyword hooks
    // (makeMethodObject answers an AMM_MethodObject or null).
    virtual AM_AudioObject* getModule(int32_t module) = 0;

    // --- catalogue and values -------------------------------------------------
    // [main] Number of catalogue entries.
    virtual int32_t getCatalogueSize() = 0;
    // [main] The catalogue record of an index, or null outside the catalogue.
    virtual const ParamDef* getCatalogueEntry(int32_t index) = 0;
    // [main] The catalogue index of a module's parameter by long name (exact,
    // then loose), or -1.
    virtual int32_t findParameterIndex(int32_t module, const char* name) = 0;
    // [main] The current value (getParameter(index, false)).
    virtual float getParameter(int32_t index) = 0;
    // [main] Sets a value immediately (setParameterValue(index, true, value,
    // 44100.0)); no refusal of its own.
    virtual void setParameterValue(int32_t index, float value) = 0;
    // [main] Clears flag bits of a catalogue record (the pending mark 0x4000000).
    virtual void clearParameterFlags(int32_t index, uint32_t bits) = 0;

    // --- patch reader and modulators ------------------------------------------
    // [main] The patch reader's text position.
    virtual int32_t getPatchTextPosition() = 0;
    virtual void setPatchTextPosition(int32_t position) = 0;
    // [main] Number of modulation sources with a name, and name i (32 bytes).
    virtual int32_t getModulatorCount() = 0;
    virtual const char* getModulatorName(int32_t index) = 0;
};
