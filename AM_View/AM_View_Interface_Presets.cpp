// The editor bridge's preset lists, the hand-over of a host-chosen preset,
// the state query of one module and the XML patch export.

#include "AM_View/AM_View_Interface.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetManagerImpl.h"
#include "presets/ModulePresetList.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// "PCore" "PFile" holds at most this many characters of a file name.
constexpr size_t kPatchFileNameLimit = 255;

// The preset-name limit of a list from a parameter's maximum (0: none).
int64_t nameLimitOf(float maximum)
{
    if (!(maximum > 0.0f)) {
        return 0;
    }
    return maximum >= 1.0e9f ? int64_t{1000000000} : static_cast<int64_t>(maximum);
}

} // namespace

void AM_View_Interface::addModulePresetList(const char* longName, const char* shortName, int32_t kind, int64_t value)
{
    assert(onMainThread());
    AM_PresetListEditor* editor = presetListEditor();
    if (!editor || !longName) {
        logMessage("preset list '%s' not made: the editor has no preset side", longName ? longName : "");
        return;
    }
    std::unique_ptr<ModulePresetList> list = AM_PresetManagerImpl::instance().getModulePresetList(
        *editor, longName, shortName ? shortName : "", kind, value);
    if (!list) {
        logMessage("preset list '%s' of kind %d not made", longName, kind);
        return;
    }
    presetLists.push_back(list.release());
}

std::string AM_View_Interface::getTuningFolder(const ParamDef& record)
{
    assert(onMainThread());
    if (ModulePresetList* existing = findPresetList("Tuning")) {
        return existing->longName;
    }
    AM_PresetListEditor* editor = presetListEditor();
    if (!editor) {
        return "not applicable";
    }
    std::unique_ptr<ModulePresetList> list = AM_PresetManagerImpl::instance().getModulePresetList(
        *editor, "Tuning", "Tuning", kPresetListTuningFiles, nameLimitOf(record.maximum));
    if (!list) {
        return "not applicable";
    }
    list->setTuningParameter(record.index);
    presetLists.push_back(list.release());
    return presetLists.back()->longName;
}

AM_PresetListEditor* AM_View_Interface::presetListEditor()
{
    return viewMan ? viewMan->getPresetListEditor() : nullptr;
}

ModulePresetList* AM_View_Interface::findPresetList(const char* name)
{
    if (!name || !*name) {
        return nullptr;
    }
    const std::string_view wanted(name);
    for (ModulePresetList* list : presetLists) {
        if (list->longName == wanted) {
            return list;
        }
    }
    return nullptr;
}

void AM_View_Interface::clearModulePresetLists()
{
    // Taken out first: a list's destructor may reach the editor, which may
    // ask the bridge for its lists.
    std::vector<ModulePresetList*> lists;
    lists.swap(presetLists);
    for (ModulePresetList* list : lists) {
        delete list;
    }
}

void AM_View_Interface::setPresetPath()
{
    assert(onMainThread());
    ModulePresetList* presets = findPresetList("Presets");
    if (!presets) {
        return;
    }
    const std::string& current = presets->currentPresetName;
    if (current != "..." && current != "initialize") {
        return;
    }
    const ParamDef* fileRecord = findParameterIndex("PCore", "PFile");
    const auto* live = fileRecord ? static_cast<const char*>(getParameterValuePointer(fileRecord->index)) : nullptr;
    std::string text = live ? std::string(live, strnlen(live, kPatchFileNameLimit)) : std::string();
    if (!text.empty()) {
        text.pop_back();
    }
    if (text.size() > 4) {
        if (const size_t dot = text.rfind('.'); dot != std::string::npos) {
            text.resize(dot);
        }
    }
    // "initialize" is the init patch: there is no preset file to show.
    if (current != "..." || text.empty()) {
        return;
    }
    const size_t separator = text.find_last_of("/\\");
    presets->setPendingPreset(separator == std::string::npos ? text : text.substr(separator), ".z2o");
}

std::vector<uint8_t> AM_View_Interface::getStateInfo(const char* moduleName)
{
    assert(onMainThread());
    const ParamDef* selectRecord = nullptr;
    ModulePresetList* list = findPresetList(moduleName);
    if (list && list->listKind == kPresetListModulePresets) {
        if (const AM_ModuleDirectoryEntry* module = findModuleBySubName(moduleName)) {
            selectRecord = findParameterIndex("PCore", "SelMod");
            if (selectRecord) {
                const auto number = static_cast<float>(module->id);
                logMessage("setting ModuleSelect %f - %s", double(number), moduleName);
                updateParameter(selectRecord->index, &number);
            } else {
                logMessage("findParameter ( PCore, SelMod ) FAILED");
            }
        } else {
            logMessage("getStateInfo: no module '%s'; the whole state is taken", moduleName);
        }
    }
    std::vector<uint8_t> state = readEngineState();
    // The selection goes back even without data: a module left selected
    // would make every later state query a module's.
    if (selectRecord) {
        const float none = 0.0f;
        updateParameter(selectRecord->index, &none);
    }
    return state;
}

std::vector<uint8_t> AM_View_Interface::readEngineState()
{
    AM_AudioMan* audio = getAudioMan();
    if (!audio) {
        return {};
    }
    const AM_PatchTextBuffer text = audio->getPatch(false, nullptr);
    const std::string_view bytes = text.view();
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> AM_View_Interface::exportXmlPatch(AM_IParameterProvider& provider)
{
    // The export's table starts with the module "Trem1", which this product
    // does not have; without it there is nothing to export.
    if (!provider.findModuleEntry("Trem1")) {
        return {};
    }
    logMessage("exportXmlPatch: the XML patch format is not supported by this product");
    return {};
}
