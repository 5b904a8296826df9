#include "ObjectLibrary/AM_TaggedRecord.h"

#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

using Type = AM_AttributeType;

// The bytes tokenize treats one by one: line ends, blanks and '=', quotes
// and the '/' that may open a comment. Runs of any other bytes are copied
// whole (a skin of 100k lines is mostly such runs).
constexpr std::array<bool, 256> kSpecialBytes = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'\0', '\n', '\r', ' ', '\t', '=', '\'', '/'})
        table[c] = true;
    return table;
}();

bool isSpecial(char c)
{
    return kSpecialBytes[static_cast<unsigned char>(c)];
}

// The number of plain bytes from text[position] on (0 when that one is special).
int32_t plainRun(const char* text, int32_t position, int32_t end)
{
    int32_t runEnd = position;
    while (runEnd < end && !isSpecial(text[runEnd]))
        ++runEnd;
    return runEnd - position;
}

// Moves position past a comment that begins there ("/*" to "*/", "//" to
// the line's end, either cut by a zero byte or the end); false when none does.
bool skipComment(int32_t& position, const char* text, int32_t end)
{
    const char next = position + 1 < end ? text[position + 1] : '\0';
    if (text[position] != '/' || (next != '*' && next != '/'))
        return false;
    if (next == '*') {
        position += 2;
        while (position < end && text[position] != '\0' &&
               !(text[position] == '*' && position + 1 < end && text[position + 1] == '/'))
            ++position;
        if (position < end && text[position] == '*')
            position += 2;
        return true;
    }
    while (position < end && text[position] != '\0' && text[position] != '\n' && text[position] != '\r')
        ++position;
    return true;
}

} // namespace

const AM_AttributeTableEntry attributeTable[attributeTableSize] = {
    {"type", Type::String},         // 0  CONTROL
    {"name", Type::String},         // 1  CONTROL
    {"bounds", Type::FloatList},    // 2  CONTROL
    {"inset", Type::FloatList},     // 3  CONTROL
    {"parent", Type::String},       // 4  CONTROL
    {"layerMask", Type::HexList},   // 5  CONTROL
    {"prototype", Type::String},    // 6  CONTROL
    {"name", Type::String},         // 7  GRAPHIC
    {"path", Type::IntList},        // 8  GRAPHIC
    {"type", Type::String},         // 9  GRAPHIC
    {"filename", Type::String},     // 10 GRAPHIC
    {"control", Type::String},      // 11 PROPERTY
    {"name", Type::String},         // 12 PROPERTY
    {"id", Type::IntList},          // 13 PROPERTY
    {"value", Type::String},        // 14 PROPERTY
    {"graphic", Type::String},      // 15 GR_PROPERTY
    {"name", Type::String},         // 16 GR_PROPERTY, V_PROPERTY of the preferences file
    {"id", Type::IntList},          // 17 GR_PROPERTY, V_PROPERTY of the preferences file
    {"value", Type::String},        // 18 GR_PROPERTY, V_PROPERTY of the preferences file
    {"name", Type::String},         // 19 V_PROPERTY
    {"id", Type::IntList},          // 20 V_PROPERTY
    {"value", Type::String},        // 21 V_PROPERTY
    {"name", Type::String},         // 22 COLOUR
    {"rgba", Type::HexList},        // 23 COLOUR
    {"location", Type::FloatList},  // 24 COLOUR
    {"name", Type::String},         // 25 COL_ELEMENT
    {"parent", Type::String},       // 26 COL_ELEMENT
    {"rgba", Type::HexList},        // 27 COL_ELEMENT
    {"location", Type::FloatList},  // 28 COL_ELEMENT
    {"control", Type::String},      // 29 LISTENER
    {"port", Type::String},         // 30 LISTENER
    {"listento", Type::String},     // 31 LISTENER
    {"extport", Type::String},      // 32 LISTENER
    {"control", Type::String},      // 33 PARAMETER
    {"port", Type::String},         // 34 PARAMETER
    {"module", Type::String},       // 35 PARAMETER
    {"parameter", Type::String},    // 36 PARAMETER
    {"valuestring", Type::String},  // 37 PARAMETER
    {"filename", Type::String},     // 38 INCLUDE
    {"filename", Type::String},     // 39 ALTERNATIVE
    {"name", Type::String},         // 40 ALTERNATIVE
    {"name", Type::String},         // 41 THEME
    {"type", Type::String},         // 42 DEFAULT
    {"property", Type::String},     // 43 DEFAULT
    {"id", Type::IntList},          // 44 DEFAULT
    {"value", Type::String},        // 45 DEFAULT
};

