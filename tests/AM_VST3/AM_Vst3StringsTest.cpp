// UTF-8 and UTF-16 conversions into the fixed interface fields, the id byte
// order, and whole-stream transfers over a stream that moves little per call.

#include "AM_VST3/AM_Vst3Base.h"
#include "AM_VST3/AM_Vst3Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace AM_Vst3;

TEST(Vst3Strings, Utf8ToUtf16AndBack)
{
    struct Case {
        const char* utf8;
        size_t capacity;
        std::u16string expected;
    };
    // The capacity counts the terminator, so 3 leaves room for "Ga". The surrogate pair needs two
    // units plus the terminator; with capacity 2 it is dropped whole, and the x after it is not
    // written in its place.
    const Case cases[] = {
        {"Gain", 128, u"Gain"},
        {"Gain", 3, u"Ga"},                                   // cut, terminated
        {"\xC3\xA9t\xC3\xA9", 128, u"\u00E9t\u00E9"},         // two-byte sequences
        {"\xF0\x9F\xA5\x81x", 128, u"\U0001F941x"},           // a surrogate pair
        {"\xF0\x9F\xA5\x81x", 2, u""},                        // a pair never split
        {"a\xFF" "b", 128, u"a\uFFFDb"},                      // invalid byte
        {"a\xE2\x82", 128, u"a\uFFFD"},                       // truncated sequence at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        char16 field[128];
        // With no zero left in the field beforehand, the comparison also shows that the copy wrote
        // its own terminator.
        std::fill(std::begin(field), std::end(field), char16(0x7777));
        copyUtf8ToUtf16(field, c.capacity, c.utf8);
        EXPECT_EQ(std::u16string(field), c.expected);
    }
    // 0xD83E and 0xDD41 join to U+1F941, four UTF-8 bytes; the low surrogate 0xDC00 has no partner
    // and becomes U+FFFD, the bytes EF BF BD.
    const char16 pair[] = {u'a', 0xD83E, 0xDD41, 0xDC00, 0};
    EXPECT_EQ(utf16ToUtf8(pair), "a\xF0\x9F\xA5\x81\xEF\xBF\xBD");
}

TEST(Vst3Strings, EightBitFieldsCutAtWholeCodePoints)
{
    char field[5];
    copyUtf8(field, sizeof(field), "ab\xC3\xA9z");
    EXPECT_STREQ(field, "ab\xC3\xA9");
    // Three bytes remain beside the terminator: "ab" takes two, and the two-byte letter does not
    // fit in the last one.
    copyUtf8(field, 4, "ab\xC3\xA9z");
    EXPECT_STREQ(field, "ab");
}

TEST(Vst3Strings, IdsReadAsTheirHexText)
{
    constexpr Uid uid = makeUid(0x5B12F846, 0x935F71BA, 0x68C526D5, 0x05ECE40A);
    // Each 32-bit word is laid out high byte first, so 0x5B12F846 starts the id as 5B 12 F8 46.
    const unsigned char expected[16] = {0x5B, 0x12, 0xF8, 0x46, 0x93, 0x5F, 0x71, 0xBA,
                                        0x68, 0xC5, 0x26, 0xD5, 0x05, 0xEC, 0xE4, 0x0A};
    EXPECT_EQ(std::memcmp(uid.bytes, expected, 16), 0);
    EXPECT_TRUE(uidEquals(uid.bytes, uid));
    EXPECT_FALSE(uidEquals(FUnknown::iid.bytes, uid));
    EXPECT_FALSE(uidEquals(nullptr, uid));
}

// A stream that moves at most 3 bytes per call and may fail.
class TrickleStream final : public IBStream {
public:
    std::string data;
    // Only read() moves this; write() appends to data. Text just written can thus be read from its
    // start without seek().
    size_t pos = 0;
    bool fail = false;

    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (fail)
            return kInternalError;
        // At the end of the data this is 0 and the call still succeeds, so a reader must take a
        // zero count as the end.
        const size_t n = std::min<size_t>({size_t(numBytes), 3, data.size() - pos});
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        *numBytesRead = int32(n);
        return kResultOk;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (fail)
            return kInternalError;
        const size_t n = std::min<size_t>(size_t(numBytes), 3);
        data.append(static_cast<const char*>(buffer), n);
        *numBytesWritten = int32(n);
        return kResultOk;
    }
    tresult seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult tell(int64*) override { return kNotImplemented; }
};

TEST(Vst3Strings, StreamsTransferWholeBuffers)
{
    TrickleStream stream;
    const std::string text(1000, 'x');
    // 1000 bytes at 3 per call take 334 writes, the last of a single byte.
    ASSERT_TRUE(writeAll(&stream, text.data(), text.size()));
    EXPECT_EQ(stream.data, text);
    std::string back;
    ASSERT_TRUE(readAll(&stream, back, 1 << 20));
    EXPECT_EQ(back, text);

    // The read above left the position at the end. Rewound, the stream holds one byte more than
    // the limit of 999, which must fail rather than cut the text.
    stream.pos = 0;
    EXPECT_FALSE(readAll(&stream, back, 999));
    stream.fail = true;
    EXPECT_FALSE(writeAll(&stream, "abc", 3));
    EXPECT_FALSE(readAll(&stream, back, 100));
    EXPECT_FALSE(readAll(nullptr, back, 100));
}

} // namespace
