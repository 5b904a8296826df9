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
};

struct Played {
    std::vector<float> left;
    std::vector<float> right;
    uint64_t runs = 0;        // calls of several chunks
    uint64_t memberRuns = 0;  // runs that leading members took in one call
    uint64_t oscillatorRuns = 0;  // runs the oscillator module took in one call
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

Played play(const RunCase& rc, const FactoryPreset* preset, bool runs)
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
    player.voices->setChunkRuns(runs);
    if (rc.oscillatorLeads > 0)
        leadWithOscillator(*player.voices->getHeader(), rc.oscillatorLeads == 2);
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

} // namespace

TEST(VoiceRuns, ARunSoundsAsItsChunksOneCallEach)
{
    const std::vector<FactoryPreset> presets =
        loadFactoryPresets(std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory");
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
        const FactoryPreset* preset = nullptr;
        if (rc.preset != nullptr) {
            const auto found = std::find_if(presets.begin(), presets.end(),
                                            [&](const FactoryPreset& p) { return p.name == rc.preset; });
            ASSERT_NE(found, presets.end()) << rc.preset;
            preset = &*found;
        }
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

// With the oscillator module right after the envelopes, a lone voice's
// oscillator takes a whole run in one call where the envelopes before it
// did, the rows it reads standing (the LFO and the mapper out of the
// voice), and takes it chunk by chunk while it reads rows of members after
// it (the LFO and the mapper moved there); it sounds the same either way.
TEST(VoiceRuns, AnOscillatorAmongTheLeadingMembersTakesTheRunInOneCall)
{
    const std::vector<FactoryPreset> presets =
        loadFactoryPresets(std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory");
    std::vector<const FactoryPreset*> patches = {nullptr};
    for (const FactoryPreset& preset : presets)
        patches.push_back(&preset);
    int reached = 0;
    for (const FactoryPreset* preset : patches) {
        for (const int leads : {1, 2}) {
            SCOPED_TRACE((preset != nullptr ? preset->name : std::string("the default patch")) +
                         (leads == 2 ? ", no LFO and mapper" : ", the LFO and mapper last"));
            const RunCase rc{"", nullptr, patternEvents(48000.0f, 24000), 24000, 64, 0.0f, -1.0f, false, leads};
            const Played singly = play(rc, preset, false);
            const Played runs = play(rc, preset, true);
            EXPECT_EQ(singly.oscillatorRuns, 0u);
            // Only where every member before it took the run (the envelopes
            // both, their rows standing).
            if (leads == 2)
                EXPECT_LE(runs.oscillatorRuns, runs.memberRuns);
            else
                EXPECT_EQ(runs.oscillatorRuns, 0u);
            reached += runs.oscillatorRuns > 0 ? 1 : 0;
            EXPECT_EQ(firstDifference(singly.left, runs.left), -1) << "left";
            EXPECT_EQ(firstDifference(singly.right, runs.right), -1) << "right";
        }
    }
    EXPECT_GT(reached, 0) << "no oscillator took a run";
}
