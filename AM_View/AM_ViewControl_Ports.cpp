// The control base: ports bound to parameters, the value path both ways,
// listeners between controls and the module selection of module drags.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t kFlagNotLearnable = AM_ParamFlagNotLearnable;
constexpr uint32_t kFlagNoTypedEntry = AM_ParamFlagNotSavedNotLearnable;
constexpr uint32_t kFlagHidden = AM_ParamFlagNotSaved;

// Decides the rounding in applyCurve: these kinds go to whole numbers, the others to hundredths.
bool isWholeKind(int32_t kind)
{
    return kind == AM_ParamTypeInteger || kind == AM_ParamTypeParamIndex;
}

// Copies the bytes instead of casting the pointer, so the value needs no particular alignment. The
// pointer must not be null and must have at least the size of a float behind it.
float floatAt(const void* value)
{
    float number = 0.0f;
    std::memcpy(&number, value, sizeof number);
    return number;
}

// The first name of a name field (a list of names when it has alternatives).
std::string firstName(const char* field, size_t size)
{
    // strnlen stops at the end of the field, so a name that fills it without a terminator is still
    // read correctly.
    return std::string(field, strnlen(field, size));
}

} // namespace

// Gets the number from the record's position in the ports vector; null or a record of another
// control gives -1, which connectParameter and changeListenerCount ignore. The bridge and the
// listeners keep pointers to these records too, so the vector must not be reallocated while they
// are linked.
int32_t AM_ViewControl::portNumberOf(const PortRecord* record) const
{
    if (ports.empty() || record < ports.data() || record >= ports.data() + ports.size()) {
        return -1;
    }
    return static_cast<int32_t>(record - ports.data());
}

// --- binding ----------------------------------------------------------------------

void AM_ViewControl::connectParameter(int32_t port, const ParamDef* p)
{
    // The steps below depend on their order: check the type, leave the old parameter, store the
    // new one, register, choose a formatter, then fetch the first value, which needs the parameter
    // in place for its curve.
    if (port < 0 || port >= getNumPorts()) {
        return;
    }
    PortRecord& record = ports[static_cast<size_t>(port)];
    AM_View_Interface* bridge = getBridge();
    if (!p) {
        // Registering with index -1 and false takes the port off the bridge's lists. Only the
        // parameter is cleared; the formatter and the last display value stay in the record.
        if (bridge) {
            bridge->registerPort(&record, -1, false);
        }
        record.parameter = nullptr;
        return;
    }
    // A refused parameter leaves an earlier binding as it was, since nothing has been changed yet.
    if (!record.definition || !record.definition->accepts(p->type)) {
        // Bound from a script line, the refusal names its file and line.
        logMessage("%strying to connect wrong parameter type! %s %d %s",
                   AM_PropertyLines::positionPrefix(getScriptPosition()), name, port, p->longNameView());
        return;
    }
    // A port moving to another parameter leaves the old one's places first;
    // otherwise the old parameter would go on telling it (and, after the
    // control is gone, a freed port).
    if (record.parameter && bridge) {
        bridge->registerPort(&record, -1, false);
    }
    // linkListener reaches the watched control through owner and counts nothing for a port that
    // has none.
    record.owner = this;
    record.parameter = p;
    // Meters are not registered, because getPortDisplayValue reads them when asked. For other
    // kinds a missing bridge or a failed registration ends here: the parameter stays set, but
    // formatter, value and caption are left alone.
    if (p->kind() != AM_ParamTypeMeter) {
        if (!bridge || !bridge->registerPort(&record, p->index, true)) {
            return;
        }
    }
    // A formatter that already accepts the parameter is kept, which is how the one chosen in
    // connectPortByName survives. Only the two real types fall back to the generic one.
    if ((!record.formatter || !record.formatter->acceptsParameter(p)) &&
        (p->type == AM_ParamTypeReal || p->type == AM_ParamTypeRealFixed)) {
        record.formatter = findFormatter("generic");
    }
    // Shows the current value at once instead of waiting for the next change. Listeners of the
    // port hear of it as well.
    if (p->kind() != AM_ParamTypeMeter && p->type != AM_ParamTypeRawData && bridge) {
        parameterValueChanged(port, bridge->getParameterValuePointer(p->index));
    }
    // The caption follows the lowest connected port. Binding port 2 while port 0 is bound leaves
    // it alone; binding port 0 sets it every time, as there is no lower port to find.
    const bool lowerConnected = std::any_of(ports.begin(), ports.begin() + port,
                                            [](const PortRecord& lower) { return lower.parameter != nullptr; });
    if (!lowerConnected) {
        setCaption(firstName(p->longName, sizeof p->longName).c_str());
    }
}

