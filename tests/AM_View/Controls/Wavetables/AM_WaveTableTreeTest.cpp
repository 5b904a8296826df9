// The wavetable library tree: what a scan keeps and drops, the order of
// names, the large-library switch, paths, lookups and neighbours, and scans
// of folders that loop or cannot be read. Every folder is made in the test's
// own home.

#include "AM_View/Controls/Wavetables/WaveTableTree.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

class WaveTableTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WaveTableLibrary::forget();
        folder = fs::path(AM_Test::makeTempDir("wavetables"));
    }
    void TearDown() override { WaveTableLibrary::forget(); }

    void touch(const std::string& relative) const
    {
        const fs::path file = folder / relative;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(AM_Test::writeFile(file.string(), "RIFF"));
    }

    const WaveTableTree* build()
    {
        WaveTableLibrary::rebuild(true, folder);
        return WaveTableLibrary::root();
    }

    static std::vector<std::string> childNames(const WaveTableTree* node)
    {
        std::vector<std::string> names;
        for (const WaveTableTree* child = node ? node->firstChildNode() : nullptr; child;
             child = child->nextSiblingNode()) {
            names.emplace_back(child->getName());
        }
        return names;
    }

    const WaveTableTree* node(const std::string& relative) const
    {
        return WaveTableTree::findByPath(WaveTableLibrary::root(), folder / relative);
    }

    fs::path folder;
};

using Names = std::vector<std::string>;

// A scan of path on a thread that has given up the right to read past file
// modes (capabilities are per thread), so a folder of mode 000 is unreadable
// also when the tests run as root. The library is not touched.
std::unique_ptr<WaveTableTree> scanWithoutReadOverride(const fs::path& path)
{
    auto root = std::make_unique<WaveTableTree>();
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, data);
        }
        int32_t folders = 0;
        int32_t files = 0;
        root->scan(path, true, folders, files);
    }).join();
    return root;
}

} // namespace

TEST_F(WaveTableTreeTest, KeepsOnlyFoldersWithWavetablesBelowAndTheFourExtensions)
{
    touch("A/B/x.wav");
    touch("Text/readme.txt");
    fs::create_directories(folder / "Empty/Deeper");
    touch("x.Wav");
    touch("noextension");
    touch("y.wav");
    const WaveTableTree* root = build();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "Wavetables");
    EXPECT_EQ(root->getNodeName(), folder.string());
    EXPECT_EQ(childNames(root), (Names{"y.wav", "A"}));
    EXPECT_EQ(childNames(node("A")), (Names{"B"}));
    EXPECT_EQ(childNames(node("A/B")), (Names{"x.wav"}));
    EXPECT_EQ(WaveTableLibrary::lastFolderCount(), 2);
    EXPECT_EQ(WaveTableLibrary::lastFileCount(), 2);
}

TEST_F(WaveTableTreeTest, FilesComeFirstThenFoldersEachInCaseBlindOrder)
{
    for (const char* name : {"b.wav", "A.WAV", "c.TVM", "Sub/s.tvm", "a sub/t.wav"}) {
        touch(name);
    }
    EXPECT_EQ(childNames(build()), (Names{"A.WAV", "b.wav", "c.TVM", "a sub", "Sub"}));
}

TEST_F(WaveTableTreeTest, NamesThatAreNotUtf8SortAfterTheOthersByBytes)
{
    for (const char* name : {"\xff.wav", "z.wav", "\xc3\xa9.wav", "\xfe.wav", "a.wav", "\xc3.wav"}) {
        touch(name);
    }
    // Upper-cased byte by byte, then decomposed: "é" becomes "e" and a
    // combining accent, which the C locale puts after "Z".
    EXPECT_EQ(childNames(build()), (Names{"a.wav", "z.wav", "\xc3\xa9.wav", "\xc3.wav", "\xfe.wav", "\xff.wav"}));

    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    for (const Case& c : {Case{"a", "B", true}, Case{"B", "a", false}, Case{"a", "A", false}, Case{"A", "a", false},
                          Case{"z", "\xff", true}, Case{"\xff", "z", false}, Case{"\xfe", "\xff", true},
                          Case{"\xff", "\xfe", false}, Case{"\xff", "\xff", false}}) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(WaveTableTree::nameLess(c.a, c.b), c.less);
    }
}

TEST_F(WaveTableTreeTest, LargeLibraryModeFromMoreThan120FoldersOr8000Files)
{
    struct Case {
        int32_t folders;
        int32_t files;
        bool large;
    };
    for (const Case& c : {Case{120, 8000, false}, Case{121, 10, true}, Case{0, 8001, true}}) {
        EXPECT_EQ(WaveTableTree::isLargeLibrary(c.folders, c.files), c.large) << c.folders << " " << c.files;
    }
    // On disk: 120 folders holding 8000 files leave it off, one more folder
    // (deep down) switches it on, and a smaller library keeps it on.
    for (int i = 0; i < 120; ++i) {
        const fs::path sub = folder / ("F" + std::to_string(i));
        fs::create_directories(sub);
        for (int j = 0; j < (i < 80 ? 67 : 66); ++j) {
            std::fclose(std::fopen((sub / ("t" + std::to_string(j) + ".wav")).c_str(), "w"));
        }
    }
    build();
    EXPECT_EQ(WaveTableLibrary::lastFolderCount(), 120);
    EXPECT_EQ(WaveTableLibrary::lastFileCount(), 8000);
    EXPECT_FALSE(WaveTableLibrary::isLargeLibraryMode());
    touch("F0/deep/x.wav");
    build();
    EXPECT_EQ(WaveTableLibrary::lastFolderCount(), 121);
    EXPECT_TRUE(WaveTableLibrary::isLargeLibraryMode());
    fs::remove_all(folder / "F0/deep");
    build();
    EXPECT_TRUE(WaveTableLibrary::isLargeLibraryMode());
}

