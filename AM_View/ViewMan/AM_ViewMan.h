#pragma once
// AM_ViewMan: the editor's central object, one per open plug-in editor. It
// owns the editor's object host "ViewHost", the control tree, the graphic
// and colour chains, the resource paths, the menu table and the undo
// history; every operation the controls ask of their view manager
// (AM_ViewManBase) is answered here. It reaches the engine only through the
// editor bridge it is constructed with.
//
// Design notes:
// - Life: constructed (counts one more view manager, makes "ViewHost", takes
//   the process-wide control-type registry, connects the bridge, builds the
//   editor's bare audio manager, raises "PCore" "UI_op") -> openGUI once
//   (product entry, built-in colours and types, preferences of the product's
//   first editor, gamma, scale, "editRootControl", the root view, the GUI
//   script, "COM_VIEW_INITIALIZED") -> idle, input and drawing -> closeGUI
//   once (preferences saved by the product's last editor, the tree, graphics,
//   colours and the audio manager deleted, the counts back) -> destroyed.
//   A destruction without closeGUI completes the closing first, so the
//   process-wide counts never drift and the preferences are still saved.
// - Process-wide state, shared by every view manager of the process: the
//   number of view managers constructed and not yet closed, the product
//   entries (name, open count, the product's AM_PreferencesView, at most 32
//   stores), the author text written with saved preferences and the
//   control-type registry. It lives from the first construction to the last
//   closing; the last closing deletes the registry and every product entry.
// - The GUI mutex (getGuiMutex) is one recursive mutex of the process:
//   idle, the closing of an editor and the window system's dialog
//   operations hold it, and a closing reached from inside an idle (a host
//   that closes the editor from a callback) takes it again on the same
//   thread.
// - Preferences: values live in the product's AM_PreferencesView from the
//   product's first editor until its last one closes, when they are saved
//   to "com.<maker>.<product>.Preferences.txt". Texts from outside (the
//   file, a skin) longer than 31 characters are ignored, not cut.
// - Commands and undo: executeCommand carries out four-character codes
//   (editorCommandTable); links from skin text reach the desktop's opener
//   only as http or https addresses or existing folders, never waited for.
//   Undo steps that link to a control are dropped when the control
//   announces that it goes (message 38); a new root view clears them all.
// - Engine messages arrive through the bridge's poll (handleComponentMessage);
//   texts that do not fit their fields are ignored with a log line, and a
//   clipboard reply is cut to 959 bytes with its framing escaped.
// - Drags: dragOver, drop and dragLeft route a drag to the sound-set
//   installation's receiver while it is set, else to the drop target under
//   the pointer (dragTarget, forgotten when it goes); the feedback lives in
//   the drag record and in dragFeedback.
// - Threads: everything runs on the host's main thread (checked in debug
//   builds at the entry points); only the GUI mutex is shared with other
//   instances' editors.

#include "AM_View/AM_UndoHistory.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_ViewMenuTable.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AM_View/ViewMan/AM_GuiScriptReader.h"
#include "AM_View/ViewMan/AM_ViewJob.h"
#include "AM_View/ViewMan/AM_ViewManNameIndex.h"
#include "presets/AM_Clipboard.h"
#include "graphics/AM_ImageLoader.h"
#include "ObjectLibrary/AM_TimerClient.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/ObjectTree/AM_Object.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

class AM_AudioMan;
class AM_View_BaseModalMessageBox;
class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ViewControl;
class AM_View_Interface;
class ModulePresetList;

namespace AM_Menu {
class Menu;
}
struct AM_OptionList;
struct ParamDef;
struct PreferenceDefinition;

/// Indexes of the resource-path table (getResourcePath).
namespace AM_ViewResource {
inline constexpr int32_t COUNT = 10;
inline constexpr int32_t FOLDER = 3;
inline constexpr int32_t GRAPHICS = 4;
inline constexpr int32_t FONTS = 5;
inline constexpr int32_t GUI_SCRIPT = 6;
inline constexpr int32_t EDITOR_SETUP = 7;
inline constexpr int32_t PREFERENCES_MENU = 8;
inline constexpr int32_t INJECT = 9;
} // namespace AM_ViewResource

