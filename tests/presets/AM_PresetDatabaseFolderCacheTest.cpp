// The folder cache: main.dirCache, its check and rebuild, the published trees.

#include "AM_PresetLibraryFixture.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_Presets::FolderCacheNode;
using AM_PresetTest::Library;
using AM_PresetTest::rows;
using testing::ElementsAre;

// "dbPath(children...)" of a tree, canonical paths left out.
std::string shape(const FolderCacheNode& node)
{
    // A leaf gives just "dbPath=fsPath"; children follow in parentheses with one space between
    // them, so a root with one folder reads "/=/(Local=/p)". A child that is lost, moved or hung
    // under the wrong parent changes the string.
    std::string text = node.dbPath + "=" + node.fsPath;
    if (node.children.empty())
        return text;
    text += "(";
    for (std::size_t i = 0; i < node.children.size(); ++i)
        text += (i ? " " : "") + shape(node.children[i]);
    return text + ")";
}

// The canonical path is filled with a recognisable value, so that a test can tell whether it
// survived the trip through the table.
FolderCacheNode node(const char* fsPath, const char* dbPath, std::vector<FolderCacheNode> children = {})
{
    return FolderCacheNode{fsPath, dbPath, std::string("/canonical") + fsPath, std::move(children)};
}

TEST(FolderCache, ReadsBackTheTreeItWrote)
{
    AM_Presets::Database database(":memory:");
    const AM_Sqlite::Database& db = implOf(database).connection;
    FolderCacheNode root = AM_Presets::makeFolderCacheRoot();
    root.children = {node("/p/Local", "Local", {node("/p/Local/A", "Local/A", {node("/p/Local/A/x", "Local/A/x")}),
                                                node("/p/Local/B", "Local/B")}),
                     node("/q/Factory", "Factory", {node("/q/Factory/C", "Factory/C")})};
    for (int pass = 0; pass < 2; ++pass) { // the second write replaces the rows
        AM_Sqlite::Transaction transaction(db);
        Database::Impl::writeFolderCache(root, db, false);
        transaction.commit();
    }
    // The rows hold no parent id: a row's parent is the nearest earlier row whose level is one
    // less. "Local/B" at level 2 belongs to "Local" because no other level 1 row lies between
    // them, so the order of insertion is part of the data. Seven rows after two writes also show
    // that nothing was appended.
    EXPECT_THAT(rows(db, "SELECT level, dbPath FROM main.dirCache ORDER BY rowid;"),
                ElementsAre("0|/", "1|Local", "2|Local/A", "3|Local/A/x", "2|Local/B", "1|Factory", "2|Factory/C"));
    const FolderCacheNode read = Database::Impl::readFolderCache(db, false);
    EXPECT_EQ(shape(read), shape(root));
    // The written node had "/canonical/p/Local/A" here; the table has no column for it, so a tree
    // that was read back cannot supply canonical paths.
    EXPECT_EQ(read.children[0].children[0].canonicalPath, "");
    EXPECT_EQ(read.nodeCount(), 7u);
}

TEST(FolderCache, RowsThatDoNotFollowThePreOrderAreLeftOut)
{
    // A corrupt or foreign table: jumps of more than one level and levels of
    // 0 or less after the first row have no parent.
    AM_Presets::Database database(":memory:");
    const AM_Sqlite::Database& db = implOf(database).connection;
    // A row is kept when its level is from 1 to one more than that of the last kept row. After the
    // root, (3,X) is dropped and (1,A) kept; (3,Y) and (4,Z) are dropped, yet (2,A/b) still finds
    // A, because dropped rows do not move the current position. In the same way (3,C/d/e) hangs
    // under C/d although (9,W) stands between them.
    db.exec("CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath TEXT NOT NULL);"
            "INSERT INTO main.dirCache VALUES(0,'/','/'),(3,'x','X'),(1,'a','A'),(3,'y','Y'),(4,'z','Z'),"
            "(2,'b','A/b'),(-1,'n','N'),(0,'r','R'),(1,'c','C'),(2,'d','C/d'),(9,'w','W'),(3,'e','C/d/e');");
    EXPECT_EQ(shape(Database::Impl::readFolderCache(db, false)), "/=/(A=a(A/b=b) C=c(C/d=d(C/d/e=e)))");
    // No table at all: a bare root.
    AM_Presets::Database empty(":memory:");
    EXPECT_EQ(shape(Database::Impl::readFolderCache(implOf(empty).connection, false)), "/=/");
}

