// The snapshot dial: ring positions from the angle, selection messages
// (valid indices only, unset offsets), turning by drag and wheel with its
// wrap and autoSelect, Copy, Paste and Interpolate with their undo steps,
// the double-click, the script entries and their refusals, and the
// position counts 0 and 1 that must not divide by zero.

#include "AM_View/Controls/AM_ValueViewsRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every parameter-offset message (value: the base, data: the offset).
struct OffsetLog : AM_Object {
    // Joining the view manager's host is what brings the dial's broadcasts to this object.
    explicit OffsetLog(AM_ObjectHost& hostToJoin)
    {
        setFlags(0x800);
        setHost(&hostToJoin);
    }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        // The offset is copied out of the sender's data at once, so the log holds no pointer that
        // could go stale. A message without data is skipped, and the base class still gets every
        // message.
        if (type == AM_ControlMessage::PARAMETER_OFFSET && data) {
            messages.emplace_back(value, *static_cast<const int32_t*>(data));
        }
        AM_Object::handleMessage(sender, type, value, data);
    }
    std::vector<std::pair<int32_t, int32_t>> messages;
};

struct DialRig : AM_ValueViewsRig {
    static constexpr int32_t SNAPSHOTS = 8;
    // The indices of snapshot 0 in each group. Parameters are added one after another, so snapshot
    // k of Va is va0 + k, vb0 is va0 + 8, and Vb_6 is va0 + 14.
    int32_t va0 = -1;
    int32_t vb0 = -1;
    int32_t last = -1;
    AM_View_SnapshotDial* dial = nullptr;
    // The view manager belongs to the base class, so it exists before this member is built and
    // outlives it.
    OffsetLog log{viewMan.getHost()};

    /// Entries (Va_0, Va_1) and (Vb_0, Vb_1) of eight snapshots each, a dial
    /// on "Dial" "Pos" of 0 .. positions at (0, 0, 129, 129).
    explicit DialRig(float positions = SNAPSHOTS)
    {
        addType("Knob", &AM_View_Knob::create, 48, 48);
        engine.addParameter("PCore", "First", "First", AM_ParamTypeReal, 0, 1, 0);
        // The maximum of this parameter is what the dial reports as its position count, so the
        // rig's argument sets the number of snapshots on the ring.
        engine.addParameter("Dial", "Pos", "Dial Position", AM_ParamTypeReal, 0, positions, 0);
        engine.addParameter("Dial", "Met", "Dial Meter", AM_ParamTypeMeter, 0, 8, 0);
        for (const char* group : {"Va", "Vb"}) {
            for (int32_t n = 0; n < SNAPSHOTS; ++n) {
                const std::string name = std::string(group) + "_" + std::to_string(n);
                const int32_t index =
                    engine.addParameter("Seq", name.c_str(), name.c_str(), AM_ParamTypeReal, -100, 100, 0);
                if (n == 0) {
                    (group[1] == 'a' ? va0 : vb0) = index;
                }
            }
        }
        // This comes straight after Vb_7 and is the last parameter, at va0 + 16; an index beyond
        // it does not exist.
        last = engine.addParameter("Seq", "Tail", "Seq Tail", AM_ParamTypeReal, -100, 100, 0);
        connect();
        dial = make<AM_View_SnapshotDial>("SnapshotDial");
        dial->setName("Snaps");
        dial->connectParameter(0, find("Dial", "Pos"));
        // s_parameter names snapshot 0 and s_offset names snapshot 1. Their distance is the
        // stride, here 1, so snapshot 3 is found at the base plus 3.
        dial->readLayoutProperty("s_parameter", 0, "Seq:Va_0");
        dial->readLayoutProperty("s_offset", 0, "Seq:Va_1");
        dial->readLayoutProperty("s_parameter", 1, "Seq:Vb_0");
        dial->readLayoutProperty("s_offset", 1, "Seq:Vb_1");
    }

