// The curve and step editors drawn and dragged.
// - stepEditorDraw/<style>/<scale>: a step editor of 1000 x 300 showing 128
//   steps (stairs 0, line 1, bars 2) with every colour set, drawn whole into
//   a cairo image surface at scale 1 or 2.
// - stepEditorDragToInstrument: one drag step of a step editor bound to the
//   instrument's modulation mapper MMap1 through the product's bridge: the
//   128 values recomputed, the 512-byte block written into the engine (whose
//   mapper rebuilds its tables) and the value read-out shown.
// - multiStageDraw/<scale>: an envelope editor of 1000 x 300 with eight
//   active envelopes of 32 curved segments each (one current, seven shaded
//   behind it), a loop, the pointer line and every colour set, drawn whole
//   at scale 1 or 2.
// - metaControlDraw/<control>/<scale>: an XY pad (0, its marker), a meta XY
//   pad in pan-width mode (1) and a meta range editor with a target and a
//   source (2), each 400 x 400 with every colour set, drawn whole at scale
//   1 or 2.
// - multiXYDraw/<scale>: a multi-handle XY pad of 400 x 400 with four
//   coloured handles (one focused), drawn whole at scale 1 or 2.
// - multiXYMenuParse: a 256-entry "ContextMenu" block (16 submenus of 15
//   commands) walked into a menu model.
// - splineEditorDraw/<scale>: an unordered spline editor of 1000 x 300 with
//   64 points (every other one selected, handles shown) and every colour
//   set, drawn whole at scale 1 or 2.
// - splineWheelZoomWithSlider: one wheel step up of that editor at the
//   pointer, which moves its linked range slider (and the slider's redraw
//   request), then one step down to come back.
// - multipointDraw/<mode>/<scale>: a multi-point editor of 1000 x 300
//   showing a closed curve of 32 points (mode 0) or sample drawing (mode 2)
//   with the morph curve between two waves and every colour set, drawn
//   whole at scale 1 or 2.
// - multipointDrag/<mode>: one drag step of the same editor with an order
//   strip attached: a point of the 32-point curve moved (mode 0, the
//   8196-byte Curve block sent) or a stroke of samples drawn (mode 2, the
//   8192-byte Wavetables block sent), then the editor drawn again at scale
//   1 and the strip's summary of the changed wave rendered.
// - splineWaveDraw/<segments>/<scale>: a spline wave editor of 1000 x 300
//   with the default wave (4 segments) or a wave of 64 segments with bent
//   handles and every other point selected, every colour set, drawn whole
//   at scale 1 or 2.
// - splineWaveDrag: one drag step of that 64-segment editor: the whole list
//   copied back from the press's snapshot, then two selected points moved
//   past their neighbours.
// HOME points at a temporary folder for the run.

#include "AM_View/Controls/Splines/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/Splines/AM_SplineWaveEditor.h"
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"
#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "AM_View/Controls/Pads/AM_View_MetaRange.h"
#include "AM_View/Controls/Pads/AM_View_MetaXY.h"
#include "AM_View/Controls/Pads/AM_View_XY.h"
#include "AM_View/Controls/Editors/AM_View_MultiStage.h"
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Pads/AM_View_MultiXY.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "product/AM_PluginAdapterCore.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times single draws, drags, zoom steps and menu parses of the curve, step and pad controls. The
// draw benchmarks create a control on an AM_EditorRig, give it data and colours, and time only the
// drawing into an image surface. Where ports are bound, the parameters are added first, then the
// rig is connected, and only then are records fetched. The instrument drag uses a real adapter
// core, bridge and view manager instead, with BenchHome supplying the folder for HOME and the
// skin. Controls get raw pointers to their colours and view manager, so they are destroyed before
// both.
struct BenchHome {
    BenchHome()
    {
        path = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("am-bench-home-%%%%%%");
        boost::filesystem::create_directories(path);
        ::setenv("HOME", path.c_str(), 1);
    }
    ~BenchHome() { boost::filesystem::remove_all(path); }
    boost::filesystem::path path;
};

