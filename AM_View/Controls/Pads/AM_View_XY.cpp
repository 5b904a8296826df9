/*
 * Turns pointer positions inside the pad into two parameter values and draws the point from the
 * values that come back. mouseDown, mouseDrag and mouseUp share one conversion that sends through
 * setPortValue; parameterValueChanged stores the reported values, which draw and the next drag
 * read. The ranges, defaults and pad number come from connectParameter. A context press builds a
 * menu whose wizard entries return through handleMenuCommand to runWizard. That fills a WizardPlan
 * from the constant tables, records undo entries and only then writes through the bridge, in that
 * order.
 */
#include "AM_View/Controls/Pads/AM_View_XY.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both ports accept either float type. The 2 in each kPorts entry is the length of this array and
// has to change with it.
const int32_t kFloatTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed};
const PortDefinition kPorts[] = {{0, "X Value", 2, kFloatTypes}, {1, "Y Value", 2, kFloatTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Value"};
const char kGraphicSlots[][32] = {"XYBackground", "XYPuck"};

// Rows run in pairs, axis 0 then axis 1. The first row lets the horizontal axis move VCF1 Res by
// up to 50 percent of its range upward and 100 percent downward. The order of the rows decides
// which assignment each target gets. The closing "-" row is required: planWizardRows reads until
// it meets one and has no count to stop it.
const AM_View_XY::WizardRow kFilters[] = {
    {0, "VCF1", "Res", 50, -100}, {1, "VCF1", "Cut", 50, -50}, {0, "VCF2", "Res", 50, -100},
    {1, "VCF2", "Cut", 50, -50},  {0, "VCF3", "Res", 50, -100}, {1, "VCF3", "Cut", 50, -50},
    {0, "VCF4", "Res", 50, -100}, {1, "VCF4", "Cut", 50, -50},  {0, "-", "", 0, 0},
};
const AM_View_XY::WizardRow kFilterMod[] = {
    {0, "VCF1", "FM1", 25, -50}, {1, "VCF1", "FM2", 25, -25}, {0, "VCF2", "FM1", 25, -50},
    {1, "VCF2", "FM2", 25, -25}, {0, "VCF3", "FM1", 25, -50}, {1, "VCF3", "FM2", 25, -25},
    {0, "VCF4", "FM1", 25, -50}, {1, "VCF4", "FM2", 25, -25}, {0, "-", "", 0, 0},
};
const AM_View_XY::WizardRow kEnvSpeed[] = {
    {0, "ENV1", "Dec", 50, -50}, {1, "ENV1", "Rel", 50, -25}, {0, "ENV2", "Dec", 50, -50},
    {1, "ENV2", "Rel", 50, -25}, {0, "ENV3", "Dec", 50, -50}, {1, "ENV3", "Rel", 50, -25},
    {0, "ENV4", "Dec", 50, -50}, {1, "ENV4", "Rel", 50, -25}, {0, "-", "", 0, 0},
};
const AM_View_XY::WizardRow kEnvDyn[] = {
    {0, "ENV1", "Vel", 50, -50}, {1, "ENV1", "Sus", 50, -50}, {0, "ENV2", "Vel", 50, -50},
    {1, "ENV2", "Sus", 50, -50}, {0, "ENV3", "Vel", 50, -50}, {1, "ENV3", "Sus", 50, -50},
    {0, "ENV4", "Vel", 50, -50}, {1, "ENV4", "Sus", 50, -50}, {0, "-", "", 0, 0},
};
// The position is the command number less WIZARD_FIRST, so "Filters" is 1000 and "EnvDyn" 1003;
// reordering the entries changes what a command runs. The label serves both as menu text and as
// the text written to the pad's label parameter.
const AM_View_XY::Wizard kWizards[AM_View_XY::WIZARD_COUNT] = {
    {"Filters", "Cutoff & Resonance", kFilters},
    {"FilterMod", "Filter Modulation", kFilterMod},
    {"EnvSpeed", "Envelope Decay & Release Times", kEnvSpeed},
    {"EnvDyn", "Envelope Velocity & Sustain", kEnvDyn},
};

// The part of the way from low to high that v lies at; 0.5 when the span
// is empty, so that no division by zero reaches a drawing.
float fractionOf(float v, float low, float high)
{
    // In a range of -100 to 100, -50 gives 50 / 200 = 0.25, and 150 gives 1.25, which is passed on
    // unclamped.
    const float span = high - low;
    return span != 0.0f ? (v - low) / span : 0.5f;
}

// The pointer's fraction along an axis whose usable length is `length`,
// clamped to 0 .. 1 (the middle for a pad too small to have a length).
float pointerFraction(float offset, float length)
{
    // Written as a negation so that a NaN length also takes this branch.
    if (!(length > 0.0f)) {
        return 0.5f;
    }
    return std::clamp(offset / length, 0.0f, 1.0f);
}

std::string metaName(const char* format, int32_t slot, int32_t assignment)
{
    // Two ints of at most 11 characters each and a two-letter prefix fit in 32 bytes. "MT%d%d"
    // with 3 and 2 gives "MT32".
    char text[32];
    std::snprintf(text, sizeof text, format, slot, assignment);
    return text;
}

} // namespace

const AM_View_XY::Wizard* AM_View_XY::wizardOf(int32_t command)
{
    // 1002 gives index 2; numbers below 1000 turn negative and numbers from 1004 up reach
    // WIZARD_COUNT, so both return null.
    const int32_t i = command - WIZARD_FIRST;
    return i >= 0 && i < WIZARD_COUNT ? &kWizards[i] : nullptr;
}

AM_View_XY::AM_View_XY(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The colour and graphic names stand in the order of the Colour and Graphic enums, whose
    // values draw uses for its lookups. A new slot needs its name, its enum value and the count
    // here changed together.
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 3, kColourSlots, 2, kGraphicSlots, false);
}

