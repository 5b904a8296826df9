#include "platform/AM_AtomicFile.h"

#include "platform/AM_ConfinedFolder.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

AM_AtomicFile::Stage gFailingStage = AM_AtomicFile::Stage::Lock;

bool failAtChosenStage(AM_AtomicFile::Stage stage)
{
    return stage == gFailingStage;
}

struct HookGuard
{
    ~HookGuard() { AM_AtomicFileTesting::setFaultHook(nullptr); }
};

TEST(AtomicFile, ReplacesWholeFileAndLeavesOnlyTheLockBehind)
{
    const boost::filesystem::path path = AM_Test::makeTempDir("atomic") + "/data.txt";
    ASSERT_TRUE(AM_Test::writeFile(path.string(), "old contents that are longer\n"));
    ASSERT_TRUE(AM_AtomicFile::replaceFile(path, "new\n"));
    EXPECT_EQ(AM_Test::readFile(path.string()), "new\n");
    EXPECT_EQ(namesIn(path.parent_path()), (std::vector<std::string>{"data.txt", "data.txt.lock"}));
}

mode_t permissionBits(const boost::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A replacement used to be created 0666 & umask whatever the old file was,
// so a preferences file the user had made read-only became writable again.
TEST(AtomicFile, ReplacementKeepsThePermissionsOfTheOldFile)
{
    const std::string dir = AM_Test::makeTempDir("atomic");
    for (const mode_t mode : {mode_t{0444}, mode_t{0600}, mode_t{0640}}) {
        SCOPED_TRACE(mode);
        const boost::filesystem::path path = dir + "/data-" + std::to_string(mode) + ".txt";
        ASSERT_TRUE(AM_Test::writeFile(path.string(), "old\n"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(AM_AtomicFile::replaceFile(path, "new\n"));
        EXPECT_EQ(AM_Test::readFile(path.string()), "new\n");
        EXPECT_EQ(permissionBits(path), mode);
    }
}

TEST(AtomicFile, FailureBeforeRenameKeepsPreviousFile)
{
    const HookGuard guard;
    const boost::filesystem::path path = AM_Test::makeTempDir("atomic") + "/data.txt";
    for (const auto stage : {AM_AtomicFile::Stage::Lock, AM_AtomicFile::Stage::OpenTemporary,
                             AM_AtomicFile::Stage::Write, AM_AtomicFile::Stage::Sync, AM_AtomicFile::Stage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        ASSERT_TRUE(AM_AtomicFile::replaceFile(path, "previous\n"));
        gFailingStage = stage;
        AM_AtomicFileTesting::setFaultHook(failAtChosenStage);
        EXPECT_FALSE(AM_AtomicFile::replaceFile(path, "replacement that never lands\n"));
        AM_AtomicFileTesting::setFaultHook(nullptr);
        EXPECT_EQ(AM_Test::readFile(path.string()), "previous\n");
        EXPECT_EQ(namesIn(path.parent_path()), (std::vector<std::string>{"data.txt", "data.txt.lock"}));
    }
}

TEST(AtomicFile, MissingFolderFails)
{
    const boost::filesystem::path path = AM_Test::makeTempDir("atomic") + "/missing/data.txt";
    EXPECT_FALSE(AM_AtomicFile::replaceFile(path, "x"));
}

int gFailingErrno = 0;
AM_ConfinedFolderTesting::Operation gFailingOperation = AM_ConfinedFolderTesting::Operation::Write;

int failChosenOperation(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == gFailingOperation ? gFailingErrno : 0;
}

// The writer's own steps failing after the temporary file exists (a full
// disk, a refused rename), a folder where the file should be and a folder
// the user made read-only: the old file (or folder) stays and nothing is
// left beside it.
TEST(AtomicFile, AFailedReplacementLeavesTheOldFileAndNoTemporary)
{
    struct Case {
        const char* name;
        AM_ConfinedFolderTesting::Operation operation;
        int error; // injected; 0 for a failure the folder itself causes
        bool folderInPlace;
        bool readOnlyFolder;
    };
    using Operation = AM_ConfinedFolderTesting::Operation;
    const Case cases[] = {
        {"full disk", Operation::Write, ENOSPC, false, false},
        {"refused rename", Operation::Rename, EIO, false, false},
        {"folder in the file's place", Operation::Write, 0, true, false},
        {"read-only folder", Operation::Write, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnlyFolder && ::geteuid() == 0)
            continue; // root writes into read-only folders
        const fs::path dir = AM_Test::makeTempDir("atomic");
        const fs::path path = dir / "data.txt";
        if (c.folderInPlace) {
            fs::create_directory(path);
            ASSERT_TRUE(AM_Test::writeFile((path / "inside").string(), "kept\n"));
        } else {
            ASSERT_TRUE(AM_AtomicFile::replaceFile(path, "previous\n"));
        }
        const std::vector<std::string> before = namesIn(dir);
        gFailingOperation = c.operation;
        gFailingErrno = c.error;
        if (c.readOnlyFolder) {
            ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        }
        AM_ConfinedFolderTesting::setFaultHook(failChosenOperation);
        EXPECT_FALSE(AM_AtomicFile::replaceFile(path, "replacement that never lands\n"));
        ::chmod(dir.c_str(), 0755);
        AM_ConfinedFolderTesting::setFaultHook(nullptr);
        const fs::path kept = c.folderInPlace ? path / "inside" : path;
        EXPECT_EQ(AM_Test::readFile(kept.string()), c.folderInPlace ? "kept\n" : "previous\n");
        std::vector<std::string> after = namesIn(dir);
        std::erase(after, "data.txt.lock"); // made by the first replacement or the failing one
        std::vector<std::string> expected = before;
        std::erase(expected, "data.txt.lock");
        EXPECT_EQ(after, expected);
    }
}

// The temporary file once had the fixed name "<file>.tmp": a hard link there
// to another file had that file overwritten, and a link or a folder there
// refused every later save. A replacement now writes beside whatever sits
// at that name and leaves it alone.
TEST(AtomicFile, WhatSitsAtTheOldTemporaryNameIsNeitherWrittenThroughNorInTheWay)
{
    for (const char* planted : {"hard link", "symbolic link", "folder"}) {
        SCOPED_TRACE(planted);
        const fs::path dir = AM_Test::makeTempDir("atomic");
        const fs::path path = dir / "data.txt";
        const fs::path other = dir / "other.txt";
        const fs::path fixedName = dir / "data.txt.tmp";
        ASSERT_TRUE(AM_Test::writeFile(path.string(), "previous\n"));
        ASSERT_TRUE(AM_Test::writeFile(other.string(), "another file\n"));
        if (std::string(planted) == "hard link")
            fs::create_hard_link(other, fixedName);
        else if (std::string(planted) == "symbolic link")
            fs::create_symlink(other, fixedName);
        else
            fs::create_directory(fixedName);

        EXPECT_TRUE(AM_AtomicFile::replaceFile(path, "new\n"));
        EXPECT_EQ(AM_Test::readFile(path.string()), "new\n");
        EXPECT_EQ(AM_Test::readFile(other.string()), "another file\n");
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"data.txt", "data.txt.lock", "data.txt.tmp", "other.txt"}));
    }
}

// Instances saving one file at once, with and without the lock: a reader
// only ever meets one writer's whole contents, and once they are done
// nothing but the file (and the lock) is left in the folder.
TEST(AtomicFile, WritersSavingAtOnceLeaveOneWholeFileAndNoTemporary)
{
    using Writer = bool (*)(const fs::path&, std::string_view);
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"locked", [](const fs::path& path, std::string_view text) { return AM_AtomicFile::replaceFile(path, text); }},
        {"unlocked",
         [](const fs::path& path, std::string_view text) { return AM_ConfinedFolder::replaceFile(path, text) == 0; }},
    };
    // Lengths that differ, so a mix of the two or a half is never one of them.
    const std::string first(48 * 1024 + 7, 'a');
    const std::string second(80 * 1024 + 3, 'b');
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const fs::path dir = AM_Test::makeTempDir("atomic");
        const fs::path path = dir / "data.txt";
        ASSERT_TRUE(writer.write(path, first));
        std::atomic<int> running{2};
        std::atomic<int> failedWrites{0};
        const auto save = [&](const std::string& text) {
            for (int i = 0; i < 150; ++i)
                if (!writer.write(path, text))
                    ++failedWrites;
            --running;
        };
        std::thread one(save, first);
        std::thread two(save, second);
        int reads = 0;
        int strangeReads = 0;
        while (running.load() > 0 || reads == 0) {
            const std::string seen = AM_Test::readFile(path.string());
            ++reads;
            if (seen != first && seen != second)
                ++strangeReads;
        }
        one.join();
        two.join();
        EXPECT_EQ(failedWrites.load(), 0);
        EXPECT_EQ(strangeReads, 0) << "of " << reads << " reads";
        const std::string last = AM_Test::readFile(path.string());
        EXPECT_TRUE(last == first || last == second);
        std::vector<std::string> names = namesIn(dir);
        std::erase(names, "data.txt.lock");
        EXPECT_EQ(names, std::vector<std::string>{"data.txt"});
    }
}

} // namespace
