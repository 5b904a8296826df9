// Both plugs over the fake bridge and view manager: dragging, chaining,
// re-plugging and pulling cables with their undo steps, the click that
// recolours, the context menus, the keeper's ids and texts, and plugs that
// go away while others still point at them.

#include "AM_View/Controls/Wires/AM_View_Wires.h"

#include "AM_View/AM_ProductOptionLists.h"
#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_StringMap.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Drives the cable plugs through a fake engine, bridge and view manager, the way a user's mouse or
// a host would, and checks engine values, links, stored texts and undo steps. WireRig builds the
// common setup: two output plugs, source parameters with the range 0 to 3, and the two text
// parameters for chains and colours. Input plugs are added per test, and one made by keeperFor
// also holds the text ports, so it stores and restores the chains for the others. Plugs get their
// ids when initialised() broadcasts, or when they are plugged later. Gestures write the texts at
// once, while texts that arrive through the bridge or an undo act on the links only at the
// keeper's next tick.
struct WireRig : AM_ControlRig {
    AM_View_WireOut* out1 = nullptr;
    AM_View_WireOut* out2 = nullptr;

    WireRig()
    {
        // AM_Wires keeps its state outside the rig, so it is reset here. Otherwise the weight,
        // transparency or clock set by one test would carry over into the next one in the same
        // process.
        AM_Wires::resetForTests();
        AM_Wires::setTestClock(1000);
        addType("Wire Out", &AM_View_WireOut::create, 24, 24);
        addType("Wire In", &AM_View_WireIn::create, 24, 24);
        engine.addModule("Mod1", "M1");
        engine.addModule("Mod2", "M2");
        // The value of a source parameter picks the output: 0 is unplugged, 1 is Wire@1, 2 is
        // Wire@2. The value 3 is in range too, but the rig makes no plug for it.
        for (int32_t i = 1; i <= 6; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "S%d", i);
            engine.addParameter("Mod1", name, name, AM_ParamTypeInteger, 0, 3, 0);
        }
        // Both modules have a parameter of the same name, so that ids can be compared where only
        // the module differs.
        engine.addParameter("Mod1", "Src", "Src", AM_ParamTypeInteger, 0, 3, 0);
        engine.addParameter("Mod2", "Src", "Src", AM_ParamTypeInteger, 0, 3, 0);
        engine.addParameter("Mod1", "WSeq", "WireSequence", AM_ParamTypeText, 0, 2048, 0);
        engine.addParameter("Mod1", "Cmap", "WireColorMap", AM_ParamTypeText, 0, 2048, 0);
        // Runs after the parameters are added. Tests that add more of them call it again before
        // they make plugs for them.
        connect();
        static const AM_Rgba32 kColours[6] = {0xFF8800FF, 0x8080FFFF, 0xFF0000FF,
                                              0xFFFF00FF, 0x60FF60FF, 0xAFAFAFFF};
        for (int32_t i = 0; i < 6; ++i) {
            // The index counts from 0 and the names from 1: index 3 is WireC4 and index 4 is
            // WireC5. The cables find their colours by these names, so the objects have to be
            // there before a plug is coloured.
            viewMan.addColour(new AM_Colour(&viewMan, AM_Wires::cableColourName(i).c_str(), kColours[i]));
        }
        out1 = output("Wire@1", 10, 10);
        out2 = output("Wire@2", 10, 200);
    }

    // The body of this destructor runs before the base class and its members are destroyed, so the
    // plugs are deleted while the view manager and engine they refer to still exist.
    ~WireRig() { viewMan.deleteControls(); }

    AM_View_WireOut* output(const char* name, float x, float y)
    {
        const float rect[4] = {x, y, 24, 24};
        auto* made = make<AM_View_WireOut>("Wire Out", rect);
        made->setName(name);
        return made;
    }

    AM_View_WireIn* input(const char* source, float x, float y, const char* module = "Mod1")
    {
        const float rect[4] = {x, y, 24, 24};
        auto* made = make<AM_View_WireIn>("Wire In", rect);
        // The source port is connected at once, so the plug is usable without initialised(),
        // though it has no id until then.
        made->connectParameter(AM_View_WireIn::PORT_SOURCE, find(module, source));
        return made;
    }

    // A keeper is an ordinary input plug with its own source and two more ports connected. It can
    // be plugged like the others.
    AM_View_WireIn* keeperFor(const char* source, float x, float y)
    {
        AM_View_WireIn* k = input(source, x, y);
        k->connectParameter(AM_View_WireIn::PORT_SEQUENCE, find("Mod1", "WSeq"));
        k->connectParameter(AM_View_WireIn::PORT_COLOURS, find("Mod1", "Cmap"));
        return k;
    }

    /// The view has been built: every plug hears 74.
    void initialised() { viewMan.broadcast(0, AM_ControlMessage::PREFERENCES, 0, nullptr); }

    static void centre(AM_ViewControl* c, float out[2])
    {
        // Half of the 24 by 24 size that the rig gives its plugs. A plug at (10, 10) has its
        // centre at (22, 22).
        out[0] = c->getBounds()[0] + 12;
        out[1] = c->getBounds()[1] + 12;
    }

    /// Press on from, drag and release at the point (from's centre when to is null).
    void drag(AM_ViewControl* from, const float to[2], int32_t modifiers = 0)
    {
        float at[2];
        centre(from, at);
        from->handlePress(at, modifiers);
        // One drag step goes halfway before the end point, so the cable follows more than one
        // move. From out1 at (22, 22) to (300, 150) the halfway point is (161, 86).
        const float mid[2] = {(at[0] + to[0]) / 2, (at[1] + to[1]) / 2};
        from->handleDrag(mid);
        from->handleDrag(to);
        from->handleRelease(to);
    }
    void drag(AM_ViewControl* from, AM_ViewControl* onto, int32_t modifiers = 0)
    {
        float to[2];
        centre(onto, to);
        drag(from, to, modifiers);
    }

    float valueOf(AM_View_WireIn* plug)
    {
        // Reads the engine and not the plug, so a test can check the stored value and the plug's
        // own state apart from each other.
        return engine.getParameterValue(plug->getPortParameter(0)->index, false);
    }
    // The engine keeps texts by parameter index, so the short name is looked up first.
    std::string text(const char* shortName) { return engine.texts[static_cast<size_t>(find("Mod1", shortName)->index)]; }
    int32_t steps() const { return viewMan.undoHistory.getStepCount(); }
};

