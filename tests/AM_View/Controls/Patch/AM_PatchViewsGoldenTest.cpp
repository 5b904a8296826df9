// The keyboard with scales, the layer selector and the module grid drawn
// through the cairo back end with a test skin of their own (solid colours,
// key images written here as PNG files, Noto Sans for the labels), compared
// with golden images under tests/data/controls/j3 (small differences pass;
// AM_UPDATE_GOLDEN=1 rewrites them for review).

#include "AM_View/Controls/Patch/AM_View_Grid.h"
#include "AM_View/Controls/Patch/AM_View_LayerSelector.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Keyboards/AM_View_KeyboardV2.h"

#include "AM_View/support/AM_ControlRig.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Font.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Graphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// From fonts-noto-core (scripts/debian-packages.txt).
const char* const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// Width and height size only the offscreen surface; the control is drawn at its own bounds.
// Callers therefore pass the rectangle they lay out plus its margins, and the name selects the
// golden image.
void expectGolden(AM_ViewControl* top, int32_t width, int32_t height, const std::string& name)
{
    AM_OffscreenSurface surface(width, height, 0x303030FF);
    top->drawInRect(surface.context, top->getBounds(), true, false, false);
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/j3", name);
}

// Replaces the shared font list while a test runs, so that labels are drawn from a list holding
// Noto Sans alone. SetUp and TearDown have to stay a matched pair, because the list is reached
// through static calls and would otherwise carry over into other tests.
class PatchViewsGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The swap comes before the append; the other way round, the test font would land in the
        // list that is being put aside.
        saved = AM_Font::replaceFontList(nullptr);
        AM_Font::appendToFontList(new AM_Font("NotoSans-Regular", kNoto));
    }
    // replaceFontList() hands back the list it displaces, so this frees the list filled in SetUp
    // while the saved one goes back into use.
    void TearDown() override { delete AM_Font::replaceFontList(saved); }

    AM_Colour* colour(AM_ControlRig& rig, const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&rig.viewMan, name, rgba);
        rig.viewMan.addColour(made);
        return made;
    }
    /// A PNG graphic made here: width x height of one colour with a frame of another.
    AM_Cairo_Graphic* image(AM_ControlRig& rig, const char* file, int32_t width, int32_t height, uint32_t rgba,
                            uint32_t edge)
    {
        // The file name serves both as the path in the temporary home and as the graphic's name.
        // Two images of one test therefore need different names, or the second PNG overwrites the
        // first.
        const std::string path = AM_Test::tempHome() + "/" + file;
        AM_CairoTest::writePng(path, width, height, rgba, edge);
        auto* made = new AM_Cairo_Graphic(&rig.viewMan, path, file, 0);
        rig.viewMan.addGraphic(made);
        return made;
    }

    // The list displaced by SetUp, held until TearDown reinstates it.
    AM_Font* saved = nullptr;
};

} // namespace

