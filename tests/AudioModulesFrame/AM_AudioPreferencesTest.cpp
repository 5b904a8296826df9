/*
 * Checks the lists of audio preferences: their defaults, lookups and changes by name, and the
 * reading of stored entries from text and from a file. Each value is a shared object, one per name
 * and kind, so the tests can compare pointers. A list is first filled with defaults, and an
 * extractor bound to it then replaces values as entries arrive. Entries with an unknown key, value
 * or prefix leave the list as it was.
 */
#include "AudioModulesFrame/AM_AudioPreferences.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_SmartEnum.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The result keeps the order of the list, so comparing it also checks the order of the defaults.
std::vector<std::string> keysAndNames(const AudioPreferenceList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.size(); ++i)
        out.push_back(std::string(list.at(i)->getKey()) + "=" + list.at(i)->getName());
    return out;
}

TEST(AudioPreferences, DefaultListsFollowTheProductKind)
{
    AudioPreferenceList instrument;
    fillDefaultAudioPreferences(instrument, true, true);
    EXPECT_EQ(keysAndNames(instrument),
              (std::vector<std::string>{"SmoothMidiCtrls=LIGHT", "BaseLatencyBuffer16=YES",
                                        "Control A Default=CC 2 Breath", "Control B Default=CC 11 Expression"}));
    EXPECT_EQ(instrument.find("Control B Default")->getValue(), 11);

    // With both flags false the two controller defaults are gone and the latency compensation
    // entry takes their place; the first two entries are in both lists.
    AudioPreferenceList withoutProduct;
    fillDefaultAudioPreferences(withoutProduct, false, false);
    EXPECT_EQ(keysAndNames(withoutProduct),
              (std::vector<std::string>{"SmoothMidiCtrls=LIGHT", "BaseLatencyBuffer16=YES",
                                        "RT Latency Compensation=NO"}));
}

TEST(AudioPreferences, ValueListsAndLookups)
{
    // The sequencer's values are stored NO, YES, like every other yes/no kind.
    const auto& sequencer = Sequencer_AutoRootNote::byName("YES")->getValues();
    ASSERT_EQ(sequencer.size(), 2u);
    EXPECT_EQ(sequencer[0]->getName(), "NO");
    EXPECT_EQ(sequencer[1]->getValue(), 1);

    // Controller defaults: "none", then one value per controller, position = number.
    const auto& controllers = ControlADefaultCC::all();
    ASSERT_EQ(controllers.size(), 120u);
    for (std::size_t i = 0; i < controllers.size(); ++i)
        ASSERT_EQ(controllers[i].getValue(), static_cast<std::int32_t>(i));
    EXPECT_EQ(controllers[0].getName(), "none");
    EXPECT_EQ(controllers[64].getName(), "CC 64 Sustain");
    EXPECT_EQ(controllers[119].findValue("CC 1 Mod Wheel"), &controllers[1]);
    // Both controller kinds use the same names but have their own objects, so a lookup must stay
    // inside the kind it started from.
    EXPECT_EQ(ControlBDefaultCC::all()[5].findValue("CC 64 Sustain"), &ControlBDefaultCC::all()[64]);

    // Every lookup of a name gives the same object; names compare byte for byte.
    const MidiControlSmoothing* smooth = MidiControlSmoothing::byName("SMOOTH");
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(MidiControlSmoothing::byName("OFF")->findValue("SMOOTH"), smooth);
    EXPECT_EQ(smooth->findValue("smooth"), nullptr);
    EXPECT_EQ(smooth->getSettingId(), 4);
    EXPECT_EQ(BaseLatency::byName("NO")->getSettingId(), 1);
    EXPECT_EQ(Multicore_NumberOfThreads::byName("8")->getValue(), 8);
}

TEST(AudioPreferences, ListChangesBySettingKeyAndValueName)
{
    AudioPreferenceList list;
    fillDefaultAudioPreferences(list, true, true);
    // The call returns the value now chosen, or null if the key or the value name is unknown. The
    // two failing calls below cover one case each, and neither disturbs the earlier choice.
    const AudioPrefEnum* chosen = list.set("SmoothMidiCtrls", "SMOOTH");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getValue(), 2);
    EXPECT_EQ(list.find("SmoothMidiCtrls"), chosen);
    EXPECT_EQ(list.set("SmoothMidiCtrls", "HEAVY"), nullptr);
    EXPECT_EQ(list.set("Number Of Threads", "4"), nullptr);
    EXPECT_EQ(list.find("SmoothMidiCtrls"), chosen);
}

