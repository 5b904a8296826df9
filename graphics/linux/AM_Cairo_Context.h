#pragma once
// The drawing context of the Linux editor: AM_Context carried out with cairo.
//
// Design notes:
// - Two ways of working. Attached: the context draws into a surface it does
//   not own (the editor window's image surface); it has no pixel buffer, so
//   the software renderer and the whole-buffer filters do nothing and every
//   operation goes through cairo. Own surface: the context owns an ARGB32
//   image surface and the base's pixel buffer is that surface's memory;
//   polygon fills, gradient fills and the filters run the software renderer
//   on it between a flush (cairo has finished with the pixels) and a
//   mark-dirty (cairo forgets what it cached of them), while rectangles,
//   lines, arcs, text, clipping and images still go through cairo.
// - Coordinates: as in the software renderer, a point p lands on the device
//   pixel p * scale + origin; cairo's matrix is that translation and scale.
//   Clip rectangles are drawing units, the origin applied, as there: cairo
//   is clipped to the base's clip times the scale, so both renderers clip
//   the same pixels, in a cached pane's image (origin not 0) as well.
//   Arc angles are degrees from 12 o'clock, clockwise on the screen.
// - One cairo state for the caller: the matrix, the source colour and the
//   font follow the base's fields, also across a new cairo context (a new
//   window surface, setSize) and across the restores of popClip and
//   endLayer. cairo's save/restore and group push/pop stay balanced whatever
//   the caller does: seven clip levels are saved (deeper pushes are counted
//   and their pops keep the clip, as in the base), a pop with nothing saved
//   restores nothing, an endLayer without a layer does nothing, and
//   arguments that would put cairo into its error state (a NaN font size, a
//   zero scale, an empty destination) are not handed to it. So the editor's
//   context never stops drawing because of one bad call.
// - Text is UTF-8 checked with utfcpp: invalid text measures 1.0 and draws
//   nothing. Fonts come from the process-wide font list (AM_Font.h) and the
//   face caches (AM_FontState.h); the default font is "NotoSans-Regular",
//   then "DejaVuSans", then cairo's own default.
// - Threads: the editor (host main) thread only.

#include "graphics/AM_Context.h"

#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

class AM_Cairo_Context : public AM_Context {
public:
    /// Largest number of nested layers (beginLayer) kept; deeper ones are
    /// counted and drawn into the innermost kept layer.
    static constexpr int32_t MAX_LAYERS = 8;

    /// [main] A context drawing into surface (not owned; null gives a
    /// context that draws nothing until attachSurface), with the default
    /// font, the clip the whole surface.
    explicit AM_Cairo_Context(cairo_surface_t* surface = nullptr);
    ~AM_Cairo_Context() override;

    /// [main] Gives the context (a fresh one, as the view manager's off-screen
    /// factory makes them) its own ARGB32 image surface of width x height,
    /// replacing one it had, cleared, the clip the whole surface. A side
    /// above AM_MAX_SURFACE_SIDE, not above 0, or a surface cairo cannot make
    /// leaves an empty pixel buffer and returns false.
    bool createOwnSurface(int32_t newWidth, int32_t newHeight);

    /// [main] Draws from now on into surface (not owned; null: nothing),
    /// with the context's scale, origin, colour and font; the clip is the
    /// whole new surface (no saved levels), in cairo and in the base, as a
    /// context made on that surface starts. The plug-in
    /// editors call it whenever the window's surface is made anew. The own
    /// surface and the pixel buffer are not touched.
    void attachSurface(cairo_surface_t* surface);

    /// [main] The cairo context everything is drawn through (never null).
    cairo_t* getCairo() const { return cr; }

    /// [main] The own surface, null for an attached context.
    cairo_surface_t* getOwnSurface() const { return ownSurface; }

    /// [main] True.
    bool canDraw() override;

    /// [main] Resets cairo's clip and starts a group: everything drawn until
    /// endLayer is composed onto the surface in one paint.
    void beginLayer() override;

    /// [main] Paints the group over what lies below and flushes the target
    /// surface; nothing without an open layer.
    void endLayer() override;

    /// [main] Own surface only: a new cleared surface of that size (the clip
    /// becomes the whole surface). Refused as in the base; false and nothing
    /// changed for an attached context.
    bool setSize(int32_t newWidth, int32_t newHeight) override;

    /// [main] Also cairo's matrix.
    void setOrigin(float x, float y) override;
    void setScale(float newScale) override;

    /// [main] Also cairo's source colour.
    void setColourRGBA(float red, float green, float blue, float alpha) override;

    /// [main] Own surface: the software fill with colour as the source.
    /// Attached: a cairo fill with a vertical linear gradient over the
    /// polygon's height with one stop per element of colour (a plain colour
    /// is one stop). Marker-separated runs are sub-paths.
    void fillPolygonWith(const Point* points, int32_t count, const AM_Colour* colour) override;

    /// [main] Own surface: strokePolyline in cairo's current source (the
    /// colour is not used). Attached: nothing.
    void strokePolylineWith(const Point* points, int32_t count, bool closed, const AM_Colour* colour,
                            float width) override;

    /// [main] cairo stroke of points 0 .. count - 1 (closed: back to the
    /// first); a negative width strokes as 0; nothing below two points.
    void strokePolyline(const Point* points, int32_t count, bool closed, float width) override;

