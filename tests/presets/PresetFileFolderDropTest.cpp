// Drops onto file folders over real folder trees: the labels a hover shows
// (and that a hover writes nothing), the refusals of foreign presets,
// folders and archives, archive imports with free names and hostile names,
// copies and moves with their conflicts, and the ZIP archive a folder
// leaves the browser as.

#include "presets/PresetFSFolder.h"

#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/PresetDBFolder.h"

#include "presets/AM_PresetTransfer.h"
#include "presets/ModulePresetList.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <map>

namespace {

namespace fs = boost::filesystem;
using AM_Clipboard::DropContext;
using AM_Clipboard::Item;

// The two texts differ only in the name after "#AM=". The refusal tests expect kForeign to be
// reported as made for a different product, while kPreset is accepted, so this first line is what
// they turn on.
const std::string kPreset = "#AM=Drumkrake\nparam=1\n";
const std::string kForeign = "#AM=Otherkrake\nparam=1\n";

// Creates the parent folders first, so a test can name a deep file in one call. ASSERT_TRUE needs
// a void function and leaves only this helper; the calling test goes on after a failed write.
void write(const fs::path& file, const std::string& text = kPreset)
{
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(AM_Test::writeFile(file.string(), text)) << file;
}

// Every file and folder below `root` with its content: what a hover must leave alone.
std::map<std::string, std::string> treeOf(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    // The iterator does not descend into directory links by default, and symlink_status looks at
    // the link itself. A link such as "Link" therefore adds one key of its own, and the files
    // behind it are not listed a second time.
    for (fs::recursive_directory_iterator entry(root), end; entry != end; ++entry) {
        // Keys are relative to `root` and the map sorts them, so two snapshots compare equal
        // whatever order the file system lists its entries in.
        const std::string name = entry->path().lexically_relative(root).string();
        tree[name] = fs::is_directory(entry->symlink_status()) ? "<dir>" : AM_Test::readFile(entry->path().string());
    }
    return tree;
}

// In the tests below kind 1 is a folder, 2 an archive, 3 presets and 4 further presets. The path
// list is alternative 0 of the payload; promised items hold a Promiser pointer instead,
// alternative 3.
Item pathsItem(std::int32_t kind, std::vector<std::string> paths)
{
    Item item;
    item.type = 1;
    item.kind = kind;
    item.payload = std::move(paths);
    return item;
}

// `allowed` is a set of bits. The tests pass 1 for unpacking, 2 for moving and 4 for copying, so 6
// permits move and copy but no unpacking, and 7 permits all three.
DropContext contextOf(std::vector<Item> items, std::int32_t allowed = AM_Clipboard::kDropMove | AM_Clipboard::kDropCopy,
                      bool toggle = false)
{
    DropContext context;
    context.items = std::move(items);
    context.allowedOperations = allowed;
    context.heldKeys = toggle ? AM_Clipboard::kDropToggleKey : 0;
    return context;
}

// A ZIP file written by libzip itself, names taken as given (hostile ones too).
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    // ZIP_EXCL makes the open fail when the file exists, so each archive a test writes needs a
    // path of its own.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        // A trailing slash marks a folder entry; the content paired with such a name is ignored.
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // The contents outlive zip_close, which reads them.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // On success the archive takes over the source, so it is not freed here. The final 0 given
        // to zip_source_buffer leaves the bytes themselves with `entries`.
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // libzip writes the file on closing. Until this call succeeds there is no archive at `path` to
    // drop.
    ASSERT_EQ(zip_close(archive), 0);
}

// The entries of a ZIP file in their order, with their contents.
std::vector<std::pair<std::string, std::string>> readZip(const fs::path& path)
{
    // Stays empty when the archive cannot be opened, so a caller must check for that before it
    // takes the first entry.
    std::vector<std::pair<std::string, std::string>> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        // The size comes from the entry's own record. A folder entry has size 0 and so appears
        // with an empty content, as in {"Bass/Deep/", ""}.
        std::string content(stat.size, '\0');
        if (zip_file_t* file = zip_fopen_index(archive, index, 0)) {
            zip_fread(file, content.data(), stat.size);
            zip_fclose(file);
        }
        entries.emplace_back(stat.name, content);
    }
    zip_close(archive);
    return entries;
}

