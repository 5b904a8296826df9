// What the value controls share: value names, the control-link entry,
// inspector rows held to their ranges after a PROPERTY line, and the undo
// steps of their parameter edits.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// The low word of a control's entry in a control link's submenu.
constexpr int32_t kLinkedControlCode = 16;
/// Rows a property table may fill (iView_PropertyInterface).
constexpr int32_t kPropertyRoom = 100;

} // namespace

// Entry i holds the text of the value first + i: first 2 and count 3 name the values 2, 3 and 4.
// Each buffer is zeroed first, so without a bridge or a parameter the caller still gets count
// entries, all empty strings.
AM_ViewControl::ValueNames AM_ViewControl::formatValueNames(const ParamDef* p, float first, size_t count) const
{
    ValueNames names(count);
    AM_View_Interface* bridge = getBridge();
    for (size_t i = 0; i < count; ++i) {
        names[i].fill(0);
        const float v = first + static_cast<float>(i);
        if (bridge && p) {
            bridge->formatParameterValue(p->index, &v, names[i].data(), static_cast<int32_t>(names[i].size()));
            const std::string plain = bridge->plainValueName(names[i].data());
            // The plain text is a string of its own, so it can be written back over the buffer it
            // was made from; a longer text is cut and still ends in a zero.
            std::snprintf(names[i].data(), names[i].size(), "%s", plain.c_str());
        }
    }
    return names;
}

std::string AM_ViewControl::nameOrNumber(const ValueNames& names, int32_t i)
{
    if (i >= 0 && i < static_cast<int32_t>(names.size())) {
        return names[static_cast<size_t>(i)].data();
    }
    // An index outside the list, a negative one included, shows as its own digits.
    return std::to_string(i);
}

void AM_ViewControl::addLinkedControlEntry(int32_t submenu, const void* data)
{
    if ((state & STATE_DISPOSED) || !viewMan || !viewMan->isMenuOpen()) {
        return;
    }
    // The link's data is compared as a pointer: the entry is checked when the link already points
    // at this control.
    const uint32_t flags = data == this ? (AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED) : 0;
    // The submenu goes into the high word of the code: submenu 3 gives 3 * 65536 + 16 = 196624.
    viewMan->addMenuItem(submenu, submenu * 65536 + kLinkedControlCode, name, 0, flags, this);
}

void AM_ViewControl::holdPropertyRow(const char* key, const char* kindName)
{
    if (!key) {
        return;
    }
    std::array<PropertyEntry, kPropertyRoom> rows;
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, kPropertyRoom);
    for (int32_t i = 0; i < count; ++i) {
        const PropertyEntry& row = rows[static_cast<size_t>(i)];
        if (std::strcmp(row.name, key) != 0 || !row.value) {
            continue;
        }
        if (row.kind == PropertyEntry::FLOAT) {
            float& f = *static_cast<float*>(row.value);
            // A NaN would pass through clamp unchanged, so it takes the default, and so does an
            // infinity. With a range of 0..1, 1.5 becomes 1.
            const float held = std::isfinite(f) ? std::clamp(f, row.min, row.max) : row.defaultValue;
            if (held != f) {
                logMessage("%s '%s': %s %.3f is outside %.3f..%.3f; %.3f is used", kindName, name, row.name,
                           static_cast<double>(f), static_cast<double>(row.min), static_cast<double>(row.max),
                           static_cast<double>(held));
                f = held;
            }
        } else if (row.kind == PropertyEntry::INTEGER) {
            int32_t& w = *static_cast<int32_t*>(row.value);
            const int32_t held = std::clamp(w, static_cast<int32_t>(row.min), static_cast<int32_t>(row.max));
            if (held != w) {
                logMessage("%s '%s': %s %d is outside %.0f..%.0f; %d is used", kindName, name, row.name, w,
                           static_cast<double>(row.min), static_cast<double>(row.max), held);
                w = held;
            }
        }
    }
}

// Text that can't be read gives 0, which callers can't tell from a written 0.
float AM_ViewControl::propertyNumber(const char* text)
{
    float f = 0.0f;
    return AM_PropertyLines::readNumber(text, f) ? f : 0.0f;
}

int32_t AM_ViewControl::propertyWholeNumber(const char* text)
{
    int32_t w = 0;
    return AM_PropertyLines::readWholeNumber(text, w) ? w : 0;
}

// True means a record was added. AM_OwnWheelRecord sets its run flag only then, so after a false
// the next wheel step tries again.
bool AM_ViewControl::openParameterStep(const char* title, const ParamDef* p)
{
    if (!p || !viewMan) {
        return false;
    }
    viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, title, p, this));
    return true;
}

void AM_ViewControl::closeParameterStep()
{
    if (viewMan) {
        viewMan->closeUndoStep();
    }
}
