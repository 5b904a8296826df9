// The colour view inside the headless view manager (skin editor on) with a
// skin of its own: the information line, the main editor's slider rows, the
// HSV switch, the wheel through the colour list, selections passed to other
// colour views, the colour handed back to the control that asked, colours
// made, duplicated and renamed from the menu, and colours released while
// edited or while their rename dialog is open.

#include "AM_View/Controls/SkinTools/AM_View_ColourView.h"

#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "graphics/AM_Colour.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests lean on details of this skin. Fade with its two elements makes three slider rows, so
// the sliders given for rows 4 and 5 are surplus, and 1_1 is the one needed slider that already
// exists. Sky has to stay the last colour for the wheel test. Linked differs from Plain by its
// listener on the Red port, which is what hasRedLink reports.
constexpr char kSkin[] = "COLOUR name='Ruby' rgba='e01020ff'\n"
                         "COLOUR name='Fade' rgba='ffffffff'\n"
                         "COL_ELEMENT name='FadeMid' parent='Fade' rgba='00ff0080' location='0.50'\n"
                         "COL_ELEMENT name='FadeEnd' parent='Fade' rgba='0000ffff' location='1.00'\n"
                         "COLOUR name='Moss' rgba='30a040ff'\n"
                         "COLOUR name='Sky' rgba='4080ffff'\n"
                         "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='Pane' name='Panel' bounds='10 10 180 120' parent='Main'\n"
                         "CONTROL type='ColourView' name='Swatch' bounds='22 22 20 20' parent='Panel'\n"
                         "PROPERTY control='Swatch' name='editColour' id='0' value='Fade'\n"
                         "PROPERTY control='Swatch' name='MainEditor' id='0' value='YES'\n"
                         "CONTROL type='EditMenus' name='*i*ColSlider_1_1' bounds='50 22 120 12' parent='Panel'\n"
                         "CONTROL type='EditMenus' name='*i*ColSlider_4_1' bounds='50 80 120 12' parent='Panel'\n"
                         "CONTROL type='EditMenus' name='*i*ColSlider_4_2' bounds='50 98 120 12' parent='Panel'\n"
                         "CONTROL type='EditMenus' name='*i*ColSlider_5_1' bounds='50 116 120 12' parent='Panel'\n"
                         "CONTROL type='ColourView' name='Plain' bounds='200 10 40 40' parent='Main'\n"
                         "CONTROL type='ColourView' name='Linked' bounds='250 10 40 40' parent='Main'\n"
                         "CONTROL type='Slider' name='RedSlider' bounds='300 10 24 103' parent='Main'\n"
                         "LISTENER control='Linked' port='Red' listento='RedSlider' extport='Slider Value'\n";

/// A control with colour slots that records the messages 108 it gets.
class SlotOwner : public AM_ViewControl {
public:
    // The log belongs to the test and is held by pointer, so it can still be read after the
    // control has been freed.
    SlotOwner(AM_ViewManBase* viewMan, const float rect[4], std::vector<std::pair<int32_t, void*>>* log)
        : AM_ViewControl(viewMan, rect), received(log)
    {
    }
    const char* getTypeName() const override { return "SlotOwner"; }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::SET_COLOUR_SLOT) {
            received->emplace_back(value, data);
        }
        // The message is passed on after it is recorded, so the control still behaves as a plain
        // AM_ViewControl.
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    std::vector<std::pair<int32_t, void*>>* received;
};

