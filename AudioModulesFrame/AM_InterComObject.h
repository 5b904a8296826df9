#pragma once
// AM_InterComObject ("iCom"): the inter-component message ring of one
// instance. Components that do not hold each other exchange short text
// messages: a target list, a message name and an argument, written as
// "\@targets\#message\+argument".
//
// Design note:
// - Engine to editor: postMessage writes the text into a ring of 64 slots of
//   512 bytes (at most 63 unread; a full ring drops the oldest). The editor
//   drains it under a DrainLock (mutex() held) by reading the parameter
//   "iMSGt" once per pending message ("MSGqd" counts them).
// - Editor to engine: setting the text parameter "iMSG" parses the text and
//   dispatches it at once: class-group names ("AudioMan", "ViewMan", ...) as
//   one broadcast of message 8 with their mask bits, other names through the
//   owner's module lookup to the object's textCommand, and "Preferences"
//   (when no module bears that name) to the owner's preferences handler.
//   While it runs, getCurrentMessage and getCurrentArgument answer the parts.
// - mutex() is process-wide (all rings) and guards posts and drains. Posts on
//   the audio thread use tryPostMessage, which skips the post when the drain
//   holds the mutex rather than wait.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_FramePeers.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstdint>
#include <mutex>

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
    static constexpr uint32_t kClassBits = 0x108;

    // One parsed message text.
    struct Parsed {
        char targets[kMaxTargets][kNameSize] = {};
        int targetCount = 0;
        char message[kNameSize] = {};
        char argument[kSlotSize] = {};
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
    /// [main] "iMSG": dispatches the message text (see the design note).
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

    /// [main] The editor's drain: holds mutex() while it lives. Posts made on
    /// the same thread meanwhile (by handlers of drained messages) go into
    /// the ring at once instead of waiting for the mutex they already hold.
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

    /// [any] Parses at most `limit` characters of a message text.
    static void parse(const char* text, int limit, Parsed& out);
    /// [any] The mask bit of a class-group name, or 0 for other names.
    static uint32_t classGroupMask(const char* name);
    /// The process-wide mutex of every ring.
    static std::mutex& mutex();

private:
    void writeSlot(const char* targets, const char* message, const char* argument);

    AM_InterComOwner* receiver = nullptr;
    float pendingCount = 0.0f;
    int32_t readPosition = 0;
    int32_t writePosition = 0;
    char* buffer = nullptr;
    const char* currentMessage = nullptr;
    const char* currentArgument = nullptr;
    ParamDef definitions[3] = {};
};
