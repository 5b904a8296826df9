// The multi-order strip over a recording multi-wave editor: the call log of
// sweeps, reorder drags, range morphs, copies and the context commands, the
// cells' eased places per tick, the highlight sweep's countdown, thumbnails
// one cell per tick, message 45, the links when either side goes, the
// script line and the editor menu's attachment.

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A "MultiPoint" that logs what the strip asks of it; wave w sums up as w / 16.
class FakeMultipoint : public AM_ViewControl, public AM_MultiWaveEditor {
public:
    FakeMultipoint(AM_ViewManBase* owner, const float rect[4])
        : AM_ViewControl(owner, rect)
    {
        nameAfterType();
        setCreator(&create);
        registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    static AM_ViewControl* create(AM_ViewManBase* owner, const float rect[4])
    {
        return new FakeMultipoint(owner, rect);
    }
    const char* getTypeName() const override { return "MultiPoint"; }

    // The link is stored before selectSlot runs, so the strip calls back into an editor that
    // already knows it. On attach the editor hands over its current wave, 0 until selectWave
    // changes it; a null strip only clears the link and logs "client none".
    void setClient(AM_View_MultiOrder* strip) override
    {
        client = strip;
        calls.push_back(strip ? "client" : "client none");
        if (strip) {
            strip->selectSlot(current);
        }
    }
    const float* getWaveSummary(int32_t wave, int32_t count) override
    {
        calls.push_back("summary " + std::to_string(wave));
        // Every point of the summary has the same value, so one thumbnail point is enough to tell
        // which wave it came from. The returned pointer refers to this member vector and holds
        // only until the next call refills it.
        summary.assign(static_cast<size_t>(count), static_cast<float>(wave) / 16);
        return summary.data();
    }
    void selectWave(int32_t wave) override
    {
        current = wave;
        calls.push_back("select " + std::to_string(wave));
    }
    void moveWave(int32_t from, int32_t to) override { log("move", from, to); }
    void copyWave(int32_t from, int32_t to) override { log("copy", from, to); }
    void morphWaves(int32_t a, int32_t b) override { log("morph", a, b); }

    /// The calls other than summaries, in order.
    std::vector<std::string> edits() const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            // rfind with position 0 tests only the start of the string, so "summary 3" is dropped
            // and "select 3" stays.
            if (c.rfind("summary", 0) != 0) {
                out.push_back(c);
            }
        }
        return out;
    }

    AM_View_MultiOrder* client = nullptr;
    int32_t current = 0;
    std::vector<std::string> calls;
    std::vector<float> summary;

private:
    void log(const char* what, int32_t a, int32_t b)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

// Couples one strip with one fake editor in a fresh view tree. Tests act through press and
// chooseContext, then compare the editor's log with the strip's own state.
struct OrderRig : AM_ValueViewsRig {
    AM_View_MultiOrder* strip = nullptr;
    FakeMultipoint* editor = nullptr;

    /// A strip at (0, 0, 200, 16) with its cells settled, attached to a
    /// "Waves" editor whose thumbnails are all read.
    explicit OrderRig(bool attach = true)
    {
        addType("MultiPoint", &FakeMultipoint::create, 200, 100);
        connect();
        const float area[4] = {0, 40, 200, 100};
        editor = make<FakeMultipoint>("MultiPoint", area);
        // The name must be set before the layout property below is read, because the strip looks
        // its editor up as "Waves".
        editor->setName("Waves");
        strip = make<AM_View_MultiOrder>("MultiOrder");
        strip->setName("Order");
        if (attach) {
            strip->readLayoutProperty("clientmultipoint", 1, "Waves");
        }
        // Thumbnails take one tick per cell, so 16 ticks read them all and the rest let the cells
        // come to a stop. Clearing the log afterwards removes the "client" and "summary" entries,
        // so a test's log starts with its own first action.
        tick(strip, 200);
        editor->calls.clear();
    }

    /// The centre of cell i.
    static float centre(int32_t i) { return 3.5f + 12.125f * static_cast<float>(i) + 10.25f / 2; }