    /// A point on the ring at `degrees` clockwise from the top.
    static std::pair<float, float> ring(float degrees, float radius = 60)
    {
        // Zero is at the top and y grows downwards, hence sine for x and minus cosine for y: 90
        // degrees with radius 60 gives 124.5, 64.5.
        const float a = degrees * std::numbers::pi_v<float> / 180.0f;
        return {64.5f + std::sin(a) * radius, 64.5f - std::cos(a) * radius};
    }
    /// The ring position k's point for N = 8.
    static std::pair<float, float> slot(int32_t k) { return ring(static_cast<float>(k) * 45.0f); }

    void click(std::pair<float, float> at, int32_t modifiers = 0)
    {
        const float p[2] = {at.first, at.second};
        if (dial->handlePress(p, modifiers)) {
            dial->handleRelease(p);
        } else {
            dial->handleRelease(p);
        }
    }

    /// A context click on ring position k, then the entry of that title; false when it is absent.
    bool choose(int32_t k, const char* title)
    {
        click(slot(k), 2);
        return viewMan.chooseMenuEntry(viewMan.findMenuEntry(title));
    }

    // This reads and writes the engine directly, past the dial, so setting up values adds no undo
    // step.
    float& value(int32_t index) { return engine.values[static_cast<size_t>(index)]; }
    int32_t steps() const { return viewMan.undoHistory.getStepCount(); }
};

TEST(SnapshotDial, RingPositionFromTheAngle)
{
    DialRig rig;
    // Eight positions are 45 degrees apart, and the angle goes to the nearest one: 44 / 45 rounds
    // to 1 and 200 / 45 = 4.44 to 4. 350 / 45 = 7.78 rounds to 8, which wraps to 0.
    const std::pair<float, int32_t> cases[] = {{0, 0}, {44, 1}, {90, 2}, {180, 4}, {270, 6}, {350, 0}, {200, 4}};
    for (const auto& [degrees, k] : cases) {
        SCOPED_TRACE(degrees);
        const auto at = DialRig::ring(degrees);
        const float p[2] = {at.first, at.second};
        EXPECT_TRUE(rig.dial->isOnRing(p));
        EXPECT_EQ(rig.dial->ringPositionAt(p), k);
    }
    const auto inner = DialRig::ring(90, 40);
    const float p[2] = {inner.first, inner.second};
    EXPECT_FALSE(rig.dial->isOnRing(p)) << "40 of 64.5 is the centre";
}

TEST(SnapshotDial, SelectionRebindsTheSnapshotsControls)
{
    DialRig rig;
    const float rect[4] = {200, 0, 48, 48};
    auto* knob = rig.make<AM_View_Knob>("Knob", rect);
    knob->connectParameter(0, rig.bridge.getParameterRecord(rig.va0, false));
    rig.click(DialRig::slot(3));
    EXPECT_EQ(rig.dial->getSelectedSnapshot(), 3);
    ASSERT_NE(knob->getPortParameter(0), nullptr);
    EXPECT_EQ(knob->getPortParameter(0)->index, rig.va0 + 3);
    // One message goes out per entry, in table order. It names the entry's base and the distance
    // to the selected snapshot, not the parameter a control holds at the moment.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{rig.va0, 3}, {rig.vb0, 3}};
    EXPECT_EQ(rig.log.messages, expected);
    rig.click(DialRig::slot(3));
    EXPECT_EQ(rig.log.messages.size(), 2u) << "the selected position sends nothing";
    // The knob is on va0 + 3 by now. An offset of 0 from the same base brings it back, so the
    // distance does not add up from click to click.
    rig.click(DialRig::slot(0));
    EXPECT_EQ(knob->getPortParameter(0)->index, rig.va0);
}

