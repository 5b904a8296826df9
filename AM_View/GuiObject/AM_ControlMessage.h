#pragma once
// The message codes of the editor's objects (AM_Object::handleMessage and
// broadcast): the controls, the view manager and the editor bridge send and
// answer these, and each is named here once. The numbers are what objects
// send each other and never change; the engine's objects hear the same
// broadcasts, so a code shared with AudioModulesFrame/AM_Messages.h keeps its
// number there. The preset lists' own broadcasts (a preset loaded, a
// selection changed...) are named beside the lists (presets/ModulePresetList.h)
// and use none of these numbers.
//
// Design notes:
// - One name per number: where two senders use a code they send the same
//   kind of news (a page shown, a pane group to show, the controllers'
//   assignments changed); a receiver that must tell them apart looks at the
//   sender.
// - A plain enum over int32_t inside its namespace: a code is written
//   AM_ControlMessage::NAME, passes wherever a message type is an int32_t,
//   and no name leaks into the global scope.

#include <cstdint>

namespace AM_ControlMessage {

enum Code : int32_t {
    /// The bridge holds a message of the engine for the controls (mask chosen by it).
    BRIDGE_MESSAGE = 8,
    /// A modulation assignment changed (to the modulation clients).
    MOD_ASSIGNMENT = 29,
    /// Asks the receivers to answer the sender with the message named by the value.
    ANSWER_REQUEST = 33,
    /// Selected controls answer the sender with the message named by the value.
    SELECTED_ANSWER = 34,
    /// A module was switched on (value 1) or off; data: its 32-character name.
    MODULE_ENABLED = 35,
    /// Writing the GUI script: prepare (a control marked for disposal announces
    /// itself with FORGET_CONTROL), the CONTROL block, the property lines.
    /// WRITE_SCRIPT and WRITE_FURTHER_SCRIPT also ask graphics and colours
    /// for their lines (data: FILE*).
    PREPARE_WRITE = 37,
    FORGET_CONTROL = 38,
    WRITE_SCRIPT = 39,
    WRITE_FURTHER_SCRIPT = 40,
    /// From a control's prototype: its new edges, a graphic slot, a colour slot.
    PROTOTYPE_RESIZED = 42,
    PROTOTYPE_GRAPHIC = 43,
    PROTOTYPE_COLOUR = 44,
    /// The sender shows another page: a pane switched its layer (value: the
    /// layer) or was shown or hidden (value: visible); the wave editor attached
    /// to a multi-order strip tells it the current wave (value: the wave).
    PANE_SHOWN = 45,
    /// From a button's master: its value.
    MASTER_VALUE = 46,
    /// Panes with two pages or more add themselves to the submenu of the value.
    ATTACHABLE_PANES = 47,
    /// Controls of the type named in data add themselves to the submenu of the value.
    LIST_BY_TYPE = 49,
    /// Controls that offer themselves as a pane add themselves to the submenu of the value.
    OFFER_PANE = 50,
    /// The colours' answer to ANSWER_REQUEST: each adds itself to a colour menu.
    COLOUR_ENTRIES = 51,
    /// Controls add themselves to a listener slot's submenu (value: the slot).
    LISTENER_MENU = 52,
    LISTENED_VALUE = 53,
    /// To the controls (mask 0x800), data = the graphic: a shape changed or an
    /// LED strip's level reached it; controls showing it redraw.
    GRAPHIC_CHANGED = 54,
    /// A colour (data) was edited: its users redraw.
    COLOUR_EDITED = 56,
    /// A colour answers the shape editor's colour-menu request (data: the submenu numbers).
    COLOUR_MENU_ANSWER = 57,
    /// A graphic answers the shape editor's shape-menu request (data: the submenu number).
    SHAPE_MENU_ANSWER = 58,
    /// A pane adopts the sender into a layer.
    EMBED = 59,
    /// To the information displays: a view slot changed (value: the slot), drag
    /// feedback (data: const AM_DragDrop::Feedback*, null clears), archive
    /// progress (data: std::shared_ptr<AM_FileArchive::Progress>*).
    VIEW_SLOT = 60,
    DRAG_FEEDBACK = 61,
    PROGRESS = 62,
    /// The name of the instrument's current preset, broadcast at the end of every
    /// load of the list "Presets" (data: the name).
    PRESET_NAME = 63,
    /// The editor key "g": the root view shows or hides its grid.
    TOGGLE_GRID = 64,
    /// A text input finished (value 1: cancelled).
    TEXT_INPUT_FINISHED = 67,
    /// Bound ports move to another parameter offset.
    PARAMETER_OFFSET = 68,
    /// The folder views of a preset list read its folders again (data: the
    /// list's long name; a sound-set install sends it once per installed module).
    READ_PRESET_FOLDERS = 73,
    /// The editor opened or loaded a GUI script: controls read their preferences again.
    PREFERENCES = 74,
    SCALE_CHANGED = 75,
    /// A key text (data) for the controls that listen to keys.
    KEY_TEXT = 76,
    /// A click on the editor's background (the root view).
    BACKGROUND_CLICK = 77,
    /// Show a named pane group, layer or rack unit (value 1 with the new name;
    /// value 0 with the old one hides it). The grid sends it for the selected module.
    SHOW_PANE_GROUP = 78,
    /// Between the patch cables' plugs: count the input plugs (data: int32_t
    /// counter), find the one that keeps the shared state, register every plug
    /// in the table (value: its size), an output was re-plugged (data: its name
    /// or null), a chain was relinked (data: the new target or null).
    COUNT_PLUGS = 92,
    FIND_KEEPER = 93,
    REGISTER_PLUGS = 94,
    OUTPUT_REPLUGGED = 95,
    CHAIN_RELINKED = 96,
    /// To the parent of a renamed rack member.
    MODULE_NAMED = 99,
    /// To the parent pane: reveal the sender's layer.
    REVEAL = 100,
    /// The cables' look changed: the preferences' transparency or weight, or a
    /// cable's line style (value: the style).
    WIRE_LOOK = 101,
    AFTER_OPEN = 103,
    HOTSPOT_PRESSED = 104,
    /// To a colour row or swatch: its colour (value: the slot, data: the colour or null).
    COLOUR_ROW = 107,
    /// A colour is assigned to a slot (value: the slot).
    SET_COLOUR_SLOT = 108,
    /// To an edit menu's owner after every change of its value.
    VALUE_CHANGED = 109,
    /// The preset browser's folder commands.
    FOLDER_UP = 111,
    CLEAR_FOLDER = 112,
    RESTORE_PRESET = 113,
    SHOW_DIRECTORY = 123,
    SHOW_SEARCH = 124,
    /// A pass of the image loader (data: the pass's int counter): a graphic
    /// still to load loads and counts itself; controls showing images redraw.
    IMAGE_LOADED = 127,
    /// Asks whether a view manager hears the sender: it writes 1 into the int32_t that data points to.
    VIEW_MAN_PRESENT = 128,
    /// To graphics and controls, data = the object going away (a colour, a
    /// shape or a stack graphic): links and slots holding it let go now.
    GRAPHIC_RELEASED = 129,
    /// Relayed to every object of the editor's object host (value and data as given).
    RELAY = 189,
    /// Linked controls follow the sender's value.
    LINKED_CONTROLS = 190,
    /// The controllers' assignments changed (AM_MsgControllersChanged): the
    /// audio side saved learned assignments, or a display turned its client
    /// pane's page. The audio managers tell the host; the MIDI learn pane
    /// reads its entries again.
    CONTROLLERS_CHANGED = 191,
    /// The tagger of the two-column layout was shown (value 1) or hidden (0).
    TAGGER_SHOWN = 195,
    /// Open a sub-category of the tag filter; value: its tag-group id.
    OPEN_SUBGROUP = 196,
};

} // namespace AM_ControlMessage
