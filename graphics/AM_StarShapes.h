#pragma once
// Polygon shapes: the star (a regular polygon with rounded corners whose
// edges bow inwards, turning with the value; 0 degrees points right here)
// and the hexagonal rectangle (flat top and bottom, 60-degree sides, cut by
// the rect's sides when it is wider than them).
// Threads: the editor (host main) thread.

#include "graphics/AM_ShapeGraphic.h"

/// Room the star outline needs: at most 20 points per corner.
inline constexpr int32_t AM_STAR_POINTS = 600;
/// Corners the outline room holds (600 / 20); the numEdges row allows 3..23.
inline constexpr int32_t AM_STAR_MAX_CORNERS = AM_STAR_POINTS / 20;

/// [any] The star outline into out (room for AM_STAR_POINTS): n corners on
/// a circle of radius radius around (cx, cy), corner arcs of cornerRadius,
/// edges bowed by bow (1 straight), turned by rotation radians. 0 points for
/// n <= 0 or n above AM_STAR_MAX_CORNERS.
int32_t buildStarOutline(Point* out, int32_t n, float cx, float cy, float radius, float cornerRadius, float bow,
                         float rotation);

class AM_ShapeStar : public AM_Shape {
public:
    /// [main] "Star Shape <instance>", a pentagon: no rotation, no rounding,
    /// no bow, no outline width.
    AM_ShapeStar(AM_ViewManBase* viewMan, int32_t skinIndex);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "star shape"; }
    int32_t getNumColourSlots() const override { return 2; }
    /// [main] No rows: the star writes its own keys.
    int32_t getPropertyNames(PropertyEntry* out) override;
    int32_t getNumPropertyRows() override { return 6; }
    const char* getPropertyRowName(int32_t row) override;
    void adjustPropertyRow(int32_t row, float delta) override;
    /// [main] 0 when numEdges exceeds maxPoints or the outline does not fit.
    int32_t getOutline(Point* out, const Rect* rect, int32_t maxPoints, float value) override;

    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    float numEdges = 5.0f;
    float cornerRadius = 0.0f;
    float edgeBow = 0.0f;
    float outlineWidth = 0.0f;

protected:
    void writeOwnScript(std::FILE* file) override;
    bool readOwnProperty(const char* key, int32_t id, const float* number) override;

private:
    int32_t buildOutline(Point* out, const Rect& rect, float value) const;
};

class AM_ShapeHexaRect : public AM_TableShape {
public:
    /// [main] hexOut 0.
    AM_ShapeHexaRect(AM_ViewManBase* viewMan, int32_t skinIndex);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "hexarect"; }
    int32_t getNumColourSlots() const override { return 1; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] 7 or 9 points (the last repeats the first), clockwise; returns
    /// 6 or 8; 0 when maxPoints is below 9.
    int32_t getOutline(Point* out, const Rect* rect, int32_t maxPoints, float value) override;

    /// Percent of the width by which top and bottom are inset at each end (0..50).
    float hexOut = 0.0f;

protected:
    const char* rowNameOf(int32_t row) const override;
};
