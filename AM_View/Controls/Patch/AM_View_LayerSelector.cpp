#include "AM_View/Controls/Patch/AM_View_LayerSelector.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kIntegerTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "integer", 1, kIntegerTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
const char kGraphicSlots[][32] = {"SelectorBackground", "SelectorForeGround"};
constexpr int32_t kOwnCommand = 5;
constexpr int32_t kPaneCommand = 16;
constexpr const char* kDefaultKey = "default";

void copyCut(std::array<char, 32>& out, const char* text)
{
    out.fill('\0');
    if (text) {
        std::memcpy(out.data(), text, strnlen(text, out.size() - 1));
    }
}

bool isYes(const char* value)
{
    return value && std::strcmp(value, "yes") == 0;
}

} // namespace

AM_View_LayerSelector::AM_View_LayerSelector(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, 5, kColourSlots, 2, kGraphicSlots, false);
    setBehaviourFlags(getBehaviourFlags() | static_cast<int32_t>(FLAG_DISPLAY_CHAIN));
}

AM_ViewControl* AM_View_LayerSelector::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_LayerSelector(owner, rect);
}

int32_t AM_View_LayerSelector::getPropertyNames(PropertyEntry* out)
{
    if (scriptPass) {
        // Its script lines are its own (see writeLayoutProperties).
        return AM_ViewControl::getPropertyNames(out);
    }
    out[0] = makePropertyRow("throughMidiLearn", PropertyEntry::BOOLEAN, &throughMidiLearn, 0, 1, 0, 1);
    out[1] = makePropertyRow("alwaysSyncToPrefs", PropertyEntry::BOOLEAN, &alwaysSyncToPrefs, 0, 1, 0, 1);
    return 2 + AM_ViewControl::getPropertyNames(out + 2);
}

int32_t AM_View_LayerSelector::valueCount() const
{
    const double span = static_cast<double>(maxValue) - static_cast<double>(minValue) + 1.0;
    return span >= 1.0 && span <= MAX_VALUE_CELLS ? static_cast<int32_t>(span) : 0;
}

int32_t AM_View_LayerSelector::firstListedLayer() const
{
    AM_View_Pane* pane = clientPanes[0];
    if (!pane || pane->getNumLayers() < 2) {
        return 0;
    }
    const char* first = pane->getLayerName(0);
    const char* second = pane->getLayerName(1);
    const bool isPage0 = first && std::strncmp(first, "#page", 5) == 0;
    const bool isPage1 = second && std::strncmp(second, "#page", 5) == 0;
    return !isPage0 && isPage1 ? 1 : 0;
}

