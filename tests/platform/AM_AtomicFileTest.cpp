#include "platform/AM_AtomicFile.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

namespace {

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
    EXPECT_FALSE(boost::filesystem::exists(path.string() + ".tmp"));
    EXPECT_TRUE(boost::filesystem::exists(path.string() + ".lock"));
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
        EXPECT_FALSE(boost::filesystem::exists(path.string() + ".tmp"));
    }
}

TEST(AtomicFile, MissingFolderFails)
{
    const boost::filesystem::path path = AM_Test::makeTempDir("atomic") + "/missing/data.txt";
    EXPECT_FALSE(AM_AtomicFile::replaceFile(path, "x"));
}

} // namespace
