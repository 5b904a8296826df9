// The view manager's preference storage: typed getters with their stored
// defaults, the gamma index, texts from outside that do not fit, listeners,
// choices, themes, the recent parameters and the author text.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores settings in a view manager that is made but not opened, then reads them back to pin down
// the storage rules. Each test gets its own editor and manager from the fixture, writes through
// the manager or its AM_IPreferencesStorage interface, and checks with the typed getters or
// findPreference. Listener keeps each change it hears as "name=value" in order of arrival, so a
// test can compare the whole history.
struct Listener : AM_View_IPreferenceListener {
    void preferenceChanged(const char* name, const char* value) override { heard.push_back(std::string(name) + "=" + value); }
    std::vector<std::string> heard;
};

class ViewManPrefs : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewMan = &editor.make();
        // Must come before the first setPreference: storing needs the product's entry, as the bare
        // editor in the first test shows.
        viewMan->findProductEntry();
    }
    AM_HeadlessEditor editor;
    // Points at the object make() returns by reference; the fixture does not delete it.
    AM_HeadlessViewMan* viewMan = nullptr;
};

} // namespace

TEST_F(ViewManPrefs, TypedGettersStoreAMissingDefault)
{
    EXPECT_EQ(viewMan->getIntPreference("All", "Count", 0, 5, 0), 5);
    // The getter is not a pure read: asking for the missing "Count" wrote its default 5 as the
    // text "5".
    EXPECT_STREQ(viewMan->findPreference("All", "Count", 0), "5");
    EXPECT_FLOAT_EQ(viewMan->getFloatPreference("All", "Speed", 0, 0.25f, 0), 0.25f);
    EXPECT_STREQ(viewMan->getStringPreference("All", "Look", 0, "plain", 0), "plain");
    // The default covers only a missing entry. "x7" is present but does not start with a number,
    // so it reads as 0, not 5.
    viewMan->setPreference("All", "Count", "x7", 0, 0, false);
    EXPECT_EQ(viewMan->getIntPreference("All", "Count", 0, 5, 0), 0);
    // Without a product entry nothing is stored or found.
    AM_HeadlessEditor bare;
    AM_HeadlessViewMan& other = bare.make();
    // Unlike SetUp, this editor skips findProductEntry() and takes another plugin name.
    PluginIdentity identity = other.getProductInfo();
    std::strcpy(identity.pluginName, "Other");
    other.setProductInfo(identity);
    other.setPreference("All", "Count", "1", 0, 0, false);
    EXPECT_EQ(other.findPreference("All", "Count", 0), nullptr);
}

TEST_F(ViewManPrefs, GammaIndexReadsNamesAndNumbersAndStoresNames)
{
    // "3" is taken as the index itself, while the out-of-range "7" and "-1" and the empty text all
    // give 2.
    const std::pair<const char*, int32_t> cases[] = {
        {"3", 3}, {"7", 2}, {"medium", 2}, {"bright", 1}, {"darker", 4}, {"-1", 2}, {"", 2},
    };
    for (const auto& [stored, index] : cases) {
        SCOPED_TRACE(stored);
        viewMan->setPreference("AllViews", "Graphics Gamma", stored, 0, 1, false);
        EXPECT_EQ(viewMan->getGammaIndex(), index);
    }
    // An index out of range still stores something: 9 becomes "neutral".
    viewMan->setGammaIndex(9);
    EXPECT_STREQ(viewMan->findPreference("AllViews", "Graphics Gamma", 0), "neutral");
    viewMan->setGammaIndex(0);
    EXPECT_STREQ(viewMan->findPreference("AllViews", "Graphics Gamma", 0), "brighter");
}

// The preferences file and skins are outside text: a text that does not fit
// its 32-byte field is ignored rather than cut into a different setting.
TEST_F(ViewManPrefs, OutsideTextsThatDoNotFitAreIgnored)
{
    // 31 characters and the closing null just fill the 32 bytes; 32 characters are the first
    // length that does not fit.
    const std::string fits(31, 'a');
    const std::string tooLong(32, 'b');
    AM_IPreferencesStorage& storage = *viewMan;
    storage.storePreference("All", "Fits", fits.c_str(), 0, 0, false);
    storage.storePreference("All", "Long", tooLong.c_str(), 0, 0, false);
    storage.storePreference("All", tooLong.c_str(), "x", 0, 0, false);
    storage.storePreference(tooLong.c_str(), "Name", "x", 0, 0, false);
    EXPECT_EQ(std::string(viewMan->findPreference("All", "Fits", 0)), fits);
    EXPECT_EQ(viewMan->findPreference("All", "Long", 0), nullptr);
    // Looks up the first 31 characters, the name a cut would have left behind.
    EXPECT_EQ(viewMan->findPreference("All", std::string(31, 'b').c_str(), 0), nullptr);
    EXPECT_EQ(viewMan->findPreference(std::string(31, 'b').c_str(), "Name", 0), nullptr);
    // The author text is cut at 126 characters.
    storage.setAuthor(std::string(200, 'z').c_str());
    EXPECT_EQ(std::strlen(viewMan->getAuthorName()), 126u);
}