class AM_ViewMan : public AM_Object,
                   public AM_ViewManBase,
                   public AM_GuiScriptTarget,
                   public AM_IPreferencesStorage,
                   public AM_View_IPreferenceListener,
                   public AM_TimerClientList,
                   public AM_ValueToStringOwner {
public:
    /// Places of the editor's object host.
    static constexpr int32_t HOST_CAPACITY = 10000;
    /// Product stores the process keeps at most.
    static constexpr int32_t MAX_PRODUCTS = 32;
    /// The text every placeholder occurrence of a script stands for.
    static constexpr char PLACEHOLDER[] = "*placeholder*";
    /// The process-wide counts, for tests and diagnostics: view managers
    /// constructed and not closed, product entries, preference stores, and
    /// whether the control-type registry exists.
    struct ProcessCounts {
        int32_t viewManagers = 0;
        int32_t productEntries = 0;
        int32_t preferenceStores = 0;
        bool registrarAlive = false;
    };

    /// [main] Steps 1 to 9 of the construction: one more view manager,
    /// "ViewHost" (10000 places) with itself on it, the registry taken, the
    /// bridge connected (may be null: an editor without engine), the bare
    /// audio manager with its core objects, "UI_op" raised by one and
    /// "updCplx" found.
    AM_ViewMan(AM_View_Interface* bridge, void* editorOwner);
    /// [main] Completes a closing that closeGUI did not do (counts, save,
    /// tree), then frees what remains and leaves its own host.
    ~AM_ViewMan() override;

    AM_ViewMan(const AM_ViewMan&) = delete;
    AM_ViewMan& operator=(const AM_ViewMan&) = delete;

    // --- AM_Object ---------------------------------------------------------

    /// [main] 0 clears the host link, 38 drops the links to the object that
    /// goes (a control's, the copied graphic), 70 asks for a refresh of the
    /// controls, 128 writes 1 into data; the rest is ignored.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The same links dropped as for message 38: a control deleted
    /// without being disposed (a pane rebuilding its contents, a table's
    /// rows) must not stay the hover, focus, gesture, menu or text-request
    /// target, nor in an undo step.
    void controlDestroyed(AM_ViewControl* control) override;
    /// [any] "ViewMan".
    const char* getName() const override;
    /// [main] Delivers to every object on "ViewHost" whose mask meets mask
    /// (every object for 0).
    void broadcast(uint32_t mask, int32_t type, int32_t value, void* data) override;

    // --- Life cycle (AM_ViewMan_Open.cpp) ----------------------------------

    /// [main] Copies the engine's product record (before openGUI).
    virtual void setProductInfo(const PluginIdentity& record);
    const PluginIdentity& getProductInfo() const { return productInfo; }
    const PluginIdentity* getProductRecord() override { return &productInfo; }

    /// [main] Opens the editor in rect (x, y, width, height of the editor
    /// window); writes the skin's size times the scale into rect[2], rect[3].
    /// Once per construction; a second call does nothing.
    virtual void openGUI(float rect[4]);
    /// [main] Closes the editor under the GUI mutex: preferences written
    /// back and, for the product's last editor, saved; the tree, graphics,
    /// colours and the audio manager deleted; the counts back. Once; a
    /// second call does nothing.
    virtual void closeGUI();
    /// [main] Whether openGUI ran and closeGUI did not yet.
    bool isOpen() const { return opened && !closed; }

    /// [main] The first editor's part of openGUI: colours, types, formatters.
    virtual void registerBuiltins();
    /// [main] Installs the view-preference defaults, before and after the
    /// skin is read: each definition without a stored value gets its default
    /// ("DefaultSkin" the skin the choice file or the themes name), its
    /// choices, and this view manager as listener where it handles it (audio
    /// preferences are also asked of "AudioMan").
    virtual void registerViewPreferences();

    /// [main] Drops the root view with its controls and makes a new empty one
    /// as first child of "editRootControl"; the undo history and a pending
    /// text input are dropped with the old controls.
    virtual void createRootView();
    AM_ViewControl* getRootView() override { return rootView; }
    AM_ViewControl* getEditRootControl() const override { return editRootControl; }

    /// [main] Reads a GUI-script file (mode 0: the skin as users see it, any
    /// other: editable; -1 with an empty path: resource 6) through the
    /// reader. With placeholder text every "*placeholder*" is replaced by it
    /// and a text without one is not parsed. setsScriptPath: the file
    /// becomes guiScriptPath (the main script and an applied theme only). A
    /// missing or empty file logs one line and reads nothing. True when read.
    virtual bool loadGuiScriptFile(const std::string& path, int32_t mode, const char* placeholderText,
                                   bool setsScriptPath = false);
    /// [main] The replacement and the read of loadGuiScriptFile on a text.
    virtual bool parseGuiScriptText(const std::string& text, const char* placeholderText, int32_t mode);
    /// [main] Reads a whole script text (fileName names the log lines).
    virtual void parseGuiScript(const char* text, int32_t length, bool editable, const char* fileName = nullptr);
    /// [main] loadGuiScriptFile on resource 9 when it is set.
    void loadInjectScript(int32_t mode, const char* placeholderText) override;
    /// [any] The installation issue of a main script that made no control:
    /// the file and line of the first line refused while it was read (a
    /// file of garbage), or, with none refused, that it makes no controls.
    static std::string unreadableSkinText(const std::string& mainScript,
                                          const std::optional<AM_GuiScriptReader::Refusal>& refusal);
    /// [any] The installation issue of a skin file cut short (the main
    /// script or one it includes, whose last line has no line break, as a
    /// copy or download that stopped leaves it): the file and its last line;
    /// empty for none.
    static std::string cutSkinText(const std::optional<AM_GuiScriptReader::Refusal>& cut);
    /// [main] The editor cannot show its skin: logs the text and shows the
    /// built-in installation pane "MsgPane" under the first top control
    /// (centred in it when it is larger) with the product name, the text
    /// ("unspecified error" without one), "please run the installer again"
    /// and the support line; a pane shown before is replaced.
    void showInstallationIssue(const char* text) override;
    /// [main] The window system's last problem that an installation fixes
    /// (a helper program that cannot run); empty here.
    virtual const std::string& getInstallationProblem() const;
    /// [main] The installation pane's product label "Message3", the editor's
    /// message label (null while no installation pane is shown).
    AM_ViewControl* getInstallationMessageLabel();
    /// [main] The installation issues shown so far, oldest first.
    const std::vector<std::string>& getInstallationIssues() const { return installationIssues; }
    /// [main] The script last read with setsScriptPath, and the one the
    /// skin editor saves to.
    const std::string& getGuiScriptPath() const { return guiScriptPath; }
    std::string getEditedScriptPath() override { return editedScriptPath; }
    /// [main] The control a tracked press went to (its release pending).
    AM_ViewControl* getPressedControl() override { return mouseDownResult ? focusControl : nullptr; }
    /// [main] The editor's GUI-script reader.
    AM_GuiScriptReader& getScriptReader() { return scriptReader; }

    // --- AM_GuiScriptTarget ------------------------------------------------------

    std::string getResourceFolder() override;
    const ControlTypeRecord* findControlType(const char* typeName) override;
    void setCurrentTheme(int32_t kind) override { currentTheme = kind; }
    /// [main] The skin INCLUDE "default" reads: the theme "GFile" names, else
    /// the one "AllViews"/"DefaultSkin" names, else the choice file (kind 0).
    void getDefaultSkin(std::string& file, int32_t& kind) override;
    void setObjectInstance(int32_t next) override { objectInstance = next; }
    void setGuiScriptPath(const std::string& path) override { guiScriptPath = path; }
    void setEditedScriptPath(const std::string& path) override { editedScriptPath = path; }
    void resetModalDepth() override { modalDepth = 0; }

    // --- Process-wide state --------------------------------------------------

    /// [any] The process's one recursive GUI mutex.
    static std::recursive_mutex& getGuiMutex();
    /// [main] View managers constructed and not yet closed.
    static int32_t getOpenViewManagerCount();
    /// [main] The counts and stores of the process now.
    static ProcessCounts getProcessCounts();
    /// [main] The open count of this product's entry (0 without one).
    virtual int32_t getProductOpenCount();
    /// [main] The product's store (null when all 32 places are taken).
    virtual AM_PreferencesView* getPreferencesView();
    /// [main] Finds or makes this product's entry (and its store).
    virtual void findProductEntry();
    /// [main] The author text saved preferences carry (at most 126 bytes).
    const char* getAuthorName() override;
    void setAuthorName(const char* text) override;
    /// [main] The editor's "UI_op" count at construction.
    int32_t getUiOpCount() const { return uiOpCount; }

    // --- Resources (AM_ViewMan_Open.cpp) -----------------------------------

    /// [main] Sets and empties entry index (0 to 9; others are ignored).
    virtual void setResourcePath(int32_t index, const std::string& path);
    virtual void clearResourcePath(int32_t index);
    std::optional<std::string> getResourcePath(int32_t index) override;
    /// [main] The file of entry index opened for reading ("rb") or, with
    /// forWriting, replaced ("wb+"); null when the entry is empty or the file
    /// does not open. Reading takes only regular files. The caller closes it.
    virtual std::FILE* openResourceFile(int32_t index, bool forWriting);
    /// [main] Joins folder and name; a missing folder is made (mode 0755);
    /// entry index is the joined path, or empty when it is no folder.
    virtual void setResourceFolder(const std::string& folder, const std::string& name, int32_t index);
    /// [main] Entry index becomes resource 3 joined with name, unless entry
    /// index is already set or resource 3 is not.
    virtual void registerResourceFile(int32_t index, const std::string& name);

    // --- Scale -----------------------------------------------------------------

    void setScale(float scale) override;
    float getScale() override { return guiScale; }
    float getInverseScale() override { return inverseScale; }
    /// [main] The drawing context of the window (none in the base).
    AM_Context* getDrawContext() override;
    /// [main] The layout clients idle calls, in the order they were added; a
    /// client removed during the walk is not called after its removal.
    void addLayoutClient(AM_LayoutClient* client) override;
    void removeLayoutClient(AM_LayoutClient* client) override;
    const std::vector<AM_LayoutClient*>& getLayoutClients() const { return layoutClients; }
    /// [main] The editor rectangle openGUI computed (x, y, w, h in pixels).
    const float* getEditorRect() const { return editorRect; }

    // --- Preferences (AM_ViewMan_Prefs.cpp) ----------------------------------

    /// [main] Reads the product's preferences file into the product's store.
    virtual void loadPreferences();
    void setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                       bool save) override;
    /// [main] setPreference without telling the listeners.
    void setPreferenceQuietly(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                              bool save) override;
    /// [main] The product's store (getPreferencesView).
    AM_PreferencesView* getPreferencesStore() override { return getPreferencesView(); }
    /// [main] Gives an existing entry the choices (kind 2); a missing entry
    /// is left alone.
    virtual void setPreferenceChoices(const char* group, const char* name, int32_t id,
                                      std::span<const FixedString32> choices);
    const char* findPreference(const char* group, const char* name, int32_t id) override;
    /// [main] The store and its revision; revision 0 while preferences load
    /// on this thread (a read then leaves an entry marked as only read).
    PreferenceStamp getPreferenceStamp() override;
    void addPreferenceListener(const char* group, const char* name, int32_t id,
                               AM_View_IPreferenceListener* listener) override;
    void removePreferenceListener(const char* group, const char* name, int32_t id,
                                  AM_View_IPreferenceListener* listener) override;
    bool getKeyControl() override;
    /// [main] "KeyControl" of "AllViews" becomes "YES" or "NO" (saved).
    virtual void setKeyControl(bool on);
    /// [main] Stores the index's gamma name and applies the gamma to the graphics.
    void setGammaIndex(int32_t index) override;

    // AM_IPreferencesStorage: the preferences reader and skins store here.
    /// [main] setPreference with the product's names, listeners told;
    /// a group, name or value over 31 bytes is ignored (logged).
    void storePreference(const char* group, const char* name, const char* value, int32_t id, int32_t storageClass,
                         bool save) override;
    const char* getPreferenceValue(const char* group, const char* name, int32_t id) override;
    void setAuthor(const char* text) override;

    // --- Themes --------------------------------------------------------------

    /// [main] Appends a theme unless one of an equal file (as paths) exists.
    void addTheme(const char* file, const char* name, int32_t kind, bool hasEditorSetup) override;
    /// [main] The theme record, or null for an index out of range.
    const AM_ThemeRecord* getTheme(int32_t index) override;
    /// [main] The first theme of exactly that name, or null.
    virtual const AM_ThemeRecord* findThemeByName(const char* name);
    bool findThemeByName(const char* name, std::string& file, int32_t& kind) override;
    int32_t getThemeCount() const { return static_cast<int32_t>(themes.size()); }
    int32_t getCurrentTheme() override { return currentTheme; }
    /// [main] The theme idle applies next (-1: none). The control tree gives
    /// back its preference bindings at once (the skin that replaces it binds
    /// its own; applyTheme binds the controls it keeps again).
    void requestTheme(int32_t index) override;
    int32_t getPendingTheme() const { return pendingTheme; }

    // --- Objects ---------------------------------------------------------------

    int32_t nextObjectInstance() override;
    AM_GuiObject* findColourObject(const char* name) override;
    void guiObjectRenamed(const AM_GuiObject* object) override;
    void addGraphic(AM_Graphic* graphic) override;
    AM_Graphic* getFirstGraphic() override { return firstGraphic; }
    AM_Graphic* findGraphic(const char* name) override;
    AM_Graphic* findGraphicInTheme(const char* name, int32_t skinIndex) override;
    void setLedValue(float level) override;
    /// [main] The composite view's copied graphic (not owned); a graphic
    /// that announces that it goes (message 38) stops being it, and the
    /// closing of the editor forgets it before the graphics go.
    AM_Graphic* getCopiedGraphic() override { return copiedGraphic; }
    void setCopiedGraphic(AM_Graphic* graphic) override { copiedGraphic = graphic; }
    /// [main] Registers the colour and appends it to the colour chain (owned).
    void addColour(AM_Colour* colour) override;
    void addColourElement(AM_Colour* gradient, AM_Colour* element) override;
    void setNameIndexing(bool reading) override;

    AM_View_Interface* getViewInterface() override { return viewInterface; }
    void addTopControl(AM_ViewControl* control, AM_ViewControl* parent) override;
    AM_ViewControl* getFirstTopControl() override { return firstTopControl; }
    AM_ViewControl* createControl(const char* typeName, const float* rect) override;
    AM_Colour* findColour(const char* name) override;
    AM_Object* findSharedObject(const char* name) override;
    /// [main] The view manager itself: the formatters read the fine flag of
    /// the control under the mouse and the records of reference parameters.
    const AM_ValueToStringOwner* getFormatterOwner() override { return this; }
    /// [main] The control the mouse handling holds (the one pressed last)
    /// with the modifiers of that press (bit 0, Shift: fine adjustment);
    /// false while there is none.
    bool getCurrentControlChangeFlags(uint32_t& flags) const override;
    /// [main] The bridge's record of that catalogue index, or null.
    const ParamDef* getParameterRecord(int32_t index) const override;
    /// [main] The bridge's short name of that module, or null.
    const char* getModuleShortName(int32_t moduleId) const override;
    bool isEditorEnabled() override { return editorEnabled; }
    bool isRecordingHistory() override;
    void updateTimerChain() override;
    void updateDisplayChain() override;
    AM_ViewControl* getSelection() override { return selection; }
    void setSelection(AM_ViewControl* head) override { selection = head; }
    /// [main] Whether the first selected control has a next selected one.
    virtual bool hasSelectionSuccessor() { return selection && selection->getNextSelected(); }
    /// [main] Selects or deselects a control of the skin (not the root view,
    /// nor a control locked in the editor, 0x20000 or 0x40000), then links
    /// the selection anew from the root view; null deselects everything.
    void selectControl(AM_ViewControl* control, bool on) override;
    void invalidateRect(const float* rect) override;
    bool overlayCovers(const float rect[4]) override;
    AM_ViewControl* getHoverControl() override { return hoverControl; }
    AM_MIDIAssign* getMidiAssignMap() override;
    /// [main] The preferences store's map, made empty when it has none.
    AM_MIDIAssign* obtainMidiAssignMap() override;
    bool isWaitingForMidiLearn(int32_t parameterIndex) override;
    int32_t findOverlayPane(const AM_ViewControl* pane) override;
    AM_ViewSlot* getViewSlot(int32_t index) override;
    void setViewSlotValue(int32_t index, int32_t value, void* data) override;
    void requestInterfaceRefresh() override { interfaceRefreshRequested = true; }
    bool isInterfaceRefreshRequested() override { return interfaceRefreshRequested; }
    void requestInterfaceNotify(bool force) override;
    void showPane(const char* name) override;
    const char* getCurrentPaneName() const { return currentPaneName; }
    void resetMidiCapture() override;
    /// [main] The control that gets typed keys first (AM_ViewMan_Input.cpp):
    /// an open keyboard move's undo step closes first, the old focus's
    /// typing frame is redrawn away, the new one posts its value (key
    /// control on, run mode) and its bounds readout (skin editor).
    void setFocusControl(AM_ViewControl* control) override;
    AM_ViewControl* getFocusControl() override { return focusControl; }
    /// [main] Opens a text request: the text finishTextInput gets is copied
    /// into buffer (bufferSize bytes with the terminator) and the client gets
    /// message 67 (value: cancelled, data). A request still open is cancelled
    /// first. The window's view manager shows the text field.
    void requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data) override;
    void finishTextInput(bool cancelled, const char* text) override;
    /// [main] Whether a text request is open.
    bool isTextInputOpen() const { return textInputClient != nullptr; }
    bool isTextInputPending() override { return textInputClient != nullptr; }
    /// [main] Drops client's open request (buffer, data) without message 67.
    void forgetTextInput(AM_ViewControl* client) override;
    /// [main] Queues a rectangle (pixels) for the copy to the window; nothing here.
    virtual void queueWindowCopy(const float rect[4]);
    /// [main] The registry's first type record (the skin editor lists them
    /// through next), and the tag of the record whose creator is factory (0: none).
    virtual const ControlTypeRecord* getControlCreators();
    virtual int32_t getCreatorTag(AM_ControlFactory factory);
    /// [main] One control per parameter of engine module `module` in container.
    virtual int32_t createParameterControls(AM_ViewControl* container, int32_t module);
    /// [main] Message 189 with value and data to every object on "ViewHost".
    virtual void relayToAll(int32_t value, void* data);
    /// [main] The window's origin: mouse positions are offset by it minus the
    /// first top control's corner; the drawing context is told the point.
    virtual void setViewOrigin(float x, float y);
    const float* getMouseOffset() const { return mouseOffset; }
    /// [main] Records a press on a parameter port (ring of 10).
    virtual void addRecentParameter(int32_t parameterIndex);
    /// [main] Entry n of the ring: 1 the newest, 10 the oldest; -1 when empty.
    int32_t getRecentParameter(int32_t n) override;

    // --- Undo history and skin-editor switches ----------------------------------

    void addUndoRecord(AM_UndoObject* record) override { undoHistory.addUndoRecord(record); }
    void closeUndoStep() override { undoHistory.closeUndoStep(); }
    /// [main] Deletes every step (createRootView, closeGUI).
    virtual void clearUndoHistory() { undoHistory.clearUndoHistory(); }
    AM_UndoHistory& getUndoHistory() { return undoHistory; }
    bool getConstructionHistory() override { return constructionHistory; }
    void setConstructionHistory(bool on) override { constructionHistory = on; }
    bool getLiveScale() override { return liveScale; }
    /// [main] The skin editor's drags: point moves by the offset of the
    /// root view's grid (AM_RootView::snapToGrid); unchanged when it gives none.
    void snapToGrid(float point[2]) override;
    /// [main] Whether a dirty rectangle waits for the next redraw.
    bool isRedrawPending() override;
    /// [main] redraw(rect): the undo history's redraw before a step.
    void redrawDirtyRects(const float* rect) override;

    // --- Drawing and overlays (AM_ViewMan_Draw.cpp) --------------------------------

    /// Places of the overlay list.
    static constexpr int32_t MAX_OVERLAY_PANES = 128;
    /// [main] Renders the dirty rectangles (null) or rect now, through the
    /// drawing context; nothing without one. idle calls it once per tick.
    virtual void redraw(const float* rect);
    /// [main] redraw with the first top control's bounds.
    void redrawAll() override;
    void addOverlayPane(AM_ViewControl* pane, bool insert, int32_t value) override;
    bool removeOverlayPane(AM_ViewControl* pane) override;
    void changeModalDepth(bool enter) override;
    int32_t getModalDepth() const { return modalDepth; }
    /// [main] The listed pane at place index (null past the list).
    AM_ViewControl* getOverlayPane(int32_t index) const;
    /// [main] Copies the rectangle (null clears it): the redraw leaves the
    /// blocked one untouched and presses on it are ignored; the transient
    /// one is only stored.
    virtual void setBlockedRect(const float* rect);
    virtual void setTransientRect(const float* rect);
    const float* getBlockedRect() const { return blockedRect; }
    const float* getTransientRect() const { return transientRect; }
    /// [main] Dirty slot index (0 to 7), for tests and diagnostics.
    const float* getDirtyRect(int32_t index) const { return dirtyRects[index & 7]; }
    /// [main] Whether controls are in edit mode (the skin editor is on).
    virtual bool isEditMode() { return editingActive; }
    virtual void setEditMode(bool on);
    bool isEditing() override { return editingActive; }
    void setEditing(bool on) override { setEditMode(on); }
    void setLiveScale(bool on) override { liveScale = on; }
    /// [main] The cloning mode of the root view's menu (0 to 17), and the
    /// switch the edit-mode clone press holds while it clones.
    int32_t getCloneMode() override { return cloneMode; }
    void setCloneMode(int32_t mode) override { cloneMode = mode < 0 || mode > 17 ? 0 : mode; }
    bool getCloneKeepsParameters() override { return cloneKeepsParameters; }
    bool getFirstClick() override { return firstClick; }
    void setFirstClick(bool on) override { firstClick = on; }
    int32_t getControlTypeCount() override;
    const ControlTypeRecord* getControlTypeRecord(int32_t index) override;
    void createControlsForModule(AM_ViewControl* container, int32_t module) override
    {
        createParameterControls(container, module);
    }

    // --- Idle (AM_ViewMan_Idle.cpp) ----------------------------------------------------

    /// [main] The window system's periodic call: under the GUI mutex, engine
    /// messages, a preset step, the job queue, "updCplx", the gesture end,
    /// timer clients and chain, the redraw and the delayed rescale.
    virtual void idle();
    /// [main] Timer clients, called in order by idle; a removal during the
    /// walk takes effect after it.
    void addTimerClient(AM_TimerClient* client) override;
    void removeTimerClient(AM_TimerClient* client) override;
    /// [main] idle's walk of the timer clients (tests drive it): every
    /// client ticked, removals made during the walk applied, receivers
    /// retired during it deleted.
    void tickTimerClients();
    int32_t getTimerClientCount() const { return static_cast<int32_t>(timerClients.size()); }
    /// [main] Queues a modal job; idle shows one at a time.
    virtual void queueJob(std::unique_ptr<AM_ViewJob> job);
    AM_ViewJob* getCurrentJob() const { return currentJob.get(); }
    /// [main] Queues a modal message box (owned from now on); idle starts
    /// it once the boxes before it are done.
    virtual void queueMessageBox(std::unique_ptr<AM_View_BaseModalMessageBox> box);
    /// [main] A box of a built-in layout for a caller below the view manager
    /// (the init-state action); always queued.
    bool queueBuiltinMessageBox(MessageBoxRequest request) override;
    /// [main] The modal boxes' blocker pane: the one in the tree, or a new
    /// one as big as the first top control's first child; null without it.
    AM_ViewControl* createModalBlockerPane();
    /// [main] The jobs waiting behind the current one.
    int32_t getQueuedJobCount() const { return static_cast<int32_t>(jobQueue.size()); }
    /// [main] Preset steps idle takes one per tick (negative: previous).
    void setPendingPresetSteps(int32_t steps) { pendingPresetSteps = steps; }
    int32_t getPendingPresetSteps() const { return pendingPresetSteps; }
    /// [main] Idles until setScale applies the scale again (0: never).
    void setRescaleCountdown(int32_t idles) { rescaleCountdown = idles; }
    void requestTimerChainUpdate() { timerChainDirty = true; }
    /// [main] The preset list has built its list: the image loader may start
    /// at the next idle (when openGUI asked for it).
    void setPresetListReady() { presetListReady = true; }
    /// [main] Other waits for the loader (tests); only while it is not running.
    void setImageLoaderTiming(AM_ImageLoader::Timing timing);
    AM_ImageLoader& getImageLoader() { return *imageLoader; }
    bool isImageLoadRequested() const { return imageLoadRequested; }

    // --- Input (AM_ViewMan_Input.cpp) -------------------------------------------------

    /// The modifier bits the window system delivers are AM_InputModifier's
    /// (AM_View/GuiObject/AM_ViewManBase.h).
    /// Key codes besides printable characters.
    static constexpr int32_t KEY_BACKSPACE = 8;
    static constexpr int32_t KEY_TAB = 9;
    static constexpr int32_t KEY_RETURN = 13;
    static constexpr int32_t KEY_ESCAPE = 27;
    static constexpr int32_t KEY_LEFT = 28;
    static constexpr int32_t KEY_RIGHT = 29;
    static constexpr int32_t KEY_UP = 30;
    static constexpr int32_t KEY_DOWN = 31;
    /// Idle ticks after the last wheel step until its gesture ends.
    static constexpr int32_t GESTURE_END_TICKS = 20;

    /// [main] The window system's events, positions in window pixels. A
    /// press answers whether a control tracks it (its drags and release then
    /// go to the focus control); keyDown answers whether the key was used.
    virtual bool mouseDown(const float position[2], int32_t modifiers);
    virtual void mouseMoved(const float position[2]);
    virtual void mouseUp(const float position[2]);
    virtual void mouseDoubleClick(const float position[2], int32_t modifiers);
    virtual void mouseWheel(const float position[2], int32_t modifiers, float delta);
    virtual void mouseHover(const float position[2]);
    virtual bool keyDown(int32_t key, int32_t modifiers);
    /// [main] Keys while input is disabled: Return and Escape of an open text input.
    virtual bool handleModalKey(int32_t key, int32_t modifiers);
    /// [main] Opens a wheel gesture on control that idle ends after 20 ticks.
    virtual void scheduleGestureEnd(AM_ViewControl* control);
    /// [main] idle's count-down of the open wheel gesture.
    void tickGestureEnd();
    AM_ViewControl* getGestureEndControl() const { return gestureEndControl; }
    /// [main] Opens a wheel gesture on control with no idle end: it ends when
    /// a step arrives with the pointer outside the control.
    void setWheelFocus(AM_ViewControl* control) override;
    /// [main] invalidateRect cuts what it records to rect until null clears it.
    void setInvalidationClip(const float* rect) override;
    void setInputDisabled(bool on) { inputDisabled = on; }
    bool isInputDisabled() const { return inputDisabled; }
    const float* getMouseDownPosition() const { return mouseDownPosition; }
    /// [main] The view position of the last pointer event of any kind.
    void getMousePosition(float out[2]) override
    {
        out[0] = lastPointerPosition[0];
        out[1] = lastPointerPosition[1];
    }
    int32_t getMouseDownCount() const { return mouseDownCount; }
    bool isPaintSelectMode() const { return paintSelectMode; }
    /// [main] A window position in view units (offset, scale, rounded half away from zero).
    void toViewPoint(const float window[2], float view[2]) const;

    // --- Menu table (AM_ViewMan_Menus.cpp) ---------------------------------------

    void openMenu(AM_ViewControl* owner, const float position[2], int32_t tag) override;
    bool isMenuOpen() override { return menuTable.isOpen(); }
    int32_t addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags, void* data,
                        const AM_Graphic* icon = nullptr) override;
    int32_t addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                       const AM_Graphic* icon = nullptr) override;
    void addGraphicsMenu(int32_t parent, int32_t tag) override;
    int32_t popupMenu(AM_Menu::Menu& menu, int32_t tag) override;
    int32_t showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu) override;
    int32_t runMenu(int32_t value, int32_t tag) override;
    bool routeMenuCommand(AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
                          const AM_MenuEntry& entry) override;
    void closeMenu() override;
    /// [main] The window system's answer: routes entry index of the open
    /// table to the menu's owner; an index outside the table, an
    /// unavailable entry or a closed menu routes nothing (false).
    virtual bool chooseMenuEntry(int32_t index);
    /// [main] The owner of the open menu (null: none or a model menu).
    AM_ViewControl* getMenuOwner() const { return menuTable.owner(); }
    /// [main] Entries 1 to the last one added of the open table.
    std::vector<AM_MenuEntry> getMenuEntries() const;

    /// [main] The object host of the editor (null once closed).
    AM_ObjectHost* getViewHost() const { return viewHost; }
    /// [main] The editor's bare audio manager (null once closed).
    AM_AudioMan* getGuiAudioMan() const { return guiAudioMan; }

    // --- Window-system dialogs (AM_Cairo_ViewMan answers them) -----------------------

    /// [main] The save-preset form of preset list listName (fallbackName when
    /// the list has no current preset name): here only listName becomes the
    /// bridge's current module, with value as its user value; the window's
    /// view manager also shows the form and saves what it answers.
    virtual void requestSavePreset(const char* listName, const char* fallbackName, int32_t value);
    /// [main] Keeps the request (lastSavePresetForm), then requestSavePreset
    /// with the proposal's file name without extension as the fallback name.
    void requestSavePresetForm(const char* listName, const std::string& proposedPath, int64_t nameLimit) override;
    struct SavePresetFormRequest {
        std::string listName;
        std::string proposedPath;
        int64_t nameLimit = 0;
    };
    /// The last form asked for (none before the first).
    std::optional<SavePresetFormRequest> lastSavePresetForm;
    /// [main, blocking] What to do about an existing preset file: an
    /// AM_FileExistsChoice (0 cancel, 1 back up, 2 overwrite). 0 here; the
    /// window's view manager asks the user.
    virtual int32_t fileExistsChoice();
    /// [main, blocking] A modal message box (kind 1 info, 2 question, 3
    /// warning, 4 error); the chosen button's text. Empty here.
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, int32_t kind) override;

