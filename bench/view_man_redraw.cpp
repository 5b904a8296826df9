// The view manager's drawing on a generated skin of 1000 x 700: a main
// stack with 12 x 8 shape editors (the drawn control types this build has),
// drawn into an off-screen cairo surface. "fullRedraw" redraws the whole editor at the
// scale given as the argument (1 and 2); "idleUnchanged" is one idle when
// nothing changed (no dirty rectangle, no client, no job). HOME points at a
// temporary folder for the run.

#include "AM_View/AM_View_Interface.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

class BenchBridge : public AM_View_Interface {
public:
    void nativePresetChanged(const char*) override {}
    bool setStateInfo(const void*, size_t, const char*) override { return true; }
    std::vector<uint8_t> getPresetChunk() override { return {}; }
    bool sendMessage(const char*, const char*, const char*) override { return true; }
};

// A view manager whose drawing context is an off-screen surface.
class OffscreenViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    AM_Context* getDrawContext() override { return context.get(); }
    void openGUI(float rect[4]) override
    {
        context = std::make_unique<AM_Cairo_Context>();
        AM_ViewMan::openGUI(rect);
        context->createOwnSurface(2000, 1400);
    }
    std::unique_ptr<AM_Cairo_Context> context;
};

std::string makeScript()
{
    std::string script = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 1000 700'\n";
    char line[200];
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 12; ++column) {
            std::snprintf(line, sizeof line,
                          "CONTROL type='ShapeEditView' name='S %d.%d' bounds='%d %d 76 80' parent='Main'\n", row,
                          column, 4 + column * 83, 4 + row * 87);
            script += line;
        }
    }
    return script;
}

struct Fixture {
    Fixture()
    {
        home = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("am-bench-home-%%%%%%");
        boost::filesystem::create_directories(home / "resources");
        setenv("HOME", home.c_str(), 1);
        std::FILE* file = std::fopen((home / "resources" / "Drumkrake.txt").c_str(), "wb");
        const std::string script = makeScript();
        std::fwrite(script.data(), 1, script.size(), file);
        std::fclose(file);
        std::strcpy(identity.pluginName, "Drumkrake");
        std::strcpy(identity.componentName, "Drumkrake");
        viewMan = std::make_unique<OffscreenViewMan>(&bridge, nullptr);
        viewMan->setProductInfo(identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, (home / "resources").string());
        float rect[4] = {0.0f, 0.0f, 1000.0f, 700.0f};
        viewMan->openGUI(rect);
        viewMan->setRescaleCountdown(0);
    }
    ~Fixture()
    {
        viewMan->closeGUI();
        viewMan.reset();
        boost::filesystem::remove_all(home);
    }
    boost::filesystem::path home;
    PluginIdentity identity;
    BenchBridge bridge;
    std::unique_ptr<OffscreenViewMan> viewMan;
};

void fullRedraw(benchmark::State& state)
{
    Fixture fixture;
    fixture.viewMan->setScale(static_cast<float>(state.range(0)));
    fixture.viewMan->redraw(nullptr);
    for (auto _ : state) {
        fixture.viewMan->redrawAll();
    }
}

void idleUnchanged(benchmark::State& state)
{
    Fixture fixture;
    fixture.viewMan->idle();
    for (auto _ : state) {
        fixture.viewMan->idle();
    }
}

} // namespace

BENCHMARK(fullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(idleUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
