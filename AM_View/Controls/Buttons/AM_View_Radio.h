#pragma once
// AM_View_Radio ("Radio/Buttongroup", 30 x 100): the bits of up to eight
// integer parameters as a column of rows. Each bound port adds one row per
// set bit of its parameter's maximum (a bit mask), labelled "On" or "Off"
// after the bit in the value; port 0's rows come first. A click toggles the
// clicked row's bit. The packed bits of all ports also choose the frame of
// the foreground graphic.
//
// Design notes:
// - At most MAX_ROWS (31) rows are packed: rows beyond are neither drawn
//   nor toggled, and a control that has more logs it once. The packing is
//   64-bit, so no shift reaches the width of its operand.
// - Hit rows are h / (rows + 0.5) high while drawn rows are h / rows: the
//   lowest half row takes no click.
// - A negative maximum counts as bit 0 only.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_View_Radio : public AM_ViewControl {
public:
    static constexpr int32_t PORT_COUNT = 8;
    static constexpr int32_t MAX_ROWS = 31;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_TEXT = 2;
    static constexpr int32_t COLOUR_BACKGROUND_HILITE = 3;
    static constexpr int32_t COLOUR_TEXT_HILITE = 4;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_FOREGROUND = 1;

    /// [main] "Radio/Buttongroup <id>", ports "Radio 1" to "Radio 8".
    AM_View_Radio(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Radio/Buttongroup".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Radio/Buttongroup"; }
    /// [main] A context click opens the ports' lock and MIDI entries (the
    /// menu's answer); a click on a row toggles its bit (false).
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] The press again.
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] Background graphic, foreground at the packed frame, row fills,
    /// border with row lines, "On"/"Off" texts.
    void draw(AM_Context& context) override;

    /// [any] The 1 bits of a mask; a negative mask counts bit 0 only.
    static int32_t countSetBits(int64_t mask);
    /// [main] The rows of the bound ports (at most MAX_ROWS) and their
    /// packed value bits.
    int32_t countRows();
    uint64_t packedValue();
    int32_t getRowCount() const { return rowCount; }

    int32_t textAlignment = 1;
    int32_t textVCentre = 1;
    float textSize = 9.0f;
    float textYOffset = -2.0f;

private:
    /// The port's maximum as a mask: its low 32 bits, or bit 0 when negative.
    uint32_t maskOf(int32_t port);
    void logTooManyRows(int64_t rows);

    int32_t rowCount = 0;
    bool tooManyLogged = false;
};
