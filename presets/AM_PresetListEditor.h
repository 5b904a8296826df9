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
#include <string>
#include <string_view>
#include <vector>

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

    /// Adds a state undo record (text "preset") to the pending undo step, so
    /// that undo brings back the preset state from before the change.
    virtual void addStateUndoRecord(const char* text, void* source) = 0;

    /// The preset save format chosen in the editor (the "PForm" index: 0
    /// native, 1 z2o, 2 z2o extended); every one of them saves ".z2o" files
    /// in this product, so the lists do not ask for it yet.
    virtual std::int32_t getSaveFormat() = 0;

    /// The engine's state data for a list (the whole patch text for
    /// "Presets", the module's section for a module preset list); empty when
    /// the engine gives none.
    virtual std::vector<std::uint8_t> getStateInfo(const char* listName) = 0;
    /// Makes a patch text the instrument's patch (a module preset when
    /// `listName` names a module list); false when nothing was read.
    virtual bool loadPatchText(const char* text, std::int32_t length, const char* listName) = 0;

    /// Maker, product and sub-product names of the plug-in (its folders).
    virtual const PluginIdentity* getPluginIdentity() = 0;

    /// A stored preference text, empty when none.
    virtual std::string getPreference(const char* group, const char* name) = 0;
    /// Stores a preference text.
    virtual void setPreference(const char* group, const char* name, const char* value) = 0;

    /// The list has built its first listing: the image loader may start.
    virtual void setPresetListReady() = 0;
};
