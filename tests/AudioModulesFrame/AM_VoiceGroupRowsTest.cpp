// Voices rendered in groups through a member's pair or quad routine leave the
// members after it exactly what they would see one voice at a time: every
// control row, current value and activity word, and the grouped member's
// output channels. Small members make every row tell its voice: two writers
// before the grouped member, the grouped member itself, and a reader after it
// whose rows lie between the writers' (so the rows a later voice gets back
// come in two runs). The same notes play with grouping off and on; what the
// reader saw, per voice and call, and the outputs must match bit for bit.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace AM_EngineTest;

constexpr int kValues = EngineData::kControlValuesPerRow;

// A value that names the voice, the row, the place in the row and the call
// (whole numbers below 2^24: exact in a float).
float mark(int tag, int voice, int row, int position, const EngineData& engine)
{
    return static_cast<float>(tag * 1'000'000 + voice * 100'000 + static_cast<int>(engine.totalChunks % 64) * 1000 +
                              row * 20 + position);
}

// Writes its voice's marks into the span of each of its rows, their current
// values and activity words.
void writeRows(const AM_AudioObject& module, int tag, int start, int count, const CircuitChainEntry& entry,
               EngineData& engine)
{
    for (int r = 0; r < module.getModBufferCount(); ++r) {
        const int row = module.getFirstModBuffer() + r;
        for (int p = start * 4; p < (start + count) * 4; ++p)
            engine.controlRow(row)[p] = mark(tag, entry.voiceIndex, row, p, engine);
        engine.controlBusValues[row] = mark(tag, entry.voiceIndex, row, 99, engine);
        engine.controlBusActive[row] = tag * 100 + entry.voiceIndex;
    }
}

class RowWriter : public FakeModule {
public:
    RowWriter(AM_AudioOwner* owner, const char* name, int rows, int tagValue) : FakeModule(owner, name), tag(tagValue)
    {
        setCounts(0, rows, rows);
    }
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override
    {
        const float heard = readsRow >= 0 ? engine->controlBusValues[readsRow] : 0.0f;
        writeRows(*this, tag, *startChunk, *chunkCount, *entry, *engine);
        for (int r = 0; r < getModBufferCount(); ++r) {
            for (int p = *startChunk * 4; p < (*startChunk + *chunkCount) * 4; ++p)
                engine->controlRow(getFirstModBuffer() + r)[p] += heard;
        }
    }
    // Takes a run in one call when told to, unless the row it hears does not stand.
    bool takesRunNow(const CircuitChainEntry&, const EngineData&, int, uint64_t standing, int) const override
    {
        return runs && (readsRow < 0 || ((standing >> readsRow) & 1u) != 0);
    }
    int tag;
    bool runs = false;
    int readsRow = -1;  // a row whose current value its marks add
};

// The member rendered in groups: marks in its two output channels and its
// row, for each voice of a pair or group in turn on that voice's engine. Its
// row's activity word tells the voice being rendered the engine names (the
// focus, which a note inside a call moves).
class GroupedTone : public FakeModule {
public:
    GroupedTone(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name) { setCounts(2, 1, 1); }
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override
    {
        writeRows(*this, 3, *startChunk, *chunkCount, *entry, *engine);
        engine->controlBusActive[getFirstModBuffer()] += 10'000 * (engine->displayVoice + 1);
        for (int c = 0; c < 2; ++c) {
            float* out = engine->channel(entry->outputChannel + c);
            for (int i = *startChunk * 16; i < (*startChunk + *chunkCount) * 16; ++i)
                out[i] = mark(4 + c, entry->voiceIndex, 0, i, *engine);
        }
    }
    AM_PairRoutine getPairRoutine(const CircuitChainEntry&, const EngineData&) override { return &renderPair; }
    AM_QuadRoutine getQuadRoutine(const CircuitChainEntry&, const EngineData&) override { return &renderGroup; }

private:
    static void renderPair(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                           CircuitChainEntry* b, EngineData* engineB)
    {
        CircuitChainEntry* voices[2] = {a, b};
        EngineData* engines[2] = {engineA, engineB};
        renderGroup(startChunk, chunkCount, 2, voices, engines);
    }
    static void renderGroup(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* voices,
                            EngineData* const* engines)
    {
        for (int i = 0; i < count; ++i) {
            int start = *startChunk;
            int chunks = *chunkCount;
            voices[i]->member->process(&start, &chunks, voices[i], engines[i]);
        }
    }
};

