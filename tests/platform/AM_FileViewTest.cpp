/*
 * Checks loading a file, or a window of it, as a read-only view, and the buffered view made from
 * bytes in memory. The fixture writes files whose sizes are built from the system's page size,
 * because windows must start on a page boundary. Failures are tested twice: load answers with a
 * null pointer and an optional reason, while map throws for a missing or too large file.
 */
#include "platform/AM_FileView.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>
#include <unistd.h>

namespace {

// Uses the view's own size, since its bytes carry no terminating NUL.
std::string viewText(const AM_FileView::Buffer::Impl& view)
{
    return std::string(reinterpret_cast<const char*>(view.data()), view.size());
}

// A file of two pages and a bit, each byte different from its neighbours, so
// a window that starts at the wrong place shows.
std::string patternText(std::size_t length)
{
    std::string text(length, '\0');
    // The factor 7 separates neighbours, and i / 251 shifts the 26-letter cycle every 251 bytes.
    // With pages of 4096 bytes, byte 0 is 'a' and byte 4096 is 'k', so the first page can't be
    // mistaken for the second.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

class FileViewLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("fileview");
        pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        // The 100 extra bytes leave the last page partly filled, so a size rounded to pages would
        // show.
        contents = patternText(2 * pageSize + 100);
        filePath = dir + "/data.bin";
        ASSERT_TRUE(AM_Test::writeFile(filePath, contents));
        ASSERT_TRUE(AM_Test::writeFile(dir + "/empty.bin", ""));
        // Exactly two pages, so the offset 2 * pageSize is aligned and yet has nothing behind it.
        ASSERT_TRUE(AM_Test::writeFile(dir + "/pages.bin", patternText(2 * pageSize)));
    }

    std::string dir;
    std::string filePath;
    std::string contents;
    std::uint64_t pageSize = 0;
};

TEST_F(FileViewLoad, FailuresGiveNoViewAndNeverThrow)
{
    struct Case {
        const char* what;
        std::string path;
        std::uint64_t offset;
        // Where the window ends, counted from the start of the file; 0 takes the end from the file
        // itself.
        std::uint64_t fileSize;
    };
    // With offset and given size both one page, the window would hold 0 bytes and is refused. A
    // device has no end to take a size from, and a given size of 64 must not make it acceptable.
    const Case cases[] = {
        {"missing file", dir + "/missing.bin", 0, 0},
        {"missing file with a window", dir + "/missing.bin", pageSize, 0},
        {"folder", dir, 0, 0},
        {"folder with a window", dir, pageSize, 0},
        {"empty file", dir + "/empty.bin", 0, 0},
        {"page-aligned offset at the end", dir + "/pages.bin", 2 * pageSize, 0},
        {"offset past the end", filePath, 4 * pageSize, 0},
        {"offset past the given size", filePath, pageSize, pageSize},
        {"offset not page-aligned", filePath, 1, 0},
        {"device, even with a size given", "/dev/zero", 0, 64},
        {"larger than the limit", filePath, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte less than the file for the last case, 1 MiB for the others. The string_view
        // compares the characters, where comparing the bare pointers would compare addresses.
        const std::uint64_t limit = std::string_view(c.what) == "larger than the limit" ? contents.size() - 1 : 1u << 20;
        EXPECT_EQ(AM_FileView::FileMap::Impl::load(c.path, limit, c.offset, c.fileSize), nullptr);
    }
}

TEST_F(FileViewLoad, WholeFileMatchesTheFile)
{
    // A limit equal to the size is accepted; one byte less is refused in the table above.
    auto view = AM_FileView::FileMap::Impl::load(filePath, contents.size());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), contents.size());
    EXPECT_EQ(viewText(*view), contents);
}

TEST_F(FileViewLoad, PageAlignedWindowRunsToTheEnd)
{
    auto view = AM_FileView::FileMap::Impl::load(filePath, 1u << 20, pageSize, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(viewText(*view), contents.substr(pageSize));
}

TEST_F(FileViewLoad, GivenSizeBoundsTheWindow)
{
    auto head = AM_FileView::FileMap::Impl::load(filePath, 1u << 20, 0, 10);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(viewText(*head), contents.substr(0, 10));

    // The given size is an end position and not a length: from pageSize to pageSize + 5 are 5
    // bytes.
    auto middle = AM_FileView::FileMap::Impl::load(filePath, 1u << 20, pageSize, pageSize + 5);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(viewText(*middle), contents.substr(pageSize, 5));
}

// A window is held to the file: a size beyond its end maps what is there.
TEST_F(FileViewLoad, GivenSizeBeyondTheEndEndsAtTheFile)
{
    // The file ends 100 bytes into its third page. Reading mapped pages that lie wholly past a
    // file's end raises SIGBUS, so the view must report the shorter size.
    auto view = AM_FileView::FileMap::Impl::load(filePath, 1u << 20, pageSize, 10 * pageSize);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(viewText(*view), contents.substr(pageSize));
}

TEST_F(FileViewLoad, MapThrowsTheReasonWhereLoadGivesIt)
{
    AM_FileView::FileMap::Refusal why;
    EXPECT_EQ(AM_FileView::FileMap::Impl::load(dir, 1u << 20, 0, 0, &why), nullptr);
    EXPECT_EQ(why.failure, AM_OutsideFile::Failure::NotRegular);
    EXPECT_EQ(why.text, "'" + dir + "': is a folder, not a regular file");
    EXPECT_EQ(AM_FileView::FileMap::Impl::load(dir + "/empty.bin", 1u << 20, 0, 0, &why), nullptr);
    // load gives null for an empty file as well, so this flag is what sets it apart from a real
    // refusal.
    EXPECT_TRUE(why.empty);

    EXPECT_THROW(AM_FileView::FileMap::Impl::map(dir + "/missing.bin", 1u << 20), std::runtime_error);
    EXPECT_THROW(AM_FileView::FileMap::Impl::map(filePath, 10), std::runtime_error);
    const auto whole = AM_FileView::FileMap::Impl::map(filePath, contents.size());
    EXPECT_EQ(viewText(*whole), contents);
    // An empty file maps to an empty view.
    EXPECT_EQ(AM_FileView::FileMap::Impl::map(dir + "/empty.bin", 10)->size(), 0u);
}

TEST(FileViewBuffered, SizeIsTheFilledCountWithinTheBytes)
{
    const AM_FileView::Buffered::Impl partly({'a', 'b', 'c', 'd'}, 2);
    EXPECT_EQ(partly.size(), 2u);
    EXPECT_EQ(viewText(partly), "ab");

    // A filled count of 10 over 2 bytes is held to 2, so the view never reads past its storage.
    const AM_FileView::Buffered::Impl overfilled({'a', 'b'}, 10);
    EXPECT_EQ(overfilled.size(), 2u);

    // Without a count all bytes are taken as filled.
    const AM_FileView::Buffered::Impl whole({'x', 'y', 'z'});
    EXPECT_EQ(viewText(whole), "xyz");
}

} // namespace