// Opens a headless editor on the given script and looks up the three colour views once, so the
// tests can press, choose and compare directly. A view the script lacks leaves a null pointer
// here, which the first test asserts against. Each test makes its own rig, so colours changed or
// freed in one do not reach another.
struct ColourRig {
    explicit ColourRig(const std::string& script = kSkin)
    {
        // The skin editor flag and the script have to be in place before open, which is told
        // nothing but the window size.
        editor.skinEditor = true;
        editor.writeScript(script);
        viewMan = &editor.open(400, 300);
        swatch = find<AM_View_ColourView>("Swatch");
        plain = find<AM_View_ColourView>("Plain");
        linked = find<AM_View_ColourView>("Linked");
    }
    template <typename Control>
    Control* find(const char* name)
    {
        // Gives null both when no control has that name and when the control found is of another
        // type.
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    AM_Colour* colour(const char* name) { return viewMan->findColour(name); }
    /// The view's menu (a context press), then the entry of that title; false when there is none.
    bool choose(AM_View_ColourView* view, const std::string& title)
    {
        const float at[2] = {view->getBounds()[0] + 5, view->getBounds()[1] + 5};
        view->mouseDown(at, AM_InputModifier::CONTEXT);
        const std::vector<AM_MenuEntry> entries = viewMan->getMenuEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title && title == entries[i].title) {
                return viewMan->chooseMenuEntry(static_cast<int32_t>(i) + 1);
            }
        }
        return false;
    }
    // The same spot as in choose but without the context modifier; on the main editor this press
    // switches between RGB and HSV.
    void plainPress(AM_View_ColourView* view)
    {
        const float at[2] = {view->getBounds()[0] + 5, view->getBounds()[1] + 5};
        view->mouseDown(at, 0);
    }
    // The row comes first in the name: slider(2, 5) looks for *i*ColSlider_2_5. The result is null
    // when there is no such slider, which the layout test uses to show that a sixth column is
    // absent.
    AM_View_EditMenus* slider(int32_t row, int32_t column)
    {
        const std::string name = "*i*ColSlider_" + std::to_string(row) + "_" + std::to_string(column);
        return find<AM_View_EditMenus>(name.c_str());
    }
    /// The colour taken out of the skin's list and freed, as a skin reload frees it.
    void release(AM_Colour* colour)
    {
        // Unlinking comes first so that the list does not keep a pointer to freed memory. The
        // caller's pointer is dead afterwards, so the tests look the colour up by name in the call
        // itself.
        colour->unlink();
        delete colour;
    }
    // Writes the skin as it stands now and returns the text of the written file, so two states can
    // be compared as strings.
    std::string saved()
    {
        viewMan->writeGuiScript();
        return AM_Test::readFile(editor.resourceFolder + "/Drumkrake.txt");
    }

    // Owns what the pointers below refer to; they are borrowed and end with it.
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_View_ColourView* swatch = nullptr;
    AM_View_ColourView* plain = nullptr;
    AM_View_ColourView* linked = nullptr;
};

} // namespace

TEST(ColourView, TheInformationLineShowsTheTruncatedChannels)
{
    ColourRig rig;
    ASSERT_TRUE(rig.plain && rig.linked && rig.swatch);
    AM_Colour* ruby = rig.colour("Ruby");
    // Half of 255 is 127.5, which the line shows as 7F because the fraction is dropped; rounding
    // would give 80.
    ruby->setRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    rig.plain->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, ruby);
    ASSERT_EQ(rig.plain->getEditedColour(), ruby);
    // The text is read from a record in the view manager, not from the view, so the record also
    // has to name the control that filled it.
    const AM_ViewSlot* record = rig.viewMan->getViewSlot(AM_View_ColourView::INFO_RECORD);
    EXPECT_STREQ(record->text, "RGBA: FF7F00FF");
    EXPECT_STREQ(record->name, "Ruby");
    EXPECT_EQ(record->control, rig.plain);
}

