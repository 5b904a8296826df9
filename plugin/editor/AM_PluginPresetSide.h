#pragma once
// AM_PluginPresetSide: the editor side of the bridge's preset lists in the
// plug-in (what AM_PresetListEditor asks of an editor), over the instance's
// engine and, while the editor is open, its view manager.
//
// Design notes:
// - Lifetime: owned by the bridge, so it outlives the view manager that
//   the bridge is connected to; every call that needs the view manager
//   looks it up through the bridge and does without it when there is none.
// - Timers: the lists are clients of this side's own timer list, which the
//   editor's tick walks (tick), never of the view manager's.
// - Loads: every preset the editor loads (a list's item, file, step or
//   restore, and the init patch) comes to loadPreset, the one routine that
//   changes the instrument for it: undo step, engine, current preset and
//   its "PCore" texts, the engine's message, the host notice and the
//   broadcast. It calls only downwards from here (the view manager, the
//   list, the engine) and nothing of it calls back. The patch goes into the
//   engine on the main thread as the host's state loads do; the controls
//   follow at once.
// - Engine: the patch texts of the instance and of a module (the module
//   selected with "PCore" "SelMod" while its text is written or read, 0
//   again afterwards) and the text parameters are read and written here
//   over the instance's audio manager.
// - Threads: [main] only.

#include "ObjectLibrary/AM_TimerClient.h"
#include "presets/AM_PresetListEditor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AM_AudioMan;
class AM_Base_View_Interface;
class AM_ViewManBase;

class AM_PluginPresetSide final : public AM_PresetListEditor {
public:
    /// [main] The side of bridge's lists over engine.
    AM_PluginPresetSide(AM_Base_View_Interface& bridge, AM_AudioMan& engine);

    void addTimerClient(AM_TimerClient* client) override;
    void removeTimerClient(AM_TimerClient* client) override;
    /// [main] One tick of every list; a client that answers false leaves.
    void tick();

    void broadcast(std::int32_t type, std::int32_t value, void* data) override;
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, std::int32_t kind) override;
    std::int32_t fileExistsChoice() override;
    std::int32_t findParameterIndex(const char* module, const char* name) override;
    bool sendParameterData(std::int32_t index, std::string_view text) override;
    void sendMessage(const char* targets, const char* message, const char* argument) override;
    bool loadPreset(const AM_PresetLoadRequest& request) override;
    std::int32_t getSaveFormat() override { return 1; }
    std::vector<std::uint8_t> getStateInfo(const char* listName) override;
    const PluginIdentity* getPluginIdentity() override;
    std::string getPreference(const char* group, const char* name) override;
    void setPreference(const char* group, const char* name, const char* value) override;
    void setPresetListReady() override {}

private:
    /// The request's patch into the engine (a tuning file: its name into the
    /// tuning parameter); false when the engine refused the patch.
    bool intoEngine(const AM_PresetLoadRequest& request);
    /// Message 70 of a list to the editor; for the instrument's list the
    /// information display then shows the current preset's name (63).
    void announceCurrentPreset(AM_ViewManBase& viewMan, std::int32_t value, void* listName);

    AM_Base_View_Interface& bridge;
    AM_AudioMan& engine;
    std::vector<AM_TimerClient*> clients;
    std::vector<AM_TimerClient*> leaving; // removed while the list is walked
    bool walking = false;
};