    // Plays a whole gesture at mid-height. The modifiers used here are 0 for plain, 2 for context,
    // 4 for super, 8 for control and 12 for super with control. The release comes at the last drag
    // position, or at the press if there was no drag, and only when handlePress returned true;
    // drags are sent either way.
    void press(int32_t cell, int32_t modifiers, std::initializer_list<float> dragXs = {})
    {
        const float at[2] = {centre(cell), 8};
        const bool tracked = strip->handlePress(at, modifiers);
        float to[2] = {at[0], 8};
        for (float x : dragXs) {
            to[0] = x;
            strip->handleDrag(to);
        }
        if (tracked) {
            strip->handleRelease(to);
        }
    }
    // The context press leaves the menu table filled, and the entry is then picked by title.
    // findMenuEntry gives -1 for a title that is not there.
    bool chooseContext(int32_t cell, const char* title)
    {
        press(cell, 2);
        return viewMan.chooseMenuEntry(viewMan.findMenuEntry(title));
    }
};

using Log = std::vector<std::string>;

TEST(MultiOrder, CellsStartStackedAndEaseToTheirPlaces)
{
    OrderRig rig(false);
    // The rig has already run 200 ticks, so it is this call that puts the cells back on their
    // common starting place.
    rig.strip->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    const float stacked = 8.0f / 17.0f;
    EXPECT_FLOAT_EQ(rig.strip->getCurrentPosition(0), stacked);
    // A place is a fraction of 194 units, offset by 3.5: 3.5 + 194 x 8 / 17 is about 94.8 for
    // every cell. At i / 16 the same formula gives the 12.125 spacing checked below.
    EXPECT_FLOAT_EQ(rig.strip->getCellRect(5).x, 3.5f + 194 * stacked);
    rig.tick(rig.strip);
    EXPECT_FLOAT_EQ(rig.strip->getCurrentPosition(0), stacked * 0.6f) << "0.4 of the distance";
    rig.tick(rig.strip);
    EXPECT_FLOAT_EQ(rig.strip->getCurrentPosition(0), stacked * 0.36f);
    // Cell 8's target 0.5 is 0.0294 away: 0.4 steps until within 0.01, then 0.005, then it lands.
    std::vector<float> places;
    for (int32_t i = 0; i < 8; ++i) {
        rig.tick(rig.strip);
        places.push_back(rig.strip->getCurrentPosition(8));
    }
    // This is the third tick. The distance went 0.0294, 0.0176, 0.0106, and as 0.0106 is still
    // above 0.01 the third step is proportional too, leaving about 0.0064.
    EXPECT_NEAR(places[0], 0.5f - (0.5f - stacked) * 0.6f * 0.6f * 0.6f, 1e-6);
    rig.tick(rig.strip, 60);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(rig.strip->getCurrentPosition(i), static_cast<float>(i) / 16) << i;
        EXPECT_FLOAT_EQ(rig.strip->getCellRect(i).x, 3.5f + 12.125f * static_cast<float>(i));
    }
    EXPECT_FLOAT_EQ(rig.strip->getCellRect(0).width, 10.25f);
    EXPECT_FLOAT_EQ(rig.strip->getCellRect(0).y, 0.5f);
    EXPECT_FLOAT_EQ(rig.strip->getCellRect(0).height, 15);
}

TEST(MultiOrder, SmallDistancesMoveInFixedSteps)
{
    OrderRig rig(false);
    // A reorder press freezes cell 3's target where it is; a drag moves the
    // others' targets; the release gives cell 3 back its place.
    const float at[2] = {OrderRig::centre(3), 8};
    ASSERT_TRUE(rig.strip->handlePress(at, 4));
    // The released cell's place is its left edge over the width: (39.875
    // - 0.775) / 200 lies 0.008 right of 3 / 16.
    const float nudged[2] = {at[0] - 0.775f, 8};
    rig.strip->handleDrag(nudged);
    rig.strip->handleRelease(nudged);
    // A drag of 0.775 is far less than a cell's spacing, so the cell keeps its slot and only its
    // drawn place differs from the target.
    EXPECT_EQ(rig.strip->getSelectedSlot(), 3);
    const float before = rig.strip->getCurrentPosition(3);
    EXPECT_NEAR(before - 3.0f / 16, 0.008f, 1e-5);
    rig.tick(rig.strip);
    EXPECT_NEAR(rig.strip->getCurrentPosition(3), before - 0.005f, 1e-5);
    rig.tick(rig.strip);
    // After the first step 0.003 remains, which is less than one fixed step, so the cell takes the
    // target exactly instead of passing it.
    EXPECT_FLOAT_EQ(rig.strip->getCurrentPosition(3), 3.0f / 16) << "lands within 0.005";
}

