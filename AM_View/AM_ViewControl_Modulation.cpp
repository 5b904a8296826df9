// The control's answers to a modulation assigner: whether its parameters
// select or take a source, setting a selector, and the highlight frame.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_ModSources.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"

namespace {

// The flag picks the role that is asked about, and acceptsValue then gets the source number as if
// it were a value for the parameter. The selector flag alone is not enough: the module selection
// in the port code tests the same flag for module numbers, so isSourceSelector has to agree as
// well.
bool takesSource(const ParamDef& p, uint32_t flag, int32_t source)
{
    if ((p.flags & flag) == 0) {
        return false;
    }
    if (flag == AM_ParamFlagSourceSelector && !AM_ModSources::isSourceSelector(p)) {
        return false;
    }
    return AM_View_Interface::acceptsValue(p, source);
}

// Whether a port of control has a parameter with flag that takes the
// source named sourceName (its number stored in sourceNumber).
bool anyPortTakes(AM_ViewControl& control, const char* sourceName, int32_t* sourceNumber, uint32_t flag)
{
    AM_View_Interface* bridge = control.getBridge();
    if (!bridge) {
        return false;
    }
    const int32_t source = AM_ModSources::resolve(*bridge, sourceName, sourceNumber);
    for (int32_t i = 0; i < control.getNumPorts(); ++i) {
        const ParamDef* p = control.getPortParameter(i);
        if (p && takesSource(*p, flag, source)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool AM_ViewControl::acceptsModSource(const char* sourceName, int32_t* sourceNumber)
{
    return anyPortTakes(*this, sourceName, sourceNumber, AM_ParamFlagSourceSelector);
}

bool AM_ViewControl::acceptsModDestination(const char* sourceName, int32_t* sourceNumber)
{
    return anyPortTakes(*this, sourceName, sourceNumber, AM_ParamFlagModTarget);
}

// The first port that takes the source decides. A selector is written and ends the search with
// true; a modulation target ends it with false, so a selector on a later port stays untouched. A
// parameter with both flags counts as a selector, because that test comes first.
bool AM_ViewControl::applyModSource(const char* sourceName, int32_t* sourceNumber)
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return false;
    }
    const int32_t source = AM_ModSources::resolve(*bridge, sourceName, sourceNumber);
    if (source < 0) {
        return false;
    }
    for (int32_t i = 0; i < getNumPorts(); ++i) {
        const ParamDef* p = getPortParameter(i);
        if (!p) {
            continue;
        }
        if (takesSource(*p, AM_ParamFlagSourceSelector, source)) {
            // The undo record is added while the parameter still holds its old value, so it has to
            // stay ahead of updateParameter. Without a view manager the value is written with no
            // record.
            if (viewMan) {
                viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
            }
            const float value = static_cast<float>(source);
            bridge->updateParameter(p->index, &value);
            return true;
        }
        if (takesSource(*p, AM_ParamFlagModTarget, source)) {
            return false;
        }
    }
    return false;
}

// Looser than acceptsModDestination: when the source resolves to a negative number, the first
// modulation target is returned whatever values it accepts.
const ParamDef* AM_ViewControl::getModDestination(const char* sourceName, int32_t* sourceNumber)
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return nullptr;
    }
    const int32_t source = AM_ModSources::resolve(*bridge, sourceName, sourceNumber);
    for (int32_t i = 0; i < getNumPorts(); ++i) {
        const ParamDef* p = getPortParameter(i);
        if (p && (p->flags & AM_ParamFlagModTarget) != 0 &&
            (source < 0 || AM_View_Interface::acceptsValue(*p, source))) {
            return p;
        }
    }
    return nullptr;
}

// Strokes in whatever colour the context has at the time, so the caller sets it first. Bounds of
// 10, 20, 100, 50 give a frame at 11, 21 of size 98 by 48.
void AM_ViewControl::drawHighlightFrame(AM_Context& context)
{
    context.strokeRect(Rect{bounds[0] + 1.0f, bounds[1] + 1.0f, bounds[2] - 2.0f, bounds[3] - 2.0f}, 2.0f);
}
