// The pad's context menu: the "Enable XY<n>" entries first, then the menu
// the engine describes in its "ContextMenu" block, crafted here entry by
// entry, hostile blocks included (texts without a zero, more closes than
// open submenus, deep nesting, too many entries, a block below one entry);
// and the 4-byte command word a chosen entry sends through "Command".

#include "AM_MultiXYRig.h"

#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using P = AM_View_MultiXY;

// Puts the low byte first, so 0x00010005 becomes 05 00 01 00. Appending char by char keeps the
// zero bytes, where building from a C string would stop at the first one.
std::string bytesOf(uint32_t word)
{
    std::string out;
    for (int32_t b = 0; b < 4; ++b) {
        out += static_cast<char>(word >> (8 * b));
    }
    return out;
}

// How deep the first submenu chain of a menu goes.
int32_t depthOf(const AM_Menu::Menu& menu)
{
    // Follows the first submenu found at each level and ignores its later siblings, which is
    // enough for a menu that is a single chain. S1[S2[]] gives 2, and a menu without submenus
    // gives 0.
    for (const auto& item : menu.items) {
        if (const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get())) {
            return 1 + depthOf(*sub);
        }
    }
    return 0;
}

// In the expected texts, brackets hold a submenu's entries and "-" stands for a separator. The
// last number given to sub, action or separator is its close count: how many open submenus end
// after that entry.
TEST(MultiXYMenu, CraftedBlocksBuildTheirMenus)
{
    // An entry is 32 bytes, a 4-byte word and 28 bytes of text, so this text leaves no room for a
    // closing zero.
    const std::string full(28, 'x');
    struct Case {
        const char* what;
        MenuBlock block;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"close count 1 after a submenu entry returns to the parent",
         MenuBlock().action("A", 1).sub("Sub").action("B", 2, 1).action("C", 3).end(), "A,Sub[B],C"},
        {"a submenu entry's own close count closes it at once",
         MenuBlock().sub("Empty", 1).action("A", 1).end(), "Empty[],A"},
        {"0x8000 ends the list though entries follow",
         MenuBlock().action("A", 1).end().action("B", 2).sub("S").action("C", 3), "A"},
        {"separators, their texts unused, their close counts applied",
         MenuBlock().action("A", 1).separator().sub("Sub").action("X", 2).separator(1).action("Y", 3).end(),
         "A,-,Sub[X,-],Y"},
        {"nested submenus close one level at a time",
         MenuBlock().sub("One").sub("Two").action("A", 1, 1).action("B", 2, 1).action("C", 3).end(),
         "One[Two[A],B],C"},
        {"a text filling all 28 bytes is cut at 27 characters",
         MenuBlock().action(full, 1).sub(full, 1).end(), std::string(27, 'x') + "," + std::string(27, 'x') + "[]"},
        {"more closes than open submenus stop at the top menu (9 closes, 2 open)",
         MenuBlock().sub("S1").sub("S2").action("A", 1, 7).action("B", 2, 2).action("C", 3).end(),
         "S1[S2[A]],B,C"},
        {"engine texts are titles as they are", MenuBlock().action("@/x", 1).action("-", 2).action("+Sub", 3).end(),
         "@/x,-,+Sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The menu parameter is made exactly as large as the block. A smaller one would cut off
        // trailing entries and change the expected menu.
        AM_MultiXYRig rig(c.block.bytes.size());
        AM_View_MultiXY* pad = rig.pad();
        rig.bindMenu(pad);
        rig.setBytes(rig.menu, c.block.bytes);
        EXPECT_EQ(rig.contextMenu(pad), c.expected);
        EXPECT_FALSE(rig.pressKept) << "a shown menu ends the press";
        EXPECT_EQ(rig.viewMan.menuRuns.size(), 1u);
    }
}

TEST(MultiXYMenu, OnlyWholeEntriesOfTheParametersSizeAreRead)
{
    // There is no end entry here, so the parameter's size alone stops the walk. The two entries
    // take 64 bytes: a maximum of 63 holds one whole entry, and 31 holds none.
    const MenuBlock block = MenuBlock().action("A", 1).action("B", 2);
    struct Case {
        size_t maximum;
        std::string expected;
    };
    // The engine's bytes beyond the maximum are never part of the menu;
    // below one entry nothing is walked.
    const Case cases[] = {{64, "A,B"}, {63, "A"}, {32, "A"}, {31, ""}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        AM_MultiXYRig rig(c.maximum);
        AM_View_MultiXY* pad = rig.pad();
        rig.bindMenu(pad);
        rig.setBytes(rig.menu, block.bytes);
        EXPECT_EQ(rig.contextMenu(pad), c.expected);
    }
}

