// The built-in GUI scripts: the message-box layouts read into a blocker pane
// match the boxes' own description of them (control by control), and the
// installation pane stands in for a missing skin with its texts.

#include "AM_View/ViewMan/AM_BuiltinScripts.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/ViewMan/MessageBoxes/AM_View_BaseModalMessageBox.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives null both when no object has the name and when the object found is not a control, so a
// test can assert on the result alone.
AM_ViewControl* find(AM_ViewControl* start, const char* name)
{
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(start, name));
}

// An empty slot reads as the text "none", which lets the layout tables compare every slot as a
// string. A colour that was itself named "none" could not be told from an empty slot here.
const char* colourName(AM_ViewControl& control, int32_t slot)
{
    const AM_Colour* colour = control.getColour(slot);
    return colour ? colour->getName() : "none";
}

// One control of a layout as the message boxes describe it.
struct Expected {
    const char* name;
    const char* type;
    const char* parent;
    // The first two numbers are the offset from the parent's corner, the last two the control's
    // own width and height.
    float bounds[4]; // relative to the parent
    // One name per slot, counted from slot 0. The control may have more slots than are listed; the
    // extra ones are not checked.
    std::vector<const char*> colours;
    uint32_t layerMask;
    const char* text;   // label text, or null
    // Compared just for controls that are an AM_View_Button; in the other rows the 0 is a filler
    // that nothing reads.
    int32_t actionCode; // buttons
};

constexpr uint32_t kAll = 0xffffffffu;
// Both codes are constants worked out at compile time, so commandCode has to stay a constexpr
// function.
constexpr int32_t kConfirm = AM_ViewMan::commandCode("mmCC");
constexpr int32_t kDisagree = AM_ViewMan::commandCode("mmAC");

// Offsets add up along the parents. The confirm label lies 22 into its button, the button 75 into
// the box and the box 168 into the blocker, so its left edge is 265 from the blocker's edge.
// Within the 140 wide button the 96 wide label leaves 22 on both sides.
const std::vector<Expected> kLayoutA = {
    {"ModalMessageBoxPane", "Pane", "ModalMessageBlockerPane", {168, 98, 290, 220}, {"grey40", "none", "none", "none"}, 1, nullptr, 0},
    {"Pane 5891", "Pane", "ModalMessageBoxPane", {0, 0, 290, 34}, {"orange", "none", "none", "none"}, 1, nullptr, 0},
    {"ModalMessageHeadlineLabel", "Label", "ModalMessageBoxPane", {10, 2, 270, 30}, {"none", "white"}, 1, "headline", 0},
    {"ModalMessageMessageLabel", "Label", "ModalMessageBoxPane", {15, 56, 265, 115}, {"none", "white"}, 1,
     "this is an important message", 0},
    {"ModalMessageConfirmButton", "Button On-Off", "ModalMessageBoxPane", {75, 180, 140, 30},
     {"none", "greyA0", "none", "none", "none"}, 1, nullptr, kConfirm},
    {"ModalMessageConfirmLabel", "Label", "ModalMessageConfirmButton", {22, 5, 96, 20}, {"none", "trans white"}, kAll, "OK", 0},
};

