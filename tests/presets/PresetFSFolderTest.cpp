// File-system folders on temporary trees: the files each list kind accepts,
// links and hidden folders, the order of names, and the directories that
// must not take the browser down (a link back to an ancestor, a directory
// that cannot be read).

#include "presets/PresetFSFolder.h"

#include "presets/ModulePresetList.h"

#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::LogCapture;

std::vector<std::string> shownNames(const std::vector<PresetListItem>& items)
{
    std::vector<std::string> names;
    for (const PresetListItem& item : items)
        names.push_back(item.displayKey());
    return names;
}

std::vector<std::string> childNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (PresetFolder* child : folder.getChildren())
        names.push_back(child->getName());
    return names;
}

void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(AM_Test::writeFile(file.string(), "#AM=Drumkrake\n")) << file;
}

// Runs `check` as an ordinary user (root reads every directory, whatever
// its mode): in a child process that drops to "nobody" when the tests run
// as root. Answers what `check` answered, or -1 when the child failed.
int runUnprivileged(const std::function<int()>& check)
{
    if (::geteuid() != 0)
        return check();
    // Let the other user reach the folders of the test's home.
    for (fs::path folder = AM_Test::tempHome(); !folder.empty() && folder != "/"; folder = folder.parent_path()) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0)
            ::chmod(folder.c_str(), (status.st_mode & 07777) | 0111);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class FSFolder : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        base = AM_Test::makeTempDir("fsfolder");
    }
    void TearDown() override
    {
        list.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    ModulePresetList& makeList(std::int32_t kind)
    {
        list.reset();
        list = std::make_unique<ModulePresetList>(*editor, kind == kPresetListTuningFiles ? "Tuning" : "Presets",
                                                  "Presets", kind, 0, nullptr);
        return *list;
    }
    // A file-system folder "Lib" for `directory`, attached below the list's root.
    PresetFSFolder* attach(const fs::path& directory)
    {
        return static_cast<PresetFSFolder*>(
            list->rootFolder->appendChild(std::make_unique<PresetFSFolder>("Lib", directory)));
    }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::unique_ptr<ModulePresetList> list;
    fs::path base;
};

