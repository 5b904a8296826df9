// The preset inspector: construction, script rows, messages, the idle pass,
// geometry, scrolling, drawing and the edit menu. The content is built in
// AM_View_PresetInspector_Content.cpp, the tag menu in _TagMenu.cpp.

#include "AM_View/Controls/Presets/AM_View_PresetInspector.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns messages, port changes and idle passes into rebuilds or refreshes of the inspector's
// column, and answers the callbacks of its child controls. handleMessage and parameterValueChanged
// mostly just set flags, and onIdle later turns those flags into one piece of work per pass.
// Building needs a drawing context, so a request stays in rebuildPending until the view manager
// has one. The constructor creates no children; the first column follows from a later message.
// Opening or closing a header does not wait for the idle pass: the stack is laid out at once.
const int32_t kTextTypes[] = {AM_ParamTypeText};
// The first number of an entry equals its Port value, so the table must stay in the order of that
// enum: "Bank" is 8 (PORT_BANK) although its row is shown above the Author row.
const PortDefinition kPorts[AM_View_PresetInspector::PORT_COUNT] = {
    {0, "Name", 1, kTextTypes},     {1, "Path", 1, kTextTypes},     {2, "Author", 1, kTextTypes},
    {3, "Description", 1, kTextTypes}, {4, "Usage", 1, kTextTypes}, {5, "Category", 1, kTextTypes},
    {6, "Features", 1, kTextTypes}, {7, "Character", 1, kTextTypes}, {8, "Bank", 1, kTextTypes},
};

// Indexed by ColourSlot. A slot added to the enum without a name here still compiles and gets an
// empty name, so both lists have to grow together and in the same order.
const char kColourNames[AM_View_PresetInspector::COLOUR_SLOT_COUNT][32] = {
    "Background",        "Frame",       "Header Background", "Header Text",          "Header Frame",
    "Header Line",       "Tag Background", "Tag Frame",      "Tag Text",             "Name Background",
    "Name Text",         "Path Background", "Path Text",     "Author Background",    "Author Text",
    "Scrollbar Background", "Scrollbar Frame", "Scrollbar Handle",
};

const char kGraphicNames[AM_View_PresetInspector::GRAPHIC_SLOT_COUNT][32] = {
    "Background",
    "Triangle Open",
    "Triangle Closed",
};

// Whether the control and every control above it are shown (a hidden page hides its inspector).
bool shownWithParents(const AM_ViewControl* control)
{
    // Tree nodes that are not controls fail the cast and are skipped, so they neither hide the
    // inspector nor end the walk.
    for (const AM_Tree* node = control; node; node = node->getParent()) {
        const auto* above = dynamic_cast<const AM_ViewControl*>(node);
        if (above && !above->isShown(true)) {
            return false;
        }
    }
    return true;
}


const AM_ScrolledStackView::Slots kScrolledSlots{
    AM_View_PresetInspector::GRAPHIC_BACKGROUND,          AM_View_PresetInspector::COLOUR_BACKGROUND,
    AM_View_PresetInspector::COLOUR_SCROLLBAR_BACKGROUND, AM_View_PresetInspector::COLOUR_SCROLLBAR_FRAME,
    AM_View_PresetInspector::COLOUR_SCROLLBAR_HANDLE,
    true,
};

} // namespace

AM_View_PresetInspector::AM_View_PresetInspector(AM_ViewManBase* owner, const float rect[4])
    : AM_ScrolledStackView(owner, rect, kScrolledSlots)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, COLOUR_SLOT_COUNT, kColourNames,
                               GRAPHIC_SLOT_COUNT, kGraphicNames, false);
    // Geometry is worked out before the inspector joins the layout clients, so that it is fully
    // set up when its first idle pass comes.
    updateGeometry();
    if (viewMan) {
        viewMan->addLayoutClient(this);
    }
}

AM_ViewControl* AM_View_PresetInspector::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PresetInspector(owner, rect);
}

AM_View_PresetInspector::~AM_View_PresetInspector()
{
    if (viewMan) {
        viewMan->removeLayoutClient(this);
    }
}

int32_t AM_View_PresetInspector::getPropertyNames(PropertyEntry* out)
{
    int32_t n = appendTagViewRows(out, 9);
    out[n++] = makePropertyRow("content font size", PropertyEntry::FLOAT, &contentFontSize, 0, 99, 10, 1);
    n += appendResizeRows(out + n);
    return n;
}

