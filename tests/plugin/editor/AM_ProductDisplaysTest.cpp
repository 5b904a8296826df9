// The product's displays over the real instrument, headless: the page's
// level meters, peak meters, channel meter and MIDI light follow a hit at
// the editor's tick and fall back after it; the scope draws every hit, not
// only the first; the snapshot dial holds an entry per step of the eight
// sequencer snapshots and copies one snapshot onto another without touching
// the rest or re-binding the step boxes; and a skin cut short opens the
// installation pane, whose texts stay inside it.

#include "AM_PluginEditorSupport.h"

#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"
#include "AM_View/Controls/Knobs/AM_View_SnapshotDial.h"
#include "AM_View/Controls/Meters/AM_View_Meter.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_Oscilloscope.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

class ProductDisplays : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        ASSERT_TRUE(core->activate(48000.0, 512));
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    AM_ViewControl* find(const char* name) { return findProductControl(*viewMan, name); }
    // Blocks of 512 frames, a note at the first when key > 0, and one editor
    // tick after each (the timers read what the block published).
    void play(int blocks, int key = 0, const std::function<void()>& afterEach = {})
    {
        std::vector<float> left(512), right(512);
        float* outputs[2] = {left.data(), right.data()};
        for (int block = 0; block < blocks; ++block) {
            if (block == 0 && key > 0) {
                core->addNoteOn(0, key, 0.9, 0);
            }
            AM_AdapterBlock chunk;
            chunk.frames = 512;
            chunk.outputs = outputs;
            chunk.outputCount = 2;
            core->processBlock(chunk);
            viewMan->idle();
            if (afterEach) {
                afterEach();
            }
        }
    }
    float meter(const char* name)
    {
        auto* control = dynamic_cast<AM_View_Meter*>(find(name));
        EXPECT_NE(control, nullptr) << name;
        return control ? control->getMeterValue() : 0.0f;
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
};

// Before, nothing wrote the page's displays: they stayed at their floor
// whatever played.
TEST_F(ProductDisplays, TheLevelMetersAndTheMidiLightFollowAHitAndFallBack)
{
    // As the plug-in's editor tells the instrument when it opens.
    core->setEditorAttached(true);
    bridge->setPage(1);
    play(4);
    const char* const displays[] = {"PCore outVU", "PCore outPeak", "PCore ChanMet", "PCore MidiLed"};
    std::map<std::string, float> quiet;
    for (const char* name : displays) {
        quiet[name] = meter(name);
    }
    EXPECT_LE(quiet["PCore outVU"], -99.0f) << "silence reads the floor";
    std::map<std::string, float> loudest;
    play(12, 36, [&] {
        for (const char* name : displays) {
            loudest[name] = std::max(loudest.count(name) ? loudest[name] : -1000.0f, meter(name));
        }
    });
    EXPECT_GT(loudest["PCore outVU"], -40.0f) << "the hit's level";
    EXPECT_GE(loudest["PCore outPeak"], loudest["PCore outVU"]) << "the peak is at least the level";
    EXPECT_GT(loudest["PCore ChanMet"], quiet["PCore ChanMet"]);
    EXPECT_GT(loudest["PCore MidiLed"], 0.5f) << "the note lights the MIDI light";
    EXPECT_LE(meter("PCore inVU"), -99.0f) << "an instrument without an input reads the floor";
    // Two seconds on: the light is dark, the peak came down.
    play(190);
    EXPECT_EQ(meter("PCore MidiLed"), 0.0f);
    EXPECT_LT(meter("PCore outPeak"), loudest["PCore outPeak"]);
}

// The share of a control's pixels drawn in the skin's accent (orange, the
// meters' bar), as a whole drawing shows it.
float accentShare(AM_HeadlessViewMan& viewMan, AM_ViewControl& control)
{
    viewMan.invalidateRect(nullptr);
    viewMan.redraw(nullptr);
    auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan.getDrawContext());
    cairo_surface_t* drawn = context ? context->getOwnSurface() : nullptr;
    if (!drawn) {
        return 0.0f;
    }
    cairo_surface_flush(drawn);
    const float* b = control.getBounds();
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    const int stride = cairo_image_surface_get_stride(drawn);
    int lit = 0;
    int all = 0;
    for (int y = int(b[1]); y < int(b[1] + b[3]); ++y) {
        for (int x = int(b[0]); x < int(b[0] + b[2]); ++x) {
            const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            // Orange, dimmed or not (a message box may be over the page).
            const int red = int((pixel >> 16) & 0xff);
            const int green = int((pixel >> 8) & 0xff);
            const int blue = int(pixel & 0xff);
            lit += red - blue > 50 && red > green && green > blue;
            ++all;
        }
    }
    return all > 0 ? float(lit) / float(all) : 0.0f;
}

