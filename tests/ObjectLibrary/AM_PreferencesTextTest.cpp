#include "ObjectLibrary/AM_PreferencesText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PreferencesText, CutsAtUtf8Boundary)
{
    struct Case
    {
        std::string text;
        std::size_t maxBytes;
        std::size_t expected;
    };
    const std::string thirtyA(30, 'a');
    const Case cases[] = {
        {"short", 31, 5},
        {std::string(40, 'x'), 31, 31},
        {thirtyA + "\xC3\xA9", 31, 30},           // two-byte character split after its first byte
        {thirtyA + "\xC3\xA9", 32, 32},           // fits exactly
        {thirtyA + "a\xE2\x82\xAC", 31, 31},      // three-byte character starting at the cut
        {thirtyA + "\xE2\x82\xAC", 31, 30},       // three-byte character split after one byte
        {thirtyA + "\xF0\x9F\x8E\xB5", 32, 30},   // four-byte character split after two bytes
        {std::string(40, '\x80'), 31, 31},        // continuation bytes only: cut where asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(utf8CutLength(c.text, c.maxBytes), c.expected);
    }

    char field[32];
    EXPECT_TRUE(copyUtf8Cut(field, thirtyA + "\xC3\xA9"));
    EXPECT_EQ(std::string(field), thirtyA);
    EXPECT_FALSE(copyUtf8Cut(field, "fits"));
    EXPECT_EQ(std::string(field), "fits");
}

TEST(PreferencesText, EncodesOnlyWhatTheRecordsCannotCarry)
{
    struct Case
    {
        std::string text;
        AM_RecordTextPart part;
        std::string encoded;
    };
    const Case cases[] = {
        {"LIGHT", AM_RecordTextPart::Value, "LIGHT"},
        {"Number Of Threads", AM_RecordTextPart::Name, "Number Of Threads"},
        {"100% wet/dry", AM_RecordTextPart::Value, "100% wet/dry"},
        {"it's", AM_RecordTextPart::Value, "it%27s"},
        {"a=b\tc", AM_RecordTextPart::Value, "a%3Db%09c"},
        {"two\nlines\r", AM_RecordTextPart::Plain, "two%0Alines%0D"},
        {"http://x/*y*/", AM_RecordTextPart::Value, "http%3A%2F/x%2F*y*/"},
        {"C:\\tmp", AM_RecordTextPart::Value, "C%3A\\tmp"},
        {"a\\:b", AM_RecordTextPart::Group, "a\\:b"},     // an escaped colon stays as the reader expects it
        {"dir\\", AM_RecordTextPart::Name, "dir%5C"},     // would hide the separator after it
        {"dir\\", AM_RecordTextPart::Value, "dir\\"},
        {"host:port", AM_RecordTextPart::Plain, "host:port"},
        {"%27", AM_RecordTextPart::Value, "%2527"},      // a literal code is kept literal
        {"%2", AM_RecordTextPart::Value, "%2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string encoded = encodeRecordText(c.text, c.part);
        EXPECT_EQ(encoded, c.encoded);
        EXPECT_EQ(decodeRecordText(encoded), c.text);
    }
    // Only the codes of the encoded characters are decoded.
    EXPECT_EQ(decodeRecordText("%41%3d%3D%"), "%41%3d=%");
}

} // namespace