TEST(SnapshotDial, OnlyValidParameterIndicesAreBroadcast)
{
    DialRig rig;
    // Entry 2 has no offset (snapshot 0 only); entry 3 runs past the last parameter.
    rig.dial->readLayoutProperty("s_parameter", 2, "Seq:Tail");
    // The base is va0 + 14 with a stride of 1. Snapshot 3 would be va0 + 17, one more than the
    // last parameter at va0 + 16, so nothing may be sent for it; snapshot 0 is the base itself and
    // is sent.
    rig.dial->readLayoutProperty("s_parameter", 3, "Seq:Vb_6");
    rig.dial->readLayoutProperty("s_offset", 3, "Seq:Vb_7");
    rig.click(DialRig::slot(3));
    rig.click(DialRig::slot(0));
    const int32_t count = rig.bridge.getNumParameters();
    for (const auto& [base, offset] : rig.log.messages) {
        EXPECT_GE(offset, 0);
        EXPECT_LT(base + offset, count);
    }
    auto sent = [&](int32_t base, int32_t offset) {
        return std::count(rig.log.messages.begin(), rig.log.messages.end(), std::make_pair(base, offset));
    };
    // Exactly one message from two clicks: the entry is silent at snapshot 3 and answers at
    // snapshot 0.
    EXPECT_EQ(sent(rig.last, 0), 1) << "an unset offset answers snapshot 0";
    EXPECT_EQ(sent(rig.va0 + 14, 3), 0) << "Vb_6 + 3 is past the last parameter";
    EXPECT_EQ(sent(rig.va0 + 14, 0), 1);
}

TEST(SnapshotDial, DragTurnsEndlesslyAndSelects)
{
    DialRig rig;
    // The middle of the dial is inside the ring, so the press starts a turn and does not pick a
    // position. A whole turn takes 8 x 42 = 336 pixels.
    const float centre[2] = {64.5f, 64.5f};
    ASSERT_TRUE(rig.dial->handlePress(centre, 0));
    const float up[2] = {64.5f, 64.5f - 42};
    rig.dial->handleDrag(up);
    rig.dial->handleRelease(up);
    EXPECT_FLOAT_EQ(rig.dial->getPosition(), 1.0f) << "42 pixels are one of 8 positions";
    EXPECT_EQ(rig.dial->getSelectedSnapshot(), 1);

    ASSERT_TRUE(rig.dial->handlePress(centre, 0));
    const float far[2] = {64.5f, 64.5f - 42 * 7.5f};
    // The release comes without a drag before it, so it has to apply the movement itself. 1 + 7.5
    // = 8.5 positions wrap to 0.5.
    rig.dial->handleRelease(far);
    EXPECT_NEAR(rig.dial->getPosition(), 0.5f, 1e-4) << "past the top it wraps to 0";
    EXPECT_FLOAT_EQ(rig.value(rig.find("Dial", "Pos")->index), 0.5f);

    // With autoSelect off, turning still moves the position but leaves the selection and the bound
    // controls alone. The logs are cleared below so that the earlier turns don't count.
    rig.dial->autoSelect = 0;
    const int32_t selected = rig.dial->getSelectedSnapshot();
    rig.log.messages.clear();
    rig.bridge.calls.clear();
    ASSERT_TRUE(rig.dial->handlePress(centre, 0));
    rig.dial->handleRelease(far);
    EXPECT_EQ(rig.dial->getSelectedSnapshot(), selected);
    EXPECT_TRUE(rig.log.messages.empty());
    for (const auto& call : rig.bridge.callsOf("update")) {
        EXPECT_EQ(call.index, rig.find("Dial", "Pos")->index) << "port 0 only";
    }
}

TEST(SnapshotDial, WheelIsOnePositionPerNotchAndOneStepPerRun)
{
    DialRig rig;
    const int32_t before = rig.steps();
    rig.dial->beginWheelGesture();
    rig.dial->mouseWheel(1, 0);
    rig.dial->mouseWheel(1, 0);
    rig.dial->mouseWheel(1, 1); // Shift: one unit
    rig.dial->endWheelGesture();
    // Two positions and a 336th, as port 0 keeps it (in hundredths).
    EXPECT_NEAR(rig.dial->getPosition(), 2.0f + 8.0f / 336, 0.005);
    EXPECT_EQ(rig.steps(), before + 1);
}

struct InterpolationCase {
    const char* entry;
    std::vector<std::pair<int32_t, float>> expected; // (snapshot, value of Va_n)
};