TEST_F(PatchViewsGolden, KeyboardWithScalesHeldKeysAndQuantizeMarks)
{
    AM_ControlRig rig;
    rig.addType("KeyboardV2", &AM_View_KeyboardV2::create, 720, 108);
    // 4095 is twelve set bits, one for each semitone of the octave.
    rig.engine.addParameter("VCC", "QtzKeys", "Quantize Key Bits", AM_ParamTypeInteger, 0, 4095);
    rig.connect();
    // x, y, width, height: 140 x 54 is half of the 280 x 108 key image, and a margin of 4 on both
    // sides gives the 148 x 62 surface used below.
    const float rect[4] = {4, 4, 140, 54};
    auto* keys = rig.make<AM_View_KeyboardV2>("KeyboardV2", rect);
    // A two-octave image (14 white keys of 20 x 108, drawn at half size).
    keys->setGraphicSlot(image(rig, "keys.png", 280, 108, 0xE8E8E0FF, 0x202020FF), 0);
    keys->setGraphicSlot(image(rig, "key_wp.png", 20, 108, 0x80C0FFFF, 0x000000FF), 3);
    for (int32_t s = 0; s < 12; ++s) {
        // Bit s of 0xAB5 is set when semitone s is a white key: 0, 2, 4, 5, 7, 9 and 11. The clear
        // bits 1, 3, 6, 8 and 10 get the smaller 12 x 70 image.
        const bool black = ((0xAB5 >> s) & 1) == 0;
        const std::string file = "key" + std::to_string(s) + ".png";
        keys->setGraphicSlot(black ? image(rig, file.c_str(), 12, 70, 0x4060C0FF, 0x000000FF)
                                   : image(rig, file.c_str(), 20, 108, 0x80C0FFFF, 0x404040FF),
                             AM_View_KeyboardV2::GRAPHIC_KEY + s);
    }
    keys->setColourSlot(colour(rig, "quantize", 0xFF8000FF), AM_View_KeyboardV2::COLOUR_QUANTIZE);
    keys->connectParameter(AM_View_KeyboardV2::PORT_QUANTIZE, rig.find("VCC", "QtzKeys"));
    keys->velocityEffectOnAlpha = 0.5f;
    keys->computeGeometry();
    const float mask = static_cast<float>(AM_View_KeyboardV2::scaleMask(6, 0)); // C major
    // Values arrive through a pointer to float, even for an integer parameter. A float holds a
    // twelve-bit mask exactly, so no scale bit is lost.
    keys->parameterValueChanged(AM_View_KeyboardV2::PORT_QUANTIZE, &mask);
    // In semitones, 40 is 4 and 48 is 0, both white keys in C major; 42 is 6, a black key outside
    // it. The different velocities let the alpha effect vary between the held keys.
    for (const auto& [note, velocity] : {std::pair{40, 127.0f}, std::pair{42, 30.0f}, std::pair{48, 90.0f}}) {
        const float n = static_cast<float>(note);
        keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_KEY, &n);
        keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_VEL, &velocity);
        // The held keys form a bit map of eight notes per byte: note 42 is bit 2 of byte 5, note
        // 48 is bit 0 of byte 6.
        keys->pressedKeys[note / 8] |= static_cast<uint8_t>(1 << (note % 8));
    }
    EXPECT_EQ(keys->keyCount, 25);
    expectGolden(rig.top, 148, 62, "keyboard_v2");
}

TEST_F(PatchViewsGolden, LayerSelectorCellsOfAPane)
{
    AM_ControlRig rig;
    rig.addType("LayerSelector", &AM_View_LayerSelector::create, 200, 16);
    rig.connect();
    // The pane starts at y 60, below the 50 pixel high surface, and is hidden further down. It
    // serves as the source of the layers and adds nothing to the image.
    const float paneRect[4] = {0, 60, 100, 40};
    auto* pane = new AM_View_Pane(&rig.viewMan, paneRect);
    rig.top->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    const char* const names[] = {"Osc", "Filter", "Env", "Mod", "FX"};
    // Starts at 1 because the pane already has its first layer; four more make the five that are
    // named next.
    for (int32_t i = 1; i < 5; ++i) {
        pane->createLayer();
    }
    for (int32_t i = 0; i < 5; ++i) {
        pane->setLayerName(i, names[i]);
    }
    // Layer 2 is "Env", so the highlighted cell has neighbours on both sides.
    pane->setCurrentLayer(2);
    pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    for (int32_t k = 0; k < 2; ++k) {
        // The two rows start at y 4 and 28; the second ends at 46, which with its margin of 4
        // gives the surface height of 50.
        const float rect[4] = {4, 4 + 24.0f * static_cast<float>(k), 250, 18};
        auto* selector = rig.make<AM_View_LayerSelector>("LayerSelector", rect);
        selector->setColourSlot(colour(rig, "back", 0x202830FF), AM_View_LayerSelector::COLOUR_BACKGROUND);
        selector->setColourSlot(colour(rig, "border", 0x8090A0FF), AM_View_LayerSelector::COLOUR_BORDER);
        selector->setColourSlot(colour(rig, "text", 0xD0D0D0FF), AM_View_LayerSelector::COLOUR_TEXT);
        selector->setColourSlot(colour(rig, "hilite", 0xE08030FF), AM_View_LayerSelector::COLOUR_BACKGROUND_HILITE);
        selector->setColourSlot(colour(rig, "text hilite", 0x101010FF), AM_View_LayerSelector::COLOUR_TEXT_HILITE);
        selector->attachPane(pane, -1);
        // Both selectors show the same pane and differ in this flag alone, so one golden image
        // covers both settings.
        selector->skipSelected = k == 1;
    }
    expectGolden(rig.top, 258, 50, "layer_selector");
}

