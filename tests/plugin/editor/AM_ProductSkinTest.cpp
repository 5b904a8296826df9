// The product's skin read by a headless view manager over the real
// instrument: it loads without a logged line at 1200 x 600, its named
// controls exist, and every parameter a user sets has exactly one control
// on some page (checked from the built catalogue, so a new parameter
// without a control fails here). The displays that only show a value (the
// knobs' value under them, meters) are not controls a user sets.

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_UndoHistory.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"
#include "AM_View/Controls/Meters/AM_View_Meter.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/AM_ModSources.h"
#include "AM_View/AM_ProductOptionLists.h"
#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/Patch/AM_View_LayerSelector.h"
#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "AM_View/Controls/Buttons/AM_View_GSwitch.h"
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AM_View/Controls/Keyboards/AM_View_KeyboardV2.h"
#include "AM_View/Controls/Knobs/AM_View_SnapshotDial.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Font.h"
#include "graphics/AM_Graphic.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "tools/skin/AM_SkinLayout.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <map>
#include <string>
#include <vector>

namespace {

class ProductSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        viewMan->setResourcePath(AM_ViewResource::FONTS, installProductFonts().c_str());
        AM_LogCapture log;
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        openLog = log.take();
        std::copy(rect, rect + 4, openRect);
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    AM_ViewControl* find(const char* name) { return findProductControl(*viewMan, name); }
    // Whether the page selector's cell of page (1..8) shows the lit colour,
    // read from the last drawing at the cell's top left, clear of its title.
    bool pageCellLit(int page)
    {
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        AM_ViewControl* selector = find("PageSelector");
        AM_Colour* lit = viewMan->findColour("tabLit");
        if (!context || !selector || !lit) {
            ADD_FAILURE() << "no drawing, selector or lit colour";
            return false;
        }
        const float* at = selector->getBounds();
        const float cell = (at[2] - 3.0f) / 8.0f;
        const AM_CairoTest::Rgba pixel = AM_CairoTest::pixelOf(
            *context, static_cast<int>(at[0] + 1.5f + cell * static_cast<float>(page - 1) + 6.0f),
            static_cast<int>(at[1] + 4.0f));
        const AM_Colour::Rgba want = lit->getRGBAf();
        return std::abs(pixel.red - std::lround(want.red * 255.0f)) <= 2 &&
               std::abs(pixel.green - std::lround(want.green * 255.0f)) <= 2 &&
               std::abs(pixel.blue - std::lround(want.blue * 255.0f)) <= 2;
    }
    // Every control of the tree below start, depth first.
    void visit(AM_ViewControl* start, const std::function<void(AM_ViewControl&)>& each)
    {
        for (AM_ViewControl* c = start; c; c = dynamic_cast<AM_ViewControl*>(c->getNextSibling())) {
            each(*c);
            visit(dynamic_cast<AM_ViewControl*>(c->getFirstChild()), each);
        }
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
    std::string openLog;
    float openRect[4] = {};
};

TEST_F(ProductSkin, LoadsQuietlyAtItsSizeWithItsNamedControls)
{
    EXPECT_EQ(openLog, "") << "the skin logged lines while it loaded";
    EXPECT_FLOAT_EQ(openRect[2], 1200.0f);
    EXPECT_FLOAT_EQ(openRect[3], 600.0f);
    for (const char* name : {"MainPane", "InfoDisplay", "UndoButton", "RedoButton", "PresetArea"}) {
        EXPECT_NE(find(name), nullptr) << name;
    }
    auto* pages = dynamic_cast<AM_View_Pane*>(find("MainPane"));
    ASSERT_NE(pages, nullptr);
    auto* selector = dynamic_cast<AM_View_LayerSelector*>(find("PageSelector"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getPane(0), pages);
    EXPECT_EQ(selector->cellCount(), 8) << "one cell per page; the start layer shows the first page";
    EXPECT_TRUE(selector->isThroughMidiLearn());
    for (int page = 1; page <= 8; ++page) {
        EXPECT_EQ(std::string(pages->getLayerName(page)), "#page" + std::to_string(page));
        EXPECT_NE(find(("PageTitle" + std::to_string(page)).c_str()), nullptr);
    }
    auto* sizes = dynamic_cast<AM_View_GSwitch*>(find("SizeSwitch"));
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->getPortParameter(AM_View_GSwitch::PORT_FILE), bridge->findParameterIndex("PCore", "GFile"));
    EXPECT_EQ(sizes->getPortParameter(AM_View_GSwitch::PORT_SCALE), bridge->findParameterIndex("PCore", "GScale"));
    EXPECT_NE(viewMan->findColour("ModMatrixBeamOver"), nullptr) << "the assigners' beam over a target";
}

// The editor opens on the first page with its tab lit and the others dark,
// before anything is drawn or clicked; Undo and Redo show their captions
// in the inactive colour while there is nothing to undo or redo.
TEST_F(ProductSkin, TheOpeningPageIsLitAndUndoRedoGreyWithNothingToDo)
{
    viewMan->redrawAll();
    for (int page = 1; page <= 8; ++page) {
        EXPECT_EQ(pageCellLit(page), page == 1) << "page " << page;
    }
    auto captionColour = [&](const char* name) {
        AM_ViewControl* caption = findProductControl(*viewMan, name);
        AM_Colour* colour = caption ? caption->getColour(1) : nullptr;
        return std::string(colour ? colour->getName() : "");
    };
    auto expectCaptions = [&](const char* undo, const char* redo) {
        EXPECT_EQ(captionColour("UndoButtonLabel"), undo);
        EXPECT_EQ(captionColour("RedoButtonLabel"), redo);
    };
    expectCaptions("textInactive", "textInactive");
    const ParamDef* cutoff = bridge->findParameterIndex("Filt1", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan.get(), "Change Parameter", cutoff, nullptr));
    const float value = 40.0f;
    bridge->updateParameter(cutoff->index, &value);
    viewMan->closeUndoStep();
    expectCaptions("textLight", "textInactive");
    viewMan->getUndoHistory().undo();
    expectCaptions("textInactive", "textLight");
    viewMan->getUndoHistory().redo();
    expectCaptions("textLight", "textInactive");
}

TEST_F(ProductSkin, EveryUserSetParameterHasExactlyOneControl)
{
    std::map<int, std::vector<std::string>> controlsOf;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        // A cable's input plug is a second view of its selector, as a value display is of its knob.
        if (dynamic_cast<AM_View_ValueDisplay*>(&control) || dynamic_cast<AM_View_Meter*>(&control) ||
            dynamic_cast<AM_View_WireIn*>(&control)) {
            return;
        }
        for (int32_t port = 0; port < control.getNumPorts(); ++port) {
            // The step editor only shows the mapper's count and playing step.
            const bool readOnly = dynamic_cast<AM_View_StepEditor*>(&control) &&
                                  (port == AM_View_StepEditor::PORT_NUM_STEPS || port == AM_View_StepEditor::PORT_METER);
            if (const ParamDef* record = control.getPortParameter(port); record && !readOnly) {
                controlsOf[record->index].push_back(control.getName());
            }
        }
    });
    AM_AudioMan& engine = core->engine();
    int required = 0;
    for (int32_t index = 0; index < engine.getNumParameters(); ++index) {
        const ParamDef* record = engine.getParameterRecord(index, false);
        ASSERT_NE(record, nullptr);
        const AM_ModuleDirectoryEntry* module = engine.getModuleEntry(record->moduleId);
        const std::string name = std::string(module ? module->shortName : "?") + " " + record->shortName;
        const size_t bound = controlsOf.count(index) ? controlsOf[index].size() : 0;
        if (needsControl(engine, *record)) {
            ++required;
            EXPECT_EQ(bound, 1u) << name << " needs one control";
        } else {
            EXPECT_LE(bound, 1u) << name;
        }
    }
    EXPECT_GT(required, 150 + 128);
    // No control names a parameter that is not in the catalogue.
    for (const auto& [index, names] : controlsOf) {
        EXPECT_NE(engine.getParameterRecord(index, false), nullptr) << names.front();
    }
}

