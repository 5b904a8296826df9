// The text controls inside the real view manager (headless, over an
// off-screen surface): made from a GUI script through the registry, a bound
// label edited through the view manager's text request with a scripted
// answer, a cancelled request, the registry's name labels, and the target
// display's beam and crosshair drawn by the view manager where the pointer is.

#include "AM_View/Controls/Text/AM_View_Display.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='Label' name='Note' bounds='10 10 100 12' parent='Main'\n"
                         "PARAMETER control='Note' port='Text' module='Osc' parameter='Note'\n"
                         "CONTROL type='TextInput' name='Search' bounds='10 40 100 12' parent='Main'\n"
                         "PROPERTY control='Search' name='labeltext' id='0' value='kick'\n";

struct EditorRig {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    int32_t note = -1;
    EditorRig()
    {
        note = editor.engine.addParameter("Osc", "Note", "Osc Note", AM_ParamTypeText, 0, 64);
        editor.engine.texts[static_cast<size_t>(note)] = "first";
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
    }
    template <typename Control>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
};

TEST(TextControlsEditor, ABoundLabelTakesAScriptedTextOnceAsOneUndoStep)
{
    EditorRig rig;
    auto* label = rig.find<AM_View_Label>("Note");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getEditLength(), 64);
    EXPECT_STREQ(label->getLongText(), "first");
    EXPECT_STREQ(rig.find<AM_View_TextInput>("Search")->getText(), "kick");

    rig.viewMan->getUndoHistory().clearUndoHistory();
    rig.editor.bridge.calls.clear();
    rig.viewMan->scriptedTexts.push_back("second");
    const float point[2] = {20, 15};
    rig.viewMan->mouseDoubleClick(point, 0);
    const auto updates = rig.editor.bridge.callsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].text, "second");
    EXPECT_EQ(rig.editor.engine.texts[static_cast<size_t>(rig.note)], "second");
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);

    rig.editor.bridge.calls.clear();
    rig.viewMan->mouseDoubleClick(point, 0);
    EXPECT_TRUE(rig.viewMan->isTextInputOpen());
    rig.viewMan->cancelText();
    EXPECT_TRUE(rig.editor.bridge.calls.empty()) << "a cancel leaves the bridge log empty";
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);
}

TEST(TextControlsEditor, TheRegistrysNameLabelsSitAgainstTheirControl)
{
    EditorRig rig;
    const float rect[4] = {100, 50, 64, 12};
    AM_ViewControl* display = rig.viewMan->createControl("ValueDisplay", rect);
    ASSERT_NE(dynamic_cast<AM_View_ValueDisplay*>(display), nullptr);
    rig.viewMan->getRootView()->addChildControl(display, AM_ViewControl::ALL_LAYERS, false);
    const ControlTypeRecord* record = rig.viewMan->findControlType("ValueDisplay");
    ASSERT_NE(record, nullptr);
    display->addCaptionLabel(static_cast<int32_t>(record->captionPlacement));
    auto* label = dynamic_cast<AM_View_Label*>(display->getFirstChild());
    ASSERT_NE(label, nullptr);
    const float* b = label->getBounds();
    EXPECT_EQ(b[0], 100.0f);
    EXPECT_EQ(b[1], 62.0f);
    EXPECT_EQ(b[2], 64.0f);
    EXPECT_EQ(b[3], 12.0f);
    EXPECT_STREQ(label->getText(), display->getName());
    for (const char* type : {"Label", "TextInput", "Header", "StateButton"}) {
        SCOPED_TRACE(type);
        AM_ViewControl* made = rig.viewMan->createControl(type, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getTypeName(), type);
        delete made;
    }
}

/// One pixel of the view manager's surface as RGB.
struct Rgb {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};

Rgb pixelAt(AM_Context& context, int32_t x, int32_t y)
{
    context.beginPixelAccess();
    const PixelBGRA p = context.getPixels()[y * context.getStride() + x];
    context.endPixelAccess();
    return Rgb{p.red, p.green, p.blue};
}

/// colour (0xRRGGBBAA) laid over an opaque pixel, covering that share of it.
Rgb over(uint32_t colour, Rgb under, double coverage = 1.0)
{
    const double a = static_cast<double>(colour & 0xFF) / 255.0 * coverage;
    const auto mix = [a](uint32_t top, int32_t bottom) {
        return static_cast<int32_t>(static_cast<double>(top) * a + static_cast<double>(bottom) * (1.0 - a) + 0.5);
    };
    return Rgb{mix(colour >> 24, under.r), mix((colour >> 16) & 0xFF, under.g), mix((colour >> 8) & 0xFF, under.b)};
}

