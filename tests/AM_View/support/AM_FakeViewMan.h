#pragma once
// A stand-in for the view manager in tests of GUI objects, graphics and
// controls: an object host, object numbers, a colour chain, a graphic chain
// with skins, the LED level and the copied graphic; for controls and the
// editor bridge a control-type table, the value formatters, the two
// information records, a preference store, the selection head and the
// switches of the skin editor. It implements AM_ViewManBase as AM_ViewMan
// does and records what the controls and the bridge ask of it; tests reach
// its chains, host and records directly.

#include "AM_View/AM_UndoHistory.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_ViewMenuTable.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AM_View/support/AM_MenuTableProbe.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/ObjectTree/AM_Object.h"
#include "AudioModulesFrame/AM_ValueToString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class AM_GuiObject;
class AM_Graphic;

class AM_FakeViewMan : public AM_ViewManBase {
public:
    /// A host with room for hostCapacity objects (the view manager's has
    /// 10000; a small one makes registrations move the table).
    explicit AM_FakeViewMan(int32_t hostCapacity = 10000);
    /// Deletes the graphic and colour chains, then the host. A test that runs
    /// an image loader stops it first.
    virtual ~AM_FakeViewMan();

    AM_FakeViewMan(const AM_FakeViewMan&) = delete;
    AM_FakeViewMan& operator=(const AM_FakeViewMan&) = delete;

    int32_t nextObjectInstance() override;
    AM_GuiObject* findColourObject(const char* name) override;
    void addGraphic(AM_Graphic* graphic) override;
    AM_Graphic* getFirstGraphic() override;
    AM_Graphic* findGraphic(const char* name) override;
    AM_Graphic* findGraphicInTheme(const char* name, int32_t skinIndex) override;
    void setLedValue(float level) override;
    AM_Graphic* getCopiedGraphic() override;
    void setCopiedGraphic(AM_Graphic* graphic) override;

