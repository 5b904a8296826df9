#pragma once
// The render tool's command line: its options, the note list, the built-in
// patterns and the help text.
//
// Design note:
// - One table describes every option (name, value, default, meaning, range);
//   the parser, its error messages and the help text are all made from it, so
//   a message always names the option and the values it takes.
// - Numbers are parsed strictly: decimal only, the whole text consumed, and a
//   whole-number option refuses a fraction instead of rounding it.
// - Pure functions over their arguments; [main] of the tool, no shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Render {

/// One note of a --notes list or a pattern: its start in quarter notes from
/// the beginning of the loop, its MIDI key and velocity, and how long its key
/// is held in beats (0: the default hold, see AM_RenderPlan.h).
struct NoteSpec {
    double beat;
    int key;
    int velocity;
    double lengthBeats = 0.0;
};

/// One instrument of a kit (--part): the preset it loads and the key whose
/// notes it plays.
struct Part {
    int key;
    std::string preset;
};

/// The most instruments a kit renders at once.
inline constexpr std::size_t kMaxParts = 16;

/// Everything the command line decides, with the defaults the help text shows.
struct Options {
    std::string plugin;  // the caller's default module path unless --plugin
    std::string preset;
    std::string pattern = "basic";
    std::string notes;
    std::vector<Part> parts;  // --part: one instrument each; empty: one instrument playing every note
    double loopBeats = 0.0;  // 0: the bar after the last note
    double holdBeats = 0.0;  // 0: the plan's rule (a fifth of a beat, or held to the next note)
    double lengthSeconds = 4.0;
    std::uint32_t sampleRate = 48000;
    std::uint32_t blockFrames = 512;
    double tempo = 120.0;
    std::string out = "drumkrake-render.wav";
    bool pcm16 = false;
    bool quiet = false;
};

/// What the command line asks for. `error` is one line without the tool's
/// name ("--rate '44100.7' is not a whole number: ..."); exit status 2.
struct CommandLine {
    enum class Outcome { Render, Help, Error };
    Outcome outcome = Outcome::Render;
    Options options;
    std::vector<NoteSpec> notes;  // the pattern's or the list's, never empty for Render; every part's key among them
    std::string error;
};

/// [main] Parses argv[1..argc-1]. `defaultPlugin` is the module path used
/// when --plugin is not given.
CommandLine parseCommandLine(int argc, const char* const* argv, const std::string& defaultPlugin);

/// [main] The --help text: every option with its default and meaning, the
/// patterns and what they play, the exit status.
std::string helpText(const std::string& defaultPlugin);

/// [any] The notes of a --notes list ("beat:key[:velocity[:length]]" items
/// separated by commas). On a bad or empty item answers false and sets
/// `error` to a line naming the item by its position and text.
bool parseNotes(std::string_view text, std::vector<NoteSpec>& notes, std::string& error);

/// [any] The notes of a built-in pattern; false for a name that is none.
bool patternNotes(std::string_view name, std::vector<NoteSpec>& notes);

/// [any] The built-in patterns' names, comma separated ("basic, fours, roll, kit").
std::string patternNames();

} // namespace AM_Render
