/*
 * Shows the child controls of one control as rows with an icon, a small position sketch and their
 * names, and lets the pointer hide, select and reorder them. The listed parent is asked from the
 * view manager on each use, and stepping in or out changes the manager's tree view target. Drawing
 * and pointer handling both find their control through findRowControl, which also corrects the
 * scroll. A press sets mode and sometimes dragControl, drags apply the mode to the rows they pass,
 * and a release may trade places among siblings. dragControl is given up when that control sends
 * FORGET_CONTROL.
 */
#include "AM_View/Controls/SkinTools/AM_View_TreeGraph.h"

#include "AM_View/Controls/SkinTools/AM_View_NodeView.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace AM_NodeRows;

namespace {

// Width of the eye zone at the left and of the enter zone at the right.
constexpr float kZone = static_cast<float>(ROW_HEIGHT);
/// Room left of the thumbnail and the gap after it.
constexpr float kThumbnailGap = 12.0f;
/// The parameter name's line sits this far below the row's top.
constexpr float kParameterLineOffset = 3.0f;

// Answers null for a null parent and for a first child that is no AM_ViewControl, so callers can
// start a loop with it unchecked.
AM_ViewControl* firstChildControl(AM_ViewControl* parent)
{
    return parent ? dynamic_cast<AM_ViewControl*>(parent->getFirstChild()) : nullptr;
}

// A sibling of another type answers null too, and so ends a loop just as the last sibling does.
AM_ViewControl* nextControl(AM_ViewControl* control)
{
    return dynamic_cast<AM_ViewControl*>(control->getNextSibling());
}

// The lowest port with a parameter decides; later ones are ignored. Null means that no port has
// one, and drawTexts then turns to the caption.
const char* parameterName(AM_ViewControl& control)
{
    for (int32_t port = 0; port < control.getNumPorts(); ++port) {
        if (const PortRecord* record = control.getPort(port); record && record->parameter) {
            return record->parameter->longName;
        }
    }
    return nullptr;
}

} // namespace

AM_View_TreeGraph::AM_View_TreeGraph(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 5, kColourSlots, 0, nullptr, false);
}

AM_ViewControl* AM_View_TreeGraph::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_TreeGraph(owner, rect);
}

const char* AM_View_TreeGraph::getTypeName() const
{
    return "TreeGraph";
}

// A target chosen by stepping in or out comes first, the edit root is the fallback. The result is
// null without a view manager and is not kept between calls.
AM_ViewControl* AM_View_TreeGraph::getListedRoot() const
{
    if (!viewMan) {
        return nullptr;
    }
    if (AM_ViewControl* target = viewMan->getTreeViewTarget()) {
        return target;
    }
    return viewMan->getEditRootControl();
}

// Uses the same isShown(false) test as findRowControl. The two must agree, or the scroll limit
// would not fit the rows that can be reached.
int32_t AM_View_TreeGraph::countListed(AM_ViewControl* parent) const
{
    int32_t count = 0;
    for (AM_ViewControl* child = firstChildControl(parent); child; child = nextControl(child)) {
        if (child->isShown(false)) {
            ++count;
        }
    }
    return count;
}

// offset is measured from the lower edge of the header. The list is flat, so depth is always 0.
// Besides finding the control, the call pulls the scroll back, which mouseWheel relies on.
AM_ViewControl* AM_View_TreeGraph::findRowControl(int32_t& depth, float offset)
{
    depth = 0;
    const int32_t rows = pointerRows(bounds[3]);
    const int32_t row = static_cast<int32_t>(offset / ROW_HEIGHT);
    // The offset itself is tested, because the cast turns -10 / 40 into row 0.
    if (offset < 0.0f || row >= rows) {
        return nullptr;
    }
    AM_ViewControl* root = getListedRoot();
    if (!root) {
        return nullptr;
    }
    const int32_t total = countListed(root);
    // With 7 shown controls, 5 rows and scroll 4, 7 < 9 sets the scroll to 2. This comes before
    // the search, which then already uses the corrected value.
    if (total < rows + scroll) {
        scroll = std::max(0, total - rows);
        invalidate();
    }
    int32_t index = 0;
    for (AM_ViewControl* child = firstChildControl(root); child; child = nextControl(child)) {
        if (!child->isShown(false)) {
            continue;
        }
        // index counts shown controls only, so hidden siblings leave no empty rows.
        if (index == row + scroll) {
            return child;
        }
        ++index;
    }
    return nullptr;
}

