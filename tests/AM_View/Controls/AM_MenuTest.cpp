// The menu model on the fake view manager's recording table: identifiers,
// alternates, check marks, taking over, refusals and the title rules. The
// view manager's tests compile this file again with AM_MENU_TEST_VIEW_MAN
// naming the editor's real table under the same recording names.

#include "AM_View/Controls/AM_Menu.h"
#ifndef AM_MENU_TEST_VIEW_MAN
#include "AM_View/support/AM_FakeViewMan.h"
#define AM_MENU_TEST_VIEW_MAN AM_FakeViewMan
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AM_Menu::Action;
using AM_Menu::Menu;
using MenuViewMan = AM_MENU_TEST_VIEW_MAN;

constexpr float kPoint[2] = {10.0f, 20.0f};

// A menu of every kind of entry: two actions (the second with an
// alternate), a separator, a submenu with an action and an empty submenu,
// a tagged action. `log` collects the callbacks that ran.
Menu buildMenu(MenuViewMan& viewMan, std::vector<std::string>& log)
{
    Menu menu(&viewMan);
    menu.addAction("Open", [&log] { log.push_back("Open"); });
    Action* save = menu.addAction("Save", [&log] { log.push_back("Save"); });
    save->setLinkedAction("Save As", [&log] { log.push_back("Save As"); });
    menu.addSeparator();
    Menu* more = menu.addSubMenu("More");
    more->addAction("Deep", [&log] { log.push_back("Deep"); });
    more->addSubMenu("Empty");
    menu.addTaggedAction("Tagged", [&log] { log.push_back("Tagged"); }, 77);
    return menu;
}

struct Expected {
    const char* title;
    int32_t tag;        // identifier, or a submenu's number
    uint32_t parent;    // low 16 bits of the flags
    uint32_t highFlags; // flags without the parent
    uint64_t extra;
};

TEST(MenuModel, ShowingFlattensDepthFirstTheSameEachTime)
{
    MenuViewMan viewMan;
    std::vector<std::string> log;
    const Menu original = buildMenu(viewMan, log);
    const Expected table[] = {
        {"Open", 0x20, 0, 0, 0},
        {"Save", 0x10020, 0, AM_MenuTable::HAS_ALTERNATE, 0},
        {"Save As", 0x20020, 0, AM_MenuTable::ALTERNATE, 0},
        {"-", 0, 0, AM_MenuTable::SEPARATOR, 0},
        {"More", 1, 0, AM_MenuTable::SUBMENU | AM_MenuTable::OWNED_TITLE, 0},
        {"Deep", 0x30020, 1, 0, 0},
        {"Empty", 2, 1, AM_MenuTable::SUBMENU | AM_MenuTable::OWNED_TITLE, 0},
        {"Tagged", 0x40020, 0, 0, 77},
    };
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        Menu menu = original.copy();
        viewMan.openMenu(nullptr, kPoint, 0);
        viewMan.popupMenu(menu, 3);
        EXPECT_TRUE(menu.items.empty());
        const std::vector<AM_MenuEntry> entries = viewMan.menuTable();
        ASSERT_EQ(entries.size(), std::size(table));
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(table[i].title);
            EXPECT_STREQ(entries[i].title, table[i].title);
            EXPECT_EQ(entries[i].tag, table[i].tag);
            EXPECT_EQ(entries[i].flags & AM_MenuTable::PARENT_MASK, table[i].parent);
            EXPECT_EQ(entries[i].flags & ~AM_MenuTable::PARENT_MASK, table[i].highFlags);
            EXPECT_EQ(entries[i].extra, table[i].extra);
        }
        ASSERT_FALSE(viewMan.menuRuns.empty());
        EXPECT_EQ(viewMan.menuRuns.back(), std::make_pair(0, 3));
    }
    // The alternate replaces its action only while alternates are shown.
    EXPECT_EQ(viewMan.shownTitles(0),
              (std::vector<std::string>{"Open", "Save", "-", "More", "Deep", "Empty", "Tagged"}));
    EXPECT_EQ(viewMan.shownTitles(AM_MenuTable::SHOW_ALTERNATES),
              (std::vector<std::string>{"Open", "Save As", "-", "More", "Deep", "Empty", "Tagged"}));
    // The tag survives showings in its own field; identifiers are reassigned.
    Menu* held = viewMan.heldMenu();
    ASSERT_NE(held, nullptr);
    Action* tagged = held->findAction(0x40020);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->tag, 77u);
    EXPECT_EQ(tagged->title, "Tagged");
}

