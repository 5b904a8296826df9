// The control base: the object-host messages a control answers (selection
// queries, clones following their prototype, menu entries offered to other
// controls, colour entries, rename, layer offsets, redisplay).

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"

#include <cstring>

namespace {

constexpr int32_t kSelectCommand = 16;
constexpr int32_t kColourCommand = 18;
constexpr int32_t kListenerCommand = 20;
constexpr size_t kNameBytes = 32;

// The rename in progress: process-wide, one at a time.
AM_ViewControl* pendingRename = nullptr;
// Holds the name from before the edit, up to 31 characters and the terminator. rename compares
// against it and restores it when the new name is refused.
char savedName[kNameBytes] = {};

/// Message 42's record: the prototype's resize.
struct ResizeRecord {
    // followPrototype does not read this field. It stays in the struct because the record arrives
    // as an untyped pointer, and the edges after it must keep their offsets.
    int32_t reserved;
    float left;
    float top;
    float right;
    float bottom;
};

/// Message 49's record.
struct TypeQuery {
    char typeName[32];
    // The control whose entry is to carry the check mark.
    AM_ViewControl* current;
};

} // namespace

void AM_ViewControl::beginRename()
{
    // The copy must be taken before the text input is requested, because that gets the name buffer
    // itself to write into.
    std::memcpy(savedName, name, kNameBytes);
    savedName[kNameBytes - 1] = '\0';
    pendingRename = this;
    // The text input edits the name in place; its answer is message 67.
    if (viewMan) {
        viewMan->requestTextInput(this, static_cast<int32_t>(kNameBytes), name, name);
    }
}

AM_ViewControl* AM_ViewControl::getPendingRename()
{
    return pendingRename;
}

void AM_ViewControl::clearPendingRename()
{
    // After this, a finished text input no longer matches in handleControlMessage and is ignored.
    // The saved name is not put back here.
    pendingRename = nullptr;
}

bool AM_ViewControl::isValidControlName(const char* text)
{
    if (!text) {
        return false;
    }
    // strnlen stops at 32, so a text without a terminator in its first 32 bytes yields 32 and
    // fails the upper limit of 31.
    const size_t length = strnlen(text, kNameBytes);
    if (length < 3 || length > kNameBytes - 1) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        // The unsigned cast lets bytes from 0x80 up pass. As a signed char they would be negative
        // and fail the test against 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '\'') {
            return false;
        }
    }
    return true;
}

void AM_ViewControl::rename(char* edited)
{
    // The text input may hand back its line end: it is not part of a name.
    edited[kNameBytes - 1] = '\0';
    size_t length = std::strlen(edited);
    // "Knob\r\n" has length 6 and is cut to 4 here, so the comparison and the length checks below
    // see only the name.
    while (length > 0 && (edited[length - 1] == '\n' || edited[length - 1] == '\r')) {
        edited[--length] = '\0';
    }
    if (std::strcmp(edited, savedName) == 0) {
        return;
    }
    // A name that is too short is put back without a message, while other refused names are logged
    // first.
    if (length < 3) {
        setName(savedName);
        invalidate();
        return;
    }
    if (!isValidControlName(edited)) {
        logMessage("A Control name needs 3 to 31 characters without quotes or control characters: %s", edited);
        setName(savedName);
        invalidate();
        return;
    }
    // `edited` is normally this control's own name buffer, which setName("###") is about to
    // change, so the wanted name needs its own copy.
    char wanted[kNameBytes];
    std::memcpy(wanted, edited, kNameBytes);
    // The control gives up its name during the search. Otherwise the text input's edit, already
    // written into it, would make the search find this very control and report a duplicate.
    setName("###");
    AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    if (root && AM_GuiObject::findChildByName(root, wanted)) {
        logMessage("A Control called %s already exists!\n", wanted);
        setName(savedName);
    } else {
        setName(wanted);
    }
    invalidate();
}

