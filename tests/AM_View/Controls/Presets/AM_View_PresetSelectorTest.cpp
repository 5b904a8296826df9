// The preset selector over a real "Presets" list inside the headless view
// manager: its two layouts and their scroll ranges on the recording
// context, the texts of an empty folder and a busy database, the "Columns"
// clamp, the click sequences of the selection, the keys, the wheel and the
// scroll bar's paging.

#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"

#include "AM_View/support/AM_PresetViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Tests build a headless rig from a two-control skin, put entries or saved presets into its list,
// send presses, keys and wheel notches straight to the selector, and then read back its public
// state, the list and the recorded draw calls. Drawing is part of the control flow: it works out
// the visible rows, the scroll bar and the clamped offset, so a test draws after changing size,
// layout or entries and before it relies on any of them. The scroll offset counts rows in the
// vertical layout and columns in the horizontal one. Selection changes are also observed through
// message 126, which a spy collects.
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='PresetSelector' name='Sel' bounds='0 0 416 320' parent='Main'\n";

// Base rig of most tests here. The selector only borrows the fixture's list through a raw pointer,
// and sel stays null when the skin did not produce the control, which the first test asserts.
struct SelectorRig : AM_PresetViewFixture {
    AM_View_PresetSelector* sel = nullptr;
    AM_RecordingContext context;

    explicit SelectorRig(bool withDatabase = false)
        : AM_PresetViewFixture(kSkin, withDatabase)
    {
        sel = find<AM_View_PresetSelector>("Sel");
        if (sel && !sel->presetList) {
            sel->presetList = list.get();
        }
    }
    void resize(float width, float height)
    {
        // getBounds gives the live array of x, y, width and height, so writing the last two
        // resizes the control in place. Draw afterwards, or the row count is still that of the old
        // size.
        float* b = sel->getBounds();
        b[2] = width;
        b[3] = height;
    }
    std::vector<std::string> drawnTexts()
    {
        // The context accumulates calls. Clearing first makes the result, and the indices into
        // context.texts used by the tests, refer to this one drawing.
        context.clearRecords();
        sel->draw(context);
        return context.drawnTexts();
    }
    bool press(float x, float y, int32_t modifiers = 0)
    {
        // The result tells whether the press was handled, which is not the same as having had an
        // effect: a press that clears the selection or pages the bar returns false.
        const float point[2] = {x, y};
        return sel->mouseDown(point, modifiers);
    }
    /// The press point of entry i in the vertical layout of one column.
    void click(size_t i, int32_t modifiers = 0) { press(50.0f, 8.0f + 16.0f * static_cast<float>(i), modifiers); }
    void wheel(int32_t steps)
    {
        // Sends single notches instead of one large delta. In the vertical layout a negative count
        // moves towards the end of the list and a positive one back to the start.
        for (int32_t i = 0; i < std::abs(steps); ++i) {
            sel->mouseWheel(steps > 0 ? 1.0f : -1.0f, 0);
        }
    }
};

TEST(PresetSelector, MadeByTheRegistryWithItsSlotsAndBehaviourWord)
{
    SelectorRig rig;
    ASSERT_NE(rig.sel, nullptr);
    EXPECT_EQ(rig.sel->getNumPorts(), 1);
    EXPECT_STREQ(rig.sel->getPortDefinition(0)->name, "MPreset");
    EXPECT_EQ(rig.sel->getPortDefinition(1), nullptr);
    EXPECT_EQ(rig.sel->getNumColourSlots(), 14);
    EXPECT_STREQ(rig.sel->getColourSlotName(13), "JunkHiliteBack");
    EXPECT_EQ(rig.sel->getNumGraphicSlots(), 10);
    EXPECT_STREQ(rig.sel->getGraphicSlotName(9), "FavIcon8");
    EXPECT_EQ(rig.sel->getBehaviourFlags(), 0x10000);
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // the class name is left open.
    EXPECT_EQ(rig.sel->getLabelText().rfind("PresetSelector ", 0), 0u) << "the name it was made with";
    EXPECT_EQ(rig.sel->presetList, rig.list.get()) << "found on message 74";
}