void stepEditorDraw(benchmark::State& state)
{
    const auto style = static_cast<float>(state.range(0));
    const auto scale = static_cast<float>(state.range(1));
    AM_EditorRig rig;
    // The 512 agrees with the 128 values set below, at 4 bytes for each float.
    const int32_t steps = rig.engine.addParameter("MMap1", "Stps", "Steps", 2308, 0, 512);
    // The style reaches the editor as the value of this parameter through the Step Mode port, not
    // through a setter, so the port must be connected for the three styles to differ.
    const int32_t mode = rig.engine.addParameter("MMap1", "SMod", "Step Mode", AM_ParamTypeInteger, 0, 2, style);
    rig.connect();
    const float rect[4] = {0, 0, 1000, 300};
    std::unique_ptr<AM_View_StepEditor> editor(
        static_cast<AM_View_StepEditor*>(AM_View_StepEditor::create(&rig.viewMan, rect)));
    editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    editor->setEditMode(false);
    editor->connectParameter(AM_View_StepEditor::PORT_STEPS, rig.bridge.getParameterRecord(steps, false));
    editor->connectParameter(AM_View_StepEditor::PORT_STEP_MODE, rig.bridge.getParameterRecord(mode, false));
    std::vector<float> values(128);
    for (size_t i = 0; i < values.size(); ++i) {
        // 127 steps of 0.11 radians make a little over two full waves between -0.9 and 0.9, so the
        // steps lie on both sides of zero.
        values[i] = std::sin(static_cast<float>(i) * 0.11f) * 0.9f;
    }
    editor->setSteps(values.data(), 128);
    std::vector<std::unique_ptr<AM_Colour>> colours;
    const uint32_t rgba[8] = {0x202830FF, 0x8090A0FF, 0xFFA020FF, 0xF0F0F0FF, 0, 0x40C040FF, 0xE03030FF, 0x3070C080};
    for (int32_t slot = 0; slot < 8; ++slot) {
        // The vector owns the colours and the editor gets bare pointers. A zero entry still makes
        // a colour object here, while MultipointBench leaves such a slot unset.
        colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot]));
        editor->setColourSlot(colours.back().get(), slot);
    }
    // A run of three neighbours and one step on its own, so that both forms of selection are part
    // of the drawing.
    editor->selectSteps({10, 11, 12, 40});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(1000 * scale),
                                                          static_cast<int>(300 * scale));
    {
        // The inner block ends the context's life before the surface it draws into is destroyed.
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        // Given in editor units, so the numbers stay the same at scale 2, where the surface
        // measures 2000 x 600 pixels.
        context.setClipRect(Rect{0, 0, 1000, 300});
        for (auto _ : state) {
            editor->draw(context);
            // Completes pending drawing within the timed pass. Nothing clears the surface, so each
            // pass paints over the one before.
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
    // The colours are declared after the editor and would be destroyed before it at return. The
    // explicit reset removes the editor while its colours and the rig still exist.
    editor.reset();
}

void multiStageDraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    AM_EditorRig rig;
    int32_t envelopes[8] = {};
    for (int32_t e = 0; e < 8; ++e) {
        const std::string module = "MSEG" + std::to_string(e + 1);
        // Each module adds its envelope first and its phase directly after it. The phase's index
        // is not stored but taken below as the envelope's index plus one: if an envelope has index
        // 4, its phase is 5. A parameter added between the two would break that.
        envelopes[e] = rig.engine.addParameter(module.c_str(), "Env", "Envelope", AM_View_MultiStage::ENVELOPE_TYPE,
                                               0, 560);
        rig.engine.addParameter(module.c_str(), "Phs", "Phase", AM_ParamTypeMeter, 0, 128, 20.5f);
    }
    rig.connect();
    const float rect[4] = {0, 0, 1000, 300};
    std::unique_ptr<AM_View_MultiStage> editor(
        static_cast<AM_View_MultiStage*>(AM_View_MultiStage::create(&rig.viewMan, rect)));
    editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    editor->setEditMode(false);
    for (int32_t e = 0; e < 8; ++e) {
        editor->connectParameter(AM_View_MultiStage::envelopePort(e), rig.bridge.getParameterRecord(envelopes[e], false));
        editor->connectParameter(AM_View_MultiStage::phasePort(e), rig.bridge.getParameterRecord(envelopes[e] + 1, false));
        MultiStageEnvelope record = AM_View_MultiStage::defaultEnvelope();
        record.numSegments = 32;
        record.loopStart = 6;
        record.loopEnd = 24;
        // 32 segments need 33 points, hence the inclusive bound. The points lie 1.5 apart, so the
        // last one is at 48, and their heights stay between 0.05 and 0.95. Adding e shifts the
        // wave, so the eight envelopes do not cover each other.
        for (int32_t i = 0; i <= 32; ++i) {
            record.points[i] = MultiStagePoint{static_cast<float>(i) * 1.5f,
                                               0.5f + 0.45f * std::sin(static_cast<float>(i + e) * 0.7f),
                                               i % 3 == 0 ? 0.4f : 0.0f, -0.3f};
        }
        editor->setEnvelope(e, record);
        char name[32] = {};
        std::snprintf(name, sizeof name, "MSEG%d", e + 1);
        // The name has to be the module name given to addParameter above, because the message
        // tells the editor by name which module is on. All eight are switched on so that the seven
        // envelopes behind the current one are drawn too.
        editor->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 1, name);
    }
    editor->handleDoubleClick(rect, 0);
    // Called once before the loop, so the timer's work is not part of the measured drawing.
    editor->onTimer();
    std::vector<std::unique_ptr<AM_Colour>> colours;
    const uint32_t rgba[14] = {0x202830FF, 0x8090A0FF, 0xFFA020FF, 0xF0F0F0FF, 0xC0C0C0FF, 0x40C040FF, 0x405060FF,
                               0x5060A0FF, 0x304870FF, 0x606060FF, 0x20E0E0FF, 0xE03030FF, 0x808000FF, 0x3070C080};
    for (int32_t slot = 0; slot < 14; ++slot) {
        colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot]));
        editor->setColourSlot(colours.back().get(), slot);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(1000 * scale),
                                                          static_cast<int>(300 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 1000, 300});
        for (auto _ : state) {
            editor->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
    editor.reset();
}