// What the reader saw for one voice in one call.
struct Sight {
    std::vector<uint32_t> rows;
    std::vector<uint32_t> values;
    std::vector<int32_t> active;
    std::vector<uint32_t> channels;
    int end = 0;  // the values of the rows' call span end here
};

// After the grouped member: keeps every row, current value and activity word
// and its input channels, then writes its own rows and adds its input,
// weighted by voice, into its output channels.
class RowReader : public FakeModule {
public:
    RowReader(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name) { setCounts(2, 2, 2); }
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override
    {
        Sight sight;
        sight.end = (*startChunk + *chunkCount) * 4;
        const int slots = engine->signalSlotCount;
        for (int i = 0; i < slots * kValues; ++i)
            sight.rows.push_back(std::bit_cast<uint32_t>(engine->controlBus[i]));
        for (int row = 0; row < slots; ++row) {
            sight.values.push_back(std::bit_cast<uint32_t>(engine->controlBusValues[row]));
            sight.active.push_back(engine->controlBusActive[row]);
        }
        const int first = *startChunk * 16;
        const int end = (*startChunk + *chunkCount) * 16;
        for (int c = 0; c < 2; ++c) {
            for (int i = first; i < end; ++i)
                sight.channels.push_back(std::bit_cast<uint32_t>(engine->channel(entry->inputChannel + c)[i]));
        }
        seen[entry->voiceIndex].push_back(std::move(sight));
        if (entry->voiceIndex == endsVoice && seen[entry->voiceIndex].size() >= endsAtCall)
            entry->flags |= CircuitChainEntry::kVoiceEnded;
        writeRows(*this, 6, *startChunk, *chunkCount, *entry, *engine);
        const float weight = static_cast<float>(entry->voiceIndex + 1) / 8.0f;
        for (int c = 0; c < 2; ++c) {
            for (int i = first; i < end; ++i)
                engine->channel(entry->outputChannel + c)[i] += weight * engine->channel(entry->inputChannel + c)[i];
        }
    }
    std::array<std::vector<Sight>, VoiceCircuitData::kVoiceCapacity> seen;
    // Voice `endsVoice`'s sound ends at its call `endsAtCall` (counted from 1).
    int endsVoice = -1;
    std::size_t endsAtCall = 0;
};

// An owner with its own sound generator: both renders draw the same values.
struct OwnRandomOwner : TestOwner {
    using TestOwner::TestOwner;
    AM_SharedRandom& getSoundRandom() override { return sound; }
    AM_SharedRandom sound;
};

// A main circuit holding the voice circuit and the four members. The
// reader's rows are laid out between the writers', but it runs last.
struct GroupRig {
    TestEngine engine;
    OwnRandomOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    AM_VoiceCircuit* circuit = new AM_VoiceCircuit(&owner);
    RowWriter* early = new RowWriter(&owner, "WrA: WriterA", 2, 1);
    RowReader* reader = new RowReader(&owner, "Read: Reader");
    RowWriter* late = new RowWriter(&owner, "WrB: WriterB", 2, 2);
    GroupedTone* tone = new GroupedTone(&owner, "Tone: Tone");
    std::unique_ptr<BuiltTree> built;

