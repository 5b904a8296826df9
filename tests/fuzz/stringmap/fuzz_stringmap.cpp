// Arbitrary text through the link map's reader: the text is cut into
// entries, each read with the bound of a cable's map; the bound must hold,
// and writing the map and reading it back must give a map the bound holds
// as well, with no entry of an empty key.

#include "ObjectLibrary/AM_StringMap.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    StringMap map(128);
    for (const std::string& piece : StringMap::splitEntries(text))
        map.fromString(piece);
    if (map.size() > 128)
        std::abort();
    map.fromString(text);
    StringMap again(128);
    for (const std::string& piece : StringMap::splitEntries(map.toString()))
        again.fromString(piece);
    if (again.size() > 128 || !again.get("").empty())
        std::abort();
    if (!map.items().empty())
        map.eraseReferrers(map.items().front().second);
    return 0;
}
