/*
 * Fills a drawing context's light and primitive lists from a container's direct children for the
 * lifetime of a scope object. Construction notes both list lengths, then walks the children once
 * for lights and once for primitives through the same filter; destruction cuts both lists back to
 * those lengths. Nested scopes must therefore end in reverse order, and the context must outlive
 * the scope.
 */
#include "AM_View/Controls/Lighting/AM_LightingScope.h"

#include "AM_View/Controls/Lighting/AM_ViewLight.h"
#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"

namespace {

template <typename Kind, typename Add>
void listChildren(AM_ViewControl& owner, Add add)
{
    // Grandchildren are not visited. The flag test comes first, so most other controls are dropped
    // before the second cast.
    for (AM_Tree* node = owner.getFirstChild(); node; node = node->getNextSibling()) {
        auto* control = dynamic_cast<AM_ViewControl*>(node);
        if (!control || !(control->getFlags() & AM_GuiObject::FLAG_LIGHTING) || !control->isShown(true)) {
            continue;
        }
        if (auto* listed = dynamic_cast<Kind*>(control)) {
            add(listed);
        }
    }
}

void reportOverflow(AM_ViewControl& owner)
{
    // The flag lives in the view manager, so without one every rejected entry logs again.
    AM_ViewManBase* viewMan = owner.getViewMan();
    if (viewMan && viewMan->lightingOverflowLogged) {
        return;
    }
    if (viewMan) {
        viewMan->lightingOverflowLogged = true;
    }
    logMessage("%s: more than %d lights or %d shaded primitives in one view; the rest are not drawn lit",
               owner.getName(), AM_Context::MAX_LIGHTS, AM_Context::MAX_PRIMITIVES);
}

} // namespace

AM_LightingScope::AM_LightingScope(AM_ViewControl& owner, AM_Context& target)
    : context(target)
    , lightsBefore(target.getNumLights())
    , primitivesBefore(target.getNumPrimitives())
{
    listLights(owner, target);
    listPrimitives(owner, target);
}

AM_LightingScope::~AM_LightingScope()
{
    context.truncateLights(lightsBefore);
    context.truncatePrimitives(primitivesBefore);
}

void AM_LightingScope::listLights(AM_ViewControl& owner, AM_Context& context)
{
    listChildren<AM_ViewLight>(owner, [&](AM_ViewLight* light) {
        if (context.addLight(light) == 0) {
            reportOverflow(owner);
        }
    });
}

void AM_LightingScope::listPrimitives(AM_ViewControl& owner, AM_Context& context)
{
    listChildren<AM_ViewPrimitive>(owner, [&](AM_ViewPrimitive* primitive) {
        if (context.addPrimitive(primitive) == 0) {
            reportOverflow(owner);
        }
    });
}
