/*
 * Implements a control that edits one colour and passes each change on to linked sliders, an
 * information record and other controls. A press, wheel step, menu command or message picks the
 * colour into editedColour; updateLinkedControls then spreads its channels, and in main editor
 * mode lays out the slider rows. Changes from linked sliders come back through
 * listenedValueChanged. The view holds plain pointers to the colour and to the control that asked
 * for the edit, so release messages, a list search and a lookup by name guard them. Hue,
 * saturation and value are recomputed before the sliders are refreshed.
 */
#include "AM_View/Controls/SkinTools/AM_View_ColourView.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kColourSlots[][32] = {"Background"};
const char kGraphicSlots[][32] = {"Background"};
// Kept in the order of the Listener enum, because the rest of the class indexes listeners and its
// channel arrays directly with RED to ALPHA. A new port also needs kListenerCount raised.
const PortDefinition kListeners[] = {
    {AM_View_ColourView::RED, "Red", 0, nullptr},
    {AM_View_ColourView::GREEN, "Green", 0, nullptr},
    {AM_View_ColourView::BLUE, "Blue", 0, nullptr},
    {AM_View_ColourView::ALPHA, "Alpha", 0, nullptr},
};
constexpr int32_t kListenerCount = 4;

constexpr const char* kNoColour = "no colour";
constexpr AM_Rgba32 kOpaqueBlack = 0x000000FFu;
constexpr AM_Rgba32 kOpaqueWhite = 0xFFFFFFFFu;
/// A new element sits at the gradient's end.
constexpr float kNewElementLocation = 1.0f;

/// The command kind of a menu word (low 16 bits).
constexpr int32_t commandKind(int32_t word)
{
    return word & 0xFFFF;
}

uint32_t channelByte(float channel)
{
    // Truncated, as the line shows it (0.5 reads 7F); outside 0..1 held there.
    const float scaled = std::clamp(channel, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint32_t>(scaled);
}

// Depth-first search over the node, its later siblings and everything below them. It compares
// addresses only, so the wanted pointer may belong to a colour that has since gone. A null node
// gives false.
bool containsColour(const AM_Tree* node, const AM_Colour* wanted)
{
    for (; node; node = node->getNextSibling()) {
        if (node == wanted || containsColour(node->getFirstChild(), wanted)) {
            return true;
        }
    }
    return false;
}

// Handles the node it is given and its later siblings as well as their children. Nodes that are no
// colours are passed over, but their children are still visited.
void updateHsvBelow(AM_Tree* node)
{
    for (; node; node = node->getNextSibling()) {
        if (auto* colour = dynamic_cast<AM_Colour*>(node)) {
            colour->rgbToHsv();
        }
        updateHsvBelow(node->getFirstChild());
    }
}

} // namespace

AM_View_ColourView::AM_View_ColourView(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, kListenerCount, kListeners, 1, kColourSlots, 1, kGraphicSlots, false);
}

AM_View_ColourView::~AM_View_ColourView()
{
    // An open rename works on renameBuffer, a member of this view, so the request must not outlive
    // it.
    if (viewMan) {
        viewMan->forgetTextInput(this);
    }
}

AM_ViewControl* AM_View_ColourView::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_ColourView(owner, rect);
}

const char* AM_View_ColourView::getTypeName() const
{
    return "ColourView";
}

bool AM_View_ColourView::hasRedLink() const
{
    // The list is tested first because indexing an empty one would be undefined.
    return !listeners.empty() && listeners[RED] != nullptr;
}

AM_Colour* AM_View_ColourView::firstColour() const
{
    // A null name asks findColour for the head of the list; isListed and step both start from
    // here.
    return viewMan ? viewMan->findColour(nullptr) : nullptr;
}

bool AM_View_ColourView::isListed(const AM_Colour* colour) const
{
    return colour && containsColour(firstColour(), colour);
}

