// The preset browser over a real "Presets" list, database and search
// history inside the headless view manager: the named children it finds,
// the column layout, the database indicator, the view and display-root
// menus, the restore snapshot, and the searches it keeps in the history.

#include "AM_View/Controls/Presets/AM_View_PresetBrowser.h"

#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Presets/AM_PresetTagRig.h"
#include "AM_View/Controls/Presets/AM_View_TagFilter.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/support/AM_LogCapture.h"
#include "presets/AM_SearchLists.h"
#include "presets/PresetSearchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace AM_PresetTagTest;

// Returns the skin script that BrowserRig hands to Rig. Only the column count and the presence of
// the database indicator vary. The stacks, buttons, labels and text field that serve the browser
// are children of Main or of one another, not of PB, so the browser has to find them by name. Each
// parent is declared above the lines that refer to it.
std::string browserSkin(int columns, bool withIndicator = true)
{
    // The layout test derives its numbers from these: PB starts at x 20, is 400 wide and has a
    // margin of 10, so its columns share 380 between x 30 and x 410, with 4 between neighbours.
    // Changing the bounds, spacing or margins means reworking the expected table there.
    std::string skin =
        "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
        "CONTROL type='PresetBrowser' name='PB' bounds='20 0 400 200' parent='Main'\n"
        "PROPERTY control='PB' name='columns' id='0' value='" +
        std::to_string(columns) +
        "'\n"
        "PROPERTY control='PB' name='spacing' id='0' value='4'\n"
        "PROPERTY control='PB' name='margin H' id='0' value='10'\n"
        "PROPERTY control='PB' name='margin V' id='0' value='10'\n"
        "CONTROL type='Layout-Stack' name='_PresetManagerStack' bounds='20 10 50 50' parent='Main'\n"
        "CONTROL type='Layout-Stack' name='_PresetManagerFrameStack' bounds='20 10 50 50' parent='_PresetManagerStack'\n"
        "CONTROL type='PresetManager' name='_PresetManagerView' bounds='20 10 50 50' parent='_PresetManagerFrameStack'\n"
        "CONTROL type='Layout-Stack' name='_TagFilterFrameStack' bounds='20 10 50 50' parent='_PresetManagerStack'\n"
        "CONTROL type='TagFilter' name='_TagFilterView2' bounds='20 10 50 50' parent='_TagFilterFrameStack'\n"
        "CONTROL type='Layout-Stack' name='_PresetSelectorStack' bounds='80 10 50 50' parent='Main'\n"
        "CONTROL type='PresetSelector' name='_PresetSelectorView' bounds='80 10 50 50' parent='_PresetSelectorStack'\n"
        "CONTROL type='Layout-Stack' name='_PresetInspectorStack' bounds='140 10 50 50' parent='Main'\n"
        "CONTROL type='Layout-Stack' name='_DisplayRootStack' bounds='0 300 100 20' parent='Main'\n"
        "CONTROL type='Label' name='_DisplayPathLabel' bounds='0 300 100 20' parent='_DisplayRootStack'\n"
        "CONTROL type='Button On-Off' name='_DirectoryButton' bounds='0 330 40 12' parent='Main'\n"
        "CONTROL type='Button On-Off' name='_SearchButton' bounds='50 330 40 12' parent='Main'\n"
        "CONTROL type='Button On-Off' name='_ViewMenuButtonPS' bounds='100 330 12 12' parent='Main'\n"
        "CONTROL type='Button On-Off' name='_ViewMenuButtonPI' bounds='120 330 12 12' parent='Main'\n"
        "CONTROL type='Button On-Off' name='_ShowJunkButton' bounds='140 330 12 12' parent='Main'\n"
        "CONTROL type='Button On-Off' name='_ShowTagInspectorButton' bounds='160 330 12 12' parent='Main'\n"
        "CONTROL type='Button On-Off' name='_RestoreButton' bounds='180 330 40 12' parent='Main'\n"
        "CONTROL type='Label' name='_RestoreLabel' bounds='230 330 100 12' parent='Main'\n"
        "CONTROL type='TextInput' name='_SearchTextInput' bounds='0 350 200 16' parent='Main'\n";
    // Leaving this line out gives a browser whose databaseIndicator is null, which the indicator
    // test uses to show that the search field follows the database messages without it.
    if (withIndicator) {
        skin += "CONTROL type='StateButton' name='_DatabaseUpdateIndicator' bounds='0 370 100 12' parent='Main'\n";
    }
    return skin;
}

