#pragma once
// What GUI objects below the control framework ask of their view manager.
//
// The view manager lives in AM_View/, above graphics/; colours and graphics
// reach it only through this interface, so graphics/ never includes the
// control framework. AM_ViewMan implements it; tests use the fake view
// manager of tests/AM_View/support.
//
// Design notes:
// - Graphic chain: the view manager keeps every graphic of the editor in one
//   sibling chain (first and last graphic); a graphic's own children hang
//   below it. The chain owns its graphics (deleting the first deletes all),
//   and the view manager deletes it only after stopping the image loader
//   (graphics/AM_ImageLoader.h).
// - Graphic categories: a fixed table of 9 names that gives a graphic's
//   folder index its meaning; the table is the same for every view manager,
//   so the base answers it.
// - Controls (AM_View/AM_ViewControl.h) and the editor bridge
//   (AM_View/AM_View_Interface.h) live above this layer; the operations they
//   call take them by pointer only, so nothing here includes the control
//   framework.
// - Threads: every operation runs on the editor (host main) thread.

#include "AM_View/GuiObject/AM_ControlMessage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PluginIdentity;

class AM_GuiObject;
class AM_ViewManBase;
class AM_UndoObject;
class AM_Graphic; // graphics/AM_Graphic.h, known here by pointer only
class AM_Colour;  // graphics/AM_Colour.h
class AM_Context; // graphics/AM_Context.h
class AM_Object;
class AM_ViewControl;    // AM_View/AM_ViewControl.h
class AM_View_Interface; // AM_View/AM_View_Interface.h
class AM_ValueToStringOwner;
class AM_View_IPreferenceListener;
class AM_PresetListEditor; // presets/AM_PresetListEditor.h
class AM_MIDIAssign;       // AudioModulesFrame/AM_MIDIAssign.h
class AM_PreferencesView;  // AudioModulesFrame/AM_Preferences.h
struct AM_ModuleDirectoryEntry;

namespace AM_Menu {
class Menu; // AM_View/Controls/AM_Menu.h, known here by reference only
}

/// One entry of the view manager's menu table, as the chosen entry comes
/// back to routeMenuCommand and the controls' handleMenuCommand.
struct AM_MenuEntry {
    /// Borrowed, or the table's own copy (flag 0x100000, at most 63 bytes).
    const char* title = nullptr;
    /// Low 16 bits: the number of the submenu the entry belongs to (0 the
    /// top level); high bits: the entry flags (AM_MenuTable below).
    uint32_t flags = 0;
    /// The command the owner receives (code in the low 16 bits, a value in
    /// the high 16); a submenu entry's own number.
    int32_t tag = 0;
    /// Handed back with the choice (a font, a size value, a graphic...).
    void* data = nullptr;
    /// A second value handed back with the choice (an action's tag).
    uint64_t extra = 0;
    /// Shown beside the title; the skin's, may be null.
    const AM_Graphic* icon = nullptr;
};

/// Flag bits of menu entries (high bits of AM_MenuEntry::flags).
namespace AM_MenuTable {
inline constexpr uint32_t PARENT_MASK = 0xFFFF;
inline constexpr uint32_t SUBMENU = 0x10000;
inline constexpr uint32_t CHECKABLE = 0x20000;
inline constexpr uint32_t CHECKED = 0x40000;
inline constexpr uint32_t SEPARATOR = 0x80000;
inline constexpr uint32_t OWNED_TITLE = 0x100000;
inline constexpr uint32_t TO_SELECTION = 0x200000;
inline constexpr uint32_t UNAVAILABLE = 0x400000;
/// Shown only when runMenu's value has bit 0x4.
inline constexpr uint32_t ALTERNATE = 0x800000;
/// Shown only when runMenu's value lacks bit 0x4.
inline constexpr uint32_t HAS_ALTERNATE = 0x1000000;
/// The runMenu value bit that shows alternates instead of their actions.
inline constexpr int32_t SHOW_ALTERNATES = 0x4;
/// The tag of the skin editor's menus; a control's context menu has 0.
inline constexpr int32_t EDITOR_MENU_TAG = 0x7FFFFFFF;
/// Entries of one table (index 0 is the root "MainMenu").
inline constexpr int32_t MAX_ENTRIES = 8192;
inline constexpr int32_t MAX_SUBMENUS = 255;
/// Bytes of an owned title copy, the terminator included.
inline constexpr int32_t TITLE_COPY_BYTES = 64;
/// addMenuItem's and addSubMenu's answer when the table refuses an entry.
inline constexpr int32_t REFUSED = -1;
/// Whether the window lists an entry of these flags for runMenu's value:
/// alternates only with SHOW_ALTERNATES, the actions that have one only
/// without it.
constexpr bool isShown(uint32_t flags, int32_t value) noexcept
{
    return (value & SHOW_ALTERNATES) ? (flags & HAS_ALTERNATE) == 0 : (flags & ALTERNATE) == 0;
}
/// The flags of a checkable entry, with its check mark or without.
constexpr uint32_t checkable(bool checked) noexcept
{
    return CHECKABLE | (checked ? CHECKED : 0u);
}
} // namespace AM_MenuTable

