// Folder clipboard items and promised copies on temporary folders: drop
// names, the conflict question and its answers, Replace, Keep Both and Stop,
// ZIP archives, and names that must never leave the target folder.

#include "PresetFolderTestKit.h"

#include "presets/AM_PresetDialogs.h"
#include "presets/AM_ZipListing.h"
#include "presets/AM_PresetTransfer.h"
#include "presets/PresetFolderClipboard.h"
#include "presets/PresetRootFolder.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::addChild;
using AM_FolderTest::FileFolder;
using AM_FolderTest::ListFolder;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Every file and folder below `dir`, relative to it, folders with a "/".
std::set<std::string> treeOf(const fs::path& dir)
{
    // A set makes the comparison independent of the order in which the file system lists entries.
    std::set<std::string> entries;
    for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) {
        std::string relative = it->path().lexically_relative(dir).string();
        // symlink_status() does not follow links, so a link to a directory is listed without the
        // "/" and cannot pass for a copied folder.
        if (fs::is_directory(it->symlink_status()))
            relative += "/";
        entries.insert(relative);
    }
    return entries;
}

// One recorded call of the question dialog. The handler fills it by position, so the fields must
// keep the order of the handler's parameters.
struct Question {
    std::string headline;
    std::string text;
    std::vector<std::string> answers;
    std::int32_t level = 0;
};

