// Feeds arbitrary bytes to the favourites-file scan and import as a
// ".tarvo-fav" file. Every failure must arrive in the result's error text,
// never as an exception, and the scan may only report mark numbers a key can
// give (-1, 0 junk, 1 to 99).

#include "presets/AM_FavouritesFile.h"
#include "presets/AM_PresetDatabaseImpl.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    struct ScratchFile {
        std::string path = "/tmp/fuzz_favourites_" + std::to_string(::getpid()) + ".tarvo-fav";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const AM_Presets::FavouritesFileInfo info = AM_Presets::scanFavouritesFile(scratch.path);
    for (const std::int32_t mark : info.marks) {
        if (mark < -1 || mark > 99)
            std::abort();
    }

    // No tag model: the import checks the product texts and finds no marks to walk.
    static AM_Presets::Database database(":memory:");
    const AM_Presets::FavouritesImportResult result =
        implOf(database).importFavourites(scratch.path, "tarvo", "Drumkrake", "Drumkrake");
    if (result.error && !result.marks.empty())
        std::abort();
    return 0;
}
