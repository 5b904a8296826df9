/*
 * Checks the text side of AM_Cairo_Context: which font it picks, where it places text, what it
 * measures, and that font and size survive a change of surface. Each test fills the process-wide
 * font list with its own fonts through the fixture, draws or measures, and compares with cairo
 * called directly on the same face and size. Placement is judged by comparing whole surfaces or by
 * the outermost painted pixels. Contexts must be gone before the fonts they use are deleted, which
 * the scopes in the tests and the order of TearDown() take care of.
 */
#include "graphics/linux/AM_Cairo_Context.h"

#include "AM_CairoTestSupport.h"
#include "graphics/AM_Font.h"
#include "graphics/AM_FontState.h"

#include <boost/filesystem/operations.hpp>
#include <cairo-ft.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// From fonts-noto-core and fonts-dejavu-core (scripts/debian-packages.txt).
const std::string NOTO = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// Puts its own fonts into the process-wide font list for one test and
/// gives the list back afterwards.
class FontListFixture : public ::testing::Test {
protected:
    void SetUp() override { saved = AM_Font::replaceFontList(nullptr); }
    // The saved list goes back in and the test's own list comes out to be deleted. The locals of
    // the test body, its contexts among them, are already destroyed when this runs.
    void TearDown() override { delete AM_Font::replaceFontList(saved); }

    // The list takes over the new font. The returned pointer holds only until the list is deleted,
    // in TearDown() or earlier by the test itself.
    AM_Font* add(const char* name, const std::string& path)
    {
        auto* font = new AM_Font(name, path);
        AM_Font::appendToFontList(font);
        return font;
    }

    AM_Font* saved = nullptr;
};

using CairoText = FontListFixture;

/// The rightmost and lowest painted pixel of a surface (-1 when none).
struct InkBounds {
    int right = -1;
    int bottom = -1;
};

InkBounds inkOf(cairo_surface_t* surface)
{
    InkBounds bounds;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Any alpha above 0 counts, so the faintest antialiased edge pixel belongs to the ink.
            if (AM_CairoTest::pixelOf(surface, x, y).alpha > 0) {
                bounds.right = std::max(bounds.right, x);
                bounds.bottom = std::max(bounds.bottom, y);
            }
        }
    }
    return bounds;
}

// Compares the raw bytes, padding at the row ends included. Both surfaces must have the same
// format and size, since the byte count is taken from the first one alone.
bool samePixels(cairo_surface_t* a, cairo_surface_t* b)
{
    // cairo requires a flush before the pixel memory is read directly, as drawing may still be
    // pending.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int size = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), size) == 0;
}

TEST_F(CairoText, DefaultFontIsNotoThenDejaVuThenCairos)
{
    AM_Font* dejavu = add("DejaVuSans", DEJAVU);
    // Added after DejaVu and still expected as the default, so the choice does not simply follow
    // the order of the list.
    AM_Font* noto = add("NotoSans-Regular", NOTO);
    {
        AM_Cairo_Context context;
        AM_CairoTest::makeOwn(context, 40, 20);
        EXPECT_EQ(context.getFont(), noto);
        ASSERT_NE(noto->getCairoFace(), nullptr);
        EXPECT_EQ(cairo_get_font_face(context.getCairo()), noto->getCairoFace());
        context.setFont(dejavu);
        // Passing null goes back to the default font instead of keeping DejaVu.
        context.setFont(nullptr);
        EXPECT_EQ(context.getFont(), noto);
    }
    // The context of the block above is gone by now, so nothing uses the deleted fonts. The
    // pointer noto dangles from here on and must not be used again.
    delete AM_Font::replaceFontList(nullptr);
    dejavu = add("DejaVuSans", DEJAVU);
    {
        AM_Cairo_Context context;
        // The default is chosen at construction already; this context never gets a surface.
        EXPECT_EQ(context.getFont(), dejavu);
    }
    delete AM_Font::replaceFontList(nullptr);
    {
        AM_Cairo_Context context;
        AM_CairoTest::makeOwn(context, 40, 20);
        EXPECT_EQ(context.getFont(), nullptr);
        // With an empty list there is no AM_Font at all, but cairo's built-in toy face still lets
        // text be measured.
        EXPECT_EQ(cairo_font_face_get_type(cairo_get_font_face(context.getCairo())), CAIRO_FONT_TYPE_TOY);
        EXPECT_GT(context.measureTextPixels("abc"), 0.0f);
    }
}

