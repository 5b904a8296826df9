// The segment selector, graphics scene, RGB encoder and palette drawn
// through the cairo back end with a test skin of their own (solid colours,
// PNG graphics made here, Noto Sans for the labels) at scale 1 and 2,
// compared with golden images under tests/data/controls/y5 (small
// differences pass; AM_UPDATE_GOLDEN=1 rewrites them for review).

#include "AM_View/Controls/Knobs/AM_View_EncoderRGB.h"
#include "AM_View/Controls/Graphs/AM_View_GraphicsPlotter.h"
#include "AM_View/Controls/Splines/AM_View_Palette.h"
#include "AM_View/Controls/Editors/AM_View_SegmentSelector.h"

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

/// Draws into an image of the size times the scale and compares it.
void expectGolden(AM_ViewControl* top, int32_t width, int32_t height, float scale, const std::string& name)
{
    // The image grows with the scale while the drawing keeps its unscaled coordinates: 264 x 144
    // at scale 2 becomes a surface of 528 x 288, and setScale does the rest. Each scale has a
    // golden image of its own, told apart by the _x2 ending.
    const int32_t w = static_cast<int32_t>(static_cast<float>(width) * scale);
    const int32_t h = static_cast<int32_t>(static_cast<float>(height) * scale);
    AM_OffscreenSurface surface(w, h, 0x303030FF);
    surface.context.setScale(scale);
    top->drawInRect(surface.context, top->getBounds(), true, false, false);
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/y5",
                                        name + (scale > 1.0f ? "_x2" : ""));
}

// Runs each drawing test once per scale, with a font list that holds only the one font added here.
// Labels then don't depend on what the program had registered before.
class EngineSelectorsGolden : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override
    {
        // Swaps in an empty list and keeps the old one. This has to come before the append, or the
        // font would join the program's own list.
        saved = AM_Font::replaceFontList(nullptr);
        AM_Font::appendToFontList(new AM_Font("NotoSans-Regular", kNoto));
    }
    // Puts the old list back and deletes the one handed out in exchange, which is the list built
    // in SetUp.
    void TearDown() override { delete AM_Font::replaceFontList(saved); }

    // The tests pass the returned pointer straight to a slot, so names need not be unique: the
    // four row colours are all called "row".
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
        // The file goes into the test's temporary home and must be written before the graphic is
        // made from its path.
        const std::string path = AM_Test::tempHome() + "/" + file;
        AM_CairoTest::writePng(path, width, height, rgba, edge);
        auto* made = new AM_Cairo_Graphic(&rig.viewMan, path, file, 0);
        rig.viewMan.addGraphic(made);
        return made;
    }

    AM_Font* saved = nullptr;
};

TEST_P(EngineSelectorsGolden, SegmentSelectorSquaresAndPinchedCircles)
{
    AM_ControlRig rig;
    rig.addType("SegmentSelector", &AM_View_SegmentSelector::create, 256, 64);
    const char* const names[] = {"SelA", "SelB", "SelC", "SelD"};
    for (const char* n : names) {
        rig.engine.addParameter("Seq", n, n, AM_ParamTypeInteger, 0, 255);
    }
    // The value 3 comes with the parameter and is not handed to the control below as the row masks
    // are, so the selector is ticked before it is drawn.
    const int32_t stepA = rig.engine.addParameter("Seq", "StpA", "StpA", AM_ParamTypeMeter, -1, 7, 3);
    rig.connect();
    const uint32_t rows[] = {0xE04040FF, 0x40C060FF, 0x4080F0FF, 0xE0C040FF};
    // One bit per cell, eight cells to a row. The first mask has bits 0, 1, 3, 4 and 7 set; each
    // row has a different pattern, so swapped rows or a reversed bit order would change the image.
    const float masks[] = {0b10011011, 0b01010101, 0b11110000, 0b00000111};
    for (int32_t k = 0; k < 2; ++k) {
        // The second selector starts at y = 76 and ends at 140, which with the margin of 4 gives
        // the height of 144 passed to expectGolden.
        const float rect[4] = {4, 4 + 72.0f * static_cast<float>(k), 256, 64};
        auto* selector = rig.make<AM_View_SegmentSelector>("SegmentSelector", rect);
        selector->setColourSlot(colour(rig, "cells", 0x181818FF), AM_View_SegmentSelector::COLOUR_BACKGROUND);
        selector->setColourSlot(colour(rig, "edge", 0xA0A0A0FF), AM_View_SegmentSelector::COLOUR_BORDER);
        selector->setColourSlot(colour(rig, "frame", 0xFFFFFFFF), AM_View_SegmentSelector::COLOUR_SELECT_FRAME);
        for (int32_t r = 0; r < 4; ++r) {
            selector->setColourSlot(colour(rig, "row", rows[r]), AM_View_SegmentSelector::COLOUR_ROW + r);
            selector->connectParameter(r, rig.find("Seq", names[r]));
            selector->parameterValueChanged(r, &masks[r]);
        }
        selector->connectParameter(AM_View_SegmentSelector::PORT_METER, rig.find("Seq", "StpA"));
        // The first selector keeps its default layout and handle shape; only the second gets these
        // settings, so one image covers both looks.
        if (k == 1) {
            selector->layout = AM_View_SegmentSelector::LAYOUT_ROWS;
            selector->handleShape = 1;
            selector->pinchY = 20;
            selector->handleWidth = 80;
            selector->handleHeight = 80;
            selector->softFade = 0;
        }
        AM_ControlRig::tick(selector);
        // The position includes the selector's own offset, so it falls on the same spot of each:
        // (44, 44) and (44, 116). The pointer is still there when the image is drawn.
        const float over[2] = {rect[0] + 40, rect[1] + 40};
        selector->mouseEntered(over, over);
    }
    (void)stepA;
    expectGolden(rig.top, 264, 144, GetParam(), "segment_selector");
}