// Moves each bound port to the parameter of the same short name in the given module. A port whose
// name is not found there keeps its binding. The children are visited along with their siblings,
// so a first call without withSiblings covers just this subtree. An unknown module changes no
// port.
void AM_ViewControl::reassignPort(int32_t module, bool withSiblings)
{
    AM_View_Interface* bridge = getBridge();
    const AM_ModuleDirectoryEntry* entry = bridge ? bridge->getModuleEntry(module) : nullptr;
    for (int32_t i = 0; entry && i < getNumPorts(); ++i) {
        const ParamDef* current = ports[static_cast<size_t>(i)].parameter;
        if (!current) {
            continue;
        }
        const std::string moduleName = firstName(entry->shortName, sizeof entry->shortName);
        const std::string shortName = firstName(current->shortName, sizeof current->shortName);
        const ParamDef* found = bridge->findParameterIndex(moduleName.c_str(), shortName.c_str());
        if (!found) {
            continue;
        }
        logMessage("%s port %d reassigned to %s:%s", name, i, moduleName, found->longNameView());
        // Unbinding first means that a parameter refused for its type leaves the port empty, not
        // on the old module.
        connectParameter(i, nullptr);
        connectParameter(i, found);
    }
    if (AM_ViewControl* child = asControl(firstChild)) {
        child->reassignPort(module, true);
    }
    if (withSiblings) {
        if (AM_ViewControl* next = asControl(nextSibling)) {
            next->reassignPort(module, true);
        }
    }
}

// If the port, the module or the parameter cannot be found, nothing is changed, not even the
// formatter.
void AM_ViewControl::connectPortByName(const char* portName, const char* moduleName, const char* parameterName,
                                       const char* valueString)
{
    // The names come from GUI scripts, which come from skins.
    PortRecord* record = findPortByName(portName);
    AM_View_Interface* bridge = getBridge();
    const ParamDef* p = record && bridge && moduleName && parameterName
                            ? bridge->findParameterIndex(moduleName, parameterName)
                            : nullptr;
    if (!p) {
        return;
    }
    // Set before connectParameter, which would otherwise pick the generic formatter for a real
    // parameter. A formatter that does not accept the parameter is passed over.
    if (AM_ValueToStringObject* formatter = findFormatter(valueString); formatter && formatter->acceptsParameter(p)) {
        record->formatter = formatter;
    }
    connectParameter(portNumberOf(record), p);
}

int32_t AM_ViewControl::getNumPorts() const
{
    return static_cast<int32_t>(ports.size());
}

const PortDefinition* AM_ViewControl::getPortDefinition(int32_t port) const
{
    // Port numbers reach here from GUI scripts.
    if (port < 0 || port >= getNumPorts()) {
        return nullptr;
    }
    return ports[static_cast<size_t>(port)].definition;
}

// Compares at most the size of the name field, so a definition name that fills its field needs no
// terminator. With equal names the first port wins.
PortRecord* AM_ViewControl::findPortByName(const char* portName)
{
    if (!portName) {
        return nullptr;
    }
    for (PortRecord& record : ports) {
        if (record.definition && std::strncmp(record.definition->name, portName, sizeof record.definition->name) == 0) {
            return &record;
        }
    }
    return nullptr;
}