TEST(SnapshotDial, InterpolateFillsTheClockwisePositions)
{
    // Snapshot 1 is selected and 5 is clicked, with 0 and 100 in Va. The first entry fills
    // clockwise from 1 to 5, so 2, 3 and 4 get 25, 50 and 75. The second fills clockwise from 5
    // through 0 to 1, so 6, 7 and 0 get 75, 50 and 25. The zeros are positions on the other side,
    // which must stay as they were.
    const InterpolationCase cases[] = {
        {"Interpolate <-", {{2, 25}, {3, 50}, {4, 75}, {6, 0}, {0, 0}}},
        {"Interpolate ->", {{6, 75}, {7, 50}, {0, 25}, {2, 0}, {4, 0}}},
    };
    for (const InterpolationCase& c : cases) {
        SCOPED_TRACE(c.entry);
        DialRig rig;
        rig.value(rig.va0 + 1) = 0;
        rig.value(rig.va0 + 5) = 100;
        // Both ends of the second entry are -100, so its filled positions become -100 too. They
        // start at 0, which shows that the command covers the whole table and not just its first
        // entry.
        rig.value(rig.vb0 + 1) = -100;
        rig.value(rig.vb0 + 5) = -100;
        // This selects the first end. The context click in choose() gives the other end and leaves
        // the selection where it is.
        rig.click(DialRig::slot(1));
        const int32_t before = rig.steps();
        ASSERT_TRUE(rig.choose(5, c.entry));
        for (const auto& [k, v] : c.expected) {
            EXPECT_FLOAT_EQ(rig.value(rig.va0 + k), v) << "snapshot " << k;
        }
        EXPECT_FLOAT_EQ(rig.value(rig.vb0 + c.expected[1].first), -100) << "every entry";
        EXPECT_EQ(rig.steps(), before + 1);
        rig.viewMan.undoHistory.undo();
        EXPECT_FLOAT_EQ(rig.value(rig.va0 + c.expected[0].first), 0) << "one step takes it all back";
    }
}

TEST(SnapshotDial, NeighboursAndTheSelectionOfferNoInterpolation)
{
    DialRig rig;
    rig.click(DialRig::slot(1));
    rig.value(rig.va0 + 2) = 50;
    const int32_t before = rig.steps();
    // Between 1 and 2 there is nothing to fill. The entry is offered and can be chosen, but it
    // changes no value and adds no undo step.
    ASSERT_TRUE(rig.choose(2, "Interpolate <-"));
    ASSERT_TRUE(rig.choose(2, "Interpolate ->")); // 2 .. 9 is far: sets 3 .. 8
    // From 2 clockwise to 1 there are seven steps, from 50 down to 0. Snapshot 0 is the sixth of
    // them, so one seventh of 50 is left, about 7.14.
    EXPECT_FLOAT_EQ(rig.value(rig.va0 + 0), 50.0f * 1 / 7);
    // Cleared so that the next command would show if it wrote here again.
    rig.value(rig.va0 + 0) = 0;
    ASSERT_TRUE(rig.choose(2, "Interpolate <-"));
    EXPECT_FLOAT_EQ(rig.value(rig.va0 + 0), 0) << "neighbours: nothing";
    EXPECT_EQ(rig.steps(), before + 1);
    rig.click(DialRig::slot(1), 2);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Interpolate <-"), -1) << "not on the selection itself";
}

TEST(SnapshotDial, CopyAndPasteWholeSnapshots)
{
    DialRig rig;
    rig.click(DialRig::slot(2), 2);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Paste"), -1) << "no Paste before a Copy";
    // The values are set before Copy, which takes both entries of the snapshot; Paste then writes
    // both onto snapshot 6 in one undo step.
    rig.value(rig.va0 + 2) = 12;
    rig.value(rig.vb0 + 2) = -34;
    ASSERT_TRUE(rig.choose(2, "Copy"));
    EXPECT_TRUE(rig.dial->hasCopy());
    const int32_t before = rig.steps();
    ASSERT_TRUE(rig.choose(6, "Paste"));
    EXPECT_FLOAT_EQ(rig.value(rig.va0 + 6), 12);
    EXPECT_FLOAT_EQ(rig.value(rig.vb0 + 6), -34);
    EXPECT_EQ(rig.steps(), before + 1);
}

