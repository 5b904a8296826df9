/*
 * Runs the sound set installer on its worker thread against a temporary home folder and checks
 * what ends up on disk, in the receipt, in the log and in the progress texts. The fixture builds a
 * set as a folder or ZIP, starts the job and ticks the main-thread side until it finishes,
 * answering questions from a script. Results of a run are left in the fixture and in the returned
 * context, and the next run replaces the fixture's part. Conflicts are made by editing an
 * installed file and moving its time past the receipt's. Later tests inject file system errors and
 * feed in sets that try to reach outside the product's folders.
 */
#include "archive/AM_FileArchiveInstall.h"

#include "AM_ArchiveJobHelpers.h"
#include "platform/AM_ConfinedFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <ctime>
#include <sys/stat.h>

namespace fs = boost::filesystem;
using namespace AM_ArchiveJobTest;
using AM_FileArchive::InstallThreadContext;
using AM_FileArchive::MainThreadSide;
using AM_FileArchive::OverwriteMode;

namespace {

// What the logger writes while it lives.
class LogText {
public:
    // The buffer is shared by all instances, so one object may live at a time: a second would
    // clear the first one's text and, when destroyed, switch off its observer.
    LogText()
    {
        written().clear();
        AM_LoggerTesting::setWriteObserver(&collect);
    }
    ~LogText() { AM_LoggerTesting::setWriteObserver(nullptr); }
    // A copy's destructor would remove the observer while the original still needs it.
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;
    std::string text() const { return written(); }

private:
    // Static, because the observer is a plain function pointer and has no object to write to.
    static std::string& written()
    {
        static std::string text;
        return text;
    }
    static void collect(const char* data, std::size_t length) { written().append(data, length); }
};

// Declared here because tests above its definition use it too.
void writeRawZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries);

// 4 March 2024, 09:05:07 local time.
std::int64_t fixedClock()
{
    // Years count from 1900 and months from 0, so 2 is March. The negative daylight saving flag
    // lets mktime decide for the local zone, so the clock reads 9:05:07 wherever the test runs.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The content of a set named "Deep Kits" as the tests build it.
std::map<std::string, std::string> deepKits(int revision = 1)
{
    // One entry for each way the installer can treat content. For the sub-product "Drumkrake" two
    // presets count as new, a.z2o and empty.z2o; the hidden one, the one under "Other" and the
    // resource fork do not. The name ending in a slash makes an empty folder.
    return {
        {"config.json", manifest("Deep Kits", revision)},
        {"Presets/Drumkrake/Bank/a.z2o", "kick preset"},
        {"Presets/Drumkrake/Bank/empty.z2o", ""},
        {"Presets/Drumkrake/Bank/info.xml", "<x/>"},
        {"Presets/Drumkrake/Bank/.hidden.z2o", "hidden"},
        {"Presets/Other/Bank/b.z2o", "other sub-product"},
        {"Presets/Drumkrake/Empty Folder/", ""},
        {"Documentation/Read Me.txt", "read me"},
        {"Modules/Foo/foo.bin", "module"},
        {"Tunefiles/just.tun", "tuning"},
        {"NKS Presets/Drumkrake/Bank/a.nksf", "nks"},
        {"__MACOSX/Presets/Drumkrake/Bank/._a.z2o", "fork"},
        {"Info.plist", "plist"},
    };
}

// Each test gets its own home and set folder. Nothing is installed until run is called, so a test
// can prepare files or faults first.
class Install : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = AM_Test::tempHome();
        product = home / ".tarvo/Drumkrake";
        presets = product / "UserPresets/Drumkrake";
        sets = AM_Test::makeTempDir("sets");
    }
    void TearDown() override
    {
        // Both hooks are global to the process. They are reset here because a failed ASSERT leaves
        // a test early, and a hook left behind would change the tests that follow.
        AM_FileArchiveTesting::setInstallClock(nullptr);
        AM_ConfinedFolderTesting::setFaultHook(nullptr);
    }

    // The three names match those that `manifest` writes, so sets made with it belong to this
    // product.
    std::shared_ptr<InstallThreadContext> newContext(OverwriteMode mode = OverwriteMode::Replace)
    {
        auto context = std::make_shared<InstallThreadContext>();
        context->overwriteMode = AM_FileArchive::modeValue(mode);
        context->manufacturer = "tarvo";
        context->mainProduct = "Drumkrake";
        context->subProduct = "Drumkrake";
        return context;
    }

    // Makes the set folder `name` and, when `zipped`, its ZIP; answers the path to install.
    fs::path makeSet(const std::string& name, const std::map<std::string, std::string>& files, bool zipped)
    {
        const fs::path folder = sets / name;
        // Clears what an earlier call left under this name. Otherwise files dropped from a newer
        // revision would still be in the folder and get zipped again.
        fs::remove_all(folder);
        writeTree(folder, files);
        if (!zipped)
            return folder;
        const fs::path zip = sets / (name + ".zip");
        fs::remove(zip);
        zipFolder(folder, zip);
        return zip;
    }

    // Installs `paths` on the worker thread and plays the main thread.
    std::shared_ptr<InstallThreadContext> run(const std::vector<fs::path>& paths,
                                              OverwriteMode mode = OverwriteMode::Replace,
                                              std::vector<std::string> answers = {})
    {
        // A fresh context for each run keeps errors, titles and preset lists of one installation
        // apart from the next.
        auto context = newContext(mode);
        progress = std::make_shared<RecordingProgress>();
        // Drops the questions recorded by the run before, so `main.asked` counts from zero.
        main = ScriptedMain{std::move(answers), {}};
        // The callback has to be in place before the job starts, as the pump may need it on any
        // tick.
        main.attach(*context);
        installedCalls = 0;
        // Counts the completion calls. An aborted or refused job is expected to make none, while a
        // set with nothing to install still makes one.
        AM_FileArchive::install(paths, AM_FileArchive::Verbose::Off, progress, context,
                                [this](InstallThreadContext*, AM_FileArchive::Progress*) { ++installedCalls; });
        // The worker's questions are served by ticking this object, so a run that asks something
        // cannot end without the pump below.
        MainThreadSide side(context);
        EXPECT_TRUE(main.pumpUntilFinished(side)) << "the worker never finished";
        EXPECT_EQ(context->state.load(), 3);
        EXPECT_TRUE(progress->isFinished());
        // The context outlives the run, so the caller can look at its error count and preset
        // lists; the worker has reported its end by now.
        return context;
    }

    fs::path home;
    fs::path product;
    fs::path presets;
    fs::path sets;
    // Belongs to the latest run; a text needed later has to be copied out before the next one.
    std::shared_ptr<RecordingProgress> progress;
    ScriptedMain main;
    int installedCalls = 0;
};

