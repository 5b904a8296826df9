#pragma once
// What the editor benchmarks share: the smallest bridge, the product's names
// and a generated skin written where the view manager reads it.

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_CustomParams.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// The smallest bridge: no engine parameters ("UI_op" and "GScale" are skipped).
class BenchBridge : public AM_View_Interface {
public:
    void nativePresetChanged(const char*) override {}
    bool setStateInfo(const void*, size_t, const char*) override { return true; }
    std::vector<uint8_t> getPresetChunk() override { return {}; }
    bool sendMessage(const char*, const char*, const char*) override { return true; }
};

// [main] The names the skin file is looked up by ("Drumkrake.txt").
inline PluginIdentity benchIdentity()
{
    PluginIdentity identity;
    std::strcpy(identity.pluginName, "Drumkrake");
    std::strcpy(identity.componentName, "Drumkrake");
    return identity;
}

// [main] Writes script as the skin in <home>/resources and returns that folder.
inline std::string writeBenchSkin(const std::filesystem::path& home, const std::string& script)
{
    const std::filesystem::path resources = home / "resources";
    std::error_code ignored;
    std::filesystem::create_directories(resources, ignored);
    if (std::FILE* file = std::fopen((resources / "Drumkrake.txt").c_str(), "wb")) {
        std::fwrite(script.data(), 1, script.size(), file);
        std::fclose(file);
    }
    return resources.string();
}
