// The control base: filling the skin editor's inspector for a control and
// sizing its collapsible sections.
//
// The inspector is made of the skin's own controls, found by name from the
// top control: per section a rider (header) and a content control with rows
// 20 pixels high, each row an edit-menus control (iView_InspectorRow). A
// row the skin lacks is cloned from the one above it; rows the control does
// not use are bound to nothing and hidden on layer 4.

#include "AM_View/AM_ViewControl.h"

#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr float kRowHeight = 20.0f;
constexpr uint32_t kShownRow = 1;
constexpr uint32_t kHiddenRow = 4;
constexpr int32_t kSlotRows = 32;
constexpr int32_t kPortRows = 64;
constexpr int32_t kPropertyRows = 100;
constexpr int32_t kNameCapacity = 32;

AM_ViewControl* findControl(AM_ViewManBase* viewMan, const std::string& name)
{
    // With no view manager or no top control the answer is null, which the callers treat like a
    // row the skin lacks.
    AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
    return top ? asControl(AM_GuiObject::findChildByName(top, name.c_str())) : nullptr;
}

// A missing row made from model: a clone named `name`, moved down to
// `offset` below model's top.
AM_ViewControl* cloneRow(AM_ViewControl* model, const std::string& name, float offset)
{
    // There is no model when no earlier row was found, so a section whose first row is missing
    // gets no clone for it.
    if (!model) {
        return nullptr;
    }
    AM_ViewControl* row = model->clone(0, 0, false, nullptr);
    if (!row) {
        return nullptr;
    }
    row->setName(name);
    // The clone's own top is subtracted, so the result does not depend on where clone() put it.
    // With the model at 100, the clone at 100 and an offset of 20 it moves by 20; had it started
    // at 130 it would move by -10.
    row->moveBy(0, model->getBounds()[1] + offset - row->getBounds()[1], false, false);
    return row;
}

void showRow(AM_ViewControl* row, bool shown)
{
    if (row) {
        row->setLayerMask(shown ? kShownRow : kHiddenRow);
    }
}

iView_InspectorRow* asRow(AM_ViewControl* control)
{
    return dynamic_cast<iView_InspectorRow*>(control);
}

} // namespace

// Sizes one section for the given number of rows and puts the content directly below the 20 pixel
// header. For 3 rows the content becomes 60 high and an open rider 80, header included.
void AM_ViewControl::placeInspectorRider(AM_ViewControl* rider, AM_ViewControl* content, int32_t rows)
{
    if (!content) {
        return;
    }
    const char* layerName = content->getLayerName(content->getCurrentLayer());
    // A content control whose current layer is named "-" counts as header only: an open rider then
    // stays 20 pixels high, whatever the number of rows.
    const bool headerOnly = layerName && std::strcmp(layerName, "-") == 0;
    // The redraw is requested before and after the resize, so that both the old and the new area
    // are covered when the section shrinks or grows.
    content->invalidate();
    // The edge is given as a change, not as a height. A content 100 high that needs 3 rows gets 60
    // - 100 = -40.
    content->resizeEdges(0, 0, 0, static_cast<float>(rows) * kRowHeight - content->getBounds()[3], false);
    content->invalidate();
    if (!rider) {
        return;
    }
    // On layer 1 the rider is collapsed to its header. On any other layer it spans its rows, and
    // the content is switched on with it if the rider itself is shown.
    if (rider->getCurrentLayer() == 1) {
        rider->resizeEdges(0, 0, 0, kRowHeight - rider->getBounds()[3], false);
        rider->invalidate();
    } else {
        const float height = headerOnly ? kRowHeight : static_cast<float>(rows) * kRowHeight + kRowHeight;
        rider->resizeEdges(0, 0, 0, height - rider->getBounds()[3], false);
        rider->invalidate();
        if (rider->isShown(true)) {
            content->setVisible(true, ALL_LAYERS, false);
        }
    }
    const float difference = rider->getBounds()[1] + kRowHeight - content->getBounds()[1];
    if (difference != 0.0f) {
        content->moveBy(0, difference, false, false);
    }
}

void AM_ViewControl::fillInspector()
{
    if (!viewMan || !viewMan->getFirstTopControl()) {
        return;
    }
    fillInspectorColourRows();
    fillInspectorSlotRows();
    fillInspectorPropertyRows();
}

