// The envelope editor's record, ports and gestures: the default record byte
// for byte, the envelope a connection order makes current, the refusal of a
// block of another size, records held to their ranges as they arrive, point
// moves with their stops and snaps, insert and remove with the loop shifted,
// curve clicks and bends, zoom, zoom to fit, the pointer line's thresholds,
// layers and module activity. Every edit is checked on the whole 560 bytes
// the engine receives.

#include "AM_View/Controls/Editors/AM_MultiStageRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Rig = AM_MultiStageRig;
using Editor = AM_View_MultiStage;
using Bytes = std::string;

// Copies the value in the machine's own byte order, as the struct itself stores it. Nothing checks
// the offset, so the caller must keep at + 4 within the string.
void putInt(Bytes& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void putFloat(Bytes& b, size_t at, float v)
{
    std::memcpy(b.data() + at, &v, 4);
}

TEST(MultiStage, ANewControlHoldsEightFlatEnvelopesByteForByte)
{
    // Written field by field at the record's offsets, apart from the struct.
    Bytes expected(560, '\0');
    // The three counts sit at bytes 4, 8 and 12: segments 16, loop start 4, loop end 12. The other
    // header bytes stay zero, edit settings included.
    putInt(expected, 4, 16);
    putInt(expected, 8, 4);
    putInt(expected, 12, 12);
    // A header of 32 bytes and 33 points of 16 bytes make 560. The loop stops at point 31, so the
    // 33rd point, bytes 544 to 559, is expected to be zero throughout. Within a point the time is
    // at +0 and the bend at +12; level and S curve stay zero.
    for (int32_t i = 0; i < 32; ++i) {
        const size_t at = 32 + 16 * static_cast<size_t>(i);
        putFloat(expected, at, static_cast<float>(i));
        putFloat(expected, at + 12, -0.3f);
    }
    // With an empty list no envelope is connected, so the records compared below are the ones the
    // control was built with.
    Rig rig({});
    for (int32_t e = 0; e < 8; ++e) {
        EXPECT_EQ(Rig::bytesOf(rig.editor->getEnvelope(e)), expected) << e;
    }
    EXPECT_EQ(rig.editor->getZoomSpan(), 16.0f);
    EXPECT_EQ(rig.editor->getViewSpan(), 16.0f);
    EXPECT_EQ(rig.editor->getPointerMode(), 1);
    EXPECT_STREQ(rig.editor->getTypeName(), "MultiStage");
    EXPECT_EQ(std::string(rig.editor->getName()).rfind("MultiStage ", 0), 0u);
}

TEST(MultiStage, TheLowestConnectedEnvelopeBecomesCurrent)
{
    Rig rig({});
    // Pairs of envelope to bind and envelope expected to be current. Binding 4 selects 4, then 1
    // takes over as the lower one; 3 changes nothing because 1 is still lower; 0 takes over, and 7
    // leaves it there.
    const std::pair<int32_t, int32_t> steps[] = {{4, 4}, {1, 1}, {3, 1}, {0, 0}, {7, 0}};
    for (const auto& [bound, current] : steps) {
        rig.bind(bound);
        EXPECT_EQ(rig.editor->getCurrentEnvelope(), current) << "after binding envelope " << bound;
    }
}

TEST(MultiStage, AnEnvelopePortRefusesABlockOfAnotherSize)
{
    Rig rig({1});
    AM_LogCapture log;
    rig.editor->connectParameter(Editor::envelopePort(0), rig.find("Wide", "Env"));
    EXPECT_EQ(rig.editor->getPortParameter(Editor::envelopePort(0)), nullptr);
    // Envelope 0 would have become current had the block been accepted, since it is lower than the
    // connected 1.
    EXPECT_EQ(rig.editor->getCurrentEnvelope(), 1) << "a refused block selects nothing";
    EXPECT_NE(log.take().find("780"), std::string::npos);
    EXPECT_EQ(Rig::bytesOf(rig.editor->getEnvelope(0)), Rig::bytesOf(Editor::defaultEnvelope()));
    // A read-only position on an envelope port: the framework's refusal.
    rig.editor->connectParameter(Editor::envelopePort(0), rig.find("MSEG1", "Phs"));
    EXPECT_EQ(rig.editor->getPortParameter(Editor::envelopePort(0)), nullptr);
}

TEST(MultiStage, ArrivingRecordsAreHeldInsideTheirArrays)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each one
        // damages a default record in place.
        void (*spoil)(MultiStageEnvelope&);
        // These three are the values the control must hold after arrival, not the ones sent. A
        // reversed loop of 10 to 3 is held as 3 to 3: the start gives way to the end.
        int32_t segments;
        int32_t loopStart;
        int32_t loopEnd;
    };
    const Case cases[] = {
        {"200 segments", [](MultiStageEnvelope& r) { r.numSegments = 200; }, 32, 4, 12},
        {"negative segments", [](MultiStageEnvelope& r) { r.numSegments = -5; }, 0, 0, 0},
        {"reversed loop", [](MultiStageEnvelope& r) { r.loopStart = 10, r.loopEnd = 3; }, 16, 3, 3},
        {"loop past the end", [](MultiStageEnvelope& r) { r.loopStart = 40, r.loopEnd = 90; }, 16, 16, 16},
        {"negative loop", [](MultiStageEnvelope& r) { r.loopStart = -7, r.loopEnd = -1; }, 16, 0, 0},
        {"NaN levels and times",
         [](MultiStageEnvelope& r) {
             // Comparisons with NaN are false, so a NaN that got through a simple clamp would
             // still fail the range check below.
             for (auto& p : r.points) {
                 p.level = p.time = p.curveS = p.curveBend = std::nanf("");
             }
         },
         16, 4, 12},
        {"times backwards and past 128",
         [](MultiStageEnvelope& r) {
             for (int i = 0; i < 33; ++i) {
                 // Times run 500, 480, 460 and so on down to -140. The 17 points in use, 500 to
                 // 180, all lie past 128; the later ones fall back into the range at point 19
                 // (120) and go negative from point 26 (-20).
                 r.points[i].time = 500.0f - 20.0f * static_cast<float>(i);
                 r.points[i].level = 3.0f;
                 r.points[i].curveS = -9.0f;
             }
         },
         16, 4, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        MultiStageEnvelope record = Editor::defaultEnvelope();
        c.spoil(record);
        // Capture starts after the rig is built, so the text holds only what the arrival prints.
        // GoogleTest allows one stdout capture at a time, so it has to be collected before the
        // next case starts another.
        testing::internal::CaptureStdout();
        rig.arrive(0, record);
        const std::string printed = testing::internal::GetCapturedStdout();
        const MultiStageEnvelope& held = rig.editor->getEnvelope(0);
        EXPECT_EQ(held.numSegments, c.segments);
        EXPECT_EQ(held.loopStart, c.loopStart);
        EXPECT_EQ(held.loopEnd, c.loopEnd);
        // The ranges are checked on the whole array, unused points too, because a later insert or
        // a larger segment count can bring them into use.
        for (int32_t i = 0; i < 33; ++i) {
            const MultiStagePoint& p = held.points[i];
            EXPECT_TRUE(p.time >= 0 && p.time <= 128 && p.level >= 0 && p.level <= 1 && p.curveS >= -1 &&
                        p.curveS <= 1 && p.curveBend >= -1 && p.curveBend <= 1)
                << "point " << i;
            // Order is required only up to the last used point: in the default record point 32 has
            // time 0 after point 31 at 31. In the 200-segment case the count is held at 32, so
            // that last point comes into use and must have been raised to at least 31.
            if (i > 0 && i <= held.numSegments) {
                EXPECT_GE(p.time, held.points[i - 1].time);
            }
        }
        // Only the first case gets here. The message carries the count as it arrived, 200, and not
        // the 32 that is held.
        if (record.numSegments > 32) {
            EXPECT_EQ(printed, "oh - env[ 0 ].numSegments 200");
        }
        // Corrections stay in the control's copy. If arrival wrote the corrected record back,
        // these bytes would differ from the ones sent.
        EXPECT_EQ(rig.engineBytes(0), Rig::bytesOf(record)) << "the engine keeps what it sent";
        // Everything that indexes the points runs on the held copy.
        AM_RecordingContext context;
        rig.editor->draw(context);
        // The plot spans x = 5 to 165, so the presses fall on its left edge, inside it and on its
        // right edge.
        for (const float x : {5.0f, 60.0f, 165.0f}) {
            for (const int32_t mods : {0, AM_InputModifier::CONTROL, AM_InputModifier::SUPER}) {
                const std::array<float, 2> p{x, 60};
                // A press that returns false starts no gesture, so neither a drag nor a release
                // may follow it.
                if (rig.press(p, mods)) {
                    rig.dragTo({x + 30, 20});
                    rig.release({x + 30, 20});
                }
            }
        }
        // The commands run one after another on the same record, after the gestures above, so each
        // starts from whatever the previous edit left. The counts and loop must still be within
        // their limits at the end.
        for (const int32_t number : {Editor::CMD_EVEN_SPACING, Editor::CMD_DOUBLE_SIZE, Editor::CMD_QUANTISE}) {
            AM_MenuEntry entry;
            entry.tag = Editor::commandId(number);
            rig.editor->handleMenuCommand(Rig::at(1, 1).data(), 0, 1, entry);
        }
        const MultiStageEnvelope& after = rig.editor->getEnvelope(0);
        EXPECT_TRUE(after.numSegments >= 0 && after.numSegments <= 32);
        EXPECT_TRUE(after.loopStart >= 0 && after.loopStart <= after.loopEnd && after.loopEnd <= after.numSegments);
    }
}

