// The envelope editor's menus: the background menu's entries and checks,
// the entries that come and go, the point menu, each command's result on
// the whole record and its own undo step, and a paste that shows the pasted
// drag mode and snaps at once.

#include "AM_View/Controls/Editors/AM_MultiStageRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Rig = AM_MultiStageRig;
using Editor = AM_View_MultiStage;

// Matches the whole title, so a checked entry is found only with its " (x)" and "Unit snap 6" does
// not match "Unit snap 6 (x)".
bool has(const std::vector<std::string>& items, const std::string& title)
{
    return std::find(items.begin(), items.end(), title) != items.end();
}

TEST(MultiStageMenu, TheBackgroundMenuListsItsEntriesInOrder)
{
    Rig rig;
    ASSERT_TRUE(rig.openMenu());
    const std::vector<std::string> expected = {
        "Copy",          "-",
        "Half Size",     "Double Size",
        "Upside Down",   "-",
        "Unit snap off (x)", "Unit snap 3",
        "Unit snap 4",   "Unit snap 6",
        "Unit snap 8",   "-",
        "Value snap off (x)", "Value snap 12",
        "Value snap 24", "Value snap 36",
        "Value snap 48", "Value snap 15",
        "-",             "Unit Spacing",
        "Even Spacing",  "-",
        "Pointer off",   "Pointer coarse (x)",
        "Pointer fine",  "-"};
    const std::vector<std::string> items = rig.menuItems();
    // Without this check a shorter menu would send the iterator range below past the end. Only the
    // leading entries are compared, so more may follow the last separator.
    ASSERT_GE(items.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + static_cast<long>(expected.size())), expected);
    // The snap and pointer entries carry their values and can be checked.
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        if (entry.tag == Editor::commandId(Editor::CMD_VALUE_SNAP)) {
            EXPECT_TRUE(entry.flags & AM_MenuTable::CHECKABLE);
        }
    }
}