bool near(Rgb a, Rgb b, int32_t tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string text(Rgb c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A press on a target display and a drag over the editor: the view manager
// draws the beam from the display's centre and, at the pointer, the
// crosshair: four strokes 5 to 15 pixels from it and a ring of radius 10,
// 3 pixels wide in "ModMatrixBeamOut" (a light blue without that colour)
// under a 1-pixel white core; the pointer's own place and the inside of the
// ring stay clear, and the crosshair follows the pointer.
TEST(TextControlsEditor, TheTargetBeamsCrosshairIsDrawnWhereThePointerIs)
{
    struct Case {
        const char* label;
        const char* colourLine;
        uint32_t outer;
    };
    const Case cases[] = {
        {"the skin's beam colour", "COLOUR name='ModMatrixBeamOut' rgba='ff0000ff'\n", 0xFF0000FF},
        {"no beam colour", "", 0x00CCFFDD},
    };
    constexpr uint32_t kCore = 0xFFFFFFBB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AM_HeadlessEditor editor;
        editor.engine.addParameter("Mix", "Tgt", "Slot Target", AM_ParamTypeParamIndex, -1, 100, -1);
        // The display's centre is (60, 150): the beam comes in from the left.
        editor.writeScript(std::string(c.colourLine) +
                           "COLOUR name='grey' rgba='404040ff'\n"
                           "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                           "PROPERTY control='Main' name='colours' id='0' value='grey'\n"
                           "CONTROL type='Display' name='Target' bounds='10 140 100 20' parent='Main'\n"
                           "PARAMETER control='Target' port='integer' module='Mix' parameter='Tgt'\n");
        AM_HeadlessViewMan& vm = editor.open(400, 300);
        auto* display = dynamic_cast<AM_View_Display*>(AM_GuiObject::findChildByName(vm.getFirstTopControl(), "Target"));
        ASSERT_NE(display, nullptr);
        AM_Context* context = vm.getDrawContext();
        ASSERT_NE(context, nullptr);
        vm.redrawAll();
        const Rgb background = pixelAt(*context, 200, 100);

        const float press[2] = {30, 150};
        ASSERT_TRUE(vm.mouseDown(press, 0));
        ASSERT_TRUE(display->isTargetDragging());
        struct Expected {
            int32_t x;
            int32_t y;
            Rgb colour;
        };
        // The pointer lands on whole pixels: a stroke's centre line runs
        // between two pixel columns (or rows), each half covered by the core
        // and wholly by the rim, and the rim covers half of the next ones.
        const Rgb core = over(kCore, over(c.outer, background), 0.5);
        const Rgb rim = over(c.outer, background, 0.5);
        const auto crosshairAt = [&](int32_t x, int32_t y) {
            return std::vector<Expected>{
                // Each stroke 13 pixels out, past the ring: above, right, below.
                {x - 1, y - 13, core},  {x, y - 13, core},     {x + 13, y - 1, core},
                {x + 13, y, core},      {x - 1, y + 13, core}, {x, y + 13, core},
                {x - 2, y - 13, rim},   {x + 1, y - 13, rim},  {x + 13, y - 2, rim},  {x + 13, y + 1, rim},
                {x, y - 3, background}, {x + 3, y + 3, background}, // the clear middle
                {x + 4, y - 4, background}, {x, y + 17, background}, // inside the ring and beyond the strokes
            };
        };
        const auto expectCrosshairAt = [&](int32_t x, int32_t y) {
            for (const Expected& e : crosshairAt(x, y)) {
                const Rgb got = pixelAt(*context, e.x, e.y);
                EXPECT_TRUE(near(got, e.colour))
                    << "at " << e.x << "," << e.y << ": " << text(got) << " for " << text(e.colour);
            }
            const Rgb ring = pixelAt(*context, x + 7, y + 7); // on the ring, between two strokes
            EXPECT_FALSE(near(ring, background, 40)) << "the ring at " << x << "," << y << ": " << text(ring);
        };

        const float first[2] = {200, 150};
        vm.mouseMoved(first);
        vm.redraw(nullptr);
        expectCrosshairAt(200, 150);

        const float second[2] = {300, 60};
        vm.mouseMoved(second);
        vm.redraw(nullptr);
        expectCrosshairAt(300, 60);
        for (const Expected& e : crosshairAt(200, 150)) {
            const Rgb got = pixelAt(*context, e.x, e.y);
            EXPECT_TRUE(near(got, background)) << "the old crosshair is gone at " << e.x << "," << e.y << ": " << text(got);
        }
        vm.mouseUp(second);
        EXPECT_FALSE(display->isTargetDragging());
    }
}

} // namespace

TEST(TextControlsEditor, EachNewTextControlTakesTheFontPreferencesAsTheyAreThen)
{
    EditorRig rig;
    const float rect[4] = {0, 0, 40, 12};
    std::vector<std::unique_ptr<AM_ViewControl>> made;
    const auto make = [&] {
        made.emplace_back(AM_View_Label::create(rig.viewMan, rect));
        return static_cast<AM_View_Label*>(made.back().get());
    };
    const AM_View_Label* first = make();
    EXPECT_EQ(first->getFontSize(), 9.0f);
    EXPECT_EQ(first->getFontVOffset(), -2.0f);
    EXPECT_EQ(first->getFontAlignment(), 1);
    EXPECT_STREQ(rig.viewMan->findPreference("Font", "FontSize", 0), "9.000000") << "made by the first";

    rig.viewMan->setPreference("Font", "FontSize", "14", 0, 2, false);
    rig.viewMan->setPreference("Font", "FontVAlignment", "2", 0, 2, false);
    for (int i = 0; i < 2; ++i) {
        const AM_View_Label* next = make();
        EXPECT_EQ(next->getFontSize(), 14.0f);
        EXPECT_EQ(next->getFontVAlignment(), 2);
        EXPECT_EQ(next->getFontVOffset(), -2.0f);
    }
    rig.viewMan->setPreference("Font", "FontSize", "big", 0, 2, false);
    EXPECT_EQ(make()->getFontSize(), 0.0f) << "a stored value that does not read";
}
