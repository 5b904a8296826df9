/*
 * Checks a preset list against a real instrument object, a scripted editor and real files under a
 * temporary home folder. A test usually builds the list, saves or writes presets, changes the
 * instrument's Gain so that a later load can be recognised, and then compares files, parameters,
 * messages and the editor's event log. The editor double is both input and witness: its answers,
 * preferences and refusals steer the list, and it records broadcasts, load requests and message
 * boxes in order. Tests therefore clear those records just before the action they examine. The
 * database tests additionally open an in-memory database, whose state number decides how much the
 * list may do.
 */
#include "presets/ModulePresetList.h"

#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileWriter.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace fs = boost::filesystem;
using namespace AM_PresetListTest;

namespace {

// The fault hook is handed nothing but a stage, so the test passes its choice through this global.
// Set it before installing the hook.
AM_PresetFileWriter::Stage gFailingStage = AM_PresetFileWriter::Stage::Write;

bool failAtChosenStage(AM_PresetFileWriter::Stage stage)
{
    return stage == gFailingStage;
}

// Returns the names sorted, because directory iteration has no defined order. A folder that does
// not exist gives an empty list instead of an exception, which lets callers ask for the backups
// folder before any backup was made.
std::vector<std::string> fileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the list's own order, so comparing the result also checks how the list sorts its items.
std::vector<std::string> displayedNames(const ModulePresetList& list)
{
    std::vector<std::string> names;
    for (const PresetListItem& item : list.displayedItems)
        names.push_back(item.displayKey());
    return names;
}

// Gives every test an empty preset home, an instrument and an editor, but no list: a test must
// call makeList() before it uses `list`, since savePreset() dereferences it unchecked.
class PresetListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Presets and backups live on disk and would otherwise carry over from the previous test,
        // changing listings and the free names that saving picks.
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        instrument = makeInstrument();
        editor = std::make_unique<TestEditor>(*instrument);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, before it can remove its hook. Clearing it
        // here keeps injected write failures out of the tests that follow.
        AM_PresetFileWriterTesting::setFaultHook(nullptr);
        // Users go before what they use: the list was built on the editor, and the editor on the
        // instrument.
        list.reset();
        editor.reset();
        tearDown(instrument);
    }

    // Replaces the current list; the returned reference is valid until the next call or reset. The
    // defaults give a list of all preset formats without a database. Mind the order: kind comes
    // first here, but after the two names in the constructor.
    ModulePresetList& makeList(std::int32_t kind = kPresetListAllFormats, const std::string& longName = "Presets",
                               const std::string& shortName = "Presets", std::int64_t limit = 0,
                               std::shared_ptr<AM_Presets::Database> database = nullptr)
    {
        // Assigning alone would construct the new list while the old one still exists. The list
        // registers itself as a timer client of the editor, so the old one is destroyed first and
        // the two never overlap.
        list.reset();
        list = std::make_unique<ModulePresetList>(*editor, longName, shortName, kind, limit, std::move(database));
        return *list;
    }

    static fs::path presetFolder() { return fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake"; }
    static fs::path backupsFolder() { return fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/Backups"; }

    // Saves the instrument with Gain at `gain` as `name` into the list's folder.
    void savePreset(const std::string& name, float gain)
    {
        // The ASSERT below returns only from this helper, so the calling test goes on after a
        // failed save. Saving over an existing name asks the editor, so such callers set
        // `fileExistsAnswer` first.
        instrument->setValue("Gain", gain);
        ASSERT_TRUE(list->savePatch(name, false)) << name;
    }

    std::unique_ptr<TestInstrument> instrument;
    std::unique_ptr<TestEditor> editor;
    std::unique_ptr<ModulePresetList> list;
};

} // namespace

// ---------------------------------------------------------------------------
// Saving

TEST_F(PresetListTest, SaveWritesThePatchAndMakesItCurrent)
{
    makeList();
    instrument->setValue("Gain", 7.0f);
    editor->events.clear();
    // The file holds the patch as it was saved: the preset's name texts
    // ("PFile", "PFold") change only afterwards, when it becomes current.
    const std::string saved(instrument->getPatch(false, nullptr).view());
    ASSERT_TRUE(list->savePatch("Bass", false));

    const fs::path file = presetFolder() / "Bass.z2o";
    const std::string text = AM_Test::readFile(file.string());
    EXPECT_EQ(text, saved);
    // Gain is written with two decimals, so 7.0f becomes "7.00".
    EXPECT_NE(text.find("#cm=Sel\nGain=7.00\n"), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);

    EXPECT_EQ(list->currentPresetName, "Bass");
    EXPECT_EQ(list->currentPresetPath, file.string());
    EXPECT_EQ(list->currentPresetExtension, ".z2o");
    EXPECT_EQ(instrument->coreText("PFile"), "Bass.z2o");
    EXPECT_EQ(instrument->coreText("PFold"), presetFolder().string());
    EXPECT_EQ(displayedNames(*list), std::vector<std::string>{"Bass"});
    // Elsewhere in these tests 71 accompanies a new listing and 70 a new current preset, so the
    // expected order has the saved file listed before it becomes current.
    EXPECT_EQ(editor->events, (std::vector<std::string>{"broadcast 71", "broadcast 70", "broadcast 117"}))
        << "the list asks for no undo record: the editor makes it around the save";
}