TEST(ColourView, TheMainEditorLaysOutOneSliderRowPerElementAndSwitchesToHsv)
{
    ColourRig rig;
    ASSERT_EQ(rig.swatch->getEditedColour(), rig.colour("Fade"));
    ASSERT_TRUE(rig.swatch->isMainEditor());
    rig.swatch->mouseWheel(0, 0); // what a linked slider asks after a change
    auto* panel = rig.find<AM_ViewControl>("Panel");
    // The script gave the panel 180 by 120 and the swatch a height of 20, so these sizes can only
    // come from the layout for three rows.
    EXPECT_FLOAT_EQ(panel->getBounds()[2], 176.0f);
    EXPECT_FLOAT_EQ(panel->getBounds()[3], 108.0f);
    EXPECT_FLOAT_EQ(rig.swatch->getBounds()[3], 60.0f);
    // One row for Fade itself and one for each of its two elements, five columns each. Of these 15
    // sliders the script holds 1_1 alone; the view has to make the other 14.
    for (int32_t row = 1; row <= 3; ++row) {
        for (int32_t column = 1; column <= 5; ++column) {
            AM_View_EditMenus* slider = rig.slider(row, column);
            ASSERT_NE(slider, nullptr) << row << "_" << column;
            EXPECT_EQ(slider->getMode(), AM_View_EditMenus::COLOUR_COMPONENT);
            EXPECT_EQ(slider->getLayerMask(), AM_View_ColourView::SHOWN_SLIDER_LAYER);
        }
    }
    // Rows without an element are moved to the hidden layer and not deleted, so the lookup still
    // finds these sliders.
    for (const auto& [row, column] : {std::pair{4, 1}, std::pair{4, 2}, std::pair{5, 1}}) {
        EXPECT_EQ(rig.slider(row, column)->getLayerMask(), AM_View_ColourView::HIDDEN_SLIDER_LAYER);
    }
    EXPECT_EQ(rig.slider(3, 6), nullptr);

    // Row 2 is FadeMid, green at half alpha, at 0.5: RGB, then HSV, then RGB
    // again; alpha and location keep their channels.
    const struct {
        bool hsv;
        int32_t values[5];
    } modes[] = {
        {false, {0, 255, 0, 128, 128}},
        {true, {120, 255, 255, 128, 128}},
        {false, {0, 255, 0, 128, 128}},
    };
    bool first = true;
    for (const auto& mode : modes) {
        // The first pass checks the mode the view opens in, and each later pass presses once
        // before it checks. The table therefore has to alternate between the two modes.
        if (!first) {
            rig.plainPress(rig.swatch);
        }
        first = false;
        ASSERT_EQ(rig.swatch->isHsvMode(), mode.hsv);
        for (int32_t column = 1; column <= 5; ++column) {
            EXPECT_EQ(rig.slider(2, column)->getValue(), mode.values[column - 1]) << mode.hsv << " " << column;
        }
    }
}

TEST(ColourView, TheWheelWalksTheColourListAndWrapsForwardOnly)
{
    ColourRig rig;
    // A null name yields the head of the colour list. The loop then follows the siblings until
    // there is no further colour, which must end at Sky, the last one in the script.
    AM_Colour* first = rig.viewMan->findColour(nullptr);
    AM_Colour* last = first;
    while (auto* next = dynamic_cast<AM_Colour*>(last->getNextSibling())) {
        last = next;
    }
    ASSERT_STREQ(last->getName(), "Sky");
    rig.plain->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, last);
    // Stepping forward from the last colour wraps to the first, while stepping back from the first
    // stays put. The final step forward shows that the refused one left the view able to move on.
    rig.plain->mouseWheel(1, 0);
    EXPECT_EQ(rig.plain->getEditedColour(), first);
    rig.plain->mouseWheel(-1, 0);
    EXPECT_EQ(rig.plain->getEditedColour(), first) << "backward on the first stays there";
    rig.plain->mouseWheel(1, 0);
    EXPECT_EQ(rig.plain->getEditedColour(), first->getNextSibling());
}

TEST(ColourView, APlainViewsChoiceReachesARedLinkedViewButNotTheOtherWay)
{
    ColourRig rig;
    // The link is what makes a view receive the choice of others. Moss chosen in Plain arrives in
    // Linked, but Sky chosen in Linked leaves Plain on Moss.
    ASSERT_FALSE(rig.plain->hasRedLink());
    ASSERT_TRUE(rig.linked->hasRedLink());
    ASSERT_TRUE(rig.choose(rig.plain, "Moss"));
    EXPECT_EQ(rig.plain->getEditedColour(), rig.colour("Moss"));
    EXPECT_EQ(rig.linked->getEditedColour(), rig.colour("Moss"));
    ASSERT_TRUE(rig.choose(rig.linked, "Sky"));
    EXPECT_EQ(rig.linked->getEditedColour(), rig.colour("Sky"));
    EXPECT_EQ(rig.plain->getEditedColour(), rig.colour("Moss"));
}

