// The tag files' splitter must cut exactly as the regular-expression split
// it replaced (splitByRegex with a bracket pattern), whose compilation for
// every line made the tags-database build slow.

#include "presets/AM_SplitText.h"

#include "ObjectLibrary/AM_TextUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitText, CutsAsTheBracketPatternSplitDoes)
{
    struct Case {
        std::string_view text;
        std::string_view separators;
        const char* pattern;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", ",", "[,]"},
        {",", ",", "[,]"},
        {",,", ",", "[,]"},
        {"a", ",", "[,]"},
        {" a , b ,c", ",", "[,]"},
        {",a,,b,", ",", "[,]"},
        {"a, ", ",", "[,]"},
        {" \t\v\f", ",", "[,]"},
        {"Bass/Low: Analog, Acoustic/Upright,", ",", "[,]"},
        {"one\r\ntwo\n\nthree\r", "\n\r", "[\n\r]"},
        {"\nlead", "\n\r", "[\n\r]"},
        {"a/b//c/", "/", "[/]"},
        {"x\0y,z"sv, ",", "[,]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::vector<std::string_view> pieces = AM_Presets::splitAtAnyOf(c.text, c.separators);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), splitByRegex(c.text, c.pattern));
    }
}

} // namespace
