// The label: its texts and their bounds, a bound text parameter edited
// through the text dialog, the information text, the height animation, the
// presses it passes to its parent or answers with a parameter's menu, the
// hit test, the edit-mode keys and the name labels of new controls.

#include "AM_View/Controls/Text/AM_View_Label.h"

#include "AM_View/Controls/AM_MenuHolder.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_LogCapture.h"
#include "presets/ModulePresetList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Layer mask for the controls these tests create with new and hand to addChildControl themselves,
// instead of going through the rig's make().
constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// A parent that takes presses when asked to and counts what follows.
class PressParent : public AM_ViewControl {
public:
    PressParent(AM_ViewManBase* viewMan, const float rect[4])
        : AM_ViewControl(viewMan, rect)
    {
        // Called from this constructor's body, where virtual calls already resolve to PressParent,
        // so getTypeName() below can answer. During the base constructor they would still reach
        // the base class.
        nameAfterType();
    }
    const char* getTypeName() const override { return "PressParent"; }
    bool mouseDown(const float[2], int32_t) override
    {
        ++presses;
        return takes;
    }
    void mouseDrag(const float[2]) override { ++drags; }
    void mouseUp(const float[2]) override { ++releases; }
    // The answer mouseDown gives. The label returns the same answer from its own mouseDown and
    // passes a drag on only after a true one, so switching this to false cuts the drags off.
    bool takes = true;
    int32_t presses = 0;
    int32_t drags = 0;
    int32_t releases = 0;
};

// Adds its parameters in the constructor but leaves connect() to the test, so a test can still add
// a parameter of its own first, as those with the 70000-byte and the 200-byte text do. The index
// members keep what addParameter returned; they serve as positions in engine.texts and as keys for
// record().
struct LabelRig : AM_ControlRig {
    int32_t shortText = -1;
    int32_t longText = -1;
    int32_t menu = -1;

    LabelRig()
    {
        // The last number of a text parameter is its size in bytes, terminator included: 16 holds
        // 15 characters. A label bound to this one keeps the text in its inline buffer, read with
        // getText().
        shortText = engine.addParameter("Osc", "Name", "Osc Name", AM_ParamTypeText, 0, 16);
        // With 64 bytes the bound text goes to the label's separate long buffer, so the tests read
        // it with getLongText() instead of getText().
        longText = engine.addParameter("Osc", "Note", "Osc Note", AM_ParamTypeText, 0, 64);
        menu = engine.addParameter("Osc", "Menu", "Osc Menu", AM_View_Interface::MENU_TYPE_BITS, 0, 0);
        // Set before a label is bound, because binding takes over the text the engine holds at
        // that moment.
        engine.texts[static_cast<size_t>(longText)] = "engine note";
    }
    AM_View_Label* label(const float* rect = nullptr, AM_ViewControl* parent = nullptr)
    {
        return make<AM_View_Label>("Label", rect, parent);
    }
    // The tests call this only after connect(), with an index that addParameter returned.
    const ParamDef* record(int32_t index) { return bridge.getParameterRecord(index, false); }
};

TEST(Label, ANewLabelShowsItsNameAndSetTextKeeps254Characters)
{
    LabelRig rig;
    AM_View_Label* label = rig.label();
    EXPECT_STREQ(label->getText(), label->getName());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // What follows "Label " is left open.
    EXPECT_EQ(std::string(label->getName()).rfind("Label ", 0), 0u);
    EXPECT_STREQ(label->getCaption(), label->getText()) << "a label answers its own text as caption";

    const std::string longer(300, 'x');
    label->setText(longer.c_str());
    // Text that is too long is cut and not refused: of 300 characters 254 stay, which with the
    // terminator fit the 256-byte text.
    EXPECT_EQ(std::strlen(label->getText()), 254u);
}