AM_ViewControl* AM_View_TreeGraph::rowControl(float pointerY)
{
    int32_t depth = 0;
    return findRowControl(depth, pointerY - bounds[1] - HEADER_HEIGHT);
}

// Sketches the parent in black and the control in white at a common scale, then moves content past
// the sketch. A control without a parent control leaves content untouched.
void AM_View_TreeGraph::drawThumbnail(AM_Context& context, AM_ViewControl& control, Rect& content)
{
    auto* parentControl = dynamic_cast<AM_ViewControl*>(control.getParent());
    if (!parentControl) {
        return;
    }
    content.x += kThumbnailGap;
    content.width -= kThumbnailGap;
    const float* p = parentControl->getBounds();
    const float* c = control.getBounds();
    // The scale is taken from the rectangle around both, since a control may reach beyond its
    // parent.
    const float ux = std::min(p[0], c[0]);
    const float uy = std::min(p[1], c[1]);
    const float uw = std::max(p[0] + p[2], c[0] + c[2]) - ux;
    const float uh = std::max(p[1] + p[3], c[1] + c[3]) - uy;
    // Guards the divisions below; written as a negation, the test also turns away NaN.
    if (!(uw > 0.0f) || !(uh > 0.0f)) {
        return;
    }
    const float height = content.height;
    // Fits the height first, then limits the width to twice the row's content height. At height 38
    // a 100 x 50 area gets s = 34 / 50 = 0.68 and is 68 wide, which fits into 76. A 400 x 50 area
    // would be 272 wide, so s becomes 76 / 400 = 0.19.
    float s = (height - 4.0f) / uh;
    if (uw * s > 2.0f * height) {
        s = 2.0f * height / uw;
    }
    const Rect outer{std::floor((p[0] - ux) * s + content.x) - 0.5f,
                     std::floor((height - uh * s) / 2.0f + (p[1] - uy) * s + content.y) - 0.5f,
                     std::floor(p[2] * s), std::floor(p[3] * s)};
    context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    context.strokeRect(outer, 1.0f);
    // Placed relative to the outer frame. A 20 x 10 control at (10, 10) in its parent, with s =
    // 0.68, is offset by 6 and drawn 13 x 6. The minimum of 2 keeps very small controls visible.
    const Rect inner{outer.x + std::floor((c[0] - p[0]) * s), outer.y + std::floor((c[1] - p[1]) * s),
                     std::max(2.0f, std::floor(c[2] * s)), std::max(2.0f, std::floor(c[3] * s))};
    context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    context.strokeRect(inner, 1.0f);
    content.x += kThumbnailGap + outer.width;
    content.width -= kThumbnailGap + outer.width;
}

void AM_View_TreeGraph::drawTexts(AM_Context& context, AM_ViewControl& control, const Rect& content)
{
    // One content height stays free at the right for the child count.
    Rect box{content.x, content.y, content.width - content.height, content.height};
    if (control.getFlags() & GREEN_ROW_FLAGS) {
        context.setColourRGBA32(GREEN_TEXT);
    } else if (AM_Colour* text = textColour(*this, viewMan)) {
        context.setColour(text);
    }
    // The parameter's name goes before the caption. If the text chosen is null or empty, the
    // control's name stands alone at full size.
    const char* above = parameterName(control);
    if (!above) {
        above = control.getCaption();
    }
    if (above && *above) {
        box.y += kParameterLineOffset;
        context.drawText(above, box, 0, false);
        context.setFontSize(SMALL_FONT_SIZE);
        context.drawText(control.getName(), box, 0, true);
        // draw sets the font size once before its loop, so the small size must not carry over into
        // the next row.
        context.setFontSize(FONT_SIZE);
    } else {
        context.drawText(control.getName(), box, 0, true);
    }
}