// Colours: row 0 always counts; a swatch beside each used row shows the slot's colour.
void AM_ViewControl::fillInspectorColourRows()
{
    const int32_t slots = getNumColourSlots();
    int32_t rows = 0;
    AM_ViewControl* previous = nullptr;
    AM_ViewControl* previousSwatch = nullptr;
    for (int32_t i = 0; i < kSlotRows; ++i) {
        // Row 0 stays in use for a control without colour slots, so the section does not shrink to
        // nothing.
        const bool used = i < slots || i == 0;
        const std::string rowName = formatText("*i*CtrlColour%d", i);
        AM_ViewControl* row = findControl(viewMan, rowName);
        // Only a row that is needed is cloned, from the last row found or made. With 3 slots and a
        // skin that has rows 0 and 1, row 2 is cloned 20 pixels below row 1, and higher numbers
        // that do not exist are skipped.
        if (!row && used) {
            row = cloneRow(previous, rowName, kRowHeight);
        }
        if (row) {
            if (iView_InspectorRow* bound = asRow(row)) {
                if (used) {
                    bound->bindColourSlot(this, i);
                } else {
                    bound->unbind();
                }
            }
            showRow(row, used);
            rows += used ? 1 : 0;
            previous = row;
        }
        // Swatch names count from 1 and row names from 0, so *i*Ctrl_Co1 belongs to
        // *i*CtrlColour0.
        const std::string swatchName = formatText("*i*Ctrl_Co%d", i + 1);
        AM_ViewControl* swatch = findControl(viewMan, swatchName);
        if (!swatch && i < slots) {
            swatch = cloneRow(previousSwatch, swatchName, kRowHeight);
        }
        if (swatch) {
            // An unused swatch is sent a null colour and then hidden. Row 0 is no exception here:
            // without slots its row shows but its swatch does not.
            swatch->handleMessage(this, AM_ControlMessage::COLOUR_ROW, i, i < slots ? getColour(i) : nullptr);
            showRow(swatch, i < slots);
            previousSwatch = swatch;
        }
    }
    placeInspectorRider(findControl(viewMan, "*i*ColoursRider"), findControl(viewMan, "*i*CtrlColours"), rows);
}

// Graphics and parameters: row 0 always counts, bound only when there are slots or ports.
void AM_ViewControl::fillInspectorSlotRows()
{
    struct Section {
        const char* rider;
        const char* content;
        const char* rowFormat;
        int32_t rowLimit;
        int32_t count;
        bool ports;
    };
    // The two sections differ only in names, row limit, count and the kind of binding, so one loop
    // serves both.
    const Section sections[] = {
        {"*i*GraphicsRider", "*i*CtrlGraphics", "*i*CtrlGraphic%d", kSlotRows, getNumGraphicSlots(), false},
        {"*i*ParamsRider", "*i*CtrlParams", "*i*CtrlParam%d", kPortRows, getNumPorts(), true},
    };
    for (const Section& section : sections) {
        int32_t rows = 0;
        AM_ViewControl* previous = nullptr;
        for (int32_t i = 0; i < section.rowLimit; ++i) {
            const bool used = i < section.count || i == 0;
            const std::string rowName = formatText(section.rowFormat, i);
            AM_ViewControl* row = findControl(viewMan, rowName);
            if (!row && used) {
                row = cloneRow(previous, rowName, kRowHeight);
            }
            if (!row) {
                continue;
            }
            if (iView_InspectorRow* bound = asRow(row)) {
                // This tests the real count and not `used`: with a count of 0, row 0 is shown but
                // unbound.
                if (i < section.count) {
                    if (section.ports) {
                        bound->bindPort(this, i);
                    } else {
                        bound->bindGraphicSlot(this, i);
                    }
                } else {
                    bound->unbind();
                }
            }
            showRow(row, used);
            rows += used ? 1 : 0;
            previous = row;
        }
        placeInspectorRider(findControl(viewMan, section.rider), findControl(viewMan, section.content), rows);
    }
}

// The control's name and its property table.
void AM_ViewControl::fillInspectorPropertyRows()
{
    AM_ViewControl* nameRow = findControl(viewMan, "*i*CtrlName");
    int32_t rows = 0;
    // The name row is also the model for the property rows. If the skin lacks it, no property is
    // bound and the section is placed with 0 rows.
    if (nameRow) {
        if (iView_InspectorRow* bound = asRow(nameRow)) {
            bound->bindText(this, name, kNameCapacity, "Control");
        }
        showRow(nameRow, true);
        std::array<PropertyEntry, kPropertyRows> entries{};
        const int32_t count = std::clamp(getPropertyNames(entries.data()), 0, kPropertyRows);
        for (int32_t i = 0; i < count; ++i) {
            const std::string rowName = formatText("*i*CtrlProperty%d", i);
            AM_ViewControl* row = findControl(viewMan, rowName);
            if (!row) {
                // Each clone is measured from the name row and not from the row before it, so
                // property 0 lies 20 pixels below the name and property 2 lies 60 below, even if
                // property 1 could not be made.
                row = cloneRow(nameRow, rowName, kRowHeight * static_cast<float>(i + 1));
            }
            if (!row) {
                continue;
            }
            if (iView_InspectorRow* bound = asRow(row)) {
                bound->bindProperty(this, &entries[static_cast<size_t>(i)]);
            }
            showRow(row, true);
        }
        hideInspectorPropertyRows(count);
        // The name row counts too: 4 properties make 5 rows, a content height of 100.
        rows = count + 1;
    }
    placeInspectorRider(findControl(viewMan, "*i*CtrlRider"), findControl(viewMan, "*i*CtrlProps"), rows);
}

void AM_ViewControl::hideInspectorPropertyRows(int32_t from)
{
    // Left-over rows from a control with more properties are unbound and hidden. The walk ends at
    // the first number that is not found, so it relies on row names without gaps.
    for (int32_t i = from; i < kPropertyRows; ++i) {
        AM_ViewControl* row = findControl(viewMan, formatText("*i*CtrlProperty%d", i));
        if (!row) {
            break;
        }
        if (iView_InspectorRow* bound = asRow(row)) {
            bound->unbind();
        }
        showRow(row, false);
    }
}