// The range check for the methods here that take a port number: they pass it in unchecked and test
// the result for null.
PortRecord* AM_ViewControl::getPort(int32_t port)
{
    if (port < 0 || port >= getNumPorts()) {
        return nullptr;
    }
    return &ports[static_cast<size_t>(port)];
}

// --- the value path ---------------------------------------------------------------

void AM_ViewControl::changeListenerCount(int32_t port, bool add)
{
    if (PortRecord* record = getPort(port)) {
        // parameterValueChanged broadcasts only while this is not zero, so each addition needs its
        // removal; linkListener makes both calls.
        record->listenerCount += add ? 1 : -1;
    }
}

// Gives the bridge's own value, before any curve. The value on the control's side comes from
// getPortDisplayValue.
const void* AM_ViewControl::getPortValuePointer(int32_t port)
{
    const PortRecord* record = getPort(port);
    AM_View_Interface* bridge = getBridge();
    if (!record || !record->parameter || !bridge) {
        return nullptr;
    }
    return bridge->getParameterValuePointer(record->parameter->index);
}

std::span<const AM_OptionItem> AM_ViewControl::getValueNames(int32_t)
{
    return {};
}

// Where a value arrives, whether from the bridge, from a fresh binding or from setPortValue: it
// updates the display value, tells the listeners and asks for a redraw.
void AM_ViewControl::parameterValueChanged(int32_t port, const void* value)
{
    PortRecord* record = getPort(port);
    if (!record) {
        return;
    }
    // An unbound port gets -1, which fails the range test below. Its display value stays as it is,
    // but listeners are still told and the control is still redrawn.
    const int32_t kind = record->parameter ? record->parameter->kind() : -1;
    // The test relies on the numeric kinds lying next to each other in the enumeration, from
    // integer to fixed real.
    if (value && kind >= AM_ParamTypeInteger && kind <= AM_ParamTypeRealFixed) {
        // The engine's value, taken back through the curve to the control's side.
        record->displayValue = applyCurve(port, floatAt(value), 1);
    }
    // Listeners get the value as it came in, not the display value. The cast is there because
    // broadcast takes a pointer to non-const data.
    if (record->listenerCount != 0) {
        broadcast(FLAG_CONTROL, AM_ControlMessage::LISTENED_VALUE, port, const_cast<void*>(value));
    }
    invalidate();
}

// The way from the control to the engine: the value goes through the curve, then to the bridge,
// and comes back through parameterValueChanged to the display and the listeners.
void AM_ViewControl::setPortValue(int32_t port, const void* value)
{
    const PortRecord* record = getPort(port);
    if (!record) {
        return;
    }
    // With no parameter there is nothing to send, so the value goes straight to the port's own
    // listeners.
    if (!record->parameter || !value) {
        parameterValueChanged(port, value);
        return;
    }
    // The bridge tells every port of the parameter as it writes it, this
    // one included: the control hears of its own value once.
    portToldByBridge = false;
    // Data is passed on unchanged, since it is text and not a number that a curve could take.
    if (record->parameter->kind() == AM_ParamTypeData) {
        sendPortValue(port, value);
        if (!portToldByBridge) {
            parameterValueChanged(port, value);
        }
        return;
    }
    // applyCurve rounds it once: whole numbers for types 0 and 5, else hundredths.
    float engineValue = applyCurve(port, floatAt(value), 0);
    sendPortValue(port, &engineValue);
    // The flag is still false when there was no bridge to send to, so the control is then told
    // here.
    if (!portToldByBridge) {
        parameterValueChanged(port, &engineValue);
    }
}

// Expects a value already on the engine's side, as setPortValue prepares it; no curve is applied
// here.
void AM_ViewControl::sendPortValue(int32_t port, const void* value)
{
    const PortRecord* record = getPort(port);
    AM_View_Interface* bridge = getBridge();
    if (!record || !record->parameter || !bridge) {
        return;
    }
    // The bridge shows the value through this port as it writes it; a
    // bridge that shows none leaves it to the port.
    if (!bridge->updateParameterFromPort(*record, value)) {
        postValueInfo(port, value);
    }
    // Read after the write because it describes the latest one. The flag belongs to the control
    // and not to a port, so setPortValue clears it before each send.
    portToldByBridge = bridge->lastPortWriteTold();
}

