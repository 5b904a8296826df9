#pragma once
// The init-state actions: "init plugin state" returns the instrument to its
// init patch at once, "init plugin state confirm" asks first in a modal box
// ("Load Init Preset?"). The information display offers both (keyed by its
// type name); any button binds them by "<display>->init plugin state...".
//
// Design notes:
// - The init patch is "\n#cm=main\nCcOp=100.00\n \n", with a meta block
//   naming the author when one is set and the engine's "#AM=" product line
//   before "#cm" (the audio manager refuses a whole patch without it). The author name is cleaned first
//   (quotes, "*/", line breaks and control characters dropped, at most
//   AUTHOR_BYTES - 1 bytes), so no name can end the meta block and add
//   patch lines, neither in the patch nor in the audio manager's message.
// - The patch goes the editor's one preset load (AM_PresetListEditor::
//   loadPreset) as a request without a list: one undo step "preset"
//   restores the previous patch, the patch leaves "PFile" and "PFold"
//   empty, the audio manager hears "SET_PLUGIN_INIT_STATE" with the author
//   and the host is told once. A refused patch changes nothing and logs
//   one line.
// - Without the "Presets" list or the preset editor nothing happens (logged).
// - The list's selected folder (unless its directory is gone) and display
//   root are put back after the patch; its preset selection is emptied.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/View_ButtonAction.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "presets/AM_PresetListEditor.h"

#include <cstdint>
#include <string>

class AM_ViewManBase;

namespace AM_InitPluginState {

inline constexpr size_t AUTHOR_BYTES = 64;

/// [any] The author name as the init patch may carry it.
std::string cleanAuthorName(const char* author);
/// [any] The init patch text for that (already cleaned) author, no meta
/// block for ""; with a product name its "#AM=" line before the patch lines.
std::string patchText(const std::string& author, const std::string& product = std::string());
/// [any] The editor's load request of the init patch for that (cleaned) author.
AM_PresetLoadRequest request(const std::string& author, const std::string& product);
/// [main] Loads the init patch into the instrument (the routine above);
/// true when the patch loaded.
bool run(AM_ViewManBase* viewMan);

} // namespace AM_InitPluginState

/// The confirmation box: "OK" runs the init patch, "Cancel" nothing.
class AM_View_InitPlugiStateMessageBox {
public:
    static constexpr const char* HEADLINE = "Load Init Preset?";
    static constexpr const char* MESSAGE = "Beware, current setting will be lost!";
    static constexpr const char* CONFIRM = "OK";
    static constexpr const char* ABORT = "Cancel";
    static constexpr const char* DISAGREE = "No";

    explicit AM_View_InitPlugiStateMessageBox(AM_ViewManBase* viewMan) : viewMan(viewMan) {}
    /// [main] Queues the editor's two-button box ("Cancel" and "OK"); the
    /// button pressed later reaches a box of the same view manager through
    /// answer. Without a box (a view manager that shows none) nothing loads.
    void show();
    /// [main] The pressed button's handler.
    void answer(AM_ViewManBase::MessageBoxButton button);
    /// [main] The three button handlers; only confirm runs the init patch.
    void confirm();
    void abort() { closed = true; }
    void disagree() { closed = true; }
    bool isClosed() const { return closed; }

private:
    AM_ViewManBase* viewMan = nullptr;
    bool closed = false;
};

/// "init plugin state": the init patch at once.
class AM_View_InfoDisplay_InitPluginStateAction : public View_ButtonAction {
public:
    AM_View_InfoDisplay_InitPluginStateAction(View_AbstractButtonActionProvider* provider, AM_ViewManBase* viewMan)
        : View_ButtonAction(provider, "init plugin state", 1), viewMan(viewMan)
    {
    }
    /// [main] AM_InitPluginState::run.
    void perform() override { AM_InitPluginState::run(viewMan); }

private:
    AM_ViewManBase* viewMan;
};

/// "init plugin state confirm": the init patch after the confirmation box.
class AM_View_InfoDisplay_InitPluginStateActionWithConfirm : public View_ButtonAction {
public:
    AM_View_InfoDisplay_InitPluginStateActionWithConfirm(View_AbstractButtonActionProvider* provider,
                                                         AM_ViewManBase* viewMan)
        : View_ButtonAction(provider, "init plugin state confirm", 1), viewMan(viewMan)
    {
    }
    /// [main] Queues the box; OK runs the init patch.
    void perform() override { AM_View_InitPlugiStateMessageBox(viewMan).show(); }

private:
    AM_ViewManBase* viewMan;
};
