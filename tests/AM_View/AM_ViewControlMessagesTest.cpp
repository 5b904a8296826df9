// The control base's messages: rename (67), selection queries (34),
// disposed controls, clones following their prototype (38), and the colour
// entries of the colour menu (51).

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Message tests need a root and some named controls but no particular layout, so each knob gets
// the same rectangle. Edit mode is left as the rig sets it up, as renaming depends on it.
struct Rig : AM_EditorRig {
    AM_ViewControl* root = nullptr;

    Rig()
    {
        const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }
    AM_TestKnob* add(const char* name)
    {
        const float rect[4] = {10, 10, 40, 40};
        auto* knob = static_cast<AM_TestKnob*>(AM_TestKnob::create(&viewMan, rect));
        root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
        knob->setName(name);
        return knob;
    }
};

// The text input edits the name in place, then sends 67.
void typeName(AM_ViewControl* control, const char* typed)
{
    control->beginRename();
    // The name is written in place because the handler accepts message 67 only when its data is
    // the control's own name pointer; a separate buffer with the same text would be ignored.
    char* buffer = const_cast<char*>(control->getName());
    std::memset(buffer, 0, 32);
    // At most 31 characters go into the 32 bytes just cleared, so the text is ended by a zero even
    // when typed is longer.
    std::strncpy(buffer, typed, 31);
    control->handleMessage(nullptr, 67, 0, buffer);
}

