// The face caches' release at unload while cairo, which belongs to the host
// and stays loaded, still holds a face: before the fix the release closed
// every FreeType face and the library under cairo's cache of scaled fonts
// (a use after free under ASan on the next drawing with the face), and
// left cairo a destroy callback into the unloaded code.

#include "graphics/AM_FontState.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const std::string FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void drawWith(cairo_font_face_t* face)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 30);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, 2, 20);
    cairo_show_text(cr, "Drum 123");
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(FontStateRelease, FacesCairoStillHoldsStayOpen)
{
    cairo_font_face_t* face = nullptr;
    {
        AM_FontState state;
        face = state.cairoFaceForFile(FONT_FILE);
        ASSERT_NE(face, nullptr);
        // What a font of a host's other plug-in, or cairo's own cache, keeps.
        cairo_font_face_reference(face);
        drawWith(face);
    }
    EXPECT_EQ(AM_FontState::getKeptAtLastRelease(), 1);
    // cairo goes on using the face (glyphs, metrics) after the release.
    drawWith(face);
    // The face stays with cairo for the rest of the process, as at an
    // unload; the static keeps it reachable.
    static cairo_font_face_t* keptByCairo = face;
    (void)keptByCairo;
}

TEST(FontStateRelease, FacesOnlyTheCacheHeldAreClosed)
{
    {
        AM_FontState state;
        ASSERT_NE(state.cairoFaceForFile(FONT_FILE), nullptr);
    }
    EXPECT_EQ(AM_FontState::getKeptAtLastRelease(), 0);
}

} // namespace
