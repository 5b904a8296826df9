#pragma once
// AM_InterComObject ("iCom"): the inter-component message ring of one
// instance. Components that do not hold each other exchange short text
// messages: a target list, a message name and an argument, written as
// "\@targets\#message\+argument".
//
// Design note:
// - Engine to editor: postMessage writes the text into a ring of 64 slots of
//   512 bytes (at most 63 unread; a full ring drops the oldest). The editor
//   drains it by copying: under a DrainLock (mutex() held) it reads "MSGqd"
//   and then "iMSGt" once per pending message, copying each slot text out,
//   and delivers the copies only after the lock is gone. No handler ever
//   runs under mutex(), so a handler may post (on any thread) without
//   waiting for or deadlocking on the drain.
// - Editor to engine: setting the text parameter "iMSG" parses the text and
//   dispatches it at once: class-group names ("AudioMan", "ViewMan", ...) as
//   one broadcast of message 8 with their mask bits, other names through the
//   owner's module lookup to the object's textCommand, and "Preferences"
//   (when no module bears that name) to the owner's preferences handler.
//   While it runs, getCurrentMessage and getCurrentArgument answer the parts.
//   This direction is not bound by the slot size: the text is parsed where
//   it lies, up to kMaxMessageBytes (a whole preset text travels this way);
//   a longer one is refused with a logged line, never cut.
// - mutex() is process-wide (all rings) and guards posts and the copy of a
//   drain. Posts on the audio thread use tryPostMessage, which skips the
//   post only while a drain copies (a few hundred bytes per message).

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_FramePeers.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

/// What the message object asks of the audio manager.
class AM_InterComOwner
{
public:
    virtual ~AM_InterComOwner() = default;
    /// [main] The object of that name for a text command, or null.
    virtual AM_AudioObject* findMessageTarget(const char* name) = 0;
    /// [main] A message for "Preferences" when no object of that name exists
    /// (the MIDI assignment messages of the editor).
    virtual void applyPreferencesMessage(const char* message, const char* argument) = 0;
};

class AM_InterComObject : public AM_AudioObject, public AM_InterComTextSource
{
public:
    static constexpr int kSlotCount = 64;
    static constexpr int kSlotSize = 512;
    static constexpr int kBufferBytes = kSlotCount * kSlotSize;
    static constexpr int kNameSize = 33;     // target names and message names: 32 characters
    static constexpr int kMaxTargets = 8;    // further targets of one message are ignored
    /// The longest editor-to-engine text, terminator included (1 MiB).
    static constexpr int kMaxMessageBytes = 1 << 20;
    /// The most characters the editor's drain reads of one slot text.
    static constexpr int kEditorReadLimit = 1024;
    static constexpr uint32_t kClassBits = 0x108;

    // One parsed message text.
    struct Parsed {
        char targets[kMaxTargets][kNameSize] = {};
        int targetCount = 0;
        char message[kNameSize] = {};
        /// The argument as long as the text gives it (the engine side takes
        /// whole preset texts).
        std::string argument;
    };

    /// [main] "iCom" with its three parameters and an empty ring; `receiver`
    /// (the audio manager) resolves targets and may be null.
    AM_InterComObject(AM_AudioOwner* owner, AM_InterComOwner* receiver);
    /// [main] Frees the ring.
    ~AM_InterComObject() override;

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    /// [any] "iMSG", "iMSGt" (maximum 511) and "MSGqd" (maximum 64); null otherwise.
    const ParamDef* getParameterInfo(int index) override;
    /// [any] "MSGqd": the pending count; null otherwise.
    void* getParameterValuePointer(int index) override;
    /// [main, inside a drain that holds mutex()] "iMSGt": pops the oldest
    /// message and answers its slot text, or null when none is pending.
    void* getParameterData(int index) override;
    /// [main] "iMSG": dispatchText(data, size) (see the design note).
    void setParameterData(int index, const void* data, int size) override;

    /// [main] The parts of the message being dispatched, or null between messages.
    const char* getCurrentMessage() const override { return currentMessage; }
    const char* getCurrentArgument() const override { return currentArgument; }

    /// [main, any thread but audio] Appends a message under mutex(); a text
    /// that would not fit its 512-byte slot is cut. False for null texts.
    bool postMessage(const char* targets, const char* message, const char* argument);
    /// [audio] The same, but skips the post (false) while mutex() is held.
    bool tryPostMessage(const char* targets, const char* message, const char* argument);
    /// [main, holding mutex()] The oldest pending text, or null.
    const char* popMessage();

    /// [main] The copy of the editor's drain: holds mutex() while it lives,
    /// which should be only while the pending texts are copied out. A post
    /// made on the same thread meanwhile goes into the ring at once instead
    /// of waiting for the mutex the thread already holds.
    class DrainLock {
    public:
        DrainLock();
        ~DrainLock();
        DrainLock(const DrainLock&) = delete;
        DrainLock& operator=(const DrainLock&) = delete;

    private:
        std::lock_guard<std::mutex> lock;
    };
    /// [any] Messages waiting to be read.
    float getPendingCount() const;

    /// [main] Parses and dispatches one message text (what "iMSG" does).
    void dispatch(const char* text);
    /// [main] The same for a text of at most `size` bytes (it ends at its
    /// first zero or after `size` bytes). False, with a logged line, for a
    /// null text or a size over kMaxMessageBytes: nothing is dispatched.
    bool dispatchText(const void* text, std::size_t size);

    /// [any] Parses at most `limit` characters of a message text.
    static void parse(const char* text, int limit, Parsed& out);
    /// [any] The mask bit of a class-group name, or 0 for other names.
    static uint32_t classGroupMask(const char* name);
    /// The process-wide mutex of every ring.
    static std::mutex& mutex();

private:
    void writeSlot(const char* targets, const char* message, const char* argument);
    void dispatchParsed(const Parsed& parsed);

    AM_InterComOwner* receiver = nullptr;
    float pendingCount = 0.0f;
    int32_t readPosition = 0;
    int32_t writePosition = 0;
    char* buffer = nullptr;
    const char* currentMessage = nullptr;
    const char* currentArgument = nullptr;
    ParamDef definitions[3] = {};
};
