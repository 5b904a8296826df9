// The folder tree over a real "Presets" list inside the headless view
// manager: rows, scrolling and the wheel's ends on a fixture tree, the
// triangle and name areas of a press, collapsing around the current folder,
// the display root by double click and by messages 111 and 112, the
// database's way to ready with the views' messages and the expansion
// preference, and one "Refresh failed" box per failure.

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"

#include "AM_View/support/AM_PresetViewFixture.h"
#include "presets/PresetFolderTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AM_FolderTest::addChild;
using AM_FolderTest::ListFolder;

// Drives the folder tree control through a view of two controls: the tests put folders into the
// preset list behind it, then press, turn the wheel, tick the timer, broadcast messages and force
// database states. Each test builds its own rig, but the steps within a test share one list and
// one tree, so a path, flag or open folder left by one step is the starting point of the next.
// Results are read from the rows, the texts recorded by a draw, the list's paths and the spied
// messages. The tree is 160 high with rows of 16, hence ten visible rows.
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='PresetManager' name='Tree' bounds='0 0 200 160' parent='Main'\n";

struct TreeRig : AM_PresetViewFixture {
    AM_View_PresetManager* tree = nullptr;
    AM_RecordingContext context;

    explicit TreeRig(bool withDatabase = false)
        : AM_PresetViewFixture(kSkin, withDatabase)
    {
        // A tree the skin failed to make stays null here, so that a test can report it with its
        // own assertion instead of crashing in the constructor.
        tree = find<AM_View_PresetManager>("Tree");
        if (tree) {
            tree->setModuleName("Presets");
        }
    }
    /// The library's tree replaced by folders of our own below the root.
    void ownTree() { list->rootFolder->children.clear(); list->displayRootPath = "/"; list->currentFolderPath.clear(); }
    // Clears the earlier records first, so the result holds the texts of this one draw only.
    // Drawing also brings the row count, scroll step and thumb up to date, which is why some tests
    // call it and ignore the result.
    std::vector<std::string> drawnNames()
    {
        context.clearRecords();
        tree->draw(context);
        return context.drawnTexts();
    }
    bool press(float x, float y, int32_t modifiers = 0)
    {
        const float point[2] = {x, y};
        return tree->mouseDown(point, modifiers);
    }
    // Sends one event of size 1 per step rather than a single large one, so the end stops are
    // tested on every event. Negative steps move down the list and raise firstVisible.
    void wheel(int32_t steps)
    {
        for (int32_t i = 0; i < std::abs(steps); ++i) {
            tree->mouseWheel(steps > 0 ? 1.0f : -1.0f, 0);
        }
    }
    // Each entry is the level and the name, so "1 A" is folder A at the first level. It asks the
    // tree for its rows directly and needs no draw before it.
    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (const auto& row : tree->rows()) {
            names.push_back(std::to_string(row.level) + " " + row.folder->getName());
        }
        return names;
    }
    /// Message boxes shown or waiting.
    int32_t boxes() const { return (vm->getCurrentJob() ? 1 : 0) + vm->getQueuedJobCount(); }
};

// A skin may bind the tree to a text parameter (its PARAMETER record
// connects the port by name, as here): the parameter's long name names the
// preset list the tree shows, made when the instrument has none of that name.
TEST(PresetManager, ASkinsParameterNamesThePresetListAndMakesAMissingOne)
{
    // "Drum Kits" has no list yet and must get a new one; "Presets" must find the list the fixture
    // already holds.
    for (const char* longName : {"Drum Kits", "Presets"}) {
        SCOPED_TRACE(longName);
        // The parameter is added in the fixture's setup hook, so it is there when the port is
        // connected by name below.
        AM_PresetViewFixture rig(kSkin, false, 600.0f, 500.0f, false, [longName](AM_PresetViewFixture& fixture) {
            fixture.editor.engine.addParameter("Kits", "Kit 2", longName, AM_ParamTypeText, 0, 64, 7);
        });
        auto* tree = rig.find<AM_View_PresetManager>("Tree");
        ASSERT_NE(tree, nullptr);
        tree->connectPortByName("MPreset", "Kits", "Kit 2", nullptr);
        ModulePresetList* shown = tree->getPresetList();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->longName, longName);
        // Both sides are compared as truth values: the tree must show the fixture's own list for
        // "Presets" and must not show it for "Drum Kits".
        EXPECT_EQ(shown == rig.list.get(), std::string(longName) == "Presets");
        if (shown != rig.list.get()) {
            EXPECT_EQ(shown->shortName, "Kit");
        }
    }
}

