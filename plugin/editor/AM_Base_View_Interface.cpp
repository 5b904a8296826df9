// The shared editor bridge: engine values for the controls, the editor's
// edits into the engine and, for automatable parameters, to the host in
// balanced gestures.

#include "plugin/editor/AM_Base_View_Interface.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_FixedString.h"
#include "plugin/editor/AM_PluginNksConversion.h"
#include "plugin/editor/AM_PluginPresetSide.h"
#include "presets/AM_PresetManagerImpl.h"
#include "presets/ModulePresetList.h"
#include "platform/AM_SpecialFolders.h"
#include "product/AM_PluginAdapterCore.h"
#include "product/Drumkrake_AudioMan.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The folder variant of the factory presets (0 is the user's).
constexpr int32_t kFactoryPresetVariant = 1;
// Room for the engine's preset name and folder texts.
constexpr size_t kPresetNameBytes = 256;
constexpr size_t kPresetFolderBytes = 1024;

// A MIDI program's preset name without the "<bank>:<program> " the
// program list puts in front of its file name.
std::string withoutProgramNumber(const char* name)
{
    const std::string text(name);
    size_t at = 0;
    const auto digits = [&] {
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at > start;
    };
    if (digits() && at < text.size() && text[at] == ':' && (++at, digits()) && at + 1 < text.size() &&
        text[at] == ' ') {
        return text.substr(at + 1);
    }
    return text;
}

// The engine's records as the editor shows them: each module under the
// name the hosts show too (its plain name, "Envelope 2"), in the field the
// information display and the modulation table read. The codes, which the
// editor finds modules by, stay.
class ShownModuleNames : public AM_IParameterProvider {
public:
    explicit ShownModuleNames(AM_AudioMan& engine)
        : engine(engine)
    {
        for (int32_t m = 0; m < engine.getNumModules(); ++m) {
            if (const AM_ModuleDirectoryEntry* entry = engine.getModuleEntry(m)) {
                AM_ModuleDirectoryEntry shown = *entry;
                if (const char* name = engine.getModuleName(entry->id)) {
                    std::snprintf(shown.longName, sizeof shown.longName, "%s", name);
                }
                modules.push_back(shown);
            }
        }
    }
    const ParamDef* getParameterRecord(std::int32_t index, bool mapped) override
    {
        return engine.getParameterRecord(index, mapped);
    }
    std::int32_t getNumParameters() override { return engine.getNumParameters(); }
    std::int32_t getParameterCount(bool mapped) override { return engine.getParameterCount(mapped); }
    std::int32_t getNumModules() override { return static_cast<std::int32_t>(modules.size()); }
    const AM_ModuleDirectoryEntry* getModuleEntry(std::int32_t module) override
    {
        return module >= 0 && static_cast<size_t>(module) < modules.size() ? &modules[static_cast<size_t>(module)]
                                                                           : nullptr;
    }
    const AM_ModuleDirectoryEntry* findModuleEntry(const char* name) override { return engine.findModuleEntry(name); }
    bool hasBypassParameter() override { return engine.hasBypassParameter(); }
    float getParameterValue(std::int32_t index, bool mapped) override { return engine.getParameterValue(index, mapped); }
    void setParameterValue(std::int32_t index, bool mapped, float value) override
    {
        engine.setParameterValue(index, mapped, value);
    }

private:
    AM_AudioMan& engine;
    std::vector<AM_ModuleDirectoryEntry> modules;
};

} // namespace

AM_Base_View_Interface::AM_Base_View_Interface(AM_PluginAdapterCore& adapterCore, AM_EditorHostLink* hostLink)
    : core(adapterCore)
    , host(hostLink)
{
    ShownModuleNames shown(core.engine());
    copyRecordsFrom(shown);
    values.resize(static_cast<size_t>(getNumParameters()));
    presetSide = std::make_unique<AM_PluginPresetSide>(*this, core.engine());
}

AM_Base_View_Interface::~AM_Base_View_Interface()
{
    endOpenGestures();
    // The lists leave their editor side's timer list as they go.
    clearModulePresetLists();
}