// Each page drawn whole, against its golden (rewritten with
// AM_UPDATE_GOLDEN=1 and reviewed): a press on a page's tab sets "PAGE",
// which "MainPane" follows.
TEST_F(ProductSkin, EachPageMatchesItsGoldenAtScalesOneAndTwo)
{
    // The mapper draws random steps when it is made: a fixed ramp instead.
    const ParamDef* steps = bridge->findParameterIndex("MMap1", "Stps");
    ASSERT_NE(steps, nullptr);
    std::vector<float> ramp(128);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i % 16) / 7.5f - 1.0f;
    }
    bridge->updateParameter(steps->index, ramp.data());
    for (const float scale : {1.0f, 2.0f}) {
    viewMan->setScale(scale);
    for (int page = 1; page <= 8; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page << " scale " << scale);
        bridge->setPage(page);
        auto* pages = dynamic_cast<AM_View_Pane*>(find("MainPane"));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->getCurrentLayer(), page);
        viewMan->invalidateRect(nullptr);
        viewMan->redraw(nullptr);
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(cairo_image_surface_get_width(context->getOwnSurface()), static_cast<int>(1200 * scale));
        AM_CairoTest::expectMatchesGoldenIn(context->getOwnSurface(), "plugin/editor",
                                            "page" + std::to_string(page) + (scale == 1.0f ? "" : "@2x"));
    }
    }
}

// The pixels of the window's image, to compare one pass with another.
std::vector<uint32_t> snapshot(AM_HeadlessViewMan& viewMan)
{
    auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan.getDrawContext());
    if (!context || !context->getOwnSurface()) {
        return {};
    }
    cairo_surface_t* surface = context->getOwnSurface();
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * width], data + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
    }
    return pixels;
}

// Guards the page switch of a real window: a press on a page's button makes
// the button and the page dirty, and one pass over the dirty areas must show
// the new page as a whole draw does. The pass once filled the window's
// background over the whole image at each area, so the one drawn first lost
// its controls (the new page came up empty, or the bars above it did).
TEST_F(ProductSkin, PageSwitchDrawnByTheDirtyPassEqualsAWholeDraw)
{
    viewMan->redrawAll();
    for (int page : {3, 2, 8, 1}) {
        SCOPED_TRACE(page);
        // The press lands on the page's title, which lets it through to the selector.
        AM_ViewControl* title = find(("PageTitle" + std::to_string(page)).c_str());
        ASSERT_NE(title, nullptr);
        const float* at = title->getBounds();
        const float point[2] = {at[0] + at[2] * 0.5f, at[1] + at[3] * 0.5f};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
        EXPECT_EQ(dynamic_cast<AM_View_Pane*>(find("MainPane"))->getCurrentLayer(), page);
        EXPECT_EQ(core->engine().getParameterValue(bridge->findParameterIndex("PCore", "PAGE")->index, false),
                  float(page))
            << "the instance keeps the page";
        viewMan->redraw(nullptr);
        for (int other = 1; other <= 8; ++other) {
            EXPECT_EQ(pageCellLit(other), other == page) << "only the shown page's cell is lit; cell " << other;
        }
        const std::vector<uint32_t> dirtyPass = snapshot(*viewMan);
        viewMan->redrawAll();
        const std::vector<uint32_t> whole = snapshot(*viewMan);
        ASSERT_EQ(dirtyPass.size(), whole.size());
        size_t off = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            off += dirtyPass[i] != whole[i] ? 1 : 0;
        }
        EXPECT_EQ(off, 0u) << "pixels the dirty pass left unlike a whole draw";
    }
}

// Each choice shows its value's name, the engine's under its plain name
// ("Envelope 2" for "ADSR2"), as the value changes.
TEST_F(ProductSkin, EveryChoiceShowsTheNameOfItsCurrentValue)
{
    AM_AudioMan& engine = core->engine();
    auto shownName = [](AM_View_KnobInt& choice) {
        auto* caption = dynamic_cast<AM_View_Label*>(choice.getFirstChild());
        return std::string(caption ? caption->getText() : "(no caption)");
    };
    int named = 0;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        auto* choice = dynamic_cast<AM_View_KnobInt*>(&control);
        const ParamDef* record = choice ? choice->getPortParameter(AM_View_KnobInt::PORT_VALUE) : nullptr;
        if (!record) {
            return;
        }
        SCOPED_TRACE(control.getName());
        const FixedString32* names = nullptr;
        const int32_t count = engine.getParameterValueNames(record->index, &names, false);
        const int32_t entry = choice->getValue() - static_cast<int32_t>(record->minimum);
        if (names && entry >= 0 && entry < count) {
            ++named;
            EXPECT_EQ(shownName(*choice), bridge->plainValueName(names[entry].c_str()));
        } else {
            EXPECT_EQ(shownName(*choice), std::to_string(choice->getValue()));
        }
    });
    EXPECT_GT(named, 50);

    // A change from the engine (automation, a load) renames the choice.
    auto* wave = dynamic_cast<AM_View_KnobInt*>(find("Osc1 PDWv1"));
    ASSERT_NE(wave, nullptr);
    const ParamDef* record = wave->getPortParameter(AM_View_KnobInt::PORT_VALUE);
    ASSERT_NE(record, nullptr);
    const FixedString32* names = nullptr;
    ASSERT_GT(engine.getParameterValueNames(record->index, &names, false), 2);
    engine.setParameterValue(record->index, false, record->minimum + 2.0f);
    bridge->applyEngineChange(record->index, record->minimum + 2.0f);
    EXPECT_EQ(shownName(*wave), bridge->plainValueName(names[2].c_str()));

    // A drag on the name (the caption lets the press through) steps the value.
    bridge->setPage(2);
    const float* at = wave->getBounds();
    const float start[2] = {at[0] + at[2] * 0.5f, at[1] + at[3] * 0.5f};
    viewMan->mouseDown(start, 0);
    for (float dy = 5.0f; dy <= 40.0f; dy += 5.0f) {
        const float point[2] = {start[0], start[1] - dy};
        viewMan->mouseMoved(point);
    }
    viewMan->mouseUp(start);
    const float now = engine.getParameterValue(record->index, false);
    EXPECT_NE(now, record->minimum + 2.0f) << "the drag reached the engine";
    EXPECT_EQ(shownName(*wave), bridge->plainValueName(names[static_cast<int32_t>(now - record->minimum)].c_str()));
}

