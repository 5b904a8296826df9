/*
 * Exercises the preference store against real files in a temporary home folder. Entries go in
 * through AM_Preferences::set or through a load, which passes each record to an
 * AM_IPreferencesStorage: StoreStorage puts it into a store, RecordingStorage just notes the call.
 * The tests then compare the file's text, the stored values and the calls to listeners. Files
 * belong to a product's name, so tests that write use a Product named for them alone. Later tests
 * bring in failing writes, a second process, and threads that load while another one saves.
 */
#include "AudioModulesFrame/AM_Preferences.h"

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_AtomicFile.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Global, because the write observer is a plain function and has nowhere else to keep the text. A
// test clears it before installing recordLog.
std::string gLogged;
void recordLog(const char* text, std::size_t length)
{
    gLogged.append(text, length);
}

// A product of its own per test, with its support folder made.
struct Product
{
    explicit Product(const char* name)
    {
        // strcpy does not check the length, so the names must fit the identity's buffers. Maker
        // and component name come back in the folder and file names below, which have to match the
        // paths that AM_Preferences forms from the identity.
        std::strcpy(identity.makerName, "tarvo");
        std::strcpy(identity.componentName, name);
        std::strcpy(identity.pluginName, name);
        folder = AM_Test::tempHome() + "/.tarvo/" + name + "/Support";
        // Saving needs this folder and does not make it, as NoSupportFolderMeansNoFile shows. A
        // folder left by an earlier Product of the same name is accepted.
        boost::filesystem::create_directories(folder);
        file = folder + "/com.tarvo." + name + ".Preferences.txt";
        olderFile = folder + "/com.tarvo." + name + ".UIprefs.txt";
    }
    PluginIdentity identity;
    std::string folder;
    std::string file;
    std::string olderFile;
};

// Stores what it receives the way the view manager does: into a store,
// listeners told, the save flag passed on.
class StoreStorage : public AM_IPreferencesStorage
{
public:
    // Keeps references, so the store and the identity must outlive it. With forceSave it asks for
    // a save on each entry, even when the caller passes save as false.
    StoreStorage(AM_PreferencesView& store, const PluginIdentity& identity, bool forceSave = false)
        : store(store), identity(identity), forceSave(forceSave)
    {
    }
    void storePreference(const char* group, const char* name, const char* value, std::int32_t id,
                         std::int32_t storageClass, bool save) override
    {
        // The final true has the entry's listeners told, so a load reaches them just as a direct
        // set does.
        AM_Preferences::set(&store, group, name, value, id, storageClass, &identity, save || forceSave, true);
    }
    const char* getPreferenceValue(const char*, const char*, std::int32_t) override { return nullptr; }
    void setAuthor(const char* text) override { store.setAuthor(text); }

private:
    AM_PreferencesView& store;
    const PluginIdentity& identity;
    bool forceSave;
};

// Records every call as one text line.
class RecordingStorage : public AM_IPreferencesStorage
{
public:
    void storePreference(const char* group, const char* name, const char* value, std::int32_t id,
                         std::int32_t storageClass, bool save) override
    {
        // The form is group|name|value|id|class, with |save added when a save is asked for. The
        // expected strings of the tests have no such ending, so they also check that reading does
        // not ask for one.
        calls.push_back(std::string(group) + "|" + name + "|" + value + "|" + std::to_string(id) + "|" +
                        std::to_string(storageClass) + (save ? "|save" : ""));
    }
    const char* getPreferenceValue(const char*, const char*, std::int32_t) override { return nullptr; }
    void setAuthor(const char* text) override { calls.push_back(std::string("author|") + text); }
    std::vector<std::string> calls;
};

class Listener : public AM_View_IPreferenceListener
{
public:
    // Several listeners can share one log; the tag tells them apart, and the order of the lines is
    // the order of the calls.
    explicit Listener(std::vector<std::string>& log, const char* tag) : log(log), tag(tag) {}
    void preferenceChanged(const char* name, const char* value) override
    {
        log.push_back(std::string(tag) + ":" + name + "=" + value);
    }

private:
    std::vector<std::string>& log;
    const char* tag;
};

std::string entryValue(AM_PreferencesView& store, const char* group, const char* name, std::int32_t id = 0)
{
    std::string value;
    // "(none)" stands for an absent entry, so it can be told from an entry whose value is empty.
    return AM_Preferences::getValue(&store, group, name, id, value) ? value : "(none)";
}