// The level meters draw their bar from the floor: silence (-100 dB) draws
// none, a hit a bar. Before, the bar grew from 0 dB, so silence drew a full one.
TEST_F(ProductDisplays, ALevelMeterDrawsSilenceEmptyAndAHitAsABar)
{
    bridge->setPage(1);
    AM_ViewControl* input = find("PCore inVU");
    AM_ViewControl* output = find("PCore outVU");
    ASSERT_TRUE(input && output);
    EXPECT_LT(accentShare(*viewMan, *output), 0.05f) << "before any block";
    play(4);
    EXPECT_LT(accentShare(*viewMan, *output), 0.05f) << "silence";
    play(6, 36);
    EXPECT_GT(accentShare(*viewMan, *output), 0.2f) << "the hit";
    EXPECT_LT(accentShare(*viewMan, *input), 0.05f) << "no input";
}

// The scope's picture (or, with from and to, the part of it between those
// shares of its width), as a whole drawing at the editor's scale shows it.
cairo_surface_t* scopePicture(AM_HeadlessViewMan& viewMan, AM_ViewControl& scope, float from = 0.0f,
                              float to = 1.0f)
{
    viewMan.invalidateRect(nullptr);
    viewMan.redraw(nullptr);
    auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan.getDrawContext());
    const float* b = scope.getBounds();
    const float scale = viewMan.getScale();
    const int left = int((b[0] + b[2] * from) * scale);
    const int width = int(b[2] * (to - from) * scale);
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, int(b[3] * scale));
    cairo_surface_t* drawn = context ? context->getOwnSurface() : nullptr;
    if (drawn) {
        cairo_surface_flush(drawn);
        cairo_t* cr = cairo_create(part);
        cairo_set_source_surface(cr, drawn, -left, -int(b[1] * scale));
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return part;
}

long pictureDifference(cairo_surface_t* a, cairo_surface_t* b)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    long sum = 0;
    const int bytes = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int i = 0; i < bytes; ++i) {
        sum += std::abs(int(pa[i]) - int(pb[i]));
    }
    return sum;
}

// Before, the scope froze after the first hit: each later hit drew nothing new.
TEST_F(ProductDisplays, TheScopeDrawsEveryHit)
{
    AM_ViewControl* scope = find("Scope1 Plot");
    ASSERT_NE(scope, nullptr);
    bridge->setPage(8);
    play(4);
    cairo_surface_t* silent = scopePicture(*viewMan, *scope);
    for (int hit = 1; hit <= 3; ++hit) {
        SCOPED_TRACE(hit);
        // Each hit: its sweep is drawn while it sounds, and the picture
        // changes from the one before it.
        play(200);
        cairo_surface_t* before = scopePicture(*viewMan, *scope);
        play(6, hit == 2 ? 48 : 36);
        cairo_surface_t* during = scopePicture(*viewMan, *scope);
        EXPECT_GT(pictureDifference(before, during), 2000) << "the hit moves the scope";
        EXPECT_GT(pictureDifference(silent, during), 2000);
        cairo_surface_destroy(before);
        cairo_surface_destroy(during);
    }
    cairo_surface_destroy(silent);
}

// While no page shows the scope its capture rests; shown again, it draws the
// hit that plays then within the first three blocks (32 ms, a frame at 30
// frames a second), not the picture it last showed.
TEST_F(ProductDisplays, TheScopeShownAgainDrawsTheHitThatPlaysThenAtOnce)
{
    AM_ViewControl* scope = find("Scope1 Plot");
    ASSERT_NE(scope, nullptr);
    bridge->setPage(8);
    play(6, 36);
    play(200);  // the hit's last sweep
    cairo_surface_t* shown = scopePicture(*viewMan, *scope);
    bridge->setPage(1);
    play(300);  // three seconds on another page: the capture rests
    bridge->setPage(8);
    play(3, 48);
    cairo_surface_t* during = scopePicture(*viewMan, *scope);
    EXPECT_GT(pictureDifference(shown, during), 2000) << "the new hit, not the picture last shown";
    cairo_surface_destroy(shown);
    cairo_surface_destroy(during);
}

