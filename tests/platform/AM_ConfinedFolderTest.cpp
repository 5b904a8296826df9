/*
 * Runs file operations through a folder object opened on a root and checks that none of them
 * reaches past it. The fixture puts a second folder beside the root and plants symbolic links to
 * it, and the tests compare both the returned errno value and what is on disk afterwards. Two hook
 * functions make chosen operations fail, which drives the fallback and clean-up paths without a
 * special file system. The hook is not tied to one folder object, so it has to be cleared after
 * each test.
 */
#include "platform/AM_ConfinedFolder.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using Kind = AM_ConfinedFolder::Status::Kind;

namespace {

// Sorted because directory iteration has no fixed order. The iterator lists a link to a folder but
// does not descend into it, so namesIn(root) shows "link" and not "link/secret".
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer borrows the string's storage, so the string must outlive the call it is passed to.
const std::uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

class ConfinedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = AM_Test::makeTempDir("confined");
        root = base / "root";
        outside = base / "outside";
        fs::create_directories(root / "sub");
        fs::create_directories(outside);
        ASSERT_TRUE(AM_Test::writeFile((outside / "secret").string(), "secret"));
        ASSERT_TRUE(AM_Test::writeFile((root / "file").string(), "file"));
        // "link" leads to a folder and serves as a step in the middle of a path; "filelink" leads
        // to a file and serves as the last step.
        fs::create_symlink(outside, root / "link");
        fs::create_symlink(outside / "secret", root / "filelink");
        // The root must exist before it is opened; 0 means success, any other result is an errno
        // value.
        ASSERT_EQ(folder.open(root), 0);
    }
    // Runs after a failed assertion as well, so a hook set by one test can't make the next one
    // fail.
    void TearDown() override { AM_ConfinedFolderTesting::setFaultHook(nullptr); }

    fs::path base;
    fs::path root;
    fs::path outside;
    AM_ConfinedFolder folder;
};

TEST_F(ConfinedFolder, RefusesEveryWayOutOfTheRoot)
{
    struct Case {
        const char* path;
        // The same errno is expected from writeFile, createFolders and mapFile; status has no
        // errno and answers Blocked instead.
        int error;
    };
    // EINVAL goes to paths refused for their form: absolute, empty, or with a "." or ".." step.
    // ENOTDIR goes to well-formed paths with a step that is no real folder: "link/x" fails on
    // "link" although the link's target is a folder.
    const Case cases[] = {
        {"../outside/x", EINVAL}, {"/tmp/x", EINVAL},   {"sub/../../x", EINVAL}, {"./x", EINVAL},
        {"link/x", ENOTDIR},      {"file/x", ENOTDIR}, {"", EINVAL}, // a link on the way is no folder
    };
    const std::string text = "data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder.writeFile(c.path, bytesOf(text), text.size(), false), c.error);
        EXPECT_EQ(folder.createFolders(c.path), c.error);
        std::unique_ptr<AM_FileView::Buffer::Impl> view;
        EXPECT_EQ(folder.mapFile(c.path, view), c.error);
        EXPECT_EQ(folder.status(c.path).kind, Kind::Blocked);
    }
    // A link at the end is neither read nor followed.
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    // ELOOP is what an open with O_NOFOLLOW reports for a link, which keeps this case apart from
    // the ENOTDIR of a link on the way.
    EXPECT_EQ(folder.mapFile("filelink", view), ELOOP);
    EXPECT_EQ(folder.status("filelink").kind, Kind::Link);
    EXPECT_EQ(folder.status("link").kind, Kind::Link);
    // A write or folder creation that had followed "link/x" or "../outside/x" would show up here
    // as a second name.
    EXPECT_EQ(namesIn(outside), (std::vector<std::string>{"secret"}));
    EXPECT_EQ(AM_Test::readFile((outside / "secret").string()), "secret");
}

TEST_F(ConfinedFolder, WritesNewFilesAndReplacesOnlyWhenAsked)
{
    const std::string text = "new";
    // SetUp made only "sub", so "a" and "a/b" have to be created on the way to the file.
    EXPECT_EQ(folder.writeFile("a/b/c.txt", bytesOf(text), text.size(), false), 0);
    EXPECT_EQ(AM_Test::readFile((root / "a/b/c.txt").string()), "new");
    EXPECT_EQ(folder.writeFile("file", bytesOf(text), text.size(), false), EEXIST);
    EXPECT_EQ(AM_Test::readFile((root / "file").string()), "file");
    // The link itself occupies the name, so a write without replacement is refused whatever the
    // link points to.
    EXPECT_EQ(folder.writeFile("filelink", bytesOf(text), text.size(), false), EEXIST);

    // Replacing a link replaces the link, never its target.
    EXPECT_EQ(folder.writeFile("filelink", bytesOf(text), text.size(), true), 0);
    // is_symlink looks at the entry and not at its target, so this shows that a regular file now
    // has the name.
    EXPECT_FALSE(fs::is_symlink(root / "filelink"));
    EXPECT_EQ(AM_Test::readFile((outside / "secret").string()), "secret");

    const AM_ConfinedFolder::Status status = folder.status("a/b/c.txt");
    EXPECT_EQ(status.kind, Kind::File);
    EXPECT_EQ(status.size, 3u);
    EXPECT_EQ(folder.status("a/missing").kind, Kind::Missing);
    // A missing parent folder counts as Missing, not as Blocked: the path stays inside the root,
    // there is just nothing there.
    EXPECT_EQ(folder.status("nowhere/missing").kind, Kind::Missing);
    // No name containing ".am-" may remain, neither from the writes that succeeded nor from the
    // ones refused with EEXIST.
    for (const std::string& name : namesIn(root))
        EXPECT_EQ(name.find(".am-"), std::string::npos) << name;
}