void AM_View_ColourView::forgetEditedColour()
{
    editedColour = nullptr;
    // With this cleared, the end of a running text input finds no colour to rename, even if
    // another one has been picked by then. The renaming flag stays set so that the message is
    // still taken as this view's own.
    renameColour = nullptr;
    // The main editor's sliders were bound to the colour or its elements.
    AM_GuiObject* root = mainEditor && viewMan ? viewMan->getFirstTopControl() : nullptr;
    char sliderName[32];
    // Tries every possible row, not just those in use, because the number of elements can no
    // longer be asked from the colour. Names count from 1 and channels from 0, hence c - 1.
    for (int32_t r = 1; root && r <= MAX_SLIDER_ROWS; ++r) {
        for (int32_t c = 1; c <= SLIDER_COLUMNS; ++c) {
            std::snprintf(sliderName, sizeof sliderName, "*i*ColSlider_%d_%d", r, c);
            if (auto* editor = dynamic_cast<AM_View_EditMenus*>(AM_GuiObject::findChildByName(root, sliderName))) {
                editor->bindColourComponent(nullptr, nullptr, c - 1);
            }
        }
    }
    setCaption(kNoColour);
    invalidate();
}

void AM_View_ColourView::showColourName()
{
    setCaption(editedColour ? editedColour->getName() : kNoColour);
}

void AM_View_ColourView::edit(AM_Colour* colour)
{
    // Sets the pointer and caption only. Callers follow with updateLinkedControls and invalidate
    // once the colour is ready to be shown.
    editedColour = colour;
    showColourName();
}

void AM_View_ColourView::announceSelection()
{
    if (editedColour) {
        // The value -1 matters: a ColourView that receives 0 or more takes the sender as its owner
        // and the value as the slot to report to.
        broadcast(0, AM_ControlMessage::COLOUR_ROW, -1, editedColour);
    }
}

AM_ViewControl* AM_View_ColourView::liveOwner()
{
    if (!linkedOwner) {
        return nullptr;
    }
    AM_GuiObject* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    AM_GuiObject* found = root ? AM_GuiObject::findChildByName(root, linkedOwnerName.c_str()) : nullptr;
    // The stored pointer is only compared here, not followed, until the lookup has confirmed it.
    // An owner that was renamed, or whose name now finds another control first, loses its link
    // too.
    if (found != static_cast<AM_GuiObject*>(linkedOwner)) {
        linkedOwner = nullptr;
        linkedOwnerName.clear();
    }
    return linkedOwner;
}

void AM_View_ColourView::tellOwner(AM_Colour* colour)
{
    if (AM_ViewControl* owner = liveOwner()) {
        // ownerIndex has meaning only together with a linked owner; both were set by the same
        // COLOUR_ROW message.
        owner->handleMessage(this, AM_ControlMessage::SET_COLOUR_SLOT, ownerIndex, colour);
    }
}

