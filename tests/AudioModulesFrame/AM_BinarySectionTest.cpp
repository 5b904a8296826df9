/*
 * Checks the text encoder and decoder of the binary section. A fixed 24-byte example pins the
 * format, then a slow second encoder has to agree character by character with the production one
 * on random data, and those texts are decoded back to the same bytes. Malformed sections go
 * through decodeText, which fills the output with 0xEE first, so the tests can compare the
 * message, the number of decoded bytes and the bytes left unwritten. The random data comes from
 * fixed seeds, so a failure repeats with the same input.
 */
#include "AudioModulesFrame/AM_BinarySection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set by GCC's sanitizer macros or, below, through Clang's __has_feature. That test sits in a
// nested #if because a preprocessor without __has_feature could not parse it on the same line. Its
// one effect is to leave out the one-megabyte round trip.
#define AM_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define AM_SANITIZED_BUILD 1
#endif
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace BS = AM_BinarySection;

// The encoder written down step by step from the format's rules, with the
// pairwise search over all words and the ten-place insertion list, to check
// the production encoder (hash search) against.
std::string referenceEncode(const Bytes& data)
{
    const std::size_t n = data.size();
    auto word = [&](std::size_t at) {
        return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
               std::uint32_t(data[at + 3]) << 24;
    };
    struct Pair {
        std::uint64_t count;
        std::uint32_t value;
    };
    // Places that stay unfilled keep the value 0, so a zero word can match one of them although it
    // is not counted below.
    std::vector<Pair> list(10, Pair{0, 0});
    const std::size_t words = n / 4;
    std::vector<bool> counted(words, false);
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint32_t v = word(4 * w);
        const bool equalBytes = (v & 0xff) == (v >> 8 & 0xff) && (v & 0xff) == (v >> 16 & 0xff) &&
                                (v & 0xff) == (v >> 24);
        if (counted[w] || equalBytes)
            continue;
        std::uint64_t count = 1;
        for (std::size_t later = w + 1; later < words; ++later) {
            if (!counted[later] && word(4 * later) == v) {
                counted[later] = true;
                ++count;
            }
        }
        // Strictly smaller, so among equal counts the value seen first keeps the better place. In
        // the worked example 63 62 4D 41 and 08 00 00 00 occur once each and keep their order,
        // then 01 00 00 00 with count 2 goes in front of both. Dropping the last pair keeps the
        // list at ten.
        for (std::size_t place = 0; place < list.size(); ++place) {
            if (list[place].count < count) {
                list.insert(list.begin() + place, Pair{count, v});
                list.pop_back();
                break;
            }
        }
    }
    // Counts runs, not bytes, since a run needs its letter only once however long it is. In the
    // worked example 00 starts three runs and 01 two, so they become the first two reference
    // bytes.
    std::uint64_t runs[256] = {};
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || data[i] != data[i - 1])
            ++runs[data[i]];
    std::vector<int> refBytes;
    std::vector<bool> taken(256, false);
    // Takes the byte with the most runs 26 times; the strict comparison gives ties to the smaller
    // value. Bytes absent from the data fill the rest in ascending order, so the header has its
    // full length even for one byte of input.
    for (int k = 0; k < 26; ++k) {
        int best = -1;
        for (int v = 0; v < 256; ++v)
            if (!taken[v] && (best < 0 || runs[v] > runs[best]))
                best = v;
        taken[best] = true;
        refBytes.push_back(best);
    }

    std::string flat = "?";
    auto nibbles = [&](std::uint8_t b) {
        flat += char('a' + (b >> 4));
        flat += char('a' + (b & 15));
    };
    for (const Pair& pair : list) {
        for (int b = 0; b < 4; ++b)
            nibbles(std::uint8_t(pair.value >> (8 * b)));
        flat += ':';
    }
    for (int k = 0; k < 26; ++k) {
        nibbles(std::uint8_t(refBytes[k]));
        flat += k < 25 ? ':' : '!';
    }
    int previous = -1;
    std::uint64_t run = 0;
    // The number after a letter counts the repeats beyond the first byte, so a lone byte gets no
    // number.
    auto flushRun = [&] {
        if (run)
            flat += std::to_string(run);
        run = 0;
    };
    std::size_t p = 0;
    while (p < n) {
        // Long tokens need a total length divisible by four, but p itself may be unaligned after
        // some byte tokens. This test comes before the run check, so a matching word also cuts
        // into a run of equal bytes.
        if (n % 4 == 0 && n - p >= 4) {
            int match = -1;
            for (int d = 0; d < 10 && match < 0; ++d)
                if (word(p) == list[d].value)
                    match = d;
            if (match >= 0) {
                flushRun();
                flat += char('q' + match);
                // Forgetting the last byte makes the next byte token write its own letter.
                // Otherwise a byte equal to the one before the long would be counted as its
                // repeat.
                previous = -1;
                if (n - p < 8) {
                    p += 4;
                    continue;
                }
                std::size_t k = 0;
                // Compares whole words only, so the last read ends at or before n. At offset 8 of
                // the worked example the word at 12 is zero too and the one at 16 is not, so k is
                // 1 and the text t1.
                while (k < (n - p) / 4 - 1 && word(p + 4 + 4 * k) == word(p))
                    ++k;
                if (k)
                    flat += std::to_string(k);
                p += 4 + 4 * k;
                continue;
            }
        }
        const int c = data[p];
        if (c == previous) {
            ++run;
            ++p;
            continue;
        }
        flushRun();
        int letter = -1;
        for (int k = 0; k < 26 && letter < 0; ++k)
            if (refBytes[k] == c)
                letter = k;
        if (letter >= 0)
            flat += char('A' + letter);
        else
            nibbles(std::uint8_t(c));
        previous = c;
        ++p;
    }
    flushRun();
    // Summed before the = and the line breaks are added, so wrapping the text at another width
    // leaves the checksum right.
    std::uint64_t sum = 0;
    for (char ch : flat)
        sum += std::uint8_t(ch);
    flat += '=' + std::to_string(sum);
    std::string wrapped;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        wrapped += flat[i];
        if ((i + 1) % 64 == 0)
            wrapped += '\n';
    }
    return wrapped;
}

