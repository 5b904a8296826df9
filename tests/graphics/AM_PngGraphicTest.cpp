/*
 * Exercises image graphics in three areas: colour adjustment of pixel buffers, loading in batches
 * of ten, and lookup by file name. The adjustment tests change a four-pixel buffer in place, with
 * settings taken from the image itself or from its parent. The preload tests share one fixture of
 * linked images and read each image's load counter after a broadcast or a batch, so they see both
 * which images were loaded and how often. The last test links images and another graphic by hand
 * and searches forward from one of them.
 */
#include "graphics/AM_PngGraphic.h"

#include "AM_RendererTestSupport.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_ImageLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using AM_RendererTest::px;
using AM_RendererTest::show;
using Pixels = std::array<PixelBGRA, 4>;

// One row of the adjustment table. The input is adjusted in place and compared with expected;
// transparent is what hasTransparency() must report afterwards, true in the rows where some pixel
// has an alpha below 255.
struct AdjustCase {
    const char* label;
    float gamma;
    // The position in the array is the index passed to setAdjustment, so the order matters. An
    // empty {} leaves all six at 0.
    std::array<float, 6> adjustments; // exposure, offset, gamma, hue, saturation, value
    Pixels input;                     // premultiplied, blue green red alpha
    Pixels expected;
    bool transparent;
};

TEST(PngAdjustments, SyntheticBuffers)
{
    const PixelBGRA opaqueGrey = px(64, 127, 200, 255);
    // Worked values for the transparent row: 64 at alpha 128 un-premultiplies to 127, and (127 *
    // 128 + 127) >> 8 is 63, so the round trip loses one step. In the last row value is shifted,
    // not scaled: 255 drops by half the range to 128, while 100 falls below zero and ends at 0.
    const AdjustCase cases[] = {
        {"display gamma within 0.001 of 1, no adjustments: only transparency is noted", 1.0005f, {},
         {px(64, 64, 64, 128), px(1, 2, 3, 255), px(0, 0, 0, 0), opaqueGrey},
         {px(64, 64, 64, 128), px(1, 2, 3, 255), px(0, 0, 0, 0), opaqueGrey}, true},
        {"opaque: the gamma table keeps 0 and 255, no premultiplied round trip", 1.002f, {},
         {px(0, 0, 0, 255), px(255, 255, 255, 255), opaqueGrey, px(1, 128, 255, 255)},
         {px(0, 0, 0, 255), px(255, 255, 255, 255), opaqueGrey, px(1, 128, 255, 255)}, false},
        {"transparent: un-premultiplied, through the table, premultiplied again ((c * a + 127) >> 8)", 1.002f, {},
         {px(64, 64, 64, 128), px(128, 128, 128, 128), px(0, 0, 0, 0), px(10, 10, 10, 64)},
         {px(63, 63, 63, 128), px(127, 127, 127, 128), px(0, 0, 0, 0), px(10, 10, 10, 64)}, true},
        {"exposure 3: a gain of 2, clamped at 255", 1.0f, {3, 0, 0, 0, 0, 0},
         {px(64, 100, 200, 255), px(0, 0, 0, 255), px(128, 127, 1, 255), px(255, 255, 255, 255)},
         {px(128, 200, 255, 255), px(0, 0, 0, 255), px(255, 254, 2, 255), px(255, 255, 255, 255)}, false},
        {"hue +120: red becomes green; blue reaches 360 and wraps to red", 1.0f, {0, 0, 0, 120, 0, 0},
         {px(0, 0, 255, 255), px(255, 0, 0, 255), px(0, 255, 0, 255), px(0, 0, 0, 255)},
         {px(0, 255, 0, 255), px(0, 0, 255, 255), px(255, 0, 0, 255), px(0, 0, 0, 255)}, false},
        {"saturation -100 greys, keeping the brightest channel", 1.0f, {0, 0, 0, 0, -100, 0},
         {px(0, 0, 255, 255), px(50, 100, 200, 255), px(7, 7, 7, 255), px(0, 0, 0, 255)},
         {px(255, 255, 255, 255), px(200, 200, 200, 255), px(7, 7, 7, 255), px(0, 0, 0, 255)}, false},
        {"value -50 halves full red", 1.0f, {0, 0, 0, 0, 0, -50},
         {px(0, 0, 255, 255), px(0, 0, 0, 255), px(255, 255, 255, 255), px(0, 0, 100, 255)},
         {px(0, 0, 128, 255), px(0, 0, 0, 255), px(128, 128, 128, 255), px(0, 0, 0, 255)}, false},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new image per row, so neither settings nor the transparency result carry over from the
        // row before.
        AM_FakeImage image(nullptr, 0);
        for (int32_t k = 0; k < 6; ++k) {
            image.setAdjustment(k, c.adjustments[k]);
        }
        Pixels pixels = c.input;
        image.applyAdjustments(pixels.data(), 4, c.gamma);
        EXPECT_EQ(image.hasTransparency(), c.transparent);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(show(pixels[i]), show(c.expected[i])) << "pixel " << i;
        }
    }
}