// A 300-character "labeltext" would have overrun the 256-byte text.
TEST(Label, ScriptTextIsCutTo254CharactersWithALineAndIgnoredWhenFixed)
{
    LabelRig rig;
    AM_View_Label* label = rig.label();
    // The script line addresses its control by name, so the name has to be set before the script
    // is applied.
    label->setName("Title");
    // Started before the script runs, so that the warning about the cut lands in the capture.
    AM_LogCapture log;
    const std::string longer(300, 'y');
    AM_applyControlScript(rig.viewMan, "PROPERTY control='Title' name='labeltext' id='0' value='" + longer + "'",
                          "skin.txt");
    EXPECT_EQ(std::string(label->getText()), std::string(254, 'y'));
    const std::string logged = log.take();
    EXPECT_NE(logged.find("skin.txt line 1"), std::string::npos) << logged;
    EXPECT_NE(logged.find("cut to 254"), std::string::npos) << logged;

    // Fixing comes after the first assignment on purpose: the next script line must leave the 254
    // characters standing, which shows that it was ignored and that fixing does not clear the
    // text.
    label->setTextFixed(true);
    AM_applyControlScript(rig.viewMan, "PROPERTY control='Title' name='labeltext' id='0' value='other'");
    EXPECT_EQ(std::string(label->getText()), std::string(254, 'y'));
}

// The whole path of a bound edit: binding fills the long buffer, the double click opens a dialog
// on that same buffer, and finishing it sends one update to the engine and records one undo step.
TEST(Label, ABoundTextOf64BytesIsEditedInTheLongBufferAsOneUndoStep)
{
    LabelRig rig;
    rig.connect();
    AM_View_Label* label = rig.label();
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.longText));
    EXPECT_EQ(label->getEditLength(), 64);
    ASSERT_NE(label->getLongText(), nullptr);
    EXPECT_STREQ(label->getLongText(), "engine note");
    // The text of a bound label belongs to the engine parameter, so a saved "labeltext" would be a
    // second, competing source for it.
    EXPECT_EQ(AM_ControlRig::scriptOf(label).find("labeltext"), std::string::npos) << "a bound label writes none";

    const float point[2] = {1, 1};
    label->doubleClick(point, 0);
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    EXPECT_EQ(rig.viewMan.textRequests[0].bufferSize, 64);
    // Compares addresses, not contents: the dialog writes straight into the label's memory. That
    // is why the label has to withdraw the request when this buffer goes away.
    EXPECT_EQ(rig.viewMan.textRequests[0].buffer, label->getLongText());
    // Binding and opening may have made calls of their own; clearing here leaves only what the
    // finished dialog sends.
    rig.bridge.calls.clear();
    rig.viewMan.finishTextInput(false, "a new note");

    const auto updates = rig.bridge.callsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].index, rig.longText);
    EXPECT_EQ(updates[0].text, "a new note");
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.longText)], "a new note");
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    // Undo has to reach the engine as well as the label, so the check below reads the engine's
    // text.
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.longText)], "engine note");
}

// A cancelled dialog used to send the unchanged buffer to the engine.
TEST(Label, ACancelledEditSendsNothingAndAddsNoUndoStep)
{
    LabelRig rig;
    rig.connect();
    AM_View_Label* label = rig.label();
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.shortText));
    const float point[2] = {1, 1};
    label->doubleClick(point, 0);
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    EXPECT_EQ(rig.viewMan.textRequests[0].bufferSize, 16) << "the dialog cuts what the parameter cannot hold";
    rig.bridge.calls.clear();
    // Here true stands for cancelled and comes without a text. The label must tell this from an
    // accepted but unchanged text, as no call at all may reach the bridge.
    rig.viewMan.finishTextInput(true, nullptr);
    EXPECT_TRUE(rig.bridge.calls.empty());
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0);
}

// Edit mode decides before the binding does. The same label that opened a 64-byte dialog on its
// long buffer above now opens a 32-byte one on its inline text, and the engine hears nothing of
// the result.
TEST(Label, InEditModeADoubleClickEditsTheInlineTextEvenWhenBound)
{
    LabelRig rig;
    rig.connect();
    AM_View_Label* label = rig.label();
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.longText));
    label->setEditMode(true);
    const float point[2] = {1, 1};
    label->doubleClick(point, 0);
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    EXPECT_EQ(rig.viewMan.textRequests[0].bufferSize, 32);
    EXPECT_EQ(rig.viewMan.textRequests[0].buffer, label->getText());
    rig.bridge.calls.clear();
    rig.viewMan.finishTextInput(false, "inline");
    EXPECT_STREQ(label->getText(), "inline");
    EXPECT_TRUE(rig.bridge.callsOf("update").empty()) << "edit mode only renames the label's own text";
}

