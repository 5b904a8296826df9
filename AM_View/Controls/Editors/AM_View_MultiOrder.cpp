#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int32_t kCurveTypes[] = {0x204};
const int32_t kClusterTypes[] = {0x304};
const int32_t kSelectTypes[] = {AM_ParamTypeReal};
const int32_t kModeTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "Curve", 1, kCurveTypes},
                                 {1, "Cluster", 1, kClusterTypes},
                                 {2, "Select", 1, kSelectTypes},
                                 {3, "Mode", 1, kModeTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Dot", "Line", "Text", "SelectBorder", "TweenBorder"};
const char kGraphicSlots[][32] = {"Background"};
enum Colour { BACKGROUND = 0, BORDER = 1, SELECT_BORDER = 5, TWEEN_BORDER = 6 };

constexpr int32_t kCode = 5;
// The tag of the controls message 49 lists (the framework's select command).
constexpr int32_t kListedControlCode = 16;
constexpr float kStackedPosition = 8.0f / 17.0f;

// The record message 49 carries: a type name and the current client.
struct TypeQuery {
    char typeName[32];
    AM_ViewControl* current;
};

// The view manager's named colour of each unset slot, and its built-in value.
struct Fallback {
    const char* name;
    AM_Rgba32 rgba;
};
const Fallback kBackgroundFallback{"trans black", 0x00000080};
const Fallback kBorderFallback{"grey", 0x7f7f7fff};
const Fallback kSelectFallback{"orange", 0xff8800ff};
const Fallback kTweenFallback{"yellow", 0xffff00ff};

bool validCell(int32_t i)
{
    return i >= 0 && i < AM_View_MultiOrder::CELLS;
}

} // namespace

AM_MultiWaveEditor::~AM_MultiWaveEditor()
{
    if (orderStrip) {
        orderStrip->editorGone(this);
    }
}

AM_View_MultiOrder::AM_View_MultiOrder(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    for (int32_t i = 0; i < CELLS; ++i) {
        currentPositions[i] = kStackedPosition;
        targetPositions[i] = static_cast<float>(i) / CELLS;
        cellRects[i] = Rect{bounds[0], bounds[1], bounds[2], bounds[3]};
        std::fill(std::begin(thumbnails[i]), std::end(thumbnails[i]), 0.5f);
    }
    registerColourGraphicSlots(0, 4, kPorts, 0, nullptr, 7, kColourSlots, 1, kGraphicSlots, true);
}

AM_View_MultiOrder::~AM_View_MultiOrder()
{
    detach();
}

AM_ViewControl* AM_View_MultiOrder::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MultiOrder(owner, rect);
}

void AM_View_MultiOrder::detach()
{
    if (!client) {
        return;
    }
    AM_MultiWaveEditor* editor = client;
    client = nullptr;
    clientControl = nullptr;
    editor->orderStrip = nullptr;
    editor->setClient(nullptr);
}

void AM_View_MultiOrder::editorGone(AM_MultiWaveEditor* editor)
{
    if (client == editor) {
        client = nullptr;
        clientControl = nullptr;
        invalidate();
    }
}

void AM_View_MultiOrder::attachEditor(AM_ViewControl* control)
{
    detach();
    for (int32_t i = 0; i < CELLS; ++i) {
        markThumbnailDirty(i);
    }
    auto* editor = dynamic_cast<AM_MultiWaveEditor*>(control);
    if (editor) {
        // Another strip holding this editor lets go of it first.
        if (editor->orderStrip && editor->orderStrip != this) {
            editor->orderStrip->detach();
        }
        client = editor;
        clientControl = control;
        editor->orderStrip = this;
        editor->setClient(this);
    }
    invalidate();
}