// A skin may bind the selector to a text parameter (its PARAMETER record
// connects the port by name, as here): the parameter's long name names the
// preset list, which is made (its short name without the trailing number)
// when the instrument has none of that name yet.
TEST(PresetSelector, ASkinsParameterNamesThePresetListAndMakesAMissingOne)
{
    struct Case {
        const char* longName;
        const char* madeShortName; // null: the fixture's own list "Presets"
    };
    for (const Case& c : {Case{"Drum Kits", "Kit"}, Case{"Presets", nullptr}}) {
        SCOPED_TRACE(c.longName);
        // The bare fixture is used because SelectorRig would fill an empty presetList itself. The
        // callback adds the text parameter, which must exist before connectPortByName looks it up.
        AM_PresetViewFixture rig(kSkin, false, 600.0f, 500.0f, false, [&c](AM_PresetViewFixture& fixture) {
            fixture.editor.engine.addParameter("Kits", "Kit 2", c.longName, AM_ParamTypeText, 0, 64, 7);
        });
        auto* sel = rig.find<AM_View_PresetSelector>("Sel");
        ASSERT_NE(sel, nullptr);
        sel->connectPortByName("MPreset", "Kits", "Kit 2", nullptr);
        ASSERT_NE(sel->presetList, nullptr);
        EXPECT_EQ(sel->presetList->longName, c.longName);
        // "Drum Kits" matches no list, so one is made and "Kit 2" gives it the short name "Kit".
        // "Presets" matches the fixture's list, which must be reused and not doubled.
        if (c.madeShortName) {
            EXPECT_EQ(sel->presetList->shortName, c.madeShortName);
            EXPECT_NE(sel->presetList, rig.list.get());
        } else {
            EXPECT_EQ(sel->presetList, rig.list.get());
        }
    }
}

TEST(PresetSelector, TwoVerticalColumnsScrollTogetherOverTheirRun)
{
    SelectorRig rig;
    rig.fillEntries(100);
    rig.sel->setColumns(2);
    std::vector<std::string> texts = rig.drawnTexts();
    // 100 entries in 2 columns make 50 rows each. A height of 320 holds 20 rows of 16, so one
    // drawing shows 2 x 20 = 40 names.
    EXPECT_EQ(rig.sel->getRowsPerColumn(), 50);
    EXPECT_EQ(rig.sel->visibleRows, 20);
    ASSERT_EQ(texts.size(), 40u);
    EXPECT_EQ(texts.front(), "P000");
    EXPECT_EQ(texts[19], "P019");
    EXPECT_EQ(texts[20], "P050") << "the second column starts at entry 50";
    EXPECT_FLOAT_EQ(rig.context.texts[20].box.x, 200.0f + 16.0f) << "column width (416 - 16) / 2";
    EXPECT_FLOAT_EQ(rig.context.texts[0].box.y, -2.0f) << "the text offset";

    // 45 notches overshoot on purpose. The last valid offset is 50 - 20 = 30, where the columns
    // show entries 30 to 49 and 80 to 99.
    rig.wheel(-45);
    texts = rig.drawnTexts();
    EXPECT_EQ(rig.sel->firstVisible, 30) << "drawing clamps the end";
    EXPECT_EQ(texts.front(), "P030");
    EXPECT_EQ(texts[20], "P080");
    EXPECT_EQ(texts.back(), "P099");
    // Going back 45 from 30 would end at -15; the offset stops at 0.
    rig.wheel(45);
    EXPECT_EQ(rig.sel->firstVisible, 0);
}