// Plugs that a test places have to stay clear of this point, or a release here would land on a
// socket instead of pulling the cable.
const float kEmpty[2] = {300, 150}; // over the top pane only

TEST(WirePlugs, DraggingFromAnOutputPlugsTheInputInOneStep)
{
    WireRig rig;
    AM_View_WireIn* in = rig.input("S1", 200, 100);
    const int32_t before = rig.steps();
    rig.drag(rig.out1, in);
    EXPECT_EQ(rig.valueOf(in), 1.0f);
    EXPECT_EQ(in->getOutput(), rig.out1);
    EXPECT_EQ(in->getColourIndex(), rig.out1->getColourIndex());
    // The result is a position in the overlay list. 0 is the first entry, and a negative number
    // means that the control is not in the list.
    EXPECT_EQ(rig.viewMan.findOverlayPane(in), 0) << "its cable is drawn above every control";
    EXPECT_GT(in->getCablePointCount(), 1);
    ASSERT_EQ(rig.steps(), before + 1);
    // Steps are counted from 0, so the count taken before the drag is the index of the step that
    // the drag added.
    EXPECT_STREQ(rig.viewMan.undoHistory.getStep(before)->getName(), "Change Parameter");
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.valueOf(in), 0.0f);
    EXPECT_FALSE(in->isPlugged());
}

TEST(WirePlugs, ReleasesThatPlugNothingChangeNothing)
{
    WireRig rig;
    AM_View_WireIn* in = rig.input("S1", 200, 100);
    const int32_t before = rig.steps();
    rig.drag(rig.out1, kEmpty);
    // Without a modifier, output onto output does nothing. The same drag with CONTEXT moves the
    // cables of the first output to the second.
    rig.drag(rig.out1, rig.out2);
    rig.drag(rig.out1, rig.out1);
    EXPECT_EQ(rig.valueOf(in), 0.0f);
    EXPECT_EQ(rig.steps(), before);
    EXPECT_LT(rig.viewMan.findOverlayPane(rig.out1), 0) << "the drawn cable is gone after the release";

    // A cable drawn out of an unplugged plug onto another unplugged one plugs neither.
    AM_View_WireIn* other = rig.input("S2", 200, 200);
    rig.drag(in, other);
    EXPECT_FALSE(in->isPlugged());
    EXPECT_FALSE(other->isPlugged());
    EXPECT_LT(rig.viewMan.findOverlayPane(in), 0);

    // A plug without a source parameter takes no press.
    const float rect[4] = {300, 10, 24, 24};
    // Made directly and not through input(), which would connect the source port. The press point
    // (312, 22) is the centre of this plug.
    auto* bare = rig.make<AM_View_WireIn>("Wire In", rect);
    const float at[2] = {312, 22};
    EXPECT_FALSE(bare->mouseDown(at, 0));
    EXPECT_FALSE(bare->mouseDown(at, AM_InputModifier::CONTEXT));
    EXPECT_FALSE(rig.viewMan.isMenuOpen());
}