// A view manager that needs no window: it owns a cairo context and hands it out wherever the base
// class asks for one. Until openGUI has run, getDrawContext returns null.
class HeadlessViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    AM_Context* getDrawContext() override { return context.get(); }
    void openGUI(float rect[4]) override
    {
        // The context must exist before the base class opens the editor, since controls built
        // there may ask for it through getDrawContext. Its surface follows afterwards with a fixed
        // 400 x 300, the size of the only rectangle this class is opened with.
        context = std::make_unique<AM_Cairo_Context>();
        AM_ViewMan::openGUI(rect);
        context->createOwnSurface(400, 300);
    }
    std::unique_ptr<AM_Cairo_Context> context;
};

void stepEditorDragToInstrument(benchmark::State& state)
{
    // Declared first, so HOME already points at the temporary folder when the core is created, and
    // the folder is removed only after the core, bridge and view manager are gone.
    BenchHome home;
    auto core = AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "bench",
                                             nullptr, nullptr);
    auto bridge = std::make_unique<AM_Base_View_Interface>(*core, nullptr);
    auto viewMan = std::make_unique<HeadlessViewMan>(bridge.get(), nullptr);
    // A copy of the engine's product info, so switching the skin editor off here leaves the
    // engine's own record as it was.
    PluginIdentity identity = *core->engine().getProductInfo();
    identity.skinEditorEnabled = false;
    viewMan->setProductInfo(identity);
    const boost::filesystem::path folder = home.path / "gui";
    boost::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the skin is
    // completely written before openGUI reads it. Inside the text the pane comes before the
    // control that names it as parent, and the control before the PARAMETER lines that bind its
    // ports.
    std::ofstream((folder / "Drumkrake.txt").string())
        << "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
           "CONTROL type='GenericStep' name='Steps' bounds='10 10 266 110' parent='Main'\n"
           "PARAMETER control='Steps' port='Steps' module='MMap1' parameter='Stps'\n"
           "PARAMETER control='Steps' port='Meter' module='MMap1' parameter='Run'\n"
           "PARAMETER control='Steps' port='NumSteps' module='MMap1' parameter='Num'\n";
    viewMan->setResourcePath(AM_ViewResource::FOLDER, folder.string());
    float rect[4] = {0, 0, 400, 300};
    viewMan->openGUI(rect);
    auto* editor = dynamic_cast<AM_View_StepEditor*>(
        AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), "Steps"));
    // The cast gives null when the control is missing or of another type. The port test covers a
    // skin that loaded but whose parameter was not found: without it, the loop would time drags
    // that never reach the engine.
    if (!editor || !editor->getPortParameter(AM_View_StepEditor::PORT_STEPS)) {
        state.SkipWithError("no step editor on MMap1");
        return;
    }
    const float press[2] = {20, 60};
    // The press opens the gesture that every handleDrag in the loop continues, and one release
    // after the loop ends it. The timing therefore holds drag steps only.
    editor->handlePress(press, 0);
    int64_t i = 0;
    for (auto _ : state) {
        // Across the whole row and back: every step writes a stretch of steps.
        const float x = 15.0f + static_cast<float>((i * 37) % 256);
        // 37 shares no factor with 256, so x takes all 256 offsets before it repeats, in long
        // jumps: passes 6 and 7 give x = 237 and 18. The height runs from 20 to 109, so the
        // written values keep changing too.
        const float point[2] = {x, 20.0f + static_cast<float>(i % 90)};
        editor->handleDrag(point);
        ++i;
    }
    editor->handleRelease(press);
    // Taken down from the top: the view manager holds a raw pointer to the bridge, and the bridge
    // was built on the core. The core itself is released at return, after both. The editor belongs
    // to the view manager and must not be used from here on.
    viewMan->closeGUI();
    viewMan.reset();
    bridge.reset();
}

