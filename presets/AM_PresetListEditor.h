#pragma once
// The editor as a preset list sees it: everything ModulePresetList calls
// outside the preset system goes through this interface, which the view
// manager implements with its editor bridge (and the tests with a double).
//
// Design note:
// - One editor per list, not owned; it outlives its lists (the bridge deletes
//   its lists before the view manager goes).
// - Every operation is called on the host's main thread.

#include "ObjectLibrary/AM_TimerClient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ModulePresetList;
struct PluginIdentity;

/// Kinds of message boxes (the helper program's "info", "Question",
/// "Warning" and "Error").
enum AM_PresetMessageKind : std::int32_t {
    kPresetMessageInfo = 1,
    kPresetMessageQuestion = 2,
    kPresetMessageWarning = 3,
    kPresetMessageError = 4,
};

/// Answers of fileExistsChoice.
enum AM_FileExistsChoice : std::int32_t {
    kFileExistsCancel = 0,
    kFileExistsBackUp = 1,
    kFileExistsOverwrite = 2,
};

/// A preset a list picked, read and checked, handed to the editor's load
/// (AM_PresetListEditor::loadPreset), which alone changes the instrument.
struct AM_PresetLoadRequest {
    /// The list that made it; its current preset follows a load (makeCurrent).
    /// None for the init patch, which names no preset.
    ModulePresetList* list = nullptr;
    /// Where the patch goes: "Presets" for the instrument, else a module list's long name.
    std::string listName;
    /// The patch text the engine reads; unused for a tuning file.
    std::string patch;
    /// A tuning file: its name goes to the parameter of this index (-1: to
    /// none), and no patch is read.
    bool tuning = false;
    std::int32_t tuningParameter = -1;
    /// The preset that becomes current: its path (empty: none) and name, and
    /// its database id when the list knows it.
    std::string path;
    std::string name;
    std::optional<std::int64_t> presetId;
    /// The instrument's lists name the preset in "PCore" "PFile" (the file
    /// name) and "PFold" (its folder).
    bool namesFile = false;
    std::string fileName;
    std::string folder;
    /// A restore of the state before auditioning: the list's folder is
    /// announced again afterwards (message 116).
    bool restore = false;
    /// What "AudioMan" is told once the patch is in (the init patch's
    /// "SET_PLUGIN_INIT_STATE" with its author).
    std::string engineMessage = "PRESET_CHANGED_VIA_GUI";
    std::string engineArgument;
};

/// The editor is the view manager's timer list: a list adds itself when it
/// is made and leaves in its destructor, and the preset database joins the
/// same list through the editor when a list registers with it.
class AM_PresetListEditor : public AM_TimerClientList {
public:
    virtual ~AM_PresetListEditor() = default;

    /// Sends a message from the editor's root object to every object of the editor.
    virtual void broadcast(std::int32_t type, std::int32_t value, void* data) = 0;

    /// A modal message box; answers the chosen button's text.
    virtual std::string showMessageBox(const std::string& title, const std::string& text,
                                       const std::vector<std::string>& buttons, std::int32_t kind) = 0;
    /// Asks what to do about an existing preset file: an AM_FileExistsChoice.
    virtual std::int32_t fileExistsChoice() = 0;

    /// Index of a parameter of the engine, -1 when there is none.
    virtual std::int32_t findParameterIndex(const char* module, const char* name) = 0;
    /// Writes a text parameter (cut to the parameter's capacity); false when
    /// the parameter does not take it.
    virtual bool sendParameterData(std::int32_t index, std::string_view text) = 0;

    /// Posts an inter-component message to the engine ("AudioMan", ...).
    virtual void sendMessage(const char* targets, const char* message, const char* argument) = 0;

    /// Loads a preset as the instrument's current one, in this order: the
    /// state before is kept, the engine reads the patch (a tuning file: its
    /// name goes to the tuning parameter), the undo step "preset" joins the
    /// pending step, the list makes the preset current and "PFile" / "PFold"
    /// name it, the request's message goes to "AudioMan", the host hears of
    /// it once and message 70 (for a restore then 116) is broadcast; without
    /// a list (the init patch) the list's steps and the broadcast are left
    /// out. False, with nothing changed, when the engine refused the patch.
    virtual bool loadPreset(const AM_PresetLoadRequest& request) = 0;

    /// The preset save format chosen in the editor (the "PForm" index: 0
    /// native, 1 z2o, 2 z2o extended); every one of them saves ".z2o" files
    /// in this product, so the lists do not ask for it yet.
    virtual std::int32_t getSaveFormat() = 0;

    /// The engine's state data for a list (the whole patch text for
    /// "Presets", the module's section for a module preset list); empty when
    /// the engine gives none.
    virtual std::vector<std::uint8_t> getStateInfo(const char* listName) = 0;
    /// Maker, product and sub-product names of the plug-in (its folders).
    virtual const PluginIdentity* getPluginIdentity() = 0;

    /// A stored preference text, empty when none.
    virtual std::string getPreference(const char* group, const char* name) = 0;
    /// Stores a preference text.
    virtual void setPreference(const char* group, const char* name, const char* value) = 0;

    /// The list has built its first listing: the image loader may start.
    virtual void setPresetListReady() = 0;
};
