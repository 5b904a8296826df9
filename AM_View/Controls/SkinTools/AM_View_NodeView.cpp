/*
 * Lists the layers under one node of a stack as rows and turns pointer input into changes to those
 * layers. Drawing and pointer handling share one lookup: nodeAtRow turns a row into a running
 * index, findVisibleNode walks the open folders to it, and getRoot first discards stored pointers
 * that have left the tree. A press sets mode and sometimes dragNode, drags apply that mode to the
 * rows they pass, and the release performs a pending move. A rename borrows dragNode until the
 * text input answers through handleMessage. The row helpers at the top hold no state, so another
 * view can use the same layout.
 */
#include "AM_View/Controls/SkinTools/AM_View_NodeView.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// --- The shared row layout ---------------------------------------------------------

namespace AM_NodeRows {

// The order must match ColourSlot, because getColour is asked with those enum values.
const char kColourSlots[5][32] = {"BackGround", "Border", "Text", "Cell back", "Cell selected"};

// One unit less than pointerRows, which matters when the rows fit exactly: a height of 224 gives
// 199 / 40 = 4 drawn rows but 200 / 40 = 5 pointer rows. At 240 both give 5.
int32_t drawnRows(float height)
{
    return std::max(0, (static_cast<int32_t>(height) - HEADER_HEIGHT - 1) / ROW_HEIGHT);
}

int32_t pointerRows(float height)
{
    return std::max(0, (static_cast<int32_t>(height) - HEADER_HEIGHT) / ROW_HEIGHT);
}

// The row counts from the top of the view, not of the list, so callers add the scroll to their
// lookup and not here. With the view at y = 100, row 2 starts at 100 + 24 + 80 = 204.
Rect rowRect(const float bounds[4], int32_t row)
{
    return Rect{bounds[0] + 1.0f, bounds[1] + static_cast<float>(HEADER_HEIGHT + ROW_HEIGHT * row),
                bounds[2] - 2.0f, static_cast<float>(ROW_HEIGHT)};
}

// Callers test the result before setting it, since both the slot and the fallback can be missing.
AM_Colour* textColour(const AM_ViewControl& view, AM_ViewManBase* viewMan)
{
    if (AM_Colour* text = view.getColour(TEXT)) {
        return text;
    }
    return viewMan ? viewMan->findColour("black") : nullptr;
}

float drawIcon(AM_Context& context, AM_Graphic* graphic, const Rect& content)
{
    if (!graphic) {
        return 0.0f;
    }
    const float gw = graphic->getWidth();
    const float gh = graphic->getHeight();
    // The vertical margin is used on the left too: a 30-high icon in a 38-high content box sits 4
    // in from both edges. The width answered is the graphic's own, without that margin.
    const float margin = (content.height - gh) / 2.0f;
    graphic->draw(context, Rect{content.x + margin, content.y + margin, gw, gh}, 1.0f);
    return gw;
}

// The fill comes before the lines, which would otherwise be painted over. Without a cell colour
// the view's background stays visible, and content is set in either case.
void drawRowFrame(AM_Context& context, AM_ViewControl& view, AM_ViewManBase* viewMan, const Rect& row,
                  bool selected, bool hidden, Rect& content)
{
    if (AM_Colour* cell = view.getColour(selected ? CELL_SELECTED : CELL)) {
        context.setColour(cell);
        context.fillRect(row);
    }
    // The border slot switches both lines, though the lower one is drawn in black. That line lies
    // at row.y + 39, the last unit of the row, so the next row's top line at row.y + 40 does not
    // cover it.
    if (AM_Colour* border = view.getColour(BORDER)) {
        context.setColour(border);
        context.drawLine(Point{row.x, row.y}, Point{row.x + row.width, row.y}, 1.0f);
        context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        const float bottom = row.y + static_cast<float>(ROW_HEIGHT - 1);
        context.drawLine(Point{row.x, bottom}, Point{row.x + row.width, bottom}, 1.0f);
    }
    content = Rect{row.x + 1.0f, row.y + 1.0f, row.width - 2.0f, row.height - 2.0f};
    if (viewMan) {
        drawIcon(context, viewMan->findGraphic(hidden ? "empty" : "eye"), content);
    }
    // The eye takes a square of the content height (38) whether or not a graphic was found, so
    // rows stay aligned and x and width change together to keep the right edge in place.
    content.x += content.height;
    content.width -= content.height;
}

void drawChildCount(AM_Context& context, int32_t count, const Rect& content)
{
    if (count == 0) {
        return;
    }
    // The longest int32_t needs 11 characters, so with "> " and the terminator 14 of the 16 bytes
    // are used at most.
    char label[16];
    std::snprintf(label, sizeof label, "> %d", count);
    const float width = content.height + 10.0f;
    context.drawText(label, Rect{content.x + content.width - width, content.y, width, content.height}, 0, true);
}

// The line is rounded to a row boundary while the band follows the pointer freely. With bounds y 0
// and dragY 90, (90 - 24) / 40 = 1.65, plus 0.5 and truncated is 2, so the line is at 24 + 80 =
// 104. The switch at half a row is the same one drop uses to tell the upper half of a row from the
// lower.
void drawMoveMarks(AM_Context& context, const float bounds[4], float dragY)
{
    context.setColourRGBA32(MOVE_BAND);
    context.fillRect(Rect{bounds[0] + 1.0f, dragY - ROW_HEIGHT / 2.0f, bounds[2] - 2.0f,
                          static_cast<float>(ROW_HEIGHT)});
    const float boundary =
        std::trunc((dragY - bounds[1] - HEADER_HEIGHT) / static_cast<float>(ROW_HEIGHT) + 0.5f);
    const float lineY = bounds[1] + HEADER_HEIGHT + ROW_HEIGHT * boundary;
    context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    context.drawLine(Point{bounds[0] + 1.0f, lineY}, Point{bounds[0] + bounds[2] - 1.0f, lineY}, 2.0f);
}

} // namespace AM_NodeRows

