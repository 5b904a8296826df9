// The control base: construction, slots, children and captions,
// destruction, preferences.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Position x and y, then width and height. The four numbers all differ, so a mixed-up order shows
// in the comparisons.
constexpr float kRect[4] = {10.0f, 20.0f, 30.0f, 40.0f};

/// Collects the messages that reach it through the view manager's host.
class MessageRecorder : public AM_Object {
public:
    struct Message {
        int32_t type;
        int32_t value;
        // Not owned and not copied: just the address that came with the message, good for
        // comparing with the object that was sent.
        void* data;
    };
    void handleMessage(AM_Object*, int32_t type, int32_t value, void* data) override
    {
        messages.push_back(Message{type, value, data});
    }
    std::vector<Message> messages;
};

/// A visible pane registered as the first top control (the view manager owns it).
AM_ViewControl* addRoot(AM_EditorRig& rig, const float rect[4] = nullptr)
{
    const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
    AM_ViewControl* root = AM_TestPane::create(&rig.viewMan, rect ? rect : whole);
    rig.viewMan.addTopControl(root, nullptr);
    root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    return root;
}

TEST(ViewControl, ConstructionFollowsTheSequence)
{
    AM_EditorRig rig;
    // Fixes the running number, which the constructor uses twice: in the default name "TestKnob
    // 17" and as the id 17.
    rig.viewMan.setNextInstance(17);
    // The knob never joins a parent, so the test has to own it.
    std::unique_ptr<AM_ViewControl> knob(AM_TestKnob::create(&rig.viewMan, kRect));

    EXPECT_STREQ(knob->getName(), "TestKnob 17");
    EXPECT_EQ(knob->getId(), 17);
    EXPECT_EQ(knob->getState(), 0x10000u);
    EXPECT_FALSE(knob->isShown(false));
    EXPECT_TRUE(knob->isEnabled());
    EXPECT_EQ(knob->getLayerMask(), 0xFFFFFFFFu);
    EXPECT_EQ(knob->getFlags(), 0x100C00u) << "GUI object, control, offered";
    EXPECT_EQ(knob->getCreator(), &AM_TestKnob::create);
    EXPECT_FALSE(knob->isContainerControl());
    EXPECT_EQ(knob->getNumPorts(), 1);
    EXPECT_EQ(knob->getNumListeners(), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(knob->getBounds()[i], kRect[i]);
    }

    // Without a rectangle the bounds are zero, as the width checked below shows.
    std::unique_ptr<AM_ViewControl> timer(AM_TestTimer::create(&rig.viewMan, nullptr));
    EXPECT_EQ(timer->getFlags() & 0x880000u, 0x880000u) << "wants timer ticks, display chain";
    EXPECT_EQ(timer->getBounds()[2], 0.0f);
}

TEST(ViewControl, ColourSlotsTakeTheirDefaultColours)
{
    AM_EditorRig rig;
    // The colours must be registered before the knob is built, because the constructor looks them
    // up by "default" and the slot name: slot 3, "Focus", takes defaultFocus. A slot whose colour
    // is missing, here slot 1, stays null.
    auto* background = new AM_Colour(&rig.viewMan, "defaultBackground", 0xFF0000FF);
    auto* text = new AM_Colour(&rig.viewMan, "defaultText", 0x00FF00FF);
    auto* focus = new AM_Colour(&rig.viewMan, "defaultFocus", 0x0000FFFF);
    for (AM_Colour* colour : {background, text, focus}) {
        rig.viewMan.addColour(colour);
    }
    std::unique_ptr<AM_ViewControl> knob(AM_TestKnob::create(&rig.viewMan, kRect));

    ASSERT_EQ(knob->getNumColourSlots(), 4);
    EXPECT_EQ(knob->getColour(0), background);
    EXPECT_EQ(knob->getColour(1), nullptr) << "no colour defaultFrame";
    EXPECT_EQ(knob->getColour(2), text);
    EXPECT_EQ(knob->getColour(3), focus);
    EXPECT_STREQ(knob->getColourSlotName(3), "Focus");

    // Slot indexes from scripts and menus: outside the slots nothing happens.
    for (const int32_t outside : {4, -1, 1000}) {
        knob->setColourSlot(background, outside);
        EXPECT_EQ(knob->getColour(outside), nullptr);
        EXPECT_EQ(knob->getColourSlotName(outside), nullptr);
        knob->setGraphicSlot(nullptr, outside);
        EXPECT_EQ(knob->getGraphic(outside), nullptr);
    }
    // Slot 3 lies next to the end of the array and would be the first to show a limit that is off
    // by one.
    EXPECT_EQ(knob->getColour(3), focus);
    knob->setColourSlot(background, 1);
    EXPECT_EQ(knob->getColour(1), background);
}