// Adds the browser and a few shortcuts to the shared Rig. The members fx and db() come from that
// base, which is built first, so the whole skin is loaded before the browser is looked up.
struct BrowserRig : Rig {
    explicit BrowserRig(int columns = 4, bool withIndicator = true) : Rig(browserSkin(columns, withIndicator))
    {
        browser = fx.find<AM_View_PresetBrowser>("PB");
        // The first drawing pass runs here so that a test can read bounds straight away; the
        // display-root test, for one, takes its click point from the label without a redraw of its
        // own.
        fx.vm->redrawDirtyRects(nullptr);
    }
    AM_Layout::Stack* stack(const char* name) { return fx.find<AM_Layout::Stack>(name); }
    // Dereferences the database's history unconditionally, so it may be called only while that
    // history exists. Tests take items.size() before an action and compare it afterwards.
    AM_Presets::SearchHistory& history() { return *db().searchHistory; }
    /// The search folder the list has selected, or null.
    PresetSearchItemFolder* selectedSearchFolder()
    {
        // Null covers two situations: the current path leads to no folder, or it leads to a folder
        // of another kind, for which the cast yields null.
        return dynamic_cast<PresetSearchItemFolder*>(fx.list->rootFolder->findByPath(fx.list->currentFolderPath, false));
    }
    std::string fieldText() { return browser->searchField ? browser->searchField->getText() : "<none>"; }

    AM_View_PresetBrowser* browser = nullptr;
};

/// The held menu's action titles, "[x]" checked and "(off)" unavailable.
std::vector<std::string> heldTitles(BrowserRig& rig)
{
    std::vector<std::string> titles;
    // With no held menu the list stays empty, so a comparison with expected titles fails with a
    // readable message rather than reading through a null pointer.
    if (AM_Menu::Menu* menu = rig.fx.vm->getHeldMenu()) {
        for (const auto& item : menu->items) {
            // Only the top level is read. Separators and submenus are not actions and are skipped,
            // so the returned list may be shorter than the menu.
            if (auto* action = dynamic_cast<const AM_Menu::Action*>(item.get())) {
                std::string title = action->title;
                // The two marks are independent: an entry with both flags would read "[x] Title
                // (off)".
                if (action->flags & AM_MenuTable::CHECKED) {
                    title = "[x] " + title;
                }
                if (action->flags & AM_MenuTable::UNAVAILABLE) {
                    title += " (off)";
                }
                titles.push_back(title);
            }
        }
    }
    return titles;
}

// Runs the first top-level action whose bare title matches exactly, without the marks that
// heldTitles adds. The result is that of handleCommand, or false when no menu is held or no title
// fits, which is why callers wrap it in ASSERT_TRUE. The availability flag is not looked at.
bool chooseHeld(BrowserRig& rig, const std::string& title)
{
    AM_Menu::Menu* menu = rig.fx.vm->getHeldMenu();
    if (!menu) {
        return false;
    }
    for (const auto& item : menu->items) {
        // The cast is null for items that are no actions, and the condition tests that before it
        // reads the title.
        if (auto* action = dynamic_cast<AM_Menu::Action*>(item.get()); action && action->title == title) {
            // Returning at once means that no further item is touched after the command has run,
            // whatever the command does to the menu.
            return menu->handleCommand(action->id);
        }
    }
    return false;
}

// --- layout and wiring -------------------------------------------------------------------

