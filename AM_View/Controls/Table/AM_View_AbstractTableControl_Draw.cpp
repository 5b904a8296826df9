// The table control base: drawing of the header, the rows with their
// numbers, the cells, the scroll bar and the toolbar.

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cstdio>

// Draws the table from top to bottom: header texts, rows, scroll bar and toolbar. A draw first
// fills resolvedColours, and the row, cell and scroll bar code then reads its colours from there,
// so that step must come before the others. Rows pass from drawRows through drawRow to the
// columns' drawCell, with drawCellText and drawButtonCell as the shared cell painters. The scroll
// bar values are member fields that are recomputed from the current rows, both while drawing and
// when the thumb's position is asked for.
const AM_Colour* AM_View_AbstractTableControl::getResolvedColour(int32_t slot) const
{
    return slot >= 0 && slot < TABLE_COLOUR_COUNT ? resolvedColours[slot] : nullptr;
}

// A slot's own colour wins over its fallback. BACKGROUND, BACKGROUND_INACTIVE and the two scroll
// bar slots have no fallback and may stay null, which the drawing code handles, for example by
// leaving a cell unfilled. Without a view manager the named fallbacks are null too.
void AM_View_AbstractTableControl::resolveColours()
{
    auto named = [this](const char* colourName) -> const AM_Colour* {
        return viewMan ? viewMan->findColour(colourName) : nullptr;
    };
    auto slotOr = [this](int32_t slot, const AM_Colour* fallback) -> const AM_Colour* {
        const AM_Colour* own = getColour(slot);
        return own ? own : fallback;
    };
    const AM_Colour** r = resolvedColours;
    r[BACKGROUND] = getColour(BACKGROUND);
    r[BORDER] = slotOr(BORDER, named("black"));
    r[TEXT] = slotOr(TEXT, named("white"));
    r[BACKGROUND_INACTIVE] = getColour(BACKGROUND_INACTIVE);
    r[BORDER_INACTIVE] = slotOr(BORDER_INACTIVE, named("black"));
    r[TEXT_INACTIVE] = slotOr(TEXT_INACTIVE, named("white"));
    r[TEXT_HIGHLIGHT] = slotOr(TEXT_HIGHLIGHT, named("red"));
    r[SCROLLBAR_BG] = getColour(SCROLLBAR_BG);
    r[SCROLLBAR_HANDLE] = getColour(SCROLLBAR_HANDLE);
    // From here on, fallbacks read entries of r filled above, so these lines must stay below
    // BORDER, BACKGROUND, TEXT and BACKGROUND_INACTIVE; moved up, they would pick up pointers from
    // the previous draw.
    r[HEADER_TEXT_COLOUR] = slotOr(HEADER_TEXT_COLOUR, r[BORDER]);
    r[CURRENT_ROW_BG] = slotOr(CURRENT_ROW_BG, r[BACKGROUND] ? r[BACKGROUND] : named("blue"));
    r[CURRENT_ROW_TEXT] = slotOr(CURRENT_ROW_TEXT, r[TEXT]);
    r[TOOLBAR_INACTIVE_BG] = slotOr(TOOLBAR_INACTIVE_BG, r[BACKGROUND_INACTIVE]);
    coloursResolved = true;
}