// --- The node view -------------------------------------------------------------------

using namespace AM_NodeRows;

namespace {

/// The enter zone starts this far from the right edge, the eye zone ends
/// this far from the left: one row height each.
constexpr float kZone = static_cast<float>(ROW_HEIGHT);

/// The disclosure triangle's side room; the name starts 10 past the icon.
constexpr float kDisclosureRoom = 12.0f;
constexpr float kNameGap = 10.0f;

// Accepts null, unlike isCollapsed and indexInParent, which read the node at once.
bool hasChildren(const AM_View_StackElement* node)
{
    return node && node->getNumChildren() > 0;
}

// The folder flag counts only on folders; a layer of another kind is never collapsed, whatever its
// flag says.
bool isCollapsed(const AM_View_StackElement* node)
{
    return node->isFolder() && node->getFolderFlag() != 0;
}

// Answers -1 for a node without a parent. The position is searched anew on each call, so it is
// right after siblings were taken out.
int32_t indexInParent(const AM_View_StackElement* node)
{
    const AM_View_StackElement* parent = node->getParent();
    for (int32_t i = 0; parent && i < parent->getNumChildren(); ++i) {
        if (parent->getChild(i) == node) {
            return i;
        }
    }
    return -1;
}

// Only top and what lies below it are read; wanted is just compared, so it may be the address of a
// layer that no longer exists. A miss costs a walk over the whole tree, closed folders included.
bool containsNode(const AM_View_StackElement* top, const AM_View_StackElement* wanted)
{
    if (!top || !wanted) {
        return false;
    }
    if (top == wanted) {
        return true;
    }
    for (int32_t i = 0; i < top->getNumChildren(); ++i) {
        if (containsNode(top->getChild(i), wanted)) {
            return true;
        }
    }
    return false;
}

// One level of the listing walk: the siblings below parent, each followed by
// the children of an open folder while the depth allows.
bool walk(const AM_View_StackElement* parent, int32_t depth, int32_t limit, int32_t wanted, int32_t& count,
          AM_View_NodeView::Found& found)
{
    // Numbers the layers in the order they are listed: with an open folder A holding a1 and a2,
    // followed by B, the indices are A 0, a1 1, a2 2, B 3. The loop goes on after the hit because
    // count must end as the full number of listed layers.
    for (int32_t i = 0; i < parent->getNumChildren(); ++i) {
        AM_View_StackElement* node = parent->getChild(i);
        if (count == wanted && !found.node) {
            found.node = node;
            found.depth = depth;
        }
        ++count;
        // With a limit of 10 the deepest listed depth is 9. A limit of 0 blocks all recursion, yet
        // the first level is still listed, which is how the flat list is made.
        if (depth < limit - 1 && node->isFolder() && !isCollapsed(node) && hasChildren(node)) {
            walk(node, depth + 1, limit, wanted, count, found);
        }
    }
    return found.node != nullptr;
}

} // namespace

