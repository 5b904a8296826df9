/*
 * Carries text commands between components, in two separate paths. Outgoing messages are written
 * by postMessage or tryPostMessage into a ring of fixed-size slots, and popMessage, also reached
 * by reading parameter 1, takes them out oldest first. Incoming text, from parameter 0 or
 * dispatch, is parsed into targets, message and argument and delivered at once without entering
 * the ring. A file-wide mutex guards posting, and a per-thread drain count lets the thread that
 * holds it post without locking again.
 */
#include "AudioModulesFrame/AM_InterComObject.h"

#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <atomic>
#include <cstring>

namespace {

// One mutex serves the objects of all instances in the process, so a drain of one object also
// holds back posts to another from other threads.
constinit std::mutex ringMutex;
// Drains in progress on this thread (DrainLock), which holds ringMutex.
thread_local int drainDepth = 0;

// Class-group names; a name's position is its broadcast mask bit.
constexpr const char* kClassGroups[16] = {
    "AudioMan",   "AudioObject", "AudioCircuit", "AudioMetaProcess", "AudioModulator", "AudioMixer",
    "AudioEffect", "AudioProxy", "ViewMan",      "ViewObject",       "ViewControl",    "ViewGraphic",
    "ViewColour",  "ViewSurface", "ViewFilter",  "ViewSceneObject",
};

// The rows are built once, on first use. The constructor copies them because it sets the maxima
// from the slot sizes in its own definitions.
const ParamDef* parameterTable()
{
    static const auto rows = [] {
        struct Rows {
            ParamDef def[3];
        } made{};
        makeParamDef(made.def[0], "iMSG", "intercom MSG", AM_ParamTypeText, "", 0.0f, 1.0f, 1.0f);
        made.def[0].flags = 0x8001180;
        makeParamDef(made.def[1], "iMSGt", "MSG transmit", AM_ParamTypeText, "", 0.0f, 1.0f, 1.0f);
        made.def[1].flags = 0x8000180;
        makeParamDef(made.def[2], "MSGqd", "messages queued", AM_ParamTypeMeter, "", 0.0f, 100.0f, 0.0f);
        return made;
    }();
    return rows.def;
}

// Appends text to a field of `size` bytes at `length`, cutting what does not fit.
void appendBounded(char* field, int size, int& length, const char* text)
{
    // One byte stays reserved for the zero: with size 8 and length 6, one more character goes to
    // index 6 and the terminator to index 7. A null text adds nothing.
    for (; text != nullptr && *text != '\0' && length < size - 1; ++text)
        field[length++] = *text;
    field[length] = '\0';
}

} // namespace

AM_InterComObject::AM_InterComObject(AM_AudioOwner* owner, AM_InterComOwner* messageReceiver)
    : AM_AudioObject(owner, "iCom"), receiver(messageReceiver)
{
    setParameterCount(3);
    setChannelCount(0);
    addFlags(kClassBits);
    buffer = static_cast<char*>(AM_TRACKED_ALLOC(kBufferBytes));
    std::memset(buffer, 0, kBufferBytes);
    for (int i = 0; i < 3; ++i)
        definitions[i] = parameterTable()[i];
    definitions[0].maximum = static_cast<float>(kSlotSize - 1);
    definitions[1].maximum = static_cast<float>(kSlotSize - 1);
    definitions[2].maximum = static_cast<float>(kSlotCount);
}

AM_InterComObject::~AM_InterComObject()
{
    trackedFree(buffer);
}

std::mutex& AM_InterComObject::mutex()
{
    return ringMutex;
}

const ParamDef* AM_InterComObject::getParameterInfo(int index)
{
    return index >= 0 && index < 3 ? &definitions[index] : nullptr;
}

void* AM_InterComObject::getParameterValuePointer(int index)
{
    // Only the queue meter has a value address; the two text parameters go through
    // getParameterData and setParameterData.
    return index == 2 ? &pendingCount : nullptr;
}

void* AM_InterComObject::getParameterData(int index)
{
    // Reading this parameter consumes a message: each call moves on to the next one, and null
    // means the ring is empty.
    return index == 1 ? const_cast<char*>(popMessage()) : nullptr;
}

void AM_InterComObject::setParameterData(int index, const void* data, int size)
{
    // The sign test must precede the cast below, which would turn a negative size into a huge one.
    if (index != 0 || size <= 0)
        return;
    dispatchText(data, static_cast<std::size_t>(size));
}

