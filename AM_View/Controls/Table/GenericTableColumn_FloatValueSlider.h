#pragma once
// GenericTableColumn_FloatValueSlider: a column that shows a row's float
// value as a bar (the modulation depth). Unipolar ranges (minimum >= 0)
// fill from the left edge; bipolar ones (minimum < 0) from the centre. A
// triangle handle marks the value when the "SliderHandle" colour is set:
// "SliderHandleNeutral" while the value is its default.
//
// Design notes:
// - Slots: graphics "backGroundImageUni", "backGroundImageBi" (drawn under
//   the bar) and colours "SliderHandleNeutral", "SliderHandle",
//   "ValueMeter", in this order.
// - Ranges come from parameters: an empty unipolar range (max <= min) draws
//   an empty bar, a bipolar range without a positive maximum draws the
//   handle centred, and positions are held to the cell.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumn.h"

class GenericTableColumn_FloatValueSlider : public AbstractTableColumn {
public:
    /// [main] interaction should be a DragFloatValueInteraction.
    GenericTableColumn_FloatValueSlider(const char* title, int32_t alignment, int32_t id,
                                        AbstractTableColumnInteraction* interaction);

    /// [main] The width row, then "valueBarHeightShrink" (0 to 20, default
    /// 5, step 0.1) and "valueBarHeightYOffset" (-10 to 10, default 0, step 0.1).
    int32_t getPropertyNames(PropertyEntry* out) override;

    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;

    /// [any] The bar position 0..1 of value in [minimum, maximum]: (value -
    /// min) / (max - min) when unipolar, value / max x 0.5 + 0.5 when
    /// bipolar; 0 for an empty unipolar range, 0.5 for a bipolar one
    /// without a positive maximum; held to 0..1.
    static float barPosition(float value, float minimum, float maximum);

    float getValueBarHeightShrink() const { return valueBarHeightShrink; }
    float getValueBarHeightYOffset() const { return valueBarHeightYOffset; }

protected:
    float valueBarHeightShrink = 0.0f;
    float valueBarHeightYOffset = 0.0f;
    int32_t backGroundImageUni = -1;
    int32_t backGroundImageBi = -1;
    int32_t sliderHandleNeutral = -1;
    int32_t sliderHandle = -1;
    int32_t valueMeter = -1;
};