bool AM_ViewControl::handleControlMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    const bool disposed = (state & STATE_DISPOSED) != 0;
    switch (type) {
    case AM_ControlMessage::SELECTED_ANSWER:
        // The asker chooses the reply: `value` is the type of the message sent back, and this
        // message's own type travels as its value. Controls that are not selected stay silent.
        if (isSelected() && sender) {
            sender->handleMessage(this, value, AM_ControlMessage::SELECTED_ANSWER, data);
        }
        return true;
    case AM_ControlMessage::PREPARE_WRITE:
        // A disposed control is announced to the others before the layout is written. The two
        // write messages below then leave it out.
        if (disposed) {
            broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
        }
        return true;
    case AM_ControlMessage::WRITE_SCRIPT:
        if ((state & STATE_EDIT) && !disposed) {
            writeLayoutControl(static_cast<std::FILE*>(data));
        }
        return true;
    case AM_ControlMessage::WRITE_FURTHER_SCRIPT:
        if ((state & STATE_EDIT) && !disposed) {
            writeLayoutProperties(static_cast<std::FILE*>(data));
        }
        return true;
    case AM_ControlMessage::PROTOTYPE_RESIZED:
    case AM_ControlMessage::PROTOTYPE_GRAPHIC:
    case AM_ControlMessage::PROTOTYPE_COLOUR:
        // Testing the prototype first matters: without it, a sender that is not a control would
        // cast to null and match a control that has no prototype.
        if (prototype && dynamic_cast<AM_ViewControl*>(sender) == prototype) {
            followPrototype(type, value, data);
        }
        return true;
    case AM_ControlMessage::ATTACHABLE_PANES:
    case AM_ControlMessage::LIST_BY_TYPE:
    case AM_ControlMessage::OFFER_PANE:
    case AM_ControlMessage::COLOUR_ENTRIES:
    case AM_ControlMessage::LISTENER_MENU:
        offerMenuEntries(sender, type, value, data);
        return true;
    case AM_ControlMessage::GRAPHIC_CHANGED:
        if (data && showsGraphic(data)) {
            invalidate();
        }
        return true;
    case AM_ControlMessage::COLOUR_EDITED:
        if (data && showsColour(data)) {
            invalidate();
        }
        return true;
    case AM_ControlMessage::TEXT_INPUT_FINISHED:
        // The address is compared, not the text: the answer must concern the very buffer
        // beginRename handed out. The pending mark is cleared before rename runs, so the same
        // answer cannot be taken twice.
        if ((state & STATE_EDIT) && pendingRename == this && data == name) {
            pendingRename = nullptr;
            rename(name);
        }
        return true;
    case AM_ControlMessage::PARAMETER_OFFSET:
        // `value` is the base parameter index and `data` points to the new offset.
        if (data) {
            moveParameterPorts(value, *static_cast<const int32_t*>(data));
        }
        return true;
    case AM_ControlMessage::SCALE_CHANGED:
        boundsChanged();
        return true;
    case AM_ControlMessage::REVEAL:
        // A hidden control passes the request to its parent, and the climb ends at the first
        // control that is visible. The base class changes no visibility itself.
        if (!isShown(false)) {
            if (AM_ViewControl* up = asControl(parent)) {
                up->handleMessage(this, AM_ControlMessage::REVEAL, 0, nullptr);
            }
        }
        return true;
    case AM_ControlMessage::SET_COLOUR_SLOT:
        // The inspector's colour swatch chose a colour: its rows show it.
        setColourSlot(static_cast<AM_Colour*>(data), value);
        fillInspector();
        return true;
    default: return false;
    }
}

void AM_ViewControl::followPrototype(int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::PROTOTYPE_RESIZED:
        // A selected clone does not follow the resize, but it still takes graphic and colour
        // changes.
        if (!isSelected() && data) {
            const auto* record = static_cast<const ResizeRecord*>(data);
            resizeEdges(record->left, record->top, record->right, record->bottom, false);
        }
        break;
    case AM_ControlMessage::PROTOTYPE_GRAPHIC: setGraphicSlot(static_cast<AM_Graphic*>(data), value); break;
    case AM_ControlMessage::PROTOTYPE_COLOUR: setColourSlot(static_cast<AM_Colour*>(data), value); break;
    default: break;
    }
}

void AM_ViewControl::offerMenuEntries(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    const bool disposed = (state & STATE_DISPOSED) != 0;
    auto* from = dynamic_cast<AM_ViewControl*>(sender);
    switch (type) {
    case AM_ControlMessage::ATTACHABLE_PANES:
    case AM_ControlMessage::OFFER_PANE:
        // Both messages want containers, but ATTACHABLE_PANES also asks for at least two layers.
        if (!disposed && viewMan && isContainer && (type == AM_ControlMessage::OFFER_PANE || numLayers >= 2)) {
            const uint32_t checked = data == this ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u;
            viewMan->addMenuItem(value, kSelectCommand, name, 0, checked, this);
        }
        break;
    case AM_ControlMessage::LIST_BY_TYPE:
        if (!disposed && viewMan && data) {
            offerSelectionOfType(value, data);
        }
        break;
    case AM_ControlMessage::COLOUR_ENTRIES:
        // Here the sender is a colour and not a control, hence a cast of its own instead of
        // `from`.
        if (auto* colour = dynamic_cast<AM_Colour*>(sender); colour && viewMan && data) {
            offerColourEntry(colour, static_cast<const int32_t*>(data));
        }
        break;
    case AM_ControlMessage::LISTENER_MENU:
        // Only controls whose name begins with an underscore offer their ports. `data` points to
        // the menu the entries go under, and `value` is the number of the asking control's
        // listener.
        if (!disposed && name[0] == '_' && from && viewMan && data) {
            offerListenerPorts(from, value, *static_cast<const int32_t*>(data));
        }
        break;
    default: break;
    }
}

