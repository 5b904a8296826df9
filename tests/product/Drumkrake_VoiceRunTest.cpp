// The voice circuit takes a run of chunks in one call and renders it exactly
// as its chunks one call each: whole instances play the same events with the
// circuit taking runs and taking chunks singly, and their outputs are
// compared bit for bit. The cases put notes at chunk starts and inside
// chunks, release and steal voices, move pressure and the bend under held
// notes, glide, and group voices.

#include "Drumkrake_FactorySounds.h"
#include "product/Vindrel_ADSR.h"
#include "product/Vindrel_Osc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace DrumkrakeTest;

namespace {

struct TimedEvent {
    long frame;
    int type;
    float value1;
    float value2;
};

TimedEvent noteAt(long frame, int key, int velocity)
{
    return {frame, AM_MidiEvent::kNote, static_cast<float>(key), static_cast<float>(velocity)};
}

std::vector<TimedEvent> patternEvents(float rate, long frames)
{
    std::vector<TimedEvent> events;
    for (const TimedNote& note : basicPattern(rate, frames))
        events.push_back(noteAt(note.frame, note.key, note.velocity));
    return events;
}

// Notes that start and end inside chunks (offsets that are no multiple of 16).
std::vector<TimedEvent> notesInsideChunks()
{
    return {noteAt(5, 60, 100),    noteAt(3001, 60, 0),   noteAt(4107, 64, 90),  noteAt(4113, 67, 80),
            noteAt(9000, 64, 0),   noteAt(9003, 67, 0),   noteAt(12345, 48, 127), noteAt(20000, 48, 0)};
}

// A held note under a moving bend and poly pressure, then one under standing ones.
std::vector<TimedEvent> movingControllers()
{
    std::vector<TimedEvent> events = {noteAt(0, 60, 100)};
    for (int k = 0; k < 40; ++k) {
        const float wave = static_cast<float>((k * 7) % 11) / 10.0f;
        events.push_back({300L * k + 17, AM_MidiEvent::kPitchWheel, 0.0f, wave * 2.0f - 1.0f});
        events.push_back({300L * k + 150, AM_MidiEvent::kPolyPressure, 60.0f, wave});
    }
    events.push_back(noteAt(14000, 60, 0));
    events.push_back(noteAt(15000, 62, 90));
    events.push_back(noteAt(30000, 62, 0));
    return events;
}

// Overlapping notes, each gliding from the last.
std::vector<TimedEvent> glidingNotes()
{
    return {noteAt(0, 48, 100),     noteAt(2000, 60, 100), noteAt(2500, 48, 0),   noteAt(6001, 55, 90),
            noteAt(6100, 60, 0),    noteAt(12000, 72, 80), noteAt(12003, 55, 0),  noteAt(20000, 72, 0)};
}

// More notes than voices, quickly: voices are stolen and retriggered.
std::vector<TimedEvent> stealingNotes()
{
    std::vector<TimedEvent> events;
    for (int k = 0; k < 24; ++k) {
        events.push_back(noteAt(700L * k + (k % 3) * 9, 40 + (k * 5) % 24, 60 + k));
        events.push_back(noteAt(700L * k + 1900, 40 + (k * 5) % 24, 0));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return events;
}

// Eight keys pressed a frame apart and held: voices render in groups.
std::vector<TimedEvent> heldChord()
{
    std::vector<TimedEvent> events;
    for (int k = 0; k < 8; ++k)
        events.push_back(noteAt(k, 40 + 3 * k, 60 + 8 * k));
    for (int k = 0; k < 8; ++k)
        events.push_back(noteAt(12000 + 97 * ((5 * k) % 8), 40 + 3 * k, 0));
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return events;
}

struct RunCase {
    const char* name;
    const char* preset;  // nullptr: the default patch
    std::vector<TimedEvent> events;
    long frames;
    int hostBlock;
    float voices;  // the "Voices" choice; negative: the preset's
    float glide;   // the "Glide" value; negative: the preset's
    bool membersTakeRuns = false;  // some runs reach the members whole
    // The oscillator module right after the envelopes: 1 the LFO and the
    // mapper after it, 2 without them (leadWithOscillator); 0 as the patch has it.
    int oscillatorLeads = 0;
    // ENV1 triggered by the LFO's gate output and moved right after the LFO,
    // which cycles every 0.1 s (lfoTriggersEnvelope).
    bool envelopeHearsLfo = false;
    // Parameter values set after the preset loads: module, parameter, value.
    struct Setting {
        const char* module;
        const char* parameter;
        float value;
    };
    std::vector<Setting> settings = {};
};

struct Played {
    std::vector<float> left;
    std::vector<float> right;
    uint64_t runs = 0;        // calls of several chunks
    uint64_t memberRuns = 0;  // runs that leading members took in one call
    uint64_t oscillatorRuns = 0;  // runs the oscillator module took in one call
    uint64_t standingRuns = 0;    // runs in which voices repeated their spans
    uint64_t voiceRuns = 0;       // runs that several standing voices took each in one turn
};

// The voice's oscillator module (nullptr: none).
Vindrel_Osc* oscillatorOf(const AM_CircuitHeader& h, int* position = nullptr)
{
    for (int p = 0; p < h.orderCount; ++p) {
        if (auto* osc = dynamic_cast<Vindrel_Osc*>(h.entries[h.order[p]].member)) {
            if (position != nullptr)
                *position = p;
            return osc;
        }
    }
    return nullptr;
}

// Moves the members between the voice's leading envelopes and its
// oscillator module (the LFO and the mapper) to the end of the voice's
// order, or takes them out of it (`drop`: the rows they would write stand),
// so that the oscillator follows members that take runs.
void leadWithOscillator(AM_CircuitHeader& h, bool drop)
{
    int from = -1;
    if (oscillatorOf(h, &from) == nullptr)
        return;
    int to = 0;
    while (to < from && dynamic_cast<Vindrel_ADSR*>(h.entries[h.order[to]].member) != nullptr)
        ++to;
    std::rotate(h.order + to, h.order + from, h.order + h.orderCount);
    if (drop)
        h.orderCount -= from - to;
}

// ENV1 takes the LFO's gate output as its trigger and follows the LFO in
// the voice's order: it hears each change of the gate from the next chunk.
void lfoTriggersEnvelope(Drumkrake_AudioMan& instance, AM_CircuitHeader& h)
{
    instance.setParameterValue(instance.getParameterIndex("ENV1", "Trig"), false, 2.0f);  // "LFO1"
    instance.setParameterValue(instance.getParameterIndex("LFO1", "Sync"), false, -3.0f);
    const auto position = [&](const char* name) {
        for (int p = 0; p < h.orderCount; ++p) {
            const AM_AudioObject* member = h.entries[h.order[p]].member;
            if (member != nullptr && std::strncmp(member->getName(), name, std::strlen(name)) == 0)
                return p;
        }
        return -1;
    };
    const int envelope = position("ENV1");
    const int lfo = position("LFO1");
    ASSERT_GE(envelope, 0);
    ASSERT_GT(lfo, envelope);
    std::rotate(h.order + envelope, h.order + envelope + 1, h.order + lfo + 1);
}

Played play(const RunCase& rc, const FactoryPreset* preset, bool runs, bool pairing = true)
{
    PlainFloatingPoint plain;
    Played played;
    Player player;
    if (preset != nullptr && !loadPreset(player, preset->text)) {
        ADD_FAILURE() << "the preset did not load";
        return played;
    }
    Drumkrake_AudioMan& instance = *player.instance;
    if (rc.voices >= 0.0f)
        instance.setParameterValue(instance.getParameterIndex("VCC", "Voices"), false, rc.voices);
    if (rc.glide >= 0.0f)
        instance.setParameterValue(instance.getParameterIndex("VCC", "Glide"), false, rc.glide);
    if (player.voices == nullptr) {
        ADD_FAILURE() << "no voice circuit";
        return played;
    }
    for (const RunCase::Setting& setting : rc.settings)
        instance.setParameterValue(instance.getParameterIndex(setting.module, setting.parameter), false,
                                   setting.value);
    player.voices->setChunkRuns(runs);
    player.voices->setVoicePairing(pairing);
    if (rc.oscillatorLeads > 0)
        leadWithOscillator(*player.voices->getHeader(), rc.oscillatorLeads == 2);
    if (rc.envelopeHearsLfo)
        lfoTriggersEnvelope(instance, *player.voices->getHeader());
    player.render(2048, false);
    std::size_t next = 0;
    for (long done = 0; done < rc.frames;) {
        const long block = std::min<long>(rc.hostBlock, rc.frames - done);
        for (; next < rc.events.size() && rc.events[next].frame < done + block; ++next) {
            const TimedEvent& event = rc.events[next];
            instance.addMidiEvent(event.type, 0, static_cast<int>(std::max(0L, event.frame - done)), event.value1,
                                  event.value2);
        }
        player.render(static_cast<int>(block), true, rc.hostBlock);
        done += block;
    }
    played.left = std::move(player.left);
    played.right = std::move(player.right);
    played.runs = player.voices->getChunkRunCalls();
    played.memberRuns = player.voices->getMemberRunCalls();
    if (const Vindrel_Osc* osc = oscillatorOf(*player.voices->getHeader()))
        played.oscillatorRuns = osc->getLoneRunCalls();
    played.standingRuns = player.voices->getStandingRunCalls();
    played.voiceRuns = player.voices->getGroupRunCalls();
    return played;
}

// The first sample where two renders differ, -1 when they match bit for bit.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return static_cast<long>(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    }
    return -1;
}

// The factory presets the tests play.
std::vector<FactoryPreset> factoryPresets()
{
    return loadFactoryPresets(std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory");
}

// The preset of that name, or none (also for no name: the default patch).
const FactoryPreset* presetNamed(const std::vector<FactoryPreset>& presets, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const auto found =
        std::find_if(presets.begin(), presets.end(), [&](const FactoryPreset& p) { return p.name == name; });
    return found != presets.end() ? &*found : nullptr;
}

} // namespace

TEST(VoiceRuns, ARunSoundsAsItsChunksOneCallEach)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    const RunCase cases[] = {
        {"basic pattern in blocks of 64", nullptr, patternEvents(48000.0f, 96000), 96000, 64, -1.0f, -1.0f,
         true},
        {"notes inside chunks", nullptr, notesInsideChunks(), 24000, 128, -1.0f, -1.0f},
        {"moving bend and pressure", nullptr, movingControllers(), 32000, 128, -1.0f, -1.0f},
        {"glide", nullptr, glidingNotes(), 24000, 100, -1.0f, 40.0f},
        {"one voice stolen and retriggered", nullptr, stealingNotes(), 20000, 128, 0.0f, -1.0f},
        {"grouped voices", "Cymbal Crash", heldChord(), 24000, 128, 5.0f, -1.0f},
        {"Hi-Hat Open in blocks of 37", "Hi-Hat Open", patternEvents(48000.0f, 48000), 48000, 37, -1.0f, -1.0f},
        {"Kick Distorted", "Kick Distorted", patternEvents(48000.0f, 48000), 48000, 128, 5.0f, -1.0f},
    };
    for (const RunCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        const FactoryPreset* preset = presetNamed(presets, rc.preset);
        ASSERT_TRUE(rc.preset == nullptr || preset != nullptr) << rc.preset;
        const Played singly = play(rc, preset, false);
        const Played runs = play(rc, preset, true);
        EXPECT_EQ(singly.runs, 0u);
        EXPECT_GT(runs.runs, 0u) << "no call of several chunks";
        if (rc.membersTakeRuns) {
            EXPECT_GT(runs.memberRuns, 0u) << "no member took a run in one call";
        }
        EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
        EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
    }
}