/// Modifier bits of pointer and key events, as the window's event pump builds
/// them; every control and the view manager test these names.
namespace AM_InputModifier {
inline constexpr int32_t SHIFT = 0x1;
/// Alt or Mod5, and every right-button press: a press with it is a context click.
inline constexpr int32_t CONTEXT = 0x2;
/// Super (Mod4).
inline constexpr int32_t SUPER = 0x4;
inline constexpr int32_t CONTROL = 0x8;
} // namespace AM_InputModifier

/// Message codes of the editor's objects: AM_View/GuiObject/AM_ControlMessage.h.

/// Entries of the view manager's folder table (getResourcePath).
namespace AM_ResourceFolder {
/// The "Fonts" folder inside the instrument's data folder.
inline constexpr int32_t FONTS = 5;
} // namespace AM_ResourceFolder

/// Number of graphic categories (folder indexes 0 to 8).
inline constexpr int32_t kGraphicCategoryCount = 9;

/// The category names, 32-byte entries ended by an empty one: 0 "no path",
/// 1 "Shapes", 2 "Controls", 3 "Panes", 4 "Animations", 5 "Icons",
/// 6 "Stickers", 7 "Other", 8 "Stacks".
extern const char kGraphicCategoryNames[kGraphicCategoryCount + 1][32];

/// The gamma choices of the "Graphics Gamma" preference, ended by an empty
/// entry; the index is the gamma index, 2 is neutral.
inline constexpr int32_t kGammaCount = 5;
inline constexpr int32_t kNeutralGamma = 2;
extern const char kGammaNames[kGammaCount + 1][32];

/// The editor sizes: entry i is "70%" + 10 i percent, factor 0.7 + 0.1 i.
inline constexpr int32_t kUiSizeCount = 14;
extern const char kUiSizeNames[kUiSizeCount + 1][32];
extern const float kUiSizeFactors[kUiSizeCount];

/// One skin of the editor: its GUI file, the name menus show, the kind (0 a
/// skin folder, compared by file name; 1 and up a full path) and whether an
/// editor setup lies beside it.
struct AM_ThemeRecord {
    std::string file;
    std::string name;
    int32_t kind = 0;
    bool hasEditorSetup = false;
};

/// One of the view manager's two information records ("view slots"):
/// slot 0 carries the hovered or edited parameter, slot 1 the skin editor's
/// bounds readout. The information display shows them.
struct AM_ViewSlot {
    /// Slot 1: the control whose bounds are shown.
    AM_GuiObject* control = nullptr;
    /// Slot 0: the module of the parameter shown (null: none).
    const AM_ModuleDirectoryEntry* module = nullptr;
    /// The value setViewSlotValue stored: 1 shows the record.
    uint8_t value = 0;
    /// The parameter's long name, "Number", "Value" or "Bounds" (at most 31 characters).
    char name[32] = {};
    /// The value text (at most 38 characters).
    char text[39] = {};
};

/// One registered control type, in registration order: the registry
/// (AM_View/ViewMan/AM_View_ControlsRegistrar.h) fills and owns them, and the
/// skin editor's "create control" menu lists them and hands the chosen one
/// back as the entry's data. The static table fills the first six fields;
/// registration sets next and tag.
struct ControlTypeRecord {
    /// The type name, at most 31 characters, compared exactly.
    char name[32] = {};
    /// The size of a control made without bounds (unscaled editor units).
    float defaultWidth = 0.0f;
    float defaultHeight = 0.0f;
    /// Bits 8 to 13: the alignTo code of the automatic name label (0x1700
    /// centred below, 0x1100 left-aligned below; 0 no label).
    uint32_t captionPlacement = 0;
    /// 0 in every record.
    uint32_t reserved = 0;
    /// Builds an unattached control (AM_ControlFactory of
    /// AM_View/AM_ViewControl.h); null while the class is not in this build.
    AM_ViewControl* (*creator)(AM_ViewManBase* viewMan, const float rect[4]) = nullptr;
    /// The next record in registration order (null for the last).
    ControlTypeRecord* next = nullptr;
    /// A per-type integer set at registration (the row number, 1 to 83, for
    /// the built-in rows); getCreatorTag answers it.
    int32_t tag = 0;
};

/// A control part that does deferred work once per idle pass of the view
/// manager (a rebuild of its children that an event handler only asked for).
class AM_LayoutClient {
public:
    /// [main] Called by the view manager's idle pass, after its own idle work
    /// and before the dirty areas are copied to the window.
    virtual void onIdle() = 0;

protected:
    ~AM_LayoutClient() = default;
};

class AM_ViewManBase {
public:
    /// [main] Returns the running object number, then increments it (the
    /// first call returns 0). Every GUI object built with a view manager
    /// takes its id from it at construction.
    virtual int32_t nextObjectInstance() = 0;

