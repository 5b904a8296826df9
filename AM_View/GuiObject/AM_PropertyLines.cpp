#include "AM_View/GuiObject/AM_PropertyLines.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr size_t NAME_FIELD = 32;

// A row's default as the integer the writer compares with; defaults come
// from code, but a NaN or huge one must not make the conversion undefined.
int32_t truncatedDefault(float value)
{
    if (!(std::fabs(value) < 2147483520.0f)) {
        return std::isnan(value) ? 0 : (value > 0 ? INT32_MAX : INT32_MIN);
    }
    return static_cast<int32_t>(value);
}

// Index of the empty entry that ends a choice list.
int32_t choiceCount(const char (*choices)[32])
{
    int32_t count = 0;
    while (choices[count][0] != '\0') {
        ++count;
    }
    return count;
}

// The row's name, which a table may fill up to all 32 bytes.
std::string rowName(const PropertyEntry& row)
{
    return std::string(row.name, strnlen(row.name, NAME_FIELD));
}

// The text in a TEXT row's buffer: up to its terminator, bounded by the
// capacity when the row carries one.
std::string rowText(const PropertyEntry& row)
{
    const char* text = static_cast<const char*>(row.value);
    const size_t length = row.capacity > 0 ? strnlen(text, static_cast<size_t>(row.capacity)) : std::strlen(text);
    return std::string(text, length);
}

void writeText(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// The whole text as a decimal int32 (optional sign and digits, nothing else).
bool readWholeInteger(const char* text, int32_t& out)
{
    const char* end = text + std::strlen(text);
    if (*text == '+') {
        ++text; // from_chars takes no plus sign
    }
    int32_t read = 0;
    const auto [stop, error] = std::from_chars(text, end, read);
    if (error != std::errc() || stop != end || text == end) {
        return false;
    }
    out = read;
    return true;
}

// Where the number of a scanned field starts: after blanks and one '+'.
const char* numberStart(const char* text)
{
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    if (*text == '+') {
        ++text;
    }
    return text;
}

} // namespace