// An engine text of 70 bytes without a terminator, and a parameter larger
// than a label takes: nothing is read or written past the buffers (ASan).
TEST(Label, EngineTextsAreCopiedBoundedAndHugeParametersRefused)
{
    LabelRig rig;
    // Added before connect(), as the records that labels bind to are looked up afterwards.
    const int32_t huge = rig.engine.addParameter("Osc", "Huge", "Osc Huge", AM_ParamTypeText, 0, 70000);
    rig.connect();
    AM_View_Label* label = rig.label();
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.longText));
    // Longer than both bound parameters and without a terminator, so the copy has to stop by the
    // parameter's size: 64 bytes give 63 characters and a terminator, 16 bytes give 15.
    char unterminated[70];
    std::memset(unterminated, 'z', sizeof unterminated);
    label->parameterValueChanged(AM_View_Label::PORT_TEXT, unterminated);
    EXPECT_EQ(std::string(label->getLongText()), std::string(63, 'z'));

    AM_View_Label* small = rig.label();
    small->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.shortText));
    small->parameterValueChanged(AM_View_Label::PORT_TEXT, unterminated);
    EXPECT_EQ(std::string(small->getText()), std::string(15, 'z'));

    AM_LogCapture log;
    AM_View_Label* refused = rig.label();
    refused->connectParameter(AM_View_Label::PORT_TEXT, rig.record(huge));
    // A refused parameter leaves the port empty instead of half bound, so later code can rely on a
    // null check.
    EXPECT_EQ(refused->getPortParameter(AM_View_Label::PORT_TEXT), nullptr);
    EXPECT_NE(log.take().find("more than a label takes"), std::string::npos);
}

// The label's buffer goes while its dialog is open: the request is
// forgotten, so the answer cannot land in freed memory.
TEST(Label, ADeletedOrRegrownLabelForgetsItsOpenDialog)
{
    LabelRig rig;
    const int32_t bigger = rig.engine.addParameter("Osc", "Big", "Osc Big", AM_ParamTypeText, 0, 200);
    rig.connect();
    AM_View_Label* label = rig.label();
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.longText));
    const float point[2] = {1, 1};
    label->doubleClick(point, 0);
    // Going from 64 to 200 bytes needs a larger buffer while the open dialog still points at the
    // old one. The label therefore gives up the request as part of binding.
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(bigger));
    EXPECT_EQ(rig.viewMan.textInputClient, nullptr);
    // The late answer finds no client, so it must neither be written to the label nor be sent on
    // to the engine.
    rig.viewMan.finishTextInput(false, "late");
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());

    label->doubleClick(point, 0);
    // Confirms that a second dialog is really open, since deleting a label without one would prove
    // nothing.
    ASSERT_EQ(rig.viewMan.textInputClient, label);
    delete label;
    EXPECT_EQ(rig.viewMan.textInputClient, nullptr);
    // One request was dropped by the regrown buffer and one by the deletion.
    EXPECT_EQ(rig.viewMan.forgottenTextInputs, 2);
}

// The tests reach the parameters without a member of their own by offset: metaA + 1 is MetaD,
// metaA + 2 MetaH, metaCat + 1 MetaF and metaCat + 2 MetaCha. This needs consecutive indices, so a
// parameter inserted inside either group shifts what the tests write.
struct MetaRig : LabelRig {
    int32_t metaA = -1;
    int32_t metaCat = -1;
    MetaRig(bool withCategory = true)
    {
        metaA = engine.addParameter("PCore", "MetaA", "MetaA", AM_ParamTypeText, 0, 128);
        engine.addParameter("PCore", "MetaD", "MetaD", AM_ParamTypeText, 0, 512);
        engine.addParameter("PCore", "MetaH", "MetaH", AM_ParamTypeText, 0, 512);
        engine.addParameter("PCore", "ChLay", "ChLay", AM_ParamTypeReal, 0, 1);
        // Without the category group metaCat stays -1. It must then not be passed to set(), where
        // the cast would turn it into a huge index.
        if (withCategory) {
            metaCat = engine.addParameter("PCore", "MetaCat", "MetaCat", AM_ParamTypeText, 0, 512);
            engine.addParameter("PCore", "MetaF", "MetaFeatures", AM_ParamTypeText, 0, 512);
            engine.addParameter("PCore", "MetaCha", "MetaCharacter", AM_ParamTypeText, 0, 512);
        }
        connect();
    }
    // Changes the engine's text silently. The label shows it only after updateMetaDisplay() or a
    // preset-changed broadcast.
    void set(int32_t index, const std::string& value) { engine.texts[static_cast<size_t>(index)] = value; }
};