    /// [main] The colour of that name anywhere in the colour forest, gradient
    /// elements included (depth-first by name), or null; a null name asks for
    /// the first colour. Automatic colour naming calls it to skip used names.
    virtual AM_GuiObject* findColourObject(const char* name) = 0;

    /// [main] One of this editor's objects took another name (AM_GuiObject's
    /// setName tells it); a view manager that looks names up by index
    /// follows. Nothing by default.
    virtual void guiObjectRenamed(const AM_GuiObject* object);

    /// [main] Registers the graphic with the view manager's object host and
    /// appends it after the last graphic of the chain (it becomes first and
    /// last when the chain is empty). The chain owns it from then on. Called
    /// by the folder loader and the GUI-script reader after construction.
    virtual void addGraphic(AM_Graphic* graphic) = 0;

    /// [main] The head of the graphic chain, null when empty; the chain is
    /// walked through the graphics' next links.
    virtual AM_Graphic* getFirstGraphic() = 0;

    /// [main] The graphic of that name in the current skin, else in skin 0,
    /// else null (AM_Graphic::findGraphic from the first graphic).
    virtual AM_Graphic* findGraphic(const char* name) = 0;

    /// [main] The graphic of that name and skin index, or null.
    virtual AM_Graphic* findGraphicInTheme(const char* name, int32_t skinIndex) = 0;

    /// [main] Hands the LED level to the first graphic's setLevel, which
    /// passes it along the chain (multi-frame graphics keep it). The editor
    /// bridge calls it when the engine's LED parameter changes.
    virtual void setLedValue(float level) = 0;

    /// [main] The graphic that the composite view's "Copy Graphic" stored and
    /// the edit-menus control pastes; null at start. Not owned.
    virtual AM_Graphic* getCopiedGraphic() = 0;
    virtual void setCopiedGraphic(AM_Graphic* graphic) = 0;

    /// [main] 9: the number of graphic categories.
    virtual int32_t getGraphicCategoryCount();

    /// [main] The index of the category named exactly `name`; 0 ("no path")
    /// when none is, or for a null name.
    virtual int32_t findGraphicCategory(const char* name);

    /// [main] The category's name; "no path" for an index outside 0 to 8.
    virtual const char* getGraphicCategoryName(int32_t index);

    // --- Controls and the editor bridge ------------------------------------

    /// [main] The editor bridge the editor was built with; the controls'
    /// only road to the engine.
    virtual AM_View_Interface* getViewInterface() = 0;

    /// [main] Registers a control that addChildControl attached (with its
    /// subtree) at the object host; without a parent it becomes the first top
    /// control or a sibling of it. Flags 0x80000 rebuild the timer chain and
    /// 0x800000 the display chain at once.
    virtual void addTopControl(AM_ViewControl* control, AM_ViewControl* parent) = 0;

    /// [main] The first top-level control, root of named-control searches;
    /// null before the editor is built.
    virtual AM_ViewControl* getFirstTopControl() = 0;

    /// [main] A new, unattached control of that registered type name, with
    /// rect or the type's default size at (0, 0) when rect is null; null for
    /// an unknown type.
    virtual AM_ViewControl* createControl(const char* typeName, const float* rect) = 0;

    /// [main] The colour of that name (depth-first), the first colour for a
    /// null name, or null. New controls take their "default..." colours here.
    virtual AM_Colour* findColour(const char* name) = 0;

    /// [main] The shared named object of that name (the value formatters of
    /// the controls registrar), or null.
    virtual AM_Object* findSharedObject(const char* name) = 0;

    /// [main] What value formatters ask of the editor (change flags of the
    /// current control, records and module names); may be null.
    virtual const AM_ValueToStringOwner* getFormatterOwner() = 0;

    /// [main] Whether the skin editor is available (the product record's
    /// choice, off for users). Only then do new controls take "default..."
    /// graphics.
    virtual bool isEditorEnabled() = 0;

    /// [main] The "Construction History" switch, false while two or more
    /// controls are selected; clones then follow their prototype's changes.
    virtual bool isRecordingHistory() = 0;

    /// [main] Rebuild the timer chain, or the display chain, from the first
    /// top control now.
    virtual void updateTimerChain() = 0;
    virtual void updateDisplayChain() = 0;

    /// [main] The head of the skin editor's selection list (linked through
    /// the controls' nextSelected), and its replacement.
    virtual AM_ViewControl* getSelection() = 0;
    virtual void setSelection(AM_ViewControl* head) = 0;

    /// [main] Adds a rectangle (x, y, width, height in editor units) to the
    /// area to redraw; null means everything.
    virtual void invalidateRect(const float* rect) = 0;

    /// [main] Whether an open overlay pane covers the rectangle.
    virtual bool overlayCovers(const float rect[4]) = 0;

    /// [main] The control under the pointer (the hover control), or null.
    virtual AM_ViewControl* getHoverControl() = 0;

