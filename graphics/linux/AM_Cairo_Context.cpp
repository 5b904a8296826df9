#include "graphics/linux/AM_Cairo_Context.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Font.h"
#include "graphics/AM_FontState.h"

#include "ObjectLibrary/AM_Logger.h"

#include <cairo.h>
#include <dlfcn.h>
#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Degrees from 12 o'clock, clockwise on the screen, as cairo's radians
// (which start at 3 o'clock and also turn clockwise with y pointing down).
double cairoAngle(float degrees)
{
    return static_cast<double>(degrees) * M_PI / 180.0 + 4.71238898038469;
}

double lineWidthOf(float width)
{
    // std::max keeps 0 for a NaN width as well.
    return std::max(0.0f, width);
}

bool isValidText(const char* text)
{
    const char* end = text + std::strlen(text);
    return utf8::find_invalid(text, end) == end;
}

// The default font's names in the font list, in the order they are tried.
constexpr const char* DEFAULT_FONTS[] = {"NotoSans-Regular", "DejaVuSans"};

// cairo and the libraries below it keep state for the life of the process
// (pixman's implementations made when it loads, fontconfig's configuration,
// cairo's font caches, which may still hold faces of ours after this code
// is unloaded). In a host that does not draw with cairo itself they were
// loaded for this module alone and would be unloaded with it, their state
// lost and anything still pointing into them dangling: they stay loaded for
// the life of the process, as in a host that uses them too.
[[maybe_unused]] const bool graphicsLibrariesKept = [] {
    for (const char* name : {"libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6"}) {
        // Only libraries already loaded are touched; the handle is kept.
        ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return true;
}();

} // namespace

AM_Cairo_Context::AM_Cairo_Context(cairo_surface_t* surface)
{
    makeCairo(surface);
    clipToWholeSurface();
    setFont(nullptr);
}

AM_Cairo_Context::~AM_Cairo_Context()
{
    if (ownSurface) {
        // The pixels are cairo's: the base must not free them.
        detachPixels();
    }
    cairo_destroy(cr);
    if (ownSurface) {
        cairo_surface_destroy(ownSurface);
    }
}

void AM_Cairo_Context::makeCairo(cairo_surface_t* surface)
{
    if (cr) {
        cairo_destroy(cr);
    }
    // cairo_create(NULL) gives cairo's error context, on which every call is a no-op.
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    clipSaves = 0;
    openLayers = 0;
    layerOverflow = 0;
    applyState();
}

void AM_Cairo_Context::applyState()
{
    applyMatrix();
    applySourceColour();
    cairo_set_font_face(cr, selectedFace);
    if (std::isfinite(fontSize)) {
        cairo_set_font_size(cr, fontSize);
    }
}

void AM_Cairo_Context::applyMatrix()
{
    // A matrix that cannot be inverted would put cr into its error state for
    // good, so an unusable origin or scale is left out.
    cairo_identity_matrix(cr);
    if (std::isfinite(originX) && std::isfinite(originY)) {
        cairo_translate(cr, originX, originY);
    }
    if (std::isfinite(scale) && scale != 0.0f) {
        cairo_scale(cr, scale, scale);
    }
}

void AM_Cairo_Context::applySourceColour()
{
    const AM_Colour::Rgba rgba = plainColour.getRGBAf();
    cairo_set_source_rgba(cr, rgba.red, rgba.green, rgba.blue, rgba.alpha);
}

bool AM_Cairo_Context::createOwnSurface(int32_t newWidth, int32_t newHeight)
{
    if (ownSurface) {
        // A second call replaces the surface rather than losing it.
        detachPixels();
        cairo_destroy(cr);
        cr = nullptr;
        cairo_surface_destroy(ownSurface);
        ownSurface = nullptr;
    }
    const bool fits = newWidth > 0 && newHeight > 0 && newWidth <= AM_MAX_SURFACE_SIDE &&
                      newHeight <= AM_MAX_SURFACE_SIDE;
    // cairo answers an impossible size with an error surface, which counts as
    // a surface here: nothing is drawn into it and the pixel buffer stays empty.
    ownSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fits ? newWidth : 0x7fffffff,
                                            fits ? newHeight : 0x7fffffff);
    makeCairo(ownSurface);
    if (cairo_surface_status(ownSurface) != CAIRO_STATUS_SUCCESS) {
        detachPixels();
        return false;
    }
    attachPixels(reinterpret_cast<PixelBGRA*>(cairo_image_surface_get_data(ownSurface)),
                 cairo_image_surface_get_width(ownSurface), cairo_image_surface_get_stride(ownSurface) / 4,
                 cairo_image_surface_get_height(ownSurface));
    clip = {0.0f, 0.0f, static_cast<float>(newWidth), static_cast<float>(newHeight)};
    return true;
}