TEST(PresetBrowserLayout, ColumnsShareTheWidthAndNoShareGoesBelowZero)
{
    struct Case {
        int columns;
        bool info;
        // x and width of the manager, selector and inspector stacks; width 0: hidden.
        float stacks[3][2];
        // Stays at 1 in both one-column rows although the selector stack is hidden there: its
        // share may fall to 0, its column count may not.
        int selectorColumns;
    };
    // Four columns are (380 - 3 * 4) / 4 = 92 wide. With info the spans are 1, 2 and 1, so the
    // selector gets 2 * 92 + 4 = 188; without info it spans three, 3 * 92 + 8 = 284. In the
    // one-column rows the manager has all 380 alone, or shares it with the inspector: (380 - 4) /
    // 2 = 188 each, the second starting at 30 + 188 + 4 = 222.
    const Case cases[] = {
        {4, true, {{30, 92}, {126, 188}, {318, 92}}, 2},
        {4, false, {{30, 92}, {126, 284}, {0, 0}}, 3},
        {1, false, {{30, 380}, {0, 0}, {0, 0}}, 1},
        {1, true, {{30, 188}, {0, 0}, {222, 188}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + (c.info ? " with info" : " without info"));
        BrowserRig rig(c.columns);
        // The setting is written directly into the list, so the test calls updateColumns itself
        // and then redraws before it reads any bounds.
        rig.fx.list->settings.showPresetInfo.value = c.info;
        rig.browser->updateColumns();
        rig.fx.vm->redrawDirtyRects(nullptr);
        const char* names[3] = {"_PresetManagerStack", "_PresetSelectorStack", "_PresetInspectorStack"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(names[i]);
            AM_Layout::Stack* stack = rig.stack(names[i]);
            ASSERT_NE(stack, nullptr);
            // A hidden stack is checked for being inactive and nothing else; its bounds are not
            // part of the expectation, so the loop moves on.
            if (c.stacks[i][1] == 0) {
                EXPECT_FALSE(stack->isActive());
                continue;
            }
            EXPECT_TRUE(stack->isActive());
            EXPECT_FLOAT_EQ(stack->getBounds()[0], c.stacks[i][0]);
            EXPECT_FLOAT_EQ(stack->getBounds()[2], c.stacks[i][1]);
            // The top edge is the browser's own top, 0, plus the vertical margin of 10, and is the
            // same for each visible stack.
            EXPECT_FLOAT_EQ(stack->getBounds()[1], 10.0f);
            // 180 / 16 rounds to 11 rows: layout height 196, stacks 176.
            EXPECT_FLOAT_EQ(stack->getBounds()[3], 176.0f);
        }
        // The bounds cannot show this, because a hidden stack has none to compare. One column less
        // one for the manager and one for the inspector would leave the selector with -1, and the
        // span must stop at 0.
        for (const auto& [span, stack] : rig.browser->columnEntries) {
            EXPECT_GE(span, 0) << stack->getName();
        }
        EXPECT_EQ(rig.browser->presetSelector->getColumns(), c.selectorColumns);
    }
}

TEST(PresetBrowserLayout, PartnersAreWiredAndAPrefixedTagFilterIsFound)
{
    BrowserRig rig;
    AM_View_PresetBrowser& b = *rig.browser;
    // The skin names this control with a trailing 2, so the browser cannot have found it by the
    // plain name alone.
    EXPECT_EQ(b.tagFilter, rig.fx.find<AM_View_TagFilter>("_TagFilterView2"));
    // Two failed lookups would also compare equal above, so null is ruled out separately, and
    // before the pointer is used.
    ASSERT_NE(b.tagFilter, nullptr);
    // The search tests call tagFilterChanged themselves, so this is the check that the filter is
    // really connected to this browser.
    EXPECT_EQ(b.tagFilter->getDelegate(), &b);
    ASSERT_NE(b.directoryButton, nullptr);
    // The skin gives the buttons a name and bounds but neither action code nor text, so what is
    // checked here was set by the browser when it took them over.
    EXPECT_EQ(b.directoryButton->actionCode, AM_View_PresetBrowser::ACTION_DIRECTORY);
    EXPECT_STREQ(b.directoryButton->onText, "DIRECTORY");
    EXPECT_EQ(b.searchButton->actionCode, AM_View_PresetBrowser::ACTION_SEARCH);
    EXPECT_EQ(b.restoreButton->actionCode, AM_View_PresetBrowser::ACTION_RESTORE);
    // Directory mode: the directory button high, the search button low, the tree's frame shown.
    EXPECT_EQ(b.directoryButton->currentValue, b.directoryButton->onValue);
    // Both buttons are compared with their own onValue or offValue, so the check does not depend
    // on which numbers a button uses for them.
    EXPECT_EQ(b.searchButton->currentValue, b.searchButton->offValue);
    // The two frame stacks have the same bounds in the skin and take turns: the tree in directory
    // mode, the tag filter in search mode. The search test on tags in the field checks the
    // opposite state after enterSearchMode.
    EXPECT_TRUE(rig.stack("_PresetManagerFrameStack")->isActive());
    EXPECT_FALSE(rig.stack("_TagFilterFrameStack")->isActive());
    EXPECT_NE(b.presetManager, nullptr);
    EXPECT_TRUE(b.presetManager->doubleClickSetsDisplayRoot);
}

TEST(PresetBrowserLayout, ShowPresetInfoOffMovesItsShareAndSwapsTheViewMenuButton)
{
    BrowserRig rig;
    AM_View_PresetBrowser& b = *rig.browser;
    // The rest of the test switches the setting off by choosing the menu entry once, so it has to
    // start switched on.
    ASSERT_TRUE(rig.fx.list->settings.showPresetInfo.value);
    // Just one of the two menu buttons is shown: the PI button while preset information is on, the
    // PS button while it is off.
    EXPECT_FALSE(b.viewMenuButtonPS->isShown(false));
    EXPECT_TRUE(b.viewMenuButtonPI->isShown(false));

    // Lies inside the PI button, which covers x 120 to 132 and y 330 to 342. The PS button later
    // gets the same point, since mouseDown is called on the control directly.
    const float point[2] = {121, 331};
    b.viewMenuButtonPI->mouseDown(point, 0);
    EXPECT_EQ(heldTitles(rig), (std::vector<std::string>{"[x] Show Preset Info", "Show Tags In Preset Info"}));
    // The entry is held as checked, yet it is chosen by its bare title.
    ASSERT_TRUE(chooseHeld(rig, "Show Preset Info"));
    rig.fx.vm->redrawDirtyRects(nullptr);

    EXPECT_FALSE(rig.fx.list->settings.showPresetInfo.value);
    EXPECT_FALSE(rig.stack("_PresetInspectorStack")->isActive());
    // The selector takes over the inspector's column and the gap before it: 188 + 4 + 92 = 284.
    EXPECT_FLOAT_EQ(rig.stack("_PresetSelectorStack")->getBounds()[2], 284.0f);
    EXPECT_TRUE(b.viewMenuButtonPS->isShown(false));
    EXPECT_FALSE(b.viewMenuButtonPI->isShown(false));
    // Without preset information the tags entry is offered unavailable.
    b.viewMenuButtonPS->mouseDown(point, 0);
    EXPECT_EQ(heldTitles(rig), (std::vector<std::string>{"Show Preset Info", "Show Tags In Preset Info (off)"}));
}

TEST(PresetBrowserLayout, ShowTagsInPresetInfoTogglesTheListSettingAndItsMark)
{
    BrowserRig rig;
    AM_View_PresetBrowser& b = *rig.browser;
    // The start value is read and not assumed, so the test holds for either default. Starting from
    // false, the first choice sets true and the entry shows "[x]"; the second choice brings back
    // false.
    const bool before = rig.fx.list->settings.showTagsInPresetInfo.value;
    const float point[2] = {121, 331};
    b.viewMenuButtonPI->mouseDown(point, 0);
    ASSERT_TRUE(chooseHeld(rig, "Show Tags In Preset Info"));
    EXPECT_NE(rig.fx.list->settings.showTagsInPresetInfo.value, before);
    EXPECT_TRUE(rig.fx.list->settings.showPresetInfo.value) << "the other setting stays";
    // The menu is opened again because the mark has to be read from a menu built after the change.
    b.viewMenuButtonPI->mouseDown(point, 0);
    const std::string tags = before ? "Show Tags In Preset Info" : "[x] Show Tags In Preset Info";
    EXPECT_EQ(heldTitles(rig), (std::vector<std::string>{"[x] Show Preset Info", tags}));
    ASSERT_TRUE(chooseHeld(rig, "Show Tags In Preset Info"));
    EXPECT_EQ(rig.fx.list->settings.showTagsInPresetInfo.value, before);
}

TEST(PresetBrowserLayout, TheEditMenuIsTheBaseMenuAndASeparator)
{
    BrowserRig rig;
    const float at[2] = {5, 5};
    rig.browser->buildEditMenu(at, true);
    std::vector<const AM_MenuEntry*> top;
    // The pointers collected in top refer to elements of this vector, so it must stay alive and
    // unchanged until the last check.
    const std::vector<AM_MenuEntry> entries = rig.fx.vm->getMenuEntries();
    for (const AM_MenuEntry& entry : entries) {
        // Entries with any of the low 16 flag bits set are passed over; what remains counts as the
        // top level.
        if ((entry.flags & 0xFFFF) == 0) {
            top.push_back(&entry);
        }
    }
    // The title, the base entries (none while the skin editor is off) and the separator.
    ASSERT_GE(top.size(), 2u);
    ASSERT_NE(top.front()->title, nullptr);
    EXPECT_STREQ(top.front()->title, "PB");
    // Entries in top have none of the low 16 bits set, so this also shows that the separator flag
    // has a bit above them.
    EXPECT_NE(top.back()->flags & AM_MenuTable::SEPARATOR, 0u);
}

// --- database indicator, restore, display root -------------------------------------------

TEST(PresetBrowserIndicator, DatabaseMessagesSetTextStateAndTheSearchField)
{
    struct Case {
        int32_t type;
        int32_t value;
        const char* text;
        int32_t state;
        bool fieldEnabled;
    };
    // The rows run in this order on one rig. The busy message carries its variant in the value, 1
    // for "scan" and 2 for "wait". Ready comes last, so that row also proves that the search field
    // is enabled again after three messages that disabled it.
    const Case cases[] = {
        {kPresetMessageDatabaseBusy, 1, "scan", 1, false},
        {kPresetMessageDatabaseBusy, 2, "wait", 1, false},
        {kPresetMessageDatabaseScanDue, 0, "refresh", 1, false},
        {kPresetMessageDatabaseReady, 0, "ready", 0, true},
    };
    for (bool withIndicator : {true, false}) {
        BrowserRig rig(4, withIndicator);
        AM_View_PresetBrowser& b = *rig.browser;
        EXPECT_EQ(b.databaseIndicator != nullptr, withIndicator);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (withIndicator ? "" : " without indicator"));
            // The cast only satisfies the non-const parameter; the literal behind it must not be
            // written to.
            rig.fx.vm->broadcast(0, c.type, c.value, const_cast<char*>("Presets"));
            EXPECT_EQ(b.searchField->isEnabled(), c.fieldEnabled);
            if (withIndicator) {
                EXPECT_EQ(b.databaseIndicator->text, c.text);
                EXPECT_EQ(b.databaseIndicator->currentState, c.state);
                // Each message changes text and state but must leave the number of states at two,
                // so repeated messages do not pile up states.
                EXPECT_EQ(b.databaseIndicator->states.size(), 2u);
            }
        }
    }
}

