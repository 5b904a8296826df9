// The matrix access over fake slots (assignments of a source and of a
// destination, source names, the reset of one destination), the knob's and
// the slider's "remove modulation" menu as one undo step, the client list's
// bound, and the control hooks an assigner asks (selector, destination,
// sub-list selectors).

#include "AM_View/Controls/Modulation/AM_ModulationRig.h"

#include "AM_View/AM_ModSources.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Modulation/AM_ModMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Values placed in the fake slots are read back as assignments, by source and by destination, and
// then changed through the menus and hooks of real controls. Destinations inside an assignment
// count from 0, while menu titles count from 1. A destination value of 0 means unassigned. The
// later tests cover the link between an assigner and its clients, whether a control takes a
// source, and which knobs announce one when pressed.
TEST(ModMatrix, AssignmentsOfASourceAndOfADestination)
{
    AM_ModulationRig rig;
    // A module named like a slot but without "Dest1" is no slot.
    rig.engine.addModule("MM5");
    rig.engine.addParameter("MM5", "Source", "Source", AM_ParamTypeInteger, 0, 5, 0);
    rig.engine.addParameter("MM5", "Via", "Via", AM_ParamTypeInteger, 0, 5, 0);
    rig.engine.addParameter("MM5", "Dest2", "Dest2", AM_ParamTypeInteger, -1, 1000, 0);
    rig.connectAll();
    const int32_t cut = rig.index("Osc", "Cut");
    rig.set("MM1", "Source", 1);
    rig.set("MM1", "Dest1", static_cast<float>(cut));
    rig.set("MM1", "Dest2", 0);
    rig.set("MM3", "Source", 2);
    rig.set("MM3", "Dest2", static_cast<float>(cut));
    // MM5 gets values that would match both queries below, so treating it as a slot would add an
    // entry to each result.
    rig.set("MM5", "Source", 1);
    rig.set("MM5", "Dest2", static_cast<float>(cut));

    const std::vector<ModMatrixSlot>& slots = listModMatrixSlots(rig.bridge).slots;
    ASSERT_EQ(slots.size(), 4u) << "MM5 has no Dest1";
    const std::vector<ModAssignment> ofSource = listAssignmentsOfSource(slots, 1);
    ASSERT_EQ(ofSource.size(), 1u) << "Dest2 0 is unassigned";
    EXPECT_EQ(ofSource[0].slot.moduleName, "MM1");
    EXPECT_EQ(ofSource[0].destination, 0);
    EXPECT_EQ(ofSource[0].parameter->index, cut);
    EXPECT_STREQ(ofSource[0].module->shortName, "Osc");

    const std::vector<ModAssignment> ofDestination = listAssignmentsOfDestination(slots, cut);
    ASSERT_EQ(ofDestination.size(), 2u);
    // The two texts join different fields. "MM1:1" ends in source number 1, while "MM3:1" ends in
    // destination position 1, which is Dest2.
    EXPECT_EQ(ofDestination[0].slot.moduleName + ":" + std::to_string(ofDestination[0].source), "MM1:1");
    EXPECT_EQ(ofDestination[1].slot.moduleName + ":" + std::to_string(ofDestination[1].destination), "MM3:1");

    EXPECT_EQ(modSourceName(rig.bridge, 3), "Env1");
    EXPECT_EQ(modSourceName(rig.bridge, 5), "5") << "the bridge's text of an unnamed value";
    EXPECT_EQ(modSourceName(rig.bridge, 6), "") << "beyond the table";
    EXPECT_EQ(AM_ModSources::find(rig.bridge, "LFO2"), 2);
    // An unknown name gives -1 here, whereas the assigner's resolveSourceNumber() turns it into 0.
    EXPECT_EQ(AM_ModSources::find(rig.bridge, "nothing"), -1);
}