// A multi-point editor of 1000 x 300 over the fakes: 32 points per wave,
// drawn samples, Select between waves 2 and 3, every colour set.
struct MultipointBench {
    // Fills both data blocks in either mode, so mode alone decides what the editor shows and
    // edits. The blocks must be in the fake engine before the rig is connected and the ports are
    // bound.
    explicit MultipointBench(int32_t mode)
    {
        curve = rig.engine.addParameter("Wave1", "Crv", "Curve", AM_View_Multipoint::CURVE_TYPE, 0, 8196);
        waves = rig.engine.addParameter("Wave1", "Tbl", "Wavetables", AM_View_Multipoint::WAVE_TYPE, 0, 8192);
        select = rig.engine.addParameter("Wave1", "Sel", "Select", AM_ParamTypeReal, 0, 16, 2.4f);
        const int32_t modeIndex =
            rig.engine.addParameter("Wave1", "Mode", "Mode", AM_ParamTypeInteger, 0, 4, static_cast<float>(mode));
        MultipointCurveBlock points{};
        points.pointCount = 32;
        MultipointWaveBlock samples{};
        for (int32_t w = 0; w < 16; ++w) {
            for (int32_t p = 0; p < 32; ++p) {
                // The last point lies at 31/32, not at 1, because the curve is closed and runs on
                // from there to point 0.
                points.x[w][p] = static_cast<float>(p) / 32.0f;
                points.y[w][p] = 0.8f * std::sin(static_cast<float>(p) * 0.4f + static_cast<float>(w) * 0.3f);
                points.inTension[w][p] = 1.0f / 3.0f;
                // Every fourth point gets a different outgoing tension, so the curve mixes two
                // segment shapes.
                points.outTension[w][p] = p % 4 == 0 ? -0.5f : 1.0f / 3.0f;
            }
            for (int32_t k = 0; k < 128; ++k) {
                samples.samples[w][k] = 0.9f * std::sin(static_cast<float>(k) * (0.05f + 0.01f * static_cast<float>(w)));
            }
        }
        // The texts are addressed by parameter index, so the list must have an entry for each
        // record. This has to follow the last addParameter call, or the assignments below could
        // write past its end.
        rig.engine.texts.resize(rig.engine.records.size());
        // The block is stored as raw bytes with an explicit length, since it contains zero bytes
        // that would end a plain C string. Its 8196 bytes are the 4-byte count plus four arrays of
        // 16 waves x 32 points x 4 bytes. The sample block has no count: 16 x 128 x 4 = 8192.
        rig.engine.texts[static_cast<size_t>(curve)].assign(reinterpret_cast<const char*>(&points), sizeof points);
        rig.engine.texts[static_cast<size_t>(waves)].assign(reinterpret_cast<const char*>(&samples), sizeof samples);
        rig.connect();
        const float rect[4] = {0, 0, 1000, 300};
        editor.reset(static_cast<AM_View_Multipoint*>(AM_View_Multipoint::create(&rig.viewMan, rect)));
        editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        editor->setEditMode(false);
        // The position in this list is the port number used below, so the order must match the
        // editor's ports.
        const int32_t indexes[] = {curve, waves, select, modeIndex};
        for (int32_t port = 0; port < 4; ++port) {
            editor->connectParameter(port, rig.bridge.getParameterRecord(indexes[port], false));
        }
        const uint32_t rgba[8] = {0x202830FF, 0x8090A0FF, 0xFFA020FF, 0xF0F0F0FF,
                                  0,          0x40C040FF, 0xE03030FF, 0x3070C080};
        for (int32_t slot = 0; slot < 8; ++slot) {
            // Zero means that the slot is left alone, which applies to slot 4 only; seven colours
            // are made.
            if (rgba[slot] != 0) {
                colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot]));
                editor->setColourSlot(colours.back().get(), slot);
            }
        }
        const float stripRect[4] = {0, 310, 1000, 16};
        strip.reset(static_cast<AM_View_MultiOrder*>(AM_View_MultiOrder::create(&rig.viewMan, stripRect)));
        strip->attachEditor(editor.get());
    }
    // The strip was attached to the editor, so it goes first. The colours and then the rig follow
    // as members after this body, in reverse order of declaration, so both outlive the controls.
    ~MultipointBench()
    {
        strip.reset();
        editor.reset();
    }

    // Must remain the first member: the controls and colours are created with a pointer to its
    // view manager, and the first member is destroyed last.
    AM_EditorRig rig;
    int32_t curve = -1;
    int32_t waves = -1;
    int32_t select = -1;
    std::vector<std::unique_ptr<AM_Colour>> colours;
    std::unique_ptr<AM_View_Multipoint> editor;
    std::unique_ptr<AM_View_MultiOrder> strip;
};

void multipointDraw(benchmark::State& state)
{
    const auto mode = static_cast<int32_t>(state.range(0));
    const auto scale = static_cast<float>(state.range(1));
    MultipointBench bench(mode);
    // Includes point 4, whose outgoing tension differs from that of its neighbours.
    bench.editor->selectPoints({3, 4, 5});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(1000 * scale),
                                                          static_cast<int>(300 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 1000, 300});
        for (auto _ : state) {
            bench.editor->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
}