TEST_F(WaveTableTreeTest, PathsOfNodesAndLookupByPath)
{
    touch("top.wav");
    touch("Factory/Saw.wav");
    const WaveTableTree* root = build();
    const WaveTableTree* top = node("top.wav");
    const WaveTableTree* saw = node("Factory/Saw.wav");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(WaveTableTree::relativePath(top), fs::path("top.wav"));
    EXPECT_EQ(WaveTableTree::fullPath(top), folder / "top.wav");
    EXPECT_EQ(WaveTableTree::relativePath(saw), fs::path("Factory/Saw.wav"));
    EXPECT_EQ(WaveTableTree::relativePath(root), fs::path());
    EXPECT_EQ(WaveTableTree::findByPath(root, folder), root);
    EXPECT_EQ(WaveTableTree::findByPath(root, fs::path(folder.string() + "//Factory/Saw.wav")), saw);
    EXPECT_EQ(WaveTableTree::findByPath(root, folder / "Factory/Missing.wav"), nullptr);
    EXPECT_EQ(WaveTableTree::findByPath(root, "/elsewhere/Factory/Saw.wav"), nullptr);
}

TEST_F(WaveTableTreeTest, NeighboursInPreOrder)
{
    touch("X/a.wav");
    touch("X/b.wav");
    touch("Y/c.wav");
    const WaveTableTree* root = build();
    const WaveTableTree* a = node("X/a.wav");
    const WaveTableTree* b = node("X/b.wav");
    const WaveTableTree* c = node("Y/c.wav");

    WaveTableNeighbours ofB;
    ofB.current = b;
    WaveTableTree::collectNeighbours(root, ofB);
    EXPECT_TRUE(ofB.found);
    EXPECT_EQ(ofB.nextFile, c);
    EXPECT_EQ(ofB.previousFile, a);
    EXPECT_EQ(ofB.nextFolderFile, c);
    EXPECT_EQ(ofB.previousFolderFile, nullptr);
    EXPECT_EQ(ofB.firstFile, a);
    EXPECT_EQ(ofB.lastFile, c);

    // A node that is not in the tree: the walk treats the root as current.
    WaveTableNeighbours ofRoot;
    ofRoot.current = root;
    WaveTableTree::collectNeighbours(root, ofRoot);
    EXPECT_EQ(ofRoot.nextFile, a);
    EXPECT_EQ(ofRoot.previousFile, nullptr);
    EXPECT_EQ(ofRoot.lastFile, c);
}

TEST_F(WaveTableTreeTest, ALinkLoopAndAnUnreadableFolderLeaveAUsableTree)
{
    touch("A/a.wav");
    touch("Locked/hidden.wav");
    touch("Z/z.wav");
    fs::create_directory_symlink("..", folder / "A/up");
    fs::create_directory_symlink(folder / "A", folder / "A/self");
    const WaveTableTree* root = build();
    ASSERT_NE(root, nullptr);
    // The loops are listed once: A's links lead back to folders on the branch.
    EXPECT_EQ(childNames(node("A")), (Names{"a.wav"}));
    EXPECT_EQ(childNames(root), (Names{"A", "Locked", "Z"}));

    // A folder that cannot be listed is left out; the rest stays.
    ASSERT_EQ(::chmod((folder / "Locked").c_str(), 0), 0);
    const std::unique_ptr<WaveTableTree> scanned = scanWithoutReadOverride(folder);
    ::chmod((folder / "Locked").c_str(), 0755);
    EXPECT_EQ(childNames(scanned.get()), (Names{"A", "Z"}));
    EXPECT_EQ(childNames(WaveTableTree::findByPath(scanned.get(), folder / "A")), (Names{"a.wav"}));
    WaveTableNeighbours neighbours;
    neighbours.current = WaveTableTree::findByPath(scanned.get(), folder / "A/a.wav");
    WaveTableTree::collectNeighbours(scanned.get(), neighbours);
    ASSERT_NE(neighbours.nextFile, nullptr);
    EXPECT_EQ(WaveTableTree::relativePath(neighbours.nextFile), fs::path("Z/z.wav"));
}

TEST_F(WaveTableTreeTest, WithoutAFolderTheTreeIsAnEmptyRoot)
{
    WaveTableLibrary::rebuild(true, std::nullopt);
    const WaveTableTree* root = WaveTableLibrary::root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->firstChildNode(), nullptr);
    EXPECT_TRUE(root->getNodeName().empty());
    // A missing folder is listed as nothing, not an error out of the scan.
    WaveTableLibrary::rebuild(true, folder / "missing");
    EXPECT_EQ(WaveTableLibrary::root()->firstChildNode(), nullptr);
    // Without force an existing tree stays.
    const WaveTableTree* kept = WaveTableLibrary::root();
    touch("a.wav");
    WaveTableLibrary::rebuild(false, folder);
    EXPECT_EQ(WaveTableLibrary::root(), kept);
}
