/*
 * Runs the printf-like formatter, the scanner and the fixed-point number writer against tables of
 * inputs and exact results. Printing has two steps that can also be called apart: the format is
 * walked once to collect the arguments into a table and again to render the text from it. Scanning
 * goes the other way and stores through typed targets, whose type and size decide whether and how
 * much is written. Both throw AM_FormatError when the format asks for more arguments than were
 * passed.
 */
#include "ObjectLibrary/AM_FormattedText.h"

#include "ObjectLibrary/AM_String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

template <class... Args>
std::string print(const char* format, Args&&... args)
{
    char buffer[512];
    const int written = printFormatted(buffer, format, std::forward<Args>(args)...);
    // The returned count is the length without the terminator, so this also shows that the text
    // was cut nowhere by a stray zero.
    EXPECT_EQ(written, static_cast<int>(std::strlen(buffer)));
    return buffer;
}

struct TextCase
{
    // Filled while the table is being built, so the conversions have all run before the loop
    // compares the first entry.
    std::string got;
    const char* expected;
};

TEST(PrintFormatted, Conversions)
{
    AM_String hello("hello");
    AM_String empty;
    // %S prints a text of 10000 characters in full but one of 10001 as nothing at all, not as a
    // cut text. The two strings made from this one lie on either side of that limit.
    const std::string longText(10001, 'x');
    AM_String tooLong(longText.c_str());
    AM_String longest(longText.substr(1).c_str());
    const float quad[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // There is no zero byte behind the 'd'; %s can only stop after "abcd" because it takes the
    // bound from the array's type.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    int number = 5;
    // %M and %m name a note with its octave, the number divided by 12 and rounded down: 61 is 5 *
    // 12 + 1 and gives C#5, -1 gives B-1. Without a precision %f writes two decimals. A letter or
    // digit that starts no conversion is printed as text and takes no argument, so "%i%5d" gives
    // "i5d" and the 3 stays unused.
    const TextCase cases[] = {
        {print("%d|%u|%x|%X|%c", -5, 4000000000u, 255, 255, 65), "-5|4000000000|ff|FF|A"},
        {print("%d %d", std::numeric_limits<std::int32_t>::min(), 0), "-2147483648 0"},
        {print("%x", 0), "0"},
        {print("%s %d", static_cast<const char*>(nullptr), 5), "NULL 5"},
        {print("%M %M %m %M", 60, 61, 0, -12), "C5 C#5 C0 C-1"},
        {print("%m %M", -1, 131), "B-1 B10"},
        {print("%f", 1.0), "1.00"},
        {print("%.0f|%.0f|%.1f", 2.7, 0.3, -0.25), "2|0|-0.2"},
        {print("%.-f", 2.7), "2"},
        {print("100%% %d", 7), "100% 7"},
        {print("%i%5d", 3), "i5d"},
        {print("end%"), "end"},
        {print("[%S][%S][%S]", &hello, &empty, static_cast<AM_String*>(nullptr)), "[hello][][]"},
        {print("%S", &tooLong), ""},
        {std::to_string(formatText("%S", &longest).size()), "10000"},
        {print("%v", quad), "1.00 2.00 3.00 4.00"},
        {print("%s|", unterminated), "abcd|"},
        {print("%s-%s", std::string("str"), std::string_view("view-cut", 4)), "str-view"},
        {print("%f %f %f", std::nan(""), INFINITY, -INFINITY), "NaN inf -inf"},
        {print("%d %f", 2.9, 3), "2 3.00"},
        // Pointers of the wrong kind print as null (found by fuzzing: %v read
        // 16 bytes from a 2-byte text).
        {print("%s|%v|%S|", &number, "ab", "text"), "NULL|NULL||"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

struct FixedCase
{
    double value;
    int precision;
    const char* expected;
};

TEST(FormatFixedPoint, RoundsHalfToEvenAndTruncatesAtZeroPrecision)
{
    // Ties go to the even digit: 0.125 is 12.5 hundredths and becomes 0.12, 0.375 is 37.5 and
    // becomes 0.38. Precision 0 cuts instead, so 99.5 gives 99, and the sign survives even when
    // the digits are zero, as in "-0". In 9.996 the rounding carries into the integer part and
    // lengthens it.
    const FixedCase cases[] = {
        {0.5, 2, "0.50"},     {0.125, 2, "0.12"},  {0.375, 2, "0.38"},     {12.5, 1, "12.5"},
        {9.996, 2, "10.00"},  {99.5, 0, "99"},     {2.7, 0, "2"},          {-2.7, 0, "-2"},
        {0.4, 0, "0"},        {-0.4, 0, "-0"},     {-0.25, 1, "-0.2"},     {1.0, 2, "1.00"},
        {0.1, 10, "0.1000000000"}, {123.456, 9, "123.456000000"}, {3e9, 1, "3000000000.0"},
        {1e20, 0, "100000000000000000000"}, {0.999999999, 3, "1.000"},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.precision);
        char text[kFixedPointMaxChars];
        const int n = formatFixedPoint(AM_TextBuffer{text, sizeof text}, c.precision, c.value);
        // The string is built from the returned count, so the check does not depend on a
        // terminator behind the digits.
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), c.expected);
    }
    // Precisions above 18 are written as 18; the largest doubles fit the bound.
    char text[kFixedPointMaxChars];
    // "0." and 18 decimals make 20 characters; 40 decimals would have made 42.
    EXPECT_EQ(formatFixedPoint(AM_TextBuffer{text, sizeof text}, 40, 0.5), 20);
    // One sign, 309 integer digits, the point and 18 decimals add up to 329.
    EXPECT_EQ(formatFixedPoint(AM_TextBuffer{text, sizeof text}, 18, -1.7976931348623157e308), 329);
    // "12.50" is cut to the capacity of 3 and the count is 3 as well, so no byte is held back for
    // a terminator, unlike in renderFormatted.
    EXPECT_EQ(formatFixedPoint(AM_TextBuffer{text, 3}, 2, 12.5), 3);
}

// Length modifiers as C has them: a 64-bit count printed with %llu used to
// come out as "u" (the modifier was no conversion, its argument never taken).
TEST(PrintFormatted, LengthModifiersGiveTheWidthOfTheirType)
{
    const unsigned long long huge = 18446744073709551615ull;
    // The low 32 bits of this value are all zero, so a count narrowed on its way to the output
    // would show up as 0.
    const std::size_t bytes = std::size_t{1} << 40;
    // Narrowing keeps the low bits: 70000 - 65536 is 4464 for %hd, 200 - 256 is -56 for %hhd, and
    // 300 - 256 is 44 for %hhu. The same holds for plain %d, where 4294967301 is 2^32 + 5 and
    // prints as 5. A double given to %lld is converted at the full 64 bits, so 2.5e10 arrives
    // whole.
    const TextCase cases[] = {
        {print("%llu|%lld|%llx", huge, -9000000000ll, 0x123456789abcdefull), "18446744073709551615|-9000000000|123456789abcdef"},
        {print("%zu|%zd|%zX", bytes, std::ptrdiff_t{-7}, std::size_t{0xBEEF}), "1099511627776|-7|BEEF"},
        {print("%lu|%ld|%jd|%td", 4294967296ul, -1l, std::intmax_t{-2}, std::ptrdiff_t{3}), "4294967296|-1|-2|3"},
        // Narrow widths convert the argument, as C's printf does.
        {print("%hd|%hu|%hhd|%hhu|%hx|%hhX", 70000, -1, 200, 300, 0x12345, 0xABC), "4464|65535|-56|44|2345|BC"},
        {print("%lc|%lf|%Lf|%.1lf|%.1Lf", 66, 1.5, 2.25L, 1.25, 9.96L), "B|1.50|2.25|1.2|10.0"},
        // Without a modifier integers stay 32 bits wide.
        {print("%u|%d|%x", huge, 4294967301ll, 0x1ffffffffull), "4294967295|5|ffffffff"},
        {print("%lld %llu", 2.5e10, -1.0), "25000000000 18446744073709551615"},
        {print("%zu,%s", bytes, "next"), "1099511627776,next"},
        // A modifier before a letter that does not take it is no conversion.
        {print("%ls|%hf|%Ld|%lm|%l", 5), "ls|hf|Ld|lm|l"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.got, c.expected);
    char buffer[16];
    EXPECT_THROW(printFormatted(buffer, "%lld"), AM_FormatError);
}

TEST(ScanFormatted, LengthModifiersNeedATargetOfTheirWidth)
{
    unsigned long long count = 0;
    std::size_t size = 0;
    long long negative = 0;
    short narrow = 0;
    unsigned char byte = 0;
    long double precise = 0;
    EXPECT_EQ(scanFormatted("18446744073709551615 1099511627776 -9000000000 -300 255 0.5",
                            "%llu %zu %lld %hd %hhu %Lf", &count, &size, &negative, &narrow, &byte, &precise),
              6);
    EXPECT_EQ(count, 18446744073709551615ull);
    EXPECT_EQ(size, std::size_t{1} << 40);
    EXPECT_EQ(negative, -9000000000ll);
    EXPECT_EQ(narrow, -300);
    EXPECT_EQ(byte, 255);
    EXPECT_EQ(precise, 0.5L);
    std::uint64_t hex = 0;
    EXPECT_EQ(scanFormatted("123456789abcdef", "%llx", &hex), 1);
    EXPECT_EQ(hex, 0x123456789abcdefull);

    // A target of another width stores nothing and is not counted.
    int plain = 7;
    // Neither target fits: plain has 32 bits where %lld wants 64, and count has 64 where %hd wants
    // 16.
    EXPECT_EQ(scanFormatted("5 6", "%lld %hd", &plain, &count), 0);
    EXPECT_EQ(plain, 7);
    EXPECT_EQ(count, 18446744073709551615ull);
    // The rule holds in the other direction too: plain %d refuses a 64-bit target.
    EXPECT_EQ(scanFormatted("5", "%d", &size), 0);
}

TEST(PrintFormatted, MalformedPrecisionIsReportedByBothPasses)
{
    struct Case
    {
        const char* format;
        const char* expected;
    };
    // The broken part up to the offending character is dropped and the rest is printed as text, so
    // "%.3d" leaves "d" and "%.-3f" leaves "3f". The argument 1.5 is not used.
    const Case cases[] = {{"%.3d", "d"}, {"%.f", "f"}, {"%.-3f", "3f"}, {"a%.", "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        testing::internal::CaptureStdout();
        const std::string got = print(c.format, 1.5);
        std::fflush(stdout);
        // The line comes twice because collecting the arguments and rendering the text each parse
        // the format.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "format mismatch error\nformat mismatch error\n");
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PrintFormatted, ExhaustedTableThrowsTheConversionsText)
{
    char buffer[32];
    struct Case
    {
        const char* format;
        const char* message;
    };
    // The message tells which kind of argument was wanted. In "%1d %m" the "1d" is plain text, so
    // the error comes from %m, which takes an integer.
    const Case cases[] = {{"%d", "Error in getNextInt"},
                          {"%1d %m", "Error in getNextInt"},
                          {"%f", "Error in getNextDouble"},
                          {"%.3f", "Error in getNextDouble"},
                          {"%s", "Error in getNextPtr"},
                          {"%S", "Error in getNextPtr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        try {
            printFormatted(buffer, c.format);
            ADD_FAILURE() << "no exception";
        } catch (const AM_FormatError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    int target = 0;
    // The first %d has its target; the second finds the table empty, which throws instead of
    // ending the scan with a count of 1.
    EXPECT_THROW(scanFormatted("1 2", "%d %d", &target), AM_FormatError);
}

TEST(PrintFormatted, StaysWithinTheDestination)
{
    char small[8];
    // The result is the number of characters written, 7 with one byte kept for the zero, and not
    // the 10 that C's snprintf would report.
    EXPECT_EQ(printFormatted(small, "%s", "abcdefghij"), 7);
    EXPECT_STREQ(small, "abcdefg");

    char storage[16] = "untouched-tail";
    char* plain = storage;
    bool truncated = false;
    // The two steps are called by hand here because renderFormatted can report through its last
    // argument that the text was cut: "12345-678" becomes "123" in 4 bytes.
    FormatArguments table;
    AM_FormatDetail::collectArguments(table, "%d-%d", false, 12345, 678);
    EXPECT_EQ(renderFormatted(AM_TextBuffer{plain, 4}, "%d-%d", table, &truncated), 3);
    EXPECT_TRUE(truncated);
    EXPECT_STREQ(storage, "123");
    // Capacity 4 covers indices 0 to 3, so the old text from index 4 on must be unchanged.
    EXPECT_STREQ(storage + 4, "uched-tail");

    // One byte has room for the terminator only. A null destination or a null format gives 0 as
    // well.
    EXPECT_EQ(printFormatted(AM_TextBuffer{plain, 1}, "abc"), 0);
    EXPECT_STREQ(storage, "");
    EXPECT_EQ(printFormatted(AM_TextBuffer{nullptr, 10}, "%d", 1), 0);
    EXPECT_EQ(printFormatted(small, nullptr), 0);

    const std::string longText(3000, 'q');
    // The returned string is not tied to a fixed buffer: the result has 3003 characters.
    EXPECT_EQ(formatText("<%s>%d", longText, 9), "<" + longText + ">9");
}

// An empty std::string_view used to count as a text of unknown length, so %s
// read on from its data pointer to the next zero byte.
TEST(PrintFormatted, EmptyStringViewPrintsNothing)
{
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(formatText("<%s>", std::string_view(unterminated, 0)), "<>");
    EXPECT_EQ(formatText("<%s>", std::string_view(unterminated, 2)), "<xy>");
    // A default view has a null data pointer, yet it prints as an empty text and not as the "NULL"
    // that a null char pointer gives.
    EXPECT_EQ(formatText("<%s>", std::string_view()), "<>");
}

TEST(ScanFormatted, PartExamples)
{
    int a = 99, b = 99;
    EXPECT_EQ(scanFormatted("  12 -7", "%d %d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -7);

    a = 99;
    // A conversion is counted once its target is accepted, whatever the input holds. With neither
    // sign nor digit the target keeps its 99, while a lone '-' stores 0.
    EXPECT_EQ(scanFormatted("abc", "%d", &a), 1);
    EXPECT_EQ(a, 99);
    EXPECT_EQ(scanFormatted("-x", "%d", &a), 1);
    EXPECT_EQ(a, 0);

    float f = 0;
    char buf[16];
    EXPECT_EQ(scanFormatted("x=1.5;y", "x=%f;%s", &f, buf), 2);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_STREQ(buf, "y");

    char key[16], value[16];
    // The character behind %s in the format ends the text, so the first %s stops at ':' and the
    // second runs to the end.
    EXPECT_EQ(scanFormatted("key:value", "%s:%s", key, value), 2);
    EXPECT_STREQ(key, "key");
    EXPECT_STREQ(value, "value");

    unsigned x = 0, y = 0;
    EXPECT_EQ(scanFormatted("ff 10", "%x %x", &x, &y), 2);
    EXPECT_EQ(x, 255u);
    EXPECT_EQ(y, 16u);
    EXPECT_EQ(scanFormatted("4000000000", "%u", &x), 1);
    EXPECT_EQ(x, 4000000000u);

    // A comma is read as a decimal point.
    EXPECT_EQ(scanFormatted("3,5", "%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_EQ(scanFormatted("-", "%f", &f), 1);
    // Negative zero compares equal to 0.0f, so only signbit can show that the '-' was kept.
    EXPECT_TRUE(f == 0.0f && std::signbit(f));
    EXPECT_EQ(scanFormatted("0.00000000000000000000000012345", "%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 1.2345e-25f);

    char first = 0, second = 0;
    // The literal 'z' does not match the 'y' in the source. It uses up no input and does not end
    // the scan, as it would in C's sscanf, so the second %c still gets 'y'.
    EXPECT_EQ(scanFormatted("xy", "%cz%c", &first, &second), 2);
    EXPECT_EQ(first, 'x');
    EXPECT_EQ(second, 'y');

    // %S skips up to its stop character and is not counted.
    EXPECT_EQ(scanFormatted("skipped:5", "%S:%d", static_cast<void*>(buf), &a), 1);
    // %S still uses up an argument; buf is passed for it so that &a lines up with %d.
    EXPECT_EQ(a, 5);

    // A null target stores nothing, is not counted and leaves the source.
    EXPECT_EQ(scanFormatted("12 7", "%d %d", static_cast<int*>(nullptr), &b), 1);
    // The second %d starts one character further on, at the '2' of "12", which is why b is 2 and
    // not 7.
    EXPECT_EQ(b, 2);

    EXPECT_EQ(scanFormatted(static_cast<const char*>(nullptr), "%d", &a), 0);
    EXPECT_EQ(scanFormatted("1", nullptr, &a), 0);
}

TEST(ScanFormatted, BoundsAndTypeChecks)
{
    // Outside text longer than the target: cut, and the scan stays in step.
    char small[4];
    char rest[8];
    // The array sizes are the bounds: small takes 3 characters and the zero, and "defgh" is still
    // consumed up to the ':'.
    EXPECT_EQ(scanFormatted("abcdefgh:xy", "%s:%s", small, rest), 2);
    EXPECT_STREQ(small, "abc");
    EXPECT_STREQ(rest, "xy");

    char storage[8] = "zzzzzzz";
    EXPECT_EQ(scanFormatted("abcdefgh", "%s", AM_TextBuffer{storage, 3}), 1);
    EXPECT_STREQ(storage, "ab");
    EXPECT_EQ(storage[3], 'z');

    // A plain pointer of unknown size gets only the terminating zero.
    char* plain = storage;
    std::memcpy(storage, "zzzzzzz", 8);
    int n = 0;
    // Only %d counts here, but "long-text" is consumed all the same, or n would not get the 5.
    EXPECT_EQ(scanFormatted("long-text 5", "%s %d", plain, &n), 1);
    EXPECT_EQ(storage[0], '\0');
    EXPECT_EQ(storage[1], 'z');
    EXPECT_EQ(n, 5);

    short narrow = 7;
    EXPECT_EQ(scanFormatted("123", "%d", &narrow), 0);
    EXPECT_EQ(narrow, 7);
    double wide = 0;
    // %f accepts a double as well as a float, whereas %d refuses the short above and the const int
    // below.
    EXPECT_EQ(scanFormatted("2.25", "%f", &wide), 1);
    EXPECT_DOUBLE_EQ(wide, 2.25);
    const int fixed = 1;
    EXPECT_EQ(scanFormatted("5", "%d", &fixed), 0);

    std::string_view line("42;rest-not-terminated", 2);
    EXPECT_EQ(scanFormatted(line, "%d", &n), 1);
    EXPECT_EQ(n, 42);

    // A %c reached past a view's trailing blanks reads no byte beyond the
    // view: it gets the NUL a C string would have there.
    const char buffer[] = "7  X";
    char c = '?';
    // The view holds '7' and two blanks. Skipping the blanks reaches its end, one place before the
    // 'X', and the %c is still counted.
    EXPECT_EQ(scanFormatted(std::string_view(buffer, 3), "%d %c", &n, &c), 2);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(c, '\0');
}

} // namespace
