#pragma once
// AM_ScriptParamHost: what the parameter keyword commands (ParamKeyWords) and
// the object accessors ask of the parameter manager. AM_ParaMan implements it;
// tests use a fake.
//
// Design notes:
// - Modules are named by their index in the parameter manager's module list
//   (0 .. getModuleCount() - 1), the numbering findModuleIndex answers in.
// - Parameters are named by catalogue index. The catalogue records are the
//   manager's ParamDef copies; the accessors read index, type, minimum,
//   maximum, flags, module id and the source rule field from them.
// - Refusals are the callers' business: setParameterValue sets whatever it is
//   given; the accessors decide from the catalogue flags what scripts may
//   write (never locked 0x800 or instance-setting 0x8000 parameters).
// - Threads: everything is called on the patch reader's thread [main].

#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstdint>

class AMM_MethodObject;

class AM_ScriptParamHost {
public:
    virtual ~AM_ScriptParamHost() = default;

    // --- modules ----------------------------------------------------------
    // [main] Number of modules (the audio manager's module count).
    virtual int32_t getModuleCount() = 0;
    // [main] The module index for a name ("Current", "Selected", exact or
    // loose long-name match), or -1.
    virtual int32_t findModuleIndex(const char* name) = 0;
    // [main] Whether a module of that index exists.
    virtual bool hasModule(int32_t module) = 0;
    // [main] The module's own parameter count, its first catalogue index, its
    // object id and whether it is active (isActiveFor(-1)); 0 or false when
    // there is no such module.
    virtual int32_t getModuleParameterCount(int32_t module) = 0;
    virtual int32_t getModuleParameterBase(int32_t module) = 0;
    virtual int32_t getModuleId(int32_t module) = 0;
    virtual bool isModuleActive(int32_t module) = 0;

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
    virtual int32_t getPatchTextPosition() = 0;
    virtual void setPatchTextPosition(int32_t position) = 0;
    // [main] Number of modulation sources with a name, and name i (32 bytes).
    virtual int32_t getModulatorCount() = 0;
    virtual const char* getModulatorName(int32_t index) = 0;

    // --- keyword hooks of the modules (data parameters and methods) ----------------
    // [main] The module's method object for the path segments after the module
    // name, or null; ownership passes to the caller.
    virtual AMM_MethodObject* makeMethodObject(int32_t module, const char* const* segments, int32_t count) = 0;
    // [main] Read, write and call a data parameter (own index) by path; false
    // when the module refuses.
    virtual bool readByPath(int32_t module, int32_t ownIndex, const char* const* segments, int32_t count,
                            float* value) = 0;
    virtual bool writeByPath(int32_t module, int32_t ownIndex, const char* const* segments, int32_t count,
                             float value) = 0;
    virtual bool callByPath(int32_t module, int32_t ownIndex, const char* const* segments, int32_t count,
                            void* first, void* second, void* third) = 0;
};