TEST(WirePlugs, ShiftDragChainsASecondCableAndReplugMovesOrUnplugsAll)
{
    WireRig rig;
    AM_View_WireIn* a = rig.input("S1", 200, 100);
    AM_View_WireIn* b = rig.input("S2", 260, 100);
    rig.drag(rig.out1, a);
    // With SHIFT the drag starts a new cable from a plug that already has one. b receives a's
    // value 1, while a keeps its own.
    rig.drag(a, b, AM_InputModifier::SHIFT);
    EXPECT_EQ(rig.valueOf(a), 1.0f) << "the first cable stays";
    EXPECT_EQ(rig.valueOf(b), 1.0f);
    EXPECT_EQ(b->getOutput(), rig.out1);

    // Re-plug onto the other output: both follow it.
    rig.drag(rig.out1, rig.out2, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.valueOf(a), 2.0f);
    EXPECT_EQ(rig.valueOf(b), 2.0f);
    // Re-plug into empty space: every plug of that output is pulled.
    rig.drag(rig.out2, kEmpty, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.valueOf(a), 0.0f);
    EXPECT_EQ(rig.valueOf(b), 0.0f);
    EXPECT_LT(rig.viewMan.findOverlayPane(a), 0);
}

TEST(WirePlugs, AQuickClickRecoloursAndASlowOneDoesNot)
{
    WireRig rig;
    AM_View_WireIn* in = rig.input("S1", 200, 100);
    rig.drag(rig.out1, in);
    struct Click {
        int64_t heldMs;
        bool recolours;
    };
    for (const Click click : {Click{100, true}, Click{300, false}}) {
        // Read again for each click, because the first one changes the colour and the second has
        // to be compared with the new one.
        const int32_t before = in->getColourIndex();
        float at[2];
        WireRig::centre(in, at);
        AM_Wires::setTestClock(5000);
        in->handlePress(at, 0);
        // The clock is set by hand, so the held time is exact: 100 ms counts as a click and 300 ms
        // does not. The limit lies somewhere between the two.
        AM_Wires::setTestClock(5000 + click.heldMs);
        in->handleRelease(at);
        // Compares whether the colour changed with whether it should have, so one line covers both
        // cases.
        EXPECT_EQ(in->getColourIndex() != before, click.recolours) << click.heldMs;
        EXPECT_EQ(rig.valueOf(in), 1.0f) << "a click on the own socket keeps the cable";
        EXPECT_EQ(in->getColour(AM_View_WireIn::SLOT_WIRE),
                  rig.viewMan.findColour(AM_Wires::cableColourName(in->getColourIndex()).c_str()));
    }
}

// Adds a ready chain to the rig: a is plugged into out1, b hangs from a and c from b, all with the
// value 1, while the keeper stays unplugged at 0. The ids are given out before the first drag,
// because links are stored by id. The drags run from the root outwards, since a plug dragged onto
// an unplugged one gets no cable. The plug the drag starts from is the one that hangs from the
// other.
struct ChainRig : WireRig {
    AM_View_WireIn* keeper = nullptr;
    AM_View_WireIn* a = nullptr;
    AM_View_WireIn* b = nullptr;
    AM_View_WireIn* c = nullptr;

    ChainRig()
    {
        keeper = keeperFor("S6", 340, 260);
        a = input("S1", 150, 100);
        b = input("S2", 200, 100);
        c = input("S3", 250, 100);
        initialised();
        drag(out1, a);
        drag(b, a); // b hangs from a
        drag(c, b); // c hangs from b
    }
};

TEST(WireChains, ChainsAreStoredAndPullingTheMiddlePullsTheRestInOneStep)
{
    ChainRig rig;
    ASSERT_EQ(rig.b->getLink(), rig.a);
    ASSERT_EQ(rig.c->getLink(), rig.b);
    EXPECT_EQ(rig.valueOf(rig.c), 1.0f);
    // Each link is written as the id of the hanging plug, a >, the id it hangs from and a colon.
    // Here b's link to a comes first and c's link to b second.
    const std::string chains =
        std::string(rig.b->getId()) + ">" + rig.a->getId() + ":" + rig.c->getId() + ">" + rig.b->getId() + ":";
    EXPECT_EQ(rig.text("WSeq"), chains);
    EXPECT_EQ(rig.c->getColourIndex(), rig.a->getColourIndex()) << "a chained cable takes its plug's colour";

    const int32_t before = rig.steps();
    float at[2];
    WireRig::centre(rig.b, at);
    // b already has a cable, so a press and drag without modifiers takes hold of that cable, and
    // the release over nothing pulls it.
    rig.b->handlePress(at, 0);
    rig.b->handleDrag(kEmpty);
    rig.b->handleRelease(kEmpty);
    EXPECT_EQ(rig.valueOf(rig.b), 0.0f);
    EXPECT_EQ(rig.valueOf(rig.c), 0.0f);
    EXPECT_EQ(rig.valueOf(rig.a), 1.0f);
    // Both links are gone, so the text is empty. a stays plugged but hangs from no other plug and
    // therefore has no entry.
    EXPECT_EQ(rig.text("WSeq"), "");
    ASSERT_EQ(rig.steps(), before + 1);

    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.valueOf(rig.b), 1.0f);
    EXPECT_EQ(rig.valueOf(rig.c), 1.0f);
    EXPECT_EQ(rig.text("WSeq"), chains);
    // The undo brings back the values and the text, but not the link pointers. The keeper rebuilds
    // those from the text when it ticks.
    AM_ControlRig::tick(rig.keeper);
    EXPECT_EQ(rig.b->getLink(), rig.a) << "the undone text restores the chains on the next tick";
    EXPECT_EQ(rig.c->getLink(), rig.b);
}