TEST(SnapshotDial, DoubleClickSetsTheRingPositionInOneStep)
{
    DialRig rig;
    const int32_t before = rig.steps();
    const float centre[2] = {64.5f, 64.5f};
    rig.dial->handleDoubleClick(centre, 0);
    EXPECT_EQ(rig.steps(), before) << "the centre adds no step";
    const auto at = DialRig::slot(5);
    const float ring[2] = {at.first, at.second};
    rig.dial->handleDoubleClick(ring, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.find("Dial", "Pos")->index), 5);
    EXPECT_EQ(rig.steps(), before + 1);
}

TEST(SnapshotDial, EntriesRoundTripAsModuleAndParameterNames)
{
    DialRig rig;
    const std::string script = AM_ControlRig::scriptOf(rig.dial);
    EXPECT_NE(script.find("name='s_parameter' id='0' value='Seq:Va_0'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='s_offset' id='1' value='Seq:Vb_1'"), std::string::npos);
    // A second dial without entries, so the count below shows directly whether a refused line left
    // something behind.
    auto* copy = rig.make<AM_View_SnapshotDial>("SnapshotDial");
    AM_LogCapture log;
    const std::pair<const char*, const char*> refused[] = {
        {"s_parameter", "SeqVa_0"},                       // no colon
        {"s_parameter", "ModuleNameOver15:Va_0"},         // 16-character module
        {"s_offset", "Seq:ParameterNameOfLength24"},      // 24-character parameter
    };
    for (const auto& [key, value] : refused) {
        copy->readLayoutProperty(key, 0, value);
    }
    // 64 is the first number past the table, whose entries are 0..63. Such lines are logged and
    // must not enlarge the table.
    copy->readLayoutProperty("s_parameter", 64, "Seq:Va_0");
    copy->readLayoutProperty("s_parameter", 200, "Seq:Va_0");
    copy->readLayoutProperty("s_offset", -1, "Seq:Va_1");
    const std::string logged = log.take();
    EXPECT_EQ(copy->getEntryCount(), 0);
    EXPECT_NE(logged.find("SeqVa_0"), std::string::npos);
    EXPECT_NE(logged.find("entry 200 is outside 0..63"), std::string::npos);
    EXPECT_NE(logged.find("entry -1 is outside"), std::string::npos);
    copy->readLayoutProperty("s_parameter", 1, "Seq:Missing");
    // A well-formed name that isn't found still takes its place. The count runs to the highest
    // entry used, so entry 1 makes it 2 although entry 0 is empty.
    EXPECT_EQ(copy->getEntryCount(), 2);
    EXPECT_EQ(copy->getBaseParameter(1), -1) << "not found: -1, left out of the script";
    EXPECT_EQ(AM_ControlRig::scriptOf(copy).find("s_parameter"), std::string::npos);
}

TEST(SnapshotDial, AddOnAFullTableAddsNothing)
{
    DialRig rig;
    // The rig has filled entries 0 and 1, so the loop starts at 2 and fills the remaining 62.
    for (int32_t id = 2; id < AM_View_SnapshotDial::MAX_ENTRIES; ++id) {
        rig.dial->readLayoutProperty("s_parameter", id, "Seq:Tail");
    }
    ASSERT_EQ(rig.dial->getEntryCount(), 64);
    AM_LogCapture log;
    AM_MenuEntry add;
    // The tag carries the command in its upper 16 bits. The entry is built by hand here, so the
    // command reaches the dial without going through a menu.
    add.tag = AM_View_SnapshotDial::CMD_ADD * 65536 + 5;
    add.data = const_cast<ParamDef*>(rig.find("Seq", "Va_3"));
    const float at[2] = {0, 0};
    // The command counts as handled although nothing is added; the log line is the sign of the
    // refusal.
    EXPECT_TRUE(rig.dial->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 1, add));
    EXPECT_EQ(rig.dial->getEntryCount(), 64);
    EXPECT_NE(log.take().find("64 entries"), std::string::npos);
}

