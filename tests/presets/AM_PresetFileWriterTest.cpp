/*
 * Checks that saving a preset either replaces the target completely or leaves the old file as it
 * was. Failures are forced through two fault hooks, one in the writer and one in the confined
 * folder code beneath it. The hook functions read their orders from file-level variables, which
 * must be set before the hook is installed, and each hook is reset to nullptr so that later writes
 * run normally. Sorted listings of the whole folder show a leftover temporary file as an extra
 * name.
 */
#include "presets/AM_PresetFileWriter.h"

#include "platform/AM_ConfinedFolder.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace fs = boost::filesystem;
using AM_PresetFileWriter::Stage;

namespace {

Stage gFailingStage = Stage::Write;

bool failAtChosenStage(Stage stage)
{
    return stage == gFailingStage;
}

// Clears the hook on scope exit, including when a failed ASSERT leaves the test early, so a fault
// cannot leak into the next test. The stage is stored before the hook goes in, as the hook reads
// it on its first call.
struct FaultHookGuard {
    explicit FaultHookGuard(Stage stage)
    {
        gFailingStage = stage;
        AM_PresetFileWriterTesting::setFaultHook(failAtChosenStage);
    }
    ~FaultHookGuard() { AM_PresetFileWriterTesting::setFaultHook(nullptr); }
};

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets callers compare the list with a fixed
    // one.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. If stat
    // fails, the zeroed struct gives mode 0.
    return status.st_mode & 07777;
}

AM_ConfinedFolderTesting::Operation gFailingOperation = AM_ConfinedFolderTesting::Operation::Write;

// The return value is the errno to inject; 0 lets the operation go ahead. ENOSPC is what produces
// the "No space left" text that the test looks for.
int failChosenOperation(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == gFailingOperation ? ENOSPC : 0;
}

} // namespace

TEST(PresetFileWriter, WritesAndReplacesKeepingPermissions)
{
    const fs::path folder = AM_Test::makeTempDir("writer");
    const fs::path target = folder / "Bass.z2o";
    ASSERT_TRUE(AM_PresetFileWriter::writeFileSafely(target, "first"));
    EXPECT_EQ(AM_Test::readFile(target.string()), "first");

    // Changing the mode between the two saves lets the later check show that the second one took
    // over the old file's permissions.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The length is given because the data holds a null byte: 6 + 1 + 6 = 13. Without it the
    // string would end after "second" and the test would not cover binary content.
    ASSERT_TRUE(AM_PresetFileWriter::writeFileSafely(target, std::string("second\0binary", 13)));
    EXPECT_EQ(AM_Test::readFile(target.string()), std::string("second\0binary", 13));
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"Bass.z2o"});
}

// A failure of the confined writer's steps (a write that stops on a full
// disk, a refused rename) and each stage the callers' tests fail keep the
// old preset byte for byte and leave no temporary file.
TEST(PresetFileWriter, FailedStepKeepsTheOldFile)
{
    for (const AM_ConfinedFolderTesting::Operation operation :
         {AM_ConfinedFolderTesting::Operation::Write, AM_ConfinedFolderTesting::Operation::Rename}) {
        SCOPED_TRACE(static_cast<int>(operation));
        const fs::path folder = AM_Test::makeTempDir("faults");
        const fs::path target = folder / "Keep.z2o";
        ASSERT_TRUE(AM_Test::writeFile(target.string(), "old preset"));
        gFailingOperation = operation;
        AM_ConfinedFolderTesting::setFaultHook(failChosenOperation);
        const AM_PresetFileWriter::Result result = AM_PresetFileWriter::writeFileSafely(target, std::string(4096, 'n'));
        // Cleared before any expectation runs; no ASSERT stands between installing and clearing
        // the hook, so an early return cannot leave it set.
        AM_ConfinedFolderTesting::setFaultHook(nullptr);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find("No space left"), std::string::npos) << result.error;
        EXPECT_EQ(AM_Test::readFile(target.string()), "old preset");
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"Keep.z2o"});
    }
    // Pairs each stage with a part of the message it must give: Write reports the system's reason,
    // the others name the step that failed.
    const struct {
        Stage stage;
        const char* reasonPart;
    } cases[] = {
        {Stage::CreateTemporary, "creating the temporary file"},
        {Stage::Write, "No space left"},
        {Stage::Sync, "flushing"},
        {Stage::Rename, "replacing the old file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasonPart);
        const fs::path folder = AM_Test::makeTempDir("faults");
        const fs::path target = folder / "Keep.z2o";
        ASSERT_TRUE(AM_Test::writeFile(target.string(), "old preset"));
        // Lives until the end of this loop pass, so the next case sets up its files with no hook
        // installed.
        const FaultHookGuard guard(c.stage);
        const AM_PresetFileWriter::Result result =
            AM_PresetFileWriter::writeFileSafely(target, std::string(4096, 'n'));
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.reasonPart), std::string::npos) << result.error;
        EXPECT_EQ(AM_Test::readFile(target.string()), "old preset");
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"Keep.z2o"});
    }
}