// Gives each test a fresh instrument, editor, list and library. `lib` is the folder the list
// shows, while `base` is a separate temporary folder for archives and dragged files. Since neither
// lies below the other, a test can snapshot them separately and see which side a drop has changed.
class FileFolderDrop : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        base = AM_Test::makeTempDir("filedrop");
        // The library is the list's own folder ("Local"), so the rebuild
        // after a drop reads it again.
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
        lib = list->listFolder().value();
        write(lib / "Bass" / "a.z2o");
        write(lib / "Bass" / "Sub" / "b.z2o");
        // "Bass2" begins with the same letters as "Bass" without lying inside it. A containment
        // check that merely compared the start of the path strings would take Bass2/x for a
        // sub-folder of Bass, and the hover and move tests would fail.
        fs::create_directories(lib / "Bass2" / "x");
        write(lib / "Keys" / "k.z2o");
        // The tree has to be built after the files are written, or folder() would not find these
        // directories.
        list->buildLocalFolders(false);
    }
    void TearDown() override
    {
        // These two settings are not made on the list, so destroying it does not undo them.
        // Without the reset, a later test would still see another volume or failing renames.
        AM_PresetTransferTesting::setSameVolumeAnswer(std::nullopt);
        AM_PresetTransferTesting::setRenameFunction(nullptr);
        // The list was built on the editor and the editor on the instrument, so they go in the
        // reverse order and none outlives what it refers to.
        list.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    // A list of another kind with a folder "Lib" over the library.
    void makeList(std::int32_t kind)
    {
        // Destroys the old list before the new one is constructed. A plain assignment would build
        // the new list first and have two alive on one editor for a moment.
        list.reset();
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kind, 0, nullptr);
        // Hangs the library into the tree by hand, so folder() finds the same directories whatever
        // kind of list is under test.
        list->rootFolder->appendChild(std::make_unique<PresetFSFolder>("Lib", lib));
    }
    // The file folder of a directory of the library (found again after every drop).
    PresetFileFolder& folder(const fs::path& directory)
    {
        // The cast gives null both when no folder matches and when the match is of another type.
        // The helper returns a reference and so cannot use a fatal assertion; it throws instead,
        // which gtest reports as a failure of the test.
        auto* found = dynamic_cast<PresetFileFolder*>(list->rootFolder->findByDirectory(directory));
        if (!found)
            throw std::runtime_error("no folder for " + directory.string());
        return *found;
    }
    std::string s(const fs::path& path) { return path.string(); }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::unique_ptr<ModulePresetList> list;
    fs::path base;
    fs::path lib;
};

// Each case makes one hover and no drop, so all cases can share one library, and a single
// comparison of the tree at the end covers them together.
TEST_F(FileFolderDrop, HoverLabelsOverFolderTrees)
{
    const fs::path bass = lib / "Bass";
    const std::string preset = s(lib / "Keys" / "k.z2o");
    // For folders the toggle key swaps the default: on one volume a move becomes a copy, and
    // across volumes a copy becomes a move. Presets follow this on one volume only; across volumes
    // they stay a copy with or without the key. For presets already in the target, the key turns a
    // refusal into "Duplicate".
    const struct {
        const char* name;
        std::vector<Item> items;
        fs::path target;
        bool toggle;
        // Empty leaves the question of volumes to the ordinary check, which sees the library as
        // one volume here; false makes source and target count as different volumes.
        std::optional<bool> sameVolume;
        std::string label;
        // The numbers are those of the allowed bits: 2 moves, 4 copies and 0 means no operation
        // was chosen.
        std::int32_t operation;
        // Compared with `extra`. It is not a sign of acceptance: duplicating a folder gives 0
        // although it is offered, and presets in place give 1 although they are refused.
        std::int32_t count;
    } cases[] = {
        {"folder on its parent", {pathsItem(1, {s(bass)})}, lib, false, {}, "Duplicate", 4, 0},
        {"folder on itself", {pathsItem(1, {s(bass)})}, bass, false, {}, "Not Allowed", 0, 0},
        {"folder on itself, other spelling", {pathsItem(1, {s(lib / "Keys" / ".." / "Bass") + "/"})}, bass, false, {},
         "Not Allowed", 0, 0},
        {"folder on its sub-folder", {pathsItem(1, {s(bass)})}, bass / "Sub", false, {}, "Copy To %1", 4, 1},
        {"folder on its sub-folder through a link", {pathsItem(1, {s(bass)})}, lib / "Link" / "Sub", false, {},
         "Copy To %1", 4, 1},
        {"Bass on Bass2/x", {pathsItem(1, {s(bass)})}, lib / "Bass2" / "x", false, {}, "Move To %1", 2, 1},
        {"folder, same volume, toggle", {pathsItem(1, {s(bass)})}, lib / "Keys", true, {}, "Copy To %1", 4, 1},
        {"folder, other volume", {pathsItem(1, {s(bass)})}, lib / "Keys", false, false, "Copy To %1", 4, 1},
        {"folder, other volume, toggle", {pathsItem(1, {s(bass)})}, lib / "Keys", true, false, "Move To %1", 2, 1},
        {"presets in place", {pathsItem(3, {preset})}, lib / "Keys", false, {}, "Not Allowed", 0, 1},
        {"presets in place, toggle", {pathsItem(3, {preset})}, lib / "Keys", true, {}, "Duplicate", 4, 1},
        {"presets, same volume", {pathsItem(3, {preset})}, bass, false, {}, "Move To %1", 2, 1},
        {"presets, other volume", {pathsItem(3, {preset})}, bass, false, false, "Copy To %1", 4, 1},
        {"presets, other volume, toggle", {pathsItem(3, {preset})}, bass, true, false, "Copy To %1", 4, 1},
        {"further presets only", {pathsItem(4, {preset})}, bass, false, {}, "Move To %1", 2, 1},
    };
    // Link/Sub is really Bass/Sub, so dragging Bass there must get the same answer as on the
    // direct path. The link is made before the rebuild, because the tree must contain it to be
    // hovered over.
    fs::create_directory_symlink(bass, lib / "Link");
    list->buildLocalFolders(false);
    const auto before = treeOf(lib);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AM_PresetTransferTesting::setSameVolumeAnswer(c.sameVolume);
        const DropContext context = contextOf(c.items, 6, c.toggle);
        PresetFileFolder& target = folder(c.target);
        const DropAction answer = target.getDropActions(context);
        EXPECT_EQ(answer.label, c.label);
        EXPECT_EQ(answer.action, c.operation);
        // The hover also stores its choice in the context, although that is const here. This is
        // how the decision reaches a later drop, and why the drop tests pass one context to both
        // calls.
        EXPECT_EQ(context.operation, c.operation);
        EXPECT_EQ(answer.extra, c.count);
        // The argument is filled in only where the label has a place for it. "Duplicate" and "Not
        // Allowed" have no %1, so theirs must be empty.
        EXPECT_EQ(answer.labelArgument, c.label.find("%1") != std::string::npos ? target.getClipboardName() : "");
    }
    EXPECT_EQ(treeOf(lib), before);
}

