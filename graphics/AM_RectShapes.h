#pragma once
// Rectangle shapes with rounded corners: the plain rounded rectangle (fill
// and outline), the lollipop rectangle (fill, outline and a soft drop
// shadow; it ignores the colour arguments, the value and the alpha) and the
// captioned rectangle (body, caption band along the top and a two-tone bevel
// outline). border is in units of 25 pixels, radius in units of 100; both
// are limited to half the rectangle's sides when drawn.
// Threads: the editor (host main) thread.

#include "graphics/AM_ShapeGraphic.h"

/// Points computeCirclePoints can write (4 corners of at most 63 points);
/// callers pass room for 256.
inline constexpr int32_t AM_CIRCLE_POINTS_MAX = 252;

/// [any] The outline of rect with corners of radius radius into out (room
/// for AM_CIRCLE_POINTS_MAX): below radius 2 (or NaN) its four corners
/// (x, y), (x, y + h), (x + w, y + h), (x + w, y); else 4n points, n the
/// integer part of radius limited to 2..63, clockwise on screen from the
/// left edge of the upper left corner. The radius is not limited to the rect.
int32_t computeCirclePoints(Point* out, const Rect* rect, float radius);

/// Border and corner radius of the three kinds, shared.
class AM_RectShape : public AM_Shape {
public:
    AM_RectShape(AM_ViewManBase* viewMan, int32_t skinIndex, const char* label);
    int32_t getNumPropertyRows() override { return 2; }
    const char* getPropertyRowName(int32_t row) override;
    void adjustPropertyRow(int32_t row, float delta) override;

    float border = 0.1f;
    float radius = 0.1f;

protected:
    /// [main] The border width b and corner radius r in pixels for a w x h rect.
    void limitBorderAndRadius(float w, float h, float& borderPixels, float& radiusPixels) const;
    /// [main] Posts "RRParam" "<row>: <value>" and announces the shape.
    void reportRow(int32_t row, const float* field);
    void writeOwnScript(std::FILE* file) override;
    bool readOwnProperty(const char* key, int32_t id, const float* number) override;
};

class AM_RoundRect : public AM_RectShape {
public:
    /// [main] "Rounded Rect <instance>", border 0.1, radius 0.1.
    AM_RoundRect(AM_ViewManBase* viewMan, int32_t skinIndex);
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "rounded rect"; }
    int32_t getNumColourSlots() const override { return 2; }
};

class AM_LolliRect : public AM_RectShape {
public:
    /// [main] "Lolli Rect <instance>", border 0.1, radius 0.1, no shadow, shadow alpha 1.
    AM_LolliRect(AM_ViewManBase* viewMan, int32_t skinIndex);
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "lolli rect"; }
    int32_t getNumColourSlots() const override { return 4; }
    int32_t getNumPropertyRows() override { return 4; }
    const char* getPropertyRowName(int32_t row) override;
    void adjustPropertyRow(int32_t row, float delta) override;

    float shadowSize = 0.0f;
    float shadowAlpha = 1.0f;

protected:
    void writeOwnScript(std::FILE* file) override;
    bool readOwnProperty(const char* key, int32_t id, const float* number) override;
};

class AM_CaptionRect : public AM_RectShape {
public:
    /// [main] "Captioned Rect <instance>", border 0.1, radius 0.1, caption 12.
    AM_CaptionRect(AM_ViewManBase* viewMan, int32_t skinIndex);
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "captioned rect"; }
    int32_t getNumColourSlots() const override { return 4; }
    int32_t getNumPropertyRows() override { return 3; }
    const char* getPropertyRowName(int32_t row) override;
    void adjustPropertyRow(int32_t row, float delta) override;

    /// Height of the caption band in pixels (5..100).
    float caption = 12.0f;

protected:
    void writeOwnScript(std::FILE* file) override;
    bool readOwnProperty(const char* key, int32_t id, const float* number) override;
};