TEST(Preferences, WritesTheExactLinesNewestFirstAndNeverClassTwo)
{
    const Product product("ExactLines");
    AM_PreferencesView store("ExactLines");
    store.setAuthor("Me");
    AM_Preferences::set(&store, "AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, kPreferenceAudio, &product.identity,
                        false, false);
    AM_Preferences::set(&store, "AllViews", "Graphics Gamma", "neutral", 0, kPreferenceSavedView,
                        &product.identity, false, false);
    // The two calls before pass false for save, so this one writes the file. Its own entry has the
    // class kPreferenceUnsaved and must not appear there.
    AM_Preferences::set(&store, "Session", "Scratch", "x", 0, kPreferenceUnsaved, &product.identity, true, false);
    EXPECT_EQ(AM_Test::readFile(product.file),
              "V_PROPERTY name='Author' id='0' value='Me'\n"
              "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:neutral'\n"
              "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:LIGHT'\n");

    // Read into a fresh store and written again, the entries come out reversed.
    AM_PreferencesView reread("ExactLines");
    StoreStorage storage(reread, product.identity);
    ASSERT_TRUE(AM_Preferences::load(&product.identity, &storage));
    ASSERT_TRUE(AM_Preferences::saveStore(&reread, &product.identity));
    // Entries are written newest first. The file listed Graphics Gamma before SmoothMidiCtrls, so
    // the fresh store received SmoothMidiCtrls last and now writes it first.
    EXPECT_EQ(AM_Test::readFile(product.file),
              "V_PROPERTY name='Author' id='0' value='Me'\n"
              "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:LIGHT'\n"
              "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:neutral'\n");
}