    GroupRig()
    {
        // A call of several chunks is one span: the groups counted a call.
        circuit->setChunkRuns(false);
        circuit->setupVoices();
        circuit->setVoiceCountTable(true);
        main->add(circuit);
        tone->setChannels(0, 2);
        reader->setChannels(2, 0);
        for (AM_AudioObject* member : std::initializer_list<AM_AudioObject*>{early, reader, late, tone})
            circuit->add(member);
        owner.modulationSources = {{"ModWheel", 1}};
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        // As many rows as the members have: the last is the grouped member's.
        const int slots = tone->getFirstModBuffer() + tone->getModBufferCount();
        engine.busStore.assign(static_cast<std::size_t>(slots * kValues), 0.0f);
        engine.busValues.assign(static_cast<std::size_t>(slots), 0.0f);
        engine.busActive.assign(static_cast<std::size_t>(slots), 0);
        engine.data.controlBus = engine.busStore.data();
        engine.data.controlBusValues = engine.busValues.data();
        engine.data.controlBusActive = engine.busActive.data();
        engine.data.signalSlotCount = slots;
        owner.buildCatalogue(main.get());
        engine.data.gateChainHead = circuit;
        circuit->setOrderCount(0);
        for (const char* name : {"WrA: WriterA", "WrB: WriterB", "Tone: Tone", "Read: Reader"}) {
            AM_AudioObject* member = AM_AudioObject::findByFullName(circuit, name);
            circuit->appendToOrder(name, member->getInputChannel(), member->getOutputChannel());
        }
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
    }
    void render(int first, int count)
    {
        engine.fillChannel(0, 0.0f);
        engine.fillChannel(1, 0.0f);
        CircuitChainEntry call = entryFor(main.get());
        call.routine(&first, &count, &call, &engine.data);
        engine.data.totalChunks += count;
    }
};

struct Grouping {
    const char* name;
    int voices;
    bool quads;
    bool wide;
    bool everyRowRead;  // every row named by a source selector (its usage bit set)
    // Per call: pairs, groups of four and wide groups counted.
    int pairs;
    int groupsOfFour;
    int wideGroups;
};

struct Played {
    std::array<std::vector<Sight>, VoiceCircuitData::kVoiceCapacity> seen;
    std::vector<uint32_t> output;
    uint64_t pairs = 0;
    uint64_t groupsOfFour = 0;
    uint64_t wideGroups = 0;
};

constexpr int kGroupedCalls = 5;

// Notes on every voice in the first call (no grouping: events are due), on
// two MIDI channels of different mod wheels (the lanes' rows differ by
// voice), then whole and split sub-blocks. Before each call the gate's
// activity word is set to a value no voice leaves: what a voice finds there
// must be what the voice rendered before it left.
Played play(const Grouping& g, bool grouped)
{
    GroupRig rig;
    AM_VoiceCircuit& circuit = *rig.circuit;
    circuit.setVoicePairing(grouped);
    circuit.setVoiceQuads(g.quads);
    circuit.setWideVoiceGroups(g.wide);
    if (g.everyRowRead)
        rig.engine.data.controlBusActiveMask[0] = rig.engine.data.controlBusActiveMask[1] = ~0u;
    circuit.handleMidiEvent(AM_MidiEvent::kModWheel, 1, 0, 0, 1.0f, 0.5f);
    for (int v = 0; v < g.voices; ++v)
        circuit.handleMidiEvent(AM_MidiEvent::kNote, v % 2, 0, 0, static_cast<float>(40 + 5 * v),
                                static_cast<float>(30 + 11 * v));
    const int gateRow = circuit.getFirstModBuffer();
    const std::pair<int, int> spans[] = {{0, 4}, {0, 4}, {0, 4}, {0, 1}, {1, 3}, {0, 4}};
    static_assert(std::size(spans) == kGroupedCalls + 1);
    Played played;
    for (const auto& [first, count] : spans) {
        rig.engine.data.controlBusActive[gateRow] = -9;
        rig.render(first, count);
        for (int c = 0; c < 2; ++c) {
            for (int i = first * 16; i < (first + count) * 16; ++i)
                played.output.push_back(std::bit_cast<uint32_t>(rig.engine.channel(c)[i]));
        }
    }
    played.seen = rig.reader->seen;
    played.pairs = circuit.getPairedVoiceCalls();
    played.groupsOfFour = circuit.getQuadVoiceCalls();
    played.wideGroups = circuit.getWideGroupCalls();
    return played;
}