// Only the strip gets a hue; the frame's own settings stay untouched. Red turning green on the
// frame therefore proves that the parent's adjustment was applied.
TEST(PngAdjustments, ComeFromTheParentGraphicToo)
{
    AM_FakeImage strip(nullptr, 0);
    auto* frame = new AM_FakeImage(nullptr, 0);
    strip.addChild(frame);
    strip.setAdjustment(AM_Graphic::HUE, 120.0f);
    Pixels pixels = {px(0, 0, 255, 255), px(0, 0, 255, 255), px(0, 0, 255, 255), px(0, 0, 255, 255)};
    frame->applyAdjustments(pixels.data(), 4, 1.0f);
    EXPECT_EQ(show(pixels[0]), show(px(0, 255, 0, 255)));
    frame->applyAdjustments(nullptr, 4, 2.0f); // nothing to do, no crash
    frame->applyAdjustments(pixels.data(), 0, 2.0f);
}

// 12 referenced, unloaded images in a chain (the third with a referenced
// frame below it), one unreferenced image between them.
struct Chain {
    AM_FakeViewMan viewMan;
    // Indices follow the traversal, with a child directly after its parent: 2 is the strip, 3 its
    // frame, 4 the next image in the chain.
    std::vector<AM_FakeImage*> referenced; // chain order
    AM_FakeImage* unreferenced = nullptr;

    Chain()
    {
        // Eleven images in the chain plus one frame make 12, two more than a batch holds, so a
        // second pass has a remainder to load.
        for (int32_t i = 0; i < 11; ++i) {
            auto* image = new AM_FakeImage(&viewMan, 0);
            viewMan.addGraphic(image);
            referenced.push_back(image);
            if (i == 2) {
                auto* frame = new AM_FakeImage(&viewMan, 0);
                image->addChild(frame);
                referenced.push_back(frame);
            }
            if (i == 5) {
                unreferenced = new AM_FakeImage(&viewMan, 0);
                viewMan.addGraphic(unreferenced);
            }
        }
        for (AM_FakeImage* image : referenced) {
            if (image->getReferenceCount() == 0) {
                image->addReference(); // the frame got its reference from its strip
            }
        }
    }

    // Gives the load counts in the order of referenced, so one vector comparison shows which
    // images were loaded, in what order the batches advanced and whether any was loaded twice.
    std::vector<int32_t> loads() const
    {
        std::vector<int32_t> counts;
        for (AM_FakeImage* image : referenced) {
            counts.push_back(image->loadCount.load());
        }
        return counts;
    }
};

TEST(PngPreload, Message127LoadsTenPerBroadcastInChainOrder)
{
    Chain chain;
    const std::vector<int32_t> firstTen = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    const std::vector<int32_t> all(12, 1);
    // These are totals after each pass, while counted holds what a single pass adds: 10, then 2,
    // then 0 once nothing is left unloaded.
    const std::vector<int32_t> after[] = {firstTen, all, all};
    const int32_t counted[] = {10, 2, 0};
    for (int32_t pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        // Starts at 0 for each broadcast, because it is compared with that pass alone. The images
        // receive its address and count their loads in it.
        int32_t counter = 0;
        chain.viewMan.broadcast(0, AM_ControlMessage::IMAGE_LOADED, 0, &counter);
        EXPECT_EQ(counter, counted[pass]);
        EXPECT_EQ(chain.loads(), after[pass]);
    }
    EXPECT_EQ(chain.unreferenced->loadCount.load(), 0);
}

