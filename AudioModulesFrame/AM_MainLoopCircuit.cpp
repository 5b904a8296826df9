/*
 * Runs a container circuit that turns MIDI controllers into modulation signals and renders its
 * member modules around them. A controller event only stores a target in the voice data; the
 * process routines later move the current values towards those targets and write them to the
 * engine's control rows. Each run that finds its chain header then applies the matrix, renders the
 * members and restores the matrix, in that order. Both process routines share one body and differ
 * in the smoothing rule and in how members are chosen. The circuit's own parameters take the
 * lowest indices, and higher ones are shifted down before they reach the base class.
 */
#include "AudioModulesFrame/AM_MainLoopCircuit.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>

namespace {

ParamDef makeOwnDefinition(const char* shortName, const char* longName, int32_t type, float maximum,
                           float defaultValue, uint32_t flags)
{
    ParamDef def{};
    makeParamDef(def, shortName, longName, type, "", 0.0f, maximum, defaultValue);
    // OR-ed in so that flags set by makeParamDef survive.
    def.flags |= flags;
    return def;
}

// Built by this unit's static initialiser, never written afterwards.
const ParamDef kOwnDefinitions[AM_MainLoopCircuit::kOwnParameters] = {
    makeOwnDefinition("CcOp", "Output", AM_ParamTypeReal, 200.0f, 100.0f, 0x7),
    makeOwnDefinition("RnDm", "Random", AM_ParamTypeReal, 100.0f, 10.0f, 0x403),
    makeOwnDefinition("RnDmB", "Randomize", AM_ParamTypeInteger, 1.0f, 0.0f, 0x2480),
};

struct OutputName {
    const char* name;
    uint32_t kind;
};
// Entry k names the output whose values smoothControllers writes to row firstModBuffer + k, so
// this order has to agree with the controller indices used in handleController.
constexpr OutputName kOutputNames[AM_MainLoopCircuit::kControllers] = {
    {"ModWhl", 0x60002}, {"PitchW", 0x50003}, {"CtrlA", 0x70002}, {"CtrlB", 0x70002}};

} // namespace

// Outputs and buffers are declared with the same count, so each controller has a row of its own.
// The container flag is also what takesChunksSingly tests when this circuit is itself a member of
// another one.
AM_MainLoopCircuit::AM_MainLoopCircuit(AM_AudioOwner* circuitOwner, int channelsAvailable, const char* name)
    : AM_CircuitObject(circuitOwner, name, channelsAvailable)
{
    setChannelCount(channelsAvailable);
    setParameterCount(kOwnParameters);
    setModOutputCount(kControllers);
    setModBufferCount(kControllers);
    addFlags(AM_AudioFlagContainer | AM_AudioFlagMidiChain);
}

// The state lies kVoiceBlockBytes past the start of the voice data. runMain works out the same
// address from the chain entry, so a change of layout has to be made in both places. Callers must
// handle null, which means there is no voice data.
AM_MainLoopCircuit::ControllerState* AM_MainLoopCircuit::getControllerState() const
{
    return voiceData != nullptr ? reinterpret_cast<ControllerState*>(voiceData + kVoiceBlockBytes) : nullptr;
}

AM_MainLoopCircuit::Room* AM_MainLoopCircuit::getRoom() const
{
    AM_CircuitHeader* header = getHeader();
    return header != nullptr && header->subclassRoom != nullptr ? reinterpret_cast<Room*>(header->subclassRoom)
                                                                : nullptr;
}

// The base class receives the message in every case, after the broadcast if there is one.
void AM_MainLoopCircuit::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_MsgMainLoopQuery && value == 1)
        broadcast(0x1, AM_MsgMainLoopQuery, 69, data);
    AM_CircuitObject::handleMessage(sender, type, value, data);
}

// Own definitions come first; index kOwnParameters becomes index 0 of the base class. The other
// parameter methods use the same shift and have to stay in step with it.
const ParamDef* AM_MainLoopCircuit::getParameterInfo(int index)
{
    if (index < 0)
        return nullptr;
    if (index < kOwnParameters)
        return &kOwnDefinitions[index];
    return AM_CircuitObject::getParameterInfo(index - kOwnParameters);
}

int AM_MainLoopCircuit::getParameterOptions(int index, const FixedString32** names)
{
    if (index >= 0 && index < kOwnParameters) {
        // None of the own parameters has option names, so the caller's pointer is cleared rather
        // than left with an old value.
        if (names != nullptr)
            *names = nullptr;
        return 0;
    }
    return AM_CircuitObject::getParameterOptions(index - kOwnParameters, names);
}