// A scope no page has shown since the instrument started has not captured
// yet; its page shown, it holds the hit that plays then within three blocks.
TEST_F(ProductDisplays, TheScopeFirstShownHoldsTheHitThatPlaysThenAtOnce)
{
    auto* capture =
        dynamic_cast<AM_Oscilloscope*>(AM_AudioObject::findByShortName(core->engine().getMainCircuit(), "Scope1"));
    ASSERT_NE(capture, nullptr);
    const auto heldColumns = [&] {
        const OscilloscopeSet& set = capture->getScopeVoiceData(0)->sets[0];
        return std::count_if(std::begin(set.maximum), std::end(set.maximum),
                             [](uint8_t b) { return b != AM_Oscilloscope::kZeroByte; });
    };
    bridge->setPage(1);
    play(6, 36);
    play(100);
    EXPECT_TRUE(capture->isResting());
    EXPECT_EQ(heldColumns(), 0) << "the hit played while nothing showed the scope";
    bridge->setPage(8);
    play(3, 48);
    EXPECT_FALSE(capture->isResting());
    EXPECT_GT(heldColumns(), 100) << "the new hit";
}

// At 150 % and 200 % the scope's trace reaches the right end of its frame;
// before, its picture was made at the wrong size and filled a corner.
TEST_F(ProductDisplays, TheScopeFillsItsFrameAtEverySize)
{
    AM_ViewControl* scope = find("Scope1 Plot");
    ASSERT_NE(scope, nullptr);
    bridge->setPage(8);
    // 150 % first: the picture is made at the size the editor opened with.
    for (float scale : {1.5f, 2.0f, 1.0f}) {
        SCOPED_TRACE(scale);
        viewMan->setScale(scale);
        play(200);
        cairo_surface_t* before = scopePicture(*viewMan, *scope, 0.8f, 0.98f);
        play(10, 36);
        cairo_surface_t* during = scopePicture(*viewMan, *scope, 0.8f, 0.98f);
        EXPECT_GT(pictureDifference(before, during), 2000) << "the trace reaches the frame's right end";
        cairo_surface_destroy(before);
        cairo_surface_destroy(during);
    }
}

TEST_F(ProductDisplays, TheSnapshotDialHoldsEveryStepOfTheEightSnapshots)
{
    auto* dial = dynamic_cast<AM_View_SnapshotDial*>(find("Seq1 SnMo"));
    ASSERT_NE(dial, nullptr);
    ASSERT_EQ(dial->getEntryCount(), 16);
    for (int step = 1; step <= 16; ++step) {
        for (int snapshot = 0; snapshot < 8; ++snapshot) {
            const ParamDef* p = bridge->findParameterIndex(
                "Seq1", ("V" + std::to_string(snapshot + 1) + "_" + std::to_string(step)).c_str());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(dial->getSnapshotParameter(step - 1, snapshot), p->index)
                << "snapshot " << snapshot + 1 << " step " << step;
        }
    }
}

// Copy snapshot 2, select snapshot 5 on the ring, paste: snapshot 5 takes
// snapshot 2's steps, every other step keeps its value, each box keeps its
// own snapshot, and one undo takes the paste back.
TEST_F(ProductDisplays, CopyAndPasteOfASnapshotChangeThePastedOneOnly)
{
    auto* dial = dynamic_cast<AM_View_SnapshotDial*>(find("Seq1 SnMo"));
    ASSERT_NE(dial, nullptr);
    AM_AudioMan& engine = core->engine();
    const auto step = [&](int snapshot, int number) {
        const ParamDef* p = bridge->findParameterIndex(
            "Seq1", ("V" + std::to_string(snapshot) + "_" + std::to_string(number)).c_str());
        return p ? p->index : -1;
    };
    // Snapshot 2 gets steps of its own, so a paste is seen.
    for (int number = 1; number <= 16; ++number) {
        engine.setParameterValue(step(2, number), false, 0.05f * static_cast<float>(number));
    }
    bridge->refreshAllControls();
    std::map<int, float> before;
    for (int snapshot = 1; snapshot <= 8; ++snapshot) {
        for (int number = 1; number <= 16; ++number) {
            before[step(snapshot, number)] = engine.getParameterValue(step(snapshot, number), false);
        }
    }
    std::vector<std::vector<int32_t>> bindings;
    for (int snapshot = 1; snapshot <= 8; ++snapshot) {
        AM_ViewControl* box = find(("Seq1 Snapshot " + std::to_string(snapshot)).c_str());
        ASSERT_NE(box, nullptr);
        std::vector<int32_t> ports;
        for (int port = 1; port <= 16; ++port) {
            const ParamDef* p = box->getPortParameter(port);
            ports.push_back(p ? p->index : -1);
        }
        bindings.push_back(ports);
    }

    dial->selectSnapshot(1);
    dial->copySnapshot(1);
    ASSERT_TRUE(dial->hasCopy());
    dial->selectSnapshot(4);
    EXPECT_EQ(dial->getSelectedSnapshot(), 4);
    dial->pasteSnapshot(4);
    viewMan->closeUndoStep();
    for (int snapshot = 1; snapshot <= 8; ++snapshot) {
        for (int number = 1; number <= 16; ++number) {
            const int32_t index = step(snapshot, number);
            const float want = snapshot == 5 ? before[step(2, number)] : before[index];
            EXPECT_FLOAT_EQ(engine.getParameterValue(index, false), want)
                << "snapshot " << snapshot << " step " << number;
        }
    }
    for (int snapshot = 1; snapshot <= 8; ++snapshot) {
        AM_ViewControl* box = find(("Seq1 Snapshot " + std::to_string(snapshot)).c_str());
        for (int port = 1; port <= 16; ++port) {
            const ParamDef* p = box->getPortParameter(port);
            EXPECT_EQ(p ? p->index : -1, bindings[size_t(snapshot - 1)][size_t(port - 1)])
                << "box " << snapshot << " keeps its snapshot";
        }
    }
    viewMan->undo();
    for (int number = 1; number <= 16; ++number) {
        EXPECT_FLOAT_EQ(engine.getParameterValue(step(5, number), false), before[step(5, number)])
            << "undo takes the paste back, step " << number;
    }
}

