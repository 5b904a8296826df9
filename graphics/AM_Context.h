#pragma once
// The drawing context: a premultiplied 32-bit pixel buffer and the small
// drawing state every control, shape, light and filter draws with.
//
// Design notes:
// - Pixels are PixelBGRA (cairo's premultiplied ARGB32 layout); pixel (x, y)
//   is word y * stride + x. The base owns a buffer made by setSize; the cairo
//   back end instead attaches its surface memory (attachPixels) and detaches
//   it before the surface goes, so the base never frees foreign memory.
// - Callers draw in unscaled editor units; a point p lands on the device
//   pixel p * scale + origin. Clip rectangles are given in the same units as
//   points (the origin of the moment applies, so a control clips the pixels
//   it draws also in an image whose origin is not 0) and kept as unscaled
//   units from the device's corner: the renderers compare clip * scale with
//   device positions, and a later setOrigin leaves the clip on its pixels.
//   getClipRect answers in drawing units again. The pixel centre of (x, y)
//   is (x + 0.5, y + 0.5).
// - Sizes and coordinates are outside input: setSize refuses sizes <= 0 or
//   above AM_MAX_SURFACE_SIDE, every float-to-int conversion is clamped, and
//   no operation reads or writes outside the buffer whatever clip, origin or
//   scale say.
// - Thread ownership: the editor thread only (AM_DrawingThread); the
//   renderer's scratch state is process-wide, so contexts are not reentrant.
// - State: no pixels until setSize (or attachPixels); every software drawing
//   operation returns without effect while pixels is null.

#include "graphics/AM_BlendModes.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_GraphicsTypes.h"
#include "graphics/AM_PathShader.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_Font;

/// What the context asks of a light or shaded primitive (controls of the
/// editor, which this layer does not see) each time it lists one.
class AM_LightingObject {
public:
    /// [main] Called by addLight / addPrimitive on every listing, so bounds,
    /// properties and colours changed since the last one take effect.
    virtual void prepare() = 0;

protected:
    ~AM_LightingObject() = default;
};

/// Largest width or height of a context buffer: the cairo image surface limit.
inline constexpr int32_t AM_MAX_SURFACE_SIDE = 32767;

class AM_Context;

/// [main] One bracket of direct pixel work on a context: beginPixelAccess at
/// construction, endPixelAccess at the end of the scope.
class AM_PixelAccess {
public:
    explicit AM_PixelAccess(AM_Context& context);
    ~AM_PixelAccess();
    AM_PixelAccess(const AM_PixelAccess&) = delete;
    AM_PixelAccess& operator=(const AM_PixelAccess&) = delete;

private:
    AM_Context& context;
};

class AM_Context {
public:
    /// [main] An empty context: scale 1, origin 0, blend mode normal, opaque
    /// black as source, clip (0, 0, 0, 0), no pixels.
    AM_Context();
    virtual ~AM_Context();

    AM_Context(const AM_Context&) = delete;
    AM_Context& operator=(const AM_Context&) = delete;

    /// [main] True when the context can draw; the back end answers true.
    virtual bool canDraw() = 0;

    /// [main] Back end: starts drawing into an off-screen group; nothing in the base.
    virtual void beginLayer() {}

    /// [main] Back end: ends the group and paints it over the surface; nothing in the base.
    virtual void endLayer() {}

    /// [main] Resizes the buffer to width x height pixels and resets the clip
    /// to (0, 0, width, height). A size that fits the old capacity keeps the
    /// buffer and its pixels (callers clear); a larger one gets a new buffer
    /// of transparent black. Returns false, changing nothing, for a side <= 0
    /// or above AM_MAX_SURFACE_SIDE, or when the memory cannot be had.
    virtual bool setSize(int32_t newWidth, int32_t newHeight);

    /// [main] Device-pixel offset added to every point after scaling.
    virtual void setOrigin(float x, float y);

    /// [main] Does nothing (also in the back end).
    virtual void reservedSetup() {}

    /// [main] GUI scale: unscaled units x scale = device pixels.
    virtual void setScale(float newScale);
    virtual float getScale() const;

    /// [main] Blend mode (AM_BlendMode) of fills and compositing; 0 is ignored.
    virtual void setBlendMode(int32_t mode);
    virtual int32_t getBlendMode() const;

    /// [main] Makes colour the fill source (kept by pointer, so a gradient
    /// stays the source; the caller keeps it alive while it is). The plain
    /// colour takes its RGBA. Null selects opaque black.
    virtual void setColour(const AM_Colour* colour);

