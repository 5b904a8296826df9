/*
 * Drives openFile and readFile over real directory entries in a temporary folder and compares
 * failure kind, message and content. Both calls take the same pair in braces: the largest size
 * allowed in bytes, then whether a path that is a symbolic link is refused instead of followed.
 * The refusal test sends each path through both calls, so the two must agree on kind and wording.
 * The remaining tests cover content at the size limit and the state and ownership of the
 * descriptor handed out.
 */
#include "platform/AM_OutsideFile.h"

#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every kind of file that is not a plain file is refused at once, before a
// byte is read: the FIFO case would block the open for good without
// O_NONBLOCK, the device case would read /dev/zero-like input without end.
TEST(OutsideFile, RefusesEverythingButARegularFileAtOnce)
{
    const std::string dir = AM_Test::makeTempDir("outside");
    using AM_Test::SpecialKind;
    const AM_Test::SpecialFile fifo(dir + "/fifo", SpecialKind::Fifo);
    const AM_Test::SpecialFile folder(dir + "/folder", SpecialKind::Folder);
    const AM_Test::SpecialFile socket(dir + "/socket", SpecialKind::Socket);
    const AM_Test::SpecialFile dangling(dir + "/dangling", SpecialKind::DanglingLink);
    // An entry that could not be made would otherwise turn up below as a wrong failure kind, far
    // from its real cause.
    for (const AM_Test::SpecialFile* made : {&fifo, &folder, &socket, &dangling})
        ASSERT_TRUE(made->made()) << made->path();
    // One byte over the limit of 1000 used below. The link leads to this same file, yet with
    // noFollow set its case expects NotRegular, not TooLarge: the link itself is judged, not its
    // target's size.
    ASSERT_TRUE(AM_Test::writeFile(dir + "/large", std::string(1001, 'x')));
    ASSERT_EQ(::symlink((dir + "/large").c_str(), (dir + "/link").c_str()), 0);

    using AM_OutsideFile::Failure;
    struct Case
    {
        std::string path;
        bool noFollow;
        Failure failure;
        std::string message;
    };
    const Case cases[] = {
        {dir + "/fifo", false, Failure::NotRegular, "'" + dir + "/fifo': is a FIFO, not a regular file"},
        {dir + "/folder", false, Failure::NotRegular, "'" + dir + "/folder': is a folder, not a regular file"},
        {dir + "/socket", false, Failure::NotRegular, "'" + dir + "/socket': is a socket, not a regular file"},
        {"/dev/null", false, Failure::NotRegular, "'/dev/null': is a device, not a regular file"},
        {dir + "/dangling", false, Failure::DanglingLink, "'" + dir + "/dangling': is a symbolic link to nothing"},
        {dir + "/missing", false, Failure::Missing, "'" + dir + "/missing': does not exist"},
        {dir + "/large", false, Failure::TooLarge, "'" + dir + "/large': 1001 bytes, more than the 1000 allowed"},
        {dir + "/link", true, Failure::NotRegular,
         "'" + dir + "/link': is a symbolic link, which is not followed here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(c.path, {1000, c.noFollow});
        EXPECT_EQ(opened.failure, c.failure);
        EXPECT_EQ(opened.error, c.message);
        // A refusal hands out no descriptor, so the caller has nothing to close.
        EXPECT_EQ(opened.file.get(), -1);
        const AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(c.path, {1000, c.noFollow});
        EXPECT_EQ(content.failure, c.failure);
        EXPECT_EQ(content.error, c.message);
        EXPECT_TRUE(content.bytes.empty());
    }
}

TEST(OutsideFile, ReadsRegularFilesUpToTheLimit)
{
    const std::string dir = AM_Test::makeTempDir("outside");
    const std::string exact(1000, 'y');
    ASSERT_TRUE(AM_Test::writeFile(dir + "/exact", exact));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/empty", ""));
    ASSERT_EQ(::symlink((dir + "/exact").c_str(), (dir + "/link").c_str()), 0);

    EXPECT_EQ(AM_OutsideFile::readFile(dir + "/exact", {1000, false}).bytes, exact);
    EXPECT_EQ(AM_OutsideFile::readFile(dir + "/link", {1000, false}).bytes, exact);
    // The limit is inclusive even at zero: 0 bytes are not more than 0. ok() has to be checked as
    // well, because a failed read leaves bytes empty too.
    const AM_OutsideFile::FileContent empty = AM_OutsideFile::readFile(dir + "/empty", {0, true});
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(AM_OutsideFile::readFile(dir + "/exact", {999, false}).failure, AM_OutsideFile::Failure::TooLarge);
}

// The descriptor handed out is an ordinary one: blocking again, and closed
// on exec so a child process never inherits it.
TEST(OutsideFile, OpenedDescriptorIsBlockingAndClosedOnExec)
{
    const std::string path = AM_Test::makeTempDir("outside") + "/file";
    ASSERT_TRUE(AM_Test::writeFile(path, "text"));
    AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(path, {100, true});
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.size, 4u);
    const int descriptor = opened.file.get();
    EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    // Eight zeroed bytes for a text of four keep a terminator behind what is read, which the
    // string comparison needs.
    char text[8] = {};
    EXPECT_EQ(::read(descriptor, text, sizeof text), 4);
    EXPECT_STREQ(text, "text");

    // After release() the holder reports -1 and the caller owns the number, so the test closes it
    // itself. A result of 0 from close shows that the descriptor was still open.
    const int released = opened.file.release();
    EXPECT_EQ(opened.file.get(), -1);
    EXPECT_EQ(::close(released), 0);
}

} // namespace