TEST(WireChains, APlugMadeAfterTheTableRegistersWhenItIsPlugged)
{
    ChainRig rig;
    AM_View_WireIn* late = rig.input("S4", 300, 100);
    // This plug missed the broadcast in the ChainRig constructor, so it has no id yet and nothing
    // could name it in the chain text.
    EXPECT_STREQ(late->getId(), "");
    rig.drag(late, rig.a); // hangs from a
    EXPECT_EQ(late->getKeeper(), rig.keeper);
    ASSERT_STRNE(late->getId(), "");
    EXPECT_EQ(rig.keeper->findWireInById(late->getId()), late);
    const std::string chain = std::string(late->getId()) + ">" + rig.a->getId() + ":";
    // Searches for the entry instead of comparing the whole text, which also holds the links of b
    // and c.
    EXPECT_NE(rig.text("WSeq").find(chain), std::string::npos) << rig.text("WSeq");
}

TEST(WireChains, TextsFromOutsideRestoreOrClearTheChains)
{
    ChainRig rig;
    const std::string colours = rig.text("Cmap");
    EXPECT_NE(colours.find(std::string(rig.a->getId()) + ">"), std::string::npos) << colours;

    // A patch with no chains clears every link on the next tick.
    const ParamDef* seq = rig.find("Mod1", "WSeq");
    // Goes through the bridge as a change from outside the editor, so no gesture and no undo step
    // is involved.
    rig.bridge.updateParameter(seq->index, "");
    EXPECT_EQ(rig.b->getLink(), rig.a) << "nothing before the tick";
    AM_ControlRig::tick(rig.keeper);
    EXPECT_EQ(rig.b->getLink(), nullptr);
    EXPECT_EQ(rig.c->getLink(), nullptr);

    // Chains and a colour arrive again.
    const std::string text = std::string(rig.b->getId()) + ">" + rig.a->getId() + ":";
    rig.bridge.updateParameter(seq->index, text.c_str());
    // The colour text pairs a plug's id with a colour index. The 4 selects the fifth cable colour,
    // WireC5.
    const std::string map = std::string(rig.a->getId()) + ">4";
    rig.bridge.updateParameter(rig.find("Mod1", "Cmap")->index, map.c_str());
    AM_ControlRig::tick(rig.keeper);
    EXPECT_EQ(rig.b->getLink(), rig.a);
    EXPECT_EQ(rig.a->getColourIndex(), 4);
    EXPECT_EQ(rig.a->getColour(AM_View_WireIn::SLOT_WIRE), rig.viewMan.findColour("WireC5"));
}

TEST(WireChains, IdsFollowTheSourceAndModuleNamesAndCollisionsCountUp)
{
    WireRig rig;
    AM_View_WireIn* keeper = rig.keeperFor("Src", 300, 10);
    AM_View_WireIn* same = rig.input("Src", 300, 60);
    AM_View_WireIn* other = rig.input("Src", 300, 110, "Mod2");
    // The hash needs no broadcast and can be read before the ids exist. The same source name in
    // the other module gives a hash one higher.
    EXPECT_EQ(keeper->sourceHash(), 161468234u);
    EXPECT_EQ(other->sourceHash(), 161468235u);
    rig.initialised();
    EXPECT_STREQ(keeper->getId(), "mgv");
    // This plug has the keeper's hash, so it finds mgv taken and counts up to ngv. The next plug's
    // hash is one higher than the keeper's, which leads to ngv, now taken as well, so it ends at
    // ogv.
    EXPECT_STREQ(same->getId(), "ngv");
    EXPECT_STREQ(other->getId(), "ogv");
    EXPECT_EQ(keeper->findWireInById("ngv"), same);
    EXPECT_EQ(same->getKeeper(), keeper);
}

