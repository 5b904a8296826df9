#pragma once
// Dial shapes: faces of rotary controls that follow the control's value.
// Angles are degrees, 0 pointing up (smaller y), positive clockwise on
// screen: a point at angle a and radius r around (cx, cy) lies at
// (cx + r sin a, cy - r cos a).
//
// - AM_ShapeCirc: a ring segment whose start, extent, radii and colour are
//   interpolated between the min (value 0) and max (value 1) fields, with an
//   optional pointer line (slot 3); slots 0, 1, 2 colour values 0, 0.5, 1.
// - AM_ShapeRotateTri: an arrow turning from minAngle to maxAngle.
// - AM_ShapeTickRing: a scale of ticks or dots coloured along slot 0's
//   gradient; at most 100 ticks with 10 divisions between two.
// Threads: the editor (host main) thread.

#include "graphics/AM_ShapeGraphic.h"

class AM_ShapeCirc : public AM_Shape {
public:
    /// [main] Named "Circ <instance>", slots 0..8 from "defaultCirc1".."9".
    AM_ShapeCirc(AM_ViewManBase* viewMan, int32_t skinIndex);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "circ"; }
    int32_t getNumColourSlots() const override { return 9; }
    int32_t getNumPropertyRows() override { return 8; }
    const char* getPropertyRowName(int32_t row) override;
    void adjustPropertyRow(int32_t row, float delta) override;

    float minAngleStart = -135.0f;
    float minAngleArc = 1.0f;
    float minRadiusInner = 0.4f;
    float minRadiusOuter = 0.4f;
    float maxAngleStart = -135.0f;
    float maxAngleArc = 270.0f;
    float maxRadiusInner = 0.45f;
    float maxRadiusOuter = 0.45f;
    float centreX = 0.5f;
    float centreY = 0.5f;

protected:
    void writeOwnScript(std::FILE* file) override;
    bool readOwnProperty(const char* key, int32_t id, const float* number) override;
};

class AM_ShapeRotateTri : public AM_TableShape {
public:
    /// [main] minAngle -150, maxAngle 150, radii 50 and 70, arrowAngle 60.
    AM_ShapeRotateTri(AM_ViewManBase* viewMan, int32_t skinIndex);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "rotate tri"; }
    int32_t getNumColourSlots() const override { return 1; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Three points (base corner, tip, base corner) and a fourth
    /// repeating the third; 0 when maxPoints is below 4.
    int32_t getOutline(Point* out, const Rect* rect, int32_t maxPoints, float value) override;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float arrowAngle = 60.0f;

protected:
    const char* rowNameOf(int32_t row) const override;
    float rowStartOf(int32_t row) const override;
};

class AM_ShapeTickRing : public AM_TableShape {
public:
    /// [main] -150..150, 5 ticks, no divisions, radii 50 and 70, tick width 2.
    AM_ShapeTickRing(AM_ViewManBase* viewMan, int32_t skinIndex);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    const char* getTypeName() const override { return "tick ring"; }
    int32_t getNumColourSlots() const override { return 1; }
    int32_t getPropertyNames(PropertyEntry* out) override;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float numTicks = 5.0f;
    float numDivs = 0.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float tickWidth = 2.0f;
    float divWidth = 1.0f;
    float divLen = 0.0f;
    float shape = 0.0f;

protected:
    const char* rowNameOf(int32_t row) const override;
    float rowStartOf(int32_t row) const override;
};