// Five colour slots are registered under the names in kColourSlots. Registering create as the
// creator ties this type to its factory.
AM_View_NodeView::AM_View_NodeView(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 5, kColourSlots, 0, nullptr, false);
}

// requestTextInput was given this view and its buffer, so the manager has to let go of both before
// they disappear.
AM_View_NodeView::~AM_View_NodeView()
{
    if (viewMan) {
        viewMan->forgetTextInput(this);
    }
}

AM_ViewControl* AM_View_NodeView::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_NodeView(owner, rect);
}

const char* AM_View_NodeView::getTypeName() const
{
    return "NodeView";
}

// Any layer may be the root: the top is found by climbing from it, and "up" later steps through
// the parents in between. Clearing renamePending makes a late answer of the text input count for
// nothing.
void AM_View_NodeView::setRoot(AM_View_StackElement* node)
{
    treeTop = node ? node->getRoot() : nullptr;
    root = node;
    scroll = 0;
    dragNode = nullptr;
    renamePending = false;
    mode = HIDE;
    invalidate();
}

// Resets the pointers without reading a layer, as the tree is about to be released when this is
// called.
void AM_View_NodeView::forgetTree()
{
    treeTop = nullptr;
    root = nullptr;
    dragNode = nullptr;
    renamePending = false;
    mode = HIDE;
    scroll = 0;
    invalidate();
}

bool AM_View_NodeView::inTree(const AM_View_StackElement* node) const
{
    return containsNode(treeTop, node);
}

// Call this before using root or dragNode; it checks both on each call. When the root is replaced
// the scroll restarts at 0, because the old value counted rows of another list.
AM_View_StackElement* AM_View_NodeView::getRoot()
{
    // A root that left the tree (deleted by the stack's editor) gives way to
    // the top of the tree; the addresses are compared, never read.
    if (root && !inTree(root)) {
        root = treeTop;
        scroll = 0;
    }
    // The rename ends with its layer, since dragNode is what the answer would be applied to.
    if (dragNode && !inTree(dragNode)) {
        dragNode = nullptr;
        renamePending = false;
    }
    return root;
}

// total is the full number of listed layers, wherever the index falls. An index past the end, or a
// negative one, leaves found.node null, and without a root the total is 0.
AM_View_NodeView::Found AM_View_NodeView::findVisibleNode(int32_t index, int32_t& total)
{
    Found found;
    total = 0;
    if (AM_View_StackElement* top = getRoot()) {
        walk(top, 0, nested ? MAX_DEPTH : 0, index, total, found);
    }
    return found;
}

void AM_View_NodeView::clampScroll(int32_t rows)
{
    int32_t total = 0;
    // Index -1 matches no layer, so the walk only counts.
    findVisibleNode(-1, total);
    // Keeps the last page filled: 12 layers, 5 rows and scroll 9 give 12 < 14, so the scroll
    // becomes 7. A list shorter than the view goes to 0.
    if (total < rows + scroll) {
        scroll = std::max(0, total - rows);
        invalidate();
    }
}

AM_View_NodeView::Found AM_View_NodeView::nodeAtRow(int32_t row, int32_t rows)
{
    if (row < 0 || row >= rows) {
        return {};
    }
    int32_t total = 0;
    Found found = findVisibleNode(scroll + row, total);
    // The index was computed from the old scroll, so the layer is looked up again after a
    // correction. With 6 layers, 5 rows and scroll 3, row 0 first finds index 3; the scroll falls
    // to 1 and the second lookup answers index 1.
    if (total < rows + scroll) {
        scroll = std::max(0, total - rows);
        invalidate();
        found = findVisibleNode(scroll + row, total);
    }
    return found;
}

int32_t AM_View_NodeView::pointerRow(float y) const
{
    const float offset = y - bounds[1] - HEADER_HEIGHT;
    // Tested before the cast, which truncates toward zero: an offset of -20 would become -0.5 and
    // then row 0.
    if (offset < 0.0f) {
        return -1;
    }
    return static_cast<int32_t>(offset / ROW_HEIGHT);
}

// Starts at the root's children, so the root itself is not addressed. It does not ask whether
// folders are open, so layers out of sight are reached through their parents.
void AM_View_NodeView::deselectListed()
{
    if (AM_View_StackElement* top = getRoot()) {
        for (int32_t i = 0; i < top->getNumChildren(); ++i) {
            top->getChild(i)->deselectSubtree();
        }
    }
}

