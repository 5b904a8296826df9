// Event input: MIDI decoding, the event queue's producer side and the
// controller road (events, MIDI learn, 14-bit pairing, the assignment map's
// controller modes and types, controller pages).

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParaMan.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Turns MIDI messages into queued events and lets assigned controllers move parameters.
// receiveMidiMessage decodes one message; controllers go on to handleController, the other kinds
// straight to addMidiEvent. handleController queues its events, then uses one acquired assignment
// table for learning, 14-bit pairing and parameter changes, in that order. Learned records are not
// written to the table here but passed on as deferred work. Changed parameters are marked in a bit
// set that takeControllerMoves empties.
constexpr std::int32_t kFourteenBitSteps = 16128;  // 126 * 128: v = 126 and 127 both reach the maximum

bool queuedType(std::int32_t type)
{
    switch (type) {
    case AM_MidiEvent::kNote:
    case AM_MidiEvent::kController:
    case AM_MidiEvent::kPitchWheel:
    case AM_MidiEvent::kModWheel:
    case AM_MidiEvent::kPolyPressure:
    case AM_MidiEvent::kAllNotesOff:
    case AM_MidiEvent::kParameterChange:
    case AM_MidiEvent::kProgramChange:
    case AM_MidiEvent::kSustain:
    case AM_MidiEvent::kBreath:
    case AM_MidiEvent::kExpression:
        return true;
    default:
        return false;
    }
}

// Equal for the learn's duplicate test (the type is not compared).
bool sameLearned(const MidiAssignment& a, const MidiAssignment& b)
{
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.parsedA == b.parsedA && a.pageOnly == b.pageOnly;
}

// Relative steps of an encoder value: Encoder127 (type 0) and Encoder64 (type 1).
std::int32_t encoderTicks(std::int32_t type, std::int32_t value)
{
    // Type 0 reads the value as a signed 7-bit number: 1 is one step up, 127 one step down. Type 1
    // counts from the centre: 65 is one step up, 63 one step down.
    if (type == 0)
        return value <= 63 ? value : value - 128;
    return value - 64;
}

} // namespace

// ---------------------------------------------------------------------------
// Decoding and queueing

std::int32_t AM_AudioMan::receiveMidiMessage(const std::uint8_t* bytes, std::int32_t offset)
{
    if (bytes == nullptr)
        return 0;
    AudioCallScope scope;
    const std::uint8_t status = bytes[0];
    // Data bytes and system messages are not taken, and 0 reports that nothing was consumed.
    // Running status is not resolved, so each message must begin with its status byte.
    if (status < 0x80 || status >= 0xF0)
        return 0;
    const std::int32_t channel = status & 0x0F;
    // Read for every channel message, so two bytes must be present; kinds that return 3 need a
    // third, except that note-off does not read it.
    const std::int32_t first = bytes[1] & 0x7F;
    switch (status & 0xF0) {
    case 0x80:
        // A note-off is a note event with velocity 0, the same event that a note-on with velocity
        // 0 gives. Velocities stay in 0 to 127, while pressure is scaled to 0 to 1.
        addMidiEvent(AM_MidiEvent::kNote, channel, offset, static_cast<float>(first), 0.0f);
        return 3;
    case 0x90:
        addMidiEvent(AM_MidiEvent::kNote, channel, offset, static_cast<float>(first),
                     static_cast<float>(bytes[2] & 0x7F));
        return 3;
    case 0xA0:
        addMidiEvent(AM_MidiEvent::kPolyPressure, channel, offset, static_cast<float>(first),
                     static_cast<float>(bytes[2] & 0x7F) / 127.0f);
        return 3;
    case 0xB0:
        handleController(channel, first, bytes[2] & 0x7F, offset);
        return 3;
    case 0xC0:
        // The block routine takes the program change at its frame: offline it
        // loads the program there, in real time the main thread does.
        addMidiEvent(AM_MidiEvent::kProgramChange, channel, offset, static_cast<float>(first),
                     static_cast<float>(bankSelect.load(std::memory_order_relaxed)));
        return 2;
    case 0xD0:
        // Channel pressure shares the type of key pressure; the note number -1 marks it as meant
        // for the whole channel.
        addMidiEvent(AM_MidiEvent::kPolyPressure, channel, offset, -1.0f, static_cast<float>(first) / 127.0f);
        return 2;
    default: {
        // The low seven bits come first. Bytes 0 and 64 give 8192, which is the centre and becomes
        // 0.0; the ends are -1.0 and just under 1.0.
        const std::int32_t bend = ((bytes[2] & 0x7F) << 7) | first;
        addMidiEvent(AM_MidiEvent::kPitchWheel, channel, offset, 0.0f,
                     static_cast<float>(bend - 8192) * 0.0001220703125f);
        return 3;
    }
    }
}

