#pragma once
// Test double of the editor for the preset lists over a real audio manager
// (the product's, or a small instrument with one module "Sel: Selector" with
// the parameters Gain and Mode): the editor's calls recorded in order,
// scripted dialog answers and an in-memory preference store. Its engine
// calls are the audio manager's own for the whole instance; what the
// product's editor side does beyond them (module presets, the cut of a text
// to its parameter, the load's undo step, texts, messages and broadcasts)
// is tested with that side itself (tests/plugin/editor).

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "presets/AM_PresetListEditor.h"
#include "presets/ModulePresetList.h"

#include "AudioModulesFrame/AM_EngineTestKit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AM_PresetListTest {

// The instrument: the parameter manager's core parameters and one module.
class TestInstrument : public AM_AudioMan {
public:
    TestInstrument() : AM_AudioMan(nullptr, 10, 0)
    {
        PluginIdentity* names = getPluginIdentity();
        std::strcpy(names->componentName, "Drumkrake");
        std::strcpy(names->pluginName, "Drumkrake");
    }
    void buildModules() override
    {
        selector = new AM_EngineTest::FakeModule(this, "Sel: Selector", 0, 32);
        selector->addParameter("Gain", AM_ParamTypeReal, 0.0f, 10.0f, 1.0f, AM_ParamFlagPublic);
        selector->addParameter("Mode", AM_ParamTypeInteger, 0.0f, 4.0f, 0.0f, AM_ParamFlagPublic);
        createMainLoopCircuit(selector);
    }

    float value(const char* name) { return getParameterValue(getParameterIndex("Sel", name), false); }
    void setValue(const char* name, float newValue) { setParameterValue(getParameterIndex("Sel", name), false, newValue); }
    // The text of a "PCore" text parameter.
    std::string coreText(const char* name)
    {
        const auto* text = static_cast<const char*>(getParameterData(getParameterIndex("PCore", name)));
        return text != nullptr ? std::string(text) : std::string("<none>");
    }

    AM_EngineTest::FakeModule* selector = nullptr;
};

inline std::unique_ptr<TestInstrument> makeInstrument()
{
    auto instrument = std::make_unique<TestInstrument>();
    instrument->setPluginFormat("CLAP");
    instrument->setHostName("Test Host");
    instrument->createCoreObjects();
    return instrument;
}

inline void tearDown(std::unique_ptr<TestInstrument>& instrument)
{
    if (instrument) {
        instrument->beginShutdown();
        instrument.reset();
    }
}

// The editor: every call is appended to `events` as one short text.
class TestEditor : public AM_PresetListEditor {
public:
    explicit TestEditor(AM_AudioMan& engine) : audio(engine) {}

    void addTimerClient(AM_TimerClient* client) override
    {
        if (std::find(timerClients.begin(), timerClients.end(), client) == timerClients.end())
            timerClients.push_back(client);
    }
    void removeTimerClient(AM_TimerClient* client) override
    {
        timerClients.erase(std::remove(timerClients.begin(), timerClients.end(), client), timerClients.end());
    }
    void broadcast(std::int32_t type, std::int32_t value, void* data) override
    {
        (void)value;
        std::string text = "broadcast " + std::to_string(type);
        if (type == 114 || type == 116 || type == 118)
            text += std::string(" ") + static_cast<const char*>(data);
        events.push_back(text);
    }
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, std::int32_t) override
    {
        messageBoxes.push_back(title + "|" + text);
        messageButtons.push_back(buttons);
        events.push_back("message box " + title);
        if (answers.empty())
            return "OK";
        std::string answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::int32_t fileExistsChoice() override
    {
        events.push_back("file exists");
        return fileExistsAnswer;
    }
    std::int32_t findParameterIndex(const char* module, const char* name) override
    {
        return audio.getParameterIndex(module, name);
    }
    bool sendParameterData(std::int32_t index, std::string_view text) override
    {
        const std::string value(text);
        return audio.setParameterData(index, value.c_str(), static_cast<std::int32_t>(value.size() + 1));
    }
    void sendMessage(const char* targets, const char* message, const char* argument) override
    {
        events.push_back(std::string("message ") + targets + " " + message + " '" + argument + "'");
    }
    std::int32_t getSaveFormat() override { return 1; }
    // The whole instance's patch; a module list gets none.
    std::vector<std::uint8_t> getStateInfo(const char* listName) override
    {
        if (listName != nullptr && std::strcmp(listName, "Presets") != 0)
            return {};
        const AM_PatchTextBuffer text = audio.getPatch(false, nullptr);
        return {text.view().begin(), text.view().end()};
    }
    // Every request is kept; unless refused, the patch goes into the engine,
    // the list makes the preset current and the controls hear message 70
    // (a restore: then 116), as the editor's load promises.
    bool loadPreset(const AM_PresetLoadRequest& request) override
    {
        requests.push_back(request);
        events.push_back("load " + (request.tuning ? std::string("tuning ") : std::string()) + request.name);
        if (refuseLoads)
            return false;
        if (!request.tuning &&
            !audio.loadPatchFromMemory(request.patch.data(), static_cast<std::int32_t>(request.patch.size()),
                                       AM_PatchReadPreset))
            return false;
        ++loadsTaken;
        if (request.list == nullptr)
            return true;
        request.list->makeCurrent(request);
        broadcast(kPresetMessageCurrentPresetChanged, 0, const_cast<char*>(request.list->longName.c_str()));
        if (request.restore)
            broadcast(kPresetMessageFolderSelected, 0, const_cast<char*>(request.list->shortName.c_str()));
        return true;
    }
    const PluginIdentity* getPluginIdentity() override { return audio.getPluginIdentity(); }
    std::string getPreference(const char* group, const char* name) override
    {
        const auto found = preferences.find(std::string(group) + ":" + name);
        return found == preferences.end() ? std::string() : found->second;
    }
    void setPreference(const char* group, const char* name, const char* value) override
    {
        preferences[std::string(group) + ":" + name] = value;
    }
    void setPresetListReady() override { ++readyCalls; }

    // The events of a kind (those starting with `prefix`).
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& event : events) {
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event);
        }
        return found;
    }

    AM_AudioMan& audio;
    std::vector<std::string> events;
    std::vector<AM_PresetLoadRequest> requests;           // every load handed over, refused ones too
    std::vector<std::string> messageBoxes;                // "title|text" of each box
    std::vector<std::vector<std::string>> messageButtons; // the buttons of each box
    std::vector<std::string> answers;                     // scripted answers, in order; then "OK"
    std::vector<AM_TimerClient*> timerClients;
    std::map<std::string, std::string> preferences;
    std::int32_t fileExistsAnswer = 2;
    bool refuseLoads = false;
    int loadsTaken = 0; // the loads the engine took
    int readyCalls = 0;
};

} // namespace AM_PresetListTest