    /// [main] Makes the gradient's colour at position the (plain) source;
    /// null selects opaque black.
    virtual void setGradientColour(const AM_Colour* gradient, float position);

    /// [main] Plain source from a packed 0xRRGGBBAA value.
    virtual void setColourRGBA32(AM_Rgba32 packed);

    /// [main] Plain source from straight channels 0..1.
    virtual void setColourRGBA(float red, float green, float blue, float alpha);

    /// [main] The object being drawn (not owned): every drawing pass of the
    /// control tree sets it to null before a control draws, and a light that
    /// draws reads it to tell whose picture it lights. Null at construction.
    virtual void setCurrentObject(void* object);
    virtual void* getCurrentObject() const;

    /// [main] The colour tintColour mixes in; null for none. Not owned.
    virtual void setTintColour(const AM_Colour* colour);

    /// [main] colour with the tint colour mixed in (AM_Colour::tintWith
    /// arithmetic), in a colour the context owns; valid until the next call.
    virtual const AM_Colour* tintColour(const AM_Colour* colour);

    // ---- Polygon filling, strokes and shape outlines (AM_Context_Fill.cpp,
    // AM_Context_Stroke.cpp). Points are unscaled units unless a call says
    // otherwise; no call writes to the caller's points or needs room beyond
    // count; runs inside one array are separated by the run marker. ----

    /// [main] fillPolygon with colour as the source for this call only.
    virtual void fillPolygonWith(const Point* points, int32_t count, const AM_Colour* colour);

    /// [main] strokePolyline with colour as the source for this call only.
    virtual void strokePolylineWith(const Point* points, int32_t count, bool closed, const AM_Colour* colour,
                                    float width);

    /// [main] Strokes the polyline (closed: back to its first point) with
    /// flat ends and mitred or clipped-mitre joins, as one filled outline in
    /// the current source; a closed one is a ring with an empty inside.
    /// Nothing is drawn for width <= 0 or when every point lies within 0.3 of
    /// the first. Polylines beyond STROKE_MAX_POINTS are stroked in pieces of
    /// that length. Shapes, graphs and the line and rectangle calls use it.
    virtual void strokePolyline(const Point* points, int32_t count, bool closed, float width);

    /// [main] Fills one closed contour given in device pixels (plus the
    /// origin; no scale, no clip, no blend mode) with the source's own
    /// colour, in tiles of 256 x 256 pixels.
    virtual void fillPolygonTiled(const Point* points, int32_t count);

    /// [main] Exact-area anti-aliased fill (non-zero winding) of the
    /// polygon's runs in the source (a gradient runs vertically over the
    /// polygon's extent), composed by the blend mode; blend mode 11 (alpha)
    /// keeps only what lies under the polygon. shader, when given, colours
    /// each painted pixel. Tall shapes with many edges go to
    /// fillPolygonByColumns. Every shape and stroke ends here.
    virtual void fillPolygon(const Point* points, int32_t count, PathShader* shader);

    /// [main] The same fill scanning columns, for tall polygons with many
    /// nearly vertical edges; plain colours only (the source at position 0).
    virtual void fillPolygonByColumns(const Point* points, int32_t count);

    /// [main] A straight stroke from a to b with flat ends.
    virtual void drawLine(Point a, Point b, float width);

    /// [main] The rectangle's outline, half of the width inside and half
    /// outside; a rectangle narrower than width is filled grown by width / 2.
    virtual void strokeRect(const Rect& rect, float width);

    /// [main] Fills the rectangle; nothing unless width > 0.1 and height >= 0.01.
    virtual void fillRect(const Rect& rect);

    /// [main] Back end: strokes a circular arc (degrees, 0 up, clockwise); the
    /// software context draws nothing.
    virtual void strokeArc(Point centre, bool swapped, float radius, float angleA, float angleB, float width);

    /// [main] Fills the ring between the radii from startDegrees to
    /// endDegrees (0 up, clockwise on screen), two points per degree; a full
    /// turn with inner radius below 0.01 is a disc.
    virtual void fillRingSegment(Point centre, float innerRadius, float outerRadius, float startDegrees,
                                 float endDegrees);

    /// [main] Strokes a circle of 4 to 256 points (four per unit of radius).
    virtual void strokeCircle(Point centre, float radius, float width);