TEST_F(Install, PlacesContentByFolderAndSubProduct)
{
    for (const bool zipped : {false, true}) {
        SCOPED_TRACE(zipped ? "zip" : "folder");
        // The second pass would otherwise find the first one's files and receipt and report the
        // set as already installed.
        fs::remove_all(product);
        auto context = run({makeSet("Deep Kits", deepKits(), zipped)});
        EXPECT_EQ(progress->last(), "soundsets installed");
        EXPECT_EQ(installedCalls, 1);
        EXPECT_EQ(AM_Test::readFile((presets / "Bank/a.z2o").string()), "kick preset");
        EXPECT_TRUE(fs::is_regular_file(presets / "Bank/empty.z2o")); // an empty file stays a file
        EXPECT_EQ(fs::file_size(presets / "Bank/empty.z2o"), 0u);
        EXPECT_TRUE(fs::is_directory(presets / "Empty Folder"));
        // The content of "Documentation" lands directly in the product folder, without a folder of
        // that name.
        EXPECT_EQ(AM_Test::readFile((product / "Read Me.txt").string()), "read me");
        EXPECT_EQ(AM_Test::readFile((product / "Modules/Foo/foo.bin").string()), "module");
        EXPECT_EQ(AM_Test::readFile((product / "Tunefiles/just.tun").string()), "tuning");
        EXPECT_EQ(context->installedModules, (std::unordered_set<std::string>{"Foo"}));
        EXPECT_EQ(context->titles, (std::vector<std::string>{"Deep Kits"}));
        // The two are a.z2o and empty.z2o: a file of zero bytes counts as a preset like any other.
        EXPECT_EQ(context->newPresets.size(), 2u);
        EXPECT_EQ(context->errorCount, 0) << context->firstError;
        // Ignored: other sub-products, ".xml", ".plist", hidden, NKS and resource-fork entries.
        for (const char* absent : {"UserPresets/Other", "UserPresets/Drumkrake/Bank/info.xml", "Info.plist",
                                   "UserPresets/Drumkrake/Bank/.hidden.z2o", "NKS Presets", "__MACOSX"})
            EXPECT_FALSE(fs::exists(product / absent)) << absent;
        EXPECT_EQ(progress->percents().back(), 100.0f);
        EXPECT_FALSE(context->conflictsFound);
    }
}

