/*
 * Drives the ZIP writer through its interface and reads the archives back with libzip directly, so
 * the tests judge the file on disk and not the writer's own view of it. Entries are added between
 * open and close, and the archive is written only by flush, by close or by the writer's
 * destruction. Several tests therefore look at return values, the last diagnostic, the archive
 * path and the folder on both sides of that write. The fixture gives a test its own temporary
 * folder and a new writer.
 */
#include "archive/AM_FileArchiveWriter.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace fs = boost::filesystem;

namespace {

// Every entry of a ZIP file: name to content (directories map to "<dir>").
std::map<std::string, std::string> readArchive(const std::string& path)
{
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // A missing file, or one that fails libzip's consistency checks, reads as an empty map. A test
    // that expects entries then fails on the comparison.
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // A ZIP marks a directory by the slash at the end of its name.
        if (!name.empty() && name.back() == '/') {
            std::uint8_t opsys = 0;
            std::uint32_t attributes = 0;
            zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes);
            // For Unix entries the file mode is in the upper 16 bits of the attributes: 040000
            // says directory, 0777 grants all permissions. Any other mode or system gives a text
            // that no test expects.
            entries[name] = opsys == ZIP_OPSYS_UNIX && (attributes >> 16) == 040777 ? "<dir>" : "<bad dir>";
            continue;
        }
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // Sized by the uncompressed length and filled with zeros, so a failed or short read shows
        // up as zero bytes in the comparison.
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file) {
            zip_fread(file, content.data(), content.size());
            zip_fclose(file);
        }
        entries[name] = content;
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return entries;
}

// Characters above 0x7F keep their byte value in the conversion, so UTF-8 text passes through
// unchanged.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class ZipWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("zipwriter");
        writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which would call
        // through the null pointer.
        ASSERT_NE(writer, nullptr);
    }

    std::string dir;
    std::unique_ptr<AM_FileArchive::Writer> writer;
};

TEST(ZipWriterCreate, TypesGiveTheirExtensions)
{
    using AM_FileArchive::Type;
    EXPECT_EQ(AM_FileArchive::createWriter(Type::Zip)->extension(), ".zip");
    EXPECT_EQ(AM_FileArchive::createWriter(Type::Soundset)->extension(), ".tarvo-soundset");
    EXPECT_EQ(AM_FileArchive::createWriter(Type::Locale)->extension(), ".tarvo-locale");
    // These two types have no writer and give null, so a caller has to check the result before
    // using it.
    EXPECT_EQ(AM_FileArchive::createWriter(Type::None), nullptr);
    EXPECT_EQ(AM_FileArchive::createWriter(Type::Directory), nullptr);
}

TEST_F(ZipWriter, WritesFilesAndDirectoriesOnClose)
{
    const std::string path = dir + "/Set.zip";
    ASSERT_TRUE(writer->open(path));
    EXPECT_EQ(writer->getArchivePath(), path);
    EXPECT_FALSE(fs::exists(path)); // nothing on disk before close

    // Kept alive past close, since content added by pointer may be read only when the archive is
    // written.
    const std::string raw = "raw bytes";
    ASSERT_TRUE(AM_Test::writeFile(dir + "/source.txt", "from a file"));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/empty.txt", ""));
    // Added without a slash here and with one below; both are stored with exactly one.
    EXPECT_TRUE(writer->addDirectory("Presets"));
    EXPECT_TRUE(writer->addDirectory("Presets/Bank/"));
    EXPECT_TRUE(writer->addFile("Presets/raw.z2o", reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(),
                                false));
    EXPECT_TRUE(writer->addFile("Presets/vector.z2o", bytesOf("vector bytes"), false));
    EXPECT_TRUE(writer->addFile("Presets/Bank/file.z2o", fs::path(dir + "/source.txt"), false));
    EXPECT_TRUE(writer->addFile("Presets/Bank/empty.z2o", fs::path(dir + "/empty.txt"), false));
    // A null buffer is not an error: it makes an entry with no content.
    EXPECT_TRUE(writer->addFile("Presets/none.z2o", std::unique_ptr<AM_FileView::Buffer::Impl>(), false));
    EXPECT_TRUE(writer->addFile("Grüße/ü.z2o", bytesOf("utf8"), false));
    EXPECT_TRUE(writer->close());
    // An empty path is how a writer shows that no archive is open.
    EXPECT_TRUE(writer->getArchivePath().empty());

    const std::map<std::string, std::string> expected{
        {"Presets/", "<dir>"},
        {"Presets/Bank/", "<dir>"},
        {"Presets/raw.z2o", "raw bytes"},
        {"Presets/vector.z2o", "vector bytes"},
        {"Presets/Bank/file.z2o", "from a file"},
        {"Presets/Bank/empty.z2o", ""},
        {"Presets/none.z2o", ""},
        {"Grüße/ü.z2o", "utf8"},
    };
    EXPECT_EQ(readArchive(path), expected);
}

