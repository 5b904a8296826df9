// Feeds arbitrary bytes as a damaged preset database file to the read-back
// of its marks before a rebuild (Database::Impl::readSurvivingMarks), which
// opens the file read-only and, when SQLite refuses its header, reads a copy
// in memory with the header repaired. Nothing may crash or throw; what comes
// back are marks (tag ids 0 to 9999), one per preset.

#include "presets/AM_PresetDatabaseImpl.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 17)
        return 0;
    struct ScratchFile {
        std::string path = "/tmp/fuzz_damageddb_" + std::to_string(::getpid()) + ".db";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::set<std::string> presets;
    for (const auto& mark : AM_Presets::Database::Impl::readSurvivingMarks(scratch.path)) {
        if (mark.tagID < 0 || mark.tagID > 9999)
            std::abort();
        if (!presets.insert(mark.path + '\0' + mark.name + '\0' + std::to_string(mark.format)).second)
            std::abort();
    }
    return 0;
}