TEST_P(EngineSelectorsGolden, GraphicsSceneOfThreePlacements)
{
    AM_ControlRig rig;
    rig.addType("GraphicsScene", &AM_View_GraphicsPlotter::create, 100, 103);
    const int32_t index = rig.engine.addParameter("Gfx", "Scene", "Scene", AM_ParamTypeData, 0, 329);
    rig.connect();
    GraphicsSceneRecord record;
    // The scene is passed by address, not as a number. The placements are filled in after the port
    // is connected, and the drawing still has to show them.
    rig.bridge.valuePointers[index] = &record;
    const float rect[4] = {4, 4, 100, 103};
    auto* scene = rig.make<AM_View_GraphicsPlotter>("GraphicsScene", rect);
    scene->setColourSlot(colour(rig, "stage", 0x203040FF), AM_View_GraphicsPlotter::COLOUR_BACKGROUND);
    scene->setGraphicSlot(image(rig, "ball.png", 24, 24, 0xF08020FF, 0xFFFFFFFF), 0);
    scene->setGraphicSlot(image(rig, "bar.png", 60, 10, 0x40C0A0FF, 0x000000FF), 4);
    scene->connectParameter(0, rig.find("Gfx", "Scene"));
    // The third number picks the graphic slot, here the bar in slot 4. The ball of the next
    // placement has the same centre, so the image also pins which of the two is drawn on top.
    record.placements[0] = GraphicsScenePlacement{0.5f, 0.5f, 4, 1.0f, 1.0f};
    record.placements[1] = GraphicsScenePlacement{0.5f, 0.5f, 0, 1.0f, 1.0f};
    record.placements[2] = GraphicsScenePlacement{0.2f, 0.8f, 0, 0.5f, 0.5f};
    record.placements[3] = GraphicsScenePlacement{0.8f, 0.2f, 7, 1.0f, 1.0f}; // empty slot
    // Counts the placement with the empty slot too, so the drawing has to pass over it and not
    // stop or fail there.
    record.count = 4;
    expectGolden(rig.top, 108, 111, GetParam(), "graphics_scene");
}

TEST_P(EngineSelectorsGolden, EncoderRingsAndPads)
{
    AM_ControlRig rig;
    rig.addType("EncoderRGB", &AM_View_EncoderRGB::create, 64, 64);
    // The three colour values are given as the parameters' starting values, and all four encoders
    // are connected to the same parameters. What differs between them is the mode and the press.
    const int32_t r = rig.engine.addParameter("Pad", "R", "R", AM_ParamTypeMeter, 0, 1, 0.2f);
    const int32_t g = rig.engine.addParameter("Pad", "G", "G", AM_ParamTypeMeter, 0, 1, 0.8f);
    const int32_t b = rig.engine.addParameter("Pad", "B", "B", AM_ParamTypeMeter, 0, 1, 1.0f);
    rig.engine.addParameter("Pad", "Btn", "Btn", AM_ParamTypeInteger, 0, 1);
    rig.connect();
    (void)r;
    (void)g;
    (void)b;
    for (int32_t k = 0; k < 4; ++k) {
        const float rect[4] = {4 + 68.0f * static_cast<float>(k), 4, 64, 64};
        auto* encoder = rig.make<AM_View_EncoderRGB>("EncoderRGB", rect);
        encoder->connectParameter(AM_View_EncoderRGB::PORT_RED, rig.find("Pad", "R"));
        encoder->connectParameter(AM_View_EncoderRGB::PORT_GREEN, rig.find("Pad", "G"));
        encoder->connectParameter(AM_View_EncoderRGB::PORT_BLUE, rig.find("Pad", "B"));
        encoder->connectParameter(AM_View_EncoderRGB::PORT_BUTTON, rig.find("Pad", "Btn"));
        // The four encoders cover each combination: 0 is a ring, 1 a pressed ring, 2 a pad and 3 a
        // pressed pad.
        encoder->padMode = k >= 2;
        AM_ControlRig::tick(encoder);
        if (k % 2 == 1) {
            const float at[2] = {rect[0] + 32, rect[1] + 32};
            // Pressed at its centre and not released before the drawing, so the image has the
            // encoder as it looks while held.
            encoder->handlePress(at, AM_InputModifier::CONTEXT);
        }
    }
    expectGolden(rig.top, 280, 72, GetParam(), "encoder_rgb");
}