bool AM_AudioMan::addMidiEvent(std::int32_t type, std::int32_t channel, std::int32_t offset, float value1,
                               float value2)
{
    if (!queuedType(type))
        return false;
    // Negative offsets, and all offsets from one named host, are moved to the start of the block.
    if (offset < 0 || std::strcmp(hostName, "AULab") == 0)
        offset = 0;
    // Parameter and program changes need no receiver: the block carries them out itself.
    if (type != AM_MidiEvent::kParameterChange && type != AM_MidiEvent::kProgramChange &&
        getNextMidiMember() == nullptr)
        return false;
    return pushEvent(type, channel, value1, value2, offset);
}

// ---------------------------------------------------------------------------
// The controller road

double AM_AudioMan::engineSeconds() const
{
    // Written as a negated comparison so that a NaN sample rate is refused too.
    if (engineData == nullptr || !(engineData->sampleRate > 0.0f))
        return 0.0;
    // The clock counts rendered chunks, not real time: 3000 chunks at 48000 Hz are 1.0 second.
    // Between chunks it stands still.
    return static_cast<double>(engineData->totalChunks) * 16.0 / static_cast<double>(engineData->sampleRate);
}

void AM_AudioMan::handleController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                   std::int32_t offset)
{
    AudioCallScope scope;
    const float normalized = static_cast<float>(value) / 127.0f;
    const auto number = static_cast<float>(controller);
    // An absent parameter gives 0, and 0 means no controller below, so controller 0 cannot be
    // chosen for either role.
    auto controllerNumber = [this](std::int32_t index) {
        return index >= 0 ? static_cast<std::int32_t>(getParameterValue(index, false)) : 0;
    };
    const std::int32_t controlA = controllerNumber(controlAParameter);
    const std::int32_t controlB = controllerNumber(controlBParameter);
    // These events are additional: the controller still goes through the switch and, unless it
    // returns there, on to the assignments.
    if (controlA != 0 && controlA == controller)
        addMidiEvent(AM_MidiEvent::kBreath, channel, offset, number, normalized);
    if (controlB != 0 && controlB == controller)
        addMidiEvent(AM_MidiEvent::kExpression, channel, offset, number, normalized);
    switch (controller) {
    case 0:
        // Only kept, for the next program change on whichever channel; no event is queued.
        bankSelect.store(value, std::memory_order_relaxed);
        return;
    // Sustain and all-notes-off return here, so they can be neither learned nor assigned. Their
    // values stay unscaled.
    case 64:
        addMidiEvent(AM_MidiEvent::kSustain, channel, offset, 64.0f, static_cast<float>(value));
        return;
    case 123:
        addMidiEvent(AM_MidiEvent::kAllNotesOff, channel, offset, 123.0f, static_cast<float>(value));
        return;
    case 1:
        addMidiEvent(AM_MidiEvent::kModWheel, channel, offset, 1.0f, normalized);
        break;
    default:
        break;
    }
    addMidiEvent(AM_MidiEvent::kController, channel, offset, number, normalized);

    // The table may be used only until release, so the three steps share one acquire and nothing
    // may return between the two calls.
    const AM_MidiAssignTable* table = assignReader.acquire();
    learnController(channel, controller, table);
    pairFourteenBit(channel, controller);
    scanAssignments(channel, controller, value, table);
    assignReader.release();
}

