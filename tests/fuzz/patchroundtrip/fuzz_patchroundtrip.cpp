// Fuzzes the patch writer over whatever the reader leaves: each input is read
// as fuzz_patchreader reads it (AM_PatchReaderFuzzRig.h), then the instance
// writes its text, as a host state save or a preset save would. The written
// text must read back as a host state with no problem reported and, read
// back, give the same text again: a writer that writes what its own reader
// refuses or reads otherwise loses the sound at the next load.

#include "../patchreader/AM_PatchReaderFuzzRig.h"

namespace {

[[noreturn]] void roundTripFailed(const char* what, const AM_PatchTextBuffer& written, const AM_PatchTextBuffer* again)
{
    std::fprintf(stderr, "fuzz_patchroundtrip: %s. The written text:\n", what);
    std::fwrite(written.data(), 1, static_cast<std::size_t>(written.length()), stderr);
    if (again != nullptr) {
        std::fprintf(stderr, "\nThe text written after reading it back:\n");
        std::fwrite(again->data(), 1, static_cast<std::size_t>(again->length()), stderr);
    }
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const AM_PatchReaderFuzz::Read read = AM_PatchReaderFuzz::readInput(data, size);
    if (read.instance == nullptr)
        return 0;
    AM_PatchReaderTest::ReaderRig& rig = read.instance->rig;
    // A refused text changed nothing, and the first state's text was written
    // when the instance was built.
    if ((read.result.problems & (AM_PatchProblemNoText | AM_PatchProblemForeign)) == 0) {
        const AM_PatchTextBuffer written = rig.pcore->writeBinarySection(true, nullptr);
        // Read back with automatic feature tags off: they would fill in the
        // features of a text that has none, a change the preference asks for.
        rig.owner.preferences = {{"Auto Tag Features", 0}};
        const AM_PatchReadResult again =
            rig.pcore->readPatch(written.data(), static_cast<int>(written.size()), AM_PatchReadHostState);
        rig.owner.preferences = {{"Auto Tag Features", 2}};
        if (again.problems != 0) {
            std::fprintf(stderr, "fuzz_patchroundtrip: problems 0x%x: %s\n", again.problems, again.report.c_str());
            roundTripFailed("the written text reads back with problems", written, nullptr);
        }
        const AM_PatchTextBuffer rewritten = rig.pcore->writeBinarySection(true, nullptr);
        if (rewritten.view() != written.view())
            roundTripFailed("the text read back writes another text", written, &rewritten);
    }
#ifdef AM_FUZZ_REPLAY
    read.instance->restore();  // the next input checks the restore as well, but the last one has none after it
#endif
    return 0;
}