TEST_F(Install, ReinstallReadsNothingAndRewritesTheReceipt)
{
    const fs::path set = makeSet("Deep Kits", deepKits(), true);
    run({set});
    const fs::path receipt = product / "Receipts/Deep Kits.json";
    const nlohmann::json first = nlohmann::json::parse(AM_Test::readFile(receipt.string()));

    // The counter runs on across installations, so the difference is what matters: an unchanged
    // set must be recognised without opening the installed files.
    const std::int64_t readsBefore = AM_FileArchiveTesting::installedFileReads();
    auto context = run({set});
    EXPECT_EQ(progress->last(), "soundset already installed");
    EXPECT_EQ(AM_FileArchiveTesting::installedFileReads(), readsBefore);
    EXPECT_TRUE(context->newPresets.empty());
    EXPECT_TRUE(context->replacedPresets.empty());
    EXPECT_FALSE(fs::exists(product / "Backups"));

    // Byte for byte: sorted keys, an indent of four blanks, no final line feed.
    const std::string text = AM_Test::readFile(receipt.string());
    // The two times cannot be known in advance, so they are read from the receipt and put into the
    // expected text, which then checks order, blanks and the remaining values. The minimum version
    // "1.0" is stored as a number, 1 << 16 = 65536.
    const nlohmann::json second = nlohmann::json::parse(text);
    // Equal times are fine, because both runs can start within the same second.
    EXPECT_GE(second["LastInstallDateStarted"].get<std::int64_t>(), first["LastInstallDateStarted"].get<std::int64_t>());
    const std::string expected =
        "{\n    \"LastInstallDateFinished\": " + std::to_string(second["LastInstallDateFinished"].get<std::int64_t>()) +
        ",\n    \"LastInstallDateStarted\": " + std::to_string(second["LastInstallDateStarted"].get<std::int64_t>()) +
        ",\n    \"main_product\": \"Drumkrake\",\n    \"manufacturer\": \"tarvo\",\n"
        "    \"min_product_version\": 65536,\n    \"revision\": 1,\n    \"sub_product\": \"Drumkrake\",\n"
        "    \"title\": \"Deep Kits\"\n}";
    EXPECT_EQ(text, expected);

    // A third run still knows every file as its own.
    run({set});
    EXPECT_EQ(progress->last(), "soundset already installed");
    EXPECT_EQ(AM_FileArchiveTesting::installedFileReads(), readsBefore);
}

TEST_F(Install, EditedPresetIsBackedUpOnceEachRun)
{
    const fs::path set = makeSet("Deep Kits", deepKits(), false);
    run({set});
    const fs::path edited = presets / "Bank/a.z2o";
    // Plays a user who changes the preset after the installation. A new text alone would not do:
    // written within the receipt's time window, the file could pass for the installer's own.
    const auto edit = [&](const std::string& text) {
        ASSERT_TRUE(AM_Test::writeFile(edited.string(), text));
        fs::last_write_time(edited, std::time(nullptr) + 3600); // after the receipt's window
    };

    // With the clock standing still both runs below get the same time stamp, which forces the
    // clash of backup folder names.
    AM_FileArchiveTesting::setInstallClock(fixedClock);
    edit("my edit");
    auto context = run({set});
    const fs::path backup = product / "Backups/Y2024M3D4h9m5s7-install-Deep Kits";
    EXPECT_EQ(AM_Test::readFile((backup / "Presets/Drumkrake/Bank/a.z2o").string()), "my edit");
    EXPECT_EQ(AM_Test::readFile(edited.string()), "kick preset");
    // A preset that was there before counts as replaced, even though its old content went to the
    // backup.
    EXPECT_EQ(context->replacedPresets, (std::vector<fs::path>{edited}));
    EXPECT_TRUE(context->conflictsFound);
    EXPECT_EQ(progress->last(), "soundsets installed");

    // Within the same second: a name of its own.
    edit("second edit");
    // The stamp and title are the same as before, so the folder gets " 2" added instead of mixing
    // two backups.
    run({set});
    EXPECT_EQ(AM_Test::readFile((product / "Backups/Y2024M3D4h9m5s7-install-Deep Kits 2/Presets/Drumkrake/Bank/a.z2o")
                                    .string()),
              "second edit");
    // The first backup must still hold its own text; reusing the folder would have lost one of the
    // two edits.
    EXPECT_EQ(AM_Test::readFile((backup / "Presets/Drumkrake/Bank/a.z2o").string()), "my edit");
}

TEST_F(Install, AnswersDecideConflictsAndStopChangesNothing)
{
    const fs::path set = makeSet("Deep Kits", deepKits(), true);
    run({set});
    const fs::path edited = presets / "Bank/a.z2o";
    ASSERT_TRUE(AM_Test::writeFile(edited.string(), "my edit"));
    fs::last_write_time(edited, std::time(nullptr) + 3600);
    // Gives the "Skip" case something to install, so that skipping the conflict can be told from
    // stopping the job.
    fs::remove(product / "Read Me.txt");

    struct Case {
        const char* answer;
        bool changes;
    };
    // The order matters: "Stop" and the closed dialog leave the disk as it was, so the conflict is
    // still there for "Skip", which does change files and therefore comes last.
    for (const Case& c : {Case{"Stop", false}, Case{"", false}, Case{"Skip", true}}) {
        SCOPED_TRACE(c.answer);
        // Taken over the whole home folder, so a stray receipt, backup or temporary file would
        // show up as well.
        const auto before = snapshot(home);
        auto context = run({set}, OverwriteMode::Ask, {c.answer});
        // One question stands for the whole job; the script holds a single answer, and a second
        // question would get an empty one, which aborts.
        ASSERT_EQ(main.asked.size(), 1u);
        EXPECT_EQ(main.asked[0].title, "Items already exist in the location. Do you want to replace them?");
        EXPECT_EQ(main.asked[0].buttons, (std::vector<std::string>{"Replace", "Skip", "Stop"}));
        EXPECT_EQ(AM_Test::readFile(edited.string()), "my edit");
        if (!c.changes) {
            EXPECT_EQ(progress->last(), "soundset installation aborted");
            EXPECT_EQ(snapshot(home), before);
            EXPECT_EQ(installedCalls, 0);
        } else {
            EXPECT_EQ(progress->last(), "soundsets installed");
            EXPECT_TRUE(fs::exists(product / "Read Me.txt"));
            // The edited file was kept in place, so there was nothing to back up.
            EXPECT_FALSE(fs::exists(product / "Backups"));
        }
    }
}

