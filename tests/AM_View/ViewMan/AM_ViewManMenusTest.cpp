// The view manager's flat menu table on a headless editor: the separator
// rules, the limits (a full table drops, it does not overwrite its last
// entry), the routing of a chosen index (checked against the table as it is
// now), the selection flag, and the closing when the owner or the tree goes.
// The menu model's dispatch runs again here on the real table, and the skin
// editor's listener menu from a context press to the saved skin.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Graphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kSkin[] = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n";
constexpr float kPoint[2] = {10.0f, 20.0f};
constexpr uint32_t kHighFlags = ~AM_MenuTable::PARENT_MASK;

// Records every menu command it is handed: "name:tag".
class MenuRecorder : public AM_ViewControl {
public:
    MenuRecorder(AM_ViewManBase* owner, const char* label, std::vector<std::string>* log)
        : AM_ViewControl(owner, kRect), log(log)
    {
        setName(label);
    }
    const char* getTypeName() const override { return "MenuRecorder"; }
    bool handleMenuCommand(const float*, int32_t, int32_t, const AM_MenuEntry& entry) override
    {
        log->push_back(std::string(getName()) + ":" + std::to_string(entry.tag));
        return true;
    }
    static constexpr float kRect[4] = {0, 0, 20, 20};
    std::vector<std::string>* log;
};

struct MenuRig {
    MenuRig()
    {
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
    }
    // A recorder inside the root view (owned by the tree).
    MenuRecorder* addRecorder(const char* label)
    {
        auto* control = new MenuRecorder(viewMan, label, &log);
        viewMan->getRootView()->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        return control;
    }
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST(ViewManMenus, SeparatorsLeadingOrDoubledAreDropped)
{
    MenuRig rig;
    AM_ViewMan& vm = *rig.viewMan;
    vm.openMenu(nullptr, kPoint, 5);
    EXPECT_EQ(vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr), 0);
    EXPECT_EQ(vm.addMenuItem(0, 1, "A", 0, 0, nullptr), 1);
    EXPECT_EQ(vm.addMenuItem(0, 2, "B", 0, 0, nullptr), 2);
    EXPECT_EQ(vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr), 3);
    EXPECT_EQ(vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr), 0);
    EXPECT_EQ(vm.addMenuItem(0, 3, "C", 0, 0, nullptr), 4);
    const std::vector<AM_MenuEntry> entries = vm.getMenuEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_STREQ(entries[2].title, "-");
    EXPECT_EQ(entries[2].flags & kHighFlags, AM_MenuTable::SEPARATOR);

    // A submenu entry keeps the separator state of the entry before it.
    vm.openMenu(nullptr, kPoint, 0);
    vm.addMenuItem(0, 1, "A", 0, 0, nullptr);
    const int32_t sub = vm.addSubMenu(0, "Sub", 0, false);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr), 3);
    vm.addSubMenu(0, "Sub2", 0, false);
    EXPECT_EQ(vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr), 0);
}

TEST(ViewManMenus, AFullTableDropsFurtherEntriesAndItsLastIndexKeepsItsCommand)
{
    // Overwriting the last entry on overflow rerouted a choice already shown
    // (and lost its owned title): the table drops instead, with one warning.
    MenuRig rig;
    AM_ViewMan& vm = *rig.viewMan;
    MenuRecorder* owner = rig.addRecorder("owner");
    AM_LogCapture logged;
    vm.openMenu(owner, kPoint, 0);
    for (int32_t tag = 1; tag < AM_MenuTable::MAX_ENTRIES; ++tag) {
        ASSERT_EQ(vm.addMenuItem(0, tag, "title that is copied", 0, AM_MenuTable::OWNED_TITLE, nullptr), tag);
    }
    EXPECT_EQ(vm.addMenuItem(0, 99999, "dropped", 0, 0, nullptr), AM_MenuTable::REFUSED);
    EXPECT_EQ(vm.addMenuItem(0, 99998, "dropped", 0, 0, nullptr), AM_MenuTable::REFUSED);
    EXPECT_EQ(vm.addSubMenu(0, "dropped", 0, true), AM_MenuTable::REFUSED);
    const std::string text = logged.take();
    EXPECT_EQ(text, "WARNING: more than max MenuItems!\n");
    EXPECT_TRUE(vm.chooseMenuEntry(AM_MenuTable::MAX_ENTRIES - 1));
    EXPECT_EQ(rig.log, (std::vector<std::string>{"owner:8191"}));

    vm.closeMenu();
    for (const AM_MenuEntry& entry : vm.getMenuEntries()) {
        ASSERT_EQ(entry.title, nullptr) << "closeMenu clears every owned title";
        ASSERT_EQ(entry.flags, 0u);
    }

    vm.openMenu(owner, kPoint, 0);
    for (int32_t n = 1; n <= AM_MenuTable::MAX_SUBMENUS; ++n) {
        ASSERT_EQ(vm.addSubMenu(0, "Sub", 0, false), n);
    }
    EXPECT_EQ(vm.addSubMenu(0, "Sub 256", 0, false), AM_MenuTable::REFUSED);
    EXPECT_EQ(vm.getMenuEntries().size(), static_cast<size_t>(AM_MenuTable::MAX_SUBMENUS));
    EXPECT_EQ(logged.take(), "WARNING: more than max SubMenus!\n");
}

