// Opening an editor without a window on the product's skin with extra
// records appended to it: for every group of four, a colour, a gradient with
// one element, a shape graphic and a property line of that graphic, each
// under a name of its own (so every look-up of a new name misses), and every
// tenth colour set again by name. The argument is the number of extra
// records. One iteration constructs the view manager, opens it and closes
// it; only the opening is timed. HOME points at a temporary folder for the run.
// openWithExtraControls appends Labels instead, each with a PROPERTY line,
// all under the page pane (a long sibling list); its counter closeSeconds
// is the closing's wall time.

#include "AM_View/AM_View_Interface.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "bench_editor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string extraRecords(int64_t count)
{
    std::string records;
    char line[200];
    for (int64_t i = 0; i < count; ++i) {
        const int64_t n = i / 4;
        switch (i % 4) {
        case 0:
            std::snprintf(line, sizeof line, "COLOUR name='Extra %lld' rgba='%08llxff'\n", static_cast<long long>(n),
                          static_cast<long long>(n & 0xffffff));
            break;
        case 1:
            std::snprintf(line, sizeof line,
                          "COLOUR name='Ramp %lld' rgba='202020ff'\nCOL_ELEMENT name='Ramp %lld end' parent='Ramp %lld' "
                          "rgba='e0e0e0ff' location='1'\n",
                          static_cast<long long>(n), static_cast<long long>(n), static_cast<long long>(n));
            break;
        case 2:
            std::snprintf(line, sizeof line, "GRAPHIC name='Shape %lld' type='rounded rect' path='1'\n",
                          static_cast<long long>(n));
            break;
        default:
            std::snprintf(line, sizeof line,
                          "GR_PROPERTY graphic='Shape %lld' name='colour' id='0' value='Extra %lld'\n%s",
                          static_cast<long long>(n), static_cast<long long>(n),
                          n % 10 == 0 ? "COLOUR name='Extra 0' rgba='ff0000ff'\n" : "");
            break;
        }
        records += line;
    }
    return records;
}

// `count` Labels with a PROPERTY line each, all under one parent.
std::string extraControls(int64_t count)
{
    std::string records;
    char line[240];
    for (int64_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line,
                      "CONTROL type='Label' name='Extra Label %lld' bounds='0 0 40 12' parent='MainPane'\n"
                      "PROPERTY control='Extra Label %lld' name='colours' id='0' value='none'\n",
                      static_cast<long long>(i), static_cast<long long>(i));
        records += line;
    }
    return records;
}

struct Fixture {
    explicit Fixture(const std::string& records)
    {
        home = fs::temp_directory_path() / ("am-bench-home-" + std::to_string(::getpid()));
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        const fs::path resources = home / "resources";
        fs::create_directories(resources);
        for (const auto& entry : fs::directory_iterator(AM_PRODUCT_GUI_FOLDER)) {
            fs::copy(entry.path(), resources / entry.path().filename(), fs::copy_options::recursive);
        }
        // The extra records go after the skin the choice file names.
        const fs::path skin = resources / "DrumkrakeSkin.txt";
        std::ofstream(skin, std::ios::app) << "\n" << records;
        folder = resources.string();
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    fs::path home;
    std::string folder;
    PluginIdentity identity = benchIdentity();
};

void openWithExtraRecords(benchmark::State& state)
{
    Fixture fixture(extraRecords(state.range(0)));
    BenchBridge bridge;
    int64_t colours = 0;
    for (auto _ : state) {
        auto* viewMan = new AM_ViewMan(&bridge, nullptr);
        viewMan->setProductInfo(fixture.identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, fixture.folder);
        float rect[4] = {0.0f, 0.0f, 1200.0f, 600.0f};
        viewMan->openGUI(rect);
        // Closing is not what is measured: a host closes an editor seldom.
        state.PauseTiming();
        colours = viewMan->findColour(("Extra " + std::to_string(state.range(0) / 4 - 1)).c_str()) ? 1 : 0;
        viewMan->closeGUI();
        delete viewMan;
        state.ResumeTiming();
    }
    state.counters["lastColourFound"] = static_cast<double>(colours);
}

void openWithExtraControls(benchmark::State& state)
{
    Fixture fixture(extraControls(state.range(0)));
    BenchBridge bridge;
    double closeSeconds = 0.0;
    for (auto _ : state) {
        auto* viewMan = new AM_ViewMan(&bridge, nullptr);
        viewMan->setProductInfo(fixture.identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, fixture.folder);
        float rect[4] = {0.0f, 0.0f, 1200.0f, 600.0f};
        viewMan->openGUI(rect);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        viewMan->closeGUI();
        delete viewMan;
        closeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["closeSeconds"] = closeSeconds;
}

} // namespace

BENCHMARK(openWithExtraRecords)->Arg(0)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(openWithExtraControls)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