// Writes module, parameter name and value text into view slot 0. A port without a formatter shows
// nothing, even for data, which does not use the formatter for its text.
void AM_ViewControl::postValueInfo(int32_t port, const void* value)
{
    const PortRecord* record = getPort(port);
    if (!record || !record->parameter || !record->formatter || !value || !viewMan ||
        viewMan->isInterfaceRefreshRequested()) {
        return;
    }
    AM_ViewSlot* info = viewMan->getViewSlot(0);
    if (!info) {
        return;
    }
    const ParamDef* p = record->parameter;
    char text[valueTextCapacity] = {};
    if (p->kind() == AM_ParamTypeData) {
        const auto* chars = static_cast<const char*>(value);
        // strnlen keeps the read within the size of text, so longer data is cut and needs no
        // terminator up to there.
        copyUtf8Cut(text, std::string_view(chars, strnlen(chars, sizeof text)));
    } else {
        const float number = floatAt(value);
        record->formatter->valueToString(viewMan->getFormatterOwner(), p, &number, text);
    }
    AM_View_Interface* bridge = getBridge();
    info->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    copyUtf8Cut(info->name, p->longNameView());
    copyUtf8Cut(info->text, std::string_view(text, strnlen(text, sizeof text)));
    // Comes last, when all fields of the slot are filled in.
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// Direction 0 goes from the control to the engine, any other value back. x is turned into a
// fraction of the range, bent by the curve and spread over the range again, then rounded. A port
// without a parameter gives 0.
float AM_ViewControl::applyCurve(int32_t port, float x, int32_t direction)
{
    const PortRecord* record = getPort(port);
    if (!record || !record->parameter) {
        return 0.0f;
    }
    const ParamDef& p = *record->parameter;
    const float range = p.maximum - p.minimum;
    float v = p.minimum;
    // An empty range would divide by zero, so the result is then the minimum. A NaN counts as the
    // start of the range. The fraction is not clamped here: x = 12 in a range of 0 to 10 enters
    // the curve as 1.2.
    if (range != 0.0f) {
        const float fraction = std::isnan(x) ? 0.0f : (x - p.minimum) / range;
        v = p.minimum + range * applyParamCurve(p.curve, fraction, direction != 0);
    }
    // In a range of 0 to 4 a curve result of 0.4 gives v = 1.6, and floor(2.1) makes it 2.
    if (isWholeKind(p.kind())) {
        // Halves up; a whole number is its own hundredths.
        return std::floor(v + 0.5f);
    }
    // Hundredths, halves away from zero, in single precision.
    const float magnitude = std::trunc(std::fabs(v) * 100.0f + 0.49999997f) * 0.01f;
    // The rounding worked on the magnitude, so the sign is put back here: v = -0.126 gives
    // trunc(13.1) = 13, then 0.13, and returns -0.13.
    return std::signbit(v) ? -magnitude : magnitude;
}

float AM_ViewControl::getPortDisplayValue(int32_t port)
{
    PortRecord* record = getPort(port);
    if (!record) {
        return 0.0f;
    }
    AM_View_Interface* bridge = getBridge();
    // Meters are not registered with the bridge and so are read afresh at each call. Other kinds
    // return what parameterValueChanged stored last.
    if (record->parameter && bridge && record->parameter->kind() == AM_ParamTypeMeter) {
        record->displayValue = bridge->readMeterValue(record->parameter->index);
    }
    return record->displayValue;
}

float AM_ViewControl::getPortMin(int32_t port)
{
    const PortRecord* record = getPort(port);
    if (!record) {
        return 0.0f;
    }
    return record->parameter ? record->parameter->minimum : 0.0f;
}

// An unbound port has the range 0 to 1 together with getPortMin, while a port number that does not
// exist gives 0 for both.
float AM_ViewControl::getPortMax(int32_t port)
{
    const PortRecord* record = getPort(port);
    if (!record) {
        return 0.0f;
    }
    return record->parameter ? record->parameter->maximum : 1.0f;
}

const ParamDef* AM_ViewControl::getPortParameter(int32_t port)
{
    const PortRecord* record = getPort(port);
    return record ? record->parameter : nullptr;
}

// --- listeners --------------------------------------------------------------------

int32_t AM_ViewControl::getNumListeners() const
{
    return static_cast<int32_t>(listeners.size());
}

// listenerDefs must have at least as many entries as there are listener slots, since the slot
// number indexes both.
const PortDefinition* AM_ViewControl::getListenerDefinition(int32_t slot) const
{
    if (slot < 0 || slot >= getNumListeners() || !listenerDefs) {
        return nullptr;
    }
    return &listenerDefs[slot];
}

void AM_ViewControl::setListener(int32_t slot, PortRecord* other)
{
    if (slot < 0 || slot >= getNumListeners()) {
        return;
    }
    linkListener(static_cast<size_t>(slot), other);
}

// Undoes the old link before making the new one, keeping three things in step: the slot, the
// listener count of the watched port and the watchers list of its owner. A null other only clears
// the slot.
void AM_ViewControl::linkListener(size_t slot, PortRecord* other)
{
    PortRecord*& watched = listeners[slot];
    if (watched && watched->owner) {
        AM_ViewControl* owner = watched->owner;
        owner->changeListenerCount(owner->portNumberOf(watched), false);
        // A control that watches two ports of one owner stands in its list twice. Only one entry
        // is taken out for each slot given up.
        const auto found = std::find(owner->watchers.begin(), owner->watchers.end(), this);
        if (found != owner->watchers.end()) {
            owner->watchers.erase(found);
        }
    }
    watched = other;
    if (other && other->owner) {
        other->owner->changeListenerCount(other->owner->portNumberOf(other), true);
        other->owner->watchers.push_back(this);
    }
}

// Cuts the links in both directions: first what this control watches, then the slots in other
// controls that watch its ports. Otherwise those would keep pointers to its port records after it
// is gone.
void AM_ViewControl::forgetListenerLinks()
{
    for (size_t i = 0; i < listeners.size(); ++i) {
        linkListener(i, nullptr);
    }
    // Each watcher takes itself off the list as it forgets its slot.
    while (!watchers.empty()) {
        AM_ViewControl* watcher = watchers.back();
        bool forgot = false;
        for (size_t i = 0; i < watcher->listeners.size(); ++i) {
            const PortRecord* watched = watcher->listeners[i];
            if (watched && watched->owner == this) {
                watcher->linkListener(i, nullptr);
                forgot = true;
                // One call removes one entry from watchers, so the search starts again from the
                // back of the list. A control with two such slots comes round a second time.
                break;
            }
        }
        // An entry with no matching slot is dropped by hand, or the loop would never end.
        if (!forgot) {
            watchers.pop_back();
        }
    }
}

void AM_ViewControl::listenedValueChanged(int32_t, const void*) {}

// A null name gives -1, as does a control without listener definitions. The first of equal names
// wins.
int32_t AM_ViewControl::findListenerByName(const char* slotName) const
{
    for (int32_t i = 0; slotName && i < getNumListeners(); ++i) {
        if (listenerDefs && std::strncmp(listenerDefs[i].name, slotName, sizeof listenerDefs[i].name) == 0) {
            return i;
        }
    }
    return -1;
}

// --- module selection --------------------------------------------------------------

int32_t AM_ViewControl::moduleTableIndex(const char* moduleName, const int32_t* index) const
{
    // A number that is already known is used as it is, without looking at the name. Otherwise the
    // name must match an entry of the module table in full, and the number found is not written
    // back to index.
    if (index && *index >= 0) {
        return *index;
    }
    AM_View_Interface* bridge = getBridge();
    const FixedString32* names = bridge ? bridge->getModuleNames() : nullptr;
    for (int32_t k = 0; names && moduleName && k < bridge->getModuleNameCount(); ++k) {
        if (names[k].view() == moduleName) {
            return k;
        }
    }
    return -1;
}

// The module number is tested as a value of the parameter. The unknown module, -1, is refused
// first, so that a parameter with a negative range cannot accept it.
bool AM_ViewControl::portAcceptsModule(const ParamDef* parameter, int32_t module) const
{
    return module >= 0 && AM_View_Interface::acceptsValue(*parameter, module);
}

// Kind 0 asks about parameters that select a module, and kind 1, in acceptsModuleTarget, about
// those that are modulated. Each method answers false for the other's kind.
bool AM_ViewControl::acceptsModuleSelection(int32_t kind, const char* moduleName, int32_t* index)
{
    const int32_t module = moduleTableIndex(moduleName, index);
    if (kind != 0) {
        return false;
    }
    return std::any_of(ports.begin(), ports.end(), [&](const PortRecord& record) {
        return record.parameter && (record.parameter->flags & AM_ParamFlagSourceSelector) &&
               portAcceptsModule(record.parameter, module);
    });
}

bool AM_ViewControl::acceptsModuleTarget(int32_t kind, const char* moduleName, int32_t* index)
{
    const int32_t module = moduleTableIndex(moduleName, index);
    if (kind != 1) {
        return false;
    }
    return std::any_of(ports.begin(), ports.end(), [&](const PortRecord& record) {
        return record.parameter && (record.parameter->flags & AM_ParamFlagModTarget) &&
               portAcceptsModule(record.parameter, module);
    });
}

// The first port that accepts the module and has either flag decides. A modulation target stops
// the search with nothing written, even if it is a selector too; applyModSource tests the two
// flags the other way round. Ports with neither flag are passed over.
void AM_ViewControl::selectModule(int32_t kind, const char* moduleName, int32_t* index)
{
    AM_View_Interface* bridge = getBridge();
    const int32_t module = moduleTableIndex(moduleName, index);
    if (kind != 0 || !bridge) {
        return;
    }
    for (const PortRecord& record : ports) {
        const ParamDef* p = record.parameter;
        if (!p || !portAcceptsModule(p, module)) {
            continue;
        }
        if (p->flags & AM_ParamFlagModTarget) {
            return;
        }
        if (p->flags & AM_ParamFlagSourceSelector) {
            const auto value = static_cast<float>(module);
            bridge->updateParameter(p->index, &value);
            return;
        }
    }
}

// With an unknown module the first modulation target is returned, whatever values it accepts.
// acceptsModuleTarget would refuse in that case.
const ParamDef* AM_ViewControl::findModuleTargetParameter(int32_t kind, const char* moduleName, int32_t* index)
{
    if (kind != 1) {
        return nullptr;
    }
    const int32_t module = moduleTableIndex(moduleName, index);
    for (const PortRecord& record : ports) {
        const ParamDef* p = record.parameter;
        if (p && (p->flags & AM_ParamFlagModTarget) && (module < 0 || portAcceptsModule(p, module))) {
            return p;
        }
    }
    return nullptr;
}

// Appends to out without clearing it, and a parameter bound to two ports is added twice.
// drawMidiAssignFrame only asks whether any entry matches, so repeats do no harm there.
void AM_ViewControl::collectLearnableParameters(std::vector<const ParamDef*>& out)
{
    for (const PortRecord& record : ports) {
        const ParamDef* p = record.parameter;
        if (!p) {
            continue;
        }
        const int32_t kind = p->kind();
        if (kind == AM_ParamTypeMeter || kind == AM_ParamTypeData || kind == AM_ParamTypeParamIndex) {
            continue;
        }
        if (p->flags & (kFlagNotLearnable | kFlagNoTypedEntry | kFlagHidden)) {
            continue;
        }
        // With equal limits there is only one value, and so nothing for a controller to move.
        if (p->minimum != p->maximum) {
            out.push_back(p);
        }
    }
}
