// The tag filter: construction, script rows, messages, the idle pass,
// geometry, scrolling, drawing and the edit menu. The content is built in
// AM_View_TagFilter_Content.cpp, the click rules in _Selection.cpp.

#include "AM_View/Controls/Presets/AM_View_TagFilter.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

namespace {

// Reacts to messages for the tag filter and leaves much of the resulting work to the idle pass.
// handleMessage notes what is needed in updatePending, subGroupTagsPending and rebuildPending, and
// onIdle clears these flags and does the work, so several messages between two passes cost one
// update. A rebuild waits until the view manager has a draw context. Changes to rows or content
// are followed by markContentNeedsLayout and invalidate.
const char kColourNames[AM_View_TagFilter::COLOUR_SLOT_COUNT][32] = {
    "Background",
    "Frame",
    "Header Background",
    "Header Text",
    "Header Frame",
    "Header Line",
    "Tag Separator Line",
    "Tag Background Off",
    "Tag Frame Off",
    "Tag Text Off",
    "Tag Background On",
    "Tag Frame On",
    "Tag Text On",
    "Tag Background Delete",
    "Tag Frame Delete",
    "Tag Text Delete",
    "Scrollbar Background",
    "Scrollbar Frame",
    "Scrollbar Handle",
    "Tag Background Off alt",
    "Category Background Off VS",
    "Category Frame VS",
    "Category Text On",
    "Category Background On VS",
};

// A name's position is its slot number, so a new graphic needs its enum entry and its name at the
// same index.
const char kGraphicNames[AM_View_TagFilter::GRAPHIC_SLOT_COUNT][32] = {
    "Background", "Tag Background Off", "Tag Background On", "Tag Delete", "Triangle Open", "Triangle Closed",
};


constexpr int32_t kCommandClearTags = 1;
constexpr int32_t kCommandOwnEntry = 5;
constexpr int32_t kCommandAddClientPane = 16;

// Passed to the base constructor so that the shared scrolling code can find this class's
// background and scrollbar slots by number.
const AM_ScrolledStackView::Slots kScrolledSlots{
    AM_View_TagFilter::GRAPHIC_BACKGROUND,          AM_View_TagFilter::COLOUR_BACKGROUND,
    AM_View_TagFilter::COLOUR_SCROLLBAR_BACKGROUND, AM_View_TagFilter::COLOUR_SCROLLBAR_FRAME,
    AM_View_TagFilter::COLOUR_SCROLLBAR_HANDLE,
};

} // namespace

AM_View_TagFilter::AM_View_TagFilter(AM_ViewManBase* owner, const float rect[4])
    : AM_ScrolledStackView(owner, rect, kScrolledSlots)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, COLOUR_SLOT_COUNT, kColourNames, GRAPHIC_SLOT_COUNT,
                               kGraphicNames, false);
    updateGeometry();
    // Registers a plain pointer to this object, which the destructor must withdraw.
    if (viewMan) {
        viewMan->addLayoutClient(this);
    }
}

AM_ViewControl* AM_View_TagFilter::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_TagFilter(owner, rect);
}

AM_View_TagFilter::~AM_View_TagFilter()
{
    // Without this the view manager would be left with a pointer to a destroyed object.
    if (viewMan) {
        viewMan->removeLayoutClient(this);
    }
}

int32_t AM_View_TagFilter::getPropertyNames(PropertyEntry* out)
{
    int32_t n = appendTagViewRows(out, 2);
    // The second block starts where the first ended: after 9 rows it would begin at out + 9. The
    // sum is returned, so out must hold both blocks.
    n += appendResizeRows(out + n);
    return n;
}

void AM_View_TagFilter::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::PANE_SHOWN) {
        updateSubGroupButtons();
        updateRowVisibility();
        markContentNeedsLayout();
        invalidate();
    } else if (type == AM_ControlMessage::OPEN_SUBGROUP) {
        // Asking for the sub-group that is already open changes nothing. A new one is recorded
        // even without a subGroupFlow, but then no update is queued.
        if (!subGroupOpen || openSubGroup != value) {
            openSubGroup = value;
            subGroupOpen = true;
            if (subGroupFlow) {
                // Both flags are needed, since onIdle looks at subGroupTagsPending only while
                // updatePending is set.
                subGroupTagsPending = true;
                updatePending = true;
            }
        }
    } else if (type == AM_ControlMessage::PREFERENCES) {
        // Reuses the branch above through a nested call, which also hands the base a PANE_SHOWN
        // message before it gets this one.
        handleMessage(this, AM_ControlMessage::PANE_SHOWN, 0, nullptr);
        updateGeometry();
        if (viewMan && viewMan->getDrawContext()) {
            // The flag is cleared only when the rebuild succeeds, so a request already waiting
            // survives a failure and onIdle can take it up.
            if (rebuild()) {
                rebuildPending = false;
            }
            markContentNeedsLayout();
            invalidate();
        } else {
            rebuildPending = true;
        }
    }
    // The base receives each message, including those handled above.
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_TagFilter::onIdle()
{
    if (updatePending) {
        // Cleared before the work, so a request raised during it is kept for the next pass. A
        // waiting rebuild also has to wait for that pass, because the two branches exclude each
        // other.
        updatePending = false;
        if (subGroupTagsPending) {
            subGroupTagsPending = false;
            updateSubGroupButtons();
            refillSubGroupTagRow();
        }
        updateSubGroupButtons();
        updateSubGroupTagButtons();
        rebuildSelectedTagRow();
        markContentNeedsLayout();
        invalidate();
    } else if (rebuildPending && viewMan && viewMan->getDrawContext()) {
        rebuildPending = false;
        rebuild();
        markContentNeedsLayout();
        invalidate();
    }
}

// --- geometry and scrolling ------------------------------------------------------------

// --- drawing -----------------------------------------------------------------------------

void AM_View_TagFilter::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    // Read before the base changes it, so that the repair below runs only on the step from hidden
    // to shown and not on repeated calls.
    const bool wasVisible = visible;
    AM_ViewControl::setVisible(visibleNow, layers, withSiblings);
    if (!wasVisible && visible) {
        // Showing passes visibility down to every child: the hidden rows
        // and closed sections are put right again.
        updateSubGroupTagButtons();
        rebuildSelectedTagRow();
        enflateChanged(nullptr);
    }
}

// --- edit menu --------------------------------------------------------------------------

int32_t AM_View_TagFilter::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        // Without a manager no menu can run, which gives 0; a caller that only wanted entries
        // added still gets 1.
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // False asks the base to add its entries to the menu already open, as this method does itself
    // when show is false. Only the outermost call opens and runs the menu.
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_View_TagFilter::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                          const AM_MenuEntry& entry)
{
    // Index 0 is the title line with the control's name, added first by buildEditMenu; choosing it
    // is accepted and does nothing.
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    // The two commands share one action, and only for menu tag 0; the same codes from another menu
    // go on to the base.
    if (menuTag == 0 && (code == kCommandClearTags || code == kCommandOwnEntry)) {
        includedTags.clear();
        markContentNeedsLayout();
        invalidate();
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kCommandAddClientPane) {
        invalidate();
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

std::string AM_View_TagFilter::headerTitle(const std::string& text)
{
    std::string title = text;
    for (char& c : title) {
        // Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8
        // characters stay intact: "Mood é 2" becomes "MOOD é 2".
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return title;
}