TEST(PresetBrowserIndicator, TheProgressBarRedrawsOnlyOnAWholePixel)
{
    BrowserRig rig; // the indicator is 100 wide
    AM_View_PresetBrowser& b = *rig.browser;
    rig.fx.forceState(AM_Presets::ScanState::scanning);
    const struct {
        float progress;
        bool redraw;
    } steps[] = {{0.5f, true}, {0.505f, false}, {0.509f, false}, {0.51f, true}, {0.51f, false}};
    // On 100 pixels, 0.5 ends at pixel 50, while 0.505 and 0.509 give 50.5 and 50.9 and stay on
    // it. 0.51 reaches pixel 51 and asks for a redraw; the same value again does not.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.progress);
        rig.db().scanProgress = step.progress;
        // Pending drawing is flushed first, so a redraw that is pending after onTimer can only
        // come from onTimer.
        rig.fx.vm->redrawDirtyRects(nullptr);
        ASSERT_FALSE(rig.fx.vm->isRedrawPending());
        b.onTimer();
        EXPECT_EQ(rig.fx.vm->isRedrawPending(), step.redraw);
    }
    // A database that is not usable shows no bar.
    rig.fx.forceState(AM_Presets::ScanState::scanningElsewhere);
    // The stored progress is still 0.51 from the last step, so the 1.0 comes from the state and
    // not from that number.
    EXPECT_FLOAT_EQ(b.getScanProgress(), 1.0f);
}

