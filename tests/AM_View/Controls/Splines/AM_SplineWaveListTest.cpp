// The spline wave's segment list on its own: the handle rule of each shape,
// the chaining of waves, the insertion behind the first record with the
// last-of-wave flag moving along, removal and the width of a wave.

#include "AM_View/Controls/Splines/AM_SplineWaveEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Segment = SplineWaveSegment;

Segment make(SplineXY p0, SplineXY p1, SplineXY p2, SplineXY p3, uint8_t flags)
{
    Segment s;
    s.p0 = p0;
    s.p1 = p1;
    s.p2 = p2;
    s.p3 = p3;
    s.flags = flags;
    return s;
}

void expectXY(SplineXY actual, float x, float y)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

TEST(SplineWaveList, ConstrainClampsEveryYAndPlacesTheHandlesByShape)
{
    struct Case {
        const char* what;
        uint8_t flags;
        SplineXY p1, p2;
        SplineXY wantP1, wantP2;
    };
    // A segment from (1, -0.5) to (4, 1.5): ends clamped to y 0 and 1.
    const Case cases[] = {
        {"line: handles at the thirds of the clamped ends", Segment::SHAPE_LINE, {9, 9}, {9, 9}, {2, 1.0f / 3}, {3, 2.0f / 3}},
        {"one handle: both at their common midpoint", Segment::SHAPE_ONE_HANDLE, {2, 0.2f}, {3, 0.6f}, {2.5f, 0.4f}, {2.5f, 0.4f}},
        {"free: x held within the segment, y to 0..1", Segment::SHAPE_FREE, {0, 2}, {7, -1}, {1, 1}, {4, 0}},
        {"shapes above 2 are held like free ones", 5, {-3, 0.5f}, {2, 0.5f}, {1, 0.5f}, {2, 0.5f}},
        {"the last-of-wave flag does not change the shape", Segment::SHAPE_FREE | Segment::LAST_OF_WAVE, {5, 0.5f}, {2, 0.5f}, {4, 0.5f}, {2, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Segment s = make({1, -0.5f}, c.p1, c.p2, {4, 1.5f}, c.flags);
        s.constrain();
        expectXY(s.p0, 1, 0);
        expectXY(s.p3, 4, 1);
        expectXY(s.p1, c.wantP1.x, c.wantP1.y);
        expectXY(s.p2, c.wantP2.x, c.wantP2.y);
    }
    Segment nan = make({0, NAN}, {0.5f, NAN}, {0.5f, 0.5f}, {1, 0}, Segment::SHAPE_FREE);
    nan.constrain();
    EXPECT_TRUE(std::isfinite(nan.p0.y) && std::isfinite(nan.p1.y)) << "no NaN survives the clamp";
}

TEST(SplineWaveList, ChainJoinsEachWaveFromZeroWithItsOwnFirstY)
{
    SplineWaveList list;
    // Wave 0: two segments out of place; wave 1: one segment starting at 7.
    list.records[0] = make({3, 0.25f}, {3.5f, 0.5f}, {4, 0.5f}, {5, 0.75f}, Segment::SHAPE_FREE);
    list.records[1] = make({9, 0.5f}, {9.5f, 0.5f}, {10, 0.5f}, {11, 0}, Segment::SHAPE_FREE | Segment::LAST_OF_WAVE);
    list.records[2] = make({7, 0.9f}, {7.5f, 0.9f}, {8, 0.9f}, {9, 0.1f}, Segment::SHAPE_FREE | Segment::LAST_OF_WAVE);
    list.records[3].flags = Segment::END_OF_LIST;
    list.chain();
    expectXY(list.records[0].p0, 0, 0.25f);
    expectXY(list.records[0].p3, 2, 0.75f);
    expectXY(list.records[1].p0, 2, 0.75f);
    // The y step at the join is added to the first handle as well.
    expectXY(list.records[1].p1, 2.5f, 0.75f);
    expectXY(list.records[1].p3, 4, 0);
    expectXY(list.records[2].p0, 0, 0.9f);
    expectXY(list.records[2].p3, 2, 0.1f);
    EXPECT_FLOAT_EQ(list.waveWidth(0), 4);
    EXPECT_FLOAT_EQ(list.waveWidth(1), 2);
    EXPECT_EQ(list.waveWidth(2), 0) << "no third wave";
    EXPECT_EQ(list.waveStart(1), 2);
    EXPECT_EQ(list.waveStart(2), -1);
}

TEST(SplineWaveList, InsertAfterFirstMovesTheLastOfWaveFlagAndDropsTheLastRecord)
{
    SplineWaveList list;
    const Segment t = make({0, 0}, {0, 1}, {0, 1}, {1, 0}, Segment::SHAPE_FREE | Segment::END_OF_LIST);
    list.insertFirst(t);
    EXPECT_EQ(list.records[0].flags, Segment::SHAPE_FREE | Segment::LAST_OF_WAVE);
    EXPECT_TRUE(list.records[1].isEndOfList());
    Segment marked = t;
    marked.selection = Segment::END_SELECTED;
    list.insertAfterFirst(marked);
    EXPECT_EQ(list.records[0].flags, Segment::SHAPE_FREE) << "the flag moved on";
    EXPECT_EQ(list.records[1].flags, Segment::SHAPE_FREE | Segment::LAST_OF_WAVE) << "only the shape is copied";
    EXPECT_EQ(list.records[1].selection, Segment::END_SELECTED);
    expectXY(list.records[1].p0, 1, 0);
    expectXY(list.records[1].p3, 2, 0);
    EXPECT_TRUE(list.records[2].isEndOfList());

    // A full list loses its last record, never writes past it.
    SplineWaveList full;
    for (Segment& s : full.records) {
        s = make({0, 0}, {0, 0}, {1, 0}, {1, 0}, Segment::SHAPE_FREE | Segment::LAST_OF_WAVE);
    }
    full.records[SplineWaveList::CAPACITY - 1].p3.y = 0.5f;
    full.insertAfterFirst(t);
    EXPECT_EQ(full.records[SplineWaveList::CAPACITY - 1].p3.y, 0.0f);
    EXPECT_EQ(full.waveLength(0), 2) << "the first wave now ends at record 1";

    // Removal moves the later records down and ends the list behind them.
    list.removeAt(0);
    EXPECT_EQ(list.waveLength(0), 1);
    EXPECT_TRUE(list.records[1].isEndOfList());
    EXPECT_TRUE(list.records[SplineWaveList::CAPACITY - 1].isEndOfList());
}

TEST(SplineWaveList, WaveSearchesStopAtTheListsEnd)
{
    SplineWaveList list;
    for (Segment& s : list.records) {
        s = make({0, 0}, {0, 0}, {1, 0}, {1, 0}, Segment::SHAPE_FREE);
    }
    EXPECT_EQ(list.waveLength(0), SplineWaveList::CAPACITY) << "no last-of-wave flag: the whole array, no further";
    EXPECT_EQ(list.waveStart(1), -1);
    list.chain();
    EXPECT_FLOAT_EQ(list.records[SplineWaveList::CAPACITY - 1].p3.x, 1024);
}

} // namespace