    /// [main] Fills a circle of 4 to 256 points (four per unit of radius).
    virtual void fillCircle(Point centre, float radius);

    /// [main] Strokes each marker-separated run of points on its own; empty runs are skipped.
    virtual void strokePolylineRuns(const std::vector<Point>& points, float width, bool closed);

    /// [main] Fills each marker-separated run of points on its own.
    virtual void fillPolygonRuns(const std::vector<Point>& points);

    /// [main] Strokes the sampled Bezier segments (32 points each; a segment
    /// that does not continue the previous one starts a new polyline).
    virtual void strokeBezierPath(const std::vector<BezierSegment>& segments, float width, bool closed);

    /// [main] Fills the sampled Bezier segments, each connected chain as one polygon.
    virtual void fillBezierPath(const std::vector<BezierSegment>& segments);

    /// Points of the shape operations' working polygon.
    static constexpr int32_t SCRATCH_POINTS = 12292;
    /// Longest polyline strokePolyline draws in one outline.
    static constexpr int32_t STROKE_MAX_POINTS = 16384;

protected:
    /// Working polygon of lines, circles and ring segments.
    Point scratchPoints[SCRATCH_POINTS] = {};
    /// The colour a PathShader changes per pixel; built from a null colour,
    /// so it takes no automatic name and counts no colour.
    AM_Colour shaderColour{static_cast<const AM_Colour*>(nullptr), nullptr};
    /// Samples of the Bezier path operations, reused between calls.
    std::vector<Point> bezierPoints;

private:
    struct FillTarget;
    /// Checks the buffer and the points, selects black when there is no
    /// source, and measures the polygon; false when nothing can be filled.
    bool beginPolygonFill(const Point* points, int32_t count, FillTarget& target);
    int32_t buildCirclePolygon(Point centre, float radius);
    void strokeSimplified(Point* work, int32_t count, bool forceOpen, float width);

public:
    // ---- end of polygon filling, strokes and shape outlines ----

    // ---- Text. The base only stores the font and its size and measures
    // nothing; the cairo back end selects faces, measures and draws. ----

    /// [main] Makes font (not owned; null asks for the default font) the
    /// font of later text.
    virtual void setFont(AM_Font* newFont);

    /// [main] Font size of later text in unscaled units (9 at start).
    virtual void setFontSize(float size);

    /// [main] The font size in device pixels: floor(scale x font size).
    virtual float getPixelFontSize() const;

    /// [main] Width of the text's ink in device pixels; 0 in the base.
    virtual float measureTextPixels(const char* text);

    /// [main] measureTextPixels in unscaled units (0 while the scale is not
    /// above 0).
    virtual float measureText(const std::string& text);

    /// [main] The current font (null: the default font or none).
    AM_Font* getFont() const { return font; }

    /// [main] The stored font size in unscaled units.
    float getFontSize() const { return fontSize; }

    /// [main] Stores two values no operation reads.
    virtual void setReservedPair(float first, float second);

    /// [main] Stores a flag no operation reads.
    virtual void setReservedFlag(bool flag);

    /// [main] One line of text in box: drawTextInRect while the context has
    /// no pixel buffer, nothing otherwise. The back end always draws.
    virtual void drawText(const char* text, const Rect& box, int32_t align, bool centreVertically);

    /// [main] Back end: one line of text in box, not clipped nor wrapped;
    /// align 0 left, 1 centred, any other value right-aligned; the baseline
    /// at box.y + font size, or box.y + (box.height + font size) / 2 when
    /// centreVertically. Nothing in the base.
    virtual void drawTextInRect(const char* text, const Rect& box, int32_t align, bool centreVertically);

    /// [main] Replaces the clip rectangle (drawing units, origin applied).
    virtual void setClipRect(const Rect& rect);

    /// [main] Intersects the clip with rect (drawing units, origin applied);
    /// a rectangle that only touches the clip leaves a zero-width or
    /// zero-height clip at that edge, a disjoint one a clip of size 0 at the
    /// old position.
    virtual void intersectClipRect(const Rect& rect);

    /// [main] The clip rectangle in drawing units (the current origin taken off).
    virtual Rect getClipRect() const;

    /// [main] Saves the clip; seven levels are kept. Pushes beyond seven are
    /// counted but not saved, and their pops keep the clip as it is then.
    virtual void pushClip();

    /// [main] Restores the clip saved by the matching push; a pop with
    /// nothing saved sets the clip to (0, 0, 0, 0).
    virtual void popClip();