    /// [main] Own surface: the software fill (shader included). Attached: a
    /// gradient source fills through fillPolygonWith, else a cairo fill
    /// (non-zero winding, runs as sub-paths); the shader is not used there.
    void fillPolygon(const Point* points, int32_t count, PathShader* shader) override;

    void drawLine(Point a, Point b, float width) override;
    void strokeRect(const Rect& rect, float width) override;
    /// [main] A gradient source fills through fillPolygonWith.
    void fillRect(const Rect& rect) override;
    /// [main] Clockwise on the screen from angleB to angleA, or from angleA
    /// to angleB when swapped.
    void strokeArc(Point centre, bool swapped, float radius, float angleA, float angleB, float width) override;
    /// [main] The ring between the radii, clockwise from startDegrees to endDegrees.
    void fillRingSegment(Point centre, float innerRadius, float outerRadius, float startDegrees,
                         float endDegrees) override;
    void strokeCircle(Point centre, float radius, float width) override;

    /// [main] Selects the font's cairo face (made once per font file and
    /// process); null selects the default font. A font whose file cannot be
    /// opened leaves the face as it was, and is tried again next time.
    void setFont(AM_Font* newFont) override;

    /// [main] Also cairo's font size (user units: scale 2 draws glyphs twice as big).
    void setFontSize(float size) override;

    /// [main] The ink width (not the advance) of the text in device pixels;
    /// 0 for empty text, 1.0 for text that is not valid UTF-8.
    float measureTextPixels(const char* text) override;

    /// [main] Always drawTextInRect.
    void drawText(const char* text, const Rect& box, int32_t align, bool centreVertically) override;

    /// [main] One line in cairo's current source: left from box.x, centred by
    /// the ink, or right-aligned by the advance (a trailing space leaves a
    /// gap); invalid UTF-8 draws nothing.
    void drawTextInRect(const char* text, const Rect& box, int32_t align, bool centreVertically) override;

    /// [main] Also replaces cairo's clip by rect, as the base replaces its
    /// clip (the levels saved by pushClip come back at their pops).
    void setClipRect(const Rect& rect) override;

    /// [main] Also narrows cairo's clip by rect.
    void intersectClipRect(const Rect& rect) override;

    /// [main] Also saves cairo's state for each of the seven saved levels.
    void pushClip() override;

    /// [main] Also restores cairo's state when the level had been saved.
    void popClip() override;

    /// [main] Paints the own surface into target's rectangle (target's user
    /// units), stretched to it, edge pixels continued (PAD), within target's
    /// cairo clip; mode is not used. A target that is not a cairo context
    /// gets the software compositing; without an own surface nothing.
    void paintInto(AM_Context& target, const Rect& destination, int32_t mode) override;

    /// [main] Every pixel inside cairo's clip becomes transparent black.
    void clear() override;

    // The whole-buffer operations: on the own surface between a flush and a
    // mark-dirty, nothing on an attached context. [main]
    void fade(float factor) override;
    void applyMask(const AM_Context& mask, bool inverted, float opacity) override;
    void copyMask(const AM_Context& source) override;
    void convertToGrey() override;
    void greyToAlpha() override;
    void blurExponential(float amount, float direction) override;
    void smearGraded(float leftStart, float rightStart, float topStart, float bottomStart, float leftEnd,
                     float rightEnd, float topEnd, float bottomEnd) override;
    void smear(float left, float right, float down, float up) override;
    void adjustBrightnessContrast(float brightness, float contrast) override;
    void applyGamma(float gamma) override;
    void gaussianBlur(float radius) override;
    void highPass(float amount) override;
    void addSeededNoise(float amount, float seed) override;
    void addNoise(float amount) override;
    void colourise(float hueDegrees, float saturation) override;
    void adjustHSV(float hueShift, float saturationShift, float valueShift) override;
    /// [main] cairo_surface_flush and cairo_surface_mark_dirty of the own
    /// surface, so cairo drops what it cached of the old pixels.
    void beginPixelAccess() override;
    void endPixelAccess() override;

private:
    // [main] A new cairo context on surface, with the context's state.
    void makeCairo(cairo_surface_t* surface);
    // [main] The base's clip the whole surface of cr, its saved levels dropped.
    void clipToWholeSurface();
    // [main] Matrix, source colour, font face and size from the base's fields.
    void applyState();
    void applyMatrix();
    void applySourceColour();
    // [main] Adds the points as a closed path, one sub-path per run.
    void addPolygonPath(const Point* points, int32_t count);
    // [main] Flush before and mark dirty after a software operation on the own surface.
    void beginPixelWork();
    void endPixelWork();
    template <class Work>
    void onPixels(Work&& work);
    void selectFace(cairo_font_face_t* face);
    // [main] Narrows cairo's clip to rect, in the base's clip units.
    void clipCairoTo(const Rect& clipUnits);

    cairo_t* cr = nullptr;
    cairo_surface_t* ownSurface = nullptr;
    /// The face cairo draws with (null: cairo's default), kept for a new cr.
    cairo_font_face_t* selectedFace = nullptr;
    /// cairo saves made by pushClip and not yet restored.
    int32_t clipSaves = 0;
    /// clipSaves when each open layer began; saves below it belong to outer code.
    int32_t layerFloors[MAX_LAYERS] = {};
    int32_t openLayers = 0;
    /// beginLayer calls beyond MAX_LAYERS, not started.
    int32_t layerOverflow = 0;
};