void AM_View_NodeView::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Colour* back = getColour(BACKGROUND)) {
        context.setColour(back);
        context.fillRect(whole);
    }
    AM_Colour* text = textColour(*this, viewMan);
    context.setFontSize(FONT_SIZE);
    const int32_t rows = drawnRows(bounds[3]);
    for (int32_t r = 0; r < rows; ++r) {
        // Each row walks the list from its start. A scroll correction happens at the first row, so
        // the rows after it share the corrected value, and the first row without a layer ends the
        // list.
        const Found found = nodeAtRow(r, rows);
        if (!found.node) {
            break;
        }
        AM_View_StackElement* node = found.node;
        Rect content;
        drawRowFrame(context, *this, viewMan, rowRect(bounds, r), node->isSelected(), node->isHidden(), content);
        // Depth 2 moves the content 64 to the right; the width shrinks by the same amount, so the
        // count label stays at the right edge.
        const float indent = static_cast<float>(found.depth * INDENT);
        content.x += indent;
        content.width -= indent;
        if (nested && node->isFolder() && hasChildren(node)) {
            // s is (40 - 8) / 2 = 16, the distance of the triangle from the content's top. It
            // points right for a closed folder and down for an open one.
            const float s = (ROW_HEIGHT - 8) / 2.0f;
            const float left = content.x;
            const float top = content.y;
            context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            if (isCollapsed(node)) {
                const Point right[3] = {{left + 1, top + s}, {left + 1, top + s + 10}, {left + 9, top + s + 5}};
                context.fillPolygon(right, 3, nullptr);
            } else {
                const Point down[3] = {{left, top + s + 1}, {left + 5, top + s + 9}, {left + 10, top + s + 1}};
                context.fillPolygon(down, 3, nullptr);
            }
            content.x += kDisclosureRoom;
            content.width -= kDisclosureRoom;
        }
        const float iconWidth = drawIcon(context, viewMan ? viewMan->findGraphic("GUI_ItemIcon") : nullptr, content);
        content.x += iconWidth;
        content.width -= iconWidth;
        // Set again for each row, since the frame lines and the triangle have changed the
        // context's colour.
        if (text) {
            context.setColour(text);
        }
        // The name's box starts 10 past the icon and ends one content height (38) before the right
        // edge, where the child count is drawn.
        context.drawText(node->getName(),
                         Rect{content.x + kNameGap, content.y, content.width - content.height - kNameGap,
                              content.height},
                         0, true);
        drawChildCount(context, node->getNumChildren(), content);
    }
    if (mode == MOVE) {
        drawMoveMarks(context, bounds, dragY);
    }
    // Drawn after the rows and the move marks, so the text colour has to be set once more. "up"
    // takes a 24-wide square at the left, the same area mouseDown tests, and only when the root
    // has a parent.
    if (AM_View_StackElement* top = getRoot()) {
        if (text) {
            context.setColour(text);
        }
        Rect header{bounds[0], bounds[1], bounds[2], static_cast<float>(HEADER_HEIGHT)};
        if (top->getParent()) {
            context.drawText("up", Rect{header.x, header.y, HEADER_HEIGHT, HEADER_HEIGHT}, 1, true);
            header.x += HEADER_HEIGHT;
            header.width -= HEADER_HEIGHT;
        }
        context.drawText(top->getName(), header, 1, true);
    }
}