TEST(MenuModel, ChoosingRunsOnlyTheChosenCallback)
{
    MenuViewMan viewMan;
    std::vector<std::string> log;
    Menu menu = buildMenu(viewMan, log);
    viewMan.openMenu(nullptr, kPoint, 0);
    viewMan.popupMenu(menu, 0);

    EXPECT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Save As")));
    EXPECT_EQ(log, std::vector<std::string>{"Save As"});
    EXPECT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Deep")));
    EXPECT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Save")));
    EXPECT_EQ(log, (std::vector<std::string>{"Save As", "Deep", "Save"}));
    // A separator or a submenu entry is no command of the menu.
    EXPECT_FALSE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("-")));
    EXPECT_FALSE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("More")));
    EXPECT_FALSE(viewMan.heldMenu()->handleCommand(0x7F0020));
    EXPECT_EQ(log.size(), 3u);
    // The root, an index past the table and a closed table route nothing
    // (the same table in the view manager and in the fake).
    const int32_t count = static_cast<int32_t>(viewMan.menuTable().size());
    for (const int32_t index : {0, -1, count + 1, count + 100}) {
        EXPECT_FALSE(viewMan.chooseMenuEntry(index)) << index;
    }
    const int32_t save = viewMan.findMenuEntry("Save");
    viewMan.closeMenu();
    EXPECT_FALSE(viewMan.chooseMenuEntry(save));
    EXPECT_EQ(log.size(), 3u);
}

TEST(MenuModel, CheckableTogglesBeforeItsCallbackAndUnavailableNeverRuns)
{
    MenuViewMan viewMan;
    Menu menu(&viewMan);
    std::vector<bool> seen;
    Action* check = menu.addAction("Snap", {});
    check->flags |= AM_MenuTable::CHECKABLE;
    check->setCallback([&seen, check] { seen.push_back((check->flags & AM_MenuTable::CHECKED) != 0); });
    int unavailableRuns = 0;
    Action* off = menu.addAction("Paste", [&unavailableRuns] { ++unavailableRuns; });
    off->flags |= AM_MenuTable::UNAVAILABLE;
    Action* bare = menu.addAction("Bare", {});
    bare->flags |= AM_MenuTable::CHECKABLE;
    viewMan.openMenu(nullptr, kPoint, 0);
    viewMan.popupMenu(menu, 0);
    Menu* held = viewMan.heldMenu();

    EXPECT_TRUE(held->handleCommand(0x20));
    EXPECT_TRUE(held->handleCommand(0x20));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(held->findAction(0x20)->flags & AM_MenuTable::CHECKED, 0u);

    // Never run nor ticked: the model answers it (no owner gets it), and
    // neither table routes it (the fake once did, and answered true).
    EXPECT_TRUE(held->handleCommand(0x10020));
    EXPECT_FALSE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Paste")));
    EXPECT_EQ(unavailableRuns, 0);
    EXPECT_EQ(held->findAction(0x10020)->flags & AM_MenuTable::CHECKED, 0u);
    EXPECT_EQ(viewMan.menuTable()[1].flags & AM_MenuTable::UNAVAILABLE, AM_MenuTable::UNAVAILABLE);

    // Without a callback a choice is still handled and still ticks.
    EXPECT_TRUE(held->handleCommand(0x20020));
    EXPECT_NE(held->findAction(0x20020)->flags & AM_MenuTable::CHECKED, 0u);
}

TEST(MenuModel, LinkedActionTwiceKeepsTheSecond)
{
    Menu menu;
    Action* action = menu.addAction("Copy", {});
    action->setLinkedAction("Copy All", {});
    Action* second = action->setLinkedAction("Copy Path", {});
    EXPECT_EQ(action->alternate.get(), second);
    EXPECT_EQ(second->title, "Copy Path");
    EXPECT_EQ(second->alternate, nullptr);
    EXPECT_EQ(action->flags, AM_MenuTable::HAS_ALTERNATE);
    EXPECT_EQ(second->flags, AM_MenuTable::ALTERNATE);
}

