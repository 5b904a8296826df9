// The plug-in's editor side of the preset lists: the engine for parameters,
// states and loads, the open editor's view manager for messages, dialogs,
// preferences and undo, and the one load of a preset the editor makes.

#include "plugin/editor/AM_PluginPresetSide.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_Logger.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The list of the whole instrument: its patch is the instance's, not a module's.
bool isWholeInstance(const char* listName)
{
    return listName == nullptr || std::strcmp(listName, "Presets") == 0;
}

// Selects a module (by long or short name) for the patch writer and reader
// while it lives ("PCore" "SelMod" set to the module's id, 0 again after),
// so the instance's own state is never left selected.
class ModuleSelection {
public:
    ModuleSelection(AM_AudioMan& audioMan, const char* moduleName) : audio(audioMan)
    {
        AM_AudioObject* module = audio.findModule(moduleName);
        selectIndex = audio.getParameterIndex("PCore", "SelMod");
        if (module != nullptr && module->getId() > 0 && selectIndex >= 0) {
            audio.setParameterValue(selectIndex, false, static_cast<float>(module->getId()));
            selected = true;
        }
    }
    ~ModuleSelection()
    {
        if (selected) {
            audio.setParameterValue(selectIndex, false, 0.0f);
        }
    }
    ModuleSelection(const ModuleSelection&) = delete;
    ModuleSelection& operator=(const ModuleSelection&) = delete;

    bool selected = false;

private:
    AM_AudioMan& audio;
    std::int32_t selectIndex = -1;
};

std::vector<std::uint8_t> patchBytes(AM_AudioMan& audio)
{
    const AM_PatchTextBuffer text = audio.getPatch(false, nullptr);
    if (text.empty()) {
        return {};
    }
    const std::string_view view = text.view();
    return {view.begin(), view.end()};
}

// Reads a patch text into the instance (a preset) or into the list's module
// (a module preset); false when nothing was read or the module is unknown.
bool readPatch(AM_AudioMan& audio, const std::string& text, const char* listName)
{
    if (text.empty()) {
        return false;
    }
    const auto length = static_cast<std::int32_t>(text.size());
    if (isWholeInstance(listName)) {
        return audio.loadPatchFromMemory(text.data(), length, AM_PatchReadPreset);
    }
    const ModuleSelection selection(audio, listName);
    return selection.selected && audio.loadPatchFromMemory(text.data(), length, AM_PatchReadModulePreset);
}

} // namespace

AM_PluginPresetSide::AM_PluginPresetSide(AM_Base_View_Interface& owner, AM_AudioMan& audio)
    : bridge(owner)
    , engine(audio)
{
}

void AM_PluginPresetSide::addTimerClient(AM_TimerClient* client)
{
    leaving.erase(std::remove(leaving.begin(), leaving.end(), client), leaving.end());
    if (client && std::find(clients.begin(), clients.end(), client) == clients.end()) {
        clients.push_back(client);
    }
}

