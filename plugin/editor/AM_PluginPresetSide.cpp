// The plug-in's editor side of the preset lists: the engine for parameters,
// states and loads, the open editor's view manager for messages, dialogs,
// preferences and undo.

#include "plugin/editor/AM_PluginPresetSide.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "ObjectLibrary/AM_Logger.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "presets/AM_PresetEngineAccess.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The display chain's message with the current preset's name.
constexpr std::int32_t kPresetNameMessage = 63;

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
    // A load whose host notice is still due (the init patch's) is told first.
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
            viewMan.broadcast(0, kPresetNameMessage, 0, const_cast<char*>(presets->currentPresetName.c_str()));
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
    if (request.tuning) {
        // A tuning file changes one text, not the patch: no host notice.
        if (request.tuningParameter >= 0) {
            sendParameterData(request.tuningParameter, request.name);
        }
    } else {
        bridge.presetLoadStarts();
        const bool loaded = !request.patch.empty() &&
                            AM_PresetEngineAccess::loadPatchText(engine, request.patch.data(),
                                                                 static_cast<std::int32_t>(request.patch.size()),
                                                                 request.listName.c_str());
        bridge.presetLoaded(loaded);
        if (!loaded) {
            return false;
        }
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
    bridge.sendMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
    bridge.finishPresetLoad();

    if (viewMan = bridge.getViewMan(); viewMan && request.list) {
        announceCurrentPreset(*viewMan, 0, const_cast<char*>(request.list->longName.c_str()));
        if (request.restore) {
            viewMan->broadcast(0, kPresetMessageFolderSelected, 0, const_cast<char*>(request.list->shortName.c_str()));
        }
    }
    return true;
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
    return AM_PresetEngineAccess::sendParameterData(engine, index, text);
}

void AM_PluginPresetSide::sendMessage(const char* targets, const char* message, const char* argument)
{
    bridge.sendMessage(targets, message, argument);
}

void AM_PluginPresetSide::addStateUndoRecord(const char* text, void* source)
{
    if (AM_ViewManBase* viewMan = bridge.getViewMan()) {
        viewMan->addUndoRecord(new AM_ViewControl_StateUndo(viewMan, text, source));
    }
}

std::vector<std::uint8_t> AM_PluginPresetSide::getStateInfo(const char* listName)
{
    return AM_PresetEngineAccess::getStateInfo(engine, listName);
}

bool AM_PluginPresetSide::loadPatchText(const char* text, std::int32_t length, const char* listName)
{
    if (!text || length <= 0) {
        return false;
    }
    bridge.presetLoadStarts();
    const bool loaded = AM_PresetEngineAccess::loadPatchText(engine, text, length, listName);
    bridge.presetLoaded(loaded);
    return loaded;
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