TEST(ModMatrix, KnobAndSliderMenusRemoveOneDestinationAsOneUndoStep)
{
    AM_ModulationRig rig;
    rig.connectAll();
    const int32_t cut = rig.index("Osc", "Cut");
    auto* knob = rig.bound<AM_View_Knob>("Knob", "Osc", "Cut");
    auto* slider = rig.bound<AM_View_Slider>("Slider", "Osc", "Cut");
    auto* other = rig.bound<AM_View_Knob>("Knob", "Osc", "Res");
    rig.set("MM2", "Source", 3);
    rig.set("MM2", "Dest2", static_cast<float>(cut));
    rig.set("MM2", "Depth2", 40);
    // The shaping parameters default to 1, so 7 makes their reset visible.
    for (const char* base : {"Qntze2", "Curve2", "Rect2", "SH2", "Slew2"}) {
        rig.set("MM2", base, 7);
    }
    const std::vector<std::string> before = {"MM2.Dest2=" + std::to_string(cut), "MM2.Depth2=40"};

    EXPECT_EQ(other->MC_createMenu(other->getPortParameter(0)), nullptr) << "no destination, no menu";
    EXPECT_EQ(knob->MC_createMenu(nullptr), nullptr);
    // Knob and slider are bound to the same parameter and must offer the same menu. The casts give
    // the braced list one common element type.
    for (AM_View_ModClient* client : {static_cast<AM_View_ModClient*>(knob), static_cast<AM_View_ModClient*>(slider)}) {
        std::unique_ptr<AM_Menu::Menu> menu = client->MC_createMenu(client->getPortParameter(0));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->items.size(), 1u);
        // The items are held by their base type, so the cast also checks the kind: a submenu at
        // the top, an action inside it.
        auto* remove = dynamic_cast<AM_Menu::Menu*>(menu->items[0].get());
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->title, "remove modulation");
        ASSERT_EQ(remove->items.size(), 1u);
        auto* action = dynamic_cast<AM_Menu::Action*>(remove->items[0].get());
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->title, "Env1 (MM2:2)");
    }

    // The menu owns its actions, so it has to stay alive until the callback has run.
    std::unique_ptr<AM_Menu::Menu> menu = slider->MC_createMenu(slider->getPortParameter(0));
    auto* action = dynamic_cast<AM_Menu::Action*>(dynamic_cast<AM_Menu::Menu*>(menu->items[0].get())->items[0].get());
    rig.bridge.calls.clear();
    action->callback();
    // The destination goes first, then its depth, then the shaping parameters, which return to
    // their default of 1 and not to 0. MM2's Source stays, since only this destination is removed.
    EXPECT_EQ(rig.writes(), (std::vector<std::string>{"MM2.Dest2=0", "MM2.Depth2=0", "MM2.Qntze2=1", "MM2.Curve2=1",
                                                      "MM2.Rect2=1", "MM2.SH2=1", "MM2.Slew2=1"}));
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    // The step itself is one record and its six children are the others.
    EXPECT_EQ(rig.recordsOfStep(0), 7);
    EXPECT_EQ(rig.stepName(0), "Change Parameter");
    EXPECT_EQ(knob->MC_createMenu(knob->getPortParameter(0)), nullptr) << "nothing left to remove";

    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.value("MM2", "Dest2"), static_cast<float>(cut));
    EXPECT_EQ(rig.value("MM2", "Depth2"), 40.0f);
    EXPECT_EQ(rig.value("MM2", "Slew2"), 7.0f);
    EXPECT_NE(knob->MC_createMenu(knob->getPortParameter(0)), nullptr);
}

// An assigner lists at most 100 clients. The bound affects only the list, as the last knob still
// receives its depth record and its assigner.
TEST(ModMatrix, TheHundredFirstClientIsAssignedButNotListed)
{
    AM_ModulationRig rig;
    for (int32_t i = 0; i < 101; ++i) {
        const std::string name = "P" + std::to_string(i);
        rig.engine.addParameter("Osc", name.c_str(), name.c_str(), AM_ParamTypeReal, 0, 1, 0, AM_ParamFlagsKnob);
    }
    rig.connectAll();
    AM_View_ModAssigner* assigner = rig.assigner("LFO1");
    const ParamDef* depth = rig.find("MM1", "Depth1");
    std::vector<AM_View_Knob*> knobs;
    for (int32_t i = 0; i < 101; ++i) {
        knobs.push_back(rig.bound<AM_View_Knob>("Knob", "Osc", ("P" + std::to_string(i)).c_str()));
    }
    // The message is sent to each knob directly, because four slots with two destinations could
    // assign only eight of the 101. All the knobs share one depth record, which is enough to
    // register them.
    for (AM_View_Knob* knob : knobs) {
        knob->handleMessage(assigner, AM_ControlMessage::MOD_ASSIGNMENT, knob->getPortParameter(0)->index,
                            const_cast<ParamDef*>(depth));
    }
    EXPECT_EQ(assigner->getClients().size(), 100u);
    EXPECT_EQ(knobs.back()->getModRecord(), depth);
    EXPECT_EQ(knobs.back()->getModAssigner(), assigner);
    // The client left out is the last to arrive, so earlier entries are not pushed out.
    EXPECT_EQ(std::count(assigner->getClients().begin(), assigner->getClients().end(), knobs.back()), 0);

    // A client that goes leaves the list at once.
    delete knobs.front();
    EXPECT_EQ(assigner->getClients().size(), 99u);
    EXPECT_EQ(std::count(assigner->getClients().begin(), assigner->getClients().end(), knobs.front()), 0);
}