void AM_AudioMan::learnController(std::int32_t channel, std::int32_t controller, const AM_MidiAssignTable* table)
{
    // The exchange claims the waiting slots at once. The count is cut to the size of the array,
    // because it may have been raised beyond it.
    const std::int32_t waiting = std::min(learnCount.exchange(0, std::memory_order_acq_rel), kLearnCapacity);
    for (std::int32_t slot = 0; slot < waiting; ++slot) {
        // Swapping in -1 empties the slot, so a request is used up by one controller, even when
        // mode 0 then declines it.
        const int parameter = learnParameters[slot].exchange(-1, std::memory_order_acq_rel);
        if (parameter < 0 || learnModeParameter < 0 || learnTypeParameter < 0)
            continue;
        const auto mode = static_cast<std::int32_t>(getParameterValue(learnModeParameter, false));
        if (mode == 0)
            continue;
        const auto type = static_cast<std::int32_t>(getParameterValue(learnTypeParameter, false));
        const std::int32_t page =
            table != nullptr && table->pageCount > 0 ? std::max(currentPage.load(std::memory_order_relaxed), 0) : 0;
        MidiAssignment record{};
        // Stored counting from 1, because 0 stands for all channels in assignmentTakes.
        record.channel = static_cast<std::uint8_t>(channel + 1);
        record.controller = static_cast<std::uint8_t>(controller);
        record.parameter = parameter;
        record.mode = static_cast<std::uint8_t>(mode);
        record.page = static_cast<std::uint8_t>(page);
        record.type = static_cast<std::uint8_t>(type);
        record.pageOnly = page > 0 ? 1 : 0;
        // Only a new assignment arms the 14-bit pairing.
        bool present = false;
        for (std::int32_t i = 0; table != nullptr && i < table->count && !present; ++i)
            present = sameLearned(table->assignments[i], record);
        if (!present) {
            // One record is remembered: when several requests are served by one message, the last
            // new one is armed.
            lastLearned = record;
            lastLearnTime = engineSeconds();
        }
        // The record is passed on even when the table holds it already; only the pairing is
        // skipped then.
        DeferredWork work;
        work.kind = kDeferLearn;
        work.record = record;
        deferWork(work);
    }
}

void AM_AudioMan::pairFourteenBit(std::int32_t channel, std::int32_t controller)
{
    // A negative time means that nothing is armed.
    if (lastLearnTime < 0.0 || lastLearned.channel - 1 != channel)
        return;
    // The halves of a 14-bit controller lie 32 apart: after 7 was learned, 39 is its partner, and
    // the other way round. The message just learned does not match itself.
    if (lastLearned.controller != controller - 32 && lastLearned.controller != controller + 32)
        return;
    // Partners within 10 ms of rendered time count as one controller; two messages between the
    // same chunks are 0 apart.
    if (engineSeconds() - lastLearnTime <= 0.01) {
        DeferredWork work;
        work.kind = kDeferUpgrade14Bit;
        work.record = lastLearned;
        deferWork(work);
    }
    // Disarmed by the first partner even when it came too late, so a later one cannot turn an old
    // record into a pair.
    lastLearnTime = -1.0;
}

float AM_AudioMan::menuValue(const ParamDef& record, float value) const
{
    const std::int32_t count = menuIdCount.load(std::memory_order_acquire);
    if (count <= 0)
        return value;
    // Without a mask, any id from 0 up is shown. With one, an id needs its bit: id 37 is bit 5 of
    // word 1, and ids from 128 up have none.
    auto visible = [&record](std::int32_t id) {
        if (id < 0)
            return false;
        if (record.maskSet == 0)
            return true;
        return id < 128 && (record.allowedSourceMask[id >> 5] & (1u << (id & 31))) != 0;
    };
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < count; ++i)
        shown += visible(menuIds[i]) ? 1 : 0;
    if (shown == 0)
        return value;
    // A selector whose maximum is 0 would divide 0 by 0: it picks the first entry.
    const float share = record.maximum > 0.0f ? value / record.maximum : 0.0f;
    // The value's share of the maximum is spread over the visible entries. With maximum 10, value
    // 5 and five visible entries it is floor(0.5 * 4 + 0.5) = 2, the third one. The result is that
    // entry's id, not its position.
    const auto wanted = static_cast<std::int32_t>(
        std::clamp(std::floor(share * static_cast<float>(shown - 1) + 0.5f), 0.0f, static_cast<float>(shown - 1)));
    for (std::int32_t i = 0, seen = 0; i < count; ++i) {
        if (!visible(menuIds[i]))
            continue;
        if (seen++ == wanted)
            return static_cast<float>(menuIds[i]);
    }
    return value;
}