TEST(Label, TheInformationTextJoinsTheSixMetaTextsInCatalogueOrder)
{
    MetaRig rig;
    // The doubled backslash puts two characters into the text, a backslash and an n. The label
    // turns the pair into one carriage return, which keeps it apart from the blank line between
    // two texts.
    rig.set(rig.metaA, "Author\\nName");
    rig.set(rig.metaA + 1, "Description");
    rig.set(rig.metaA + 2, "");
    rig.set(rig.metaCat, "Drums");
    rig.set(rig.metaCat + 2, "Punchy");
    AM_View_Label* label = rig.label();
    label->metaDisplay = true;
    label->updateMetaDisplay();
    // MetaD comes before MetaA although its index is higher. The empty MetaH and the unset MetaF
    // leave no separator behind, so a single blank line stands between neighbours.
    EXPECT_STREQ(label->getLongText(), "Description\n\nAuthor\rName\n\nDrums\n\nPunchy");
    EXPECT_EQ(label->getEditLength(), AM_View_Label::INFO_TEXT_BYTES);

    // Each text is read up to its own bound: MetaA 126, the others 510.
    rig.set(rig.metaA, std::string(127, 'a'));
    // One character over the bound: of 511 characters 510 are kept, as 126 of the 127 are for
    // MetaA.
    rig.set(rig.metaA + 1, std::string(511, 'd'));
    rig.set(rig.metaCat, "");
    rig.set(rig.metaCat + 2, "");
    rig.viewMan.broadcast(0, kPresetMessageCurrentPresetChanged, 0, nullptr);
    EXPECT_EQ(std::string(label->getLongText()), std::string(510, 'd') + "\n\n" + std::string(126, 'a'));

    rig.set(rig.metaA, "");
    rig.set(rig.metaA + 1, "");
    rig.viewMan.broadcast(0, kPresetMessageCurrentPresetChanged, 0, nullptr);
    EXPECT_STREQ(label->getLongText(), "- no information available -");

    // Missing parameters are a different case from empty ones: the text stays empty and the "no
    // information" line is not shown.
    MetaRig missing(false);
    AM_View_Label* empty = missing.label();
    empty->updateMetaDisplay();
    EXPECT_STREQ(empty->getLongText(), "") << "without MetaCat nothing is shown";
}

// Traces the height from 12 to its target of 62 and back from above it, with the parent changing
// by the same amount at each tick.
TEST(Label, TheInformationLabelGrowsBy16PerTickAndItsParentFollows)
{
    MetaRig rig;
    const float paneRect[4] = {0, 0, 100, 40};
    AM_ViewControl* pane = rig.make<AM_ViewControl>("TestPane", paneRect);
    const float rect[4] = {0, 0, 64, 12};
    AM_View_Label* label = rig.label(rect, pane);
    label->metaDisplay = true;
    label->updateMetaDisplay();
    // The target height comes from the wrapped lines, and wrapping needs a font to measure with,
    // so one draw has to come before the ticks.
    label->draw(rig.fixed);
    // "- no information available -" in 64 units: 4 lines of 13, plus 10.
    EXPECT_EQ(label->getTargetHeight(), 62.0f);
    EXPECT_TRUE(label->needsTimer());
    // From 12 the label gains 16 three times, to 28, 44 and 60, and then only the missing 2. The
    // fifth tick finds it at 62 and must change nothing; the parent likewise goes through 56, 72
    // and 88 to 90.
    const float steps[] = {28, 44, 60, 62, 62};
    for (float expected : steps) {
        AM_ControlRig::tick(label);
        EXPECT_EQ(label->getBounds()[3], expected);
        EXPECT_EQ(pane->getBounds()[3], 40 + expected - 12) << "the parent follows by the same step";
    }
    EXPECT_FALSE(label->needsTimer()) << "the last partial step ends the ticks";
    // Writes the height behind the label's back, so the parent stays at 90. The next tick takes 16
    // from both, which gives 84 and 74.
    label->getBounds()[3] = 100;
    AM_ControlRig::tick(label);
    EXPECT_EQ(label->getBounds()[3], 84.0f) << "a label taller than its text shrinks by 16";
    EXPECT_EQ(pane->getBounds()[3], 90.0f - 16.0f);

    // Without a parent the label moves alone.
    AM_View_Label* alone = new AM_View_Label(&rig.viewMan, rect);
    alone->metaDisplay = true;
    alone->updateMetaDisplay();
    alone->draw(rig.fixed);
    AM_ControlRig::tick(alone);
    EXPECT_EQ(alone->getBounds()[3], 28.0f);
    // Created with new and never given a parent, so the test has to delete it itself.
    delete alone;
}

