// The folder cache: main.dirCache and the two published folder trees.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetFolderWalk.h"

#include <sqlite3.h>

namespace AM_Presets {

namespace {

// Writes a node before its children, depth first. The table has no parent column: a row belongs to
// the nearest earlier row one level up, so this order carries the tree's shape and
// readFolderCacheRows depends on it.
void insertFolderCacheRows(const FolderCacheNode& node, AM_Sqlite::Statement& insert, std::int64_t level)
{
    insert.bindInt64(1, level);
    insert.bindText(2, node.fsPath);
    insert.bindText(3, node.dbPath);
    insert.stepDone();
    // The one prepared statement serves the whole recursion and must be reset before the next row
    // can be bound.
    insert.reset();
    for (const FolderCacheNode& child : node.children)
        insertFolderCacheRows(child, insert, level + 1);
}

// The stored tree; throws when the table cannot be read.
FolderCacheNode readFolderCacheRows(const AM_Sqlite::Database& from)
{
    FolderCacheNode root = makeFolderCacheRoot();
    AM_Sqlite::Statement query(from, "SELECT level, fsPath, dbPath FROM main.dirCache");
    // parents[d] is the node of the last row of level d; parents[0] the root.
    std::vector<FolderCacheNode*> parents{&root};
    for (;;) {
        const int result = query.step();
        if (result == SQLITE_DONE)
            break;
        if (result != SQLITE_ROW)
            AM_Sqlite::exceptions::throwSqliteError(result);
        const std::int64_t level = query.columnInt64(0);
        // Level 0 is the root row. A level that is not at most one below the
        // last row (a corrupt or foreign table) has no parent: left out.
        if (level <= 0 || level > static_cast<std::int64_t>(parents.size()))
            continue;
        // Cuts the chain back to the parent's level. For levels 0, 1, 2, 1 the second level 1 row
        // shrinks three entries to one, so it hangs from the root again. A level 3 row directly
        // after it would exceed the two entries then present and be skipped, leaving the chain
        // unchanged.
        parents.resize(static_cast<std::size_t>(level));
        FolderCacheNode& parent = *parents.back();
        parent.children.push_back(FolderCacheNode{query.columnText(1), query.columnText(2), {}, {}});
        // Appending to `parent` moves only its children, none of them an entry of `parents`.
        parents.push_back(&parent.children.back());
    }
    return root;
}

} // namespace

// Replaces the table's whole content but opens no transaction; recreateFolderCache wraps it in one
// so that the deletion and the new rows take effect together.
void Database::Impl::writeFolderCache(const FolderCacheNode& root, const AM_Sqlite::Database& on, bool)
{
    if (AM_Sqlite::tableExists(on, "main.dirCache", "table"))
        on.exec("DELETE FROM main.dirCache;");
    else
        on.exec("CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath TEXT NOT NULL);");
    AM_Sqlite::Statement insert(on, "INSERT INTO main.dirCache (level, fsPath, dbPath) VALUES(?, ?, ?);");
    insertFolderCacheRows(root, insert, 0);
}

// An unreadable table gives a bare root here, whereas validateFolderCache uses the throwing reader
// and so keeps the published tree on an error.
FolderCacheNode Database::Impl::readFolderCache(const AM_Sqlite::Database& from, bool)
{
    try {
        return readFolderCacheRows(from);
    } catch (const std::exception&) {
        return makeFolderCacheRoot();
    }
}

void Database::Impl::validateFolderCache(bool)
{
    try {
        if (!AM_Sqlite::tableExists(connection, "main.dirCache", "table"))
            return;
        // A table without a level 0 row counts as ours; only a root row whose fsPath is not "/"
        // causes the table to be emptied, and then nothing is published.
        bool ourLayout = true;
        {
            AM_Sqlite::Statement query(connection, "SELECT fsPath FROM main.dirCache WHERE level=0");
            const int result = query.step();
            if (result == SQLITE_ROW)
                ourLayout = query.columnText(0) == "/";
            else if (result != SQLITE_DONE)
                AM_Sqlite::exceptions::throwSqliteError(result);
        }
        if (!ourLayout) {
            connection.exec("DELETE FROM main.dirCache");
            return;
        }
        publishFolderCache(std::make_shared<const FolderCacheNode>(readFolderCacheRows(connection)));
    } catch (const std::exception& exception) {
        logMessage("sqlite exception: %s", exception.what());
    }
}

// Refuses to run between beginChanges and endChanges; endChanges clears the flag before it calls
// this. An exception up to the commit leaves both published trees and the generation as they were.
bool Database::Impl::recreateFolderCache()
{
    if (fsEventFlags[kChangesOpen])
        return false;
    // The folders are walked before the transaction begins, so the write lock is not held during
    // slow disk access.
    PresetFolderWalk walk(nullptr, false);
    for (const SearchPath& searchPath : searchPaths)
        walk.walkSearchPath(searchPath);
    auto tree = std::make_shared<const FolderCacheNode>(std::move(walk.tree()));
    {
        AM_Sqlite::Transaction transaction(connection, AM_Sqlite::Transaction::Mode::immediate);
        writeFolderCache(*tree, connection, false);
        transaction.commit();
    }
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // Raised under the same lock that swaps the tree: a scan that began at generation 4 finds
        // 5 and cannot publish its older tree over this one.
        ++folderCacheGeneration_;
        scanFolderTree_ = std::move(tree);
    }
    // Called after the guard's block has ended, because publishFolderCache locks the same
    // non-recursive mutex.
    publishFolderCache(std::make_shared<const FolderCacheNode>(readFolderCache(connection, false)));
    updateObserver();
    incrementChangeCounter();
    return true;
}

void Database::Impl::reloadFolderTreesFromTable()
{
    // The table is read before locking, so readers wait only for the pointer swap. Both members
    // then share one tree.
    auto tree = std::make_shared<const FolderCacheNode>(readFolderCache(connection, false));
    const std::lock_guard<std::mutex> guard(mutex);
    ++folderCacheGeneration_;
    scanFolderTree_ = tree;
    folderCache_ = std::move(tree);
}

void Database::Impl::updateObserver() noexcept
{
    // The observer is optional, and its failure is only logged, so recreateFolderCache still
    // reaches the change counter.
    if (!observer)
        return;
    try {
        observer->update();
    } catch (const std::exception& exception) {
        logMessage("file-system observer: %s", exception.what());
    }
}

bool Database::Impl::publishScanFolderTreeIfCurrent(std::uint64_t generation,
                                                    std::shared_ptr<const FolderCacheNode> tree)
{
    const std::lock_guard<std::mutex> guard(mutex);
    // Compared under the mutex, so no rebuild can slip in between the check and the assignment. On
    // false the caller's tree is dropped.
    if (generation != folderCacheGeneration_.load())
        return false;
    scanFolderTree_ = std::move(tree);
    return true;
}

void Database::Impl::publishFolderCache(std::shared_ptr<const FolderCacheNode> tree)
{
    const std::lock_guard<std::mutex> guard(mutex);
    folderCache_ = std::move(tree);
}

std::shared_ptr<const FolderCacheNode> Database::Impl::folderTree() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    // Prefers the scan's tree and falls back to the one read from the table. The returned pointer
    // keeps its tree alive after a later swap.
    return scanFolderTree_ ? scanFolderTree_ : folderCache_;
}

std::shared_ptr<const FolderCacheNode> Database::Impl::folderCache() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return folderCache_;
}

std::shared_ptr<const FolderCacheNode> Database::Impl::scanFolderTree() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return scanFolderTree_;
}

} // namespace AM_Presets