// The section as the reader finds it after "$$$$": the count line first.
std::string sectionText(std::size_t count, const std::string& encoded)
{
    return std::to_string(count) + "\n" + encoded + "\n";
}

BS::DecodeResult decodeText(const std::string& text, std::uint64_t count, Bytes& out)
{
    out.assign(count, 0xEE);
    return BS::decode(text.data(), text.size(), count, out.data(), out.size());
}

// A text ending in "=" and the right checksum.
std::string withChecksum(const std::string& beforeEnd)
{
    std::uint64_t sum = 0;
    for (char c : beforeEnd)
        if (std::uint8_t(c) > 32 && std::uint8_t(c) < 0x80)
            sum += std::uint8_t(c);
    return beforeEnd + "=" + std::to_string(sum);
}

// Header with every reference long 0 and reference bytes 0x00, 0x01, ... 0x19.
std::string plainHeader()
{
    // The header has 1 + 10 * 9 + 26 * 3 = 169 characters, so the first token is the 170th. With
    // it q to z each stand for a zero long, and A, B and C for the bytes 0, 1 and 2.
    std::string header = "?";
    for (int i = 0; i < 10; ++i)
        header += "aaaaaaaa:";
    for (int i = 0; i < 26; ++i) {
        header += char('a' + (i >> 4));
        header += char('a' + (i & 15));
        header += i < 25 ? ':' : '!';
    }
    return header;
}

// Six words: two that occur once, two zero words, and 01 00 00 00 twice. Together they cover the
// ranking by count, the rule for ties, an unfilled place matched by zeros and a repeat count.
const Bytes kWorkedExample = {0x63, 0x62, 0x4D, 0x41, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
const char kWorkedExampleText[] = "?abaaaaaa:gdgceneb:aiaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:\n"
                                  "aaaaaaaa:aaaaaaaa:aaaaaaaa:aa:ab:ai:eb:en:gc:gd:ac:ad:ae:af:ag:a\n"
                                  "h:aj:ak:al:am:an:ao:ap:ba:bb:bc:bd:be:bf!rst1q1=15714";

TEST(BinarySection, EncodesTheWorkedExampleByteExact)
{
    EXPECT_EQ(BS::encode(kWorkedExample.data(), kWorkedExample.size()), kWorkedExampleText);
    EXPECT_EQ(referenceEncode(kWorkedExample), kWorkedExampleText);

    Bytes out;
    const auto result = decodeText(sectionText(24, kWorkedExampleText), 24, out);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.bytesDecoded, 24u);
    EXPECT_EQ(out, kWorkedExample);
}

