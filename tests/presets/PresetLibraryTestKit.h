#pragma once
// Set-up of the library folder tests (author, bank, favourite and tag
// folders): real ".z2o" files in the preset list's own folder, a scanned
// in-memory database whose "/Local" is that folder, a tag vocabulary with
// five marks and sub-groups, the preset list over both (its tree built),
// and drop contexts as the browser would hand them.

#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PromiseFolder.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolderClipboard.h"
#include "presets/PresetLibraryDrops.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AM_LibraryTest {

namespace fs = boost::filesystem;

// Marks 0 to 4; "Style" holds the ids 10000 and 10001 (they do not count as
// tags for "[no Tags]"); "Categories" has two sub-groups with tags of
// their own (Bass 30000, Drums 40000).
inline constexpr char kVocabulary[] = R"(Favourites: 5

Style:
'
Retro, Modern
'

Categories:
'
Bass: Analog, Acoustic,
Drums: Kick, Snare,
'

Character:
'
Bright, Dark
'

Features:
'
Mono, Arp
'
)";

// The part of every test preset after its meta block: the bytes a rewrite must keep.
inline constexpr char kPresetBody[] = "#AM=Drumkrake\nparam=1\n/* kept as it is */\n";

// A preset text with the given meta texts.
inline std::string presetWith(const AM_PresetMeta& meta)
{
    return AM_MetaBlockWriter::buildMetaBlock(meta) + kPresetBody;
}

inline AM_PresetMeta authorBank(const std::string& author, const std::string& bank = {},
                                const std::string& categories = {})
{
    AM_PresetMeta meta;
    meta.author = author;
    meta.bank = bank;
    meta.categories = categories;
    return meta;
}

// A view of the browser dragging `folder` of `list`.
class DragSource : public AM_Clipboard::Initiator, public PresetFolderDragSource {
public:
    DragSource(ModulePresetList* model, PresetFolder* dragged) : list(model), folder(dragged) {}
    ModulePresetList* getPresetListModel() const override { return list; }
    PresetFolder* getDraggedFolder() const override { return folder; }
    ModulePresetList* list;
    PresetFolder* folder;
};

// The view's promiser: hands promised items to the folder they came from.
class FolderPromiser : public AM_Clipboard::Promiser {
public:
    explicit FolderPromiser(PresetFolder* source) : folder(source) {}
    std::vector<std::string> getPromisedPaths(AM_Clipboard::Item& item, const std::string& target) override
    {
        ++calls;
        return folder->getPromisedPaths(item, target);
    }
    PresetFolder* folder;
    int calls = 0;
};

inline AM_Clipboard::Item pathsItem(std::int32_t kind, std::vector<std::string> paths)
{
    AM_Clipboard::Item item;
    item.type = 1;
    item.kind = kind;
    item.payload = std::move(paths);
    return item;
}

// What the browser hands a folder: the items, the operations the drag
// allows, the held keys and the drag's source view.
inline AM_Clipboard::DropContext dropOf(std::vector<AM_Clipboard::Item> items, std::int32_t allowed = 16 | 32 | 1,
                                        std::int32_t keys = 0, AM_Clipboard::Initiator* initiator = nullptr)
{
    AM_Clipboard::DropContext context;
    context.items = std::move(items);
    context.allowedOperations = allowed;
    context.heldKeys = keys;
    context.initiator = initiator;
    return context;
}

// The drag of `folder` inside the browser of `list` (a promised folder item).
inline AM_Clipboard::DropContext folderDragOf(DragSource& source, std::int32_t allowed = 16 | 32)
{
    std::vector<AM_Clipboard::Item> items;
    source.folder->createClipboardItem(items, nullptr, 0);
    return dropOf(std::move(items), allowed, 0, &source);
}

class LibraryFolders : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        ASSERT_TRUE(AM_Test::writeFile(library.tagDescription.string(), kVocabulary));
    }
    void TearDown() override
    {
        list.reset();
        database.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
        AM_PromiseFolder::removeFolder();
    }

    // The list's folder, "/Local" of the database.
    static fs::path presetFolder()
    {
        return fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake";
    }
    static std::string presetPath(const std::string& relative) { return (presetFolder() / relative).string(); }

    // Writes the presets, scans them and makes the list over the database.
    ModulePresetList& makeLibrary(const std::map<std::string, AM_PresetMeta>& presets)
    {
        fs::create_directories(presetFolder());
        for (const auto& [relative, meta] : presets) {
            fs::create_directories(fs::path(presetPath(relative)).parent_path());
            EXPECT_TRUE(AM_Test::writeFile(presetPath(relative), presetWith(meta)));
        }
        library.searchPaths = {{"/Local", presetFolder()}};
        database = library.open(":memory:");
        AM_PresetTest::Library::scanAndWait(*database, library);
        implOf(*database).state.store(6);
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, database);
        return *list;
    }

    AM_Presets::Database::Impl& impl() { return implOf(*database); }

    // The folder at a tree path ("/Author/abc"), failing the test when there is none.
    template <class Folder = PresetFolder>
    Folder* folderAt(const std::string& treePath)
    {
        auto* folder = dynamic_cast<Folder*>(list->rootFolder->findByPath(treePath, false));
        EXPECT_NE(folder, nullptr) << treePath;
        return folder;
    }

    std::vector<std::string> childNames(PresetFolder& folder)
    {
        std::vector<std::string> names;
        for (PresetFolder* child : folder.getChildren())
            names.push_back(child->getName());
        return names;
    }

    // The names of the presets a folder lists, in its order.
    static std::vector<std::string> listed(PresetFolder& folder)
    {
        std::vector<std::string> names;
        for (const PresetListItem& item : folder.getPresetList())
            names.push_back(item.entry->treePath + "/" + item.entry->name);
        return names;
    }

    // One column of main.presets for a preset file ("NULL" when it has no row).
    std::string column(const std::string& name, const std::string& relative)
    {
        const std::optional<std::int64_t> id = impl().getPresetIDForPath(presetPath(relative));
        return id ? impl().getPresetColumn(name == "bank" ? kPresetMetaBank : kPresetMetaAuthor, *id) : "NULL";
    }

    // The tag and mark ids of a preset, ascending.
    std::vector<std::string> tagsOf(const std::string& relative)
    {
        const std::optional<std::int64_t> id = impl().getPresetIDForPath(presetPath(relative));
        if (!id)
            return {"no row"};
        return AM_PresetTest::rows(impl().connection, "SELECT tagID FROM main.tagMap WHERE presetID=" +
                                                          std::to_string(*id) + " ORDER BY tagID;");
    }

    // The meta texts of a preset file as the meta parser reads them.
    static AM_PresetMeta fileMeta(const std::string& relative)
    {
        return AM_MetaBlockWriter::readPresetMeta(AM_Test::readFile(presetPath(relative)));
    }
    // Whether the file still holds the bytes it had after its meta block,
    // right after the block (or alone, when no meta text is left).
    static bool bodyKept(const std::string& relative)
    {
        const std::string text = AM_Test::readFile(presetPath(relative));
        const std::string body = kPresetBody;
        const std::string ending = "*/\n\n" + body;
        return text == body ||
               (text.size() > ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0);
    }

    AM_PresetTest::Library library;
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
};

} // namespace AM_LibraryTest
