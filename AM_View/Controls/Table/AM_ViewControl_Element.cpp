/*
 * Stores the colour and graphic slots an element declares as fixed-size names with a target
 * pointer, returns them by index with null outside the list, and shortens property names to a byte
 * limit.
 */
#include "AM_View/Controls/Table/AM_ViewControl_Element.h"

#include <cstdio>

namespace {

AM_ElementSlot makeSlot(const char* slotName, int32_t* target)
{
    AM_ElementSlot slot;
    std::snprintf(slot.name, sizeof slot.name, "%s", slotName ? slotName : "");
    slot.target = target;
    return slot;
}

} // namespace

int32_t AM_ViewControl_Element::getNumGraphicSlots()
{
    return static_cast<int32_t>(graphicSlots.size());
}

const AM_ElementSlot* AM_ViewControl_Element::getGraphicSlot(int32_t i)
{
    return i >= 0 && i < getNumGraphicSlots() ? &graphicSlots[static_cast<size_t>(i)] : nullptr;
}

int32_t AM_ViewControl_Element::getNumColourSlots()
{
    return static_cast<int32_t>(colourSlots.size());
}

const AM_ElementSlot* AM_ViewControl_Element::getColourSlot(int32_t i)
{
    return i >= 0 && i < getNumColourSlots() ? &colourSlots[static_cast<size_t>(i)] : nullptr;
}

std::string AM_ViewControl_Element::propertyName(const std::string& name)
{
    if (name.size() <= PROPERTY_NAME_BYTES) {
        return name;
    }
    size_t kept = PROPERTY_NAME_BYTES;
    // Steps back while the first dropped byte is a UTF-8 continuation byte. If a two-byte
    // character sits at indices 29 and 30, kept falls from 30 to 29 and the whole character is
    // dropped.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return name.substr(0, kept);
}

void AM_ViewControl_Element::addColourSlot(const char* slotName, int32_t* target)
{
    colourSlots.push_back(makeSlot(slotName, target));
}

void AM_ViewControl_Element::addGraphicSlot(const char* slotName, int32_t* target)
{
    graphicSlots.push_back(makeSlot(slotName, target));
}