void AM_View_MultiOrder::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (sender && sender == static_cast<AM_Object*>(clientControl)) {
        if (type == AM_ControlMessage::PANE_SHOWN && validCell(value)) {
            selectedSlot = anchorSlot = value;
            invalidate();
        } else if (type == AM_ControlMessage::FORGET_CONTROL) {
            // The control is being destroyed: its editor part is gone already
            // or going, so it is not called.
            if (client) {
                client->orderStrip = nullptr;
            }
            client = nullptr;
            clientControl = nullptr;
            invalidate();
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_MultiOrder::parameterValueChanged(int32_t, const void*) {}

void AM_View_MultiOrder::layoutCell(int32_t i)
{
    if (!validCell(i)) {
        return;
    }
    const float x = bounds[0];
    const float w = bounds[2];
    cellRects[i] = Rect{x + 3.5f + (w - 6.0f) * currentPositions[i], bounds[1] + 0.5f, (w - 36.0f) / CELLS,
                        bounds[3] - 1.0f};
}

void AM_View_MultiOrder::boundsChanged()
{
    AM_ViewControl::boundsChanged();
    for (int32_t i = 0; i < CELLS; ++i) {
        layoutCell(i);
    }
}

void AM_View_MultiOrder::markThumbnailDirty(int32_t i)
{
    if (validCell(i) && !thumbnailDirty[i]) {
        thumbnailDirty[i] = 1;
        ++dirtyCount;
    }
}

void AM_View_MultiOrder::selectSlot(int32_t i)
{
    if (!validCell(i)) {
        return;
    }
    selectedSlot = anchorSlot = i;
    invalidate();
}

void AM_View_MultiOrder::markBetween(int32_t a, int32_t b)
{
    for (int32_t i = std::min(a, b) + 1; i < std::max(a, b); ++i) {
        markThumbnailDirty(i);
    }
}

void AM_View_MultiOrder::restart()
{
    for (int32_t i = 0; i < CELLS; ++i) {
        currentPositions[i] = kStackedPosition;
        targetPositions[i] = static_cast<float>(i) / CELLS;
        layoutCell(i);
        markThumbnailDirty(i);
    }
}

void AM_View_MultiOrder::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    restart();
    AM_ViewControl::setVisible(visibleNow, layers, withSiblings);
    invalidate();
}

int32_t AM_View_MultiOrder::cellAt(const float point[2]) const
{
    for (int32_t i = 0; i < CELLS; ++i) {
        const Rect& r = cellRects[i];
        if (point[0] >= r.x && point[0] <= r.x + r.width && point[1] >= r.y && point[1] <= r.y + r.height) {
            return i;
        }
    }
    return -1;
}

int32_t AM_View_MultiOrder::cellAcross(float x) const
{
    for (int32_t i = 0; i < CELLS; ++i) {
        const Rect& r = cellRects[i];
        if (r.x < x && x - r.x < r.width) {
            return i;
        }
    }
    return selectedSlot;
}

bool AM_View_MultiOrder::mouseDown(const float point[2], int32_t modifiers)
{
    pressPosition[0] = point[0];
    pressPosition[1] = point[1];
    const int32_t cell = cellAt(point);
    if (modifiers & AM_InputModifier::CONTEXT) {
        contextSlot = cell;
        if (cell >= 0 && cell != selectedSlot) {
            if (viewMan) {
                viewMan->openMenu(this, point, 0);
                viewMan->addMenuItem(0, CMD_MORPH * 65536 + kCode, "Morph", 0, 0, nullptr);
                viewMan->addMenuItem(0, CMD_DUPLICATE * 65536 + kCode, "Duplicate", 0, 0, nullptr);
                viewMan->addMenuItem(0, CMD_EXCHANGE * 65536 + kCode, "Exchange", 0, 0, nullptr);
                viewMan->runMenu(0, 0);
            }
            return false;
        }
    }
    constexpr int32_t superAndControl = AM_InputModifier::SUPER | AM_InputModifier::CONTROL;
    if ((modifiers & superAndControl) == superAndControl) {
        if (cell >= 0 && client) {
            client->copyWave(selectedSlot, cell);
        }
        return false;
    }
    dragMode = PLAIN;
    anchorSlot = selectedSlot;
    if (cell >= 0) {
        selectedSlot = cell;
        if (client) {
            client->selectWave(cell);
        }
        invalidate();
    }
    if (modifiers & AM_InputModifier::CONTROL) {
        dragMode = RANGE;
    } else {
        anchorSlot = selectedSlot;
        if (modifiers & AM_InputModifier::SUPER) {
            dragMode = REORDER;
            targetPositions[selectedSlot] = currentPositions[selectedSlot];
        }
    }
    return true;
}

void AM_View_MultiOrder::dragStep(const float point[2])
{
    if (dragMode == REORDER) {
        const float x = bounds[0];
        const float w = bounds[2];
        Rect& dragged = cellRects[selectedSlot];
        dragged.x = std::clamp(dragged.x + point[0] - pressPosition[0], x, std::max(x, x + w - dragged.width));
        const float slot = w > 0.0f ? (dragged.width / 2 + dragged.x - x) * CELLS / w : 0.0f;
        dropSlot = std::isfinite(slot) ? std::clamp(static_cast<int32_t>(slot), 0, CELLS - 1) : 0;
        int32_t place = 0;
        for (int32_t i = 0; i < CELLS; ++i) {
            if (i == selectedSlot) {
                continue;
            }
            if (place == dropSlot) {
                ++place;
            }
            targetPositions[i] = static_cast<float>(place) / CELLS;
            ++place;
        }
        invalidate();
    } else {
        const int32_t cell = cellAcross(point[0]);
        if (cell != selectedSlot) {
            selectedSlot = cell;
            if (dragMode == PLAIN) {
                anchorSlot = cell;
            }
            if (client) {
                client->selectWave(cell);
            }
            invalidate();
        }
    }
    pressPosition[0] = point[0];
    pressPosition[1] = point[1];
}

void AM_View_MultiOrder::mouseDrag(const float point[2])
{
    dragStep(point);
}

void AM_View_MultiOrder::mouseUp(const float*)
{
    if (dragMode == REORDER) {
        const int32_t d = selectedSlot;
        const int32_t e = dropSlot;
        float kept[THUMBNAIL_POINTS];
        std::memcpy(kept, thumbnails[d], sizeof kept);
        const int32_t keptMark = thumbnailDirty[d];
        const float left = cellRects[d].x;
        const int32_t step = d < e ? 1 : -1;
        for (int32_t i = d; i != e; i += step) {
            currentPositions[i] = currentPositions[i + step];
            std::memcpy(thumbnails[i], thumbnails[i + step], sizeof thumbnails[i]);
            thumbnailDirty[i] = thumbnailDirty[i + step];
        }
        std::memcpy(thumbnails[e], kept, sizeof kept);
        thumbnailDirty[e] = keptMark;
        currentPositions[e] = bounds[2] > 0.0f ? (left - bounds[0]) / bounds[2] : 0.0f;
        if (client) {
            client->moveWave(d, e);
            client->selectWave(e);
        }
        selectedSlot = anchorSlot = e;
        for (int32_t i = 0; i < CELLS; ++i) {
            targetPositions[i] = static_cast<float>(i) / CELLS;
            layoutCell(i);
        }
        invalidate();
    } else if (dragMode == RANGE) {
        sweepCountdown = 2;
        if (client) {
            client->morphWaves(anchorSlot, selectedSlot);
            markBetween(anchorSlot, selectedSlot);
        }
    }
    dragMode = PLAIN;
}

void AM_View_MultiOrder::mouseWheel(float, int32_t) {}

void AM_View_MultiOrder::onTimer()
{
    bool changed = false;
    for (int32_t i = 0; i < CELLS; ++i) {
        const float d = targetPositions[i] - currentPositions[i];
        if (d == 0.0f) {
            continue;
        }
        const float size = std::fabs(d);
        if (size > 0.01f) {
            currentPositions[i] += 0.4f * d;
        } else if (size >= 0.005f) {
            currentPositions[i] += d > 0.0f ? 0.005f : -0.005f;
        } else {
            currentPositions[i] = targetPositions[i];
        }
        layoutCell(i);
        changed = true;
    }
    if (dragMode == PLAIN && anchorSlot != selectedSlot) {
        const int32_t before = sweepCountdown--;
        if (before <= 1) {
            const int32_t n = std::abs(selectedSlot - anchorSlot);
            sweepCountdown = (3 / n + 1) / 2;
            anchorSlot += selectedSlot > anchorSlot ? 1 : -1;
            changed = true;
        }
    }
    if (dirtyCount > 0 && client) {
        for (int32_t i = 0; i < CELLS; ++i) {
            if (!thumbnailDirty[i]) {
                continue;
            }
            if (const float* samples = client->getWaveSummary(i, THUMBNAIL_POINTS)) {
                for (int32_t j = 0; j < THUMBNAIL_POINTS; ++j) {
                    thumbnails[i][j] = 0.5f - 0.4f * samples[j];
                }
            }
            thumbnailDirty[i] = 0;
            --dirtyCount;
            changed = true;
            break;
        }
    }
    if (changed) {
        invalidate();
    }
}

bool AM_View_MultiOrder::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    if (menuTag == 0 && code == kCode) {
        const auto command = AM_MenuTag(entry.tag).highBits();
        const int32_t c = contextSlot;
        const int32_t s = selectedSlot;
        if (!validCell(c)) {
            return true;
        }
        switch (command) {
        case CMD_MORPH:
            sweepCountdown = 2;
            anchorSlot = c;
            if (client) {
                client->morphWaves(c, s);
                markBetween(c, s);
            }
            break;
        case CMD_DUPLICATE:
            if (client) {
                client->copyWave(s, c);
                markThumbnailDirty(c);
            }
            break;
        case CMD_EXCHANGE:
            if (client) {
                client->moveWave(s, c);
                markThumbnailDirty(s);
                markThumbnailDirty(c);
            }
            break;
        default:
            return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
        }
        invalidate();
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kListedControlCode && attachMenu > 0 &&
        static_cast<int32_t>(entry.flags & AM_MenuTable::PARENT_MASK) == attachMenu) {
        if (auto* chosen = static_cast<AM_ViewControl*>(entry.data)) {
            attachEditor(chosen);
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_MultiOrder::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_ViewControl::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        attachMenu = viewMan->addSubMenu(0, "Attach MultiPoint", 0, false);
        if (attachMenu > 0) {
            TypeQuery query{};
            std::snprintf(query.typeName, sizeof query.typeName, "%s", "MultiPoint");
            query.current = clientControl;
            viewMan->broadcast(FLAG_CONTROL, AM_ControlMessage::LIST_BY_TYPE, attachMenu, &query);
        }
    });
}