// Sets up a library of presets and a drop target, and answers the dialogs.
class FolderClipboard : public testing::Test {
protected:
    void SetUp() override
    {
        // base holds library and target side by side, so a copy that climbs out of the target
        // lands where strays() sees it.
        base = AM_Test::makeTempDir("clipboard");
        library = fs::path(base) / "library";
        target = fs::path(base) / "target";
        fs::create_directories(library / "Pads");
        fs::create_directories(library / "Bass");
        fs::create_directories(target);
        // Soft.z2o exists in both Pads and Bass with different text. Copying both into one folder
        // forces a name clash, and the text tells which source a copy came from.
        write(library / "Pads" / "Soft.z2o", "soft");
        write(library / "Pads" / "Warm.fxp", "warm");
        write(library / "Bass" / "Soft.z2o", "soft bass");
        write(library / "Bass" / "Deep.z2o", "deep");
        // Both handlers capture the fixture, so they must not outlive it; TearDown() replaces them
        // with empty ones.
        AM_PresetDialogs::setHandlers(
            [this](const std::string& headline, const std::string& text, const std::vector<std::string>& answers,
                   std::int32_t level) {
                questions.push_back({headline, text, answers, level});
                // Returned for whatever is asked, even when it is not among the offered answers.
                // Some tests rely on that to give an invalid reply.
                return answer;
            },
            [this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override { AM_PresetDialogs::setHandlers({}, {}); }

    // ASSERT_TRUE needs a function returning void. On failure it leaves only this helper, and the
    // calling test goes on.
    static void write(const fs::path& file, const std::string& text) { ASSERT_TRUE(AM_Test::writeFile(file.string(), text)); }
    std::string at(const std::string& relative) const { return (library / relative).string(); }

    // Mode 1 makes an item for a folder copy, mode 2 one for a ZIP archive. The promiser is null
    // because the tests call getPromisedPaths() on the folder themselves. EXPECT is used since
    // ASSERT cannot leave a function that returns a value; an empty item stands in when none was
    // made.
    AM_Clipboard::Item itemFor(PresetFolder& folder, std::int32_t mode)
    {
        std::vector<AM_Clipboard::Item> items;
        folder.createClipboardItem(items, nullptr, mode);
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? AM_Clipboard::Item() : items.front();
    }
    // Everything in the base folder outside the library and the target.
    std::set<std::string> strays() const
    {
        // treeOf(target) cannot see what was written beside the target, so this looks one level
        // higher.
        std::set<std::string> found;
        for (fs::directory_iterator it(base), end; it != end; ++it) {
            if (it->path() != library && it->path() != target)
                found.insert(it->path().filename().string());
        }
        return found;
    }

    std::string base;
    fs::path library;
    fs::path target;
    // Set this before the call that asks. The empty default acts like a dialog closed without a
    // choice.
    std::string answer;
    std::vector<Question> questions;
    std::vector<std::string> messages;
};

std::string dropNameOf(const AM_Clipboard::Item& item)
{
    // The item must already carry a drop name, stored as std::string; boost::any_cast throws for
    // another type.
    return boost::any_cast<std::string>(*item.findUserData(AM_Clipboard::kDropNameKey));
}

TEST_F(FolderClipboard, DropNamesAreSafeFileNames)
{
    const struct {
        const char* name;
        const char* folderDrop; // nullptr: refused, no item
        const char* archiveDrop;
    } cases[] = {
        {" .word ", ".word", ".word.zip"}, // the blanks go after the dot test
        {".hidden", "_hidden", "_hidden.zip"},
        {"a/b", "a b", "a b.zip"},
        {"../../etc", "_. .. etc", "_. .. etc.zip"},
        {"???", "folder", "folder.zip"},
        {"Grüße \"x\"", "Grüße  x", "Grüße  x.zip"},
        {" ..", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListFolder folder(c.name);
        // Each name runs as a folder copy (1) and as an archive (2), since both take their drop
        // name from the same folder name.
        for (const std::int32_t mode : {1, 2}) {
            std::vector<AM_Clipboard::Item> items;
            int promiserStandIn = 0;
            auto* promiser = reinterpret_cast<AM_Clipboard::Promiser*>(&promiserStandIn); // never called
            folder.createClipboardItem(items, promiser, mode);
            // A refused name adds no item at all in either mode, so there is nothing further to
            // check.
            if (!c.folderDrop) {
                EXPECT_THAT(items, IsEmpty());
                continue;
            }
            ASSERT_EQ(items.size(), 1u);
            // type is the same in both modes; kind is what tells an archive from a folder.
            EXPECT_EQ(items[0].type, 1);
            EXPECT_EQ(items[0].kind, mode == 2 ? 2 : 1);
            EXPECT_TRUE(items[0].promised);
            // A promised item has no paths yet. Its payload holds the promiser, the variant's
            // alternative with index 3.
            EXPECT_EQ(std::get<3>(items[0].payload), promiser);
            EXPECT_EQ(dropNameOf(items[0]), mode == 2 ? c.archiveDrop : c.folderDrop);
        }
    }
}

TEST_F(FolderClipboard, CopyWritesPresetsAndSubFoldersAndRecordsSources)
{
    // Two presets share the file name Soft.z2o, and the sub-folders below include one name with
    // ".." inside and one that is refused altogether.
    ListFolder tag("Tag", {at("Pads/Soft.z2o"), at("Bass/Soft.z2o"), at("Pads/Warm.fxp")});
    addChild<ListFolder>(tag, "Low", std::vector<std::string>{at("Bass/Deep.z2o")});
    addChild<ListFolder>(tag, "../../escape", std::vector<std::string>{at("Bass/Deep.z2o")});
    addChild<ListFolder>(tag, " ..", std::vector<std::string>{at("Bass/Deep.z2o")}); // refused
    AM_Clipboard::Item item = itemFor(tag, 1);

    // The answer names only the top folder, not the files in it. The call also writes to the item,
    // adding one entry for each copied preset, which the lookups below read.
    const auto paths = tag.getPromisedPaths(item, target.string());
    ASSERT_THAT(paths, ElementsAre((target / "Tag").string()));
    EXPECT_THAT(questions, IsEmpty());
    EXPECT_EQ(treeOf(target), (std::set<std::string>{"Tag/", "Tag/Soft.z2o", "Tag/Soft 2.z2o", "Tag/Warm.fxp",
                                                      "Tag/Low/", "Tag/Low/Deep.z2o", "Tag/_. .. escape/",
                                                      "Tag/_. .. escape/Deep.z2o"}));
    // Used unchanged, "../../escape" below target/Tag would have become base/escape, outside the
    // target.
    EXPECT_TRUE(strays().empty());
    // The second Soft.z2o gets a free name; the user data maps each copy to its source.
    const auto sourceOf = [&item](const fs::path& copy) {
        // The key is the full path of the copy, so it has to match the final place of the file
        // exactly.
        return boost::any_cast<std::string>(*item.findUserData(copy.string()));
    };
    EXPECT_EQ(sourceOf(target / "Tag" / "Soft.z2o"), at("Pads/Soft.z2o"));
    EXPECT_EQ(sourceOf(target / "Tag" / "Soft 2.z2o"), at("Bass/Soft.z2o"));
    EXPECT_EQ(sourceOf(target / "Tag" / "Low" / "Deep.z2o"), at("Bass/Deep.z2o"));
    // Confirms by content that the numbered copy is the one from Bass, not a second copy of the
    // first file.
    EXPECT_EQ(AM_Test::readFile((target / "Tag" / "Soft 2.z2o").string()), "soft bass");
}

TEST_F(FolderClipboard, ConflictAnswers)
{
    // Old.z2o shows what became of the existing folder: it survives Stop and Keep Both, and it is
    // gone after Replace, which swaps the folder instead of merging into it.
    const struct {
        const char* answer;
        std::vector<std::string> result; // relative to the target
        std::set<std::string> tree;
    } cases[] = {
        {"Stop", {}, {"Pads/", "Pads/Old.z2o"}},
        {"Keep Both", {"Pads 2"}, {"Pads/", "Pads/Old.z2o", "Pads 2/", "Pads 2/Soft.z2o", "Pads 2/Warm.fxp"}},
        {"Replace", {"Pads"}, {"Pads/", "Pads/Soft.z2o", "Pads/Warm.fxp"}},
        // Closed without a choice (or no editor to ask): nothing is copied;
        // the copy used to join the existing folder.
        {"", {}, {"Pads/", "Pads/Old.z2o"}},
        {"Something else", {}, {"Pads/", "Pads/Old.z2o"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Replace and Keep Both change the target, so each round starts again from a single Pads
        // folder with Old.z2o in it.
        fs::remove_all(target);
        fs::create_directories(target / "Pads");
        write(target / "Pads" / "Old.z2o", "old");
        questions.clear();
        answer = c.answer;
        FileFolder pads("Pads", library / "Pads", {at("Pads/Soft.z2o"), at("Pads/Warm.fxp")});
        AM_Clipboard::Item item = itemFor(pads, 1);

        std::vector<std::string> expected;
        for (const std::string& relative : c.result)
            expected.push_back((target / relative).string());
        EXPECT_EQ(pads.getPromisedPaths(item, target.string()), expected);
        // One question for the whole folder, though it holds two presets. ASSERT protects the
        // access to questions[0] below.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].headline, "At '" + target.string() + "' Folder 'Pads' already exists.");
        EXPECT_EQ(questions[0].text, "What to do?");
        EXPECT_THAT(questions[0].answers, ElementsAre("Replace", "Keep Both", "Stop"));
        EXPECT_EQ(questions[0].level, 2);
        // Keep Both takes the next free folder name, "Pads 2", and leaves the files inside it with
        // their own names.
        EXPECT_EQ(treeOf(target), c.tree);
        EXPECT_THAT(messages, IsEmpty());
        if (std::string(c.answer) == "Replace") {
            // The recorded copies name the files where they ended up.
            EXPECT_EQ(boost::any_cast<std::string>(*item.findUserData((target / "Pads" / "Soft.z2o").string())),
                      at("Pads/Soft.z2o"));
            // A key with ".copy." in it would name a path other than the file's final one, and a
            // later lookup by the real path would miss it.
            for (const auto& entry : item.userData)
                EXPECT_EQ(entry.first.find(".copy."), std::string::npos) << entry.first;
        }
    }
}

// Dragging a folder onto its own parent used to offer Replace, which moved
// the folder away and deleted it before copying from it; the guard only
// looked at the folder's own list with a text prefix. Every preset of the
// copied subtree is now compared by canonical path.
TEST_F(FolderClipboard, ReplaceIsNotOfferedWhenItWouldDeleteTheSources)
{
    // base/link/Pads/Soft.z2o and library/Pads/Soft.z2o are the same file under different texts,
    // so comparing strings would not notice the match.
    fs::create_symlink(library, fs::path(base) / "link");
    const std::string viaLink = (fs::path(base) / "link" / "Pads" / "Soft.z2o").string();
    // Each row holds a function, so its folder is built fresh inside its own round. The last row
    // has no presets at all: there the directory of the file folder alone must rule out Replace.
    const struct {
        const char* name;
        std::function<std::unique_ptr<PresetFolder>()> make;
    } cases[] = {
        {"own presets", [&] { return std::make_unique<ListFolder>("Pads", std::vector<std::string>{at("Pads/Soft.z2o")}); }},
        {"spelled through a link", [&] { return std::make_unique<ListFolder>("Pads", std::vector<std::string>{viaLink}); }},
        {"spelled with //", [&] {
             return std::make_unique<ListFolder>("Pads", std::vector<std::string>{library.string() + "//Pads/Soft.z2o"});
         }},
        {"presets of a sub-folder", [&] {
             auto folder = std::make_unique<ListFolder>("Pads");
             addChild<ListFolder>(*folder, "Inner", std::vector<std::string>{at("Pads/Warm.fxp")});
             return folder;
         }},
        {"an empty file folder of that directory", [&] { return std::make_unique<FileFolder>("Pads", library / "Pads"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        answer = "Replace"; // not offered: an answer outside the list changes nothing
        std::unique_ptr<PresetFolder> folder = c.make();
        AM_Clipboard::Item item = itemFor(*folder, 1);
        // Taken anew in each round, just before the drop, so that the check below covers what the
        // library holds at that moment.
        const auto before = treeOf(library);
        // Dropping into library makes library/Pads the destination, which is the very directory
        // the presets lie in.
        folder->getPromisedPaths(item, library.string());
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_THAT(questions[0].answers, ElementsAre("Keep Both", "Stop"));
        EXPECT_EQ(AM_Test::readFile(at("Pads/Soft.z2o")), "soft");
        EXPECT_EQ(AM_Test::readFile(at("Pads/Warm.fxp")), "warm");
        // Checks only that nothing went missing; extra entries in the library would not fail the
        // test.
        for (const std::string& entry : before)
            EXPECT_TRUE(treeOf(library).count(entry)) << entry;
    }
}

// A Replace whose copy fails keeps the old folder and says so.
TEST_F(FolderClipboard, FailedReplaceKeepsTheOldFolder)
{
    // The existing folder has the drop name, so the copy runs into the conflict question and takes
    // the Replace path.
    fs::create_directories(target / "Tag");
    write(target / "Tag" / "Old.z2o", "old");
    answer = "Replace";
    // One preset is fine and one does not exist, so the copy as a whole must fail although part of
    // it could succeed.
    ListFolder tag("Tag", {at("Pads/Soft.z2o"), at("Pads/Missing.z2o")});
    AM_Clipboard::Item item = itemFor(tag, 1);
    EXPECT_THAT(tag.getPromisedPaths(item, target.string()), IsEmpty());
    // Neither Soft.z2o nor a half-made folder may remain; the target looks as it did before the
    // drop.
    EXPECT_EQ(treeOf(target), (std::set<std::string>{"Tag/", "Tag/Old.z2o"}));
    EXPECT_THAT(messages, ElementsAre("Error replacing Folder Tag"));
    // A failed copy must not leave a source entry for Soft.z2o, as that would point to a file that
    // is not there.
    EXPECT_EQ(item.userData.size(), 1u); // only the drop name
}

TEST_F(FolderClipboard, ArchivesPackTheSubtreeWithFreeNames)
{
    // The slash becomes a blank, giving "Tag ..", and with the extension "Tag ...zip".
    ListFolder tag("Tag/..", {at("Pads/Soft.z2o"), at("Bass/Soft.z2o"), at("Pads/Warm.fxp")});
    ListFolder* low = addChild<ListFolder>(tag, "Low", std::vector<std::string>{at("Bass/Deep.z2o")});
    addChild<ListFolder>(*low, "../x", std::vector<std::string>{at("Pads/Soft.z2o")});
    addChild<ListFolder>(tag, " ..", std::vector<std::string>{at("Bass/Deep.z2o")}); // left out
    AM_Clipboard::Item item = itemFor(tag, 2);
    EXPECT_EQ(dropNameOf(item), "Tag ...zip");
    // Occupies the drop name, so the new archive has to find a free one. The number goes before
    // the extension: "Tag .. 2.zip".
    write(target / "Tag ...zip", "an older archive");

    const auto paths = tag.getPromisedPaths(item, target.string());
    ASSERT_THAT(paths, ElementsAre((target / "Tag .. 2.zip").string()));
    EXPECT_THAT(questions, IsEmpty()); // archives never ask
    EXPECT_EQ(AM_Test::readFile((target / "Tag ...zip").string()), "an older archive");
    // Reads the finished archive back, so the test sees the entry names as they were really
    // stored.
    const auto listing = AM_ZipListing::open(paths[0]);
    ASSERT_NE(listing, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : listing->entries())
        names.push_back(entry.name);
    // The number belongs to the archive file only; the top folder inside is still "Tag ..". Free
    // names are sought per folder: the second Soft.z2o in the top folder becomes "Soft 2.z2o",
    // while the one in "_. x", made from "../x", keeps its name.
    EXPECT_THAT(names, UnorderedElementsAre("Tag ../", "Tag ../Soft.z2o", "Tag ../Soft 2.z2o", "Tag ../Warm.fxp",
                                            "Tag ../Low/", "Tag ../Low/Deep.z2o", "Tag ../Low/_. x/",
                                            "Tag ../Low/_. x/Soft.z2o"));
    EXPECT_TRUE(strays().empty());
}

// Regression: a failed packing answered its path as written and could
// leave a partial archive there.
TEST_F(FolderClipboard, AFailedArchiveIsNeitherLeftNorAnswered)
{
    ListFolder tag("Tag", {at("Pads/Soft.z2o")});
    AM_Clipboard::Item item = itemFor(tag, 2);
    // Makes the renaming step report an error, so the archive cannot reach its final name.
    AM_PresetTransferTesting::setRenameFunction([](const char*, const char*) -> int { return EIO; });
    // EXPECT, not ASSERT: the test must go on to the next line, because the replaced rename
    // function is not reset by TearDown() and would affect later tests.
    EXPECT_THAT(tag.getPromisedPaths(item, target.string()), IsEmpty());
    AM_PresetTransferTesting::setRenameFunction(nullptr);
    EXPECT_FALSE(fs::exists(target / "Tag.zip"));
    // Wider than the check for Tag.zip, as it also catches a temporary file left under another
    // name.
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(FolderClipboard, ItemPathsAndVolumes)
{
    // Notes each target it is asked for and answers with a path derived from it, so the test can
    // tell a stored answer from a fresh request.
    struct Promiser : AM_Clipboard::Promiser {
        std::vector<std::string> getPromisedPaths(AM_Clipboard::Item&, const std::string& where) override
        {
            asked.push_back(where);
            return {where + "/written"};
        }
        std::vector<std::string> asked;
    } promiser;
    AM_Clipboard::Item item;
    item.payload = &promiser;
    // Records that the promise was already kept at this place. Asking for the same place returns
    // the stored path without a call; "/other" differs and goes to the promiser, hence the single
    // entry in asked.
    item.setUserData(AM_Clipboard::kPromisedPathKey, std::string("/drop/here"));
    EXPECT_THAT(getClipboardItemPaths(item, "/drop/here"), ElementsAre("/drop/here"));
    EXPECT_THAT(getClipboardItemPaths(item, "/other"), ElementsAre("/other/written"));
    EXPECT_THAT(promiser.asked, ElementsAre("/other"));
    // The stored value must be a std::string. An int is not ignored, and the exception reaches the
    // caller.
    item.setUserData(AM_Clipboard::kPromisedPathKey, 7);
    EXPECT_THROW(getClipboardItemPaths(item, "/x"), boost::bad_any_cast);
    AM_Clipboard::Item paths;
    // Plain paths in the payload are not accepted here, since the function expects a promiser
    // there.
    paths.payload = std::vector<std::string>{"/a"};
    EXPECT_THROW(getClipboardItemPaths(paths, "/x"), std::bad_variant_access);

    AM_Clipboard::Item files;
    files.type = 1;
    // With no files nothing lies on another volume, so the answer is true rather than empty.
    files.payload = std::vector<std::string>{};
    EXPECT_EQ(pathsOnSameVolume(files, target), true);
    // A file that does not exist does not count against the others.
    files.payload = std::vector<std::string>{at("Pads/Soft.z2o"), at("missing.z2o")};
    EXPECT_EQ(pathsOnSameVolume(files, target), true);
    // Relies on /proc being mounted as a file system of its own, as on Linux.
    files.payload = std::vector<std::string>{"/proc/self/status"}; // another file system
    EXPECT_EQ(pathsOnSameVolume(files, target), false);
    // For promised files the answer is nullopt, which callers must keep apart from false.
    files.promised = true;
    EXPECT_EQ(pathsOnSameVolume(files, target), std::nullopt);
    // Reset first, so that the next nullopt can come only from the type.
    files.promised = false;
    files.type = 2;
    EXPECT_EQ(pathsOnSameVolume(files, target), std::nullopt);
}

TEST_F(FolderClipboard, DraggedFolderPresetsAndQuestions)
{
    // Combines the initiator passed to the function with the interface that tells the list and the
    // dragged folder. An initiator without the second part, like stranger below, yields no paths.
    struct View : AM_Clipboard::Initiator, PresetFolderDragSource {
        ModulePresetList* getPresetListModel() const override { return model; }
        PresetFolder* getDraggedFolder() const override { return dragged; }
        ModulePresetList* model = nullptr;
        PresetFolder* dragged = nullptr;
    };
    int modelStandIn = 0;
    auto* model = reinterpret_cast<ModulePresetList*>(&modelStandIn); // never dereferenced
    // Three levels with one preset each, to show how deep the collection goes.
    ListFolder folder("F", {"/p/a.z2o"});
    ListFolder* child = addChild<ListFolder>(folder, "C", std::vector<std::string>{"/p/b.z2o"});
    addChild<ListFolder>(*child, "G", std::vector<std::string>{"/p/grandchild.z2o"});
    View view;
    view.model = model;
    EXPECT_THAT(collectDraggedFolderPresetPaths(&view, model), IsEmpty()); // nothing dragged
    view.dragged = &folder;
    // The folder's own presets come first, then those of its direct children; the grandchild's
    // preset is not collected.
    EXPECT_THAT(collectDraggedFolderPresetPaths(&view, model), ElementsAre("/p/a.z2o", "/p/b.z2o"));
    EXPECT_THAT(collectDraggedFolderPresetPaths(&view, nullptr), IsEmpty()); // another list's view
    AM_Clipboard::Initiator stranger;
    EXPECT_THAT(collectDraggedFolderPresetPaths(&stranger, model), IsEmpty());
    EXPECT_THAT(collectDraggedFolderPresetPaths(nullptr, model), IsEmpty());

    answer = "Yes";
    // The lines are joined with a line break between them and the closing text is appended as it
    // stands, so "\nSure?" has to bring its own break.
    EXPECT_EQ(askQuestionWithLines("Head", {"one", "two"}, "\nSure?", {"Yes", "No"}, 3), "Yes");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].headline, "Head");
    EXPECT_EQ(questions[0].text, "one\ntwo\nSure?");
    EXPECT_THAT(questions[0].answers, ElementsAre("Yes", "No"));
    EXPECT_EQ(questions[0].level, 3);
}

} // namespace