void AM_AudioMan::scanAssignments(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                  const AM_MidiAssignTable* table)
{
    if (table == nullptr)
        return;
    // Remainders are kept by table index. In a new table the same index may belong to another
    // assignment, so old partial steps must not carry over.
    if (table->version != remainderVersion) {
        std::fill(std::begin(assignRemainders), std::end(assignRemainders), 0);
        remainderVersion = table->version;
    }
    const std::int32_t catalogueCount = getParameterCount(false);
    for (std::int32_t i = 0; i < table->count; ++i) {
        const MidiAssignment& assignment = table->assignments[i];
        if (!assignmentTakes(assignment, channel, controller))
            continue;
        // For a 14-bit assignment, controllers 32 to 63 bring the low half, which mode 3 handles.
        std::int32_t mode = assignment.type == 3 && controller >= 32 && controller <= 63 ? 3 : assignment.mode;
        const std::int32_t target = assignmentTarget(assignment, catalogueCount, mode);
        if (target < 0)
            continue;
        const ParamDef* record = getParameterRecord(target, false);
        if (record == nullptr)
            continue;
        const float old = getParameterValue(target, false);
        // Modes 12 to 15 jump to one of the current page's four targets. Value 0, as sent by a
        // released button, does nothing. An unset target or a missing page leads to page 1. The
        // tests above come first, so these assignments need a valid parameter as well.
        if (mode >= 12 && mode <= 15) {
            if (value == 0)
                continue;
            const MidiAssignPage* page = table->findPage(currentPage.load(std::memory_order_relaxed));
            const std::int32_t jump = page != nullptr ? page->targets[mode - 12] : 0;
            setCurrentPage(jump != 0 ? jump : 1);
            continue;
        }
        float next = controlledValue(i, assignment.type, mode, value, *record, old);
        // The flag word is loaded whole: the patch reader marks records while we read.
        const std::uint32_t flags =
            std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(record->flags)).load(std::memory_order_relaxed);
        if ((flags & AM_ParamFlagSourceSelector) != 0)
            next = menuValue(*record, next);
        // Compared after the menu mapping, so a move that ends on the same entry is neither
        // written nor marked.
        if (next != old) {
            setParameterValue(target, false, next);
            markControllerMove(target);
        }
    }
}

bool AM_AudioMan::assignmentTakes(const MidiAssignment& assignment, std::int32_t channel, std::int32_t controller)
{
    // A type 3 assignment for controller 7 also takes controller 39.
    const bool lowHalf = assignment.controller == controller - 32 && assignment.type == 3;
    if (assignment.controller != controller && !lowHalf)
        return false;
    if (assignment.channel != 0 && assignment.channel != channel + 1)
        return false;
    // Page 0 takes part on every page. With pageOnly at 1 the assignment works only while its page
    // is current; otherwise it switches to that page itself. Because of this side effect the
    // channel and controller have to be tested first.
    if (assignment.page != 0) {
        if (assignment.pageOnly == 1)
            return currentPage.load(std::memory_order_relaxed) == assignment.page;
        setCurrentPage(assignment.page);
    }
    return true;
}

std::int32_t AM_AudioMan::assignmentTarget(const MidiAssignment& assignment, std::int32_t catalogueCount,
                                           std::int32_t& mode)
{
    if (mode == 6 || mode == 7) {
        // "selected" modes act on the parameter changed last, catalogue index 0 included.
        const std::int32_t target = lastParameter.load(std::memory_order_relaxed);
        if (target < 0 || target >= catalogueCount)
            return -1;
        const ParamDef* selected = getParameterRecord(target, false);
        // The selected modes turn into plain ones for the caller: 6 becomes 2, and 7 becomes 3
        // unless the parameter is an integer, which also gets 2.
        mode = mode == 6 || (selected != nullptr && selected->kind() == AM_ParamTypeInteger) ? 2 : 3;
        return target;
    }
    const std::int32_t target = assignment.parameter;
    if (target < 0 || target >= catalogueCount)
        return -1;
    // Each ordinary assignment that takes a message makes its parameter the one that a later
    // selected mode acts on.
    lastParameter.store(target, std::memory_order_relaxed);
    return target;
}