void AM_View_LayerSelector::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == 0 && p && p->type == AM_ParamTypeInteger) {
        valueNames.clear();
        minValue = p->minimum;
        maxValue = p->maximum;
        defaultValue = p->defaultValue;
        hasNoneValue = false;
        if (minValue == -1.0f && defaultValue == -1.0f) {
            minValue = 0.0f;
            hasNoneValue = true;
        }
        const int32_t count = valueCount();
        if (count == 0) {
            logMessage("%s: the range %g to %g of '%s' gives no cells (1 to %d values)", name, minValue, maxValue,
                       p->longNameView(), MAX_VALUE_CELLS);
        }
        AM_View_Interface* bridge = getBridge();
        valueNames.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            char text[64] = {};
            const float v = minValue + static_cast<float>(i);
            if (bridge) {
                bridge->formatParameterValue(p->index, &v, text, sizeof text);
            }
            copyCut(valueNames[static_cast<size_t>(i)], text);
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

bool AM_View_LayerSelector::drivenByParameter()
{
    return getPortParameter(0) && !hasNoneValue;
}

bool AM_View_LayerSelector::selectByName(const char* layerName)
{
    AM_View_Pane* pane = clientPanes[0];
    if (!pane || !layerName) {
        return false;
    }
    for (int32_t i = 0; i < pane->getNumLayers(); ++i) {
        const char* layer = pane->getLayerName(i);
        if (layer && std::strcmp(layer, layerName) == 0) {
            currentValue = static_cast<float>(i) + (hasNoneValue ? 0.0f : minValue);
            const float sent = currentValue;
            // Without a parameter nothing would echo the choice back.
            if (!getPortParameter(0)) {
                selectEverywhere(i);
            }
            setPortValue(0, &sent);
            return true;
        }
    }
    return false;
}

void AM_View_LayerSelector::attachPane(AM_View_Pane* pane, int32_t index)
{
    if (index >= 1 && index < PANE_SLOTS && clientPanes[0]) {
        clientPanes[index] = pane;
        return;
    }
    if (!pane) {
        std::fill(std::begin(clientPanes), std::end(clientPanes), nullptr);
        invalidate();
        return;
    }
    for (AM_View_Pane*& slot : clientPanes) {
        if (slot == pane) {
            slot = nullptr;
            invalidate();
            return;
        }
    }
    int32_t m = 0;
    while (m < PANE_SLOTS && clientPanes[m]) {
        ++m;
    }
    if (m == PANE_SLOTS) {
        invalidate();
        return;
    }
    clientPanes[m] = pane;
    if (clientPanes[0] && getPortParameter(0)) {
        const int32_t idx = static_cast<int32_t>(std::trunc(currentValue - minValue + 0.5f));
        if (idx != pane->getCurrentLayer() && idx >= 0 && idx < clientPanes[0]->getNumLayers()) {
            pane->setCurrentLayer(idx);
        }
    }
}

void AM_View_LayerSelector::selectEverywhere(int32_t layer)
{
    for (AM_View_Pane* pane : clientPanes) {
        if (pane) {
            pane->setCurrentLayer(layer);
        }
    }
}

void AM_View_LayerSelector::storeDefaultView()
{
    AM_View_Pane* pane = clientPanes[0];
    if (!pane || !viewMan) {
        return;
    }
    const char* layer = pane->getLayerName(pane->getCurrentLayer());
    viewMan->setPreference(name, kDefaultKey, layer ? layer : "", 0, 0, true);
}

void AM_View_LayerSelector::parameterValueChanged(int32_t port, const void* value)
{
    float v = currentValue;
    if (value) {
        std::memcpy(&v, value, sizeof v);
    }
    currentValue = v;
    AM_ViewControl::parameterValueChanged(port, value);
    if (port != 0) {
        return;
    }
    if (getPortParameter(0) && hasNoneValue && v == -1.0f && viewMan) {
        const char* stored = viewMan->findPreference(name, kDefaultKey, 0);
        if (stored && clientPanes[0] && selectByName(stored)) {
            return;
        }
    }
    if (AM_View_Pane* pane = clientPanes[0]; pane && std::isfinite(v)) {
        const double idx = std::floor(static_cast<double>(v) - minValue + 0.5);
        if (idx >= 0 && idx < pane->getNumLayers() && static_cast<int32_t>(idx) != pane->getCurrentLayer()) {
            selectEverywhere(static_cast<int32_t>(idx));
        }
    }
}

void AM_View_LayerSelector::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        // A pane that goes away leaves its slot.
        for (AM_View_Pane*& slot : clientPanes) {
            if (slot && static_cast<AM_Object*>(slot) == sender) {
                slot = nullptr;
            }
        }
    }
    if (type == AM_ControlMessage::PREFERENCES && clientPanes[0] && !drivenByParameter() && viewMan &&
        (value == 0 || alwaysSyncToPrefs)) {
        if (const char* stored = viewMan->findPreference(name, kDefaultKey, 0)) {
            selectByName(stored);
        }
    } else if (type == AM_ControlMessage::PANE_SHOWN && sender == clientPanes[0] && clientPanes[0]) {
        invalidate();
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

int32_t AM_View_LayerSelector::cellCount()
{
    if (AM_View_Pane* pane = clientPanes[0]) {
        const int32_t n = pane->getNumLayers() - firstListedLayer();
        return skipSelected && n > 1 ? n - 1 : n;
    }
    return valueCount();
}

bool AM_View_LayerSelector::mouseDown(const float point[2], int32_t modifiers)
{
    const int32_t axis = vertical ? 1 : 0;
    const float start = bounds[axis] + 1.0f;
    const float length = bounds[axis + 2] - 2.0f;
    const float p = point[axis];
    if (AM_View_Pane* pane = clientPanes[0]) {
        if ((modifiers & AM_InputModifier::CONTEXT) && !drivenByParameter() && !alwaysSyncToPrefs && viewMan) {
            viewMan->openMenu(this, point, 0);
            viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, 1), "Set as Default View", 0, 0, nullptr);
            return viewMan->runMenu(0, 0) != 0;
        }
        if (!(length > 0.0f)) {
            return false;
        }
        const int32_t first = firstListedLayer();
        const int32_t n = pane->getNumLayers() - first;
        const int32_t cur = std::max(pane->getCurrentLayer() - first, 0);
        if (n == cur) {
            return false;
        }
        const int32_t cells = skipSelected && n > 1 ? n - 1 : n;
        const double position = std::trunc(cells * static_cast<double>(p - start) / length);
        if (!(position >= 0 && position < n)) {
            return false;
        }
        int32_t idx = static_cast<int32_t>(position);
        if (skipSelected && cur <= idx) {
            ++idx;
        }
        idx += first;
        if (idx >= first && idx < n + first) {
            selectEverywhere(idx);
            if (getPortParameter(0)) {
                const float sent = static_cast<float>(idx);
                setPortValue(0, &sent);
            }
        }
        if (alwaysSyncToPrefs) {
            storeDefaultView();
        }
        return false;
    }
    const int32_t count = valueCount();
    if (getPortParameter(0) && count > 0 && length > 0.0f) {
        const double raw = std::trunc((p - start) * static_cast<double>(count) / length + minValue);
        const float sent = static_cast<float>(std::clamp(raw, static_cast<double>(minValue), static_cast<double>(maxValue)));
        setPortValue(0, &sent);
    }
    return false;
}

