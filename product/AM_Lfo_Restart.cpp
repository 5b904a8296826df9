// AM_Lfo: restart modes, the single-mode hand-over and the gate output
// (messages 80 and 81 to the envelopes).

#include "product/AM_Lfo.h"

#include "AudioModulesFrame/AM_EngineData.h"

#include <cmath>

namespace {

constexpr int32_t kMessageGateOn = AM_MsgGateOn;
constexpr int32_t kMessageGateOff = AM_MsgGateOff;
constexpr int32_t kMessageFirstKeyDown = AM_MsgFirstKeyDown;
constexpr int32_t kMessageLastKeyUp = AM_MsgLastKeyUp;

constexpr int kGateOn = 1;
constexpr int kLegatoGate = 3;

enum RestartMode : int32_t { kSync = 0, kGate = 1, kSingle = 2, kRandom = 3 };

} // namespace

void AM_Lfo::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The first-key message only arms the restart; the next gate event in single mode consumes the
    // flag, so it has to arrive before that event. Neither key message reaches the base class.
    if (type == kMessageFirstKeyDown) {
        restartArmed = 1;
        return;
    }
    if (type == kMessageLastKeyUp)
        return;
    AM_AudioObject::handleMessage(sender, type, value, data);
}

bool AM_Lfo::isSharedInstance() const
{
    const AM_LfoGlobalRecord* g = ownGlobalRecord();
    return g != nullptr && g->restartMode == kSingle;
}

// Puts the voice back at phase 0 with cleared smoothing, a fresh random pair and the fade at its
// beginning. A caller wanting another phase must set it afterwards.
void AM_Lfo::restartVoice(AM_LfoVoiceRecord& voice)
{
    voice.phase = 0.0;
    voice.previousValue = 0.0f;
    voice.smoothBand = 0.0f;
    voice.smoothLow = 0.0f;
    voice.symmetryLatch = -1.0f;
    voice.random[0] = drawBipolar();
    voice.random[1] = drawBipolar();
    voice.randomHalf = 0;
    voice.fadeLevel = 0.0f;
    voice.age = 0;
}

bool AM_Lfo::gateRoseWithin(const EngineData* engine, int64_t chunks) const
{
    // Chunk counts only grow while the engine runs; a rise "after" the current
    // sub-block (the counter was reset) is not recent.
    if (lastGateRise == kNoGateRise || engine == nullptr)
        return false;
    // The window is half-open: with chunks = 2, an elapsed count of 0 or 1 is recent and 2 is not.
    const int64_t elapsed = engine->totalChunks - lastGateRise;
    return elapsed >= 0 && elapsed < chunks;
}

void AM_Lfo::processGateEvent(int* voicePointer, int* kindPointer, float*, float*, EngineData* engine)
{
    if (voicePointer == nullptr || kindPointer == nullptr)
        return;
    const int kind = *kindPointer;
    if (kind != kGateOn && kind != kLegatoGate)
        return;
    const int v = *voicePointer;
    AM_LfoVoiceRecord* voice = voiceRecord(v);
    const AM_LfoGlobalRecord* g = ownGlobalRecord();
    if (voice == nullptr || g == nullptr)
        return;
    // The engine can still be null after this fallback; sync mode then sends gate off, because no
    // song position can be computed.
    if (engine == nullptr)
        engine = ownerEngineData();
    const int32_t mode = g->restartMode;
    // Sym > Phse as stored: the gate state at phase 0 (the cycle's first part lasts Sym percent).
    const bool stateAtStart = g->symmetry > g->phaseOffset;

    // In this branch only gate mode restarts the voice; other modes leave its phase, fade and age
    // untouched.
    if (freeGateRestart) {
        if (mode == kGate) {
            restartVoice(*voice);
            setGateOutput(stateAtStart, v, true);
        }
        return;
    }
    // Without extended parameters, or with a mode outside 0 to 3, only the fade starts over and
    // the phase runs on.
    if (!extendedParameters || mode < kSync || mode > kRandom) {
        voice->fadeLevel = 0.0f;
        voice->age = 0;
        return;
    }

    if (mode == kSync) {
        // The phase is not written here; sync mode raises this flag and works out the gate from
        // the song position instead.
        voice->syncPending = 1;
        voice->random[0] = drawBipolar();
        voice->random[1] = drawBipolar();
        voice->randomHalf = 0;
        bool state = false;
        if (engine != nullptr) {
            const double increment =
                cycleIncrement(g->sync, g->rate, engine->secondsPerSample, engine->tempo);
            const double beatsPerStep = 4.0 * engine->secondsPerSample * engine->tempo / 60.0;
            double position = static_cast<double>(0.01f * g->phaseOffset);
            if (beatsPerStep > 0.0)
                position += increment * engine->songPosition / beatsPerStep;
            // Subtracting the floor wraps into 0 to 1, negative positions included: 2.3 gives 0.3
            // and -0.3 gives 0.7. With symmetry 50 the first is gate on, the second off unless a
            // rise was recent.
            const double cyclePosition = position - std::floor(position);
            state = static_cast<double>(0.01f * g->symmetry) > cyclePosition ||
                    gateRoseWithin(engine, kSyncRiseWindowChunks);
        }
        voice->symmetryLatch = -1.0f;
        setGateOutput(state, v, true);
        voice->fadeLevel = 0.0f;
        voice->age = 0;
        return;
    }

    if (mode == kSingle) {
        if (restartArmed == 0) {
            // The shared LFO already runs: a gate-on that coincides with its
            // rise only hands the new voice the gate.
            if (gateRoseWithin(engine, kSingleRiseWindowChunks))
                setGateOutput(true, v, true);
            return;
        }
        // Clearing the flag makes the restart one-shot: further notes take the early return above
        // until another first-key message arrives.
        restartArmed = 0;
        pendingRestartVoice = v;
    }

    restartVoice(*voice);
    setGateOutput(stateAtStart, v, true);
    // Must follow restartVoice, which would otherwise reset the drawn phase to 0.
    if (mode == kRandom)
        voice->phase = static_cast<double>(drawUnit());
    voice->fadeLevel = 0.0f;
    voice->age = 0;
}

// Sends the gate to the envelopes when it changes; force sends it even when the stored state
// already matches, as a newly started voice needs.
void AM_Lfo::setGateOutput(bool state, int v, bool force)
{
    const AM_LfoGlobalRecord* g = ownGlobalRecord();
    if (g == nullptr)
        return;
    // In extended single mode the gate state lives in record 0 whichever voice is passed, so
    // voices share one change check.
    const bool shared = g->extended != 0 && g->restartMode == kSingle;
    AM_LfoVoiceRecord* voice = voiceRecord(shared ? 0 : v);
    if (voice == nullptr)
        return;
    if ((voice->gateState != 0) == state && !force)
        return;
    // Voice 5 in extended sync mode gives target 5; in single mode, or without extended
    // parameters, the target is -1.
    const int32_t target = (g->extended != 0 && g->restartMode != kSingle) ? v : -1;
    if (state) {
        broadcast(0, kMessageGateOn, target, nullptr);
        // Only unforced rises are timestamped, so gates sent from processGateEvent never count as
        // recent rises in gateRoseWithin.
        if (!force) {
            if (const EngineData* engine = ownerEngineData())
                lastGateRise = engine->totalChunks;
        }
    } else {
        broadcast(0, kMessageGateOff, target, nullptr);
    }
    // Stored after forced sends too, so the next unforced call compares against what was last
    // broadcast.
    voice->gateState = state ? 1 : 0;
}