    /// [main] The view manager's copy of the MIDI controller assignments
    /// (null when it has none), and whether a parameter waits for MIDI learn.
    /// Controls draw their MIDI frames from them.
    virtual AM_MIDIAssign* getMidiAssignMap() = 0;
    virtual bool isWaitingForMidiLearn(int32_t parameterIndex) = 0;
    /// [main] The editor's MIDI map for the views that edit it (the MIDI
    /// assignment table): made empty first when the preferences store has
    /// none; null without a store. Here getMidiAssignMap.
    virtual AM_MIDIAssign* obtainMidiAssignMap() { return getMidiAssignMap(); }
    /// [main] Reads the product's MIDI assignment file into the editor's
    /// map; nothing here.
    virtual void loadMidiAssignments() {}
    /// [main] The file generation of the map last loaded (-1: never, and here).
    virtual int64_t getLoadedMidiAssignCounter() const { return -1; }

    /// [main] The pane's place in the overlay list (sorted by overlay
    /// level), -1 when it is not listed. Hit testing decides between
    /// overlays of one level by it: the later one lies on top.
    virtual int32_t findOverlayPane(const AM_ViewControl* pane) = 0;

    /// [main] Information record 0 or 1 (null for another index), and the
    /// call that stores value in it and, when there is a display chain,
    /// sends message 60 with (index, record, data) to its first control.
    virtual AM_ViewSlot* getViewSlot(int32_t index) = 0;
    virtual void setViewSlotValue(int32_t index, int32_t value, void* data) = 0;

    /// [main] The preference ("AllViews", "KeyControl") is exactly "YES":
    /// keys typed over a control edit its value.
    virtual bool getKeyControl() = 0;

    /// [main] The bridge asks for refreshAllControls on the next idle pass;
    /// controls post no value information while one is pending.
    virtual void requestInterfaceRefresh() = 0;
    virtual bool isInterfaceRefreshRequested() = 0;

    /// [main] The bridge asks for updateModuleUsage(force) on the next idle
    /// pass (force is ORed into a pending request).
    virtual void requestInterfaceNotify(bool force) = 0;

    /// [main] Shows the page (pane group) of that name: message 78 to the
    /// controls, the old page first hidden.
    virtual void showPane(const char* name) = 0;
    /// [main] Carries out an editor command by its four-character code (a
    /// button's "ActionID"); text may be null. The base knows no command.
    /// [main] The author name the preferences carry ("" when none).
    virtual const char* getAuthorName() { return ""; }
    /// [main, blocking] A modal message box (kind 1 info, 2 question, 3
    /// warning, 4 error); the chosen button's text, empty when none was
    /// chosen or no box can be shown (as here).
    virtual std::string showMessageBox(const std::string& title, const std::string& text,
                                       const std::vector<std::string>& buttons, int32_t kind)
    {
        (void)title;
        (void)text;
        (void)buttons;
        (void)kind;
        return {};
    }
    /// [main] The product record of the editor's instance (names, web
    /// pages); null when the view manager has none.
    virtual const PluginIdentity* getProductRecord() { return nullptr; }
    /// [main] Whether preset work is running or impossible (no list or
    /// database): preset actions are offered disabled then. Busy here.
    virtual bool isPresetSystemBusy() { return true; }
    /// [main] The save-preset form of preset list listName, proposing the
    /// file proposedPath (its file name without extension is the proposed
    /// name) for names shorter than nameLimit bytes (0: no limit). Nothing
    /// here; the editor's view manager shows it and saves into the list.
    virtual void requestSavePresetForm(const char* listName, const std::string& proposedPath, int64_t nameLimit)
    {
        (void)listName;
        (void)proposedPath;
        (void)nameLimit;
    }
    /// [main] The help menu's "Install Soundset...": whether it may be
    /// offered now (not busy, no install dialog open), and its action.
    virtual bool canInstallSoundset() { return false; }
    virtual void installSoundsetWithDialog() {}
    virtual void executeCommand(int32_t code, const char* text)
    {
        (void)code;
        (void)text;
    }
    /// [main] Adds the editor's command rows under parentMenu of the open
    /// menu, each with menuTag and its row as data (the row's first field
    /// is the command code); currentCode marks nothing. None in the base.
    virtual void appendCommandMenuItems(int32_t parentMenu, int32_t menuTag, int32_t currentCode)
    {
        (void)parentMenu;
        (void)menuTag;
        (void)currentCode;
    }

    /// [main] Forgets the parameters waiting for MIDI learn without telling
    /// the engine.
    virtual void resetMidiCapture() = 0;

    // --- Undo history and skin-editor switches (AM_View/AM_UndoHistory.h) ---