// The zones are tested in order and the first match wins: header, enter zone, eye, disclosure,
// then the rest of the row. The answer is true for presses that begin a gesture (eye and
// selection) and false for those finished at once. A rename still waiting for its answer is given
// up by the press.
bool AM_View_NodeView::mouseDown(const float point[2], int32_t modifiers)
{
    dragNode = nullptr;
    renamePending = false;
    invalidate();
    AM_View_StackElement* top = getRoot();
    if (point[1] - bounds[1] <= HEADER_HEIGHT) {
        if (point[0] >= bounds[0] && point[0] <= bounds[0] + HEADER_HEIGHT && top && top->getParent()) {
            root = top->getParent();
            scroll = 0;
        }
        return false;
    }
    const int32_t rows = pointerRows(bounds[3]);
    const Found found = nodeAtRow(pointerRow(point[1]), rows);
    // A press below the last layer clears the selection, starting at the root itself.
    if (!top || !found.node) {
        if (top) {
            top->deselectSubtree();
        }
        return false;
    }
    AM_View_StackElement* node = found.node;
    const float dx = point[0] - bounds[0];
    // In a 240-wide view this is dx above 200. The test asks for children only, not for a folder;
    // a row without children falls through to selection.
    if (dx > bounds[2] - kZone && hasChildren(node)) {
        root = node;
        scroll = 0;
        return false;
    }
    if (dx < kZone) {
        // mode takes the state just given to this row, so a following drag gives the same state to
        // the others instead of toggling each one.
        const bool wasHidden = node->isHidden();
        node->setHidden(!wasHidden);
        mode = wasHidden ? SHOW : HIDE;
        return true;
    }
    // At depth 1 the zone ends at 32 + 40 + 10 = 82, at depth 0 at 50. The eye zone was handled
    // above, so it effectively starts at 40.
    const float disclosureEnd = std::trunc(static_cast<float>(found.depth * INDENT + ROW_HEIGHT + DISCLOSURE_EXTRA));
    if (node->isFolder() && hasChildren(node) && dx < disclosureEnd) {
        node->setFolderFlag(isCollapsed(node) ? 0 : 1);
        return false;
    }
    const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
    // A plain press on a selected row keeps the selection and prepares a move; only Shift takes
    // the row out.
    if (node->isSelected()) {
        if (shift) {
            node->setSelected(false);
            mode = DESELECT;
        } else {
            mode = MOVE;
            dragY = point[1];
            dragNode = node;
        }
        return true;
    }
    // SELECT remains only for a Shift press, so that a drag adds rows. A plain press replaces the
    // selection and prepares a move; the clearing must come before setSelected(true), or it would
    // undo it.
    mode = SELECT;
    if (!shift) {
        deselectListed();
        mode = MOVE;
        dragY = point[1];
        dragNode = node;
    }
    node->setSelected(true);
    return true;
}

// Leaving sideways pauses the gesture. At header height or above, each drag event scrolls one row
// up; past the last row or layer it scrolls one row down.
void AM_View_NodeView::mouseDrag(const float point[2])
{
    if (point[0] < bounds[0] || point[0] > bounds[0] + bounds[2]) {
        return;
    }
    if (point[1] - bounds[1] <= HEADER_HEIGHT) {
        mouseWheel(1.0f, 0);
        return;
    }
    const Found found = nodeAtRow(pointerRow(point[1]), pointerRows(bounds[3]));
    if (!getRoot() || !found.node) {
        mouseWheel(-1.0f, 0);
        return;
    }
    AM_View_StackElement* node = found.node;
    switch (mode) {
    case HIDE: node->setHidden(true); break;
    case SHOW: node->setHidden(false); break;
    case SELECT:
        // Drag events repeated over the same row end here and ask for no repaint.
        if (node->isSelected()) {
            return;
        }
        node->setSelected(true);
        break;
    case DESELECT:
        if (!node->isSelected()) {
            return;
        }
        node->setSelected(false);
        break;
    // Only the marks move during the drag; the tree changes in mouseUp.
    case MOVE: dragY = point[1]; break;
    default: return;
    }
    invalidate();
}

// Expects dragNode to be set and canDrop to have accepted the target, so target does not lie
// inside the layer being moved.
void AM_View_NodeView::drop(AM_View_StackElement* target)
{
    AM_View_StackElement* moving = dragNode;
    float whole = 0.0f;
    // t is the position inside the row: with bounds y 0 and dragY 90, 66 / 40 = 1.65 gives t =
    // 0.65, the lower half of row 1.
    const float t = std::modf((dragY - bounds[1] - HEADER_HEIGHT) / ROW_HEIGHT, &whole);
    AM_View_StackElement* parent = target->getParent();
    // Both parents are checked before takeOut, because afterwards the unique_ptr owns the layer
    // and an early return would delete it.
    if (!parent || !moving->getParent()) {
        return;
    }
    std::unique_ptr<AM_View_StackElement> taken = moving->takeOut();
    // The upper half puts the layer before the target. The lower half puts it first inside a
    // folder with children, into an empty folder, or behind a target that is no folder.
    if (t < 0.5f) {
        parent->insertChild(std::move(taken), target);
    } else if (target->isFolder() && hasChildren(target)) {
        target->insertChild(std::move(taken), target->getChild(0));
    } else if (target->isFolder()) {
        target->addChild(std::move(taken));
    } else {
        // The index is taken after takeOut, so the gap is already closed. Moving A behind B in A,
        // B, C leaves B at 0 and C at 1; inserting before C gives B, A, C. A null next means the
        // target is the last child.
        AM_View_StackElement* next = parent->getChild(indexInParent(target) + 1);
        if (next) {
            parent->insertChild(std::move(taken), next);
        } else {
            parent->addChild(std::move(taken));
        }
    }
    // The raw pointer is still good here: ownership has passed to the new parent.
    moving->changed();
}

