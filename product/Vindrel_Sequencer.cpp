/*
 * Describes the parameters of a step sequencer whose data lives in an oscillator module, and fills
 * its display meters while audio runs. Parameter rows are built on demand from shared templates,
 * and value pointers lead into the oscillator's parameter block or its sequencer store. The
 * metering routine has no object of its own to work on, so resetState must first put the
 * oscillator pointer into the record that the routine reads. A separate check tells whether a
 * voice's lanes stay on their current steps for a number of chunks.
 */
#include "product/Vindrel_Sequencer.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "product/Vindrel_Osc.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

struct RowSources {
    // Entry order is the parameter index order, because getParameterInfo picks a row by its index;
    // a swapped pair would show one parameter's name and range on another's value.
    std::array<ParamDef, Vindrel_Sequencer::kFixedRows> fixed;
    ParamDef meter;  // SVM / SRL rows
    ParamDef step;   // V<snapshot>_<step> rows
};

const RowSources& rowSources()
{
    // Built once, on first use (a thread-safe local static).
    static const RowSources sources = {
        {
            makeParamRow("Time", "Time", AM_ParamTypeInteger, 0, 2, 0, AM_ParamFlagPublic),
            makeParamRow("Div", "Divide", AM_ParamTypeReal, 1, 16, 1,
                         AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic),
            makeParamRow("gate", "Gate/Trigger", AM_ParamTypeInteger, 0, 2, 2, AM_ParamFlagPublic),
            makeParamRow("Mul1", "Multiply1", AM_ParamTypeInteger, 1, 16, 1, AM_ParamFlagPublic),
            makeParamRow("Mul2", "Multiply2", AM_ParamTypeInteger, 1, 16, 1, AM_ParamFlagPublic),
            makeParamRow("Mul3", "Multiply3", AM_ParamTypeInteger, 1, 16, 1, AM_ParamFlagPublic),
            makeParamRow("Mul4", "Multiply4", AM_ParamTypeInteger, 1, 16, 1, AM_ParamFlagPublic),
            makeParamRow("SnMo", "Snapshot Morph", AM_ParamTypeReal, 0, 8, 0,
                         AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic | AM_ParamFlagCyclic),
            makeParamRow("SnMS", "Mod: Snapshot S", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
            makeParamRow("SnMD", "Mod: Snapshot D", AM_ParamTypeReal, -8, 8, 0,
                         AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic),
            makeParamRow("SnpM", "Snapshot Meter", AM_ParamTypeMeter, 0, 8, 0, 0),
        },
        makeParamRow("SVM", "Seq Value Meter", AM_ParamTypeMeter, 0, 1, 0, 0),
        makeParamRow("SV", "Seq Value", AM_ParamTypeReal, -100, 100, 0, 0),
    };
    return sources;
}

// Position in the list is the stored value, so it has to follow the 0 to 2 range of the Time row;
// the gate names below do the same for their row.
constexpr FixedString32 kTimeNames[3] = {makeFixedString32("1/16"), makeFixedString32("1/1"),
                                         makeFixedString32("1s")};
constexpr FixedString32 kGateNames[3] = {makeFixedString32("free"), makeFixedString32("sync"),
                                         makeFixedString32("gate")};

// Replaces both names of a template copy by the row's formatted name.
void nameRow(ParamDef& def, const char* name)
{
    // Clears the whole field first, so no characters of the template's name remain behind a
    // shorter one.
    std::memset(def.shortName, 0, sizeof(def.shortName));
    AM_copyBounded(def.shortName, static_cast<int>(ParamDef::shortNameLimit) + 1, name);
    AM_copyBounded(def.longName, static_cast<int>(sizeof(def.longName)), name);
}

} // namespace

Vindrel_Sequencer::Vindrel_Sequencer(AM_AudioOwner* moduleOwner, const char* name, Vindrel_Osc* oscillatorModule,
                                     int instanceIndex)
    : AM_AudioObject(moduleOwner, name), oscillator(oscillatorModule), instance(instanceIndex)
{
    setParameterCount(kParameters);
    setChannelCount(2);
    setModOutputCount(0);
    setModBufferCount(0);
    addFlags(AM_AudioFlagViewViaParent);
    // The instance index counts from 0 and the label from 1, so instance 0 reads "Sequencer 1".
    printFormatted(label, "Sequencer %d", instance + 1);
}