AM_ViewControl* AM_View_XY::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_XY(owner, rect);
}

void AM_View_XY::connectParameter(int32_t port, const ParamDef* p)
{
    // A null parameter leaves the axis with the range and default it had; the base class is still
    // told.
    if (p && port == PORT_X) {
        xMinimum = p->minimum;
        xMaximum = p->maximum;
        xDefault = p->defaultValue;
        int32_t n = 0;
        // The std::string gives sscanf a terminated text. "X_3" sets pad 3, while a name that
        // doesn't match, or the number 0, keeps the previous padNumber. While that is still -1,
        // the range test in planWizardRows stops a wizard.
        if (std::sscanf(std::string(p->shortNameView()).c_str(), "X_%d", &n) == 1 && n != 0) {
            padNumber = n;
        }
    } else if (p && port == PORT_Y) {
        yMinimum = p->minimum;
        yMaximum = p->maximum;
        yDefault = p->defaultValue;
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_XY::parameterValueChanged(int32_t port, const void* value)
{
    // Other ports end here and don't reach the base class.
    if (port != PORT_X && port != PORT_Y) {
        return;
    }
    // With a null value the stored position stays, yet the base call below still happens. memcpy
    // reads the float without assuming anything about the pointer's alignment.
    if (value) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        (port == PORT_X ? xValue : yValue) = v;
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_XY::doubleClick(const float*, int32_t)
{
    // xValue and yValue aren't touched here: the point moves once parameterValueChanged reports
    // the new values.
    setPortValue(PORT_X, &xDefault);
    setPortValue(PORT_Y, &yDefault);
}

bool AM_View_XY::mouseDown(const float point[2], int32_t modifiers)
{
    if (!(modifiers & AM_InputModifier::CONTEXT)) {
        mouseDrag(point);
        return true;
    }
    if (!viewMan) {
        return false;
    }
    // The menu has to be open before entries are added and filled before it runs. The wizard
    // entries go in after the ports' own, behind a separator.
    viewMan->openMenu(this, point, 0);
    buildParameterMenu(0);
    addWizardMenuItems();
    viewMan->runMenu(0, 0);
    // The choice comes later, as a command: this press ends here.
    return false;
}

void AM_View_XY::mouseDrag(const float point[2])
{
    // 3 pixels on the left and 4 on the right make the 7 taken off the width. On a pad 167 wide,
    // 160 are usable: a pointer 83 pixels from the left edge gives 80 / 160 = 0.5, which is 0 in a
    // range of -100 to 100.
    const float nx = pointerFraction(point[0] - (bounds[0] + 3.0f), bounds[2] - 7.0f);
    // Screen y grows downward, so the fraction is turned round to put the maximum at the top.
    const float ny = 1.0f - pointerFraction(point[1] - (bounds[1] + 3.0f), bounds[3] - 7.0f);
    // An axis without a range has no position to move to.
    if (xMaximum != xMinimum) {
        float vx = nx * (xMaximum - xMinimum) + xMinimum;
        // Compares with the value last reported, so a pointer held still, or moved beyond the
        // edge, doesn't send the same value again.
        if (vx != xValue) {
            setPortValue(PORT_X, &vx);
        }
    }
    if (yMaximum != yMinimum) {
        float vy = ny * (yMaximum - yMinimum) + yMinimum;
        if (vy != yValue) {
            setPortValue(PORT_Y, &vy);
        }
    }
}

void AM_View_XY::mouseUp(const float point[2])
{
    mouseDrag(point);
}

bool AM_View_XY::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const auto high = AM_MenuTag(entry.tag).highBits();
    // commandId(1001) is 1001 * 65536 + 5, so the low half identifies the command as the pad's own
    // and the high half names the wizard. Only the lower bound is tested here; a number above 1003
    // is refused in runWizard, where wizardOf returns null.
    if (menuTag == 0 && AM_MenuTag(entry.tag).code() == COMMAND_CODE && high >= WIZARD_FIRST) {
        runWizard(high);
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_XY::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // Not clamped: an engine value outside the range lies beyond the edge.
    const float nx = fractionOf(xValue, xMinimum, xMaximum);
    const float ny = fractionOf(yValue, yMinimum, yMaximum);
    if (AM_Colour* background = getColour(BACKGROUND)) {
        context.setColour(background);
        context.fillRect(Rect{x, y, w, h});
    }
    if (AM_Colour* border = getColour(BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 0.8f);
    }
    if (AM_Graphic* back = getGraphic(GRAPHIC_BACKGROUND)) {
        back->draw(context, Rect{x, y, w, h}, 0.0f);
    }
    if (AM_Graphic* puck = getGraphic(GRAPHIC_PUCK)) {
        const float pw = puck->getWidth();
        const float ph = puck->getHeight();
        // The travel is the pad's size less the puck's, so the puck touches the edges at 0 and 1
        // without crossing them. A puck 27 wide on a pad 167 wide sits at x + 70 for nx = 0.5.
        puck->draw(context, Rect{x + nx * (w - pw), y + (1.0f - ny) * (h - ph), pw, ph}, 0.0f);
    } else if (AM_Colour* value = getColour(VALUE)) {
        context.setColour(value);
        // The same 7 pixels as in mouseDrag are taken off, which keeps the marker under the
        // pointer: its centre is 3.5 pixels into its cell, the pointer 3.
        context.strokeRect(Rect{x + nx * (w - 7.0f) + 0.5f, y + (1.0f - ny) * (h - 7.0f) + 0.5f, 6.0f, 6.0f}, 0.8f);
    }
}

void AM_View_XY::addChildControl(AM_ViewControl* child, uint32_t layers, bool placeRelative)
{
    // The base call comes first because the copy below has to replace whatever bounds the child
    // has after it.
    AM_ViewControl::addChildControl(child, layers, placeRelative);
    if (child) {
        std::copy(bounds, bounds + 4, child->getBounds());
    }
}

// --- XY wizard ------------------------------------------------------------------

bool AM_View_XY::isWizardProduct() const
{
    const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
    return product && std::strncmp(product->pluginName, WIZARD_PRODUCT, sizeof product->pluginName) == 0;
}

void AM_View_XY::addWizardMenuItems()
{
    if (!viewMan || !isWizardProduct()) {
        return;
    }
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    for (int32_t i = 0; i < WIZARD_COUNT; ++i) {
        viewMan->addMenuItem(0, commandId(WIZARD_FIRST + i), kWizards[i].label, 0, 0, nullptr);
    }
}

// A wizard's whole plan: the lines of skipped rows in their places, the
// assignments and, when both axes got one, the slots to clear and the names.
struct AM_View_XY::WizardPlan {
    // Either target is null and only line counts, or target, slot, upper and lower are all set.
    // applyWizard dereferences the four on the strength of this.
    struct Step {
        std::string line; // a skipped row's report
        const ParamDef* target = nullptr;
        const ParamDef* slot = nullptr;
        const ParamDef* upper = nullptr;
        const ParamDef* lower = nullptr;
        float upperPercent = 0.0f;
        float lowerPercent = 0.0f;
    };
    std::vector<Step> steps;
    int32_t countX = 0;
    int32_t countY = 0;
    bool complete = false;
    std::vector<const ParamDef*> cleared;
    // label and title may stay null even in a complete plan; they are then neither recorded nor
    // written.
    const ParamDef* label = nullptr;
    const ParamDef* title = nullptr;

    /// The skipped rows' lines so far, then the reason the wizard stops.
    void stop(const char* reason) const
    {
        for (const Step& step : steps) {
            if (!step.target) {
                std::fputs(step.line.c_str(), stdout);
            }
        }
        std::printf("%s\n", reason);
    }
};

void AM_View_XY::runWizard(int32_t command)
{
    const Wizard* wizard = wizardOf(command);
    AM_View_Interface* bridge = getBridge();
    // The product is tested again because runWizard is public and can be called without the menu.
    if (!wizard || !isWizardProduct() || !bridge) {
        std::printf("NO WIZARD SELECTED\n");
        return;
    }
    // First the whole plan: whatever stops the wizard stops it here, before
    // a single parameter changed.
    WizardPlan plan;
    if (!planWizardRows(*wizard, *bridge, plan)) {
        return;
    }
    // With assignments on one axis only, those are still written, but nothing is cleared and the
    // pad keeps its label and title.
    plan.complete = plan.countX != 0 && plan.countY != 0;
    if (plan.complete && !planWizardClearing(*bridge, plan)) {
        return;
    }
    // Then every write, as one undo step: the records take the values
    // before the first write.
    const bool recorded = recordWizardUndo(plan);
    applyWizard(*wizard, *bridge, plan);
    std::fflush(stdout);
    if (recorded) {
        viewMan->closeUndoStep();
    }
}

bool AM_View_XY::planWizardRows(const Wizard& wizard, AM_View_Interface& bridge, WizardPlan& plan) const
{
    for (const WizardRow* row = wizard.rows; std::strcmp(row->module, "-") != 0; ++row) {
        char line[160];
        if (!bridge.isModuleEnabled(row->module)) {
            std::snprintf(line, sizeof line, "XY Wizard: Module inactive: %s\n", row->module);
            plan.steps.push_back(WizardPlan::Step{line});
            continue;
        }
        const ParamDef* target = bridge.findParameterIndex(row->module, row->parameter);
        if (!target) {
            std::snprintf(line, sizeof line, "XY Wizard can't find parameter %s:%s\n", row->module, row->parameter);
            plan.steps.push_back(WizardPlan::Step{line});
            continue;
        }
        // The cast covers both ends with one comparison. Pad 1 axis 0 gives 0 and pad 4 axis 1
        // gives 7, which pass; pad 5 gives 8, and the unset pad number -1 gives a negative value
        // that becomes a huge unsigned one.
        if (static_cast<uint32_t>(row->axis + 2 * padNumber - 2) >= 8u) {
            plan.stop("XY Wizard: Meta out of range...");
            return false;
        }
        const int32_t meta = row->axis + 2 * padNumber - 1;
        // Counts accepted rows from 1, separately for each axis, so skipped rows leave no gap. For
        // pad 2 with VCF1 inactive, VCF2 Res becomes the first X assignment: meta 3, k 1, slot
        // "MT31".
        const int32_t k = row->axis == 0 ? ++plan.countX : ++plan.countY;
        WizardPlan::Step step;
        step.target = target;
        step.upper = bridge.findParameterIndex("PCore", metaName("ML%d%d", meta, k).c_str());
        step.lower = bridge.findParameterIndex("PCore", metaName("MR%d%d", meta, k).c_str());
        step.slot = bridge.findParameterIndex("PCore", metaName("MT%d%d", meta, k).c_str());
        step.upperPercent = row->upperPercent;
        step.lowerPercent = row->lowerPercent;
        if (!step.upper || !step.lower || !step.slot) {
            plan.stop("XY Wizard: Can't find meta parameters...");
            return false;
        }
        plan.steps.push_back(step);
    }
    return true;
}

// The assignment slots past each axis's last one, and the pad's label and title.
bool AM_View_XY::planWizardClearing(AM_View_Interface& bridge, WizardPlan& plan) const
{
    const int32_t counts[2] = {plan.countX, plan.countY};
    const char* missing[2] = {"XY Wizard: Can't find X meta parameters for clearing...",
                              "XY Wizard: Can't find Y meta parameters for clearing..."};
    for (int32_t axis = 0; axis < 2; ++axis) {
        // With four X assignments on pad 2, this collects "MT35" to "MT38"; an axis with all eight
        // in use adds nothing.
        for (int32_t k = counts[axis] + 1; k <= ASSIGNMENTS; ++k) {
            const std::string slotName = metaName("MT%d%d", 2 * padNumber - 1 + axis, k);
            const ParamDef* slot = bridge.findParameterIndex("PCore", slotName.c_str());
            if (!slot) {
                plan.stop(missing[axis]);
                return false;
            }
            plan.cleared.push_back(slot);
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, "XY%dL", padNumber);
    plan.label = bridge.findParameterIndex("FMas", name);
    std::snprintf(name, sizeof name, "XY%dT", padNumber);
    plan.title = bridge.findParameterIndex("FMas", name);
    return true;
}

// An undo record for every parameter the plan writes; true when there is one.
bool AM_View_XY::recordWizardUndo(const WizardPlan& plan)
{
    bool recorded = false;
    const auto record = [&](const ParamDef* p) {
        if (viewMan && p) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "XY Wizard", p, this));
            recorded = true;
        }
    };
    // The set recorded here has to match what applyWizard writes; a write added there needs a
    // record here, or undo would miss it. Targets are only read, so they get none.
    for (const WizardPlan::Step& step : plan.steps) {
        if (step.target) {
            record(step.slot);
            record(step.upper);
            record(step.lower);
        }
    }
    record(plan.label);
    record(plan.title);
    for (const ParamDef* slot : plan.cleared) {
        record(slot);
    }
    return recorded;
}

void AM_View_XY::applyWizard(const Wizard& wizard, AM_View_Interface& bridge, const WizardPlan& plan)
{
    const auto write = [&](const ParamDef* p, float v) { bridge.updateParameter(p->index, &v); };
    for (const WizardPlan::Step& step : plan.steps) {
        if (!step.target) {
            std::fputs(step.line.c_str(), stdout);
            continue;
        }
        const ParamDef& t = *step.target;
        std::printf("XY Setup: %s - %s - %s -> %s\n", std::string(step.slot->longNameView()).c_str(),
                    std::string(step.upper->longNameView()).c_str(), std::string(step.lower->longNameView()).c_str(),
                    std::string(t.longNameView()).c_str());
        // A slot holds its target as the parameter index in float form, exact up to 16777216.
        // Cleared slots get -1 instead.
        const auto v = static_cast<float>(t.index);
        std::printf("setting %s to %f -> %s\n", std::string(step.slot->shortNameView()).c_str(),
                    static_cast<double>(v), std::string(t.longNameView()).c_str());
        write(step.slot, v);
        float current = 0.0f;
        if (const void* value = bridge.getParameterValuePointer(t.index)) {
            std::memcpy(&current, value, sizeof current);
        }
        const float range = t.maximum - t.minimum;
        // Offsets from the target's present value that keep it inside its range.
        const auto offset = [&](float percent) {
            // For a target ranging 0 to 100 that stands at 80, 50 percent aims at 130, is held to
            // 100 and gives 20; -100 percent aims at -20, is held to 0 and gives -80.
            return std::max(t.minimum, std::min(t.maximum, current + range * percent * 0.01f)) - current;
        };
        write(step.upper, offset(step.upperPercent));
        write(step.lower, offset(step.lowerPercent));
    }
    if (!plan.complete) {
        return;
    }
    if (plan.label) {
        // Here updateParameter is handed the text itself, not the address of a float as in write.
        bridge.updateParameter(plan.label->index, wizard.label);
    }
    if (plan.title) {
        bridge.updateParameter(plan.title->index, wizard.title);
    }
    for (const ParamDef* slot : plan.cleared) {
        write(slot, -1.0f);
    }
}