// A release beside the view ends the gesture without moving anything. A release on the header or
// past the last layer scrolls one row instead of dropping.
void AM_View_NodeView::mouseUp(const float point[2])
{
    if (point[0] >= bounds[0] && point[0] <= bounds[0] + bounds[2]) {
        if (point[1] - bounds[1] <= HEADER_HEIGHT) {
            mouseWheel(1.0f, 0);
            mode = HIDE;
            return;
        }
        const Found found = nodeAtRow(pointerRow(point[1]), pointerRows(bounds[3]));
        if (!getRoot() || !found.node) {
            mouseWheel(-1.0f, 0);
            mode = HIDE;
            return;
        }
        // getRoot dropped a drag layer that left the tree.
        if (mode == MOVE && dragNode && canDrop(found.node, dragNode)) {
            drop(found.node);
        }
    }
    mode = HIDE;
    dragNode = nullptr;
    invalidate();
}

// The test for dragged comes first, which stops a layer from becoming its own descendant. With
// root R, folder F and its child c, dropping F on c meets F and is refused; dropping c on F goes
// F, R and is accepted. A target that is not below the root is refused as well.
bool AM_View_NodeView::canDrop(AM_View_StackElement* target, AM_View_StackElement* dragged)
{
    AM_View_StackElement* top = getRoot();
    for (AM_View_StackElement* up = target; up; up = up->getParent()) {
        if (up == dragged) {
            return false;
        }
        if (up == top) {
            return true;
        }
    }
    return false;
}

void AM_View_NodeView::doubleClick(const float point[2], int32_t)
{
    // No header test: a double click on the header text names row 0.
    const int32_t row = static_cast<int32_t>((point[1] - bounds[1] - HEADER_HEIGHT) / ROW_HEIGHT);
    const Found found = nodeAtRow(row, pointerRows(bounds[3]));
    if (!found.node || !found.node->isFolder() || !viewMan) {
        return;
    }
    // dragNode holds the layer to rename until the answer arrives. Both fields are set before the
    // request, so they are ready whenever the message comes.
    dragNode = found.node;
    renamePending = true;
    // The limit leaves room for the terminator, so snprintf does not cut the name a second time
    // inside a character.
    const std::string start = AM_Menu::cutTitle(found.node->getName(), RENAME_BYTES - 1);
    std::snprintf(renameBuffer, sizeof renameBuffer, "%s", start.c_str());
    // The buffer is a member because the text input writes to it after this method has returned,
    // and handleMessage reads it then.
    viewMan->requestTextInput(this, RENAME_BYTES, renameBuffer, nullptr);
}

// Fractions are dropped, so a step of 0.5 moves nothing. The max holds the top end and clampScroll
// the bottom end.
void AM_View_NodeView::mouseWheel(float step, int32_t)
{
    scroll = std::max(0, scroll - static_cast<int32_t>(step));
    clampScroll(pointerRows(bounds[3]));
    invalidate();
}

void AM_View_NodeView::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::TEXT_INPUT_FINISHED && renamePending) {
        // Cleared first, so one request is answered once. Outside edit mode the message ends here;
        // in edit mode the name stays and the message goes on to the base class.
        renamePending = false;
        if (!(getState() & STATE_EDIT)) {
            // getRoot drops a layer that left the tree while the dialog was open.
            getRoot();
            if (value == 0 && dragNode) {
                // The dialog's answer may end inside a character at the buffer's end.
                dragNode->setName(AM_Menu::dropCutCharacter(renameBuffer).c_str());
                invalidate();
            }
            dragNode = nullptr;
            return;
        }
        dragNode = nullptr;
    } else if (type == AM_ControlMessage::GRAPHIC_RELEASED && treeTop) {
        // The stack announces its release before its layers go.
        auto* stack = dynamic_cast<AM_View_StackGraphic*>(sender);
        // Releases of other stacks leave the list alone, and the base class gets the message in
        // either case.
        if (stack && stack->getRootLayer() == treeTop) {
            forgetTree();
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}