// A lone voice's oscillator takes a whole run in one call where the members
// before it did, the rows it reads standing: in the factory order after the
// envelopes, the LFO and the mapper (the default patch reaches it), and
// right after the envelopes with the LFO and the mapper out of the voice; it
// takes the run chunk by chunk while it reads rows of members after it (the
// LFO and the mapper moved there). It sounds the same every way.
TEST(VoiceRuns, AnOscillatorAmongTheLeadingMembersTakesTheRunInOneCall)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    std::vector<const FactoryPreset*> patches = {nullptr};
    for (const FactoryPreset& preset : presets)
        patches.push_back(&preset);
    int reached = 0;
    for (const FactoryPreset* preset : patches) {
        for (const int leads : {0, 1, 2}) {
            const char* order[] = {", the factory order", ", the LFO and mapper last", ", no LFO and mapper"};
            SCOPED_TRACE((preset != nullptr ? preset->name : std::string("the default patch")) + order[leads]);
            const RunCase rc{"", nullptr, patternEvents(48000.0f, 24000), 24000, 64, 0.0f, -1.0f, false, leads};
            const Played singly = play(rc, preset, false);
            const Played runs = play(rc, preset, true);
            EXPECT_EQ(singly.oscillatorRuns, 0u);
            // Only where every member before it took the run (the envelopes
            // both, their rows standing).
            if (leads == 1)
                EXPECT_EQ(runs.oscillatorRuns, 0u);
            else
                EXPECT_LE(runs.oscillatorRuns, runs.memberRuns);
            if (leads == 0 && preset == nullptr) {
                EXPECT_GT(runs.oscillatorRuns, 0u) << "the default patch's oscillator took no run";
            }
            reached += runs.oscillatorRuns > 0 ? 1 : 0;
            EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
            EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
        }
    }
    EXPECT_GT(reached, 0) << "no oscillator took a run";
}