TEST(WireChains, TheTextsOfTheExampleRoundTrip)
{
    // Source names whose hashes with the module's display name M1 give the
    // ids a0Z, k3P and Xq1; all three plugged into the first output.
    struct Example {
        const char* chains;
        const char* colours;
        int32_t plugs;
    };
    // A null text marks the half that an example leaves out. The first round checks the chains
    // with three plugs, the second the colours with two.
    for (const Example example : {Example{"k3P>a0Z:Xq1>k3P:", nullptr, 3}, Example{nullptr, "a0Z>3:k3P>3", 2}}) {
        WireRig rig;
        const char* names[3] = {"qXs", "aFgb", "e6ZX"};
        for (const char* name : names) {
            rig.engine.addParameter("Mod1", name, name, AM_ParamTypeInteger, 0, 3, 0);
        }
        rig.connect();
        // The keeper is the first plug of the example itself, the one with the id a0Z.
        std::vector<AM_View_WireIn*> plugs = {rig.keeperFor(names[0], 150, 100)};
        for (int32_t i = 1; i < example.plugs; ++i) {
            plugs.push_back(rig.input(names[i], 150.0f + 50 * i, 100));
        }
        rig.initialised();
        const char* ids[3] = {"a0Z", "k3P", "Xq1"};
        for (int32_t i = 0; i < example.plugs; ++i) {
            // Checked before any text is sent: with other ids the texts would name no plug here,
            // and the later failures would hide the cause.
            ASSERT_STREQ(plugs[static_cast<size_t>(i)]->getId(), ids[i]);
            const float one = 1.0f;
            // Plugs the cable from the engine's side without a gesture. The value 1 is the first
            // output.
            rig.bridge.updateParameter(plugs[static_cast<size_t>(i)]->getPortParameter(0)->index, &one);
        }
        if (example.chains) {
            rig.bridge.updateParameter(rig.find("Mod1", "WSeq")->index, example.chains);
        }
        if (example.colours) {
            rig.bridge.updateParameter(rig.find("Mod1", "Cmap")->index, example.colours);
        }
        AM_ControlRig::tick(plugs[0]);
        if (example.chains) {
            // k3P>a0Z hangs the second plug from the first, and Xq1>k3P hangs the third from the
            // second.
            EXPECT_EQ(plugs[1]->getLink(), plugs[0]);
            EXPECT_EQ(plugs[2]->getLink(), plugs[1]);
        } else {
            for (AM_View_WireIn* plug : plugs) {
                EXPECT_EQ(plug->getColourIndex(), 3);
                EXPECT_EQ(plug->getColour(AM_View_WireIn::SLOT_WIRE), rig.viewMan.findColour("WireC4"));
            }
        }
        // A slow click on the last plug stores both texts again.
        float at[2];
        WireRig::centre(plugs.back(), at);
        AM_Wires::setTestClock(5000);
        plugs.back()->handlePress(at, 0);
        // Held for 300 ms, so the colour stays. A quick click would recolour the plug, and the
        // stored colour text could no longer equal the example.
        AM_Wires::setTestClock(5300);
        plugs.back()->handleRelease(at);
        if (example.chains) {
            EXPECT_EQ(rig.text("WSeq"), example.chains);
        } else {
            EXPECT_EQ(rig.text("Cmap"), example.colours);
        }
    }
}

TEST(WireChains, HostileTextsNeitherLoopNorOverrun)
{
    ChainRig rig;
    const ParamDef* seq = rig.find("Mod1", "WSeq");
    // A cycle, a self link, unknown ids and stray separators.
    const std::string a = rig.a->getId();
    const std::string b = rig.b->getId();
    const std::string cyclic = a + ">" + b + ":" + b + ">" + a + ":" + a + ">" + a + ":zz>" + a + ":>::>>";
    rig.bridge.updateParameter(seq->index, cyclic.c_str());
    AM_ControlRig::tick(rig.keeper);
    // One of the two links may survive, since either is valid alone. Only both together would form
    // a ring that a walk along the links never leaves.
    EXPECT_FALSE(rig.a->getLink() == rig.b && rig.b->getLink() == rig.a);
    EXPECT_NE(rig.a->getLink(), rig.a);
    rig.drag(rig.c, rig.b); // stores the links again without recursing forever
    // The text parameter is declared with 2048 characters, and one of them is left for the
    // terminating zero.
    EXPECT_LE(rig.text("WSeq").size(), 2047u);
}