// A right click on any choice box offers its whole value list (before,
// lists of more than 40 values offered only the lock and learn entries):
// up to 40 names flat, the 75 sources of a source selector in sub-menus by
// module, a modulation-menu selector the product's "ModulationMenu" list,
// and the key mask its twelve pitch classes. A value chosen anywhere in the
// menu reaches the engine.
TEST_F(ProductSkin, EveryChoiceBoxOffersItsValueListOnARightClick)
{
    constexpr int32_t kValueCode = 23;
    AM_AudioMan& engine = core->engine();
    struct Offered {
        std::map<int32_t, std::string> values; // value -> title
        std::map<int32_t, int32_t> items;      // value -> item number
        std::vector<std::string> subMenus;
        std::map<uint32_t, int32_t> levelItems; // entries (not separators) by parent
        int32_t rootItems = 0;
        int32_t checked = 0; // the checked value items
    };
    // A key mask may offer one mask twice ("all keys", and the last key off switched on).
    auto rightClick = [&](AM_View_KnobInt& choice, bool keyMask = false) {
        viewMan->closeMenu();
        const float* b = choice.getBounds();
        const float point[2] = {b[0] + b[2] * 0.5f, b[1] + b[3] * 0.5f};
        choice.mouseDown(point, 2);
        Offered offered;
        const std::vector<AM_MenuEntry> entries = viewMan->getMenuEntries();
        const int32_t minimum = int32_t(choice.getPortParameter(AM_View_KnobInt::PORT_VALUE)->minimum);
        for (size_t i = 0; i < entries.size(); ++i) {
            const AM_MenuEntry& entry = entries[i];
            const bool root = (entry.flags & AM_MenuTable::PARENT_MASK) == 0;
            if (!(entry.flags & AM_MenuTable::SEPARATOR)) {
                ++offered.levelItems[entry.flags & AM_MenuTable::PARENT_MASK];
            }
            if (entry.flags & AM_MenuTable::SUBMENU) {
                offered.subMenus.emplace_back(entry.title ? entry.title : "");
                offered.rootItems += root;
                continue;
            }
            if ((entry.tag & 0xFFFF) != kValueCode || (entry.flags & AM_MenuTable::SEPARATOR)) {
                continue;
            }
            const int32_t value = minimum + int32_t(uint32_t(entry.tag) >> 16);
            EXPECT_TRUE(keyMask || offered.values.count(value) == 0) << "value " << value << " offered twice";
            offered.values[value] = entry.title ? entry.title : "";
            offered.items[value] = int32_t(i + 1);
            offered.rootItems += root;
            offered.checked += (entry.flags & AM_MenuTable::CHECKED) != 0;
        }
        return offered;
    };

    int boxes = 0;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        auto* choice = dynamic_cast<AM_View_KnobInt*>(&control);
        const ParamDef* record = choice ? choice->getPortParameter(AM_View_KnobInt::PORT_VALUE) : nullptr;
        if (!record) {
            return;
        }
        ++boxes;
        SCOPED_TRACE(control.getName());
        const int32_t low = int32_t(record->minimum);
        const int32_t high = int32_t(record->maximum);
        const FixedString32* names = nullptr;
        const int32_t named = engine.getParameterValueNames(record->index, &names, false);
        const bool keyMask = low == 0 && high == 4095 && named == 0;
        const Offered offered = rightClick(*choice, keyMask);
        if (keyMask) {
            EXPECT_EQ(offered.values.size(), 13u) << "all keys and the twelve pitch classes";
            EXPECT_EQ(offered.values.count(0), 1u);
            return;
        }
        EXPECT_LE(offered.rootItems, 41) << "a long list goes into sub-menus";
        // Every level fits the editor at 100 %: 22 items of the helper's
        // menus (24 pixels each) and their separators are less than its
        // 600 pixels (the sources' list was 1010).
        for (const auto& [parent, items] : offered.levelItems) {
            EXPECT_LE(items, 22) << "menu level " << parent << " (its value items, the lock and MIDI entries)";
        }
        for (const auto& [value, title] : offered.values) {
            EXPECT_EQ(title.find("#hidden"), std::string::npos);
            for (const char* absent : {"Osc3", "Osc4", "ADSR3", "ADSR4", "n/a"}) {
                EXPECT_NE(title, absent) << "a source this instrument does not have";
            }
        }
        EXPECT_EQ(offered.checked, 1) << "the current value is checked";
        if ((record->flags & 0x10) && high > 10) {
            EXPECT_GE(offered.values.size(), 2u) << "the option list's entries";
            return;
        }
        for (int32_t v = low; v <= high; ++v) {
            const std::string name = v - low < named ? bridge->plainValueName(names[v - low].c_str()) : std::to_string(v);
            if (name == "#hidden") {
                continue;
            }
            ASSERT_EQ(offered.values.count(v), 1u) << "value " << v << " (" << name << ") is offered";
            EXPECT_EQ(offered.values.at(v), name);
        }
    });
    EXPECT_GT(boxes, 0) << "the skin has choice boxes";

    // The choice box of a parameter, whatever the skin names it.
    auto boxOf = [&](const char* module, const char* parameter) {
        const ParamDef* wanted = engine.findParameter(module, parameter);
        AM_View_KnobInt* found = nullptr;
        visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
            auto* choice = dynamic_cast<AM_View_KnobInt*>(&control);
            const ParamDef* bound = choice ? choice->getPortParameter(AM_View_KnobInt::PORT_VALUE) : nullptr;
            if (bound && wanted && bound->index == wanted->index) {
                found = choice;
            }
        });
        return found;
    };
    // A source selector: its sources under their plain names by module, a
    // single one in the root.
    auto* source = boxOf("Osc1", "PMSrc");
    ASSERT_NE(source, nullptr);
    Offered offered = rightClick(*source);
    EXPECT_EQ(offered.values.size(), 55u) << "the 75 rows of the bus less the 20 this instrument leaves unfed";
    for (const char* module : {"LFO", "Lane", "LP", "Current to Mixer 1", "Mixer 2 to Lag B"}) {
        EXPECT_NE(std::find(offered.subMenus.begin(), offered.subMenus.end(), module), offered.subMenus.end())
            << module;
    }
    const ParamDef* sourceRecord = source->getPortParameter(AM_View_KnobInt::PORT_VALUE);
    int32_t lfo = -1;
    for (const auto& [value, title] : offered.values) {
        if (title == "LFO Random") {
            lfo = value;
        }
    }
    ASSERT_GE(lfo, 0);
    ASSERT_TRUE(viewMan->chooseMenuEntry(offered.items.at(lfo)));
    EXPECT_EQ(engine.getParameterValue(sourceRecord->index, false), float(lfo)) << "chosen in the LFO sub-menu";
    EXPECT_EQ(rightClick(*source).checked, 1);

    viewMan->closeMenu();
}

// The product's skin file replaced by random bytes: the editor shows the
// installation pane naming the skin file and its first refused line, as it
// does for a missing skin (before: an all-black window).
TEST(ProductSkinFile, OfRandomBytesShowsTheInstallationPaneWithItsFileAndLine)
{
    namespace fs = boost::filesystem;
    const fs::path folder = AM_Test::makeTempDir("gui");
    for (const char* name : {"Drumkrake.txt", "Drumkrakedefault.txt"}) {
        fs::copy_file(fs::path(AM_PRODUCT_GUI_DIR) / name, folder / name);
    }
    std::string noise;
    uint32_t state = 99;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        const char byte = static_cast<char>(state >> 24);
        noise += byte == '\n' ? '\0' : byte; // one long first line
    }
    ASSERT_TRUE(AM_Test::writeFile((folder / "DrumkrakeSkin.txt").string(), noise));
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
    ASSERT_NE(viewMan.getRootView()->getFirstChild(), nullptr);
    EXPECT_STREQ(viewMan.getRootView()->getFirstChild()->getName(), "MsgPane");
    ASSERT_EQ(viewMan.getInstallationIssues().size(), 1u);
    EXPECT_NE(viewMan.getInstallationIssues()[0].find("(DrumkrakeSkin.txt, line 1)"), std::string::npos)
        << viewMan.getInstallationIssues()[0];
    EXPECT_GE(rect[2], 600.0f) << "the editor is as large as the pane at least";
    viewMan.closeGUI();
}

} // namespace

namespace {

// The committed skin is what the generator writes from its layout
// description over this catalogue, byte for byte.
TEST_F(ProductSkin, TheGeneratorReproducesTheCommittedSkin)
{
    std::ifstream file(std::string(AM_PRODUCT_GUI_DIR) + "/DrumkrakeSkin.txt", std::ios::binary);
    ASSERT_TRUE(file) << "no committed skin";
    const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string generated = AM_SkinLayout::generateSkin(core->engine());
    ASSERT_EQ(generated.size(), committed.size()) << "regenerate: build/tools/skin/am_skin_generator "
                                                     "product/gui/DrumkrakeSkin.txt";
    EXPECT_TRUE(generated == committed) << "the committed skin is not the generator's";
}

// The module that a control's parameter (any port) belongs to, or "".
std::string moduleOf(AM_AudioMan& engine, AM_ViewControl& control)
{
    for (int32_t port = 0; port < control.getNumPorts(); ++port) {
        if (const ParamDef* record = control.getPortParameter(port)) {
            const AM_ModuleDirectoryEntry* module = engine.getModuleEntry(record->moduleId);
            return module ? module->shortName : "";
        }
    }
    return "";
}

// The framed module panel (a pane straight in "MainPane") holding control.
AM_ViewControl* panelOf(AM_ViewControl& control)
{
    AM_ViewControl* at = &control;
    while (auto* up = dynamic_cast<AM_ViewControl*>(at->getParent())) {
        if (std::strcmp(up->getName(), "MainPane") == 0) {
            return at == &control ? nullptr : at;
        }
        at = up;
    }
    return nullptr;
}

// Every meter of the catalogue is shown once, on a panel of its module
// (its title names the module; the panel's controls are the module's).
TEST_F(ProductSkin, EveryMeterIsShownOnItsModulesPanel)
{
    AM_AudioMan& engine = core->engine();
    std::map<int32_t, int> shown;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        // A meter, the snapshot dial's ring and the scope's update count.
        const ParamDef* record = nullptr;
        if (auto* meter = dynamic_cast<AM_View_Meter*>(&control)) {
            record = meter->getPortParameter(AM_View_Meter::PORT_VALUE);
        } else if (auto* dial = dynamic_cast<AM_View_SnapshotDial*>(&control)) {
            record = dial->getPortParameter(AM_View_SnapshotDial::PORT_METER);
        } else if (auto* graph = dynamic_cast<AM_View_DataGraph*>(&control)) {
            record = graph->getPortParameter(AM_View_DataGraph::PORT_DO_UPDATE);
        }
        if (!record) {
            return;
        }
        ++shown[record->index];
        AM_ViewControl* panel = panelOf(control);
        ASSERT_NE(panel, nullptr) << control.getName();
        const std::string module = moduleOf(engine, control);
        // The engine's reports of itself gather in the diagnostics panel.
        const bool diagnostic = std::string(panel->getName()) == "Panel Diagnostics" &&
                                (module == "PCore" || module == "iCom");
        EXPECT_TRUE(diagnostic || std::string(panel->getName()).rfind("Panel " + module, 0) == 0) << control.getName();
    });
    int meters = 0;
    for (int32_t index = 0; index < engine.getNumParameters(); ++index) {
        const ParamDef* record = engine.getParameterRecord(index, false);
        if (record && record->kind() == AM_ParamTypeMeter) {
            ++meters;
            EXPECT_EQ(shown[index], 1) << record->shortName;
        }
    }
    EXPECT_GE(meters, 33) << "the sequencer's step meters and lights";
}