// Wrapping measures text, so the measure counter tells whether a draw laid the lines out again or
// reused them.
TEST(Label, TheInformationTextIsWrappedOnceUntilItsTextOrWidthChanges)
{
    MetaRig rig;
    rig.set(rig.metaA + 1, "A description of some length, in words");
    const float rect[4] = {0, 0, 64, 12};
    AM_View_Label* label = rig.label(rect);
    label->metaDisplay = true;
    label->updateMetaDisplay();
    label->draw(rig.fixed);
    EXPECT_GT(rig.fixed.measures, 0);
    const size_t lines = rig.fixed.texts.size();
    rig.fixed.measures = 0;
    label->draw(rig.fixed);
    EXPECT_EQ(rig.fixed.measures, 0) << "a redraw lays nothing out again";
    // The fake graphics collects texts over all draws, so a second identical draw doubles the
    // number.
    EXPECT_EQ(rig.fixed.texts.size(), 2 * lines);
    // The width is written straight into the bounds and no setter is told. The draw itself has to
    // notice that it differs from the width it last wrapped for.
    label->getBounds()[2] = 120;
    label->draw(rig.fixed);
    EXPECT_GT(rig.fixed.measures, 0) << "a new width wraps again";
    rig.fixed.measures = 0;
    // The engine's texts are the same as before, so rereading them is enough to drop the wrapped
    // lines; the label need not find a difference.
    rig.viewMan.broadcast(0, kPresetMessageCurrentPresetChanged, 0, nullptr);
    label->draw(rig.fixed);
    EXPECT_GT(rig.fixed.measures, 0) << "a new text wraps again";
}

TEST(Label, PressesGoToTheParentWhichDecidesWhetherDragsFollow)
{
    LabelRig rig;
    const float rect[4] = {10, 10, 64, 12};
    auto* parent = new PressParent(&rig.viewMan, rect);
    rig.top->addChildControl(parent, ALL, false);
    AM_View_Label* label = rig.label(rect, parent);
    const float point[2] = {12, 12};
    EXPECT_TRUE(label->mouseDown(point, 0));
    label->mouseDrag(point);
    label->mouseUp(point);
    EXPECT_EQ(parent->presses, 1);
    EXPECT_EQ(parent->drags, 1);
    EXPECT_EQ(parent->releases, 1);
    // The flag lives from an accepted press to its release. Left set, it would let later drags
    // through without a press.
    EXPECT_FALSE(label->isParentClickThrough()) << "the release clears it";

    parent->takes = false;
    EXPECT_FALSE(label->mouseDown(point, 0));
    label->mouseDrag(point);
    EXPECT_EQ(parent->drags, 1);

    // Without a parent the press answers the current flag (set from the editor menu).
    auto* alone = new AM_View_Label(&rig.viewMan, rect);
    EXPECT_FALSE(alone->mouseDown(point, 0));
    AM_MenuEntry entry;
    // Sent under the editor menu's tag, this entry switches the flag on: the press before it was
    // answered with false, the press after it gets true.
    entry.tag = 0x10005;
    alone->handleMenuCommand(point, AM_MenuTable::EDITOR_MENU_TAG, 1, entry);
    EXPECT_TRUE(alone->mouseDown(point, 0));
    alone->mouseDrag(point);
    alone->mouseUp(point);
    // The release clears the flag without a parent too, so the menu command lasts for one press.
    EXPECT_FALSE(alone->isParentClickThrough());
    delete alone;
}