TEST(PresetManager, ThirtyRowsScrollFromZeroToTwentyAndTheWheelStopsAtBothEnds)
{
    TreeRig rig;
    ASSERT_NE(rig.tree, nullptr) << "made by the registry";
    EXPECT_STREQ(rig.tree->getColourSlotName(5), "ScrollBar");
    rig.ownTree();
    // Starting at 100 keeps every name at three digits, so sorting by name and order of creation
    // agree: F100 to F129.
    for (int32_t i = 0; i < 30; ++i) {
        addChild<ListFolder>(*rig.list->rootFolder, "F" + std::to_string(100 + i));
    }
    std::vector<std::string> names = rig.drawnNames();
    EXPECT_EQ(rig.tree->rowCount, 30);
    EXPECT_EQ(rig.tree->getVisibleRows(), 10);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "F100");
    EXPECT_GT(rig.tree->getScrollStep(), 0.0f);
    // Thirty rows less the ten visible ones leave 20 as the last first row. Twenty-five steps
    // would reach 25 without the stop.
    rig.wheel(-25);
    EXPECT_EQ(rig.tree->firstVisible, 20);
    names = rig.drawnNames();
    EXPECT_EQ(names.front(), "F120");
    EXPECT_EQ(names.back(), "F129");
    rig.wheel(25);
    EXPECT_EQ(rig.tree->firstVisible, 0);

    // A press in the track below the thumb moves the thumb's centre there by
    // whole rows and is not a handled press.
    rig.drawnNames();
    const Rect thumb = rig.tree->getScrollThumb();
    // Six and a half steps below the thumb's centre must give row 6: the half step shows that the
    // position is cut to whole rows, and it keeps rounding errors away from a row boundary.
    const float y = thumb.y + thumb.height / 2.0f + rig.tree->getScrollStep() * 6.5f;
    EXPECT_FALSE(rig.press(rig.tree->getScrollTrack().x + 4.0f, y));
    EXPECT_EQ(rig.tree->firstVisible, 6);
}

TEST(PresetManager, ATrackPressBeforeAnyScrollBarWasDrawnDoesNothing)
{
    // With no step drawn yet the press was replayed as a drag that divided by 0.
    TreeRig rig;
    rig.ownTree();
    for (int32_t i = 0; i < 30; ++i) {
        addChild<ListFolder>(*rig.list->rootFolder, "F" + std::to_string(i));
    }
    // The count is set by hand because no draw has run. The tree then knows of more rows than fit
    // while its scroll step is still unset.
    rig.tree->rowCount = 30;
    EXPECT_FALSE(rig.press(195.0f, 120.0f));
    EXPECT_EQ(rig.tree->firstVisible, 0);
    EXPECT_EQ(rig.tree->getMouseMode(), 0);
    // Without more rows than fit (the empty tree too), wheel and drawing stay at 0.
    rig.tree->firstVisible = 5;
    rig.ownTree();
    rig.drawnNames();
    EXPECT_EQ(rig.tree->firstVisible, 0);
    rig.wheel(-3);
    EXPECT_EQ(rig.tree->firstVisible, 0);
    EXPECT_FLOAT_EQ(rig.tree->getScrollStep(), 0.0f);
}