// The selected snapshot's box is marked, one at a time; before, no box
// showed which snapshot the ring's commands act on.
TEST_F(ProductDisplays, TheSelectedSnapshotsBoxIsMarked)
{
    auto* dial = dynamic_cast<AM_View_SnapshotDial*>(find("Seq1 SnMo"));
    ASSERT_NE(dial, nullptr);
    std::vector<AM_View_FaderBox*> boxes;
    for (int snapshot = 1; snapshot <= 8; ++snapshot) {
        boxes.push_back(dynamic_cast<AM_View_FaderBox*>(find(("Seq1 Snapshot " + std::to_string(snapshot)).c_str())));
        ASSERT_NE(boxes.back(), nullptr);
    }
    viewMan->idle();
    for (int selected : {0, 6, 3}) {
        dial->selectSnapshot(selected);
        for (int box = 0; box < 8; ++box) {
            EXPECT_EQ(boxes[size_t(box)]->isCurrent(), box == selected) << "selected " << selected << " box " << box;
        }
    }
}

// A box's context menu copies its steps and pastes them into another box,
// as one undo step; the other boxes keep theirs.
TEST_F(ProductDisplays, AStepBoxsMenuCopiesAndPastesItsSteps)
{
    auto* from = dynamic_cast<AM_View_FaderBox*>(find("Seq1 Snapshot 3"));
    auto* to = dynamic_cast<AM_View_FaderBox*>(find("Seq1 Snapshot 8"));
    ASSERT_TRUE(from && to);
    bridge->setPage(7);
    AM_AudioMan& engine = core->engine();
    const auto index = [&](int snapshot, int number) {
        return bridge->findParameterIndex("Seq1", ("V" + std::to_string(snapshot) + "_" + std::to_string(number)).c_str())
            ->index;
    };
    for (int number = 1; number <= 16; ++number) {
        engine.setParameterValue(index(3, number), false, 1.0f - 0.04f * static_cast<float>(number));
    }
    bridge->refreshAllControls();
    const auto titles = [&](AM_View_FaderBox& box) {
        const float* b = box.getBounds();
        const float point[2] = {b[0] + b[2] / 2, b[1] + b[3] / 2};
        viewMan->mouseDown(point, AM_InputModifier::CONTEXT);
        viewMan->mouseUp(point);
        std::vector<std::string> shown;
        for (const AM_MenuEntry& entry : viewMan->getMenuEntries()) {
            if (entry.title) {
                shown.emplace_back(entry.title);
            }
        }
        viewMan->closeMenu();
        return shown;
    };
    const std::vector<std::string> first = titles(*from);
    EXPECT_NE(std::find(first.begin(), first.end(), "Copy Steps"), first.end());
    from->copySteps();
    const std::vector<std::string> second = titles(*to);
    EXPECT_NE(std::find(second.begin(), second.end(), "Paste Steps"), second.end());
    const float untouched = engine.getParameterValue(index(4, 1), false);
    to->pasteSteps();
    for (int number = 1; number <= 16; ++number) {
        EXPECT_FLOAT_EQ(engine.getParameterValue(index(8, number), false),
                        engine.getParameterValue(index(3, number), false))
            << number;
    }
    EXPECT_FLOAT_EQ(engine.getParameterValue(index(4, 1), false), untouched);
    viewMan->undo();
    EXPECT_FLOAT_EQ(engine.getParameterValue(index(8, 16), false), 0.0f) << "one undo takes the paste back";
}