TEST(Label, APendingParameterMenuIsShownOnceWithEditLabel)
{
    LabelRig rig;
    AM_MenuHolder holder;
    // The engine side of the menu parameter is a pointer to this holder, through which the label
    // finds the pending menu.
    rig.bridge.valuePointers[rig.menu] = &holder;
    rig.connect();
    const float rect[4] = {10, 10, 64, 12};
    auto* parent = new PressParent(&rig.viewMan, rect);
    rig.top->addChildControl(parent, ALL, false);
    AM_View_Label* label = rig.label(rect, parent);
    label->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.longText));
    label->connectParameter(AM_View_Label::PORT_MENU, rig.record(rig.menu));
    holder.menu.addAction("Copy", nullptr);
    holder.pending = true;

    const float point[2] = {12, 12};
    // The pending menu takes the press, so the parent counts none. The label moves the entries
    // out, resets the pending mark and adds a separator and "Edit Label...".
    label->mouseDown(point, 0);
    EXPECT_FALSE(holder.pending);
    EXPECT_TRUE(holder.menu.items.empty()) << "the entries moved out of the holder";
    EXPECT_EQ(parent->presses, 0);
    EXPECT_EQ(rig.viewMan.shownTitles(0), (std::vector<std::string>{"Copy", "-", "Edit Label..."}));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Edit Label...")));
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    EXPECT_EQ(rig.viewMan.textRequests[0].buffer, label->getLongText());
    // Ends the dialog that "Edit Label..." opened, so the next press starts without one.
    rig.viewMan.finishTextInput(true, nullptr);

    label->mouseDown(point, 0);
    EXPECT_EQ(parent->presses, 1) << "without a new menu the press goes to the parent";

    // In edit mode a pending menu is taken and dropped.
    holder.menu.addAction("Paste", nullptr);
    holder.pending = true;
    label->setEditMode(true);
    // The menu is used up although nothing is shown, so it cannot pop up later when edit mode
    // ends.
    EXPECT_FALSE(label->mouseDown(point, 0));
    EXPECT_FALSE(holder.pending);
}

TEST(Label, ClickThroughFindsTheControlBelowExceptInEditMode)
{
    LabelRig rig;
    const float rect[4] = {10, 10, 64, 12};
    // Created first with the same rectangle, so it lies under the label. The point (20, 15) is
    // inside both, and only clickThrough decides which one is found.
    AM_ViewControl* below = rig.make<AM_ViewControl>("TestPane", rect);
    AM_View_Label* label = rig.label(rect);
    const float point[2] = {20, 15};
    EXPECT_EQ(rig.top->findControlAt(point, false, nullptr), label);
    label->clickThrough = true;
    EXPECT_EQ(rig.top->findControlAt(point, false, nullptr), below);
    label->setEditMode(true);
    // In edit mode the label answers again in spite of clickThrough; otherwise it could not be
    // picked for editing.
    EXPECT_EQ(label->findControlAt(point, false, nullptr), label);
}

TEST(Label, EditModeKeysChangeTheFontSizeAndCountAsHandled)
{
    LabelRig rig;
    AM_View_Label* label = rig.label();
    EXPECT_EQ(label->keyDown('+', 0), 0) << "no keys outside edit mode";
    label->setEditMode(true);
    label->setFontSize(4);
    EXPECT_EQ(label->keyDown('-', 0), 1);
    EXPECT_EQ(label->getFontSize(), 3.0f);
    // At the smallest size the key changes nothing but still counts as handled, so it is not
    // offered elsewhere.
    EXPECT_EQ(label->keyDown('-', 0), 1);
    EXPECT_EQ(label->getFontSize(), 3.0f) << "3 is the smallest size";
    EXPECT_EQ(label->keyDown('+', 0), 1);
    EXPECT_EQ(label->getFontSize(), 4.0f);
    EXPECT_EQ(label->keyDown('x', 0), 0);
}