void AM_View_AbstractTableControl::draw(AM_Context& context)
{
    resolveColours();
    if (AM_ViewControl* pane = getDeleteAllPane(); pane && pane->isShown(true)) {
        // Drawing only raises this flag; a hidden or absent pane leaves it as it was.
        deleteAllPaneShown = true;
    }
    context.setFont(font);
    context.setFontSize(fontSize);
    // In edit mode the layout is redone on each draw, before anything is placed by it.
    if (state & STATE_EDIT) {
        layoutColumns();
    }
    // A header font size of 0 or less leaves the header texts out.
    if (headerFontSize > 0.0f) {
        context.pushClip();
        context.setColour(resolvedColours[HEADER_TEXT_COLOUR]);
        const float savedSize = context.getFontSize();
        context.setFontSize(headerFontSize);
        for (const auto& column : columns) {
            // The local string keeps the text alive while drawText reads its c_str.
            const std::string header = column->getHeaderText();
            context.drawText(header.c_str(),
                             Rect{bounds[0] + column->getX(), bounds[1] + 1.0f, column->getWidth(), rowHeight},
                             column->getAlignment(), true);
        }
        context.setFontSize(savedSize);
        context.popClip();
    }
    const int32_t last = maxFirstRow();
    // The row count can shrink between draws, so firstRow is brought back into range before the
    // rows and the thumb use it. A negative value also goes to the last allowed row, not to 0.
    if (firstRow < 0 || firstRow > last) {
        firstRow = last;
    }
    drawRows(context);
    // Later tables of a chain stop here, so the toolbar is drawn by the head alone. A head with a
    // slave skips just the scroll bar.
    if (masterTable) {
        return;
    }
    if (!slaveTable) {
        const float w = widthScrollbar;
        const float sx = bounds[0] + scrollbarX;
        const float top = bounds[1] + headerOffsetY;
        const AM_Colour* border = resolvedColours[BORDER];

        context.setColour(border);
        const Rect up{sx + 0.5f, top + 0.5f, w - 1.0f, w - 1.0f};
        context.strokeRect(up, 1.0f);
        if (AM_Graphic* arrow = getGraphic(SCROLL_UP)) {
            arrow->draw(context, up, 0.0f);
        }

        computeThumb();
        const Rect track{sx + 1.0f, bounds[1] + trackTop + 1.0f, w - 2.0f, trackLength - 2.0f};
        if (resolvedColours[SCROLLBAR_BG]) {
            context.setColour(resolvedColours[SCROLLBAR_BG]);
            context.fillRect(track);
        }
        context.setColour(border);
        context.strokeRect(track, 1.0f);
        const float inset = 0.15f * w;
        const Rect thumb{track.x + inset + 0.5f, thumbTop + 0.5f, track.width - 2.0f * inset - 1.0f,
                         thumbLength - 1.0f};
        // An empty handle slot fills the thumb with the frame colour.
        context.setColour(resolvedColours[SCROLLBAR_HANDLE] ? resolvedColours[SCROLLBAR_HANDLE] : border);
        context.fillRect(thumb);

        context.setColour(border);
        const Rect down{sx + 0.5f, top + bodyHeight - w + 0.5f, w - 1.0f, w - 1.0f};
        context.strokeRect(down, 1.0f);
        if (AM_Graphic* arrow = getGraphic(SCROLL_DOWN)) {
            arrow->draw(context, down, 0.0f);
        }
    }
    for (const auto& button : toolbarButtons) {
        button->draw(context, 0);
    }
}

// The results have different origins: trackTop counts from the control's top, downBoxTop from the
// rows' top, and thumbTop is absolute. Example with w 10, headerOffsetY 10 and bodyHeight 224:
// trackTop is 22, trackLength 200 and area 195. With 30 rows, 15 shown, the thumb is 97.5 long and
// rowStep is 97.5 / 15 = 6.5, so firstRow 15 puts the thumb exactly at the end of its area.
void AM_View_AbstractTableControl::computeThumb()
{
    const float w = widthScrollbar;
    trackTop = 1.2f * w + headerOffsetY;
    trackLength = bodyHeight - 2.4f * w;
    downBoxTop = bodyHeight - w;
    // The sum is made in 64 bits so that adding the new-row line cannot overflow.
    const int64_t rows = static_cast<int64_t>(getNumRows()) + (newRowShown ? 1 : 0);
    const float area = trackLength - 2.0f - 0.3f * w;
    const float areaTop = bounds[1] + trackTop + 1.0f + 0.15f * w;
    if (rows > maxDisplayedRows) {
        const float proportional = static_cast<float>(maxDisplayedRows) * area / static_cast<float>(rows);
        // The thumb is at least two bar widths long, but never longer than its area. With 1000
        // rows in the example above, the proportional 2.9 becomes 20.
        thumbLength = std::min(std::max(proportional, 2.0f * w), area);
        // The thumb that fills its track has no steps: a drag then moves nothing.
        const float free = area - thumbLength;
        rowStep = free > 0.0f ? free / static_cast<float>(rows - maxDisplayedRows) : 0.0f;
        thumbTop = areaTop + rowStep * static_cast<float>(firstRow + getChainOffset());
    } else {
        thumbLength = area;
        rowStep = 0.0f;
        thumbTop = areaTop;
    }
}