// The two buttons share one row of the 290 wide box: the first runs from 10 to 170, the second
// from 180 to 280, which leaves 10 at both edges and between them.
const std::vector<Expected> kLayoutB = {
    {"ModalMessageBoxPane", "Pane", "ModalMessageBlockerPane", {96, 77, 290, 220}, {"grey40", "none", "none", "none"}, 1, nullptr, 0},
    {"Pane 5891", "Pane", "ModalMessageBoxPane", {0, 0, 290, 40}, {"orange", "none", "none", "none"}, 1, nullptr, 0},
    {"ModalMessageHeadlineLabel", "Label", "ModalMessageBoxPane", {10, 5, 270, 30}, {"none", "white"}, 1, "headline", 0},
    {"ModalMessageMessageLabel", "Label", "ModalMessageBoxPane", {15, 51, 260, 110}, {"none", "orange"}, 1,
     "this is an important message", 0},
    {"ModalMessageAbortButton", "Button On-Off", "ModalMessageBoxPane", {10, 180, 160, 30},
     {"none", "orange", "none", "none", "none"}, 1, nullptr, kDisagree},
    {"ModalMessageAbortLabel", "Label", "ModalMessageAbortButton", {5, 5, 150, 20}, {"none", "orange"}, kAll, "Cancel", 0},
    {"ModalMessageConfirmButton", "Button On-Off", "ModalMessageBoxPane", {180, 180, 100, 30},
     {"none", "greyA0", "none", "none", "none"}, 1, nullptr, kConfirm},
    {"ModalMessageConfirmLabel", "Label", "ModalMessageConfirmButton", {2, 5, 96, 20}, {"none", "trans white"}, kAll, "Yes", 0},
};

// The smallest skin that fills the editor. With no script at all the editor would open with the
// installation pane, as the last test shows.
constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 1000 600'\n";

TEST(BuiltinScripts, TheBoxLayoutsHoldTheControlsTheBoxesDescribe)
{
    const struct {
        const char* what;
        const MessageBoxStyle& style;
        const std::vector<Expected>& controls;
    } layouts[] = {{"one button", confirmOnlyStyle, kLayoutA}, {"two buttons", abortConfirmStyle, kLayoutB}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Both layouts use the same control names, so each gets an editor of its own; in a shared
        // one the search could return a control left by the layout before.
        AM_HeadlessEditor editor;
        editor.writeScript(kSkin);
        AM_HeadlessViewMan& vm = editor.open(1000, 600);
        AM_ViewControl* blocker = vm.createModalBlockerPane();
        ASSERT_NE(blocker, nullptr);
        // Starts after the editor is open, so that the log checked below holds what the layout's
        // lines caused and nothing from the start-up.
        AM_LogCapture log;
        ASSERT_TRUE(vm.parseGuiScriptText(layout.style.layout, AM_View_BaseModalMessageBox::BLOCKER_PANE, 0));
        EXPECT_EQ(log.take(), "") << "every line of the layout reads";
        for (const Expected& e : layout.controls) {
            SCOPED_TRACE(e.name);
            AM_ViewControl* control = find(blocker, e.name);
            ASSERT_NE(control, nullptr);
            EXPECT_STREQ(control->getTypeName(), e.type);
            auto* parent = dynamic_cast<AM_ViewControl*>(control->getParent());
            ASSERT_NE(parent, nullptr);
            EXPECT_STREQ(parent->getName(), e.parent);
            float own[4];
            float outer[4];
            // Both sets of bounds are in the same editor coordinates, so the parent's corner is
            // taken off to get the offsets the table lists. Width and height need no such step.
            control->copyBounds(own);
            parent->copyBounds(outer);
            EXPECT_FLOAT_EQ(own[0] - outer[0], e.bounds[0]);
            EXPECT_FLOAT_EQ(own[1] - outer[1], e.bounds[1]);
            EXPECT_FLOAT_EQ(own[2], e.bounds[2]);
            EXPECT_FLOAT_EQ(own[3], e.bounds[3]);
            // Stops the test before the loop could ask for a slot the control does not have.
            ASSERT_GE(control->getNumColourSlots(), static_cast<int32_t>(e.colours.size()));
            for (size_t slot = 0; slot < e.colours.size(); ++slot) {
                EXPECT_STREQ(colourName(*control, static_cast<int32_t>(slot)), e.colours[slot]) << "slot " << slot;
            }
            EXPECT_EQ(control->getLayerMask(), e.layerMask);
            if (e.text) {
                ASSERT_NE(control->getCaption(), nullptr);
                EXPECT_STREQ(control->getCaption(), e.text);
            }
            // Panes and labels fail this cast and skip the check. A button row made as some other
            // class is already caught by the type name above.
            if (auto* button = dynamic_cast<AM_View_Button*>(control)) {
                EXPECT_EQ(button->actionCode, e.actionCode);
            }
        }
    }
}