TEST(ColourView, TheAskingControlGetsItsColourBackWhileItLives)
{
    ColourRig rig;
    std::vector<std::pair<int32_t, void*>> received;
    const float rect[4] = {10, 200, 20, 20};
    auto* owner = new SlotOwner(rig.viewMan, rect, &received);
    owner->setName("Owner");
    // The owner has to sit in the control tree, because the second half of the test deletes it
    // through the usual undoable path.
    rig.find<AM_ViewControl>("Main")->addChildControl(owner, AM_ViewControl::ALL_LAYERS, false);

    // The sender and the value are what the view remembers: the owner as the control that asked,
    // and 3 as its slot. Both return in the message the owner records later.
    rig.plain->handleMessage(owner, AM_ControlMessage::COLOUR_ROW, 3, rig.colour("Moss"));
    EXPECT_EQ(rig.plain->getLinkedOwner(), owner);
    // Duplicating also selects the copy, and that selection is what sends the message. The owner
    // therefore receives the copy and not Moss.
    ASSERT_TRUE(rig.choose(rig.plain, "Duplicate Moss"));
    AM_Colour* copy = rig.plain->getEditedColour();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "Copy of Moss");
    EXPECT_EQ(rig.viewMan->findColour("Copy of Moss"), copy) << "in the skin's list";
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, 3);
    EXPECT_EQ(received[0].second, copy);

    // Deletion goes in two stages. After deleteControl the owner is out of the tree but kept by
    // the undo history, so the view may still hold it and must not send to it. clearUndoHistory
    // then frees it, and the view's link has to become null by itself.
    owner->deleteControl();
    rig.viewMan->closeUndoStep();
    // The menu title is built from the colour being edited, which by now is the copy.
    ASSERT_TRUE(rig.choose(rig.plain, "Duplicate Copy of Moss"));
    EXPECT_EQ(received.size(), 1u) << "a deleted owner, out of the tree, hears nothing";
    rig.viewMan->clearUndoHistory(); // and is freed
    EXPECT_EQ(rig.plain->getLinkedOwner(), nullptr);
    // One more command after the owner is freed shows that the view no longer reaches for it.
    ASSERT_TRUE(rig.choose(rig.plain, "create new Colour"));
}

TEST(ColourView, MenuCommandsMakeNameAndRenameColours)
{
    ColourRig rig;
    ASSERT_TRUE(rig.choose(rig.plain, "create new Colour"));
    AM_Colour* made = rig.plain->getEditedColour();
    ASSERT_NE(made, nullptr);
    // Compares just the 7 characters of the prefix, since the rest of the generated name is not
    // fixed by the test; the gradient below does the same with 9.
    EXPECT_EQ(std::strncmp(made->getName(), "Colour ", 7), 0) << made->getName();
    EXPECT_EQ(rig.viewMan->findColour(made->getName()), made);
    // A new colour starts as opaque black: all channels 0, alpha FF.
    EXPECT_EQ(made->getPackedRGBA(), 0x000000FFu);

    ASSERT_TRUE(rig.choose(rig.plain, "create new Gradient"));
    AM_Colour* gradient = rig.plain->getEditedColour();
    EXPECT_EQ(std::strncmp(gradient->getName(), "Gradient ", 9), 0) << gradient->getName();
    ASSERT_TRUE(gradient->isGradient());
    // Element 1 closes the new gradient at location 1.0. Adding one more element brings the count
    // to 3, so a fresh gradient counts 2.
    EXPECT_FLOAT_EQ(gradient->getElement(1)->getLocation(), 1.0f);
    EXPECT_TRUE(gradient->getElement(1)->getIsElement());
    ASSERT_TRUE(rig.choose(rig.plain, "add Gradient Element"));
    EXPECT_EQ(gradient->getNumElements(), 3);

    rig.plain->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, rig.colour("Sky"));
    // The first answer contains a single quote, the character that encloses names in the skin
    // script, and the name stays Sky. The second is accepted. Each pass builds the menu title from
    // the current name, so a rename that went through by mistake would show in the next pass as
    // well.
    for (const auto& [answer, name] : {std::pair{"Sky's", "Sky"}, std::pair{"Azure", "Azure"}}) {
        ASSERT_TRUE(rig.choose(rig.plain, std::string("Rename ") + rig.plain->getEditedColour()->getName()));
        ASSERT_TRUE(rig.viewMan->isTextInputPending());
        rig.viewMan->typeText(answer);
        EXPECT_STREQ(rig.plain->getEditedColour()->getName(), name);
    }
    ASSERT_TRUE(rig.choose(rig.plain, "Rename Azure"));
    // Closing the dialog without an answer has to leave the name as it was.
    rig.viewMan->cancelText();
    EXPECT_STREQ(rig.plain->getEditedColour()->getName(), "Azure");
}