/// Five cells as the spline editor offers them, 'L' on.
class ToolClient : public AM_ViewControl, public iPaletteClient {
public:
    ToolClient(AM_ViewManBase* owner, const float rect[4])
        : AM_ViewControl(owner, rect)
    {
        registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        const char* const labels[] = {"Cut", "L", "S", "Q", "HS"};
        for (int32_t i = 0; i < 5; ++i) {
            // Ids start at 1 and so differ from the index: 'L' at index 1 has id 2.
            entries[i].id = static_cast<uint32_t>(i + 1);
            std::strcpy(entries[i].label, labels[i]);
            entries[i].shown = 1;
            entries[i].reserved = 1;
            // 'HS' is on as well as 'L', and it is also the one entry of kind 1, so the image has
            // a lit cell of each kind.
            entries[i].on = i == 1 || i == 4;
            entries[i].kind = i == 4 ? 1 : 2;
        }
    }
    const char* getTypeName() const override { return "ToolClient"; }
    const PaletteEntry* getPaletteEntries() override { return entries; }
    void paletteEntryClicked(uint32_t, bool) override {}

    // getPaletteEntries returns a bare pointer with no count. The constructor fills five entries
    // and leaves the sixth as PaletteEntry creates it.
    PaletteEntry entries[6];
};

TEST_P(EngineSelectorsGolden, PaletteColumnAndRow)
{
    AM_ControlRig rig;
    rig.addType("Palette", &AM_View_Palette::create, 24, 103);
    const float clientRect[4] = {0, 0, 1, 1};
    auto* client = new ToolClient(&rig.viewMan, clientRect);
    for (int32_t k = 0; k < 2; ++k) {
        // The column is 24 x 120 at x = 4 and the row 120 x 24 at x = 36, so the row ends at 156
        // and both fit the 160 x 128 image.
        const float rect[4] = {4.0f + 32.0f * static_cast<float>(k), 4, k == 0 ? 24.0f : 120.0f, k == 0 ? 120.0f : 24.0f};
        auto* palette = rig.make<AM_View_Palette>("Palette", rect);
        palette->vertical = k == 0;
        palette->setColourSlot(colour(rig, "strip", 0x202428FF), AM_View_Palette::COLOUR_BACKGROUND);
        palette->setColourSlot(colour(rig, "edge", 0x8090A0FF), AM_View_Palette::COLOUR_BORDER);
        palette->setColourSlot(colour(rig, "lit", 0xE09020FF), AM_View_Palette::COLOUR_HIGHLIGHT);
        palette->setColourSlot(colour(rig, "ink", 0xF0F0F0FF), AM_View_Palette::COLOUR_TEXT);
        palette->setClient(client, true); // the second attachment moves it: each draws with it in turn
        // Compared inside the loop: the first image is taken before the row exists, while the
        // second has both palettes, because the column stays in the rig after its client has moved
        // on.
        expectGolden(rig.top, 160, 128, GetParam(), k == 0 ? "palette_column" : "palette_column_and_row");
    }
    // The test made the client and still owns it. It is deleted here, while the rig whose view
    // manager it was built with still exists.
    delete client;
}

// Names the runs x1 and x2. A test name may hold only letters, digits and underscores, so the
// scale can't be used as it stands, as in 1.0.
INSTANTIATE_TEST_SUITE_P(Scales, EngineSelectorsGolden, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) { return info.param > 1.0f ? "x2" : "x1"; });

} // namespace