TEST_F(PatchViewsGolden, GridCellsAndTheirRouting)
{
    AM_ControlRig rig;
    rig.addType("Grid", &AM_View_Grid::create, 200, 100);
    // The maximum carries the size of the structure in bytes; the grid refuses a structure whose
    // parameter states another size.
    rig.engine.addParameter("PCore", "GStr", "Grid Structure", AM_View_Grid::PARAMETER_TYPE, 0, 780);
    rig.connect();
    const float rect[4] = {4, 4, 240, 160};
    auto* grid = rig.make<AM_View_Grid>("Grid", rect);
    grid->setColourSlot(colour(rig, "grid back", 0x181C20FF), AM_View_Grid::BACKGROUND);
    grid->setColourSlot(colour(rig, "grid border", 0x707070FF), AM_View_Grid::BORDER);
    grid->setColourSlot(colour(rig, "line", 0x60E0A0FF), AM_View_Grid::LINE);
    grid->setColourSlot(colour(rig, "text", 0xF0F0F0FF), AM_View_Grid::TEXT);
    grid->setColourSlot(colour(rig, "text off", 0x808080FF), AM_View_Grid::TEXT_OFF);
    grid->setColourSlot(colour(rig, "module", 0x3050A0FF), AM_View_Grid::MODULE_BACK);
    grid->setColourSlot(colour(rig, "module off", 0x303040FF), AM_View_Grid::MODULE_BACK_OFF);
    grid->setColourSlot(colour(rig, "module border", 0x5A5A5AFF), AM_View_Grid::MODULE_BORDER);
    grid->setFontSize(9.0f);
    // Zero initialisation leaves the unused cells empty and supplies the terminators that put()
    // does not copy.
    AM_GridStructure s{};
    s.tag = AM_GridStructure::TAG;
    s.columns = 3;
    s.rows = 5;
    // Takes the column first, while the array is indexed by row first. A name may have at most
    // seven characters, as the eighth byte has to stay zero.
    auto put = [&](int32_t c, int32_t r, const char* n, uint32_t flags) {
        std::memcpy(s.cells[r][c].name, n, std::strlen(n));
        s.cells[r][c].flags = flags;
    };
    // An input from column c is 0x100 shifted left by c, so OSC1, OSC2 and LFO1 take 0x100, 0x200
    // and 0x400, their own columns. LFO1 is the one cell here with bit 0 clear.
    put(0, 0, "OSC1", 0x101);
    put(1, 0, "OSC2", 0x201);
    put(2, 0, "LFO1", 0x400);
    put(0, 1, "FLT1", 0x101);
    put(1, 2, "FLT2", 0x301);          // inputs from columns 0 and 1
    put(2, 3, "DLY1", 0x2401 | 0x4000); // own column, side chain from column 0
    put(0, 4, "MIX1", 0x100101);        // drawn without its trailing "1"
    grid->connectParameter(0, rig.find("PCore", "GStr"));
    // The whole structure is passed by address, so the parameter that states its size has to be
    // connected first.
    grid->parameterValueChanged(0, &s);
    expectGolden(rig.top, 248, 168, "grid_routing");
}
