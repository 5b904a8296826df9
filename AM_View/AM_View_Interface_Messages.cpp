// The editor bridge's end of the inter-component messages: sending to the
// engine through "iCom" "iMSG", and the drain of the engine's ring with the
// delivery to the view manager, the editor's objects and named controls.

#include "AM_View/AM_View_Interface.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_InterComObject.h"
#include "ObjectLibrary/AM_Logger.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The three markers of a message text, each two characters.
constexpr size_t kMarkerCharacters = 6;

} // namespace

bool AM_View_Interface::sendMessage(const char* targets, const char* message, const char* argument)
{
    assert(onMainThread());
    if (!targets || !message) {
        logMessage("message not sent: no target list or no message name");
        return false;
    }
    const size_t targetsLength = strnlen(targets, MAX_MESSAGE_NAME + 1);
    const size_t messageLength = strnlen(message, MAX_MESSAGE_NAME + 1);
    if (targetsLength > MAX_MESSAGE_NAME || messageLength > MAX_MESSAGE_NAME) {
        logMessage("message not sent: the target list (%d characters) or the message name (%d characters) is longer "
                   "than 32 characters",
                   static_cast<int>(targetsLength), static_cast<int>(messageLength));
        return false;
    }
    if (!argument) {
        argument = "";
    }
    // The argument is measured only up to what the path could take, so a
    // runaway text is neither scanned whole nor copied.
    const size_t room = static_cast<size_t>(MAX_TEXT_BYTES) - 1 - kMarkerCharacters - targetsLength - messageLength;
    const size_t argumentLength = strnlen(argument, room + 1);
    if (argumentLength > room) {
        logMessage("message '%s' to '%s' not sent: the whole text is longer than %d bytes", message, targets,
                   MAX_TEXT_BYTES - 1);
        return false;
    }
    const ParamDef* record = findParameterIndex("iCom", "iMSG");
    if (!record) {
        logMessage("message '%s' to '%s' not sent: the engine has no iCom iMSG parameter", message, targets);
        return false;
    }
    std::string text;
    text.reserve(kMarkerCharacters + targetsLength + messageLength + argumentLength + 1);
    text.append("\\@").append(targets, targetsLength);
    text.append("\\#").append(message, messageLength);
    text.append("\\+").append(argument, argumentLength);
    if (!writeMessageText(*record, text.c_str(), text.size())) {
        logMessage("message '%s' to '%s' not sent: the engine refused its %d bytes", message, targets,
                   static_cast<int>(text.size() + 1));
        return false;
    }
    return true;
}

bool AM_View_Interface::writeMessageText(const ParamDef& record, const char* text, size_t length)
{
    if (AM_AudioMan* audio = getAudioMan()) {
        return audio->setParameterData(record.index, text, static_cast<int32_t>(length + 1));
    }
    updateParameter(record.index, text);
    return true;
}

void AM_View_Interface::pollMessages()
{
    assert(onMainThread());
    const ParamDef* countRecord = findParameterIndex("iCom", "MSGqd");
    if (!countRecord) {
        return;
    }
    const ParamDef* textRecord = findParameterIndex("iCom", "iMSGt");
    // The copy window: the only time the audio thread's posts are skipped.
    // Every handler runs after it, so one that posts (directly, or through a
    // message whose engine-side dispatch posts) neither waits for nor
    // deadlocks on the mutex, and its post is delivered on a later tick.
    std::vector<std::string> pending;
    {
        const AM_InterComObject::DrainLock copying;
        const auto* count = static_cast<const float*>(getParameterValuePointer(countRecord->index));
        if (!count || !(*count >= 1.0f)) {
            return;
        }
        const auto n = static_cast<int32_t>(std::fmin(*count, float(AM_InterComObject::kSlotCount)));
        pending.reserve(static_cast<size_t>(n));
        for (int32_t k = 0; k < n && textRecord; ++k) {
            const auto* text = static_cast<const char*>(getParameterValuePointer(textRecord->index));
            if (!text) {
                break;
            }
            pending.emplace_back(text, strnlen(text, AM_InterComObject::kEditorReadLimit));
        }
    }
    for (const std::string& text : pending) {
        deliverMessage(text.c_str());
    }
}

void AM_View_Interface::deliverMessage(const char* text)
{
    assert(onMainThread());
    AM_InterComObject::Parsed parsed;
    AM_InterComObject::parse(text, AM_InterComObject::kEditorReadLimit, parsed);
    // A handler may deliver messages of its own (a nested drain): the outer
    // message is current again afterwards.
    const char* outerMessage = currentMessage;
    const char* outerArgument = currentArgument;
    currentMessage = parsed.message;
    currentArgument = parsed.argument.c_str();

    uint32_t mask = 0;
    bool toViewMan = false;
    bool handled[AM_InterComObject::kMaxTargets] = {};
    for (int t = 0; t < parsed.targetCount; ++t) {
        if (const uint32_t bit = AM_InterComObject::classGroupMask(parsed.targets[t])) {
            mask |= bit;
            handled[t] = true;
            toViewMan = toViewMan || std::strcmp(parsed.targets[t], "ViewMan") == 0;
        }
    }
    if (viewMan) {
        if (toViewMan) {
            viewMan->handleComponentMessage(currentMessage, currentArgument);
        } else if (mask != 0) {
            viewMan->broadcast(mask, AM_ControlMessage::BRIDGE_MESSAGE, 0, nullptr);
        }
        for (int t = 0; t < parsed.targetCount; ++t) {
            if (handled[t]) {
                continue;
            }
            // Looked up for each target: a handler may have rebuilt the tree.
            AM_GuiObject* named = AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), parsed.targets[t]);
            if (named) {
                named->textMessage(currentMessage, currentArgument);
            }
            // A target that is a control type (such as "MidiAssignMenu")
            // reaches every control of that type too, each once.
            std::vector<AM_ViewControl*> ofType;
            if (AM_ViewControl* top = viewMan->getFirstTopControl()) {
                top->collectControlsOfType(parsed.targets[t], ofType);
            }
            for (AM_ViewControl* control : ofType) {
                if (static_cast<AM_GuiObject*>(control) != named) {
                    control->textMessage(currentMessage, currentArgument);
                }
            }
        }
    }
    currentMessage = outerMessage;
    currentArgument = outerArgument;
}