bool AM_ViewControl::showsGraphic(const void* graphic)
{
    for (int32_t i = 0; i < getNumGraphicSlots(); ++i) {
        if (getGraphic(i) == graphic) {
            return true;
        }
    }
    return false;
}

bool AM_ViewControl::showsColour(const void* colour)
{
    for (int32_t i = 0; i < getNumColourSlots(); ++i) {
        if (getColour(i) == colour) {
            return true;
        }
    }
    return false;
}

void AM_ViewControl::offerSelectionOfType(int32_t value, const void* data)
{
    // The comparison is limited to the 32 bytes of typeName, so a type name that fills the field
    // needs no terminator.
    const auto* query = static_cast<const TypeQuery*>(data);
    // The root view has no type name.
    if (getTypeName() && strncmp(getTypeName(), query->typeName, sizeof query->typeName) == 0) {
        const uint32_t checked = query->current == this ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u;
        viewMan->addMenuItem(value, kSelectCommand, name, 0, checked, this);
    }
}

void AM_ViewControl::offerColourEntry(AM_Colour* colour, const int32_t* words)
{
    const int32_t menu = words[0];
    const int32_t slot = words[2];
    // Colours are spread over three menus with consecutive numbers. With menu 40, writable colours
    // go to 40, read-only ones to 41 and writable ones whose name starts with "default" to 42.
    // Since writability is tested first, a read-only "default" colour lands in 41.
    int32_t parentMenu = menu;
    if (!colour->isWritable()) {
        parentMenu = menu + 1;
    } else if (std::strncmp(colour->getName(), "default", 7) == 0) {
        parentMenu = menu + 2;
    }
    uint32_t checks = AM_MenuTable::CHECKABLE;
    // The range test protects getColour. For a slot this control does not have, the entry is still
    // added, just without its check mark.
    if (slot >= 0 && slot < getNumColourSlots() && getColour(slot) == colour) {
        checks |= AM_MenuTable::CHECKED;
    }
    viewMan->addMenuItem(parentMenu, AM_MenuTag::make(kColourCommand, slot), colour->getName(), 0, checks, colour);
}

void AM_ViewControl::offerListenerPorts(AM_ViewControl* from, int32_t value, int32_t parentMenu)
{
    const PortDefinition* wanted = from->getListenerDefinition(value);
    // REFUSED stands for "no submenu yet" as well as for a failed addSubMenu. The submenu is made
    // at the first fitting port, so a control with none adds no empty submenu.
    int32_t subMenu = AM_MenuTable::REFUSED;
    for (PortRecord& port : ports) {
        bool fits = false;
        // One accepted type is enough and ends the loop. If the asking control has no such
        // listener, `wanted` is null and no port fits.
        for (int32_t t = 0; wanted && port.definition && t < port.definition->numTypes && !fits; ++t) {
            fits = wanted->accepts(port.definition->types[t]);
        }
        if (!fits) {
            continue;
        }
        if (subMenu == AM_MenuTable::REFUSED) {
            subMenu = viewMan->addSubMenu(parentMenu, name, 0, true);
            if (subMenu == AM_MenuTable::REFUSED) {
                return;
            }
        }
        // The entry carries the address of the record inside `ports`, so it is good only while
        // that list keeps its elements in place.
        viewMan->addMenuItem(subMenu, AM_MenuTag::make(kListenerCommand, value), port.definition->name, 0, 0, &port);
    }
}

void AM_ViewControl::moveParameterPorts(int32_t value, int32_t offset)
{
    AM_View_Interface* bridge = getBridge();
    for (size_t i = 0; bridge && i < ports.size(); ++i) {
        PortRecord& port = ports[i];
        // Index minus offset gives the base parameter. A port at index 130 with offset 30 has base
        // 100, so a message with value 100 and offset 60 moves it to 160. A port already at the
        // wanted offset is skipped.
        if (!port.parameter || port.indexOffset == offset || port.parameter->index - port.indexOffset != value) {
            continue;
        }
        // A layer or voice repeats its base parameter; a record of a type
        // the port does not take (its value could be a text where a
        // float is read) leaves the port where it is.
        const ParamDef* moved = bridge->getParameterRecord(value + offset, false);
        if (!moved || !port.definition || !port.definition->accepts(moved->type)) {
            continue;
        }
        // As connectParameter: meters are read when drawn, not told, and
        // a parameter whose eight places are taken keeps the binding
        // without updates (the port has left the old one's places either way).
        if (moved->kind() == AM_ParamTypeMeter) {
            bridge->registerPort(&port, -1, false);
        } else {
            bridge->registerPort(&port, moved->index, true);
        }
        // Offset and parameter must change together: the next message works out the base from
        // both, here 160 - 60 = 100 again.
        port.indexOffset = offset;
        port.parameter = moved;
        // The control is given the new parameter's value right away, so it does not go on showing
        // the old one until the next change.
        parameterValueChanged(static_cast<int32_t>(i), bridge->getParameterValuePointer(moved->index));
    }
}