TEST(MultiStageMenu, EntriesComeAndGoWithTheirConditions)
{
    struct Case {
        const char* name;
        std::function<void(Rig&)> setup;
        const char* title;
        bool present;
    };
    // The value is captured by copy because the returned function runs after withLast has ended; a
    // reference would dangle.
    const auto withLast = [](float last) {
        return [last](Rig& rig) { rig.arrive(0, AM_envelopeOf({0, 1, last})); };
    };
    const auto withSettings = [](uint32_t settings) {
        return [settings](Rig& rig) {
            MultiStageEnvelope r = Editor::defaultEnvelope();
            // The settings pack three values: the drag mode in the low byte, the unit snap times
            // 256 and the value snap times 65536. So 2 is drag mode 2 with both snaps off, and 4 *
            // 256 is unit snap 4 in drag mode 0.
            r.editSettings = settings;
            rig.arrive(0, r);
        };
    };
    // Doubling is offered up to a last point at 64, which lands on 128; 64.5 would give 129. One
    // snap alone, of either kind, is enough for "Quantise to Snap".
    const Case cases[] = {
        {"no copy yet", [](Rig&) {}, "Paste", false},
        {"after a copy", [](Rig& rig) { ASSERT_TRUE(rig.command("Copy")); }, "Paste", true},
        {"last point at 64", withLast(64), "Double Size", true},
        {"last point at 64.5", withLast(64.5f), "Double Size", false},
        {"both snaps off", withSettings(2), "Quantise to Snap", false},
        {"unit snap 4", withSettings(4 * 256), "Quantise to Snap", true},
        {"value snap 12", withSettings(12 * 65536), "Quantise to Snap", true},
        {"unit snap 6 is checked", withSettings(6 * 256), "Unit snap 6 (x)", true},
        {"value snap 36 is checked", withSettings(36 * 65536), "Value snap 36 (x)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // A failed ASSERT inside a setup function leaves only that function, not the test, so the
        // lines below still run.
        c.setup(rig);
        ASSERT_TRUE(rig.openMenu());
        EXPECT_EQ(has(rig.menuItems(), c.title), c.present);
    }
}

TEST(MultiStageMenu, ThePointMenuOffersWhatThePointAllows)
{
    struct Case {
        MultiStageEnvelope record;
        float time;
        std::vector<std::string> items;
    };
    // In these cases the point at time 0 can be neither removed nor made the loop end, and the
    // last point cannot start the loop. With just two points the last one cannot be removed
    // either, which leaves "loop end" alone.
    const Case cases[] = {
        {Editor::defaultEnvelope(), 0, {"loop start"}},
        {Editor::defaultEnvelope(), 8, {"remove point", "loop start", "loop end"}},
        {Editor::defaultEnvelope(), 12, {"remove point", "loop end"}},
        {Editor::defaultEnvelope(), 4, {"remove point", "loop start"}},
        {AM_envelopeOf({0, 5}, {}, 0, 1), 5, {"loop end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Rig rig;
        rig.arrive(0, c.record);
        // Opening the menu at a point's position gives the point menu; with no position the rig
        // opens the background menu.
        ASSERT_TRUE(rig.openMenu(Rig::at(c.time, 0)));
        EXPECT_EQ(rig.menuItems(), c.items);
    }
}

// An envelope with uneven times and levels, loop 2 .. 4, snaps 3 and 12.
MultiStageEnvelope uneven()
{
    MultiStageEnvelope r = AM_envelopeOf({0, 1.2f, 2.9f, 4.4f, 7.1f, 9.0f}, {0.1f, 0.95f, 0.33f, 0.5f, 0.71f, 0.0f}, 2, 4);
    r.editSettings = 3 * 256 + 12 * 65536;
    // The reserved fields get values other than zero so that the byte comparison notices a command
    // that rebuilds the record instead of editing it.
    r.reserved0 = 0xA5A5A5A5u;
    r.reserved1[2] = 77;
    r.points[20].level = 0.25f; // an unused point travels along
    return r;
}

TEST(MultiStageMenu, EachCommandChangesTheWholeRecordAndUndoesAlone)
{
    // Each case edits a copy of the start record into the expected one, so whatever it does not
    // touch must come back unchanged.
    struct Case {
        const char* title;
        bool pointMenu; // opened on point 3
        std::function<void(MultiStageEnvelope&)> expect;
    };
    const MultiStageEnvelope start = uneven();
    const Case cases[] = {
        {"Half Size", false, [](MultiStageEnvelope& r) { for (int i = 0; i <= 5; ++i) r.points[i].time *= 0.5f; }},
        {"Double Size", false, [](MultiStageEnvelope& r) { for (int i = 0; i <= 5; ++i) r.points[i].time *= 2.0f; }},
        {"Upside Down", false,
         [](MultiStageEnvelope& r) { for (int i = 0; i <= 5; ++i) r.points[i].level = 1.0f - r.points[i].level; }},
        {"Unit snap 4", false, [](MultiStageEnvelope& r) { r.editSettings = 4 * 256 + 12 * 65536; }},
        {"Value snap off", false, [](MultiStageEnvelope& r) { r.editSettings = 3 * 256; }},
        {"Quantise to Snap", false,
         [](MultiStageEnvelope& r) {
             // Times snap to thirds and levels to twelfths: 1.2 x 3 = 3.6 rounds to 4, giving 4 /
             // 3, and 0.95 x 12 = 11.4 rounds to 11, giving 11 / 12.
             const float times[] = {0, 4.0f / 3, 3, 13.0f / 3, 7, 9};
             const float levels[] = {1.0f / 12, 11.0f / 12, 4.0f / 12, 6.0f / 12, 9.0f / 12, 0};
             for (int i = 0; i <= 5; ++i) {
                 r.points[i].time = times[i];
                 r.points[i].level = levels[i];
             }
         }},
        {"Unit Spacing", false, [](MultiStageEnvelope& r) { for (int i = 0; i <= 5; ++i) r.points[i].time = float(i); }},
        {"Even Spacing", false,
         [](MultiStageEnvelope& r) {
             // The times are summed up step by step, 9 / 5 = 1.8 each, because the records are
             // compared byte for byte and i * 1.8f could round differently in the last bit.
             float t = 0;
             for (int i = 0; i <= 5; ++i, t += 9.0f / 5) r.points[i].time = t;
         }},
        {"remove point", true,
         [](MultiStageEnvelope& r) {
             // The points after the removed one move down and it goes to the slot freed at the
             // end, so its data stays in the record beyond the last used point. The loop end moves
             // from 4 to 3 with its point; the loop start at 2 lies before the gap and stays.
             const MultiStagePoint removed = r.points[3];
             for (int i = 3; i < 5; ++i) r.points[i] = r.points[i + 1];
             r.points[5] = removed;
             r.numSegments = 4;
             r.loopEnd = 3;
         }},
        {"loop start", true, [](MultiStageEnvelope& r) { r.loopStart = 3; }},
        {"loop end", true, [](MultiStageEnvelope& r) { r.loopEnd = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        rig.arrive(0, start);
        // Counted after the record has arrived, so the difference below is the command's alone.
        const int32_t steps = rig.viewMan.undoHistory.getStepCount();
        if (c.pointMenu) {
            ASSERT_TRUE(rig.openMenu(Rig::at(4.4f, 0.5f)));
        } else {
            ASSERT_TRUE(rig.openMenu());
        }
        ASSERT_TRUE(rig.choose(c.title));
        MultiStageEnvelope expected = start;
        c.expect(expected);
        EXPECT_EQ(rig.engineBytes(0), Rig::bytesOf(expected));
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), steps + 1);
        EXPECT_EQ(rig.viewMan.undoHistory.getPendingStep(), nullptr) << "the command closes its step";
        // Undo must restore both copies of the record, the engine's and the one the editor draws
        // from.
        rig.viewMan.undoHistory.undo();
        EXPECT_EQ(rig.engineBytes(0), Rig::bytesOf(start));
        EXPECT_EQ(Rig::bytesOf(rig.editor->getEnvelope(0)), Rig::bytesOf(start));
    }
}

TEST(MultiStageMenu, CopyAndPointerRecordNothing)
{
    Rig rig;
    ASSERT_TRUE(rig.command("Copy"));
    ASSERT_TRUE(rig.command("Pointer fine"));
    EXPECT_EQ(rig.editor->getPointerMode(), 2);
    // Neither command alters the envelope, so nothing goes to the engine and there is no step to
    // undo.
    EXPECT_TRUE(rig.sent(0).empty());
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0);
    EXPECT_EQ(Rig::bytesOf(Editor::getClipboard()), Rig::bytesOf(Editor::defaultEnvelope()));
}

TEST(MultiStageMenu, PasteBringsTheRecordAndShowsItsSettings)
{
    Rig rig;
    rig.arrive(0, uneven());
    ASSERT_TRUE(rig.command("Copy"));
    // Another editor of the process, on envelope 2 in drag mode 0 without snaps.
    const float rect[4] = {0, 200, 170, 128};
    auto* other = rig.make<Editor>("MultiStage", rect);
    // Port 0 of this second editor is tied to MSEG2, so the paste must show up as the engine's
    // record 1. The copied record reaches it through the clipboard that the editors share.
    other->connectParameter(Editor::envelopePort(0), rig.find("MSEG2", "Env"));
    ASSERT_EQ(other->getDragMode(), 0);
    // Forgets the first editor's menus, so that the title chosen below comes from the menu this
    // press opens.
    rig.viewMan.menuRuns.clear();
    const float at[2] = {160, 230};
    other->handlePress(at, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.choose("Paste"));
    EXPECT_EQ(rig.engineBytes(1), Rig::bytesOf(uneven()));
    EXPECT_EQ(other->getDragMode(), 0) << "the pasted record's mode";
    EXPECT_EQ(other->getUnitSnap(), 3.0f);
    EXPECT_EQ(other->getValueSnap(), 12.0f);
    other->handlePress(at, AM_InputModifier::CONTEXT);
    // No tick or engine message comes between the paste and this menu, so the checks show that the
    // editor took over the pasted settings by itself.
    const std::vector<std::string> items = rig.menuItems();
    EXPECT_TRUE(has(items, "Unit snap 3 (x)"));
    EXPECT_TRUE(has(items, "Value snap 12 (x)"));
    EXPECT_TRUE(has(items, "Quantise to Snap"));
}

TEST(MultiStageMenu, PasteShowsThePastedDragMode)
{
    Rig rig;
    MultiStageEnvelope levels = Editor::defaultEnvelope();
    levels.editSettings = 2;
    rig.arrive(0, levels);
    ASSERT_TRUE(rig.command("Copy"));
    // Bringing the default record back returns the drag mode to 0, so the 2 seen after the paste
    // can only come from the clipboard.
    rig.arrive(0, Editor::defaultEnvelope());
    ASSERT_EQ(rig.editor->getDragMode(), 0);
    ASSERT_TRUE(rig.command("Paste"));
    EXPECT_EQ(rig.editor->getDragMode(), 2);
    EXPECT_EQ(rig.engineBytes(0), Rig::bytesOf(levels));
    // A press on a point now draws levels.
    ASSERT_TRUE(rig.press(Rig::at(8, 0)));
    EXPECT_EQ(rig.editor->getDragKind(), Editor::DRAG_LEVELS);
    rig.release(Rig::at(8, 0));
}

} // namespace