    /// [main] Stores a mode no operation reads.
    virtual void setReservedMode(int32_t mode);

    /// [main] Draws this context into target at destination (target device
    /// pixels, relative to its origin); mode 0 means the target's blend
    /// mode. The back end paints its surface through cairo instead.
    virtual void paintInto(AM_Context& target, const Rect& destination, int32_t mode);

    /// [main] Software compositing of this context into target: a straight
    /// source-over copy when the destination has the source's size and the
    /// mode is normal, nearest-neighbour sampling at that size in other
    /// modes, bilinear sampling at any other size. Clipped to the target's
    /// clip and buffer; mode 0 means the target's blend mode.
    virtual void compositeInto(AM_Context& target, const Rect& destination, int32_t mode);

    /// [main] The pixel buffer (null before setSize) and its geometry.
    virtual PixelBGRA* getPixels() const;
    virtual int32_t getWidth() const;
    virtual int32_t getStride() const;
    virtual int32_t getHeight() const;

    /// [main] The geometry the software renderer limits its rows and columns by.
    virtual int32_t getBufferWidth() const;
    virtual int32_t getBufferStride() const;
    virtual int32_t getBufferHeight() const;

    /// [main] Brackets work on getPixels() done outside the context (the
    /// bump, shadow and noise filters, shaded primitives, software
    /// compositing into this context): begin brings the
    /// back end's pending drawing into the pixels, end tells it the pixels
    /// changed, as the context's own filters do. Nothing in the base; pair
    /// them with AM_PixelAccess.
    virtual void beginPixelAccess();
    virtual void endPixelAccess();

    /// [main] Stores an origin no operation reads.
    virtual void setReservedOrigin(float x, float y);

    // Whole-surface filters (AM_Context_Filters.cpp). Each rewrites the
    // width x height pixels row by row (rows stride pixels apart), ignores
    // clip, scale and origin, and does nothing without pixels. The image
    // filters, the adjustment layers and the lighting code call them on
    // off-screen contexts, on the editor thread.

    /// [main] All stride x height pixels become transparent black.
    virtual void clear();

    /// [main] Scales every byte by v = (int)(factor * 255): below 1 clears,
    /// 255 and above keeps, else byte * v >> 8 (so 0.5 makes 255 into 126).
    virtual void fade(float factor);

    /// [main] Multiplies this buffer by the mask's alpha (or its inverse)
    /// at an opacity over the overlap of the two buffers.
    virtual void applyMask(const AM_Context& mask, bool inverted, float opacity);

    /// [main] Over the overlap, every pixel becomes premultiplied white with
    /// the source pixel's alpha.
    virtual void copyMask(const AM_Context& source);

    /// [main] Does nothing (also in the back end).
    virtual void reservedFilter() {}

    /// [main] Visible pixels become grey: the length of (b, g, r), held at 255.
    virtual void convertToGrey();

    /// [main] Visible pixels take their blue byte as alpha (after convertToGrey).
    virtual void greyToAlpha();

    /// [main] One-pole blur forward and backward along rows and/or columns:
    /// coefficient 1 - amount; direction * 3 picks both (0), columns (1) or
    /// rows (2).
    virtual void blurExponential(float amount, float direction);

    /// [main] One-pole smears whose coefficient runs linearly from 1 - start
    /// to 1 - end along each line: rows rightwards, rows leftwards, columns
    /// downwards, columns upwards, each only when one of its amounts is > 0.
    virtual void smearGraded(float leftStart, float rightStart, float topStart, float bottomStart, float leftEnd,
                             float rightEnd, float topEnd, float bottomEnd);

    /// [main] One-pole smears with coefficient 1 - amount: rows rightwards
    /// (left), leftwards (right), columns downwards (down), upwards (up).
    virtual void smear(float left, float right, float down, float up);

    /// [main] Contrast about the middle grey and a brightness offset, on
    /// unpremultiplied colour; alpha is kept.
    virtual void adjustBrightnessContrast(float brightness, float contrast);

    /// [main] Gamma curve on unpremultiplied colour through a 256-entry table.
    virtual void applyGamma(float gamma);

    /// [main] Separable gaussian blur, radius 1 to 15 (3 to 31 taps).
    virtual void gaussianBlur(float radius);

    /// [main] Recursive high-pass along rows and columns on the colour bytes.
    virtual void highPass(float amount);