TEST_F(Install, OneUnreadableArchiveInstallsNoneAndSaysWhy)
{
    // Two good sets go around the bad one in the runs below, one before and one after it, to show
    // that neither is installed.
    const fs::path first = makeSet("First", {{"config.json", manifest("First")}, {"Presets/Drumkrake/B/a.z2o", "a"}}, true);
    const fs::path third = makeSet("Third", {{"config.json", manifest("Third")}, {"Presets/Drumkrake/B/c.z2o", "c"}}, false);
    ASSERT_TRUE(AM_Test::writeFile((sets / "bad.zip").string(), "no zip at all"));
    // Opening a FIFO for reading blocks until someone writes to it. The installer has to look at
    // the file type first, or the worker would hang and the pump would give up after a minute.
    ASSERT_EQ(::mkfifo((sets / "fifo.zip").c_str(), 0600), 0);
    // The link itself looks harmless; the type of what it points to decides.
    fs::create_symlink("/dev/null", sets / "device.zip");
    // A link to itself cannot be resolved, and the system's own error text is expected in the
    // message.
    fs::create_symlink(sets / "loop.zip", sets / "loop.zip");
    ASSERT_TRUE(AM_Test::writeFile((sets / "big.zip").string(), ""));
    // The wide type is needed: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    fs::resize_file(sets / "big.zip", std::uintmax_t{2} << 30); // sparse: 2 GiB of zero bytes
    ASSERT_TRUE(AM_Test::writeFile((sets / "notes.txt").string(), "text"));
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"bad.zip", "Not a zip archive"},
        {"fifo.zip", "is a FIFO, not a regular file"},
        {"device.zip", "is a device, not a regular file"},
        {"big.zip", "Not a zip archive"},
        {"loop.zip", "Too many levels of symbolic links"},
        {"missing.zip", "does not exist"},
        {"missing", "does not exist"},
        {"notes.txt", "it is neither a folder nor a .zip, .tarvo-soundset or .tarvo-locale file"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        auto context = run({first, sets / name, third});
        // A search that may match at position 0 alone tests for a prefix; the reason after the
        // colon is checked separately.
        EXPECT_EQ(progress->last().rfind(std::string("could not open soundset '") + name + "': ", 0), 0u)
            << progress->last();
        EXPECT_NE(progress->last().find(reason), std::string::npos) << progress->last();
        // Not even the product folder may exist, so the archives have to be opened before the
        // first write, including the good set listed ahead of the bad one.
        EXPECT_FALSE(fs::exists(product));
        EXPECT_EQ(installedCalls, 0);
    }
}

TEST_F(Install, EntriesWithControlCharactersOrOverlongPathsAreRefusedBeforeAnythingIsWritten)
{
    // 21 levels of 201 bytes plus the 18 in front make 4239 bytes, more than Linux's path limit of
    // 4096. Each single name has 200 bytes, within the limit of 255, so the refusal is due to the
    // total length.
    std::string deep = "Presets/Drumkrake/";
    for (int level = 0; level < 21; ++level)
        deep += std::string(200, 'd') + "/";
    // The opposite case: a short path whose last name has 300 + 4 = 304 bytes, the number that the
    // log line quotes.
    const std::string longName = "Presets/Drumkrake/Bank/" + std::string(300, 'n') + ".z2o";
    const fs::path set = sets / "odd.zip";
    writeRawZip(set, {{"Presets/Drumkrake/Bank/two\nlines.z2o", "x"},
                      {deep + "deep.z2o", "x"},
                      {longName, "x"},
                      {"Presets/Drumkrake/Bank/ok.z2o", "ok"},
                      {"config.json", manifest("Odd")}});
    // libzip reads a stored name with an escape byte as CP 437 (an arrow):
    // a folder set keeps the byte.
    const fs::path folder = makeSet("Escape", {{"config.json", manifest("Escape")},
                                               {"Presets/Drumkrake/Bank/\x1b[31mred.z2o", "x"},
                                               {"Presets/Drumkrake/Bank/ok2.z2o", "ok"}},
                                    false);
    // Created after the sets are built, so it collects what is logged from the run onwards.
    const LogText log;
    auto context = run({set, folder});
    // Three entries of the ZIP (line feed, deep path, long name) and the escape byte in the folder
    // set; one count covers both sets of the job.
    EXPECT_EQ(context->errorCount, 4);
    EXPECT_EQ(progress->last().rfind("soundset installation incomplete: 4 entries failed, the first: ", 0), 0u)
        << progress->last();
    EXPECT_EQ(AM_Test::readFile((presets / "Bank/ok.z2o").string()), "ok");
    // Only the good entry (and its folder) was written.
    std::vector<std::string> written;
    for (fs::recursive_directory_iterator it(presets), end; it != end; ++it)
        written.push_back(it->path().lexically_relative(presets).string());
    // Directory iteration has no fixed order.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Bank", "Bank/ok.z2o", "Bank/ok2.z2o"}));
    // The doubled backslashes expect the control bytes spelled out as text, \x0a and \x1b, so a
    // file name cannot break a log line or colour a terminal. The two overlong names are matched
    // by their ends and a shortened form.
    for (const std::string& line :
         {std::string("entry 'Presets/Drumkrake/Bank/two\\x0alines.z2o' of soundset 'Odd' not installed: its name "
                      "holds a control character"),
          std::string("entry 'Presets/Drumkrake/Bank/\\x1b[31mred.z2o' of soundset 'Escape' not installed: its name "
                      "holds a control character"),
          std::string("deep.z2o' of soundset 'Odd' not installed: its destination path has "),
          std::string(".z2o' of soundset 'Odd' not installed: its name 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' "
                      "has 304 bytes, more than the system's 255")}) {
        EXPECT_NE(log.text().find(line), std::string::npos) << line << "\n" << log.text();
    }
}

