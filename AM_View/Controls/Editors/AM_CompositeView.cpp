/*
 * Shows one graphic at a time, scaled to fit the view, and lets the user step through the view
 * manager's graphics and edit the shown graphic's adjustments. Steps and menu choices go through
 * show(), which sets the graphic, pushes its adjustments out to the listened-to controls and
 * repaints. Edits come the other way: a control's value arrives in listenedValueChanged() and is
 * written into the graphic. A process-wide sync depth keeps the first direction from triggering
 * the second, and a process-wide clipboard carries adjustments from one graphic to another.
 */
#include "AM_View/Controls/Editors/AM_CompositeView.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cassert>
#include <cmath>
#include <thread>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed, AM_ParamTypeInteger};
// Each row's number is also the index into listeners that syncAdjustmentControls() uses, so the
// rows must stay in step with the INPUT_ constants. The 3 is the length of kValueTypes.
const PortDefinition kListeners[] = {
    {0, "Prev Graphic", 3, kValueTypes}, {1, "Next Graphic", 3, kValueTypes}, {2, "Background", 3, kValueTypes},
    {3, "Value", 3, kValueTypes},        {4, "Exposure", 3, kValueTypes},     {5, "Offset", 3, kValueTypes},
    {6, "Gamma", 3, kValueTypes},        {7, "Hue", 3, kValueTypes},          {8, "Saturation", 3, kValueTypes},
    {9, "Brightness", 3, kValueTypes},
};
// The constructor passes the lengths of this table and the next as plain numbers (3 and 2), so a
// new slot needs its count changed there too.
const char kColourSlots[][32] = {"CompositeViewBackground", "Text", "Highlight"};
const char kGraphicSlots[][32] = {"Alpha", "Shape"};

int32_t command(int32_t code, int32_t value)
{
    return AM_MenuTag::make(code, value);
}

// One board for the whole process, built on first use, so adjustments copied in one composite view
// can be pasted in another.
AM_CompositeView::AdjustmentClipboard& clipboard()
{
    static AM_CompositeView::AdjustmentClipboard board;
    // Shared by every editor of the process, which all run on the host's
    // main thread: the first thread to touch it is the only one allowed to.
#ifndef NDEBUG
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id() && "the composite views' clipboard is main-thread only");
#endif
    return board;
}

// Depth of the syncs running (main thread only): the values a sync hands
// to the controls come back to every composite view that listens to them,
// and none of them is an edit.
int32_t gSyncDepth = 0;

} // namespace

// Columns: listener input, adjustment index, minimum, maximum, default, step. The last four are
// written into a slider on each sync. Every default is 0, the value that Reset Adjustments stores.
const AM_CompositeView::AdjustmentRow AM_CompositeView::ADJUSTMENT_ROWS[ADJUSTMENT_COUNT] = {
    {INPUT_EXPOSURE, AM_Graphic::EXPOSURE, -12.0f, 12.0f, 0.0f, 0.01f},
    {INPUT_OFFSET, AM_Graphic::OFFSET, -50.0f, 50.0f, 0.0f, 1.0f},
    {INPUT_GAMMA, AM_Graphic::GAMMA, -2.0f, 2.0f, 0.0f, 0.01f},
    {INPUT_HUE, AM_Graphic::HUE, 0.0f, 360.0f, 0.0f, 1.0f},
    {INPUT_SATURATION, AM_Graphic::SATURATION, -100.0f, 100.0f, 0.0f, 1.0f},
    {INPUT_BRIGHTNESS, AM_Graphic::VALUE, -100.0f, 100.0f, 0.0f, 1.0f},
};

AM_CompositeView::AM_CompositeView(AM_ViewManBase* viewMan, const float rect[4])
    : AM_ViewControl(viewMan, rect)
{
    nameAfterType();
    setCreator(&AM_CompositeView::create);
    registerColourGraphicSlots(0, 0, nullptr, INPUT_COUNT, kListeners, 3, kColourSlots, 2, kGraphicSlots, true);
}