TEST(BinarySection, RewrappedTextStillDecodes)
{
    // Line breaks, blanks and CR characters anywhere, even inside a nibble
    // pair, a count or the checksum, change nothing.
    std::string flat;
    for (char c : std::string(kWorkedExampleText))
        if (c != '\n')
            flat += c;
    // Without its breaks the text has 181 characters, so width 500 leaves it on a single line,
    // while width 1 puts a break after every character.
    const std::size_t widths[] = {1, 7, 13, 40, 63, 65, 500};
    for (std::size_t width : widths) {
        SCOPED_TRACE(width);
        std::string wrapped;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            wrapped += flat[i];
            if ((i + 1) % width == 0)
                wrapped += width % 2 ? "\r\n" : " \t";
        }
        Bytes out;
        const auto result = decodeText(sectionText(24, wrapped), 24, out);
        EXPECT_TRUE(result.valid) << result.message;
        EXPECT_EQ(out, kWorkedExample);
    }
}

TEST(BinarySection, TamperedLetterFailsTheChecksum)
{
    std::string text = kWorkedExampleText;
    text[text.find("rst1")] = 's'; // "sst1": one more in the sum
    Bytes out;
    testing::internal::CaptureStdout();
    const auto result = decodeText(sectionText(24, text), 24, out);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.valid);
    // The message gives the sum computed from the text, 15714 + 1, not the number written after
    // the =.
    EXPECT_EQ(result.message, "Checksum mismatch: 15715\n");
    EXPECT_EQ(printed, result.message);

    // A checksum cut short is a mismatch too.
    std::string cut = kWorkedExampleText;
    cut.resize(cut.size() - 2);
    EXPECT_EQ(decodeText(sectionText(24, cut), 24, out).message, "Checksum mismatch: 15714\n");
}

TEST(BinarySection, TokenChoiceFollowsTheData)
{
    struct Case {
        const char* name;
        Bytes data;
        const char* body; // the encoded text between "!" and "="
    };
    Bytes run(1000, 0x7B);
    // 10 00 00 00 occurs twice and leads the reference longs, but nine bytes are not a multiple of
    // four, so it is still written byte by byte.
    Bytes odd = {0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10};
    // Words of four equal bytes never win a place by their count, but zero
    // words match the first empty place ("t" after the three real longs).
    Bytes zeros = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"a run is one token and its count", run, "A999"},
        {"odd lengths use byte tokens only", odd, "AB2AB2A"},
        {"zero words take an empty reference long", zeros, "qrst1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = BS::encode(c.data.data(), c.data.size());
        EXPECT_EQ(text, referenceEncode(c.data));
        std::string flat;
        for (char ch : text)
            if (ch != '\n')
                flat += ch;
        const std::size_t bang = flat.find('!');
        const std::size_t end = flat.find('=');
        ASSERT_NE(bang, std::string::npos);
        EXPECT_EQ(flat.substr(bang + 1, end - bang - 1), c.body);
        Bytes out;
        EXPECT_TRUE(decodeText(sectionText(c.data.size(), text), c.data.size(), out).valid);
        EXPECT_EQ(out, c.data);
    }
}

