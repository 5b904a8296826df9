/*
 * Checks the ZIP and folder readers against real files in temporary folders. createReader picks a
 * reader from the path, load fills entries(), and the tests then look names up with findEntry,
 * loadEntry or extractEntry and read failures from diagnostics() or lastError(). ZIP input is
 * built by makeZip, mostly through ZipReader::open, which also sets limits, loads, and leaves the
 * outcome in a member. FolderReader lays out a small set next to a file that must stay out of
 * reach. The two readers differ on purpose-built cases such as empty files, missing names and a
 * second load, so an expectation for one does not carry over to the other.
 */
#include "archive/AM_FileArchiveReader.h"

#include "platform/AM_ConfinedFolder.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <zip.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;
using AM_FileArchive::Reader;
using AM_FileArchive::Type;

namespace {

// One entry to store. With the directory flag set the content is ignored; without it, even a name
// ending in "/" is stored as a file with bytes.
struct ZipItem {
    std::string name;
    std::string content;
    bool directory = false;
};

// Writes a ZIP file with libzip itself, so names the project's writer refuses
// (backslashes, "..", absolute names) can be stored as an attacker would.
void makeZip(const std::string& path, const std::vector<ZipItem>& items)
{
    int error = 0;
    // ZIP_TRUNCATE drops what an existing file at this path held, so the result contains just the
    // given items.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipItem& item : items) {
        if (item.directory) {
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_RAW), 0) << item.name;
            continue;
        }
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close. The items must therefore stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
        ASSERT_GE(zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_RAW), 0) << item.name;
    }
    // The file is written here, not by the add calls above. A failed ASSERT returns from this
    // helper only, which is also why it has to return void.
    ASSERT_EQ(zip_close(archive), 0);
}

// Keeps the order of entries(). For a ZIP that is the stored order and can be compared directly; a
// folder's order depends on the file system, so full comparisons sort first.
std::vector<std::string> namesOf(const Reader& reader)
{
    std::vector<std::string> names;
    for (const AM_FileArchive::Entry& entry : reader.entries())
        names.push_back(entry.name.string());
    return names;
}

std::string contentOf(Reader& reader, const std::string& name)
{
    auto content = reader.loadEntry(name);
    if (!content || !*content)
        return "<none>";
    return std::string(reinterpret_cast<const char*>((*content)->data()), (*content)->size());
}

std::uint32_t crcOf(const std::string& text)
{
    // Starting from 0 gives the same CRC-32 that ZIP files store, so the result can be compared
    // with an entry's crc. For empty text it is 0.
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                            static_cast<uInt>(text.size())));
}

// Offsets of one field in every central directory header of a ZIP file.
std::vector<std::size_t> centralHeaders(const std::string& bytes)
{
    std::vector<std::size_t> offsets;
    // Yields the offset of the header's signature; the caller adds the offset of the field it
    // wants. The search knows nothing of the file's structure, so the same four bytes inside an
    // entry's data would count as a header too.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        offsets.push_back(at);
    return offsets;
}

// Overwrites four bytes in place, lowest byte first as ZIP stores numbers: 5000 is 0x1388 and
// becomes 88 13 00 00. All four bytes must lie inside the string, which is not extended.
void putLe32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

struct TypeCase {
    const char* name;
    // Whether a folder is created at the path. The other paths do not exist on disk when they are
    // classified, so their type comes from the name alone.
    bool folder;
    Type expected;
};