void AM_View_PresetInspector::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::PANE_SHOWN) {
        // Compares with the last known visibility, so a repeated message with no change costs
        // nothing. lastVisible starts false, which makes the first showing request the first
        // build; going from shown to hidden requests one too.
        const bool shownNow = shownWithParents(this);
        if (shownNow != lastVisible) {
            lastVisible = shownNow;
            rebuildPending = true;
        }
    } else if (type == kPresetMessageCurrentPresetChanged) {
        rebuildPending = true;
    } else if (type == AM_ControlMessage::PREFERENCES) {
        // Brings lastVisible up to date through the branch above, which may also set
        // rebuildPending; the direct build below then clears it again.
        handleMessage(this, AM_ControlMessage::PANE_SHOWN, 0, nullptr);
        updateGeometry();
        AM_Context* context = viewMan ? viewMan->getDrawContext() : nullptr;
        if (context) {
            createSubViews();
            refreshContent();
            if (contentStack()) {
                rebuildPending = false; // built now, not again at the next pass
            }
            markContentNeedsLayout();
            invalidate();
        } else {
            rebuildPending = true;
        }
    } else if (type == kPresetMessageViewPreference) {
        applyTagVisibility();
    } else if (type == kPresetMessageSelectionChanged) {
        ModulePresetList* list = presetList();
        // The message carries the list it is about, and the pointer comparison ignores selection
        // changes in a list other than "Presets".
        if (list && data == list) {
            rebuildPending = true;
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_PresetInspector::parameterValueChanged(int32_t port, const void* value)
{
    if (port >= 0 && port < PORT_COUNT) {
        // -1 means no single edited tag, which makes onIdle take the full refresh instead of the
        // write-back of one group.
        changedTagId = -1;
        refreshPending = true;
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_PresetInspector::onIdle()
{
    AM_Context* context = viewMan ? viewMan->getDrawContext() : nullptr;
    if (rebuildPending && context) {
        // Cleared before the work, so a request raised during the build survives for the next
        // pass. refreshPending is left alone here: if it was set, a following pass still handles
        // it, together with changedTagId.
        rebuildPending = false;
        createSubViews();
        refreshContent();
    } else if (!refreshPending) {
        return;
    } else {
        // Reached also while a rebuild is waiting for a context, because refreshing the existing
        // rows does not depend on the rebuild.
        refreshPending = false;
        if (changedTagId == -1) {
            refreshContent();
        } else {
            writeBackTagGroup(changedTagId);
            changedTagId = -1;
        }
    }
    markContentNeedsLayout();
    invalidate();
}

ModulePresetList* AM_View_PresetInspector::presetList() const
{
    // Looked up anew on every call and not kept in a member, so callers must be ready for null
    // each time.
    AM_View_Interface* bridge = getBridge();
    return bridge ? bridge->findPresetList("Presets") : nullptr;
}

// --- geometry and scrolling ------------------------------------------------------------

// --- drawing -----------------------------------------------------------------------------

void AM_View_PresetInspector::contentAreaChanged(AM_Layout::Stack& stack)
{
    // Just x and width are taken over. The vertical position belongs to scrolling and the height
    // follows from the content, so neither may be overwritten here.
    stack.getBounds()[0] = contentRect.x;
    stack.getBounds()[2] = contentRect.width;
    stack.boundsChanged();
    stack.setNeedsLayout();
}

void AM_View_PresetInspector::contentPlaced()
{
    // A section link is null before the first build, and stays null for a tag group that the
    // vocabulary does not have.
    for (AM_View_Header* section :
         {descriptionSection, usageSection, categoriesSection, featuresSection, characterSection}) {
        if (section) {
            section->updatePositions();
        }
    }
}

// --- edit menu --------------------------------------------------------------------------

int32_t AM_View_PresetInspector::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // The flag is false even when showing: the menu is already open at this point, and the base is
    // to add its entries to it, not to open and run a menu of its own.
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    // With show false the entries go into a menu that the caller has opened, and 1 is returned
    // without running it.
    return show ? viewMan->runMenu(0, 0) : 1;
}

// --- the children's delegates -----------------------------------------------------------

void AM_View_PresetInspector::doubleClick(AM_ViewControl* control, const float point[2], int32_t modifiers)
{
    (void)control;
    (void)point;
    (void)modifiers;
}

bool AM_View_PresetInspector::mouseDown(AM_ViewControl* control, const float point[2], int32_t modifiers)
{
    (void)control;
    (void)point;
    (void)modifiers;
    // False leaves the press unclaimed by the tag item.
    return false;
}

void AM_View_PresetInspector::mouseDrag(AM_ViewControl* control, const float point[2])
{
    (void)control;
    (void)point;
}

void AM_View_PresetInspector::mouseUp(AM_ViewControl* control, const float point[2])
{
    (void)control;
    (void)point;
}

AM_ContextClickResult AM_View_PresetInspector::contextClick(AM_ViewControl* control, const float point[2],
                                                            int32_t modifiers)
{
    AM_ContextClickResult answer;
    answer.handled = controlContextMenu(control, point, modifiers);
    return answer;
}

void AM_View_PresetInspector::enflateChanged(AM_View_Header* header)
{
    (void)header;
    // Every header of the stack, not only those before the first row: the
    // column starts with the Name row.
    syncSectionContents();
    // Must follow syncSectionContents, which changes the heights of the sections that this layout
    // stacks.
    layoutContent();
    invalidate();
}

void AM_View_PresetInspector::layoutContent()
{
    if (AM_Layout::Stack* stack = contentStack()) {
        stack->doLayout(viewMan ? viewMan->getDrawContext() : nullptr, bounds);
    }
}