void AM_Cairo_Context::attachSurface(cairo_surface_t* surface)
{
    makeCairo(surface);
    clipToWholeSurface();
}

void AM_Cairo_Context::clipToWholeSurface()
{
    // A new cairo context has no clip and none of the levels pushClip saved:
    // the base's rectangle and stack follow, so a later intersection narrows
    // the new surface and not the rectangle of the old one. The rectangle
    // is the surface's pixels, as createOwnSurface and setSize give it.
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    cairo_restore(cr);
    clip = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
            static_cast<float>(bottom - top)};
    clipDepth = 0;
    clipOverflow = 0;
}

bool AM_Cairo_Context::canDraw()
{
    return true;
}

void AM_Cairo_Context::beginLayer()
{
    if (openLayers == MAX_LAYERS) {
        ++layerOverflow;
        return;
    }
    layerFloors[openLayers++] = clipSaves;
    cairo_reset_clip(cr);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
}

void AM_Cairo_Context::endLayer()
{
    if (layerOverflow > 0) {
        --layerOverflow;
        return;
    }
    if (openLayers == 0) {
        return;
    }
    // Clip levels saved inside the layer and never popped are given back
    // first: the group's own state lies below them.
    const int32_t floor = layerFloors[--openLayers];
    for (; clipSaves > floor; --clipSaves) {
        cairo_restore(cr);
    }
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_set_source(cr, group);
    cairo_paint(cr);
    cairo_pattern_destroy(group);
    applyState();
    cairo_surface_flush(cairo_get_target(cr));
}

bool AM_Cairo_Context::setSize(int32_t newWidth, int32_t newHeight)
{
    if (!ownSurface || newWidth <= 0 || newHeight <= 0 || newWidth > AM_MAX_SURFACE_SIDE ||
        newHeight > AM_MAX_SURFACE_SIDE) {
        return false;
    }
    return createOwnSurface(newWidth, newHeight);
}

void AM_Cairo_Context::setOrigin(float x, float y)
{
    AM_Context::setOrigin(x, y);
    applyMatrix();
}

void AM_Cairo_Context::setScale(float newScale)
{
    AM_Context::setScale(newScale);
    // Called by the base's constructor before cr exists.
    if (cr) {
        applyMatrix();
    }
}

void AM_Cairo_Context::setColourRGBA(float red, float green, float blue, float alpha)
{
    AM_Context::setColourRGBA(red, green, blue, alpha);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
}

void AM_Cairo_Context::beginPixelWork()
{
    cairo_surface_flush(ownSurface);
}

void AM_Cairo_Context::endPixelWork()
{
    cairo_surface_mark_dirty(ownSurface);
}

void AM_Cairo_Context::beginPixelAccess()
{
    if (ownSurface && pixels) {
        beginPixelWork();
    }
}

void AM_Cairo_Context::endPixelAccess()
{
    if (ownSurface && pixels) {
        endPixelWork();
    }
}

template <class Work>
void AM_Cairo_Context::onPixels(Work&& work)
{
    if (!ownSurface || !pixels) {
        return;
    }
    beginPixelWork();
    work();
    endPixelWork();
}

void AM_Cairo_Context::addPolygonPath(const Point* points, int32_t count)
{
    cairo_new_path(cr);
    bool startRun = true;
    for (int32_t i = 0; i < count; ++i) {
        if (isRunMarker(points[i])) {
            if (!startRun) {
                cairo_close_path(cr);
            }
            startRun = true;
            continue;
        }
        if (startRun) {
            cairo_move_to(cr, points[i].x, points[i].y);
            startRun = false;
        } else {
            cairo_line_to(cr, points[i].x, points[i].y);
        }
    }
    if (!startRun) {
        cairo_close_path(cr);
    }
}