// The three controls cover the possible answers: a selector takes a source, a sub-list selector
// takes nothing, and a plain parameter is a matrix destination.
TEST(ModMatrix, ControlsAnswerWhetherTheyTakeASource)
{
    AM_ModulationRig rig;
    rig.connectAll();
    auto* selector = rig.bound<AM_View_KnobInt>("Rotary Switch", "Osc", "ModSrc");
    auto* subList = rig.bound<AM_View_KnobInt>("Rotary Switch", "Osc", "VCA");
    auto* destination = rig.bound<AM_View_Knob>("Knob", "Osc", "Cut");
    struct Case {
        AM_ViewControl* control;
        bool source;
        bool dest;
    };
    for (const Case& c : {Case{selector, true, false}, Case{subList, false, false}, Case{destination, false, true}}) {
        // Starts at -1 so that the 3 checked below must have come from the call. The number is
        // filled in even when the control refuses the source.
        int32_t number = -1;
        EXPECT_EQ(c.control->acceptsModSource("Env1", &number), c.source) << c.control->getName();
        EXPECT_EQ(number, 3) << "resolved from the name";
        EXPECT_EQ(c.control->acceptsModDestination("Env1", &number), c.dest) << c.control->getName();
    }
    // A per-source mask without the source's bit refuses it.
    ParamDef* masked = rig.bridge.editableRecord(rig.index("Osc", "ModSrc"));
    masked->maskSet = 1;
    std::memset(masked->allowedSourceMask, 0, sizeof masked->allowedSourceMask);
    // Bit n of the mask stands for source n. Only bit 2 is set, so LFO2 is accepted and Env1,
    // number 3, is refused.
    masked->allowedSourceMask[0] = 1u << 2;
    int32_t env1 = 3;
    int32_t lfo2 = 2;
    EXPECT_FALSE(selector->acceptsModSource("", &env1));
    EXPECT_TRUE(selector->acceptsModSource("", &lfo2));

    rig.bridge.calls.clear();
    EXPECT_TRUE(selector->applyModSource("", &lfo2));
    EXPECT_FALSE(subList->applyModSource("", &lfo2));
    // The single entry also proves that the refused call on the sub-list selector wrote nothing.
    EXPECT_EQ(rig.writes(), (std::vector<std::string>{"Osc.ModSrc=2"}));
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(rig.stepName(0), "Change Parameter");
    EXPECT_EQ(destination->getModDestination("nothing", nullptr), destination->getPortParameter(0))
        << "an unresolved source: any destination";
}

TEST(ModMatrix, AKnobAnnouncesTheSourceOfASlotModuleOnly)
{
    AM_ModulationRig rig;
    // Named like a slot but not one: "MM" must be followed by digits only.
    rig.engine.addModule("MMix", "Mixer");
    // Its Source defaults to 2, so if the module were taken for a slot there would be a source to
    // announce.
    rig.engine.addParameter("MMix", "Source", "Source", AM_ParamTypeInteger, 0, 5, 2);
    rig.engine.addParameter("MMix", "Amt", "Amount", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob);
    rig.connectAll();
    rig.set("MM1", "Source", 2);
    // Counts over the whole life of the rig, so the final 1 comes from the slot's knob alone,
    // given the 0 before it.
    auto announced = [&] {
        return std::count_if(rig.viewMan.broadcastCalls.begin(), rig.viewMan.broadcastCalls.end(),
                             [](const AM_FakeViewMan::BroadcastCall& c) {
                                 return c.type == AM_ControlMessage::MOD_ASSIGNMENT;
                             });
    };
    const float rect[4] = {0, 0, 48, 48};
    const float press[2] = {24, 40};
    auto* mixer = rig.bound<AM_View_Knob>("Knob", "MMix", "Amt", rect);
    mixer->handlePress(press, 0);
    mixer->handleRelease(press);
    EXPECT_EQ(announced(), 0);
    // Shares the mixer knob's rectangle without harm, because the press and release handlers are
    // called on the control itself.
    auto* slot = rig.bound<AM_View_Knob>("Knob", "MM1", "Depth1", rect);
    slot->handlePress(press, 0);
    slot->handleRelease(press);
    EXPECT_EQ(announced(), 1);
}

} // namespace
