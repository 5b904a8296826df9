/*
 * Checks AM_Cairo_Graphic, an image read from a PNG file on first use, against real files in
 * temporary folders. The first tests cover its name and its loading: construction reads nothing,
 * asking for the size or drawing triggers the one attempt, and a failed attempt is final and
 * leaves a size of 0. The fixture tests then draw a known strip into an AM_Cairo_Context and read
 * back single pixels and the number of painted ones. The last test lets two threads load the same
 * graphics at once. How often a failure is logged counts as behaviour too, so the loading tests
 * capture the log.
 */
#include "graphics/linux/AM_Cairo_Graphic.h"

#include "AM_CairoTestSupport.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using AM_CairoTest::pixelOf;

std::unique_ptr<AM_Cairo_Graphic> graphicFor(const std::string& path)
{
    // A path without a slash works too: find_last_of gives npos, and npos + 1 wraps to 0, so the
    // whole path is the file name.
    const std::string file = path.substr(path.find_last_of('/') + 1);
    return std::make_unique<AM_Cairo_Graphic>(nullptr, path, file.c_str(), 0);
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each match, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A PNG signature and IHDR chunk declaring width x height, with nothing
// after it: enough for the size check, which must refuse it before cairo
// would try to find room for the pixels.
void writePngHeader(const std::string& path, uint32_t width, uint32_t height)
{
    // The length is given because the literal holds zero bytes, at which the constructor would
    // otherwise stop. The 16 bytes are 8 of signature, 4 of chunk length (13) and 4 of chunk type.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t value : {width, height}) {
        // PNG stores numbers with the highest byte first: 16385 is 0x4001 and becomes 00 00 40 01.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    }
    // Completes the 13 bytes of IHDR after the two sizes: 8 bits per channel, colour type 6 (RGBA)
    // and three zero bytes. The last four zeros stand where the chunk's CRC belongs.
    bytes.append("\x08\x06\0\0\0\0\0\0\0", 9);
    // ASSERT needs a function returning void, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(AM_Test::writeFile(path, bytes));
}

TEST(CairoGraphicName, FromTheFileName)
{
    struct Case {
        const char* file;
        const char* name; // null: "png <counter>"
    };
    // The limit of 30 counts the extension: 26 letters and ".png" still give a name, one character
    // more falls back to the counter. "a.pn" does not end in ".png" and is kept whole.
    const Case cases[] = {
        {"button_over.png", "button_over"},
        {"abcdefghijklmnopqrstuvwxyz.png", "abcdefghijklmnopqrstuvwxyz"}, // 30 characters
        {"abcdefghijklmnopqrstuvwxyz1.png", nullptr},                     // 31 characters
        {"a.pn", "a.pn"},
        {"ab.png", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AM_Cairo_Graphic graphic(nullptr, std::string("/nowhere/") + c.file, c.file, 0);
        // Read after the constructor has run, so the expected number is the counter as this
        // graphic left it.
        const std::string expected =
            c.name ? c.name : "png " + std::to_string(AM_Graphic::getGraphicCounter());
        EXPECT_EQ(graphic.getName(), expected);
        EXPECT_STREQ(graphic.getFileName(), c.file);
        EXPECT_EQ(graphic.getPath(), std::string("/nowhere/") + c.file);
        EXPECT_EQ(graphic.isImage(), 1);
        EXPECT_EQ(graphic.getFrameCount(), 1);
        EXPECT_FALSE(graphic.isLoaded()) << "nothing is read at construction";
    }
}

TEST(CairoGraphicLoad, SizeQuestionsLoadAndFailuresAreFinal)
{
    const std::string folder = AM_Test::makeTempDir("images");
    AM_CairoTest::writePng(folder + "/knob.png", 100, 50, 0x336699ff);
    auto knob = graphicFor(folder + "/knob.png");
    EXPECT_FALSE(knob->isLoaded());
    // The first size question does the loading, which the two isLoaded() checks around it show.
    EXPECT_EQ(knob->getWidth(), 100.0f);
    EXPECT_TRUE(knob->isLoaded());
    EXPECT_EQ(knob->getHeight(), 50.0f);

    AM_LogCapture log;
    auto missing = graphicFor(folder + "/missing.png");
    EXPECT_EQ(missing->getWidth(), 0.0f);
    // isLoaded() means that the attempt has been made, not that it succeeded; the surface's cairo
    // status tells the two apart.
    EXPECT_TRUE(missing->isLoaded());
    EXPECT_EQ(cairo_surface_status(missing->getSurface()), CAIRO_STATUS_FILE_NOT_FOUND);
    // Once failed, never read again, even when the file appears.
    AM_CairoTest::writePng(folder + "/missing.png", 10, 10, 0xffffffff);
    // The file now holds a valid 10 x 10 image, so a second read would show up here as 10.
    EXPECT_EQ(missing->getHeight(), 0.0f);
    EXPECT_EQ(log.take(), "") << "a file gone since the listing is not logged";

    // The signature is right and the rest is not PNG data. Unlike a missing file, this failure has
    // to be logged, exactly once.
    ASSERT_TRUE(AM_Test::writeFile(folder + "/broken.png", "\x89PNG\r\n\x1a\nnot really"));
    auto broken = graphicFor(folder + "/broken.png");
    EXPECT_EQ(broken->getWidth(), 0.0f);
    EXPECT_EQ(countOf(log.take(), "broken.png"), 1);
}

TEST(CairoGraphicLoad, OversizedImagesAreRefusedBeforeDecoding)
{
    const std::string folder = AM_Test::makeTempDir("images");
    struct Case {
        uint32_t width;
        uint32_t height;
        // True when the size check must turn the image down. The other case fails as well, for
        // want of pixel data, but must not be reported as too large.
        bool refused;
    };
    // 30000 x 30000 would be 3.6 GB of pixels inside the host.
    const Case cases[] = {{30000, 30000, true}, {16385, 1, true}, {1, 16385, true},
                          {6000, 6000, true},   {16384, 2048, false}, {0xffffffff, 0xffffffff, true}};
    // Both a side and the total are bounded: 16384 passes and 16385 does not, while 6000 x 6000 is
    // refused for its 36,000,000 pixels although each side is short. 16384 x 2048 has 33,554,432
    // and passes. The last case would slip through a product taken in 32 bits, where it wraps to
    // 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const std::string path = folder + "/big" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        writePngHeader(path, c.width, c.height);
        AM_LogCapture log;
        auto graphic = graphicFor(path);
        EXPECT_EQ(graphic->getWidth(), 0.0f);
        EXPECT_EQ(graphic->getHeight(), 0.0f);
        EXPECT_TRUE(graphic->isLoaded());
        const std::string logged = log.take();
        EXPECT_EQ(countOf(logged, path), 1) << logged;
        EXPECT_EQ(logged.find("larger than") != std::string::npos, c.refused) << logged;
        // Even an explicit load() must leave a failed graphic as it is, without a second log line.
        graphic->load();
        EXPECT_EQ(log.take(), "") << "not tried again";
    }
}

TEST(CairoGraphicLoad, FifoIsRefusedWithoutBlocking)
{
    const std::string path = AM_Test::makeTempDir("images") + "/pipe.png";
    // Nobody ever opens the writing end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    AM_LogCapture log;
    auto graphic = graphicFor(path);
    EXPECT_EQ(graphic->getWidth(), 0.0f);
    EXPECT_NE(log.take().find("FIFO"), std::string::npos);
}

// Gives each test a fresh context of 220 x 140 and a 100 x 50 strip whose halves and top row
// differ in colour, so that a wrong scale, turn or offset shows in single pixels. The strip is
// read back from its file by the first draw.
class CairoGraphicDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = AM_Test::makeTempDir("images");
        // 100 x 50: left half green, right half blue, top row red.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_rectangle(cr, 0, 0, 50, 50);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 50, 0, 50, 50);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        // Filled last, so that it covers the first row of both halves.
        cairo_rectangle(cr, 0, 0, 100, 1);
        cairo_fill(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(image, (folder + "/strip.png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(image);
        graphic = graphicFor(folder + "/strip.png");
        AM_CairoTest::makeOwn(context, 220, 140);
    }

    std::string folder;
    std::unique_ptr<AM_Cairo_Graphic> graphic;
    AM_Cairo_Context context;
};

TEST_F(CairoGraphicDraw, StretchedToTheRectangle)
{
    // The strip is doubled in both directions and moved by (10, 20), so the pixel at (60, 70)
    // comes from about (25, 25) in the green half and (160, 70) from about (75, 25) in the blue
    // one.
    graphic->draw(context, {10, 20, 200, 100}, 0.0f);
    EXPECT_EQ(pixelOf(context, 60, 70).green, 255);
    EXPECT_EQ(pixelOf(context, 160, 70).blue, 255);
    // The top row, doubled: its second row already filters in the next one.
    EXPECT_EQ(pixelOf(context, 100, 20).red, 255);
    // The centre of the second row lies at 1.5 / 2 = 0.75 in the image, between the row centres
    // 0.5 and 1.5. Red therefore weighs three quarters: 0.75 * 255 = 191.
    EXPECT_NEAR(pixelOf(context, 100, 21).red, 191, 2);
    EXPECT_EQ(pixelOf(context, 100, 23).red, 0);
    EXPECT_EQ(pixelOf(context, 9, 70).alpha, 0) << "clipped to the rectangle";
    EXPECT_EQ(pixelOf(context, 210, 70).alpha, 0);
    EXPECT_EQ(AM_CairoTest::paintedPixels(context.getOwnSurface()), 200 * 100);
}

TEST_F(CairoGraphicDraw, TurnedCounterClockwiseAboutTheCentre)
{
    // The picture is stretched first and then turned about (110, 70), where it covers x from 60 to
    // 160 and y from -30 to 170. The rectangle runs from x 10 to 210, so the strips left and right
    // of the picture must be filled from its edge pixels.
    graphic->draw(context, {10, 20, 200, 100}, nullptr, nullptr, 0.0f, 90.0f, 1.0f);
    // The right half (blue) turns to the top, the left (green) to the bottom.
    EXPECT_EQ(pixelOf(context, 110, 40).blue, 255);
    EXPECT_EQ(pixelOf(context, 110, 100).green, 255);
    // The top row turns to the left edge and is continued to the rectangle's edge.
    EXPECT_EQ(pixelOf(context, 30, 70).red, 255);
    EXPECT_EQ(pixelOf(context, 15, 30).red, 255);
    // Right of the turned image: its bottom row continued.
    EXPECT_EQ(pixelOf(context, 190, 40).blue, 255);
    EXPECT_EQ(pixelOf(context, 190, 100).green, 255);
    EXPECT_EQ(AM_CairoTest::paintedPixels(context.getOwnSurface()), 200 * 100);
    AM_CairoTest::expectMatchesGolden(context.getOwnSurface(), "image_turned_90");
}

TEST_F(CairoGraphicDraw, AlphaClipAndSourceOfTheContext)
{
    graphic->draw(context, {0, 0, 100, 100}, nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(AM_CairoTest::paintedPixels(context.getOwnSurface()), 0);

    context.setColourRGBA(1, 1, 0, 1);
    context.intersectClipRect({0, 0, 50, 50});
    // The extents are in user coordinates, so comparing them before and after catches a
    // transformation left behind as well as a changed clip.
    double before[4];
    cairo_clip_extents(context.getCairo(), &before[0], &before[1], &before[2], &before[3]);
    graphic->draw(context, {0, 0, 200, 100}, nullptr, nullptr, 0.0f, 30.0f, 0.5f);
    double after[4];
    cairo_clip_extents(context.getCairo(), &after[0], &after[1], &after[2], &after[3]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(before[i], after[i]);
    }
    double red = 0, green = 0, blue = 0, alpha = 0;
    // Fails unless the source is a plain colour, so an image pattern left as source is caught
    // here. The yellow set above adds up to 1 + 1 + 0 + 1 = 3.
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(context.getCairo()), &red, &green, &blue, &alpha),
              CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(red + green + blue + alpha, 3.0);
    EXPECT_EQ(pixelOf(context, 60, 60).alpha, 0) << "the image stays inside the context's clip";
    // Half of 255, as the strip itself is opaque.
    EXPECT_NEAR(pixelOf(context, 40, 40).alpha, 128, 2);
}

TEST_F(CairoGraphicDraw, FailedImageLeavesTheContextDrawing)
{
    // Before the fix an error surface became the source and cairo's error
    // state stopped all later drawing of the editor.
    auto missing = graphicFor(folder + "/missing.png");
    missing->draw(context, {0, 0, 100, 100}, 0.0f);
    graphic->draw(context, {0, 0, 0, 100}, 0.0f); // empty rectangle
    // A cairo context keeps its first error for good, so one look at the status covers both draws
    // above.
    EXPECT_EQ(cairo_status(context.getCairo()), CAIRO_STATUS_SUCCESS);
    context.setColourRGBA(1, 0, 0, 1);
    context.fillRect({0, 0, 10, 10});
    EXPECT_EQ(pixelOf(context, 5, 5).red, 255);
}

TEST(CairoGraphicThreads, EditorAndLoaderThreadLoadTheSameGraphics)
{
    // Run under ThreadSanitizer (scripts/test --tsan): the surface is
    // published once, and a failure is neither retried nor logged twice.
    const std::string folder = AM_Test::makeTempDir("images");
    std::vector<std::unique_ptr<AM_Cairo_Graphic>> graphics;
    for (int i = 0; i < 12; ++i) {
        const std::string path = folder + "/g" + std::to_string(i) + ".png";
        AM_CairoTest::writePng(path, 10 + i, 20, 0x808080ff);
        graphics.push_back(graphicFor(path));
    }
    ASSERT_TRUE(AM_Test::writeFile(folder + "/bad.png", "\x89PNG\r\n\x1a\ngarbage"));
    graphics.push_back(graphicFor(folder + "/bad.png"));

    AM_LogCapture log;
    // Holds the loader back until this thread is ready too, so that the two really overlap.
    std::atomic<bool> go{false};
    std::thread loader([&] {
        while (!go.load()) {
        }
        for (auto& graphic : graphics) {
            // The check and the load are two steps, and the other thread may load in between;
            // load() itself has to cope with that.
            if (!graphic->isLoaded()) {
                graphic->load();
            }
        }
    });
    go.store(true);
    // Until the join, nothing here may return early: destroying a thread that was not joined ends
    // the process.
    std::vector<float> widths;
    // Runs backwards while the loader runs forwards, so the two meet on the way. The broken image,
    // added last, is asked first and lands in widths[0], and graphic i in widths[12 - i].
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        widths.push_back((*it)->getWidth());
    }
    // Must come before the log is taken, or a line from the loader could be missed.
    loader.join();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(widths[12 - i], 10.0f + i);
        EXPECT_EQ(cairo_surface_status(graphics[i]->getSurface()), CAIRO_STATUS_SUCCESS);
    }
    EXPECT_EQ(widths[0], 0.0f);
    EXPECT_EQ(countOf(log.take(), "bad.png"), 1);
}

} // namespace