TEST(PresetFileWriter, RefusesNamesLeavingTheFolderAndNonFiles)
{
    const fs::path base = AM_Test::makeTempDir("names");
    const fs::path folder = base / "inner";
    fs::create_directory(folder);
    // A backslash is an ordinary character in a Linux file name, but it is refused here like a
    // slash. "." and the empty name would stand for the folder itself.
    for (const char* name : {"../x.z2o", "/tmp/x.z2o", "a/b.z2o", "a\\b.z2o", "..", ".", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AM_PresetFileWriter::writeFileInFolder(folder, name, "data"));
    }
    // Listing the parent as well shows that "../x.z2o" did not land one level up.
    EXPECT_EQ(folderEntries(base), std::vector<std::string>{"inner"});
    EXPECT_TRUE(folderEntries(folder).empty());

    // A folder that already has the target's name must make the save fail and must survive it.
    fs::create_directory(folder / "Sub.z2o");
    const AM_PresetFileWriter::Result result = AM_PresetFileWriter::writeFileSafely(folder / "Sub.z2o", "data");
    EXPECT_FALSE(result);
    EXPECT_TRUE(fs::is_directory(folder / "Sub.z2o"));
}

TEST(PresetFileWriter, ReadWholeFileChecksKindAndSize)
{
    const fs::path folder = AM_Test::makeTempDir("reads");
    ASSERT_TRUE(AM_Test::writeFile((folder / "a.z2o").string(), "12345"));
    std::string contents;
    std::string error;
    // The size limit is inclusive: 5 bytes pass with a limit of 5 and fail with 4.
    EXPECT_TRUE(AM_PresetFileWriter::readWholeFile(folder / "a.z2o", 5, contents, error));
    EXPECT_EQ(contents, "12345");
    EXPECT_FALSE(AM_PresetFileWriter::readWholeFile(folder / "a.z2o", 4, contents, error));
    EXPECT_EQ(error, "5 bytes, more than the 4 allowed");
    EXPECT_FALSE(AM_PresetFileWriter::readWholeFile(folder, 100, contents, error));
    EXPECT_FALSE(AM_PresetFileWriter::readWholeFile(folder / "missing.z2o", 100, contents, error));
    EXPECT_FALSE(error.empty());
}