TEST(BuiltinScripts, TheThreeButtonLayoutReadsWithItsThreeCommands)
{
    AM_HeadlessEditor editor;
    editor.writeScript(kSkin);
    AM_HeadlessViewMan& vm = editor.open(1000, 600);
    AM_ViewControl* blocker = vm.createModalBlockerPane();
    ASSERT_TRUE(vm.parseGuiScriptText(AM_MESSAGE_BOX_STYLES[2].layout, AM_View_BaseModalMessageBox::BLOCKER_PANE, 0));
    // The middle button "No" sends the code that the two-button layout gives to "Cancel", while
    // "Abort" here has a code of its own. Code that handles the answers cannot go by the control
    // name ModalMessageAbortButton.
    const struct {
        const char* button;
        const char* label;
        const char* text;
        int32_t code;
    } buttons[] = {{"ModalMessageAbortButton", "ModalMessageAbortLabel", "Abort", AM_ViewMan::commandCode("mmDC")},
                   {"ModalMessageDisagreeButton", "ModalMessageDisagreeLabel", "No", kDisagree},
                   {"ModalMessageConfirmButton", "ModalMessageConfirmLabel", "Yes", kConfirm}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        auto* button = dynamic_cast<AM_View_Button*>(find(blocker, b.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->actionCode, b.code);
        AM_ViewControl* label = find(blocker, b.label);
        ASSERT_NE(label, nullptr);
        // Compares the objects, not the names: the label has to hang below this very button.
        EXPECT_EQ(label->getParent(), button);
        EXPECT_STREQ(label->getCaption(), b.text);
    }
    // The other two layouts have a pane of this name along the top of the box.
    EXPECT_EQ(find(blocker, "Pane 5891"), nullptr) << "no title bar";
}

TEST(BuiltinScripts, TheInstallationPaneReplacesAMissingSkin)
{
    // Declared before the editor, so it is in place while the editor opens without a script and is
    // destroyed after the editor.
    AM_LogCapture log;
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan& vm = editor.open(1000, 600);
    AM_ViewControl* pane = find(vm.getFirstTopControl(), "MsgPane");
    ASSERT_NE(pane, nullptr);
    // Captures pane by reference: once pane is set to the new installation pane further down, the
    // same lambda reads the new pane's labels.
    const auto text = [&](const char* name) -> std::string {
        AM_ViewControl* label = find(pane, name);
        return label && label->getCaption() ? label->getCaption() : "(none)";
    };
    EXPECT_EQ(text("Message"), "Installation Issue: No GUI resources");
    EXPECT_EQ(text("Message2"), "please run the installer again");
    EXPECT_EQ(text("Message3"), vm.getProductInfo().pluginName);
    EXPECT_NE(text("Message4").find(vm.getProductInfo().forumPage), std::string::npos);
    EXPECT_EQ(vm.getInstallationMessageLabel(), find(pane, "Message3"));

    // A second issue without a text replaces the pane: one pane, the new text.
    vm.showInstallationIssue(nullptr);
    // Must be looked up again, because the earlier pointer belongs to the pane that was replaced.
    pane = find(vm.getFirstTopControl(), "MsgPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(text("Message"), "unspecified error");
    int32_t panes = 0;
    for (AM_Tree* node = pane->getParent()->getFirstChild(); node; node = node->getNextSibling()) {
        // The comparison adds 1 for a match and 0 otherwise, so a pane left behind beside the new
        // one would give 2.
        panes += std::string(node->getName()) == "MsgPane";
    }
    EXPECT_EQ(panes, 1);
}

} // namespace