TEST_F(ViewManPrefs, ListenersAreToldUnlessQuietAndRemovedOnce)
{
    Listener listener;
    viewMan->setPreference("All", "Mode", "a", 0, 0, false);
    viewMan->addPreferenceListener("All", "Mode", 0, &listener);
    // A second registration of the same listener adds nothing, or "Mode=b" would be heard twice
    // below.
    viewMan->addPreferenceListener("All", "Mode", 0, &listener);
    viewMan->addPreferenceListener("All", "Missing", 0, &listener);
    viewMan->setPreference("All", "Mode", "b", 0, 0, false);
    viewMan->setPreferenceQuietly("All", "Mode", "c", 0, 0, false);
    // "a" was set before the listener was added and "c" was set quietly, so only "b" arrives.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"Mode=b"});
    // One removal is enough after two adds; "d" is stored but no longer heard.
    viewMan->removePreferenceListener("All", "Mode", 0, &listener);
    viewMan->setPreference("All", "Mode", "d", 0, 0, false);
    EXPECT_EQ(listener.heard.size(), 1u);
    EXPECT_STREQ(viewMan->findPreference("All", "Mode", 0), "d");
}

TEST_F(ViewManPrefs, ChoicesGoOnlyToAnExistingEntry)
{
    FixedString32 choices[2] = {};
    assignFixedString32(choices[0], "Off");
    assignFixedString32(choices[1], "On");
    viewMan->setPreferenceChoices("All", "Missing", 0, choices);
    EXPECT_EQ(viewMan->findPreference("All", "Missing", 0), nullptr);
    viewMan->setPreference("All", "Switch", "Off", 0, 0, false);
    viewMan->setPreferenceChoices("All", "Switch", 0, choices);
    // findPreference returns only the value's text, so the kind and the choices are checked on the
    // entry itself.
    const PreferenceEntry* entry = AM_Preferences::findEntry(viewMan->getPreferencesView(), "All", "Switch", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->valueKind, 2);
    ASSERT_EQ(entry->choices.size(), 2u);
    EXPECT_STREQ(entry->choices[1].text, "On");
}

TEST_F(ViewManPrefs, KeyControlIsExactlyYes)
{
    EXPECT_FALSE(viewMan->getKeyControl());
    viewMan->setKeyControl(true);
    EXPECT_TRUE(viewMan->getKeyControl());
    // The comparison is case-sensitive: lower-case "yes" switches the setting off again.
    viewMan->setPreference("AllViews", "KeyControl", "yes", 0, 1, false);
    EXPECT_FALSE(viewMan->getKeyControl());
}

TEST_F(ViewManPrefs, ThemesAreKeptOncePerFile)
{
    viewMan->addTheme("Themes/Dark.txt", "Dark", 1, false);
    // The doubled slash still names the first file, so this call adds no record.
    viewMan->addTheme("Themes//Dark.txt", "Dark again", 1, true);
    viewMan->addTheme("Themes/Light.txt", "Light", 2, true);
    EXPECT_EQ(viewMan->getThemeCount(), 2);
    ASSERT_NE(viewMan->getTheme(1), nullptr);
    EXPECT_EQ(viewMan->getTheme(1)->name, "Light");
    EXPECT_EQ(viewMan->getTheme(2), nullptr);
    EXPECT_EQ(viewMan->getTheme(-1), nullptr);
    // Names must match whole; the start of "Dark" finds nothing.
    EXPECT_EQ(viewMan->findThemeByName("Dar"), nullptr);
    std::string file;
    int32_t kind = 0;
    ASSERT_TRUE(viewMan->findThemeByName("Light", file, kind));
    EXPECT_EQ(file, "Themes/Light.txt");
    EXPECT_EQ(kind, 2);
}

TEST_F(ViewManPrefs, RecentParametersNewestFirst)
{
    EXPECT_EQ(viewMan->getRecentParameter(1), -1);
    // Places count from 1 and ten are kept: after 12 adds, place 10 holds 12 - 9 = 3, and 1 and 2
    // have dropped out.
    for (int32_t index = 1; index <= 12; ++index) {
        viewMan->addRecentParameter(index);
    }
    EXPECT_EQ(viewMan->getRecentParameter(1), 12);
    EXPECT_EQ(viewMan->getRecentParameter(10), 3);
    EXPECT_EQ(viewMan->getRecentParameter(11), -1);
}