TEST(MultiStage, ARecordOfAnotherEnvelopeKeepsTheCurrentSettings)
{
    Rig rig({0, 1});
    MultiStageEnvelope other = Editor::defaultEnvelope();
    // The settings are packed by bytes: drag mode in the lowest, unit snap in the next, value snap
    // in the third. This value means mode 2, unit snap 4 and value snap 24.
    other.editSettings = 2 + 4 * 256 + 24 * 65536;
    rig.arrive(1, other);
    EXPECT_EQ(Rig::bytesOf(rig.editor->getEnvelope(1)), Rig::bytesOf(other));
    // Envelope 0 is current as the lowest one connected, so the record for envelope 1 is stored
    // but its settings are not taken over.
    EXPECT_EQ(rig.editor->getDragMode(), 0);
    EXPECT_EQ(rig.editor->getUnitSnap(), 0.0f);
    MultiStageEnvelope mine = Editor::defaultEnvelope();
    mine.editSettings = 7 + 8 * 256 + 15 * 65536;
    rig.arrive(0, mine);
    EXPECT_EQ(rig.editor->getDragMode(), 2) << "a mode above 2 reads as 2";
    EXPECT_EQ(rig.editor->getUnitSnap(), 8.0f);
    EXPECT_EQ(rig.editor->getValueSnap(), 15.0f);
}