// The first word where two lists differ, -1 when they match.
template <class T>
int firstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return static_cast<int>(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return static_cast<int>(i);
    }
    return -1;
}

// Where two sights first differ; empty when they match.
std::string difference(const Sight& a, const Sight& b)
{
    if (const int i = firstDifference(a.rows, b.rows); i >= 0)
        return "row " + std::to_string(i / kValues) + " value " + std::to_string(i % kValues);
    if (const int i = firstDifference(a.values, b.values); i >= 0)
        return "current value of row " + std::to_string(i);
    if (const int i = firstDifference(a.active, b.active); i >= 0)
        return "activity word of row " + std::to_string(i);
    if (const int i = firstDifference(a.channels, b.channels); i >= 0)
        return "input channel sample " + std::to_string(i);
    return {};
}

TEST(VoiceGroupRows, MembersAfterTheGroupedOneSeeWhatTheyWouldOneVoiceAtATime)
{
    const Grouping groupings[] = {
        {"pairs", 2, false, false, false, 1, 0, 0},
        {"three through the quad routine", 3, true, false, false, 1, 0, 0},
        {"four", 4, true, false, false, 2, 1, 0},
        {"four and a pair of six", 6, true, false, true, 3, 1, 0},
        {"eight", 8, true, true, false, 4, 2, 1},
        {"eight, every row read", 8, true, true, true, 4, 2, 1},
    };
    for (const Grouping& g : groupings) {
        SCOPED_TRACE(g.name);
        const Played single = play(g, false);
        const Played group = play(g, true);
        EXPECT_EQ(single.pairs, 0u);
        EXPECT_EQ(group.pairs, static_cast<uint64_t>(g.pairs * kGroupedCalls));
        EXPECT_EQ(group.groupsOfFour, static_cast<uint64_t>(g.groupsOfFour * kGroupedCalls));
        EXPECT_EQ(group.wideGroups, static_cast<uint64_t>(g.wideGroups * kGroupedCalls));
        for (int v = 0; v < g.voices; ++v) {
            const std::vector<Sight>& a = single.seen[static_cast<std::size_t>(v)];
            const std::vector<Sight>& b = group.seen[static_cast<std::size_t>(v)];
            ASSERT_EQ(a.size(), b.size()) << "voice " << v;
            std::size_t call = 0;
            while (call < a.size() && difference(a[call], b[call]).empty())
                ++call;
            if (call < a.size())
                ADD_FAILURE() << "voice " << v << " call " << call << ": " << difference(a[call], b[call]);
        }
        EXPECT_EQ(firstDifference(single.output, group.output), -1) << "output sample";
    }
}

} // namespace