TEST(BinarySection, MalformedSectionsAreRefusedWithTheirMessage)
{
    const std::string header = plainHeader();
    std::string moreBytes = "?";
    for (int i = 0; i < 10; ++i)
        moreBytes += "aaaaaaaa:";
    for (int i = 0; i < 27; ++i)
        moreBytes += "ab:";
    moreBytes.back() = '!';
    std::string moreLongs = "?";
    for (int i = 0; i < 11; ++i)
        moreLongs += "aaaaaaaa:";
    moreLongs += "aa!";

    struct Case {
        const char* name;
        std::string text;
        std::uint64_t count;
        // Stays true for a text that ends before all its bytes are decoded, so bytesDecoded is
        // what tells a short section from a full one.
        bool valid;
        std::string message;
        // Bytes written before the decoder stopped. A token that would overrun the count writes
        // nothing: B5 asks for 6 bytes with room for 4 and gives 0, while BCD with room for 2
        // gives 2.
        std::uint64_t decoded;
    };
    const std::string eeek = "EEEK! - We've read '?' at ";
    // Texts made by withChecksum begin at the ? with no count line, and positions count characters
    // from there. The q in the header is the 8th character; BCD ends at 169 + 3 = 172 of 173, the
    // = included. Messages are compared exactly, whether they end in a line break, in the two
    // characters /n or in neither.
    const Case cases[] = {
        {"no start mark", "12\nabc", 12, false, "binary section without start mark\n", 0},
        {"no end mark", "4\n" + header + "BBBB", 4, false, "binary section without end mark\n", 0},
        {"more than 26 reference bytes", withChecksum(moreBytes + "B"), 1, false, "more than 26 reference bytes!", 0},
        {"more than 10 reference longs", withChecksum(moreLongs + "A"), 1, false, "more than 10 reference longs!", 0},
        {"header without its end", withChecksum("?aaaaaaaa:aa:"), 1, false, "reached EOF too early!", 0},
        {"header letter beyond p", withChecksum("?aaaaaaqa:aa!A"), 1, false,
         "invalid letter in reference table at 8\n", 0},
        {"header group of 16 letters", withChecksum("?aaaaaaaaaaaaaaaa:aa!A"), 1, false,
         "reference group too long at 17\n", 0},
        {"digit where a token begins", withChecksum(header + "5B"), 2, false,
         "BUG! - Number identifier omitted by previous action/n", 0},
        {"a 17th count digit", withChecksum(header + "B00000000000000000"), 2, false,
         "BUG! - Number identifier omitted by previous action/n", 1},
        {"too many bytes", withChecksum(header + "BCD"), 2, false,
         "BUG! - bytesExpanded > maxBytes 2 : 2 at 172 of 173/n", 2},
        {"count beyond the end", withChecksum(header + "B5"), 4, false,
         "BUG! - bytesExpanded > maxBytes 6 : 4 at 172 of 172/n", 0},
        {"long token with 3 bytes left", withChecksum(header + "q"), 3, false,
         "BUG! - bytesExpanded > maxBytes 4 : 3 at 171 of 171/n", 0},
        {"nibble without its partner", withChecksum(header + "aB"), 2, false, "incomplete byte token at 171\n", 0},
        {"end mark before all bytes, after a token", withChecksum(header + "BC"), 5, true, "", 2},
        {"end mark right after the header", withChecksum(header), 5, true, eeek + "170 of 170/n", 0},
        {"end mark after a skipped character", withChecksum(header + "B["), 5, true, eeek + "172 of 172/n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        testing::internal::CaptureStdout();
        const auto result = decodeText(c.text, c.count, out);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.valid, c.valid);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(printed, c.message);
        EXPECT_EQ(result.bytesDecoded, c.decoded);
        for (std::size_t i = result.bytesDecoded; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << "byte " << i << " written past the decoded bytes";
    }
}

TEST(BinarySection, RepeatCountsAreCheckedIn64Bit)
{
    // Counts that wrap a 32-bit product (2^30 * 4 = 2^32, and the largest
    // 16-digit count) must still be refused, and write nothing.
    const std::string header = plainHeader();
    // A q is one word plus its repeats, so 1073741823 gives 2^30 words or 2^32 bytes, and
    // 4294967295 gives 2^32 words. Both become 0 in 32 bits, which would pass for fitting into 8
    // bytes.
    const char* counts[] = {"1073741823", "4294967295", "9999999999999999"};
    for (const char* count : counts) {
        SCOPED_TRACE(count);
        Bytes out;
        testing::internal::CaptureStdout();
        const auto result = decodeText(withChecksum(header + "q" + count), 8, out);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(result.message.rfind("BUG! - bytesExpanded > maxBytes", 0), 0u) << result.message;
        EXPECT_EQ(out, Bytes(8, 0xEE));
    }
}

TEST(BinarySection, RefusesOutputSmallerThanTheCount)
{
    std::uint8_t out[4] = {};
    testing::internal::CaptureStdout();
    const auto result = BS::decode(kWorkedExampleText, sizeof kWorkedExampleText - 1, 24, out, sizeof out);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.valid);
}