// --- Point moves ---------------------------------------------------------------

TEST(MultiStage, PointMovesStopWhereTheyShould)
{
    struct Case {
        const char* name;
        uint32_t mode;
        int32_t point;
        float toTime;
        float toLevel;
        // Only the 17 points in use are listed. Points 17 to 32 must keep their times, in drag
        // mode 1 as well.
        std::vector<float> times; // expected times of points 0 .. 16
        float level;              // expected level of the point
    };
    std::vector<float> unit(17);
    for (int i = 0; i < 17; ++i) {
        unit[static_cast<size_t>(i)] = static_cast<float>(i);
    }
    // Returns a copy of the untouched times with the given (point, time) pairs replaced, so a case
    // names only what changes.
    auto with = [&unit](std::initializer_list<std::pair<int, float>> changes) {
        std::vector<float> t = unit;
        for (const auto& [i, v] : changes) {
            t[static_cast<size_t>(i)] = v;
        }
        return t;
    };
    // Point 5 goes from 5 to 7.5, a move of 2.5, and drag mode 1 adds the same 2.5 to the points
    // after it, up to point 16.
    std::vector<float> shifted = unit;
    for (int i = 5; i < 17; ++i) {
        shifted[static_cast<size_t>(i)] += 2.5f;
    }
    const Case cases[] = {
        {"point 0 keeps its time", 0, 0, 3.0f, 0.5f, unit, 0.5f},
        {"the last point stops at 128", 0, 16, 900.0f, 1.0f, with({{16, 128.0f}}), 1.0f},
        {"a middle point stops at its right neighbour", 0, 5, 7.5f, 0.0f, with({{5, 6.0f}}), 0.0f},
        {"a middle point stops at its left neighbour", 0, 5, 1.0f, 0.0f, with({{5, 4.0f}}), 0.0f},
        {"drag mode 1 moves the following points along", 1, 5, 7.5f, 0.0f, shifted, 0.0f},
        {"levels stop at 0 and 1", 0, 5, 5.0f, 3.0f, unit, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        MultiStageEnvelope record = Editor::defaultEnvelope();
        record.editSettings = c.mode;
        // The drag mode travels in the record, so it has to arrive before the gesture starts.
        rig.arrive(0, record);
        // In the default record point i has time i and level 0, so the point's number is also the
        // time at which to grab it.
        rig.gesture({Rig::at(static_cast<float>(c.point), 0), Rig::at(c.toTime, c.toLevel)});
        MultiStageEnvelope expected = record;
        for (int i = 0; i < 17; ++i) {
            expected.points[i].time = c.times[static_cast<size_t>(i)];
        }
        expected.points[c.point].level = c.level;
        const auto sent = rig.sent(0);
        // An empty list would make back() below undefined, so the case stops here if no record was
        // sent.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), Rig::bytesOf(expected));
        EXPECT_EQ(rig.engineBytes(0), Rig::bytesOf(expected));
    }
}

TEST(MultiStage, UnitSnapPutsTimesOnQuarterUnitsUnlessShiftWasHeld)
{
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        Rig rig;
        // Point 1 at time 4 has free room up to point 2 at 8, so neither neighbour limits a move
        // to about 5.3.
        MultiStageEnvelope record = AM_envelopeOf({0, 4, 8, 12});
        record.editSettings = 4 * 256;
        rig.arrive(0, record);
        // 53 px right of the plot's edge: 5.3 units.
        rig.gesture({Rig::at(4, 0), {58.0f, 112.0f}}, shift ? AM_InputModifier::SHIFT : 0);
        MultiStageEnvelope expected = record;
        // The plot shows 10 px a unit, so x = 58 is (58 - 5) / 10 = 5.3. A unit snap of 4 gives
        // quarters: 5.3 x 4 = 21.2, rounded to 21, is 5.25. With shift the expected time comes
        // from the editor's own conversion, because a byte comparison needs the identical float.
        expected.points[1].time = shift ? rig.editor->timeAtX(58.0f) : 5.25f;
        // Guards the line above: with shift held, the expected value came from the editor itself,
        // so it is compared with a figure worked out by hand.
        EXPECT_NEAR(expected.points[1].time, shift ? 5.3f : 5.25f, 1e-5f);
        EXPECT_EQ(rig.sent(0).back(), Rig::bytesOf(expected));
    }
}