TEST(ColourView, AColourReleasedWhileEditedOrBeingRenamedLeavesNoColour)
{
    {
        ColourRig rig;
        rig.plain->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, rig.colour("Moss"));
        // The view is not told by the test that its colour is gone; it has to notice the deletion
        // itself. The wheel and the redraw then run with no colour to work on.
        rig.release(rig.colour("Moss"));
        EXPECT_EQ(rig.plain->getEditedColour(), nullptr);
        rig.plain->mouseWheel(0, 0);
        rig.viewMan->redraw(nullptr);
    }
    {
        ColourRig rig;
        rig.plain->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, rig.colour("Moss"));
        ASSERT_TRUE(rig.choose(rig.plain, "Rename Moss"));
        // The colour is freed while the rename dialog is still open, so the text typed afterwards
        // has no colour to go to. It must neither touch the freed one nor make a new one called
        // Written.
        rig.release(rig.colour("Moss"));
        EXPECT_EQ(rig.plain->getEditedColour(), nullptr);
        rig.viewMan->typeText("Written");
        EXPECT_EQ(rig.colour("Written"), nullptr);
    }
    {
        // The gradient above the edited element goes with its elements.
        ColourRig rig;
        // FadeMid is edited but its parent Fade is released, so the view has to drop an element it
        // was never directly told about.
        rig.swatch->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, rig.colour("FadeMid"));
        rig.release(rig.colour("Fade"));
        EXPECT_EQ(rig.swatch->getEditedColour(), nullptr);
        EXPECT_EQ(rig.slider(1, 1)->getMode(), AM_View_EditMenus::COLOUR_COMPONENT);
        rig.viewMan->redraw(nullptr); // the sliders let go of the element too
    }
}

TEST(ColourView, TheEditedColourAndMainEditorRoundTrip)
{
    // Declared outside the block so that the text outlives the first rig, which is closed before
    // the second one opens.
    std::string first;
    {
        ColourRig rig;
        rig.plain->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, rig.colour("Sky"));
        first = rig.saved();
    }
    EXPECT_NE(first.find("PROPERTY control='Swatch' name='editColour' id='0' value='Fade'"), std::string::npos);
    EXPECT_NE(first.find("PROPERTY control='Swatch' name='MainEditor' id='0' value='YES'"), std::string::npos);
    EXPECT_NE(first.find("PROPERTY control='Plain' name='editColour' id='0' value='Sky'"), std::string::npos);
    // Linked was given no colour, so no property may be written for it.
    EXPECT_EQ(first.find("PROPERTY control='Linked' name='editColour'"), std::string::npos);
    ColourRig again(first);
    EXPECT_EQ(again.plain->getEditedColour(), again.colour("Sky"));
    EXPECT_TRUE(again.swatch->isMainEditor());
    EXPECT_FALSE(again.plain->isMainEditor());
    // Saving the reloaded skin has to give the same text again, character for character. That also
    // covers the parts the searches above do not look at.
    EXPECT_EQ(again.saved(), first);
}