TEST_F(FileFolderDrop, ArchivesListKindsAndAllowedOperations)
{
    write(base / "set.zip", "not read while hovering");
    Item promisedArchive;
    promisedArchive.type = 1;
    promisedArchive.kind = 2;
    promisedArchive.promised = true;
    // The cast selects the Promiser alternative of the payload. As the pointer is null, the hover
    // has to answer without asking the promiser for any paths.
    promisedArchive.payload = static_cast<AM_Clipboard::Promiser*>(nullptr);
    const struct {
        const char* name;
        std::int32_t listKind;
        std::vector<Item> items;
        std::int32_t allowed;
        std::string label;
        // Tells two refusals apart. An archive whose unpacking is not among the allowed operations
        // still counts as 1, whereas an item the list does not take at all counts as 0, even when
        // all operations are allowed (7).
        std::int32_t count;
    } cases[] = {
        {"archive", kPresetListAllFormats, {pathsItem(2, {s(base / "set.zip")})}, 1, "Unpack In %1", 1},
        {"archive, unpack not allowed", kPresetListAllFormats, {pathsItem(2, {s(base / "set.zip")})}, 6,
         "Not Allowed", 1},
        {"promised archive", kPresetListAllFormats, {promisedArchive}, 7, "Not Allowed", 0},
        {"list kind 1 is every format", kPresetListAllFormatsAlt, {pathsItem(3, {s(lib / "Keys" / "k.z2o")})}, 6,
         "Move To %1", 1},
        {"list kind 3 takes nothing", kPresetListNone, {pathsItem(3, {s(lib / "Keys" / "k.z2o")})}, 6, "Not Allowed",
         0},
        {"module list ignores whole patches", kPresetListModulePresets, {pathsItem(3, {s(lib / "Keys" / "k.z2o")})},
         6, "Not Allowed", 0},
        {"move only", kPresetListAllFormats, {pathsItem(3, {s(lib / "Keys" / "k.z2o")})}, 2, "Move To %1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is fixed when a list is constructed, so each case needs a new one.
        makeList(c.listKind);
        const DropContext context = contextOf(c.items, c.allowed);
        const DropAction answer = folder(lib / "Bass").getDropActions(context);
        EXPECT_EQ(answer.label, c.label);
        EXPECT_EQ(answer.extra, c.count);
        // This is a new context that no hover has seen, so its operation was never set. The drop
        // has to answer false, even for the items the hover above accepted.
        EXPECT_FALSE(folder(lib / "Bass").drop(contextOf(c.items, 0))); // nothing chosen: nothing done
    }
    EXPECT_TRUE(fs::exists(lib / "Keys" / "k.z2o"));
}

// Folders and presets of another product or module, unknown and unreadable
// files: refused with their message, nothing on disk changed.
TEST_F(FileFolderDrop, ForeignFoldersAndPresetsAreRefused)
{
    // The module case names "Osc" in its "#cm=" line, which has to differ from the list's module
    // to be refused. kPreset has no such line.
    list->moduleName = "main";
    const struct {
        const char* name;
        std::string file;
        std::string content;
        std::string folderMessage;
        std::string presetMessage;
    } cases[] = {
        {"product", "p.z2o", kForeign, "Folder contains presets designed for a different product.",
         "Presets in drag are designed for a different product."},
        {"module", "m.z2o", "#AM=Drumkrake\n#cm=Osc\nparam=1\n",
         "Folder contains presets designed for a different module.",
         "Presets in drag are designed for a different module."},
        {"unknown", "u.xyz", "whatever", "Folder contains files of unknown format.", "Files of unknown format."},
        {"empty", "e.z2o", "", "Folder files can't be accessed.", "Files can't be accessed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dragged = base / (std::string("Foreign-") + c.name);
        // The bad file lies one level down, so it is found only if the check walks the whole
        // folder. The acceptable fine.z2o beside it shows that a single bad file refuses the
        // entire drop.
        write(dragged / "Deep" / c.file, c.content);
        write(dragged / "fine.z2o");
        // A file of unknown format in a hidden folder. If it were examined, the product, module
        // and empty cases could report an unknown format instead of their own message.
        write(dragged / ".hidden" / "skipped.xyz", "never looked at");
        const auto before = treeOf(base);
        const auto libraryBefore = treeOf(lib);
        editor->messageBoxes.clear();

        // The toggle key turns the default move into a copy, hence the 4 expected from the hover.
        // The refusal comes from the drop, not from the hover.
        DropContext folderDrop = contextOf({pathsItem(1, {s(dragged)})}, 6, true);
        PresetFileFolder& target = folder(lib / "Keys");
        ASSERT_EQ(target.getDropActions(folderDrop).action, 4);
        EXPECT_FALSE(target.drop(folderDrop));

        // The acceptable preset comes first, so checking just the first path of the drag would let
        // the bad one through.
        const DropContext presetDrop = contextOf({pathsItem(3, {s(dragged / "fine.z2o"), s(dragged / "Deep" / c.file)})},
                                                 6, true);
        folder(lib / "Keys").getDropActions(presetDrop);
        EXPECT_FALSE(folder(lib / "Keys").drop(presetDrop));

        // Each entry is the box's title and text joined by "|". Comparing the whole list also
        // proves that each of the two drops showed exactly one message, the folder's first.
        EXPECT_EQ(editor->messageBoxes, (std::vector<std::string>{"Drag & Drop Error|" + c.folderMessage,
                                                                  "Drag & Drop Error|" + c.presetMessage}));
        EXPECT_EQ(treeOf(base), before);
        EXPECT_EQ(treeOf(lib), libraryBefore);
    }
}

TEST_F(FileFolderDrop, ArchiveImports)
{
    const fs::path foreign = base / "foreign.zip";
    // One foreign preset is enough to refuse the archive: the good Set/a.z2o must not be unpacked
    // either.
    writeZip(foreign, {{"Set/", ""}, {"Set/a.z2o", kPreset}, {"Set/b.z2o", kForeign}});
    const fs::path unknown = base / "unknown.zip";
    // Neither the unknown format nor info.json counts as something to install, so the archive is
    // treated as having no content.
    writeZip(unknown, {{"Set/", ""}, {"Set/a.xyz", "?"}, {"Set/info.json", "{}"}});
    const fs::path bass = base / "bass.zip";
    // There is no entry for "Bass/Deep/" itself, so the import has to create that folder from the
    // path of c.z2o. The archive mixes entries to keep with others to leave out.
    writeZip(bass, {{"Bass/", ""},
                    {"Bass/a.z2o", kPreset},
                    {"Bass/Deep/c.z2o", kPreset},
                    {"Bass/empty.txt", ""},
                    {"Bass/odd.xyz", "left out"},
                    {"Bass/.hidden.z2o", kPreset},
                    {"loose.z2o", kPreset}});
    // Hovers and drops with one context, as the drop needs the operation the hover chose. The
    // folder is looked up for each call because a drop rebuilds the tree.
    const auto unpack = [this](const fs::path& archive) {
        const DropContext context = contextOf({pathsItem(2, {archive.string()})}, 1);
        EXPECT_EQ(folder(lib).getDropActions(context).label, "Unpack In %1");
        return folder(lib).drop(context);
    };

    const auto before = treeOf(lib);
    EXPECT_FALSE(unpack(foreign));
    EXPECT_FALSE(unpack(unknown));
    EXPECT_EQ(editor->messageBoxes,
              (std::vector<std::string>{"Import Error|Presets inside of the ZIP archive are designed for a different product.",
                                        "Import Error|Nothing to install."}));
    EXPECT_EQ(treeOf(lib), before);

    // An archive that cannot be read is passed over and counted.
    write(base / "broken.zip", "PK not really");
    editor->messageBoxes.clear();
    EXPECT_FALSE(unpack(base / "broken.zip"));
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Import Error|Some files could not be imported (1)."});
    EXPECT_EQ(treeOf(lib), before);
    editor->messageBoxes.clear();

    // Bass exists: the archive's Bass becomes "Bass 2", then "Bass 3".
    unpack(bass);
    unpack(bass);
    for (const char* name : {"Bass 2", "Bass 3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AM_Test::readFile(s(lib / name / "a.z2o")), kPreset);
        EXPECT_EQ(AM_Test::readFile(s(lib / name / "Deep" / "c.z2o")), kPreset);
        EXPECT_TRUE(fs::is_regular_file(lib / name / "empty.txt")); // an empty file stays a file
        EXPECT_FALSE(fs::exists(lib / name / "odd.xyz"));
        EXPECT_FALSE(fs::exists(lib / name / ".hidden.z2o"));
    }
    // The first import finds the name free and keeps it; the second gets a number before the
    // extension. Top-level files are thus renamed one by one, independently of the folder "Bass".
    EXPECT_TRUE(fs::exists(lib / "loose.z2o"));
    EXPECT_TRUE(fs::exists(lib / "loose 2.z2o"));
    EXPECT_TRUE(fs::exists(lib / "Bass" / "a.z2o")); // the old Bass untouched
    // Entries left out of an otherwise usable archive, such as odd.xyz, are passed over without a
    // message.
    EXPECT_TRUE(editor->messageBoxes.empty());
    // The tree was built again and shows the new folders.
    EXPECT_NE(list->rootFolder->findByDirectory(lib / "Bass 3"), nullptr);
}

// Regression: only the accident that ".." begins with "." kept such names
// out; absolute and ".." names now never reach the disk.
TEST_F(FileFolderDrop, HostileArchiveStaysBelowTheFolder)
{
    const fs::path hostile = base / "hostile.zip";
    // The first name climbs directly and the second is absolute. The third hides its climb behind
    // a valid first part: "Set/../../up.z2o" comes down to "../up.z2o".
    writeZip(hostile, {{"../escaped.z2o", kPreset},
                       {"/tmp/absolute.z2o", kPreset},
                       {"Set/../../up.z2o", kPreset},
                       {"Set/ok.z2o", kPreset}});
    const DropContext context = contextOf({pathsItem(2, {s(hostile)})}, 1);
    folder(lib).getDropActions(context);
    folder(lib).drop(context);
    // The refusal works entry by entry, so the one proper name in the archive is still installed.
    EXPECT_TRUE(fs::exists(lib / "Set" / "ok.z2o"));
    EXPECT_FALSE(fs::exists(base / "escaped.z2o"));
    EXPECT_FALSE(fs::exists(base / "up.z2o"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.z2o"));
    // The drop goes onto `lib`, so this is where "../escaped.z2o" would land if it were simply
    // joined to the folder.
    EXPECT_FALSE(fs::exists(lib.parent_path() / "escaped.z2o"));
    EXPECT_EQ(treeOf(base).size(), 1u); // hostile.zip alone
    EXPECT_EQ(treeOf(lib / "Set").size(), 1u);
}

// Copies: a duplicate beside the source, the paths stored under
// "ResultingPaths", a taken name asked about, a folder never copied into itself.
TEST_F(FileFolderDrop, CopiesAndTheirConflicts)
{
    // Dropping a folder on its own parent means a duplicate. "Bass" is taken and the copy becomes
    // "Bass 2", which is a different name from the "Bass2" already in the library.
    DropContext duplicate = contextOf({pathsItem(1, {s(lib / "Bass")})});
    ASSERT_EQ(folder(lib).getDropActions(duplicate).label, "Duplicate");
    EXPECT_TRUE(folder(lib).drop(duplicate));
    EXPECT_EQ(AM_Test::readFile(s(lib / "Bass 2" / "Sub" / "b.z2o")), kPreset);
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // the assertion below can report it. A missing key makes at() throw.
    const auto* resulting = boost::any_cast<std::vector<std::string>>(&list->userData.at(AM_Clipboard::kResultingPathsKey));
    ASSERT_NE(resulting, nullptr);
    EXPECT_EQ(*resulting, std::vector<std::string>{s(lib / "Bass 2")});

    // Keys/k.z2o onto Bass twice: the second time the name is taken.
    const std::string old = kPreset + "// old\n";
    // The content differs from that of the dragged file, so an overwrite would show in the
    // comparison below.
    write(lib / "Bass" / "k.z2o", old);
    // The answers are used up in order, one per question: the first round skips and the second
    // keeps both files. Skipping still counts as a successful drop.
    editor->answers = {"Skip", "Keep Both"};
    for (int round = 0; round < 2; ++round) {
        const DropContext copy = contextOf({pathsItem(3, {s(lib / "Keys" / "k.z2o")})}, 6, true);
        ASSERT_EQ(folder(lib / "Bass").getDropActions(copy).label, "Copy To %1");
        EXPECT_TRUE(folder(lib / "Bass").drop(copy));
    }
    EXPECT_EQ(editor->messageBoxes.size(), 2u);
    EXPECT_EQ(editor->messageBoxes[0], "Preset k.z2o already exists at " + s(lib / "Bass") + ".|What to do?");
    EXPECT_EQ(AM_Test::readFile(s(lib / "Bass" / "k.z2o")), old);
    EXPECT_EQ(AM_Test::readFile(s(lib / "Bass" / "k 2.z2o")), kPreset);
    // The list holds the result of the latest drop alone; the "Bass 2" stored by the duplicate is
    // gone.
    EXPECT_EQ(*boost::any_cast<std::vector<std::string>>(&list->userData.at(AM_Clipboard::kResultingPathsKey)),
              std::vector<std::string>{s(lib / "Bass" / "k 2.z2o")});

    // Regression: copying a folder into its own sub-folder (offered as a
    // copy) walked into its own output; it is refused with a message.
    editor->messageBoxes.clear();
    const auto before = treeOf(lib);
    // The hover still offers the copy, so the drop itself must refuse it, and must do so before it
    // writes anything.
    DropContext intoItself = contextOf({pathsItem(1, {s(lib / "Bass")})});
    ASSERT_EQ(folder(lib / "Bass" / "Sub").getDropActions(intoItself).label, "Copy To %1");
    EXPECT_FALSE(folder(lib / "Bass" / "Sub").drop(intoItself));
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Copy Error|A folder can't be copied into itself."});
    EXPECT_EQ(treeOf(lib), before);
}

// Moves: a rename on one volume, a complete copy and then the removal of the
// source across volumes; a failed copy keeps the source.
TEST_F(FileFolderDrop, MovesWithinAndAcrossVolumes)
{
    DropContext move = contextOf({pathsItem(1, {s(lib / "Bass")})});
    ASSERT_EQ(folder(lib / "Bass2" / "x").getDropActions(move).label, "Move To %1");
    EXPECT_TRUE(folder(lib / "Bass2" / "x").drop(move));
    EXPECT_FALSE(fs::exists(lib / "Bass"));
    EXPECT_EQ(AM_Test::readFile(s(lib / "Bass2" / "x" / "Bass" / "Sub" / "b.z2o")), kPreset);

    // The function replaces the rename used by transfers and returns 0 or an error number, not -1.
    // A copy is written under a name beginning with ".am-copy-" and then renamed to its final one,
    // so those renames must go through or the fallback could never finish.
    AM_PresetTransferTesting::setRenameFunction([](const char* from, const char* to) -> int {
        // Only the files of a copy (temporary names) may be renamed.
        if (fs::path(from).filename().string().rfind(".am-copy-", 0) == 0)
            return ::rename(from, to) == 0 ? 0 : errno;
        // EXDEV is what rename reports when source and target are on different file systems; it
        // sends the move down the path of copying and then removing.
        return EXDEV;
    });
    const DropContext across = contextOf({pathsItem(3, {s(lib / "Keys" / "k.z2o")})});
    folder(lib / "Bass2").getDropActions(across);
    EXPECT_TRUE(folder(lib / "Bass2").drop(across));
    EXPECT_FALSE(fs::exists(lib / "Keys" / "k.z2o"));
    EXPECT_EQ(AM_Test::readFile(s(lib / "Bass2" / "k.z2o")), kPreset);

    // A copy that fails keeps the source and leaves no partial copy.
    AM_PresetTransferTesting::setRenameFunction([](const char*, const char*) -> int { return EXDEV; });
    editor->messageBoxes.clear();
    const DropContext failing = contextOf({pathsItem(1, {s(lib / "Bass2" / "x" / "Bass")})});
    folder(lib / "Keys").getDropActions(failing);
    EXPECT_FALSE(folder(lib / "Keys").drop(failing));
    EXPECT_TRUE(fs::exists(lib / "Bass2" / "x" / "Bass" / "Sub" / "b.z2o"));
    EXPECT_FALSE(fs::exists(lib / "Keys" / "Bass"));
    // The "2" matches the two presets in the moved folder, a.z2o and Sub/b.z2o. Its sub-folder is
    // not counted.
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Move Error|2 items could not be moved."});
}

// Regression: a move left the current preset's path (and the instrument's
// "PFold") where the file was, so the list lost its current row and the
// next save or reload went to a file that was gone.
TEST_F(FileFolderDrop, TheCurrentPresetFollowsItsMove)
{
    struct Case {
        const char* name;
        fs::path current;  // the current preset before the move
        fs::path moved;    // what is dragged
        fs::path into;     // the folder dropped on
        fs::path after;    // the current preset afterwards
    };
    // The cases share one library and depend on their order. The first puts Bass below Bass2/x and
    // the second puts k.z2o into Bass2; the third starts from both results. The three cover a move
    // of a folder above the current preset, of the preset itself, and of an unrelated file.
    const Case cases[] = {
        {"its folder", lib / "Bass" / "Sub" / "b.z2o", lib / "Bass", lib / "Bass2" / "x",
         lib / "Bass2" / "x" / "Bass" / "Sub" / "b.z2o"},
        {"the file itself", lib / "Keys" / "k.z2o", lib / "Keys" / "k.z2o", lib / "Bass2",
         lib / "Bass2" / "k.z2o"},
        {"another file", lib / "Bass2" / "k.z2o", lib / "Bass2" / "x" / "Bass" / "a.z2o", lib / "Keys",
         lib / "Bass2" / "k.z2o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->setCurrentPreset(s(c.current), c.current.stem().string(), nullptr, false);
        // The kind is read from the disk and therefore has to be determined before the drop takes
        // the source away.
        const DropContext move = contextOf({pathsItem(fs::is_directory(c.moved) ? 1 : 3, {s(c.moved)})});
        folder(c.into).getDropActions(move);
        // Fatal on purpose: the later cases have no files to work with if a move fails.
        ASSERT_TRUE(folder(c.into).drop(move));
        ASSERT_TRUE(fs::exists(c.after));
        EXPECT_EQ(list->currentPresetPath, s(c.after));
        EXPECT_EQ(list->currentPresetFolder, s(c.after.parent_path()));
        EXPECT_EQ(list->currentPresetName, c.after.stem().string());
        // The third case leaves the current preset where it was, so the instrument's texts are
        // compared only where the move changed its path.
        if (c.current != c.after) {
            EXPECT_EQ(instrument->coreText("PFile"), c.after.filename().string());
            EXPECT_EQ(instrument->coreText("PFold"), s(c.after.parent_path()));
        }
    }
}

TEST_F(FileFolderDrop, ClipboardItemsOfAFileFolder)
{
    PresetFileFolder& bass = folder(lib / "Bass");
    // Building an item only stores the promiser, so one that delivers nothing is enough here.
    struct NoPromiser : AM_Clipboard::Promiser {
        std::vector<std::string> getPromisedPaths(Item&, const std::string&) override { return {}; }
    } promiser;
    std::vector<Item> items;
    // The last argument selects the form: 0 adds the folder by its path, 2 adds a promised
    // archive, and 3 adds nothing for a file folder.
    bass.createClipboardItem(items, &promiser, 3);
    EXPECT_TRUE(items.empty());
    bass.createClipboardItem(items, &promiser, 0);
    bass.createClipboardItem(items, &promiser, 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, 1);
    EXPECT_FALSE(items[0].promised);
    EXPECT_EQ(std::get<0>(items[0].payload), std::vector<std::string>{s(lib / "Bass")});
    EXPECT_EQ(items[1].kind, 2);
    EXPECT_TRUE(items[1].promised);
    // The item keeps the caller's pointer itself, so the promiser has to live as long as the items
    // do.
    EXPECT_EQ(std::get<3>(items[1].payload), &promiser);
    EXPECT_EQ(boost::any_cast<std::string>(*items[1].findUserData(AM_Clipboard::kDropNameKey)), "Bass.zip");
}

// The archive a folder is packed into: the folder's own entry first,
// everything below it, skipped entries left out, empty files kept as files;
// a folder below a hidden folder packs whole.
TEST_F(FileFolderDrop, PackingAFolder)
{
    // ".tarvo" lies above the packed folder. The rule that skips hidden names must look only at
    // what is below Bass, or nothing would be packed.
    const fs::path bass = base / ".tarvo" / "Presets" / "Bass";
    write(bass / "a.z2o");
    write(bass / "Deep" / "b.z2o", "deep");
    write(bass / "empty.z2o", "");
    write(bass / "info.json", "{}");
    write(bass / ".DS_Store", "x");
    list->rootFolder->appendChild(std::make_unique<PresetFSFolder>("Bass", bass));
    PresetFileFolder& folderOfBass = folder(bass);
    Item item;
    folderOfBass.copyContentsTo(item, s(base / "Bass.zip"));

    auto entries = readZip(base / "Bass.zip");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, "Bass/");
    // Only the place of the folder's own entry is fixed; the rest may come in any order and is
    // sorted for the comparison. Upper case sorts before lower case, so "Bass/Deep/" precedes
    // "Bass/a.z2o".
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"Bass/", ""},
                                                                        {"Bass/Deep/", ""},
                                                                        {"Bass/Deep/b.z2o", "deep"},
                                                                        {"Bass/a.z2o", kPreset},
                                                                        {"Bass/empty.z2o", ""}}));
    EXPECT_TRUE(editor->messageBoxes.empty());

    // An existing destination stays byte for byte.
    write(base / "Old.zip", "precious");
    folderOfBass.copyContentsTo(item, s(base / "Old.zip"));
    EXPECT_EQ(AM_Test::readFile(s(base / "Old.zip")), "precious");

    // A write that fails at its end leaves nothing, no temporary file either.
    AM_PresetTransferTesting::setRenameFunction([](const char*, const char*) -> int { return EIO; });
    const auto before = treeOf(base);
    folderOfBass.copyContentsTo(item, s(base / "Failed.zip"));
    EXPECT_EQ(treeOf(base), before);
    // One message comes from the refused Old.zip and one from this failure, as there were none
    // before those two exports.
    EXPECT_EQ(editor->messageBoxes.size(), 2u);
    EXPECT_EQ(editor->messageBoxes.back(), "Export Error|Some files could not be packed (1).");
}

// The same drops over a scanned library: moved presets and folders keep
// their rows (ids and marks), copies get rows of their own with the tags of
// their sources. Library: /Local: A.z2o (favourite mark 1), Keep/, Sub/B.z2o.
class DatabaseDrop : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        // Maps the library folder to the name "/Local". The rows store paths in this form, for
        // example "/Local/Sub" for the folder of B.z2o.
        library.searchPaths = {{"/Local", library.folder}};
        library.write("A.z2o", AM_PresetTest::presetText("Author=Me"));
        library.write("Sub/B.z2o", AM_PresetTest::presetText("Author=Me"));
        fs::create_directories(library.folder / "Keep");
        database = library.open(":memory:");
        AM_PresetTest::Library::scanAndWait(*database, library);
        impl().state.store(6);
        aID = impl().getPresetIDForPath(library.folder / "A.z2o").value();
        // The mark the move, copy and promise tests look for later; without it they would have
        // nothing to follow.
        ASSERT_TRUE(impl().setPresetTagInRange(aID, 1));

        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, database);
        // Removes the folders the list made for itself, leaving the database folder as the only
        // root that findByDirectory can search.
        list->rootFolder->children.clear();
        auto* local = static_cast<PresetDBFolder*>(
            list->rootFolder->appendChild(std::make_unique<PresetDBFolder>("Local", library.folder)));
        local->buildDBFolderTree(AM_Presets::findCacheEntry(impl().folderTree()->children, "Local"));
    }
    void TearDown() override
    {
        // The list was given both the editor and the database, so it goes before them.
        list.reset();
        editor.reset();
        database.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    AM_Presets::Database::Impl& impl() { return implOf(*database); }
    std::vector<std::string> rowsOf(const std::string& sql) { return AM_PresetTest::rows(impl().connection, sql); }
    PresetFileFolder& folder(const fs::path& directory)
    {
        return *dynamic_cast<PresetFileFolder*>(list->rootFolder->findByDirectory(directory));
    }
    // Passes the same context to the hover and the drop, since the drop carries out the operation
    // the hover has stored in it.
    bool dropOnto(const fs::path& directory, const DropContext& context)
    {
        folder(directory).getDropActions(context);
        return folder(directory).drop(context);
    }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    AM_PresetTest::Library library;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    std::int64_t aID = -1;
};