TEST(SnapshotDial, EditorMenuAddsRemovesAndAliases)
{
    DialRig rig;
    const float at[2] = {0, 0};
    rig.dial->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Seq Tail")));
    ASSERT_EQ(rig.dial->getEntryCount(), 3);
    EXPECT_EQ(rig.dial->getOffsetParameter(2), -1);
    // The menu is built anew after each command, because its lists follow the table that the
    // command has changed.
    rig.dial->buildEditMenu(at, true);
    // The alias submenus list b .. b + 31: "Va_7" is Va_0's eighth.
    const auto table = rig.viewMan.menuTable();
    int32_t alias = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(table.size()); ++i) {
        // The entry number is added to the command, so entry 0's submenu has its own tag. The
        // title alone is not enough, since the same parameter can be listed for several entries.
        if (table[static_cast<size_t>(i)].tag == (AM_View_SnapshotDial::CMD_ALIAS + 0) * 65536 + 5 &&
            std::string(table[static_cast<size_t>(i)].title) == "Va_7") {
            // Menu entries are chosen by a number that starts at 1, while the table index starts
            // at 0.
            alias = i + 1;
        }
    }
    ASSERT_GT(alias, 0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(alias));
    EXPECT_EQ(rig.dial->getOffsetParameter(0), rig.va0 + 7);
    rig.dial->buildEditMenu(at, true);
    int32_t remove = -1;
    const auto entries = rig.viewMan.menuTable();
    for (int32_t i = 0; i < static_cast<int32_t>(entries.size()); ++i) {
        const AM_MenuEntry& e = entries[static_cast<size_t>(i)];
        if (e.tag == AM_View_SnapshotDial::CMD_REMOVE * 65536 + 5 && std::string(e.title) == "Va_0") {
            remove = i + 1;
        }
    }
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(remove));
    EXPECT_EQ(rig.dial->getEntryCount(), 2);
    // Removal moves the last entry into the gap and does not shift the rest, so the order of the
    // entries is not kept.
    EXPECT_EQ(rig.dial->getBaseParameter(0), rig.last) << "the last entry takes the removed one's place";
}

TEST(SnapshotDial, PositionCountsBelowTwoNeverDivideByZero)
{
    // With 0 the position parameter has an empty range and the ring has no angle per position;
    // with 1 the whole ring is a single position.
    for (float positions : {0.0f, 1.0f}) {
        SCOPED_TRACE(positions);
        DialRig rig(positions);
        EXPECT_FLOAT_EQ(rig.dial->getPositionCount(), positions);
        // Twelve angles go round the ring, each with a plain click and a context click. The menu
        // is closed after each pair so that the next press starts without one.
        for (int32_t degrees = 0; degrees < 360; degrees += 30) {
            rig.click(DialRig::ring(static_cast<float>(degrees)));
            rig.click(DialRig::ring(static_cast<float>(degrees)), 2);
            rig.viewMan.closeMenu();
        }
        const float centre[2] = {64.5f, 64.5f};
        rig.dial->handlePress(centre, 0);
        const float up[2] = {64.5f, 20};
        rig.dial->handleRelease(up);
        EXPECT_TRUE(std::isfinite(rig.dial->getPosition()));
        AM_TestShape* downlite = rig.shape("downlite");
        rig.dial->setGraphicSlot(downlite, 5);
        AM_FixedAdvanceContext context;
        rig.dial->draw(context);
        ASSERT_EQ(downlite->draws.size(), 1u);
        // The position reaches the graphic as a fraction of the count, so a division by zero would
        // show here even if the position itself is finite.
        EXPECT_TRUE(std::isfinite(downlite->draws[0].value));
    }
}

TEST(SnapshotDial, MeterIsPolled)
{
    DialRig rig;
    rig.dial->connectParameter(1, rig.find("Dial", "Met"));
    AM_TestShape* meter = rig.shape("meter");
    rig.dial->setGraphicSlot(meter, 6);
    rig.value(rig.find("Dial", "Met")->index) = 4;
    // The dial learns the meter's value on its timer, so the tick has to come between the write
    // and the drawing. 4 on the meter's range of 0..8 is drawn as 0.5.
    rig.tick(rig.dial);
    AM_FixedAdvanceContext context;
    rig.dial->draw(context);
    ASSERT_EQ(meter->draws.size(), 1u);
    EXPECT_FLOAT_EQ(meter->draws[0].value, 0.5f);
}

} // namespace