// --- Insert and remove ---------------------------------------------------------

TEST(MultiStage, ControlClickInsertsAPointWithTheSplitSegmentsShape)
{
    Rig rig;
    MultiStageEnvelope record = Editor::defaultEnvelope();
    // A point holds the curve of the segment that starts at it, so this shapes the segment from 4
    // to 5, the one the click splits.
    record.points[4].curveS = 0.25f;
    rig.arrive(0, record);
    // The insert is finished by the press, and false tells the caller that no drag follows.
    EXPECT_FALSE(rig.press(Rig::at(4.5f, 0.5f), AM_InputModifier::CONTROL));
    MultiStageEnvelope expected = record;
    // Old points 5 to 16 move up to 6 to 17. The new point then goes into slot 5, and points 18 to
    // 32 stay untouched.
    for (int i = 17; i >= 6; --i) {
        expected.points[i] = record.points[i - 1];
    }
    // Time and level come from the click, S curve 0.25 and bend -0.3 from point 4, so both halves
    // of the split segment have the same shape.
    expected.points[5] = MultiStagePoint{4.5f, 0.5f, 0.25f, -0.3f};
    expected.numSegments = 17;
    expected.loopStart = 4; // before the new point
    expected.loopEnd = 13;  // moved up with its point
    EXPECT_EQ(rig.sent(0).back(), Rig::bytesOf(expected));
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "the press is one undo step";
    rig.viewMan.undoHistory.undo();
    // Undo has to reach the engine as well as the control, so the engine's bytes are compared.
    EXPECT_EQ(rig.engineBytes(0), Rig::bytesOf(record));
}

TEST(MultiStage, ControlClickRemovesPointsAndTheDragErasesMore)
{
    Rig rig;
    const MultiStageEnvelope record = Editor::defaultEnvelope();
    // Unlike an insert, a removal keeps the gesture alive, which is what lets the drag erase
    // further points.
    ASSERT_TRUE(rig.press(Rig::at(12, 0), AM_InputModifier::CONTROL)); // the loop end point
    rig.dragTo(Rig::at(8, 0.3f));                                        // no point here
    rig.dragTo(Rig::at(4, 0));                                           // the loop start point
    rig.release(Rig::at(4, 0));
    MultiStageEnvelope expected = record;
    // Points 13 .. 16 down one (12 removed), then 5 .. 15 down one (4 removed).
    for (int i = 12; i < 16; ++i) {
        expected.points[i] = record.points[i + 1];
    }
    // The removed point is not lost: it moves into the slot freed behind the last used point. The
    // comparison covers unused slots, so it has to be put there in the expected record too.
    expected.points[16] = record.points[12];
    // A copy taken between the two removals: the shift below overwrites slot 4, and the old point
    // 4 is still needed for slot 15.
    const MultiStageEnvelope once = expected;
    for (int i = 4; i < 15; ++i) {
        expected.points[i] = once.points[i + 1];
    }
    expected.points[15] = once.points[4];
    expected.numSegments = 14;
    expected.loopStart = 4; // the following point
    expected.loopEnd = 10;  // the preceding point, then one down
    EXPECT_EQ(rig.sent(0).back(), Rig::bytesOf(expected));
    // Point 0 is never removed.
    EXPECT_TRUE(rig.press(Rig::at(0, 0), AM_InputModifier::CONTROL));
    rig.release(Rig::at(0, 0));
    // The press is accepted, so the return value alone would not show that the point survived; the
    // count does.
    EXPECT_EQ(rig.editor->getEnvelope(0).numSegments, 14);
}

TEST(MultiStage, RemovingLoopPointsMovesTheMarkers)
{
    struct Case {
        int32_t loopStart, loopEnd, removed, wantStart, wantEnd;
    };
    // Removing the start keeps index 2, now the following point, while the end drops from 5 to 4.
    // Removing the end steps it back to 4. With both markers on 3 the end becomes 2 and the start
    // may not pass it, so it becomes 2 as well. A point after the loop moves neither marker.
    const Case cases[] = {{2, 5, 2, 2, 4}, {2, 5, 5, 2, 4}, {3, 3, 3, 2, 2}, {1, 2, 4, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        Rig rig;
        // Seven times make six segments, which is why one removal leaves five.
        MultiStageEnvelope record = AM_envelopeOf({0, 2, 4, 6, 8, 10, 12}, {}, c.loopStart, c.loopEnd);
        rig.arrive(0, record);
        rig.editor->removePoint(c.removed);
        EXPECT_EQ(rig.editor->getEnvelope(0).loopStart, c.wantStart);
        EXPECT_EQ(rig.editor->getEnvelope(0).loopEnd, c.wantEnd);
        EXPECT_EQ(rig.editor->getEnvelope(0).numSegments, 5);
    }
}

// --- Curves --------------------------------------------------------------------

// The middle of segment i of the current envelope, in pixels.
std::array<float, 2> curveMiddle(Editor* editor, int32_t i)
{
    const auto c = editor->segmentBezier(i, editor->getCurrentEnvelope());
    // A cubic Bezier at its half-way parameter weighs its control points 1, 3, 3, 1 over 8.
    // Heights 0, 0, 80, 80 give (0 + 0 + 240 + 80) / 8 = 40. The result lies on the curve itself,
    // so a press there hits the curve.
    return {(c[0].x + 3 * c[1].x + 3 * c[2].x + c[3].x) / 8, (c[0].y + 3 * c[1].y + 3 * c[2].y + c[3].y) / 8};
}

TEST(MultiStage, AClickOnACurveStraightensItAndSuperStraightensAll)
{
    for (const bool super : {false, true}) {
        SCOPED_TRACE(super);
        Rig rig;
        MultiStageEnvelope record = AM_envelopeOf({0, 5, 10, 15}, {0, 1, 0, 1});
        for (int i = 0; i < 3; ++i) {
            // S curves 0.2, 0.4 and 0.6 with a bend of -0.5 leave no segment straight, so one that
            // was wrongly straightened, or wrongly left alone, shows up in the bytes.
            record.points[i].curveS = 0.2f * static_cast<float>(i + 1);
            record.points[i].curveBend = -0.5f;
        }
        rig.arrive(0, record);
        // Has to come after the record arrives, since it measures the curve the editor holds at
        // that moment.
        const auto middle = curveMiddle(rig.editor, 1);
        rig.gesture({middle}, super ? AM_InputModifier::SUPER : 0);
        MultiStageEnvelope expected = record;
        // With super the segments 0 to 2 become straight, without it only the clicked segment 1.
        for (int i = super ? 0 : 1; i <= (super ? 2 : 1); ++i) {
            expected.points[i].curveS = expected.points[i].curveBend = 0.0f;
        }
        EXPECT_EQ(rig.sent(0).back(), Rig::bytesOf(expected));
    }
}

TEST(MultiStage, ABendFollowsThePointerAndStopsAtOne)
{
    Rig rig;
    const MultiStageEnvelope record = AM_envelopeOf({0, 8, 16}, {0, 1, 0});
    rig.arrive(0, record);
    const auto m = curveMiddle(rig.editor, 0);
    ASSERT_TRUE(rig.press(m));
    // A hundred pixels are worth a bend of 1. The raw sum runs 0.5, then 2.0, then 1.6, and only
    // the value shown is held at 1. If the held value were carried on instead, the last step would
    // give 1.0 - 0.4 = 0.6.
    const float expectedBends[] = {0.5f, 1.0f, 1.0f};
    const float ys[] = {m[1] - 50, m[1] - 200, m[1] - 160}; // up 50, up 150 more, down 40: the sum is 1.6
    for (int k = 0; k < 3; ++k) {
        rig.dragTo({m[0], ys[k]});
        MultiStageEnvelope expected = record;
        expected.points[0].curveBend = expectedBends[k];
        EXPECT_EQ(rig.sent(0).back(), Rig::bytesOf(expected)) << k;
    }
    rig.release({m[0], ys[2]});
    // A click on a curve straightens it, so the release must tell a click from a drag that bent
    // the curve.
    EXPECT_EQ(rig.editor->getEnvelope(0).points[0].curveBend, 1.0f) << "a bend that moved is kept";
}

// --- View ----------------------------------------------------------------------

TEST(MultiStage, ZoomStaysInRangeAndKeepsTheUnitUnderThePointer)
{
    Rig rig;
    // The time under a pixel, worked out from the zoom values alone. At x = 85, the middle of the
    // 160 px plot, the initial view gives 0 + 80 / 160 x 16 = 8.
    const auto nominalTimeAt = [&rig](float x) {
        return rig.editor->getZoomStart() + (x - 5.0f) / 160.0f * rig.editor->getZoomSpan();
    };
    ASSERT_TRUE(rig.press({85, 50}));
    rig.dragTo({85, 90}); // 40 px down: zoom in by 2.5 units
    // 40 px at 1/16 unit a pixel is 2.5, so 16 becomes 13.5. To keep time 8 in the middle the view
    // has to start at 8 - 6.75 = 1.25.
    EXPECT_FLOAT_EQ(rig.editor->getZoomSpan(), 13.5f);
    EXPECT_FLOAT_EQ(nominalTimeAt(85), 8.0f);
    rig.dragTo({85, 70}); // 20 px up: out by 1.25
    EXPECT_FLOAT_EQ(rig.editor->getZoomSpan(), 14.75f);
    EXPECT_FLOAT_EQ(nominalTimeAt(85), 8.0f);
    rig.dragTo({85, -5000});
    EXPECT_EQ(rig.editor->getZoomSpan(), 128.0f);
    // Keeping time 8 in the middle of 128 units would need a start of -56. The start stops at 0,
    // so here the unit under the pointer gives way.
    EXPECT_EQ(rig.editor->getZoomStart(), 0.0f);
    rig.dragTo({85, 9000});
    EXPECT_EQ(rig.editor->getZoomSpan(), 1.0f);
    rig.release({85, 9000});
    EXPECT_TRUE(rig.sent(0).size() == 1 && rig.sent(0).back() == rig.engineBytes(0)) << "the release sends once";
}

TEST(MultiStage, DoubleClickFitsTheEnvelope)
{
    // The last point's time is rounded up to a whole unit, 10.2 to 11, while whole times stay as
    // they are. 2.3 would give 3, but the span does not go below 4 here.
    const std::pair<float, float> cases[] = {{2.3f, 4.0f}, {10.2f, 11.0f}, {12.0f, 12.0f}, {128.0f, 128.0f}};
    for (const auto& [last, span] : cases) {
        SCOPED_TRACE(last);
        Rig rig;
        rig.arrive(0, AM_envelopeOf({0, last / 2, last}));
        ASSERT_TRUE(rig.press({85, 50}));
        // Changes the zoom first, so that the double click has something to replace.
        rig.dragTo({40, 30});
        rig.release({40, 30});
        // The position is a temporary array; it lives until the end of this statement, which is
        // long enough for the call that reads it.
        rig.editor->handleDoubleClick(Rig::at(1, 0.5f).data(), 0);
        EXPECT_EQ(rig.editor->getZoomSpan(), span);
        EXPECT_EQ(rig.editor->getZoomStart(), 0.0f);
    }
}

TEST(MultiStage, AZeroWidthPlotIsSafe)
{
    Rig rig;
    // The plot leaves 5 px free on either side, so a control 10 px wide has a plot of width 0.
    const float tiny[4] = {0, 0, 10, 20};
    auto* editor = rig.make<Editor>("MultiStage", tiny);
    editor->connectParameter(Editor::envelopePort(0), rig.find("MSEG1", "Env"));
    // The rectangle doubles as the position: its first two numbers, 0 and 0, are read as x and y.
    editor->handleDoubleClick(tiny, 0);
    // Conversions between pixels and time depend on the span, so it must stay a positive number
    // even when there is nothing to fit into.
    EXPECT_TRUE(std::isfinite(editor->getViewSpan()) && editor->getViewSpan() > 0);
    AM_RecordingContext context;
    editor->draw(context);
    for (const int32_t mods : {0, AM_InputModifier::CONTROL, AM_InputModifier::SUPER}) {
        const float p[2] = {3, 5};
        if (editor->handlePress(p, mods)) {
            const float q[2] = {7, -30};
            editor->handleDrag(q);
            editor->handleRelease(q);
        }
    }
    const MultiStageEnvelope& record = editor->getEnvelope(0);
    for (int i = 0; i <= record.numSegments; ++i) {
        // Dividing by the zero width would leave infinity or NaN in the edited points.
        EXPECT_TRUE(std::isfinite(record.points[i].time) && std::isfinite(record.points[i].level));
    }
}

TEST(MultiStage, GridLabelsCountFromOneAndThinOutInAWideView)
{
    Rig rig;
    AM_RecordingContext context;
    rig.editor->draw(context);
    ASSERT_FALSE(context.texts.empty());
    EXPECT_EQ(context.texts[0].text, "1");
    // The first label stands 3.5 px to the right of the plot's left edge at 5.
    EXPECT_FLOAT_EQ(context.texts[0].box.x, 8.5f);
    EXPECT_EQ(context.texts[1].text, "2") << "every unit of a 16-unit view";

    // 600 px of plot fitted to 60 units: labels every 4 units.
    const float wide[4] = {0, 0, 610, 128};
    auto* editor = rig.make<Editor>("MultiStage", wide);
    editor->connectParameter(Editor::envelopePort(0), rig.find("MSEG2", "Env"));
    MultiStageEnvelope record = AM_envelopeOf({0, 30, 59.5f});
    editor->setEnvelope(0, record);
    editor->handleDoubleClick(wide, 0);
    // The labels below hold for this span only: the last point at 59.5 is rounded up to 60.
    ASSERT_EQ(editor->getViewSpan(), 60.0f);
    AM_RecordingContext wideContext;
    editor->draw(wideContext);
    const std::vector<std::string> labels = wideContext.drawnTexts();
    ASSERT_GE(labels.size(), 3u);
    // Units 0, 4 and 8 counted from one. Both views have 10 px a unit, so it is the number of
    // units in view that thins the labels out, not their distance in pixels.
    EXPECT_EQ(labels[0], "1");
    EXPECT_EQ(labels[1], "5");
    EXPECT_EQ(labels[2], "9");
}

TEST(MultiStage, ThePointerLineFollowsThePhaseInSteps)
{
    struct Step {
        float phase;
        // The steps of a case share one rig, so the value shown after one step is what the next
        // phase is measured against.
        float shown;
    };
    struct Case {
        const char* mode;
        std::vector<Step> steps;
    };
    // Coarse ignores a change of 0.08 and follows one of 0.15; the later 0.2 is only 0.05 away
    // from the 0.15 shown, so it waits. Fine ignores 0.015 and follows 0.03. The line takes the
    // phase itself, not a rounded step. Off reports -1.
    const Case cases[] = {
        {"Pointer coarse", {{0.0f, 0.0f}, {0.08f, 0.0f}, {0.15f, 0.15f}, {0.2f, 0.15f}}},
        {"Pointer fine", {{0.0f, 0.0f}, {0.015f, 0.0f}, {0.03f, 0.03f}}},
        {"Pointer off", {{3.0f, -1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig rig;
        ASSERT_TRUE(rig.command(c.mode));
        for (const Step& s : c.steps) {
            rig.setPhase(0, s.phase);
            // The shown phase is brought up to date by the tick, so it has to run before the
            // check.
            Rig::tick(rig.editor);
            EXPECT_EQ(rig.editor->getShownPhase(), s.shown) << s.phase;
        }
        EXPECT_TRUE(rig.sent(0).empty()) << "the pointer mode is the control's own";
    }
}

TEST(MultiStage, ALayerSelectsItsEnvelopeLessTheOffset)
{
    Rig rig({0, 3});
    // The layer's bit number less the offset is the envelope: bit 6 gives 4, which is not
    // connected and leaves 0 current, and bit 5 gives 3.
    rig.editor->layerOffset = 2;
    MultiStageEnvelope record = Editor::defaultEnvelope();
    // Arrives while envelope 0 is current, so drag mode 2 takes effect only once the layer selects
    // envelope 3.
    record.editSettings = 2;
    rig.arrive(3, record);
    rig.editor->setVisible(true, 1u << 6, false); // envelope 4: not connected
    EXPECT_EQ(rig.editor->getCurrentEnvelope(), 0);
    rig.editor->setVisible(true, 1u << 5, false);
    EXPECT_EQ(rig.editor->getCurrentEnvelope(), 3);
    EXPECT_EQ(rig.editor->getDragMode(), 2) << "the settings of the new current envelope";
}

TEST(MultiStage, ModuleActivityCountsForConnectedEnvelopesOnly)
{
    Rig rig({0});
    char name[32] = "MSEG3";
    rig.editor->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 1, name);
    // MSEG3 belongs to envelope 2, which is not connected yet, so the message is dropped rather
    // than remembered.
    EXPECT_EQ(rig.editor->getModuleActive(2), 0);
    rig.bind(2);
    rig.editor->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 1, name);
    EXPECT_EQ(rig.editor->getModuleActive(2), 1);
    // Begins with the connected module's name but is longer. The disable message must not match,
    // which shows that the whole name is compared.
    char longer[32] = "MSEG31";
    rig.editor->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 0, longer);
    EXPECT_EQ(rig.editor->getModuleActive(2), 1);
}

TEST(MultiStage, ModeButtonsAreHitBeforeTheFirstDraw)
{
    Rig rig;
    for (int k = 0; k < 3; ++k) {
        // Nothing in this test calls draw, so the hit areas must come from the graphics' sizes and
        // not from rectangles kept by an earlier drawing.
        rig.editor->setGraphicSlot(rig.shape("drag", 20, 10), Editor::ENV_DRAG0 + k);
    }
    // Button 2 lies at (10 + 2 x 20, 128 - 10 - 3) .. (70, 125).
    EXPECT_FALSE(rig.press({60, 120}));
    // Button k starts at x = 10 + 20k, so x = 60 falls on the third one. The press is complete in
    // itself and returns false, and it sends the record with the mode in its lowest byte.
    EXPECT_EQ(rig.editor->getDragMode(), 2);
    MultiStageEnvelope expected = Editor::defaultEnvelope();
    expected.editSettings = 2;
    EXPECT_EQ(rig.sent(0).back(), Rig::bytesOf(expected));
    // Beside the buttons the strip is the plot's.
    EXPECT_TRUE(rig.press({120, 120}));
    rig.release({120, 120});
    EXPECT_EQ(rig.editor->getDragMode(), 2);
}

TEST(MultiStage, OnlyChangedInspectorRowsAreWrittenAndReadBack)
{
    Rig rig;
    rig.editor->layerOffset = 3;
    rig.editor->alphaIconOff = 50;
    rig.editor->dotShape = 1;
    const std::string script = Rig::scriptOf(rig.editor);
    const std::string name = rig.editor->getName();
    // Whole numbers are written without decimals, the alpha with two, and the shape by its word
    // instead of its number.
    for (const char* line : {"name='layerOffset' id='0' value='3'", "name='alpha icon off' id='0' value='50.00'",
                                    "name='dot shape' id='0' value='circle'"}) {
        EXPECT_NE(script.find("PROPERTY control='" + name + "' " + std::string(line)), std::string::npos) << line;
    }
    // These rows still have their defaults, so they must leave no trace in the script.
    EXPECT_EQ(script.find("line width"), std::string::npos);
    EXPECT_EQ(script.find("dot size"), std::string::npos);
    EXPECT_NE(script.find("port='MSEG1' module='MSEG1' parameter='Env'"), std::string::npos);
    rig.editor->readLayoutProperty("line width", 0, "2.5");
    rig.editor->readLayoutProperty("layerOffset", 0, "29");
    EXPECT_EQ(rig.editor->lineWidth, 2.5f);
    // The offset was 3 before, so 0 shows that a value out of range is neither ignored nor cut to
    // the maximum.
    EXPECT_EQ(rig.editor->layerOffset, 0) << "beyond the row's maximum: its default";
}

TEST(MultiStage, TheWheelDoesNothing)
{
    Rig rig;
    rig.editor->mouseWheel(1.0f, 0);
    EXPECT_TRUE(rig.sent(0).empty());
    EXPECT_EQ(rig.editor->getZoomSpan(), 16.0f);
}

} // namespace