void AM_View_ColourView::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::COLOUR_EDITED:
        if (data && data == static_cast<void*>(editedColour)) {
            // Only a redraw: calling updateLinkedControls here would broadcast COLOUR_EDITED again
            // in answer to itself.
            invalidate();
        }
        break;
    case AM_ControlMessage::COLOUR_MENU_ANSWER:
        // A colour answers the menu's request: its entry.
        if (auto* colour = dynamic_cast<AM_Colour*>(sender); colour && data && viewMan) {
            // Gradient elements and colours not offered stay out of the menu. The colour's pointer
            // travels as the entry's data and comes back in handleMenuCommand.
            if (colour->isOffered() && !colour->getIsElement()) {
                viewMan->addMenuItem(*static_cast<const int32_t*>(data), CMD_COLOUR, colour->getName(), 0,
                                     AM_MenuTable::OWNED_TITLE, colour);
            }
        }
        break;
    case AM_ControlMessage::TEXT_INPUT_FINISHED:
        // Without a rename of its own the view leaves the message to the base class. With one, it
        // returns early and the base does not see it.
        if (renaming) {
            renaming = false;
            // The colour may have been switched or released while the text was being typed; in
            // that case the text is dropped.
            if (value == 0 && editedColour && editedColour == renameColour) {
                editedColour->setName(AM_Menu::dropCutCharacter(renameBuffer).c_str());
                showColourName();
                updateLinkedControls();
                invalidate();
            }
            renameColour = nullptr;
            return;
        }
        break;
    case AM_ControlMessage::COLOUR_ROW: {
        auto* colour = static_cast<AM_Colour*>(data);
        if (value >= 0) {
            // A sender that is no view control leaves no owner, and tellOwner then does nothing.
            // The name is kept beside the pointer for the lookup in liveOwner.
            linkedOwner = dynamic_cast<AM_ViewControl*>(sender);
            linkedOwnerName = linkedOwner ? linkedOwner->getName() : "";
            ownerIndex = value;
        } else if (!hasRedLink() && !mainEditor) {
            // An announcement (negative value) is followed only by views with a Red link or in
            // main editor mode. Others keep their own colour.
            return;
        }
        if (colour) {
            // A colour that is not offered is refused only if the view has a Red link and is the
            // main editor; with just one of the two it is still taken.
            if (!(!colour->isOffered() && hasRedLink() && mainEditor)) {
                edit(colour);
                updateLinkedControls();
                invalidate();
            }
        } else if (value == 1) {
            editedColour = nullptr;
            setCaption(kNoColour);
            invalidate();
        }
        break;
    }
    case AM_ControlMessage::GRAPHIC_RELEASED:
        // The colour, or a gradient above it, goes: its elements go with it.
        for (AM_Tree* up = editedColour; up; up = up->getParent()) {
            // The released object can arrive as sender or as data, so both are compared with the
            // colour and each of its parents. Releasing a gradient thereby also clears a view that
            // edits one of its elements.
            if (static_cast<AM_Object*>(up) == sender || static_cast<void*>(up) == data) {
                forgetEditedColour();
                break;
            }
        }
        // Checked separately, since the colour being renamed need not be the edited one any more.
        if (renameColour && (static_cast<AM_Object*>(renameColour) == sender || renameColour == data)) {
            renameColour = nullptr;
        }
        break;
    case AM_ControlMessage::FORGET_CONTROL:
        if (sender && sender == static_cast<AM_Object*>(linkedOwner)) {
            linkedOwner = nullptr;
            linkedOwnerName.clear();
        }
        break;
    default: break;
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_ColourView::listenedValueChanged(int32_t slot, const void* value)
{
    // The range check protects the channel array below, which is indexed by the slot.
    if (editedColour && value && slot >= RED && slot <= ALPHA) {
        const float amount = *static_cast<const float*>(value);
        AM_Colour::Rgba rgba = editedColour->getRGBAf();
        float* channels[] = {&rgba.red, &rgba.green, &rgba.blue, &rgba.alpha};
        *channels[slot] = amount;
        editedColour->setRGBAf(rgba.red, rgba.green, rgba.blue, rgba.alpha);
        // Broadcasts directly instead of calling updateLinkedControls, which would send the value
        // straight back to the slider it came from.
        broadcast(0, AM_ControlMessage::COLOUR_EDITED, 0, editedColour);
        postInfoLine();
    }
    invalidate();
}

void AM_View_ColourView::postInfoLine()
{
    AM_ViewSlot* record = viewMan && editedColour ? viewMan->getViewSlot(INFO_RECORD) : nullptr;
    if (!record) {
        return;
    }
    const AM_Colour::Rgba rgba = editedColour->getRGBAf();
    record->control = this;
    std::snprintf(record->name, sizeof record->name, "%s", editedColour->getName());
    // Red goes in the top byte and alpha in the lowest. Red 1, green 0.5, blue 0 and alpha 1 give
    // FF, 7F, 00 and FF, shown as "RGBA: FF7F00FF".
    const uint32_t packed = channelByte(rgba.red) << 24 | channelByte(rgba.green) << 16 |
                            channelByte(rgba.blue) << 8 | channelByte(rgba.alpha);
    std::snprintf(record->text, sizeof record->text, "RGBA: %X", packed);
    // Comes last, when the record's control, name and text are all filled in.
    viewMan->setViewSlotValue(INFO_RECORD, 0, nullptr);
}