protected:
    /// [main] Debug builds: the caller runs on the thread that built the view manager.
    void assertMainThread() const;
    /// [main] The window's hook for a graphics folder (resource 4); nothing here.
    virtual void loadGraphicsFolder(const std::string& folder);
    /// [main] Everything closeGUI does after isClosing is set.
    void completeClosing();
    /// [main] Frees the overlay list and its shadow (createRootView, closeGUI).
    void freeOverlayPanes();
    /// [main] Draws one rectangle of a redraw (explicit: given to redraw).
    void drawDirtyRect(AM_Context& context, const float rect[4], bool explicitRect);
    /// [main] The tree and, when overlays apply, the panes into one part of
    /// a rectangle around the blocked area.
    void drawAroundBlocked(AM_Context& context, const float part[4], const float whole[4], bool explicitRect);
    void runJobs();
    /// [main] onIdle of every layout client, in list order (idle, before the redraw).
    void runLayoutClients();
    void refreshUpdCplx();
    AM_ViewControl* controlAt(const float view[2]);
    bool isBlockedPoint(const float view[2]) const;
    void endGestureNow();
    void rebuildSelection();
    void selectOnly(AM_ViewControl* control);
    bool routeKey(int32_t key, int32_t modifiers);
    bool editorKey(int32_t key, int32_t modifiers);
    void walkFocus(int32_t key);
    /// [main] An arrow key over control: its port 0 one step up (direction 1) or down (-1).
    void stepByKey(AM_ViewControl* control, float direction);
    virtual bool acceptsKeyFocus(AM_ViewControl* control);
    /// [main] Whether the overlay panes are consulted and drawn now.
    bool overlaysApply() const { return overlayPanes && modalDepth == 0; }

    AM_View_Interface* viewInterface = nullptr;
    void* editorOwner = nullptr;
    AM_ObjectHost* viewHost = nullptr;
    AM_AudioMan* guiAudioMan = nullptr;
    PluginIdentity productInfo;

    AM_ViewControl* firstTopControl = nullptr;
    AM_ViewControl* editRootControl = nullptr;
    AM_ViewControl* rootView = nullptr;
    AM_Graphic* firstGraphic = nullptr;
    AM_Graphic* lastGraphic = nullptr;
    AM_Graphic* copiedGraphic = nullptr;
    AM_Colour* firstColour = nullptr;
    // The last colour addColour appended (the list's end while it has no next).
    AM_Colour* lastColour = nullptr;
    AM_ViewManNameIndex nameIndex;
    AM_ViewControl* focusControl = nullptr;
    AM_ViewControl* hoverControl = nullptr;
    AM_ViewControl* selection = nullptr;
    AM_ViewControl* timerChain = nullptr;
    AM_ViewControl* displayChain = nullptr;
    char currentPaneName[32] = {};
    int32_t recentParameters[10] = {};
    int32_t recentParameterCount = 0;

    std::string resourcePaths[AM_ViewResource::COUNT];
    std::string guiScriptPath;
    std::string editedScriptPath;
    std::vector<AM_ThemeRecord> themes;
    int32_t currentTheme = 0;
    /// The list index of the theme applied last (-1: the main script).
    int32_t appliedTheme = -1;
    int32_t pendingTheme = -1;

    float mouseOffset[2] = {};
    float guiScale = 1.0f;
    float inverseScale = 1.0f;
    float editorRect[4] = {};
    float dirtyRects[8][4] = {};
    bool hasDirtyRect = false;
    int32_t dirtyRectCursor = 0;
    int32_t modalDepth = 0;
    std::unique_ptr<AM_ViewControl*[]> overlayPanes;
    std::unique_ptr<AM_ViewControl*[]> overlayPaneShadow;
    float blockedRect[4] = {};
    bool inputDisabled = false;
    bool idleBusy = false;
    bool timerChainDirty = false;
    bool timerClientsWalking = false;
    std::vector<AM_LayoutClient*> layoutClients;
    int32_t pendingPresetSteps = 0;
    int32_t rescaleCountdown = 5;
    std::vector<AM_TimerClient*> timerClients;
    std::vector<AM_TimerClient*> timerClientsToRemove;
    std::deque<std::unique_ptr<AM_ViewJob>> jobQueue;
    std::unique_ptr<AM_ViewJob> currentJob;
    bool presetListReady = false;
    std::unique_ptr<AM_ImageLoader> imageLoader = std::make_unique<AM_ImageLoader>();
    bool inputSuspended = false;
    bool inMouseEvent = false;
    int32_t mouseModifiers = 0;
    float mouseDownPosition[2] = {};
    bool mouseDownResult = false;
    int32_t mouseDownCount = 0;
    AM_ViewControl* gestureEndControl = nullptr;
    bool hasInvalidationClip = false;
    float invalidationClip[4] = {};
    int32_t gestureEndTicks = 0;
    float lastHoverPosition[2] = {-1.0f, -1.0f};
    /// Set by every pointer event that reaches the view manager (getMousePosition).
    float lastPointerPosition[2] = {};
    void rememberPointer(const float view[2])
    {
        lastPointerPosition[0] = view[0];
        lastPointerPosition[1] = view[1];
    }
    AM_ViewControl* navigationAnchor = nullptr;
    int32_t navigationDirection = 0;
    bool editCommitPending = false;
    bool paintSelectMode = false;
    bool selectionDragActive = false;
    bool selectionDragSelects = false;
    char renameBuffer[32] = {};
    AM_ViewControl* renameTarget = nullptr;
    float transientRect[4] = {};

    bool isClosing = false;
    bool interfaceRefreshRequested = false;
    bool interfaceNotifyPending = true;
    bool interfaceNotifyValue = false;
    int32_t updCplxParameter = 0;
    int32_t uiOpCount = 0;
    bool imageLoadRequested = false;
    bool imageLoadOnOpen = true;

    bool editorEnabled = false;
    bool editingActive = false;
    bool constructionHistory = false;
    bool liveScale = false;
    int32_t cloneMode = 0;
    bool cloneKeepsParameters = false;
    bool firstClick = true;
    int32_t midiLearnValues[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t midiLearnCount = 0;
    int32_t objectInstance = 0;
    AM_ViewSlot viewSlots[2];
    AM_ViewControl* textInputClient = nullptr;
    char* textInputBuffer = nullptr;
    int32_t textInputSize = 0;
    void* textInputData = nullptr;
    AM_UndoHistory undoHistory{*this};
    AM_GuiScriptReader scriptReader{*this, *this};
    std::vector<std::string> installationIssues;

private:
    // Steps of openGUI, in its order.
    void applyStoredGamma();
    void chooseOpeningScale();
    void createEditRoot(const float rect[4]);
    void openSkinEditorPanes();
    void loadMainScript(float rect[4]);
    void fitEditorToMainPane(AM_ViewControl* mainPane, float rect[4]);
    void announceOpened();
    // Steps of completeClosing.
    void releaseProductOpen();
    void deleteTreeAndResources();
    // Steps of executeCommand, one per family of commands.
    ModulePresetList* findCommandPresetList(const char* name);
    void stepPreset(int32_t code, const char* text);
    void alignSelection(int32_t code);
    void transformSelection();
    void repeatSelection();
    void answerBox(int32_t code);
    void togglePresetView(int32_t code);
    void broadcastPresetListCommand(int32_t code);
    // Steps of mouseDown: a press on an editable control; a value ends the
    // press with that answer, none lets the control take it.
    std::optional<bool> pressInSkinEditor(AM_ViewControl*& focus, int32_t modifiers);
    void focusSelectedGroup(AM_ViewControl*& focus);
    // Steps of drawDirtyRect.
    void drawBandsAroundBlocked(AM_Context& context, const float rect[4], bool explicitRect);
    void snapToDevicePixels(const float rect[4], float snapped[4]);
    void drawOverlaysInto(AM_Context& context, const float snapped[4], bool explicitRect);

    AM_ViewMenuTable menuTable;

    std::thread::id mainThread;
    bool counted = false;   // this view manager is in the process-wide count
    bool opened = false;    // openGUI ran
    bool productOpen = false; // openGUI raised the product's open count
    bool closed = false;    // the closing is complete
    bool registrarTaken = false;

    // --- Hover, pointer query, text requests and the skin editor's panes
    // (AM_ViewMan_Input.cpp) ------------------------------------------------
public:
    /// The overlay layer a pane the skin editor shows is raised to.
    static constexpr int32_t EDITOR_PANE_LAYER = 100;
    /// [main] Whether the control under the window position takes the pointer
    /// (false while input is disabled; true over nothing or a control whose
    /// state carries any flag).
    virtual bool queryControlAt(const float position[2], int32_t modifiers);
    /// [main] requestTextInput only when no such request is open: the state
    /// becomes 1 until finishTextInput.
    void requestTextInputOnce(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data) override;
    /// [main] 1 while a requestTextInputOnce request is open, else 0.
    int32_t getTextInputState() const { return textInputState; }
    /// [main] Text requests made and not yet finished.
    int32_t getTextInputRequests() const { return textInputRequests; }
    /// [main] While set, presses, hover and idle do nothing (a theme rebuild).
    void setInputSuspended(bool on) { inputSuspended = on; }
    bool isInputSuspended() const { return inputSuspended; }
    /// [main] The control the skin editor's tree view ("*i*TreeView") shows
    /// the children of: the parent of the control a press last selected.
    AM_ViewControl* getTreeViewTarget() const override { return treeViewTarget; }
    /// [main] The tree view entered a control or went up: it lists that
    /// control's children from now on (null: the edit root's).
    void setTreeViewTarget(AM_ViewControl* control) override { treeViewTarget = control; }
    /// [main] Shows a hidden pane of that name (moved behind its siblings,
    /// layer 100) or hides a shown one; false when there is none.
    virtual bool toggleEditorPane(const char* name);
    /// [main] The menu table's state: the model menu popupMenu took over
    /// (null: none), the index of the last entry and the submenus opened.
    AM_Menu::Menu* getHeldMenu() const { return menuTable.heldMenu(); }
    int32_t getMenuItemCount() const { return menuTable.itemCount(); }
    int32_t getSubMenuCount() const { return menuTable.subMenuCount(); }
    /// [main] The table itself (tests lower its limits).
    AM_ViewMenuTable& getMenuTable() { return menuTable; }

protected:
    /// [main] The window's text field: Return (13) or Escape (27) while a
    /// text request is open; nothing here.
    virtual void textFieldKey(int32_t key);
    /// [main] Before the key "x" shows the transform tools: an "EditMenus"
    /// "*i*CloneMode" control is bound to the cloning mode (0 to 17, the root
    /// view's mode names, caption "Cloning"), so it shows and edits it.
    virtual void tellCloneSettings(AM_ViewControl* cloneModeControl);
    /// [main] A control of that name below the first top control, or null.
    AM_ViewControl* findControlNamed(const char* name) const;
    /// [main] The skin editor's keys C, c, g, i, p, s, t and x: 1 handled, 0
    /// when its pane is missing (unhandled), -1 for any other key.
    int32_t editorPaneKey(int32_t key);
    /// [main] Sets a number parameter once more to its current value through
    /// the bridge (the controls bound to it refresh); data parameters are left.
    void resendParameterValue(int32_t index);

    bool hoverAccepted = false;
    int32_t textInputState = 0;
    int32_t textInputRequests = 0;
    AM_ViewControl* treeViewTarget = nullptr;

    // === Editor commands, undo, engine messages and MIDI learn, clipboard and
    // drops (AM_ViewMan_Commands.cpp, _Undo.cpp, _Messages.cpp, _DragDrop.cpp) ===
public:
    /// A command code: four characters, the first in the most significant byte.
    static constexpr int32_t commandCode(const char (&text)[5])
    {
        return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24)
                                    | (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16)
                                    | (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8)
                                    | static_cast<uint32_t>(static_cast<unsigned char>(text[3])));
    }
    /// One row of the command table; a menu entry carries the row as its data.
    struct EditorCommand {
        int32_t code;
        char name[32];
    };
    static constexpr int32_t EDITOR_COMMAND_COUNT = 24;
    /// The skin editor's 24 commands in menu order, closed by {0, "EOL"}.
    static const EditorCommand editorCommandTable[EDITOR_COMMAND_COUNT + 1];
    /// Preset steps a Control-held "next preset" or "prev preset" queues.
    static constexpr int32_t FAST_PRESET_STEPS = 100;

    /// [main] Adds the 24 rows under parentMenu with menuTag, each carrying
    /// its row; currentCode marks nothing (the buttons show their own).
    void appendCommandMenuItems(int32_t parentMenu, int32_t menuTag, int32_t currentCode) override;
    /// [main] Carries out one command (text may be null); unknown codes and
    /// commands without their precondition do nothing.
    void executeCommand(int32_t code, const char* text) override;
    /// [main] Starts the desktop's opener on an http or https address, or a
    /// folder for openFolder; anything else is refused with one logged line.
    /// Does not wait. True when the opener started.
    virtual bool openLink(const char* address);
    virtual bool openFolder(const char* path);

    /// [main] The undo history's undo and redo, and the buttons' highlights.
    virtual void undo() { undoHistory.undo(); }
    virtual void redo() { undoHistory.redo(); }
    virtual void updateUndoButtons() { undoHistory.updateUndoButtons(); }
    /// [main] A control announced that it goes (message 38): the undo steps
    /// that link to it are dropped.
    virtual void forgetControl(AM_Object* control);
    /// [main] The theme of the script the skin editor edits, or null.
    virtual const AM_ThemeRecord* findThemeOfEditedScript();

    // Engine messages and MIDI learn (AM_ViewMan_Messages.cpp).
    /// Longest clipboard text sent back to a component.
    static constexpr size_t CLIPBOARD_REPLY_CHARACTERS = 959;
    /// Longest component name a clipboard reply is addressed to.
    static constexpr size_t COMPONENT_NAME_CHARACTERS = 31;
    /// Parameters learned at once.
    static constexpr int32_t MIDI_LEARN_SLOTS = 8;
    /// Commands of "PCore" "MidiC".
    static constexpr int32_t MIDI_UNLEARN = 0;
    static constexpr int32_t MIDI_LEARN = 1;
    static constexpr int32_t MIDI_LEARN_ADD = 3;
    static constexpr int32_t MIDI_CLEAR_ALL = 4;
    /// Capacity of the "GFile" text the engine copies.
    static constexpr size_t SKIN_NAME_CAPACITY = 64;

    void handleComponentMessage(const char* message, const char* argument) override;
    /// [main] The MIDI learn commands: each writes {parameter, command} into
    /// "PCore" "MidiC"; nothing at all when the engine has no "MidiC".
    void cancelMidiLearn() override;
    void startMidiLearn(int32_t parameterIndex) override;
    void addMidiLearn(int32_t parameterIndex) override;
    void midiUnlearn(int32_t parameterIndex) override;
    virtual void clearAllMidiAssignments();
    /// [main] The waiting list becomes that one parameter, the engine not told.
    virtual void setMidiCapture(int32_t parameterIndex);
    virtual bool isMidiCaptured(int32_t parameterIndex) { return isWaitingForMidiLearn(parameterIndex); }
    int32_t getMidiCaptureCount() const { return midiLearnCount; }
    const int32_t* getMidiCaptureValues() const { return midiLearnValues; }
    /// [main] Reads the product's MIDI assignment file into the product's map
    /// (made when missing); nothing without a file path.
    void loadMidiAssignments() override;
    /// [main] The save counter of the assignments last loaded (-1: never).
    int64_t getLoadedMidiAssignCounter() const override { return loadedMidiAssignCounter; }

    // The listener side of the view preferences.
    void getPreferenceDefinitions(std::vector<const PreferenceDefinition*>& definitions) override;
    void preferenceChanged(const char* name, const char* value) override;
    bool isPreferenceHandled(const char* name) override;
    /// [main] Takes this view manager off every preference it handles (closeGUI).
    virtual void removeHandledPreferenceListeners();
    /// [main] Reads "PreferencesMenu.txt" into "MainPane" (or the first top
    /// control) unless "preferencesPane" exists, then shows that pane.
    void showPreferencesPane() override;

    // Clipboard and drops (AM_ViewMan_DragDrop.cpp).
    /// [main] The text clipboard of the window: nothing and false here, the
    /// window's view manager keeps it.
    virtual bool setClipboardText(const char* text);
    virtual std::string getClipboardText();
    /// [main] Takes the object out of owned (left null), deletes the one held
    /// before and keeps the new one; answers it.
    template <typename T>
    T* setClipboardObject(std::unique_ptr<T>& owned)
    {
        T* object = owned.get();
        clipboardObject = std::unique_ptr<ClipboardHolder>(new ClipboardBox<T>(std::move(owned)));
        return object;
    }
    virtual void clearClipboardObject() { clipboardObject.reset(); }
    /// [main] The held object when it is a T, else null.
    template <typename T>
    T* getClipboardObject() const
    {
        auto* box = dynamic_cast<ClipboardBox<T>*>(clipboardObject.get());
        return box ? box->object.get() : nullptr;
    }
    /// [main] One item per group of the recognised files (same product, short
    /// module type and type), in the order the groups first appear.
    virtual void makeItemsFromPaths(const std::vector<std::string>& paths, std::vector<AM_Clipboard::Item>& items);
    /// [main] The drag moves: the target under its position (or the archive
    /// receiver) answers, the feedback goes into the drag record; answers
    /// the accepted action.
    virtual int32_t dragOver(AM_DragDrop::DragRecord& drag);
    /// [main] The drag is dropped: the target's result, 0 without one.
    virtual int32_t drop(AM_DragDrop::DragRecord& drag);
    /// [main] The drag ends: targets told, feedback cleared; answers the
    /// drag's element count.
    virtual int32_t dragLeft(AM_DragDrop::DragRecord& drag);
    /// [main] The drag handler's feedback of the last dragOver.
    const AM_DragDrop::Feedback& getDragFeedback() const { return dragFeedback; }
    /// [main] The receiver of a running sound-set installation (owned; null
    /// clears it). While set it takes every drag.
    virtual void setArchiveReceiver(std::unique_ptr<AM_DragDrop::ArchiveReceiver> receiver);
    AM_DragDrop::ArchiveReceiver* getArchiveReceiver() const { return archiveReceiver.get(); }
    /// [main] An archive operation runs, or the preset list "Presets" has no
    /// ready database.
    bool isPresetSystemBusy() override;
    /// [main] Takes `receiver` out of the slot when it is the one held and
    /// deletes it after the timer walk that runs now (at once outside one):
    /// a receiver retires itself from its own tick.
    void retireArchiveReceiver(AM_DragDrop::ArchiveReceiver* receiver);
    /// [main] The preset list of that name through the bridge, or null.
    ModulePresetList* findPresetListNamed(const char* name);
    /// [main] Not busy and no install dialog open.
    bool canInstallSoundset() override;
    /// [main] The file dialog of "Install Soundset..." (AM_ArchiveReceiver.h).
    void installSoundsetWithDialog() override;
    bool isSoundsetDialogOpen() const { return soundsetDialogOpen; }
    void setSoundsetDialogOpen(bool open) { soundsetDialogOpen = open; }
    /// [main] A file selection that does not block: `onAnswer` gets the
    /// helper's answer as it is (nullopt: cancelled) at a later idle. False
    /// (and no call) when none can be shown; the window's view manager shows it.
    virtual bool startFileSelection(const std::string& title, const std::string& folder, const std::string& pattern,
                                    const std::string& filterName,
                                    std::function<void(std::optional<std::string>)> onAnswer);
    /// [main] A message box that does not block: `onAnswer` (may be empty)
    /// gets the chosen button's label at a later idle. False when none can
    /// be shown (logged); the window's view manager shows it.
    virtual bool startMessageBox(const std::string& title, const std::string& text,
                                 const std::vector<std::string>& buttons, int32_t kind,
                                 std::function<void(const std::string&)> onAnswer);
    /// [main] The option list of that name for this product (null name: null).
    const AM_OptionList* lookupOptionList(const char* listName);
    /// [main] Takes every occurrence of object off the idle listeners.
    void removeListener(AM_TimerClient* object);
    /// [main] close: hides the open "GeneralLinkOVL", "PresetBrowserOVL" and
    /// "TagPane" and marks them in state (bytes 0, 1, 2); otherwise shows the
    /// marked ones again and clears their marks.
    void closeOverlayPanes(uint8_t state[3], bool close) override;

