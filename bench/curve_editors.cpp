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
// HOME points at a temporary folder for the run.

#include "AM_View/Controls/AM_View_MetaRange.h"
#include "AM_View/Controls/AM_View_MetaXY.h"
#include "AM_View/Controls/AM_View_XY.h"
#include "AM_View/Controls/Editors/AM_View_MultiStage.h"
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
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
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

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
    const int32_t steps = rig.engine.addParameter("MMap1", "Stps", "Steps", 2308, 0, 512);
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
        values[i] = std::sin(static_cast<float>(i) * 0.11f) * 0.9f;
    }
    editor->setSteps(values.data(), 128);
    std::vector<std::unique_ptr<AM_Colour>> colours;
    const uint32_t rgba[8] = {0x202830FF, 0x8090A0FF, 0xFFA020FF, 0xF0F0F0FF, 0, 0x40C040FF, 0xE03030FF, 0x3070C080};
    for (int32_t slot = 0; slot < 8; ++slot) {
        colours.push_back(std::make_unique<AM_Colour>(&rig.viewMan, "c", rgba[slot]));
        editor->setColourSlot(colours.back().get(), slot);
    }
    editor->selectSteps({10, 11, 12, 40});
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

void multiStageDraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    AM_EditorRig rig;
    int32_t envelopes[8] = {};
    for (int32_t e = 0; e < 8; ++e) {
        const std::string module = "MSEG" + std::to_string(e + 1);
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
        for (int32_t i = 0; i <= 32; ++i) {
            record.points[i] = MultiStagePoint{static_cast<float>(i) * 1.5f,
                                               0.5f + 0.45f * std::sin(static_cast<float>(i + e) * 0.7f),
                                               i % 3 == 0 ? 0.4f : 0.0f, -0.3f};
        }
        editor->setEnvelope(e, record);
        char name[32] = {};
        std::snprintf(name, sizeof name, "MSEG%d", e + 1);
        editor->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 1, name);
    }
    editor->handleDoubleClick(rect, 0);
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

class HeadlessViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    AM_Context* getDrawContext() override { return context.get(); }
    void openGUI(float rect[4]) override
    {
        context = std::make_unique<AM_Cairo_Context>();
        AM_ViewMan::openGUI(rect);
        context->createOwnSurface(400, 300);
    }
    std::unique_ptr<AM_Cairo_Context> context;
};

void stepEditorDragToInstrument(benchmark::State& state)
{
    BenchHome home;
    auto core = AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "bench",
                                             nullptr, nullptr);
    auto bridge = std::make_unique<AM_Base_View_Interface>(*core, nullptr);
    auto viewMan = std::make_unique<HeadlessViewMan>(bridge.get(), nullptr);
    PluginIdentity identity = *core->engine().getProductInfo();
    identity.skinEditorEnabled = false;
    viewMan->setProductInfo(identity);
    const boost::filesystem::path folder = home.path / "gui";
    boost::filesystem::create_directories(folder);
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
    if (!editor || !editor->getPortParameter(AM_View_StepEditor::PORT_STEPS)) {
        state.SkipWithError("no step editor on MMap1");
        return;
    }
    const float press[2] = {20, 60};
    editor->handlePress(press, 0);
    int64_t i = 0;
    for (auto _ : state) {
        // Across the whole row and back: every step writes a stretch of steps.
        const float x = 15.0f + static_cast<float>((i * 37) % 256);
        const float point[2] = {x, 20.0f + static_cast<float>(i % 90)};
        editor->handleDrag(point);
        ++i;
    }
    editor->handleRelease(press);
    viewMan->closeGUI();
    viewMan.reset();
    bridge.reset();
}

void metaControlDraw(benchmark::State& state)
{
    const auto which = state.range(0);
    const auto scale = static_cast<float>(state.range(1));
    AM_EditorRig rig;
    const int32_t source = rig.engine.addParameter("PCore", "X_1", "X1", AM_ParamTypeRealFixed, -100, 100, 60);
    const int32_t other = rig.engine.addParameter("PCore", "Y_1", "Y1", AM_ParamTypeRealFixed, -100, 100, 0);
    const int32_t width = rig.engine.addParameter("Mix", "Wid", "Width", AM_ParamTypeReal, 0, 100, 40);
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
        control.reset(pad);
        pad->displayMode = AM_View_MetaXY::PAN_WIDTH;
        pad->connectParameter(0, rig.bridge.getParameterRecord(source, false));
        pad->connectParameter(4, rig.bridge.getParameterRecord(width, false));
    } else {
        control.reset(AM_View_MetaRange::create(&rig.viewMan, rect));
        control->connectParameter(AM_View_MetaRange::PORT_UPPER, rig.find("PCore", "ML11"));
        control->connectParameter(AM_View_MetaRange::PORT_LOWER, rig.find("PCore", "MR11"));
        control->connectParameter(AM_View_MetaRange::PORT_PARAM, rig.find("PCore", "MT11"));
        float index = static_cast<float>(target);
        rig.bridge.updateParameter(rig.find("PCore", "MT11")->index, &index);
    }
    control->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    control->setEditMode(false);
    control->onTimer();
    std::vector<std::unique_ptr<AM_Colour>> colours;
    const uint32_t rgba[4] = {0x202830FF, 0x8090A0FF, 0xFFA020FF, 0x40E0FFFF};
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
    control.reset();
}

} // namespace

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
BENCHMARK_MAIN();
