// Texts cut into the short fixed buffers VST2 hosts hand out.

#include "AM_VST/common/AM_Vst2Text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Vst2Text, CutsAtWholeCodePointsAndTerminates)
{
    struct Case {
        const char* text;
        size_t capacity;
        const char* expected;
    };
    const Case cases[] = {
        {"Gain", 8, "Gain"},
        {"Resonance", 8, "Resonan"},          // kVstMaxParamStrLen: 7 characters and the zero
        {"Pr\xC3\xA4sen", 4, "Pr"},            // the two-byte character does not fit
        {"Pr\xC3\xA4sen", 5, "Pr\xC3\xA4"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC"},
        {nullptr, 8, ""},
        {"x", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        char buffer[16];
        std::memset(buffer, '#', sizeof(buffer));
        const size_t copied = AM_Vst2::copyText(buffer, c.capacity, c.text);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(copied, std::strlen(c.expected));
        EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the buffer";
    }
    EXPECT_EQ(AM_Vst2::copyText(nullptr, 8, "x"), 0u);
}

} // namespace