void AM_View_LayerSelector::doubleClick(const float point[2], int32_t modifiers)
{
    mouseDown(point, modifiers);
}

void AM_View_LayerSelector::mouseWheel(float step, int32_t)
{
    AM_View_Pane* pane = clientPanes[0];
    if (!scrolling || !pane) {
        return;
    }
    const int32_t first = firstListedLayer();
    const int32_t n = pane->getNumLayers();
    const int32_t cur = std::max(pane->getCurrentLayer(), first);
    if (n == cur || n <= first) {
        return;
    }
    int32_t next = step > 0.0f ? cur + 1 : cur - 1;
    if (next >= n) {
        next = first;
    } else if (next < first) {
        next = n - 1;
    }
    selectEverywhere(next);
    if (getPortParameter(0)) {
        const float sent = static_cast<float>(next);
        setPortValue(0, &sent);
    }
}

void AM_View_LayerSelector::drawCells(AM_Context& context, Rect cell, int32_t count, int32_t current,
                                      const std::function<const char*(int32_t)>& text)
{
    AM_Colour* border = getColour(COLOUR_BORDER);
    AM_Colour* textColour = getColour(COLOUR_TEXT);
    AM_Colour* textHilite = getColour(COLOUR_TEXT_HILITE);
    AM_Colour* backHilite = getColour(COLOUR_BACKGROUND_HILITE);
    const int32_t cells = skipSelected && count >= 2 ? count - 1 : count;
    if (cells <= 0) {
        return;
    }
    const bool down = vertical && clientPanes[0];
    const float size = (down ? cell.height : cell.width) / static_cast<float>(cells);
    Rect at{cell.x, cell.y, down ? cell.width : size, down ? size : cell.height};
    for (int32_t i = 0; i < count; ++i) {
        if (i == current && skipSelected) {
            continue;
        }
        if (i == current) {
            if (backHilite) {
                context.setColour(backHilite);
            }
            context.fillRect(at);
        }
        if (textColour) {
            context.setColour(i == current && textHilite ? textHilite : textColour);
            std::array<char, 32> label{};
            copyCut(label, text(i));
            context.drawText(label.data(), Rect{at.x, at.y - 2.0f, at.width, at.height}, 1, true);
            context.setColour(border);
        }
        if (down) {
            context.drawLine({at.x, at.y}, {at.x + at.width, at.y}, 1.0f);
            at.y += size;
        } else {
            context.drawLine({at.x, at.y}, {at.x, at.y + at.height}, 1.0f);
            at.x += size;
        }
    }
}