void AM_View_ColourView::updateLinkedControls()
{
    if (!editedColour) {
        return;
    }
    const AM_Colour::Rgba rgba = editedColour->getRGBAf();
    const float channels[] = {rgba.red, rgba.green, rgba.blue, rgba.alpha};
    for (int32_t slot = RED; slot <= ALPHA; ++slot) {
        // The list may be shorter than four, so a slot beyond its end counts as unlinked.
        PortRecord* linked = slot < static_cast<int32_t>(listeners.size()) ? listeners[slot] : nullptr;
        if (linked && linked->owner) {
            // The linked control numbers its own ports, so the view's slot number cannot be passed
            // on; the owner is asked for the port that belongs to this record.
            const int32_t port = linked->owner->portNumberOf(linked);
            float channel = channels[slot];
            linked->owner->parameterValueChanged(port, &channel);
        }
    }
    postInfoLine();
    broadcast(0, AM_ControlMessage::COLOUR_EDITED, 0, editedColour);
    if (mainEditor) {
        layoutSliderRows();
    }
}

void AM_View_ColourView::layoutSliderRows()
{
    AM_GuiObject* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    if (!root || !editedColour) {
        return;
    }
    const float width = bounds[2];
    // With a width of 100 and 3 elements, the parent becomes 100 + 156 = 256 wide and 3 x 100 + 48
    // = 348 high, and this view 300 high. Elements past the sixteenth get no row.
    const int32_t rows = std::min(editedColour->getNumElements(), MAX_SLIDER_ROWS);
    auto* parentControl = dynamic_cast<AM_ViewControl*>(getParent());
    if (parentControl) {
        // Invalidated before and after the resize, so that the old and the new extent are both
        // covered.
        parentControl->invalidate();
        float* parentBounds = parentControl->getBounds();
        parentBounds[2] = width + PARENT_EXTRA_WIDTH;
        parentBounds[3] = static_cast<float>(rows) * width + PARENT_EXTRA_HEIGHT;
        parentControl->invalidate();
    }
    bounds[3] = static_cast<float>(rows) * width;
    char sliderName[32];
    for (int32_t k = 0; k < rows; ++k) {
        AM_Colour* element = editedColour->getElement(k);
        if (!element) {
            break;
        }
        auto* templ = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, "*i*ColSlider_1_1"));
        if (!templ) {
            continue;
        }
        for (int32_t c = 1; c <= SLIDER_COLUMNS; ++c) {
            std::snprintf(sliderName, sizeof sliderName, "*i*ColSlider_%d_%d", k + 1, c);
            auto* slider = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, sliderName));
            // Sliders are created once and found again by name on later passes, so setName is what
            // prevents a second clone. The position is set only at creation.
            if (!slider) {
                slider = templ->clone(0.0f, 0.0f, false, nullptr);
                if (!slider) {
                    continue;
                }
                slider->setName(sliderName);
                // In a view 100 wide, column 4 of the third row (k = 2) is moved by 3 x 18 + 2 x
                // 100 = 254.
                slider->moveBy(0.0f, static_cast<float>(c - 1) * SLIDER_SPACING + static_cast<float>(k) * width,
                               false, false);
            }
            int32_t channel = c - 1;
            // Only the colour channels up to BLUE are shifted to their hue, saturation and value
            // counterparts; the columns above keep their channel in both modes.
            if (hsvMode && channel <= AM_View_EditMenus::BLUE) {
                channel += AM_View_EditMenus::HUE;
            }
            if (auto* editor = dynamic_cast<AM_View_EditMenus*>(slider)) {
                editor->bindColourComponent(this, element, channel);
            }
            slider->setLayerMask(SHOWN_SLIDER_LAYER);
        }
    }
    // Rows left over from a longer gradient: going from 5 elements to 2 unbinds and hides rows 3
    // to 5. Unbinding matters because a hidden slider would otherwise keep pointing at an element.
    // A missing slider ends its row only, and the next row is still tried.
    for (int32_t r = rows + 1; r <= MAX_SLIDER_ROWS; ++r) {
        for (int32_t c = 1; c <= SLIDER_COLUMNS; ++c) {
            std::snprintf(sliderName, sizeof sliderName, "*i*ColSlider_%d_%d", r, c);
            auto* slider = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, sliderName));
            if (!slider) {
                break;
            }
            if (auto* editor = dynamic_cast<AM_View_EditMenus*>(slider)) {
                editor->bindColourComponent(nullptr, nullptr, c - 1);
            }
            slider->setLayerMask(HIDDEN_SLIDER_LAYER);
        }
    }
    // Done after the layer masks have been set; a parent that is not shown is left as it is.
    if (parentControl && parentControl->isShown(false)) {
        parentControl->setVisible(true, ALL_LAYERS, false);
    }
}

