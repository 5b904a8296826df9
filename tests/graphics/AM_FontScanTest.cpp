// The fonts folder scan: regular ".ttf" files are listed, and a font name
// that is no usable file (a FIFO, a folder, a link to nothing) is logged
// rather than skipped unseen.

#include "graphics/AM_Font.h"

#include "ObjectLibrary/AM_Logger.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Collects the log text while the observer is installed. It outlives the test body, so it is
// emptied just before scanning.
std::string captured;

// The text comes with its length, so the append does not depend on a terminator.
void capture(const char* text, std::size_t length)
{
    captured.append(text, length);
}

} // namespace

TEST(FontScan, OnlyRegularFontFilesAreListedAndTheOthersAreLogged)
{
    const std::string folder = AM_Test::makeTempDir("fonts");
    ASSERT_TRUE(AM_Test::writeFile(folder + "/Good.ttf", "font bytes"));
    // A blocking open of a FIFO for reading waits for a writer, and none exists here, so a scan
    // that simply opened every name would hang.
    ASSERT_EQ(::mkfifo((folder + "/Pipe.ttf").c_str(), 0600), 0);
    boost::filesystem::create_directories(folder + "/Folder.ttf");
    ASSERT_EQ(::symlink((folder + "/Gone.ttf").c_str(), (folder + "/Broken.ttf").c_str()), 0);

    // The font list is reached through static calls. Swapping in null returns the old chain, which
    // is then freed, so the names below come from this scan alone.
    AM_Font::freeChain(AM_Font::replaceFontList(nullptr));
    captured.clear();
    AM_LoggerTesting::setWriteObserver(&capture);
    const int32_t added = AM_Font::scanFontFolder(folder);
    AM_LoggerTesting::setWriteObserver(nullptr);

    EXPECT_EQ(added, 1);
    std::vector<std::string> names;
    // Fonts are chained as AM_Tree siblings, hence the cast. Their names lack the ".ttf" ending.
    for (AM_Tree* node = AM_Font::getFontList(); node; node = node->getNextSibling()) {
        names.push_back(static_cast<AM_Font*>(node)->getName());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Good"});
    for (const std::string& line : {"Fonts: " + folder + "/Pipe.ttf left out: a FIFO, not a regular file\n",
                                    "Fonts: " + folder + "/Folder.ttf is a folder, not a font file\n",
                                    "Fonts: " + folder + "/Broken.ttf left out: a link to nothing\n"}) {
        EXPECT_NE(captured.find(line), std::string::npos) << line << "in:\n" << captured;
    }
    AM_Font::freeChain(AM_Font::replaceFontList(nullptr));
}