TEST_F(ZipWriter, OpenRefusesExistingPathsAndASecondArchive)
{
    ASSERT_TRUE(AM_Test::writeFile(dir + "/taken.zip", "x"));
    EXPECT_FALSE(writer->open(dir + "/taken.zip"));
    EXPECT_EQ(writer->lastDiagnostic(), "ERROR: Archive " + dir + "/taken.zip already exists.");
    EXPECT_EQ(AM_Test::readFile(dir + "/taken.zip"), "x");

    // A dangling link is something that exists: nothing is written through it.
    fs::create_symlink(dir + "/elsewhere.zip", dir + "/link.zip");
    EXPECT_FALSE(writer->open(dir + "/link.zip"));

    ASSERT_TRUE(writer->open(dir + "/a.zip"));
    // The refused open must not disturb the first archive, which still takes an entry and closes
    // below.
    EXPECT_FALSE(writer->open(dir + "/b.zip"));
    EXPECT_EQ(writer->lastDiagnostic(), "ERROR: Zip archive already open at " + dir + "/a.zip.");
    EXPECT_TRUE(writer->addFile("x", bytesOf("1"), false));
    EXPECT_TRUE(writer->close());
    // Nothing is open any more, so a second close reports failure.
    EXPECT_FALSE(writer->close());

    // Closed writers start another archive.
    ASSERT_TRUE(writer->open(dir + "/b.zip"));
    EXPECT_TRUE(writer->addFile("y", bytesOf("2"), false));
    EXPECT_TRUE(writer->close());
    // Just "y": no entry of the first archive is carried over into the second.
    EXPECT_EQ(readArchive(dir + "/b.zip"), (std::map<std::string, std::string>{{"y", "2"}}));

}

// libzip creates the file only when it writes: a folder that does not exist
// shows at close, which fails and keeps the archive open.
TEST_F(ZipWriter, CloseFailureKeepsTheArchiveOpen)
{
    const std::string path = dir + "/missing-folder/c.zip";
    ASSERT_TRUE(writer->open(path));
    EXPECT_TRUE(writer->addFile("x", bytesOf("1"), false));
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(writer->lastDiagnostic(), "ERROR: Can't close zip archive `" + path + "'");
    EXPECT_EQ(writer->getArchivePath(), path);
    // Flush meets the same missing folder and fails too, again without giving up the entry.
    EXPECT_FALSE(writer->flush());
    // Once the folder exists, the same writer succeeds. "x" was added once and outlived two failed
    // writes, so a caller can remove the cause and retry without adding anything again.
    fs::create_directory(dir + "/missing-folder");
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(readArchive(path), (std::map<std::string, std::string>{{"x", "1"}}));
}

