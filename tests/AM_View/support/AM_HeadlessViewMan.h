#pragma once
// The view manager without a window, for tests of the editor and for the
// benchmark: a real AM_ViewMan whose drawing context is an off-screen cairo
// surface, which records what it would ask of the window system (runMenu
// requests and the rectangles copied to the window), answers text requests
// from a script of texts, and knows extra control types of the tests besides
// the registry's. AM_HeadlessEditor puts it together with a fake engine, a
// bridge that records the messages sent to the engine, and a resource folder
// of its own inside the test's temporary home.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_MenuTableProbe.h"
#include "AM_View/support/AM_FakeBridge.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AM_Cairo_Context;

class AM_HeadlessViewMan : public AM_ViewMan {
public:
    /// [main] A view manager over bridge; the product is "Drumkrake" of
    /// "tarvo" with the skin editor off (tests switch it on before openGUI).
    explicit AM_HeadlessViewMan(AM_View_Interface* bridge);
    /// [any] The tests' product: "Drumkrake" (component, plug-in and display
    /// name) of the maker "tarvo", for any view manager a test opens.
    static PluginIdentity testProductIdentity();
    ~AM_HeadlessViewMan() override;

    /// The off-screen context (made by openGUI with the editor's size);
    /// null while withholdDrawContext is set, as before a window exists.
    AM_Context* getDrawContext() override;
    bool withholdDrawContext = false;
    AM_Context* createOffscreenContext(const float rect[4]) override;
    /// The skin's PNG files as the cairo view manager loads them.
    void loadGraphicsFolder(const std::string& folder) override;
    void openGUI(float rect[4]) override;

    int32_t runMenu(int32_t value, int32_t tag) override;
    void queueWindowCopy(const float rect[4]) override;
    void requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data) override;
    /// The test's types first, then the registry's.
    AM_ViewControl* createControl(const char* typeName, const float* rect) override;

    /// Records each message box's title and answers boxAnswer, as a user would.
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, int32_t kind) override
    {
        (void)text;
        (void)buttons;
        (void)kind;
        shownBoxes.push_back(title);
        return boxAnswer;
    }
    std::string boxAnswer;
    std::vector<std::string> shownBoxes;

    /// The window's text clipboard, kept here as the cairo view manager keeps it.
    bool setClipboardText(const char* text) override;
    std::string getClipboardText() override { return clipboardText; }
    std::string clipboardText;

    /// A control type only this view manager makes (test controls).
    void registerTestType(const char* typeName, AM_ControlFactory factory, float width, float height);

    /// Texts the next text requests get at once, in order; a request without
    /// one stays open until typeText or cancelText.
    std::deque<std::string> scriptedTexts;
    /// The text each text request offered (its buffer when it was opened).
    std::vector<std::string> offeredTexts;
    void typeText(const char* text) { finishTextInput(false, text); }
    void cancelText() { finishTextInput(true, nullptr); }

    std::vector<std::pair<int32_t, int32_t>> menuRuns; // (value, tag) of each runMenu
    std::vector<std::vector<float>> windowCopies;      // every queueWindowCopy rectangle

private:
    struct TestType {
        AM_ControlFactory factory;
        float width;
        float height;
    };
    std::map<std::string, TestType> testTypes;
    std::unique_ptr<AM_Cairo_Context> context;
};

/// The editor's real menu table under the reading names of the fake view
/// manager's, so that the menu model's tests run on both: a view manager
/// without engine nor window.
class AM_HeadlessMenuTable : public AM_HeadlessViewMan {
public:
    AM_HeadlessMenuTable() : AM_HeadlessViewMan(nullptr) {}

    /// Entries 1 to the last one, the index of the first of that title (-1:
    /// none), the titles the window would list for runMenu's value, the held
    /// model menu.
    std::vector<AM_MenuEntry> menuTable() const { return getMenuEntries(); }
    int32_t findMenuEntry(const char* title) const { return AM_MenuTableProbe::find(getMenuEntries(), title); }
    std::vector<std::string> shownTitles(int32_t value) const
    {
        return AM_MenuTableProbe::shownTitles(getMenuEntries(), value);
    }
    AM_Menu::Menu* heldMenu() const { return getHeldMenu(); }
};

/// A bridge that records what the editor sends to the engine.
class AM_HeadlessBridge : public AM_FakeBridge {
public:
    struct Message {
        std::string targets;
        std::string message;
        std::string argument;
    };
    using AM_FakeBridge::AM_FakeBridge;
    bool sendMessage(const char* targets, const char* message, const char* argument) override;
    /// "PCore" "MidiC" blocks are kept as their two words {parameter, command};
    /// every other update goes to the fake bridge.
    void updateParameter(int32_t index, const void* value) override;
    /// A preset list a test made (over the preset lists' editor double), found by its name.
    ModulePresetList* findPresetList(const char* name) override;
    ModulePresetList* presetList = nullptr;
    std::vector<Message> messages;

    /// With a log: the idle's calls "refresh", "poll", "notify" and
    /// "update <index>" are appended to it as they come (and passed on).
    void refreshAllControls() override;
    void pollMessages() override;
    void updateModuleUsage(bool force) override;
    std::vector<std::string>* idleLog = nullptr;
    std::vector<std::pair<int32_t, int32_t>> midiCommands;
    /// With adoptsArchiveJobs, a sound-set job of a closing editor is kept
    /// here (as the instance's core keeps it); else it is given back.
    std::unique_ptr<AM_FileArchive::MainThreadSide>
    adoptArchiveJob(std::unique_ptr<AM_FileArchive::MainThreadSide> job) override
    {
        if (!adoptsArchiveJobs)
            return job;
        adoptedJobs.push_back(std::move(job));
        return nullptr;
    }
    bool adoptsArchiveJobs = false;
    std::vector<std::unique_ptr<AM_FileArchive::MainThreadSide>> adoptedJobs;
};

/// An engine, its bridge and a headless editor over a resource folder.
struct AM_HeadlessEditor {
    /// An engine with "PCore" "UI_op" (value 4) and "GScale" (value 0).
    AM_HeadlessEditor();
    /// Closes and destroys the view manager before the bridge goes.
    ~AM_HeadlessEditor();

    /// Writes the GUI script "Drumkrake.txt" (and further files, name and
    /// text) into the resource folder.
    void writeScript(const std::string& text);
    void writeFile(const std::string& name, const std::string& text);
    /// Copies every file of a fixture folder below tests/data into the resource folder.
    void copyFixture(const std::string& relativeFolder);
    /// Constructs the view manager (the bridge connects to the engine now).
    AM_HeadlessViewMan& make();
    /// make() unless made, the resource folder set, openGUI on (0, 0, w, h).
    AM_HeadlessViewMan& open(float width = 400.0f, float height = 300.0f);
    void close();
    /// The view manager goes (closeGUI or not, as the test did).
    void destroy();

    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
    std::string resourceFolder;
    float rect[4] = {};
    bool skinEditor = false;
};