TEST(MultiOrder, SweepAcrossTheStripSelectsCurveAfterCurve)
{
    OrderRig rig;
    // The last two drags stay in cell 4, and the second adds no call: an edit is sent when the
    // cell changes, not for each movement.
    rig.press(2, 0, {OrderRig::centre(3), OrderRig::centre(4), OrderRig::centre(4)});
    EXPECT_EQ(rig.editor->edits(), (Log{"select 2", "select 3", "select 4"}));
    EXPECT_EQ(rig.strip->getSelectedSlot(), 4);
    EXPECT_EQ(rig.strip->getAnchorSlot(), 4);
}

TEST(MultiOrder, SuperDragReordersTheCurves)
{
    OrderRig rig;
    // x = 300 lies beyond the 200 wide strip, so the curve goes to the last slot, 15.
    rig.press(2, 4, {300});
    EXPECT_EQ(rig.editor->edits(), (Log{"select 2", "move 2 15", "select 15"}));
    EXPECT_EQ(rig.strip->getSelectedSlot(), 15);
    EXPECT_EQ(rig.strip->getAnchorSlot(), 15);
    // Thumbnails move with their cells: wave w's is 0.5 - 0.4 x w / 16.
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(15)[0], 0.5f - 0.4f * 2 / 16);
    // The fake sums up by index and would give slot 2 the value of wave 2 if asked again. Finding
    // wave 3's value here, and wave 2's in slot 15, shows that the stored thumbnails were shifted
    // rather than read anew.
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(2)[0], 0.5f - 0.4f * 3 / 16);
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(14)[0], 0.5f - 0.4f * 15 / 16);
    EXPECT_FLOAT_EQ(rig.strip->getTargetPosition(15), 15.0f / 16);
}

TEST(MultiOrder, ControlRangeMorphsAndSweeps)
{
    OrderRig rig;
    rig.press(1, 0);
    // The morph runs from the anchor, cell 1, to the pressed cell. The new selection is sent
    // first, while the anchor stays behind for the highlight to start from.
    rig.press(4, 8);
    EXPECT_EQ(rig.editor->edits(), (Log{"select 1", "select 4", "morph 1 4"}));
    EXPECT_EQ(rig.strip->getDirtyCount(), 2) << "the two curves between get new thumbnails";
    EXPECT_EQ(rig.strip->getSweepCountdown(), 2);
    // One idle tick, then the highlight moves one cell per tick.
    std::vector<int32_t> anchors;
    // The first tick takes the countdown from 2 to 1, and the second moves the highlight to 2. The
    // steps with 3 and 2 cells to go each set the countdown to 1, so the next cell follows on the
    // very next tick.
    for (int32_t i = 0; i < 4; ++i) {
        rig.tick(rig.strip);
        anchors.push_back(rig.strip->getAnchorSlot());
    }
    EXPECT_EQ(anchors, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(MultiOrder, SweepCountdownFollowsTheDistance)
{
    // (trunc(3 / n) + 1) / 2 after each step: n = 1 gives 2, 2 and 3 give 1, 4 and more 0.
    struct Case {
        int32_t distance, countdown;
    };
    // The divisions are whole-number ones: distance 2 gives (1 + 1) / 2 = 1, while distance 4
    // gives (0 + 1) / 2 = 0. The distance counted is the one before the step.
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{3, 1}, Case{4, 0}, Case{9, 0}}) {
        SCOPED_TRACE(c.distance);
        OrderRig rig;
        rig.press(0, 0);
        rig.press(c.distance, 8);
        rig.tick(rig.strip);                // the countdown of 2 runs down
        rig.tick(rig.strip);                // first step, with n = distance
        EXPECT_EQ(rig.strip->getAnchorSlot(), 1);
        EXPECT_EQ(rig.strip->getSweepCountdown(), c.countdown);
    }
}