// Fills the member definition and returns its address, so the next call overwrites the row an
// earlier caller got. An index out of range gives null.
const ParamDef* Vindrel_Sequencer::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    const RowSources& sources = rowSources();
    char name[16] = {};
    if (index < kFixedRows) {
        definition = sources.fixed[static_cast<std::size_t>(index)];
    } else if (index < kFirstStepFlag) {
        definition = sources.meter;
        // Step meters show signed values, so the lower bound drops from the template's 0 to -1;
        // the SRL rows keep 0 to 1.
        definition.minimum = -1.0f;
        printFormatted(name, "SVM%d", index - kFirstStepMeter + 1);
        nameRow(definition, name);
    } else if (index < kFirstStepValue) {
        definition = sources.meter;
        printFormatted(name, "SRL%d", index - kFirstStepFlag + 1);
        nameRow(definition, name);
    } else {
        definition = sources.step;
        const int step = index - kFirstStepValue;
        // Values run snapshot by snapshot, and both numbers count from 1: step 0 is "V1_1" and
        // step kSteps is "V2_1".
        printFormatted(name, "V%d_%d", step / kSteps + 1, step % kSteps + 1);
        nameRow(definition, name);
    }
    definition.index = index;
    // The template's range for this row is 0 to 0, and it stays so without an oscillator. The call
    // comes after the index is set, as the last change to the row.
    if (index == kSnapshotModSource && oscillator != nullptr)
        oscillator->describeSourceSelector(definition, index);
    return &definition;
}

int Vindrel_Sequencer::getParameterOptions(int index, const FixedString32** names)
{
    const FixedString32* list = nullptr;
    int count = 0;
    switch (index) {
    case kTime: list = kTimeNames; count = 3; break;
    case kGate: list = kGateNames; count = 3; break;
    case kSnapshotModSource: return oscillator != nullptr ? oscillator->getSourceOptions(names) : 0;
    default: return 0;
    }
    // A caller that wants just the count may pass null.
    if (names != nullptr)
        *names = list;
    return count;
}

// Tests the index blocks from the highest down, so each test needs only a lower bound.
void* Vindrel_Sequencer::getParameterValuePointer(int index)
{
    if (oscillator == nullptr || index < 0 || index >= kParameters)
        return nullptr;
    Vindrel_SequencerStore& store = oscillator->getSequencerStore();
    if (index >= kFirstStepValue) {
        const int step = index - kFirstStepValue;
        return &store.snapshots[step / kSteps][step % kSteps];
    }
    if (index >= kFirstStepFlag)
        return &store.stepFlags[index - kFirstStepFlag];
    if (index >= kFirstStepMeter)
        return &store.stepMeters[index - kFirstStepMeter];
    // The snapshot meter is a fixed row but lives in the store, so it is handled before the
    // parameter block is needed.
    if (index == kSnapshotMeter)
        return &store.snapshotMeter;
    Vindrel_OscParams* p = oscillator->getParams();
    if (p == nullptr)
        return nullptr;
    switch (index) {
    case kTime: return &p->sequencerTime;
    case kDivide: return &p->sequencerDivide;
    case kGate: return &p->sequencerGate;
    case kMultiply1:
    case kMultiply2:
    case kMultiply3:
    case kMultiply4: return &p->laneMultiply[index - kMultiply1];
    case kSnapshotMorph: return &p->snapshotMorph;
    case kSnapshotModSource: return &p->snapshotModSource;
    case kSnapshotModDepth: return &p->snapshotModDepth;
    default: return nullptr;
    }
}

AM_ProcessRoutine Vindrel_Sequencer::getProcessRoutine(EngineData*)
{
    return &Vindrel_Sequencer::processSequencerMeters;
}

void Vindrel_Sequencer::resetState()
{
    // Gives the metering routine its oscillator; while that pointer is null the routine returns
    // without touching a meter.
    if (Vindrel_SequencerRecord* record = getRecord())
        record->oscillator = oscillator;
}