TEST(PngPreload, SnapshotListLoadsTenPerPassInChainOrder)
{
    Chain chain;
    chain.referenced[4]->load(); // loaded already: not on the list
    AM_PreloadList list = AM_PreloadList::collect(chain.viewMan.getFirstGraphic());
    EXPECT_EQ(list.size(), 11);

    // Only the flag is cleared and the load count stays at 1, so a second load in the batch below
    // would show up as a 2 at index 4.
    chain.referenced[4]->loaded = false; // unloaded meanwhile: still not on this list
    EXPECT_EQ(list.loadBatch(), 10);
    // Eleven ones after a batch of ten: index 4 has its count from the direct load above, the
    // batch took the other ten, and index 11 waits for the next one.
    EXPECT_EQ(chain.loads(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(list.loadBatch(), 1);
    EXPECT_EQ(list.loadBatch(), 0);
    EXPECT_EQ(chain.unreferenced->loadCount.load(), 0);

    // The rule as it stands over 12 referenced, unloaded images: 10, 2, 0.
    Chain fresh;
    AM_PreloadList twelve = AM_PreloadList::collect(fresh.viewMan.getFirstGraphic());
    EXPECT_EQ(twelve.loadBatch(), 10);
    EXPECT_EQ(twelve.loadBatch(), 2);
    EXPECT_EQ(twelve.loadBatch(), 0);
    EXPECT_EQ(fresh.loads(), std::vector<int32_t>(12, 1));
}

// An image whose load leaves it unloaded made every pass load it again, so
// a run never ended; a list tries each image once.
TEST(PngPreload, AnImageThatStaysUnloadedIsTriedOnce)
{
    Chain chain;
    chain.referenced[0]->failing = true;
    AM_PreloadList list = AM_PreloadList::collect(chain.viewMan.getFirstGraphic());
    // The failing image still uses up one of the ten places, so the batches add up to 12 attempts
    // although only 11 images end up loaded.
    EXPECT_EQ(list.loadBatch(), 10);
    EXPECT_EQ(list.loadBatch(), 2);
    EXPECT_EQ(list.loadBatch(), 0);
    EXPECT_EQ(chain.referenced[0]->loadCount.load(), 1);
    EXPECT_FALSE(chain.referenced[0]->isLoaded());
}

// The search runs over the chain from the graphic it is called on towards the end. That is why the
// strip is found from the knob but the knob is not found from the strip.
TEST(PngGraphic, FileNamesTypeAndScript)
{
    AM_FakeViewMan viewMan;
    auto* knob = new AM_FakeImage(&viewMan, 0, "knob.png");
    auto* strip = new AM_FakeImage(&viewMan, 0, "strip.png");
    auto* frame = new AM_FakeImage(&viewMan, 0, "frame.png");
    auto* shape = new AM_TestShape(&viewMan, 0, "between");
    auto* lamp = new AM_FakeImage(&viewMan, 0, "lamp.png");
    viewMan.addGraphic(knob);
    viewMan.addGraphic(strip);
    strip->addChild(frame);
    viewMan.addGraphic(shape);
    viewMan.addGraphic(lamp);

    EXPECT_EQ(knob->findByFileName("strip.png"), strip);
    EXPECT_EQ(knob->findByFileName("lamp.png"), lamp) << "other graphics in the chain are passed over";
    EXPECT_EQ(knob->findByFileName("frame.png"), nullptr) << "children are not searched";
    EXPECT_EQ(strip->findByFileName("knob.png"), nullptr);
    EXPECT_EQ(knob->findByFileName(nullptr), nullptr);

    EXPECT_STREQ(knob->getTypeName(), "png");
    EXPECT_EQ(knob->getFrameCount(), 1);
    EXPECT_EQ(knob->isImage(), 1);
    const std::string longName(400, 'n');
    knob->setTestFileName(longName.c_str());
    // A name that is too long is cut rather than refused: of 400 characters the first 259 remain.
    EXPECT_EQ(std::string(knob->getFileName()), std::string(259, 'n'));
}

} // namespace
