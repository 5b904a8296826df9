/*
 * Checks how one line of a public parameter file is parsed, how a whole text is cut into lines,
 * and how the file's name is built. Two tables drive parseLine: one pairs accepted lines with the
 * four values expected from them, the other pairs refused lines with the fault expected. The last
 * test goes through readText, whose callback receives a line number, a fault and the parsed line.
 */
#include "AudioModulesFrame/AM_PublicParamsFile.h"

#include "AudioModulesFrame/AM_CustomParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using AM_PublicParamsFile::Fault;

namespace {

struct Accepted {
    const char* line;
    int number;
    const char* module;
    const char* parameter;
    const char* displayName;
};

struct Refused {
    std::string line;
    Fault fault;
};

} // namespace

// The line the format writes, and the liberties a scanf-style reading takes
// (blanks before the number and the token, a sign, text after the quote).
TEST(PublicParamsFile, AcceptsTheWrittenForm)
{
    // The rows mark limits: a parameter ends at a colon or blank (Rate:x gives Rate, Dec more
    // gives Dec) and is cut to eight characters, so ABCDEFGHIJ gives ABCDEFGH.
    const Accepted cases[] = {
        {"3:VCA1:Pan\"Pan A\" ", 3, "VCA1", "Pan", "Pan A"},
        {"3:VCA1:Pan\"Pan A\"", 3, "VCA1", "Pan", "Pan A"},
        {"  +12: Osc1:Tune\"Tune \\ 'x'\"  trailing words", 12, "Osc1", "Tune", "Tune \\ 'x'"},
        {"0:LFO1:Rate:x\"Rate\"\r", 0, "LFO1", "Rate", "Rate"},
        {"7:Env2:Dec more\"Decay\"", 7, "Env2", "Dec", "Decay"},
        {"1:ABCDEFG:Par\"Seven-letter module\"", 1, "ABCDEFG", "Par", "Seven-letter module"},
        {"2:M:ABCDEFGHIJ\"Cut to eight\"", 2, "M", "ABCDEFGH", "Cut to eight"},
        {"999999999:M:P\"Big\"", 999999999, "M", "P", "Big"},
        {"4:Vc:Nm\"Grüße\"", 4, "Vc", "Nm", "Grüße"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.line);
        AM_PublicParamsFile::Line line;
        ASSERT_EQ(AM_PublicParamsFile::parseLine(c.line, line), Fault::None);
        EXPECT_EQ(line.publicNumber, c.number);
        EXPECT_STREQ(line.module, c.module);
        EXPECT_STREQ(line.parameter, c.parameter);
        EXPECT_STREQ(line.displayName, c.displayName);
    }
}

TEST(PublicParamsFile, RefusesHostileLines)
{
    // Each row is meant to reach one fault. 1234567890 would fit a 32-bit int, yet its tenth digit
    // is refused, while the nine digits of 999999999 pass. An overlong module is refused, not cut
    // as a parameter is. The last row passes its length, 17, because a plain literal would stop at
    // the zero byte and merely repeat the missing-quote case.
    const Refused cases[] = {
        {"", Fault::Blank},
        {" \t ", Fault::Blank},
        {"3:VCA1:Pan\"" + std::string(60, 'x') + "\"", Fault::TooLong},
        {"VCA1:Pan\"Pan A\"", Fault::Number},
        {"-3:VCA1:Pan\"Pan A\"", Fault::Number},
        {"1234567890:VCA1:Pan\"Pan A\"", Fault::Number},
        {"3 VCA1:Pan\"Pan A\"", Fault::Number},
        {"3:", Fault::Token},
        {"3:VCA1:Pan Pan A", Fault::Token},
        {std::string("3:VC\x01:Pan\"Pan A\""), Fault::Token},
        {"3:VCA1Pan\"Pan A\"", Fault::Module},
        {"3:VoiceCirc:Pan\"Pan A\"", Fault::Module},
        {"3::Pan\"Pan A\"", Fault::Module},
        {"3:VC A:Pan\"Pan A\"", Fault::Module},
        {"3:VCA1:\"Pan A\"", Fault::Parameter},
        {"3:VCA1: x\"Pan A\"", Fault::Parameter},
        {"3:VCA1:Pan\"Pan A", Fault::DisplayName},
        {"3:VCA1:Pan\"\"", Fault::DisplayName},
        {"3:VCA1:Pan\"Pan\tA\"", Fault::DisplayName},
        {std::string("3:VCA1:Pan\"Pan\0A\"", 17), Fault::DisplayName},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.line);
        AM_PublicParamsFile::Line line;
        // No row contains 77, so a parser that stored the 3 before it met the bad quote would be
        // caught.
        line.publicNumber = 77;
        EXPECT_EQ(AM_PublicParamsFile::parseLine(c.line, line), c.fault);
        EXPECT_EQ(line.publicNumber, 77) << "a refused line fills nothing";
    }
}

TEST(PublicParamsFile, SplitsAtEveryLineEnd)
{
    std::vector<std::pair<int, Fault>> seen;
    std::vector<std::string> names;
    AM_PublicParamsFile::readText("0:A:X\"a\"\r\n1:B:Y\"b\"\rbad\n\n2:C:Z\"c\"",
                                  [&](int number, Fault fault, const AM_PublicParamsFile::Line& line) {
                                      seen.emplace_back(number, fault);
                                      if (fault == Fault::None)
                                          names.emplace_back(line.displayName);
                                  });
    EXPECT_EQ(seen, (std::vector<std::pair<int, Fault>>{
                        {1, Fault::None}, {2, Fault::None}, {3, Fault::Number}, {4, Fault::Blank}, {5, Fault::None}}));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

    PluginIdentity identity;
    std::strcpy(identity.makerName, "tarvo");
    std::strcpy(identity.pluginName, "Drumkrake");
    EXPECT_EQ(AM_PublicParamsFile::fileName(identity), "com.tarvo.Drumkrake.publicparams.txt");
}