AM_ViewControl* AM_CompositeView::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new AM_CompositeView(viewMan, rect);
}

const AM_CompositeView::AdjustmentClipboard& AM_CompositeView::getClipboard()
{
    return clipboard();
}

void AM_CompositeView::clearClipboard()
{
    clipboard() = AdjustmentClipboard{};
}

// Drops the shown graphic when it announces its end, so that draw() and the menu never use a
// dangling pointer. That message still goes on to the base class, whereas IMAGE_LOADED stops here.
void AM_CompositeView::handleMessage(AM_Object* sender, int32_t type, int32_t messageValue, void* data)
{
    if (type == AM_ControlMessage::IMAGE_LOADED) {
        return;
    }
    if (type == AM_ControlMessage::FORGET_CONTROL && sender && graphic && sender == static_cast<AM_Object*>(graphic)) {
        // The graphic is inside its destructor or about to be: compared only.
        graphic = nullptr;
        invalidate();
    }
    AM_ViewControl::handleMessage(sender, type, messageValue, data);
}

void AM_CompositeView::listenedValueChanged(int32_t input, const void* data)
{
    if (!data) {
        return;
    }
    const float v = *static_cast<const float*>(data);
    // NaN and infinity are dropped before they can reach the background, the value or the
    // graphic's adjustments.
    if (!std::isfinite(v)) {
        return;
    }
    switch (input) {
    case INPUT_PREV_GRAPHIC:
        // Only a non-zero value steps, so a control going from 0 to 1 and back to 0 moves one
        // graphic, not two.
        if (v != 0.0f) {
            showPrevious();
        }
        return;
    case INPUT_NEXT_GRAPHIC:
        if (v != 0.0f) {
            showNext();
        }
        return;
    case INPUT_BACKGROUND:
        background = v;
        invalidate();
        return;
    case INPUT_VALUE:
        value = v;
        invalidate();
        return;
    default:
        break;
    }
    // The sync guard covers only the adjustment inputs; stepping, background and value have
    // already returned above and work during a sync as well.
    if (input < INPUT_EXPOSURE || input > INPUT_BRIGHTNESS || gSyncDepth > 0 || !graphic) {
        return;
    }
    // The subtraction takes the inputs from INPUT_EXPOSURE on to be in the same order as the
    // graphic's adjustment indices; reordering either side would send edits to the wrong
    // adjustment.
    graphic->setAdjustment(input - INPUT_EXPOSURE, v);
    adjustmentsEdited();
}

void AM_CompositeView::adjustmentsEdited()
{
    // Without a view manager the gamma index falls back to 2, as it does for paste and reset.
    if (graphic) {
        graphic->adjustmentsChanged(false, viewMan ? viewMan->getGammaIndex() : 2);
    }
    invalidate();
}

// Null is allowed and leaves an empty view: the controls go to their defaults and the caption
// stays as it was. The pointer is set before the sync because the sync reads its values from it.
void AM_CompositeView::show(AM_Graphic* g)
{
    graphic = g;
    syncAdjustmentControls();
    if (graphic) {
        setCaption(graphic->getName());
    }
    invalidate();
}

// Wraps round: with graphics A, B and C, C is followed by A. With nothing shown it starts at the
// first one.
void AM_CompositeView::showNext()
{
    AM_Graphic* next = graphic ? AM_asGraphic(graphic->getNextSibling()) : nullptr;
    if (!next && viewMan) {
        next = viewMan->getFirstGraphic();
    }
    show(next);
}

void AM_CompositeView::showPrevious()
{
    // The first graphic has no predecessor, so the search walks the siblings to the last one: from
    // A in A, B, C it lands on C. The same walk runs when nothing is shown.
    AM_Graphic* previous = graphic ? AM_asGraphic(graphic->getPrevSibling()) : nullptr;
    if (!previous && viewMan) {
        previous = viewMan->getFirstGraphic();
        while (previous && AM_asGraphic(previous->getNextSibling())) {
            previous = AM_asGraphic(previous->getNextSibling());
        }
    }
    show(previous);
}