// In the menu text "*" marks a ticked entry and "#" an unticked one. Handle 2 is left out for want
// of a State port, and handle 3 because it has no X or Y, even though its State is bound.
TEST(MultiXYMenu, EnableEntriesComeFirstTickedByStateAndToggleIt)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    pad->allowDisable = true;
    rig.bindHandles(pad, {0, 1}, true);
    rig.bindHandles(pad, {2});                             // no State port: not offered
    rig.bind(pad, P::statePort(3), rig.state[3]);          // no X or Y: absent
    rig.bindMenu(pad);
    rig.setBytes(rig.menu, MenuBlock().action("Reset", 1).end().bytes);
    rig.value(rig.state[1]) = 0;
    EXPECT_EQ(rig.contextMenu(pad), "*Enable XY1,#Enable XY2,Reset");

    // Choosing writes the opposite state, here 1 to 0. The menu has to be built again before the
    // tick shows the change.
    ASSERT_TRUE(rig.choose("Enable XY1"));
    EXPECT_EQ(rig.value(rig.state[0]), 0.0f);
    EXPECT_EQ(rig.contextMenu(pad), "#Enable XY1,#Enable XY2,Reset");
    ASSERT_TRUE(rig.choose("Enable XY2"));
    EXPECT_EQ(rig.value(rig.state[1]), 1.0f);

    // An entry whose State port was unbound after the menu was built sends nothing.
    rig.contextMenu(pad);
    // The menu still holds the entry, so choose finds it and returns true; the port has to be
    // looked at again when the entry is chosen, not just when the menu is built.
    pad->connectParameter(P::statePort(0), nullptr);
    // The earlier toggle has already sent an update for this State, so the count is compared with
    // its value here and not with zero.
    const size_t before = rig.updatesOf(rig.state[0]).size();
    ASSERT_TRUE(rig.choose("Enable XY1"));
    EXPECT_EQ(rig.updatesOf(rig.state[0]).size(), before);

    pad->allowDisable = false;
    EXPECT_EQ(rig.contextMenu(pad), "Reset") << "no enable entries without Allow Disable";
}

TEST(MultiXYMenu, ANotBoundMenuPortGivesAnEmptyMenuThatIsStillShown)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    // No State ports are bound, so the two handles add no enable entries either and the menu stays
    // empty.
    rig.bindHandles(pad, {0, 1});
    EXPECT_EQ(rig.contextMenu(pad), "");
    EXPECT_EQ(rig.viewMan.menuRuns.size(), 1u);
}

// The word also carries the close count that the walker uses, and it is sent unchanged, those bits
// included. 0x00000005 travels as 05 00 00 00. The entry sits in a submenu, so the lookup has to
// reach below the top level.
TEST(MultiXYMenu, AChosenEntrySendsItsWholeCommandWordAsFourBytes)
{
    const uint32_t words[] = {0x00000005u, 0x00010005u | (1u << AM_MultiXYMenu::CLOSE_SHIFT), 0xABCD1142u};
    for (const uint32_t word : words) {
        SCOPED_TRACE(word);
        AM_MultiXYRig rig;
        AM_View_MultiXY* pad = rig.pad();
        rig.bindMenu(pad);
        rig.setBytes(rig.menu, MenuBlock().sub("Sub").entry(word, "Go").end().bytes);
        rig.contextMenu(pad);
        ASSERT_TRUE(rig.choose("Go"));
        const std::vector<AM_FakeBridge::Call> sent = rig.updatesOf(rig.command);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].text, bytesOf(word)) << "zero bytes inside the word travel too";
    }
}