// A voice circuit that takes a call of several chunks gives its members, per
// chunk, exactly what the calls of one chunk each give (the main circuit's
// run of chunks, which hands every chunk to the circuit alone when it does
// not take runs): every row, current value, activity word and channel the
// reader sees, per voice and chunk, and the outputs. The events land before
// calls or inside them (a frame of the call), and what they move differs
// from case to case.
namespace {

struct RunEvent {
    int call;   // before this call
    int type;
    int frame;  // the frame of the call it lands on
    float value1;
    float value2;
};

struct RunCase {
    const char* name;
    std::vector<RunEvent> events;
    float glide;
    bool lone;     // one voice only: its runs take one span
    bool watched;  // a view attached to the circuit, which is in use
    // The writers: 0 take runs chunk by chunk; 1 take them in one call; 2 as
    // 1, the second hearing the reader's current value (the reader runs after it).
    int writers = 0;
    bool ungrouped = false;  // voice pairing off
    int endsVoice = -1;      // the reader ends this voice's sound at its call endsAtCall
    int endsAtCall = 0;
    float mode = -1.0f;  // the circuit's "Mode"; negative: as made
};

struct RunPlayed : Played {
    uint64_t voiceRuns = 0;
    uint64_t memberRuns = 0;
    uint64_t standingRuns = 0;
    uint64_t pairs = 0;
    int queries = 0;  // the view's queries and notifications, the last position asked
    int notifications = 0;
    int lastPosition = -1;
};

RunPlayed playRuns(const RunCase& rc, bool runs)
{
    GroupRig rig;
    AM_VoiceCircuit& circuit = *rig.circuit;
    circuit.setChunkRuns(runs);
    rig.early->runs = rig.late->runs = rc.writers != 0;
    circuit.setVoicePairing(!rc.ungrouped);
    rig.reader->endsVoice = rc.endsVoice;
    rig.reader->endsAtCall = static_cast<std::size_t>(rc.endsAtCall);
    if (rc.writers == 2)
        rig.late->readsRow = rig.reader->getFirstModBuffer();
    RecordingView view;
    if (rc.watched) {
        circuit.retainUse(true);
        circuit.setAttachedView(&view, 1);
    }
    rig.main->setContainersByChunk(true);
    rig.engine.data.controlBusActiveMask[0] = rig.engine.data.controlBusActiveMask[1] = ~0u;
    if (rc.glide > 0.0f)
        rig.owner.setParameterValue(rig.owner.indexOf(&circuit, "Porta"), false, rc.glide);
    if (rc.mode >= 0.0f)
        rig.owner.setParameterValue(rig.owner.indexOf(&circuit, "Mode"), false, rc.mode);
    const std::pair<int, int> spans[] = {{0, 4}, {0, 4}, {0, 4}, {0, 4}, {1, 3}, {0, 4}, {0, 4}, {0, 2},
                                         {2, 2}, {0, 4}, {0, 4}, {0, 4}};
    RunPlayed played;
    int call = 0;
    for (const auto& [first, count] : spans) {
        for (const RunEvent& e : rc.events) {
            if (e.call == call)
                circuit.handleMidiEvent(e.type, 0, e.frame, 0, e.value1, e.value2);
        }
        rig.render(first, count);
        for (int c = 0; c < 2; ++c) {
            for (int i = first * 16; i < (first + count) * 16; ++i)
                played.output.push_back(std::bit_cast<uint32_t>(rig.engine.channel(c)[i]));
        }
        ++call;
    }
    played.seen = rig.reader->seen;
    played.voiceRuns = circuit.getVoiceRunCalls();
    played.memberRuns = circuit.getMemberRunCalls();
    played.standingRuns = circuit.getStandingRunCalls();
    played.pairs = circuit.getPairedVoiceCalls();
    played.queries = view.queries;
    played.notifications = view.notifications;
    played.lastPosition = view.lastPosition;
    if (rc.watched) {
        circuit.setAttachedView(nullptr, 1);
        circuit.retainUse(false);
    }
    return played;
}

// What a member may read of the rows: the values up to its span's end (the
// later ones are not yet written, whatever they hold).
Sight upToTheSpan(Sight sight)
{
    for (std::size_t i = 0; i < sight.rows.size(); ++i) {
        if (static_cast<int>(i % kValues) >= sight.end)
            sight.rows[i] = 0;
    }
    return sight;
}

// Every voice's sights up to each chunk's end, and the outputs, match.
void expectTheSameSights(const RunPlayed& singly, const RunPlayed& runs)
{
    for (int v = 0; v < VoiceCircuitData::kVoiceCapacity; ++v) {
        const std::vector<Sight>& a = singly.seen[static_cast<std::size_t>(v)];
        const std::vector<Sight>& b = runs.seen[static_cast<std::size_t>(v)];
        ASSERT_EQ(a.size(), b.size()) << "voice " << v;
        std::size_t call = 0;
        while (call < a.size() && difference(upToTheSpan(a[call]), upToTheSpan(b[call])).empty())
            ++call;
        if (call < a.size())
            ADD_FAILURE() << "voice " << v << " chunk call " << call << ": "
                          << difference(upToTheSpan(a[call]), upToTheSpan(b[call]));
    }
    EXPECT_EQ(firstDifference(singly.output, runs.output), -1) << "output sample";
}

} // namespace