void AM_View_ColourView::updateColourHSV()
{
    if (!editedColour) {
        return;
    }
    // The edited colour, its elements and the colours after it.
    editedColour->rgbToHsv();
    updateHsvBelow(editedColour->getFirstChild());
    updateHsvBelow(editedColour->getNextSibling());
}

bool AM_View_ColourView::mouseDown(const float point[2], int32_t modifiers)
{
    // With a Red link and no main editor mode, even a plain press falls through to the menu.
    if (modifiers == 0 && (!hasRedLink() || mainEditor)) {
        hsvMode = !hsvMode;
        // Must precede updateLinkedControls, which may bind the sliders to hue, saturation and
        // value.
        updateColourHSV();
        updateLinkedControls();
        announceSelection();
        return false;
    }
    openColourMenu(point);
    return false;
}

void AM_View_ColourView::openColourMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    viewMan->openMenu(this, point, 0);
    // Shares its command with the entries of existing colours. Null data is what tells
    // chooseColour to create one.
    viewMan->addMenuItem(0, CMD_COLOUR, "create new Colour", 0, 0, nullptr);
    viewMan->addMenuItem(0, CMD_NEW_GRADIENT, "create new Gradient", 0, 0, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    if (editedColour) {
        char title[64];
        // The buffer is local and reused for the next title, hence OWNED_TITLE on these entries,
        // while the literal titles pass 0. Long names are cut to fit.
        std::snprintf(title, sizeof title, "Duplicate %s", editedColour->getName());
        viewMan->addMenuItem(0, CMD_DUPLICATE, title, 0, AM_MenuTable::OWNED_TITLE, nullptr);
        std::snprintf(title, sizeof title, "Rename %s", editedColour->getName());
        viewMan->addMenuItem(0, CMD_RENAME, title, 0, AM_MenuTable::OWNED_TITLE, nullptr);
        if (editedColour->isGradient()) {
            viewMan->addMenuItem(0, CMD_ADD_ELEMENT, "add Gradient Element", 0, 0, nullptr);
        }
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    }
    // Every colour answers with message 57, which adds its entry.
    int32_t menu = 0;
    // Passes the address of a local, so the answers have to come in during this call; they also
    // have to be in the menu before runMenu.
    broadcast(AM_GuiObject::FLAG_COLOUR, AM_ControlMessage::ANSWER_REQUEST, AM_ControlMessage::COLOUR_MENU_ANSWER,
              &menu);
    viewMan->runMenu(0, 0);
}

void AM_View_ColourView::mouseDrag(const float*) {}

void AM_View_ColourView::mouseUp(const float*) {}

void AM_View_ColourView::onTimer() {}

