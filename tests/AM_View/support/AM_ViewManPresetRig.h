#pragma once
// A headless editor whose bridge finds a real "Presets" list: the preset
// list runs over the preset lists' editor double and a small instrument
// (tests/presets/AM_PresetListTestKit.h), with its user folder in the test's
// home, and optionally over an in-memory preset database whose scan state
// the test sets.

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <string>

struct AM_ViewManPresetRig {
    /// A list "Presets" (with a database when asked) and the editor opened on skin.
    explicit AM_ViewManPresetRig(const std::string& skin, bool withDatabase = false)
    {
        boost::filesystem::remove_all(AM_Test::tempHome() + "/.tarvo");
        if (withDatabase) {
            database = std::make_shared<AM_Presets::Database>(":memory:");
        }
        list = std::make_unique<ModulePresetList>(presetEditor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                  database);
        editor.bridge.presetList = list.get();
        editor.writeScript(skin);
    }
    ~AM_ViewManPresetRig()
    {
        editor.destroy();
        editor.bridge.presetList = nullptr;
        list.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    AM_ViewManPresetRig(const AM_ViewManPresetRig&) = delete;
    AM_ViewManPresetRig& operator=(const AM_ViewManPresetRig&) = delete;

    /// Saves the instrument with Gain at gain as preset name.
    bool savePreset(const std::string& name, float gain)
    {
        instrument->setValue("Gain", gain);
        return list->savePatch(name, false);
    }
    /// The patch loads handed to the editor so far (refused ones too).
    size_t loads() const
    {
        size_t count = 0;
        for (const AM_PresetLoadRequest& request : presetEditor.requests) {
            count += request.tuning ? 0 : 1;
        }
        return count;
    }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_PresetListTest::TestEditor presetEditor{*instrument};
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    AM_HeadlessEditor editor;
};
