// The text input: its dialog on the field's own buffer, the delegate told
// once per dialog, the placeholder and its colours, and its script keys.

#include "AM_View/Controls/Text/AM_View_TextInput.h"

#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_FakeGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using T = AM_View_TextInput;

// Copies the text at the moment of the call, because the pointer leads into the field's own
// buffer, which the next dialog overwrites. A std::string cannot be built from null, so the field
// has to pass a text on a cancel too.
struct Owner : AM_TextInputDelegate {
    void textInputFinished(AM_View_TextInput*, const char* text, bool cancelled) override
    {
        calls.push_back({text, cancelled});
    }
    std::vector<std::pair<std::string, bool>> calls;
};

TEST(TextInput, ANewFieldDrawsOnlyItsBackgroundAndWritesLeftTruncation)
{
    AM_ControlRig rig;
    T* input = rig.make<T>("TextInput");
    input->draw(rig.fixed);
    EXPECT_TRUE(rig.fixed.texts.empty());
    // Nothing set the truncation, so "left" is the field's own default and is written out all the
    // same.
    EXPECT_NE(AM_ControlRig::scriptOf(input).find("name='text truncation' id='0' value='left'"), std::string::npos);
}

// Follows the field through two dialogs, one accepted and one cancelled. A press opens a dialog
// only when none is open, and finishing it frees the field for the next press.
TEST(TextInput, APressOpensOneDialogAndTheDelegateHearsOnceWithTheCancelledFlag)
{
    AM_ControlRig rig;
    Owner owner;
    T* input = rig.make<T>("TextInput");
    // The delegate lives on the test's stack, so the field may only refer to it and must not
    // delete it.
    input->setDelegate(&owner);
    const float point[2] = {1, 1};
    EXPECT_FALSE(input->mouseDown(point, 0)) << "the press is not tracked";
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    EXPECT_EQ(rig.viewMan.textRequests[0].bufferSize, T::TEXT_BYTES);
    EXPECT_EQ(rig.viewMan.textRequests[0].buffer, input->getText());
    input->mouseDown(point, 0);
    EXPECT_EQ(rig.viewMan.textRequests.size(), 1u) << "a second press while the dialog is open opens nothing";

    rig.viewMan.finishTextInput(false, "kick");
    EXPECT_STREQ(input->getText(), "kick");
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0], (std::pair<std::string, bool>{"kick", false}));

    input->mouseDown(point, 0);
    // The dialog delivers no text on a cancel. The delegate gets the field's unchanged "kick"
    // instead, and only the flag tells it from a new entry.
    rig.viewMan.finishTextInput(true, nullptr);
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[1], (std::pair<std::string, bool>{"kick", true})) << "a cancel leaves the text";
}

// The colour slots to try, best first: a slot without a colour falls through to the next one.
struct ColourCase {
    bool enabled;
    const char* text;
    const char* placeholder;
    std::vector<int32_t> order;
};

TEST(TextInput, TheTextColourFollowsTheSixStateTable)
{
    // The placeholder matters only while the text is empty. A disabled field showing its
    // placeholder has the longest row, four slots, and falls back through the disabled text colour
    // to the enabled ones. The last row shows that an empty field without a placeholder counts as
    // ordinary text.
    const ColourCase cases[] = {
        {true, "a", "", {T::COLOUR_TEXT}},
        {true, "", "find", {T::COLOUR_TEXT_NOT_SET, T::COLOUR_TEXT}},
        {true, "", "", {T::COLOUR_TEXT}},
        {false, "", "find",
         {T::COLOUR_TEXT_NOT_SET_DISABLED, T::COLOUR_TEXT_DISABLED, T::COLOUR_TEXT_NOT_SET, T::COLOUR_TEXT}},
        {false, "a", "find", {T::COLOUR_TEXT_DISABLED, T::COLOUR_TEXT}},
        {false, "", "", {T::COLOUR_TEXT_DISABLED, T::COLOUR_TEXT}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(std::string(c.enabled ? "enabled" : "disabled") + " '" + c.text + "' '" + c.placeholder + "'");
        AM_ControlRig rig;
        T* input = rig.make<T>("TextInput");
        input->setEnabled(c.enabled);
        input->setText(c.text);
        input->setPlaceholder(c.placeholder);
        // Room for the longest row of four slots and the negative end mark.
        int32_t order[5];
        input->textColourOrder(order);
        std::vector<int32_t> got;
        // The list carries no length; the first negative entry ends it.
        for (int32_t i = 0; order[i] >= 0; ++i) {
            got.push_back(order[i]);
        }
        EXPECT_EQ(got, c.order);
    }
}

TEST(TextInput, ThePlaceholderIsDrawnInItsColourShortenedFromTheLeft)
{
    AM_ControlRig rig;
    AM_Colour* grey = new AM_Colour(&rig.viewMan, "grey", 0x808080FF);
    rig.viewMan.addColour(grey);
    const float rect[4] = {0, 0, 40, 12};
    T* input = rig.make<T>("TextInput", rect);
    // This is the first slot tried for an enabled empty field with a placeholder, so the grey must
    // win without any fallback.
    input->setColourSlot(grey, T::COLOUR_TEXT_NOT_SET);
    input->setPlaceholder("search presets");
    input->draw(rig.fixed);
    // The front gives way to the dots and the end of the placeholder stays.
    ASSERT_EQ(rig.fixed.drawnTexts(), (std::vector<std::string>{"...presets"}));
    EXPECT_EQ(rig.fixed.current, 0x808080FFu);
}

TEST(TextInput, ADisabledFieldWithoutItsOwnGraphicDrawsTheBackgroundGraphic)
{
    AM_ControlRig rig;
    auto* plate = new AM_TestShape(&rig.viewMan, 0, "Plate");
    rig.viewMan.addGraphic(plate);
    T* input = rig.make<T>("TextInput");
    // Only the background slot is filled, so a disabled field has to fall back to it. One recorded
    // draw also shows that the graphic is not drawn twice.
    input->setGraphicSlot(plate, T::GRAPHIC_BACKGROUND);
    input->setEnabled(false);
    input->draw(rig.fixed);
    EXPECT_EQ(plate->draws.size(), 1u);
}

TEST(TextInput, ScriptTextsAreReadBoundedAndTheFieldRoundTrips)
{
    AM_ControlRig rig;
    T* input = rig.make<T>("TextInput");
    input->setName("Search");
    const std::string longer(400, 'q');
    AM_applyControlScript(rig.viewMan,
                          "PROPERTY control='Search' name='labeltext' id='0' value='" + longer + "'\n"
                          "PROPERTY control='Search' name='empty string replace' id='0' value='find'\n"
                          "PROPERTY control='Search' name='fitTextToRect' id='0' value='yes'\n");
    // Of 400 characters 255 are kept, so a long script value cannot run past the field's text.
    EXPECT_EQ(std::string(input->getText()), std::string(255, 'q'));
    EXPECT_STREQ(input->getPlaceholder(), "find");
    EXPECT_TRUE(input->fitTextToRect);
    // Writing the field back has to give the same keys and values that were read, or a saved skin
    // would lose them.
    const std::string script = AM_ControlRig::scriptOf(input);
    EXPECT_NE(script.find("name='empty string replace' id='0' value='find'"), std::string::npos);
    EXPECT_NE(script.find("name='fitTextToRect' id='0' value='yes'"), std::string::npos);
}

} // namespace
