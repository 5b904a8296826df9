#include "graphics/AM_ImageLoader.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const AM_ImageLoader::Timing kQuick{0ms, 1ms};

std::vector<AM_FakeImage*> addImages(AM_FakeViewMan& viewMan, int32_t count)
{
    std::vector<AM_FakeImage*> images;
    for (int32_t i = 0; i < count; ++i) {
        auto* image = new AM_FakeImage(&viewMan, 0);
        viewMan.addGraphic(image);
        image->addReference();
        images.push_back(image);
    }
    return images;
}

void waitUntilIdle(const AM_ImageLoader& loader)
{
    while (loader.isRunning()) {
        std::this_thread::sleep_for(1ms);
    }
}

TEST(ImageLoader, RunLoadsEveryReferencedImageAndEnds)
{
    AM_FakeViewMan viewMan;
    const std::vector<AM_FakeImage*> images = addImages(viewMan, 25);
    AM_ImageLoader loader(kQuick);
    ASSERT_TRUE(loader.start(AM_PreloadList::collect(viewMan.getFirstGraphic())));
    EXPECT_FALSE(loader.start(AM_PreloadList::collect(viewMan.getFirstGraphic()))) << "one run at a time";
    waitUntilIdle(loader);
    EXPECT_EQ(loader.getLoadedCount(), 25);
    for (AM_FakeImage* image : images) {
        EXPECT_EQ(image->loadCount.load(), 1);
    }

    // A later run over a fresh snapshot finds nothing left to load.
    ASSERT_TRUE(loader.start(AM_PreloadList::collect(viewMan.getFirstGraphic())));
    loader.stop();
    EXPECT_EQ(loader.getLoadedCount(), 0);
}

TEST(ImageLoader, StopEndsTheFirstWaitAndLoadsNothing)
{
    AM_FakeViewMan viewMan;
    const std::vector<AM_FakeImage*> images = addImages(viewMan, 3);
    AM_ImageLoader loader(AM_ImageLoader::Timing{std::chrono::hours(1), 1ms});
    ASSERT_TRUE(loader.start(AM_PreloadList::collect(viewMan.getFirstGraphic())));
    EXPECT_TRUE(loader.isRunning());
    loader.stop(); // must not wait out the hour
    EXPECT_FALSE(loader.isRunning());
    EXPECT_EQ(images[0]->loadCount.load(), 0);
    loader.stop(); // idle: nothing
}

// The loader once broadcast the preloading message itself: it walked the
// object host's table while the editor thread registered objects (the table
// moves when it grows) and read reference counts the editor thread wrote.
// Now it works through a snapshot; under ThreadSanitizer this run reports
// nothing while the editor thread adds and removes graphics and controls,
// references the listed images and builds new snapshots.
TEST(ImageLoader, WorksThroughASnapshotWhileTheEditorThreadChangesTheTree)
{
    AM_FakeViewMan viewMan(16); // a small host table, so that it grows while the loader runs
    const std::vector<AM_FakeImage*> images = addImages(viewMan, 40);
    AM_ImageLoader loader(kQuick);
    ASSERT_TRUE(loader.start(AM_PreloadList::collect(viewMan.getFirstGraphic())));

    int32_t rounds = 0;
    while (loader.isRunning() || rounds < 20) {
        std::vector<AM_TestShape*> added;
        std::vector<AM_GuiObject*> controls;
        for (int32_t i = 0; i < 30; ++i) {
            auto* shape = new AM_TestShape(&viewMan, 0);
            viewMan.addGraphic(shape);
            shape->addReference();
            added.push_back(shape);
            auto* control = new AM_GuiObject(&viewMan);
            control->addFlags(AM_GuiObject::FLAG_CONTROL);
            control->setHost(&viewMan.getHost());
            controls.push_back(control);
        }
        images[rounds % images.size()]->addReference();
        AM_PreloadList unused = AM_PreloadList::collect(viewMan.getFirstGraphic());
        for (AM_TestShape* shape : added) {
            viewMan.removeGraphic(shape);
        }
        for (AM_GuiObject* control : controls) {
            delete control;
        }
        ++rounds;
    }
    loader.stop();
    EXPECT_EQ(loader.getLoadedCount(), 40);
    for (AM_FakeImage* image : images) {
        EXPECT_TRUE(image->isLoaded());
        EXPECT_EQ(image->pixels.size(), 64u);
    }
}

} // namespace
