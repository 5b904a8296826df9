// The audio manager's message handler, the text commands of "iCom" and the
// identification texts with their host quirks.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"

#include <cstring>
#include <optional>

namespace {

// Copies `length` characters of text into a field of `size` bytes; false
// (nothing copied) when they do not fit with the terminator.
template <std::size_t Size>
bool copyPart(char (&field)[Size], const char* text, std::size_t length)
{
    // The terminator counts against the field: a field of 8 takes at most 7 characters, so a
    // length of 8 gives 9 > 8 and is refused.
    if (length + 1 > Size)
        return false;
    std::memcpy(field, text, length);
    field[length] = '\0';
    return true;
}

// Both the look-up's own result and a filled path are required; either one missing counts as no
// folder.
bool specialFolderExists(std::int32_t folder, const PluginIdentity& identity)
{
    std::optional<boost::filesystem::path> path;
    return getSpecialFolderPathForPlugin(path, folder, 0, &identity, 1) && path.has_value();
}

} // namespace

void AM_AudioMan::handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data)
{
    switch (type) {
    case AM_MsgTextCommand: {
        // A null sender or one of another class gives null here, and the command is dropped
        // without an answer.
        const auto* source = dynamic_cast<AM_InterComTextSource*>(sender);
        if (source == nullptr)
            return;
        const char* name = source->getCurrentMessage();
        const char* text = source->getCurrentArgument();
        if (name == nullptr)
            return;
        // From here on text is never null, so strchr and the look-ups below can take it as it is.
        if (text == nullptr)
            text = "";
        if (std::strcmp(name, "COM_SET_AUDIO_PREF") == 0) {
            // The first colon separates name from value: "A:B:C" sets preference "A" to "B:C".
            // Text without a colon is ignored.
            const char* colon = std::strchr(text, ':');
            if (colon == nullptr)
                return;
            // Longer names or values than the fields hold are refused, not cut.
            char preference[kPreferenceNameLimit + 1];
            char valueText[kPreferenceValueLimit + 1];
            if (!copyPart(preference, text, static_cast<std::size_t>(colon - text)) ||
                !copyPart(valueText, colon + 1, std::strlen(colon + 1)))
                return;
            setAudioPreference(preference, valueText);
        } else if (std::strcmp(name, "COM_REQUEST_AUDIO_PREF") == 0) {
            const AudioPrefEnum* current = findAudioPreference(text);
            if (current == nullptr)
                return;
            const std::string_view key = current->getKey();
            const std::string& shown = current->getName();
            char reply[kPreferenceReplyLimit + 1];
            // The terminator is left out of this sum because the array has one more byte than the
            // limit. A key of 5 and a name of 3 take 9 characters, with the terminator at index 9.
            if (key.size() + 1 + shown.size() > kPreferenceReplyLimit)
                return;
            std::memcpy(reply, key.data(), key.size());
            reply[key.size()] = ':';
            std::memcpy(reply + key.size() + 1, shown.data(), shown.size());
            reply[key.size() + 1 + shown.size()] = '\0';
            postMessage("ViewMan", "COM_AUDIO_PREF_STATE_REPORT", reply);
        } else if (std::strcmp(name, "PRESET_CHANGED_VIA_GUI") == 0) {
            broadcast(2, AM_MsgPresetChangedInEditor, 0, nullptr);
        } else if (std::strcmp(name, "SET_PLUGIN_INIT_STATE") == 0) {
            // The cast only fits the void* parameter: the text still belongs to the source, or is
            // the literal "" from above, so receivers must not write to it.
            broadcast(2, AM_MsgPluginInitState, 0, const_cast<char*>(text));
        } else if (std::strcmp(name, "COM_VIEW_INITIALIZED") == 0) {
            if (!specialFolderExists(0, identity) || !specialFolderExists(8, identity))
                postMessage("ViewMan", "COM_WARNING_DIALOG",
                            "Plugin data could not be found. Did the Installation go wrong?");
        }
        return;
    }
    case AM_MsgEchoAnswer:
        ++moduleCount;
        return;
    case AM_MsgFirstKeyDown:
        // Anchor and increment change together, so that counting restarts from the current song
        // position; with the sync flag at 0 both stay as they are.
        if (engineData != nullptr && engineData->syncFlag != 0) {
            engineData->syncAnchor = engineData->songPosition;
            engineData->accumulatedIncrement = 0.0;
        }
        return;
    case AM_MsgControllersChanged:
        if (hostCallback != nullptr)
            hostCallback(AM_HostControllersChanged, 0, hostCallbackContext);
        return;
    default:
        AM_Object::handleMessage(sender, type, value, data);
        return;
    }
}

void AM_AudioMan::setHostName(const char* text)
{
    AM_copyBounded(hostName, kTextSize, text);
    // 24 is 0x8 + 0x10: timerSteps() then notifies after a processing reset or a transport change,
    // but no longer on each tick (0x1) or each twentieth (0x2). A later call with another name
    // does not restore the mask.
    if (std::strcmp(hostName, "Cuba") == 0 || std::strcmp(hostName, "Nuen") == 0)
        notificationMask = 24;
    if (std::strcmp(hostName, "Bitwig Studio") == 0)
        markPermanentSources = false;
}

void AM_AudioMan::setPluginFormat(const char* text)
{
    AM_copyBounded(pluginFormat, kTextSize, text);
}

AM_AudioObject* AM_AudioMan::findMessageTarget(const char* name)
{
    return findModule(name);
}