void AM_Base_View_Interface::connect(AM_ViewManBase* owner)
{
    AM_View_Interface::connect(owner);
    // The editor's own "init" and preset commands ask the view manager for
    // the preset side; the bridge outlives the view manager, so it stays valid.
    if (owner) {
        owner->setPresetListEditor(presetSide.get());
    }
    if (findPresetList("Presets")) {
        return;
    }
    addModulePresetList("Presets", "Presets", kPresetListAllFormats, 0);
    // The list lists the installed factory presets (the install puts them
    // beside the user's folder, which the list's own tree keeps).
    ModulePresetList* presets = findPresetList("Presets");
    // "Convert to ..." writes NKS files for this instance (the list cannot reach the NKS writer).
    if (presets) {
        presets->nksConverter = AM_PluginNks::makeConverter(core, *presets);
    }
    std::optional<boost::filesystem::path> factory;
    boost::system::error_code error;
    if (presets &&
        getSpecialFolderPathForPlugin(factory, kFolderPresets, kFactoryPresetVariant, core.engine().getPluginIdentity(),
                                      kFolderNoCheck) &&
        factory && boost::filesystem::is_directory(*factory, error)) {
        presets->setCurrentDirectory(*factory);
    }
}

AM_PresetListEditor* AM_Base_View_Interface::presetListEditor()
{
    return presetSide.get();
}

void AM_Base_View_Interface::tickPresetLists()
{
    // A load whose list sent no message 70 ends here.
    finishPresetLoad();
    presetSide->tick();
    // The product's database has no timer list of its own: the editors'
    // tick announces its scan states to the lists and writes its due marks.
    AM_PresetManagerImpl::instance().tickDatabases();
}

void AM_Base_View_Interface::presetLoadStarts()
{
    loadUnderway = true;
}

void AM_Base_View_Interface::presetLoaded(bool loaded)
{
    if (!loaded) {
        // Nothing changed, unless an earlier load of this sequence is still to be told.
        loadUnderway = announcePending;
        return;
    }
    core.drainEditorChanges(nullptr, nullptr);
    announcePending = true;
    refreshAllControls();
    if (peers) {
        peers->peerValuesReplaced();
    }
}

void AM_Base_View_Interface::finishPresetLoad()
{
    loadUnderway = false;
    if (!announcePending) {
        return;
    }
    announcePending = false;
    if (host) {
        host->presetLoaded();
    }
}

void AM_Base_View_Interface::followEnginePreset()
{
    ModulePresetList* presets = findPresetList("Presets");
    AM_ViewManBase* owner = getViewMan();
    if (!presets || !owner) {
        return;
    }
    // The engine's name of what it holds: the preset file of its last load
    // ("initialize" for none), which a host's state carries and a program sets.
    char name[kPresetNameBytes] = {};
    char folder[kPresetFolderBytes] = {};
    AM_AudioMan& engine = core.engine();
    engine.getPresetName(name, static_cast<int32_t>(sizeof name));
    engine.getPresetFolder(folder, static_cast<int32_t>(sizeof folder));
    const std::string shown = withoutProgramNumber(name);
    if (!shown.empty() && presets->currentPresetName != shown) {
        // The file, where it is there, so the selector marks its row.
        std::string path;
        boost::system::error_code error;
        if (folder[0] != '\0') {
            const boost::filesystem::path file = boost::filesystem::path(folder) / (shown + ".z2o");
            if (boost::filesystem::is_regular_file(file, error)) {
                path = file.string();
            }
        }
        presets->setCurrentPreset(path, shown, nullptr, false);
    }
    owner->broadcast(0, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>(presets->currentPresetName.c_str()));
}

AM_AudioMan* AM_Base_View_Interface::getAudioMan()
{
    return &core.engine();
}

int32_t AM_Base_View_Interface::hostIndexOf(int32_t catalogueIndex)
{
    const ParamDef* record = getParameterRecord(catalogueIndex, false);
    if (!record || !(record->flags & AM_ParamFlagPublic) || record->kind() == AM_ParamTypeData) {
        return -1;
    }
    return core.engine().getMappedIndex(catalogueIndex);
}

const void* AM_Base_View_Interface::getParameterValuePointer(int32_t index)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || index < 0 || index >= static_cast<int32_t>(values.size())) {
        return nullptr;
    }
    AM_AudioMan& engine = core.engine();
    if (record->kind() == AM_ParamTypeData) {
        // A text up to its zero, any other block whole.
        return snapshotData(index, engine.getParameterData(index));
    }
    values[static_cast<size_t>(index)] = engine.getParameterValue(index, false);
    return &values[static_cast<size_t>(index)];
}

void* AM_Base_View_Interface::liveDataBlock(int32_t index)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || record->kind() != AM_ParamTypeData || isTextParameter(*record) || record->type == MENU_TYPE_BITS) {
        return nullptr;
    }
    return core.engine().getParameterData(index);
}

