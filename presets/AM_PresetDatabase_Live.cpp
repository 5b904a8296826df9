// The timer tick and the file-system events of the preset database.
//
// The tick turns the scan state that this process's scan thread or another
// process left (in memory, in main.globals.scan) into announcements, and
// runs the one full rescan that change events blocked during a scan asked
// for. Events act only in the holder of the scan lock and only while the
// database is ready; otherwise they just record that a rescan is due, so ten
// events during a scan give one rebuild of the folder cache, one folders
// notice and one rescan. Delegates hear of applied events once per batch.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_Parser.h"
#include "presets/AM_PresetDatabasePaths.h"

#include <sqlite3.h>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t kProductSuffixLength = 8;

bool isKnownKind(std::int32_t kind)
{
    return kind == AM_FilesystemObserver::kFile || kind == AM_FilesystemObserver::kFolder;
}

} // namespace

bool Database::Impl::onTimerTick()
{
    // A start the retry has under way owns the connection; the tick after
    // it announces what it left.
    if (startRetryRuns())
        return true;
    // The cheap check first: a settled database has nothing to tell until the
    // file changes, which the slow poll below notices within the interval.
    const bool settled = state == ScanState::ready && announcedState == ScanState::ready && !scanning &&
                         pendingChangeCount_ == 0 && !marksFileDue_ && !startPending_ &&
                         !fsEventFlags[kBlockedChangesPending];
    if (settled && settledPollInterval_.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastSettledPoll_ < settledPollInterval_)
            return true;
        lastSettledPoll_ = now;
    }
    try {
        if (pendingChangeCount_ > 0) {
            // A bump that failed earlier; one attempt per tick.
            --pendingChangeCount_;
            incrementChangeCounter();
        }
        writeDueMarksFile();
        const std::int32_t polled = pollScanState();
        if (polled == announcedState)
            return true;
        if (polled == ScanState::ready && fsEventFlags[kBlockedChangesPending] && holdsScanLock()) {
            fsEventFlags[kBlockedChangesPending] = 0;
            try {
                recreateFolderCache();
            } catch (const std::exception& exception) {
                logMessage("preset database: folder cache not rebuilt: %s", exception.what());
            }
            broadcast([this](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetFoldersChanged(&owner, true); });
            rescan(false, false, ScanType::full);
        }
        announceIfChanged(state);
    } catch (const std::exception& exception) {
        logMessage("preset database tick: %s", exception.what());
    }
    return true;
}

