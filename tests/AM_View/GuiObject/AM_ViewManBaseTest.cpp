// The view-manager base's own answers: the gamma index over the preference.

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AM_View/support/AM_FakeViewMan.h"

#include <gtest/gtest.h>

// A known name gives its index ("darker" is 4) and a plain number in range gives itself ("3" is
// 3). Other texts, such as "7", "-1" or "3x", give 2, and so does a missing preference.
TEST(ViewManBase, GammaIndexReadsNamesAndWholeNumbersOnly)
{
    struct Case {
        const char* stored;
        int32_t index;
    };
    const Case cases[] = {
        {nullptr, 2}, {"brighter", 0}, {"darker", 4}, {"3", 3}, {"0", 0},
        {"7", 2},     {"-1", 2},       {"3x", 2},     {"medium", 2}, {"", 2},
    };
    for (const Case& c : cases) {
        AM_FakeViewMan viewMan;
        if (c.stored) {
            // Skipped for null, so the first row tests a key that was never stored.
            viewMan.setPreference("AllViews", "Graphics Gamma", c.stored, 0, 1, false);
        }
        // The qualified call runs the base's own version, even where the fake overrides it.
        EXPECT_EQ(viewMan.AM_ViewManBase::getGammaIndex(), c.index) << (c.stored ? c.stored : "(none)");
    }
}

TEST(ViewManBase, SetGammaIndexStoresTheNameAndNeutralOutsideTheRange)
{
    using Key = AM_FakeViewMan::PreferenceKey;
    AM_FakeViewMan viewMan;
    viewMan.AM_ViewManBase::setGammaIndex(9);
    const AM_FakeViewMan::Preference& stored = viewMan.preferences.at(Key{"AllViews", "Graphics Gamma", 0});
    EXPECT_EQ(stored.value, "neutral");
    EXPECT_TRUE(stored.saved);
    viewMan.AM_ViewManBase::setGammaIndex(1);
    EXPECT_EQ(viewMan.preferences.at(Key{"AllViews", "Graphics Gamma", 0}).value, "bright");
    // Reads back the stored name "bright" as the index it came from.
    EXPECT_EQ(viewMan.AM_ViewManBase::getGammaIndex(), 1);
}