TEST_F(Install, NewerRevisionUpdatesOwnFilesAndRepairsBrokenOnes)
{
    auto files = deepKits(1);
    const fs::path set = makeSet("Deep Kits", files, true);
    run({set});
    run({set}); // the window moves; the files stay ours

    // Truncated inside the window (a broken copy): repaired without a question.
    const fs::path kick = presets / "Bank/a.z2o";
    // Keeping the old time makes the shortened file look like the installer's own. Its 4 bytes
    // against the 11 of "kick preset" are what gives the damage away.
    const std::time_t kept = fs::last_write_time(kick);
    ASSERT_TRUE(AM_Test::writeFile(kick.string(), "kick"));
    fs::last_write_time(kick, kept);
    // No answers are scripted, so an unexpected question would be recorded and end the job as
    // aborted.
    auto context = run({set}, OverwriteMode::Ask);
    EXPECT_TRUE(main.asked.empty());
    EXPECT_EQ(AM_Test::readFile(kick.string()), "kick preset");
    EXPECT_EQ(progress->last(), "soundsets installed");

    // A newer revision with new content updates untouched files, still without a question.
    files = deepKits(2);
    files["Presets/Drumkrake/Bank/a.z2o"] = "kick preset, revision 2";
    files["Documentation/Read Me.txt"] = "read me 2";
    // Same name, hence the same path and title: the receipt of revision 1 applies to this set,
    // too.
    const fs::path newer = makeSet("Deep Kits", files, true);
    context = run({newer}, OverwriteMode::Ask);
    EXPECT_TRUE(main.asked.empty());
    EXPECT_EQ(AM_Test::readFile(kick.string()), "kick preset, revision 2");
    EXPECT_EQ(AM_Test::readFile((product / "Read Me.txt").string()), "read me 2");
    // The changed read-me was updated as well, but it is no preset and is not listed.
    EXPECT_EQ(context->replacedPresets, (std::vector<fs::path>{kick}));
    EXPECT_FALSE(fs::exists(product / "Backups"));
    EXPECT_EQ(progress->last(), "soundsets installed");
}

TEST_F(Install, DeleteModeRemovesTheFileItself)
{
    const fs::path set = makeSet("Deep Kits", deepKits(), false);
    run({set});
    const fs::path edited = presets / "Bank/a.z2o";
    ASSERT_TRUE(AM_Test::writeFile(edited.string(), "my edit"));
    fs::last_write_time(edited, std::time(nullptr) + 3600);
    // A neighbour whose name is the preset's plus "_delete" must survive, so the installer may not
    // use such a name as a stepping stone for removing the old file.
    ASSERT_TRUE(AM_Test::writeFile(edited.string() + "_delete", "unrelated file"));
    auto context = run({set}, OverwriteMode::Delete);
    EXPECT_EQ(AM_Test::readFile(edited.string()), "kick preset");
    EXPECT_EQ(AM_Test::readFile(edited.string() + "_delete"), "unrelated file");
    EXPECT_EQ(context->replacedPresets, (std::vector<fs::path>{edited}));
}

// A fault hook answers with an errno value to make the operation fail, or 0 to let it go ahead.
// Here each write fails as if the disk were full.
int failEveryWrite(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == AM_ConfinedFolderTesting::Operation::Write ? ENOSPC : 0;
}

// Fails the rename that refuses to overwrite, with an error about permission. Unlike EINVAL in a
// later test, this is a real failure and not a sign that the system lacks the operation.
int failRenames(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == AM_ConfinedFolderTesting::Operation::RenameNoReplace ? EACCES : 0;
}

