/*
 * Exercises copying, moving, trashing and listing of files, along with owner permissions and path
 * splitting, on real trees in temporary folders. Results are checked from the disk, often by
 * comparing a description of a whole tree, and failures also through the log text caught while a
 * capture object is alive. Errors that are hard to provoke, such as a move across devices or a
 * refused trash, come from replacement functions. Those and the log sink are global settings, so
 * each has to be reset after use.
 */
#include "platform/AM_FileUtilities.h"

#include "platform/AM_PlatformLog.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

namespace fs = boost::filesystem;

namespace {

// Every path below `root`, relative, with a kind mark: "d:" folder, "l:"
// link (with its target), "f:" file (with its contents). Links are not
// descended, so the listing of a tree with link loops stays finite.
std::set<std::string> describeTree(const fs::path& root)
{
    // A set makes two trees comparable whatever order their folders are read in.
    std::set<std::string> items;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        // symlink_status describes the link itself, and the link test comes first; a status that
        // follows links would report a link to a folder as a folder.
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            items.insert("l:" + relative + "->" + fs::read_symlink(it->path()).string());
        else if (fs::is_directory(status))
            items.insert("d:" + relative);
        else
            items.insert("f:" + relative + "=" + AM_Test::readFile(it->path().string()));
    }
    return items;
}

// Collects what the platform layer reports while it is alive (one line per
// message, as the logger would write it).
class LogCapture {
public:
    // The text is static and still holds the lines of the previous capture, so it is emptied
    // before the sink goes in.
    LogCapture()
    {
        text().clear();
        setPlatformLogSink(&collect);
    }
    // Removes the sink instead of restoring an earlier one, so captures must not be nested: the
    // end of the inner one would silence the outer.
    ~LogCapture() { setPlatformLogSink(nullptr); }
    // Static because the sink is a plain function without an object to write to.
    static std::string& text()
    {
        static std::string written;
        return written;
    }

private:
    // The message comes with its length, so no terminating NUL is relied on.
    static void collect(const char* data, std::size_t length)
    {
        text().append(data, length);
        text() += '\n';
    }
};

// Also true for a dangling link, for which fs::exists(path) would follow the link and answer
// false.
bool existsAsAnything(const fs::path& path)
{
    return fs::exists(fs::symlink_status(path));
}

class FileCopy : public ::testing::Test {
protected:
    void SetUp() override { dir = AM_Test::makeTempDir("copy"); }
    fs::path dir;
};