TEST(ViewManMenus, OnlyAnIndexOfTheCurrentTableRoutes)
{
    MenuRig rig;
    AM_ViewMan& vm = *rig.viewMan;
    MenuRecorder* owner = rig.addRecorder("owner");
    vm.openMenu(owner, kPoint, 0);
    for (int32_t tag = 1; tag <= 10; ++tag) {
        vm.addMenuItem(0, tag, "old", 0, 0, nullptr);
    }
    vm.closeMenu();
    vm.openMenu(owner, kPoint, 0);
    vm.addMenuItem(0, 1, "one", 0, 0, nullptr);
    vm.addMenuItem(0, 2, "gone", 0, AM_MenuTable::UNAVAILABLE, nullptr);
    // An index of the older, longer table, one past the end, the root, a
    // negative one and an unavailable entry route nothing.
    for (int32_t index : {5, 3, 0, -1, 2, 8191, 8192}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(vm.chooseMenuEntry(index));
    }
    EXPECT_TRUE(rig.log.empty());
    EXPECT_TRUE(vm.chooseMenuEntry(1));
    vm.closeMenu();
    EXPECT_FALSE(vm.chooseMenuEntry(1)) << "a closed menu routes nothing";
    EXPECT_EQ(rig.log, (std::vector<std::string>{"owner:1"}));
}

TEST(ViewManMenus, TheSelectionFlagReachesEverySelectedControl)
{
    MenuRig rig;
    AM_ViewMan& vm = *rig.viewMan;
    MenuRecorder* first = rig.addRecorder("first");
    MenuRecorder* second = rig.addRecorder("second");
    rig.addRecorder("other");
    vm.selectControl(first, true);
    vm.selectControl(second, true);
    vm.openMenu(first, kPoint, 0);
    vm.addMenuItem(0, 7, "All", 0, AM_MenuTable::TO_SELECTION, nullptr);
    vm.addMenuItem(0, 8, "One", 0, 0, nullptr);
    EXPECT_TRUE(vm.chooseMenuEntry(1));
    EXPECT_EQ(rig.log, (std::vector<std::string>{"first:7", "second:7"}));
    rig.log.clear();
    EXPECT_TRUE(vm.chooseMenuEntry(2));
    EXPECT_EQ(rig.log, (std::vector<std::string>{"first:8"}));
}

TEST(ViewManMenus, AMenuClosesWhenItsOwnerOrTheTreeGoes)
{
    // The dialog program answers on a later tick; by then the owner may be gone.
    MenuRig rig;
    AM_ViewMan& vm = *rig.viewMan;
    MenuRecorder* owner = rig.addRecorder("owner");
    vm.openMenu(owner, kPoint, 0);
    vm.addMenuItem(0, 1, "Copied", 0, AM_MenuTable::OWNED_TITLE, nullptr);
    owner->setState(owner->getState() | AM_ViewControl::STATE_DISPOSED);
    owner->unlink();
    delete owner;
    EXPECT_FALSE(vm.isMenuOpen());
    EXPECT_EQ(vm.getMenuOwner(), nullptr);
    EXPECT_FALSE(vm.chooseMenuEntry(1));

    vm.openMenu(rig.addRecorder("again"), kPoint, 0);
    vm.addMenuItem(0, 1, "Item", 0, 0, nullptr);
    vm.createRootView();
    EXPECT_FALSE(vm.isMenuOpen());
    EXPECT_FALSE(vm.chooseMenuEntry(1));
    EXPECT_TRUE(rig.log.empty());
}