void AM_Cairo_Context::fillPolygonWith(const Point* points, int32_t count, const AM_Colour* colour)
{
    if (!points || count < 2) {
        return;
    }
    if (ownSurface) {
        onPixels([&] { AM_Context::fillPolygonWith(points, count, colour); });
        return;
    }
    if (!colour) {
        return;
    }
    addPolygonPath(points, count);
    float xMin = points[0].x;
    float yMin = points[0].y;
    float yMax = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        if (isRunMarker(points[i])) {
            continue;
        }
        xMin = std::min(xMin, points[i].x);
        yMin = std::min(yMin, points[i].y);
        yMax = std::max(yMax, points[i].y);
    }
    // Vertical, over the polygon's height; stops outside 0..1 are clamped
    // by cairo, and stops of one offset keep their order.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(xMin, yMin, xMin, yMax);
    const int32_t elements = colour->getNumElements();
    for (int32_t i = 0; i < elements; ++i) {
        const AM_Colour* element = colour->getElement(i);
        if (!element) {
            break;
        }
        const AM_Colour::Rgba rgba = element->getRGBAf();
        cairo_pattern_add_color_stop_rgba(gradient, element->getLocation(), rgba.red, rgba.green, rgba.blue,
                                          rgba.alpha);
    }
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // The plain colour is cairo's source again, as for every other fill.
    applySourceColour();
}

void AM_Cairo_Context::strokePolylineWith(const Point* points, int32_t count, bool closed, const AM_Colour* colour,
                                          float width)
{
    // The colour strokes this line only: cairo's source is the plain colour
    // again afterwards. (This drew nothing on a window's context and stroked
    // in the previous source on an own surface: swapping the software
    // renderer's source does not reach cairo.)
    if (colour) {
        const AM_Colour::Rgba rgba = colour->getRGBAf();
        cairo_set_source_rgba(cr, rgba.red, rgba.green, rgba.blue, rgba.alpha);
    }
    strokePolyline(points, count, closed, width);
    if (colour) {
        applySourceColour();
    }
}

void AM_Cairo_Context::strokePolyline(const Point* points, int32_t count, bool closed, float width)
{
    if (!points || count < 2) {
        return;
    }
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (int32_t i = 1; i < count; ++i) {
        cairo_line_to(cr, points[i].x, points[i].y);
    }
    if (closed) {
        cairo_close_path(cr);
    }
    cairo_set_line_width(cr, lineWidthOf(width));
    cairo_stroke(cr);
}

void AM_Cairo_Context::fillPolygon(const Point* points, int32_t count, PathShader* shader)
{
    if (!points || count < 2) {
        return;
    }
    if (ownSurface) {
        onPixels([&] { AM_Context::fillPolygon(points, count, shader); });
        return;
    }
    if (source && source->isGradient()) {
        fillPolygonWith(points, count, source);
        return;
    }
    addPolygonPath(points, count);
    cairo_fill(cr);
}

void AM_Cairo_Context::drawLine(Point a, Point b, float width)
{
    cairo_new_path(cr);
    cairo_set_line_width(cr, lineWidthOf(width));
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_stroke(cr);
}

void AM_Cairo_Context::strokeRect(const Rect& rect, float width)
{
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_set_line_width(cr, lineWidthOf(width));
    cairo_stroke(cr);
}