TEST(VoiceRunRows, MembersSeeInARunWhatTheySeeChunkByChunk)
{
    using E = AM_MidiEvent;
    const RunCase cases[] = {
        {"a lone voice", {{0, E::kNote, 0, 60, 100}, {9, E::kNote, 0, 60, 0}}, 0.0f, true, false},
        {"a lone voice, watched", {{0, E::kNote, 0, 60, 100}, {9, E::kNote, 0, 60, 0}}, 0.0f, false, true},
        {"a lone voice, its note inside a call", {{1, E::kNote, 2, 60, 100}}, 0.0f, true, false},
        {"pressure moving",
         {{0, E::kNote, 0, 60, 100}, {3, E::kPolyPressure, 0, 60, 0.7f}, {6, E::kPolyPressure, 0, -1, 0.2f}},
         0.0f,
         true,
         false},
        {"bend and mod wheel moving",
         {{0, E::kNote, 0, 60, 100}, {2, E::kPitchWheel, 0, 0, 0.9f}, {5, E::kModWheel, 0, 0, 0.4f},
          {7, E::kPitchWheel, 0, 0, -0.3f}},
         0.0f,
         true,
         false},
        {"gliding",
         {{0, E::kNote, 0, 48, 100}, {4, E::kNote, 0, 67, 100}, {4, E::kNote, 0, 48, 0}},
         30.0f,
         false,
         false},
        {"three voices, one released",
         {{0, E::kNote, 0, 48, 100}, {0, E::kNote, 0, 55, 90}, {2, E::kNote, 1, 60, 80}, {5, E::kNote, 0, 55, 0}},
         0.0f,
         false,
         false,
         1},
        {"a lone voice, its writers taking runs", {{1, E::kNote, 2, 60, 100}}, 0.0f, true, false, 1},
        {"a lone voice, its writers taking runs, pressure moving",
         {{0, E::kNote, 0, 60, 100}, {3, E::kPolyPressure, 0, 60, 0.7f}, {9, E::kNote, 0, 60, 0}},
         0.0f,
         true,
         false,
         1},
        {"a lone voice, the second writer hearing the reader", {{1, E::kNote, 2, 60, 100}}, 0.0f, true, false, 2},
    };
    for (const RunCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        const RunPlayed singly = playRuns(rc, false);
        const RunPlayed runs = playRuns(rc, true);
        EXPECT_EQ(singly.standingRuns, 0u);
        EXPECT_EQ(singly.voiceRuns, 0u);
        EXPECT_EQ(singly.memberRuns, 0u);
        if (rc.lone) {
            EXPECT_GT(runs.voiceRuns, 0u) << "no run took one span";
            EXPECT_EQ(runs.memberRuns > 0u, rc.writers != 0) << "members took runs in one call";
        } else {
            EXPECT_EQ(runs.voiceRuns, 0u) << "a run took one span";
        }
        // A watched circuit is asked about every chunk as before.
        EXPECT_EQ(runs.queries, singly.queries);
        EXPECT_EQ(runs.notifications, singly.notifications);
        EXPECT_EQ(runs.lastPosition, singly.lastPosition);
        if (rc.watched) {
            EXPECT_GT(singly.queries, 0);
        }
        expectTheSameSights(singly, runs);
    }
}