TEST(AudioPreferences, ExtractorTakesOnlyMatchingAudioEntries)
{
    struct Case
    {
        const char* stored;
        const char* key;
        const char* expected;
    };
    // Where an entry must be ignored, the expected text is the default. "None" is ignored because
    // names are case-sensitive, and "AllViews" because its prefix is not the audio one. The
    // controller entries show that keys and values may contain spaces.
    const Case cases[] = {
        {"AudioPrefs:SmoothMidiCtrls:SMOOTH", "SmoothMidiCtrls", "SMOOTH"},
        {"AudioPrefs:SmoothMidiCtrls:smooth", "SmoothMidiCtrls", "LIGHT"},
        {"AudioPrefs:Control A Default:CC 64 Sustain", "Control A Default", "CC 64 Sustain"},
        {"AudioPrefs:Control A Default:none", "Control A Default", "none"},
        {"AudioPrefs:Control A Default:None", "Control A Default", "CC 2 Breath"},
        {"AllViews:SmoothMidiCtrls:SMOOTH", "SmoothMidiCtrls", "LIGHT"},
        {"AudioPrefs:BaseLatencyBuffer16:NO", "BaseLatencyBuffer16", "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case starts from a new list, so a value taken in one case cannot hide an entry that
        // is ignored in the next.
        AudioPreferenceList list;
        fillDefaultAudioPreferences(list, true, true);
        AudioPreferenceExtractor extractor(list);
        AM_Preferences::addEntryFromText(0, c.stored, &extractor);
        EXPECT_EQ(list.find(c.key)->getName(), c.expected);
    }

    AudioPreferenceList list;
    fillDefaultAudioPreferences(list, true, true);
    AudioPreferenceExtractor extractor(list);
    // An entry can only change a key that the list already has; this one is dropped, not appended,
    // and the size stays 4.
    AM_Preferences::addEntryFromText(3, "AudioPrefs:Number Of Threads:4", &extractor);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.find("Number Of Threads"), nullptr);
}

TEST(AudioPreferences, InstanceCreationReadsThePreferencesFile)
{
    PluginIdentity identity;
    std::strcpy(identity.makerName, "tarvo");
    std::strcpy(identity.componentName, "AudioPrefsTest");
    std::strcpy(identity.pluginName, "AudioPrefsTest");
    // The load call gets nothing but the identity, so the folder and the file name have to be
    // built from the same names as its fields.
    const std::string folder = AM_Test::tempHome() + "/.tarvo/AudioPrefsTest/Support";
    boost::filesystem::create_directories(folder);
    ASSERT_TRUE(AM_Test::writeFile(folder + "/com.tarvo.AudioPrefsTest.Preferences.txt",
                                   "V_PROPERTY name='Author' id='0' value=''\n"
                                   "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:OFF'\n"
                                   "V_PROPERTY name='Preference' id='0' value='AudioPrefs:Control B Default:CC 7 Volume'\n"));
    AudioPreferenceList list;
    fillDefaultAudioPreferences(list, true, true);
    AudioPreferenceExtractor extractor(list);
    // The file also holds an "Author" property, which must not upset the reading of the two
    // preferences. The key that the file does not mention keeps its default.
    ASSERT_TRUE(AM_Preferences::load(&identity, &extractor));
    EXPECT_EQ(list.find("SmoothMidiCtrls")->getValue(), 0);
    EXPECT_EQ(list.find("Control B Default")->getValue(), 7);
    EXPECT_EQ(list.find("BaseLatencyBuffer16")->getName(), "YES");
}

// A kind of its own, so that its values' lists are certainly filled here.
class RaceKind final : public SmartEnum
{
public:
    using SmartEnum::SmartEnum;
    // The values are a function-local static, whose initialisation C++ makes thread-safe. The test
    // calls this before it starts the threads, so they compete only for filling the list of
    // values.
    static const RaceKind* all()
    {
        static const RaceKind values[] = {{"one", 3, 1}, {"two", 3, 2}};
        return values;
    }

protected:
    // Appends to the list without clearing it, so a second run for the same list would leave four
    // entries instead of two. The pointers stay valid because the values are static.
    void initValues(std::vector<const SmartEnum*>& list) const override
    {
        list.push_back(&all()[0]);
        list.push_back(&all()[1]);
    }
};

TEST(AudioPreferences, FirstLookupsOnTwoThreadsFillTheListOnce)
{
    const RaceKind* value = &RaceKind::all()[0];
    // Each thread writes only its own element, and the elements are read after both joins, so the
    // test adds no data race of its own.
    const SmartEnum* seen[2] = {};
    std::thread first([&] { seen[0] = value->findValue("two"); });
    std::thread second([&] { seen[1] = value->findValue("two"); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], &RaceKind::all()[1]);
    EXPECT_EQ(seen[1], &RaceKind::all()[1]);
    EXPECT_EQ(value->getValues().size(), 2u);
}

} // namespace
