#pragma once
// The process-wide preset manager: makes the preset lists of the editors and
// hands them the shared preset database of their product.
//
// Design note:
// - One object per process, made on the first request (instance()) and
//   destroyed when the library is unloaded; it fills the process-wide module
//   map (registerModulePresetListEntry, findModulePresetListEntry) as lists
//   are made.
// - The database comes from an AM_PresetDatabaseSource. Without a source, or
//   when the source has none for a product, the lists run in their "no
//   database" mode. One database per product is opened and shared by every
//   list of that product (shared ownership: a list keeps its database alive).
//   Registering the lists as delegates of their database is the lists'
//   business; the manager's destructor tells the remaining delegates that
//   the database closes.
// - SQLite's process-wide configuration is never touched: sqlite3_config may
//   only run before SQLite is initialised, and inside a host's process
//   SQLite may already belong to the host.
// - Threads: hosts may make editors on different threads, so instance() and
//   every operation are guarded by the manager's mutex; the lists themselves
//   are used on their editor's thread.

#include "presets/ModulePresetList.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct PluginIdentity;

namespace AM_Presets {
class Database;
}

/// Where the preset manager gets a product's database from.
class AM_PresetDatabaseSource {
public:
    virtual ~AM_PresetDatabaseSource() = default;
    /// [main] The database of the product named by `identity` (null: the
    /// built-in names), or null for the "no database" mode. Called once per
    /// product; the result is shared by all its lists.
    virtual std::shared_ptr<AM_Presets::Database> openDatabase(const PluginIdentity* identity) = 0;
};

class AM_PresetManagerImpl {
public:
    /// [any] The manager of this process, made on the first call.
    static AM_PresetManagerImpl& instance();

    AM_PresetManagerImpl() = default;
    /// Tells the delegates of every database it opened that the database
    /// closes (each leaves it), then releases the databases; lists that
    /// still hold one keep it alive.
    ~AM_PresetManagerImpl();
    AM_PresetManagerImpl(const AM_PresetManagerImpl&) = delete;
    AM_PresetManagerImpl& operator=(const AM_PresetManagerImpl&) = delete;

    /// [main] A new list for the module and list kind (0 and 1 every preset
    /// format, 2 module presets, 3 none, 4 tuning files), registered in the
    /// module map; `value` is the longest preset name including its
    /// terminator (0: no limit). Null for an empty name or an unknown kind.
    /// The caller (the editor bridge) owns the list.
    std::unique_ptr<ModulePresetList> getModulePresetList(AM_PresetListEditor& editor, const std::string& longName,
                                                          const std::string& shortName, std::int32_t kind,
                                                          std::int64_t value);

    /// [main] Sets where databases come from; lists made afterwards use it.
    /// Null returns to the "no database" mode.
    void setDatabaseSource(std::shared_ptr<AM_PresetDatabaseSource> source);

    /// [main] The shared database of a product, opened on first use; null without one.
    std::shared_ptr<AM_Presets::Database> getDatabase(const PluginIdentity* identity);

    /// [main] The poll of the databases that no editor's timer list ticks
    /// (ticksFromTimerList false), so that host-driven preset navigation
    /// without an editor still sees a finished scan; an adapter's main-thread
    /// timer calls it.
    void tickDatabases();

    /// [tests] Forgets the opened databases.
    void forgetDatabases();

private:
    std::mutex mutex;
    std::shared_ptr<AM_PresetDatabaseSource> databaseSource;
    std::map<std::string, std::shared_ptr<AM_Presets::Database>> databases; // by maker/product/sub-product
};