void AM_CompositeView::syncAdjustmentControls()
{
    // A counter rather than a flag, so that a sync nested inside another does not lift the guard
    // while the outer one is still handing out values.
    ++gSyncDepth;
    for (const AdjustmentRow& row : ADJUSTMENT_ROWS) {
        // The record is the port this view listens to; its owner is the control to update. Inputs
        // with nothing connected are skipped.
        PortRecord* watched = row.input < getNumListeners() ? listeners[static_cast<size_t>(row.input)] : nullptr;
        AM_ViewControl* source = watched ? watched->owner : nullptr;
        if (!source) {
            continue;
        }
        // Only sliders take the row's range, and they get it before the value arrives. Other
        // controls keep their own range and receive just the value.
        if (auto* slider = dynamic_cast<AM_View_Slider*>(source)) {
            slider->minimum = row.minimum;
            slider->maximum = row.maximum;
            slider->defaultValue = row.defaultValue;
            slider->step = row.step;
        }
        const float v = graphic ? graphic->getInheritedAdjustment(row.adjustment) : row.defaultValue;
        source->parameterValueChanged(source->portNumberOf(watched), &v);
    }
    --gSyncDepth;
}

// A context press runs the menu and reports whether it returned non-zero; any other press steps to
// the next graphic and returns false.
bool AM_CompositeView::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        openContextMenu(point);
        return viewMan && viewMan->runMenu(0, 0) != 0;
    }
    showNext();
    return false;
}

void AM_CompositeView::mouseDrag(const float*) {}

void AM_CompositeView::mouseUp(const float*) {}

void AM_CompositeView::doubleClick(const float*, int32_t)
{
    showNext();
}

int32_t AM_CompositeView::keyDown(int32_t key, int32_t)
{
    if (key == KEY_LEFT) {
        showPrevious();
        return 1;
    }
    if (key == KEY_RIGHT) {
        showNext();
        return 1;
    }
    return 0;
}

void AM_CompositeView::onTimer() {}

void AM_CompositeView::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    viewMan->openMenu(this, point, 0);
    if (graphic) {
        const bool adjusted = graphic->hasAdjustments();
        // Copy and reset are offered only for a graphic that has adjustments, paste only once the
        // clipboard has been filled.
        const uint32_t whenAdjusted = adjusted ? 0u : AM_MenuTable::UNAVAILABLE;
        const uint32_t whenFilled = clipboard().filled ? 0u : AM_MenuTable::UNAVAILABLE;
        viewMan->addMenuItem(0, command(CMD_ADJUSTMENTS, COPY_GRAPHIC), "Copy Graphic", 0, 0, nullptr);
        viewMan->addMenuItem(0, command(CMD_ADJUSTMENTS, EDIT_COPIED), "Edit Copied", 0, 0, nullptr);
        viewMan->addMenuItem(0, command(CMD_ADJUSTMENTS, COPY_ADJUSTMENTS), "Copy Adjustments", 0, whenAdjusted,
                             nullptr);
        viewMan->addMenuItem(0, command(CMD_ADJUSTMENTS, PASTE_ADJUSTMENTS), "Paste Adjustments", 0, whenFilled,
                             nullptr);
        viewMan->addMenuItem(0, command(CMD_ADJUSTMENTS, RESET_ADJUSTMENTS), "Reset Adjustments", 0, whenAdjusted,
                             nullptr);
        viewMan->addMenuItem(0, 0, nullptr, 0, AM_MenuTable::SEPARATOR, nullptr);
    }
    viewMan->addGraphicsMenu(0, CMD_SHOW_GRAPHIC);
}