float AM_AudioMan::controlledValue(std::int32_t slot, std::int32_t type, std::int32_t mode, std::int32_t value,
                                   const ParamDef& record, float old)
{
    const float minimum = record.minimum;
    const float maximum = record.maximum;
    const float range = maximum - minimum;
    // A mode outside 1 to 5 keeps the old value, subject only to the final clamp.
    float next = old;
    if (mode >= 1 && mode <= 5) {
        const float step = mode == 3 ? 0.01f : mode == 4 ? 12.0f : mode == 5 ? 0.1f : 1.0f;
        if (type == 0 || type == 1) {
            const std::int32_t ticks = encoderTicks(type, value);
            if (step != 1.0f) {
                next = old + step * static_cast<float>(ticks);
            } else {
                // Small ranges take up to ten ticks per unit; the rest waits.
                const std::int32_t accumulated = assignRemainders[slot] + ticks;
                // With a range of 20, 128 / 20 gives 6 ticks per unit: 8 ticks move by 1 and leave
                // 2 waiting. Division and remainder keep the sign, so turning back works alike.
                // Ranges of 128 and more take one tick per unit.
                const auto perUnit =
                    std::clamp(static_cast<std::int32_t>(std::trunc(128.0f / std::max(1.0f, range))), 1, 10);
                next = old + static_cast<float>(accumulated / perUnit);
                assignRemainders[slot] = accumulated % perUnit;
            }
        } else if (type == 2 || type == 3) {
            // A parameter without a range would divide by zero; it sits at position 0.
            const float share = range == 0.0f ? 0.0f : std::clamp((old - minimum) / range, 0.0f, 1.0f);
            const auto position = static_cast<std::int32_t>(std::floor(kFourteenBitSteps * share + 0.5f));
            // Type 2 has the high seven bits only. Type 3 keeps the low bits of the present
            // position: at 8000, which is 62 * 128 + 64, a high half of 63 gives 8128.
            std::int32_t steps = type == 2 ? value << 7 : (value << 7) | (position & 0x7F);
            // The low half replaces the low seven bits and keeps the high ones: at 8000, a value
            // of 10 gives 7936 + 10 = 7946.
            if (mode == 3)
                steps = (position & 0x3F80) | value;
            next = std::min(maximum, minimum + range * static_cast<float>(steps) / kFourteenBitSteps);
        }
    }
    if (mode == 2) {
        // Rounds the distance, not the value, so a fraction survives: from 3.25 towards 5.0 the
        // distance 1.75 becomes 2 and the result is 5.25.
        next = old + std::floor(next - old + 0.5f);
    } else if (mode == 4) {
        // Moves by whole twelves and keeps the place within them: from 3 towards 14 one boundary
        // is crossed, which gives 15. A result outside the range is dropped rather than clamped,
        // since clamping would change that place.
        next = old + 12.0f * (std::floor((next + 120.0f) / 12.0f) - std::floor((old + 120.0f) / 12.0f));
        if (next > maximum || next < minimum)
            next = old;
    } else if (mode == 5 && type != 0) {
        // Sets the place within the present span of 12, with spans centred on multiples of 12.
        // From an old value of 0 the span starts at -6: value 0 gives -5.9, 64 gives 0.0 and 127
        // gives 5.9. Staying 0.1 off both edges keeps the next message in the same span. Type 0
        // keeps its tick result.
        next = 12.0f * std::floor((old + 126.0f) / 12.0f) - 126.0f +
               (std::trunc(118.0f * static_cast<float>(value) / 127.0f) + 1.0f) * 0.1f;
        next = std::clamp(next, minimum, maximum);
    }
    // A clamp lets NaN through, so that case is caught first.
    return std::isnan(next) ? minimum : std::clamp(next, minimum, maximum);
}

// ---------------------------------------------------------------------------
// Controller pages and host calls

void AM_AudioMan::setCurrentPage(std::int32_t page)
{
    // Assignments that switch pages call this on every message; only a real change goes on to the
    // parameter and the host.
    if (currentPage.exchange(page, std::memory_order_acq_rel) == page)
        return;
    if (pageParameter >= 0) {
        setParameterValue(pageParameter, false, static_cast<float>(page));
        markControllerMove(pageParameter);
    }
    callHostDirect(0, page);
}

void AM_AudioMan::markControllerMove(std::int32_t catalogueIndex) noexcept
{
    // Indexes beyond the bit set are not marked, although the parameter itself has been changed.
    if (catalogueIndex < 0 || catalogueIndex >= kControllerMoveCapacity)
        return;
    // The bit is set before the flag. The reader clears the flag before it takes the bits, so a
    // move that falls between is found in this pass or the next. Index 70 is bit 6 of word 1.
    controllerMoves[catalogueIndex >> 6].fetch_or(std::uint64_t{1} << (catalogueIndex & 63),
                                                  std::memory_order_release);
    controllerMoved.store(true, std::memory_order_release);
}

bool AM_AudioMan::takeControllerMoves(ControllerMoveSink sink, void* context) noexcept
{
    if (!controllerMoved.exchange(false, std::memory_order_acq_rel))
        return false;
    for (std::int32_t word = 0; word < kControllerMoveCapacity / 64; ++word) {
        // Taking the whole word empties it in one step. Several moves of one parameter give a
        // single call, and a null sink discards the marks.
        std::uint64_t bits = controllerMoves[word].exchange(0, std::memory_order_acq_rel);
        while (bits != 0) {
            const int bit = std::countr_zero(bits);
            // Removes the lowest set bit, so the indexes come in rising order.
            bits &= bits - 1;
            if (sink != nullptr)
                sink(word * 64 + bit, context);
        }
    }
    return true;
}

void AM_AudioMan::callHostDirect(std::int32_t code, std::int32_t value)
{
    // A true return means that the call was deferred, so the callback must not also run here.
    if (deferFromAudioThread(kDeferCallHost, code, value))
        return;
    if (hostCallback != nullptr)
        hostCallback(code, value, hostCallbackContext);
}
