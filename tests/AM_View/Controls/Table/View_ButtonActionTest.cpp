// Button actions: the page actions' keys, binding by "control->action",
// keys that follow a renamed provider, controls without a provider, and a
// button that outlives the table it was bound to.

#include "AM_View/Controls/Table/AM_TestTable.h"
#include "AM_View/Controls/Table/View_ButtonAction.h"
#include "AM_View/Controls/Table/View_ButtonActionClient.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Binds buttons to page actions that live tables publish, and checks which table reacts. Each test
// builds an ActionRig, whose connected view manager holds one root pane, and adds tables under it
// that share the rig's 35 rows. Actions are reached through the view manager, by listing or
// binding, or straight from a table. The page number, the key or the bound count then shows the
// effect.
struct ActionRig : AM_EditorRig {
    AM_TestTableRows rows;
    AM_ViewControl* root = nullptr;

    ActionRig()
    {
        connect();
        const float whole[4] = {0, 0, 800, 600};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        rows.reset(35);
    }
    AM_TestTable* table(const char* name)
    {
        const float rect[4] = {0, 0, 10, 10};
        auto* made = new AM_TestTable(&viewMan, rect, &rows);
        made->setName(name);
        // The name is already set here, so the new actions' keys begin with it; a later rename
        // reaches the keys only at their next refresh.
        made->createPageActions();
        root->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        return made;
    }
    // Listing through the client also refreshes the keys: after a rename it returns the new ones,
    // while a key read straight from an action is still the old one.
    std::vector<std::string> keys()
    {
        std::vector<std::string> out;
        for (View_ButtonAction* action : View_ButtonActionClient::listAvailableActions(&viewMan)) {
            out.push_back(action->getKey());
        }
        return out;
    }
};

TEST(ButtonAction, PageActionsAreKeyedByTheTableAndFollowARename)
{
    ActionRig rig;
    AM_TestTable* table = rig.table("T1");
    table->createPageActions(); // a second call adds nothing
    ASSERT_EQ(table->getNumActions(), 2);
    std::vector<View_ButtonAction*> actions;
    table->getButtonActionProvider()->appendActions(actions);
    EXPECT_EQ(actions[0]->getKey(), "T1:next Page");
    EXPECT_EQ(actions[1]->getKey(), "T1:previous Page");

    table->setName("T2");
    // This check has to come before rig.keys(), whose listing would refresh the key.
    EXPECT_EQ(actions[0]->getKey(), "T1:next Page") << "the key changes only at the next setText";
    EXPECT_EQ(rig.keys(), (std::vector<std::string>{"T2:next Page", "T2:previous Page"}));
}

TEST(ButtonAction, ABindingPicksTheNamedControlsActionAndTurnsThePage)
{
    ActionRig rig;
    // Both tables offer a "next Page" action, so only the control name in the binding can tell
    // them apart.
    AM_TestTable* first = rig.table("T1");
    AM_TestTable* second = rig.table("T2");
    const float knobRect[4] = {0, 0, 20, 20};
    auto* knob = AM_TestKnob::create(&rig.viewMan, knobRect);
    knob->setName("Knob");
    rig.root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);

    View_ButtonActionClient button;
    EXPECT_EQ(button.bindActions(&rig.viewMan, "Knob->next Page"), 0) << "a control without a provider binds nothing";
    EXPECT_EQ(button.bindActions(&rig.viewMan, "Nobody->next Page"), 0);
    EXPECT_EQ(button.bindActions(&rig.viewMan, "T2 next Page"), 0);
    ASSERT_EQ(button.bindActions(&rig.viewMan, "T2->next Page"), 1);

    EXPECT_EQ(button.performActions(), 1);
    EXPECT_EQ(second->getPage(), 1) << "35 rows in 15 per page: page 1 exists";
    EXPECT_EQ(first->getPage(), 0);
    button.performActions();
    // Pages count from 0: rows 0 to 14, 15 to 29 and 30 to 34, so page 2 is the last.
    EXPECT_EQ(second->getPage(), 2);
    button.performActions();
    EXPECT_EQ(second->getPage(), 2) << "held to the last page";
}

// A deleted table used to leave the button's action pointing at freed
// memory (run under ASan).
TEST(ButtonAction, AButtonOutlivesTheTableItWasBoundTo)
{
    ActionRig rig;
    AM_TestTable* table = rig.table("T1");
    View_ButtonActionClient button;
    ASSERT_EQ(button.bindActions(&rig.viewMan, "T1->previous Page"), 1);
    std::vector<View_ButtonAction*> actions;
    table->appendActions(actions);
    EXPECT_TRUE(button.isBound(actions[1]));
    EXPECT_FALSE(button.isBound(actions[0]));

    table->removeFromTree();
    delete table;
    // The vector still holds pointers to the deleted table's actions, so from here on only the
    // button is asked.
    EXPECT_EQ(button.performActions(), 0);
    EXPECT_EQ(button.getNumBound(), 0);
}

} // namespace