bool overlaps(const float* a, const float* b)
{
    return a[0] < b[0] + b[2] - 0.01f && b[0] < a[0] + a[2] - 0.01f && a[1] < b[1] + b[3] - 0.01f &&
           b[1] < a[1] + a[3] - 0.01f;
}

bool inside(const float* inner, const float* outer)
{
    return inner[0] >= outer[0] - 0.01f && inner[1] >= outer[1] - 0.01f &&
           inner[0] + inner[2] <= outer[0] + outer[2] + 0.01f && inner[1] + inner[3] <= outer[1] + outer[3] + 0.01f;
}

bool isAncestor(AM_ViewControl* maybe, AM_ViewControl& of)
{
    for (auto* at = dynamic_cast<AM_ViewControl*>(of.getParent()); at;
         at = dynamic_cast<AM_ViewControl*>(at->getParent())) {
        if (at == maybe) {
            return true;
        }
    }
    return false;
}

// Each page at scales 1, 1.5 and 2: every shown control lies inside its
// parent and the window, no two controls that are not nested overlap, and
// every label's text fits its box on one line in the product's fonts
// (measured by the drawing context at that scale: not cut, not wrapped),
// in at least 11 units.
TEST_F(ProductSkin, EveryPageFitsWithoutOverlapOrCutLabelsAtEachScale)
{
    const float window[4] = {0, 0, 1200, 600};
    ASSERT_NE(AM_Font::findFont("NotoSans-Regular"), nullptr) << "texts are measured in the product's default font";
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        viewMan->setScale(scale);
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        ASSERT_NE(context, nullptr);
        for (int page = 1; page <= 8; ++page) {
            SCOPED_TRACE(testing::Message() << "page " << page << " scale " << scale);
            bridge->setPage(page);
            std::vector<AM_ViewControl*> shown;
            visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
                // Shown with every pane around it (a hidden overlay hides its controls).
                bool seen = true;
                for (AM_Tree* c = &control; c && seen; c = c->getParent()) {
                    auto* each = dynamic_cast<AM_ViewControl*>(c);
                    seen = !each || each->isShown(false);
                }
                if (seen) {
                    shown.push_back(&control);
                }
            });
            ASSERT_GT(shown.size(), 30u);
            for (AM_ViewControl* control : shown) {
                const float* at = control->getBounds();
                EXPECT_TRUE(inside(at, window)) << control->getName();
                auto* up = dynamic_cast<AM_ViewControl*>(control->getParent());
                // A knob's value lies under the knob, inside the knob's frame.
                if (up && dynamic_cast<AM_View_ValueDisplay*>(control) && dynamic_cast<AM_View_Knob*>(up)) {
                    up = dynamic_cast<AM_ViewControl*>(up->getParent());
                }
                if (up) {
                    EXPECT_TRUE(inside(at, up->getBounds())) << control->getName() << " leaves " << up->getName();
                }
                // A source's caption is one line cut at its box ("Mod Whee").
                if (auto* source = dynamic_cast<AM_View_ModAssigner*>(control); source && *source->getDisplayText()) {
                    context->setFont(source->getFont());
                    context->setFontSize(source->getFontSize());
                    EXPECT_LE(context->measureTextPixels(source->getDisplayText()), at[2] * scale)
                        << control->getName() << " \"" << source->getDisplayText() << "\" is cut";
                }
                auto* label = dynamic_cast<AM_View_Label*>(control);
                if (!label || !*label->getText()) {
                    continue;
                }
                EXPECT_GE(label->getFontSize(), 11.0f) << control->getName();
                context->setFont(label->getFont());
                context->setFontSize(label->getFontSize());
                const float inkPixels = context->measureTextPixels(label->getText());
                EXPECT_LE(inkPixels, at[2] * scale) << control->getName() << " \"" << label->getText() << "\" is cut";
                EXPECT_EQ(AM_TextLayout::wrapAtSpaces(*context, label->getText(), at[2]).size(), 1u)
                    << control->getName() << " wraps";
                EXPECT_LE(label->getFontSize(), at[3]) << control->getName() << " is too low for its text";
            }
            for (size_t i = 0; i < shown.size(); ++i) {
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    AM_ViewControl* a = shown[i];
                    AM_ViewControl* b = shown[j];
                    if (isAncestor(a, *b) || isAncestor(b, *a)) {
                        continue;
                    }
                    // The page titles lie over the selector's cells by design.
                    const std::string first = a->getName();
                    const std::string second = b->getName();
                    if ((first == "PageSelector" && second.rfind("PageTitle", 0) == 0) ||
                        (second == "PageSelector" && first.rfind("PageTitle", 0) == 0)) {
                        continue;
                    }
                    EXPECT_FALSE(overlaps(a->getBounds(), b->getBounds())) << a->getName() << " / " << b->getName();
                }
            }
        }
    }
}

// Every source selector of the layout stands in one framed pair with the
// depth it drives: the same frame, side by side, the source on the left.
TEST_F(ProductSkin, EverySourceSelectorStandsBesideItsDepth)
{
    const auto pairs = AM_SkinLayout::sourceDepthPairs();
    ASSERT_GE(pairs.size(), 20u);
    AM_AudioMan& engine = core->engine();
    auto controlNamed = [&](const std::string& key) {
        std::string name = key;
        name[name.find(':')] = ' ';
        return find(name.c_str());
    };
    for (const auto& [sourceKey, depthKey] : pairs) {
        SCOPED_TRACE(sourceKey + " / " + depthKey);
        AM_ViewControl* source = controlNamed(sourceKey);
        AM_ViewControl* depth = controlNamed(depthKey);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(depth, nullptr);
        const ParamDef* sourceRecord = source->getPortParameter(0);
        const ParamDef* depthRecord = depth->getPortParameter(0);
        ASSERT_NE(sourceRecord, nullptr);
        ASSERT_NE(depthRecord, nullptr);
        EXPECT_EQ(sourceRecord->kind(), AM_ParamTypeInteger) << "a source is a list";
        EXPECT_NE(depthRecord->kind(), AM_ParamTypeInteger) << "a depth is continuous";
        EXPECT_EQ(source->getParent(), depth->getParent());
        const float* s = source->getBounds();
        const float* d = depth->getBounds();
        EXPECT_LT(s[0], d[0]);
        EXPECT_LT(d[0] - (s[0] + s[2]), 40.0f) << "side by side";
        EXPECT_LT(std::fabs((s[1] + s[3] / 2) - (d[1] + d[3] / 2)), 2.0f) << "on one line";
    }
    // A module's selectors named for a depth the module offers ("...Src"
    // beside "...Dpt") are all among the pairs.
    std::set<std::string> paired;
    for (const auto& pair : pairs) {
        paired.insert(pair.first);
    }
    for (int32_t index = 0; index < engine.getNumParameters(); ++index) {
        const ParamDef* record = engine.getParameterRecord(index, false);
        const AM_ModuleDirectoryEntry* module = engine.getModuleEntry(record->moduleId);
        const std::string code = record->shortName;
        const size_t at = code.find("Src");
        if (!module || at == std::string::npos || !needsControl(engine, *record)) {
            continue;
        }
        const std::string depth = code.substr(0, at) + "Dpt" + code.substr(at + 3);
        const ParamDef* depthRecord = bridge->findParameterIndex(module->shortName, depth.c_str());
        if (depthRecord && needsControl(engine, *depthRecord)) {
            EXPECT_TRUE(paired.count(std::string(module->shortName) + ":" + code)) << module->shortName << " " << code;
        }
    }
}