TEST(ViewControl, DefaultGraphicsOnlyWithTheSkinEditorAndNeverForContainers)
{
    AM_EditorRig rig;
    auto* knobGraphic = new AM_TestShape(&rig.viewMan, 0, "defaultKnob");
    auto* frameGraphic = new AM_TestShape(&rig.viewMan, 0, "defaultFrame");
    rig.viewMan.addGraphic(knobGraphic);
    rig.viewMan.addGraphic(frameGraphic);

    // The default graphics are registered by now, yet the slots stay empty while editorEnabled is
    // false.
    std::unique_ptr<AM_ViewControl> plain(AM_TestKnob::create(&rig.viewMan, kRect));
    EXPECT_EQ(plain->getGraphic(0), nullptr);
    EXPECT_EQ(plain->getGraphic(1), nullptr);

    // The switch takes effect when a control is built, so it has to be set before the next knob is
    // created.
    rig.viewMan.editorEnabled = true;
    std::unique_ptr<AM_ViewControl> edited(AM_TestKnob::create(&rig.viewMan, kRect));
    EXPECT_EQ(edited->getGraphic(0), knobGraphic);
    EXPECT_EQ(edited->getGraphic(1), frameGraphic);
    EXPECT_EQ(knobGraphic->addReference(), 1) << "the control counted as a user";

    std::unique_ptr<AM_ViewControl> pane(AM_TestPane::create(&rig.viewMan, kRect));
    // Checks the number of slots first, because getGraphic also answers null for an index outside
    // them. The null below then means an empty slot, although the editor is on and default
    // graphics exist.
    ASSERT_EQ(pane->getNumGraphicSlots(), 1);
    EXPECT_EQ(pane->getGraphic(0), nullptr);
}

TEST(ViewControl, SlotChangesReachClonesAndTheWholeSelection)
{
    AM_EditorRig rig;
    AM_ViewControl* root = addRoot(rig);
    auto* first = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, kRect));
    auto* second = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, kRect));
    root->addChildControl(first, AM_ViewControl::ALL_LAYERS, false);
    root->addChildControl(second, AM_ViewControl::ALL_LAYERS, false);
    MessageRecorder recorder;
    recorder.setFlags(AM_GuiObject::FLAG_CONTROL);
    // The recorder has to join the host before the slots change, since it sees only what is sent
    // there from then on.
    recorder.setHost(&rig.viewMan.getHost());
    AM_TestShape graphic(&rig.viewMan, 0, "knob");
    AM_Colour colour(&rig.viewMan, "red", 0xFF0000FF);

    first->setGraphicSlot(&graphic, 1);
    EXPECT_EQ(first->getGraphic(1), &graphic);
    EXPECT_TRUE(recorder.messages.empty()) << "Construction History is off";

    rig.viewMan.recordingHistory = true;
    first->setGraphicSlot(&graphic, 0);
    first->setColourSlot(&colour, 2);
    ASSERT_EQ(recorder.messages.size(), 2u);
    // A graphic change is announced as message 43 and a colour change as 44. The value is the slot
    // index and the data is the object put into the slot.
    EXPECT_EQ(recorder.messages[0].type, 43);
    EXPECT_EQ(recorder.messages[0].value, 0);
    EXPECT_EQ(recorder.messages[0].data, &graphic);
    EXPECT_EQ(recorder.messages[1].type, 44);
    EXPECT_EQ(recorder.messages[1].value, 2);
    rig.viewMan.recordingHistory = false;

    // Selected: the slot goes by name to every selected control.
    for (AM_ViewControl* knob : {first, second}) {
        knob->setState(knob->getState() | AM_ViewControl::STATE_SELECTED);
    }
    rig.viewMan.setSelection(first);
    first->linkSelected(second);
    // The change is made on the second knob, not on the head of the list, and must still reach the
    // first.
    second->setColourSlot(&colour, 1);
    EXPECT_EQ(first->getColour(1), &colour);
    EXPECT_EQ(second->getColour(1), &colour);
    // Null clears the slot, and clearing spreads over the selection just as setting does. The
    // first knob had its graphic in slot 0 from the history check above.
    second->setGraphicSlot(nullptr, 0);
    EXPECT_EQ(first->getGraphic(0), nullptr);
    EXPECT_EQ(second->getGraphic(0), nullptr);
    // The recorder is destroyed before the rig, being declared after it, so it leaves the rig's
    // host here.
    recorder.setHost(nullptr);
}