TEST(ArchiveReaderTypes, ClassifiesByFolderAndExactExtension)
{
    const std::string dir = AM_Test::makeTempDir("types");
    // A folder is a Directory even when it is called "x.zip", and the extension is matched with
    // its case, so "z.ZIP" has no type.
    const TypeCase cases[] = {
        {"x.zip", true, Type::Directory},     {"y.tarvo-soundset", false, Type::Soundset},
        {"z.ZIP", false, Type::None},         {".tarvo-locale", false, Type::Locale},
        {"a.zip", false, Type::Zip},          {"plain", false, Type::None},
        {"set.tarvo-locale", false, Type::Locale},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(dir) / c.name;
        if (c.folder)
            fs::create_directory(path);
        EXPECT_EQ(AM_FileArchive::typeOfPath(path), c.expected);
        // createReader gives null exactly for the paths without a type. It does not need the file
        // to exist: "a.zip" gets a reader here.
        EXPECT_EQ(AM_FileArchive::createReader(path) != nullptr, c.expected != Type::None);
    }
}

TEST(ArchiveReaderTypes, SkipsManifestsHiddenAndResourceEntries)
{
    // A leading dot skips an entry both in a folder's name (".git/config") and in the file's own
    // name ("Presets/.DS_Store"). "__MACOSX" skips what lies below it at the top, but not an entry
    // that merely ends in that name.
    const std::pair<const char*, bool> cases[] = {
        {"Presets/a.json", true},   {"Presets/.DS_Store", true}, {"__MACOSX/Presets/a.z2o", true},
        {"./a.z2o", true},          {"Presets/", true},          {"Presets/a.z2o", false},
        {"Presets/__MACOSX", false}, {".git/config", true},
    };
    for (const auto& [path, skipped] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AM_FileArchive::isSkippedEntry(path), skipped);
    }
}

// Gives each test its own temporary folder and one way to build and load a ZIP in it.
class ZipReader : public ::testing::Test {
protected:
    void SetUp() override { dir = AM_Test::makeTempDir("zipreader"); }
    // Returns the reader even when load failed, so that a test can examine its diagnostics; check
    // the loaded member before relying on entries. Without limits the reader keeps its defaults.
    std::unique_ptr<Reader> open(const std::vector<ZipItem>& items, const Reader::SkipPredicate& skip = {},
                                 const AM_FileArchive::Limits* limits = nullptr)
    {
        const std::string path = dir + "/set.zip";
        // A test may call this repeatedly, and the earlier archive has the same path. Removing a
        // file that is not there is no error.
        fs::remove(path);
        makeZip(path, items);
        std::unique_ptr<Reader> reader = AM_FileArchive::createReader(path);
        // Has to come before load, which is where the declared sizes and the entry count are
        // checked.
        if (limits)
            reader->setLimits(*limits);
        loaded = reader->load(path, Reader::RootPathType::Archive, skip);
        return reader;
    }
    std::string dir;
    bool loaded = false;
};

TEST_F(ZipReader, ListsNormalisedNamesWithSizesAndChecksums)
{
    std::vector<std::string> seen;
    auto reader = open({{"Presets\\Bank\\a.z2o", "kick"},
                        {"Presets/", "", true},
                        {"a/b", ""},
                        {"c/", "xy"}},
                       [&](const fs::path& name) {
                           // Returning false keeps the entry; the predicate is used here only to
                           // record what it is given.
                           seen.push_back(name.string());
                           return false;
                       });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(seen.front(), "Presets\\Bank\\a.z2o"); // the predicate sees the stored name
    // Backslashes become slashes, and the real folder entry loses its trailing slash. "c/" keeps
    // its own because it carries two bytes and so counts as a file.
    EXPECT_EQ(namesOf(*reader), (std::vector<std::string>{"Presets/Bank/a.z2o", "Presets", "a/b", "c/"}));
    const AM_FileArchive::Entry& kick = reader->entries()[0];
    EXPECT_EQ(kick.size, 4u);
    EXPECT_EQ(kick.crc, crcOf("kick"));
    EXPECT_EQ(contentOf(*reader, "Presets/Bank/a.z2o"), "kick");
    // The result points at the element inside entries(), not at a copy. The lookup respects case.
    EXPECT_EQ(reader->findEntry("Presets/Bank/a.z2o"), &reader->entries()[0]);
    EXPECT_EQ(reader->findEntry("presets/bank/a.z2o"), nullptr);
}

