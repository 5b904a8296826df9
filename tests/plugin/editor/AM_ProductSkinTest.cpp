// The product's skin read by a headless view manager over the real
// instrument: it loads without a logged line at 1200 x 600, its named
// controls exist, and every parameter a user sets has exactly one control
// on some page (checked from the built catalogue, so a new parameter
// without a control fails here).

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_View_KnobInt.h"
#include "AM_View/Controls/AM_View_Label.h"
#include "AM_View/Controls/AM_View_Pane.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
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
        PluginIdentity identity = *core->engine().getProductInfo();
        identity.skinEditorEnabled = false;
        viewMan->setProductInfo(identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, AM_PRODUCT_GUI_DIR);
        AM_LogCapture log;
        float rect[4] = {0, 0, 1200, 600};
        viewMan->openGUI(rect);
        openLog = log.take();
        std::copy(rect, rect + 4, openRect);
    }
    void TearDown() override
    {
        if (viewMan) {
            viewMan->closeGUI();
        }
        viewMan.reset();
        bridge.reset();
    }
    AM_ViewControl* find(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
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
    for (int page = 1; page <= 8; ++page) {
        EXPECT_EQ(std::string(pages->getLayerName(page)), "#page" + std::to_string(page));
        EXPECT_NE(find(("PageTab" + std::to_string(page)).c_str()), nullptr);
    }
}

TEST_F(ProductSkin, EveryUserSetParameterHasExactlyOneControl)
{
    std::map<int, std::vector<std::string>> controlsOf;
    visit(viewMan->getFirstTopControl(), [&](AM_ViewControl& control) {
        for (int32_t port = 0; port < control.getNumPorts(); ++port) {
            if (const ParamDef* record = control.getPortParameter(port)) {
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
    EXPECT_GT(required, 150);
    // No control names a parameter that is not in the catalogue.
    for (const auto& [index, names] : controlsOf) {
        EXPECT_NE(engine.getParameterRecord(index, false), nullptr) << names.front();
    }
}

// Each page drawn whole, against its golden (rewritten with
// AM_UPDATE_GOLDEN=1 and reviewed): a press on a page's tab sets "PAGE",
// which "MainPane" follows.
TEST_F(ProductSkin, EachPageMatchesItsGolden)
{
    for (int page = 1; page <= 8; ++page) {
        SCOPED_TRACE(page);
        bridge->setPage(page);
        auto* pages = dynamic_cast<AM_View_Pane*>(find("MainPane"));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->getCurrentLayer(), page);
        viewMan->invalidateRect(nullptr);
        viewMan->redraw(nullptr);
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        ASSERT_NE(context, nullptr);
        AM_CairoTest::expectMatchesGoldenIn(context->getOwnSurface(), "plugin/editor", "page" + std::to_string(page));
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
        AM_ViewControl* tab = find(("PageTab" + std::to_string(page)).c_str());
        ASSERT_NE(tab, nullptr);
        const float* at = tab->getBounds();
        const float point[2] = {at[0] + at[2] * 0.5f, at[1] + at[3] * 0.5f};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
        EXPECT_EQ(dynamic_cast<AM_View_Pane*>(find("MainPane"))->getCurrentLayer(), page);
        for (int other = 1; other <= 8; ++other) {
            auto* button = dynamic_cast<AM_View_Pane*>(find(("PageTab" + std::to_string(other)).c_str()));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->getHighlightLayer() != AM_View_Pane::NO_HIGHLIGHT, other == page)
                << "only the shown page's button is lit; button " << other;
        }
        viewMan->redraw(nullptr);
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

// Each choice shows its value's name, the engine's, as the value changes.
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
            EXPECT_EQ(shownName(*choice), names[entry].c_str());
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
    EXPECT_EQ(shownName(*wave), names[2].c_str());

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
    EXPECT_EQ(shownName(*wave), names[static_cast<int32_t>(now - record->minimum)].c_str());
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
        EXPECT_EQ(offered.checked, 1) << "the current value is checked";
        if ((record->flags & 0x10) && high > 10) {
            EXPECT_GE(offered.values.size(), 2u) << "the option list's entries";
            return;
        }
        for (int32_t v = low; v <= high; ++v) {
            const std::string name = v - low < named ? names[v - low].c_str() : std::to_string(v);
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
    // A source selector: its sources by module, a single one in the root.
    auto* source = boxOf("Osc1", "PMSrc");
    ASSERT_NE(source, nullptr);
    Offered offered = rightClick(*source);
    EXPECT_EQ(offered.values.size(), 75u);
    for (const char* module : {"Osc", "Lowpass", "ADSR", "LFO", "Seq"}) {
        EXPECT_NE(std::find(offered.subMenus.begin(), offered.subMenus.end(), module), offered.subMenus.end())
            << module;
    }
    const ParamDef* sourceRecord = source->getPortParameter(AM_View_KnobInt::PORT_VALUE);
    int32_t lfo = -1;
    for (const auto& [value, title] : offered.values) {
        if (title == "LFO1 Rnd") {
            lfo = value;
        }
    }
    ASSERT_GE(lfo, 0);
    ASSERT_TRUE(viewMan->chooseMenuEntry(offered.items.at(lfo)));
    EXPECT_EQ(engine.getParameterValue(sourceRecord->index, false), float(lfo)) << "chosen in the LFO sub-menu";
    EXPECT_EQ(rightClick(*source).checked, 1);

    // The key mask: from every key, D alone is switched off; then back.
    auto* keys = boxOf("VCC", "QtzKeys");
    ASSERT_NE(keys, nullptr);
    const ParamDef* keyRecord = keys->getPortParameter(AM_View_KnobInt::PORT_VALUE);
    auto choose = [&](const char* title) {
        const Offered now = rightClick(*keys, true);
        for (const auto& [value, shown] : now.values) {
            if (shown == title) {
                EXPECT_TRUE(viewMan->chooseMenuEntry(now.items.at(value)));
                return engine.getParameterValue(keyRecord->index, false);
            }
        }
        ADD_FAILURE() << "no entry " << title;
        return -1.0f;
    };
    EXPECT_EQ(choose("D"), float(4095 - 4));
    EXPECT_EQ(choose("D"), 0.0f) << "every key again is the mask 0";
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