bool AM_InterComObject::dispatchText(const void* data, std::size_t size)
{
    if (data == nullptr)
        return false;
    if (size > static_cast<std::size_t>(kMaxMessageBytes)) {
        logMessage("iCom: a message text of more than %d bytes is not dispatched (%d bytes given)", kMaxMessageBytes,
                   size > 0x7fffffffu ? 0x7fffffff : static_cast<int>(size));
        return false;
    }
    const char* text = static_cast<const char*>(data);
    Parsed parsed;
    // The text may lack a terminating zero, so the scan is limited to the given size; a zero
    // inside it ends the text early.
    parse(text, static_cast<int>(strnlen(text, size)), parsed);
    dispatchParsed(parsed);
    return true;
}

float AM_InterComObject::getPendingCount() const
{
    // Read without ringMutex, hence the atomic access to the plain float that the parameter
    // pointer also exposes.
    return std::atomic_ref<float>(const_cast<float&>(pendingCount)).load(std::memory_order_relaxed);
}

// The caller must hold ringMutex. Both positions step forward before use, so they name the last
// slot written and the last one read.
void AM_InterComObject::writeSlot(const char* targets, const char* message, const char* argument)
{
    std::atomic_ref<float> pending(pendingCount);
    writePosition = (writePosition + 1) % kSlotCount;
    const float full = static_cast<float>(kSlotCount - 1);
    // At kSlotCount - 1 waiting messages the oldest is skipped to make room. The count then stays
    // as it is, because one message left and one arrived.
    if (pending.load(std::memory_order_relaxed) >= full)
        readPosition = (readPosition + 1) % kSlotCount;
    char* slot = buffer + writePosition * kSlotSize;
    int length = 0;
    slot[0] = '\0';
    appendBounded(slot, kSlotSize, length, "\\@");
    appendBounded(slot, kSlotSize, length, targets);
    appendBounded(slot, kSlotSize, length, "\\#");
    appendBounded(slot, kSlotSize, length, message);
    appendBounded(slot, kSlotSize, length, "\\+");
    appendBounded(slot, kSlotSize, length, argument);
    if (pending.load(std::memory_order_relaxed) < full)
        pending.store(pending.load(std::memory_order_relaxed) + 1.0f, std::memory_order_relaxed);
}

// The mutex is taken before the count rises, and the destructor lowers the count before the member
// lock lets go, so a count above 0 means that this thread holds the mutex.
AM_InterComObject::DrainLock::DrainLock() : lock(ringMutex)
{
    ++drainDepth;
}

AM_InterComObject::DrainLock::~DrainLock()
{
    --drainDepth;
}

bool AM_InterComObject::postMessage(const char* targets, const char* message, const char* argument)
{
    if (targets == nullptr || message == nullptr || argument == nullptr)
        return false;
    // std::mutex is not recursive, so a handler that posts during its own thread's drain must skip
    // the lock.
    if (drainDepth > 0) {
        writeSlot(targets, message, argument);
        return true;
    }
    std::lock_guard<std::mutex> lock(ringMutex);
    writeSlot(targets, message, argument);
    return true;
}

