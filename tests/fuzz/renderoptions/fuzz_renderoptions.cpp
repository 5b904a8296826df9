// Feeds arbitrary bytes to the render tool's command line, split at NUL bytes
// into arguments (a command line that parses is planned as the tool plans
// it), and whole to its note-list parser and its patch-text check.
// No input may crash; a command line that parses must give a render the
// tool can plan (notes within their ranges, options within theirs), and an
// error must say something.

#include "tools/AM_RenderFiles.h"
#include "tools/AM_RenderOptions.h"
#include "tools/AM_RenderPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkNotes(const std::vector<AM_Render::NoteSpec>& notes)
{
    for (const AM_Render::NoteSpec& note : notes) {
        if (!(note.beat >= 0.0 && note.beat <= 65536.0) || note.key < 0 || note.key > 127 || note.velocity < 1 ||
            note.velocity > 127 || !(note.lengthBeats == 0.0 || (note.lengthBeats > 0.0 && note.lengthBeats <= 1024.0)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> words{"drumkrake-render"};
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        words.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    const AM_Render::CommandLine command = AM_Render::parseCommandLine(int(argv.size()), argv.data(), "x.clap");
    if (command.outcome == AM_Render::CommandLine::Outcome::Render) {
        const AM_Render::Options& options = command.options;
        if (command.notes.empty() || !(options.lengthSeconds > 0.0 && options.lengthSeconds <= 3600.0) ||
            options.sampleRate < 8000 || options.sampleRate > 384000 || options.blockFrames < 1 ||
            options.blockFrames > 65536 || !(options.tempo >= 20.0 && options.tempo <= 999.0) ||
            (options.loopBeats != 0.0 && !(options.loopBeats >= 0.0625 && options.loopBeats <= 1024.0)))
            std::abort();
        checkNotes(command.notes);
        // Every part has a key of its own that some note plays.
        if (options.parts.size() > AM_Render::kMaxParts || (!options.parts.empty() && !options.preset.empty()))
            std::abort();
        for (const AM_Render::Part& part : options.parts) {
            if (part.preset.empty() || std::none_of(command.notes.begin(), command.notes.end(),
                                                    [&](const auto& note) { return note.key == part.key; }))
                std::abort();
        }
        // The plan of the notes stays inside the render and in time order.
        const AM_Render::Timing timing = AM_Render::timingOf(options, command.notes);
        if (double(timing.frames) / timing.framesPerBeat / timing.loopBeats * double(command.notes.size()) < 4096.0) {
            const AM_Render::Plan plan = AM_Render::planNotes(command.notes, timing, size % 2 == 0);
            for (std::size_t i = 0; i < plan.timeline.size(); ++i) {
                if ((plan.timeline[i].on && plan.timeline[i].frame >= timing.frames) ||
                    (i > 0 && plan.timeline[i].frame < plan.timeline[i - 1].frame))
                    std::abort();
            }
        }
    } else if (command.outcome == AM_Render::CommandLine::Outcome::Error && command.error.empty()) {
        std::abort();
    }

    std::vector<AM_Render::NoteSpec> notes;
    std::string error;
    if (AM_Render::parseNotes(bytes, notes, error))
        checkNotes(notes);
    AM_Render::patchTextWarnings(bytes);
    return 0;
}