TEST(Preferences, SplitsStoredTexts)
{
    struct Case
    {
        const char* text;
        const char* expected; // null: skipped
    };
    // A text needs exactly three parts and a group that is not empty; name and value may be empty.
    // An escaped colon does not split, and its backslash stays in the group. The % codes are
    // decoded after the split, or the %3A in the last case would make a fourth part. At the end of
    // an expected string, 7 is the id passed in, and the class is 3 for AudioPrefs and 0 for the
    // other groups.
    const Case cases[] = {
        {"AudioPrefs:Number Of Threads:4", "AudioPrefs|Number Of Threads|4|7|3"},
        {"a\\:b:c:d", "a\\:b|c|d|7|0"},
        {"a::b", "a||b|7|0"},
        {"g:n:", "g|n||7|0"},
        {"a:b", nullptr},
        {"a:b:c:d", nullptr},
        {":x:y", nullptr},
        {"a", nullptr},
        {"Skin:Quote%27s:it%27s %3D%3A fine", "Skin|Quote's|it's =: fine|7|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingStorage storage;
        EXPECT_EQ(AM_Preferences::addEntryFromText(7, c.text, &storage), c.expected != nullptr);
        // A skipped text must make no call at all, besides returning false.
        EXPECT_EQ(storage.calls, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }
}

TEST(Preferences, ReadsRecordsOfTheFile)
{
    const std::string text = "V_PROPERTY name='Author' id='0' value='A. Person'\n"
                             "V_PROPERTY name='Preference' id='3' value='AudioPrefs:Number Of Threads:4'\n"
                             "V_PROPERTY name='Preference' value='View:No Id:yes'\r\n"
                             "CONTROL name='Preference' value='Not:A:Preference'\n"
                             "V_PROPERTY name='Other' id='1' value='x:y:z'\n"
                             "V_PROPERTY name='Preference' id='2'\n"
                             "// a comment line\n"
                             "V_PROPERTY name='Preference' id='5' value='a:b:c' /* note */ V_PROPERTY id='9'\n";
    RecordingStorage storage;
    AM_Preferences::readText(text.c_str(), text.size(), &storage);
    // An absent id reads as 0, and CR LF ends a line like LF. Records of another type or name, or
    // without a value, are dropped. In the last line the second V_PROPERTY counts as a record of
    // its own, so its id 9 does not replace the 5 of the one before it.
    EXPECT_EQ(storage.calls, (std::vector<std::string>{"author|A. Person", "AudioPrefs|Number Of Threads|4|3|3",
                                                       "View|No Id|yes|0|0", "a|b|c|5|0"}));
}

TEST(Preferences, FallsBackToTheOlderFile)
{
    struct Case
    {
        const char* name;
        const char* current; // null: no file
        const char* older;
        bool loads;
        const char* expected;
    };
    // An absent and an empty current file both lead to the older one, while a current file with a
    // record wins although the older one exists. With neither file, load returns false and the
    // store stays empty.
    const Case cases[] = {
        {"FallbackMissing", nullptr, "V_PROPERTY name='Preference' id='0' value='View:Skin:old'\n", true, "old"},
        {"FallbackEmpty", "", "V_PROPERTY name='Preference' id='0' value='View:Skin:old'\n", true, "old"},
        {"FallbackCurrent", "V_PROPERTY name='Preference' id='0' value='View:Skin:new'\n",
         "V_PROPERTY name='Preference' id='0' value='View:Skin:old'\n", true, "new"},
        {"FallbackNone", nullptr, nullptr, false, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Product product(c.name);
        if (c.current) {
            ASSERT_TRUE(AM_Test::writeFile(product.file, c.current));
        }
        if (c.older) {
            ASSERT_TRUE(AM_Test::writeFile(product.olderFile, c.older));
        }
        AM_PreferencesView store(c.name);
        StoreStorage storage(store, product.identity);
        EXPECT_EQ(AM_Preferences::load(&product.identity, &storage), c.loads);
        EXPECT_EQ(entryValue(store, "View", "Skin"), c.expected);
    }

    // The next save goes to the current name.
    const Product product("FallbackMissing");
    AM_PreferencesView store("FallbackMissing");
    AM_Preferences::set(&store, "View", "Skin", "chosen", 0, kPreferenceSaved, &product.identity, true, false);
    EXPECT_NE(AM_Test::readFile(product.file).find("View:Skin:chosen"), std::string::npos);
}

// The reader used to open the file without O_NONBLOCK: a FIFO of that name
// blocked the load (and the instance creation) until a writer came.
TEST(Preferences, AFifoInPlaceOfTheFileIsRefusedAndLogged)
{
    const Product product("FifoPrefs");
    // The mode 0600 lets the owner open the FIFO, so the refusal rests on the kind of file and not
    // on its permissions.
    ASSERT_EQ(::mkfifo(product.file.c_str(), 0600), 0);
    ASSERT_TRUE(AM_Test::writeFile(product.olderFile, "V_PROPERTY name='Preference' id='0' value='View:Skin:old'\n"));
    gLogged.clear();
    AM_LoggerTesting::setWriteObserver(recordLog);
    AM_PreferencesView store("FifoPrefs");
    StoreStorage storage(store, product.identity);
    const bool loaded = AM_Preferences::load(&product.identity, &storage);
    // Taken off before the checks, so that nothing logged later ends up in gLogged.
    AM_LoggerTesting::setWriteObserver(nullptr);
    // The refused file counts like an absent one: the load goes on to the older file and succeeds.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(entryValue(store, "View", "Skin"), "old");
    EXPECT_NE(gLogged.find("ERROR: preferences not read: '" + product.file + "': is a FIFO, not a regular file"),
              std::string::npos)
        << gLogged;
}

TEST(Preferences, NoSupportFolderMeansNoFile)
{
    PluginIdentity identity;
    std::strcpy(identity.componentName, "NeverMade");
    AM_PreferencesView store("NeverMade");
    RecordingStorage storage;
    EXPECT_FALSE(AM_Preferences::load(&identity, &storage));
    // This call asks for a save that has no folder to go to. Neither it nor saveStore may create
    // one.
    AM_Preferences::set(&store, "View", "Skin", "x", 0, kPreferenceSaved, &identity, true, false);
    EXPECT_FALSE(AM_Preferences::saveStore(&store, &identity));
    EXPECT_FALSE(boost::filesystem::exists(AM_Test::tempHome() + "/.tarvo/NeverMade"));
}

TEST(Preferences, ListenersAreToldOfUpdatesOnlyOnceEach)
{
    const Product product("Listeners");
    AM_PreferencesView store("Listeners");
    std::vector<std::string> log;
    Listener first(log, "first");
    Listener second(log, "second");

    AM_Preferences::set(&store, "View", "Skin", "dark", 0, kPreferenceSaved, &product.identity, false, true);
    // The pointer is kept across the sets below. That works because a set with the same group,
    // name and id updates the entry in place.
    PreferenceEntry* entry = AM_Preferences::findEntry(&store, "View", "Skin", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(log.empty()); // a new entry has nobody to tell

    AM_Preferences::addListener(entry, &first);
    AM_Preferences::addListener(entry, &second);
    // Neither adding the same listener again nor passing a null entry has an effect, hence the
    // count of 2.
    AM_Preferences::addListener(entry, &first);
    AM_Preferences::addListener(nullptr, &first);
    EXPECT_EQ(entry->listeners.size(), 2u);

    // Two sets with "light" give two calls per listener, so listeners are told even if the value
    // stays the same. The third set passes false as its last argument and tells nobody.
    AM_Preferences::set(&store, "View", "Skin", "light", 0, kPreferenceSaved, &product.identity, false, true);
    AM_Preferences::set(&store, "View", "Skin", "light", 0, kPreferenceSaved, &product.identity, false, true);
    AM_Preferences::set(&store, "View", "Skin", "quiet", 0, kPreferenceSaved, &product.identity, false, false);
    EXPECT_EQ(log, (std::vector<std::string>{"first:Skin=light", "second:Skin=light", "first:Skin=light",
                                             "second:Skin=light"}));

    AM_Preferences::removeListener(entry, &first);
    log.clear();
    AM_Preferences::set(&store, "View", "Skin", "last", 0, kPreferenceSaved, &product.identity, false, true);
    EXPECT_EQ(log, std::vector<std::string>{"second:Skin=last"});
    // Another id is another entry.
    AM_Preferences::set(&store, "View", "Skin", "other", 1, kPreferenceSaved, &product.identity, false, true);
    EXPECT_EQ(entryValue(store, "View", "Skin", 0), "last");
    EXPECT_EQ(entryValue(store, "View", "Skin", 1), "other");
}

TEST(Preferences, LoadUpdatesAndTellsButNeverWrites)
{
    const Product product("LoadNoWrite");
    const std::string onDisk = "V_PROPERTY name='Author' id='0' value=''\n"
                               "V_PROPERTY name='Preference' id='0' value='View:Skin:from file'\n";
    ASSERT_TRUE(AM_Test::writeFile(product.file, onDisk));
    AM_PreferencesView store("LoadNoWrite");
    // Set without saving, so the store holds "before" while the file holds "from file", and the
    // load has an entry to update.
    AM_Preferences::set(&store, "View", "Skin", "before", 0, kPreferenceSaved, &product.identity, false, false);
    std::vector<std::string> log;
    Listener listener(log, "l");
    AM_Preferences::addListener(AM_Preferences::findEntry(&store, "View", "Skin", 0), &listener);

    // Even a receiver that asks to save while the load runs writes nothing (and does not deadlock).
    StoreStorage storage(store, product.identity, true);
    ASSERT_TRUE(AM_Preferences::load(&product.identity, &storage));
    EXPECT_EQ(entryValue(store, "View", "Skin"), "from file");
    EXPECT_EQ(log, std::vector<std::string>{"l:Skin=from file"});
    EXPECT_EQ(AM_Test::readFile(product.file), onDisk);
    EXPECT_FALSE(AM_Preferences::isLoading());
}

TEST(Preferences, SkinsMayAddViewPreferencesButNoAudioOnes)
{
    const Product product("Skins");
    AM_PreferencesView store("Skins");
    StoreStorage storage(store, product.identity);
    // The refusal goes by the group: a text of the same form passes under SkinPrefs, and the audio
    // entry does not reach the store.
    EXPECT_FALSE(AM_Preferences::addSkinEntryFromText(0, "AudioPrefs:BaseLatencyBuffer16:NO", &storage));
    EXPECT_TRUE(AM_Preferences::addSkinEntryFromText(0, "SkinPrefs:Accent:blue", &storage));
    EXPECT_EQ(entryValue(store, "AudioPrefs", "BaseLatencyBuffer16"), "(none)");
    EXPECT_EQ(entryValue(store, "SkinPrefs", "Accent"), "blue");
}

TEST(Preferences, AwkwardTextsReadBackUnchanged)
{
    const Product product("Awkward");
    // Several of these clash with the syntax of the file: quotes delimit a value, a line feed ends
    // a record, colons and backslashes steer the split, two values hold comment marks, and "%27
    // literal" must not come back as a quote.
    const std::vector<std::string> values = {
        "it's", "a=b", "tab\there", "two\nlines", "C:\\path:x", "http://x", "%27 literal", "/*note*/", "100% dry",
    };
    const std::string longName = std::string(30, 'n') + "\xC3\xA9"; // cut to 30 bytes, not inside the character
    AM_PreferencesView store("Awkward");
    store.setAuthor("O'Brien = \"me\"");
    // The group holds a colon and ends in a backslash, which in the stored text comes right before
    // the separator. Both must be read back as part of the group.
    AM_Preferences::set(&store, "Group:With\\", longName.c_str(), "v", 0, kPreferenceSaved, &product.identity,
                        false, false);
    // The values share one group and name; the id i keeps them apart as separate entries.
    for (std::size_t i = 0; i < values.size(); ++i)
        AM_Preferences::set(&store, "Odd", "value", values[i].c_str(), static_cast<std::int32_t>(i),
                            kPreferenceSaved, &product.identity, false, false);
    ASSERT_TRUE(AM_Preferences::saveStore(&store, &product.identity));

    AM_PreferencesView reread("Awkward");
    StoreStorage storage(reread, product.identity);
    ASSERT_TRUE(AM_Preferences::load(&product.identity, &storage));
    EXPECT_EQ(reread.getAuthor(), "O'Brien = \"me\"");
    EXPECT_EQ(entryValue(reread, "Group:With\\", std::string(30, 'n').c_str()), "v");
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(entryValue(reread, "Odd", "value", static_cast<std::int32_t>(i)), values[i]);
}

// The fault hook is a plain function, so a test passes it the stage to fail at through this
// global.
AM_AtomicFile::Stage gFailAt = AM_AtomicFile::Stage::Rename;
bool failAtChosenStage(AM_AtomicFile::Stage stage)
{
    return stage == gFailAt;
}

TEST(Preferences, FailedSaveLeavesThePreviousFile)
{
    const Product product("FailedSave");
    AM_PreferencesView store("FailedSave");
    AM_Preferences::set(&store, "View", "Skin", "kept", 0, kPreferenceSaved, &product.identity, true, false);
    const std::string before = AM_Test::readFile(product.file);
    ASSERT_NE(before.find("View:Skin:kept"), std::string::npos);

    for (const auto stage : {AM_AtomicFile::Stage::Write, AM_AtomicFile::Stage::Rename}) {
        // The stage is chosen before the hook goes in, and the hook is removed before the file is
        // read, so later saves work again. A save stopped at either stage must leave the file byte
        // for byte as it was.
        gFailAt = stage;
        AM_AtomicFileTesting::setFaultHook(failAtChosenStage);
        AM_Preferences::set(&store, "View", "Skin", "lost", 0, kPreferenceSaved, &product.identity, true, false);
        AM_AtomicFileTesting::setFaultHook(nullptr);
        EXPECT_EQ(AM_Test::readFile(product.file), before);
    }
}

// Whether the file holds exactly one writer's 60 entries.
bool holdsOneWholeStore(const PluginIdentity& identity)
{
    RecordingStorage storage;
    // A whole file gives 61 calls, the author and then 60 entries. The entry at index 1 tells
    // which process wrote the file, and the others must carry the same value, so a mix of two
    // writers is caught even when the count is right.
    if (!AM_Preferences::load(&identity, &storage) || storage.calls.size() != 61)
        return false;
    const bool fromParent = storage.calls[1].find("|parent|") != std::string::npos;
    for (std::size_t i = 1; i < storage.calls.size(); ++i)
        if (storage.calls[i].find(fromParent ? "|parent|" : "|child|") == std::string::npos)
            return false;
    return true;
}

TEST(Preferences, TwoProcessesSavingAtOnceLeaveAWholeFile)
{
    const Product product("TwoProcesses");
    // Each process saves many entries and reads the file back after every
    // save, so a mixed, cut or emptied file would show.
    const auto saveAndCheck = [&](const char* value) {
        AM_PreferencesView store("TwoProcesses");
        for (int i = 0; i < 60; ++i)
            AM_Preferences::set(&store, "Bulk", ("entry " + std::to_string(i)).c_str(), value, 0, kPreferenceSaved,
                                &product.identity, false, false);
        // Failures are counted instead of reported with EXPECT, because an expectation that fails
        // in the forked child would not reach the parent's test result.
        int failures = 0;
        for (int round = 0; round < 100; ++round) {
            if (!AM_Preferences::saveStore(&store, &product.identity))
                ++failures;
            // Between the save and this read the other process may have put its own file in place,
            // so either writer's content is accepted as long as it is whole.
            if (!holdsOneWholeStore(product.identity))
                ++failures;
        }
        return failures;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without the exit handlers copied from the parent and without running
    // further tests. The exit status is how the child reports its result.
    if (child == 0)
        ::_exit(saveAndCheck("child") == 0 ? 0 : 1);
    EXPECT_EQ(saveAndCheck("parent"), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(holdsOneWholeStore(product.identity));
}

TEST(Preferences, SetOnOneThreadIsNotLostToALoadOnAnother)
{
    const Product product("Threads");
    AM_PreferencesView store("Threads");
    // Puts a file in place before the threads start, so their first loads have something to read.
    AM_Preferences::set(&store, "AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, kPreferenceAudio, &product.identity,
                        true, false);
    std::atomic<bool> done{false};
    std::atomic<int> setsMade{0};
    // One load per set on each thread, so that loads and sets overlap
    // without the loaders hogging the file mutex.
    const auto loadAlongside = [&](AM_IPreferencesStorage& storage) {
        // setsMade starts at 0 and only grows, so -1 lets the first wait end at once. After that
        // each pass loads once and yields until the count moves on; testing done inside the wait
        // lets the thread leave when no further set will come.
        int seen = -1;
        while (!done.load()) {
            AM_Preferences::load(&product.identity, &storage);
            while (!done.load() && setsMade.load() == seen)
                std::this_thread::yield();
            seen = setsMade.load();
        }
    };
    std::thread audioSide([&] {
        // Instance creation reading the audio preferences.
        AudioPreferenceList list;
        // Each loading thread has a receiver of its own, a list here and a separate store below,
        // so neither of them touches the store that the main thread sets.
        fillDefaultAudioPreferences(list, true, true);
        AudioPreferenceExtractor extractor(list);
        loadAlongside(extractor);
    });
    std::thread editorLoads([&] {
        AM_PreferencesView other("Threads");
        StoreStorage storage(other, product.identity);
        loadAlongside(storage);
    });
    // Every set saves, whatever the other threads are loading: once set
    // returns, the file holds its value.
    int skippedSaves = 0;
    // An ASSERT that returned from this loop would destroy threads not yet joined and end the
    // process, so skipped saves are counted and checked after the joins.
    for (int i = 0; i < 200; ++i) {
        const std::string value = std::to_string(i);
        AM_Preferences::set(&store, "View", "Counter", value.c_str(), 0, kPreferenceSaved, &product.identity, true,
                            false);
        // The closing quote belongs to the search: without it, the value 1 would also be found in
        // a file that holds 10.
        if (AM_Test::readFile(product.file).find("View:Counter:" + value + "'") == std::string::npos)
            ++skippedSaves;
        // Raised after the file was read back, which lets the waiting threads start loads that
        // overlap the next set.
        ++setsMade;
    }
    // Must come before the joins, or the loading threads would wait forever for another set.
    done = true;
    audioSide.join();
    editorLoads.join();
    EXPECT_EQ(skippedSaves, 0);
}

TEST(Preferences, ChoicesAndLabels)
{
    const Product product("Choices");
    AM_PreferencesView store("Choices");
    AM_Preferences::set(&store, "View", "Size", "100%", 0, kPreferenceSaved, &product.identity, false, false);
    PreferenceEntry* entry = AM_Preferences::findEntry(&store, "View", "Size", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->valueKind, -1);
    FixedString32 full;
    // Every byte of the text is filled, so setChoices has to add the zero itself, and 31
    // characters of this choice remain.
    std::memset(full.text, 'x', sizeof full.text); // no terminator
    const FixedString32 choices[] = {makeFixedString32("90%"), makeFixedString32("100%"), full};
    // The count of 3 comes from the array itself. The call also turns valueKind from -1, as the
    // new entry had it, to 2.
    AM_Preferences::setChoices(entry, choices);
    AM_Preferences::setDisplayName(entry, "Editor Size");
    EXPECT_EQ(entry->valueKind, 2);
    EXPECT_EQ(entry->choiceCount, 3);
    EXPECT_EQ(entry->choices[1].view(), "100%");
    EXPECT_STREQ(entry->choices[2].c_str(), std::string(31, 'x').c_str());
    EXPECT_EQ(entry->displayName, "Editor Size");
    // The name does not follow the text that the store was made with, here "Choices".
    EXPECT_STREQ(store.getName(), "Preferences");
}

} // namespace