TEST(PresetSelector, EmptyAndBusyListsShowACentredTextAndClicksClearTheSelection)
{
    // The second half forces a scan state, so this rig is built with a database.
    SelectorRig rig(true);
    rig.fillEntries(0);
    // The path belongs to no shown entry, yet a press on the empty list must still drop it.
    rig.list->selectedPaths = {"/nowhere/P000.z2o"};
    EXPECT_EQ(rig.drawnTexts(), std::vector<std::string>{"folder empty"});
    const auto& call = rig.context.texts.at(0);
    EXPECT_EQ(call.align, 1);
    EXPECT_TRUE(call.centred);
    EXPECT_FLOAT_EQ(call.box.width, 416.0f);
    EXPECT_FLOAT_EQ(call.box.height, 320.0f);
    // Forgets earlier messages, so that exactly one message 126 can be attributed to the press
    // below.
    rig.spy->clear();
    EXPECT_FALSE(rig.press(50, 50));
    EXPECT_TRUE(rig.list->selectedPaths.empty());
    ASSERT_EQ(rig.spy->of(126).size(), 1u);
    EXPECT_EQ(rig.spy->of(126)[0].pointer, rig.list.get());

    // The busy state wins over the content: three entries exist, but only the notice is drawn.
    rig.forceState(AM_Presets::ScanState::rebuilding);
    rig.fillEntries(3);
    rig.list->selectedPaths = {rig.pathOf(0)};
    EXPECT_EQ(rig.drawnTexts(), std::vector<std::string>{"updating database..."});
    EXPECT_TRUE(rig.context.texts.at(0).centred);
    // The point is the middle of row 0, so it would hit an entry if the list were not busy.
    EXPECT_FALSE(rig.press(50, 8));
    EXPECT_EQ(rig.list->selectedPaths.size(), 1u) << "a busy list takes no clicks";
    EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_DOWN, 0), 0);
}

TEST(PresetSelector, HorizontalRowsAndTheAutoRule)
{
    SelectorRig rig;
    rig.fillEntries(20);
    rig.sel->readLayoutProperty("ScrollType", 1, "horizontal");
    rig.sel->readLayoutProperty("Columns", 1, "3");
    rig.resize(300, 64);
    rig.drawnTexts();
    EXPECT_EQ(rig.sel->getHorizontalLayout(), 1);
    EXPECT_EQ(rig.sel->visibleRows, 3) << "4 rows, one given up for the bar (4 x 3 < 20)";
    EXPECT_GT(rig.sel->getScrollStep(), 0.0f);
    // 10 is less than one row of 16 and would give zero rows. The previous count of 3 survives, so
    // names are still drawn.
    rig.resize(300, 10);
    EXPECT_FALSE(rig.drawnTexts().empty());
    EXPECT_EQ(rig.sel->visibleRows, 3) << "below one row the count is kept";

    // A selector that never had rows draws only its background.
    rig.sel->visibleRows = 0;
    // The height is still 10, so this drawing keeps the zero set above instead of computing a new
    // count.
    EXPECT_TRUE(rig.drawnTexts().empty());

    // With "auto" the column count decides: one column lays out vertically, two horizontally.
    rig.sel->readLayoutProperty("ScrollType", 1, "auto");
    rig.sel->readLayoutProperty("Columns", 1, "1");
    EXPECT_EQ(rig.sel->getHorizontalLayout(), 0);
    rig.sel->readLayoutProperty("Columns", 1, "2");
    EXPECT_EQ(rig.sel->getHorizontalLayout(), 1);
    rig.sel->readLayoutProperty("ScrollType", 1, "sideways");
    EXPECT_EQ(rig.sel->getScrollType(), 2) << "an unknown name keeps the type";
}