    /// [main] Takes ownership of an undo record and adds it to the open step
    /// (it becomes the step when none is open); prepare runs on it.
    virtual void addUndoRecord(AM_UndoObject* record) = 0;
    /// [main] Ends the open step: kept when a record changed something,
    /// else deleted. Called at the end of every press, wheel gesture and key.
    virtual void closeUndoStep() = 0;
    /// [main] The raw "Construction History" switch (isRecordingHistory also
    /// asks the selection); undo turns it off while it replays a step.
    virtual bool getConstructionHistory() = 0;
    virtual void setConstructionHistory(bool on) = 0;
    /// [main] "Live Scale": edges and corners of a selected control can be
    /// dragged to resize it.
    virtual bool getLiveScale() = 0;
    /// [main] Adds to point the offset that puts it on the editor's grid
    /// (nothing without a grid).
    virtual void snapToGrid(float point[2]) = 0;
    /// [main] Whether invalidateRect queued a rectangle since the last
    /// redraw pass, and the pass itself (null: the queued rectangles).
    virtual bool isRedrawPending() = 0;
    virtual void redrawDirtyRects(const float* rect) = 0;

    // --- Messages from the engine and the preset lists ----------------------

    /// [main] An inter-component message addressed to "ViewMan", delivered by
    /// the bridge's message drain (no InterCom lock is held). Nothing in the
    /// base; the view manager acts on its messages.
    virtual void handleComponentMessage(const char* message, const char* argument);

    /// [main] Sends a message to every object registered with the view
    /// manager's object host whose class word meets `mask` (every object for
    /// 0). The bridge delivers class-group messages with it (message 8).
    virtual void broadcast(uint32_t mask, int32_t type, int32_t value, void* data) = 0;

    /// [main] The editor as the preset lists see it: the one the bridge
    /// handed over (setPresetListEditor); null while there is none, and then
    /// the bridge makes no lists and "init" loads nothing.
    virtual AM_PresetListEditor* getPresetListEditor();
    /// [main] The product's bridge hands its preset side over when it
    /// connects (it outlives the view manager); null takes it back.
    void setPresetListEditor(AM_PresetListEditor* editor) { presetListEditor = editor; }

    // --- Preferences of the product (group and name at most 31 characters) -