namespace {

// `count` keys pressed a frame apart and held, then released one by one,
// with `more` events between.
std::vector<TimedEvent> chord(int count, std::vector<TimedEvent> more = {})
{
    std::vector<TimedEvent> events = std::move(more);
    for (int k = 0; k < count; ++k) {
        events.push_back(noteAt(k, 40 + 3 * k, 60 + 8 * k));
        events.push_back(noteAt(16000 + 97 * ((5 * k) % 8), 40 + 3 * k, 0));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return events;
}

} // namespace

// Voices ringing together through runs whose spans stand repeat their first
// chunk's span in the later chunks: two, four and eight voices, in groups and
// one by one, with a release and a new note inside runs and a bend moving
// under them, sound as their chunks one call each.
TEST(VoiceRuns, StandingVoicesRingingTogetherSoundAsTheirChunksOneCallEach)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    const std::vector<TimedEvent> inside = {noteAt(5003, 43, 0), noteAt(7011, 70, 100)};
    const std::vector<TimedEvent> bend = {{4001, AM_MidiEvent::kPitchWheel, 0.0f, 0.6f},
                                          {9000, AM_MidiEvent::kPitchWheel, 0.0f, 0.0f}};
    const RunCase cases[] = {
        {"two voices", "Cymbal Crash", chord(2), 20000, 128, 5.0f, -1.0f},
        {"four voices, a release and a note inside runs", "Cymbal Crash", chord(4, inside), 20000, 128, 5.0f,
         -1.0f},
        {"eight voices", "Kick Distorted", chord(8), 20000, 64, 5.0f, -1.0f},
        {"eight voices, a release and a note inside runs", "Cymbal Ride Bell", chord(8, inside), 20000, 256, 5.0f,
         -1.0f},
        {"eight voices of the default patch, the bend moving", nullptr, chord(8, bend), 20000, 64, 5.0f, -1.0f},
        {"eight voices of the default patch, a release and a note inside runs", nullptr, chord(8, inside), 20000,
         64, 5.0f, -1.0f},
    };
    for (const RunCase& rc : cases) {
        const FactoryPreset* preset = presetNamed(presets, rc.preset);
        ASSERT_TRUE(rc.preset == nullptr || preset != nullptr) << rc.preset;
        for (const bool pairing : {true, false}) {
            SCOPED_TRACE(std::string(rc.name) + (pairing ? ", grouped" : ", one by one"));
            const Played singly = play(rc, preset, false, pairing);
            const Played runs = play(rc, preset, true, pairing);
            EXPECT_EQ(singly.standingRuns, 0u);
            EXPECT_GT(runs.standingRuns, 0u) << "no voice repeated its span";
            EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
            EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
        }
    }
}