namespace AM_PropertyLines {

bool readNumber(const char* text, float& out)
{
    if (!text) {
        return false;
    }
    const char* start = numberStart(text);
    float read = 0.0f;
    const auto [stop, error] = std::from_chars(start, start + std::strlen(start), read);
    if (error != std::errc() || stop == start || !std::isfinite(read)) {
        return false;
    }
    out = read;
    return true;
}

bool readWholeNumber(const char* text, int32_t& out)
{
    if (!text) {
        return false;
    }
    const char* start = numberStart(text);
    int32_t read = 0;
    const auto [stop, error] = std::from_chars(start, start + std::strlen(start), read);
    if (error != std::errc() || stop == start) {
        return false;
    }
    out = read;
    return true;
}

std::string positionPrefix(const AM_ScriptPosition& where)
{
    // Made for every property line a script sets, so put together directly
    // rather than through the formatter.
    std::string prefix;
    if (where.file) {
        prefix = where.file;
        prefix += where.line > 0 ? " " : ": ";
    }
    if (where.line > 0) {
        prefix += "line ";
        prefix += std::to_string(where.line);
        prefix += ": ";
    }
    return prefix;
}

void writeRows(std::FILE* file, const char* keyword, const char* ownerKey, const char* ownerName, int32_t id,
               const PropertyEntry* rows, int32_t count)
{
    if (!file || !rows) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const PropertyEntry& row = rows[i];
        if (!row.value) {
            continue;
        }
        const std::string name = rowName(row);
        switch (row.kind) {
        case PropertyEntry::FLOAT: {
            const float value = *static_cast<const float*>(row.value);
            if (!(value == row.defaultValue)) {
                const char* format = row.step >= 0.01f ? "\n%s %s='%s' name='%s' id='%d' value='%.2f'"
                                                       : "\n%s %s='%s' name='%s' id='%d' value='%.5f'";
                writeText(file, formatText(format, keyword, ownerKey, ownerName, name, id, value));
            }
            break;
        }
        case PropertyEntry::INTEGER: {
            const int32_t value = *static_cast<const int32_t*>(row.value);
            if (value == truncatedDefault(row.defaultValue)) {
                break;
            }
            // A value outside the choice list is written as its number, which
            // reads back the same instead of naming a choice that is not there.
            if (row.choices && value >= 0 && value < choiceCount(row.choices)) {
                const std::string choice(row.choices[value], strnlen(row.choices[value], NAME_FIELD));
                writeText(file, formatText("\n%s %s='%s' name='%s' id='%d' value='%s'", keyword, ownerKey,
                                           ownerName, name, id, choice));
            } else {
                writeText(file, formatText("\n%s %s='%s' name='%s' id='%d' value='%d'", keyword, ownerKey,
                                           ownerName, name, id, value));
            }
            break;
        }
        case PropertyEntry::TEXT: {
            // The reader has no escape: such a text would end the value
            // early or break the line, and the file would not read back.
            const std::string text = rowText(row);
            if (text.find_first_of("'\t\n\r") != std::string::npos) {
                logMessage("%s '%s': the text of '%s' holds a quote, a tab or a line break and is not written\n",
                           ownerKey, ownerName, name.c_str());
                break;
            }
            writeText(file, formatText("\n%s %s='%s' name='%s' id='%d' value='%s'", keyword, ownerKey, ownerName,
                                       name, id, text));
            break;
        }
        case PropertyEntry::BOOLEAN: {
            const bool value = *static_cast<const bool*>(row.value);
            if (value != (row.defaultValue == 1.0f)) {
                writeText(file, formatText("\n%s %s='%s' name='%s' id='%d' value='%s'", keyword, ownerKey,
                                           ownerName, name, id, value ? "YES" : "NO"));
            }
            break;
        }
        default:
            break;
        }
    }
}

void writeRowsAtTableDefault(std::FILE* file, const char* keyword, const char* ownerKey, const char* ownerName,
                             int32_t id, const PropertyEntry* rows, const float* starts, int32_t count)
{
    if (!file || !rows || !starts) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const PropertyEntry& row = rows[i];
        const float start = starts[i];
        if (!row.value || std::isnan(start)) {
            continue;
        }
        bool atDefault = false;
        bool startIsDefault = false;
        switch (row.kind) {
        case PropertyEntry::FLOAT:
            atDefault = *static_cast<const float*>(row.value) == row.defaultValue;
            startIsDefault = start == row.defaultValue;
            break;
        case PropertyEntry::INTEGER:
            atDefault = *static_cast<const int32_t*>(row.value) == truncatedDefault(row.defaultValue);
            startIsDefault = truncatedDefault(start) == truncatedDefault(row.defaultValue);
            break;
        case PropertyEntry::BOOLEAN:
            atDefault = *static_cast<const bool*>(row.value) == (row.defaultValue == 1.0f);
            startIsDefault = (start == 1.0f) == (row.defaultValue == 1.0f);
            break;
        default:
            break; // TEXT rows are always written
        }
        if (atDefault && !startIsDefault) {
            PropertyEntry kept = row;
            kept.defaultValue = start;
            writeRows(file, keyword, ownerKey, ownerName, id, &kept, 1);
        }
    }
}

