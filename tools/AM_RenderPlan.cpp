// The render tool's plan (see AM_RenderPlan.h).

#include "tools/AM_RenderPlan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace AM_Render {

// Turns a list of notes in beats into note-ons and note-offs in frames. The grid comes first:
// timingOf fixes it, with loopBeatsOf choosing the loop, and planNotes then lays the notes out on
// it. usageAsksToHold supplies the choice planNotes takes as heldSound, and notesOnKey narrows a
// list to one key before it is planned. Nothing is kept between calls.
bool usageAsksToHold(std::string_view usage) noexcept
{
    return usage.find("Hold the key") != std::string_view::npos;
}

double loopBeatsOf(double loopBeats, const std::vector<NoteSpec>& notes) noexcept
{
    if (loopBeats > 0.0)
        return loopBeats;
    double last = 0.0;
    for (const NoteSpec& note : notes)
        last = std::max(last, note.beat);
    // A last note at beat 3.5 gives a loop of 4, but one at beat 4 opens a new bar and gives 8. An
    // empty list gives 4.
    return std::floor(last / 4.0) * 4.0 + 4.0;
}

Timing timingOf(const Options& options, const std::vector<NoteSpec>& notes) noexcept
{
    Timing timing;
    timing.frames = std::max<std::uint64_t>(1, std::uint64_t(std::llround(options.lengthSeconds * options.sampleRate)));
    // At 44100 Hz and 120 BPM a beat is 22050 frames.
    timing.framesPerBeat = double(options.sampleRate) * 60.0 / options.tempo;
    timing.loopBeats = loopBeatsOf(options.loopBeats, notes);
    timing.holdBeats = options.holdBeats;
    return timing;
}

Plan planNotes(const std::vector<NoteSpec>& notes, const Timing& timing, bool heldSound)
{
    struct Strike {
        std::uint64_t frame;
        const NoteSpec* note;
    };
    Plan plan;
    std::vector<Strike> strikes;
    const double frames = double(timing.frames);
    for (const NoteSpec& note : notes) {
        bool struck = false;
        for (double start = 0.0; start * timing.framesPerBeat < frames; start += timing.loopBeats) {
            // Rounding starts from the beat position each time, so rounding errors do not pile up
            // from loop to loop.
            const auto at = std::uint64_t(std::llround((start + note.beat) * timing.framesPerBeat));
            if (at >= timing.frames)
                break;
            strikes.push_back({at, &note});
            struck = true;
        }
        plan.notesPlayed += struck ? 1 : 0;
        plan.notesAfterTheEnd += struck ? 0 : 1;
    }
    std::stable_sort(strikes.begin(), strikes.end(),
                     [](const Strike& a, const Strike& b) { return a.frame < b.frame; });

    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    const auto beatsToFrames = [&](double beats) {
        // At least one frame, so a note's off never shares the frame of its own on, where the
        // final sort would put it first.
        return std::uint64_t(std::max(1.0, timing.framesPerBeat * beats));
    };
    // The frames at which each key is struck, ascending.
    std::vector<std::vector<std::uint64_t>> strikesOfKey(128);
    // Filled from the sorted strikes, so each list is ascending as upper_bound requires. Keys must
    // lie in 0 to 127.
    for (const Strike& strike : strikes)
        strikesOfKey[std::size_t(strike.note->key)].push_back(strike.frame);
    const auto nextStrikeOf = [&](const Strike& strike) {
        const std::vector<std::uint64_t>& frames = strikesOfKey[std::size_t(strike.note->key)];
        // Strictly later: a duplicate strike on the same frame does not count as the next one.
        const auto next = std::upper_bound(frames.begin(), frames.end(), strike.frame);
        return next == frames.end() ? kNever : *next;
    };
    for (const Strike& strike : strikes) {
        const NoteSpec& note = *strike.note;
        std::uint64_t off = kNever;
        if (note.lengthBeats > 0.0)
            off = strike.frame + beatsToFrames(note.lengthBeats);
        else if (timing.holdBeats > 0.0)
            off = strike.frame + beatsToFrames(timing.holdBeats);
        else if (!heldSound)
            off = strike.frame + beatsToFrames(kShortHoldBeats);
        off = std::min(off, nextStrikeOf(strike));
        plan.timeline.push_back({strike.frame, true, note.key, note.velocity});
        // A held note with no later strike of its key gets no note-off at all.
        if (off != kNever)
            plan.timeline.push_back({off, false, note.key, 0});
    }
    plan.noteOns = strikes.size();
    std::stable_sort(plan.timeline.begin(), plan.timeline.end(), [](const TimedNote& a, const TimedNote& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    return plan;
}

std::vector<NoteSpec> notesOnKey(const std::vector<NoteSpec>& notes, int key)
{
    std::vector<NoteSpec> chosen;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(chosen),
                 [key](const NoteSpec& note) { return note.key == key; });
    return chosen;
}

} // namespace AM_Render