double luminance(AM_Rgba32 packed)
{
    auto channel = [](uint32_t byte) {
        const double c = byte / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((packed >> 24) & 0xff) + 0.7152 * channel((packed >> 16) & 0xff) +
           0.0722 * channel((packed >> 8) & 0xff);
}

double contrast(AM_Rgba32 a, AM_Rgba32 b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a control's text lies on: its own background, else the first
// ancestor's (a choice's face: its box graphic's colour).
AM_Rgba32 backgroundOf(AM_ViewControl& control, int32_t ownSlot)
{
    if (ownSlot >= 0) {
        if (AM_Colour* own = control.getColour(ownSlot)) {
            return own->getPackedRGBA();
        }
    }
    for (auto* at = dynamic_cast<AM_ViewControl*>(control.getParent()); at;
         at = dynamic_cast<AM_ViewControl*>(at->getParent())) {
        if (dynamic_cast<AM_View_KnobInt*>(at)) {
            return 0x14171bff; // "ChoiceBox": displayBack
        }
        if (AM_Colour* back = at->getColour(0); back && (back->getPackedRGBA() & 0xff) == 0xff) {
            return back->getPackedRGBA();
        }
    }
    return 0x000000ff;
}

// Every text of the skin (labels, the knobs' values, the switches' on and
// off texts) has a contrast of at least 4.5:1 against what it is drawn on,
// 3:1 for an inactive one.
TEST_F(ProductSkin, EveryTextContrastsWithItsBackground)
{
    int texts = 0;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        std::vector<std::pair<AM_Colour*, AM_Rgba32>> checks;
        if (dynamic_cast<AM_View_Label*>(&control)) {
            checks.emplace_back(control.getColour(AM_View_Label::COLOUR_TEXT),
                                backgroundOf(control, AM_View_Label::COLOUR_BACKGROUND));
        } else if (dynamic_cast<AM_View_ValueDisplay*>(&control)) {
            checks.emplace_back(control.getColour(AM_View_ValueDisplay::COLOUR_TEXT),
                                backgroundOf(control, AM_View_ValueDisplay::COLOUR_BACKGROUND));
        } else if (control.getPortParameter(0) && std::strcmp(control.getTypeName(), "Button On-Off") == 0) {
            checks.emplace_back(control.getColour(2), backgroundOf(control, 0));
            checks.emplace_back(control.getColour(4), backgroundOf(control, 3));
        }
        for (const auto& [text, back] : checks) {
            if (!text) {
                continue;
            }
            ++texts;
            // An inactive text (Undo and Redo with nothing to do) needs 3:1.
            const double least = std::strcmp(text->getName(), "textInactive") == 0 ? 3.0 : 4.5;
            EXPECT_GE(contrast(text->getPackedRGBA(), back), least) << control.getName();
        }
    });
    EXPECT_GT(texts, 400);
}

// Bipolar knobs draw from the centre: the value ring of a range below and
// above zero is the centred one, every other the one from the minimum.
TEST_F(ProductSkin, BipolarKnobsDrawFromTheCentre)
{
    int bipolar = 0;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        auto* knob = dynamic_cast<AM_View_Knob*>(&control);
        const ParamDef* record = knob ? knob->getPortParameter(AM_View_Knob::PORT_VALUE) : nullptr;
        if (!record || !knob->getGraphic(AM_View_Knob::GRAPHIC_FOREGROUND)) {
            return;
        }
        const bool centred = record->minimum < 0.0f && record->maximum > 0.0f;
        bipolar += centred ? 1 : 0;
        EXPECT_STREQ(knob->getGraphic(AM_View_Knob::GRAPHIC_FOREGROUND)->getName(),
                     centred ? "DialArcBipolar" : "DialArc")
            << control.getName();
    });
    EXPECT_GT(bipolar, 20);
}

// Every knob shows its value with its unit under it at rest, in the text
// the hosts get (issue: the value showed only while hovered, with no unit,
// and a full sweep took 150 px on some knobs and 200 on others); the text
// follows a drag, and every knob of the layout's one size sweeps its range
// over the same travel.
TEST_F(ProductSkin, EveryKnobShowsItsValueAndUnitAtRestAndSweepsAlike)
{
    int knobs = 0;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        auto* knob = dynamic_cast<AM_View_Knob*>(&control);
        if (!knob || !knob->getPortParameter(AM_View_Knob::PORT_VALUE)) {
            return;
        }
        ++knobs;
        auto* value = dynamic_cast<AM_View_ValueDisplay*>(knob->getFirstChild());
        ASSERT_NE(value, nullptr) << control.getName() << " has no value display";
        const ParamDef* record = knob->getPortParameter(AM_View_Knob::PORT_VALUE);
        const float now = bridge->getParameterValue(record->index, false);
        if (record->publicIndex >= 0) {
            std::string host;
            ASSERT_TRUE(core->parameterToText(static_cast<uint32_t>(record->publicIndex), now, host));
            EXPECT_EQ(value->shownText(), host) << control.getName() << ": the editor reads as the host";
        }
        EXPECT_NE(value->shownText(), "") << control.getName();
        const std::string_view unit = record->unitView();
        if (!unit.empty()) {
            EXPECT_NE(value->shownText().find(std::string(unit)), std::string::npos)
                << control.getName() << " shows no " << unit;
        }
        EXPECT_EQ(knob->normedMouseTravel, 33) << control.getName() << ": one sweep for every knob";
    });
    EXPECT_GT(knobs, 80);

    bridge->setPage(3);
    auto* knob = find("Filt1 Res");
    auto* value = dynamic_cast<AM_View_ValueDisplay*>(find("Filt1 Res Value"));
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->shownText(), "0.0%");
    const float* at = knob->getBounds();
    const float centre[2] = {at[0] + at[2] / 2, at[1] + at[3] / 2};
    viewMan->mouseDown(centre, 0);
    // A third of the editor's 600 units sweeps the range: 99 of them half of it.
    const float up[2] = {centre[0], centre[1] - 99};
    viewMan->mouseMoved(up);
    EXPECT_EQ(value->shownText(), "50%");
    viewMan->mouseUp(up);
    const float away[2] = {centre[0] + 300, centre[1] + 200};
    viewMan->mouseHover(away);
    viewMan->mouseMoved(away);
    EXPECT_EQ(value->shownText(), "50%") << "still shown off the knob";

    // The skin editor writes the display back as the skin has it.
    char* written = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&written, &size);
    ASSERT_NE(file, nullptr);
    value->writeLayoutProperties(file);
    std::fclose(file);
    const std::string lines(written, size);
    std::free(written);
    EXPECT_NE(lines.find("name='Text Format' id='0' value='Parameter'"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("showWhileEngaged"), std::string::npos) << lines;
}

// A drag across a step box writes the steps under the pointer to the engine.
TEST_F(ProductSkin, ADragOnAStepBoxSetsThoseSteps)
{
    bridge->setPage(7);
    auto* box = dynamic_cast<AM_View_FaderBox*>(find("Seq1 Snapshot 3"));
    ASSERT_NE(box, nullptr);
    AM_AudioMan& engine = core->engine();
    const ParamDef* step = bridge->findParameterIndex("Seq1", "V3_5");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(box->getPortParameter(5), step);
    const Rect cell = box->cellOf(4);
    const float top[2] = {cell.x + cell.width / 2, cell.y + 2};
    viewMan->mouseDown(top, 0);
    viewMan->mouseUp(top);
    EXPECT_GT(engine.getParameterValue(step->index, false), 80.0f);
    const float bottom[2] = {cell.x + cell.width / 2, cell.y + cell.height - 2};
    viewMan->mouseDown(bottom, 0);
    viewMan->mouseUp(bottom);
    EXPECT_LT(engine.getParameterValue(step->index, false), -80.0f);
}

} // namespace