TEST_F(ZipReader, SkipPredicateLeavesEntriesOut)
{
    auto reader = open({{"config.json", "{}"}, {"Presets/a.z2o", "a"}},
                       [](const fs::path& name) { return AM_FileArchive::isSkippedEntry(name); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(namesOf(*reader), (std::vector<std::string>{"Presets/a.z2o"}));
}

TEST_F(ZipReader, NeverListsNamesThatLeaveTheFolder)
{
    // Names are judged after backslashes are turned into slashes, so "..\\evil2" is refused like
    // "../evil". "./x" would stay inside the folder but is refused as well. Bad names are left out
    // one by one and do not make load fail.
    auto reader = open({{"../evil", "x"},
                        {"/etc/evil", "x"},
                        {"Presets/../../evil", "x"},
                        {"..\\evil2", "x"},
                        {"./x", "x"},
                        {"Presets/ok.z2o", "ok"}});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(namesOf(*reader), (std::vector<std::string>{"Presets/ok.z2o"}));
    EXPECT_FALSE(reader->loadEntry("../evil"));
    EXPECT_FALSE(reader->extractEntry("../evil", dir + "/out"));
    EXPECT_FALSE(fs::exists(dir + "/out"));
    // One message for each of the five refused names. The failed loadEntry and extractEntry calls
    // above have added none.
    EXPECT_EQ(reader->diagnostics().size(), 5u);
}

TEST_F(ZipReader, RefusesArchivesDeclaringTooMuchData)
{
    const std::string zeros(1 << 20, '\0'); // deflates to about 1 KB
    AM_FileArchive::Limits limits;
    // 524288 bytes are allowed and 1048576 declared. The small compressed size does not help: load
    // goes by the uncompressed size.
    limits.maxEntrySize = 512 * 1024;
    auto reader = open({{"bomb.bin", zeros}}, {}, &limits);
    EXPECT_FALSE(loaded);
    // A refused archive leaves nothing half loaded, neither entries nor a path.
    EXPECT_TRUE(reader->entries().empty());
    EXPECT_TRUE(reader->archivePath().empty());
    ASSERT_FALSE(reader->diagnostics().empty());
    EXPECT_NE(reader->diagnostics().back().find("declares more data than allowed"), std::string::npos);

    // Now a single entry just fits its own limit, so only the total can cause the refusal: 2097152
    // bytes against 1048586.
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = (1 << 20) + 10;
    reader = open({{"a.bin", zeros}, {"b.bin", zeros}}, {}, &limits);
    EXPECT_FALSE(loaded);
}

TEST_F(ZipReader, TheEntryCountLimitAdmitsItsOwnCountAndRefusesOneMore)
{
    AM_FileArchive::Limits limits;
    limits.maxEntryCount = 3;
    const std::pair<std::size_t, bool> cases[] = {{2, true}, {3, true}, {4, false}};
    for (const auto& [count, admitted] : cases) {
        SCOPED_TRACE(count);
        std::vector<ZipItem> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back({"e" + std::to_string(i), "x"});
        auto reader = open(items, {}, &limits);
        EXPECT_EQ(loaded, admitted);
        // Going over the limit drops the whole list instead of cutting it off at three entries.
        EXPECT_EQ(reader->entries().size(), admitted ? count : 0u);
        const bool said = !reader->diagnostics().empty() &&
                          reader->diagnostics().back().find("has too many entries") != std::string::npos;
        EXPECT_EQ(said, !admitted);
    }
}

TEST_F(ZipReader, RefusesEntriesWhoseDataDisagreesWithTheDirectoryAndSaysHow)
{
    const std::string content(4000, 'a');
    // One way to falsify the central header of a 4000-byte entry, and the exact message that
    // reading it must then give.
    struct Case {
        const char* what;
        int field;            // offset in the central header: 16 CRC, 24 uncompressed size
        std::uint32_t value;
        // Large enough in most cases for the data to be read to its end, so that the message can
        // name the real length.
        std::uint64_t maxEntrySize;
        const char* message;  // after "ERROR: while loading file a.bin in zip archive `<path>'"
    };
    const Case cases[] = {
        // Regression: these two said "Decompressed lenght is 100 but expected 100" and
        // "is 4000 but expected 4000" (with "while closing file ...: No error.").
        {"longer than declared", 24, 100, 1 << 20, ". Decompressed lenght is 4000 but expected 100."},
        {"bad checksum", 16, 0x12345678, 1 << 20, " after 4000 of 4000 bytes: CRC error."},
        {"shorter than declared", 24, 5000, 1 << 20, ". Decompressed lenght is 4000 but expected 5000."},
        {"longer than the entry limit", 24, 100, 1000, ". Decompressed lenght is more than 1000 but expected 100."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/patched.zip";
        fs::remove(path);
        makeZip(path, {{"a.bin", content}});
        std::string bytes = AM_Test::readFile(path);
        const auto headers = centralHeaders(bytes);
        // Guards the use of the first header below and shows that the signature does not turn up
        // elsewhere in the file.
        ASSERT_EQ(headers.size(), 1u);
        // Only the central header changes; the compressed data stays as libzip wrote it.
        putLe32(bytes, headers[0] + c.field, c.value);
        ASSERT_TRUE(AM_Test::writeFile(path, bytes));
        AM_FileArchive::Limits limits;
        limits.maxEntrySize = c.maxEntrySize;
        auto reader = AM_FileArchive::createReader(path);
        reader->setLimits(limits);
        // load takes the directory at its word, so the mismatch comes to light only when the data
        // is read.
        ASSERT_TRUE(reader->load(path));
        // Remembered so that the comparison covers only what loadEntry adds.
        const std::size_t before = reader->diagnostics().size();
        EXPECT_FALSE(reader->loadEntry("a.bin"));
        EXPECT_EQ(std::vector<std::string>(reader->diagnostics().begin() + static_cast<std::ptrdiff_t>(before),
                                           reader->diagnostics().end()),
                  std::vector<std::string>{"ERROR: while loading file a.bin in zip archive `" + path + "'" +
                                           c.message});
        // Extraction meets the same mismatch and must leave no partial file under the destination
        // name.
        EXPECT_FALSE(reader->extractEntry("a.bin", dir + "/a.bin"));
        EXPECT_FALSE(fs::exists(dir + "/a.bin"));
    }
}

TEST_F(ZipReader, CorruptFilesFailToLoad)
{
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "this is no zip file at all"},
        {"empty", ""},
        {"truncated", ""},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string path = dir + "/bad.zip";
        fs::remove(path);
        // This case ignores its table bytes and cuts a real archive instead. The record that ends
        // a ZIP file takes at least 22 bytes, so removing the last 30 destroys it.
        if (std::string(what) == "truncated") {
            makeZip(path, {{"a.bin", std::string(3000, 'q')}});
            const std::string whole = AM_Test::readFile(path);
            ASSERT_TRUE(AM_Test::writeFile(path, whole.substr(0, whole.size() - 30)));
        } else {
            ASSERT_TRUE(AM_Test::writeFile(path, bytes));
        }
        // The reader is chosen by the ".zip" name, so there is one even for garbage; the content
        // matters first in load.
        auto reader = AM_FileArchive::createReader(path);
        EXPECT_FALSE(reader->load(path));
        EXPECT_TRUE(reader->entries().empty());
        EXPECT_TRUE(reader->userData.empty());
        ASSERT_EQ(reader->diagnostics().size(), 1u);
        EXPECT_EQ(reader->diagnostics()[0].rfind("ERROR: Could not open archive", 0), 0u);
        // Nothing was opened, so there is nothing to close.
        EXPECT_FALSE(reader->close());
    }
}

TEST_F(ZipReader, LoadsAndExtractsEntries)
{
    auto reader = open({{"Presets/a.z2o", "abc"}, {"empty.z2o", ""}});
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(reader->loadEntry("missing"));
    // An empty ZIP entry is a buffer of size 0 and not a null pointer, which keeps it apart from a
    // missing name.
    auto empty = reader->loadEntry("empty.z2o");
    ASSERT_TRUE(empty && *empty);
    EXPECT_EQ((*empty)->size(), 0u);

    const std::string out = AM_Test::makeTempDir("out");
    EXPECT_TRUE(reader->extractEntry("Presets/a.z2o", out + "/a.z2o"));
    EXPECT_EQ(AM_Test::readFile(out + "/a.z2o"), "abc");
    EXPECT_TRUE(reader->extractEntry("empty.z2o", out + "/e.z2o"));
    EXPECT_TRUE(fs::is_regular_file(out + "/e.z2o"));
    EXPECT_EQ(fs::file_size(out + "/e.z2o"), 0u);

    ASSERT_TRUE(AM_Test::writeFile(out + "/keep", "old"));
    // An existing destination is never replaced, and its old content must survive the attempt.
    EXPECT_FALSE(reader->extractEntry("Presets/a.z2o", out + "/keep"));
    EXPECT_EQ(reader->lastError(), "Destination file '" + out + "/keep' already exists.");
    EXPECT_EQ(AM_Test::readFile(out + "/keep"), "old");

    // Missing parent folders are reported, not created.
    EXPECT_FALSE(reader->extractEntry("Presets/a.z2o", out + "/no/a.z2o"));
    EXPECT_EQ(reader->lastError(), "Destination parent directory '" + out + "/no' does not exist.");
    EXPECT_FALSE(fs::exists(out + "/no"));
    // A name without a folder has an empty parent path. That counts as a missing folder, not as
    // the current one.
    EXPECT_FALSE(reader->extractEntry("Presets/a.z2o", "bare.z2o"));
    EXPECT_EQ(reader->lastError(), "Destination parent directory '' does not exist.");
    EXPECT_FALSE(reader->extractEntry("missing", out + "/m"));
    EXPECT_EQ(reader->lastError(), "Could not read file 'missing' from archive.");

    // Only the extracted files: no temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(out))
        names.push_back(item.path().filename().string());
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.z2o", "e.z2o", "keep"}));

    // Closing clears the path but keeps the entries, so a listing can still be shown afterwards.
    // Only the first close reports success.
    EXPECT_TRUE(reader->close());
    EXPECT_TRUE(reader->archivePath().empty());
    EXPECT_EQ(reader->entries().size(), 2u);
    EXPECT_FALSE(reader->close());
}

TEST_F(ZipReader, FolderFlagComesFromTheStoredName)
{
    auto reader = open({{"Presets/", "", true}, {"empty.z2o", ""}, {"a/b", ""}, {"c/", "xy"}});
    ASSERT_TRUE(loaded);
    std::vector<bool> folders;
    for (const AM_FileArchive::Entry& entry : reader->entries())
        folders.push_back(entry.isDirectory);
    // An empty file is no folder, and neither is an entry with bytes whose name ends in "/".
    EXPECT_EQ(folders, (std::vector<bool>{true, false, false, false}));
}

TEST_F(ZipReader, SecondLoadStartsAfresh)
{
    // A second load used to keep the first archive open and append to its
    // entries and indices, so loadEntry read the old archive's data.
    auto reader = open({{"config.json", "{\"type\": \"tarvo-soundset\", \"title\": \"First\"}"},
                        {"first.z2o", "first"}});
    ASSERT_TRUE(loaded);
    const std::string second = dir + "/second.zip";
    makeZip(second, {{"second.z2o", "second"}});
    // Loaded without a close in between: load itself has to let go of the first archive.
    ASSERT_TRUE(reader->load(second));
    EXPECT_EQ(namesOf(*reader), (std::vector<std::string>{"second.z2o"}));
    EXPECT_EQ(contentOf(*reader, "second.z2o"), "second");
    // The title came from the first archive's config.json. The second has no manifest, so a title
    // found now would be a leftover.
    EXPECT_EQ(reader->findUserData("title"), nullptr);
    EXPECT_EQ(reader->archivePath(), fs::path(second));
    EXPECT_TRUE(reader->close());
}

TEST_F(ZipReader, ExtractsWhereNoReplaceRenamesAreRefused)
{
    // FAT, exFAT and some network shares have neither hard links nor
    // RENAME_NOREPLACE; the name is then reserved and renamed over.
    AM_ConfinedFolderTesting::setFaultHook([](AM_ConfinedFolderTesting::Operation operation) {
        // A nonzero result makes the operation fail with that errno, and 0 lets it run. EINVAL is
        // what Linux reports when a file system does not support the rename flag.
        return operation == AM_ConfinedFolderTesting::Operation::RenameNoReplace ? EINVAL : 0;
    });
    auto reader = open({{"a.z2o", "abc"}});
    const std::string out = AM_Test::makeTempDir("fat");
    ASSERT_TRUE(AM_Test::writeFile(out + "/keep", "old"));
    EXPECT_TRUE(reader->extractEntry("a.z2o", out + "/a.z2o"));
    EXPECT_FALSE(reader->extractEntry("a.z2o", out + "/keep"));
    // The hook does not belong to this reader or fixture, so it would stay active for later tests
    // if it were not reset.
    AM_ConfinedFolderTesting::setFaultHook(nullptr);
    EXPECT_EQ(AM_Test::readFile(out + "/a.z2o"), "abc");
    EXPECT_EQ(AM_Test::readFile(out + "/keep"), "old");
    // Just "a.z2o" and "keep": neither the successful nor the refused extraction leaves a reserved
    // or temporary name behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

// The set lies one level below the temporary folder, so "../outside.txt" names a file that really
// exists. A failed read of it then shows a refusal and not mere absence. The set itself yields
// four entries: two folders and two files.
class FolderReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = AM_Test::makeTempDir("folderreader");
        set = base + "/MySet";
        fs::create_directories(set + "/Presets/Bank");
        ASSERT_TRUE(AM_Test::writeFile(set + "/Presets/Bank/a.z2o", "snare"));
        ASSERT_TRUE(AM_Test::writeFile(set + "/empty.z2o", ""));
        ASSERT_TRUE(AM_Test::writeFile(base + "/outside.txt", "secret"));
    }
    std::string base;
    std::string set;
};

