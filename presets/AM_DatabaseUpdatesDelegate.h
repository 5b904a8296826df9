#pragma once
// The interface through which the views of a preset database (the module
// preset lists) hear of its changes: the announced scan state, changed preset
// files, lists, folders, tags, meta data and search lists, the closing of the
// database and finished sound-set installations.
//
// Every operation runs on the host's main thread and receives the facade of
// the database concerned (null when a sender holds none). The scan thread
// never calls a delegate: it leaves its state in the Impl, and the main
// thread announces it. The bodies here do nothing, so an implementer
// overrides what it needs. No data; not deleted through this interface.

#include "presets/AM_PresetFileHelpers.h"

#include <cstdint>

namespace AM_Presets {

class Database;

class DatabaseUpdatesDelegate {
public:
    /// [main] The announced state changed (values: ScanState); `flag` is false at every call.
    virtual void handleDatabaseStateChanged(Database* database, std::int32_t state, bool flag);
    /// [main] Preset files changed on disk or were added.
    virtual void handlePresetContentChanged(Database* database);
    /// [main] Presets were added to or removed from the database.
    virtual void handlePresetListChanged(Database* database);
    /// [main] The folder structure changed; `rebuildTop` is true at every call.
    virtual void handlePresetFoldersChanged(Database* database, bool rebuildTop);
    /// [main] Tags or marks of presets were added or removed.
    virtual void handlePresetTagChanged(Database* database);
    /// [main] A meta-data field of presets changed.
    virtual void handlePresetMetaDataChanged(Database* database, AM_PresetMetaDataType field);
    /// [main] A search list gained, lost or reloaded entries.
    virtual void handleSearchListChanged(Database* database);
    /// [main] An entry of a search list was updated.
    virtual void handleSearchItemChanged(Database* database);
    /// [main] The database is about to be destroyed.
    virtual void handleDatabaseClosing(Database* database);
    /// [main] A sound-set installation into the preset folders finished.
    virtual void handleInstallationCompleted(Database* database);

protected:
    DatabaseUpdatesDelegate() = default;
    DatabaseUpdatesDelegate(const DatabaseUpdatesDelegate&) = default;
    DatabaseUpdatesDelegate& operator=(const DatabaseUpdatesDelegate&) = default;
    ~DatabaseUpdatesDelegate() = default;
};

inline void DatabaseUpdatesDelegate::handleDatabaseStateChanged(Database*, std::int32_t, bool) {}
inline void DatabaseUpdatesDelegate::handlePresetContentChanged(Database*) {}
inline void DatabaseUpdatesDelegate::handlePresetListChanged(Database*) {}
inline void DatabaseUpdatesDelegate::handlePresetFoldersChanged(Database*, bool) {}
inline void DatabaseUpdatesDelegate::handlePresetTagChanged(Database*) {}
inline void DatabaseUpdatesDelegate::handlePresetMetaDataChanged(Database*, AM_PresetMetaDataType) {}
inline void DatabaseUpdatesDelegate::handleSearchListChanged(Database*) {}
inline void DatabaseUpdatesDelegate::handleSearchItemChanged(Database*) {}
inline void DatabaseUpdatesDelegate::handleDatabaseClosing(Database*) {}
inline void DatabaseUpdatesDelegate::handleInstallationCompleted(Database*) {}

} // namespace AM_Presets