// The output level lives in the object itself, while the other two own values live in the room and
// yield null as long as there is no room.
void* AM_MainLoopCircuit::getParameterValuePointer(int index)
{
    if (index < 0)
        return nullptr;
    if (index == 0)
        return &outputLevel;
    if (index < kOwnParameters) {
        Room* room = getRoom();
        if (room == nullptr)
            return nullptr;
        // The pointer is untyped: index 1 leads to a float and the trigger to an integer, matching
        // the types in kOwnDefinitions.
        return index == 1 ? static_cast<void*>(&room->randomAmount) : static_cast<void*>(&room->randomizeTrigger);
    }
    return AM_CircuitObject::getParameterValuePointer(index - kOwnParameters);
}

// Of the own parameters only the trigger at index 2 causes work here; the others are simply read
// where they are needed.
void AM_MainLoopCircuit::parameterChanged(int index, const void* value)
{
    if (index < 0)
        return;
    if (index < kOwnParameters) {
        if (index != 2)
            return;
        Room* room = getRoom();
        // A value passed in takes precedence over the stored one. With neither a value nor a room
        // the trigger counts as 0 and nothing happens.
        const int32_t trigger = value != nullptr ? *static_cast<const int32_t*>(value)
                                                 : (room != nullptr ? room->randomizeTrigger : 0);
        if (trigger != 0) {
            std::printf("randomizing...\n");
            // Without a room the amount falls back to the definition's default, 10.0.
            randomizeSubtree(room != nullptr ? room->randomAmount : kOwnDefinitions[1].defaultValue);
        }
        return;
    }
    AM_CircuitObject::parameterChanged(index - kOwnParameters, value);
}

AM_ProcessRoutine AM_MainLoopCircuit::getProcessRoutine(EngineData*)
{
    return routineSelector == 0 ? &AM_MainLoopCircuit::processRoutineA : &AM_MainLoopCircuit::processRoutineB;
}

void AM_MainLoopCircuit::describeModSource(int index, AM_ModOutputInfo* info)
{
    if (info == nullptr)
        return;
    if (index >= 0 && index < kControllers) {
        printFormatted(info->name, "%s", kOutputNames[index].name);
        info->kind = kOutputNames[index].kind;
    } else {
        // An index outside the controller range still gets a usable description, the circuit's
        // name followed by the number, and is marked valid like the others.
        printFormatted(info->name, "%s %d", getName(), index);
        info->kind = kDefaultModOutputKind;
    }
    info->valid = 1;
}

// The base class goes first, so the room and controller state looked up afterwards are the ones it
// leaves in place.
void AM_MainLoopCircuit::initData(EngineData* engineData)
{
    AM_CircuitObject::initData(engineData);
    if (Room* room = getRoom()) {
        room->randomAmount = kOwnDefinitions[1].defaultValue;
        room->randomizeTrigger = 0;
        // smoothControllers takes its rows from this copy, so changing the member alone would not
        // move the rows written.
        room->firstModBuffer = firstModBuffer;
    }
    if (ControllerState* state = getControllerState())
        *state = ControllerState{};
}

void AM_MainLoopCircuit::clearRunningState()
{
    AM_CircuitObject::clearRunningState();
    ControllerState* state = getControllerState();
    if (state == nullptr)
        return;
    // A wake from sleep keeps the host's controller values, smoothed to their targets.
    const bool keep = owner != nullptr && owner->isWakingFromSleep();
    ControllerState fresh{};
    if (keep) {
        std::copy(std::begin(state->target), std::end(state->target), std::begin(fresh.target));
        // Current is filled from the old target, not the old current, so no ramp is left to
        // finish. A controller caught at 0.3 on its way to 0.8 resumes at 0.8.
        std::copy(std::begin(state->target), std::end(state->target), std::begin(fresh.current));
    }
    *state = fresh;
}

void AM_MainLoopCircuit::processMidiEvent(int type, int channel, int offset, float value1, float value2)
{
    handleController(type, channel, offset, value1, value2);
}

// Stores the event's second value as the new target and leaves the current value alone, so the
// change is heard as a ramp. The position within the block is ignored: the ramp begins with the
// next smoothing call. Other event types are dropped.
void AM_MainLoopCircuit::handleController(int type, int, int, float, float value2)
{
    int controller;
    switch (type) {
    case AM_MidiEvent::kModWheel:
        controller = kModWheel;
        break;
    case AM_MidiEvent::kPitchWheel:
        controller = kPitchWheel;
        break;
    case AM_MidiEvent::kBreath:
        controller = kControllerA;
        break;
    case AM_MidiEvent::kExpression:
        controller = kControllerB;
        break;
    default:
        return;
    }
    ControllerState* state = getControllerState();
    if (state == nullptr)
        return;
    state->target[controller] = value2;
    // Clearing the step makes the next call work out a new one. Routine A would otherwise keep the
    // step of the previous ramp, which may even point the wrong way.
    state->step[controller] = 0.0f;
}

