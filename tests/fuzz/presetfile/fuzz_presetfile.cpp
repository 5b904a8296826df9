// Fuzzes the loading of preset files by path (loadPresetFile) on an instance
// of the instrument made once per process. The first input byte chooses the
// extension (even ".fxp": a 60-byte header, then the patch text; odd ".nksf":
// the plug-in state chunk of an NKS file, read through the installed NKS
// reader); the rest is the file. After every load the instance must still
// save a state.

#include "AudioModulesFrame/AM_PluginDescription.h"
#include "nks/NKS_PresetReader.h"
#include "product/AM_PluginAdapterCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Instance {
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::string folder;

    Instance()
    {
        static char home[] = "/tmp/fuzz_presetfile.XXXXXX";
        check(mkdtemp(home) != nullptr);
        setenv("HOME", home, 1);
        std::atexit([] { std::filesystem::remove_all(home); });
        folder = home;
        NKS_PresetReader::installProcessReader();
        core = AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "fuzz", nullptr,
                                            nullptr);
        check(core != nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static Instance instance;
    const std::string path = instance.folder + ((data[0] & 1) == 0 ? "/Input.fxp" : "/Input.nksf");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(data + 1, 1, size - 1, file) == size - 1);
    check(std::fclose(file) == 0);
    std::string report;
    instance.core->loadPresetFile(path.c_str(), &report);
    std::string saved;
    check(instance.core->saveState(saved));
    return 0;
}