TEST(PresetBrowserRestore, HidingAndShowingReplacesTheSnapshot)
{
    BrowserRig rig;
    AM_View_PresetBrowser& b = *rig.browser;
    rig.fx.list->currentPresetName = "Alpha";
    b.setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    // Hiding leaves the list without a snapshot. The next showing takes a new one from the name
    // that is current at that moment.
    EXPECT_FALSE(rig.fx.list->restoreSnapshot.has_value());
    b.setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    // The optional is dereferenced next, which is undefined when it is empty, hence ASSERT and not
    // EXPECT.
    ASSERT_TRUE(rig.fx.list->restoreSnapshot.has_value());
    EXPECT_EQ(rig.fx.list->restoreSnapshot->name, "Alpha");
    EXPECT_STREQ(b.restoreLabel->getText(), "Alpha");

    // The second round uses another name: a snapshot kept from the first round would still read
    // "Alpha".
    rig.fx.list->currentPresetName = "Beta";
    b.setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    b.setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_EQ(rig.fx.list->restoreSnapshot->name, "Beta");
    EXPECT_STREQ(b.restoreLabel->getText(), "Beta");
}

TEST(PresetBrowserDisplayRoot, TheMenuWalksUpToTheRootAndEnds)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Each pair is the title followed by the path it selects, deepest folder first. The cases
    // below fix the edges: "/" appears once, a trailing slash adds no untitled entry, and an empty
    // path gives an empty list and not "/".
    EXPECT_EQ(AM_View_PresetBrowser::displayRootEntries("/Factory/Drums"),
              (Entries{{"Drums", "/Factory/Drums"}, {"Factory", "/Factory"}, {"/", "/"}}));
    EXPECT_EQ(AM_View_PresetBrowser::displayRootEntries("/"), (Entries{{"/", "/"}}));
    EXPECT_EQ(AM_View_PresetBrowser::displayRootEntries("/Factory/"), (Entries{{"Factory", "/Factory"}, {"/", "/"}}));
    EXPECT_TRUE(AM_View_PresetBrowser::displayRootEntries("").empty());

    BrowserRig rig;
    rig.fx.list->displayRootPath = "/Factory/Drums";
    const float* label = rig.browser->displayPathLabel->getBounds();
    // One pixel inside the label, taken from its real bounds. The click goes to the browser, which
    // has to recognise that the point lies on its label.
    const float point[2] = {label[0] + 1, label[1] + 1};
    rig.browser->mouseDown(point, AM_InputModifier::CONTEXT);
    EXPECT_EQ(heldTitles(rig), (std::vector<std::string>{"Drums", "Factory", "/"}));
    // "/" makes the library root the display root.
    ASSERT_TRUE(chooseHeld(rig, "/"));
    // The expected value is the root folder's own path, not a literal, while the label has to read
    // "/".
    EXPECT_EQ(rig.fx.list->displayRootPath, rig.fx.list->rootFolder->getPath());
    EXPECT_STREQ(rig.browser->displayPathLabel->getText(), "/");
}