TEST(FolderCache, TheCheckReadsThisLayoutAndDeletesAnother)
{
    AM_Presets::Database database(":memory:");
    Database::Impl& impl = implOf(database);
    impl.validateFolderCache(false); // no table: nothing read
    EXPECT_EQ(impl.folderCache(), nullptr);

    impl.connection.exec(
        "CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath TEXT NOT NULL);");
    impl.validateFolderCache(false);
    // An empty table counts as a valid cache and publishes a root without children, unlike a
    // missing table, which leaves the pointer null.
    ASSERT_NE(impl.folderCache(), nullptr);
    EXPECT_TRUE(impl.folderCache()->children.empty());

    impl.connection.exec("INSERT INTO main.dirCache VALUES(0,'/','/'),(1,'/p','Local');");
    impl.validateFolderCache(false);
    const auto ours = impl.folderCache();
    EXPECT_EQ(shape(*ours), "/=/(Local=/p)");
    // Pointer equality, not equal content: with no folder walk done yet, the tree handed to
    // callers is the cache itself.
    EXPECT_EQ(impl.folderTree(), ours);

    // The root row differs from the accepted one in its fsPath alone, "C:\" in place of "/". That
    // is enough for all rows to be deleted, while the tree published earlier stays in place.
    impl.connection.exec("DELETE FROM main.dirCache; INSERT INTO main.dirCache VALUES(0,'C:\\','/'),(1,'x','X');");
    impl.validateFolderCache(false);
    EXPECT_EQ(impl.folderCache(), ours);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.dirCache;"), 0);
}

TEST(FolderCache, ARebuildWalksFoldersOnlyAndWaitsForAnOpenEventBatch)
{
    Library library;
    library.write("Drums/Kick.z2o", AM_PresetTest::presetText(""));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const auto scanned = impl.scanFolderTree();
    // These folders appear after the scan, so neither the table nor the published tree knows them
    // until something walks the disk again.
    fs::create_directories(library.folder / "Bass" / "Sub");
    library.write("Bass/Sub/New.z2o", AM_PresetTest::presetText(""));

    impl.fsEventFlags[AM_Presets::kChangesOpen] = 1;
    // The refusal leaves the published tree untouched, down to the same pointer.
    EXPECT_FALSE(impl.recreateFolderCache());
    EXPECT_EQ(impl.scanFolderTree(), scanned);
    impl.fsEventFlags[AM_Presets::kChangesOpen] = 0;

    const std::int64_t counter = impl.connection.queryInt64("SELECT dbcc FROM main.globals;");
    EXPECT_TRUE(impl.recreateFolderCache());
    EXPECT_THAT(rows(impl.connection, "SELECT dbPath FROM main.dirCache ORDER BY dbPath;"),
                ElementsAre("/", "Local", "Local/Bass", "Local/Bass/Sub", "Local/Drums"));
    // New.z2o is on disk by now, but the rebuild adds no preset rows; that takes a scan or a file
    // event.
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 1);
    EXPECT_EQ(impl.connection.queryInt64("SELECT dbcc FROM main.globals;"), counter + 1);
    EXPECT_EQ(impl.folderTree()->nodeCount(), 5u);
    EXPECT_EQ(impl.folderCache()->nodeCount(), 5u);
    // A tree handed out before stays whole.
    EXPECT_EQ(scanned->nodeCount(), 3u);
}

TEST(StopSignal, ALongWaitEndsAtTheStopRequest)
{
    AM_Presets::StopSignal stop;
    EXPECT_FALSE(stop.waitFor(std::chrono::milliseconds(1)));
    bool stopped = false;
    // The request may come before this thread has begun to wait. That is fine, because the signal
    // stays set until clear(), as the second hour-long wait below shows by returning at once.
    std::thread waiter([&] { stopped = stop.waitFor(std::chrono::hours(1)); });
    stop.request();
    // The join must come before `stopped` is read, since the other thread writes it without a
    // lock.
    waiter.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(stop.waitFor(std::chrono::hours(1)));
    stop.clear();
    EXPECT_FALSE(stop.isRequested());
}

} // namespace