// A name wider than its cell ends visibly in "..." inside the cell, in both
// layouts (the top bar's four columns, the browser's one); a name that fits
// is drawn whole.
TEST(PresetSelector, ANameWiderThanItsCellEndsInDots)
{
    for (const char* columns : {"4", "1"}) {
        SCOPED_TRACE(columns);
        SelectorRig rig;
        // Entries are put in directly because the test needs one name that is too long and one
        // that fits.
        rig.list->displayedItems.clear();
        for (const char* name : {"Loop Electro Break", "Kick"}) {
            rig.list->displayedItems.emplace_back(newPresetListEntry(1, name, ".z2o", "/nowhere", "/Local", -1),
                                                  nullptr);
        }
        const bool topBar = std::string(columns) == "4";
        rig.sel->readLayoutProperty("ScrollType", 1, topBar ? "horizontal" : "vertical");
        rig.sel->readLayoutProperty("Columns", 1, columns);
        rig.resize(topBar ? 436.0f : 120.0f, 40.0f);
        const std::vector<std::string> texts = rig.drawnTexts();
        ASSERT_EQ(texts.size(), 2u);
        // Checks the cut from both sides: at least nine characters must survive, and the shortened
        // text, measured by the same context, must not exceed its box.
        EXPECT_EQ(texts[0].substr(0, 9), "Loop Elec");
        EXPECT_EQ(texts[0].substr(texts[0].size() - 3), "...");
        EXPECT_LE(rig.context.measureText(texts[0]), rig.context.texts[0].box.width);
        EXPECT_EQ(texts[1], "Kick");
    }
}

TEST(PresetSelector, ColumnsOutsideOneToTenAreClampedAndEveryPathRunsClean)
{
    // "Columns" 0 divided the column width and a negative count indexed
    // before the entries.
    const std::pair<const char*, int32_t> cases[] = {{"0", 1}, {"-1", 1}, {"99", 10}, {"x", 1}};
    // Values below the range rise to 1, values above it drop to 10, and text that is not a number
    // also ends at 1.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        for (const char* type : {"vertical", "horizontal"}) {
            SelectorRig rig;
            rig.fillEntries(30);
            rig.sel->readLayoutProperty("ScrollType", 1, type);
            rig.sel->readLayoutProperty("Columns", 1, text);
            EXPECT_EQ(rig.sel->getColumns(), expected);
            rig.drawnTexts();
            // The grid covers points left of, above, inside and beyond the control, plus x = 415
            // in the strip kept for the scroll bar. A point over no entry must give -1, never an
            // index outside the 30 entries.
            for (const float x : {-50.0f, 0.0f, 5.0f, 200.0f, 415.0f, 900.0f}) {
                for (const float y : {-40.0f, 0.0f, 30.0f, 319.0f, 800.0f}) {
                    const float point[2] = {x, y};
                    const int32_t index = rig.sel->entryIndexAt(point);
                    EXPECT_TRUE(index >= -1 && index < 30);
                }
            }
            // Moves the offset and the current entry under the clamped column count, then draws
            // again, so that the state they leave is used as well.
            rig.sel->mouseWheel(-1.0f, 0);
            rig.sel->keyDown(AM_View_PresetSelector::KEY_RIGHT, 0);
            rig.drawnTexts();
        }
    }
}

// One click sequence and the state expected after its last click. The order of selection matters,
// since it is compared with the list's paths element by element.
struct ClickCase {
    const char* name;
    std::vector<std::pair<size_t, int32_t>> clicks; // entry, mouse flags
    std::vector<size_t> selection;
    std::string current; // "" none
    size_t loads;
};

