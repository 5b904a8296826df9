/*
 * Constructs a container control named after its type, with its colour and graphic slots
 * registered empty.
 */
#include "AM_View/ViewMan/AM_ViewManFrames.h"

AM_ViewManEditRoot::AM_ViewManEditRoot(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    isContainer = true;
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
}
