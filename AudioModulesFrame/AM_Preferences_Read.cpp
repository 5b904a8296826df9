// The preferences reader: tagged records, line by line.

#include "AudioModulesFrame/AM_Preferences.h"

#include "ObjectLibrary/AM_PreferencesText.h"
#include "ObjectLibrary/AM_TaggedRecord.h"
#include "ObjectLibrary/AM_TextUtils.h"

#include <cstring>
#include <string>

namespace {

// Attribute table entries of the V_PROPERTY records of the preferences file.
constexpr std::uint32_t kAttributeName = 16;
constexpr std::uint32_t kAttributeId = 17;
constexpr std::uint32_t kAttributeValue = 18;

void readRecord(AttributeLine& record, AM_IPreferencesStorage* storage)
{
    const char* keyword = record.item(0);
    if (!keyword || std::strcmp(keyword, "V_PROPERTY") != 0)
        return;
    std::int32_t found = 0;
    record.getAttribute(kAttributeId, found);
    // A record without an id counts as id 0.
    const std::int32_t id = found > 0 ? record.intValues[0] : 0;
    const char* value = record.getAttribute(kAttributeValue, found);
    const char* name = record.getAttribute(kAttributeName, found);
    if (!value || !name)
        return;
    // The value is passed on still encoded, because decoding before the split could turn an
    // encoded colon into a separator. The author text is not split, so it is decoded here.
    if (std::strcmp(name, "Preference") == 0)
        AM_Preferences::addEntryFromText(id, value, storage);
    else if (std::strcmp(name, "Author") == 0)
        storage->setAuthor(decodeRecordText(value).c_str());
}

} // namespace

namespace AM_Preferences {

void readText(const char* text, std::size_t length, AM_IPreferencesStorage* storage)
{
    // The line reader is given no length, so the zero byte at text[length] is what stops it.
    if (!text || !storage || text[length] != '\0')
        return;
    TextLineReader reader(text, false);
    char line[kMaxLineLength + 1];
    AttributeLine record;
    std::int32_t stored = 0;
    while ((stored = reader.readLine(line, kMaxLineLength)) > 0) {
        // The count is one more than the line's characters: an empty line gives 1 and skips the
        // inner loop, while 0 ends the text.
        const std::int32_t lineLength = stored - 1;
        std::int32_t position = 0;
        while (position < lineLength) {
            const std::int32_t before = position;
            record.clear();
            record.tokenize(position, line, lineLength);
            // A tokenizer call that does not advance would repeat forever, so the rest of the line
            // is dropped.
            if (position <= before)
                break;
            readRecord(record, storage);
        }
    }
}

} // namespace AM_Preferences