TEST_F(FolderReader, ListsRelativeToTheFolderOrItsParent)
{
    auto reader = AM_FileArchive::createReader(set);
    ASSERT_TRUE(reader->load(set, Reader::RootPathType::Archive));
    auto names = namesOf(*reader);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Presets", "Presets/Bank", "Presets/Bank/a.z2o", "empty.z2o"}));
    const AM_FileArchive::Entry* file = reader->findEntry("Presets/Bank/a.z2o");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 5u);
    // Nothing is compressed in a folder, so both sizes are the file's size.
    EXPECT_EQ(file->compressedSize, 5u);
    EXPECT_EQ(file->crc, crcOf("snare"));
    EXPECT_EQ(reader->findEntry("empty.z2o")->crc, 0u);
    EXPECT_FALSE(reader->findEntry("Presets")->crc);

    auto parent = AM_FileArchive::createReader(set);
    ASSERT_TRUE(parent->load(set, Reader::RootPathType::Parent));
    // With the parent as root the set's own folder becomes an entry, listed first, and its name
    // prefixes the others.
    EXPECT_EQ(namesOf(*parent).front(), "MySet");
    EXPECT_NE(parent->findEntry("MySet/Presets/Bank/a.z2o"), nullptr);

    // With a trailing slash the parent of the path is the set itself. The folder is then listed as
    // "." and the names carry no "MySet/" prefix.
    auto slash = AM_FileArchive::createReader(set + "/");
    ASSERT_TRUE(slash->load(set + "/", Reader::RootPathType::Parent));
    EXPECT_EQ(namesOf(*slash).front(), ".");
    EXPECT_NE(slash->findEntry("Presets/Bank/a.z2o"), nullptr);
}

