// The Linux view manager's menus and dialogs through the helper program:
// the pending menu shown at a button release and its answer routed, the
// text input, the save-preset form with the meta texts, the blocking
// prompts (file exists, message boxes, file selection) and the
// installation problem of a helper that cannot run.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/linux/AM_DialogMenuTable.h"
#include "presets/ModulePresetList.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The name the save-preset form saved under last, for every editor of the
// process (the preset views read it).
std::mutex savedNameMutex;
std::string savedName;

void setSavedName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(savedNameMutex);
    savedName = name.substr(0, AM_Cairo_ViewMan::SAVED_NAME_BYTES - 1);
}

// The modal depth is raised while a blocking dialog is open and lowered
// again however the dialog ends.
class ModalScope {
public:
    explicit ModalScope(AM_ViewMan& viewMan)
        : owner(viewMan)
    {
        owner.changeModalDepth(true);
    }
    ~ModalScope() { owner.changeModalDepth(false); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    AM_ViewMan& owner;
};

} // namespace

std::string AM_Cairo_ViewMan::getLastSavedPresetName()
{
    std::lock_guard<std::mutex> lock(savedNameMutex);
    return savedName;
}

void AM_Cairo_ViewMan::reportInstallationProblem(const std::string& line)
{
    // The launcher has logged the line; the installation pane shows it.
    installationProblem = line;
}

void AM_Cairo_ViewMan::pollDialogs()
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    dialogs.poll();
}

// --- Menus --------------------------------------------------------------------------

void AM_Cairo_ViewMan::openMenu(AM_ViewControl* owner, const float position[2], int32_t tag)
{
    ++menuTableNumber;
    AM_ViewMan::openMenu(owner, position, tag);
}

int32_t AM_Cairo_ViewMan::runMenu(int32_t value, int32_t)
{
    // Shown at the next button release; a second request before it wins.
    popupPending = true;
    popupMode = value;
    return 0;
}

void AM_Cairo_ViewMan::showPendingMenu()
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    if (!popupPending) {
        return;
    }
    popupPending = false;
    if (!isMenuOpen() || dialogsClosed) {
        return;
    }
    // Row 0 is the root; the rows after it are the table's entries in order.
    std::vector<AM_MenuEntry> entries = getMenuEntries();
    entries.insert(entries.begin(), AM_MenuEntry{"MainMenu", AM_MenuTable::SUBMENU, 0, nullptr, 0, nullptr});
    const std::vector<AM_DialogProtocol::MenuRow> rows =
        dialogMenuRows(entries.data(), static_cast<int32_t>(entries.size()));
    const uint64_t table = menuTableNumber;
    if (!dialogs.startMenu(rows, popupMode, [this, table](std::optional<int> index) { answerMenu(table, index); })) {
        // No helper: no menu; the table's titles are released at once.
        closeMenu();
    }
}

void AM_Cairo_ViewMan::answerMenu(uint64_t table, std::optional<int> index)
{
    if (table != menuTableNumber) {
        // The index names an entry of a table that is gone: in the one open
        // now it would run another command.
        return;
    }
    if (index) {
        chooseMenuEntry(*index);
    }
    // A menu that was answered, dismissed or not understood is over.
    if (isMenuOpen()) {
        closeMenu();
    }
}

// --- Text input -----------------------------------------------------------------------

void AM_Cairo_ViewMan::requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    AM_ViewMan::requestTextInput(client, bufferSize, buffer, data);
    if (!isTextInputOpen()) {
        return;
    }
    // The answer is for this request only: a request opened later (which
    // cancels this one first, perhaps on the same buffer) or a client that
    // went meanwhile gets nothing, so no text lands in a buffer that is gone.
    const uint64_t request = ++textRequestNumber;
    dialogs.startTextInput(bufferSize, [this, request](std::optional<std::string> text) {
        if (!isTextInputOpen() || request != textRequestNumber) {
            return;
        }
        finishTextInput(!text, text ? text->c_str() : nullptr);
    });
}

// --- Save preset ------------------------------------------------------------------------

std::string AM_Cairo_ViewMan::metaText(int32_t index)
{
    if (!viewInterface || index < 0) {
        return std::string();
    }
    const void* value = viewInterface->getParameterValuePointer(index);
    return value ? std::string(static_cast<const char*>(value)) : std::string();
}