// A hook returns the errno to inject, or 0 to let the operation run. EINVAL is what Linux gives
// when a file system does not support a rename that must not replace.
int refuseNoReplace(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == AM_ConfinedFolderTesting::Operation::RenameNoReplace ? EINVAL : 0;
}

// Only the write fails, as on a full disk. Other operations run for real, so anything created
// ahead of the write has to be cleaned up again.
int failWrites(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == AM_ConfinedFolderTesting::Operation::Write ? ENOSPC : 0;
}

TEST_F(ConfinedFolder, FallbackWithoutNoReplaceKeepsItsPromise)
{
    AM_ConfinedFolderTesting::setFaultHook(refuseNoReplace);
    const std::string text = "new";
    EXPECT_EQ(folder.writeFile("sub/new.txt", bytesOf(text), text.size(), false), 0);
    EXPECT_EQ(AM_Test::readFile((root / "sub/new.txt").string()), "new");
    // With the exclusive rename gone, the fallback must still notice a name that is taken, by a
    // file here and by a link in the next line.
    EXPECT_EQ(folder.writeFile("file", bytesOf(text), text.size(), false), EEXIST);
    EXPECT_EQ(folder.writeFile("filelink", bytesOf(text), text.size(), false), EEXIST);
    EXPECT_EQ(AM_Test::readFile((root / "file").string()), "file");
    EXPECT_EQ(folder.moveFile("sub/new.txt", folder, "moved/new.txt"), 0);
    EXPECT_EQ(AM_Test::readFile((root / "moved/new.txt").string()), "new");
    // A refused move must leave both ends alone: "file" keeps its contents and the source is still
    // at its place.
    EXPECT_EQ(folder.moveFile("moved/new.txt", folder, "file"), EEXIST);
    EXPECT_EQ(AM_Test::readFile((root / "file").string()), "file");
    EXPECT_TRUE(fs::exists(root / "moved/new.txt"));
}

TEST_F(ConfinedFolder, FailedWriteLeavesNothingBehind)
{
    AM_ConfinedFolderTesting::setFaultHook(failWrites);
    const std::string text = "new";
    // The whole tree is compared before and after, so a leftover is found under whatever name it
    // has.
    const auto before = namesIn(root);
    EXPECT_EQ(folder.writeFile("sub/x.txt", bytesOf(text), text.size(), false), ENOSPC);
    // replaceFile is static and takes a full path, so it works without an opened folder; the old
    // contents must survive when the new ones can't be written.
    EXPECT_EQ(AM_ConfinedFolder::replaceFile(root / "file", "replacement"), ENOSPC);
    EXPECT_EQ(namesIn(root), before);
    EXPECT_EQ(AM_Test::readFile((root / "file").string()), "file");
}

TEST_F(ConfinedFolder, MapsRegularFilesOnly)
{
    // Opening a fifo for reading normally waits until a writer appears, and here none ever does.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(AM_Test::writeFile((root / "empty").string(), ""));
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    EXPECT_EQ(folder.mapFile("fifo", view), EINVAL); // never blocks on the open
    EXPECT_EQ(folder.mapFile("sub", view), EISDIR);
    // An empty file is a success without a view, so a caller has to test the pointer as well as
    // the result.
    EXPECT_EQ(folder.mapFile("empty", view), 0);
    EXPECT_FALSE(view);
    // Small files are read, large ones mapped: both give the whole content.
    const std::string large(100 * 1024 + 7, 'L');
    ASSERT_TRUE(AM_Test::writeFile((root / "large").string(), large));
    for (const auto& [name, content] : {std::pair<const char*, std::string>{"file", "file"}, {"large", large}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(folder.mapFile(name, view), 0);
        ASSERT_TRUE(view);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->data()), view->size()), content);
    }
}

TEST_F(ConfinedFolder, ReplaceFileSwapsAPlantedLinkForTheFile)
{
    EXPECT_EQ(AM_ConfinedFolder::replaceFile(root / "filelink", "report"), 0);
    EXPECT_FALSE(fs::is_symlink(root / "filelink"));
    EXPECT_EQ(AM_Test::readFile((root / "filelink").string()), "report");
    EXPECT_EQ(AM_Test::readFile((outside / "secret").string()), "secret");
}

} // namespace