    /// [main] Stores value (creating the entry), saves the file with save
    /// and tells the entry's listeners.
    virtual void setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                               bool save) = 0;

    /// [main] The entry's value text, or null when there is no such entry.
    virtual const char* findPreference(const char* group, const char* name, int32_t id) = 0;

    /// [main] Adds (once) or removes (the first occurrence of) a listener of an
    /// existing entry; nothing for a missing entry.
    virtual void addPreferenceListener(const char* group, const char* name, int32_t id,
                                       AM_View_IPreferenceListener* listener) = 0;
    virtual void removePreferenceListener(const char* group, const char* name, int32_t id,
                                          AM_View_IPreferenceListener* listener) = 0;

    /// [main] The entry's value read with "%d" (0 when it does not read);
    /// a missing entry is created with defaultValue ("%d", saved) and
    /// defaultValue returned.
    virtual int32_t getIntPreference(const char* group, const char* name, int32_t id, int32_t defaultValue,
                                     int32_t kind);
    /// [main] The same with "%f"; a stored value that is not a finite number reads 0.
    virtual float getFloatPreference(const char* group, const char* name, int32_t id, float defaultValue,
                                     int32_t kind);
    /// [main] The entry's text; a missing entry is created with defaultValue (saved).
    virtual const char* getStringPreference(const char* group, const char* name, int32_t id,
                                            const char* defaultValue, int32_t kind);

    /// What the answers of the preference calls above depend on. Two equal
    /// stamps with a revision other than 0 promise the same answers to the
    /// same calls, and that asking again changes nothing: a caller may keep
    /// what it read. Revision 0 promises nothing.
    struct PreferenceStamp {
        const void* store = nullptr;
        uint64_t revision = 0;
        bool operator==(const PreferenceStamp&) const = default;
    };
    /// [main] Revision 0 here.
    virtual PreferenceStamp getPreferenceStamp() { return {}; }

    // --- Folder table --------------------------------------------------------

    /// [main] The path of entry index of the folder table (5: the "Fonts"
    /// folder), nothing when the entry is empty. The plug-in editors fill
    /// the table when they open the editor.
    virtual std::optional<std::string> getResourcePath(int32_t index) = 0;

    // --- Menu table (AM_MenuTable; the model is AM_View/Controls/AM_Menu.h) -
    // Closed -> openMenu -> entries added -> runMenu shows it -> the chosen
    // entry is routed (routeMenuCommand) or the menu dismissed -> closeMenu.

    /// [main] Starts a new table for a menu at position (window coordinates
    /// of the click) on behalf of owner (may be null): entry 0 becomes the
    /// root {"MainMenu", SUBMENU, tag}; a leading separator will be dropped.
    virtual void openMenu(AM_ViewControl* owner, const float position[2], int32_t tag) = 0;
    virtual bool isMenuOpen() = 0;

    /// [main] Adds a command or separator entry under submenu parent (0 the
    /// top level): its index, 0 for a dropped separator (first, or after
    /// another), REFUSED when the table takes no more. With OWNED_TITLE the
    /// title is copied (cut at 63 bytes on a character boundary).
    virtual int32_t addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags,
                                void* data, const AM_Graphic* icon = nullptr) = 0;

    /// [main] Adds a submenu entry under parent: the new submenu's number
    /// (1 upwards), the parent of its entries; REFUSED when the table or the
    /// submenu numbers are exhausted (the caller then adds none of its entries).
    virtual int32_t addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                               const AM_Graphic* icon = nullptr) = 0;

    /// [main] Appends the model's entries to the open table (identifiers
    /// assigned), takes the menu over (the caller's keeps its title and no
    /// entries; an earlier one held is deleted) and shows it: runMenu(0, tag).
    virtual int32_t popupMenu(AM_Menu::Menu& menu, int32_t tag) = 0;

    /// [main] openMenu(no owner, position, 0), then popupMenu(menu, tag).
    virtual int32_t showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu) = 0;

    /// [main] Asks the window system to show the table (value: the entry
    /// shown as current, and bit SHOW_ALTERNATES); the choice comes back to
    /// routeMenuCommand. 0 in the base.
    virtual int32_t runMenu(int32_t value, int32_t tag) = 0;

    /// [main] Delivers a chosen entry: the held menu first; then, when the
    /// control is selected and the entry has TO_SELECTION, every selected
    /// control, and the control itself only when none of them took it;
    /// otherwise the control's handleMenuCommand. True when handled.
    virtual bool routeMenuCommand(AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
                                  const AM_MenuEntry& entry) = 0;

    /// [main] Frees the owned titles, clears the open flag and deletes the held menu.
    virtual void closeMenu() = 0;

    // --- Text input, overlay panes, focus, scale and off-screen drawing -----
    // The bodies here do the least: no text input is available, no overlay
    // is listed, nothing has the focus, the scale is 1 and there is no
    // off-screen drawing. The editor's view manager answers them all.

    /// [main] Asks for a line of text typed into buffer (bufferSize bytes,
    /// the terminator included); the client gets message 67 with the
    /// cancelled flag and data when the text comes back (finishTextInput).
    virtual void requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data);
    /// [main] requestTextInput unless a text request is open (a second press
    /// on a text field while its dialog shows opens nothing).
    virtual void requestTextInputOnce(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data);
    /// [main] Ends the open request and tells its client.
    virtual void finishTextInput(bool cancelled, const char* text);
    /// [main] Whether a text request is open; false here.
    virtual bool isTextInputPending();
    /// [main] Forgets the open request when client made it, without telling
    /// it: a control whose buffer goes (destroyed, rebound) calls it so that
    /// no answer lands in freed memory. Nothing here.
    virtual void forgetTextInput(AM_ViewControl* client);

    /// [main] Lists the pane as an overlay (insert: in ascending layer order)
    /// and tells it; removes it; changes the modal depth (a modal box open
    /// over the editor turns overlays off).
    virtual void addOverlayPane(AM_ViewControl* pane, bool insert, int32_t value);
    virtual bool removeOverlayPane(AM_ViewControl* pane);
    virtual void changeModalDepth(bool enter);

    /// [main] The control that receives typed keys first (null: none).
    virtual void setFocusControl(AM_ViewControl* control);
    virtual AM_ViewControl* getFocusControl();

    /// [main] The following wheel steps go to control while the pointer
    /// stays inside it (also over its children), for a control that edits
    /// no parameter (a scrolling container). Nothing in the base.
    virtual void setWheelFocus(AM_ViewControl* /*control*/) {}
    /// [main] Redraw requests are cut to rect (x, y, w, h) until it is
    /// cleared with null. Nothing in the base.
    virtual void setInvalidationClip(const float* /*rect*/) {}

    /// [main] The editor's size factor (1.0 is the skin's own size) and its
    /// inverse; setScale resizes the drawing context and the host window.
    virtual void setScale(float scale);
    virtual float getScale();
    virtual float getInverseScale();

    /// [main] The "Graphics Gamma" preference as an index 0 to 4 (a gamma
    /// name or a number; anything else and no entry give 2), and the call
    /// that stores an index (outside 0 to 4: 2) as its name. The editor's
    /// view manager also applies the new gamma to its graphics.
    virtual int32_t getGammaIndex();
    virtual void setGammaIndex(int32_t index);

    /// [main] A new drawing context with its own image of (int) width x
    /// (int) height of rect, owned by the caller; null where there is none.
    virtual AM_Context* createOffscreenContext(const float rect[4]);

    // --- Skin editor: cloning, editing switches, script, registry ------------
    // The bodies here do the least: cloning mode 0 without kept parameters,
    // not editing, first click on, no registry rows, no MIDI learn, no
    // editor root. The editor's view manager answers them all.

    /// [main] The cloning mode (0 "empty instance", 1 to 16 "Param +k", 17
    /// "next Module") that clone reads, and its setter (the root view's menu).
    virtual int32_t getCloneMode();
    virtual void setCloneMode(int32_t mode);
    /// [main] True only while an edit-mode press with modifiers 0x4 and 0x8
    /// clones the selection: the clones keep their ports' parameters.
    virtual bool getCloneKeepsParameters();

    /// [main] Whether the GUI below the editor root is in edit mode, and the
    /// switch between edit mode and normal work ("check out", "back to edit").
    virtual bool isEditing();
    virtual void setEditing(bool on);
    /// [main] The "Live Scale" and "First Click" switches of the root view's menu.
    virtual void setLiveScale(bool on);
    virtual bool getFirstClick();
    virtual void setFirstClick(bool on);

    /// [main] Writes the current GUI script ("save changes").
    virtual void writeGuiScript();
    /// [main] Sets or clears a control's selected bit and rebuilds the
    /// selection list; a null control clears the selection.
    virtual void selectControl(AM_ViewControl* control, bool selected);
    /// [main] One control per visible parameter of the module inside container.
    virtual void createControlsForModule(AM_ViewControl* container, int32_t module);
    /// [main] The control-type registry's rows, in registration order (null
    /// outside them).
    virtual int32_t getControlTypeCount();
    virtual const ControlTypeRecord* getControlTypeRecord(int32_t index);
    /// [main] Adds the skin's graphics to the open menu table under parent,
    /// grouped into their category submenus, each entry with tag and the
    /// graphic as data.
    virtual void addGraphicsMenu(int32_t parent, int32_t tag);
    /// [main] MIDI learn of a parameter through "PCore" "MidiC" ({index, 1}
    /// and the waiting list), and its unlearn ({index, 0}).
    virtual void startMidiLearn(int32_t parameterIndex);
    virtual void midiUnlearn(int32_t parameterIndex);
    /// [main] The editor root (AM_RootView) below the main pane; null while
    /// there is none. Named controls are searched from getFirstTopControl.
    virtual AM_ViewControl* getRootView();
    /// [main] The drawing context of the editor's window, or null while there
    /// is none (as here); controls measure texts with it outside drawing.
    virtual AM_Context* getDrawContext() { return nullptr; }
    /// [main] Appends client to the idle pass's layout clients (once), and
    /// removes every occurrence of it; nothing here. A control adds itself
    /// at creation and removes itself in its destructor.
    virtual void addLayoutClient(AM_LayoutClient* client) { (void)client; }
    virtual void removeLayoutClient(AM_LayoutClient* client) { (void)client; }

    // --- Skins, redraws and files of panes ------------------------------------
    // What the pane menus and the pane's file commands ask; the bodies here do
    // the least (no skins, no files, no preferences pane). The editor's view
    // manager answers them.

    /// [main] Theme record index (a skin's GUI file), null beyond the list.
    virtual const AM_ThemeRecord* getTheme(int32_t index);
    /// [main] Switches to theme index at the next idle pass; nothing here.
    virtual void requestTheme(int32_t index);
    /// [main] Makes the skin in use the editor's default; nothing here.
    virtual void saveDefaultSkin();
    /// [main] The path of the GUI script in use; empty here.
    virtual std::string getEditedScriptPath();
    /// [main] Writes the control's subtree to a file of its own beside the
    /// GUI script; what closing the file answered, 0 here (nothing written).
    virtual int32_t writeControlTemplate(AM_ViewControl* control);
    /// [main] Reads the inject script (folder entry 9) into the control named
    /// placeholder; nothing here.
    virtual void loadInjectScript(int32_t mode, const char* placeholder);
    /// [main] Loads and shows the preferences pane; nothing here.
    virtual void showPreferencesPane();
    /// [main] Redraws the whole editor now; here the whole editor is queued.
    virtual void redrawAll();
    /// [main] The control that received the current mouse press; null here.
    virtual AM_ViewControl* getPressedControl();
    /// [main] Where the last pointer event (press, move, drag, release,
    /// double click or wheel step) was, in view units: a wheel step carries
    /// no position, so controls that act on the step under the pointer ask
    /// here. (0, 0) here, before any event.
    virtual void getMousePosition(float out[2])
    {
        out[0] = 0.0f;
        out[1] = 0.0f;
    }
    /// [main] A control that was not disposed is being destroyed (its own
    /// destructor calls this; a disposed one broadcasts message 38 instead):
    /// the view manager drops its links to it. Only the control's address
    /// may be used. Nothing here.
    virtual void controlDestroyed(AM_ViewControl* /*control*/) {}

    // --- The skin editor's colour, node and control-tree tools ---------------

    /// [main] Registers a colour made by an editor control (no parent) with
    /// the object host and appends it to the skin's colour list, which owns
    /// it from then on and writes it with the skin.
    virtual void addColour(AM_Colour* colour) = 0;
    /// [main] The pane around the skin ("editRootControl") under which the
    /// editor's selection lives; null while there is none (as here).
    virtual AM_ViewControl* getEditRootControl() const { return nullptr; }
    /// [main] The control whose children the skin editor's tree view
    /// ("*i*TreeView") lists: the parent of the control a press last
    /// selected, or the one the tree view entered; null when none (as here).
    /// The view manager drops it when that control goes.
    virtual AM_ViewControl* getTreeViewTarget() const { return nullptr; }
    virtual void setTreeViewTarget(AM_ViewControl* control) { (void)control; }

    /// The button that ended a modal message box.
    enum class MessageBoxButton : int32_t { CONFIRM = 0, DISAGREE = 1, ABORT = 2 };
    /// A modal message box built from one of the editor's built-in layouts:
    /// style 0 confirm only, 1 abort and confirm, 2 abort, disagree and
    /// confirm; answered (may be empty) hears the button that ended it.
    struct MessageBoxRequest {
        int32_t style = 0;
        std::string title;
        std::string message;
        std::string confirmText = "OK";
        std::function<void(MessageBoxButton)> answered;
    };
    /// [main] Queues the box; the editor shows one box at a time, in order.
    /// False when no box can be shown (as here: nothing is queued).
    virtual bool queueBuiltinMessageBox(MessageBoxRequest request)
    {
        (void)request;
        return false;
    }

    /// Set by a knob press that started an angle drag and read by the drags
    /// that follow: one per editor, so two editors never share it.
    bool knobRadialGrab = false;

    /// Set when a view first lists more lights or shaded primitives than a
    /// drawing context holds, so the editor logs that once.
    bool lightingOverflowLogged = false;

    /// [main] Entry n of the ring of recently pressed parameters: 1 the
    /// newest, 10 the oldest; -1 when empty (and always here).
    virtual int32_t getRecentParameter(int32_t n)
    {
        (void)n;
        return -1;
    }
    /// [main] close: hides the open "GeneralLinkOVL", "PresetBrowserOVL" and
    /// "TagPane" and marks them in state (bytes 0, 1, 2); otherwise shows the
    /// marked ones again. Nothing here.
    virtual void closeOverlayPanes(uint8_t state[3], bool close)
    {
        (void)state;
        (void)close;
    }

    // --- The preferences menu and the MIDI-learn pane ------------------------

    /// [main] The product's preferences store, or null (none here).
    virtual AM_PreferencesView* getPreferencesStore() { return nullptr; }
    /// [main] setPreference without telling the entry's listeners; here
    /// the plain setPreference.
    virtual void setPreferenceQuietly(const char* group, const char* name, const char* value, int32_t id,
                                      int32_t kind, bool save)
    {
        setPreference(group, name, value, id, kind, save);
    }
    /// [main] Adds a parameter to the MIDI learn list (at most 8); nothing here.
    virtual void addMidiLearn(int32_t parameterIndex) { (void)parameterIndex; }
    /// [main] Empties the MIDI learn list; nothing here.
    virtual void cancelMidiLearn() {}

    /// Told of every control that is being destroyed, disposed or not (only
    /// its address may be used): an overlay that keeps pointers to controls
    /// it does not own drops them. Watchers register themselves and leave
    /// before they go.
    class ControlWatcher {
    public:
        virtual void controlGoing(AM_ViewControl* control) = 0;

    protected:
        ~ControlWatcher() = default;
    };
    /// [main] Adds a watcher once; removes it (nothing when absent).
    void addControlWatcher(ControlWatcher* watcher)
    {
        if (watcher && std::find(controlWatchers.begin(), controlWatchers.end(), watcher) == controlWatchers.end()) {
            controlWatchers.push_back(watcher);
        }
    }
    void removeControlWatcher(ControlWatcher* watcher)
    {
        controlWatchers.erase(std::remove(controlWatchers.begin(), controlWatchers.end(), watcher),
                              controlWatchers.end());
    }
    /// [main] The control destructor's notice to every watcher (a copy of
    /// the list: a watcher may leave while told).
    void notifyControlGoing(AM_ViewControl* control)
    {
        if (controlWatchers.empty()) {
            return;
        }
        const std::vector<ControlWatcher*> copy = controlWatchers;
        for (ControlWatcher* watcher : copy) {
            if (watcher != static_cast<void*>(control) &&
                std::find(controlWatchers.begin(), controlWatchers.end(), watcher) != controlWatchers.end()) {
                watcher->controlGoing(control);
            }
        }
    }
    /// The overlays told of controls being destroyed (not owned).
    std::vector<ControlWatcher*> controlWatchers;

    /// The target beam a display drags onto another control: one per
    /// editor. area is the dirty rectangle of the beam drawn last (editor
    /// units); dropTarget the control the beam points at, null when none.
    /// The view manager clears dropTarget when that control goes (message
    /// 38 or controlDestroyed) and the display when its drag ends.
    struct TargetBeam {
        float area[4] = {};
        AM_ViewControl* dropTarget = nullptr;
    };
    TargetBeam targetBeam;
    /// [main] Forgets control as the beam's drop target (only its address is used).
    void forgetBeamTarget(const AM_ViewControl* control)
    {
        if (control && targetBeam.dropTarget == control) {
            targetBeam.dropTarget = nullptr;
        }
    }

protected:
    ~AM_ViewManBase() = default;

private:
    AM_PresetListEditor* presetListEditor = nullptr;
};
