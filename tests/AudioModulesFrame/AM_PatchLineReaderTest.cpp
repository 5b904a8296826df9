/*
 * Runs AM_PatchLineReader over short patch texts and checks the events it reports, its line count
 * and where it stops. The helper events drives the reader until End and flattens each event into
 * one string, so a table case needs just a text and a list of strings. The second test works on
 * line numbers, a zero byte and an explicit length.
 */
#include "AudioModulesFrame/AM_PatchLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every event of a text: "key|value" for a line with "=", "key" without,
// "<?" for a script block (skipped up to its "?>" as the patch reader does).
std::vector<std::string> events(const std::string& text, int* lastLine = nullptr)
{
    AM_PatchLineReader reader(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> seen;
    for (;;) {
        const AM_PatchLineReader::Event event = reader.next();
        if (event == AM_PatchLineReader::Event::End)
            break;
        if (event == AM_PatchLineReader::Event::Script) {
            seen.emplace_back("<?");
            const std::size_t close = text.find("?>", static_cast<std::size_t>(reader.position()));
            // The reader stops at a script block and leaves the skipping to its caller. Without a
            // closing mark the position goes to the end, so the next call reports End.
            reader.setPosition(close == std::string::npos ? reader.end() : static_cast<int>(close) + 2);
            continue;
        }
        std::string line(reader.key());
        if (reader.hasSeparator())
            line += "|" + std::string(reader.value());
        seen.push_back(line);
    }
    if (lastLine != nullptr)
        *lastLine = reader.lineNumber();
    return seen;
}

struct LexCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

TEST(PatchLineReader, LexicalRules)
{
    // 300 characters pass the line limit of 251: "k=" and 249 sevens fill the first event, the
    // 250th seven is skipped, and the last 50 come out as a line without "=".
    const std::string longValue(300, '7');
    const std::vector<LexCase> cases = {
        {"line ends LF, CR LF and CR", "a=1\nb=2\r\nc=3\rd=4", {"a|1", "b|2", "c|3", "d|4"}},
        {"blanks dropped outside quotes only", " Tune = 0.50 \nw='Saw  Tooth' x\n", {"Tune|0.50", "w|'Saw  Tooth'x"}},
        {"first = splits, later ones belong to the value", "a=b=c\n", {"a|b=c"}},
        {"line without = and empty value", "plain\nk=\n", {"plain", "k|"}},
        {"// comment to the line end", "k=v//x=1\nm=2", {"k|v", "m|2"}},
        {"block comment skipped whole, 8-bit text inside", "/*@Meta\n'\xc3\xa9 x=1'\n*/y=2", {"y|2"}},
        {"unclosed comment ends the lines", "a=1\n/* b=2\nc=3", {"a|1"}},
        {"script block ends the line before it", "a=1<? x=2; ?>b=3\n", {"a|1", "<?", "b|3"}},
        {"$$$$ ends the lines", "a=1\n$$$$12\nb=2", {"a|1"}},
        {"lone $ and < dropped", "$a=<1$\n", {"a|1"}},
        {"rules hold inside quotes", "q='a//b'\nr='x$$$$y'\n", {"q|'a", "r|'x"}},
        {"line cut at 251 characters, next character skipped", "k=" + longValue + "\nz=1",
         {"k|" + std::string(249, '7'), std::string(300 - 249 - 1, '7'), "z|1"}},
    };
    for (const LexCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(events(test.text), test.expected);
    }
}

TEST(PatchLineReader, CountsLinesAndStopsAtZeroOrLength)
{
    int line = 0;
    events("a=1\r\n/*\n\n*/\nb=2\rc=3\n", &line);
    // Six line ends plus one: CR LF counts once, the two LF inside the comment and the one after
    // it count too, and the lone CR after b=2 counts like an LF.
    EXPECT_EQ(line, 7);

    // The length 12 is given because a plain literal would end at its zero byte; stopping there is
    // left to the reader.
    const std::string withZero("a=1\nb=2\0c=3\n", 12);
    EXPECT_EQ(events(withZero), (std::vector<std::string>{"a|1", "b|2"}));

    // A length inside the text is its end; nothing beyond it is read.
    const std::string text = "a=1\nb=22222";
    AM_PatchLineReader reader(text.data(), 7);
    ASSERT_EQ(reader.next(), AM_PatchLineReader::Event::Line);
    ASSERT_EQ(reader.next(), AM_PatchLineReader::Event::Line);
    EXPECT_EQ(reader.value(), "2");
    EXPECT_EQ(reader.next(), AM_PatchLineReader::Event::End);
}

} // namespace