namespace {

// A controller at its target with no step (neither of them -0.0): every
// smoothing road writes its value and leaves it and the step as they are.
bool atRest(float current, float target, float step) noexcept
{
    // Bits are compared because -0.0 equals 0.0 as a float. Adding a zero step turns -0.0 into
    // +0.0, so such a value is not left unchanged by smoothing and must not count as resting.
    const auto bits = std::bit_cast<std::uint32_t>(current);
    return bits == std::bit_cast<std::uint32_t>(target) && bits != 0x80000000u && std::bit_cast<std::uint32_t>(step) == 0u;
}

// atRest for the four controllers at once.
bool allAtRest(const float* current, const float* target, const float* step) noexcept
{
    // Reads exactly four floats from each array. Every lane that passes all three tests becomes
    // all ones, and the mask collects one bit per lane: if only the last controller is moving the
    // result is 0x7, not 0xf.
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current));
    const __m128i same = _mm_cmpeq_epi32(bits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(target)));
    const __m128i minusZero = _mm_cmpeq_epi32(bits, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128i still = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(step)), _mm_setzero_si128());
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(minusZero, _mm_and_si128(same, still)))) == 0xf;
}

// The usual call, every controller at rest: each valid row's span takes its
// controller's value (values: four a chunk, so whole vectors) and its bus
// value, as the smoothing's rest road writes them.
void holdControllers(const float* current, int count, int firstRow, int first, int values, EngineData& engine) noexcept
{
    // One test covers all the rows together. If any part fails, the slower road below checks row
    // by row and still serves those that are valid.
    if (count == AM_MainLoopCircuit::kControllers && engine.controlBus != nullptr && engine.controlBusValues != nullptr &&
        firstRow >= 0 && firstRow + count <= engine.signalSlotCount && first >= 0 &&
        first + values <= EngineData::kControlValuesPerRow) {
        // Every row valid and writable: the four rows lie one after another.
        float* out = engine.controlRow(firstRow) + first;
        for (int k = 0; k < AM_MainLoopCircuit::kControllers; ++k) {
            const __m128 held = _mm_set1_ps(current[k]);
            for (int i = 0; i < values; i += 4)
                _mm_storeu_ps(out + k * EngineData::kControlValuesPerRow + i, held);
        }
        // Stores four bus values at once, which is right only because count was checked against
        // kControllers above.
        _mm_storeu_ps(engine.controlBusValues + firstRow, _mm_loadu_ps(current));
        return;
    }
    // Row samples and bus values are guarded separately, so a span that does not fit its row still
    // leaves the bus value up to date.
    const bool canWrite = engine.controlBus != nullptr && first >= 0 && first + values <= EngineData::kControlValuesPerRow;
    for (int k = 0; k < count; ++k) {
        const int row = firstRow + k;
        if (row < 0 || row >= engine.signalSlotCount)
            continue;
        if (canWrite) {
            float* out = engine.controlRow(row) + first;
            const __m128 held = _mm_set1_ps(current[k]);
            for (int i = 0; i < values; i += 4)
                _mm_storeu_ps(out + i, held);
        }
        if (engine.controlBusValues != nullptr)
            engine.controlBusValues[row] = current[k];
    }
}

// A fading entry steps its fade once a call, and a circuit that does not
// take runs itself steps its own bookkeeping once a call: these take a call
// of several chunks one chunk at a time.
bool takesChunksSingly(const CircuitChainEntry& member) noexcept
{
    if (member.fading != 0)
        return true;
    // The flag is tested before the cast, since only containers are treated as AM_CircuitObject. A
    // plain module that is not fading takes the whole run at once.
    if ((member.member->getFlags() & AM_AudioFlagContainer) == 0)
        return false;
    return !static_cast<const AM_CircuitObject*>(member.member)->takesChunkRuns();
}

// Whether taking a member's modulation output values after its run can
// change any: it has buffers of its own or refreshes every one.
bool takesModOutputs(const AM_AudioObject& member) noexcept
{
    return member.getModBufferCount() > 0 || (member.getFlags() & AM_AudioFlagRefreshAllBuffers) != 0;
}

