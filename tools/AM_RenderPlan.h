#pragma once
// The render tool's plan: when each note of a render starts and ends, in
// frames. The tool plays the plan through the instrument's CLAP module; the
// factory measure (presets/factory) plays the same plan into the product's
// adapter core, so the figures it gives are those of the tool's render.
//
// Design note:
// - The notes repeat every loop from frame 0 to the render's end; a note is
//   struck at the frame nearest to its beat.
// - How long a key is held: the note's own length; else the default hold
//   (--hold); else, for a sound whose usage text says "Hold the key", until
//   the next note of its key starts (to the render's end when none does);
//   else a fifth of a beat. A key is never struck while it is held: a note
//   ends at the latest when the next note of its key starts.
// - At one frame note-offs come before note-ons, so that a key released and
//   struck again at once sounds again.
// - Pure functions over their arguments; [any].

#include "tools/AM_RenderOptions.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace AM_Render {

/// The hold of a note of a sound that is not held: a fifth of a beat (a pad
/// or a sequencer step).
inline constexpr double kShortHoldBeats = 0.2;

/// One note-on or note-off of the plan.
struct TimedNote {
    std::uint64_t frame;
    bool on;
    int key;
    int velocity;
};

/// The frame grid of a render.
struct Timing {
    std::uint64_t frames = 0;     // of the render (the file), at least 1
    double framesPerBeat = 0.0;   // sample rate x 60 / tempo
    double loopBeats = 4.0;       // the notes repeat every loopBeats beats (> 0)
    double holdBeats = 0.0;       // the default hold; 0: the rule of the design note
};

/// The notes of one instrument over a render.
struct Plan {
    std::vector<TimedNote> timeline;    // every note-on and note-off, in time order
    std::size_t noteOns = 0;            // note-ons inside the render
    std::size_t notesPlayed = 0;        // notes of the list struck at least once
    std::size_t notesAfterTheEnd = 0;   // notes of the list whose first start lies after the end
};

/// [any] Whether a preset's usage text asks for the key to be held for the
/// sound to play as made: it says "Hold the key".
bool usageAsksToHold(std::string_view usage) noexcept;

/// [any] The loop of a render: `loopBeats` when positive, else the bar
/// after the last note (4 for notes in the first bar of 4/4).
double loopBeatsOf(double loopBeats, const std::vector<NoteSpec>& notes) noexcept;

/// [any] The timing of a render with these options and notes.
Timing timingOf(const Options& options, const std::vector<NoteSpec>& notes) noexcept;

/// [any] The plan of `notes` (see the design note); `heldSound` for a sound
/// whose usage asks for the key to be held.
Plan planNotes(const std::vector<NoteSpec>& notes, const Timing& timing, bool heldSound);

/// [any] The notes of `notes` on `key`, in their order.
std::vector<NoteSpec> notesOnKey(const std::vector<NoteSpec>& notes, int key);

} // namespace AM_Render