void AM_View_LayerSelector::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* g = getGraphic(GRAPHIC_BACKGROUND)) {
        g->draw(context, whole, 1.0f);
    }
    if (AM_Colour* back = getColour(COLOUR_BACKGROUND)) {
        context.setColour(back);
        context.fillRect(whole);
    }
    context.setFontSize(9.0f);
    float foreground = 0.5f;
    AM_View_Pane* pane = clientPanes[0];
    const int32_t count = valueCount();
    const int32_t currentCell = static_cast<int32_t>(std::isfinite(currentValue) ? currentValue - minValue : -1.0f);
    if (pane) {
        foreground = static_cast<float>(pane->getCurrentLayer()) /
                     static_cast<float>(std::max(pane->getNumLayers(), 2) - 1);
    } else if (!valueNames.empty()) {
        foreground = static_cast<float>(currentCell) / static_cast<float>(std::max(count, 2) - 1);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        const Rect frame{whole.x + 1.5f, whole.y + 1.5f, whole.width - 3.0f, whole.height - 3.0f};
        context.strokeRect(frame, 1.0f);
        if (pane) {
            const int32_t first = firstListedLayer();
            drawCells(context, frame, pane->getNumLayers() - first, std::max(pane->getCurrentLayer() - first, 0),
                      [&](int32_t i) { return pane->getLayerName(i + first); });
        } else if (!valueNames.empty()) {
            drawCells(context, frame, count, currentCell,
                      [&](int32_t i) { return valueNames[static_cast<size_t>(i)].data(); });
        }
    }
    if (AM_Graphic* g = getGraphic(GRAPHIC_FOREGROUND)) {
        g->draw(context, whole, foreground);
    }
}

int32_t AM_View_LayerSelector::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const int32_t panes = menu.addSubMenu(0, "Attach Pane", 0, false);
        if (panes > 0) {
            broadcast(FLAG_CONTROL, AM_ControlMessage::ATTACHABLE_PANES, panes, clientPanes[0]);
        }
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        menu.addMenuItem(0, AM_MenuTag::make(kOwnCommand, 3), "scrolling", 0, AM_MenuTable::checkable(scrolling), nullptr);
        menu.addMenuItem(0, AM_MenuTag::make(kOwnCommand, 2), "vertical", 0, AM_MenuTable::checkable(vertical), nullptr);
        menu.addMenuItem(0, AM_MenuTag::make(kOwnCommand, 1), "skip selected", 0, AM_MenuTable::checkable(skipSelected),
                         nullptr);
    });
}

bool AM_View_LayerSelector::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                              const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t argument = AM_MenuTag(entry.tag).highBits();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kOwnCommand && argument >= 1 && argument <= 3) {
        bool* flags[] = {&skipSelected, &vertical, &scrolling};
        *flags[argument - 1] = !*flags[argument - 1];
        invalidate();
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kPaneCommand && index != 0) {
        attachPane(dynamic_cast<AM_View_Pane*>(static_cast<AM_ViewControl*>(entry.data)), -1);
        invalidate();
        return true;
    }
    if (menuTag == 0 && code == kOwnCommand && argument == 1) {
        storeDefaultView();
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_LayerSelector::writeLayoutProperties(std::FILE* file)
{
    scriptPass = true;
    AM_ViewControl::writeLayoutProperties(file);
    scriptPass = false;
    for (int32_t k = 0; k < PANE_SLOTS; ++k) {
        if (clientPanes[k]) {
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'", name, k,
                         clientPanes[k]->getName());
        }
    }
    if (skipSelected) {
        std::fprintf(file, "\nPROPERTY control='%s' name='skipselected' id='1' value='yes'", name);
    }
    if (vertical) {
        std::fprintf(file, "\nPROPERTY control='%s' name='vertical' id='1' value='yes'", name);
    }
    if (scrolling) {
        std::fprintf(file, "\nPROPERTY control='%s' name='scrolling' id='1' value='yes'", name);
    }
    if (throughMidiLearn) {
        std::fprintf(file, "\nPROPERTY control='%s' name='throughMidiLearn' id='0' value='yes'", name);
    }
}

void AM_View_LayerSelector::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    scriptPass = true;
    AM_ViewControl::readLayoutProperty(key, id, value);
    scriptPass = false;
    if (!key) {
        return;
    }
    if (std::strcmp(key, "clientpane") == 0 && id >= 0 && id < PANE_SLOTS) {
        if (id >= 1 && !clientPanes[0]) {
            logMessage("%s: clientpane %s for slot %d ignored while slot 0 is empty", name, value ? value : "", id);
            return;
        }
        AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
        auto* pane = dynamic_cast<AM_View_Pane*>(
            root && value ? static_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, value)) : nullptr);
        if (!pane) {
            logMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value ? value : "");
            return;
        }
        attachPane(pane, id);
    } else if (std::strcmp(key, "skipselected") == 0) {
        skipSelected = isYes(value);
    } else if (std::strcmp(key, "vertical") == 0) {
        vertical = isYes(value);
    } else if (std::strcmp(key, "scrolling") == 0) {
        scrolling = isYes(value);
    } else if (std::strcmp(key, "throughMidiLearn") == 0) {
        throughMidiLearn = isYes(value);
    }
}