TEST(ViewControl, ChildrenJoinRelativeRegisteredAndAsVisibleAsTheirParent)
{
    AM_EditorRig rig;
    const float paneRect[4] = {100.0f, 50.0f, 200.0f, 100.0f};
    AM_ViewControl* pane = addRoot(rig, paneRect);
    AM_ViewControl* child = AM_TestKnob::create(&rig.viewMan, kRect);
    AM_ViewControl* timer = AM_TestTimer::create(&rig.viewMan, kRect);

    // With true as the last argument the child's rectangle counts from the pane's corner: 100 + 10
    // gives x = 110 and 50 + 20 gives y = 70. The second argument becomes the child's layer mask.
    pane->addChildControl(child, 0x3, true);
    EXPECT_EQ(child->getBounds()[0], 110.0f);
    EXPECT_EQ(child->getBounds()[1], 70.0f);
    EXPECT_EQ(child->getRelativeX(), 10.0f);
    EXPECT_EQ(child->getLayerMask(), 0x3u);
    EXPECT_TRUE(child->isShown(false));
    EXPECT_EQ(child->getHost(), &rig.viewMan.getHost());
    EXPECT_EQ(child->getParent(), pane);

    pane->addChildControl(timer, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_EQ(timer->getBounds()[0], 10.0f) << "not placed relative";
    EXPECT_EQ(child->getNextSibling(), timer);
    // Both children have joined by now, but only the timer wants ticks and a place in the display
    // chain, so each chain was updated just once.
    EXPECT_EQ(rig.viewMan.timerChainUpdates, 1);
    EXPECT_EQ(rig.viewMan.displayChainUpdates, 1);
    EXPECT_EQ(rig.viewMan.registered.back(), timer);

    child->setLayerMask(0x1);
    const int32_t before = rig.viewMan.invalidations;
    child->setVisible(false, 0x2, false);
    EXPECT_TRUE(child->isShown(false)) << "the child is not on layer 0x2";
    EXPECT_EQ(rig.viewMan.invalidations, before + 1) << "but it asks for a redraw";
    // The child's mask is 0x1 and shares no bit with 0x4. The pane is on every layer, so it is
    // hidden, and the child goes with it whatever its own mask says.
    pane->setVisible(false, 0x4, false);
    EXPECT_FALSE(child->isShown(false)) << "the subtree follows on every layer";
}

TEST(ViewControl, CaptionLabelShowsTheNameBelowTheControl)
{
    AM_EditorRig rig;
    // Gives the type "Label" its creator and its size of 60 by 12. This must come before
    // addCaptionLabel, which has to produce the label itself.
    rig.viewMan.registerControlType("Label", &AM_TestLabel::create, 60.0f, 12.0f);
    AM_ViewControl* root = addRoot(rig);
    const float rect[4] = {100.0f, 50.0f, 40.0f, 40.0f};
    AM_ViewControl* knob = AM_TestKnob::create(&rig.viewMan, rect);
    root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);

    knob->addCaptionLabel(23 << 8);
    auto* label = dynamic_cast<AM_TestLabel*>(knob->getFirstChild());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->caption, knob->getName());
    // The knob begins at x = 100 and is 40 wide, the label 60 wide: 100 + (40 - 60) / 2 = 90. The
    // y below is the knob's lower edge, 50 + 40 = 90.
    EXPECT_EQ(label->getBounds()[0], 90.0f) << "centred";
    EXPECT_EQ(label->getBounds()[1], 90.0f) << "below";
    EXPECT_TRUE(label->getState() & AM_ViewControl::STATE_EDIT);
    EXPECT_TRUE(label->isShown(false));

    knob->setCaption("Cutoff");
    EXPECT_STREQ(knob->getCaption(), "Cutoff");

    AM_ViewControl* pane = AM_TestPane::create(&rig.viewMan, rect);
    root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    // The pane gets a real label as its first child, the place where a knob keeps its caption. The
    // null caption below therefore comes from the pane being a container, not from a missing
    // label.
    pane->addChildControl(AM_TestLabel::create(&rig.viewMan, rect), AM_ViewControl::ALL_LAYERS, false);
    pane->setCaption("not for containers");
    EXPECT_EQ(pane->getCaption(), nullptr) << "a container's first child is no name label";
    EXPECT_EQ(root->getCaption(), nullptr) << "the root's first child is no label";
}