// Falls back to the first colour from null, at either end, or when the neighbour is no colour. In
// a list A, B, C, forward from C gives A, and back from A gives A again. The result is null when
// the list is empty.
AM_Colour* AM_View_ColourView::step(AM_Colour* from, bool forward) const
{
    AM_Colour* first = firstColour();
    if (!from) {
        return first;
    }
    AM_Tree* next = forward ? from->getNextSibling() : from->getPrevSibling();
    auto* colour = dynamic_cast<AM_Colour*>(next);
    return colour ? colour : first;
}

void AM_View_ColourView::mouseWheel(float delta, int32_t)
{
    if (delta != 0.0f) {
        const bool forward = delta > 0.0f;
        AM_Colour* candidate = step(editedColour, forward);
        if (mainEditor) {
            // The limit ends the search when no colour is offered, since stepping forward wraps
            // round without end. After 300 skips the last candidate is taken as it is.
            for (int32_t i = 0; candidate && !candidate->isOffered() && i < MAX_HIDDEN_SKIPS; ++i) {
                candidate = step(candidate, forward);
            }
        }
        updateColourHSV();
        updateLinkedControls();
        // Switched only here, so the two calls above still work on the colour being left, and the
        // later updateLinkedControls on the new one.
        editedColour = candidate;
    }
    showColourName();
    updateLinkedControls();
    invalidate();
    if (editedColour && !hasRedLink()) {
        announceSelection();
    }
}

AM_Colour* AM_View_ColourView::addElement(AM_Colour* gradient)
{
    auto* element = new AM_Colour(viewMan, nullptr);
    gradient->addChild(element);
    element->setLocation(kNewElementLocation);
    // The mark keeps the element out of the colour menu, which lists whole colours only.
    element->setIsElement(true);
    return element;
}

bool AM_View_ColourView::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    // The tag of the menu has to be tested first: CMD_MAIN_EDITOR and CMD_RENAME are the same
    // number, 5 + 65536 = 65541, and only the menu they come from tells them apart.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (entry.tag == CMD_MAIN_EDITOR) {
            mainEditor = !mainEditor;
            AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
            return true;
        }
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    // The low 16 bits decide whether the command is the view's own: CMD_DUPLICATE is 4 x 65536 +
    // 5, so its kind is 5. CMD_COLOUR carries no sub-command and is compared whole.
    if (menuTag != 0 || !viewMan || commandKind(entry.tag) != CMD_OWN) {
        if (menuTag == 0 && viewMan && entry.tag == CMD_COLOUR) {
            chooseColour(static_cast<AM_Colour*>(entry.data));
            return true;
        }
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (!runOwnCommand(entry.tag)) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    // The base sees the command too; the view has taken it.
    AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    return true;
}

// A colour of the list (taken only while it is still listed), or, for null, a new one.
void AM_View_ColourView::chooseColour(AM_Colour* chosen)
{
    if (chosen) {
        // The colour may have been released while the menu was open, so its address is looked up
        // before anything reads from it.
        if (!isListed(chosen)) {
            return;
        }
        edit(chosen);
    } else {
        auto* colour = new AM_Colour(viewMan, nullptr);
        // The manager's list takes the new colour here; the view itself keeps only a pointer and
        // does not delete it.
        viewMan->addColour(colour);
        edit(colour);
    }
    updateColourHSV();
    updateLinkedControls();
    invalidate();
    if (!hasRedLink() && !mainEditor) {
        announceSelection();
    }
    tellOwner(editedColour);
}