// When split, start 2 with count 3 becomes the calls (2, 1), (3, 1) and (4, 1), each on local
// copies. When not split, the callee gets the caller's own pointers.
template <typename Call>
void callByChunks(int* startChunk, int* chunkCount, bool singly, Call&& call)
{
    if (!singly || *chunkCount <= 1) {
        call(startChunk, chunkCount);
        return;
    }
    for (int chunk = *startChunk; chunk < *startChunk + *chunkCount; ++chunk) {
        int first = chunk;
        int count = 1;
        call(&first, &count);
    }
}

} // namespace

bool AM_MainLoopCircuit::controllersAtRest() const
{
    const ControllerState* state = getControllerState();
    // With no state there is nothing to smooth, which counts as resting.
    if (state == nullptr)
        return true;
    for (int k = 0; k < kControllers; ++k) {
        if (!atRest(state->current[k], state->target[k], state->step[k]))
            return false;
    }
    return true;
}

// Advances each controller by one call and writes four values per chunk: startChunk 2 with
// chunkCount 3 fills positions 8 to 19 of each row. State advances even when the rows cannot be
// written.
void AM_MainLoopCircuit::smoothControllers(ControllerState& state, const Room& room, int startChunk,
                                           int chunkCount, EngineData* engine, bool routineB)
{
    const int values = chunkCount * 4;
    const int first = startChunk * 4;
    const bool canWrite = engine->controlBus != nullptr && first >= 0 && values > 0 &&
                          first + values <= EngineData::kControlValuesPerRow;
    const float timeStep = engine->inverseSampleRate;
    if (values > 0 && allAtRest(state.current, state.target, state.step)) {
        holdControllers(state.current, kControllers, room.firstModBuffer, first, values, *engine);
        return;
    }
    for (int k = 0; k < kControllers; ++k) {
        const int row = room.firstModBuffer + k;
        const bool rowValid = row >= 0 && row < engine->signalSlotCount;
        float& current = state.current[k];
        float& step = state.step[k];
        const float target = state.target[k];
        if (values > 0 && atRest(current, target, step)) {
            if (canWrite && rowValid)
                std::fill_n(engine->controlRow(row) + first, values, current);
        } else if (values > 0) {
            const float difference = target - current;
            // Adaptive step: fast for small moves, slower as the jump grows.
            auto adaptive = [&]() {
                // The step grows faster than the distance. A difference of 0.05 gives 0.5 squared,
                // or 0.25, hence 2.4 time steps per value; a difference of 1.0 gives 0.000625,
                // hence 19200. Near 1.05 the denominator approaches zero, so the guard takes the
                // whole difference as the step instead of dividing.
                const float shaped = (1.05f - std::fabs(difference)) * 0.5f;
                const float denominator = shaped * shaped;
                return denominator > 1e-12f ? timeStep * 12.0f * difference / denominator : difference;
            };
            if (!routineB) {
                // Worked out once per ramp and then kept across calls, giving a straight line
                // until the target is reached or a new event clears the step.
                if (step == 0.0f)
                    step = adaptive();
            } else if (engine->midiControlSmoothing == 0) {
                // Spreads the whole distance over this call: from 0.2 to 1.0 in 8 values is 0.1
                // each.
                step = difference / static_cast<float>(values);
            } else if (engine->midiControlSmoothing == 1) {
                // Covers 30 percent of the remaining distance per call, whatever its length: from
                // 0 towards 1 the calls end near 0.3, 0.51 and 0.657.
                step = 0.3f * difference / static_cast<float>(values);
            } else {
                const float fresh = adaptive();
                // The kept step is replaced only by a larger one, so the ramp does not slow down
                // as the distance shrinks.
                if (std::fabs(fresh) > std::fabs(step))
                    step = fresh;
            }
            const float end = current + step * static_cast<float>(values);
            float* out = canWrite && rowValid ? engine->controlRow(row) + first : nullptr;
            // The end is predicted before anything is written. If it would pass the target, the
            // whole span takes the target at once. Landing exactly on it does not count as
            // passing: in routine A the step then survives, and the next call passes the target
            // and clears it.
            if ((step > 0.0f && end > target) || (step < 0.0f && end < target)) {
                current = target;
                step = 0.0f;
                if (out != nullptr) {
                    for (int i = 0; i < values; ++i)
                        out[i] = target;
                }
            } else {
                for (int i = 0; i < values; ++i) {
                    current += step;
                    if (out != nullptr)
                        out[i] = current;
                }
            }
            // Ends the 30 percent approach, which would otherwise keep creeping closer. The row is
            // already written, so the snapped value shows first in the bus value below.
            if (routineB && std::fabs(target - current) < kSettledDistance)
                current = target;
        }
        // Holds the value at the end of the call, and is refreshed even for an empty span.
        if (rowValid && engine->controlBusValues != nullptr)
            engine->controlBusValues[row] = current;
    }
}