bool AM_CompositeView::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                         const AM_MenuEntry& entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t commandValue = AM_MenuTag(entry.tag).highBits();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        return code == CMD_ADJUSTMENTS || AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (menuTag != 0) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (code == CMD_SHOW_GRAPHIC) {
        // The cast is unchecked: every entry with this code must carry an AM_Graphic pointer, or
        // null, in its data.
        show(static_cast<AM_Graphic*>(entry.data));
        return true;
    }
    if (code != CMD_ADJUSTMENTS) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    AdjustmentClipboard& board = clipboard();
    switch (commandValue) {
    case COPY_ADJUSTMENTS:
        if (graphic) {
            for (int32_t k = 0; k < ADJUSTMENT_COUNT; ++k) {
                // Copies the inherited values, the same ones the controls show; pasting then
                // stores them as the target's own adjustments.
                board.values[k] = graphic->getInheritedAdjustment(k);
            }
            board.filled = true;
        }
        break;
    case PASTE_ADJUSTMENTS:
        if (board.filled && graphic) {
            for (int32_t k = 0; k < ADJUSTMENT_COUNT; ++k) {
                graphic->setAdjustment(k, board.values[k]);
            }
            // Announced once, after all the values are written. The sync must follow, since the
            // controls still show the values from before the paste.
            graphic->adjustmentsChanged(false, viewMan ? viewMan->getGammaIndex() : 2);
            syncAdjustmentControls();
            invalidate();
        }
        break;
    case RESET_ADJUSTMENTS:
        if (graphic) {
            for (int32_t k = 0; k < ADJUSTMENT_COUNT; ++k) {
                graphic->setAdjustment(k, 0.0f);
            }
            graphic->adjustmentsChanged(false, viewMan ? viewMan->getGammaIndex() : 2);
            syncAdjustmentControls();
            invalidate();
        }
        break;
    case COPY_GRAPHIC:
        if (viewMan) {
            viewMan->setCopiedGraphic(graphic);
        }
        break;
    case EDIT_COPIED:
        if (AM_Graphic* copied = viewMan ? viewMan->getCopiedGraphic() : nullptr) {
            show(copied);
        }
        break;
    default:
        break;
    }
    return true;
}

// Shrinks a graphic to fit the area, keeping its proportions, and centres it; a smaller one is
// never enlarged. For example, 400 x 200 in an area of 100 x 100 at (0, 0) becomes 100 x 50 at (0,
// 25). On false, out is left untouched.
bool AM_CompositeView::drawRectFor(float width, float height, const float area[4], float out[4])
{
    // The negated comparisons also reject NaN, and rule out a division by zero below.
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) {
        return false;
    }
    const float x = area[0];
    const float y = area[1];
    const float w = area[2];
    const float h = area[3];
    float gw = width;
    float gh = height;
    if (gw > w) {
        gh = gh * w / gw;
        gw = w;
    }
    // Tests the height already scaled by the width step. 200 x 400 in 100 x 100 is first 100 x
    // 200, then 50 x 100; this second step only shrinks, so the width still fits.
    if (gh > h) {
        gw = gw * h / gh;
        gh = h;
    }
    // The size is rounded to whole pixels before the origin, so the centring uses the size really
    // drawn.
    gw = std::floor(gw + 0.5f);
    gh = std::floor(gh + 0.5f);
    out[0] = std::floor((w - gw) * 0.5f + x + 0.5f);
    out[1] = std::floor((h - gh) * 0.5f + y + 0.5f);
    out[2] = gw;
    out[3] = gh;
    return true;
}

void AM_CompositeView::draw(AM_Context& context)
{
    context.setColourRGBA(background, background, background, 1.0f);
    context.fillRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    if (!graphic) {
        return;
    }
    float place[4];
    // place holds values only when this returns true; a graphic without a usable size leaves just
    // the grey background.
    if (drawRectFor(graphic->getWidth(), graphic->getHeight(), bounds, place)) {
        graphic->draw(context, Rect{place[0], place[1], place[2], place[3]}, value);
    }
}