// Regression: the predicate saw the full path, so a folder below a hidden
// folder (every preset folder lies below "~/.tarvo") listed nothing at all.
TEST_F(FolderReader, SkipPredicateSeesNamesInsideTheFolder)
{
    const std::string hidden = base + "/.maker/Lib";
    // Hidden inside the listed folder, so it is skipped, whereas ".maker" lies above the folder
    // and must not matter.
    fs::create_directories(hidden + "/.cache");
    ASSERT_TRUE(AM_Test::writeFile(hidden + "/a.z2o", "kick"));
    ASSERT_TRUE(AM_Test::writeFile(hidden + "/info.json", "{}"));
    ASSERT_TRUE(AM_Test::writeFile(hidden + "/.cache/b.z2o", "x"));
    for (const auto type : {Reader::RootPathType::Archive, Reader::RootPathType::Parent}) {
        auto reader = AM_FileArchive::createReader(hidden);
        ASSERT_TRUE(reader->load(hidden, type, [](const fs::path& name) { return AM_FileArchive::isSkippedEntry(name); }));
        auto names = namesOf(*reader);
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            type == Reader::RootPathType::Archive ? std::vector<std::string>{"a.z2o"}
                                                  : std::vector<std::string>{"Lib", "Lib/a.z2o"};
        EXPECT_EQ(names, expected);
    }
}