TEST(Label, OneLineDrawingShortensTextsAndBoundTextsGetAnEllipsis)
{
    LabelRig rig;
    rig.connect();
    const float rect[4] = {0, 0, 40, 12};
    AM_View_Label* label = rig.label(rect);
    label->setText("abcdefghij");
    // Cutting on the left keeps the end of the text. The bound label below leaves this setting
    // alone and keeps the beginning.
    label->textTruncation = AM_TextLayout::TRUNCATE_LEFT;
    label->draw(rig.fixed);
    // The limit is 40 x 0.9 = 36 pixels.
    EXPECT_EQ(rig.fixed.drawnTexts().back(), "...defghij");

    AM_View_Label* bound = rig.label(rect);
    bound->connectParameter(AM_View_Label::PORT_TEXT, rig.record(rig.shortText));
    bound->parameterValueChanged(AM_View_Label::PORT_TEXT, "abcdefghij");
    bound->draw(rig.fixed);
    EXPECT_EQ(rig.fixed.drawnTexts().back(), "abc...");

    // With the scale doubled the text has to break at the same letter, or zooming would change
    // what is shown.
    rig.fixed.setScale(2.0f);
    bound->draw(rig.fixed);
    EXPECT_EQ(rig.fixed.drawnTexts().back(), "abc...") << "the limit scales with the width";
}

TEST(Label, MultiLineLabelsDrawTheirCachedLinesOneLineHeightApart)
{
    LabelRig rig;
    const float rect[4] = {0, 0, 60, 40};
    AM_View_Label* label = rig.label(rect);
    label->multiLine = true;
    label->lineHeight = 11;
    label->setText("Alpha, beta");
    label->draw(rig.fixed);
    // The space at the break belongs to neither line.
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"Alpha,", "beta"}));
    ASSERT_EQ(rig.fixed.texts.size(), 2u);
    EXPECT_EQ(rig.fixed.texts[1].box.y - rig.fixed.texts[0].box.y, 11.0f);
    label->setText("other");
    EXPECT_TRUE(label->getLines().empty()) << "setText drops the cache";
}

// Expected place of the 64 x 12 name label for a control at (100, 50). Centred below a 48 x 48
// knob, x is 100 + (48 - 64) / 2 = 92 and y is 50 + 48 = 98. Left-aligned below a display 12 high,
// x stays 100 and y is 62.
struct NameLabelCase {
    const char* type;
    uint32_t caption;
    float width;
    float height;
    float labelX;
    float labelY;
};

TEST(Label, NameLabelsOfNewControlsSitAgainstTheirControl)
{
    const NameLabelCase cases[] = {
        // 23: centred below; 17: left-aligned below.
        {"TestKnob", AM_ControlRig::CAPTION_BELOW, 48, 48, 92, 98},
        {"ValueDisplay", AM_ControlRig::CAPTION_LEFT, 64, 12, 100, 62},
    };
    for (const NameLabelCase& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh rig for each case, so names and children of the previous control do not carry
        // over.
        LabelRig rig;
        rig.addType("TestKnob", &AM_TestKnob::create, 48, 48, AM_ControlRig::CAPTION_BELOW);
        const float rect[4] = {100, 50, c.width, c.height};
        AM_ViewControl* control = rig.make<AM_ViewControl>(c.type, rect);
        control->addCaptionLabel(static_cast<int32_t>(c.caption | 0xC00000));
        // Gives null both for a missing child and for a child of another type, and the next check
        // stops the test before the pointer is used.
        auto* label = dynamic_cast<AM_View_Label*>(control->getFirstChild());
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getText(), control->getName());
        EXPECT_TRUE(label->getParentLabel());
        EXPECT_TRUE(label->getState() & AM_ViewControl::STATE_EDIT);
        EXPECT_TRUE(label->isShown(false));
        const float* b = label->getBounds();
        EXPECT_EQ(b[0], c.labelX);
        EXPECT_EQ(b[1], c.labelY);
        EXPECT_EQ(b[2], 64.0f);
        EXPECT_EQ(b[3], 12.0f);
        control->setCaption("Cutoff");
        EXPECT_STREQ(control->getCaption(), "Cutoff");
        // The link to the control has to be in the saved script, as a reloaded label would
        // otherwise be an ordinary one.
        EXPECT_NE(AM_ControlRig::scriptOf(label).find("name='parentLabel' id='0' value='yes'"), std::string::npos);
    }
}

} // namespace