// An envelope after the LFO that its gate output triggers hears each change
// of the gate after the chunk in which it comes, with runs as chunk by
// chunk: the LFO takes in one call only runs in which its gate stands.
TEST(VoiceRuns, AnEnvelopeAfterTheLfoHearsItsGateAfterTheSameChunk)
{
    RunCase rc{"", nullptr, {noteAt(0, 60, 100), noteAt(40000, 60, 0)}, 48000, 64, 0.0f, -1.0f};
    rc.envelopeHearsLfo = true;
    const Played singly = play(rc, nullptr, false);
    const Played runs = play(rc, nullptr, true);
    EXPECT_GT(runs.memberRuns, 0u);
    EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
    EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
    // The envelope is heard: the patch sounds otherwise with it on its keys.
    rc.envelopeHearsLfo = false;
    const Played keys = play(rc, nullptr, true);
    EXPECT_NE(firstDifference(keys.left, runs.left), -1);
}

// Several voices ringing together take a run each in one turn (grouped: in one
// call of the oscillator's group over the run; one by one: each voice's
// leading members over the run), the oscillator told first how many voice
// calls the run takes: a patch whose noise is heard draws its noise words as
// the voices do taking the chunks one at a time. Two to eight voices, runs
// starting at each chunk of the sub-block (host blocks of 64, 61 and 128).
TEST(VoiceRuns, SeveralStandingVoicesTakeARunAsTheirChunksOneCallEach)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    struct Case {
        const char* preset;
        int voices;
        int hostBlock;
    };
    const Case cases[] = {
        {"Hi-Hat Open", 2, 64}, {"Hi-Hat Open", 3, 61},   {"Hi-Hat Open", 4, 128}, {"Hi-Hat Open", 8, 61},
        {nullptr, 2, 61},       {nullptr, 5, 64},         {"Snare 808 Snappy", 4, 61},  {"Cymbal Crash", 6, 128},
        // Env2 ends early in the release, Env1 rings on: runs with an idle envelope.
        {"Kick Distorted", 4, 64}, {"Kick Distorted", 6, 61},
    };
    for (const Case& c : cases) {
        const FactoryPreset* preset = presetNamed(presets, c.preset);
        ASSERT_TRUE(c.preset == nullptr || preset != nullptr) << c.preset;
        const RunCase rc{"", nullptr, chord(c.voices), 20000, c.hostBlock, 5.0f, -1.0f};
        for (const bool pairing : {true, false}) {
            SCOPED_TRACE(std::string(c.preset != nullptr ? c.preset : "the default patch") + ", " +
                         std::to_string(c.voices) + " voices in blocks of " + std::to_string(c.hostBlock) +
                         (pairing ? ", grouped" : ", one by one"));
            const Played singly = play(rc, preset, false, pairing);
            const Played runs = play(rc, preset, true, pairing);
            EXPECT_EQ(singly.voiceRuns, 0u);
            EXPECT_GT(runs.voiceRuns, 0u) << "no run of several voices";
            EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
            EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
        }
    }
}