std::string Database::Impl::eventDatabasePath(const fs::path& folder) const
{
    std::string path = splitPresetPath(searchPaths, folder);
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

namespace {

// The common guard of the change events: true when the event is applied.
bool acceptsEvent(Database::Impl& impl, std::int32_t kind)
{
    if (!impl.holdsScanLock())
        return false;
    if (impl.state != ScanState::ready) {
        impl.fsEventFlags[kBlockedChangesPending] = 1;
        return false;
    }
    return isKnownKind(kind);
}

// The product name of the database file: its stem without the last eight
// characters (the stem whole when it is shorter).
std::string productNameOf(const AM_Sqlite::Database& connection)
{
    const char* file = sqlite3_db_filename(connection.handle(), "main");
    std::string stem = file ? fs::path(file).stem().string() : std::string();
    if (stem.size() >= kProductSuffixLength)
        stem.resize(stem.size() - kProductSuffixLength);
    return stem;
}

// Runs one event; database errors end it with a log line.
template <class Body>
void applyEvent(const char* name, Body&& body)
{
    try {
        body();
    } catch (const std::exception& exception) {
        logMessage("preset database: %s not applied: %s", name, exception.what());
    }
}

} // namespace

void Database::Impl::pathCreated(const fs::path& path, std::int32_t kind)
{
    if (!acceptsEvent(*this, kind))
        return;
    if (kind == AM_FilesystemObserver::kFolder) {
        fsEventFlags[kFoldersChanged] = 1;
        fsEventFlags[kNewFolderPending] = 1;
        return;
    }
    applyEvent("pathCreated", [&] {
        const std::int32_t type = AM_Parser::scanFileTypes(path, productNameOf(connection)).type;
        if (type != AM_Parser::kScanPatch && type != AM_Parser::kScanOtherPresetFormat)
            return;
        if (getPresetIDForPath(path))
            return;
        if (addPresetFile(path.parent_path(), path.stem().string(), path.extension().string()).inserted)
            incrementChangeCounter();
        fsEventFlags[kContentChanged] = 1;
        fsEventFlags[kListChanged] = 1;
    });
}

void Database::Impl::pathRemoved(const fs::path& path, std::int32_t kind)
{
    if (!acceptsEvent(*this, kind))
        return;
    applyEvent("pathRemoved", [&] {
        if (kind == AM_FilesystemObserver::kFolder) {
            // A folder outside every search path has no database path; removeFolder refuses it.
            const std::string folder = eventDatabasePath(path);
            if (!folder.empty())
                removeFolder(folder);
            fsEventFlags[kListChanged] = 1;
            fsEventFlags[kFoldersChanged] = 1;
            return;
        }
        if (const std::optional<std::int64_t> id = getPresetIDForPath(path))
            removePresets(*id, false);
        fsEventFlags[kContentChanged] = 1;
        fsEventFlags[kListChanged] = 1;
    });
}

void Database::Impl::pathModified(const fs::path& path, std::int32_t kind)
{
    if (!acceptsEvent(*this, kind) || kind != AM_FilesystemObserver::kFile)
        return;
    applyEvent("pathModified", [&] {
        const std::optional<std::int64_t> id = getPresetIDForPath(path);
        if (!id)
            return;
        // Read again under the same id, its marks kept. A file that no
        // longer reads (half written, a "Favourites" key) keeps its old row.
        AM_Sqlite::WriteScope scope(connection, "pathModified");
        if (!removePresets(*id, true))
            return;
        if (!addPreset(path, *id, true).inserted) {
            logMessage("preset database: %s not read again, its row kept", path.string());
            return;
        }
        scope.commit();
        fsEventFlags[kContentChanged] = 1;
    });
}

void Database::Impl::pathRenamed(const fs::path& from, const fs::path& to, std::int32_t kind)
{
    if (!acceptsEvent(*this, kind))
        return;
    applyEvent("pathRenamed", [&] {
        if (kind == AM_FilesystemObserver::kFolder) {
            movePresetPaths(eventDatabasePath(from), eventDatabasePath(to), true);
            fsEventFlags[kFoldersChanged] = 1;
            return;
        }
        const std::optional<std::int64_t> id = getPresetIDForPath(from);
        if (!id)
            return;
        renamePresets(*id, to.stem().string());
        fsEventFlags[kContentChanged] = 1;
        fsEventFlags[kListChanged] = 1;
    });
}

void Database::Impl::pathMoved(const fs::path& from, const fs::path& to, std::int32_t kind)
{
    if (kind == AM_FilesystemObserver::kFolder) {
        pathRenamed(from, to, kind);
        return;
    }
    if (!acceptsEvent(*this, kind))
        return;
    applyEvent("pathMoved", [&] {
        const std::optional<std::int64_t> id = getPresetIDForPath(from);
        if (!id)
            return;
        // Moved out of every search path: the preset left the library.
        const std::string folder = eventDatabasePath(to.parent_path());
        if (folder.empty())
            removePresets(*id, false);
        else
            setPresetPath(*id, folder);
        fsEventFlags[kContentChanged] = 1;
        fsEventFlags[kListChanged] = 1;
    });
}

void Database::Impl::beginChanges()
{
    if (!holdsScanLock() || fsEventFlags[kBlockedChangesPending])
        return;
    fsEventFlags[kContentChanged] = 0;
    fsEventFlags[kListChanged] = 0;
    fsEventFlags[kFoldersChanged] = 0;
    fsEventFlags[kNewFolderPending] = 0;
    fsEventFlags[kChangesOpen] = 1;
}

void Database::Impl::endChanges(bool inconclusive)
{
    fsEventFlags[kChangesOpen] = 0;
    if (!holdsScanLock())
        return;
    applyEvent("endChanges", [&] {
        if (fsEventFlags[kBlockedChangesPending]) {
            if (state != ScanState::ready)
                return;
            rescan(false, false, ScanType::full);
            fsEventFlags[kBlockedChangesPending] = 0;
        }
        if (inconclusive) {
            recreateFolderCache();
            return;
        }
        if (fsEventFlags[kFoldersChanged]) {
            recreateFolderCache();
            broadcast([this](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetFoldersChanged(&owner, true); });
        }
        if (fsEventFlags[kContentChanged])
            broadcastContentChanged();
        if (fsEventFlags[kListChanged])
            broadcastListChanged();
        if (fsEventFlags[kNewFolderPending])
            rescan(false, false, ScanType::addNew);
    });
}

} // namespace AM_Presets
