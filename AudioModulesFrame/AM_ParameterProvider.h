#pragma once
// AM_IParameterProvider: the parameter and module catalogue of one side of an
// instance, implemented by the audio manager (audio side) and by the editor's
// view interface (editor side). MIDI assignment lines are parsed and written
// against it (ObjectLibrary/AM_MIDIAssign.h).
//
// These are the operations the assignment map reads; the audio manager's
// parameter services add the rest of the interface (values, counts of the
// remapped numbering, module count) behind them.

#include <cstdint>

struct ParamDef;

/// The names of one module as the catalogue keeps them.
struct AM_ModuleNames
{
    /// Short name (the first of its alternatives when it has several).
    char shortName[32] = {};
    /// Long name shown to the user.
    char longName[32] = {};
};

class AM_IParameterProvider
{
public:
    virtual ~AM_IParameterProvider() = default;

    /// The record of parameter `index` (catalogue numbering for `mapped` 0),
    /// or null outside the catalogue. The record stays valid while the
    /// catalogue lives. [thread that owns the provider]
    virtual const ParamDef* getParameterInfo(std::int32_t index, std::int32_t mapped) = 0;

    /// Number of parameters (catalogue numbering for `mapped` 0). [owner's thread]
    virtual std::int32_t getNumParameters(std::int32_t mapped) = 0;

    /// The names of module `moduleIndex`; false when there is no such module. [owner's thread]
    virtual bool getModuleInfo(std::int32_t moduleIndex, AM_ModuleNames& names) = 0;

    /// The index of the module with that short name (alternative names match
    /// too), or -1 when there is none. [owner's thread]
    virtual std::int32_t findModule(const char* shortName) = 0;
};