namespace {

// While notes play, the step lights follow the playing step: over two
// seconds of a held note the lit light moves through several steps.
TEST_F(ProductSkin, TheStepLightsFollowThePlayingStep)
{
    ASSERT_TRUE(core->activate(48000.0, 512));
    std::vector<AM_View_Meter*> lights;
    for (int step = 1; step <= 16; ++step) {
        auto* light = dynamic_cast<AM_View_Meter*>(find(("Seq1 SRL" + std::to_string(step)).c_str()));
        ASSERT_NE(light, nullptr) << step;
        lights.push_back(light);
    }
    bridge->setPage(7);
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    std::set<int> litSteps;
    for (int block = 0; block < 200; ++block) {
        if (block == 0) {
            core->addNoteOn(0, 38, 0.9, 0);
        }
        AM_AdapterBlock chunk;
        chunk.frames = 512;
        chunk.outputs = outputs;
        chunk.outputCount = 2;
        core->processBlock(chunk);
        for (int step = 0; step < 16; ++step) {
            lights[step]->onTimer();
            if (lights[step]->getMeterValue() > 0.5f) {
                litSteps.insert(step);
            }
        }
    }
    EXPECT_GE(litSteps.size(), 3u) << "lights lit: " << litSteps.size();
}

} // namespace

namespace {

// A press on a source's assigner makes the modulation table show that
// source's assignments (it stayed on the first source, "ModWhl").
TEST_F(ProductSkin, TheModulationTableFollowsThePickedSource)
{
    auto* table = dynamic_cast<AM_View_ModulationTable*>(find("ModulationTable"));
    ASSERT_NE(table, nullptr);
    const int32_t first = table->getWatchedSource();
    AM_View_ModAssigner* envelope = nullptr;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        auto* assigner = dynamic_cast<AM_View_ModAssigner*>(&control);
        if (assigner && std::string(assigner->getDisplayText()) == "Envelope 2") {
            envelope = assigner;
        }
    });
    ASSERT_NE(envelope, nullptr);
    EXPECT_STREQ(envelope->getModSource(), "Env2") << "the engine's name finds the source";
    const float* at = envelope->getBounds();
    const float centre[2] = {at[0] + at[2] / 2, at[1] + at[3] / 2};
    viewMan->mouseDown(centre, 0);
    viewMan->mouseUp(centre);
    EXPECT_NE(table->getWatchedSource(), first);
    EXPECT_EQ(table->sourceName(table->getWatchedSource()), "Env2");
}

// What in a shown name is an internal word: a module code ("Osc1",
// "PCore"), a code glued of words ("FreqModDepth", "DepthMod"), a key with
// an underscore or a hash ("V1_13", "#Delay1"), or letters glued to a number
// ("Src1", "Env2"). Empty when the text is plain words.
std::string internalWordIn(const std::string& text, const std::set<std::string>& moduleCodes)
{
    std::string word;
    auto check = [&]() -> std::string {
        if (word.empty()) {
            return {};
        }
        if (moduleCodes.count(word)) {
            return word + " (a module code)";
        }
        // Units are glued so ("dB", "kHz", "1kHz").
        const size_t unit = word.find_first_not_of("0123456789.");
        if (unit != std::string::npos && (word.substr(unit) == "dB" || word.substr(unit) == "kHz")) {
            return {};
        }
        for (size_t i = 1; i < word.size(); ++i) {
            const unsigned char before = static_cast<unsigned char>(word[i - 1]);
            const unsigned char at = static_cast<unsigned char>(word[i]);
            if (std::islower(before) && std::isupper(at)) {
                return word + " (a glued code)";
            }
            if (std::isalpha(before) && std::isdigit(at) && i >= 2 && std::isalpha(static_cast<unsigned char>(word[i - 2]))) {
                return word + " (letters glued to a number)";
            }
        }
        if (word.find_first_of("_#") != std::string::npos) {
            return word + " (an internal key)";
        }
        return {};
    };
    for (const char c : text + " ") {
        if (c == ' ' || c == '/' || c == ',' || c == '(' || c == ')' || c == ':' || c == '.') {
            if (std::string found = check(); !found.empty()) {
                return found;
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return {};
}

// Every name the skin shows is plain words: the captions and titles, the
// sources' names, every entry of a choice's list, the names of every
// parameter a control is bound to and of its module, which the information
// display, the modulation table and the hosts show (issue: "Oscillator1 /
// FreqModDepth", "LFO1:DepthMod Src1", "Env2", "ADSR2", "Active #Delay1").
// The page labels are those names, or their last words under a group
// caption that gives the rest (the generator refuses others).
TEST_F(ProductSkin, EveryShownNameIsPlainWords)
{
    AM_AudioMan& engine = core->engine();
    std::set<std::string> moduleCodes;
    for (int32_t index = 0; index < engine.getNumParameters(); ++index) {
        const ParamDef* record = engine.getParameterRecord(index, false);
        if (const AM_ModuleDirectoryEntry* module = record ? engine.getModuleEntry(record->moduleId) : nullptr) {
            moduleCodes.insert(module->shortName);
        }
    }
    moduleCodes.erase("main"); // also a plain word
    ASSERT_GT(moduleCodes.size(), 15u);
    int names = 0;
    auto expectPlain = [&](const std::string& text, const std::string& where) {
        ++names;
        const std::string found = internalWordIn(text, moduleCodes);
        EXPECT_EQ(found, "") << where << ": \"" << text << "\"";
    };
    // A module's name as the editor and the hosts show it: the information
    // display's upper line, the modulation table's rows, the CLAP module
    // path and the VST3 unit all read the same one.
    auto moduleName = [&](const ParamDef& record) {
        const AM_ModuleDirectoryEntry* shown = bridge->getModuleEntry(record.moduleId);
        const std::string name = shown ? std::string(shown->longName, strnlen(shown->longName, sizeof shown->longName)) : "";
        const char* host = engine.getModuleName(record.moduleId);
        EXPECT_EQ(name, host ? host : "") << record.shortNameView();
        return name;
    };
    std::set<std::string> labels;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        if (auto* label = dynamic_cast<AM_View_Label*>(&control); label && label->getText()) {
            labels.insert(label->getText());
            expectPlain(label->getText(), std::string("label ") + control.getName());
        }
        if (auto* assigner = dynamic_cast<AM_View_ModAssigner*>(&control)) {
            expectPlain(assigner->getDisplayText(), std::string("source ") + control.getName());
        }
        if (auto* choice = dynamic_cast<AM_View_KnobInt*>(&control); choice && choice->getPortParameter(AM_View_KnobInt::PORT_VALUE)) {
            const ParamDef* record = choice->getPortParameter(AM_View_KnobInt::PORT_VALUE);
            for (int32_t v = 0; v <= static_cast<int32_t>(record->maximum - record->minimum) && v < 128; ++v) {
                if (const std::string entry = choice->valueName(v); entry != "#hidden") {
                    expectPlain(entry, std::string("list entry of ") + control.getName());
                }
            }
        }
        for (int32_t port = 0; port < control.getNumPorts(); ++port) {
            // Data parameters are no values a user reads; other code finds
            // some of them by their names ("WireSequence").
            if (const ParamDef* record = control.getPortParameter(port); record && record->kind() != AM_ParamTypeData) {
                expectPlain(std::string(record->longNameView()), std::string("parameter of ") + control.getName());
                expectPlain(moduleName(*record), std::string("module of ") + control.getName());
            }
        }
    });
    // The menu of the selectors that take the product's modulation list
    // (the amplifiers' sources; it read "KeyFollow2", "Envelope1").
    for (const AM_OptionItem& item : AM_modulationMenuItems()) {
        if (item.value >= 0) {
            expectPlain(item.text, "modulation menu entry");
        }
    }
    auto* table = dynamic_cast<AM_View_ModulationTable*>(find("ModulationTable"));
    ASSERT_NE(table, nullptr);
    for (const ModulationTableRow& row : table->getCandidates()) {
        expectPlain(moduleName(*row.selector) + ": " + std::string(row.selector->longNameView()), "modulation table row");
    }
    // Every module of the host's list.
    for (uint32_t position = 0; position < core->parameterCount(); ++position) {
        if (const ParamDef* record = core->parameterRecord(core->parameterAtListPosition(position))) {
            expectPlain(moduleName(*record), std::string("host module of ") + std::string(record->shortNameView()));
        }
    }
    EXPECT_GT(names, 800);
    // One envelope, one name: its panel, its source and its list entry.
    const ParamDef* decay = bridge->findParameterIndex("ENV2", "Dec");
    ASSERT_NE(decay, nullptr);
    EXPECT_EQ(moduleName(*decay), "Envelope 2");
    EXPECT_EQ(labels.count("Envelope 2"), 1u) << "its panel's title";
    auto* source = dynamic_cast<AM_View_ModAssigner*>(find(("Source " + std::to_string(AM_ModSources::find(*bridge, "Env2"))).c_str()));
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->getDisplayText(), "Envelope 2");
    const ParamDef* fmSource = bridge->findParameterIndex("Osc1", "FMSrc");
    ASSERT_NE(fmSource, nullptr);
    char shown[32] = {};
    const float adsr2 = 33.0f;
    bridge->formatParameterValue(fmSource->index, &adsr2, shown, sizeof shown);
    EXPECT_STREQ(shown, "ADSR2") << "the stored name stays";
    bool listed = false;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        auto* choice = dynamic_cast<AM_View_KnobInt*>(&control);
        listed = listed || (choice && choice->getPortParameter(AM_View_KnobInt::PORT_VALUE) == fmSource &&
                            choice->valueName(33) == "Envelope 2");
    });
    EXPECT_TRUE(listed) << "the oscillator's FM source list names the envelope so";
    // The check itself: each kind of internal word is found.
    for (const char* internal : {"Osc1", "FreqModDepth", "V1_13", "Active #Delay1", "DepthMod Src1", "Env2", "ADSR2"}) {
        EXPECT_NE(internalWordIn(internal, moduleCodes), "") << internal;
    }
    for (const char* plain : {"Envelope 2", "Gain 1+2", "S&H Source", "1/16", "Fall-Rise", "LFO Triangle", "LP 1 6 dB", "lin 1kHz"}) {
        EXPECT_EQ(internalWordIn(plain, moduleCodes), "") << plain;
    }
}

} // namespace