TEST_F(FSFolder, ListKindDecidesWhichFilesArePresets)
{
    for (const char* name : {"a.z2o", "b.fxp", "c.txt", "d.Z2O", "f.tun", "._g.z2o"})
        touch(base / name);
    // Named as presets, but no files: a folder and a link to nothing.
    fs::create_directories(base / "e.z2o");
    fs::create_symlink(base / "missing.z2o", base / "h.z2o");
    const struct {
        std::int32_t kind;
        std::vector<std::string> shown;
    } cases[] = {
        {kPresetListAllFormats, {"a", "b (VST)"}},
        {kPresetListAllFormatsAlt, {"a", "b (VST)"}},
        {kPresetListModulePresets, {"a"}},
        {kPresetListNone, {}},
        {kPresetListTuningFiles, {"f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        makeList(c.kind);
        PresetFSFolder* folder = attach(base);
        const std::vector<PresetListItem> items = folder->getPresetList();
        EXPECT_EQ(shownNames(items), c.shown);
        EXPECT_EQ(folder->getPresetCount(), static_cast<std::int32_t>(c.shown.size()));
        EXPECT_EQ(folder->hasPresets(), !c.shown.empty());
        for (const PresetListItem& item : items) {
            EXPECT_EQ(item.owner, folder);
            EXPECT_EQ(item.entry->directory, base.string());
            EXPECT_EQ(item.entry->treePath, "/Lib");
            EXPECT_EQ(item.entry->tagID, -1);
            EXPECT_EQ(item.entry->presetID, -1) << "a file on disk has no database id";
        }
    }
    EXPECT_TRUE(editor->messageBoxes.empty());
}

// Regression: the entries carried their running number as the database id,
// so loading the second file made database row 1 the current preset (its
// favourite mark and tags were then the ones edited).
TEST_F(FSFolder, LoadingAListedFileTakesNoDatabaseId)
{
    const AM_PatchTextBuffer patch = instrument->getPatch(true, nullptr);
    for (const char* name : {"a.z2o", "b.z2o", "c.z2o"})
        ASSERT_TRUE(AM_Test::writeFile((base / name).string(), std::string(patch.data(), patch.length())));
    makeList(kPresetListAllFormats);
    const std::vector<PresetListItem> items = attach(base)->getPresetList();
    ASSERT_EQ(shownNames(items), (std::vector<std::string>{"a", "b", "c"}));
    for (const PresetListItem& item : items) {
        SCOPED_TRACE(item.displayKey());
        ASSERT_TRUE(list->loadPresetItem(item));
        EXPECT_EQ(list->currentPresetName, item.displayKey());
        EXPECT_FALSE(list->currentPresetId.has_value());
    }
}

// Links are followed, hidden folders are folders, and names are sorted
// without regard to case; attaching reads the whole subtree.
TEST_F(FSFolder, LinksHiddenFoldersAndTheOrderOfNames)
{
    for (const char* name : {"beta.z2o", "Alpha.z2o", "gamma.z2o"})
        touch(base / "lib" / name);
    touch(base / "outside" / "target.z2o");
    fs::create_directories(base / "outside" / "Other" / "Inside");
    fs::create_directories(base / "lib" / ".hidden");
    fs::create_directories(base / "lib" / "Sub" / "Deep");
    fs::create_symlink(base / "outside" / "target.z2o", base / "lib" / "linked.z2o");
    fs::create_symlink(base / "outside" / "Other", base / "lib" / "LinkDir");

    makeList(kPresetListAllFormats);
    PresetFSFolder* folder = attach(base / "lib");
    EXPECT_EQ(shownNames(folder->getPresetList()), (std::vector<std::string>{"Alpha", "beta", "gamma", "linked"}));
    EXPECT_EQ(childNames(*folder), (std::vector<std::string>{".hidden", "LinkDir", "Sub"}));
    PresetFolder* linkDir = folder->children[1].get();
    EXPECT_EQ(linkDir->getPath(), "/Lib/LinkDir");
    EXPECT_EQ(childNames(*linkDir), std::vector<std::string>{"Inside"});
    EXPECT_EQ(childNames(*folder->children[2]), std::vector<std::string>{"Deep"});
    EXPECT_EQ(folder->children[2]->children[0]->level, 3);
}

// Regression: a link to an ancestor made every refresh recurse without end
// and overflow the stack.
TEST_F(FSFolder, ALinkBackToAnAncestorEndsWithOneLine)
{
    fs::create_directories(base / "lib" / "Sub");
    touch(base / "lib" / "Sub" / "Kick.z2o");
    fs::create_symlink(base / "lib", base / "lib" / "Sub" / "Up");
    fs::create_symlink(".", base / "lib" / "Self");

    makeList(kPresetListAllFormats);
    LogCapture log;
    PresetFSFolder* folder = attach(base / "lib");
    EXPECT_EQ(childNames(*folder), (std::vector<std::string>{"Self", "Sub"}));
    PresetFolder* up = folder->children[1]->children.at(0).get();
    EXPECT_EQ(up->getName(), "Up");
    EXPECT_TRUE(up->children.empty());
    EXPECT_TRUE(folder->children[0]->children.empty());
    EXPECT_EQ(log.count("leads back to"), 2) << log.text();
    EXPECT_EQ(log.count("'" + (base / "lib" / "Sub" / "Up").string() + "' leads back to '" + (base / "lib").string() +
                        "'"),
              1)
        << log.text();
    // The link's folder still lists what its directory holds.
    EXPECT_EQ(shownNames(up->getPresetList()), std::vector<std::string>{});
    EXPECT_EQ(up->getPresetCount(), 0);
    EXPECT_EQ(folder->children[1]->getPresetCount(), 1);
}

TEST_F(FSFolder, TheTreeStopsAtLevel64)
{
    fs::path deepest = base / "lib";
    for (int level = 1; level <= 66; ++level)
        deepest /= "d";
    fs::create_directories(deepest);
    makeList(kPresetListAllFormats);
    LogCapture log;
    PresetFolder* folder = attach(base / "lib");
    while (!folder->children.empty())
        folder = folder->children[0].get();
    EXPECT_EQ(folder->level, PresetFileFolder::kMaxFolderLevel);
    EXPECT_EQ(log.count("lies 64 levels deep; its sub-folders are left out"), 1) << log.text();
}

TEST_F(FSFolder, AnUnreadableDirectoryCountsAndListsNothing)
{
    const fs::path locked = base / "locked";
    touch(locked / "a.z2o");
    fs::create_directories(locked / "Inner");
    makeList(kPresetListAllFormats);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const int result = runUnprivileged([&]() {
        LogCapture log;
        PresetFSFolder* folder = attach(locked);
        int failures = 0;
        failures |= folder->getPresetCount() != 0 ? 1 : 0;
        failures |= !folder->children.empty() ? 2 : 0;
        failures |= folder->hasPresets() ? 4 : 0;
        failures |= !folder->getPresetList().empty() ? 8 : 0;
        failures |= log.count("cannot read '" + locked.string() + "'") < 1 ? 16 : 0;
        return failures;
    });
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(result, 0);
}

TEST_F(FSFolder, ADetachedFolderAcceptsNothing)
{
    touch(base / "a.z2o");
    PresetFSFolder folder("Loose", base);
    EXPECT_EQ(folder.getPresetCount(), 0);
    EXPECT_TRUE(folder.getPresetList().empty());
    EXPECT_FALSE(folder.hasPresets());
}

} // namespace
