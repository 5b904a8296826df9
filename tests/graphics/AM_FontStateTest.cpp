/*
 * Checks that an AM_FontState opens a font file once and gives later lookups the same FreeType and
 * cairo faces, and that a file or library it cannot use answers null with one log line. Most tests
 * build a local state, so its face counts start at 0; the last one looks at the shared state. Log
 * text arrives through an observer that fills one string, so the tests reading it clear it first
 * and remove the observer before comparing.
 */
#include "graphics/AM_FontState.h"

#include "ObjectLibrary/AM_Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// From the fonts-dejavu-core package (scripts/debian-packages.txt).
const std::string FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string captured;

void capture(const char* text, std::size_t length)
{
    captured.append(text, length);
}

// Replaces FreeType's initialisation with a failing one: the handle is null and the error code 7
// must turn up in the log line.
int failingInit(FT_Library* library)
{
    *library = nullptr;
    return 7;
}

TEST(FontState, OneFaceFileSharedByEveryLookup)
{
    AM_FontState state;
    ASSERT_NE(state.getLibrary(), nullptr);
    FT_Face face = state.faceForFile(FONT_FILE);
    ASSERT_NE(face, nullptr) << "missing " << FONT_FILE;
    cairo_font_face_t* first = state.cairoFaceForFile(FONT_FILE);
    cairo_font_face_t* second = state.cairoFaceForFile(FONT_FILE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Asking again after the cairo lookups still gives the first FreeType face, so both counts
    // stay at 1.
    EXPECT_EQ(state.faceForFile(FONT_FILE), face);
    EXPECT_EQ(state.getNumFaces(), 1u);
    EXPECT_EQ(state.getNumCairoFaces(), 1u);
}

TEST(FontState, UnopenableFilesAnswerNullAndAreNotCached)
{
    AM_FontState state;
    EXPECT_EQ(state.cairoFaceForFile(""), nullptr);
    EXPECT_EQ(state.cairoFaceForFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(state.faceForFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(state.getNumFaces(), 0u);
    EXPECT_EQ(state.getNumCairoFaces(), 0u);
}

TEST(FontState, AnUnusableFontFileIsLoggedOnceAsReplacedByCairosDefault)
{
    const std::string file = ::testing::TempDir() + "/not-a-font.ttf";
    {
        // The file exists and can be read, so the failure comes from its content and not from a
        // missing path.
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("not a font\n", out);
        std::fclose(out);
    }
    captured.clear();
    AM_LoggerTesting::setWriteObserver(&capture);
    {
        // The state is destroyed inside this block, while the observer is still installed, so
        // anything logged on destruction would also break the exact comparison.
        AM_FontState state;
        EXPECT_EQ(state.cairoFaceForFile(file), nullptr);
        EXPECT_EQ(state.cairoFaceForFile(file), nullptr);
    }
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_EQ(captured, "font file " + file + " cannot be used (FreeType cannot read it): cairo's default font draws "
                        "in its place\n");
}

TEST(FontState, FailedInitialisationIsLoggedOnce)
{
    captured.clear();
    AM_LoggerTesting::setWriteObserver(&capture);
    {
        AM_FontState state(&failingInit);
        EXPECT_EQ(state.getLibrary(), nullptr);
        EXPECT_EQ(state.faceForFile(FONT_FILE), nullptr);
        EXPECT_EQ(state.cairoFaceForFile(FONT_FILE), nullptr);
    }
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_EQ(captured, "Failed to initialize Freetype: 7\n");
}

TEST(FontState, SharedStateExistsFromLoad)
{
    EXPECT_NE(AM_FontState::shared().getLibrary(), nullptr);
    EXPECT_EQ(&AM_FontState::shared(), &AM_FontState::shared());
}

} // namespace