TEST(ViewControlMessages, RenameCases)
{
    struct Case {
        const char* typed;
        const char* result;
        const char* logged;
    };
    const Case cases[] = {
        {"Ok", "Knob1", ""},                                              // too short: old name back
        {"Other", "Knob1", "A Control called Other already exists!"},     // taken
        {"Knob1", "Knob1", ""},                                           // own name: nothing
        {"Fresh\n", "Fresh", ""},                                         // the line end goes
        {"Fresh\r\n", "Fresh", ""},
        {"it's", "Knob1", "A Control name needs"},                        // a quote would break name='...'
        {"tab\there", "Knob1", "A Control name needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Rig rig;
        AM_TestKnob* knob = rig.add("Knob1");
        rig.add("Other");
        // Capturing starts after both knobs have been named, so the log holds just what the rename
        // itself writes.
        AM_LogCapture log;
        typeName(knob, c.typed);
        EXPECT_STREQ(knob->getName(), c.result);
        const std::string logged = log.take();
        if (*c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            // Both expected messages contain the word "Control", so its absence shows that neither
            // was logged.
            EXPECT_EQ(logged.find("Control"), std::string::npos) << logged;
        }
        // Holds for refused names as well: an answer uses up the request whether or not the name
        // was taken over.
        EXPECT_EQ(AM_ViewControl::getPendingRename(), nullptr);
    }
}

TEST(ViewControlMessages, ARenameTargetThatDiesForgetsTheRequest)
{
    Rig rig;
    AM_TestKnob* knob = rig.add("Knob1");
    knob->beginRename();
    ASSERT_EQ(AM_ViewControl::getPendingRename(), knob);
    // The control leaves its parent before it is deleted, so the root is not left holding a dead
    // child. The pending request is a separate pointer, which has to be cleared when the control
    // goes, as the check below shows.
    knob->unlink();
    delete knob;
    EXPECT_EQ(AM_ViewControl::getPendingRename(), nullptr);

    // An answer for another control, or outside edit mode, is ignored.
    AM_TestKnob* other = rig.add("Other");
    AM_TestKnob* third = rig.add("Third");
    other->beginRename();
    char elsewhere[32] = "Elsewhere";
    other->handleMessage(nullptr, 67, 0, elsewhere);
    EXPECT_STREQ(other->getName(), "Other") << "data is not the control's name";
    // The data is right this time, being third's own name, but the request belongs to other. It
    // must stay open for other rather than be used up by a stray answer.
    third->handleMessage(nullptr, 67, 0, const_cast<char*>(third->getName()));
    EXPECT_EQ(AM_ViewControl::getPendingRename(), other);
}

TEST(ViewControlMessages, SelectionQueryAnswersOnlyFromSelectedControls)
{
    Rig rig;
    AM_TestKnob* asker = rig.add("Asker");
    AM_TestKnob* picked = rig.add("Picked");
    AM_TestKnob* idle = rig.add("Idle");
    picked->setState(picked->getState() | AM_ViewControl::STATE_SELECTED);
    idle->handleMessage(asker, 34, 91, nullptr);
    EXPECT_TRUE(asker->messages.empty()) << "an unselected control gives no answer";
    // Message 34 carries in its argument the code the asker wants back, here 91. The knob's
    // messages list holds the codes it received, so a single 91 shows that one answer came and
    // that it went to the sender.
    picked->handleMessage(asker, 34, 91, nullptr);
    ASSERT_EQ(asker->messages.size(), 1u);
    EXPECT_EQ(asker->messages[0], 91) << "the answer's code is the asker's argument";
}

TEST(ViewControlMessages, DisposedControlsOfferNoEntriesAndWriteNoLines)
{
    Rig rig;
    const float rect[4] = {0, 0, 50, 50};
    auto* pane = AM_TestPane::create(&rig.viewMan, rect);
    rig.root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    pane->setName("Pane");
    AM_TestKnob* knob = rig.add("Knob");
    rig.viewMan.openMenu(nullptr, rect, 0);
    pane->handleMessage(nullptr, 50, 0, nullptr);
    // The array is zero from the end of the text onwards, including the pointer-sized tail, so the
    // handler finds no stray pointer in the record.
    char query[32 + sizeof(void*)] = "TestKnob";
    knob->handleMessage(nullptr, 49, 0, query);
    // The same two controls do offer entries while they are live. Without this check the count of
    // zero further down would prove little.
    EXPECT_EQ(rig.viewMan.getMenuTable().itemCount(), 2);

    pane->setDisposed(true, false);
    knob->setDisposed(true, false);
    // Opening the menu again drops the two entries from before, so the later count covers only the
    // disposed controls.
    rig.viewMan.openMenu(nullptr, rect, 0);
    for (int32_t code : {47, 49, 50, 52}) {
        pane->handleMessage(knob, code, 0, query);
        knob->handleMessage(pane, code, 0, query);
    }
    EXPECT_EQ(rig.viewMan.getMenuTable().itemCount(), 0);
    std::FILE* file = std::tmpfile();
    knob->handleMessage(nullptr, 40, 0, file);
    // The position counts buffered output too, so zero means that not a single byte was written
    // for the disposed control.
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
}

TEST(ViewControlMessages, ACloneWhosePrototypeDiesTakesThePrototypesPrototype)
{
    Rig rig;
    AM_TestKnob* original = rig.add("Original");
    AM_TestKnob* copy = rig.add("Copy");
    AM_TestKnob* copyOfCopy = rig.add("CopyOfCopy");
    copy->setPrototype(original);
    copyOfCopy->setPrototype(copy);
    // The chain is copyOfCopy to copy to original. Once the middle one is gone, the last must
    // point at original; keeping its old pointer would leave it with a deleted prototype.
    copy->setDisposed(true, false);
    copy->unlink();
    delete copy;
    EXPECT_EQ(copyOfCopy->getPrototype(), original);
}

TEST(ViewControlMessages, ColoursLandInTheStandardDefaultAndPlainSubMenus)
{
    Rig rig;
    AM_TestKnob* knob = rig.add("Knob");
    auto* standard = new AM_Colour(&rig.viewMan, "defaultRed", 0xFF0000FF);
    // Marks this colour as a standard one. Its name also begins with "default", like the skin's
    // colour below, so the test shows that the mark is looked at before the name.
    standard->setOfferedAndNotWritten(true, true, false);
    auto* fromSkin = new AM_Colour(&rig.viewMan, "defaultPanel", 0x202020FF);
    auto* plain = new AM_Colour(&rig.viewMan, "Panel", 0x404040FF);
    for (AM_Colour* colour : {standard, fromSkin, plain}) {
        rig.viewMan.addColour(colour);
    }
    knob->setColourSlot(plain, 1);
    const float at[2] = {0, 0};
    rig.viewMan.openMenu(nullptr, at, 0);
    int32_t request[3] = {10, 0, 1}; // menu 10, slot 1
    for (AM_Colour* colour : {standard, fromSkin, plain}) {
        // The colour is passed as the sender, while the knob is asked to add the entry, since only
        // the knob knows which colour sits in its slot.
        knob->handleMessage(colour, 51, 0, request);
    }
    const auto table = rig.viewMan.menuTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].flags & AM_MenuTable::PARENT_MASK, 11u) << "standard, even with a default name";
    EXPECT_EQ(table[1].flags & AM_MenuTable::PARENT_MASK, 12u);
    EXPECT_EQ(table[2].flags & AM_MenuTable::PARENT_MASK, 10u);
    // The slot goes into the upper 16 bits and the command into the lower: slot 1 gives 65536 + 18
    // = 65554.
    EXPECT_EQ(table[2].tag, (1 << 16) | 18);
    // Checked because this colour was put into the knob's slot 1 above, the slot the request
    // names.
    EXPECT_TRUE(table[2].flags & AM_MenuTable::CHECKED);
    EXPECT_FALSE(table[1].flags & AM_MenuTable::CHECKED);
}

} // namespace