namespace {

// Every name a choice box can show fits its caption on one line (the
// longest of its value names, measured as the caption draws it).
TEST_F(ProductSkin, EveryChoicesValueNamesFitItsCaption)
{
    AM_AudioMan& engine = core->engine();
    for (const float scale : {1.0f, 2.0f}) {
        viewMan->setScale(scale);
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        ASSERT_NE(context, nullptr);
        visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
            auto* choice = dynamic_cast<AM_View_KnobInt*>(&control);
            const ParamDef* record = choice ? choice->getPortParameter(AM_View_KnobInt::PORT_VALUE) : nullptr;
            auto* caption = choice ? dynamic_cast<AM_View_Label*>(choice->getFirstChild()) : nullptr;
            if (!record || !caption) {
                return;
            }
            const FixedString32* names = nullptr;
            const int32_t count = engine.getParameterValueNames(record->index, &names, false);
            context->setFont(caption->getFont());
            context->setFontSize(caption->getFontSize());
            for (int32_t i = 0; i < count; ++i) {
                const std::string shown = bridge->plainValueName(names[i].c_str());
                EXPECT_LE(context->measureTextPixels(shown.c_str()), caption->getBounds()[2] * scale)
                    << control.getName() << " \"" << shown << "\" at scale " << scale;
            }
        });
    }
}

