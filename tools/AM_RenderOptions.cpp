// The render tool's command line (see AM_RenderOptions.h).

#include "tools/AM_RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace AM_Render {
namespace {

// Turns the render tool's argument list into options plus a note list, and builds the help text
// from the same tables. parseCommandLine looks each argument up in kOptions, lets readValue fetch
// its value, checks numbers against the row's range, and stores the result by Id. Checks that
// involve several options wait until the loop has ended, so the order of the arguments does not
// matter to them. The notes then come from parseNotes or patternNotes, and the parts are matched
// against them last. A failure travels back as a false result with an error text, and the first
// one ends the parse.
enum class Id { Plugin, Preset, Part, Pattern, Notes, Hold, Loop, Length, Rate, Block, Tempo, Out, Pcm16, Quiet, Help };
enum class Kind { Flag, Text, Real, Whole };

// One row of the option table. The parser uses it to find, read and check a value, and the
// messages and help text print from it, so a changed range shows up in all of them.
struct OptionSpec {
    Id id;
    // Held with its dashes, since findOption compares it with the argument as typed.
    std::string_view name;
    std::string_view value;  // the value's placeholder; empty for a flag
    Kind kind;
    // Both limits matter for Real and Whole rows only; Flag and Text rows carry zeros that are not
    // looked at. A double holds the whole-number limits here exactly.
    double minimum;
    double maximum;
    bool aboveMinimum;        // the minimum itself is not allowed
    std::string_view unit;    // of a number: "a number of <unit> from ..."
    std::string_view allowed; // of a text: what it must be
    // Printed in the help and nowhere applied: the working defaults are the initialisers in
    // Options, so change both together. It stays empty for --plugin, whose default is known only
    // at run time.
    std::string_view defaultText;
    std::string_view meaning;
};

// Ranges: a render of at most an hour; rates and blocks hosts use; a tempo a
// drum machine offers. The note and loop limits keep every frame position
// far inside 64 bits.
constexpr double kMaxBeat = 65536.0;
// The limit for a length inside a --notes item. The --hold row and the help text of --notes state
// the same 1024 as literals, so they have to be changed along with it.
constexpr double kMaxHoldBeats = 1024.0;

// Rows are found by name, not by position, so their order only decides the order of the help. A
// new option needs an Id, a row here and a case in the switch of parseCommandLine.
const OptionSpec kOptions[] = {
    {Id::Plugin, "--plugin", "FILE", Kind::Text, 0, 0, false, "", "a CLAP module file", "",
     "the CLAP module to load, as a host loads it; after cmake --install also ~/.clap/Drumkrake.clap"},
    {Id::Preset, "--preset", "FILE", Kind::Text, 0, 0, false, "", "a preset file", "none: the default patch",
     "a preset to load before the render. A .z2o, .fxp, .nksf or .nksfx file goes through the instrument's "
     "preset loading; a file of any other name is taken as a patch text (an instance's saved state). It must be "
     "a regular file of at most 32 MB"},
    {Id::Part, "--part", "KEY:FILE", Kind::Text, 0, 0, false, "",
     "KEY:FILE, a key from 0 to 127 and a preset file, e.g. 36:Kick.z2o", "none: one instrument plays every note",
     "one instrument of a kit: a fresh instance loads the preset FILE and plays the notes on KEY, as a DAW track "
     "of its own would. Give one --part per drum (at most 16); the instruments are mixed into one file, and "
     "notes on keys without a part are not played. Excludes --preset"},
    {Id::Pattern, "--pattern", "NAME", Kind::Text, 0, 0, false, "", "", "basic",
     "the built-in pattern to play (see Patterns)"},
    {Id::Notes, "--notes", "LIST", Kind::Text, 0, 0, false, "",
     "beat:key[:velocity[:length]] items separated by commas", "none",
     "notes to play instead of a pattern: beat:key[:velocity[:length]] items separated by commas. A beat is a "
     "quarter note counted from 0 (a number from 0 to 65536), a key a whole number from 0 to 127 (60 is C3), a "
     "velocity a whole number from 1 to 127 (100 when left out), a length the beats the key is held (above 0 and "
     "at most 1024; --hold when left out); e.g. 0:36,1:38:110,1.5:42:70,2:48:100:4"},
    {Id::Hold, "--hold", "BEATS", Kind::Real, 0, 1024, true, "beats", "",
     "a fifth of a beat; for a preset whose usage says \"Hold the key\", until the next note on its key",
     "how long a note without a length of its own holds its key"},
    {Id::Loop, "--loop", "BEATS", Kind::Real, 0.0625, 1024, false, "beats", "",
     "the bar after the last note (4 for notes in the first bar)",
     "the notes repeat every BEATS beats"},
    {Id::Length, "--length", "SECONDS", Kind::Real, 0, 3600, true, "seconds", "", "4",
     "length of the rendered file"},
    {Id::Rate, "--rate", "HZ", Kind::Whole, 8000, 384000, false, "Hz", "", "48000",
     "sample rate of the render and the file"},
    {Id::Block, "--block", "FRAMES", Kind::Whole, 1, 65536, false, "frames", "", "512",
     "frames the instrument renders per process call"},
    {Id::Tempo, "--tempo", "BPM", Kind::Real, 20, 999, false, "beats per minute", "", "120",
     "tempo of the notes and of the host transport"},
    {Id::Out, "--out", "FILE", Kind::Text, 0, 0, false, "", "a file name", "drumkrake-render.wav",
     "the WAV file to write: stereo, written to a temporary file beside it and renamed when complete"},
    {Id::Pcm16, "--pcm16", "", Kind::Flag, 0, 0, false, "", "", "32-bit float",
     "16-bit PCM samples instead of 32-bit float; samples beyond full scale are clipped, and the count is "
     "reported"},
    {Id::Quiet, "--quiet", "", Kind::Flag, 0, 0, false, "", "", "off",
     "no progress display and none of the module's own diagnostic lines (its standard output and error are set "
     "aside while it is loaded, and shown only when the render fails); the tool's warnings and errors and what "
     "the instrument reports to its host still show"},
    {Id::Help, "--help", "", Kind::Flag, 0, 0, false, "", "", "", "this text (also -h)"},
};

// Exact match only, with no abbreviations. The result points into the static table, so it stays
// valid for the whole run; null means there is no such option.
const OptionSpec* findOption(std::string_view name)
{
    if (name == "-h")
        name = "--help";
    // -h has no row of its own; it is renamed first and then found as --help.
    for (const OptionSpec& spec : kOptions)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

// %g drops trailing zeros, so 0.0625 and 384000 print just like that. It keeps six significant
// digits: a limit of 1000000 would print as 1e+06.
std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What a value of the option must be, as the messages and the help say it.
std::string allowedValues(const OptionSpec& spec)
{
    // Built from the pattern table, so a new pattern appears in the messages without an edit to
    // the option's row.
    if (spec.id == Id::Pattern)
        return "one of " + patternNames();
    if (spec.kind == Kind::Text)
        return std::string(spec.allowed);
    // For --rate this yields "a whole number of Hz from 8000 to 384000", for --hold "a number of
    // beats above 0 and at most 1024".
    std::string text = spec.kind == Kind::Whole ? "a whole number of " : "a number of ";
    text += spec.unit;
    if (spec.aboveMinimum)
        text += " above " + formatNumber(spec.minimum) + " and at most " + formatNumber(spec.maximum);
    else
        text += " from " + formatNumber(spec.minimum) + " to " + formatNumber(spec.maximum);
    return text;
}

// Decimal numbers only (no sign '+', no hex, no surrounding space), the
// whole text consumed.
bool parseReal(std::string_view text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // stop == end test refuses it. It also accepts "inf" and "nan", which isfinite turns away.
    // Empty text fails with an error code.
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Base 10 with the whole text consumed, as in parseReal: "44100.0" and "48e3" both fail, because
// parsing stops at the '.' and at the 'e'. A leading minus is accepted, so callers check the range
// themselves.
bool parseWhole(std::string_view text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    return error == std::errc() && stop == end;
}

// The upper limit is always allowed, the lower one only without aboveMinimum: --hold 0 is refused,
// --block 1 is accepted.
bool inRange(const OptionSpec& spec, double value)
{
    return (spec.aboveMinimum ? value > spec.minimum : value >= spec.minimum) && value <= spec.maximum;
}

// A number option's value, or the message that says what is wrong with it.
bool parseNumberOption(const OptionSpec& spec, std::string_view text, double& value, std::string& error)
{
    const std::string quoted = std::string(spec.name) + " '" + std::string(text) + "'";
    const std::string give = ": give " + allowedValues(spec);
    double real = 0.0;
    // Tried for whole-number options too, just to choose the message: "44100.7" is reported as not
    // a whole number, "abc" as not a number.
    const bool isReal = parseReal(text, real);
    if (spec.kind == Kind::Whole) {
        long long whole = 0;
        if (!parseWhole(text, whole)) {
            error = quoted + (isReal ? " is not a whole number" : " is not a number") + give;
            return false;
        }
        real = double(whole);
    } else if (!isReal) {
        error = quoted + " is not a number" + give;
        return false;
    }
    if (!inRange(spec, real)) {
        error = quoted + " is out of range" + give;
        return false;
    }
    // Written only after all checks have passed, so a failed call leaves the caller's value as it
    // was.
    value = real;
    return true;
}

// Splits one item at its colons and checks the fields from left to right; the first bad field
// decides the message. `problem` holds only the reason, and parseNotes puts the item's position
// and text in front. On failure `note` may be partly filled, so it must not be used.
bool parseNoteItem(std::string_view item, NoteSpec& note, std::string& problem)
{
    // One slot more than an item may have, so that a fifth field is counted and refused instead of
    // being dropped: "0:36:100:1:9" ends with count 5.
    std::string_view fields[5];
    int count = 0;
    for (std::size_t start = 0; count < 5;) {
        const std::size_t colon = item.find(':', start);
        // Without a further colon the length passed is npos, which takes the rest of the item. A
        // trailing colon leaves an empty last field, so "0:36:" has three fields and fails on its
        // velocity.
        fields[count++] = item.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (count < 2 || count > 4) {
        problem = "an item is beat:key, beat:key:velocity or beat:key:velocity:length";
        return false;
    }
    long long key = 0;
    // Stays at 100 when the item has no velocity field, as the help text promises.
    long long velocity = 100;
    if (!parseReal(fields[0], note.beat) || note.beat < 0.0 || note.beat > kMaxBeat) {
        problem = "the beat must be a number of quarter notes from 0 to " + formatNumber(kMaxBeat);
        return false;
    }
    if (!parseWhole(fields[1], key) || key < 0 || key > 127) {
        problem = "the key must be a whole number from 0 to 127";
        return false;
    }
    if (count >= 3 && (!parseWhole(fields[2], velocity) || velocity < 1 || velocity > 127)) {
        problem = "the velocity must be a whole number from 1 to 127";
        return false;
    }
    // Zero marks a length left out. A given length must be above 0, so the two cases cannot be
    // confused.
    note.lengthBeats = 0.0;
    if (count == 4 && (!parseReal(fields[3], note.lengthBeats) || !(note.lengthBeats > 0.0) ||
                       note.lengthBeats > kMaxHoldBeats)) {
        problem = "the length must be a number of beats above 0 and at most " + formatNumber(kMaxHoldBeats);
        return false;
    }
    note.key = int(key);
    note.velocity = int(velocity);
    return true;
}

// Breaks `text` into lines of at most `width` characters, each after the
// first indented by `indent` spaces.
std::string wrap(std::string_view text, std::size_t indent, std::size_t width)
{
    std::string out;
    std::size_t column = indent;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find(' ', position);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(position, end - position);
        // column counts the indent as well, so width is the full line length: indent 22 and width
        // 79 leave 57 characters of text. column > indent means the line already holds a word,
        // which keeps a long first word from causing an empty line. The + 1 is the space before
        // the word.
        if (column > indent && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        position = end + 1;
    }
    return out;
}

struct PatternInfo {
    std::string_view name;
    std::string_view plays;
};
// Names and descriptions for the help and the messages; the notes themselves are made in
// patternNotes. Each name needs a branch there, and each description has to be kept in line with
// it by hand.
constexpr PatternInfo kPatterns[] = {
    {"basic", "key 36 on every beat (velocity 120), key 38 on beats 2 and 4 (110) and key 42 on every eighth note "
              "(60 on the beat, 90 between)"},
    {"fours", "key 36 on every beat (velocity 120)"},
    {"roll", "thirty-second notes stepping down from key 48 to key 41, four on each key, the velocity rising from "
             "40 to 102"},
    {"kit", "two bars for a kit of the factory keys: kick 36 on beats 1 and 3 and before beat 3 of the second bar, "
            "snare 38 on beats 2 and 4, closed hi-hat 42 on the eighth notes, open hi-hat 46 on the last eighth of "
            "each bar, clap 39 on the last beat of the second bar"},
};

// A --part value: KEY:FILE.
bool parsePart(std::string_view text, Part& part, std::string& error)
{
    // Only the first colon separates, so the file name may contain more of them: "36:a:b.z2o"
    // gives key 36 and the file "a:b.z2o".
    const std::size_t colon = text.find(':');
    long long key = -1;
    const bool keyRead = colon != std::string_view::npos && parseWhole(text.substr(0, colon), key);
    // keyRead is tested first: without a colon, colon is npos and colon + 1 would wrap to 0. The
    // last test refuses an empty file name, as in "36:".
    if (!keyRead || key < 0 || key > 127 || colon + 1 >= text.size()) {
        error = "--part '" + std::string(text) + "' is not KEY:FILE: give a key from 0 to 127 and a preset file, "
                "e.g. \"36:presets/factory/Kick 808 Deep.z2o\"";
        return false;
    }
    part.key = int(key);
    part.preset = std::string(text.substr(colon + 1));
    return true;
}

} // namespace

std::string patternNames()
{
    std::string names;
    for (const PatternInfo& pattern : kPatterns)
        names += (names.empty() ? "" : ", ") + std::string(pattern.name);
    return names;
}

// Appends to `notes` without clearing it, and leaves it untouched for an unknown name. The notes
// are not in time order: the kit adds its kick at beat 5.5 after the one at beat 6.
bool patternNotes(std::string_view name, std::vector<NoteSpec>& notes)
{
    // Each pattern is one bar of 4/4 (the kit's two bars) and repeats.
    if (name == "basic") {
        // Sixteen steps of a quarter beat. Beats count from 0 here, so steps 4 and 12 are
        // positions 1.0 and 3.0, the musician's beats 2 and 4. The hi-hat takes the even steps:
        // step 2, at 0.5, gets velocity 90, and step 4, on the beat, gets 60.
        for (int step = 0; step < 16; ++step) {
            const double beat = step * 0.25;
            if (step % 4 == 0)
                notes.push_back({beat, 36, 120});
            if (step == 4 || step == 12)
                notes.push_back({beat, 38, 110});
            if (step % 2 == 0)
                notes.push_back({beat, 42, step % 4 == 2 ? 90 : 60});
        }
        return true;
    }
    if (name == "fours") {
        for (int beat = 0; beat < 4; ++beat)
            notes.push_back({double(beat), 36, 120});
        return true;
    }
    if (name == "roll") {
        for (int step = 0; step < 32; ++step)
            notes.push_back({step * 0.125, 48 - step / 4, 40 + step * 2});
        return true;
    }
    if (name == "kit") {
        // Two bars of eighth notes; accents on the beats.
        for (int bar = 0; bar < 2; ++bar) {
            const double start = bar * 4.0;
            notes.push_back({start, 36, 127});
            notes.push_back({start + 2.0, 36, 115});
            if (bar == 1)
                notes.push_back({start + 1.5, 36, 90});
            notes.push_back({start + 1.0, 38, 115});
            notes.push_back({start + 3.0, 38, 120});
            for (int eighth = 0; eighth < 8; ++eighth) {
                // The open hi-hat replaces the closed one on the last eighth, at 3.5 and 7.5, so
                // the two never start together.
                if (eighth == 7)
                    notes.push_back({start + 3.5, 46, 90});
                else
                    notes.push_back({start + eighth * 0.5, 42, eighth % 2 == 0 ? 100 : 70});
            }
        }
        // Position 7.0 is the fourth beat of the second bar, together with the snare there.
        notes.push_back({7.0, 39, 110});
        return true;
    }
    return false;
}

// Appends to `notes`, and items read before a bad one stay in it, so the list counts only when the
// result is true. Pass an empty vector: the check for a list without notes looks at the vector as
// a whole.
bool parseNotes(std::string_view text, std::vector<NoteSpec>& notes, std::string& error)
{
    int position = 0;
    // The <= gives a trailing comma one more, empty item: in "0:36," start becomes 5, the text's
    // size, and item 2 is reported as empty. After a last item without a comma, start is size + 1
    // and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        const std::string_view item = text.substr(start, comma - start);
        start = comma + 1;
        ++position;
        // Text of nothing but commas and spaces gets the message about a list without notes, not
        // one about its first item.
        if (item.empty() && text.find_first_not_of(", ") == std::string_view::npos)
            break;  // no note at all: said below
        if (item.empty()) {
            error = "--notes item " + std::to_string(position) + " is empty: give beat:key[:velocity[:length]] "
                    "items separated by single commas";
            return false;
        }
        NoteSpec note{};
        std::string problem;
        if (!parseNoteItem(item, note, problem)) {
            error = "--notes item " + std::to_string(position) + " '" + std::string(item) + "': " + problem;
            return false;
        }
        notes.push_back(note);
    }
    if (notes.empty()) {
        error = "--notes '" + std::string(text) + "' holds no note: give beat:key[:velocity] items separated by "
                "commas, e.g. 0:36,1:38:110";
        return false;
    }
    return true;
}

namespace {

// The option's value: behind '=' in arg, or the next argument (i moves
// past it) unless that is an option. False, with the error, for a flag
// given a value or a value missing.
bool readValue(const OptionSpec& spec, std::string_view arg, std::size_t equals, int argc, const char* const* argv,
               int& i, std::string_view& value, std::string& error)
{
    if (spec.kind == Kind::Flag) {
        if (equals == std::string_view::npos)
            return true;
        error = std::string(spec.name) + " takes no value";
        return false;
    }
    bool given = true;
    // An empty number, as in "--rate=", passes through here and is refused by the number parser.
    // Only an empty text is caught below.
    if (equals != std::string_view::npos)
        value = arg.substr(equals + 1);
    else if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
        value = argv[++i];
    else
        given = false;
    if (!given || (spec.kind == Kind::Text && value.empty())) {
        error = std::string(spec.name) + " needs a value: " + allowedValues(spec);
        return false;
    }
    return true;
}

// One --part KEY:FILE more, on a key of its own.
bool addPart(std::vector<Part>& parts, std::string_view value, std::string& error)
{
    Part part{};
    if (!parsePart(value, part, error))
        return false;
    // Checked before adding, so the seventeenth part is refused. The help text of --part names the
    // limit as a literal 16 and has to follow kMaxParts.
    if (parts.size() == kMaxParts) {
        error = "--part '" + std::string(value) + "': a kit holds at most " + std::to_string(kMaxParts) + " parts";
        return false;
    }
    for (const Part& other : parts) {
        if (other.key == part.key) {
            error = "--part '" + std::string(value) + "': key " + std::to_string(part.key) + " has a part already (" +
                    other.preset + "): give each part a key of its own";
            return false;
        }
    }
    // Added only after all checks, so a refused part leaves the list unchanged.
    parts.push_back(std::move(part));
    return true;
}

// The first part no note plays, or null.
const Part* partWithoutNote(const std::vector<Part>& parts, const std::vector<NoteSpec>& notes)
{
    for (const Part& part : parts) {
        if (std::none_of(notes.begin(), notes.end(), [&](const NoteSpec& note) { return note.key == part.key; }))
            return &part;
    }
    return nullptr;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, const std::string& defaultPlugin)
{
    CommandLine result;
    Options& options = result.options;
    options.plugin = defaultPlugin;
    bool patternGiven = false;
    bool notesGiven = false;
    // Takes the message by value, so result.error itself can be passed in. The options read so far
    // are returned with the error; a caller has to look at outcome before using them.
    auto fail = [&](std::string message) {
        result.outcome = CommandLine::Outcome::Error;
        result.error = std::move(message);
        return result;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is refused here too, while something like "-x" goes on and is reported as an
        // unknown option.
        if (arg.size() < 2 || arg[0] != '-')
            return fail("unexpected argument '" + std::string(arg) + "': every option starts with --");
        // "--name=value" or "--name value".
        const std::size_t equals = arg.find('=');
        // The first '=' splits, so "--out=a=b.wav" writes to a=b.wav. Without one, substr gets
        // npos and takes the whole argument.
        const std::string_view name = arg.substr(0, equals);
        const OptionSpec* spec = findOption(name);
        if (spec == nullptr)
            return fail("unknown option '" + std::string(name) + "'");
        std::string_view value;
        if (!readValue(*spec, arg, equals, argc, argv, i, value, result.error))
            return fail(result.error);

        double number = 0.0;
        if ((spec->kind == Kind::Real || spec->kind == Kind::Whole) &&
            !parseNumberOption(*spec, value, number, result.error))
            return fail(result.error);
        // Numbers have passed their range check by now, so the casts to 32 bits below cannot
        // overflow. An option given twice keeps its last value, except --part, which adds up.
        switch (spec->id) {
        // Ends the parse at once: a mistake after --help is not reported, one before it has
        // already failed. No notes are made for this outcome.
        case Id::Help: result.outcome = CommandLine::Outcome::Help; return result;
        case Id::Plugin: options.plugin = value; break;
        case Id::Preset: options.preset = value; break;
        case Id::Part:
            if (!addPart(options.parts, value, result.error))
                return fail(result.error);
            break;
        case Id::Pattern:
            // The notes made here are thrown away; the call only tests the name. The real list
            // waits until the loop has ended, since --notes may still follow.
            if (std::vector<NoteSpec> probe; !patternNotes(value, probe))
                return fail("--pattern '" + std::string(value) + "' is not a pattern: give one of " + patternNames());
            options.pattern = value;
            patternGiven = true;
            break;
        case Id::Notes: options.notes = value; notesGiven = true; break;
        case Id::Hold: options.holdBeats = number; break;
        case Id::Loop: options.loopBeats = number; break;
        case Id::Length: options.lengthSeconds = number; break;
        case Id::Rate: options.sampleRate = std::uint32_t(number); break;
        case Id::Block: options.blockFrames = std::uint32_t(number); break;
        case Id::Tempo: options.tempo = number; break;
        case Id::Out: options.out = value; break;
        case Id::Pcm16: options.pcm16 = true; break;
        case Id::Quiet: options.quiet = true; break;
        }
    }
    if (patternGiven && notesGiven)
        return fail("--pattern and --notes exclude each other: give one of them");
    // An empty preset reliably means the option was not given, because readValue refuses an empty
    // text.
    if (!options.preset.empty() && !options.parts.empty())
        return fail("--preset and --part exclude each other: give the kit's presets as parts, KEY:FILE");
    if (notesGiven) {
        if (!parseNotes(options.notes, result.notes, result.error))
            return fail(result.error);
    } else {
        // The result needs no check: the name is either the default "basic" or one tested in the
        // loop.
        patternNotes(options.pattern, result.notes);
    }
    // Must come after the note list is made. With the default pattern, which plays keys 36, 38 and
    // 42, a part on key 60 stops here instead of loading an instrument that would stay silent.
    if (const Part* silent = partWithoutNote(options.parts, result.notes))
        return fail("--part " + std::to_string(silent->key) + ":" + silent->preset + ": no note " +
                    (notesGiven ? "of --notes" : "of the pattern '" + options.pattern + "'") + " is on key " +
                    std::to_string(silent->key));
    return result;
}

std::string helpText(const std::string& defaultPlugin)
{
    constexpr std::size_t kIndent = 22;
    constexpr std::size_t kWidth = 79;
    std::string text =
        "usage: drumkrake-render [OPTION...]\n"
        "\n" +
        wrap("Renders notes through the instrument's CLAP module, loaded as a host loads it, into a stereo WAV "
             "file, offline and faster than real time. Prints the file's path, the real-time factor and the peak "
             "level; warns of samples above 0 dBFS. Renders longer than ten seconds show their progress.",
             0, kWidth) +
        "\n\nOptions (the default in brackets; a value may also follow an equals sign:\n--rate=44100):\n";
    for (const OptionSpec& spec : kOptions) {
        std::string head = "  " + std::string(spec.name);
        if (!spec.value.empty())
            head += " " + std::string(spec.value);
        // Pads the head to the column where wrap continues its lines. wrap assumes the first line
        // starts there too, so a head should stay below 22 characters; the longest now, "
        // --length SECONDS", has 18. A longer one would still keep one space before the text.
        head.resize(std::max(head.size() + 1, kIndent), ' ');
        std::string body(spec.meaning);
        if (spec.kind == Kind::Real || spec.kind == Kind::Whole)
            body += ": " + allowedValues(spec);
        // The table has no default for the module path, so the caller's path is shown, the same
        // value parseCommandLine starts from.
        if (spec.id == Id::Plugin)
            body += " [" + defaultPlugin + "]";
        else if (!spec.defaultText.empty())
            body += " [" + std::string(spec.defaultText) + "]";
        text += head + wrap(body, kIndent, kWidth) + "\n";
    }
    text += "\nPatterns (one bar of 4/4, the kit two, repeated):\n";
    for (const PatternInfo& pattern : kPatterns) {
        std::string head = "  " + std::string(pattern.name);
        // resize cuts as well as pads: after the two leading spaces, a pattern name of up to seven
        // characters keeps a gap before its text, and one of more than eight would lose its end.
        head.resize(10, ' ');
        text += head + wrap(pattern.plays, 10, kWidth) + "\n";
    }
    text += "\n" +
            wrap("One instrument plays one sound, on every key at that key's pitch; a factory preset sounds as made "
                 "on the key its usage text names, e.g. --preset \"Snare 808 Snappy.z2o\" --notes 0:38,1:38. A kit "
                 "is one instrument per drum, each on its own key: --pattern kit --part \"36:Kick 808 Deep.z2o\" "
                 "--part \"38:Snare 808 Snappy.z2o\" --part \"42:Hi-Hat Closed.z2o\". A note holds its key for "
                 "its length, else for --hold, else a fifth of a beat; a preset whose usage says \"Hold the key\" "
                 "(the loops, the riser) holds it until the next note on that key, to the end of the render.",
                 0, kWidth) +
            "\n\nExit status:\n"
            "  0  the file was written (warnings may have been printed)\n"
            "  1  the module, the instrument, the preset or the output file failed\n"
            "  2  a bad command line, or a render that no note falls inside\n"
            "  3  notes were played but the instrument rendered silence\n";
    return text;
}

} // namespace AM_Render