void AM_Cairo_ViewMan::requestSavePreset(const char* listName, const char* fallbackName, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    AM_ViewMan::requestSavePreset(listName, fallbackName, value);
    const std::string list = listName ? listName : "";
    std::string name = fallbackName ? fallbackName : "";
    if (viewInterface) {
        if (ModulePresetList* presets = viewInterface->findPresetList(list.c_str())) {
            if (!presets->currentPresetName.empty()) {
                name = presets->currentPresetName;
            }
        }
    }
    const ParamDef* author = viewInterface ? viewInterface->findParameterIndex("PCore", "MetaA") : nullptr;
    const int32_t metaIndex = author ? author->index : -1;
    // The limit the form was given counts the terminating zero (a preset
    // name parameter's size); the name itself is one byte shorter.
    const int64_t nameLimit = lastSavePresetForm ? lastSavePresetForm->nameLimit : 0;
    const std::size_t nameBytes = nameLimit > 1 ? static_cast<std::size_t>(nameLimit - 1) : 0;
    dialogs.startSavePreset(
        name, metaText(metaIndex), metaText(metaIndex < 0 ? -1 : metaIndex + 1),
        metaText(metaIndex < 0 ? -1 : metaIndex + 2),
        [this, list, metaIndex](const AM_SavePresetAnswer& answer) { answerSavePreset(list, metaIndex, answer); },
        nameBytes);
}

void AM_Cairo_ViewMan::answerSavePreset(const std::string& listName, int32_t metaIndex,
                                        const AM_SavePresetAnswer& answer)
{
    if (viewInterface && metaIndex >= 0) {
        const std::string* texts[3] = {&answer.fields.author, &answer.fields.secondMeta, &answer.fields.thirdMeta};
        for (int32_t i = 0; i < 3; ++i) {
            viewInterface->updateParameter(metaIndex + i, texts[i]->c_str());
        }
    }
    if (answer.fields.name.empty()) {
        setSavedName(std::string());
        return;
    }
    if (answer.nameRefused) {
        // The launcher has said why in a message box; nothing is saved.
        return;
    }
    setSavedName(answer.fields.name);
    savePresetInto(listName, answer.fields.name);
}

bool AM_Cairo_ViewMan::savePresetInto(const std::string& listName, const std::string& name)
{
    ModulePresetList* presets = viewInterface ? viewInterface->findPresetList(listName.c_str()) : nullptr;
    if (!presets) {
        logMessage("preset '%s' not saved: there is no preset list '%s'", name.c_str(), listName.c_str());
        return false;
    }
    // The save makes the preset current and names it in "PFile" and "PFold":
    // one "preset" step takes that back, made with the state before and kept
    // only when the preset was saved.
    auto undo = std::make_unique<AM_ViewControl_StateUndo>(this, "preset", presets);
    if (!presets->savePatch(name, false)) {
        return false;
    }
    addUndoRecord(undo.release());
    return true;
}

// --- Blocking dialogs ----------------------------------------------------------------------

int32_t AM_Cairo_ViewMan::fileExistsChoice()
{
    return promptFileExists();
}

int32_t AM_Cairo_ViewMan::promptFileExists()
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    ModalScope modal(*this);
    return dialogs.promptFileExists();
}

std::string AM_Cairo_ViewMan::showMessageBox(const std::string& title, const std::string& text,
                                             const std::vector<std::string>& buttons, int32_t kind)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    ModalScope modal(*this);
    return dialogs.showMessageBox(title, text, buttons, kind);
}

void AM_Cairo_ViewMan::showMessageDialog(const std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    ModalScope modal(*this);
    dialogs.showMessageDialog(message);
}

std::optional<std::string> AM_Cairo_ViewMan::selectFile(const std::string& title, const std::string& folder,
                                                        const std::string& pattern, const std::string& filterName)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    ModalScope modal(*this);
    return dialogs.selectFile(title, folder, pattern, filterName);
}

// --- Dialogs beside the editor -------------------------------------------------------------

bool AM_Cairo_ViewMan::startFileSelection(const std::string& title, const std::string& folder,
                                          const std::string& pattern, const std::string& filterName,
                                          std::function<void(std::optional<std::string>)> onAnswer)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    if (dialogsClosed) {
        return false;
    }
    return dialogs.startFileSelect(title, folder, pattern, filterName, std::move(onAnswer));
}

bool AM_Cairo_ViewMan::startMessageBox(const std::string& title, const std::string& text,
                                       const std::vector<std::string>& buttons, int32_t kind,
                                       std::function<void(const std::string&)> onAnswer)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    if (dialogsClosed) {
        return false;
    }
    return dialogs.startMessageBox(title, text, buttons, kind, std::move(onAnswer));
}