TEST_F(DatabaseDrop, MovedPresetsKeepTheirRowsAndMarks)
{
    const fs::path a = library.folder / "A.z2o";
    ASSERT_TRUE(dropOnto(library.folder / "Sub", contextOf({pathsItem(3, {a.string()})})));
    EXPECT_TRUE(fs::exists(library.folder / "Sub" / "A.z2o"));
    // A row holds the folder and the name without its extension, and the query joins its columns
    // with "|". The id was read before the move, so this shows that the old row was changed and
    // not replaced.
    EXPECT_EQ(rowsOf("SELECT path, name FROM main.presets WHERE presetID=" + std::to_string(aID) + ";"),
              std::vector<std::string>{"/Local/Sub|A"});
    EXPECT_EQ(rowsOf("SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(aID) + " AND tagID < 10000;"),
              std::vector<std::string>{"1"});
    // A.z2o and Sub/B.z2o make two. A move that registered the file anew and kept the old row
    // would give three.
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM main.presets;"), std::vector<std::string>{"2"});
}

TEST_F(DatabaseDrop, CopiesAreRegisteredWithTheTagsOfTheirSources)
{
    const fs::path a = library.folder / "A.z2o";
    // The toggle key makes this a copy; without it the same drag would move the preset.
    ASSERT_TRUE(dropOnto(library.folder / "Keep", contextOf({pathsItem(3, {a.string()})}, 6, true)));
    const auto* resulting =
        boost::any_cast<std::vector<std::string>>(&list->userData.at(AM_Clipboard::kResultingPathsKey));
    ASSERT_NE(resulting, nullptr);
    EXPECT_EQ(*resulting, std::vector<std::string>{(library.folder / "Keep" / "A.z2o").string()});
    const std::optional<std::int64_t> copy = impl().getPresetIDForPath(library.folder / "Keep" / "A.z2o");
    ASSERT_TRUE(copy.has_value());
    EXPECT_NE(*copy, aID);
    EXPECT_EQ(rowsOf("SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(*copy) + " AND tagID < 10000;"),
              std::vector<std::string>{"1"});
    // The source keeps its own row and its old place, so the copy did not take the row over.
    EXPECT_EQ(rowsOf("SELECT path FROM main.presets WHERE presetID=" + std::to_string(aID) + ";"),
              std::vector<std::string>{"/Local"});
}

TEST_F(DatabaseDrop, MovedFoldersTakeTheirRowsAlong)
{
    // Looked up before the move, while the old path is still valid. The check afterwards goes by
    // id and so follows the row itself.
    const std::int64_t bID = impl().getPresetIDForPath(library.folder / "Sub" / "B.z2o").value();
    ASSERT_TRUE(dropOnto(library.folder / "Keep", contextOf({pathsItem(1, {(library.folder / "Sub").string()})})));
    EXPECT_TRUE(fs::exists(library.folder / "Keep" / "Sub" / "B.z2o"));
    EXPECT_EQ(rowsOf("SELECT path FROM main.presets WHERE presetID=" + std::to_string(bID) + ";"),
              std::vector<std::string>{"/Local/Keep/Sub"});
}

// A promiser that writes one preset per promise and records its origin, as
// the browser view does for presets dragged out of a database folder.
class CopyingPromiser : public AM_Clipboard::Promiser {
public:
    explicit CopyingPromiser(fs::path origin) : source(std::move(origin)) {}
    std::vector<std::string> getPromisedPaths(Item& item, const std::string& target) override
    {
        const fs::path copy = fs::path(target) / "Promised.z2o";
        // copy_file throws if the target exists, so this promiser can serve a given folder only
        // once.
        fs::copy_file(source, copy);
        // The key is the path of the written copy and the value is the path of its origin. This
        // entry links the new file to the preset whose tags it should get.
        item.setUserData(copy.string(), source.string());
        return {copy.string()};
    }
    fs::path source;
};

// Promised presets are written into the folder and registered with the
// tags of their origin; the drop itself answers false.
TEST_F(DatabaseDrop, PromisedPresetsAreRegisteredWithTheirOriginsTags)
{
    // The item stores a bare pointer to this object, so it is declared first and outlives the
    // context.
    CopyingPromiser promiser(library.folder / "A.z2o");
    Item promised;
    promised.type = 1;
    promised.kind = 3;
    promised.promised = true;
    promised.payload = static_cast<AM_Clipboard::Promiser*>(&promiser);
    const DropContext context = contextOf({promised});
    // A promised preset is offered as a copy although moving is allowed and no key is held.
    EXPECT_EQ(folder(library.folder / "Keep").getDropActions(context).label, "Copy To %1");
    EXPECT_FALSE(folder(library.folder / "Keep").drop(context));
    const std::optional<std::int64_t> copy = impl().getPresetIDForPath(library.folder / "Keep" / "Promised.z2o");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(rowsOf("SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(*copy) + " AND tagID < 10000;"),
              std::vector<std::string>{"1"});
}

TEST_F(DatabaseDrop, CountsPathsTheTreeKnows)
{
    // Lies beside the library folder and has the right extension, so only the tree's ignorance of
    // it keeps it out of the count.
    write(library.folder.parent_path() / "outside.z2o");
    const std::vector<std::string> paths = {(library.folder / "Sub").string(),
                                            (library.folder / "A.z2o").string(),
                                            (library.folder / "Sub" / "B.z2o").string(),
                                            (library.folder.parent_path() / "outside.z2o").string(),
                                            (library.folder / "missing").string(),
                                            library.folder.parent_path().string()};
    // Sub is a folder the tree knows and counts although the filter would reject it; A.z2o and
    // B.z2o pass the filter, which makes 3. The outside file, the missing path and the library's
    // parent are unknown to the tree.
    EXPECT_EQ(list->countAcceptedPaths(paths, [](const fs::path& path) { return path.extension() == ".z2o"; }), 3);
    // With this filter B.z2o drops out, and the folder Sub and A.z2o remain.
    EXPECT_EQ(list->countAcceptedPaths(paths, [](const fs::path& path) { return path.stem() == "A"; }), 2);
}

} // namespace
