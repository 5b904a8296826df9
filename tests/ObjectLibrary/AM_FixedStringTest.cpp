/*
 * Checks that copying into a 32-byte text field keeps at most 31 characters and a terminator, and
 * that reading the field back stops at its end.
 */
#include "ObjectLibrary/AM_FixedString.h"

#include <gtest/gtest.h>

#include <string>

TEST(FixedString32, AssignCutsAtThirtyOneAndKeepsBytesBehindTheTerminator)
{
    struct Case {
        std::string source;
        std::size_t storedLength;
    };
    const Case cases[] = {{std::string(31, 'a'), 31}, {std::string(40, 'b'), 31}, {"", 0}, {"abc", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.size());
        FixedString32 field;
        // The 'x' fill makes stray writes visible: after "abc", index 3 is zero and 4 to 31 must
        // still hold 'x'.
        std::memset(field.text, 'x', sizeof field.text);
        assignFixedString32(field, c.source.c_str());
        EXPECT_EQ(field.view(), c.source.substr(0, c.storedLength));
        EXPECT_EQ(field.text[c.storedLength], '\0');
        for (std::size_t i = c.storedLength + 1; i < sizeof field.text; ++i)
            EXPECT_EQ(field.text[i], 'x') << i;
    }
}

TEST(FixedString32, ViewIsBoundedOnAnUnterminatedField)
{
    FixedString32 field;
    std::memset(field.text, 'z', sizeof field.text);
    EXPECT_EQ(field.view().size(), 32u);
}