TEST_F(ZipWriter, SameNameNeedsTheOverwriteFlag)
{
    ASSERT_TRUE(writer->open(dir + "/o.zip"));
    EXPECT_TRUE(writer->addFile("a.z2o", bytesOf("first"), false));
    EXPECT_FALSE(writer->addFile("a.z2o", bytesOf("second"), false));
    // rfind from position 0 tests for a prefix. The reason after the dash comes from libzip and is
    // left out of the comparison.
    EXPECT_EQ(writer->lastDiagnostic().rfind("ERROR: Could not add file a.z2o to archive, zip_file_add failed - ", 0),
              0u);
    // With the flag set, the new content takes the place of "first", and the archive still has one
    // entry of that name.
    EXPECT_TRUE(writer->addFile("a.z2o", bytesOf("third"), true));
    EXPECT_TRUE(writer->addDirectory("D"));
    // "D" and "D/" name the same directory, so this is a duplicate, and addDirectory has no flag
    // to allow it.
    EXPECT_FALSE(writer->addDirectory("D/"));
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(readArchive(dir + "/o.zip"), (std::map<std::string, std::string>{{"a.z2o", "third"}, {"D/", "<dir>"}}));
}

// Entry names that an unpacker would place outside its target folder are
// refused, so packed folders with hostile names cannot make a zip-slip.
TEST_F(ZipWriter, RefusesNamesThatLeaveTheArchive)
{
    ASSERT_TRUE(writer->open(dir + "/s.zip"));
    // "a/./x" and "a/.." would stay inside the target folder but are refused as well: a "." or
    // ".." part is not accepted even where it does no harm. Backslashes are covered because some
    // systems treat them as separators.
    for (const char* name : {"../x.z2o", "/etc/x", "a/../../x", "a/./x", "..\\x", "\\x", "", ".", "a/.."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(writer->addFile(name, bytesOf("x"), false));
        EXPECT_FALSE(writer->addDirectory(name));
    }
    EXPECT_TRUE(writer->addFile("..x/y..z", bytesOf("ok"), false)); // dots inside names are fine
    EXPECT_TRUE(writer->close());
    // The refused names left no entries behind and did not spoil the archive for the good one.
    EXPECT_EQ(readArchive(dir + "/s.zip"), (std::map<std::string, std::string>{{"..x/y..z", "ok"}}));
}

TEST_F(ZipWriter, FlushWritesAndKeepsTheArchiveOpen)
{
    // Without an open archive there is nothing to flush, and that counts as failure.
    EXPECT_FALSE(writer->flush());
    const std::string path = dir + "/f.zip";
    ASSERT_TRUE(writer->open(path));
    {
        // Bytes that die after the flush: the flush has read them already.
        std::string transient = "before flush";
        EXPECT_TRUE(writer->addFile("one", reinterpret_cast<const std::uint8_t*>(transient.data()), transient.size(),
                                    false));
        EXPECT_TRUE(writer->flush());
        // Overwrites the bytes in place at the same length. If the later write still read through
        // the old pointer, entry "one" would come out changed in the last comparison.
        transient.assign(transient.size(), '#');
    }
    EXPECT_EQ(readArchive(path), (std::map<std::string, std::string>{{"one", "before flush"}}));
    EXPECT_EQ(writer->getArchivePath(), path);
    EXPECT_TRUE(writer->addFile("two", bytesOf("after flush"), false));
    EXPECT_FALSE(writer->addFile("one", bytesOf("again"), false)); // the reopened archive knows its entries
    writer.reset(); // destruction closes
    // Destruction returns no result, so the file is the evidence that "two" was written and "one"
    // was kept.
    EXPECT_EQ(readArchive(path), (std::map<std::string, std::string>{{"one", "before flush"}, {"two", "after flush"}}));
}

TEST_F(ZipWriter, SourcePathsMustBeReadableFiles)
{
    ASSERT_TRUE(writer->open(dir + "/p.zip"));
    // A missing source is refused when it is added, not left to make close fail later.
    EXPECT_FALSE(writer->addFile("m", fs::path(dir + "/missing"), false));
    EXPECT_EQ(writer->lastDiagnostic(),
              "ERROR: Could not add file m to archive, no reader for source file " + dir + "/missing.");
    // A folder exists but is not a file to read from, so it is refused too.
    EXPECT_FALSE(writer->addFile("d", fs::path(dir), false));
    // Closing an archive without entries succeeds, although no file comes of it.
    EXPECT_TRUE(writer->close());
    EXPECT_FALSE(fs::exists(dir + "/p.zip")); // nothing added, nothing written
}

// On-demand entries are opened only while the archive is written, one at a
// time, so packing a large folder needs neither flushes (each of which
// rewrote the whole archive) nor all its files in memory at once.
TEST_F(ZipWriter, OnDemandContentIsOpenedOneAtATimeWhileWriting)
{
    const std::string path = dir + "/d.zip";
    ASSERT_TRUE(writer->open(path));
    // The callbacks run inside close and change these through references: `opened` counts their
    // calls, `alive` the buffers that exist at the moment, `mostAlive` the highest number at once.
    int opened = 0;
    int alive = 0;
    int mostAlive = 0;
    // A buffer that counts itself in and out, so `alive` tells when the writer lets go of it.
    struct Counted final : AM_FileView::Buffer::Impl {
        Counted(std::string text, int& aliveCount) : bytes(std::move(text)), alive(aliveCount) { ++alive; }
        ~Counted() override { --alive; }
        const std::uint8_t* data() const override { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
        std::uint64_t size() const override { return bytes.size(); }
        std::string bytes;
        int& alive;
    };
    for (int index = 0; index < 5; ++index) {
        // Copied into the callback, because this string is gone when close makes the call. Its
        // length, 9 for "content 0", is announced to the writer now and has to match what the
        // callback delivers.
        const std::string text = "content " + std::to_string(index);
        ASSERT_TRUE(writer->addFileOnDemand(
            "f" + std::to_string(index),
            [&, text]() -> std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> {
                ++opened;
                auto view = std::make_unique<Counted>(text, alive);
                // Taken right after a buffer is made, so one still held from the entry before
                // would raise it to 2.
                mostAlive = std::max(mostAlive, alive);
                return std::unique_ptr<AM_FileView::Buffer::Impl>(std::move(view));
            },
            text.size(), false));
    }
    // An optional that holds a null pointer means empty content; an optional without a value means
    // that opening failed, as in the next test.
    ASSERT_TRUE(writer->addFileOnDemand(
        "empty", [] { return std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>(nullptr); }, 0, false));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(writer->close());
    // One call for each counted entry; the callback of "empty" does not count itself.
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(mostAlive, 1);
    EXPECT_EQ(alive, 0);
    const auto written = readArchive(path);
    EXPECT_EQ(written.size(), 6u);
    EXPECT_EQ(written.at("f3"), "content 3");
    EXPECT_EQ(written.at("empty"), "");
}

// Content that cannot be opened at write time, or changed its size since it
// was added, fails the write as a whole: no archive, the entry named.
TEST_F(ZipWriter, OnDemandContentThatFailsWritesNothing)
{
    const struct {
        const char* name;
        std::function<std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>()> open;
    } cases[] = {
        {"unreadable", [] { return std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>(); }},
        {"resized", [] {
             // Delivers 16 bytes where 4 are announced below.
             return std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>(
                 std::make_unique<AM_FileView::Buffered::Impl>(bytesOf("longer than said")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".zip";
        // A new writer for each case: a failed close keeps its archive open, so a shared writer
        // would refuse the next open.
        auto failing = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
        ASSERT_TRUE(failing->open(path));
        // Sound content beside the bad entry, to show that the failure drops the whole archive and
        // not just one entry.
        EXPECT_TRUE(failing->addFile("good", bytesOf("good"), false));
        // Adding succeeds, since the callback is not run until the archive is written.
        EXPECT_TRUE(failing->addFileOnDemand("bad", c.open, 4, false));
        EXPECT_FALSE(failing->close());
        EXPECT_NE(failing->lastDiagnostic().find("could not read bad"), std::string::npos)
            << failing->lastDiagnostic();
        // Destruction closes the archive and so tries the write again. The folder is examined
        // after that, when no further attempt can leave something behind.
        failing.reset();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0); // no temporary file
    }
}

} // namespace