TEST(PresetSelector, ClickSequencesLeaveTheSelectionAndLoadsTheyShould)
{
    constexpr int32_t shift = AM_InputModifier::SHIFT;
    constexpr int32_t control = AM_InputModifier::CONTROL;
    // In "shift upwards" entry 3 is current and shift on 1 gives 3, 2, 1: the run is stored
    // outwards from the current preset. In the trimming case 1 to 4 are selected, and shift on 2
    // cuts the run to 1, 2. Control and shift clicks change the selection without loading, so the
    // current preset stays the one last clicked plainly.
    const ClickCase cases[] = {
        {"plain click loads and selects", {{1, 0}}, {1}, "B", 1},
        {"control toggles", {{0, 0}, {2, control}, {3, control}, {2, control}}, {0, 3}, "A", 1},
        {"shift without a current preset adds the entry", {{3, shift}}, {3}, "", 0},
        {"shift runs from the current preset", {{1, 0}, {3, shift}}, {1, 2, 3}, "B", 1},
        {"shift upwards", {{3, 0}, {1, shift}}, {3, 2, 1}, "D", 1},
        {"shift on a selected entry trims back to it", {{1, 0}, {4, shift}, {2, shift}}, {1, 2}, "B", 1},
        {"shift on the current preset adds only it", {{2, 0}, {2, shift}}, {2}, "C", 1},
        {"a click inside a multi-selection changes nothing", {{1, 0}, {3, shift}, {2, 0}}, {1, 2, 3}, "B", 1},
        {"shift and control together is a plain click", {{1, 0}, {4, shift | control}}, {4}, "E", 2},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectorRig rig;
        // These are saved presets and not filled-in entries, because a plain click loads the one
        // it hits.
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            ASSERT_TRUE(rig.savePreset(name));
        }
        // Removes whatever the saves left behind. The case of shift without a current preset
        // depends on this.
        rig.list->currentPresetPath.clear();
        rig.list->selectedPaths.clear();
        ASSERT_EQ(rig.list->displayedItems.size(), 5u);
        rig.drawnTexts();
        // Taken after the saves, so the difference counts only loads caused by the clicks.
        const size_t undoBefore = rig.loadsTaken();
        for (const auto& [entry, flags] : c.clicks) {
            rig.click(entry, flags);
        }
        std::vector<std::string> expected;
        for (const size_t i : c.selection) {
            expected.push_back(rig.pathOf(i));
        }
        EXPECT_EQ(rig.list->selectedPaths, expected);
        // The path decides whether there is a current preset; with an empty path the name is
        // ignored.
        EXPECT_EQ(rig.list->currentPresetPath.empty() ? std::string() : rig.list->currentPresetName, c.current);
        EXPECT_EQ(rig.loadsTaken() - undoBefore, c.loads) << "one load per click that loads";
        EXPECT_FALSE(rig.spy->of(126).empty());
        for (const auto& message : rig.spy->of(126)) {
            EXPECT_EQ(message.pointer, rig.list.get());
        }
    }
}

TEST(PresetSelector, APlainClickHandsTheSaverTheNameInNfd)
{
    SelectorRig rig;
    ASSERT_TRUE(rig.savePreset("Caf\xC3\xA9"));
    rig.drawnTexts();
    rig.click(0);
    // The saved name ends in the single code point U+00E9 (C3 A9). The shown name holds a plain e
    // followed by the combining accent U+0301 (CC 81), while the list keeps the saved form.
    EXPECT_EQ(rig.sel->getLastShownName(), "Cafe\xCC\x81");
    EXPECT_EQ(rig.list->currentPresetName, "Caf\xC3\xA9");
}

TEST(PresetSelector, ArrowsStepAndScrollToTheCurrentPreset)
{
    SelectorRig rig;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) {
        ASSERT_TRUE(rig.savePreset(name));
    }
    rig.resize(416, 64); // 4 rows
    rig.drawnTexts();
    rig.click(0);
    // Five steps from A, entry 0, reach F, entry 5. The offset moves just far enough to make it
    // the last of 4 rows: 5 - 4 + 1 = 2.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_DOWN, 0), 1);
    }
    EXPECT_EQ(rig.list->currentPresetName, "F");
    EXPECT_EQ(rig.sel->firstVisible, 2) << "row 5 brought into 4 rows";
    EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_UP, 0), 1);
    EXPECT_EQ(rig.list->currentPresetName, "E");
    EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_LEFT, 0), 0) << "one column";
    EXPECT_EQ(rig.sel->keyDown('a', 0), 0);

    rig.sel->readLayoutProperty("ScrollType", 1, "horizontal");
    rig.sel->readLayoutProperty("Columns", 1, "2");
    rig.drawnTexts(); // 3 rows a column (one given up), two columns shown
    ASSERT_EQ(rig.sel->visibleRows, 3);
    // The offset counts columns from here on, so the row offset left by the vertical part is
    // reset.
    rig.sel->firstVisible = 0;
    // E is entry 4 (column 1); right goes to 7 (column 2, one past the shown two).
    EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_RIGHT, 0), 1);
    EXPECT_EQ(rig.list->currentPresetName, "H");
    EXPECT_EQ(rig.sel->firstVisible, 1);
    // A step to the right adds the 3 rows of a column. From H, entry 7, that gives 10, but the
    // last index is 9, so the key is not handled and H stays current.
    EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_RIGHT, 0), 0) << "10 is past the end";
    EXPECT_EQ(rig.sel->keyDown(AM_View_PresetSelector::KEY_LEFT, 0), 1);
    EXPECT_EQ(rig.list->currentPresetName, "E");
    // Puts E's column to the left of the view, so this time scrolling has to go backwards.
    rig.sel->firstVisible = 3;
    rig.sel->scrollToCurrentPreset();
    EXPECT_EQ(rig.sel->firstVisible, 1) << "E (4) / 3 rows";
}