TEST(MenuModel, MovingMenusKeepsTitlesAndTakesEntries)
{
    MenuViewMan viewMan;
    Menu source(&viewMan, "Recent");
    source.addAction("a.z2o", {});
    source.addAction("b.z2o", {});
    Menu menu(&viewMan);
    Menu* sub = menu.addSubMenu(std::move(source));
    EXPECT_EQ(source.title, "Recent");
    EXPECT_TRUE(source.items.empty());
    EXPECT_EQ(sub->title, "Recent");
    EXPECT_EQ(sub->items.size(), 2u);
    EXPECT_EQ(sub->viewMan, &viewMan);

    // A stack-built action moves its callback and alternate out.
    int runs = 0;
    Action built("Go", [&runs] { ++runs; });
    built.setLinkedAction("Go Far", {});
    built.tag = 5;
    Action* moved = menu.addAction(std::move(built));
    EXPECT_FALSE(built.callback);
    EXPECT_EQ(built.alternate, nullptr);
    EXPECT_EQ(moved->tag, 5u);
    ASSERT_NE(moved->alternate, nullptr);
    moved->callback();
    EXPECT_EQ(runs, 1);

    // Shown, the caller's menu keeps its title only.
    Menu titled(&viewMan, "Top");
    titled.addAction("x", {});
    viewMan.showMenuAt(kPoint, 0, titled);
    EXPECT_EQ(titled.title, "Top");
    EXPECT_TRUE(titled.items.empty());
    EXPECT_EQ(viewMan.getMenuTable().owner(), nullptr);
}

TEST(MenuModel, CopyIsDeep)
{
    int runs = 0;
    Menu menu;
    Action* action = menu.addTaggedAction("One", [&runs] { ++runs; }, 9);
    action->flags |= AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED;
    action->setLinkedAction("One More", [&runs] { runs += 10; });
    menu.addSubMenu("Sub")->addAction("Two", {});
    Menu twin = menu.copy();
    menu.items.clear();

    ASSERT_EQ(twin.items.size(), 2u);
    auto* copied = dynamic_cast<Action*>(twin.items[0].get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->tag, 9u);
    EXPECT_EQ(copied->flags, AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED | AM_MenuTable::HAS_ALTERNATE);
    copied->callback();
    copied->alternate->callback();
    EXPECT_EQ(runs, 11);
    auto* sub = dynamic_cast<Menu*>(twin.items[1].get());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title, "Sub");
    EXPECT_EQ(sub->items.size(), 1u);
}

// Fault: a full table overwrote or reused places; the table now refuses,
// and what it refused can never be chosen nor put entries elsewhere.
TEST(MenuModel, RefusedEntriesStayUnchosen)
{
    MenuViewMan viewMan;
    viewMan.getMenuTable().entryLimit = 4; // root and three entries
    std::vector<std::string> log;
    Menu menu(&viewMan);
    menu.addAction("A", [&log] { log.push_back("A"); });
    Menu* sub = menu.addSubMenu("S");
    sub->addAction("In", [&log] { log.push_back("In"); });
    sub->addAction("Lost", [&log] { log.push_back("Lost"); });
    menu.addAction("After", [&log] { log.push_back("After"); });
    viewMan.openMenu(nullptr, kPoint, 0);
    viewMan.popupMenu(menu, 0);
    EXPECT_EQ(viewMan.getMenuTable().itemCount(), 3);
    EXPECT_EQ(viewMan.getMenuTable().refusedCount(), 2);
    Menu* held = viewMan.heldMenu();
    EXPECT_TRUE(held->handleCommand(0x20));
    EXPECT_TRUE(held->handleCommand(0x10020));
    EXPECT_FALSE(held->handleCommand(0x20020));
    EXPECT_FALSE(held->handleCommand(0));
    EXPECT_EQ(log, (std::vector<std::string>{"A", "In"}));

    // A refused submenu takes its entries with it.
    MenuViewMan small;
    small.getMenuTable().subMenuLimit = 0;
    Menu nested(&small);
    nested.addSubMenu("S")->addAction("Inside", {});
    nested.addAction("Top", {});
    small.openMenu(nullptr, kPoint, 0);
    small.popupMenu(nested, 0);
    ASSERT_EQ(small.menuTable().size(), 1u);
    EXPECT_STREQ(small.menuTable()[0].title, "Top");
    EXPECT_EQ(small.menuTable()[0].tag, 0x20);
}

TEST(MenuModel, SeparatorsFirstOrDoubledAreDropped)
{
    MenuViewMan viewMan;
    Menu menu(&viewMan);
    menu.addSeparator();
    menu.addAction("A", {});
    menu.addSeparator();
    menu.addSeparator();
    menu.addAction("B", {});
    viewMan.openMenu(nullptr, kPoint, 0);
    viewMan.popupMenu(menu, 0);
    EXPECT_EQ(viewMan.shownTitles(0), (std::vector<std::string>{"A", "-", "B"}));
}

