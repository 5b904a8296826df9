#include "AM_View/Controls/Presets/AM_View_InitPluginState.h"

#include "AM_View/AM_ControlUndo.h"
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

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr size_t kTextBytes = 256;

/// The text a PCore text parameter holds now (nullopt without the parameter).
std::optional<std::string> readText(AM_View_Interface& bridge, const ParamDef* record)
{
    if (!record) {
        return std::nullopt;
    }
    const auto* text = static_cast<const char*>(bridge.getParameterValuePointer(record->index));
    return text ? std::string(text, strnlen(text, kTextBytes - 1)) : std::string();
}

void writeText(AM_View_Interface& bridge, const ParamDef* record, const std::string& text)
{
    if (!record) {
        return;
    }
    char buffer[kTextBytes] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    bridge.updateParameter(record->index, buffer);
}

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
    // The state before, taken now; the step joins the history only once the
    // patch loaded, so a refused patch leaves no step behind.
    auto undo = std::make_unique<AM_ViewControl_StateUndo>(viewMan, "preset", viewMan->getFirstTopControl());

    const ParamDef* file = bridge->findParameterIndex("PCore", "PFile");
    const ParamDef* folder = bridge->findParameterIndex("PCore", "PFold");
    const std::optional<std::string> oldFile = readText(*bridge, file);
    const std::optional<std::string> oldFolder = readText(*bridge, folder);
    if (file) {
        char name[kTextBytes] = {};
        std::snprintf(name, sizeof name, "....%s", "z2o");
        writeText(*bridge, file, name);
        bridge->setPresetPath();
    }
    if (folder) {
        writeText(*bridge, folder, "/");
    }
    bridge->setPresetPath();

    const std::string author = cleanAuthorName(viewMan->getAuthorName());
    const PluginIdentity* engineProduct = editor->getPluginIdentity();
    const std::string product = engineProduct ? cleanAuthorName(engineProduct->pluginName) : std::string();
    const std::string text = patchText(author, product);
    if (!editor->loadPatchText(text.c_str(), static_cast<int32_t>(text.size() + 1), "Presets")) {
        if (oldFile) {
            writeText(*bridge, file, *oldFile);
        }
        if (oldFolder) {
            writeText(*bridge, folder, *oldFolder);
        }
        bridge->setPresetPath();
        logMessage("Init patch not loaded: the instrument refused it; the current patch stays");
        return false;
    }
    viewMan->addUndoRecord(undo.release());
    bridge->refreshAllControls();
    if (!bridge->sendMessage("AudioMan", "SET_PLUGIN_INIT_STATE", author.c_str())) {
        logMessage("Init patch: the audio manager did not take SET_PLUGIN_INIT_STATE");
    }
    if (!selectedFolder.empty()) {
        // Found again by its path: the patch load may have rebuilt the tree.
        list->setSelectedFolder(selectedFolder == "/" ? list->rootFolder.get()
                                                      : list->rootFolder->findByPath(selectedFolder, false),
                                false);
    }
    list->setFolderParameter(std::string());
    list->setDisplayRootPath(displayRoot);
    if (const ParamDef* shown = bridge->findParameterIndex("PCore", "DFold"); shown && !displayRoot.empty()) {
        bridge->sendParameterData(shown, displayRoot.c_str());
    }
    if (ModulePresetList* again = bridge->findPresetList("Presets")) {
        again->clearSelection();
        if (AM_ViewControl* top = viewMan->getFirstTopControl()) {
            top->broadcast(0, kPresetMessageSelectionChanged, 0, again);
        }
    }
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