// Voices that ring together through a run whose spans stand (no event, lanes
// settled, pressure at its target, glide done) take their first chunk's span
// again in the later chunks: what the members see must not change, whether
// the voices group or not, whether a voice's event, release or end falls in
// a run, and whether the focus voice is among them.
TEST(VoiceRunRows, StandingVoicesOfARunSeeWhatTheySeeChunkByChunk)
{
    using E = AM_MidiEvent;
    auto notes = [](int count) {
        std::vector<RunEvent> events;
        for (int v = 0; v < count; ++v)
            events.push_back({0, E::kNote, 0, static_cast<float>(40 + 5 * v), static_cast<float>(30 + 11 * v)});
        return events;
    };
    auto with = [](std::vector<RunEvent> events, std::initializer_list<RunEvent> more) {
        events.insert(events.end(), more);
        return events;
    };
    struct StandingCase {
        RunCase run;
        bool pairs;         // the voices render in pairs or groups
        bool stands = true;  // some voice's span stands through a run
    };
    const StandingCase cases[] = {
        {{"two voices", notes(2), 0.0f, false, false}, true},
        {{"four voices", notes(4), 0.0f, false, false}, true},
        {{"eight voices", notes(8), 0.0f, false, false}, true},
        {{"two voices, ungrouped", notes(2), 0.0f, false, false, 0, true}, false},
        {{"four voices, ungrouped", notes(4), 0.0f, false, false, 0, true}, false},
        {{"eight voices, ungrouped", notes(8), 0.0f, false, false, 0, true}, false},
        {{"four voices, one released inside a run", with(notes(4), {{5, E::kNote, 2, 50, 0}}), 0.0f, false, false},
         true},
        {{"four voices, one released before a run", with(notes(4), {{3, E::kNote, 0, 50, 0}}), 0.0f, false, false},
         true},
        {{"four voices, a note starting inside a run", with(notes(4), {{6, E::kNote, 1, 72, 90}}), 0.0f, false,
          false},
         true},
        {{"eight voices, the focus voice ending inside a run", notes(8), 0.0f, false, false, 0, false, 7, 10}, true},
        {{"four voices, another ending inside a run", notes(4), 0.0f, false, false, 0, false, 1, 14}, true},
        {{"four voices, the wheels moving",
          with(notes(4), {{2, E::kPitchWheel, 0, 0, 0.9f}, {5, E::kModWheel, 0, 0, 0.4f}}),
          0.0f,
          false,
          false},
         true},
        {{"four voices, pressure moving", with(notes(4), {{3, E::kPolyPressure, 0, 45, 0.7f}}), 0.0f, false, false},
         true},
        {{"four voices gliding", with(notes(4), {{4, E::kNote, 0, 67, 100}}), 30.0f, false, false}, true, false},
        {{"four voices, a short glide", with(notes(4), {{4, E::kNote, 0, 67, 100}}), 6.0f, false, false}, true},
        {{"four voices, their writers taking runs", notes(4), 0.0f, false, false, 1}, true},
        {{"four voices, watched", notes(4), 0.0f, false, true}, false},
        {{"duo gliding, a key pressed and one let go inside runs",
          with(notes(2), {{5, E::kNote, 2, 57, 90}, {8, E::kNote, 1, 45, 0}}), 6.0f, false, false, 0, false, -1, 0,
          3.0f},
         false, false},
    };
    for (const StandingCase& sc : cases) {
        const RunCase& rc = sc.run;
        SCOPED_TRACE(rc.name);
        const RunPlayed singly = playRuns(rc, false);
        const RunPlayed runs = playRuns(rc, true);
        EXPECT_EQ(singly.standingRuns, 0u);
        EXPECT_EQ(runs.standingRuns > 0u, sc.stands) << "a voice repeated its span";
        EXPECT_EQ(runs.voiceRuns, 0u) << "a run took one span";
        EXPECT_EQ(runs.pairs > 0u, sc.pairs) << "pairs and groups";
        EXPECT_EQ(runs.queries, singly.queries);
        EXPECT_EQ(runs.notifications, singly.notifications);
        expectTheSameSights(singly, runs);
    }
}