TEST(ViewControl, DestroyingADisposedControlLeavesTheChainsOnce)
{
    AM_EditorRig rig;
    AM_LogCapture log;
    {
        // The counterpart to the disposed timer below: this one was never marked as disposed, so
        // its destruction logs nothing and updates no chain.
        std::unique_ptr<AM_ViewControl> kept(AM_TestTimer::create(&rig.viewMan, kRect));
    }
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(rig.viewMan.timerChainUpdates, 0);

    auto* disposed = static_cast<AM_TestTimer*>(AM_TestTimer::create(&rig.viewMan, kRect));
    disposed->setName("Ticker");
    // The mark has to be set before the delete, since the destructor decides by it whether the
    // chains are updated.
    disposed->markDisposed();
    delete disposed;
    const std::string lines = log.take();
    // The whole text is compared, so both the order, timer chain before display chain, and the
    // single occurrence of each line count. The name set above begins both lines.
    EXPECT_EQ(lines, "Ticker ViewMan->updateTimerChain();\nTicker ViewMan->updateDisplayChain();\n");
    EXPECT_EQ(rig.viewMan.timerChainUpdates, 1);
    EXPECT_EQ(rig.viewMan.displayChainUpdates, 1);
}

TEST(ViewControl, ADisposedControlIsForgottenByListenersAndTheSelection)
{
    AM_EditorRig rig;
    AM_ViewControl* root = addRoot(rig);
    auto* watcher = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, kRect));
    auto* watched = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, kRect));
    auto* clone = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, kRect));
    root->addChildControl(watcher, AM_ViewControl::ALL_LAYERS, false);
    root->addChildControl(clone, AM_ViewControl::ALL_LAYERS, false);
    // No parent takes this knob in, so it has to be given its host by hand and deleted by hand
    // further down.
    watched->setHost(&rig.viewMan.getHost()); // out of the tree, as a deleted control's undo record keeps it
    watcher->setListener(0, watched->getPort(0));
    EXPECT_EQ(watched->getPort(0)->listenerCount, 1);
    // Builds the chain clone, watched, watcher. When the middle one goes, its own prototype steps
    // into its place.
    clone->setPrototype(watched);
    watched->setPrototype(watcher);

    rig.viewMan.setSelection(watcher);
    // The selection runs from watcher over watched to clone, so the control to be deleted lies in
    // the middle and the list has to be joined again behind it.
    watcher->linkSelected(watched);
    watched->linkSelected(clone);
    watched->setState(watched->getState() | AM_ViewControl::STATE_DISPOSED);
    delete watched;

    EXPECT_EQ(watcher->getNextSelected(), clone) << "the selection list closes the gap";
    EXPECT_EQ(clone->getPrototype(), watcher) << "the clone takes the prototype's prototype";
    watcher->setListener(0, nullptr); // the slot was cleared: nothing of the freed port is touched

    rig.viewMan.deleteControls();
    EXPECT_EQ(rig.viewMan.getSelection(), nullptr);
}

TEST(ViewControl, PreferenceKeysAreCreatedReadAndListenedTo)
{
    AM_EditorRig rig;
    // Set before initPreferences, so the key already has a value when the timer comes to create
    // it. The "fancy" checked below shows that the timer's own default did not replace it.
    rig.viewMan.setPreference("TestTimer", "Look", "fancy", 1, 1, true);
    auto* timer = static_cast<AM_TestTimer*>(AM_TestTimer::create(&rig.viewMan, kRect));
    std::unique_ptr<AM_ViewControl> owned(timer);
    // The name must be set before initPreferences, because the key of the per-name preference
    // contains it: {"Clock", "Spot", 2}.
    timer->setName("Clock");

    timer->initPreferences();
    using Key = AM_FakeViewMan::PreferenceKey;
    // The last part of the key is the kind: 0 for all controls, 1 for a control type, 2 for a
    // single control by name. If a key was not created, at throws and the test fails here.
    const AM_FakeViewMan::Preference& speed = rig.viewMan.preferences.at(Key{"All", "Speed", 0});
    EXPECT_EQ(speed.value, "3");
    EXPECT_TRUE(speed.saved);
    EXPECT_EQ(rig.viewMan.preferences.at(Key{"TestTimer", "Look", 1}).value, "fancy") << "an existing value stays";
    const AM_FakeViewMan::Preference& spot = rig.viewMan.preferences.at(Key{"Clock", "Spot", 2});
    EXPECT_EQ(spot.value, "left");
    EXPECT_FALSE(spot.saved) << "per-name keys are not saved";
    EXPECT_EQ(spot.kind, 2);
    EXPECT_TRUE(spot.listeners.empty()) << "the timer listens to Speed only";

    // The timer is told of the change at once, without a PREFERENCES message, because it listens
    // to this key.
    rig.viewMan.setPreference("All", "Speed", "7", 0, 1, true);
    EXPECT_EQ(timer->changes, (std::vector<std::string>{"Speed=7"}));

    timer->changes.clear();
    // The message makes the timer read all three preferences again, including the two it does not
    // listen to, and apply them once at the end. Speed still has the 7 from before.
    timer->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    EXPECT_EQ(timer->changes, (std::vector<std::string>{"Speed=7", "Look=fancy", "Spot=left"}));
    EXPECT_EQ(timer->applied, 1);

    timer->changes.clear();
    // From here on the change to 9 must not reach the timer. The recorded changes were cleared
    // just before, so an entry could come only from a listener that is still registered.
    timer->unregisterPreferenceListeners(false);
    rig.viewMan.setPreference("All", "Speed", "9", 0, 1, true);
    EXPECT_TRUE(timer->changes.empty());
}

} // namespace

