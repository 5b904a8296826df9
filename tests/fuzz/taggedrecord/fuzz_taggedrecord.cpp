// Feeds arbitrary bytes through the tagged-record reader loop: tokenize every
// line, then look up every attribute of the table, and check that the record
// never reports more tokens or numbers than it can hold.

#include "ObjectLibrary/AM_TaggedRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact-size copy without terminator: reads past the end are caught.
    std::vector<char> text(data, data + size);
    const int32_t end = static_cast<int32_t>(size);
    AttributeLine line;
    int32_t position = 0;
    while (position < end) {
        const int32_t before = position;
        line.clear();
        line.tokenize(position, text.data(), end);
        if (position <= before || position > end)
            std::abort();
        if (line.count() < 0 || line.count() >= AttributeLine::maxItems)
            std::abort();
        for (int32_t i = 0; i <= line.count(); ++i) {
            if (std::strlen(line.item(i)) >= AttributeLine::tokenBufferSize)
                std::abort();
        }
        for (uint32_t entry = 0; entry <= static_cast<uint32_t>(attributeTableSize); ++entry) {
            int32_t found = -1;
            const char* value = line.getAttribute(entry, found);
            if (found < 0 || found > AttributeLine::maxValues || (!value && found != 0))
                std::abort();
        }
    }
    return 0;
}