void AM_MainLoopCircuit::runMain(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine,
                                 bool routineB)
{
    if (entry == nullptr || entry->member == nullptr || startChunk == nullptr || chunkCount == nullptr ||
        engine == nullptr)
        return;
    auto* circuit = static_cast<AM_MainLoopCircuit*>(entry->member);
    if (!routineB)
        circuit->traceProcess("in");
    // Comes before the header is read, so the lists walked below reflect the changes.
    circuit->applyPendingChanges(engine);
    auto* header = static_cast<AM_CircuitHeader*>(entry->globalData);
    if (header == nullptr || header->entries == nullptr)
        return;
    // Without voice data the controllers are not smoothed, but the matrix and the members still
    // run.
    if (entry->voiceData != nullptr) {
        auto* block = static_cast<AM_CircuitVoiceBlock*>(entry->voiceData);
        block->chunkCount = *chunkCount;
        block->startChunk = *startChunk;
        auto* state = reinterpret_cast<ControllerState*>(static_cast<uint8_t*>(entry->voiceData) + kVoiceBlockBytes);
        if (const Room* room = circuit->getRoom())
            smoothControllers(*state, *room, *startChunk, *chunkCount, engine, routineB);
    }
    // Has to follow the smoothing, which writes this call's controller values, and precede the
    // members. It is paired with restoreMatrix, so the loops in between skip members with continue
    // and must not return.
    applyMatrix(header->containerIndex, *startChunk, *chunkCount, engine);
    if (!routineB) {
        // Routine A renders every position in order, each as an isolated module.
        for (int position = 0; position < header->orderCount; ++position) {
            CircuitChainEntry& member = header->entries[header->order[position]];
            member.voiceIndex = entry->voiceIndex;
            renderMember(circuit, startChunk, chunkCount, member, engine, true);
        }
    } else {
        // The active list holds positions, not entry indices, and ends at the marker or at its
        // full size. Positions beyond orderCount are skipped. inUseList runs parallel to this
        // list, so it is indexed by i and not by position.
        for (int i = 0; i < AM_CircuitHeader::kListSize && header->activeList[i] != AM_CircuitHeader::kListEnd;
             ++i) {
            const int position = header->activeList[i];
            if (position >= header->orderCount)
                continue;
            CircuitChainEntry& member = header->entries[header->order[position]];
            member.voiceIndex = entry->voiceIndex;
            if (header->inUseList[i] != 0) {
                renderMember(circuit, startChunk, chunkCount, member, engine, true);
                continue;
            }
            // A fading entry goes on even when disabled or without a routine, because renderMember
            // hands it to runChainEntry. Any other entry has its routine called directly and
            // therefore needs one.
            if (member.fading == 0 &&
                ((member.flags & CircuitChainEntry::kEnabled) == 0 || member.routine == nullptr))
                continue;
            renderMember(circuit, startChunk, chunkCount, member, engine, false);
            if (takesModOutputs(*member.member))
                takeModOutputValues(member.member, *startChunk, *chunkCount, engine);
        }
    }
    restoreMatrix(header->containerIndex, engine);
    if (!routineB)
        circuit->traceProcess("out");
}

void AM_MainLoopCircuit::renderMember(AM_MainLoopCircuit* circuit, int* startChunk, int* chunkCount,
                                      CircuitChainEntry& member, EngineData* engine, bool isolated)
{
    // The null test has to come before takesChunksSingly, which dereferences the member. Splitting
    // also requires containersByChunk on the circuit.
    const bool singly =
        *chunkCount > 1 && circuit->containersByChunk && member.member != nullptr && takesChunksSingly(member);
    callByChunks(startChunk, chunkCount, singly, [&](int* first, int* count) {
        if (isolated)
            renderIsolatedModule(circuit, first, count, &member, engine);
        else if (member.fading != 0)
            runChainEntry(first, count, &member, engine);
        else
            member.routine(first, count, &member, engine);
    });
}

void AM_MainLoopCircuit::processRoutineA(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                         EngineData* engine)
{
    runMain(startChunk, chunkCount, entry, engine, false);
}

void AM_MainLoopCircuit::processRoutineB(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                         EngineData* engine)
{
    runMain(startChunk, chunkCount, entry, engine, true);
}