// --- 68: a layer or voice change moves ports to base index + offset ------------

namespace {

// The order of adding matters: a layer is reached by adding its offset to the index of layer 1, so
// the three levels must be neighbours. Their values 0.1, 0.2 and 0.3 differ, which lets a test
// tell from the shown value which layer a port follows.
struct LayerRig : Rig {
    int32_t base = -1;    // "Lvl" of layer 1; layers 2 and 3 follow it
    int32_t other = -1;   // a parameter of no layer
    int32_t text = -1;
    int32_t meter = -1;   // "Peak1"; "Peak2" follows it
    AM_TestKnob* knob = nullptr;
    AM_TestKnob* bystander = nullptr;

    LayerRig()
    {
        base = engine.addParameter("Osc", "Lvl1", "Level 1", AM_ParamTypeReal, 0, 1, 0.1f);
        engine.addParameter("Osc", "Lvl2", "Level 2", AM_ParamTypeReal, 0, 1, 0.2f);
        engine.addParameter("Osc", "Lvl3", "Level 3", AM_ParamTypeReal, 0, 1, 0.3f);
        other = engine.addParameter("Osc", "Tune", "Tune", AM_ParamTypeReal, 0, 1, 0.9f);
        text = engine.addParameter("Osc", "Name", "Name", AM_ParamTypeText, 0, 16);
        meter = engine.addParameter("Osc", "Peak1", "Peak 1", AM_ParamTypeMeter, 0, 1);
        engine.addParameter("Osc", "Peak2", "Peak 2", AM_ParamTypeMeter, 0, 1);
        connect();
        knob = add("Knob");
        knob->connectParameter(0, bridge.getParameterRecord(base, false));
        bystander = add("Bystander");
        bystander->connectParameter(0, bridge.getParameterRecord(other, false));
    }
    void layer(AM_ViewControl* target, int32_t baseIndex, int32_t offset)
    {
        // The record is the address of a local parameter, valid only during the call, so the
        // handler has to read the offset at once.
        target->handleMessage(nullptr, 68, baseIndex, &offset);
    }
    // Tells the ports of index that its value changed; answers how many
    // changes knob received.
    int32_t changesAfterEngineMoves(int32_t index)
    {
        const int32_t before = knob->changes;
        // The value in the engine is not altered; only the notice is sent. The difference in the
        // count therefore tells how often the knob is registered at this parameter: 0 for not at
        // all, 1 for once.
        bridge.parameterChanged(index, &engine.values[static_cast<size_t>(index)], false);
        return knob->changes - before;
    }
    int32_t boundIndex() { return knob->getPortParameter(0)->index; }
};

TEST(ViewControlLayerMessage, PortsFollowTheirBaseParameterToTheNewOffset)
{
    LayerRig rig;
    rig.layer(rig.knob, rig.base, 2);
    EXPECT_EQ(rig.boundIndex(), rig.base + 2);
    EXPECT_EQ(rig.knob->getPort(0)->indexOffset, 2);
    EXPECT_FLOAT_EQ(rig.knob->getPortDisplayValue(0), 0.3f) << "the new parameter's value was shown";
    EXPECT_EQ(rig.changesAfterEngineMoves(rig.base + 2), 1) << "registered at the new parameter";
    EXPECT_EQ(rig.changesAfterEngineMoves(rig.base), 0) << "and no longer at the old one";

    // The base is still what a later change names, not the bound index.
    rig.layer(rig.knob, rig.base, 1);
    EXPECT_EQ(rig.boundIndex(), rig.base + 1);
    const int32_t changes = rig.knob->changes;
    rig.layer(rig.knob, rig.base, 1);
    EXPECT_EQ(rig.knob->changes, changes) << "the same offset again changes nothing";
    // A port's base is its bound index less its offset, here (base + 1) - 1 = base. The message
    // names base + 1, which is where the port is bound but not its base, so it does not apply.
    rig.layer(rig.knob, rig.base + 1, 2);
    EXPECT_EQ(rig.boundIndex(), rig.base + 1) << "another base index is not this port's";
    rig.layer(rig.knob, rig.base, 0);
    EXPECT_EQ(rig.boundIndex(), rig.base);
    EXPECT_EQ(rig.changesAfterEngineMoves(rig.base + 1), 0);
    EXPECT_EQ(rig.changesAfterEngineMoves(rig.base), 1);

    rig.layer(rig.bystander, rig.base, 2);
    EXPECT_EQ(rig.bystander->getPortParameter(0)->index, rig.other);
    rig.knob->handleMessage(nullptr, 68, rig.base, nullptr);
    EXPECT_EQ(rig.boundIndex(), rig.base) << "no offset record: nothing";
}

// Regression: a parameter whose eight places were taken left the port with
// its old parameter but off that parameter's places, so it heard neither;
// a record of another type was bound where the port reads a float.
TEST(ViewControlLayerMessage, TargetsThePortCannotFollowOrThatAreFull)
{
    {
        SCOPED_TRACE("past the last parameter, or before the first");
        LayerRig rig;
        rig.layer(rig.knob, rig.base, 100);
        rig.layer(rig.knob, rig.base, -100);
        EXPECT_EQ(rig.boundIndex(), rig.base);
        EXPECT_EQ(rig.knob->getPort(0)->indexOffset, 0);
        // Exactly one notice: the refused moves neither took the port off its parameter nor
        // registered it a second time.
        EXPECT_EQ(rig.changesAfterEngineMoves(rig.base), 1);
    }
    {
        SCOPED_TRACE("a text where the layer would be");
        LayerRig rig;
        // The rig's knob is bound to the same base. It is taken off first, so that the check on
        // hasPorts below can only be met by the range control.
        rig.knob->connectParameter(0, nullptr);
        const float rect[4] = {0, 0, 20, 20};
        AM_ViewControl* range = AM_TestRange::create(&rig.viewMan, rect); // numbers only
        rig.root->addChildControl(range, AM_ViewControl::ALL_LAYERS, false);
        range->connectParameter(0, rig.bridge.getParameterRecord(rig.base, false));
        // The offset is chosen so that base plus offset lands exactly on the text parameter. The
        // index is valid, so only the type can stop the move.
        rig.layer(range, rig.base, rig.text - rig.base);
        EXPECT_EQ(range->getPortParameter(0)->index, rig.base);
        EXPECT_EQ(range->getPort(0)->indexOffset, 0);
        EXPECT_TRUE(rig.bridge.hasPorts(rig.base)) << "still registered where it was";
    }
    {
        SCOPED_TRACE("all eight places of the new parameter taken");
        LayerRig rig;
        for (int32_t i = 0; i < 8; ++i) {
            // Eight other knobs fill the places of layer 2 before the rig's knob, still at layer
            // 1, tries to follow.
            rig.add("Full")->connectParameter(0, rig.bridge.getParameterRecord(rig.base + 1, false));
        }
        rig.layer(rig.knob, rig.base, 1);
        EXPECT_EQ(rig.boundIndex(), rig.base + 1) << "the binding follows, without updates";
        EXPECT_FLOAT_EQ(rig.knob->getPortDisplayValue(0), 0.2f);
        EXPECT_EQ(rig.changesAfterEngineMoves(rig.base + 1), 0);
        // The port has left its old parameter even though no place was free at the new one, so it
        // hears neither.
        EXPECT_EQ(rig.changesAfterEngineMoves(rig.base), 0);
        // The port moves on from a parameter where it was never registered. Layer 3 has free
        // places, so it gets one there and updates resume.
        rig.layer(rig.knob, rig.base, 2);
        EXPECT_EQ(rig.boundIndex(), rig.base + 2) << "and can move on from there";
        EXPECT_EQ(rig.changesAfterEngineMoves(rig.base + 2), 1);
    }
    {
        SCOPED_TRACE("a meter is read when drawn, never registered");
        LayerRig rig;
        const int32_t meter = rig.meter;
        AM_TestKnob* meterKnob = rig.add("Meter");
        meterKnob->connectParameter(0, rig.bridge.getParameterRecord(meter, false));
        ASSERT_FALSE(rig.bridge.hasPorts(meter));
        rig.layer(meterKnob, meter, 1);
        EXPECT_EQ(meterKnob->getPortParameter(0)->index, meter + 1);
        EXPECT_FALSE(rig.bridge.hasPorts(meter + 1));
    }
}

} // namespace