void AM_Cairo_Context::fillRect(const Rect& rect)
{
    if (source && source->isGradient()) {
        const Point corners[4] = {{rect.x, rect.y},
                                  {rect.x, rect.y + rect.height},
                                  {rect.x + rect.width, rect.y + rect.height},
                                  {rect.x + rect.width, rect.y}};
        fillPolygonWith(corners, 4, source);
        return;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void AM_Cairo_Context::strokeArc(Point centre, bool swapped, float radius, float angleA, float angleB, float width)
{
    const double from = static_cast<float>(cairoAngle(angleA));
    const double to = static_cast<float>(cairoAngle(angleB));
    cairo_new_path(cr);
    if (swapped) {
        cairo_arc(cr, centre.x, centre.y, radius, from, to);
    } else {
        cairo_arc(cr, centre.x, centre.y, radius, to, from);
    }
    cairo_set_line_width(cr, lineWidthOf(width));
    cairo_stroke(cr);
}

void AM_Cairo_Context::fillRingSegment(Point centre, float innerRadius, float outerRadius, float startDegrees,
                                       float endDegrees)
{
    const double from = static_cast<float>(cairoAngle(startDegrees));
    const double to = static_cast<float>(cairoAngle(endDegrees));
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, outerRadius, from, to);
    cairo_arc_negative(cr, centre.x, centre.y, innerRadius, to, from);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void AM_Cairo_Context::strokeCircle(Point centre, float radius, float width)
{
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0.0, 2.0 * M_PI);
    cairo_set_line_width(cr, lineWidthOf(width));
    cairo_stroke(cr);
}

void AM_Cairo_Context::selectFace(cairo_font_face_t* face)
{
    selectedFace = face;
    cairo_set_font_face(cr, face);
}

void AM_Cairo_Context::setFont(AM_Font* newFont)
{
    font = newFont;
    if (!newFont) {
        for (const char* name : DEFAULT_FONTS) {
            if (AM_Font* fallback = AM_Font::findFont(name)) {
                setFont(fallback);
                return;
            }
        }
        selectFace(nullptr);
        return;
    }
    if (cairo_font_face_t* face = newFont->getCairoFace()) {
        selectFace(face);
        return;
    }
    // Null for an empty path, without FreeType, or for a file FreeType
    // cannot open: cairo's face stays, and the next selection tries again.
    cairo_font_face_t* face = AM_FontState::shared().cairoFaceForFile(newFont->getPath());
    if (!face) {
        return;
    }
    newFont->setCairoFace(face);
    selectFace(face);
}

void AM_Cairo_Context::setFontSize(float size)
{
    AM_Context::setFontSize(size);
    // NaN would put cr into its error state for good.
    if (std::isfinite(size)) {
        cairo_set_font_size(cr, size);
    }
}

float AM_Cairo_Context::measureTextPixels(const char* text)
{
    if (!text || !*text) {
        return 0.0f;
    }
    if (!isValidText(text)) {
        return 1.0f;
    }
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text, &extents);
    return static_cast<float>(extents.width) * scale;
}

void AM_Cairo_Context::drawText(const char* text, const Rect& box, int32_t align, bool centreVertically)
{
    drawTextInRect(text, box, align, centreVertically);
}

void AM_Cairo_Context::drawTextInRect(const char* text, const Rect& box, int32_t align, bool centreVertically)
{
    if (!text || !*text || !isValidText(text)) {
        return;
    }
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text, &extents);
    double x = box.x;
    if (align == 1) {
        x = box.x + box.width * 0.5 - (extents.width * 0.5 + extents.x_bearing);
    } else if (align != 0) {
        x = box.x + box.width - extents.x_advance;
    }
    const double y = centreVertically ? box.y + (box.height + fontSize) * 0.5 : box.y + fontSize;
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

void AM_Cairo_Context::clipCairoTo(const Rect& clipUnits)
{
    // In device pixels, as the software renderer compares the clip: the
    // clip's units times the scale. Edges are held inside cairo's fixed-point
    // range (a wrapped edge would clip the wrong pixels); a NaN edge clips
    // everything away.
    const auto device = [this](double v) { return std::clamp(v * static_cast<double>(scale), -4.0e6, 4.0e6); };
    const double left = device(clipUnits.x);
    const double top = device(clipUnits.y);
    const double right = device(static_cast<double>(clipUnits.x) + clipUnits.width);
    const double bottom = device(static_cast<double>(clipUnits.y) + clipUnits.height);
    const bool usable = !std::isnan(left) && !std::isnan(top) && !std::isnan(right) && !std::isnan(bottom);
    // A path left over from other drawing must not widen the clip.
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (usable) {
        cairo_rectangle(cr, left, top, right - left, bottom - top);
    } else {
        cairo_rectangle(cr, 0.0, 0.0, 0.0, 0.0);
    }
    cairo_restore(cr);
    cairo_clip(cr);
}

void AM_Cairo_Context::setClipRect(const Rect& rect)
{
    AM_Context::setClipRect(rect);
    cairo_reset_clip(cr);
    clipCairoTo(clip);
}

void AM_Cairo_Context::intersectClipRect(const Rect& rect)
{
    AM_Context::intersectClipRect(rect);
    clipCairoTo(toClipUnits(rect));
}

void AM_Cairo_Context::pushClip()
{
    // The base saves the level only below its last slot; cairo saves exactly then.
    if (clipDepth + 1 < CLIP_SLOTS) {
        cairo_save(cr);
        ++clipSaves;
    }
    AM_Context::pushClip();
}

void AM_Cairo_Context::popClip()
{
    const bool restoresLevel = clipOverflow == 0 && clipDepth > 0;
    const int32_t floor = openLayers > 0 ? layerFloors[openLayers - 1] : 0;
    AM_Context::popClip();
    if (restoresLevel && clipSaves > floor) {
        cairo_restore(cr);
        --clipSaves;
        // The restore took back the matrix, source and font of the push.
        applyState();
    }
}