// One assigner per source the selectors name, each resolving its own
// number, and the voice page's table watching the first of them; a source
// without its assigner, or one that resolves to another number, fails here.
TEST_F(ProductSkin, EveryModulationSourceHasAnAssignerThatResolvesIt)
{
    const std::vector<FixedString32> names = AM_ModSources::names(*viewMan->getViewInterface());
    ASSERT_GT(names.size(), 20u);
    std::set<std::string> placed;
    for (size_t v = 1; v < names.size(); ++v) {
        const std::string name = names[v].text;
        if (name == std::to_string(v)) {
            continue; // a number the engine does not name
        }
        SCOPED_TRACE(name);
        auto* assigner = dynamic_cast<AM_View_ModAssigner*>(find(("Source " + std::to_string(v)).c_str()));
        ASSERT_NE(assigner, nullptr);
        EXPECT_EQ(std::string(assigner->getModSource()), name);
        EXPECT_EQ(assigner->resolveSourceNumber(), static_cast<int32_t>(v));
        EXPECT_TRUE(assigner->isShown(true)) << "on the opening page";
        placed.insert(name);
    }
    for (const char* source : {"Env1", "Env2", "LFO1 Tri", "MMap1"}) {
        EXPECT_EQ(placed.count(source), 1u) << source;
    }
    auto* table = dynamic_cast<AM_View_ModulationTable*>(find("ModulationTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getWatchedSource(), 1);
    const ParamDef* vcaSource = bridge->findParameterIndex("VCA1", "ModSrc");
    ASSERT_NE(vcaSource, nullptr);
    bool offered = false;
    for (const ModulationTableRow& row : table->getCandidates()) {
        offered = offered || row.selector == vcaSource;
    }
    EXPECT_TRUE(offered) << "the amplifier's source selector is a candidate";
    const float* at = table->getBounds();
    const float* panel = dynamic_cast<AM_ViewControl*>(table->getParent())->getBounds();
    EXPECT_LE(at[0] + at[2], panel[0] + panel[2]) << "the table sized itself inside its panel";
    EXPECT_LE(at[1] + at[3], panel[1] + panel[3]);
}

// The keyboard built from the shipped images: 36 white keys are 61 keys
// from C2 (36) to C7 (96); it plays through the voice circuit and its key
// scale buttons set the circuit's key mask, a button again clearing it.
TEST_F(ProductSkin, TheKeyboardHasItsSixtyOneKeysAndSetsTheKeyScale)
{
    auto* keyboard = dynamic_cast<AM_View_KeyboardV2*>(find("Keyboard"));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->isLoaded()) << "the images are where the skin looks";
    EXPECT_EQ(keyboard->backgroundWhiteKeys, 36);
    EXPECT_EQ(keyboard->keyCount, 61);
    const float* at = keyboard->getBounds();
    EXPECT_EQ(keyboard->noteAt(2, at[3] - 2).note, 36);
    EXPECT_EQ(keyboard->noteAt(at[2] - 2, at[3] - 2).note, 96);
    EXPECT_EQ(keyboard->noteAt(18.2f, 4).note, 37) << "the first black key where its image is";
    const struct {
        int32_t port;
        const char* parameter;
    } ports[] = {{AM_View_KeyboardV2::PORT_INTERNAL_KEY, "RNote"},
                 {AM_View_KeyboardV2::PORT_INTERNAL_VEL, "RVel"},
                 {AM_View_KeyboardV2::PORT_KEY_PRESSED, "KeyP"},
                 {AM_View_KeyboardV2::PORT_QUANTIZE, "QtzKeys"}};
    for (const auto& port : ports) {
        EXPECT_EQ(keyboard->getPortParameter(port.port), bridge->findParameterIndex("VCC", port.parameter))
            << port.parameter;
    }
    ASSERT_TRUE(keyboard->isShown(true));
    // Every key of the first octave plays: the key scale's buttons lie in
    // their own strip under the keys (they once lay over the keys' feet and
    // took the presses of the first octave).
    const float keysBottom = at[1] + keyboard->keysHeight();
    EXPECT_LT(keysBottom, at[1] + at[3]);
    for (int32_t s = 0; s < 12; ++s) {
        EXPECT_GE(keyboard->quantizeButton(s).y, keysBottom) << "button " << s << " lies over a key";
    }
    const ParamDef* note = bridge->findParameterIndex("VCC", "RNote");
    ASSERT_NE(note, nullptr);
    for (int32_t s = 0; s < 12; ++s) {
        const bool white = s == 0 || s == 2 || s == 4 || s == 5 || s == 7 || s == 9 || s == 11;
        const float width = white ? keyboard->whiteKeyWidth : keyboard->blackKeyWidth;
        const float point[2] = {at[0] + keyboard->keyLeft[s] + width / 2,
                                at[1] + (white ? keyboard->keysHeight() - 3 : keyboard->blackKeyHeight / 2)};
        viewMan->mouseDown(point, 0);
        EXPECT_EQ(core->engine().getParameterValue(note->index, false), 36.0f + static_cast<float>(s))
            << "semitone " << s << " of the first octave";
        viewMan->mouseUp(point);
    }
    const ParamDef* mask = bridge->findParameterIndex("VCC", "QtzKeys");
    const Rect button = keyboard->quantizeButton(2);
    const float press[2] = {button.x + button.width / 2, button.y + button.height / 2};
    viewMan->mouseDown(press, 0);
    viewMan->mouseUp(press);
    EXPECT_EQ(core->engine().getParameterValue(mask->index, false), 4.0f) << "D alone";
    viewMan->mouseDown(press, 0);
    viewMan->mouseUp(press);
    EXPECT_EQ(core->engine().getParameterValue(mask->index, false), 0.0f) << "every key again";
}

// The page selector's stored default view (its context menu's "Set as
// Default View") is the page the editor opens on, and the instance keeps it.
TEST_F(ProductSkin, TheEditorOpensOnTheStoredDefaultView)
{
    viewMan->setPreference("PageSelector", "default", "#page3", 0, 0, true);
    closeProductEditor(viewMan, bridge);
    bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
    viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
    float rect[4] = {0, 0, 1200, 600};
    openProductEditor(*viewMan, *core, rect);
    auto* pages = dynamic_cast<AM_View_Pane*>(find("MainPane"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getCurrentLayer(), 3);
    EXPECT_EQ(core->engine().getParameterValue(bridge->findParameterIndex("PCore", "PAGE")->index, false), 3.0f);
    viewMan->redrawAll();
    EXPECT_TRUE(pageCellLit(3));
    EXPECT_FALSE(pageCellLit(1));
}

// A gamma choice draws the skin's images in that gamma (the keyboard's
// white keys darker), and neutral gives the first picture back.
TEST_F(ProductSkin, AGammaChoiceRedrawsTheImagesInThatGamma)
{
    AM_ViewControl* keyboard = find("Keyboard");
    ASSERT_NE(keyboard, nullptr);
    const float* at = keyboard->getBounds();
    auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
    ASSERT_NE(context, nullptr);
    const auto whiteKey = [&] {
        // Above the key scale's strip, on the second white key's foot.
        return AM_CairoTest::pixelOf(*context, static_cast<int>(at[0] + 30), static_cast<int>(at[1] + at[3] - 24));
    };
    viewMan->redraw(nullptr);
    const AM_CairoTest::Rgba neutral = whiteKey();
    viewMan->setGammaIndex(4);
    viewMan->redraw(nullptr);
    const AM_CairoTest::Rgba darker = whiteKey();
    EXPECT_LT(darker.green + 10, neutral.green) << "the darker gamma, redrawn without another request";
    viewMan->setGammaIndex(2);
    viewMan->redraw(nullptr);
    EXPECT_EQ(whiteKey().green, neutral.green);
}

// The editor's own editors where the engine keeps their data: the mapper's
// steps, the scope's levels and the sequencer's snapshot morph, each on
// its module's panel.
TEST_F(ProductSkin, TheSpecialisedEditorsSitOnTheirModulesData)
{
    const struct {
        const char* control;
        int32_t port;
        const char* module;
        const char* parameter;
    } cases[] = {
        {"MMap1 Stps", AM_View_StepEditor::PORT_STEPS, "MMap1", "Stps"},
        {"MMap1 Stps", AM_View_StepEditor::PORT_NUM_STEPS, "MMap1", "Num"},
        {"Scope1 Plot", AM_View_DataGraph::PORT_OSCILLOSCOPE, "Scope1", "Plot"},
        {"Seq1 SnMo", AM_View_SnapshotDial::PORT_VALUE, "Seq1", "SnMo"},
        {"Seq1 SnMo", AM_View_SnapshotDial::PORT_METER, "Seq1", "SnpM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        AM_ViewControl* control = find(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getPortParameter(c.port), bridge->findParameterIndex(c.module, c.parameter));
        EXPECT_EQ(std::string(panelOf(*control)->getName()), std::string("Panel ") + c.module);
    }
    auto* dial = dynamic_cast<AM_View_SnapshotDial*>(find("Seq1 SnMo"));
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->getPositionCount(), 8.0f) << "a position per snapshot";
}

// A theme without the keyboard's images (here: no images at all) opens;
// each missing image is logged with its file and line, and the keyboard
// says once that it cannot play, draws its background and takes no press.
TEST(ProductSkinImages, WithoutTheKeyboardImagesTheEditorOpensAndSaysWhy)
{
    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core = makeInstrumentCore();
    ASSERT_TRUE(core);
    auto bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
    auto viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
    AM_LogCapture log;
    PluginIdentity identity = *core->engine().getProductInfo();
    identity.skinEditorEnabled = false;
    viewMan->setProductInfo(identity);
    viewMan->setResourcePath(AM_ViewResource::FOLDER, AM_PRODUCT_GUI_DIR);
    float rect[4] = {0, 0, 1200, 600};
    viewMan->openGUI(rect);
    EXPECT_EQ(rect[2], 1200.0f);
    auto* keyboard = dynamic_cast<AM_View_KeyboardV2*>(findProductControl(*viewMan, "Keyboard"));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(keyboard->isLoaded());
    viewMan->redrawAll();
    const float* at = keyboard->getBounds();
    const float press[2] = {at[0] + 30, at[1] + at[3] - 4};
    EXPECT_FALSE(viewMan->mouseDown(press, 0) && viewMan->getPressedControl() == keyboard);
    viewMan->mouseUp(press);
    const std::string said = log.take();
    EXPECT_NE(said.find("DrumkrakeSkin.txt line"), std::string::npos) << said;
    EXPECT_NE(said.find("'KeyboardBackground': no image of that name is loaded"), std::string::npos) << said;
    EXPECT_NE(said.find("the keyboard needs the graphics"), std::string::npos) << said;
    closeProductEditor(viewMan, bridge);
}

} // namespace
namespace {

// The context menus of the page controls fit the editor at 100 %: every
// level 22 items at most (the mapper's steps offered 40 at its root, 1095
// pixels; the choice boxes' lists are checked with their values above),
// and name their entries in plain words.
TEST_F(ProductSkin, EveryControlsMenuFitsTheEditor)
{
    for (const char* name : {"MMap1 Stps", "Seq1 Snapshot 1", "Seq1 SnMo", "Filt1 Cutoff", "Keyboard", "SizeSwitch",
                             "ModulationTable", "InfoDisplay", "PresetSelector"}) {
        SCOPED_TRACE(name);
        AM_ViewControl* control = find(name);
        ASSERT_NE(control, nullptr);
        for (int page = 1; page <= 8 && !control->isShown(true); ++page) {
            bridge->setPage(page);
        }
        viewMan->closeMenu();
        const float* b = control->getBounds();
        const float point[2] = {b[0] + b[2] * 0.5f, b[1] + b[3] * 0.5f};
        viewMan->mouseDown(point, 2);
        viewMan->mouseUp(point);
        std::map<uint32_t, int> levels;
        for (const AM_MenuEntry& entry : viewMan->getMenuEntries()) {
            if (!(entry.flags & AM_MenuTable::SEPARATOR)) {
                ++levels[entry.flags & AM_MenuTable::PARENT_MASK];
                // Its entries are plain words too ("MIDI Learn", not
                // "MidiLearn"); the snapshot dial's menu is not checked yet.
                const std::string title = entry.title ? entry.title : "";
                if (std::string(name) != "Seq1 SnMo") {
                    EXPECT_EQ(internalWordIn(title, {}), "") << "menu entry \"" << title << "\"";
                }
            }
        }
        EXPECT_FALSE(levels.empty()) << "a menu opened";
        for (const auto& [parent, items] : levels) {
            EXPECT_LE(items, 22) << "menu level " << parent;
        }
    }
    viewMan->closeMenu();
}

} // namespace