TEST(PresetManager, TriangleAndNameAreasOfALevelTwoRowAndCollapsingAroundTheCurrentFolder)
{
    TreeRig rig;
    rig.ownTree();
    PresetFolder& root = *rig.list->rootFolder;
    PresetFolder* a = addChild<ListFolder>(root, "A");
    PresetFolder* a1 = addChild<ListFolder>(*a, "A1");
    PresetFolder* a1a = addChild<ListFolder>(*a1, "A1a");
    PresetFolder* a2 = addChild<ListFolder>(*a, "A2");
    PresetFolder* b = addChild<ListFolder>(root, "B");
    addChild<ListFolder>(*b, "B1");
    a->expanded = true;
    b->expanded = true;
    rig.drawnNames();
    // Presses aim at the middle of a row. A1 is row 1, so its middle is 16 + 8 = 24.
    const float rowA1 = 16.0f * 1 + 8.0f;
    // A2 is row 2 while A1 is closed. The first press below opens A1 and puts A1a in between, so
    // A2 is row 3 by the time this height is used.
    const float rowA2 = 16.0f * 3 + 8.0f;

    // Level 1 starts at x 0 and level 2 at 16, so x 21 is 5 into the row. A triangle press opens
    // the folder but returns false and leaves the current folder alone.
    EXPECT_FALSE(rig.press(16.0f + 5.0f, rowA1)) << "dx 5 past the level-2 indent: the triangle";
    EXPECT_TRUE(a1->expanded);
    EXPECT_TRUE(rig.list->currentFolderPath.empty());
    rig.press(16.0f + 30.0f, rowA1);
    EXPECT_EQ(rig.list->currentFolderPath, "/A/A1") << "dx 30: the name";

    rig.press(16.0f + 5.0f, rowA2);
    EXPECT_FALSE(a2->expanded) << "a folder without children stays closed";
    EXPECT_EQ(rig.list->currentFolderPath, "/A/A1");

    // Makes the deepest folder current, so that closing A would hide it while closing B would not.
    rig.list->setSelectedFolder(a1a, false);
    rig.press(5.0f, 16.0f * 4 + 8.0f); // B's triangle: not related
    EXPECT_FALSE(b->expanded);
    EXPECT_EQ(rig.list->currentFolderPath, "/A/A1/A1a");
    // Closing A hides A1a, so the current folder moves up to A, the nearest one still visible.
    rig.press(5.0f, 8.0f); // A's triangle: an ancestor of the current folder
    EXPECT_FALSE(a->expanded);
    EXPECT_EQ(rig.list->currentFolderPath, "/A");
    EXPECT_TRUE(rig.press(30.0f, -50.0f) == false) << "above the rows nothing";
}

TEST(PresetManager, DisplayRootByDoubleClickAndByMessagesForThisModuleOnly)
{
    TreeRig rig;
    rig.ownTree();
    PresetFolder& root = *rig.list->rootFolder;
    PresetFolder* a = addChild<ListFolder>(root, "A");
    addChild<ListFolder>(*a, "A1");
    addChild<ListFolder>(root, "Fav");
    addChild<ListFolder>(root, "Junk");
    // A1 is missing because A is closed, and Junk because its setting is still off.
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"1 A", "1 Fav"}));
    rig.list->settings.showJunk.value = true;
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"1 A", "1 Fav", "1 Junk"}));

    const float onA[2] = {40.0f, 8.0f};
    rig.tree->doubleClick(onA, 0);
    EXPECT_EQ(rig.list->displayRootPath, "/") << "off unless the browser switches it on";
    rig.tree->doubleClickSetsDisplayRoot = true;
    // Both points lie on A's row, so only x decides: 20 is still too far left for a double click,
    // 40 is on the name.
    const float onIndent[2] = {20.0f, 8.0f};
    rig.tree->doubleClick(onIndent, 0);
    EXPECT_EQ(rig.list->displayRootPath, "/") << "one indentation step further right than a press";
    // Cleared right before the double click, so the single message 72 counted below can only come
    // from it.
    rig.spy->clear();
    rig.tree->doubleClick(onA, 0);
    EXPECT_EQ(rig.list->displayRootPath, "/A");
    EXPECT_EQ(rig.instrument->coreText("DFold"), "/A");
    ASSERT_EQ(rig.spy->of(72).size(), 1u);
    EXPECT_EQ(rig.spy->of(72)[0].text, "Presets");
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"1 A1", "1 Fav", "1 Junk"})) << "the other top-level folders follow";

    // Both messages carry a list name as their data. With "Other" they must leave the root at /A.
    rig.vm->broadcast(0, 112, 0, const_cast<char*>("Other"));
    rig.vm->broadcast(0, 111, 0, const_cast<char*>("Other"));
    EXPECT_EQ(rig.list->displayRootPath, "/A");
    rig.vm->broadcast(0, 111, 0, const_cast<char*>("Presets"));
    EXPECT_EQ(rig.list->displayRootPath, "/");
    // The root is moved away from "/" again, since otherwise message 112 could do nothing and the
    // check would still pass.
    rig.list->setDisplayRootPath("/A");
    rig.vm->broadcast(0, 112, 0, const_cast<char*>("Presets"));
    EXPECT_EQ(rig.list->displayRootPath, "/");

    // An empty display root is not the same as "/": it names no folder, so the tree has no rows
    // and draws no names.
    rig.list->displayRootPath.clear();
    EXPECT_TRUE(rig.rowNames().empty());
    EXPECT_TRUE(rig.drawnNames().empty());
}