// Envelopes that the oscillator module's sequencer lanes trigger take runs
// in which no lane reaches a new step: a key held through the loop (a lone
// voice; the steps coming 16 times faster than the preset's, so that many
// fall within runs; once with an instant release from a high level, which a
// lane's gate-off in the chunk before a run starts and which ends in the
// run, and a slow attack after it, which starts from the level the release
// left), and the basic pattern's short notes, whose releases end within
// runs, sound as their chunks one call each.
TEST(VoiceRuns, EnvelopesThatSequencerLanesTriggerTakeRunsBetweenTheSteps)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    using Setting = RunCase::Setting;
    struct Case {
        const char* preset;
        bool held;
        std::vector<Setting> settings = {};
        int hostBlock;
    };
    const Case cases[] = {
        {"Loop Conga Groove", true, {{"Seq1", "Div", 16.0f}}, 64},
        {"Loop Conga Groove",
         true,
         {{"Seq1", "Div", 16.0f}, {"ENV1", "Atk", 20.0f}, {"ENV1", "Sus", 60.0f}, {"ENV1", "Rel", 0.0f}},
         64},
        {"Loop Snare Roll", true, {{"Seq1", "Div", 16.0f}}, 61},
        {"Loop Conga Groove", false, {}, 61},
        {"Loop Snare Roll", false, {{"Seq1", "Div", 4.0f}}, 64},
    };
    for (const Case& c : cases) {
        const FactoryPreset* preset = presetNamed(presets, c.preset);
        ASSERT_NE(preset, nullptr) << c.preset;
        std::string name = std::string(c.preset) + (c.held ? ", held" : ", the basic pattern");
        for (const Setting& setting : c.settings)
            name += std::string(", ") + setting.module + "." + setting.parameter + " " + std::to_string(setting.value);
        SCOPED_TRACE(name + ", blocks of " + std::to_string(c.hostBlock));
        RunCase rc{"", nullptr, patternEvents(48000.0f, 48000), 48000, c.hostBlock, -1.0f, -1.0f};
        if (c.held)
            rc.events = {noteAt(0, preset->key, 100), noteAt(40000, preset->key, 0)};
        rc.settings = c.settings;
        const Played singly = play(rc, preset, false);
        const Played runs = play(rc, preset, true);
        EXPECT_GT(runs.memberRuns + runs.voiceRuns, 0u) << "no envelope took a run";
        EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
        EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
    }
}

