// Feeds arbitrary bytes to the render tool's command line, split at NUL bytes
// into arguments, and whole to its note-list parser and its patch-text check.
// No input may crash; a command line that parses must give a render the
// tool can plan (notes within their ranges, options within theirs), and an
// error must say something.

#include "tools/AM_RenderFiles.h"
#include "tools/AM_RenderOptions.h"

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
            note.velocity > 127)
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