// The three answers to an existing file, and an answer the dialog does not define.
TEST_F(PresetListTest, SaveOverAnExistingFileFollowsTheChoice)
{
    // The undefined answer 7 must act like cancel: nothing is written and nothing is backed up.
    const struct {
        std::int32_t choice;
        bool saved;
        bool backedUp;
    } cases[] = {{kFileExistsCancel, false, false}, {kFileExistsBackUp, true, true},
                 {kFileExistsOverwrite, true, false}, {7, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        // The wipe also removes the preset folder, and constructing the list makes it again. That
        // is why makeList() follows inside the loop.
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        makeList();
        ASSERT_TRUE(AM_Test::writeFile((presetFolder() / "Bass.z2o").string(), "old preset"));
        editor->fileExistsAnswer = c.choice;
        editor->events.clear();
        instrument->setValue("Gain", 4.0f);

        EXPECT_EQ(list->savePatch("Bass", false), c.saved);
        EXPECT_EQ(editor->eventsStartingWith("file exists").size(), 1u);
        const std::string now = AM_Test::readFile((presetFolder() / "Bass.z2o").string());
        // The file still holds the old text exactly when the save was declined, so one comparison
        // covers both outcomes.
        EXPECT_EQ(now == "old preset", !c.saved);
        EXPECT_EQ(fileNames(backupsFolder()), c.backedUp ? std::vector<std::string>{"Bass.z2o"} : std::vector<std::string>{});
        if (c.backedUp) {
            EXPECT_EQ(AM_Test::readFile((backupsFolder() / "Bass.z2o").string()), "old preset");
        }
        // A fresh list calls its current preset "...", and a declined save leaves that untouched.
        // Declining is the user's decision, so it raises no message box either.
        EXPECT_EQ(list->currentPresetName, c.saved ? "Bass" : "...");
        EXPECT_TRUE(editor->messageBoxes.empty());
    }
}

TEST_F(PresetListTest, EveryBackupGetsAFreeName)
{
    makeList();
    editor->fileExistsAnswer = kFileExistsBackUp;
    // The first save finds no file and makes no backup. The second moves the Gain 1 preset to
    // "Bass.z2o" in the backups, and the third finds that name taken and keeps the Gain 2 preset
    // as "Bass 2.z2o".
    savePreset("Bass", 1.0f);
    savePreset("Bass", 2.0f);
    savePreset("Bass", 3.0f);
    // "Bass 2.z2o" sorts first because a space comes before a dot.
    EXPECT_EQ(fileNames(backupsFolder()), (std::vector<std::string>{"Bass 2.z2o", "Bass.z2o"}));
    EXPECT_NE(AM_Test::readFile((backupsFolder() / "Bass 2.z2o").string()).find("Gain=2.00"), std::string::npos);
}

// The saver's quick save replaces the current preset without asking.
TEST_F(PresetListTest, QuickSaveReplacesTheCurrentPreset)
{
    makeList();
    savePreset("Bass", 1.0f);
    // If the quick save did ask, this answer would make it return false, so the ASSERT below would
    // catch it as well as the event check.
    editor->fileExistsAnswer = kFileExistsCancel;
    instrument->setValue("Gain", 6.0f);
    editor->events.clear();
    ASSERT_TRUE(list->savePatch("Bass", true));
    EXPECT_TRUE(editor->eventsStartingWith("file exists").empty());
    EXPECT_NE(AM_Test::readFile((presetFolder() / "Bass.z2o").string()).find("Gain=6.00"), std::string::npos);
}

// A write that fails (half-way on a full disk, or at the rename) keeps the
// old preset, leaves no temporary file and tells the user why.
TEST_F(PresetListTest, FailedSaveKeepsTheOldPreset)
{
    // Both stages must end alike for the user, whether the new text was never completely written
    // or was complete but could not take the old file's place.
    for (const auto stage : {AM_PresetFileWriter::Stage::Write, AM_PresetFileWriter::Stage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        makeList();
        savePreset("Lead", 1.0f);
        const std::string old = AM_Test::readFile((presetFolder() / "Lead.z2o").string());
        editor->messageBoxes.clear();
        editor->events.clear();

        // The hook goes in only after "Lead" has been saved normally; otherwise there would be no
        // old preset to keep.
        gFailingStage = stage;
        AM_PresetFileWriterTesting::setFaultHook(failAtChosenStage);
        // Saving "Lead" made it the current preset. Another name is set so that a failed save
        // which wrongly makes "Lead" current again becomes visible.
        list->setCurrentPreset("", "Other", nullptr, false);
        instrument->setValue("Gain", 9.0f);
        EXPECT_FALSE(list->savePatch("Lead", false));
        AM_PresetFileWriterTesting::setFaultHook(nullptr);

        EXPECT_EQ(AM_Test::readFile((presetFolder() / "Lead.z2o").string()), old);
        // A leftover temporary file would show up here as a second name.
        EXPECT_EQ(fileNames(presetFolder()), std::vector<std::string>{"Lead.z2o"});
        // A save declined at the file-exists question shows no message box, so this one proves
        // that the save really reached the injected failure.
        ASSERT_EQ(editor->messageBoxes.size(), 1u);
        // rfind with position 0 is a prefix test. The reason after the colon may differ between
        // the two stages, so it is left open.
        EXPECT_EQ(editor->messageBoxes[0].rfind("Saving preset failed|The preset 'Lead' could not be saved: ", 0), 0u)
            << editor->messageBoxes[0];
        EXPECT_EQ(list->currentPresetName, "Other");
        EXPECT_TRUE(editor->eventsStartingWith("undo").empty());
        EXPECT_TRUE(editor->eventsStartingWith("broadcast").empty());
    }
}

// Names that would leave the folder, hide the file or break the file name
// are refused before anything touches the disk.
TEST_F(PresetListTest, UnusableNamesAreRefused)
{
    // The limit is exclusive: with 16, a name of 16 characters is refused and one of 15, tried at
    // the end, is accepted.
    makeList(kPresetListAllFormats, "Presets", "Presets", 16);
    // The last entry passes its length explicitly, because a string built from the literal alone
    // would end at the NUL and become the valid name "a".
    const std::string names[] = {"",       "   ",  "../x",      "/etc/passwd", "a/b", "a\\b", "..",
                                 ".",      "._x",  "x:y",       "a\"b",        "a\nb", "a?b",
                                 std::string(16, 'n'), std::string("a\0b", 3)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        editor->messageBoxes.clear();
        EXPECT_FALSE(list->savePatch(name, false));
        ASSERT_EQ(editor->messageBoxes.size(), 1u);
        EXPECT_EQ(editor->messageBoxes[0], "Saving preset failed|The name '" + name + "' can't be used.");
    }
    EXPECT_TRUE(fileNames(presetFolder()).empty());
    // Looking one level up catches "../x", which would land beside the preset folder, and also
    // shows that no backups folder was created.
    EXPECT_EQ(fileNames(presetFolder().parent_path()), std::vector<std::string>{"Drumkrake"});
    EXPECT_TRUE(list->savePatch(std::string(15, 'n'), false));
}

TEST_F(PresetListTest, SaveIntoATargetFolderAndNameParameter)
{
    makeList();
    const fs::path target = AM_Test::makeTempDir("target");
    // MetaB serves here as a text parameter whose value can be read back after the save.
    const std::int32_t modeIndex = instrument->getParameterIndex("PCore", "MetaB");
    list->setSavedNameParameter(modeIndex);
    ASSERT_TRUE(list->savePatch("Elsewhere", false, target));
    EXPECT_TRUE(fs::is_regular_file(target / "Elsewhere.z2o"));
    // The list shows its own folder, so a preset saved into another one does not appear in it.
    EXPECT_TRUE(list->displayedItems.empty());
    EXPECT_EQ(instrument->coreText("MetaB"), "Elsewhere");

    // A missing target folder is reported and not created for the user.
    EXPECT_FALSE(list->savePatch("Nowhere", false, target / "missing"));
    EXPECT_EQ(editor->messageBoxes.back(),
              "Saving preset failed|The preset 'Nowhere' could not be saved: its folder does not exist.");
}

// A save from a preset that lies outside the user's folder (a factory one)
// is the user's own: it claims no bank. A user preset's bank goes with its
// variations.
TEST_F(PresetListTest, SaveKeepsOnlyAUserPresetsBank)
{
    makeList();
    const fs::path factory = AM_Test::makeTempDir("factory");
    // The factory preset carries a bank and an author, so the test can tell dropping the bank from
    // a preset that never had one.
    const std::string meta = "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'tarvo'\n\n*/\n\n";
    const std::string patch(instrument->getPatch(false, nullptr).view());
    ASSERT_TRUE(AM_Test::writeFile((factory / "Kick.z2o").string(), meta + patch));
    ASSERT_TRUE(AM_Test::writeFile((presetFolder() / "Own.z2o").string(),
                                   "/*@Meta\n\nBank:\n'Mine'\n\n*/\n\n" + patch));
    const struct {
        fs::path source;
        const char* savedAs;
        const char* bank;
    } cases[] = {{factory / "Kick.z2o", "Kick Variation", ""}, {presetFolder() / "Own.z2o", "Own 2", "Mine"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedAs);
        // Loading first matters: it makes the source the current preset, and where that file lies
        // decides whether its bank is kept.
        ASSERT_TRUE(list->loadPresetFile(c.source.string()));
        ASSERT_TRUE(list->savePatch(c.savedAs, false));
        const std::string saved = AM_Test::readFile((presetFolder() / (std::string(c.savedAs) + ".z2o")).string());
        EXPECT_EQ(AM_MetaBlockWriter::readPresetMeta(saved).bank, c.bank);
        // The search starts at 1 to skip a block at the very beginning; any further hit would mean
        // the old block was kept beneath a new one.
        EXPECT_EQ(saved.find("/*@Meta", 1), std::string::npos) << "one meta block, at the start";
        // Without a bank the heading itself is left out, not written with an empty value.
        EXPECT_EQ(saved.find("Bank:") != std::string::npos, *c.bank != '\0');
        // The instrument's MetaB text has to agree with the bank in the file, so the factory's
        // bank must be cleared there too.
        EXPECT_EQ(instrument->coreText("MetaB"), c.bank);
    }
}

TEST_F(PresetListTest, BuildSavePathProposesAFreeSafeName)
{
    // A limit of 8 leaves seven usable characters, which is why "Overlong name" is shortened to
    // "Overlon" below.
    makeList(kPresetListAllFormats, "Presets", "Presets", 8);
    const std::string folder = presetFolder().string() + "/";
    EXPECT_EQ(list->buildSavePath(true, "Bass"), folder + "Bass.z2o");
    // An empty name falls back to the current preset's name. On a fresh list that is "...", and
    // the extension adds the fourth dot.
    EXPECT_EQ(list->buildSavePath(true, ""), folder + "....z2o");
    list->setCurrentPreset("", "Held", nullptr, false);
    EXPECT_EQ(list->buildSavePath(true, ""), folder + "Held.z2o");
    // Each character that can't stand in a file name is replaced by a space, so the proposal would
    // pass the checks that saving makes.
    EXPECT_EQ(list->buildSavePath(true, "a/b:c"), folder + "a b c.z2o");
    EXPECT_EQ(list->buildSavePath(true, "Overlong name"), folder + "Overlon.z2o");

    savePreset("Bass", 1.0f);
    // The first argument asks for a free name. With true the existing Bass leads to "Bass 2", with
    // false the path is returned although the file exists.
    EXPECT_EQ(list->buildSavePath(true, "Bass"), folder + "Bass 2.z2o");
    EXPECT_EQ(list->buildSavePath(false, "Bass"), folder + "Bass.z2o");
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(PresetListTest, LoadPresetFileInItsOrder)
{
    makeList();
    savePreset("Soft", 3.0f);
    // Saving left Gain at 3 and "Soft" current, which is just what the load should produce. Both
    // are changed so that only a real load can bring them back.
    instrument->setValue("Gain", 9.0f);
    list->setCurrentPreset("", "...", nullptr, false);
    editor->events.clear();

    ASSERT_TRUE(list->loadPresetFile((presetFolder() / "Soft.z2o").string()));
    EXPECT_EQ(instrument->value("Gain"), 3.0f);
    EXPECT_EQ(list->currentPresetName, "Soft");
    // One request to the editor's load, naming the file for "PFile" and "PFold".
    ASSERT_EQ(editor->requests.size(), 1u);
    const AM_PresetLoadRequest& request = editor->requests[0];
    EXPECT_EQ(request.list, list.get());
    EXPECT_EQ(request.listName, "Presets");
    EXPECT_EQ(request.path, (presetFolder() / "Soft.z2o").string());
    EXPECT_TRUE(request.namesFile);
    EXPECT_EQ(request.fileName, "Soft.z2o");
    EXPECT_EQ(request.folder, presetFolder().string());
    EXPECT_EQ(request.engineMessage, "PRESET_CHANGED_VIA_GUI");
    EXPECT_FALSE(request.restore);
    // The load request precedes broadcast 70, so the instrument already holds the patch when the
    // change is announced. There is no 71, because loading does not list the folder again.
    EXPECT_EQ(editor->events, (std::vector<std::string>{"load Soft", "broadcast 70"}));
}

TEST_F(PresetListTest, LoadFailuresAreReportedAndChangeNothing)
{
    makeList();
    savePreset("Soft", 3.0f);
    const std::string folder = presetFolder().string();
    ASSERT_TRUE(AM_Test::writeFile(folder + "/Plug.aupreset", "<plist/>"));
    ASSERT_TRUE(AM_Test::writeFile(folder + "/Short.fxp", "CcnK"));
    ASSERT_TRUE(AM_Test::writeFile(folder + "/notes.txt", "text"));

    struct Case {
        std::string path;
        bool engineRefuses;
        std::string message;
    };
    // Each case fails at a different point: the file is missing, its format is recognised but not
    // loadable, it is shorter than the 60-byte header, its extension is not one of this list's, or
    // the instrument refuses a good patch.
    const std::vector<Case> cases = {
        {folder + "/Gone.z2o", false,
         "Files/Folder Changed Error|File at " + folder + "/Gone.z2o could not be found. Will refresh now."},
        {folder + "/Plug.aupreset", false,
         "Load Preset Error|The preset 'Plug' could not be loaded: this preset format can't be loaded here."},
        {folder + "/Short.fxp", false,
         "Load Preset Error|The preset 'Short' could not be loaded: the file holds no patch."},
        {folder + "/notes.txt", false,
         "Load Preset Error|The preset 'notes' could not be loaded: it is not a preset file of this list."},
        {folder + "/Soft.z2o", true,
         "Load Preset Error|The preset 'Soft' could not be loaded: the instrument could not read it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A known name and Gain are set anew for each case, so a partial load shows up as a
        // difference from "Kept" or 8.
        list->setCurrentPreset("", "Kept", nullptr, false);
        instrument->setValue("Gain", 8.0f);
        editor->refuseLoads = c.engineRefuses;
        editor->messageBoxes.clear();
        editor->events.clear();
        EXPECT_FALSE(list->loadPresetFile(c.path));
        EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{c.message});
        EXPECT_EQ(list->currentPresetName, "Kept");
        EXPECT_EQ(instrument->value("Gain"), 8.0f);
        EXPECT_TRUE(editor->eventsStartingWith("message AudioMan").empty());
        EXPECT_TRUE(editor->eventsStartingWith("broadcast 70").empty());
    }
}

// An ".fxp" file carries the patch text behind a 60-byte header.
TEST_F(PresetListTest, FxpFilesLoadTheTextBehindTheirHeader)
{
    makeList();
    instrument->setValue("Gain", 2.5f);
    const std::string patch(instrument->getPatch(false, nullptr).view());
    // The header is 60 filler bytes and the preset still loads, so the header is skipped by length
    // and its content does not matter.
    ASSERT_TRUE(AM_Test::writeFile((presetFolder() / "Wrapped.fxp").string(), std::string(60, 'H') + patch));
    instrument->setValue("Gain", 9.0f);
    // Given several paths, the list passes over the unusable one. Here "notes.txt" does not even
    // exist, and no single path has to be right for the call to succeed.
    ASSERT_TRUE(list->loadPresetFile({(presetFolder() / "notes.txt").string(), (presetFolder() / "Wrapped.fxp").string()}));
    EXPECT_EQ(instrument->value("Gain"), 2.5f);
    EXPECT_EQ(list->currentPresetName, "Wrapped");
}

// Names b, Alpha and gamma are listed Alpha, b, gamma; stepping wraps at both ends.
TEST_F(PresetListTest, NextAndPreviousStepThroughTheListing)
{
    makeList();
    savePreset("b", 2.0f);
    savePreset("Alpha", 1.0f);
    savePreset("gamma", 3.0f);
    ASSERT_EQ(displayedNames(*list), (std::vector<std::string>{"Alpha", "b", "gamma"}));
    // With no current preset, stepping forward has to begin at the first item.
    list->setCurrentPreset("", "...", nullptr, false);

    // From no preset the steps go to 0, then 1, back to 0, back again past the start to 2, and
    // forward past the end to 0. Gain tells which file was really loaded.
    const struct {
        int direction;
        std::int32_t index;
        float gain;
    } steps[] = {{1, 0, 1.0f}, {1, 1, 2.0f}, {-1, 0, 1.0f}, {-1, 2, 3.0f}, {1, 0, 1.0f}};
    for (const auto& step : steps) {
        const std::int32_t index = step.direction > 0 ? list->loadNextPreset() : list->loadPreviousPreset();
        EXPECT_EQ(index, step.index);
        EXPECT_EQ(instrument->value("Gain"), step.gain);
        EXPECT_EQ(list->findCurrentPresetIndex().second, step.index);
    }
}

// With a database the list is ready only in state 6 and lists nothing while
// the database is not usable.
TEST_F(PresetListTest, DatabaseStateGatesListingAndStepping)
{
    // A list without a database puts the preset on disk first. The second list then has something
    // to show, so its empty listing comes from the database state alone.
    makeList();
    savePreset("Alpha", 1.0f);
    auto database = std::make_shared<AM_Presets::Database>(":memory:");
    makeList(kPresetListAllFormats, "Presets", "Presets", 0, database);
    EXPECT_TRUE(list->displayedItems.empty());
    // A database that was never started blocks stepping and loading quietly: -1 or false is
    // returned, and no message box appears.
    EXPECT_EQ(list->loadNextPreset(), -1);
    EXPECT_FALSE(list->loadPresetFile((presetFolder() / "Alpha.z2o").string()));
    EXPECT_TRUE(editor->messageBoxes.empty());

    // State 3 is the middle ground: the database is usable enough to list the folder but not
    // ready, so stepping still returns -1.
    implOf(*database).state.store(3);
    // The state was written straight into the implementation, so the test requests the new listing
    // itself.
    list->refreshCurrentFolder(false);
    EXPECT_EQ(displayedNames(*list), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(list->loadNextPreset(), -1);

    implOf(*database).state.store(6);
    // No refresh is needed this time, since the items listed in state 3 are still there. Alpha is
    // the only one and has index 0.
    EXPECT_EQ(list->loadNextPreset(), 0);
    // Destroys the list while the local database pointer still exists, not later in TearDown.
    list.reset();
}

// A ready database learns of saved presets at once and gives the current
// preset its id, whether the list made it current or the host did.
TEST_F(PresetListTest, SavedPresetsJoinAReadyDatabase)
{
    makeList(); // makes the preset folder
    AM_PresetTest::Library library;
    library.searchPaths = {{"Local", presetFolder()}};
    std::shared_ptr<AM_Presets::Database> database = library.open(":memory:");
    AM_PresetTest::Library::scanAndWait(*database, library);
    // Sets the ready state explicitly after the scan, before the list that depends on it is built.
    implOf(*database).state.store(6);
    makeList(kPresetListAllFormats, "Presets", "Presets", 0, database);

    savePreset("Alpha", 1.0f);
    const fs::path alpha = presetFolder() / "Alpha.z2o";
    const std::optional<std::int64_t> id = implOf(*database).getPresetIDForPath(alpha);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(list->currentPresetId, id);

    // Overwriting keeps the path, so the database has to update the existing row. The unchanged id
    // below would reveal a second one.
    editor->fileExistsAnswer = kFileExistsOverwrite;
    savePreset("Alpha", 2.0f);
    EXPECT_EQ(implOf(*database).getPresetIDForPath(alpha), id);
    EXPECT_EQ(list->currentPresetId, id);

    // Clearing the current preset must clear its id too; otherwise the next check would pass on
    // the old value.
    list->setCurrentPreset("", "...", nullptr, false);
    EXPECT_FALSE(list->currentPresetId.has_value());
    list->setCurrentPreset(alpha.string(), "Alpha", nullptr, false);
    EXPECT_EQ(list->currentPresetId, id);

    // Outside every search path, or while the database is not ready: no id, no row.
    implOf(*database).state.store(3);
    savePreset("Beta", 3.0f);
    EXPECT_FALSE(list->currentPresetId.has_value());
    EXPECT_FALSE(implOf(*database).getPresetIDForPath(presetFolder() / "Beta.z2o").has_value());
    list.reset();
}

TEST_F(PresetListTest, ListingFollowsTheListKind)
{
    const fs::path folder = AM_Test::makeTempDir("kinds");
    // The set has one file for each rule: "c.txt" is no preset, "d.Z2O" shows that the extension's
    // case counts, and "._e.z2o" is a hidden companion file. The folder and the symbolic link
    // below share the preset extension, but only the link is listed.
    for (const char* name : {"a.z2o", "b.fxp", "c.txt", "d.Z2O", "._e.z2o", "f.tun", "g.nksf"})
        ASSERT_TRUE(AM_Test::writeFile((folder / name).string(), "x"));
    fs::create_directory(folder / "sub.z2o");
    fs::create_symlink(folder / "a.z2o", folder / "link.z2o");

    // Where a list mixes formats, the displayed name adds a suffix such as "(VST)" or "(NKS)",
    // while plain presets show their bare name.
    const struct {
        std::int32_t kind;
        std::vector<std::string> names;
    } cases[] = {
        {kPresetListAllFormats, {"a", "b (VST)", "g (NKS)", "link"}},
        {kPresetListAllFormatsAlt, {"a", "b (VST)", "g (NKS)", "link"}},
        {kPresetListModulePresets, {"a", "link"}},
        {kPresetListNone, {}},
        {kPresetListTuningFiles, {"f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        makeList(c.kind, c.kind == kPresetListTuningFiles ? "Tuning" : "Presets");
        editor->events.clear();
        list->setCurrentDirectory(folder);
        EXPECT_EQ(displayedNames(*list), c.names);
        // Changing the folder announces the listing exactly once, even for the kind that lists
        // nothing.
        EXPECT_EQ(editor->events, std::vector<std::string>{"broadcast 71"});
    }
}

TEST_F(PresetListTest, TuningFilesAreHandedToTheTuningParameter)
{
    makeList(kPresetListTuningFiles, "Tuning", "Tuning");
    // This is the folder a tuning list starts in, so a refresh finds the file without
    // setCurrentDirectory().
    const fs::path file = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/Tunefiles/Just.tun";
    ASSERT_TRUE(AM_Test::writeFile(file.string(), "! Just.tun\n"));
    list->setTuningParameter(instrument->getParameterIndex("PCore", "MetaB"));
    list->refreshCurrentFolder(false);
    ASSERT_EQ(displayedNames(*list), std::vector<std::string>{"Just"});
    ASSERT_TRUE(list->loadPresetItem(list->displayedItems[0]));
    ASSERT_EQ(editor->requests.size(), 1u);
    // A tuning file travels through the same load request as a preset, but flagged, with the
    // target parameter's index and with no patch text.
    EXPECT_TRUE(editor->requests[0].tuning);
    EXPECT_EQ(editor->requests[0].tuningParameter, instrument->getParameterIndex("PCore", "MetaB"));
    EXPECT_EQ(editor->requests[0].name, "Just");
    EXPECT_TRUE(editor->requests[0].patch.empty());
    EXPECT_EQ(list->currentPresetName, "Just");
    // A list of tuning files can't save presets, whatever the name.
    EXPECT_FALSE(list->savePatch("Mine", false));
}

// ---------------------------------------------------------------------------
// Pending preset and timer

TEST_F(PresetListTest, PendingPresetIsTakenUpOnTheNextTick)
{
    makeList();
    // The list registers for timer ticks in its constructor and leaves in its destructor, as the
    // last check of this test confirms. Without the second step the editor would tick a destroyed
    // list.
    ASSERT_EQ(editor->timerClients, std::vector<AM_TimerClient*>{list.get()});
    savePreset("Bass", 5.0f);
    list->setCurrentPreset("", "...", nullptr, false);
    // Differs from the 5 in the file, so a tick that loaded the preset would be noticed.
    instrument->setValue("Gain", 6.0f);
    editor->events.clear();

    // Only stores the request: the current name stays "..." until the tick. The name is given
    // relative to the list's folder and without its extension.
    list->setPendingPreset("/Bass", ".z2o");
    EXPECT_EQ(list->currentPresetName, "...");
    EXPECT_TRUE(list->onTimerTick());
    EXPECT_EQ(list->currentPresetName, "Bass");
    EXPECT_EQ(list->currentPresetPath, (presetFolder() / "Bass.z2o").string());
    EXPECT_EQ(list->findCurrentPresetIndex().second, 0);
    // The host restored the state already: the file is not read again.
    EXPECT_EQ(instrument->value("Gain"), 6.0f);
    EXPECT_EQ(editor->events, std::vector<std::string>{"broadcast 70"});

    editor->events.clear();
    // The pending preset is used up by the first tick. A second one changes nothing and broadcasts
    // nothing, yet still returns true.
    EXPECT_TRUE(list->onTimerTick());
    EXPECT_TRUE(editor->events.empty());

    // "..." means no preset, so taking it up also clears the path and does not build one from the
    // name.
    list->setPendingPreset("...", ".z2o");
    list->onTimerTick();
    EXPECT_EQ(list->currentPresetName, "...");
    EXPECT_EQ(list->currentPresetPath, "");

    list.reset();
    EXPECT_TRUE(editor->timerClients.empty());
}

// The host hands presets over from its own thread while the editor ticks.
TEST_F(PresetListTest, PendingPresetFromAnotherThread)
{
    makeList();
    // Either thread may run ahead, so the ticks below can meet any of the names or none. Nothing
    // is asserted until the outcome is fixed.
    std::thread host([this] {
        for (int i = 0; i < 200; ++i)
            list->setPendingPreset("/Preset " + std::to_string(i), ".z2o");
    });
    for (int i = 0; i < 200; ++i)
        list->onTimerTick();
    // After the join the last name has been handed over, and one more tick takes it up if no
    // earlier one did. No such file exists, which shows that the name is accepted without it.
    host.join();
    list->onTimerTick();
    EXPECT_EQ(list->currentPresetName, "Preset 199");
}

// ---------------------------------------------------------------------------
// Restore snapshot

TEST_F(PresetListTest, RestoreBringsBackTheStateBeforeAuditioning)
{
    makeList();
    savePreset("A", 1.0f);
    savePreset("B", 2.0f);
    // Without a snapshot there is nothing to go back to, so restoring reports false.
    EXPECT_FALSE(list->restoreCurrentPreset());

    ASSERT_TRUE(list->loadPresetFile((presetFolder() / "A.z2o").string()));
    instrument->setValue("Gain", 8.0f); // an edit that was never saved
    // The snapshot holds the instrument's live state and not just a path. Restoring must give Gain
    // 8, while reading A's file again would give 1.
    list->takeRestoreSnapshot();
    ASSERT_EQ(list->restoreSnapshot->name, "A");
    ASSERT_TRUE(list->loadPresetFile((presetFolder() / "B.z2o").string()));
    EXPECT_EQ(instrument->value("Gain"), 2.0f);

    editor->events.clear();
    ASSERT_TRUE(list->restoreCurrentPreset());
    EXPECT_EQ(instrument->value("Gain"), 8.0f);
    EXPECT_EQ(list->currentPresetName, "A");
    EXPECT_EQ(list->currentPresetPath, (presetFolder() / "A.z2o").string());
    ASSERT_FALSE(editor->requests.empty());
    // The flag tells the editor's load that this is a return to an earlier state; the earlier test
    // of an ordinary load expects it to be false.
    EXPECT_TRUE(editor->requests.back().restore);
    EXPECT_EQ(editor->requests.back().fileName, "A.z2o");
    EXPECT_EQ(editor->events, (std::vector<std::string>{"load A", "broadcast 70", "broadcast 116 Presets"}));
}

// ---------------------------------------------------------------------------
// Selection

TEST_F(PresetListTest, SelectionKeepsPathsInOrder)
{
    makeList();
    savePreset("A", 1.0f);
    savePreset("B", 2.0f);
    savePreset("C", 3.0f);
    // These are references into the listing, so no save or refresh may come between here and their
    // last use.
    const PresetListItem& a = list->displayedItems[0];
    const PresetListItem& c = list->displayedItems[2];
    editor->events.clear();

    list->rememberPresetPath(c);
    list->rememberPresetPath(a);
    // Remembering a path twice keeps one entry at its first position but still broadcasts, hence
    // two paths and three events.
    list->rememberPresetPath(c);
    EXPECT_EQ(list->selectedPaths.size(), 2u);
    EXPECT_EQ(editor->eventsStartingWith("broadcast 126").size(), 3u);
    // A path whose file is not listed may stay in the selection, but getSelectedItems() leaves it
    // out. The result is C and then A, in the order of selecting and not of listing.
    list->selectedPaths.push_back((presetFolder() / "Gone.z2o").string());
    const auto selected = list->getSelectedItems();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]->entry->name, "C");
    EXPECT_EQ(selected[1]->entry->name, "A");

    list->removeFromSelection(c);
    EXPECT_EQ(list->getSelectedItems().size(), 1u);
    list->selectAllDisplayed();
    // A and the unlisted path were left at this point. Three entries mean that selecting all
    // replaced the old selection, since adding to it would have kept the unlisted path as a
    // fourth.
    EXPECT_EQ(list->selectedPaths.size(), 3u);
    EXPECT_EQ(list->findItemByPath((presetFolder() / "B.z2o").string()), &list->displayedItems[1]);
    // An item that is not listed is reported with the index -1, so callers must check the flag
    // before indexing.
    EXPECT_EQ(list->locateItemByPath((presetFolder() / "Gone.z2o").string()), std::make_pair(false, -1));
    list->clearSelection();
    EXPECT_TRUE(list->getSelectedItems().empty());
}

// ---------------------------------------------------------------------------
// "PCore" texts, settings and view preferences

TEST_F(PresetListTest, CoreTextsReachTheirParameters)
{
    makeList();
    // Each parameter receives a text of its own, so an enumerator wired to the wrong parameter
    // can't pass by accident.
    const struct {
        AM_PresetCoreText which;
        const char* name;
    } cases[] = {
        {AM_PresetCoreText::PFile, "PFile"},     {AM_PresetCoreText::PFold, "PFold"},
        {AM_PresetCoreText::DFold, "DFold"},     {AM_PresetCoreText::MetaA, "MetaA"},
        {AM_PresetCoreText::MetaB, "MetaB"},     {AM_PresetCoreText::MetaCat, "MetaCat"},
        {AM_PresetCoreText::MetaF, "MetaF"},     {AM_PresetCoreText::MetaCha, "MetaCha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("text of ") + c.name;
        EXPECT_TRUE(list->writeCoreText(c.which, text));
        EXPECT_EQ(instrument->coreText(c.name), text);
    }

    editor->events.clear();
    list->setDisplayRootPath("/Local/User");
    EXPECT_EQ(instrument->coreText("DFold"), "/Local/User");
    EXPECT_EQ(list->getDisplayRootPath(), "/Local/User");
    EXPECT_EQ(editor->events, std::vector<std::string>{"broadcast 72"});
    // The root folder is read back as an empty path, so callers don't have to treat "/" specially.
    list->setDisplayRootPath("/");
    EXPECT_EQ(list->getDisplayRootPath(), "");
}

TEST_F(PresetListTest, AuthorParameterComesFromTheMetaBlock)
{
    makeList();
    const std::string path = (presetFolder() / "Meta.z2o").string();
    ASSERT_TRUE(AM_Test::writeFile(path, "/*@Meta\n\nAuthor:\n'Ann'\n\n*/\n\n" +
                                             std::string(instrument->getPatch(false, nullptr).view())));
    // This only makes the file current and does not load it, so the author has to be read from the
    // file's meta block.
    list->setCurrentPreset(path, "Meta", nullptr, false);
    EXPECT_TRUE(list->updateAuthorParameter());
    EXPECT_EQ(instrument->coreText("MetaA"), "Ann");
}

TEST_F(PresetListTest, SettingsFollowThePreferences)
{
    // The preferences must be in place before makeList(), because the list takes up its settings
    // when it is built.
    editor->preferences["PresetBrowser:ShowJunk"] = "YES";
    editor->preferences["PresetBrowser:Show Folder Icons"] = "maybe";
    makeList();
    EXPECT_TRUE(list->settings.showJunk.value);
    // The stored "maybe" is neither YES nor NO, and the setting still comes out true.
    // Show-empty-folders has no stored value and comes out false.
    EXPECT_TRUE(list->settings.showFolderIcons.value);
    EXPECT_FALSE(list->settings.showEmptyFolders.value);

    std::vector<bool> told;
    list->settings.showJunk.listener = [&told](bool value) { told.push_back(value); };
    // A change made through setSetting() reaches three places: the value, the stored preference as
    // YES or NO, and the listener.
    list->setSetting(list->settings.showJunk, false);
    EXPECT_EQ(editor->preferences["PresetBrowser:ShowJunk"], "NO");
    EXPECT_EQ(told, std::vector<bool>{false});

    editor->events.clear();
    const bool before = list->settings.showTagsInPresetInfo.value;
    list->toggleViewPreference();
    EXPECT_EQ(list->settings.showTagsInPresetInfo.value, !before);
    // The preference key differs from the field's name. Renaming either one must leave the key
    // alone, or users lose their stored choice.
    EXPECT_EQ(editor->preferences["PresetBrowser:ShowTagInspector"], before ? "NO" : "YES");
    EXPECT_EQ(editor->events, std::vector<std::string>{"broadcast 118 Presets"});

    std::vector<bool> emptyFolders;
    // Writing the field directly goes round both the preference and the listener, which puts the
    // two out of step on purpose. Reading the preferences again must bring back false and tell the
    // listener.
    list->settings.showEmptyFolders.value = true;
    list->settings.showEmptyFolders.listener = [&emptyFolders](bool value) { emptyFolders.push_back(value); };
    editor->events.clear();
    list->setViewPreferenceValues();
    EXPECT_FALSE(list->settings.showEmptyFolders.value);
    EXPECT_EQ(emptyFolders, std::vector<bool>{false});
    EXPECT_EQ(editor->events, (std::vector<std::string>{"broadcast 71", "broadcast 72"}));
}

// With a usable database of fewer than two tag groups the tag view is forced
// on; with more it toggles. The database is started as the product starts it
// (the schema, then the tags): a database forced to "ready" without a start
// has no tables, and its Author and Bank folders failed to read.
TEST_F(PresetListTest, TagViewIsForcedOnWithFewTagGroups)
{
    makeList(); // makes the preset folder
    // Author and bank are what the database needs to build the "/Author/Ann" and "/Bank/Core"
    // folders looked up below.
    AM_PresetMeta meta;
    meta.author = "Ann";
    meta.bank = "Core";
    ASSERT_TRUE(AM_Test::writeFile((presetFolder() / "Kick.z2o").string(),
                                   AM_MetaBlockWriter::buildMetaBlock(meta) + "#AM=Drumkrake\nparam=1\n"));
    for (const bool oneGroup : {true, false}) {
        SCOPED_TRACE(oneGroup ? "one tag group" : "the fixture's groups");
        AM_PresetTest::Library library;
        if (oneGroup) {
            // One described group, with the mapping emptied so that it adds none, brings the count
            // below two. Both files must be written before the library is opened and scanned.
            ASSERT_TRUE(AM_Test::writeFile(library.tagDescription.string(), "Favourites: 3\n"));
            ASSERT_TRUE(AM_Test::writeFile(library.nksMapping.string(), ""));
        }
        library.searchPaths = {{"/Local", presetFolder()}};
        std::shared_ptr<AM_Presets::Database> database = library.open(":memory:");
        // Capturing begins before the scan, so failed reads during the scan and during the later
        // building of folders are both counted.
        AM_FolderTest::LogCapture log;
        AM_PresetTest::Library::scanAndWait(*database, library);
        // The regular start has to reach state 6 by itself; unlike in the tests above, nothing is
        // stored into it here.
        ASSERT_EQ(implOf(*database).state.load(), 6);
        // Guards the set-up: if the fixture's tag files changed, the expectation below would
        // otherwise test the wrong branch.
        ASSERT_EQ(implOf(*database).tags.groups.size() < 2, oneGroup);
        makeList(kPresetListAllFormats, "Presets", "Presets", 0, database);

        // Starting from true separates the two behaviours: an ordinary toggle gives false, while
        // the forced view stays true.
        list->settings.showTagsInPresetInfo.value = true;
        list->toggleViewPreference();
        EXPECT_EQ(list->settings.showTagsInPresetInfo.value, oneGroup);
        for (const char* folder : {"/Author/Ann", "/Bank/Core"})
            EXPECT_NE(list->rootFolder->findByPath(folder, false), nullptr) << folder;
        EXPECT_EQ(log.count("were not read"), 0) << log.text();
        // The list must be gone before this round's database and library go out of scope.
        list.reset();
    }
}
