// The MIDI assignment table at its largest: 1023 assignments over a catalogue
// of 64 modules of 8 parameters. Measured: a full drawing of 70 rows at
// scale 1 and 2, one wheel step with the drawing that follows (walking the
// whole list down and up again), and building the parameter menu of the
// product's own catalogue (press on a parameter cell: every module's submenu
// and entries in the view manager's menu table).

#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "bench_home.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "product/Drumkrake_AudioMan.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The view manager points at map and owns the table once it is added as a top control, which is
// why table is a plain pointer with no delete of its own.
struct FullTable {
    AM_EditorRig rig;
    AM_MIDIAssign map;
    AM_View_MidiAssignMenu* table = nullptr;
    AM_Cairo_Context context;

    explicit FullTable(float scale)
    {
        // Registers 64 * 8 = 512 parameters, the number that the assignments below wrap their
        // parameter index at.
        for (int32_t m = 0; m < 64; ++m) {
            const std::string shortName = "M" + std::to_string(m);
            rig.engine.addModule(shortName.c_str(), ("Module " + std::to_string(m)).c_str());
            for (int32_t p = 0; p < 8; ++p) {
                rig.engine.addParameter(shortName.c_str(), ("P" + std::to_string(p)).c_str(),
                                        ("Parameter " + std::to_string(p)).c_str(), 1, 0.0f, 1.0f);
            }
        }
        rig.connect();
        rig.viewMan.midiMap = &map;
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "black", 0x000000ffu));
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "white", 0xffffffffu));
        // Fills the map to its limit with fields that cycle at different lengths, so neighbouring
        // rows differ. Record 1022, for example, gets channel 15, controller 62, parameter 510,
        // mode 6 and type 2.
        for (int32_t i = 0; i < AM_MIDIAssign::kMaxAssignments; ++i) {
            MidiAssignment record{};
            record.channel = static_cast<uint8_t>(1 + i % 16);
            record.controller = static_cast<uint8_t>(i % 160);
            record.parameter = i % 512;
            record.mode = static_cast<uint8_t>(i % 8);
            record.type = static_cast<uint8_t>(i % 4);
            map.append(record);
        }
        const float rect[4] = {0, 0, 430, 12};
        table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&rig.viewMan, rect));
        rig.viewMan.addTopControl(table, nullptr);
        table->setEditMode(false);
        table->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // The row limit has to be set before the bounds are read, because the surface is sized
        // from the table's bounds and not from the 12-unit height passed at creation.
        table->readLayoutProperty("maxDisplayedRows", 0, "70");
        const float* bounds = table->getBounds();
        // The extra pixel makes up for the fraction the cast cuts off: a height of 100.5 units at
        // scale 1 gives 101 pixels, not 100.
        context.createOwnSurface(static_cast<int32_t>(bounds[2] * scale) + 1, static_cast<int32_t>(bounds[3] * scale) + 1);
        context.setScale(scale);
    }
    // The destructor body runs before any member is destroyed, so the controls are deleted while
    // map and the view manager still exist.
    ~FullTable() { rig.viewMan.deleteControls(); }
};

void drawTable(benchmark::State& state)
{
    FullTable full(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        full.table->draw(full.context);
    }
    // Items are rows, so the reported rate is rows drawn per second: 10 drawings of 70 rows count
    // as 700.
    state.SetItemsProcessed(state.iterations() * full.table->getMaxDisplayedRows());
}
BENCHMARK(drawTable)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void scrollTable(benchmark::State& state)
{
    FullTable full(1.0f);
    float step = -1.0f;
    for (auto _ : state) {
        full.table->mouseWheel(step, 0);
        full.table->draw(full.context);
        const int32_t first = full.table->getFirstRow();
        // The direction turns at either end, which keeps the list moving for any number of
        // iterations. With 1023 assignments and 70 rows the lower end is first row 953; the >=
        // also catches a step that lands beyond it.
        if (first == 0 || first >= AM_MIDIAssign::kMaxAssignments - full.table->getMaxDisplayedRows()) {
            step = first == 0 ? -1.0f : 1.0f;
        }
    }
}
BENCHMARK(scrollTable)->Unit(benchmark::kMicrosecond);

void buildParameterMenu(benchmark::State& state)
{
    // Declared before the product, so the temporary home outlives it.
    BenchTemporaryHome home;
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Bench Host");
    product->createCoreObjects();
    {
        AM_FakeViewMan viewMan;
        AM_EngineBridge bridge(*product);
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
        AM_MIDIAssign map;
        viewMan.midiMap = &map;
        const float rect[4] = {0, 0, 430, 12};
        auto* table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&viewMan, rect));
        viewMan.addTopControl(table, nullptr);
        table->setEditMode(false);
        // Nothing is appended to this map, so the new row is what gives the press a cell to land
        // on.
        table->setNewRowShown(true);
        const float* bounds = table->getBounds();
        // The point is 2 units into the first column and 1 unit below the header offset, with the
        // table's own origin added to both.
        const float at[2] = {bounds[0] + table->getColumn(0)->getX() + 2.0f, bounds[1] + table->getHeaderOffsetY() + 1.0f};
        for (auto _ : state) {
            // Press and release are timed together, so each iteration starts with the button up.
            table->mouseDown(at, 0);
            table->mouseUp(at);
        }
        // Both counters are read before deleteControls(), after which table is no longer valid.
        state.counters["entries"] = static_cast<double>(viewMan.getMenuTable().itemCount());
        state.counters["parameters"] = static_cast<double>(table->assignableParameters.size());
        viewMan.deleteControls();
    }
    product->beginShutdown();
}
BENCHMARK(buildParameterMenu)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