// Fault: titles (graphic, preset and tag names) were copied into 64 bytes
// with nothing to stop them; a cut never splits a UTF-8 character.
TEST(MenuTitles, CutAtACharacterBoundary)
{
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    const std::string e = "\xC3\xA9"; // é, two bytes
    const Case cases[] = {
        {"short", 63, "short"},
        {std::string(63, 'a'), 63, std::string(63, 'a')},
        {std::string(70, 'a'), 63, std::string(63, 'a')},
        {std::string(62, 'a') + e, 63, std::string(62, 'a')},
        {std::string(61, 'a') + e + "b", 63, std::string(61, 'a') + e},
        {std::string(60, 'a') + "\xE2\x82\xAC" + "x", 62, std::string(60, 'a')},
        {std::string(59, 'a') + "\xF0\x9F\x8E\xB5" + "x", 62, std::string(59, 'a')},
        {"", 63, ""},
        // Stray continuation bytes are no character: cut at the limit
        // instead of backing over all of them to nothing.
        {std::string(70, '\x80'), 63, std::string(63, '\x80')},
        {"ab" + std::string(70, '\x80'), 63, "ab" + std::string(61, '\x80')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AM_Menu::cutTitle(c.text, c.maxBytes), c.expected);
    }

    MenuViewMan viewMan;
    Menu menu(&viewMan);
    menu.addSubMenu(std::string(40, 'x') + std::string(20, 'y') + e + e);
    viewMan.openMenu(nullptr, kPoint, 0);
    viewMan.popupMenu(menu, 0);
    EXPECT_EQ(std::string(viewMan.menuTable()[0].title), std::string(40, 'x') + std::string(20, 'y') + e);
}

// Every kind of lead byte (two, three and four bytes), cut after each of its
// bytes: the cut keeps a character whole or leaves it out, never half.
TEST(MenuTitles, CutsKeepOrDropEachKindOfCharacterWhole)
{
    const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5"};
    for (const std::string& character : characters) {
        for (size_t kept = 0; kept <= character.size(); ++kept) {
            SCOPED_TRACE(testing::Message() << character.size() << "-byte character, " << kept << " bytes of it");
            const bool whole = kept == character.size();
            const std::string before = "ab";
            EXPECT_EQ(AM_Menu::cutTitle(before + character + "z", before.size() + kept),
                      whole ? before + character : before);
            // A text a fixed buffer cut at the same place.
            EXPECT_EQ(AM_Menu::dropCutCharacter(before + character.substr(0, kept)),
                      whole ? before + character : before);
        }
    }
}

// Fault: a title such as "-" or "@Kick" changed how the dialog program
// parsed the menu, so the answered index picked another entry.
TEST(MenuTitles, DialogArgumentsEscapeGrammarMarkers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"-", "\\-"},     {"@Kick", "\\@Kick"}, {"/", "\\/"},         {"+1 dB", "\\+1 dB"},
        {"*", "\\*"},     {"#2", "\\#2"},       {"\\x", "\\\\x"},       {"Kick-2", "Kick-2"},
        {"", ""},         {"é", "é"},
        // "/" and "-" are markers only as whole arguments; control
        // characters are shown as spaces.
        {"/Snare", "/Snare"}, {"-3 dB", "-3 dB"}, {"a\tb\n", "a b "},
    };
    for (const auto& [title, argument] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(AM_Menu::dialogArgument(title), argument);
    }
}

} // namespace

namespace {

// A callback that shows the next menu replaces the held menu while that
// menu's own dispatch is still running; the old one lives until it ends.
TEST(MenuModel, CallbackMayShowTheNextMenu)
{
    MenuViewMan viewMan;
    int nextRuns = 0;
    Menu first(&viewMan);
    first.addAction("Next", [&viewMan, &nextRuns] {
        Menu second(&viewMan);
        second.addAction("Second", [&nextRuns] { ++nextRuns; });
        viewMan.showMenuAt(kPoint, 0, second);
    });
    viewMan.showMenuAt(kPoint, 0, first);
    EXPECT_TRUE(viewMan.chooseMenuEntry(1));
    ASSERT_NE(viewMan.heldMenu(), nullptr);
    EXPECT_TRUE(viewMan.chooseMenuEntry(1));
    EXPECT_EQ(nextRuns, 1);
    viewMan.closeMenu();
    EXPECT_EQ(viewMan.heldMenu(), nullptr);
    EXPECT_FALSE(viewMan.isMenuOpen());
}

} // namespace