TEST(MultiOrder, SuperControlCopiesWithoutSelecting)
{
    OrderRig rig;
    rig.press(3, 0);
    // The selected cell is the source and the pressed one the target.
    rig.press(9, 12);
    EXPECT_EQ(rig.editor->edits(), (Log{"select 3", "copy 3 9"}));
    EXPECT_EQ(rig.strip->getSelectedSlot(), 3);
}

TEST(MultiOrder, ContextCommands)
{
    struct Case {
        const char* title;
        std::string call;
        int32_t dirty;
    };
    // Dirty counts follow the cells whose curves change: a morph between 3 and 9 renews cells 4 to
    // 8, a duplicate only cell 9, an exchange both ends. Morph names the pressed cell first, the
    // other two the selected one.
    for (const Case& c : {Case{"Morph", "morph 9 3", 5}, Case{"Duplicate", "copy 3 9", 1},
                          Case{"Exchange", "move 3 9", 2}}) {
        SCOPED_TRACE(c.title);
        OrderRig rig;
        rig.press(3, 0);
        ASSERT_TRUE(rig.chooseContext(9, c.title));
        EXPECT_EQ(rig.editor->edits(), (Log{"select 3", c.call}));
        EXPECT_EQ(rig.strip->getDirtyCount(), c.dirty);
        EXPECT_EQ(rig.strip->getSelectedSlot(), 3);
    }
    OrderRig rig;
    rig.press(3, 0);
    rig.viewMan.openMenu(nullptr, nullptr, 0); // an empty table, closed again
    rig.viewMan.closeMenu();
    // A context press on the selected cell has no second curve to work with, so it selects again
    // and the log shows "select 3" twice.
    rig.press(3, 2);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Morph"), -1) << "the selected cell takes a plain press";
    EXPECT_EQ(rig.editor->edits(), (Log{"select 3", "select 3"}));
}

TEST(MultiOrder, ThumbnailsOneCellPerTick)
{
    OrderRig rig(false);
    rig.strip->attachEditor(rig.editor);
    EXPECT_EQ(rig.strip->getDirtyCount(), 16);
    rig.tick(rig.strip);
    EXPECT_EQ(rig.editor->calls.back(), "summary 0");
    EXPECT_EQ(rig.strip->getDirtyCount(), 15);
    // Cells are read in ascending order, so after six ticks in all cells 0 to 5 are done and ten
    // are waiting.
    rig.tick(rig.strip, 5);
    EXPECT_EQ(rig.editor->calls.back(), "summary 5");
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(5)[19], 0.5f - 0.4f * 5 / 16);
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(6)[0], 0.5f) << "not read yet";
}

TEST(MultiOrder, MessageFortyFiveFromTheEditorSelects)
{
    OrderRig rig;
    rig.strip->handleMessage(rig.editor, 45, 7, nullptr);
    EXPECT_EQ(rig.strip->getSelectedSlot(), 7);
    EXPECT_EQ(rig.strip->getAnchorSlot(), 7);
    // Slots run from 0 to 15, so -1 and 16 are the nearest values outside on either side; all
    // three leave the selection alone.
    for (int32_t wrong : {-1, 16, 1000}) {
        rig.strip->handleMessage(rig.editor, 45, wrong, nullptr);
        EXPECT_EQ(rig.strip->getSelectedSlot(), 7) << wrong;
    }
    rig.strip->handleMessage(rig.top, 45, 2, nullptr);
    EXPECT_EQ(rig.strip->getSelectedSlot(), 7) << "only the attached editor";
    // Direct calls keep the same range rule as the message: an index outside the 16 cells changes
    // nothing.
    rig.strip->selectSlot(99);
    rig.strip->markThumbnailDirty(-3);
    EXPECT_EQ(rig.strip->getSelectedSlot(), 7);
}

