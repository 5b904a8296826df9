#include "AM_View/Controls/Presets/AM_View_InitPluginState.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetListEditor.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"

#include <boost/filesystem/operations.hpp>


namespace {

/// The tree path of the list's selected folder, to select it again after
/// the init patch; empty when none is selected or its directory is gone.
std::string keptFolderPath(ModulePresetList& list)
{
    if (list.currentFolderPath.empty()) {
        return {};
    }
    PresetFolder* folder = list.getSelectedFolder();
    if (!folder) {
        return {};
    }
    if (const auto* fileFolder = dynamic_cast<const PresetFileFolder*>(folder)) {
        boost::system::error_code error;
        if (!boost::filesystem::exists(fileFolder->getDirectory(), error)) {
            return {};
        }
    }
    return list.currentFolderPath;
}

// The list's folder selection and display root as they were before the init
// patch, and its preset selection emptied.
void keepFolders(AM_ViewManBase& viewMan, AM_View_Interface& bridge, ModulePresetList& list,
                 const std::string& selectedFolder, const std::string& displayRoot)
{
    if (!selectedFolder.empty()) {
        // Found again by its path: the patch load may have rebuilt the tree.
        list.setSelectedFolder(selectedFolder == "/" ? list.rootFolder.get()
                                                     : list.rootFolder->findByPath(selectedFolder, false),
                               false);
    }
    list.setFolderParameter(std::string());
    list.setDisplayRootPath(displayRoot);
    if (const ParamDef* shown = bridge.findParameterIndex("PCore", "DFold"); shown && !displayRoot.empty()) {
        bridge.sendParameterData(shown, displayRoot.c_str());
    }
    if (ModulePresetList* again = bridge.findPresetList("Presets")) {
        again->clearSelection();
        if (AM_ViewControl* top = viewMan.getFirstTopControl()) {
            top->broadcast(0, kPresetMessageSelectionChanged, 0, again);
        }
    }
}

} // namespace

std::string AM_InitPluginState::cleanAuthorName(const char* author)
{
    std::string clean;
    for (const char* c = author ? author : ""; *c && clean.size() < AUTHOR_BYTES - 1; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F || byte == '\'') {
            continue;
        }
        // "*/" would end the meta block: the slash after a star is dropped.
        if (byte == '/' && !clean.empty() && clean.back() == '*') {
            continue;
        }
        clean.push_back(static_cast<char>(byte));
    }
    return clean;
}

std::string AM_InitPluginState::patchText(const std::string& author, const std::string& product)
{
    // The audio manager takes a whole-instance text only when it names the
    // product ("#AM=" after the meta block).
    const std::string productLine = product.empty() ? std::string() : "#AM=" + product + "\n";
    const std::string lines = productLine + "#cm=main\nCcOp=100.00\n \n";
    if (author.empty()) {
        return "\n" + lines;
    }
    return "\n/*@meta\nAuthor:\n'" + author + "'\n*/\n" + lines;
}

AM_PresetLoadRequest AM_InitPluginState::request(const std::string& author, const std::string& product)
{
    AM_PresetLoadRequest request;
    request.listName = "Presets";
    // The text goes to the engine with its terminating zero.
    request.patch = patchText(author, product);
    request.patch.push_back('\0');
    request.name = "initialize";
    // No preset file to name: the engine's read of the patch empties "PFile" and "PFold".
    request.engineMessage = "SET_PLUGIN_INIT_STATE";
    request.engineArgument = author;
    return request;
}

bool AM_InitPluginState::run(AM_ViewManBase* viewMan)
{
    AM_View_Interface* bridge = viewMan ? viewMan->getViewInterface() : nullptr;
    AM_PresetListEditor* editor = viewMan ? viewMan->getPresetListEditor() : nullptr;
    ModulePresetList* list = bridge ? bridge->findPresetList("Presets") : nullptr;
    if (!bridge || !editor || !list) {
        logMessage("Init patch not loaded: the editor has no \"Presets\" list");
        return false;
    }
    const std::string displayRoot = list->getDisplayRootPath();
    const std::string selectedFolder = keptFolderPath(*list);
    const PluginIdentity* engineProduct = editor->getPluginIdentity();
    const std::string product = engineProduct ? cleanAuthorName(engineProduct->pluginName) : std::string();
    // The editor's one load: undo step, engine, texts, message, host notice.
    if (!editor->loadPreset(request(cleanAuthorName(viewMan->getAuthorName()), product))) {
        logMessage("Init patch not loaded: the instrument refused it; the current patch stays");
        return false;
    }
    bridge->refreshAllControls();
    if (list->currentPresetName == "...") {
        // A list that showed no preset still shows none, now without a path.
        list->setPendingPreset("...", ".z2o");
    } else {
        // The init patch names no preset: the list and the information
        // display drop the one loaded before (they kept its name).
        list->setCurrentPreset("", "initialize", nullptr, false);
        editor->broadcast(kPresetMessageCurrentPresetChanged, 0, const_cast<char*>(list->longName.c_str()));
    }
    keepFolders(*viewMan, *bridge, *list, selectedFolder, displayRoot);
    viewMan->closeUndoStep();
    return true;
}

void AM_View_InitPlugiStateMessageBox::show()
{
    if (!viewMan) {
        return;
    }
    // The editor's two-button box, shown in turn with the other boxes; the
    // answer comes later, so the handler is a box of its own.
    AM_ViewManBase* owner = viewMan;
    AM_ViewManBase::MessageBoxRequest request;
    request.style = 1;
    request.title = HEADLINE;
    request.message = MESSAGE;
    request.confirmText = CONFIRM;
    request.answered = [owner](AM_ViewManBase::MessageBoxButton button) {
        AM_View_InitPlugiStateMessageBox answer(owner);
        answer.answer(button);
    };
    if (!viewMan->queueBuiltinMessageBox(std::move(request))) {
        logMessage("Init patch: no message box can be shown; nothing loaded");
        closed = true;
    }
}

void AM_View_InitPlugiStateMessageBox::answer(AM_ViewManBase::MessageBoxButton button)
{
    if (button == AM_ViewManBase::MessageBoxButton::CONFIRM) {
        confirm();
    } else if (button == AM_ViewManBase::MessageBoxButton::DISAGREE) {
        disagree();
    } else {
        abort();
    }
}

void AM_View_InitPlugiStateMessageBox::confirm()
{
    closed = true;
    AM_InitPluginState::run(viewMan);
}