TEST(ViewManMenus, AModelMenuDispatchesOnTheRealTable)
{
    MenuRig rig;
    AM_ViewMan& vm = *rig.viewMan;
    int nextRuns = 0;
    std::vector<std::string> ran;
    AM_Menu::Menu first(&vm);
    first.addAction("Open", [&ran] { ran.push_back("Open"); });
    first.addSeparator();
    AM_Menu::Menu* more = first.addSubMenu("More");
    more->addAction("Deep", [&ran] { ran.push_back("Deep"); });
    // The callback shows the next menu: the running one stays alive until
    // its dispatch is over.
    first.addAction("Next", [&vm, &nextRuns] {
        AM_Menu::Menu second(&vm);
        second.addAction("Second", [&nextRuns] { ++nextRuns; });
        vm.showMenuAt(kPoint, 0, second);
    });
    vm.showMenuAt(kPoint, 3, first);
    ASSERT_EQ(rig.viewMan->menuRuns.back(), std::make_pair(0, 3));
    const std::vector<AM_MenuEntry> entries = vm.getMenuEntries();
    ASSERT_EQ(entries.size(), 5u); // Open, -, More, Deep, Next
    EXPECT_TRUE(vm.chooseMenuEntry(4));
    EXPECT_FALSE(vm.chooseMenuEntry(3)) << "a submenu entry runs nothing";
    EXPECT_TRUE(vm.chooseMenuEntry(5));
    EXPECT_EQ(ran, (std::vector<std::string>{"Deep"}));
    EXPECT_TRUE(vm.chooseMenuEntry(1));
    EXPECT_EQ(nextRuns, 1);
    vm.closeMenu();
    EXPECT_FALSE(vm.isMenuOpen());
}

// The skin editor's graphics lists (slot menus, the composite view, the stack
// control) come from here: one submenu per category, each graphic under its own.
TEST(ViewManMenus, TheGraphicsMenuListsTheSkinsGraphicsUnderTheirCategories)
{
    AM_HeadlessEditor editor;
    editor.skinEditor = true;  // graphics of a script read for editing offer themselves
    editor.writeScript(std::string(kSkin) + "GRAPHIC name='dot' type='circ' path='1'\n"
                                            "GRAPHIC name='ring' type='circ' path='8'\n"
                                            "GRAPHIC name='loose' type='circ'\n");
    AM_ViewMan& vm = editor.open(400, 300);
    vm.openMenu(nullptr, kPoint, 0);
    vm.addMenuItem(0, 1, "First", 0, 0, nullptr);
    vm.addGraphicsMenu(0, 77);
    const std::vector<AM_MenuEntry> entries = vm.getMenuEntries();
    auto find = [&](const char* title) -> const AM_MenuEntry* {
        for (const AM_MenuEntry& entry : entries) {
            if (entry.title && std::string(entry.title) == title) {
                return &entry;
            }
        }
        return nullptr;
    };
    const AM_MenuEntry* shapes = find("Shapes");
    const AM_MenuEntry* stacks = find("Stacks");
    ASSERT_TRUE(shapes && stacks && find("Controls") && find("Other"));
    ASSERT_TRUE(find("dot") && find("ring") && find("loose"));
    EXPECT_EQ(find("dot")->flags & AM_MenuTable::PARENT_MASK, uint32_t(shapes->tag));
    EXPECT_EQ(find("ring")->flags & AM_MenuTable::PARENT_MASK, uint32_t(stacks->tag));
    EXPECT_EQ(find("loose")->flags & AM_MenuTable::PARENT_MASK, 0u) << "a graphic of no category stays at the top";
    EXPECT_EQ(find("dot")->tag, 77);
    EXPECT_EQ(find("dot")->data, static_cast<void*>(vm.findGraphic("dot")));
}