TEST(PresetManager, TheDatabaseOnItsWayToReadyAndTheExpansionLevel)
{
    TreeRig rig(true);
    ASSERT_TRUE(rig.tree->getPresetList());
    // Set by hand so that the timer has a wait to finish later. It must survive state 5 and end
    // only after state 6.
    rig.tree->waitingForDatabase = true;
    rig.spy->clear();
    rig.presetEditor.setPreference("PresetManager", "Folder Expansion Level", "2");
    for (const int32_t state : {2, 3, 4}) {
        rig.forceState(state);
    }
    EXPECT_TRUE(rig.drawnNames().empty()) << "nothing drawn while another process scans";
    rig.forceState(5);
    EXPECT_TRUE(rig.drawnNames().empty());
    // A tick before the database is ready must not end the wait.
    rig.tree->onTimer();
    EXPECT_TRUE(rig.tree->waitingForDatabase);
    rig.forceState(6);
    std::vector<std::string> heard;
    for (const auto& message : rig.spy->messages) {
        if (message.code >= 120 && message.code <= 122) {
            heard.push_back(std::to_string(message.code) + ":" + std::to_string(message.value) + ":" + message.text);
        }
    }
    // The list is exact, so a repeated, lost or reordered message fails as well. Other codes were
    // filtered out above.
    EXPECT_EQ(heard, (std::vector<std::string>{"121:0:Presets", "121:1:Presets", "121:2:Presets", "122:0:Presets",
                                               "120:0:Presets"}));
    forEachFolder(rig.list->rootFolder.get(), [](PresetFolder* folder) {
        // The root is left out because the expansion level is checked on the folders below it
        // only.
        if (!folder->isRoot()) {
            EXPECT_EQ(folder->expanded, folder->level <= 2) << folder->getPath();
        }
    });

    rig.spy->clear();
    // The first tick after ready ends the wait and sends 72, 71 and 70 in that order. The second
    // must add nothing.
    rig.tree->onTimer();
    rig.tree->onTimer();
    EXPECT_EQ(rig.spy->codes({70, 71, 72}), (std::vector<int32_t>{72, 71, 70})) << "once";
    for (const auto& message : rig.spy->messages) {
        if (message.code >= 70 && message.code <= 72) {
            EXPECT_EQ(message.text, "Presets");
        }
    }

    rig.presetEditor.setPreference("PresetManager", "Folder Expansion Level", "7");
    // The level is applied on the way to ready, so the states are run through again after the
    // preference has changed. With 7 the root is checked too.
    rig.forceState(2);
    rig.forceState(6);
    forEachFolder(rig.list->rootFolder.get(), [](PresetFolder* folder) { EXPECT_TRUE(folder->expanded) << folder->getPath(); });
}

TEST(PresetManager, OneBackgroundRefreshFailureShowsOneBox)
{
    TreeRig rig(true);
    rig.tree->waitingForDatabase = false;
    // A tick without a failure gives the baseline: no box may exist before the flag is set.
    rig.tree->onTimer();
    ASSERT_EQ(rig.boxes(), 0);
    implOf(*rig.database).updateFailed = true;
    // The first tick reports the failure and clears the flag, so the second finds nothing to
    // report. Were the flag kept, there would be two boxes.
    rig.tree->onTimer();
    rig.tree->onTimer();
    EXPECT_EQ(rig.boxes(), 1);
    EXPECT_FALSE(implOf(*rig.database).updateFailed.load());
    // The box may still be waiting in the job queue, so the view manager gets an idle pass before
    // its headline is looked up.
    rig.vm->idle();
    auto* headline = rig.find<AM_ViewControl>("ModalMessageHeadlineLabel");
    ASSERT_NE(headline, nullptr);
    ASSERT_NE(headline->getCaption(), nullptr);
    EXPECT_STREQ(headline->getCaption(), "Refresh failed");
}

} // namespace
