/*
 * Opens plug-in modules for the format hosts. Format::open picks the opener for a Kind, and that
 * opener gets its library from Module::load. Module owns the dlopen handle behind a shared_ptr, so
 * looked-up symbols stay valid until the last owner lets go and the destructor closes the library.
 */
#include "integration/AM_TestHost.h"

#include <dlfcn.h>

namespace AM_TestHost {

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Clap:
        return "CLAP";
    case Kind::Vst3:
        return "VST3";
    case Kind::Vst2:
        return "VST2";
    }
    return "?";
}

std::shared_ptr<Format> Format::open(Kind kind, const std::string& path, std::string& error)
{
    switch (kind) {
    case Kind::Clap:
        return openClap(path, error);
    case Kind::Vst3:
        return openVst3(path, error);
    case Kind::Vst2:
        return openVst2(path, error);
    }
    return nullptr;
}

std::shared_ptr<Module> Module::load(const std::string& path, std::string& error)
{
    // RTLD_LOCAL as hosts do: nothing of the module may leak into the process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, and a std::string must not be assigned from a null pointer.
        const char* text = ::dlerror();
        error = text ? text : "dlopen failed";
        return nullptr;
    }
    return std::shared_ptr<Module>(new Module(handle, path));
}

Module::~Module()
{
    ::dlclose(handle_);
}

void* Module::symbol(const char* name) const
{
    return ::dlsym(handle_, name);
}

} // namespace AM_TestHost