TEST(MultiOrder, LinksNeverDangle)
{
    {
        SCOPED_TRACE("the editor goes");
        OrderRig rig;
        // The test takes the editor out of the tree and then deletes it itself. What follows runs
        // the paths that would reach for an editor (marking, ticking, a control press and drawing)
        // with none attached.
        rig.editor->removeFromTree();
        delete rig.editor;
        EXPECT_EQ(rig.strip->getClient(), nullptr);
        rig.strip->markThumbnailDirty(3);
        rig.tick(rig.strip, 3);
        rig.press(5, 8);
        AM_FixedAdvanceContext context;
        rig.strip->draw(context);
    }
    {
        SCOPED_TRACE("message 38");
        OrderRig rig;
        rig.strip->handleMessage(rig.editor, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
        EXPECT_EQ(rig.strip->getClient(), nullptr);
        EXPECT_EQ(AM_ControlRig::scriptOf(rig.strip).find("clientmultipoint"), std::string::npos);
    }
    {
        SCOPED_TRACE("the strip goes");
        OrderRig rig;
        rig.strip->removeFromTree();
        // Deleting the strip calls setClient with null on the editor, so the link is cleared from
        // this side as well.
        delete rig.strip;
        EXPECT_EQ(rig.editor->edits(), (Log{"client none"}));
        EXPECT_EQ(rig.editor->client, nullptr);
    }
}

TEST(MultiOrder, ScriptAttachesByName)
{
    OrderRig rig;
    EXPECT_EQ(rig.strip->getClientControl(), rig.editor);
    EXPECT_NE(AM_ControlRig::scriptOf(rig.strip).find("name='clientmultipoint' id='1' value='Waves'"),
              std::string::npos);
    testing::internal::CaptureStdout();
    // An unknown name does not leave the old link in place: the strip first reports it on stdout,
    // with its own name "Order" in the text, and ends up detached.
    rig.strip->readLayoutProperty("clientmultipoint", 1, "Nowhere");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WOOOPS... Order wants clientpane Nowhere, but it doesn't exist...\n");
    EXPECT_EQ(rig.strip->getClient(), nullptr);
    EXPECT_EQ(rig.editor->edits(), (Log{"client none"}));
}

TEST(MultiOrder, EditorMenuAttachesAMultiPoint)
{
    OrderRig rig(false);
    const float at[2] = {1, 1};
    rig.strip->buildEditMenu(at, true);
    // The entry carries the editor's name, not its type. Choosing it sets the link on both sides
    // and marks all 16 thumbnails for reading.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Waves")));
    EXPECT_EQ(rig.strip->getClientControl(), rig.editor);
    EXPECT_EQ(rig.editor->client, rig.strip);
    EXPECT_EQ(rig.strip->getDirtyCount(), 16);
}

TEST(MultiOrder, DrawsCellsWithTheirFrames)
{
    OrderRig rig;
    rig.press(2, 0);
    rig.press(5, 8, {OrderRig::centre(5)});
    rig.strip->setColourSlot(rig.colour("sel", 0xFF0000FF), 5);
    AM_ShapeRecordingContext context;
    rig.strip->draw(context);
    std::vector<AM_FixedAdvanceContext::FillCall> frames;
    for (const auto& f : context.fills) {
        if (f.stroked) {
            frames.push_back(f);
        }
    }
    ASSERT_EQ(frames.size(), 16u);
    EXPECT_EQ(frames.back().rgba, 0xFF0000FFu) << "the selected cell last, in SelectBorder";
    EXPECT_FLOAT_EQ(frames.back().rect.x, rig.strip->getCellRect(5).x);
    // A thumbnail has 20 points, hence 19 joining lines in each of the 16 cells.
    EXPECT_EQ(context.lines.size(), 16u * 19u);
}

} // namespace