protected:
    /// [main] The scan state of the "Presets" list's database (6 ready), or
    /// -1 without a list or a database.
    int32_t getPresetDatabaseState();
    /// [main] Queues the box of an engine message: kind "latency" (the
    /// latency reset), "wavetable" (text: the missing file's name) or
    /// "warning" (text: the message); another kind is logged and dropped.
    virtual void queueComponentMessageBox(const char* kind, const char* text);
    /// [main] "MidiC" of "PCore", or null.
    const ParamDef* findMidiLearnParameter();
    void writeMidiLearnCommand(const ParamDef& record, int32_t parameterIndex, int32_t command);

    struct ClipboardHolder {
        virtual ~ClipboardHolder() = default;
    };
    template <typename T>
    struct ClipboardBox final : ClipboardHolder {
        explicit ClipboardBox(std::unique_ptr<T> held) : object(std::move(held)) {}
        std::unique_ptr<T> object;
    };
    std::unique_ptr<ClipboardHolder> clipboardObject;
    std::unique_ptr<AM_DragDrop::ArchiveReceiver> archiveReceiver;
    // Receivers retired during a timer walk, deleted after it.
    std::vector<std::unique_ptr<AM_DragDrop::ArchiveReceiver>> retiredReceivers;
    // The slot's receiver was told dragEntered for the drag that runs now.
    bool archiveDragEntered = false;
    // The slot's receiver was made for the drag that runs now (no job yet).
    bool archiveReceiverForDrag = false;
    bool soundsetDialogOpen = false;
    // Hands a running archive job to the bridge when the editor closes.
    void handOverArchiveJob();
    AM_DragDrop::Feedback dragFeedback;
    AM_ViewControl* dragTarget = nullptr; // the control a drag is over (not owned)
    int64_t loadedMidiAssignCounter = -1;

    // === GUI-script writer and skins (AM_ViewMan_Writer.cpp, AM_ViewMan_Themes.cpp) ===
    // Saving replaces a script whole: the text is composed in memory, written
    // to a temporary file beside the script, synced and renamed over it, so
    // a failure leaves the old file (and the undo history) as it was. The
    // save target is guiScriptPath, which only the main script and an
    // applied theme set, never an included file. Theme folders are numbered
    // in name order; the scan creates nothing.