void AM_Base_View_Interface::updateParameter(int32_t index, const void* value)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || !value) {
        return;
    }
    AM_AudioMan& engine = core.engine();
    if (record->kind() == AM_ParamTypeData) {
        engine.setParameterData(index, value, 0);
        if (peers) {
            peers->peerValuesReplaced();
        }
    } else {
        const float plain = *static_cast<const float*>(value);
        if (!std::isfinite(plain)) {
            return;
        }
        const float before = engine.getParameterValue(index, false);
        engine.setParameterValue(index, false, plain);
        const float stored = engine.getParameterValue(index, false);
        if (peers) {
            peers->peerValueChanged(index, stored);
        }
        const int32_t hostIndex = hostIndexOf(index);
        // The host hears a value only when it differs from the one it has:
        // a drag inside one step of a choice, a press that changes nothing
        // or a refresh of the shown value tell it nothing.
        if (host && hostIndex >= 0 && !(stored == before)) {
            const auto number = static_cast<uint32_t>(hostIndex);
            if (gestures.count(number) != 0) {
                // The host's gesture begins with its first edit, so that a
                // press without a change leaves no empty gesture behind.
                if (begun.insert(number).second) {
                    host->beginGesture(number);
                }
                host->performEdit(number, stored);
            } else {
                // A value without a drag (a switch, a menu, undo) is a gesture of its own.
                host->beginGesture(number);
                host->performEdit(number, stored);
                host->endGesture(number);
            }
        }
    }
    AM_View_Interface::updateParameter(index, value);
}

void AM_Base_View_Interface::parameterGesture(int32_t index, bool begin)
{
    const int32_t hostIndex = hostIndexOf(index);
    if (hostIndex < 0) {
        return;
    }
    const auto number = static_cast<uint32_t>(hostIndex);
    if (begin) {
        gestures.insert(number);
    } else if (gestures.erase(number) != 0 && begun.erase(number) != 0 && host) {
        host->endGesture(number);
    }
}

void AM_Base_View_Interface::endOpenGestures()
{
    const std::set<uint32_t> open = std::move(begun);
    begun.clear();
    gestures.clear();
    if (host) {
        for (const uint32_t number : open) {
            host->endGesture(number);
        }
    }
}

void AM_Base_View_Interface::formatParameterValue(int32_t index, const void* value, char* out, size_t capacity)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (record && out && capacity > 0 && record->kind() != AM_ParamTypeData) {
        const FixedString32* names = nullptr;
        const int32_t count = core.engine().getParameterValueNames(index, &names, false);
        const void* shown = value ? value : getParameterValuePointer(index);
        if (names && count > 0 && shown) {
            const float number = *static_cast<const float*>(shown);
            const auto entry = static_cast<int64_t>(std::lround(number - record->minimum));
            if (std::isfinite(number) && entry >= 0 && entry < count) {
                std::snprintf(out, capacity, "%s", names[entry].c_str());
                return;
            }
        }
    }
    AM_View_Interface::formatParameterValue(index, value, out, capacity);
}

std::string AM_Base_View_Interface::plainValueName(const char* text)
{
    const char* plain = text ? Drumkrake_AudioMan::plainValueName(text) : nullptr;
    return plain ? plain : AM_View_Interface::plainValueName(text);
}

void AM_Base_View_Interface::resizeEditor(int32_t width, int32_t height)
{
    if (resizer) {
        resizer(width, height);
    } else if (host && width > 0 && height > 0) {
        host->requestResize(width, height);
    }
}

void AM_Base_View_Interface::nativePresetChanged(const char*)
{
    refreshAllControls();
}

bool AM_Base_View_Interface::setStateInfo(const void* data, size_t size, const char*)
{
    // The editor's own state loads (undo and redo of a preset load) change
    // every value as a preset does: the host hears of it the same way.
    if (!data) {
        return false;
    }
    presetLoadStarts();
    const bool loaded = core.loadState(static_cast<const char*>(data), size);
    presetLoaded(loaded);
    finishPresetLoad();
    return loaded;
}

std::unique_ptr<AM_FileArchive::MainThreadSide>
AM_Base_View_Interface::adoptArchiveJob(std::unique_ptr<AM_FileArchive::MainThreadSide> job)
{
    core.adoptArchiveJob(std::move(job));
    return nullptr;
}

std::vector<uint8_t> AM_Base_View_Interface::getPresetChunk()
{
    std::string text;
    if (!core.saveState(text)) {
        return {};
    }
    return {text.begin(), text.end()};
}

void AM_Base_View_Interface::applyEngineChange(int32_t catalogueIndex, float value)
{
    // While the user drags a parameter, the host's copies of earlier edits
    // (a VST3 host hands them back to the processor) must not move it back.
    const int32_t hostIndex = hostIndexOf(catalogueIndex);
    if (hostIndex >= 0 && gestures.count(static_cast<uint32_t>(hostIndex)) != 0) {
        return;
    }
    parameterChanged(catalogueIndex, &value, false);
}