TEST(PresetSelector, TheHorizontalWheelFollowsOnlyTheExactInvertedText)
{
    // The second value is the offset after one positive notch from 0. Normally it rises to 1;
    // inverted it would fall below zero and stays at 0.
    const std::pair<const char*, int32_t> cases[] = {{nullptr, 1}, {"standard", 1}, {"inverted", 0}, {"invertedX", 1}};
    for (const auto& [preference, after] : cases) {
        SCOPED_TRACE(preference ? preference : "none");
        SelectorRig rig;
        rig.fillEntries(40);
        if (preference) {
            rig.vm->setPreference("All", "Scroll Horizontal", preference, 0, 4, false);
        }
        rig.sel->readLayoutProperty("ScrollType", 1, "horizontal");
        rig.drawnTexts();
        rig.sel->firstVisible = 0;
        rig.sel->mouseWheel(1.0f, 0);
        EXPECT_EQ(rig.sel->firstVisible, after);
    }
}

TEST(PresetSelector, PagingAboveTheThumbLowersTheOffsetByAPageAndStopsAtZero)
{
    SelectorRig rig;
    rig.fillEntries(100);
    rig.drawnTexts();
    ASSERT_GT(rig.sel->getScrollStep(), 0.0f);
    const Rect track = rig.sel->getScrollTrack();
    EXPECT_FLOAT_EQ(track.x, 400.0f + 2.0f + 0.5f);
    // 50 lies inside the valid range of 0 to 80, so the drawing below moves the thumb without
    // clamping the offset.
    rig.sel->firstVisible = 50;
    rig.drawnTexts();
    const Rect thumb = rig.sel->getScrollThumb();
    // A page is the thumb's height converted to rows and cut to a whole number. With a page of 20,
    // the three presses would give 30, 10 and 0.
    const int32_t page = static_cast<int32_t>(thumb.height / rig.sel->getScrollStep());
    ASSERT_GT(page, 0);
    EXPECT_FALSE(rig.press(track.x + 5, track.y + 1)) << "paging is not a handled press";
    EXPECT_EQ(rig.sel->firstVisible, 50 - page);
    rig.press(track.x + 5, track.y + 1);
    rig.press(track.x + 5, track.y + 1);
    EXPECT_EQ(rig.sel->firstVisible, 0);
    // The thumb's place comes from the drawing, so it has to be drawn at offset 0 before it can be
    // grabbed.
    rig.drawnTexts();
    EXPECT_TRUE(rig.press(track.x + 5, rig.sel->getScrollThumb().y + 2)) << "the thumb takes the drag";
    // Moves 3.5 steps from the grab point. The expected 3 shows that the fraction is dropped,
    // since rounding would give 4.
    const float drag[2] = {track.x + 5, rig.sel->getScrollThumb().y + 2 + rig.sel->getScrollStep() * 3.5f};
    rig.sel->mouseDrag(drag);
    EXPECT_EQ(rig.sel->firstVisible, 3);
}

} // namespace
