// The module's VST3 entry points. Compiled into the plug-in module itself
// (the module hides every symbol of its linked archives); they pull the
// factory and the plug-in in from the library.

#include "AM_VST3/AM_Vst3Exports.h"
#include "AM_VST3/AM_Vst3Factory.h"

AM_Vst3::IPluginFactory* GetPluginFactory() noexcept
{
    return &AM_Vst3::AM_Vst3Factory::instance();
}

bool ModuleEntry(void* sharedLibraryHandle) noexcept
{
    return AM_Vst3::AM_Vst3Factory::moduleEntry(sharedLibraryHandle);
}

bool ModuleExit() noexcept
{
    return AM_Vst3::AM_Vst3Factory::moduleExit();
}
