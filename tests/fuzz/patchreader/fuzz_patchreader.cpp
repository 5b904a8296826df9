// Fuzzes AM_ParaMan::readPatch the way preset files and host states reach it:
// each input is read into an instance in its first state (the harness,
// its flags and the restore are in AM_PatchReaderFuzzRig.h). The writer,
// over whatever a read left, is fuzzed by fuzz_patchroundtrip on the same
// corpus: writing after each read here cost about a sixth of this target's time.

#include "AM_PatchReaderFuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const AM_PatchReaderFuzz::Read read = AM_PatchReaderFuzz::readInput(data, size);
#ifdef AM_FUZZ_REPLAY
    if (read.instance != nullptr)
        read.instance->restore();  // the next input checks the restore as well, but the last one has none after it
#endif
    return 0;
}