TEST_F(Install, FailedCopiesAndMovesAreCountedAndKeepFiles)
{
    const fs::path set = makeSet("Deep Kits", deepKits(), true);
    AM_ConfinedFolderTesting::setFaultHook(failEveryWrite);
    auto context = run({set});
    // Removed before the checks, so that the next run can write again.
    AM_ConfinedFolderTesting::setFaultHook(nullptr);
    EXPECT_GT(context->errorCount, 0);
    EXPECT_EQ(context->firstError, std::strerror(ENOSPC));
    EXPECT_FALSE(fs::exists(presets / "Bank/a.z2o"));
    EXPECT_TRUE(fs::exists(presets / "Bank/empty.z2o")); // no bytes, no write
    // Names starting with ".am-" would be temporary files; a failed copy has to clean up after
    // itself.
    for (fs::recursive_directory_iterator it(product), end; it != end; ++it)
        EXPECT_EQ(it->path().filename().string().rfind(".am-", 0), std::string::npos) << it->path();

    // Installs what the full disk prevented, which gives the second half a preset to edit.
    run({set});
    const fs::path edited = presets / "Bank/a.z2o";
    ASSERT_TRUE(AM_Test::writeFile(edited.string(), "my edit"));
    fs::last_write_time(edited, std::time(nullptr) + 3600);
    // Stays set until TearDown, as nothing after this run has to move files.
    AM_ConfinedFolderTesting::setFaultHook(failRenames); // the move into the backup folder fails
    {
        const LogText log;
        context = run({set});
        // The entry is named with its reason, and the summary does not say "installed".
        EXPECT_NE(log.text().find("ERROR: entry 'Presets/Drumkrake/Bank/a.z2o' of soundset 'Deep Kits' not "
                                  "installed: Could not back up"),
                  std::string::npos)
            << log.text();
    }
    // The backup is the one step that fails here; the other files are recognised as installed and
    // raise no error.
    EXPECT_EQ(context->errorCount, 1);
    EXPECT_NE(context->firstError.find("Could not back up"), std::string::npos) << context->firstError;
    EXPECT_EQ(progress->last(), "soundset installation incomplete: 1 entry failed, the first: " + context->firstError);
    // Without a backup the user's file must not be overwritten, even though the mode is to
    // replace.
    EXPECT_EQ(AM_Test::readFile(edited.string()), "my edit");
}

TEST_F(Install, WorksWhereTheFileSystemRefusesNoReplaceRenames)
{
    // FAT and some network shares: no hard links, no RENAME_NOREPLACE.
    AM_ConfinedFolderTesting::setFaultHook([](AM_ConfinedFolderTesting::Operation operation) {
        // EINVAL is how a file system says that it does not know the flag. The installer must then
        // place files in another way instead of counting an error for each.
        return operation == AM_ConfinedFolderTesting::Operation::RenameNoReplace ? EINVAL : 0;
    });
    auto context = run({makeSet("Deep Kits", deepKits(), true)});
    EXPECT_EQ(context->errorCount, 0) << context->firstError;
    EXPECT_EQ(AM_Test::readFile((presets / "Bank/a.z2o").string()), "kick preset");
}

TEST_F(Install, SingleItemPlanReportsAHundredPercent)
{
    // One item: the folder entries "Presets" and "Presets/Drumkrake" map to nothing.
    run({makeSet("One", {{"config.json", manifest("One")}, {"Presets/Drumkrake/a.z2o", "a"}}, true)});
    // Comparing the whole list also rules out a second report or one above 100 when the plan has a
    // single item.
    EXPECT_EQ(progress->percents(), (std::vector<float>{100.0f}));
}

// The manifest, a hidden file and resource-fork data leave nothing to install. That is an outcome
// of its own: the completion callback still runs once, unlike after "Stop".
TEST_F(Install, EmptySetEndsWithItsReason)
{
    run({makeSet("Nothing", {{"config.json", manifest("Nothing")}, {".DS_Store", "x"}, {"__MACOSX/a", "b"}}, true)});
    EXPECT_EQ(progress->last(), "could not install soundset");
    EXPECT_EQ(installedCalls, 1);
}

TEST_F(Install, DroppingTheMainSideWhileAQuestionWaitsEndsTheJob)
{
    const fs::path set = makeSet("Deep Kits", deepKits(), true);
    run({set});
    const fs::path edited = presets / "Bank/a.z2o";
    ASSERT_TRUE(AM_Test::writeFile(edited.string(), "my edit"));
    fs::last_write_time(edited, std::time(nullptr) + 3600);

    // The job is driven by hand here, without run, because the pump would answer the question that
    // has to stay open.
    auto progress = std::make_shared<RecordingProgress>();
    // Watches the context without keeping it alive, so its end can be seen from outside.
    std::weak_ptr<InstallThreadContext> watched;
    {
        auto context = newContext(OverwriteMode::Ask);
        watched = context;
        AM_FileArchive::install({set}, AM_FileArchive::Verbose::Off, progress, context, {});
        auto side = std::make_unique<MainThreadSide>(context);
        // Drops the test's own reference. From here the main side and the worker hold the context,
        // and a leak in either would keep the wait below from succeeding.
        context.reset();
        // State 2 is reached while the question is waiting. Dropping the side earlier would test a
        // job that had not asked yet.
        ASSERT_TRUE(waitFor([&] { return side->context()->state.load() == 2; }));
        side.reset(); // the editor closes: nobody will answer
    }
    // The worker ends on its own and drops the last reference itself.
    ASSERT_TRUE(waitFor([&] { return watched.expired(); }));
    // Checked after the context is gone, so the worker has made its last report. An unanswered
    // question ends like "Stop": the edited file stays.
    EXPECT_TRUE(progress->isFinished());
    EXPECT_EQ(progress->last(), "soundset installation aborted");
    EXPECT_EQ(AM_Test::readFile(edited.string()), "my edit");
}