void AM_View_MultiOrder::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) {
        g->draw(context, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1.0f);
    }
    auto use = [&](int32_t slot, const Fallback& fallback) {
        if (const AM_Colour* c = colourOr(slot, fallback.name)) {
            context.setColour(c);
        } else {
            context.setColourRGBA32(fallback.rgba);
        }
    };
    const int32_t low = std::min(anchorSlot, selectedSlot);
    const int32_t high = std::max(anchorSlot, selectedSlot);
    auto drawCell = [&](int32_t i) {
        const Rect& r = cellRects[i];
        use(BACKGROUND, kBackgroundFallback);
        context.fillRect(r);
        if (i == selectedSlot) {
            use(SELECT_BORDER, kSelectFallback);
        } else if (i >= low && i <= high) {
            use(TWEEN_BORDER, kTweenFallback);
        } else {
            use(BORDER, kBorderFallback);
        }
        context.strokeRect(r, 1.0f);
        const float dx = (r.width - 2.0f) / (THUMBNAIL_POINTS - 1);
        const float top = r.y + 1.0f;
        const float span = r.height - 2.0f;
        for (int32_t j = 0; j + 1 < THUMBNAIL_POINTS; ++j) {
            const Point a{r.x + 1.0f + dx * static_cast<float>(j), top + thumbnails[i][j] * span};
            const Point b{r.x + 1.0f + dx * static_cast<float>(j + 1), top + thumbnails[i][j + 1] * span};
            context.drawLine(a, b, 0.5f);
        }
    };
    for (int32_t i = 0; i < CELLS; ++i) {
        if (i != selectedSlot) {
            drawCell(i);
        }
    }
    if (validCell(selectedSlot)) {
        drawCell(selectedSlot);
    }
}

void AM_View_MultiOrder::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    if (file && clientControl) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientmultipoint' id='1' value='%s'", name,
                     scriptName(clientControl->getName()).c_str());
    }
}

void AM_View_MultiOrder::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (!key || !value || std::strcmp(key, "clientmultipoint") != 0) {
        return;
    }
    AM_ViewControl* first = viewMan ? viewMan->getFirstTopControl() : nullptr;
    auto* found = dynamic_cast<AM_ViewControl*>(first ? AM_GuiObject::findChildByName(first, value) : nullptr);
    if (!dynamic_cast<AM_MultiWaveEditor*>(found)) {
        detach();
        for (int32_t i = 0; i < CELLS; ++i) {
            markThumbnailDirty(i);
        }
        std::printf("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value);
        return;
    }
    attachEditor(found);
}
