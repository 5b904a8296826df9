/*
 * Draws skin graphics where a block filled by the engine places them, over an optional background
 * colour. The constructor registers one data port, one colour and 20 graphic slots, and
 * connectParameter refuses a block too small for the scene. On each tick onTimer tests the block's
 * changed byte and asks for a redraw when it was set. The drawing itself reads count and
 * placements afresh from the bridge's copy, so no scene state is kept between draws.
 */
#include "AM_View/Controls/Graphs/AM_View_GraphicsPlotter.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kSceneTypes[] = {AM_ParamTypeData};
const PortDefinition kPorts[] = {{0, "Scene", 1, kSceneTypes}};
const char kColourSlots[][32] = {"Background"};
// Shared by every instance; written again by each creation.
char gGraphicSlots[AM_View_GraphicsPlotter::GRAPHIC_SLOTS][32] = {};

} // namespace

AM_View_GraphicsPlotter::AM_View_GraphicsPlotter(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // Slot names count from 1 while placements count from 0: graphic 0 in the record is "Graphic
    // 1", graphic 19 is "Graphic 20".
    for (int32_t i = 0; i < GRAPHIC_SLOTS; ++i) {
        std::snprintf(gGraphicSlots[i], sizeof gGraphicSlots[i], "Graphic %d", i + 1);
    }
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, 1, kColourSlots, GRAPHIC_SLOTS, gGraphicSlots, true);
}

AM_ViewControl* AM_View_GraphicsPlotter::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_GraphicsPlotter(owner, rect);
}

void AM_View_GraphicsPlotter::connectParameter(int32_t port, const ParamDef* p)
{
    // The negated comparison also refuses a maximum that is NaN. With 329 bytes needed, 328 is
    // refused and 329 accepted; a null p goes on to the base.
    if (p && port == PORT_SCENE && p->kind() == AM_ParamTypeData &&
        !(p->maximum >= static_cast<float>(RECORD_BYTES))) {
        logMessage("%s: the scene parameter %s holds %.0f bytes, the scene needs %d; not connected", name,
                   p->longNameView(), static_cast<double>(p->maximum), static_cast<int>(RECORD_BYTES));
        return;
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_GraphicsPlotter::onTimer()
{
    const ParamDef* p = getPortParameter(PORT_SCENE);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    if (bridge->exchangeBlockByte(p->index, offsetof(GraphicsSceneRecord, changed), 0) > 0) {
        invalidate();
    }
}

void AM_View_GraphicsPlotter::draw(AM_Context& context)
{
    const float bx = bounds[0];
    const float by = bounds[1];
    const float bw = bounds[2];
    const float bh = bounds[3];
    // Painted before the port is looked at, so an unbound control still shows its background.
    if (AM_Colour* back = getColour(COLOUR_BACKGROUND)) {
        context.setColour(back);
        context.fillRect(Rect{bx, by, bw, bh});
    }
    const ParamDef* p = getPortParameter(PORT_SCENE);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    const void* block = bridge->getParameterValuePointer(p->index);
    if (!block) {
        return;
    }
    // The copy may sit at any address: fields are read by bytes.
    const auto* bytes = static_cast<const uint8_t*>(block);
    uint64_t count = 0;
    std::memcpy(&count, bytes + offsetof(GraphicsSceneRecord, count), sizeof count);
    // Clamped while still 64 bits wide: a count of 4294967297 becomes 16, where narrowing first
    // would give 1.
    const int32_t drawn = static_cast<int32_t>(std::min<uint64_t>(count, MAX_PLACEMENTS));
    for (int32_t i = 0; i < drawn; ++i) {
        GraphicsScenePlacement placement;
        std::memcpy(&placement, bytes + static_cast<size_t>(i) * sizeof placement, sizeof placement);
        // Compared unsigned, before the cast, so a huge index cannot turn into a negative slot.
        if (placement.graphic >= static_cast<uint32_t>(GRAPHIC_SLOTS)) {
            continue;
        }
        AM_Graphic* graphic = getGraphic(static_cast<int32_t>(placement.graphic));
        if (!graphic || std::isnan(placement.x) || std::isnan(placement.y) || std::isnan(placement.opacity) ||
            std::isnan(placement.scale)) {
            continue;
        }
        // x and y give the centre: at x 0.5 in a control 100 wide, a graphic 20 wide at scale 2 is
        // 40 wide and starts at bx + 50 - 20 = bx + 30.
        const float w = graphic->getWidth() * placement.scale;
        const float h = graphic->getHeight() * placement.scale;
        const Rect rect{bx + placement.x * bw - w / 2.0f, by + placement.y * bh - h / 2.0f, w, h};
        graphic->draw(context, rect, nullptr, nullptr, 1.0f, 0.0f, placement.opacity);
    }
}