// The oscillator module's CV outputs ramp over each chunk from the value
// the chunk before left: a run takes them in one call only while no
// destination reads them (then only their last values move). Loop Four To
// The Floor held: its CV source a sequencer lane, then the envelope, whose
// decays move within the runs; and the envelope read by VCA1's pan, where a
// run that ramped the CV rows over all its chunks would pan differently.
TEST(VoiceRuns, OscillatorCvOutputsSoundAsTheirChunksOneCallEach)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    const FactoryPreset* preset = presetNamed(presets, "Loop Four To The Floor");
    ASSERT_NE(preset, nullptr);
    using Setting = RunCase::Setting;
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        bool heard;
    };
    const Case cases[] = {
        {"the preset's lane", {}, false},
        {"the envelope", {{"PhsIV", "CVSrc1", 32.0f}}, false},
        {"the envelope, read by the pan", {{"PhsIV", "CVSrc1", 32.0f}, {"VCA1", "PanSrc", 20.0f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunCase rc{"", nullptr, {noteAt(0, preset->key, 100), noteAt(40000, preset->key, 0)}, 48000, 64, -1.0f,
                   -1.0f};
        rc.settings = c.settings;
        const Played singly = play(rc, preset, false);
        const Played runs = play(rc, preset, true);
        if (!c.heard) {
            EXPECT_GT(runs.oscillatorRuns + runs.voiceRuns, 0u) << "the oscillator took no run";
        }
        EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
        EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
    }
}
