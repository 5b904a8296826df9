// Opening an editor without a window on a generated GUI script of 2000
// controls: 100 layout stacks, each with 19 spacers, under one main stack,
// every control with explicit bounds and a PROPERTY line for each stack. One
// iteration constructs the view manager, opens it (built-in colours, the
// registry, the script read, the sizing) and closes it again. HOME points
// at a temporary folder for the run, so the saved preferences go there.

#include "AM_View/AM_View_Interface.h"
#include "bench_editor.h"
#include "AM_View/ViewMan/AM_ViewMan.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t STACKS = 100;
constexpr int32_t SPACERS_PER_STACK = 19;

std::string makeScript()
{
    std::string script = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 1000 800'\n";
    char line[160];
    for (int32_t s = 0; s < STACKS; ++s) {
        std::snprintf(line, sizeof line, "CONTROL type='Layout-Stack' name='Stack %d' bounds='%d %d 90 76' parent='Main'\n",
                      s, (s % 10) * 100, (s / 10) * 80);
        script += line;
        std::snprintf(line, sizeof line, "PROPERTY control='Stack %d' name='spacing' id='0' value='2'\n", s);
        script += line;
        for (int32_t c = 0; c < SPACERS_PER_STACK; ++c) {
            std::snprintf(line, sizeof line,
                          "CONTROL type='Layout-Spacer' name='Spacer %d.%d' bounds='2 %d 80 3' parent='Stack %d'\n", s,
                          c, 2 + c * 4, s);
            script += line;
        }
    }
    return script;
}

struct Fixture {
    Fixture()
    {
        home = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("am-bench-home-%%%%%%");
        setenv("HOME", home.c_str(), 1);
        resources = writeBenchSkin(home.string(), makeScript());
    }
    ~Fixture() { boost::filesystem::remove_all(home); }
    boost::filesystem::path home;
    std::string resources;
    PluginIdentity identity = benchIdentity();
};

void openAndClose(benchmark::State& state)
{
    Fixture fixture;
    BenchBridge bridge;
    int64_t controls = 0;
    for (auto _ : state) {
        auto* viewMan = new AM_ViewMan(&bridge, nullptr);
        viewMan->setProductInfo(fixture.identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, fixture.resources);
        float rect[4] = {0.0f, 0.0f, 1000.0f, 800.0f};
        viewMan->openGUI(rect);
        controls = viewMan->getViewHost()->getCount();
        viewMan->closeGUI();
        delete viewMan;
    }
    state.counters["hostObjects"] = static_cast<double>(controls);
}

} // namespace

BENCHMARK(openAndClose)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