public:
    /// The sections of a written script, each under a five-line banner.
    enum class ScriptSection { PREFERENCE_DEFAULTS, COLOURS, GRAPHICS, CONTROLS, TEMPLATE_CONTROLS, PROPERTIES };
    /// [any] The banner of a section: a block comment that reads back as nothing.
    static std::string scriptBanner(ScriptSection section);
    /// [any] Whether a text may stand between the quotes of a script line:
    /// the reader has no escape, so a quote, a tab or a line break may not.
    static bool isScriptValue(const char* text);
    /// [main] The skin editor's "save changes": the whole editor to
    /// guiScriptPath. Nothing without a path; a failure logs one line.
    void writeGuiScript() override;
    /// [main] The text writeGuiScript saves: preference defaults, colours,
    /// graphics (their lines, then their further lines), controls,
    /// properties and "ObjectInstance". False when it could not be composed.
    virtual bool composeGuiScript(std::string& text);
    /// [main] A pane's "save to file": the control's children as a template
    /// beside the GUI script, named after the control; their parent reads
    /// "*placeholder*". An empty file for a control without children. 1 only
    /// when the file was written and closed; 0 for a name that is empty,
    /// holds '/' or "..", or begins with '.', and without a script path.
    int32_t writeControlTemplate(AM_ViewControl* control) override;
    /// [main] The template file of that control name (empty when refused).
    std::string templatePathFor(const char* name) const;

    /// [main] Registers the folders of the user's Themes folder that hold
    /// Scripts/<product>.txt, numbered from 1 in name order (openGUI, before
    /// the main script is read). Creates nothing.
    virtual void scanUserThemes();
    /// [main] The image folder of theme number theme; the window's view
    /// manager loads it, nothing here.
    virtual void setThemeImageFolder(const std::string& folder, int32_t theme);
    /// [main] Rebuilds the editor from theme index (idle, with the last
    /// requested index): controls only, colours and graphics stay. Prints
    /// "done loading '<main script>'". An unknown index changes nothing.
    virtual void applyTheme(int32_t index);
    /// [main] "make default": the skin in use goes into the choice file
    /// ("THEME" for a user theme, "INCLUDE" for an alternative) and, once
    /// written, into "AllViews"/"DefaultSkin". A failure logs one line.
    void saveDefaultSkin() override;
    /// [any] The part of path after its last '/' or '\'.
    static std::string fileNameOfPath(const std::string& path);
    /// [main] "<product>default.txt", the choice file's name in the resource folder.
    std::string choiceFileName() const;

protected:
    /// [main] The choice file's first line (at most 255 characters), empty
    /// without a resource folder or file.
    std::string readChoiceFileLine();
    /// [main] The name "DefaultSkin" starts with when it has no value.
    std::string resolveDefaultSkinName();
    /// [main] Replaces the choice file by line; false (logged) on failure.
    bool writeChoiceFile(const std::string& line);
};
