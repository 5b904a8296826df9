// The lock file replaced between its open and its flock: the lock must end
// on the file that is at the path, not on the one that was moved away.

#include "platform/AM_FileLock.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// Set by the test: the next flock first puts a new file at this path, as
// another process that deletes and recreates the lock file would.
std::string replaceBeforeFlock;

} // namespace

// The test binary's flock runs before the C library's.
extern "C" int flock(int descriptor, int operation)
{
    using Flock = int (*)(int, int);
    static const auto next = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    if (!replaceBeforeFlock.empty()) {
        const std::string path = replaceBeforeFlock;
        replaceBeforeFlock.clear();
        const std::string fresh = path + ".new";
        if (AM_Test::writeFile(fresh, ""))
            std::rename(fresh.c_str(), path.c_str());
    }
    return next(descriptor, operation);
}

namespace {

ino_t inodeAt(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(FileLock, AFileReplacedBeforeTheFlockIsNotTrustedAndTheNewOneIsLocked)
{
    const std::string path = AM_Test::makeTempDir("lock") + "/Presets.db.lock";
    ASSERT_TRUE(AM_Test::writeFile(path, ""));
    const ino_t original = inodeAt(path);

    AM_FileLock first(path);
    replaceBeforeFlock = path;
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(replaceBeforeFlock.empty()) << "the flock ran";
    EXPECT_NE(inodeAt(path), original);
    // The lock is on the file at the path: a second holder of that file is refused.
    AM_FileLock second(path);
    EXPECT_FALSE(second.tryLock());
}

} // namespace