TEST_F(CairoText, FontsOfOneFileShareTheirFaces)
{
    // A path of this test's own, so that the caches' growth is this test's.
    const std::string copy = AM_Test::makeTempDir("fonts") + "/Shared.ttf";
    boost::filesystem::copy_file(DEJAVU, copy);
    AM_FontState& state = AM_FontState::shared();
    // The caches are shared by the whole process and may hold faces from other tests, so only the
    // growth is checked, not the totals.
    const size_t faces = state.getNumFaces();
    const size_t cairoFaces = state.getNumCairoFaces();
    AM_Font* first = add("Shared", copy);
    AM_Font* second = add("Shared Too", copy);
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 40, 20);
    context.setFont(first);
    context.setFont(second);
    ASSERT_NE(first->getCairoFace(), nullptr);
    // Two names for one path must lead to one face, so each cache grows by one entry and not by
    // two.
    EXPECT_EQ(first->getCairoFace(), second->getCairoFace());
    EXPECT_EQ(state.getNumFaces(), faces + 1);
    EXPECT_EQ(state.getNumCairoFaces(), cairoFaces + 1);

    // A font whose file cannot be opened keeps the face and is tried again.
    AM_Font* broken = add("Broken", AM_Test::makeTempDir("fonts") + "/missing.ttf");
    context.setFont(broken);
    EXPECT_EQ(broken->getCairoFace(), nullptr);
    // The failed font has no face of its own; cairo still holds the one set before it.
    EXPECT_EQ(cairo_get_font_face(context.getCairo()), second->getCairoFace());
}

TEST_F(CairoText, BaselineAndAlignmentFollowTheBox)
{
    add("NotoSans-Regular", NOTO);
    // Reaches from x 10 to 110 and from y 10 to 30; the numbers worked out below come from these
    // edges.
    const Rect box{10, 10, 100, 20};
    struct Case {
        int align;
        bool centre;
        const char* text;
    };
    // The text with a trailing space is the telling one for right alignment: the space has no ink
    // but still takes up room.
    const Case cases[] = {{0, false, "abc"}, {0, true, "abc"}, {1, false, "abc"}, {2, true, "abc "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "align " << c.align << " centre " << c.centre << " '" << c.text << "'");
        AM_Cairo_Context context;
        AM_CairoTest::makeOwn(context, 120, 40);
        context.setFontSize(12);
        context.drawText(c.text, box, c.align, c.centre);

        // The same text placed by hand with cairo at the expected point.
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 40);
        cairo_t* cr = cairo_create(expected);
        // Antialiasing, face and size all have to match the context's, because the surfaces are
        // compared byte by byte.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
        cairo_set_font_face(cr, cairo_get_font_face(context.getCairo()));
        cairo_set_font_size(cr, 12);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, c.text, &extents);
        double x = 10;
        if (c.align == 1) {
            // Centres the ink and not the advance: the left edge of the ink lies x_bearing right
            // of the starting point, and its middle has to fall on 10 + 50 = 60.
            x = 10 + 50 - (extents.width / 2 + extents.x_bearing);
        } else if (c.align == 2) {
            x = 110 - extents.x_advance;
        }
        // The baseline lies at the box's top plus the font size, 10 + 12 = 22. Centring adds half
        // of the height left over, (20 - 12) / 2 = 4, which gives 26.
        cairo_move_to(cr, x, c.centre ? 26 : 22);
        cairo_show_text(cr, c.text);
        cairo_destroy(cr);
        EXPECT_TRUE(samePixels(context.getOwnSurface(), expected));
        // The baseline: no ink below it but the glyphs' overshoot.
        const int bottom = inkOf(context.getOwnSurface()).bottom;
        // Row 25 is the last one above a baseline at 26, and row 21 the last above 22.
        EXPECT_NEAR(bottom, c.centre ? 25 : 21, 1);
        cairo_surface_destroy(expected);
    }
}