void AM_View_TreeGraph::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Colour* back = getColour(BACKGROUND)) {
        context.setColour(back);
        context.fillRect(whole);
    }
    context.setFontSize(FONT_SIZE);
    const int32_t rows = drawnRows(bounds[3]);
    for (int32_t r = 0; r < rows; ++r) {
        int32_t depth = 0;
        // The offset of the row's own top edge selects it, so drawing goes through the same lookup
        // and scroll correction as the pointer.
        AM_ViewControl* control = findRowControl(depth, static_cast<float>(r * ROW_HEIGHT));
        if (!control) {
            break;
        }
        const uint32_t state = control->getState();
        Rect content;
        drawRowFrame(context, *this, viewMan, rowRect(bounds, r), (state & STATE_SELECTED) != 0,
                     (state & STATE_EDIT_HIDDEN) != 0, content);
        if (viewMan) {
            char iconName[64];
            // A type can have an icon of its own, for example "GUI_ItemIconTreeGraph"; the plain
            // one is used when the skin has none. A name beyond 63 characters is cut by snprintf.
            std::snprintf(iconName, sizeof iconName, "GUI_ItemIcon%s", control->getTypeName());
            AM_Graphic* icon = viewMan->findGraphic(iconName);
            if (!icon) {
                icon = viewMan->findGraphic("GUI_ItemIcon");
            }
            const float iconWidth = drawIcon(context, icon, content);
            content.x += iconWidth;
            content.width -= iconWidth;
        }
        drawThumbnail(context, *control, content);
        drawTexts(context, *control, content);
        // Needed again because drawTexts may have left the green colour set.
        if (AM_Colour* text = textColour(*this, viewMan)) {
            context.setColour(text);
        }
        drawChildCount(context, control->getNumChildren(), content);
    }
    if (mode == MOVE) {
        drawMoveMarks(context, bounds, dragY);
    }
}

// As in the node view, true means that a gesture has begun. Header, enter zone and empty rows
// answer false.
bool AM_View_TreeGraph::mouseDown(const float point[2], int32_t modifiers)
{
    dragControl = nullptr;
    invalidate();
    // The full width of the header steps up to the parent. The scroll restarts at 0 because it
    // counted rows of the list being left.
    if (point[1] - bounds[1] <= HEADER_HEIGHT) {
        AM_ViewControl* root = getListedRoot();
        if (auto* up = root ? dynamic_cast<AM_ViewControl*>(root->getParent()) : nullptr; up && viewMan) {
            viewMan->setTreeViewTarget(up);
            scroll = 0;
        }
        return false;
    }
    AM_ViewControl* control = rowControl(point[1]);
    if (!control || !viewMan) {
        return false;
    }
    const float dx = point[0] - bounds[0];
    if (dx > bounds[2] - kZone && control->getNumChildren() > 0) {
        viewMan->setTreeViewTarget(control);
        scroll = 0;
        return false;
    }
    if (dx < kZone) {
        control->invalidate();
        const uint32_t state = control->getState();
        // The press toggles the bit, and mode records the new state: a control that was hidden
        // starts a SHOW drag, a visible one a HIDE drag.
        control->setState(state ^ STATE_EDIT_HIDDEN);
        mode = (state & STATE_EDIT_HIDDEN) ? SHOW : HIDE;
        return true;
    }
    const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
    if (control->isSelected()) {
        if (shift) {
            viewMan->selectControl(control, false);
            mode = DESELECT;
        } else {
            mode = MOVE;
            dragY = point[1];
            dragControl = control;
        }
        return true;
    }
    // A Shift press stays in SELECT, so a drag adds more controls. A plain press prepares a move,
    // and its call with null comes before the pressed control is selected.
    mode = SELECT;
    if (!shift) {
        viewMan->selectControl(nullptr, false);
        mode = MOVE;
        dragY = point[1];
        dragControl = control;
    }
    viewMan->selectControl(control, true);
    control->fillInspector();
    return true;
}