TEST(WireChains, TheOrphanCheckPullsCablesLeftHangingInTheGesturesOneStep)
{
    ChainRig rig;
    AM_View_WireIn* d = rig.keeper; // a plug of the table, unplugged
    // a is pulled behind the editor's back (host automation): b and c hang from nothing.
    const float zero = 0.0f;
    // The change does not pass through a gesture, so it records no step, and b and c keep their
    // value 1 and their links.
    rig.bridge.updateParameter(rig.a->getPortParameter(0)->index, &zero);
    ASSERT_FALSE(rig.a->isPlugged());
    ASSERT_EQ(rig.c->getLink(), rig.b);
    const std::string chains = rig.text("WSeq");

    const int32_t before = rig.steps();
    // The keeper's source goes from 0 to 2. Storing the chains for this new cable is also what
    // finds b and c without a root and pulls them.
    rig.drag(rig.out2, d); // the keeper stores the chains during the gesture
    EXPECT_EQ(rig.valueOf(d), 2.0f);
    EXPECT_EQ(rig.valueOf(rig.b), 0.0f) << "b hangs from a plug that hangs from nothing";
    EXPECT_EQ(rig.valueOf(rig.c), 0.0f);
    EXPECT_EQ(rig.b->getLink(), nullptr);
    EXPECT_EQ(rig.text("WSeq"), "") << "the pulled chains leave the text";
    ASSERT_EQ(rig.steps(), before + 1) << "the new cable and the pulled ones are one step";

    // Undo returns to the moment before the gesture, so b and c hang again as orphans. a is not
    // plugged again, because its pull came through the bridge and belongs to no step.
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.valueOf(d), 0.0f);
    EXPECT_EQ(rig.valueOf(rig.b), 1.0f);
    EXPECT_EQ(rig.valueOf(rig.c), 1.0f);
    EXPECT_EQ(rig.text("WSeq"), chains);
}