TEST_F(CairoText, RightAlignmentUsesTheAdvance)
{
    add("NotoSans-Regular", NOTO);
    AM_Cairo_Context plain;
    AM_Cairo_Context spaced;
    for (AM_Cairo_Context* context : {&plain, &spaced}) {
        AM_CairoTest::makeOwn(*context, 120, 40);
        context->setFontSize(12);
    }
    plain.drawTextInRect("ab", {0, 0, 100, 30}, 2, false);
    spaced.drawTextInRect("ab ", {0, 0, 100, 30}, 2, false);
    cairo_text_extents_t space;
    cairo_text_extents(plain.getCairo(), " ", &space);
    // Makes sure that the tolerance of 1 below cannot hide a space that was ignored, which would
    // give a gap of 0.
    ASSERT_GT(space.x_advance, 2.0);
    // Both texts end at the same right edge, so the trailing space pushes the ink of the second
    // one left by its own advance.
    const int gap = inkOf(plain.getOwnSurface()).right - inkOf(spaced.getOwnSurface()).right;
    EXPECT_NEAR(gap, space.x_advance, 1.0);
    EXPECT_LE(inkOf(plain.getOwnSurface()).right, 100);
}

TEST_F(CairoText, WidthIsTheInkAndInvalidTextMeasuresOne)
{
    add("NotoSans-Regular", NOTO);
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 200, 60);
    context.setFontSize(12);
    cairo_text_extents_t extents;
    cairo_text_extents(context.getCairo(), "abc ", &extents);
    // The trailing space adds to the advance but not to the width of the ink, which is why this
    // text tells the two apart.
    EXPECT_FLOAT_EQ(context.measureTextPixels("abc "), static_cast<float>(extents.width));
    EXPECT_LT(extents.width, extents.x_advance) << "ink, not advance";
    EXPECT_EQ(context.measureTextPixels(""), 0.0f);

    // From here on pixels and user units differ: measureTextPixels() has the factor 2 in it and
    // measureText() does not, and the font size of 12 becomes 24 pixels.
    context.setScale(2.0f);
    cairo_text_extents(context.getCairo(), "abc ", &extents); // hinted at the new device size
    EXPECT_FLOAT_EQ(context.measureTextPixels("abc "), static_cast<float>(extents.width) * 2.0f);
    EXPECT_FLOAT_EQ(context.measureText("abc "), static_cast<float>(extents.width));
    EXPECT_EQ(context.getPixelFontSize(), 24.0f);

    for (float size : {12.0f, 40.0f}) {
        context.setFontSize(size);
        // The literal is split because a hex escape takes in all hex digits that follow, and c and
        // d would count as such. The byte 0xff never occurs in UTF-8, and the answer for such text
        // is 1 at either font size.
        EXPECT_EQ(context.measureTextPixels("ab\xff" "cd"), 1.0f);
        EXPECT_EQ(context.measureTextPixels("\xe2\x82"), 1.0f) << "cut in the middle of a character";
    }
    context.drawTextInRect("ab\xff" "cd", {0, 0, 200, 60}, 0, false);
    // Only measuring came before, so the surface is still blank; one bad byte suppresses the whole
    // text, not just the part after it.
    EXPECT_EQ(AM_CairoTest::paintedPixels(context.getOwnSurface()), 0);
    context.drawTextInRect("\xc3\xa4\xe2\x82\xac", {0, 0, 200, 60}, 0, false); // valid: a-umlaut, euro
    EXPECT_GT(AM_CairoTest::paintedPixels(context.getOwnSurface()), 0);
}

TEST_F(CairoText, FontAndSizeHoldOnANewSurface)
{
    AM_Font* noto = add("NotoSans-Regular", NOTO);
    AM_Font* dejavu = add("DejaVuSans", DEJAVU);
    cairo_surface_t* first = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
    cairo_surface_t* second = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
    AM_Cairo_Context context(first);
    context.setFont(dejavu);
    context.setFontSize(20);
    context.attachSurface(second);
    // A new surface needs a new cairo context, which starts with cairo's own defaults, so font and
    // size have to be set on it again.
    EXPECT_EQ(cairo_get_font_face(context.getCairo()), dejavu->getCairoFace());
    cairo_matrix_t fontMatrix;
    cairo_get_font_matrix(context.getCairo(), &fontMatrix);
    EXPECT_DOUBLE_EQ(fontMatrix.xx, 20.0);
    // A clip level taken back restores what was chosen after it, not before.
    context.pushClip();
    context.setFont(noto);
    context.popClip();
    // Asks cairo and not getFont(), because restoring a saved cairo state also brings back the
    // font face of that time, DejaVu here.
    EXPECT_EQ(cairo_get_font_face(context.getCairo()), noto->getCairoFace());
    // Detached first, so that the context no longer draws on the surfaces when the test drops its
    // references to them.
    context.attachSurface(nullptr);
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
}

} // namespace