// Data with the structure patches have: runs, repeated words from a small
// pool (at any alignment), zero stretches and noise.
Bytes structuredData(std::mt19937& random, std::size_t size)
{
    Bytes data;
    data.reserve(size);
    std::uint32_t pool[14];
    for (std::uint32_t& word : pool)
        word = random();
    pool[0] = 0;
    pool[1] = 0x3f800000u;
    while (data.size() < size) {
        const unsigned kind = random() % 4;
        const std::size_t length = 1 + random() % 40;
        // The size check in both loops yields exactly size bytes, so the last word may be cut
        // short. Noise and runs of varying length put the words after them at odd offsets.
        for (std::size_t i = 0; i < length && data.size() < size; ++i) {
            switch (kind) {
            case 0: data.push_back(std::uint8_t(random())); break;
            case 1: data.push_back(std::uint8_t(length)); break;
            default: {
                const std::uint32_t word = pool[random() % (kind == 2 ? 3 : 14)];
                for (int b = 0; b < 4 && data.size() < size; ++b)
                    data.push_back(std::uint8_t(word >> (8 * b)));
            }
            }
        }
    }
    return data;
}

void expectRoundTrip(const Bytes& data)
{
    const std::string text = BS::encode(data.data(), data.size());
    // A failed ASSERT leaves only this function; the caller goes on with its next data.
    ASSERT_EQ(text, referenceEncode(data));
    ASSERT_LE(text.size(), BS::maxEncodedLength(data.size()));
    for (std::size_t i = 64; i < text.size(); i += 65)
        ASSERT_EQ(text[i], '\n') << "line break at " << i;
    Bytes out;
    const auto result = decodeText(sectionText(data.size(), text), data.size(), out);
    ASSERT_TRUE(result.valid) << result.message;
    ASSERT_EQ(result.message, "");
    ASSERT_EQ(out, data);
}

TEST(BinarySection, RandomRoundTripsMatchTheReferenceEncoder)
{
    // The generator gives the same sequence for a seed on every platform. Taking remainders
    // instead of using a standard distribution keeps sizes and bytes the same as well.
    std::mt19937 random(20240607);
    std::vector<std::size_t> sizes = {1, 2, 3, 4, 5, 7, 8, 9, 63, 64, 65, 255, 256, 1023, 4096, 65535, 65536};
    for (int i = 0; i < 24; ++i)
        sizes.push_back(1 + random() % 65536);
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        expectRoundTrip(structuredData(random, size));
        Bytes noise(size);
        for (std::uint8_t& b : noise)
            b = std::uint8_t(random());
        expectRoundTrip(noise);
    }
}

TEST(BinarySection, WorstCaseStaysWithinTheBound)
{
    // No byte repeats its neighbour and all 256 values are equally common, so
    // only the 26 reference bytes cost one letter: close to two per byte. The
    // bound must hold without a large hidden margin.
    Bytes data(100001);
    // 7 is odd, so i * 7 modulo 256 passes through all 256 values before it repeats. The odd size
    // rules out long tokens: about 26 bytes in 256 take one letter and 230 take two, roughly 1.9
    // per byte before line breaks.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7);
    const std::string text = BS::encode(data.data(), data.size());
    const std::uint64_t bound = BS::maxEncodedLength(data.size());
    EXPECT_LE(text.size(), bound);
    EXPECT_GT(text.size(), bound * 9 / 10);

    // The overload writing to a caller's buffer answers 0 when that is one character below the
    // bound, so buffers must be sized by maxEncodedLength, not by the length expected of the text.
    std::vector<char> tooSmall(bound - 1);
    EXPECT_EQ(BS::encode(data.data(), data.size(), tooSmall.data(), tooSmall.size()), 0u);
}

#ifndef AM_SANITIZED_BUILD
TEST(BinarySection, OneMegabyteRoundTrip)
{
    // The reference encoder's pairwise search runs over 250000 words here. The size is divisible
    // by four, so long tokens are in use.
    std::mt19937 random(77);
    expectRoundTrip(structuredData(random, 1000000));
}
#endif

} // namespace