void multipointDrag(benchmark::State& state)
{
    const auto mode = static_cast<int32_t>(state.range(0));
    MultipointBench bench(mode);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 300);
    {
        AM_Cairo_Context context(surface);
        context.setClipRect(Rect{0, 0, 1000, 300});
        // Point 10 of the curve (x = 10/32), or the samples' first column.
        const MultipointCurveBlock& c = bench.editor->getCurve();
        // Turns curve data into screen units for a plot inset by 5 on each side: x from 0 to 1
        // covers 990 units, y from -1 to 1 covers 290. Point 10 has x = 0.3125 and so lands at
        // about 314.4. Wave 2 is read because Select stands at 2.4. The result is copied now,
        // since c refers to live data that the drags change.
        const float press[2] = {5.0f + 990.0f * c.x[2][10], 5.0f + 290.0f * (c.y[2][10] + 1.0f) / 2.0f};
        const float samplePress[2] = {10.0f, 150.0f};
        bench.editor->handlePress(mode == 2 ? samplePress : press, 0);
        int64_t i = 0;
        for (auto _ : state) {
            // Offsets are added to the fixed press position, not to the last drag point, so the
            // curve point stays within -20 to 19 units across and -30 to 29 down however many
            // passes run. In mode 2 the x position instead sweeps from 10 to 989, so that long
            // stretches of samples are written.
            const float dx = static_cast<float>((i * 7) % 40) - 20.0f;
            const float dy = static_cast<float>((i * 13) % 60) - 30.0f;
            const float point[2] = {mode == 2 ? 10.0f + static_cast<float>((i * 37) % 980) : press[0] + dx,
                                    press[1] + dy};
            bench.editor->handleDrag(point);
            bench.editor->draw(context);
            // Using the result keeps the compiler from dropping the summary, which is computed
            // anew here after the drag has changed the wave.
            benchmark::DoNotOptimize(bench.editor->getWaveSummary(bench.editor->getCurrentWave(), 20));
            // The fake bridge logs every block it is sent; keep the log short.
            bench.rig.bridge.calls.clear();
            ++i;
        }
        bench.editor->handleRelease(mode == 2 ? samplePress : press);
    }
    cairo_surface_destroy(surface);
}

// An editor of 1000 x 300 with 64 points on a wave, every other one selected.
std::unique_ptr<AM_UnorderedSplineEditor> makeSplineEditor(AM_EditorRig& rig,
                                                           std::vector<std::unique_ptr<AM_Colour>>& colours)
{
    const float rect[4] = {0, 0, 1000, 300};
    std::unique_ptr<AM_UnorderedSplineEditor> editor(
        static_cast<AM_UnorderedSplineEditor*>(AM_UnorderedSplineEditor::create(&rig.viewMan, rect)));
    editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    editor->setEditMode(false);
    SplinePointList& list = editor->getPoints();
    // The reference leads into the editor's own list, so assigning an empty one removes whatever
    // points it started with and leaves exactly the 64 added below.
    list = SplinePointList{};
    for (int32_t i = 0; i < 64; ++i) {
        SplinePoint p;
        // Dividing by 63 puts the first point at 0 and the last at exactly 1, so the curve spans
        // the full range.
        p.x = static_cast<float>(i) / 63.0f;
        p.y = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.37f);
        p.inX = 0.7f;
        p.inY = 0.4f;
        p.outX = 0.3f;
        p.outY = 0.6f;
        p.selected = i % 2 == 0 ? 1 : 0;
        p.index = static_cast<int16_t>(i);
        list.addPoint(p);
    }
    editor->showHandles = true;
    const uint32_t rgba[11] = {0x101418FF, 0x485058FF, 0, 0, 0x40D070FF, 0xFFA030FF,
                               0x40D070FF, 0xFFA030FF, 0xF0F0F0FF, 0xC0C8D0C0, 0x3070C080};
    for (int32_t slot = 0; slot < 11; ++slot) {
        // The colours go into the caller's vector because the editor only gets pointers to them.
        // Callers declare that vector before the editor, so it is destroyed after it.
        colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot]));
        editor->setColourSlot(colours.back().get(), slot);
    }
    return editor;
}

void splineEditorDraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    AM_EditorRig rig;
    std::vector<std::unique_ptr<AM_Colour>> colours;
    std::unique_ptr<AM_UnorderedSplineEditor> editor = makeSplineEditor(rig, colours);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(1000 * scale),
                                                          static_cast<int>(300 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        for (auto _ : state) {
            editor->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
}

// A spline wave editor of 1000 x 300 with every colour set; with 64
// segments the handles are bent and every other point is selected.
std::unique_ptr<AM_SplineWaveEditor> makeSplineWave(AM_EditorRig& rig, std::vector<std::unique_ptr<AM_Colour>>& colours,
                                                    int32_t segments)
{
    const float rect[4] = {0, 0, 1000, 300};
    std::unique_ptr<AM_SplineWaveEditor> editor(
        static_cast<AM_SplineWaveEditor*>(AM_SplineWaveEditor::create(&rig.viewMan, rect)));
    SplineWaveList& list = editor->getSegments();
    // Starts at the number of segments the new editor already has: asking for 4 adds nothing to
    // the default wave of 4, asking for 64 inserts 60 copies of the template.
    for (int32_t i = editor->segmentCount(); i < segments; ++i) {
        list.insertAfterFirst(editor->templateSegment);
    }
    // The second condition skips the whole loop for the default wave, which keeps its own handles
    // and selection.
    for (int32_t i = 0; i < editor->segmentCount() && segments > 4; ++i) {
        SplineWaveSegment& s = list.records[i];
        s.p1 = {s.p0.x + 0.3f, 0.8f};
        s.p2 = {s.p0.x + 0.7f, 0.2f};
        s.p3.y = (i % 3) * 0.4f;
        // A point is shared by two neighbours, the end of one segment and the start of the next.
        // Segment 0 marks its end and segment 1 its start, which is the same point, and so do
        // segments 2 and 3. This selects every other point and keeps both sides in agreement.
        s.selection = i % 2 ? SplineWaveSegment::START_SELECTED : SplineWaveSegment::END_SELECTED;
    }
    // Comes after the loop because that moves only the segments' ends, not the starts of the
    // segments that follow them.
    list.chain();
    const uint32_t rgba[8] = {0x101418FF, 0x485058FF, 0, 0, 0x40D070FF, 0x60A0F0FF, 0, 0xFFA030FF};
    for (int32_t slot = 0; slot < 8; ++slot) {
        // Slots 2, 3 and 6 are zero and stay unset, so five colours are made.
        if (rgba[slot]) {
            colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot]));
            editor->setColourSlot(colours.back().get(), slot);
        }
    }
    return editor;
}

void splineWaveDraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(1));
    AM_EditorRig rig;
    std::vector<std::unique_ptr<AM_Colour>> colours;
    std::unique_ptr<AM_SplineWaveEditor> editor = makeSplineWave(rig, colours, static_cast<int32_t>(state.range(0)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(1000 * scale),
                                                          static_cast<int>(300 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        for (auto _ : state) {
            editor->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
}

void splineWaveDrag(benchmark::State& state)
{
    AM_EditorRig rig;
    std::vector<std::unique_ptr<AM_Colour>> colours;
    std::unique_ptr<AM_SplineWaveEditor> editor = makeSplineWave(rig, colours, 64);
    for (int32_t i = 0; i < editor->segmentCount(); ++i) {
        // makeSplineWave selects every other point. Clearing that first leaves only the two points
        // clicked below to be dragged.
        editor->getSegments().records[i].selection = 0;
    }
    // Points 20 and 21 selected; the press on point 21 (plot 980 x 250 at (10, 10)).
    const auto at = [&](int32_t k) {
        // A segment's p0 is its start, so index k gives point k of the wave.
        const SplineXY p = editor->dataToScreen(editor->getSegments().records[k].p0, 0.0f);
        return std::vector<float>{p.x, p.y};
    };
    // Both positions are read before the first mouse event, so no click can shift the target of
    // the next one.
    const std::vector<float> first = at(20);
    const std::vector<float> second = at(21);
    editor->mouseDown(first.data(), 0);
    editor->mouseDown(second.data(), AM_InputModifier::SHIFT);
    // The first press selects point 20 and the one with shift adds point 21. This third press,
    // without shift, lands on a point already selected, so it begins the drag and keeps both.
    editor->mouseDown(second.data(), 0);
    // 60 units to the right and 20 up. The 64 segments average about 15 units of the 980 wide
    // plot, so the points have to pass several neighbours.
    const float to[2] = {second[0] + 60.0f, second[1] - 20.0f};
    for (auto _ : state) {
        // The target stays the same in every pass. That still repeats the full work, because each
        // drag step begins by restoring the list from the press's snapshot.
        editor->mouseDrag(to);
        benchmark::DoNotOptimize(editor->getSegments().records[0]);
    }
}

void splineWheelZoomWithSlider(benchmark::State& state)
{
    AM_EditorRig rig;
    std::vector<std::unique_ptr<AM_Colour>> colours;
    std::unique_ptr<AM_UnorderedSplineEditor> editor = makeSplineEditor(rig, colours);
    const float sliderRect[4] = {0, 310, 1000, 24};
    std::unique_ptr<AM_View_RangeSlider> slider(
        static_cast<AM_View_RangeSlider*>(AM_View_RangeSlider::create(&rig.viewMan, sliderRect)));
    slider->vertical = false;
    slider->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    slider->setClient(editor.get(), true);
    // The wheel zooms around the pointer, so x = 400 fixes the place that stays put, away from the
    // middle of the 1000 units.
    rig.viewMan.mousePosition[0] = 400;
    for (auto _ : state) {
        editor->mouseWheel(1, 0);
        // Zooming back returns the view to its start. With upward steps alone the visible range
        // would keep shrinking and later passes would measure something else. One pass therefore
        // stands for two wheel steps.
        editor->mouseWheel(-1, 0);
        benchmark::DoNotOptimize(slider->getHighValue());
    }
    editor.reset(); // the follower goes first and detaches
}


void multiXYDraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    AM_EditorRig rig;
    const int32_t focus = rig.engine.addParameter("Pad", "F", "Focus", AM_ParamTypeInteger, 0, 3, 1);
    int32_t first = -1;
    for (int32_t i = 0; i < AM_View_MultiXY::HANDLE_COUNT; ++i) {
        const std::string n = std::to_string(i + 1);
        // X and Y are added in turn, so handle i has its X at first + 2 * i and its Y one further,
        // which the port loop below relies on. The values place the handles on a diagonal: (10,
        // 90), (30, 70), (50, 50) and (70, 30).
        const int32_t x = rig.engine.addParameter("Pad", ("X" + n).c_str(), "X", AM_ParamTypeReal, 0, 100, 20.0f * i + 10);
        rig.engine.addParameter("Pad", ("Y" + n).c_str(), "Y", AM_ParamTypeReal, 0, 100, 90.0f - 20.0f * i);
        // Keeps the index of the first X only; later rounds leave it unchanged.
        first = first < 0 ? x : first;
    }
    rig.connect();
    const float rect[4] = {0, 0, 400, 400};
    std::unique_ptr<AM_View_MultiXY> pad(static_cast<AM_View_MultiXY*>(AM_View_MultiXY::create(&rig.viewMan, rect)));
    pad->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    pad->setEditMode(false);
    pad->connectParameter(AM_View_MultiXY::PORT_FOCUSED, rig.bridge.getParameterRecord(focus, false));
    std::vector<std::unique_ptr<AM_Colour>> colours;
    for (int32_t i = 0; i < AM_View_MultiXY::HANDLE_COUNT; ++i) {
        pad->connectParameter(AM_View_MultiXY::xPort(i), rig.bridge.getParameterRecord(first + 2 * i, false));
        pad->connectParameter(AM_View_MultiXY::yPort(i), rig.bridge.getParameterRecord(first + 2 * i + 1, false));
        // Adds 0x20 to the top byte for each handle, giving 0x40, 0x60, 0x80 and 0xA0, while the
        // lower three bytes stay the same. The sum is unsigned and does not overflow for four
        // handles.
        colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", 0x4080C0FFu + 0x20000000u * i));
        pad->setColourSlot(colours.back().get(), i);
    }
    pad->handleRadius = 24;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(400 * scale),
                                                          static_cast<int>(400 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 400, 400});
        for (auto _ : state) {
            pad->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
    // Needed before return, because the colours are declared later than the pad and would
    // otherwise be destroyed while it still points to them.
    pad.reset();
}

void multiXYMenuParse(benchmark::State& state)
{
    std::vector<uint8_t> block;
    for (uint32_t e = 0; e < 256; ++e) {
        // Each group of 16 starts with an entry that opens a submenu. The other 15 are commands
        // carrying their number in the low byte and again from bit 16 up: entry 17 becomes
        // 0x00110011.
        uint32_t word = e % 16 == 0 ? AM_MultiXYMenu::OPENS_SUBMENU : (e & 0xFF) | (e << 16);
        if (e % 16 == 15) {
            // The last entry of a group also closes one level, so the next group opens beside this
            // submenu and not inside it. Entry 31 is both a command and the end of the second
            // submenu.
            word |= 1u << AM_MultiXYMenu::CLOSE_SHIFT;
        }
        uint8_t entry[AM_MultiXYMenu::ENTRY_BYTES] = {};
        // The word fills the first four bytes in the machine's own byte order and the label starts
        // right after it. The entry is zeroed beforehand, so the bytes behind a short label are
        // always the same.
        std::memcpy(entry, &word, sizeof word);
        std::snprintf(reinterpret_cast<char*>(entry + 4), 28, "Command number %u", e);
        block.insert(block.end(), entry, entry + sizeof entry);
    }
    // Every command gets an action that does nothing, so the timing covers the walk through the
    // block and the building of the menu, not any work of the commands.
    const AM_MultiXYMenu::CommandFactory command = [](uint32_t, const std::string&) {
        return std::function<void()>([] {});
    };
    for (auto _ : state) {
        // A new menu for each pass, or the entries of earlier passes would pile up in it. Its
        // construction and destruction are part of the measured time.
        AM_Menu::Menu menu;
        benchmark::DoNotOptimize(AM_MultiXYMenu::appendBlock(menu, block.data(), block.size(), 0, command));
    }
}

void metaControlDraw(benchmark::State& state)
{
    const auto which = state.range(0);
    const auto scale = static_cast<float>(state.range(1));
    AM_EditorRig rig;
    const int32_t source = rig.engine.addParameter("PCore", "X_1", "X1", AM_ParamTypeRealFixed, -100, 100, 60);
    const int32_t other = rig.engine.addParameter("PCore", "Y_1", "Y1", AM_ParamTypeRealFixed, -100, 100, 0);
    const int32_t width = rig.engine.addParameter("Mix", "Wid", "Width", AM_ParamTypeReal, 0, 100, 40);
    // Adds the slot parameters ML11, MR11 and MT11, which the range editor's branch looks up by
    // name. Like the other parameters they must exist before the rig is connected.
    rig.engine.addMetaSlots(1, 1);
    const int32_t target = rig.engine.addParameter("Osc", "Tgt", "Target", AM_ParamTypeReal, -50, 50, 10);
    rig.connect();
    const float rect[4] = {0, 0, 400, 400};
    std::unique_ptr<AM_ViewControl> control;
    if (which == 0) {
        control.reset(AM_View_XY::create(&rig.viewMan, rect));
        control->connectParameter(AM_View_XY::PORT_X, rig.bridge.getParameterRecord(source, false));
        control->connectParameter(AM_View_XY::PORT_Y, rig.bridge.getParameterRecord(other, false));
    } else if (which == 1) {
        auto* pad = static_cast<AM_View_MetaXY*>(AM_View_MetaXY::create(&rig.viewMan, rect));
        // control takes ownership at once, and pad remains as a plain pointer for displayMode,
        // which is reached through the derived type.
        control.reset(pad);
        pad->displayMode = AM_View_MetaXY::PAN_WIDTH;
        pad->connectParameter(0, rig.bridge.getParameterRecord(source, false));
        pad->connectParameter(4, rig.bridge.getParameterRecord(width, false));
    } else {
        control.reset(AM_View_MetaRange::create(&rig.viewMan, rect));
        control->connectParameter(AM_View_MetaRange::PORT_UPPER, rig.find("PCore", "ML11"));
        control->connectParameter(AM_View_MetaRange::PORT_LOWER, rig.find("PCore", "MR11"));
        control->connectParameter(AM_View_MetaRange::PORT_PARAM, rig.find("PCore", "MT11"));
        // The target is chosen by parameter index, and parameter values travel as floats, so the
        // index is converted: a target with index 7 would be sent as 7.0.
        float index = static_cast<float>(target);
        rig.bridge.updateParameter(rig.find("PCore", "MT11")->index, &index);
    }
    control->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    control->setEditMode(false);
    control->onTimer();
    std::vector<std::unique_ptr<AM_Colour>> colours;
    const uint32_t rgba[4] = {0x202830FF, 0x8090A0FF, 0xFFA020FF, 0x40E0FFFF};
    // The three controls may have different numbers of slots, so the count is asked for and the
    // four colours repeat: slot 5 gets the same one as slot 1.
    for (int32_t slot = 0; slot < control->getNumColourSlots(); ++slot) {
        colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot % 4]));
        control->setColourSlot(colours.back().get(), slot);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(400 * scale),
                                                          static_cast<int>(400 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        for (auto _ : state) {
            control->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
    // The control was declared before the colours, so it is released by hand here while they still
    // exist.
    control.reset();
}

} // namespace

// ArgsProduct pairs each style with each scale, six runs in all. The order of the lists matters:
// the first is read as range(0), the second as range(1), and the names only label the output.
BENCHMARK(stepEditorDraw)
    ->ArgNames({"style", "scale"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(multiStageDraw)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(stepEditorDragToInstrument)->Unit(benchmark::kMicrosecond);
BENCHMARK(metaControlDraw)
    ->ArgNames({"control", "scale"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(multiXYDraw)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(multiXYMenuParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(splineEditorDraw)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(splineWheelZoomWithSlider)->Unit(benchmark::kMicrosecond);
// The pairs are written out as segments, then scale. 4 keeps the default wave, while any larger
// number makes makeSplineWave bend the handles and select points.
BENCHMARK(splineWaveDraw)
    ->ArgNames({"segments", "scale"})
    ->Args({4, 1})
    ->Args({4, 2})
    ->Args({64, 1})
    ->Args({64, 2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(splineWaveDrag)->Unit(benchmark::kMicrosecond);
BENCHMARK(multipointDraw)
    ->ArgNames({"mode", "scale"})
    ->ArgsProduct({{0, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(multipointDrag)->ArgName("mode")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