// Recomputing makes the result follow a firstRow changed since the last draw; it also refreshes
// the track fields and rowStep.
float AM_View_AbstractTableControl::thumbPosition()
{
    computeThumb();
    return thumbTop;
}

void AM_View_AbstractTableControl::drawRows(AM_Context& context)
{
    const int32_t count = getNumDisplayedRows();
    context.setFontSize(fontSize);
    const int32_t offset = getChainOffset();
    const int32_t rows = getNumRows();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t absRow = firstRow + offset + i;
        int32_t style = absRow == currentAbsRow ? ROW_CURRENT : ROW_NORMAL;
        // The new-row line has the index just past the data, and its style wins over the
        // current-row style. With 20 rows, firstRow 6 and 15 lines shown, the last line is row 20
        // and is drawn as ROW_NEW.
        if (absRow == rows && newRowShown) {
            style = ROW_NEW;
        }
        drawRow(context, absRow, style, static_cast<float>(i) * rowPitch + headerOffsetY);
    }
}

void AM_View_AbstractTableControl::drawRow(AM_Context& context, int32_t absRow, int32_t style, float y)
{
    const AM_Colour* border = resolvedColours[BORDER];
    const AM_Colour* text = resolvedColours[TEXT];
    const AM_Colour* background = resolvedColours[BACKGROUND];
    if (style == ROW_NEW) {
        border = resolvedColours[BORDER_INACTIVE];
        text = resolvedColours[TEXT_INACTIVE];
        background = resolvedColours[BACKGROUND_INACTIVE];
    } else if (style == ROW_CURRENT) {
        // The current row changes text and background but keeps the normal border.
        text = resolvedColours[CURRENT_ROW_TEXT];
        background = resolvedColours[CURRENT_ROW_BG];
    }
    char number[16];
    // Rows count from 0 inside and from 1 on screen. The number is right-aligned in a strip four
    // font sizes wide at the control's left edge.
    std::snprintf(number, sizeof number, "%d", absRow + 1);
    context.setColour(resolvedColours[HEADER_TEXT_COLOUR]);
    context.drawText(number, Rect{bounds[0], bounds[1] + y, 4.0f * fontSize, rowHeight}, 2, true);
    for (const auto& column : columns) {
        column->drawCell(context, absRow, border, text, background, y, rowHeight);
    }
}

void AM_View_AbstractTableControl::drawCellText(AM_Context& context, const char* text, const AM_Colour* border,
                                                const AM_Colour* textColour, const AM_Colour* background, float x,
                                                float y, float width, int32_t alignment)
{
    // The half-unit inset keeps a frame line of width 1 inside the cell: for x 10 and width 50 the
    // frame runs from 10.5 to 59.5, and the fill from 11 to 59 lies within it.
    const Rect cell{bounds[0] + x + 0.5f, bounds[1] + y + 0.5f, width - 1.0f, rowHeight - 1.0f};
    if (background) {
        context.setColour(background);
        context.fillRect(Rect{cell.x + 0.5f, cell.y + 0.5f, cell.width - 1.0f, cell.height - 1.0f});
    }
    context.setColour(border);
    context.strokeRect(cell, 1.0f);
    Rect box{bounds[0] + x, bounds[1] + y + fontVOffset, width, 1.1f * fontSize};
    if (alignment == 0) {
        box.x += 0.5f * fontSize;
    }
    context.setColour(textColour);
    context.drawText(text ? text : "", box, alignment, fontVAlignment == 1);
}

void AM_View_AbstractTableControl::drawButtonCell(AM_Context& context, const char* text, const AM_Colour* border,
                                                  const AM_Colour* textColour, const AM_Colour* background, float x,
                                                  float y, float width)
{
    // Alignment 1 centres the text and so skips the indent, which applies to alignment 0 alone.
    drawCellText(context, text, border, textColour, background, x, y, width, 1);
}