// Above the rows each event scrolls up by one, past the last control down by one; beside the view
// nothing happens.
void AM_View_TreeGraph::mouseDrag(const float point[2])
{
    if (point[0] < bounds[0] || point[0] > bounds[0] + bounds[2]) {
        return;
    }
    if (point[1] - bounds[1] <= HEADER_HEIGHT) {
        mouseWheel(1.0f, 0);
        return;
    }
    AM_ViewControl* control = rowControl(point[1]);
    if (!control) {
        mouseWheel(-1.0f, 0);
        return;
    }
    switch (mode) {
    case HIDE:
        control->invalidate();
        // The bit is set or cleared outright, not toggled, so several events over one row leave
        // the same result.
        control->setState(control->getState() | STATE_EDIT_HIDDEN);
        break;
    case SHOW:
        control->invalidate();
        control->setState(control->getState() & ~STATE_EDIT_HIDDEN);
        break;
    case SELECT:
        // Stops repeated events over one row from selecting the control and filling the inspector
        // again.
        if (control->isSelected() || !viewMan) {
            return;
        }
        viewMan->selectControl(control, true);
        control->invalidate();
        control->fillInspector();
        break;
    case DESELECT:
        if (!control->isSelected() || !viewMan) {
            return;
        }
        viewMan->selectControl(control, false);
        control->invalidate();
        break;
    case MOVE: dragY = point[1]; break;
    default: return;
    }
    invalidate();
}

// Expects dragControl to be set and different from target.
void AM_View_TreeGraph::drop(AM_ViewControl* target)
{
    auto* parentControl = dynamic_cast<AM_ViewControl*>(target->getParent());
    // A drag control that moved elsewhere meanwhile is left where it is:
    // only siblings trade places.
    if (!parentControl || dragControl->getParent() != target->getParent()) {
        return;
    }
    float whole = 0.0f;
    // The fraction tells the half of the row: with bounds y 0 and dragY 70, 46 / 40 = 1.15 gives
    // 0.15, the upper half.
    const float t = std::modf((dragY - bounds[1] - HEADER_HEIGHT) / ROW_HEIGHT, &whole);
    // Removed before the neighbour is looked up. When A is dropped on the upper half of B in A, B,
    // C, B's previous sibling would otherwise be A itself; after the removal it is null, which
    // stands for the first place. The lower half passes the target as the sibling to follow.
    dragControl->removeFromTree();
    if (t < 0.5f) {
        dragControl->insertIntoTree(parentControl, dynamic_cast<AM_ViewControl*>(target->getPrevSibling()));
    } else {
        dragControl->insertIntoTree(parentControl, target);
    }
}

void AM_View_TreeGraph::mouseUp(const float point[2])
{
    if (point[0] >= bounds[0] && point[0] <= bounds[0] + bounds[2]) {
        if (point[1] - bounds[1] <= HEADER_HEIGHT) {
            mouseWheel(1.0f, 0);
            mode = HIDE;
            return;
        }
        AM_ViewControl* target = rowControl(point[1]);
        if (!target) {
            mouseWheel(-1.0f, 0);
            mode = HIDE;
            return;
        }
        // A control released on its own row stays where it is; once removed it could not serve as
        // the place to insert at.
        if (mode == MOVE && dragControl && target != dragControl) {
            drop(target);
        }
    }
    mode = HIDE;
    dragControl = nullptr;
    invalidate();
    // The order of the controls may have changed, so the listed parent is repainted along with
    // this view.
    if (AM_ViewControl* root = getListedRoot()) {
        root->invalidate();
    }
}

void AM_View_TreeGraph::mouseWheel(float step, int32_t)
{
    scroll = std::max(0, scroll - static_cast<int32_t>(step));
    int32_t depth = 0;
    // Called only for its scroll correction; the control it finds is not used.
    findRowControl(depth, 0.0f);
    invalidate();
}

void AM_View_TreeGraph::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The check for a null sender keeps it from matching an empty dragControl. Leaving MOVE also
    // takes away the move marks, as nothing is left to drop.
    if (type == AM_ControlMessage::FORGET_CONTROL && sender && sender == static_cast<AM_Object*>(dragControl)) {
        dragControl = nullptr;
        if (mode == MOVE) {
            mode = HIDE;
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}