namespace {

// Copies value into a text row, cut at a whole UTF-8 sequence to fit.
void applyTextValue(PropertyEntry& row, const char* name, const char* value, const char* ownerName,
                    const AM_ScriptPosition& where)
{
    char* buffer = static_cast<char*>(row.value);
    const size_t length = std::strlen(value);
    const size_t room = row.capacity > 0 ? static_cast<size_t>(row.capacity) - 1 : 0;
    size_t kept = length;
    if (length > room) {
        kept = room;
        // Never leave half a UTF-8 sequence at the end.
        while (kept > 0 && (static_cast<unsigned char>(value[kept]) & 0xC0) == 0x80) {
            --kept;
        }
        logMessage("%sproperty '%s' of '%s': text of %d bytes cut to %d", positionPrefix(where), name,
                   ownerName, static_cast<int32_t>(length), static_cast<int32_t>(kept));
    }
    if (row.capacity > 0) {
        std::memcpy(buffer, value, kept);
        buffer[kept] = '\0';
    }
}

// A choice row: a choice's name or its index; anything else the default.
void applyChoiceValue(PropertyEntry& row, const char* name, const char* value, const char* ownerName,
                      const AM_ScriptPosition& where)
{
    int32_t* target = static_cast<int32_t*>(row.value);
    int32_t index = -1;
    for (int32_t choice = 0; row.choices[choice][0] != '\0'; ++choice) {
        if (std::string(row.choices[choice], strnlen(row.choices[choice], NAME_FIELD)) == value) {
            index = choice;
            break;
        }
    }
    if (index < 0 && !readWholeInteger(value, index)) {
        index = -1;
    }
    if (!(index >= row.min && index <= row.max)) {
        logMessage("%sproperty '%s' of '%s': '%s' is not one of its choices; the default is taken",
                   positionPrefix(where), name, ownerName, value);
        index = truncatedDefault(row.defaultValue);
    }
    *target = index;
}

void applyWholeNumberValue(PropertyEntry& row, const char* name, const char* value, const char* ownerName,
                           const AM_ScriptPosition& where)
{
    int32_t* target = static_cast<int32_t*>(row.value);
    int32_t number = 0;
    if (!readWholeNumber(value, number)) {
        logMessage("%sproperty '%s' of '%s': '%s' is not a whole number; the value stays",
                   positionPrefix(where), name, ownerName, value);
    } else if (!(number >= row.min && number <= row.max)) {
        // The controls size loops and divide by these rows: a
        // number past the row's range takes the default, as a
        // choice past its list does.
        logMessage("%sproperty '%s' of '%s': %d is outside %g..%g; the default is taken",
                   positionPrefix(where), name, ownerName, number, static_cast<double>(row.min),
                   static_cast<double>(row.max));
        *target = truncatedDefault(row.defaultValue);
    } else {
        *target = number;
    }
}

} // namespace

bool applyValue(PropertyEntry* rows, int32_t count, const char* name, const char* value, const char* ownerName,
                const AM_ScriptPosition& where)
{
    if (!rows || !name) {
        return false;
    }
    if (!value) {
        value = "";
    }
    if (!ownerName) {
        ownerName = "";
    }
    for (int32_t i = 0; i < count; ++i) {
        PropertyEntry& row = rows[i];
        if (!row.value || rowName(row) != name) {
            continue;
        }
        switch (row.kind) {
        case PropertyEntry::FLOAT: {
            if (!readNumber(value, *static_cast<float*>(row.value))) {
                logMessage("%sproperty '%s' of '%s': '%s' is not a number; the value stays", positionPrefix(where),
                           name, ownerName, value);
            }
            break; // the search goes on
        }
        case PropertyEntry::TEXT:
            applyTextValue(row, name, value, ownerName, where);
            break; // the search goes on
        case PropertyEntry::INTEGER:
            if (row.choices) {
                applyChoiceValue(row, name, value, ownerName, where);
            } else {
                applyWholeNumberValue(row, name, value, ownerName, where);
            }
            return true;
        case PropertyEntry::BOOLEAN:
            // Exactly "YES" is true; "yes" is false as well as "NO", but worth a line.
            *static_cast<bool*>(row.value) = std::strcmp(value, "YES") == 0;
            if (std::strcmp(value, "YES") != 0 && std::strcmp(value, "NO") != 0) {
                logMessage("%sproperty '%s' of '%s': '%s' is neither YES nor NO; read as NO", positionPrefix(where),
                           name, ownerName, value);
            }
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace AM_PropertyLines