TEST_F(FileCopy, RefusesMissingSourceAndExistingDestination)
{
    fs::create_directory(dir / "src");
    AM_Test::writeFile((dir / "src/a.z2o").string(), "a");
    AM_Test::writeFile((dir / "file").string(), "keep");
    fs::create_directory(dir / "folder");
    // A check that follows links would take this name for free, and writing through it would
    // create "nowhere".
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    struct Case {
        const char* what;
        fs::path from;
        fs::path to;
    };
    // A copy neither merges nor overwrites: any entry at the destination refuses it, even an empty
    // folder.
    const Case cases[] = {
        {"missing source", dir / "missing", dir / "new"},
        {"onto a file", dir / "src", dir / "file"},
        {"onto a folder", dir / "src", dir / "folder"},
        {"onto a dangling link", dir / "src", dir / "dangling"},
        {"a file onto a file", dir / "src/a.z2o", dir / "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so the message found below can't come from the case
        // before.
        LogCapture log;
        EXPECT_FALSE(copyPathRecursive(c.from, c.to));
        EXPECT_NE(log.text().find("ERROR: cannot copy '" + c.from.string() + "'"), std::string::npos);
    }
    // A failed copy must not leave a destination it had begun.
    EXPECT_FALSE(existsAsAnything(dir / "new"));
    EXPECT_FALSE(existsAsAnything(dir / "nowhere"));
    EXPECT_EQ(AM_Test::readFile((dir / "file").string()), "keep");
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(FileCopy, CopiesWholeTreesWithHiddenFiles)
{
    fs::create_directories(dir / "src/Presets/Bass");
    fs::create_directories(dir / "src/empty");
    AM_Test::writeFile((dir / "src/.hidden").string(), "h");
    AM_Test::writeFile((dir / "src/Presets/Bass/a.z2o").string(), "patch a");
    AM_Test::writeFile((dir / "src/config.json").string(), "{}");

    ASSERT_TRUE(copyPathRecursive(dir / "src", dir / "dst"));
    EXPECT_EQ(describeTree(dir / "dst"), describeTree(dir / "src"));
    // The equality above would also hold if the listing overlooked hidden files in both trees, so
    // one is looked for by name.
    EXPECT_EQ(describeTree(dir / "dst").count("f:.hidden=h"), 1u);

    fs::create_directory(dir / "emptySrc");
    // An empty folder has no entries to bring its destination into being, so the folder itself has
    // to be created.
    ASSERT_TRUE(copyPathRecursive(dir / "emptySrc", dir / "emptyDst"));
    EXPECT_TRUE(fs::is_directory(dir / "emptyDst"));
    EXPECT_TRUE(fs::is_empty(dir / "emptyDst"));

    ASSERT_TRUE(copyPathRecursive(dir / "src/config.json", dir / "single.json"));
    EXPECT_EQ(AM_Test::readFile((dir / "single.json").string()), "{}");
}

// A sound set holding links to "/", to its own parent and to itself must be
// copied without walking them: links arrive as links with the same targets.
TEST_F(FileCopy, CopiesLinksAsLinksWithoutWalkingThem)
{
    fs::create_directories(dir / "src/Presets");
    AM_Test::writeFile((dir / "src/Presets/a.z2o").string(), "a");
    fs::create_symlink("/", dir / "src/root");
    fs::create_symlink("..", dir / "src/Presets/up");
    fs::create_symlink(".", dir / "src/self");
    fs::create_symlink("Presets/a.z2o", dir / "src/alias.z2o");

    ASSERT_TRUE(copyPathRecursive(dir / "src", dir / "dst"));
    // The targets are kept as written: "up" still says ".." and therefore points into the copy,
    // not back to the source. The set is complete, so anything reached by walking a link would
    // appear as an extra entry.
    const std::set<std::string> expected = {
        "d:Presets", "f:Presets/a.z2o=a", "l:Presets/up->..", "l:root->/", "l:self->.",
        "l:alias.z2o->Presets/a.z2o",
    };
    EXPECT_EQ(describeTree(dir / "dst"), expected);

    // A link named as the source is copied as that link.
    ASSERT_TRUE(copyPathRecursive(dir / "src/root", dir / "rootLink"));
    // symlink_status is needed here, since following the link would only show that "/" is a
    // folder.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "rootLink")));
}

class FileMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("move");
        fs::create_directories(dir / "src/Bank");
        AM_Test::writeFile((dir / "src/Bank/p.z2o").string(), "p");
    }
    // The replaced rename function is global and would otherwise reach into later tests.
    void TearDown() override { AM_FileUtilitiesTesting::setRenameFunction(nullptr); }

    // Keeps the contract of rename(2), -1 with the reason in errno, and touches nothing on disk.
    // EXDEV is the error that calls for a copy in place of a rename.
    static int crossDevice(const char*, const char*)
    {
        errno = EXDEV;
        return -1;
    }
    // EACCES is an ordinary refusal and no reason to fall back to copying.
    static int refused(const char*, const char*)
    {
        errno = EACCES;
        return -1;
    }

    fs::path dir;
};

TEST_F(FileMove, RenamesWithinOneFileSystem)
{
    EXPECT_TRUE(movePath(dir / "src", dir / "dst"));
    EXPECT_FALSE(existsAsAnything(dir / "src"));
    EXPECT_EQ(AM_Test::readFile((dir / "dst/Bank/p.z2o").string()), "p");
}

TEST_F(FileMove, CrossDeviceCopiesThenRemovesTheSource)
{
    // Both paths lie in one temporary folder, where a real rename would succeed, so the error is
    // injected to reach the copy.
    AM_FileUtilitiesTesting::setRenameFunction(&crossDevice);
    EXPECT_TRUE(movePath(dir / "src", dir / "dst"));
    EXPECT_FALSE(existsAsAnything(dir / "src"));
    EXPECT_EQ(AM_Test::readFile((dir / "dst/Bank/p.z2o").string()), "p");
}

