#pragma once
// The fixture of the preset views' tests: a headless editor opened on a
// skin, whose bridge finds a real "Presets" list (the preset lists' editor
// double and small instrument of tests/presets/AM_PresetListTestKit.h, the
// user folder in the test's home), optionally over an in-memory preset
// database whose announced state the test forces (2 to 6). What the list
// broadcasts reaches the editor's controls through the view manager, as in
// the plug-in; a broadcast spy below the top pane hears it all.

#include "AM_View/support/AM_BroadcastSpy.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AM_View/support/AM_TestControls.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetListItem.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The preset lists' editor double whose broadcasts also go to an editor.
class AM_RelayPresetEditor : public AM_PresetListTest::TestEditor {
public:
    using TestEditor::TestEditor;
    void broadcast(std::int32_t type, std::int32_t value, void* data) override
    {
        TestEditor::broadcast(type, value, data);
        if (viewMan) {
            viewMan->broadcast(0, type, value, data);
        }
    }
    AM_ViewManBase* viewMan = nullptr;
};

struct AM_PresetViewFixture {
    /// The list "Presets" (over a database when asked, announced state 6),
    /// then the editor opened on skin (width x height) with the test pane
    /// type "TestPane" known and the spy added below the first top control;
    /// with skinEditor the editor opens with its skin editor available.
    /// beforeOpen (when given) sees the fixture before the editor opens:
    /// engine parameters the skin binds and the database's tag model go there.
    explicit AM_PresetViewFixture(const std::string& skin, bool withDatabase = false, float width = 600.0f,
                                  float height = 500.0f, bool skinEditor = false,
                                  const std::function<void(AM_PresetViewFixture&)>& beforeOpen = {})
    {
        editor.skinEditor = skinEditor;
        boost::filesystem::remove_all(AM_Test::tempHome() + "/.tarvo");
        if (withDatabase) {
            database = std::make_shared<AM_Presets::Database>(":memory:");
        }
        list = std::make_unique<ModulePresetList>(presetEditor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                  database);
        editor.bridge.presetList = list.get();
        editor.writeScript(skin);
        if (beforeOpen) {
            beforeOpen(*this);
        }
        editor.make().registerTestType("TestPane", &AM_TestPane::create, width, height);
        vm = &editor.open(width, height);
        vm->setPresetListEditor(&presetEditor);
        presetEditor.viewMan = vm;
        spy = new AM_BroadcastSpy(vm);
        if (auto* top = dynamic_cast<AM_ViewControl*>(vm->getFirstTopControl())) {
            top->addChildControl(spy, AM_ViewControl::ALL_LAYERS, false);
        }
        if (database) {
            forceState(AM_Presets::ScanState::ready);
        }
    }
    ~AM_PresetViewFixture()
    {
        presetEditor.viewMan = nullptr;
        editor.destroy();
        editor.bridge.presetList = nullptr;
        list.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    AM_PresetViewFixture(const AM_PresetViewFixture&) = delete;
    AM_PresetViewFixture& operator=(const AM_PresetViewFixture&) = delete;

    /// The control of that name below the editor's top control, as Control.
    template <typename Control>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), name));
    }
    /// Announces a database state as the database's scan would (the list
    /// hears it as its delegate and broadcasts 120 to 122).
    void forceState(std::int32_t state)
    {
        if (database) {
            implOf(*database).announceState(state);
        }
    }
    /// Saves the instrument as preset `name` into the list's folder and lists it again.
    bool savePreset(const std::string& name)
    {
        const bool saved = list->savePatch(name, false);
        list->refreshCurrentFolder(false);
        return saved;
    }
    /// `count` entries named "P000", "P001"... in place of the listing, with
    /// the marks given (-1 for the rest); for layouts only (no files).
    void fillEntries(int32_t count, const std::vector<int32_t>& marks = {})
    {
        list->displayedItems.clear();
        for (int32_t i = 0; i < count; ++i) {
            char nameText[16];
            std::snprintf(nameText, sizeof nameText, "P%03d", i);
            const int32_t mark = i < static_cast<int32_t>(marks.size()) ? marks[static_cast<size_t>(i)] : -1;
            list->displayedItems.emplace_back(
                newPresetListEntry(i + 1, nameText, ".z2o", "/nowhere", "/Local", mark), nullptr);
        }
    }
    /// The full path of displayed entry i.
    std::string pathOf(size_t i) const { return makePresetItemPath(list->displayedItems.at(i)); }
    /// The loads the list handed the editor and the engine took.
    size_t loadsTaken() const { return static_cast<size_t>(presetEditor.loadsTaken); }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_RelayPresetEditor presetEditor{*instrument};
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* vm = nullptr;
    AM_BroadcastSpy* spy = nullptr;
};