TEST(MultiXYMenu, ACommandPortThatIsNoFourByteBlockSendsNothing)
{
    // One size above four bytes, one below and an empty block: the size has to be exactly four for
    // the word to be sent.
    for (const size_t commandBytes : {size_t{8}, size_t{3}, size_t{0}}) {
        SCOPED_TRACE(commandBytes);
        AM_MultiXYRig rig(32 * 4, commandBytes);
        AM_View_MultiXY* pad = rig.pad();
        rig.bindMenu(pad);
        rig.setBytes(rig.menu, MenuBlock().action("Go", 7).end().bytes);
        rig.contextMenu(pad);
        // Capturing starts after the menu is built, so the message found must come from choosing
        // the entry.
        AM_LogCapture log;
        ASSERT_TRUE(rig.choose("Go"));
        EXPECT_TRUE(rig.updatesOf(rig.command).empty());
        EXPECT_NE(log.take().find("sends nothing"), std::string::npos);
    }
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    // Binds just the menu port, as bindMenu would connect Command too.
    rig.bind(pad, P::PORT_CONTEXT_MENU, rig.menu);
    rig.setBytes(rig.menu, MenuBlock().action("Go", 7).end().bytes);
    rig.contextMenu(pad);
    ASSERT_TRUE(rig.choose("Go"));
    EXPECT_TRUE(rig.updatesOf(rig.command).empty()) << "an unbound Command port";
}

TEST(MultiXYMenu, DeepNestingStopsAtTheSubmenuLimitWithTheTablesWarning)
{
    MenuBlock block;
    // The count of levels has to exceed MAX_SUBMENUS, or the limit is never reached and the
    // warning does not come.
    for (int32_t level = 0; level < 300; ++level) {
        block.sub("Level");
    }
    block.action("Deepest", 1).end();
    AM_MultiXYRig rig(block.bytes.size());
    AM_View_MultiXY* pad = rig.pad();
    rig.bindMenu(pad);
    rig.setBytes(rig.menu, block.bytes);
    AM_LogCapture log;
    rig.contextMenu(pad);
    // Asserted, not expected, because the next line dereferences the held menu.
    ASSERT_NE(rig.viewMan.heldMenu(), nullptr);
    EXPECT_EQ(depthOf(*rig.viewMan.heldMenu()), AM_MenuTable::MAX_SUBMENUS);
    // The entry belongs to a level that was never built. It is dropped, not moved up into the
    // deepest submenu that exists.
    EXPECT_EQ(rig.viewMan.findMenuEntry("Deepest"), -1);
    EXPECT_NE(log.take().find("WARNING: more than max SubMenus!"), std::string::npos);
    EXPECT_EQ(rig.viewMan.getMenuTable().refusedCount(), 0) << "the table took every entry the pad kept";
}

TEST(MultiXYMenu, ManyEntriesStopAtTheItemLimitCountingTheEnableEntries)
{
    MenuBlock block;
    for (int32_t i = 0; i < AM_MenuTable::MAX_ENTRIES + 20; ++i) {
        block.action("Item", 1);
    }
    AM_MultiXYRig rig(block.bytes.size());
    AM_View_MultiXY* pad = rig.pad();
    pad->allowDisable = true;
    rig.bindHandles(pad, {0, 1}, true);
    rig.bindMenu(pad);
    rig.setBytes(rig.menu, block.bytes);
    AM_LogCapture log;
    rig.contextMenu(pad);
    ASSERT_NE(rig.viewMan.heldMenu(), nullptr);
    // The two enable entries take part of the limit, so MAX_ENTRIES - 3 of the block's items fit
    // after them.
    EXPECT_EQ(rig.viewMan.heldMenu()->items.size(), static_cast<size_t>(AM_MenuTable::MAX_ENTRIES - 1));
    EXPECT_NE(log.take().find("WARNING: more than max MenuItems!"), std::string::npos);
    EXPECT_EQ(rig.viewMan.getMenuTable().refusedCount(), 0);
    EXPECT_EQ(rig.viewMan.menuTable().size(), static_cast<size_t>(AM_MenuTable::MAX_ENTRIES - 1));
}

// A null block adds nothing even with a size of 64 given. In the second call the submenu and the
// separator count as entries but the end mark does not, hence 3; the submenu closes itself, so the
// separator lands in the top menu.
TEST(MultiXYMenu, TheBlockWalkerTakesNoBlockAndCountsWhatItAdded)
{
    AM_Menu::Menu menu;
    EXPECT_EQ(AM_MultiXYMenu::appendBlock(menu, nullptr, 64, 0, nullptr), 0);
    const MenuBlock block = MenuBlock().action("A", 1).sub("S", 1).separator().end();
    EXPECT_EQ(AM_MultiXYMenu::appendBlock(menu, block.bytes.data(), block.bytes.size(), 0, nullptr), 3);
    EXPECT_EQ(menuText(menu), "A,S[],-");
}

} // namespace
