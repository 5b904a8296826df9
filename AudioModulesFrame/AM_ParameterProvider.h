#pragma once
// AM_IParameterProvider: the parameter and module catalogue of one side of an
// instance, implemented by the audio manager (audio side) and by the editor's
// view interface (editor side). MIDI assignment lines are parsed and written
// against it (AudioModulesFrame/AM_MIDIAssign.h).
//
// Two index spaces: catalogue indexes (every parameter) and mapped indexes
// (the automatable parameters hosts see); `mapped` selects one. Module
// records are the entries of the module directory (AM_AudioObject.h): short
// name (or a zero-separated list of alternatives), long name and the module's
// index in `id`.

#include <cstdint>

struct ParamDef;
struct AM_ModuleDirectoryEntry;

class AM_IParameterProvider
{
public:
    virtual ~AM_IParameterProvider() = default;

    /// The record of parameter `index`, or null outside the index space. The
    /// record stays valid while the catalogue lives. [thread that owns the provider]
    virtual const ParamDef* getParameterRecord(std::int32_t index, bool mapped) = 0;

    /// Number of catalogue parameters. [owner's thread]
    virtual std::int32_t getNumParameters() = 0;

    /// Number of parameters of an index space. [owner's thread]
    virtual std::int32_t getParameterCount(bool mapped) = 0;

    /// Number of modules (directory entries 0 .. count - 1). [owner's thread]
    virtual std::int32_t getNumModules() = 0;

    /// The directory entry of module `module`, or null. [owner's thread]
    virtual const AM_ModuleDirectoryEntry* getModuleEntry(std::int32_t module) = 0;

    /// The directory entry of the module with that name (alternative names
    /// match too), or null. [owner's thread]
    virtual const AM_ModuleDirectoryEntry* findModuleEntry(const char* name) = 0;

    /// Whether the provider offers a bypass parameter of its own. [any]
    virtual bool hasBypassParameter() = 0;

    /// The current value of a parameter; 0 outside the index space. [any]
    virtual float getParameterValue(std::int32_t index, bool mapped) = 0;

    /// Sets a parameter; an index outside the index space changes nothing. [main, audio]
    virtual void setParameterValue(std::int32_t index, bool mapped, float value) = 0;
};
