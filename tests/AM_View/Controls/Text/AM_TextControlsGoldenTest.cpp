// The text controls drawn through the cairo back end with the default face,
// compared with golden images under tests/data/controls/c1 (small colour
// differences on a small share of the pixels pass; AM_UPDATE_GOLDEN=1
// rewrites them for review): the four kinds of label text, a header open
// and closed, and a text input showing its placeholder.

#include "AM_View/support/AM_ControlRig.h"

#include "AM_View/Controls/Text/AM_TextLayout.h"

#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Paints small trees of text controls onto an off-screen surface and compares the result with a
// stored image. Each test makes its controls under the rig's top control, gives them colours from
// GoldenRig, and sets text and layout before a single drawInRect call on the top paints them all.
// Whatever should show in the image has to be set before that call.
void expectGolden(AM_OffscreenSurface& surface, const std::string& name)
{
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/c1", name);
}

// The base class is built before these members, so viewMan already exists when the colours take
// its address. The constructor then registers them, before a test can make its first control.
struct GoldenRig : AM_ControlRig {
    AM_Colour* paper = new AM_Colour(&viewMan, "paper", 0xFFF4D8FF);
    AM_Colour* ink = new AM_Colour(&viewMan, "ink", 0x203040FF);
    AM_Colour* bar = new AM_Colour(&viewMan, "bar", 0x5070A0FF);
    AM_Colour* dim = new AM_Colour(&viewMan, "dim", 0x909090FF);
    GoldenRig()
    {
        viewMan.addColour(paper);
        viewMan.addColour(ink);
        viewMan.addColour(bar);
        viewMan.addColour(dim);
    }
    // Sets only the two colours and the text; font and layout keep their starting values until the
    // test changes them on the returned label.
    AM_View_Label* label(float x, float y, float w, float h, const char* text)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = make<AM_View_Label>("Label", rect);
        made->setColourSlot(paper, AM_View_Label::COLOUR_BACKGROUND);
        made->setColourSlot(ink, AM_View_Label::COLOUR_TEXT);
        made->setText(text);
        return made;
    }
};

TEST(TextControlsGolden, OneLineTruncatedWrappedAndFittedLabels)
{
    GoldenRig rig;
    AM_OffscreenSurface surface(200, 80);
    rig.label(4, 4, 90, 14, "Kick drum")->setFontSize(10);
    AM_View_Label* truncated = rig.label(104, 4, 90, 14, "Very long oscillator name");
    truncated->textTruncation = AM_TextLayout::TRUNCATE_LEFT;
    AM_View_Label* wrapped = rig.label(4, 24, 90, 50, "Alpha, beta gamma-delta: epsilon");
    wrapped->multiLine = true;
    // Four lines of 12 take 48 of the 50 pixels of height.
    wrapped->lineHeight = 12;
    wrapped->setFontVAlignment(0);
    // Clears the starting offset of -2, so the lines are not shifted from their place at the
    // aligned edge.
    wrapped->setFontVOffset(0);
    AM_View_Label* fitted = rig.label(104, 24, 90, 50, "A fitted text wraps into its rectangle");
    fitted->fitTextToRect = true;
    fitted->setFontAlignment(0);
    rig.top->drawInRect(surface.context, rig.top->getBounds(), true, false, false);
    expectGolden(surface, "labels");
}

TEST(TextControlsGolden, HeaderOpenAndClosed)
{
    GoldenRig rig;
    AM_OffscreenSurface surface(200, 60);
    for (int i = 0; i < 2; ++i) {
        // The headers span x 4 to 96 and 104 to 196, so both fit the 200-pixel surface without
        // touching.
        const float rect[4] = {4.0f + 100.0f * static_cast<float>(i), 4, 92, 16};
        auto* header = rig.make<AM_View_Header>("Header", rect);
        header->setColourSlot(rig.bar, AM_View_Header::COLOUR_BACKGROUND);
        header->setColourSlot(rig.paper, AM_View_Header::COLOUR_TEXT);
        header->setColourSlot(rig.ink, AM_View_Header::COLOUR_LINE);
        header->setText(i == 0 ? "Open section" : "Closed section with a long title");
        header->collapsed = i == 1;
        const float inner[4] = {0, 0, 80, 30};
        auto* content = rig.make<AM_View_Label>("Label", inner, header);
        content->setColourSlot(rig.paper, AM_View_Label::COLOUR_BACKGROUND);
        content->setText("content");
        // The test writes the collapsed field directly, so it also sets the content's visibility
        // to match: shown for the first header, hidden for the second.
        content->setVisible(i == 0, AM_ViewControl::ALL_LAYERS, false);
        // Called last, once the content and its visibility and the collapsed state are in place.
        header->fitToContent();
    }
    rig.top->drawInRect(surface.context, rig.top->getBounds(), true, false, false);
    expectGolden(surface, "header_open_closed");
}

TEST(TextControlsGolden, TextInputWithPlaceholder)
{
    GoldenRig rig;
    AM_OffscreenSurface surface(140, 24);
    const float rect[4] = {4, 4, 132, 16};
    auto* input = rig.make<AM_View_TextInput>("TextInput", rect);
    input->setColourSlot(rig.paper, AM_View_TextInput::COLOUR_BACKGROUND);
    input->setColourSlot(rig.ink, AM_View_TextInput::COLOUR_TEXT);
    // No text is set, so the placeholder should appear in this colour; ink is assigned as well, so
    // using the wrong slot would change the image.
    input->setColourSlot(rig.dim, AM_View_TextInput::COLOUR_TEXT_NOT_SET);
    input->setPlaceholder("Search presets and tags");
    input->setFontAlignment(0);
    rig.top->drawInRect(surface.context, rig.top->getBounds(), true, false, false);
    expectGolden(surface, "text_input_placeholder");
}

} // namespace