// --- search ------------------------------------------------------------------------------

TEST(PresetBrowserSearch, SearchesFollowTheHistory)
{
    // Each case is a function returning void, as the ASSERT macros need: a fatal failure leaves
    // that function only, and the loop goes on with the next case.
    struct Case {
        const char* name;
        std::function<void(BrowserRig&)> run;
    };
    const Case cases[] = {
        {"typed words under /Factory get the scope /Factory* and their folder is selected",
         [](BrowserRig& rig) {
             rig.fx.list->displayRootPath = "/Factory";
             const size_t before = rig.history().items.size();
             rig.browser->textEntered(rig.browser->searchField, "kick", false);
             ASSERT_EQ(rig.history().items.size(), before + 1);
             ASSERT_NE(rig.browser->currentSearch, nullptr); // 114 and 116 inside the start did not end it
             // False marks the search as the browser's own, which later changes may update in
             // place. An adopted search must not be changed, as a case below shows.
             EXPECT_FALSE(rig.browser->searchAdopted);
             EXPECT_EQ(rig.browser->currentSearch->searchPath, "/Factory*");
             EXPECT_EQ(rig.browser->currentSearch->searchString, "kick");
             PresetSearchItemFolder* folder = rig.selectedSearchFolder();
             ASSERT_NE(folder, nullptr) << rig.fx.list->currentFolderPath;
             // Compares the references, so the selected folder has to show the very item the
             // browser is working on, not one with equal contents.
             EXPECT_EQ(folder->item, rig.browser->currentSearch);
             EXPECT_EQ(rig.browser->searchBusy, 0);
         }},
        {"under the root a search has no scope",
         [](BrowserRig& rig) {
             rig.fx.list->displayRootPath = "/";
             rig.browser->textEntered(rig.browser->searchField, "kick", false);
             ASSERT_NE(rig.browser->currentSearch, nullptr);
             EXPECT_EQ(rig.browser->currentSearch->searchPath, "");
         }},
        {"the field shows tags only in directory mode",
         [](BrowserRig& rig) {
             rig.fx.list->displayRootPath = "/";
             // The first list holds single tags, the second whole sub-groups; they end up in
             // tagsIncluded and allInGroup of the search item.
             rig.browser->tagFilterChanged({kKick}, {});
             ASSERT_NE(rig.browser->currentSearch, nullptr);
             rig.browser->showSearchText();
             EXPECT_NE(rig.fieldText().find("Kick"), std::string::npos) << rig.fieldText();
             rig.browser->enterSearchMode();
             EXPECT_EQ(rig.fieldText().find("Kick"), std::string::npos) << rig.fieldText();
             EXPECT_TRUE(rig.stack("_TagFilterFrameStack")->isActive());
             EXPECT_FALSE(rig.stack("_PresetManagerFrameStack")->isActive());
         }},
        {"a change of an adopted search starts a new item and leaves the adopted one",
         [](BrowserRig& rig) {
             // Added to the history directly and not through the browser, so the browser meets it
             // as a search it did not start.
             const AM_Presets::SearchItemRef saved = rig.history().addSearch("snare", {kKick}, {});
             ASSERT_NE(saved, nullptr);
             PresetSearchItemFolder* folder = nullptr;
             // Looks for the folder whose item is this same object. The cast is null for other
             // kinds of folder, so it is tested before item is read.
             folder = dynamic_cast<PresetSearchItemFolder*>(rig.fx.list->rootFolder->visit([&](PresetFolder* f) {
                 auto* s = dynamic_cast<PresetSearchItemFolder*>(f);
                 return s && s->item == saved;
             }));
             ASSERT_NE(folder, nullptr);
             // Selecting the folder is what adopts the search: the current item, the filter's tags
             // and the field's text all follow from it.
             rig.fx.list->setSelectedFolder(folder, false);
             ASSERT_EQ(rig.browser->currentSearch, saved);
             EXPECT_TRUE(rig.browser->searchAdopted);
             EXPECT_EQ(rig.browser->tagFilter->includedTags, (std::vector<int64_t>{kKick}));
             EXPECT_NE(rig.fieldText().find("snare"), std::string::npos);

             const size_t before = rig.history().items.size();
             // The new item takes over the words "snare" and gets the new tag list; the checks on
             // saved prove that nothing was written into the adopted one.
             rig.browser->tagFilterChanged({kSnare}, {});
             EXPECT_EQ(rig.history().items.size(), before + 1);
             ASSERT_NE(rig.browser->currentSearch, saved);
             EXPECT_EQ(rig.browser->currentSearch->searchString, "snare");
             EXPECT_EQ(rig.browser->currentSearch->tagsIncluded, (std::vector<int64_t>{kSnare}));
             EXPECT_EQ(saved->tagsIncluded, (std::vector<int64_t>{kKick}));
             EXPECT_EQ(saved->searchString, "snare");
         }},
        {"a change of the browser's own search updates it in place",
         [](BrowserRig& rig) {
             rig.browser->tagFilterChanged({kKick}, {});
             // Kept so that the later comparison can tell the same object from a new one with the
             // same contents.
             const AM_Presets::SearchItemRef own = rig.browser->currentSearch;
             ASSERT_NE(own, nullptr);
             const size_t before = rig.history().items.size();
             rig.browser->tagFilterChanged({kKick, kSnare}, {kDrums});
             EXPECT_EQ(rig.history().items.size(), before);
             EXPECT_EQ(rig.browser->currentSearch, own);
             EXPECT_EQ(own->tagsIncluded, (std::vector<int64_t>{kKick, kSnare}));
             EXPECT_EQ(own->allInGroup, (std::vector<int64_t>{kDrums}));
         }},
        {"selecting a plain folder ends the search and clears field and filter",
         [](BrowserRig& rig) {
             rig.browser->enterSearchMode();
             rig.browser->tagFilter->includedTags = {kKick}; // as a click on the filter leaves it
             rig.browser->tagFilterChanged({kKick}, {});
             rig.browser->textEntered(rig.browser->searchField, "kick", false);
             ASSERT_NE(rig.browser->currentSearch, nullptr);
             // Makes sure there is something to clear; otherwise the check for an empty filter at
             // the end would prove nothing.
             ASSERT_FALSE(rig.browser->tagFilter->includedTags.empty());
             rig.fx.list->setSelectedFolder(rig.fx.list->rootFolder.get(), false);
             EXPECT_EQ(rig.browser->currentSearch, nullptr);
             EXPECT_EQ(rig.fieldText(), "");
             EXPECT_TRUE(rig.browser->tagFilter->includedTags.empty());
             EXPECT_TRUE(rig.browser->tagFilter->wholeSubGroups.empty());
         }},
        {"a cancelled entry without a search starts none",
         [](BrowserRig& rig) {
             const size_t before = rig.history().items.size();
             // The last argument marks the entry as cancelled, so the text "kick" that comes with
             // it must not start a search.
             rig.browser->textEntered(rig.browser->searchField, "kick", true);
             EXPECT_EQ(rig.history().items.size(), before);
             EXPECT_EQ(rig.browser->currentSearch, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps history, current search and display root from carrying
        // over.
        BrowserRig rig;
        c.run(rig);
    }
}

TEST(PresetBrowserSearch, WithoutAUsableDatabaseNothingIsKept)
{
    BrowserRig rig;
    rig.fx.forceState(AM_Presets::ScanState::rebuilding);
    const size_t before = rig.history().items.size();
    // The same call adds one item when the database is ready, as the first search case shows, so
    // the unchanged count here is due to the forced state.
    rig.browser->textEntered(rig.browser->searchField, "kick", false);
    EXPECT_EQ(rig.history().items.size(), before);
    EXPECT_EQ(rig.browser->currentSearch, nullptr);
    EXPECT_FALSE(rig.browser->searchField->isEnabled());
}

} // namespace
