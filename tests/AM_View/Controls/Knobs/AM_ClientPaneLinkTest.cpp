// The client-pane link: the highest common page, attaching and detaching,
// the ninth pane, the slots a script's lines fill, the lines written, and a
// linked pane deleted in the skin editor.

#include "AM_View/Controls/Knobs/AM_ClientPaneLink.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/support/AM_FakeViewMan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// What a slider does with its link: message 38 (a control goes away) lets
// go of the pane.
class LinkOwner : public AM_View_Pane {
public:
    using AM_View_Pane::AM_View_Pane;
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::FORGET_CONTROL) {
            link.forget(dynamic_cast<AM_ViewControl*>(sender));
        }
        AM_View_Pane::handleMessage(sender, type, value, data);
    }
    ClientPaneLink link;
};

struct LinkRig {
    AM_FakeViewMan viewMan;
    LinkOwner* root = nullptr;

    LinkRig()
    {
        const float rect[4] = {0, 0, 400, 300};
        root = new LinkOwner(&viewMan, rect);
        viewMan.addTopControl(root, nullptr);
    }

    AM_View_Pane* pane(int layers, const char* paneName)
    {
        const float rect[4] = {0, 0, 100, 100};
        auto* made = new AM_View_Pane(&viewMan, rect);
        root->addChildControl(made, ALL, false);
        made->setName(paneName);
        for (int i = 1; i < layers; ++i) {
            made->createLayer();
        }
        return made;
    }
};

TEST(ClientPaneLink, MaxPageFollowsTheSmallestPane)
{
    LinkRig rig;
    ClientPaneLink link;
    AM_View_Pane* four = rig.pane(4, "four");
    AM_View_Pane* six = rig.pane(6, "six");
    EXPECT_TRUE(link.attach(four, -1));
    EXPECT_TRUE(link.attach(six, -1));
    EXPECT_EQ(link.maxPage, 3);
    link.currentPage = 3;
    link.apply();
    AM_View_Pane* two = rig.pane(2, "two");
    EXPECT_TRUE(link.attach(two, -1));
    EXPECT_EQ(link.maxPage, 1);
    EXPECT_EQ(link.currentPage, 1);
    for (AM_View_Pane* p : {four, six, two}) {
        EXPECT_EQ(p->getCurrentLayer(), 1) << p->getName();
    }
    // Attaching a linked pane detaches it.
    EXPECT_TRUE(link.attach(two, -1));
    EXPECT_EQ(link.maxPage, 3);
    EXPECT_TRUE(link.attach(nullptr, -1));
    EXPECT_EQ(link.maxPage, 0);
}

TEST(ClientPaneLink, NinthPaneIsRefused)
{
    LinkRig rig;
    ClientPaneLink link;
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(link.attach(rig.pane(3, ("p" + std::to_string(i)).c_str()), -1));
    }
    AM_View_Pane* ninth = rig.pane(2, "ninth");
    EXPECT_FALSE(link.attach(ninth, -1));
    EXPECT_EQ(link.maxPage, 2);
    for (AM_View_Pane* p : link.panes) {
        EXPECT_NE(p, ninth);
    }
}

TEST(ClientPaneLink, ScriptSlotsAndLines)
{
    LinkRig rig;
    ClientPaneLink link;
    AM_View_Pane* a = rig.pane(5, "A");
    AM_View_Pane* b = rig.pane(2, "B");
    AM_View_Pane* c = rig.pane(3, "C'3");  // a quote would end the value: written as its own line writes it
    // As the slider's reader: id 0 goes through the search, ids 1 and 2 straight in.
    EXPECT_TRUE(link.attach(a, 0));
    EXPECT_FALSE(link.attach(b, 1));
    EXPECT_FALSE(link.attach(c, 2));
    EXPECT_EQ(link.panes[1], b);
    EXPECT_EQ(link.panes[2], c);
    EXPECT_EQ(link.maxPage, 4);

    link.panes[1] = nullptr;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    link.writeLayout(file, "Tabs");
    link.writeLayout(nullptr, "Tabs");
    std::fclose(file);
    EXPECT_EQ(std::string(text, size), "\nPROPERTY control='Tabs' name='clientpane' id='0' value='A'"
                                       "\nPROPERTY control='Tabs' name='clientpane' id='2' value='C_3'");
    std::free(text);
}

// A pane deleted in the skin editor announced itself with message 38, but
// the link kept pointing at it.
TEST(ClientPaneLink, DeletedPaneLeavesItsSlot)
{
    LinkRig rig;
    AM_View_Pane* keep = rig.pane(4, "keep");
    AM_View_Pane* doomed = rig.pane(2, "doomed");
    rig.root->link.attach(keep, -1);
    rig.root->link.attach(doomed, -1);
    ASSERT_EQ(rig.root->link.maxPage, 1);
    doomed->setDisposed(true, false);
    doomed->removeFromTree();
    delete doomed;
    EXPECT_EQ(rig.root->link.panes[1], nullptr);
    EXPECT_EQ(rig.root->link.maxPage, 3);
}

} // namespace