    AM_View_Interface* getViewInterface() override { return bridge; }
    void addTopControl(AM_ViewControl* control, AM_ViewControl* parent) override;
    AM_ViewControl* getFirstTopControl() override { return firstTopControl; }
    AM_ViewControl* createControl(const char* typeName, const float* rect) override;
    AM_Colour* findColour(const char* name) override;
    AM_Object* findSharedObject(const char* name) override;
    const AM_ValueToStringOwner* getFormatterOwner() override { return nullptr; }
    bool isEditorEnabled() override { return editorEnabled; }
    bool isRecordingHistory() override { return recordingHistory; }
    void updateTimerChain() override { ++timerChainUpdates; }
    void updateDisplayChain() override { ++displayChainUpdates; }
    AM_ViewControl* getSelection() override { return selection; }
    void setSelection(AM_ViewControl* head) override { selection = head; }
    void invalidateRect(const float* rect) override;
    void setInvalidationClip(const float* rect) override
    {
        invalidationClip = rect ? std::vector<float>(rect, rect + 4) : std::vector<float>{};
    }
    bool overlayCovers(const float rect[4]) override;
    int32_t findOverlayPane(const AM_ViewControl* pane) override;
    AM_ViewControl* getHoverControl() override { return hoverControl; }
    AM_MIDIAssign* getMidiAssignMap() override { return midiMap; }
    bool isWaitingForMidiLearn(int32_t parameterIndex) override
    {
        return std::find(midiWaiting.begin(), midiWaiting.end(), parameterIndex) != midiWaiting.end();
    }
    /// Counts the loads; onLoadMidiAssignments (when set) does the loading.
    void loadMidiAssignments() override
    {
        ++midiAssignLoads;
        if (onLoadMidiAssignments) {
            onLoadMidiAssignments();
        }
    }
    int64_t getLoadedMidiAssignCounter() const override { return loadedMidiAssignCounter; }
    int32_t midiAssignLoads = 0;
    int64_t loadedMidiAssignCounter = -1;
    std::function<void()> onLoadMidiAssignments;
    AM_ViewControl* hoverControl = nullptr;
    /// What getMousePosition answers: a test puts the pointer where its
    /// wheel step or menu should act.
    void getMousePosition(float out[2]) override
    {
        out[0] = mousePosition[0];
        out[1] = mousePosition[1];
    }
    float mousePosition[2] = {};
    AM_MIDIAssign* midiMap = nullptr;
    std::vector<int32_t> midiWaiting;
    /// The overlay list, in order.
    std::vector<const AM_ViewControl*> overlays;
    AM_ViewSlot* getViewSlot(int32_t index) override;
    void setViewSlotValue(int32_t index, int32_t value, void* data) override;
    bool getKeyControl() override { return keyControl; }
    void requestInterfaceRefresh() override { ++refreshRequests; }
    bool isInterfaceRefreshRequested() override { return refreshPending; }
    void requestInterfaceNotify(bool force) override { notifyRequests.push_back(force); }
    void showPane(const char* name) override { panes.emplace_back(name ? name : ""); }
    /// Records each command: (code, text or "").
    void executeCommand(int32_t code, const char* text) override { commands.emplace_back(code, text ? text : ""); }
    std::vector<std::pair<int32_t, std::string>> commands;
    const PluginIdentity* getProductRecord() override { return &productRecord; }
    bool isPresetSystemBusy() override { return presetBusy; }
    bool canInstallSoundset() override { return !presetBusy; }
    void installSoundsetWithDialog() override { ++soundsetDialogs; }
    int soundsetDialogs = 0;
    PluginIdentity productRecord;
    const char* getAuthorName() override { return authorName.c_str(); }
    /// Records each box (title, text, buttons) and answers boxAnswer.
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, int32_t kind) override
    {
        (void)kind;
        shownBoxes.push_back({title, text, buttons});
        return boxAnswer;
    }
    /// Built-in boxes are recorded with the others (buttons as their layout
    /// shows them) and answered at once from boxAnswer: the confirm text
    /// confirms, "No" disagrees, anything else aborts.
    bool queueBuiltinMessageBox(MessageBoxRequest request) override
    {
        std::vector<std::string> buttons;
        if (request.style == 1) {
            buttons.push_back("Cancel");
        } else if (request.style == 2) {
            buttons.push_back("Abort");
            buttons.push_back("No");
        }
        buttons.push_back(request.confirmText);
        shownBoxes.push_back({request.title, request.message, buttons});
        if (request.answered) {
            request.answered(boxAnswer == request.confirmText ? MessageBoxButton::CONFIRM
                             : boxAnswer == "No"              ? MessageBoxButton::DISAGREE
                                                              : MessageBoxButton::ABORT);
        }
        return true;
    }
    struct ShownBox {
        std::string title;
        std::string text;
        std::vector<std::string> buttons;
    };
    std::vector<ShownBox> shownBoxes;
    std::string boxAnswer;
    std::string authorName;
    bool presetBusy = false;
    void resetMidiCapture() override { ++midiCaptureResets; }
    void setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                       bool save) override;
    const char* findPreference(const char* group, const char* name, int32_t id) override;
    void addPreferenceListener(const char* group, const char* name, int32_t id,
                               AM_View_IPreferenceListener* listener) override;
    void removePreferenceListener(const char* group, const char* name, int32_t id,
                                  AM_View_IPreferenceListener* listener) override;

    std::optional<std::string> getResourcePath(int32_t index) override;

    // --- Preferences menu and MIDI-learn pane: the store, the quiet sets,
    // scale and gamma calls, and a learn list as the view manager keeps it.
    AM_PreferencesView* getPreferencesStore() override { return store; }
    void setPreferenceQuietly(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                              bool save) override
    {
        quietPreferences.push_back(std::string(group ? group : "") + ":" + (name ? name : "") + ":" +
                                   (value ? value : ""));
        Preference& entry = preferences[PreferenceKey{group ? group : "", name ? name : "", id}];
        entry.value = value ? value : "";
        entry.kind = kind;
        entry.saved = entry.saved || save;
    }
    int32_t getGammaIndex() override { return gammaIndex; }
    void setGammaIndex(int32_t index) override
    {
        gammaIndex = index;
        gammaCalls.push_back(index);
    }
    void addMidiLearn(int32_t parameterIndex) override
    {
        midiLearnAdds.push_back(parameterIndex);
        if (learnList.size() < 8) {
            learnList.push_back(parameterIndex);
        }
    }
    void cancelMidiLearn() override
    {
        ++midiLearnCancels;
        learnList.clear();
    }
    void setWheelFocus(AM_ViewControl* control) override { wheelFocus.push_back(control); }
    /// The store getPreferencesStore answers (not owned; null: none).
    AM_PreferencesView* store = nullptr;
    /// Every setPreference, "group:name:value", in order.
    std::vector<std::string> preferenceSets;
    std::vector<std::string> quietPreferences;
    std::vector<float> scaleCalls;
    std::vector<int32_t> gammaCalls;
    int32_t gammaIndex = 2;
    /// The learn list: startMidiLearn makes it one parameter, addMidiLearn
    /// appends (at most 8), midiUnlearn and cancelMidiLearn empty it.
    std::vector<int32_t> learnList;
    std::vector<int32_t> midiLearnAdds;
    int32_t midiLearnCancels = 0;
    std::vector<AM_ViewControl*> wheelFocus;
    /// Every broadcast: its mask, message and the redrawAll calls made before it.
    struct BroadcastCall {
        uint32_t mask = 0;
        int32_t type = 0;
        int32_t redrawAllsBefore = 0;
    };
    std::vector<BroadcastCall> broadcastCalls;

    // The undo history is the one the view manager owns (AM_UndoHistory).
    void addUndoRecord(AM_UndoObject* record) override { undoHistory.addUndoRecord(record); }
    void closeUndoStep() override
    {
        ++undoStepCloses;
        undoHistory.closeUndoStep();
    }
    bool getConstructionHistory() override { return constructionHistory; }
    void setConstructionHistory(bool on) override { constructionHistory = on; }
    bool getLiveScale() override { return liveScale; }
    /// Snaps to a grid of gridSize units when it is above 0.
    void snapToGrid(float point[2]) override;
    bool isRedrawPending() override { return invalidations > redrawnAt; }
    void redrawDirtyRects(const float*) override
    {
        ++redrawPasses;
        redrawnAt = invalidations;
    }
    AM_UndoHistory undoHistory{*this};
    int32_t undoStepCloses = 0;
    int32_t redrawPasses = 0;
    int32_t redrawnAt = 0;
    bool constructionHistory = false;
    bool liveScale = true;
    float gridSize = 0.0f;
    /// Every rectangle invalidateRect was given (null: the whole editor).
    std::vector<std::vector<float>> dirtyRects;
    /// The invalidation clip in force at each invalidateRect (empty: none),
    /// and the one in force now.
    std::vector<std::vector<float>> dirtyClips;
    std::vector<float> invalidationClip;

    // The menu table (AM_FakeViewManMenus.cpp): the view manager's own
    // table (AM_ViewMenuTable), whose limits a test may lower; runMenu
    // records each showing, and a test chooses an entry as the window
    // system would answer.
    void openMenu(AM_ViewControl* owner, const float position[2], int32_t tag) override;
    bool isMenuOpen() override { return menus.isOpen(); }
    int32_t addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags, void* data,
                        const AM_Graphic* icon = nullptr) override;
    int32_t addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                       const AM_Graphic* icon = nullptr) override;
    int32_t popupMenu(AM_Menu::Menu& menu, int32_t tag) override;
    int32_t showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu) override;
    int32_t runMenu(int32_t value, int32_t tag) override;
    bool routeMenuCommand(AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
                          const AM_MenuEntry& entry) override;
    void closeMenu() override;

    /// Routes entry index of the open table as the window system's answer
    /// would (owner, menu position, the table's tag); false for an index
    /// outside the table or a closed table.
    bool chooseMenuEntry(int32_t index) { return menus.choose(*this, index); }
    /// The first entry (from 1) with that title, or -1.
    int32_t findMenuEntry(const char* title) const { return AM_MenuTableProbe::find(menus.entries(), title); }
    /// Entries 1 to the last one.
    std::vector<AM_MenuEntry> menuTable() const { return menus.entries(); }
    /// Titles of the entries the window system would list for runMenu's
    /// value (alternates only with bit 0x4, their actions only without).
    std::vector<std::string> shownTitles(int32_t value) const
    {
        return AM_MenuTableProbe::shownTitles(menus.entries(), value);
    }
    /// The menu taken over by the last popupMenu, or null.
    AM_Menu::Menu* heldMenu() const { return menus.heldMenu(); }
    /// The table itself: its owner, counts and limits.
    AM_ViewMenuTable& getMenuTable() { return menus; }

    std::map<int32_t, std::string> resourcePaths;
    int32_t menuAnswer = 0;                           // what runMenu answers
    std::vector<std::pair<int32_t, int32_t>> menuRuns; // (value, tag) of each runMenu

    /// A control type createControl knows.
    void registerControlType(const char* typeName, AM_ControlFactory factory, float width, float height);
    /// Deletes the top controls (with their trees) now, before the bridge goes.
    void deleteControls();

    /// One stored preference.
    struct Preference {
        std::string value;
        int32_t kind = 0;
        bool saved = false;
        std::vector<AM_View_IPreferenceListener*> listeners;
    };
    using PreferenceKey = std::tuple<std::string, std::string, int32_t>;

    AM_View_Interface* bridge = nullptr;
    AM_ViewControl* firstTopControl = nullptr;
    AM_ViewControl* selection = nullptr;
    AM_ValueToStringRegistry formatters;
    AM_ViewSlot slots[2];
    std::vector<std::pair<int32_t, int32_t>> slotValues; // (index, value) of each setViewSlotValue
    std::map<PreferenceKey, Preference> preferences;
    std::vector<std::string> panes;
    std::vector<bool> notifyRequests;
    std::vector<AM_ViewControl*> registered; // every addTopControl, in order
    int32_t invalidations = 0;
    int32_t timerChainUpdates = 0;
    int32_t displayChainUpdates = 0;
    int32_t refreshRequests = 0;
    int32_t midiCaptureResets = 0;
    bool editorEnabled = false;
    bool recordingHistory = false;
    bool keyControl = true;
    bool refreshPending = false;
    bool coveredByOverlay = false;

    /// Registers the colour and appends it to the colour chain (owned).
    void addColour(AM_GuiObject* colour);

    /// Unlinks one graphic of the chain (first and last follow) and deletes
    /// it with its children, which all announce it first (message 38).
    void removeGraphic(AM_Graphic* graphic);
    /// Message 38 from the graphic and every graphic below it.
    void announceGone(AM_Graphic* graphic);

    /// Sends a message to every registered object whose mask meets `mask`
    /// (all for 0), as the view manager's own broadcasts do.
    void broadcast(uint32_t mask, int32_t type, int32_t value, void* data) override;

    // --- Skin editor (cloning, editing switches, script, registry rows,
    // graphics menu, MIDI learn, editor root): recorded for the tests of the
    // editor menus, the script lines, the root view and the edit-menus control.
    int32_t getCloneMode() override { return cloneMode; }
    void setCloneMode(int32_t mode) override { cloneMode = mode; }
    bool getCloneKeepsParameters() override { return cloneKeepsParameters; }
    bool isEditing() override { return editing; }
    void setEditing(bool on) override
    {
        editing = on;
        editingChanges.push_back(on);
    }
    void setLiveScale(bool on) override { liveScale = on; }
    bool getFirstClick() override { return firstClick; }
    void setFirstClick(bool on) override { firstClick = on; }
    void writeGuiScript() override { ++guiScriptWrites; }
    void selectControl(AM_ViewControl* control, bool selected) override
    {
        selectCalls.emplace_back(control, selected);
    }
    void createControlsForModule(AM_ViewControl* container, int32_t module) override
    {
        moduleControls.emplace_back(container, module);
    }
    int32_t getControlTypeCount() override { return static_cast<int32_t>(typeRecords.size()); }
    const ControlTypeRecord* getControlTypeRecord(int32_t index) override
    {
        return index >= 0 && index < getControlTypeCount() ? &typeRecords[static_cast<size_t>(index)] : nullptr;
    }
    /// The top-level offered graphics of the chain, each under parent + its
    /// category (1 to 8) or under parent (AM_FakeViewManMenus.cpp).
    void addGraphicsMenu(int32_t parent, int32_t tag) override;
    void startMidiLearn(int32_t parameterIndex) override
    {
        midiLearnCalls.emplace_back(parameterIndex, true);
        learnList.assign(1, parameterIndex);
    }
    void midiUnlearn(int32_t parameterIndex) override
    {
        midiLearnCalls.emplace_back(parameterIndex, false);
        learnList.clear();
    }
    AM_ViewControl* getRootView() override { return rootView; }
    /// A registry row (registration order) that createControl also knows.
    void registerControlTypeRecord(const char* typeName, AM_ControlFactory factory, float width, float height,
                                   uint32_t typeFlags)
    {
        registerControlType(typeName, factory, width, height);
        ControlTypeRecord record;
        std::snprintf(record.name, sizeof record.name, "%s", typeName);
        record.defaultWidth = width;
        record.defaultHeight = height;
        record.captionPlacement = typeFlags;
        record.creator = factory;
        typeRecords.push_back(record);
    }
    /// The text input: the request is recorded; finishTextInput types text
    /// as the dialog would (at most bufferSize - 1 bytes into the buffer)
    /// and sends message 67 to the client.
    void requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data) override
    {
        textInputClient = client;
        textInputSize = bufferSize;
        textInputBuffer = buffer;
        textInputData = data;
        ++textInputRequests;
        textRequests.push_back({client, bufferSize, buffer, data});
    }
    void finishTextInput(bool cancelled, const char* text) override
    {
        AM_ViewControl* client = textInputClient;
        if (!cancelled && text && textInputBuffer && textInputSize > 0) {
            const size_t length = std::min(std::strlen(text), static_cast<size_t>(textInputSize) - 1);
            std::memcpy(textInputBuffer, text, length);
            textInputBuffer[length] = '\0';
        }
        void* data = textInputData;
        textInputClient = nullptr;
        textInputBuffer = nullptr;
        textInputSize = 0;
        textInputData = nullptr;
        if (client) {
            client->handleMessage(nullptr, 67, cancelled ? 1 : 0, data);
        }
    }
    bool isTextInputPending() override { return textInputClient != nullptr; }
    void forgetTextInput(AM_ViewControl* client) override
    {
        if (client && client == textInputClient) {
            textInputClient = nullptr;
            textInputBuffer = nullptr;
            textInputSize = 0;
            textInputData = nullptr;
            ++forgottenTextInputs;
        }
    }
    int32_t forgottenTextInputs = 0;
    AM_ViewControl* textInputClient = nullptr;
    int32_t textInputSize = 0;
    char* textInputBuffer = nullptr;
    void* textInputData = nullptr;
    int32_t textInputRequests = 0;
    int32_t cloneMode = 0;
    bool cloneKeepsParameters = false;
    bool editing = false;
    bool firstClick = true;
    int32_t guiScriptWrites = 0;
    std::vector<bool> editingChanges;
    std::vector<std::pair<AM_ViewControl*, bool>> selectCalls;
    std::vector<std::pair<AM_ViewControl*, int32_t>> moduleControls;
    std::vector<std::pair<int32_t, bool>> midiLearnCalls; // (index, learn)
    std::vector<ControlTypeRecord> typeRecords;
    AM_ViewControl* rootView = nullptr;

    AM_ObjectHost& getHost() { return host; }
    AM_Graphic* getLastGraphic() { return lastGraphic; }
    void setCurrentSkin(int32_t skinIndex) { currentSkin = skinIndex; }
    int32_t getCurrentSkin() const { return currentSkin; }
    /// The number the next nextObjectInstance() returns.
    void setNextInstance(int32_t next) { nextInstance = next; }

    // --- Panes: text input, overlays, scale, off-screen contexts, skins ----
    // (AM_FakeViewManPanes.cpp) Records what panes ask; off-screen contexts
    // come from offscreenFactory (null: none, as the base answers).

    void addOverlayPane(AM_ViewControl* pane, bool insert, int32_t value) override;
    bool removeOverlayPane(AM_ViewControl* pane) override;
    void changeModalDepth(bool enter) override;
    void setScale(float factor) override
    {
        scale = factor;
        scaleCalls.push_back(factor);
    }
    float getScale() override { return scale; }
    AM_Context* createOffscreenContext(const float rect[4]) override;
    const AM_ThemeRecord* getTheme(int32_t index) override;
    void requestTheme(int32_t index) override { requestedThemes.push_back(index); }
    void saveDefaultSkin() override { ++defaultSkinSaves; }
    std::string getEditedScriptPath() override { return editedScriptPath; }
    int32_t writeControlTemplate(AM_ViewControl* control) override;
    void loadInjectScript(int32_t mode, const char* placeholder) override;
    void showPreferencesPane() override { ++preferencesPaneShown; }
    void redrawAll() override { ++redrawAllCalls; }
    AM_ViewControl* getPressedControl() override { return pressedControl; }

    struct TextRequest {
        AM_ViewControl* client = nullptr;
        int32_t bufferSize = 0;
        char* buffer = nullptr;
        void* data = nullptr;
    };
    std::vector<TextRequest> textRequests;
    int32_t modalDepth = 0;
    float scale = 1.0f;
    std::function<AM_Context*(const float rect[4])> offscreenFactory;
    /// Rectangles createOffscreenContext was asked for.
    std::vector<std::vector<float>> offscreenRequests;
    std::vector<AM_ThemeRecord> themes;
    std::vector<int32_t> requestedThemes;
    int32_t defaultSkinSaves = 0;
    std::string editedScriptPath;
    std::vector<std::string> controlTemplates; // names of the controls written
    std::vector<std::pair<int32_t, std::string>> injectedScripts;
    int32_t preferencesPaneShown = 0;
    int32_t redrawAllCalls = 0;
    AM_ViewControl* pressedControl = nullptr;

    // --- Target beams of displays: the recent parameters, the overlay panes
    // a drag hides, and the beam's drop target forgotten with its control.
    int32_t getRecentParameter(int32_t n) override
    {
        return n >= 1 && n <= static_cast<int32_t>(recentParameters.size())
                   ? recentParameters[static_cast<size_t>(n - 1)]
                   : -1;
    }
    /// Hides (close) or shows again the named overlay panes among the
    /// children of the first top control, as the view manager does.
    void closeOverlayPanes(uint8_t state[3], bool close) override;
    void controlDestroyed(AM_ViewControl* control) override
    {
        forgetBeamTarget(control);
        if (control && treeViewTarget == control) {
            treeViewTarget = nullptr;
        }
    }
    /// Newest first (entry 1).
    std::vector<int32_t> recentParameters;

    // The skin editor's colour, node and control-tree tools: the colour goes
    // into the fake's colour chain; the edit root and the tree view's
    // target are what the test sets (the target dropped when that control
    // is destroyed, as the view manager drops it).
    void addColour(AM_Colour* colour) override;
    AM_ViewControl* getEditRootControl() const override { return editRoot; }
    AM_ViewControl* getTreeViewTarget() const override { return treeViewTarget; }
    void setTreeViewTarget(AM_ViewControl* control) override { treeViewTarget = control; }
    AM_ViewControl* editRoot = nullptr;
    AM_ViewControl* treeViewTarget = nullptr;

private:
    AM_ViewMenuTable menus;

    struct ControlType {
        AM_ControlFactory factory;
        float width;
        float height;
    };
    std::map<std::string, ControlType> controlTypes;
    AM_ObjectHost host;
    int32_t nextInstance = 0;
    int32_t currentSkin = 0;
    AM_GuiObject* firstColour = nullptr;
    AM_Graphic* firstGraphic = nullptr;
    AM_Graphic* lastGraphic = nullptr;
    AM_Graphic* copiedGraphic = nullptr;
};