    /// [main] Noise scaled by alpha whose pattern depends only on the seed.
    virtual void addSeededNoise(float amount, float seed);

    /// [main] Noise from the process-wide noise state, which every call advances.
    virtual void addNoise(float amount);

    /// [main] Replaces hue and saturation, keeping each pixel's value.
    virtual void colourise(float hueDegrees, float saturation);

    /// [main] Turns the hue by hueShift degrees and adds the saturation and
    /// value shifts (clamped to 0..1).
    virtual void adjustHSV(float hueShift, float saturationShift, float valueShift);

    // The light list and the primitive list: the lights (controls) and
    // primitives that draw into this context, in the order they were
    // added. A pane drawing into its own off-screen context hands that
    // context the lights of the one it draws into. Fixed capacity: an entry
    // past the capacity is dropped.
    static constexpr int32_t MAX_LIGHTS = 32;
    static constexpr int32_t MAX_PRIMITIVES = 256;

    /// [main] Appends a light; its 1-based place, or 0 when 32 are listed.
    /// A light that is an AM_LightingObject is asked to prepare itself.
    int32_t addLight(AM_GuiObject* light);
    int32_t getLightCount() const { return lightCount; }
    /// [main] Null outside 0 .. count - 1.
    AM_GuiObject* getLight(int32_t index) const;
    void clearLights() { lightCount = 0; }
    /// [main] The same for primitives, at most 256.
    int32_t addPrimitive(AM_GuiObject* primitive);
    int32_t getPrimitiveCount() const { return primitiveCount; }
    AM_GuiObject* getPrimitive(int32_t index) const;
    void clearPrimitives() { primitiveCount = 0; }
    /// [main] The list sizes under the names the lighting code uses.
    int32_t getNumLights() const { return lightCount; }
    int32_t getNumPrimitives() const { return primitiveCount; }
    /// [main] Keeps the first count entries (count outside 0 .. size keeps
    /// the list as it is): a pane takes back what it listed for its children.
    void truncateLights(int32_t count);
    void truncatePrimitives(int32_t count);

    /// [main] The current fill source (a plain colour or a gradient), never null.
    const AM_Colour* getSource() const { return source; }

    /// [main] The colour the colour setters write.
    const AM_Colour& getPlainColour() const { return plainColour; }

    float getOriginX() const { return originX; }
    float getOriginY() const { return originY; }

    /// [main] Number of clips saved by pushClip (at most seven).
    int32_t getClipDepth() const { return clipDepth; }

protected:
    /// [main] Back end: points the context at surface memory it does not
    /// own (stride in pixels); the base never frees it.
    void attachPixels(PixelBGRA* memory, int32_t newWidth, int32_t newStride, int32_t newHeight);

    /// [main] Back end: forgets attached memory before the surface is destroyed.
    void detachPixels();

    /// [main] rect (drawing units) in the clip's units: moved by origin / scale.
    /// An origin or scale no pixel could be drawn with moves nothing.
    Rect toClipUnits(const Rect& rect) const;

    static constexpr int32_t CLIP_SLOTS = 8;

    AM_Font* font = nullptr;
    float fontSize = 9.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float reservedOriginX = 0.0f;
    float reservedOriginY = 0.0f;
    const AM_Colour* source = nullptr;
    const AM_Colour* tint = nullptr;
    void* currentObject = nullptr;
    AM_Colour plainColour;
    AM_Colour tintedColour;
    int32_t reservedMode = 0;
    int32_t blendMode = AM_BLEND_NORMAL;
    PixelBGRA* pixels = nullptr;
    int32_t width = 0;
    int32_t stride = 0;
    int32_t height = 0;
    /// True when pixels came from setSize and is freed by the context.
    bool ownsPixels = false;
    int32_t clipDepth = 0;
    /// Pushes beyond the last slot, not saved.
    int32_t clipOverflow = 0;
    /// Slot 0 is never written: a pop with nothing saved reads (0, 0, 0, 0).
    Rect clipSlots[CLIP_SLOTS] = {};
    Rect clip = {};
    float scale = 1.0f;
    float reservedPairA = 0.0f;
    float reservedPairB = 0.0f;
    bool reservedFlag = false;

    AM_GuiObject* lights[MAX_LIGHTS] = {};
    int32_t lightCount = 0;
    AM_GuiObject* primitives[MAX_PRIMITIVES] = {};
    int32_t primitiveCount = 0;

private:
    void freeOwnedPixels();
};