void AttributeLine::clear() noexcept
{
    tokenCount = 0;
    overflowBits = 0;
    std::fill(std::begin(floatValues), std::end(floatValues), 0.0f);
    std::fill(std::begin(intValues), std::end(intValues), 0);
    std::fill(std::begin(hexValues), std::end(hexValues), 0u);
}

const char* AttributeLine::item(int32_t index) const noexcept
{
    if (index < 0 || index > tokenCount)
        return nullptr;
    return tokens + items[index];
}

void AttributeLine::tokenize(int32_t& position, const char* text, int32_t end) noexcept
{
    // The last byte of the buffer is kept for the final terminator.
    constexpr int32_t storeLimit = tokenBufferSize - 1;

    tokens[0] = '\0';
    items[0] = 0;
    tokenCount = 0;
    if (position < 0)
        position = 0;
    overflowBits = 0;
    int32_t stored = 0;
    bool quoted = false;
    bool justEnded = false;
    bool itemsFull = false; // no slot or no room left for another token

    auto endToken = [&] {
        justEnded = true;
        if (itemsFull)
            return;
        if (tokenCount + 1 >= maxItems || stored >= storeLimit) {
            // The current token is complete; nothing may follow it.
            if (stored < storeLimit)
                tokens[stored++] = '\0';
            itemsFull = true;
            return;
        }
        tokens[stored++] = '\0';
        items[++tokenCount] = static_cast<int16_t>(stored);
    };

    // Appends a run of bytes to the token being read: what fits is kept.
    auto storeRun = [&](const char* run, int32_t length) {
        justEnded = false;
        if (itemsFull) {
            overflowBits |= TooManyTokens;
            return;
        }
        const int32_t kept = std::min(length, storeLimit - stored);
        std::memcpy(tokens + stored, run, static_cast<std::size_t>(kept));
        stored += kept;
        if (kept < length)
            overflowBits |= TokenTextCut;
    };

    while (position < end) {
        if (const int32_t length = plainRun(text, position, end); length > 0) {
            storeRun(text + position, length);
            position += length;
            continue;
        }
        if (skipComment(position, text, end))
            continue;
        const char c = text[position];
        ++position;
        if (c == '\0' || c == '\n' || c == '\r')
            break;
        if (c == ' ' || c == '\t' || c == '=') {
            if (stored == 0)
                continue;
            if (quoted)
                storeRun(" ", 1);
            else if (!justEnded)
                endToken();
            continue;
        }
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        storeRun(&c, 1);
    }
    tokens[std::min(stored, storeLimit)] = '\0';
}

const char* AttributeLine::getAttribute(uint32_t entry, int32_t& found) noexcept
{
    found = 0;
    if (entry >= static_cast<uint32_t>(attributeTableSize))
        return nullptr;
    const AM_AttributeTableEntry& attribute = attributeTable[entry];
    const char* value = nullptr;
    for (int32_t i = 0; i < tokenCount; ++i) {
        if (std::strcmp(tokens + items[i], attribute.name) == 0) {
            value = tokens + items[i + 1];
            break;
        }
    }
    if (!value)
        return nullptr;
    found = 1;
    if (attribute.type == Type::String)
        return value;

    // Numeric list: split a bounded working copy at blanks.
    const std::size_t length = std::strlen(value);
    const std::size_t copied = std::min(length, static_cast<std::size_t>(valueAreaSize - 1));
    if (copied < length)
        overflowBits |= ValueTooLong;
    std::memcpy(valueArea, value, copied);
    valueArea[copied] = '\0';

    int32_t pieces = 0;
    std::string_view rest(valueArea, copied);
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const std::size_t stop = std::min(rest.find(' '), rest.size());
        const std::string_view piece = rest.substr(0, stop);
        rest.remove_prefix(stop);
        if (pieces == maxValues) {
            overflowBits |= ListTooLong;
            break;
        }
        switch (attribute.type) {
        case Type::IntList:
            scanFormatted(piece, "%d", &intValues[pieces]);
            break;
        case Type::UnsignedList: {
            uint32_t unsignedValue = static_cast<uint32_t>(intValues[pieces]);
            scanFormatted(piece, "%u", &unsignedValue);
            intValues[pieces] = static_cast<int32_t>(unsignedValue);
            break;
        }
        case Type::HexList:
            scanFormatted(piece, "%x", &hexValues[pieces]);
            break;
        case Type::FloatList:
            scanFormatted(piece, "%f", &floatValues[pieces]);
            break;
        case Type::String:
            break;
        }
        ++pieces;
    }
    found = pieces;
    return value;
}