void AM_Cairo_Context::paintInto(AM_Context& target, const Rect& destination, int32_t mode)
{
    auto* cairoTarget = dynamic_cast<AM_Cairo_Context*>(&target);
    if (!cairoTarget) {
        AM_Context::paintInto(target, destination, mode);
        return;
    }
    if (!ownSurface || !pixels) {
        return;
    }
    // An empty or unusable rectangle has no matrix cairo could invert.
    if (!(destination.width > 0.0f) || !(destination.height > 0.0f) || !std::isfinite(destination.x) ||
        !std::isfinite(destination.y) || !std::isfinite(destination.width) || !std::isfinite(destination.height)) {
        return;
    }
    cairo_surface_flush(ownSurface);
    cairo_t* into = cairoTarget->getCairo();
    cairo_save(into);
    cairo_new_path(into);
    cairo_rectangle(into, destination.x, destination.y, destination.width, destination.height);
    cairo_clip(into);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(ownSurface);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        cairo_restore(into);
        logMessage("painOffScreen(): could not create cairo pattern");
        return;
    }
    // Target user space to own pixels: the picture stretched onto the rectangle.
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, static_cast<double>(width) / destination.width,
                            static_cast<double>(height) / destination.height);
    cairo_matrix_translate(&matrix, -destination.x, -destination.y);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(into, pattern);
    cairo_pattern_destroy(pattern);
    cairo_paint(into);
    cairo_restore(into);
}

void AM_Cairo_Context::clear()
{
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

void AM_Cairo_Context::fade(float factor)
{
    // Below 1/255 the base calls clear, which is cairo's paint here.
    onPixels([&] { AM_Context::fade(factor); });
}

void AM_Cairo_Context::applyMask(const AM_Context& mask, bool inverted, float opacity)
{
    onPixels([&] { AM_Context::applyMask(mask, inverted, opacity); });
}

void AM_Cairo_Context::copyMask(const AM_Context& sourceContext)
{
    onPixels([&] { AM_Context::copyMask(sourceContext); });
}

void AM_Cairo_Context::convertToGrey()
{
    onPixels([&] { AM_Context::convertToGrey(); });
}

void AM_Cairo_Context::greyToAlpha()
{
    onPixels([&] { AM_Context::greyToAlpha(); });
}

void AM_Cairo_Context::blurExponential(float amount, float direction)
{
    onPixels([&] { AM_Context::blurExponential(amount, direction); });
}

void AM_Cairo_Context::smearGraded(float leftStart, float rightStart, float topStart, float bottomStart,
                                   float leftEnd, float rightEnd, float topEnd, float bottomEnd)
{
    onPixels([&] {
        AM_Context::smearGraded(leftStart, rightStart, topStart, bottomStart, leftEnd, rightEnd, topEnd, bottomEnd);
    });
}

void AM_Cairo_Context::smear(float left, float right, float down, float up)
{
    onPixels([&] { AM_Context::smear(left, right, down, up); });
}

void AM_Cairo_Context::adjustBrightnessContrast(float brightness, float contrast)
{
    onPixels([&] { AM_Context::adjustBrightnessContrast(brightness, contrast); });
}

void AM_Cairo_Context::applyGamma(float gamma)
{
    onPixels([&] { AM_Context::applyGamma(gamma); });
}

void AM_Cairo_Context::gaussianBlur(float radius)
{
    onPixels([&] { AM_Context::gaussianBlur(radius); });
}

void AM_Cairo_Context::highPass(float amount)
{
    onPixels([&] { AM_Context::highPass(amount); });
}

void AM_Cairo_Context::addSeededNoise(float amount, float seed)
{
    onPixels([&] { AM_Context::addSeededNoise(amount, seed); });
}

void AM_Cairo_Context::addNoise(float amount)
{
    onPixels([&] { AM_Context::addNoise(amount); });
}

void AM_Cairo_Context::colourise(float hueDegrees, float saturation)
{
    onPixels([&] { AM_Context::colourise(hueDegrees, saturation); });
}

void AM_Cairo_Context::adjustHSV(float hueShift, float saturationShift, float valueShift)
{
    onPixels([&] { AM_Context::adjustHSV(hueShift, saturationShift, valueShift); });
}