// The "Listeners" menu of the skin editor's control menu: under each
// listener slot, every control whose name begins with "_" offers, in a
// submenu of its name, its ports of a type that slot takes (a selector's
// masks, not its meters, a Knob's menu port for a whole-number slot and its
// value port for the root view's real-valued gamma; a label's text port
// for none). The port chosen is watched, the root menu's "save changes"
// keeps the link as a LISTENER line, and the skin read again links it anew.
TEST(ViewManMenus, AListenerChosenInTheEditMenuIsLinkedAndSavedWithTheSkin)
{
    const std::string skin = "CONTROL type='Pane' name='Main' bounds='0 0 380 280'\n"
                             "CONTROL type='SegmentSelector' name='Dst' bounds='0 0 256 64' parent='Main'\n"
                             "CONTROL type='SegmentSelector' name='_Src' bounds='0 100 256 64' parent='Main'\n"
                             "CONTROL type='SegmentSelector' name='Plain' bounds='0 200 256 64' parent='Main'\n"
                             "CONTROL type='Knob' name='_Knob' bounds='300 10 48 48' parent='Main'\n"
                             "CONTROL type='Label' name='_Caption' bounds='300 100 64 12' parent='Main'\n";
    AM_HeadlessEditor editor;
    editor.skinEditor = true;
    editor.writeScript(skin);
    AM_HeadlessViewMan& vm = editor.open(400, 300);
    ASSERT_TRUE(vm.isEditMode());
    const auto control = [&vm](const char* name) {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(vm.getFirstTopControl(), name));
    };
    ASSERT_TRUE(control("Dst") && control("_Src") && control("Plain") && control("_Knob") && control("_Caption"));
    std::vector<AM_MenuEntry> entries;
    const auto openMenuAt = [&](float x, float y) {
        const float at[2] = {x, y};
        vm.mouseDown(at, AM_InputModifier::CONTEXT);
        vm.mouseUp(at);
        entries = vm.getMenuEntries();
    };
    const auto submenu = [&entries](int32_t parent, const char* title) {
        const int32_t index = AM_MenuTableProbe::findUnder(entries, parent, title);
        return index > 0 && (entries[static_cast<size_t>(index - 1)].flags & AM_MenuTable::SUBMENU)
                   ? entries[static_cast<size_t>(index - 1)].tag
                   : -1;
    };
    using Titles = std::vector<std::string>;

    openMenuAt(20, 20);
    ASSERT_EQ(vm.getMenuOwner(), control("Dst"));
    const int32_t listeners = submenu(0, "Listeners");
    ASSERT_GT(listeners, 0);
    EXPECT_EQ(AM_MenuTableProbe::titlesUnder(entries, listeners), (Titles{"Row 1", "Row 2", "Row 3", "Row 4"}));
    const int32_t row2 = submenu(listeners, "Row 2");
    ASSERT_GT(row2, 0);
    EXPECT_EQ(AM_MenuTableProbe::titlesUnder(entries, row2), (Titles{"_Src", "_Knob"}))
        << "once per offering control; not the plain one, not one without a port of the slot's type";
    const int32_t source = submenu(row2, "_Src");
    ASSERT_GT(source, 0);
    EXPECT_EQ(AM_MenuTableProbe::titlesUnder(entries, source), (Titles{"Select A", "Select B", "Select C", "Select D"}));
    EXPECT_EQ(AM_MenuTableProbe::titlesUnder(entries, submenu(row2, "_Knob")), Titles{"Menu"});
    ASSERT_TRUE(vm.chooseMenuEntry(AM_MenuTableProbe::findUnder(entries, source, "Select C")));
    EXPECT_EQ(control("_Src")->findPortByName("Select C")->listenerCount, 1);
    EXPECT_EQ(control("_Src")->findPortByName("Select A")->listenerCount, 0);

    openMenuAt(390, 290);
    ASSERT_EQ(vm.getMenuOwner(), vm.getRootView());
    const int32_t rootListeners = submenu(0, "Listeners");
    EXPECT_EQ(AM_MenuTableProbe::titlesUnder(entries, submenu(submenu(rootListeners, "Gamma"), "_Knob")),
              Titles{"Knob Value"});
    EXPECT_EQ(submenu(submenu(rootListeners, "Gamma"), "_Src"), -1);
    EXPECT_EQ(AM_MenuTableProbe::titlesUnder(entries, submenu(submenu(rootListeners, "GridSize"), "_Knob")),
              Titles{"Menu"});
    ASSERT_TRUE(vm.chooseMenuEntry(AM_MenuTableProbe::findUnder(entries, 0, "save changes")));
    const std::string saved = AM_Test::readFile(editor.resourceFolder + "/Drumkrake.txt");
    EXPECT_NE(saved.find("LISTENER control='Dst' port='Row 2' listento='_Src' extport='Select C'"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("LISTENER control='Dst' port='Row 1'"), std::string::npos);

    // Read back as a player opens it: outside the skin editor.
    AM_HeadlessEditor again;
    again.writeScript(saved);
    AM_HeadlessViewMan& reread = again.open(400, 300);
    auto* src = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(reread.getFirstTopControl(), "_Src"));
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->findPortByName("Select C")->listenerCount, 1);
}
