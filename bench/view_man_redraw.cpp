// The view manager's drawing on a generated shapes skin of 1000 x 700: a
// main pane with 12 x 8 panes whose backgrounds are rounded rectangles and
// tick rings in colours, and a rounded pane over each tick ring, drawn into
// an off-screen cairo surface. "fullRedraw" redraws the whole editor at the
// scale given as the argument (1 and 2); "idleUnchanged" is one idle when
// nothing changed (no dirty rectangle, no client, no job). HOME points at a
// temporary folder for the run.

#include "AM_View/AM_View_Interface.h"
#include "bench_editor.h"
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

// A view manager whose drawing context is an off-screen surface.
class OffscreenViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    // Null until openGUI has run. The caller gets a plain pointer and the view manager stays the
    // owner.
    AM_Context* getDrawContext() override { return context.get(); }
    // The context has to exist before the base class opens, since getDrawContext would otherwise
    // hand out null during opening. The surface follows once the editor is open.
    void openGUI(float rect[4]) override
    {
        context = std::make_unique<AM_Cairo_Context>();
        AM_ViewMan::openGUI(rect);
        // Exactly the 1000 x 700 editor at scale 2, so the same surface holds both scales of
        // fullRedraw.
        context->createOwnSurface(2000, 1400);
    }
    // As a member of the derived class it is destroyed before the AM_ViewMan part, so the GUI must
    // be closed before the object is deleted.
    std::unique_ptr<AM_Cairo_Context> context;
};

// Writes the script so that names are defined before they are used: colours, then the graphics,
// then the main pane, then the panes that refer to them.
std::string makeScript()
{
    std::string script = "COLOUR name='backdrop' rgba='1c2430ff'\n"
                         "COLOUR name='card' rgba='3c6a9cff'\n"
                         "COLOUR name='cardEdge' rgba='e8e0c8ff'\n"
                         "COLOUR name='ticks' rgba='f0a030ff'\n"
                         "GRAPHIC name='cardShape' type='rounded rect' path='3'\n"
                         "GR_PROPERTY graphic='cardShape' name='border' id='0' value='0.05'\n"
                         "GR_PROPERTY graphic='cardShape' name='radius' id='0' value='0.3'\n"
                         "GRAPHIC name='ring' type='tick ring' path='3'\n"
                         "GR_PROPERTY graphic='ring' name='numTicks' id='0' value='11'\n"
                         "GR_PROPERTY graphic='ring' name='numDivs' id='0' value='1'\n"
                         "CONTROL type='Pane' name='Main' bounds='0 0 1000 700'\n"
                         "PROPERTY control='Main' name='colours' id='0' value='backdrop'\n";
    // Holds one pane's block of lines at a time. The longest is about 264 characters; snprintf
    // would cut off anything beyond 299, so a longer block needs a larger buffer.
    char line[300];
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 12; ++column) {
            // A checkerboard: 48 of the 96 panes show a tick ring and 48 a card. With the main
            // pane and the 48 rounded panes the script has 145 controls.
            const bool ring = (row + column) % 2 != 0;
            // Steps of 83 and 87 leave gaps of 7 between panes of 76 x 80. The last pane starts at
            // 917, 613 and ends at 993, 693, still inside the main pane.
            const int32_t x = 4 + column * 83;
            const int32_t y = 4 + row * 87;
            std::snprintf(line, sizeof line,
                          "CONTROL type='Pane' name='S %d.%d' bounds='%d %d 76 80' parent='Main'\n"
                          "PROPERTY control='S %d.%d' name='graphics' id='0' value='%s'\n"
                          "PROPERTY control='S %d.%d' name='colours' id='0' value='%s'\n"
                          "PROPERTY control='S %d.%d' name='colours' id='1' value='cardEdge'\n",
                          row, column, x, y, row, column, ring ? "ring" : "cardShape", row, column,
                          ring ? "ticks" : "card", row, column);
            script += line;
            if (ring) {
                // Centred on the ring: 24 + 28 + 24 = 76 across and 30 + 20 + 30 = 80 down. For
                // the ring at 87, 4 it starts at 111, 34. Its parent is the main pane, so the
                // position is written in the same coordinates as the ring's.
                std::snprintf(line, sizeof line,
                              "CONTROL type='RoundedPane' name='R %d.%d' bounds='%d %d 28 20' parent='Main'\n"
                              "PROPERTY control='R %d.%d' name='colours' id='0' value='card'\n",
                              row, column, x + 24, y + 30, row, column);
                script += line;
            }
        }
    }
    return script;
}

// An opened editor with its own temporary home. Each call of a benchmark function builds one, and
// the library may call a function several times while it looks for an iteration count.
struct Fixture {
    Fixture()
    {
        home = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("am-bench-home-%%%%%%");
        // Set before the view manager is created, so preferences are looked up in the temporary
        // home from the start.
        setenv("HOME", home.c_str(), 1);
        resources = writeBenchSkin(home.string(), makeScript());
        viewMan = std::make_unique<OffscreenViewMan>(&bridge, nullptr);
        viewMan->setProductInfo(identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0.0f, 0.0f, 1000.0f, 700.0f};
        viewMan->openGUI(rect);
        viewMan->setRescaleCountdown(0);
    }
    // The order matters: the GUI is closed while its context still exists, then the view manager
    // goes, and only then the folder with the skin it was opened from.
    ~Fixture()
    {
        viewMan->closeGUI();
        viewMan.reset();
        boost::filesystem::remove_all(home);
    }
    boost::filesystem::path home;
    std::string resources;
    PluginIdentity identity = benchIdentity();
    // Declared before viewMan, which holds its address, so it is destroyed after it.
    BenchBridge bridge;
    std::unique_ptr<OffscreenViewMan> viewMan;
};

void fullRedraw(benchmark::State& state)
{
    Fixture fixture;
    fixture.viewMan->setScale(static_cast<float>(state.range(0)));
    // One untimed drawing at the new scale, so work done only for the first redraw stays out of
    // the loop.
    fixture.viewMan->redraw(nullptr);
    for (auto _ : state) {
        fixture.viewMan->redrawAll();
    }
}

void idleUnchanged(benchmark::State& state)
{
    Fixture fixture;
    // Lets the first idle after opening deal with anything still pending, so the loop measures
    // only the unchanged case.
    fixture.viewMan->idle();
    for (auto _ : state) {
        fixture.viewMan->idle();
    }
}

} // namespace

BENCHMARK(fullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(idleUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