// Hostile sets: nothing outside the set and the product's folders is read or
// written, and each refusal is one logged line.
struct HostileCase {
    const char* what;
    // When empty, the test builds a folder set instead and uses the link fields below.
    std::vector<std::pair<std::string, std::string>> zipEntries; // raw names, for a ZIP
    // Used in the name of the backup folder, which is why a title with "../" is worth a case.
    std::string title = "Hostile";
    // Raw JSON, so a case can pass a single text or a list.
    std::string subProducts = "\"Drumkrake\"";
    const char* link = nullptr;       // for a folder set: this name links to the outside folder
    const char* linkTarget = nullptr; // below the outside folder
};

class InstallHostile : public Install, public ::testing::WithParamInterface<HostileCase> {};

// Names are stored byte for byte, without a check of their encoding, so that odd ones reach the
// installer. The contents are borrowed from `entries`, which has to live until zip_close has read
// them.
void writeRawZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST_P(InstallHostile, StaysInsideAndLogsOneLine)
{
    const HostileCase& c = GetParam();
    const fs::path outside = sets / "outside";
    // The outside folder is a complete set in its own right. If a link into it were followed, the
    // manifest would be accepted or evil.z2o installed, and the checks below would notice.
    writeTree(outside, {{"config.json", manifest("Outside")},
                        {"Presets/Drumkrake/Bank/evil.z2o", "evil"},
                        {"victim.txt", "victim"}});
    fs::path set;
    if (!c.zipEntries.empty()) {
        set = sets / "hostile.zip";
        // The parameter is constant, so the manifest is added to a copy.
        auto entries = c.zipEntries;
        entries.emplace_back("config.json", manifest(c.title, 1, c.subProducts));
        writeRawZip(set, entries);
        // "NUL" in a stored name stands for three zero bytes, patched into the file.
        std::string bytes = AM_Test::readFile(set.string());
        // Three bytes replace three, so the sizes and offsets in the ZIP stay valid. The loop is
        // needed because a name is stored twice, in the local header and in the central directory.
        for (std::size_t at = bytes.find("NUL"); at != std::string::npos; at = bytes.find("NUL", at))
            bytes.replace(at, 3, std::string(3, '\0'));
        ASSERT_TRUE(AM_Test::writeFile(set.string(), bytes));
    } else {
        set = sets / "hostile";
        std::map<std::string, std::string> files{{"Presets/Drumkrake/Bank/ok.z2o", "ok"}};
        // When the manifest itself is the link, no file may take its name, or creating the link
        // would fail.
        if (!c.link || std::string(c.link) != "config.json")
            files["config.json"] = manifest(c.title, 1, c.subProducts);
        writeTree(set, files);
        if (c.link)
            fs::create_symlink(outside / c.linkTarget, set / c.link);
    }
    // A conflicting file makes the installer build a backup folder from the title.
    writeTree(presets, {{"Bank/ok.z2o", "user's own"}});

    // Everything written lies in the product's folders.
    const auto outsideProduct = [&] {
        // Drops the top-level ".tarvo" folder and what lies below it from the snapshot; what
        // remains must not change. Erasing returns the next entry, so the loop must not advance a
        // second time.
        auto tree = snapshot(home);
        for (auto it = tree.begin(); it != tree.end();)
            it = it->first.rfind(".tarvo", 0) == 0 ? tree.erase(it) : std::next(it);
        return tree;
    };
    // Taken after the set and the user's file are in place, so that a difference can come from the
    // installation alone.
    const auto before = outsideProduct();
    const int loggedBefore = loggedMessages();
    run({set});
    // Exactly one: a silent refusal fails the test just as a flood of lines would.
    EXPECT_EQ(loggedMessages() - loggedBefore, 1);
    EXPECT_EQ(outsideProduct(), before);
    EXPECT_FALSE(fs::exists(presets / "Bank/evil.z2o"));
    EXPECT_FALSE(fs::exists(product / "Data"));
    // Not each case gets as far as a backup. Where one exists, the file must lie directly below a
    // folder in "Backups"; slashes kept from the title would put it deeper or elsewhere.
    if (fs::exists(product / "Backups")) {
        for (fs::directory_iterator it(product / "Backups"), end; it != end; ++it)
            EXPECT_TRUE(fs::exists(it->path() / "Presets/Drumkrake/Bank/ok.z2o")) << it->path();
    }
    // A list of permitted names catches unforeseen files too, such as preferences or a "Data"
    // folder smuggled in through "Documentation".
    const std::vector<std::string> expectedTop{"Backups", "Receipts", "UserPresets"};
    for (fs::directory_iterator it(product), end; it != end; ++it)
        EXPECT_NE(std::find(expectedTop.begin(), expectedTop.end(), it->path().filename().string()), expectedTop.end())
            << it->path();
}