void showsTheInstallationPaneForASkinCut(bool atLineBreak);

// A skin cut short (as a stopped copy leaves it, here at 90 kB, inside a
// line or exactly at a line break) is no finished editor: the installation
// pane says which file ends where, and each of its texts wraps inside the
// pane instead of running past its sides.
TEST(ProductSkinCut, ShowsTheInstallationPaneWithItsTextInsideIt)
{
    for (const bool atLineBreak : {false, true}) {
        SCOPED_TRACE(atLineBreak ? "at a line break" : "inside a line");
        showsTheInstallationPaneForASkinCut(atLineBreak);
    }
}

void showsTheInstallationPaneForASkinCut(bool atLineBreak)
{
    namespace fs = boost::filesystem;
    const fs::path folder = AM_Test::makeTempDir("gui");
    for (const char* name : {"Drumkrake.txt", "Drumkrakedefault.txt"}) {
        fs::copy_file(fs::path(AM_PRODUCT_GUI_DIR) / name, folder / name);
    }
    std::ifstream whole((fs::path(AM_PRODUCT_GUI_DIR) / "DrumkrakeSkin.txt").string(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(text.size(), 90010u);
    // At 90 kB: the first byte after it that is inside a line, or the end
    // of the line it falls in.
    size_t cut = 90000;
    while (text[cut - 1] == '\n') {
        ++cut;
    }
    if (atLineBreak) {
        cut = text.find('\n', cut) + 1;
    }
    text.resize(cut);
    ASSERT_EQ(text.back() == '\n', atLineBreak);
    ASSERT_TRUE(AM_Test::writeFile((folder / "DrumkrakeSkin.txt").string(), text));

    auto core = makeInstrumentCore();
    RecordingHost host;
    AM_Base_View_Interface bridge(*core, &host);
    AM_HeadlessViewMan viewMan(&bridge);
    PluginIdentity identity = *core->engine().getProductInfo();
    identity.skinEditorEnabled = false;
    viewMan.setProductInfo(identity);
    viewMan.setResourcePath(AM_ViewResource::FOLDER, folder.string());
    AM_LogCapture log;
    float rect[4] = {0, 0, 1200, 600};
    viewMan.openGUI(rect);
    ASSERT_EQ(viewMan.getInstallationIssues().size(), 1u);
    const std::string lineNumber = std::to_string(std::count(text.begin(), text.end(), '\n') + (atLineBreak ? 0 : 1));
    EXPECT_NE(viewMan.getInstallationIssues()[0].find("DrumkrakeSkin.txt is cut short"), std::string::npos)
        << viewMan.getInstallationIssues()[0];
    EXPECT_NE(viewMan.getInstallationIssues()[0].find("line " + lineNumber), std::string::npos)
        << viewMan.getInstallationIssues()[0];
    AM_ViewControl* pane = dynamic_cast<AM_ViewControl*>(
        AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), "MsgPane"));
    ASSERT_NE(pane, nullptr);
    viewMan.invalidateRect(nullptr);
    viewMan.redraw(nullptr);
    auto* context = viewMan.getDrawContext();
    ASSERT_NE(context, nullptr);
    for (const char* name : {"Message", "Message2", "Message3", "Message4"}) {
        SCOPED_TRACE(name);
        auto* label = dynamic_cast<AM_View_Label*>(AM_GuiObject::findChildByName(pane, name));
        ASSERT_NE(label, nullptr);
        const float* b = label->getBounds();
        context->setFontSize(label->getFontSize());
        const std::vector<std::string> lines =
            label->getLines().empty() ? std::vector<std::string>{label->getText()} : label->getLines();
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_LE(context->measureTextPixels(line.c_str()) / context->getScale(), b[2]) << line;
        }
        EXPECT_LE(static_cast<float>(lines.size()) * label->lineHeight, b[3] + 1.0f) << "the lines fit its height";
    }
    viewMan.closeGUI();
}

} // namespace