namespace {

void setModifiedSecondsAgo(const fs::path& path, int seconds)
{
    const timespec when{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {when, when};
    // AT_SYMLINK_NOFOLLOW stamps the link itself. Otherwise the target would be aged and the link
    // would stay new, so its survival could be put down to its age instead of its kind.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

fs::path gWatchedFolder;
std::vector<std::string> gSeenDuringWrite;

// Notes the folder's entries while a write is under way.
int listFolderWhileWriting(AM_ConfinedFolderTesting::Operation operation)
{
    if (operation == AM_ConfinedFolderTesting::Operation::Write)
        gSeenDuringWrite = folderEntries(gWatchedFolder);
    // Returning 0 injects no error: this hook only observes, and the save completes.
    return 0;
}

} // namespace

TEST(PresetFileWriter, ASaveRemovesTheWritersStaleTemporaryFilesAndNothingElse)
{
    const fs::path dir = AM_Test::makeTempDir("stale");
    // What a write under way looks like: its temporary file has the pattern.
    gWatchedFolder = dir;
    AM_ConfinedFolderTesting::setFaultHook(listFolderWhileWriting);
    ASSERT_TRUE(AM_PresetFileWriter::writeFileInFolder(dir, "Kick.z2o", "kick"));
    AM_ConfinedFolderTesting::setFaultHook(nullptr);
    // The single entry is the temporary file; Kick.z2o itself does not exist until the rename.
    ASSERT_EQ(gSeenDuringWrite.size(), 1u);
    EXPECT_TRUE(AM_PresetFileWriter::isTemporaryFileName(gSeenDuringWrite[0])) << gSeenDuringWrite[0];

    struct Entry {
        const char* name;
        int ageSeconds;
        bool removed;
    };
    // Removal needs both the name pattern and enough age: 61 seconds is old enough, 5 is not. The
    // pattern wants a leading dot, a file name and every number, so ".am-new-1-2" (no file name)
    // and ".Kick.z2o.am-new-1" (one number) stay.
    const Entry entries[] = {
        {".Kick.z2o.am-new-4242-0", 120, true},       // left by a save killed midway
        {".Snare 2.z2o.am-new-17-3", 61, true},
        {".Snare.z2o.am-new-4243-1", 5, false},       // a save of another process under way
        {".Kick.z2o.4242-0-123456.tmp", 120, true},   // the writer's older pattern
        {".am-new-1-2", 120, false},
        {".Kick.z2o.am-new-1", 120, false},
        {".Kick.z2o.am-old-1-2", 120, false},
        {".Kick.z2o.tmp", 120, false},                // not the writer's pattern
        {"Kick.z2o.4242-0-1.tmp", 120, false},
        {".Kick.z2o.42a-0-1.tmp", 120, false},
        {"..1-2-3.tmp", 120, false},
        {".Kick.z2o.4242-0-1.tmp.bak", 120, false},
        {"Hat.z2o", 120, false},
    };
    for (const Entry& entry : entries) {
        ASSERT_TRUE(AM_Test::writeFile((dir / entry.name).string(), "x"));
        setModifiedSecondsAgo(dir / entry.name, entry.ageSeconds);
    }
    // Only regular files: a folder and a link in the pattern stay (the link's target too).
    fs::create_directory(dir / ".Dir.z2o.1-2-3.tmp");
    setModifiedSecondsAgo(dir / ".Dir.z2o.1-2-3.tmp", 120);
    fs::create_symlink(dir / "Hat.z2o", dir / ".Link.z2o.1-2-3.tmp");
    setModifiedSecondsAgo(dir / ".Link.z2o.1-2-3.tmp", 120);

    // This save does the cleaning. It writes Clap.z2o but also removes leftovers of Kick and
    // Snare, so the sweep covers the whole folder and not just the preset being saved.
    ASSERT_TRUE(AM_PresetFileWriter::writeFileInFolder(dir, "Clap.z2o", "clap"));
    // Starts with the folder, the link and the two saved presets; the table rows not marked as
    // removed are added below.
    std::vector<std::string> expected = {".Dir.z2o.1-2-3.tmp", ".Link.z2o.1-2-3.tmp", "Clap.z2o", "Kick.z2o"};
    for (const Entry& entry : entries) {
        if (!entry.removed)
            expected.push_back(entry.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(dir), expected);
}