void Vindrel_Sequencer::processSequencerMeters(int* startChunk, int*, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || entry == nullptr || engine == nullptr || entry->globalData == nullptr)
        return;
    Vindrel_Osc* osc = static_cast<Vindrel_SequencerRecord*>(entry->globalData)->oscillator;
    if (osc == nullptr)
        return;
    const Vindrel_OscParams* p = osc->getParams();
    if (p == nullptr)
        return;
    Vindrel_SequencerStore& store = osc->getSequencerStore();
    // Places this call on a running chunk count: with totalChunks 100 and startChunk 4 the
    // position is 96. Up to a total of 8 it is held at 0.
    const int64_t position = engine->totalChunks > 8 ? engine->totalChunks + *startChunk - 8 : 0;
    // The mark sits in the oscillator's store, so a position already shown is not computed again.
    if (store.displayMark >= position)
        return;
    store.displayMark = position;
    // Linear blend of snapshot a into the next one (snapshot 8 wraps to 1).
    const float morph = p->snapshotMorph;
    const int whole = static_cast<int>(morph);
    const float fraction = morph - static_cast<float>(whole);
    // The mask wraps the index: morph 7.25 blends a quarter of the way from index 7 to index 0,
    // and morph 8 gives plain index 0 with the meter at 0.
    const int a = whole & 7;
    const int b = (whole + 1) & 7;
    for (int s = 0; s < kSteps; ++s) {
        const float from = store.snapshots[a][s];
        // Values range from -100 to 100, so the factor brings them to the -1 to 1 of the SVM rows.
        store.stepMeters[s] = (from + (store.snapshots[b][s] - from) * fraction) * 0.01f;
    }
    store.snapshotMeter = static_cast<float>(a) + fraction;
}

// Returns true only when no lane in the mask can change step within the given chunks. False also
// covers every case that can't be decided, so a caller may rely on true alone.
bool Vindrel_Sequencer::lanesHoldGates(Vindrel_Osc& osc, int voice, int32_t laneMask, int chunks,
                                       const EngineData& engine)
{
    const OscVoiceState* state = osc.getVoiceState(voice);
    const Vindrel_OscParams* p = osc.getParams();
    // A note start puts every lane back on a step of its own.
    if (state == nullptr || p == nullptr || chunks < 1 || state->resetFlag != 0)
        return false;
    // The plan as the render routine takes it: the same sample period, tempo
    // and parameter version (which the render asks the same way).
    const OscVoiceState::SequencerPlan& plan = state->sequencer;
    const double period = engine.secondsPerSample > 0.0 ? engine.secondsPerSample : 1.0 / engine.sampleRate;
    // Comparing bit patterns accepts only exactly the same period and tempo; a plan made for other
    // values would give the wrong advance.
    if (plan.valid == 0 || plan.periodBits != std::bit_cast<uint64_t>(period) ||
        plan.bpmBits != std::bit_cast<uint64_t>(engine.tempo) ||
        plan.paramsVersion != osc.preparedParamsVersion(*p, engine.storageWrites))
        return false;
    for (int j = 0; j < plan.laneCount && j < Vindrel_Osc::kLanes; ++j) {
        if (((laneMask >> j) & 1) == 0)
            continue;
        // A gate moves only where a lane's step changes, which a lane's
        // position does where it passes a whole step (its end included). The
        // position moves on by speed x clock a chunk; the margin covers the
        // rounding of the chunks' sums many times over.
        const OscVoiceState::SequencerPlan::Lane& lane = plan.lanes[j];
        const double position = state->lanePosition[j];
        const double advance = lane.speed * plan.clock;
        // Written as negated comparisons so that a NaN position or advance also ends in false.
        if (!(position >= 0.0 && position < lane.length) || !(advance >= 0.0))
            return false;
        const double step = std::floor(position);
        // The lane must already have registered its current step, and must end short of the next
        // one. At position 3.2 with an advance of 0.1, 4 chunks reach 3.6 and pass, while 8 chunks
        // reach 4.0 and fail.
        if (state->lastStep[j] != static_cast<int32_t>(step) + lane.start ||
            !(position + advance * chunks + 1e-6 < step + 1.0))
            return false;
    }
    // Also reached when the mask selects none of the plan's lanes.
    return true;
}