bool AM_InterComObject::tryPostMessage(const char* targets, const char* message, const char* argument)
{
    if (targets == nullptr || message == nullptr || argument == nullptr)
        return false;
    if (drainDepth > 0) {
        writeSlot(targets, message, argument);
        return true;
    }
    // Never waits: when the mutex is not obtained the message is not queued, and false leaves a
    // retry to the caller.
    std::unique_lock<std::mutex> lock(ringMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    writeSlot(targets, message, argument);
    return true;
}

const char* AM_InterComObject::popMessage()
{
    std::atomic_ref<float> pending(pendingCount);
    const float count = pending.load(std::memory_order_relaxed);
    // The count is a float holding whole numbers, so a half separates none from one.
    if (count <= 0.5f)
        return nullptr;
    readPosition = (readPosition + 1) % kSlotCount;
    pending.store(count - 1.0f > 0.0f ? count - 1.0f : 0.0f, std::memory_order_relaxed);
    // Points into the ring and is no copy; the slot is reused once later posts have gone round to
    // it.
    return buffer + readPosition * kSlotSize;
}

namespace {

bool isMarker(char c)
{
    return c == '@' || c == '#' || c == '+';
}

} // namespace

// Splits the text in one pass. "\@A,B\#load\+x,y" gives targets A and B, message "load" and
// argument "x,y", since a comma separates only within a target list. Text before the first marker
// counts as argument, and repeated argument parts are joined.
void AM_InterComObject::parse(const char* text, int limit, Parsed& out)
{
    out = Parsed{};
    enum Field { kArgument, kTarget, kMessage } field = kArgument;
    bool listMode = false;
    // The field being read: a fixed name field (targets, message) or the argument.
    char* name = nullptr;
    int length = 0;
    auto startTarget = [&] {
        // With all target places taken, name is null and the characters of further targets are
        // dropped.
        name = out.targetCount < kMaxTargets ? out.targets[out.targetCount++] : nullptr;
        length = 0;
    };
    // The argument is taken in runs between markers rather than character by character.
    int runStart = 0;
    auto flushArgument = [&](int end) {
        if (field == kArgument && end > runStart)
            out.argument.append(text + runStart, static_cast<std::size_t>(end - runStart));
    };
    int i = 0;
    for (; text != nullptr && i < limit && text[i] != '\0'; ++i) {
        const char c = text[i];
        // A doubled backslash before a marker is the escaped, literal "\@",
        // "\#" or "\+" of a forwarded text (a clipboard reply), not a marker.
        if (c == '\\' && i + 2 < limit && text[i + 1] == '\\' && isMarker(text[i + 2])) {
            // The run before the escape is stored first, to keep the order. For an escape at index
            // 5, i ends on the marker character at 7 and the next run starts at 8.
            flushArgument(i);
            const char literal[2] = {'\\', text[i + 2]};
            for (const char part : literal) {
                if (field == kArgument)
                    out.argument.push_back(part);
                else if (name != nullptr && length < kNameSize - 1) {
                    name[length++] = part;
                    name[length] = '\0';
                }
            }
            i += 2;
            runStart = i + 1;
            continue;
        }
        if (c == '\\' && i + 1 < limit && isMarker(text[i + 1])) {
            flushArgument(i);
            const char marker = text[++i];
            if (marker == '@') {
                field = kTarget;
                listMode = true;
                startTarget();
            } else {
                listMode = false;
                field = marker == '#' ? kMessage : kArgument;
                name = field == kMessage ? out.message : nullptr;
                // A second "\#" continues the message where the first part ended instead of
                // overwriting it.
                length = field == kMessage ? static_cast<int>(std::strlen(out.message)) : 0;
            }
            runStart = i + 1;
            continue;
        }
        if (field == kArgument)
            continue;
        if (c == ',' && listMode && field == kTarget) {
            startTarget();
            continue;
        }
        // Names hold 32 characters; the rest of a longer one is dropped.
        if (name != nullptr && length < kNameSize - 1) {
            name[length++] = c;
            name[length] = '\0';
        }
    }
    // The last argument run has no marker after it to trigger its flush.
    flushArgument(i);
}

// The match is exact, case included. A result of 0 means that the name is no group, which leaves
// it to the lookup of single targets.
uint32_t AM_InterComObject::classGroupMask(const char* name)
{
    if (name == nullptr)
        return 0;
    for (uint32_t bit = 0; bit < 16; ++bit) {
        if (std::strcmp(name, kClassGroups[bit]) == 0)
            return uint32_t{1} << bit;
    }
    return 0;
}

void AM_InterComObject::dispatch(const char* text)
{
    // The count stops at kMaxMessageBytes, so a longer text is dispatched cut to that length.
    if (text != nullptr)
        dispatchText(text, strnlen(text, static_cast<std::size_t>(kMaxMessageBytes)));
}

void AM_InterComObject::dispatchParsed(const Parsed& parsed)
{
    // The broadcast passes no data, so these pointers must be set before it for receivers to fetch
    // the text. They point into parsed and are cleared before it can go away.
    currentMessage = parsed.message;
    currentArgument = parsed.argument.c_str();
    uint32_t mask = 0;
    bool handled[kMaxTargets] = {};
    for (int t = 0; t < parsed.targetCount; ++t) {
        if (const uint32_t bit = classGroupMask(parsed.targets[t])) {
            mask |= bit;
            handled[t] = true;
        }
    }
    // All groups share one broadcast: "AudioMan" (bit 0) and "ViewMan" (bit 8) give the mask
    // 0x101.
    if (mask != 0)
        broadcast(mask, AM_MsgTextCommand, 0, nullptr);
    for (int t = 0; t < parsed.targetCount; ++t) {
        if (handled[t])
            continue;
        // An object found under the name wins; "Preferences" reaches the receiver itself only when
        // the lookup finds none. Other unknown names are ignored.
        AM_AudioObject* target = receiver != nullptr ? receiver->findMessageTarget(parsed.targets[t]) : nullptr;
        if (target != nullptr)
            target->textCommand(parsed.message, parsed.argument.c_str());
        else if (receiver != nullptr && std::strcmp(parsed.targets[t], "Preferences") == 0)
            receiver->applyPreferencesMessage(parsed.message, parsed.argument.c_str());
    }
    currentMessage = nullptr;
    currentArgument = nullptr;
}