TEST_F(FolderReader, LinksAreListedByTargetAndNeverLeadOutside)
{
    fs::create_symlink(set + "/Presets/Bank/a.z2o", set + "/inside-link");
    fs::create_symlink(base + "/outside.txt", set + "/outside-link");
    fs::create_symlink(set + "/nowhere", set + "/broken-link");
    auto reader = AM_FileArchive::createReader(set);
    ASSERT_TRUE(reader->load(set));
    auto names = namesOf(*reader);
    // The link inside is listed under its target's name (so twice in all).
    EXPECT_EQ(std::count(names.begin(), names.end(), "Presets/Bank/a.z2o"), 2);
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    // The four entries of the set plus the inside link. The link leading outside and the broken
    // one are left out.
    EXPECT_EQ(names.size(), 5u);
}

TEST_F(FolderReader, NeverFollowsLinksToRead)
{
    // A "config.json" linking outside the set used to be read as its
    // manifest, and loadEntry followed any link below the folder.
    ASSERT_TRUE(AM_Test::writeFile(base + "/outside.json", "{\"type\": \"tarvo-soundset\", \"title\": \"Outside\"}"));
    fs::create_symlink(base + "/outside.json", set + "/config.json");
    fs::create_directories(base + "/elsewhere");
    ASSERT_TRUE(AM_Test::writeFile(base + "/elsewhere/x.z2o", "secret"));
    fs::create_symlink(base + "/elsewhere", set + "/Presets/Linked");
    auto reader = AM_FileArchive::createReader(set);
    ASSERT_TRUE(reader->load(set));
    EXPECT_EQ(reader->findUserData("title"), nullptr);
    // Two ways to meet a link: as the file itself, and as a folder on the way to the file.
    for (const char* name : {"config.json", "Presets/Linked/x.z2o"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(contentOf(*reader, name), "<none>");
        EXPECT_FALSE(reader->extractEntry(name, base + "/copy"));
        EXPECT_FALSE(fs::exists(base + "/copy"));
    }
    for (const std::string& name : namesOf(*reader))
        EXPECT_EQ(name.find("Linked"), std::string::npos) << name;
}

TEST_F(FolderReader, SetGivenThroughALinkIsReadInBothRootForms)
{
    // The path given is the caller's choice: a link there is followed.
    fs::create_symlink(set, base + "/Linked");
    for (const auto rootType : {Reader::RootPathType::Archive, Reader::RootPathType::Parent}) {
        auto reader = AM_FileArchive::createReader(base + "/Linked");
        ASSERT_TRUE(reader->load(base + "/Linked", rootType));
        // Names carry the link's own name, not "MySet", the name of the folder it leads to.
        const std::string prefix = rootType == Reader::RootPathType::Parent ? "Linked/" : "";
        EXPECT_EQ(contentOf(*reader, prefix + "Presets/Bank/a.z2o"), "snare");
        EXPECT_NE(reader->findEntry(prefix + "Presets/Bank/a.z2o"), nullptr);
    }
}

TEST_F(FolderReader, LoadsAndCopiesFiles)
{
    auto reader = AM_FileArchive::createReader(set);
    ASSERT_TRUE(reader->load(set));
    EXPECT_EQ(contentOf(*reader, "Presets/Bank/a.z2o"), "snare");
    auto missing = reader->loadEntry("missing.z2o");
    // Unlike the ZIP reader, this one returns a present outer result with a null pointer inside
    // for a missing file.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    auto empty = reader->loadEntry("empty.z2o");
    ASSERT_TRUE(empty);
    // An empty file gives the same result as a missing one, so loadEntry cannot tell them apart
    // here. extractEntry can: below it creates the empty file.
    EXPECT_FALSE(*empty);
    auto escape = reader->loadEntry("../outside.txt");
    ASSERT_TRUE(escape);
    EXPECT_FALSE(*escape);

    const std::string out = AM_Test::makeTempDir("copy");
    EXPECT_TRUE(reader->extractEntry("Presets/Bank/a.z2o", out + "/a"));
    EXPECT_EQ(AM_Test::readFile(out + "/a"), "snare");
    EXPECT_TRUE(reader->extractEntry("empty.z2o", out + "/e"));
    EXPECT_EQ(fs::file_size(out + "/e"), 0u);
    EXPECT_FALSE(reader->extractEntry("Presets/Bank/a.z2o", out + "/a"));
    EXPECT_FALSE(reader->lastError().empty());
    EXPECT_FALSE(reader->extractEntry("../outside.txt", out + "/o"));
    EXPECT_FALSE(fs::exists(out + "/o"));
}

TEST_F(FolderReader, SecondLoadAppendsAndFindEntryTakesTheFirst)
{
    auto reader = AM_FileArchive::createReader(set);
    ASSERT_TRUE(reader->load(set));
    const std::size_t once = reader->entries().size();
    ASSERT_TRUE(reader->load(set));
    // The folder reader adds to its list on a second load, where the ZIP reader starts over.
    ASSERT_EQ(reader->entries().size(), 2 * once);
    const AM_FileArchive::Entry* found = reader->findEntry("empty.z2o");
    // The pointer difference is the index of the entry found; below the first load's count means
    // it is the earlier of the two duplicates.
    EXPECT_LT(found - reader->entries().data(), static_cast<std::ptrdiff_t>(once));
}

TEST_F(FolderReader, MissingFolderListsNothing)
{
    // Built directly because createReader goes by what is on disk or by the extension, and would
    // return null for this path.
    AM_FileArchive::DIR::Reader reader;
    // A missing folder counts as an empty one, so success here does not prove that the folder
    // exists.
    EXPECT_TRUE(reader.load(base + "/none"));
    EXPECT_TRUE(reader.entries().empty());
    EXPECT_TRUE(reader.userData.empty());
}