/// Compares, from inside its own destructor, what the tag test and a
/// dynamic_cast make of itself and of the pane whose tree part deletes it
/// (the tree unlinks a child before deleting it, so the pane is remembered).
class CastWitness : public AM_TestLabel {
public:
    CastWitness(AM_ViewManBase* viewMan, std::vector<std::string>& mismatches)
        : AM_TestLabel(viewMan, kRect)
        , mismatches(mismatches)
    {
    }
    // Runs while this object is still a full CastWitness, so its own casts succeed. When the pane
    // deletes it as a child, the pane has already lost its control and GUI parts, and a
    // dynamic_cast on it gives null. The tag test must say the same.
    ~CastWitness() override
    {
        compare("itself", this);
        compare("its pane", pane);
    }
    // Set by the test, not owned. It stays null for a witness without a pane, and both ways of
    // asking must then answer null.
    AM_Tree* pane = nullptr;

private:
    // Compares the pointers themselves and not just whether they are null. Differences are
    // collected as text, because the list outlives the object being destroyed.
    void compare(const char* what, AM_Tree* node)
    {
        if (asControl(node) != dynamic_cast<AM_ViewControl*>(node)) {
            mismatches.push_back(std::string(what) + " as a control");
        }
        if (AM_GuiObject::fromTree(node) != dynamic_cast<AM_GuiObject*>(node)) {
            mismatches.push_back(std::string(what) + " as a GUI object");
        }
    }
    // A reference to the test's list, which must therefore live longer than the witness.
    std::vector<std::string>& mismatches;
};

TEST(ViewControl, TheTreeKindAnswersAsADynamicCastWould)
{
    AM_EditorRig rig;
    AM_Tree plain;
    AM_Colour colour(&rig.viewMan, "Grey", AM_Rgba32{});
    std::unique_ptr<AM_ViewControl> knob(AM_TestKnob::create(&rig.viewMan, kRect));
    // Runs from nothing to a full control: null, a bare tree node, a colour, which is a GUI object
    // but no control, and a knob, which is both.
    const struct {
        AM_Tree* node;
        bool control;
        bool guiObject;
    } cases[] = {{nullptr, false, false}, {&plain, false, false}, {&colour, false, true}, {knob.get(), true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(asControl(c.node) != nullptr, c.control);
        EXPECT_EQ(AM_GuiObject::fromTree(c.node) != nullptr, c.guiObject);
        EXPECT_EQ(asControl(c.node), dynamic_cast<AM_ViewControl*>(c.node));
    }

    // A pane deleted with its child: the child's destructor runs from the
    // pane's tree part, when the pane is a control no longer.
    std::vector<std::string> mismatches;
    AM_ViewControl* pane = AM_TestPane::create(&rig.viewMan, kRect);
    auto* child = new CastWitness(&rig.viewMan, mismatches);
    child->pane = pane;
    pane->addChildControl(child, AM_ViewControl::ALL_LAYERS, false);
    // Deletes the child as well, and its destructor then adds to mismatches. The pane was not
    // handed to the view manager, so the test deletes it.
    delete pane;
    auto* alone = new CastWitness(&rig.viewMan, mismatches);
    delete alone;
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // which of the casts disagreed.
    EXPECT_EQ(mismatches, std::vector<std::string>{});
}