TEST_F(FileMove, FailuresAreReportedAndTouchNothing)
{
    fs::create_directory(dir / "taken");
    struct Case {
        const char* what;
        AM_FileUtilitiesTesting::RenameFunction rename;
        fs::path to;
    };
    // The first case fails in the rename and must not try a copy, which would leave "dst" behind.
    // In the second the rename asks for a copy, and it is the copy that has to refuse the existing
    // folder.
    const Case cases[] = {
        {"rename refused", &refused, dir / "dst"},
        {"cross-device onto an existing folder", &crossDevice, dir / "taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_FileUtilitiesTesting::setRenameFunction(c.rename);
        LogCapture log;
        // Starts as true so that a throw, which skips the assignment, can't pass for the expected
        // false.
        bool moved = true;
        EXPECT_NO_THROW(moved = movePath(dir / "src", c.to));
        EXPECT_FALSE(moved);
        EXPECT_NE(log.text().find("ERROR: could not move '" + (dir / "src").string()), std::string::npos)
            << log.text();
        // The source has to survive every failure: it may be removed only after a complete copy.
        EXPECT_EQ(AM_Test::readFile((dir / "src/Bank/p.z2o").string()), "p");
    }
    EXPECT_FALSE(existsAsAnything(dir / "dst"));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

TEST(FilePermissions, AddsOwnerBitsByKind)
{
    const fs::path dir = AM_Test::makeTempDir("perms");
    struct Case {
        const char* what;
        bool folder;
        unsigned before;
        unsigned after;
    };
    // Bits are only added, 0600 for a file and 0700 for a folder: 0444 | 0600 gives 0644, and
    // 02550 | 0700 gives 02750 with set-gid kept. An executable file keeps the bit it has, but
    // none is added to a file without it.
    const Case cases[] = {
        {"file without bits gets rw, no execute", false, 0000, 0600},
        {"read-only file", false, 0444, 0644},
        {"file that is fine stays", false, 0640, 0640},
        {"executable file keeps its bit", false, 0500, 0700},
        {"folder without bits gets rwx", true, 0000, 0700},
        {"read-only folder keeps group and set-gid", true, 02550, 02750},
        {"folder that is fine stays", true, 0755, 0755},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / ("item" + std::to_string(index++));
        if (c.folder)
            fs::create_directory(path);
        else
            AM_Test::writeFile(path.string(), "x");
        // Set only after the content is written, since a file with mode 0000 could not be opened
        // for writing by an ordinary user.
        fs::permissions(path, static_cast<fs::perms>(c.before));
        EXPECT_TRUE(ensureOwnerPermissions(path));
        EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), c.after);
    }
}

TEST(FilePermissions, MissingPathRaisesOrReports)
{
    const fs::path missing = AM_Test::makeTempDir("perms") + "/missing";
    // One overload throws; the other, with an error code, returns false and fills it in.
    EXPECT_THROW(ensureOwnerPermissions(missing), fs::filesystem_error);
    boost::system::error_code error;
    EXPECT_FALSE(ensureOwnerPermissions(missing, error));
    EXPECT_TRUE(error);
}