// The last argument turns `what` into the test's name, so these texts must be unique and keep to
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Sets, InstallHostile,
    ::testing::Values(
        HostileCase{"parent", {{"../x.z2o", "x"}, {"Presets/Drumkrake/Bank/ok.z2o", "ok"}}},
        HostileCase{"absolute", {{"/tmp/abs.z2o", "x"}, {"Presets/Drumkrake/Bank/ok.z2o", "ok"}}},
        HostileCase{"backslashes", {{"a\\..\\..\\x", "x"}, {"Presets/Drumkrake/Bank/ok.z2o", "ok"}}},
        HostileCase{"zero_byte", {{"Presets/Drumkrake/okNUL/../../../x.z2o", "x"}, {"Presets/Drumkrake/Bank/ok.z2o", "ok"}}},
        HostileCase{"manifest_link", {}, "Hostile", "\"Drumkrake\"", "config.json", "config.json"},
        HostileCase{"folder_link", {}, "Hostile", "\"Drumkrake\"", "Presets/Drumkrake/Linked", "Presets"},
        HostileCase{"title", {{"Presets/Drumkrake/Bank/ok.z2o", "ok"}}, "../../x"},
        HostileCase{"sub_product", {{"Presets/y/Bank/ok.z2o", "x"}}, "Hostile", "[\"../y\"]"},
        HostileCase{"documentation", {{"Documentation/Data/presets.db", "db"}, {"Presets/Drumkrake/Bank/ok.z2o", "ok"}}},
        HostileCase{"preferences", {{"Documentation/com.tarvo.Drumkrake.Preferences.txt", "p"}, {"Presets/Drumkrake/Bank/ok.z2o", "ok"}}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.what); });

// Entries the listing leaves out for their names, and a preset larger than
// any the library reads, are errors of the install the user is told of; the
// oversized preset is neither written nor read whole.
TEST_F(Install, UnsafeNamesAndOversizedPresetsAreReportedAndLeaveNothing)
{
    const fs::path set = sets / "mixed.zip";
    // The preset has 33554433 bytes, a single byte more than 32 MiB, so it tests the limit right
    // at its edge.
    writeRawZip(set, {{"../escape.z2o", "x"},
                      {"Presets/Drumkrake/Bank/huge.z2o", std::string((32u << 20) + 1, 'h')},
                      {"Presets/Drumkrake/Bank/ok.z2o", "ok"},
                      {"config.json", manifest("Mixed")}});
    auto context = run({set});
    // One error for the unsafe name and one for the oversized preset; neither keeps ok.z2o from
    // being installed.
    EXPECT_EQ(context->errorCount, 2);
    // The names left out by the listing are reported as a group with their number, ahead of errors
    // met while copying.
    EXPECT_EQ(context->firstError, "1 entry of 'mixed.zip' with unsafe names (outside the set's folders) not installed");
    EXPECT_EQ(AM_Test::readFile((presets / "Bank/ok.z2o").string()), "ok");
    EXPECT_FALSE(fs::exists(presets / "Bank/huge.z2o"));
    EXPECT_TRUE(context->newPresets.size() == 1 && context->newPresets[0] == presets / "Bank/ok.z2o");
}

TEST_F(Install, BackupFolderNamesFollowTheSafeNameRule)
{
    const std::int64_t when = fixedClock();
    EXPECT_EQ(AM_FileArchive::backupFolderName(when, "Deep Kits"), "Y2024M3D4h9m5s7-install-Deep Kits");
    // Slashes turn into blanks, so the dots stay as harmless text inside a single folder name.
    EXPECT_EQ(AM_FileArchive::backupFolderName(when, "../../x"), "Y2024M3D4h9m5s7-install-.. .. x");
    EXPECT_EQ(AM_FileArchive::backupFolderName(when, "a:b|c"), "Y2024M3D4h9m5s7-install-a b c");
    // An empty answer means that no usable name can be made from the title, and a caller must not
    // append it to a path.
    for (const char* refused : {"", ".", ".."})
        EXPECT_EQ(AM_FileArchive::backupFolderName(when, refused), "") << refused;
    // A title of 400 letters is cut. At 240 bytes there is room below the usual limit of 255 for
    // an addition such as " 2".
    EXPECT_LE(AM_FileArchive::backupFolderName(when, std::string(400, 'k')).size(), 240u);
}

} // namespace
