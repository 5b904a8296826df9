// Feeds arbitrary bytes as the predefined-searches JSON file to the reader
// the tags-database build uses (AM_Tags::readPredefinedSearches), on an
// in-memory database. A bad file must arrive as std::runtime_error naming
// the file, never as an SQLite error or a crash; what was stored must be
// complete rows.

#include "presets/AM_Sqlite.h"
#include "presets/AM_Tags.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    struct ScratchFile {
        std::string path = "/tmp/fuzz_predefinedsearches_" + std::to_string(::getpid()) + "_PredefinedSearches.json";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Built once: a connection like the tags database's (the reader drops
    // and creates its own table on every call).
    static const AM_Sqlite::Database tags(":memory:");
    try {
        AM_Tags::readPredefinedSearches(tags, scratch.path);
    } catch (const AM_Sqlite::sqlite_exception&) {
        std::abort();
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).find(scratch.path) == std::string::npos)
            std::abort();
    }
    if (AM_Sqlite::tableExists(tags, "predefinedSearches", "table") &&
        tags.queryInt64("SELECT COUNT(*) FROM predefinedSearches WHERE id IS NULL OR name IS NULL OR search IS NULL;") !=
            0)
        std::abort();
    return 0;
}