TEST(WireChains, TheChainTextStopsAtItsBufferAndSaysSoOnce)
{
    WireRig rig;
    // More than the text can hold: 300 links of 8 characters need 2400, against the 2048 of the
    // parameter.
    constexpr int32_t kChained = 300;
    for (int32_t i = 0; i < kChained; ++i) {
        const std::string name = "P" + std::to_string(i);
        rig.engine.addParameter("Mod1", name.c_str(), name.c_str(), AM_ParamTypeInteger, 0, 3, 0);
    }
    rig.connect();
    rig.keeperFor("S6", 340, 260);
    AM_View_WireIn* root = rig.input("S1", 20, 100);
    std::vector<AM_View_WireIn*> chained;
    for (int32_t i = 0; i < kChained; ++i) {
        // All of these plugs lie on one spot. That does no harm, since each drag presses its own
        // plug directly, and the root they are dropped on lies apart from them.
        chained.push_back(rig.input(("P" + std::to_string(i)).c_str(), 200, 150));
    }
    rig.initialised();
    rig.drag(rig.out1, root);
    AM_LogCapture log;
    for (AM_View_WireIn* plug : chained) {
        rig.drag(plug, root);
        // The link is made even when its entry no longer fits. The limit applies to the stored
        // text and not to the chains in the editor.
        ASSERT_EQ(plug->getLink(), root);
    }
    const std::string text = rig.text("WSeq");
    // An entry is two ids of three characters, a > and a colon, so 255 of them take 2040
    // characters. One more would make 2048 and leave no room for the terminating zero.
    EXPECT_EQ(text.size(), 255u * 8u) << "255 whole chains of eight characters, no piece of one more";
    EXPECT_EQ(text.back(), ':');
    const std::string logged = log.take();
    size_t lines = 0;
    // Counts every occurrence by searching on from one character after the last hit. The message
    // has to appear once, although many of the 300 drags find the text full.
    for (size_t at = logged.find("chain text is full"); at != std::string::npos;
         at = logged.find("chain text is full", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << logged;
}

TEST(WirePlugs, ShortCommandsAndValuesOutsideTheRangePlugNothing)
{
    WireRig rig;
    AM_View_WireIn* in = rig.input("S1", 200, 100);
    const int32_t before = rig.steps();
    // Covers a missing value, an empty one, names cut short before the number, and numbers above
    // the range 0 to 3.
    for (const char* value : {"", "W", "Wire", "Wire@", "Wire@9", "Wire@12", static_cast<const char*>(nullptr)}) {
        in->readLayoutProperty("WireUp!", 0, value);
        EXPECT_EQ(rig.valueOf(in), 0.0f) << (value ? value : "(no value)");
    }
    EXPECT_EQ(rig.steps(), before) << "nothing recorded";
    in->readLayoutProperty("WireUp!", 0, "Wire@2");
    EXPECT_EQ(rig.valueOf(in), 2.0f);

    // An engine value outside 0..3 shows the plug unplugged, logged once.
    AM_LogCapture log;
    // The second 7 and the -3 have to stay silent too: one message covers all values out of range,
    // not one for each value.
    for (const float outside : {7.0f, -3.0f, 7.0f}) {
        // Called on the plug directly, so only the plug sees the value. The engine keeps the 2
        // from the command above.
        in->parameterValueChanged(AM_View_WireIn::PORT_SOURCE, &outside);
        EXPECT_FALSE(in->isPlugged()) << outside;
        EXPECT_LT(rig.viewMan.findOverlayPane(in), 0);
    }
    const std::string logged = log.take();
    EXPECT_NE(logged.find("lies outside 0..3"), std::string::npos) << logged;
    // The second search starts just after the first hit, so it finds something only if the message
    // was logged twice.
    EXPECT_EQ(logged.find("lies outside", logged.find("lies outside") + 1), std::string::npos) << logged;
    const float one = 1.0f;
    in->parameterValueChanged(AM_View_WireIn::PORT_SOURCE, &one);
    EXPECT_EQ(in->getOutput(), rig.out1);
}

TEST(WireMenus, SourceAndStyleItemsCarryTheirCommands)
{
    WireRig rig;
    AM_View_WireIn* in = rig.input("S1", 200, 100);
    float at[2];
    WireRig::centre(in, at);
    ASSERT_TRUE(in->mouseDown(at, AM_InputModifier::CONTEXT));
    const auto table = rig.viewMan.menuTable();
    // Menu entries are numbered from 1 and the table from 0, so the entry is read at source2 - 1.
    // A number that is not positive means that the title was not found.
    const int32_t source2 = rig.viewMan.findMenuEntry("2");
    ASSERT_GT(source2, 0);
    // The tag packs two numbers: the item's value in the upper bits and the command in the lower
    // 16. Source 2 gives 2 * 65536 + 23 = 131095.
    EXPECT_EQ(table[static_cast<size_t>(source2 - 1)].tag, (2 << 16) | 23);
    const int32_t hair = rig.viewMan.findMenuEntry("hair");
    ASSERT_GT(hair, 0);
    EXPECT_EQ(table[static_cast<size_t>(hair - 1)].tag, (53 << 16) | 5);
    const int32_t ghosted = rig.viewMan.findMenuEntry("ghosted");
    EXPECT_EQ(table[static_cast<size_t>(ghosted - 1)].tag, (63 << 16) | 5);

    // The current source again records nothing.
    const int32_t before = rig.steps();
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("0")));
    EXPECT_EQ(rig.steps(), before);
    // Choosing an entry ends the menu's use, so it is opened again before each choice.
    ASSERT_TRUE(in->mouseDown(at, AM_InputModifier::CONTEXT));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("1")));
    EXPECT_EQ(rig.valueOf(in), 1.0f);
    EXPECT_EQ(rig.steps(), before + 1);
    EXPECT_EQ(in->getOutput(), rig.out1);

    // "hair" is stored and every plug rereads it and repaints its cable.
    AM_View_WireIn* other = rig.input("S2", 260, 200);
    rig.drag(rig.out2, other);
    const Point* cable = nullptr;
    int32_t count = 0;
    other->getCablePoints(&cable, &count);
    float box[4];
    AM_Wires::cableBox(cable, count, box);
    // The expected dirty rectangle is the box of the cable with 8 added on every side: x and y
    // move by -8, and width and height grow by 16.
    const std::vector<float> otherDirty = {box[0] - 8, box[1] - 8, box[2] + 16, box[3] + 16};
    // Stored directly and not chosen from the menu, so the later check shows that choosing a
    // weight makes the plugs read the transparency as well.
    rig.viewMan.setPreference("Wire In", "WireTransparency", "x-ray", 1, 1, false);
    // Drops the rectangles that the drag and the setup left behind, so a match below can come only
    // from choosing "hair".
    rig.viewMan.dirtyRects.clear();
    ASSERT_TRUE(in->mouseDown(at, AM_InputModifier::CONTEXT));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("hair")));
    EXPECT_STREQ(rig.viewMan.findPreference("Wire In", "WireWeight", 1), "hair");
    EXPECT_EQ(AM_Wires::getWeight(), AM_Wires::HAIR);
    EXPECT_EQ(AM_Wires::getTransparency(), AM_Wires::X_RAY) << "the plugs reread both preferences";
    EXPECT_NE(std::find(rig.viewMan.dirtyRects.begin(), rig.viewMan.dirtyRects.end(), otherDirty),
              rig.viewMan.dirtyRects.end());
}

TEST(WireMenus, ASourceSelectorTakesItsItemsFromTheModulationMenu)
{
    AM_registerProductOptionLists();
    WireRig rig;
    // The product name ties the rig to the option lists registered above, from which the source
    // items are taken.
    std::snprintf(rig.viewMan.productRecord.pluginName, sizeof rig.viewMan.productRecord.pluginName, "%s",
                  kProductOptionListsProduct);
    rig.engine.addParameter("Mod1", "Sel", "Sel", AM_ParamTypeInteger, 0, 74, 0, 0x10);
    rig.connect();
    AM_View_WireIn* in = rig.input("Sel", 200, 100);
    float at[2];
    WireRig::centre(in, at);
    ASSERT_TRUE(in->mouseDown(at, AM_InputModifier::CONTEXT));
    const auto table = rig.viewMan.menuTable();
    int32_t sourceItems = 0;
    for (const AM_OptionItem& item : AM_modulationMenuItems()) {
        // These two titles are left out of the check. For every other item, the value in the tag
        // has to be the item's own value and not its position in the list.
        if (item.text == "-" || item.text == "default") {
            continue;
        }
        const int32_t found = rig.viewMan.findMenuEntry(item.text.c_str());
        ASSERT_GT(found, 0) << item.text;
        EXPECT_EQ(table[static_cast<size_t>(found - 1)].tag, (item.value << 16) | 23) << item.text;
        ++sourceItems;
    }
    // Guards the loop above, which would also pass if the list were empty or every item were
    // skipped.
    EXPECT_GT(sourceItems, 10);
}