TEST(FilePermissions, TextNamesTheBits)
{
    struct Case {
        std::uint16_t bits;
        const char* text;
    };
    // A full set of three bits gets one name, a partial set one name per bit: 0751 gives
    // owner_all, then group_read and group_exe, then others_exe. Every name is followed by a
    // blank, the last one too, while the fixed texts for 0 and 0xFFFF have none.
    const Case cases[] = {
        {0, "no_perms"},
        {0xFFFF, "perms_not_known"},
        {0777, "owner_all group_all others_all "},
        {0644, "owner_read owner_write group_read others_read "},
        {0751, "owner_all group_read group_exe others_exe "},
        {0x1000 | 04700 | 01000, "owner_all set_uid_on_exe sticky_bit add_perms "},
        {0x4000 | 0x2000 | 02000 | 0020, "group_write symlink_perms set_gid_on_exe remove_perms "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(permissionsToText(c.bits), c.text);
    }
}

TEST(FilePathSplit, FirstElementAndRest)
{
    struct Case {
        const char* path;
        const char* first;
        const char* rest;
    };
    // For an absolute path the first element is the root "/" itself. The rest never starts with a
    // slash, and a slash at the end is dropped, so "Presets/" has an empty rest.
    const Case cases[] = {
        {"Presets/Bass/a.z2o", "Presets", "Bass/a.z2o"},
        {"/usr/share/x/", "/", "usr/share/x"},
        {"config.json", "config.json", ""},
        {"Presets/", "Presets", ""},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [first, rest] = splitFirstPathElement(c.path);
        EXPECT_EQ(first.string(), c.first);
        EXPECT_EQ(rest.string(), c.rest);
    }
}

TEST(FileListing, SortedCaseInsensitiveWithoutHiddenEntries)
{
    const std::string dir = AM_Test::makeTempDir("list");
    for (const char* name : {"b.z2o", "A.z2o", ".hidden"})
        AM_Test::writeFile(dir + "/" + name, "");
    fs::create_directory(dir + "/C");

    // A plain byte order would put "C" before "b"; folders are sorted in among the files.
    const std::vector<std::string> expected = {dir + "/A.z2o", dir + "/b.z2o", dir + "/C"};
    EXPECT_EQ(listDirectorySorted(dir), expected);
    // A file and a missing path both give an empty list rather than an exception, so a caller
    // can't tell them from an empty folder.
    EXPECT_TRUE(listDirectorySorted(dir + "/b.z2o").empty());
    EXPECT_TRUE(listDirectorySorted(dir + "/missing").empty());
}

// The trash of the test's own home (XDG_DATA_HOME points into it), on the
// volume of the temporary folders.
TEST(FileTrash, AFolderGoesToTheTrashOfTheHomeAndTheReasonOfARefusalIsKept)
{
    LogCapture log;
    const std::string dir = AM_Test::makeTempDir("trash");
    fs::create_directories(dir + "/Bank/Sub");
    AM_Test::writeFile(dir + "/Bank/Sub/a.z2o", "#AM=Drumkrake\n");

    // Filled beforehand to show that success clears the text.
    std::string error = "stale";
    ASSERT_TRUE(moveToTrash(dir + "/Bank", error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(existsAsAnything(dir + "/Bank"));
    // Needs XDG_DATA_HOME to be set. The trash layout keeps the item under "files" and a record of
    // the same name with ".trashinfo" under "info".
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_TRUE(fs::exists(trash + "/files/Bank/Sub/a.z2o"));
    EXPECT_TRUE(fs::exists(trash + "/info/Bank.trashinfo"));

    // The folder has just gone to the trash, so the same call now meets a missing path and must
    // hand back the system's reason.
    EXPECT_FALSE(moveToTrash(dir + "/Bank", error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_NE(log.text().find("could not move '" + dir + "/Bank' to the trash: No such file or directory"),
              std::string::npos)
        << log.text();
}

TEST(FileTrash, ARefusedTrashLeavesTheFileInPlace)
{
    LogCapture log;
    const std::string dir = AM_Test::makeTempDir("trash");
    AM_Test::writeFile(dir + "/a.z2o", "x");
    // Refuses with a reason of its own and leaves the disk alone, so the test needs no volume
    // without a trash.
    AM_FileUtilitiesTesting::setTrashFunction([](const char*, std::string& text) {
        text = "Unable to find or create trash directory";
        return false;
    });
    std::string error;
    const bool trashed = moveToTrash(dir + "/a.z2o", error);
    // Reset right after the call, because this suite has no TearDown to do it.
    AM_FileUtilitiesTesting::setTrashFunction(nullptr);

    EXPECT_FALSE(trashed);
    EXPECT_EQ(error, "Unable to find or create trash directory");
    EXPECT_EQ(AM_Test::readFile(dir + "/a.z2o"), "x");
    EXPECT_NE(log.text().find("Unable to find or create trash directory"), std::string::npos);
}

} // namespace