void AM_PluginPresetSide::removeTimerClient(AM_TimerClient* client)
{
    if (walking) {
        leaving.push_back(client);
        return;
    }
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

void AM_PluginPresetSide::tick()
{
    if (walking) {
        return;
    }
    walking = true;
    // By index: a tick may add a client (a list made by a control it told).
    for (size_t i = 0; i < clients.size(); ++i) {
        AM_TimerClient* client = clients[i];
        if (std::find(leaving.begin(), leaving.end(), client) != leaving.end()) {
            continue;
        }
        if (!client->onTimerTick()) {
            leaving.push_back(client);
        }
    }
    walking = false;
    for (AM_TimerClient* gone : leaving) {
        clients.erase(std::remove(clients.begin(), clients.end(), gone), clients.end());
    }
    leaving.clear();
}

void AM_PluginPresetSide::broadcast(std::int32_t type, std::int32_t value, void* data)
{
    // A load whose host notice is still due is told first.
    if (type == kPresetMessageCurrentPresetChanged) {
        bridge.finishPresetLoad();
    }
    AM_ViewManBase* viewMan = bridge.getViewMan();
    if (!viewMan) {
        return;
    }
    if (type == kPresetMessageCurrentPresetChanged) {
        announceCurrentPreset(*viewMan, value, data);
    } else {
        viewMan->broadcast(0, type, value, data);
    }
}

void AM_PluginPresetSide::announceCurrentPreset(AM_ViewManBase& viewMan, std::int32_t value, void* listName)
{
    viewMan.broadcast(0, kPresetMessageCurrentPresetChanged, value, listName);
    if (listName && std::strcmp(static_cast<const char*>(listName), "Presets") == 0) {
        if (ModulePresetList* presets = bridge.findPresetList("Presets")) {
            viewMan.broadcast(0, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>(presets->currentPresetName.c_str()));
        }
    }
}

bool AM_PluginPresetSide::loadPreset(const AM_PresetLoadRequest& request)
{
    AM_ViewManBase* viewMan = bridge.getViewMan();
    // The state before, taken now; the step joins the pending one only once
    // the engine took the preset, so a refused load leaves none behind.
    std::unique_ptr<AM_ViewControl_StateUndo> undo;
    if (viewMan) {
        undo = std::make_unique<AM_ViewControl_StateUndo>(viewMan, "preset", request.list);
    }
    if (!intoEngine(request)) {
        return false;
    }
    if (viewMan) {
        viewMan->addUndoRecord(undo.release());
    }
    if (request.list) {
        request.list->makeCurrent(request);
    }
    if (request.namesFile) {
        sendParameterData(engine.getParameterIndex("PCore", "PFile"), request.fileName);
        sendParameterData(engine.getParameterIndex("PCore", "PFold"), request.folder);
    }
    bridge.sendMessage("AudioMan", request.engineMessage.c_str(), request.engineArgument.c_str());
    bridge.finishPresetLoad();

    if (viewMan = bridge.getViewMan(); viewMan && request.list) {
        announceCurrentPreset(*viewMan, 0, const_cast<char*>(request.list->longName.c_str()));
        if (request.restore) {
            viewMan->broadcast(0, kPresetMessageFolderSelected, 0, const_cast<char*>(request.list->shortName.c_str()));
        }
    }
    return true;
}

bool AM_PluginPresetSide::intoEngine(const AM_PresetLoadRequest& request)
{
    if (request.tuning) {
        // A tuning file changes one text, not the patch: no host notice.
        if (request.tuningParameter >= 0) {
            sendParameterData(request.tuningParameter, request.name);
        }
        return true;
    }
    bridge.presetLoadStarts();
    const bool loaded = readPatch(engine, request.patch, request.listName.c_str());
    bridge.presetLoaded(loaded);
    return loaded;
}

std::string AM_PluginPresetSide::showMessageBox(const std::string& title, const std::string& text,
                                                const std::vector<std::string>& buttons, std::int32_t kind)
{
    if (AM_ViewManBase* viewMan = bridge.getViewMan()) {
        return viewMan->showMessageBox(title, text, buttons, kind);
    }
    logMessage("%s: %s", title.c_str(), text.c_str());
    return {};
}

std::int32_t AM_PluginPresetSide::fileExistsChoice()
{
    // Without a window to ask in, nothing is overwritten.
    auto* viewMan = dynamic_cast<AM_ViewMan*>(bridge.getViewMan());
    return viewMan ? viewMan->fileExistsChoice() : 0;
}

std::int32_t AM_PluginPresetSide::findParameterIndex(const char* module, const char* name)
{
    return engine.getParameterIndex(module, name);
}

bool AM_PluginPresetSide::sendParameterData(std::int32_t index, std::string_view text)
{
    // Cut at a UTF-8 boundary to the parameter's capacity (its maximum) less the terminating zero.
    const ParamDef* record = engine.getParameterRecord(index, false);
    if (record == nullptr || record->maximum < 1.0f) {
        return false;
    }
    const auto capacity = static_cast<std::size_t>(record->maximum);
    const std::string value(cutAtCodePoint(text.substr(0, text.find('\0')), capacity - 1));
    return engine.setParameterData(index, value.c_str(), static_cast<std::int32_t>(value.size() + 1));
}

void AM_PluginPresetSide::sendMessage(const char* targets, const char* message, const char* argument)
{
    bridge.sendMessage(targets, message, argument);
}

std::vector<std::uint8_t> AM_PluginPresetSide::getStateInfo(const char* listName)
{
    if (isWholeInstance(listName)) {
        return patchBytes(engine);
    }
    const ModuleSelection selection(engine, listName);
    return selection.selected ? patchBytes(engine) : std::vector<std::uint8_t>{};
}

const PluginIdentity* AM_PluginPresetSide::getPluginIdentity()
{
    return engine.getPluginIdentity();
}

std::string AM_PluginPresetSide::getPreference(const char* group, const char* name)
{
    AM_ViewManBase* viewMan = bridge.getViewMan();
    const char* value = viewMan && group && name ? viewMan->findPreference(group, name, 0) : nullptr;
    return value ? std::string(value) : std::string();
}

void AM_PluginPresetSide::setPreference(const char* group, const char* name, const char* value)
{
    if (AM_ViewManBase* viewMan = bridge.getViewMan(); viewMan && group && name) {
        viewMan->setPreference(group, name, value ? value : "", 0, 0, true);
    }
}