TEST(WireMenus, WideSourcesWithoutAListGiveNoSourceItems)
{
    WireRig rig;
    // The range 0 to 29 is wider than the 0 to 3 of the rig's own sources, which do get numbered
    // items without a list. The style items, such as "slim", have to remain.
    rig.engine.addParameter("Mod1", "Wide", "Wide", AM_ParamTypeInteger, 0, 29, 0);
    rig.connect();
    AM_View_WireIn* in = rig.input("Wide", 200, 100);
    float at[2];
    WireRig::centre(in, at);
    ASSERT_TRUE(in->mouseDown(at, AM_InputModifier::CONTEXT));
    EXPECT_LT(rig.viewMan.findMenuEntry("5"), 0);
    EXPECT_GT(rig.viewMan.findMenuEntry("slim"), 0);
}

TEST(WireMenus, OutputClonesFollowTheirNamesAndModules)
{
    WireRig rig;
    rig.engine.addModule("Lfo", "LFO");
    rig.engine.addParameter("Mod1", "Many", "Many", AM_ParamTypeInteger, 0, 74, 0);
    rig.connect();
    AM_View_WireIn* in = rig.input("Many", 200, 100);
    rig.drag(rig.out1, in);
    ASSERT_TRUE(in->isPlugged());
    // The entry is built by hand and handed to the plug directly, so no menu has to be open.
    const AM_MenuEntry entry{"Create WireSource clones", 0, AM_View_WireIn::MENU_CREATE_CLONES};
    const float at[2] = {0, 0};
    in->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 1, entry);
    int32_t plugs = 0;
    // The range 0 to 74 includes both ends, which makes 75 names from Wire@0 to Wire@74.
    for (int32_t v = 0; v <= 74; ++v) {
        const std::string name = "Wire@" + std::to_string(v);
        plugs += AM_GuiObject::findChildByName(rig.top, name.c_str()) != nullptr;
    }
    EXPECT_EQ(plugs, 75) << "one per value, the two that existed kept";

    // A clone reassigned to another module takes its name.
    const float rect[4] = {100, 300, 24, 24};
    AM_ViewControl* proto = rig.output("Wire@Osc", 100, 250);
    AM_ViewControl* copy = proto->clone(0, 50, false, nullptr);
    ASSERT_NE(copy, nullptr);
    (void)rect;
    // The module Lfo was added last, so its index is the number of modules less one. The name then
    // uses its display name, LFO.
    copy->reassignPort(static_cast<int32_t>(rig.engine.modules.size()) - 1, false);
    EXPECT_STREQ(copy->getName(), "Wire@LFO");
}

TEST(WireLifetimes, PlugsDeletedInAnyOrderLeaveNoDanglingFields)
{
    // All 24 orders of the keeper and a chain of three.
    std::array<int32_t, 4> order = {0, 1, 2, 3};
    do {
        ChainRig rig;
        AM_View_WireIn* plugs[4] = {rig.keeper, rig.a, rig.b, rig.c};
        for (const int32_t index : order) {
            AM_View_WireIn* gone = plugs[index];
            // Taken out of the tree before it is deleted, so that neither the tree nor the rig's
            // destructor reaches it again.
            gone->removeFromTree();
            delete gone;
            // Cleared so that the loop below visits only plugs that still exist.
            plugs[index] = nullptr;
            for (AM_View_WireIn* left : plugs) {
                if (left) {
                    // Touches its link, keeper and table: freed memory shows under ASan.
                    left->updateCable(true);
                    // The keeper may be among the deleted plugs. The ones left then have to report
                    // none, and there is no table to store into.
                    if (left->getKeeper()) {
                        left->getKeeper()->storeCableLinks(left);
                        left->getKeeper()->restoreCables();
                    }
                    EXPECT_NE(AM_View_WireIn::lastSourceMenuPlug(&rig.viewMan), gone);
                }
            }
        }
        // This gesture pulls every input of out1, but all four are deleted by now, so it has to
        // find none of them.
        rig.drag(rig.out1, kEmpty, AM_InputModifier::CONTEXT);
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace
