// The graphics scene over the fake bridge with a record of the test's own
// (the engine's block): placement geometry and opacity, the placements it
// skips, the count it holds to 16, the changed byte exchanged on the
// engine's block, and the record size the scene port insists on.

#include "AM_View/Controls/Graphs/AM_View_GraphicsPlotter.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Draws a small graphics scene from a record the test owns and checks what reaches the recording
// shapes and context. The rig binds port 0 to the "Scene" parameter, whose value pointer is the
// rig's own record, so a write to record is what the control sees on its next tick or draw. Tests
// fill record through place(), set count, then call draw() for geometry or tick() for the changed
// byte. Draws pile up in the shapes, so a test that needs exact counts starts from a fresh rig.
struct SceneRig : AM_ControlRig {
    AM_View_GraphicsPlotter* scene = nullptr;
    GraphicsSceneRecord record;
    int32_t sceneIndex = 0;
    AM_TestShape* shapes[3] = {};
    // viewMan belongs to the base class, so it is already constructed when this initialiser takes
    // its address.
    AM_Colour* paper = new AM_Colour(&viewMan, "paper", 0x102030FF);

    SceneRig()
    {
        addType("GraphicsScene", &AM_View_GraphicsPlotter::create, 100, 103);
        // The last argument serves as the block size in bytes: 512 has room for the record, while
        // the 328 of "Small" below is one short of the 329 the refusal test looks for in the log.
        sceneIndex = engine.addParameter("Gfx", "Scene", "Scene", AM_ParamTypeData, 0, 512);
        engine.addParameter("Gfx", "Small", "Small scene", AM_ParamTypeData, 0, 328);
        connect();
        // The bridge gets the address of record itself, not a copy, which is what lets the tests
        // watch the changed byte being cleared.
        bridge.valuePointers[sceneIndex] = &record;
        viewMan.addColour(paper);
        scene = make<AM_View_GraphicsPlotter>("GraphicsScene");
        scene->setColourSlot(paper, AM_View_GraphicsPlotter::COLOUR_BACKGROUND);
        for (int32_t i = 0; i < 3; ++i) {
            shapes[i] = new AM_TestShape(&viewMan, 0, ("Shape" + std::to_string(i)).c_str());
            // Widths of 20, 30 and 40 at one height of 10 tell the shapes apart by their x. Only
            // slots 0 to 2 are filled.
            shapes[i]->setWidth(20.0f + 10.0f * static_cast<float>(i));
            shapes[i]->setHeight(10.0f);
            viewMan.addGraphic(shapes[i]);
            scene->setGraphicSlot(shapes[i], i);
        }
        scene->connectParameter(0, find("Gfx", "Scene"));
    }

    void place(int32_t i, float x, float y, uint32_t graphic, float opacity = 1.0f, float scale = 1.0f)
    {
        // count is left alone here, so a placement takes part only once the test sets a count
        // above its index.
        record.placements[i] = GraphicsScenePlacement{x, y, graphic, opacity, scale};
    }

    int32_t drawsOf(int32_t shape) const { return static_cast<int32_t>(shapes[shape]->draws.size()); }
    int32_t allDraws() const { return drawsOf(0) + drawsOf(1) + drawsOf(2); }
};

TEST(GraphicsScene, PlacementsAreCentredAtTheirScaleAndOpacity)
{
    SceneRig rig;
    rig.place(0, 0.5f, 0.5f, 0);
    rig.place(1, 0.5f, 0.5f, 0, 0.25f, 0.5f);
    rig.place(2, 0.0f, 1.0f, 1);
    rig.record.count = 3;
    AM_RecordingContext context;
    rig.scene->draw(context);
    ASSERT_EQ(rig.drawsOf(0), 2);
    const auto& natural = rig.shapes[0]->draws[0];
    // The centre of the 100 by 103 view is (50, 51.5); less half of 20 by 10 that gives (40,
    // 46.5).
    EXPECT_FLOAT_EQ(natural.rect.x, 40);
    EXPECT_FLOAT_EQ(natural.rect.y, 46.5f);
    EXPECT_FLOAT_EQ(natural.rect.width, 20);
    EXPECT_FLOAT_EQ(natural.rect.height, 10);
    EXPECT_FLOAT_EQ(natural.alpha, 1.0f);
    const auto& half = rig.shapes[0]->draws[1];
    // The scale is applied before the centring: the shape is 10 by 5, so 50 - 5 = 45 and 51.5 -
    // 2.5 = 49.
    EXPECT_FLOAT_EQ(half.rect.x, 45);
    EXPECT_FLOAT_EQ(half.rect.y, 49);
    EXPECT_FLOAT_EQ(half.rect.width, 10);
    EXPECT_FLOAT_EQ(half.rect.height, 5);
    EXPECT_FLOAT_EQ(half.alpha, 0.25f);
    ASSERT_EQ(rig.drawsOf(1), 1);
    // 0 - 30 / 2 = -15 and 103 - 10 / 2 = 98: a shape may hang over the edge, its position is not
    // pushed back inside.
    EXPECT_FLOAT_EQ(rig.shapes[1]->draws[0].rect.x, -15) << "the left edge as centre";
    EXPECT_FLOAT_EQ(rig.shapes[1]->draws[0].rect.y, 98);
    ASSERT_EQ(context.fills.size(), 1u);
    EXPECT_EQ(context.fills[0].rgba, 0x102030FFu) << "the background first";
}

TEST(GraphicsScene, PlacementsThatNameNoGraphicOrNoNumberAreSkipped)
{
    SceneRig rig;
    rig.place(0, 0.5f, 0.5f, 5);  // an empty slot
    rig.place(1, 0.5f, 0.5f, 20); // no such slot
    // NaN makes ordered comparisons false, so a check of the form "skip if below or above" would
    // let it through. Position, opacity and scale are tried one at a time.
    rig.place(2, NAN, 0.5f, 0);
    rig.place(3, 0.5f, 0.5f, 0, NAN);
    rig.place(4, 0.5f, 0.5f, 0, 1.0f, NAN);
    rig.place(5, 0.2f, 0.2f, 2);
    // Taken as a signed 32-bit index this is -1, which an upper bound alone would not stop.
    rig.place(6, 0.5f, 0.5f, 0xFFFFFFFFu);
    rig.record.count = 7;
    AM_RecordingContext context;
    rig.scene->draw(context);
    // The one valid placement, number 5, stands behind five bad ones, so a skip must go on to the
    // next placement and not end the loop.
    EXPECT_EQ(rig.drawsOf(2), 1);
    EXPECT_EQ(rig.allDraws(), 1);
}

TEST(GraphicsScene, TheCountIsHeldToTheRecordsSixteenPlacements)
{
    struct Case {
        uint64_t count;
        int32_t drawn;
    };
    // 16 and 17 sit on both sides of the limit. ~0 would turn into -1 if it were narrowed to a
    // signed integer before being limited, and nothing would be drawn.
    const Case cases[] = {{0, 0}, {5, 5}, {16, 16}, {17, 16}, {1000, 16}, {~0ull, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        SceneRig rig;
        for (int32_t i = 0; i < 16; ++i) {
            rig.place(i, 0.5f, 0.5f, 0);
        }
        rig.record.count = c.count;
        AM_RecordingContext context;
        rig.scene->draw(context);
        EXPECT_EQ(rig.drawsOf(0), c.drawn);
        EXPECT_EQ(context.fills.size(), 1u) << "the background is drawn in every case";
    }
}

TEST(GraphicsScene, WithoutAParameterOnlyTheBackgroundIsDrawn)
{
    SceneRig rig;
    rig.place(0, 0.5f, 0.5f, 0);
    rig.record.count = 1;
    // The constructor has already bound the port, so this takes the binding away again while
    // record still holds a drawable placement.
    rig.scene->connectParameter(0, nullptr);
    AM_RecordingContext context;
    rig.scene->draw(context);
    EXPECT_EQ(rig.allDraws(), 0);
    EXPECT_EQ(context.fills.size(), 1u);
    const int32_t before = rig.viewMan.invalidations;
    rig.record.changed = 1;
    AM_ControlRig::tick(rig.scene);
    EXPECT_EQ(rig.viewMan.invalidations, before);
    EXPECT_EQ(rig.record.changed, 1) << "nothing to poll";
}

TEST(GraphicsScene, TheChangedByteIsTakenFromTheEnginesBlock)
{
    SceneRig rig;
    int32_t before = rig.viewMan.invalidations;
    AM_ControlRig::tick(rig.scene);
    EXPECT_EQ(rig.viewMan.invalidations, before) << "an unchanged scene is not redrawn";

    rig.record.changed = 1;
    AM_ControlRig::tick(rig.scene);
    EXPECT_GT(rig.viewMan.invalidations, before);
    EXPECT_EQ(rig.record.changed, 0) << "cleared in the engine's own block";

    // The engine changes the scene again right after the clear: the next
    // tick sees it, and the next draw shows the new placement.
    rig.place(0, 0.5f, 0.5f, 1);
    rig.record.count = 1;
    // The byte is set after the placement and the count, so whoever sees it set finds the new
    // contents in place.
    rig.record.changed = 1;
    // The baseline is read again because the first change already raised the counter; against the
    // old one the next check would pass without a new redraw.
    before = rig.viewMan.invalidations;
    AM_ControlRig::tick(rig.scene);
    EXPECT_GT(rig.viewMan.invalidations, before);
    EXPECT_EQ(rig.record.changed, 0);
    AM_RecordingContext context;
    rig.scene->draw(context);
    EXPECT_EQ(rig.drawsOf(1), 1);
}

TEST(GraphicsScene, BlockByteExchangeOfTheBridge)
{
    SceneRig rig;
    rig.record.changed = 7;
    // The call stores the new byte and returns the old one. A failure is -1, which no byte value
    // from 0 to 255 can be mistaken for.
    EXPECT_EQ(rig.bridge.exchangeBlockByte(rig.sceneIndex, offsetof(GraphicsSceneRecord, changed), 0), 7);
    EXPECT_EQ(rig.record.changed, 0);
    // The block has 512 bytes, so 511 is the last valid offset.
    EXPECT_EQ(rig.bridge.exchangeBlockByte(rig.sceneIndex, 512, 0), -1) << "past the block";
    const ParamDef* small = rig.find("Gfx", "Small");
    ASSERT_NE(small, nullptr);
    // The rig sets no value pointer for "Small". Storing 1 returns the old 0, and the next call
    // gets that 1 back, which shows the write was kept.
    EXPECT_EQ(rig.bridge.exchangeBlockByte(small->index, 0, 1), 0) << "the engine's own bytes";
    EXPECT_EQ(rig.bridge.exchangeBlockByte(small->index, 0, 0), 1);
    EXPECT_EQ(rig.bridge.exchangeBlockByte(-1, 0, 0), -1);
}

TEST(GraphicsScene, AParameterTooSmallForTheRecordIsRefused)
{
    SceneRig rig;
    AM_LogCapture log;
    rig.scene->connectParameter(0, rig.find("Gfx", "Small"));
    EXPECT_EQ(rig.scene->getPortParameter(0)->index, rig.sceneIndex) << "the binding stays";
    EXPECT_NE(log.take().find("needs 329"), std::string::npos);
    // The port is emptied first, so that a second refusal shows as null and not as the earlier
    // binding.
    rig.scene->connectParameter(0, nullptr);
    rig.scene->connectParameter(0, rig.find("Gfx", "Small"));
    EXPECT_EQ(rig.scene->getPortParameter(0), nullptr);
}

TEST(GraphicsScene, SharesTwentyGraphicSlotNames)
{
    SceneRig rig;
    auto* second = rig.make<AM_View_GraphicsPlotter>("GraphicsScene");
    ASSERT_EQ(second->getNumGraphicSlots(), 20);
    EXPECT_STREQ(second->getGraphicSlotName(0), "Graphic 1");
    EXPECT_STREQ(second->getGraphicSlotName(19), "Graphic 20");
    // On two char pointers EXPECT_EQ compares addresses, not text: both instances must hand out
    // the very same string.
    EXPECT_EQ(rig.scene->getGraphicSlotName(7), second->getGraphicSlotName(7));
}

} // namespace