// The view's own commands of its popup; false for any other.
bool AM_View_ColourView::runOwnCommand(int32_t command)
{
    switch (command) {
    case CMD_NEW_GRADIENT: {
        auto* gradient = new AM_Colour(viewMan, "GRADIENT");
        viewMan->addColour(gradient);
        edit(gradient);
        // Set before the refresh below, so that the linked controls receive white.
        gradient->setRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        addElement(gradient);
        updateColourHSV();
        updateLinkedControls();
        invalidate();
        if (!hasRedLink() && !mainEditor) {
            announceSelection();
        }
        return true;
    }
    case CMD_ADD_ELEMENT:
        if (editedColour) {
            addElement(editedColour);
            updateColourHSV();
            updateLinkedControls();
            invalidate();
        }
        return true;
    case CMD_DUPLICATE:
        if (editedColour) {
            auto* copy = new AM_Colour(editedColour, viewMan);
            edit(copy);
            viewMan->addColour(copy);
            updateColourHSV();
            updateLinkedControls();
            invalidate();
            tellOwner(copy);
        }
        return true;
    case CMD_RENAME:
        if (editedColour) {
            // At most 31 characters, leaving one of the 32 bytes for the terminating zero.
            const std::string start = AM_Menu::cutTitle(editedColour->getName(), RENAME_BYTES - 1);
            std::snprintf(renameBuffer, sizeof renameBuffer, "%s", start.c_str());
            renameColour = editedColour;
            // Colour and flag are set before the request, so that even an answer arriving within
            // the call is recognised. The buffer is a member because the input goes on after this
            // method returns.
            renaming = true;
            viewMan->requestTextInput(this, RENAME_BYTES, renameBuffer, nullptr);
        }
        return true;
    default: return false;
    }
}

int32_t AM_View_ColourView::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menus) {
        // The base is told not to show the menu, as the MainEditor entry still has to be added;
        // the caller's show goes to the helper instead.
        AM_ViewControl::buildEditMenu(point, false);
        menus.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        menus.addMenuItem(0, CMD_MAIN_EDITOR, "MainEditor", 0, AM_MenuTable::checkable(mainEditor), nullptr);
    });
}

void AM_View_ColourView::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    // Leaves a border one unit wide: a view of 100 x 100 has an inner area of 98 x 98, and the two
    // white quarters measure 49 x 49 each.
    const Rect inner{bounds[0] + 1.0f, bounds[1] + 1.0f, bounds[2] - 2.0f, bounds[3] - 2.0f};
    if (AM_Graphic* background = getGraphic(0)) {
        background->draw(context, whole, 1.0f);
    } else {
        context.setColourRGBA32(kOpaqueBlack);
        context.fillRect(inner);
        // White in the upper left and lower right quarters over black makes the checkerboard. It
        // is painted first, so a translucent colour lets it show through.
        context.setColourRGBA32(kOpaqueWhite);
        const float halfW = inner.width / 2.0f;
        const float halfH = inner.height / 2.0f;
        context.fillRect(Rect{inner.x, inner.y, halfW, halfH});
        context.fillRect(Rect{inner.x + halfW, inner.y + halfH, halfW, halfH});
    }
    // Painted over the background and under the edited colour, so it tints what a translucent
    // edited colour reveals.
    if (AM_Colour* back = getColour(0)) {
        context.setColour(back);
        context.fillRect(inner);
    }
    if (editedColour) {
        context.setColour(editedColour);
        context.fillRect(inner);
    }
}

void AM_View_ColourView::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    if (!file) {
        return;
    }
    const std::string control = scriptName(name);
    if (editedColour) {
        std::fprintf(file, "\nPROPERTY control='%s' name='editColour' id='0' value='%s'", control.c_str(),
                     scriptName(editedColour->getName()).c_str());
    }
    // Written only when the mode is on. The reader switches it on for the key alone, whatever the
    // value says, so an "off" entry would be misread.
    if (mainEditor) {
        std::fprintf(file, "\nPROPERTY control='%s' name='MainEditor' id='0' value='YES'", control.c_str());
    }
}

void AM_View_ColourView::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (!key) {
        return;
    }
    if (std::strcmp(key, "editColour") == 0) {
        // A null value must not reach findColour, where null asks for the first colour of the
        // list. Only the pointer and caption change here; linked controls are not updated during
        // reading.
        editedColour = viewMan && value ? viewMan->findColour(value) : nullptr;
        showColourName();
    } else if (std::strcmp(key, "MainEditor") == 0) {
        mainEditor = true;
    }
}
