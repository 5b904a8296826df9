#pragma once
// AM_IParameterProvider: the parameter and module catalogue of one side of an
// instance, implemented by the audio manager (audio side) and by the editor's
// view interface (editor side). MIDI assignment lines are parsed and written
// against it (ObjectLibrary/AM_MIDIAssign.h).
//
// These are the operations the assignment map reads; the audio manager's
// parameter services add the rest of the interface (values, counts of the
// remapped numbering, module count) behind them. Module records are the
// entries of the module directory (AM_AudioObject.h): short name (or a
// zero-separated list of alternatives), long name and the module's index in
// `id`.

#include <cstdint>

struct ParamDef;
struct AM_ModuleDirectoryEntry;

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

    /// The directory entry of module `moduleIndex`, or null. [owner's thread]
    virtual const AM_ModuleDirectoryEntry* getModuleInfo(std::int32_t moduleIndex) = 0;

    /// The directory entry of the module with that short name (alternative
    /// names match too), or null. [owner's thread]
    virtual const AM_ModuleDirectoryEntry* findModule(const char* shortName) = 0;
};
