/*
 * Turns a press into three notifications sent through the parent and otherwise just paints one
 * optional graphic, which the constructor looks up when the slot is still empty after
 * registration.
 */
#include "AM_View/Controls/Buttons/AM_View_Hotspot.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

namespace {

const char kGraphicSlots[][32] = {"HotSpotBackground"};

} // namespace

AM_View_Hotspot::AM_View_Hotspot(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kGraphicSlots, false);
    // The base fills graphic slots only while the skin editor is available;
    // the hot spot takes its default graphic in every editor.
    if (viewMan && !getGraphic(GRAPHIC_BACKGROUND) && !(state & STATE_DISPOSED)) {
        if (AM_Graphic* graphic = viewMan->findGraphic("defaultHotSpotBackground")) {
            setGraphicSlot(graphic, GRAPHIC_BACKGROUND);
        }
    }
}

AM_ViewControl* AM_View_Hotspot::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Hotspot(owner, rect);
}

bool AM_View_Hotspot::mouseDown(const float*, int32_t)
{
    // The cast gives null for a missing parent and also for one that is not an AM_ViewControl; the
    // press is then consumed without a broadcast.
    if (auto* parent = dynamic_cast<AM_ViewControl*>(getParent())) {
        for (int32_t value = 0; value < 3; ++value) {
            parent->broadcast(0, AM_ControlMessage::HOTSPOT_PRESSED, value, nullptr);
        }
    }
    return true;
}

void AM_View_Hotspot::draw(AM_Context& context)
{
    // An empty slot paints nothing, but the area still takes presses, since mouseDown does not
    // look at the graphic.
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1.0f);
    }
}
