// The process-wide preset manager: preset lists and shared databases.

#include "presets/AM_PresetManagerImpl.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileHelpers.h"

#include <cstring>
#include <vector>

namespace {

// Opens one preset database per product on demand and shares it among the lists made for that
// product. A list request goes through getDatabase, which looks under a key of maker, component
// and plug-in name and asks the source only on a miss. One mutex guards the source and the map; it
// is not recursive, so calls that reach delegates run after its release. A null identity gives the
// empty key and so has an entry of its own.
std::string productKey(const PluginIdentity* identity)
{
    if (identity == nullptr)
        return {};
    // strnlen stops at the array's size, so a name that fills its field without a terminator is
    // not read past the end.
    const auto field = [](const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); };
    return field(identity->makerName, sizeof identity->makerName) + "/" +
           field(identity->componentName, sizeof identity->componentName) + "/" +
           field(identity->pluginName, sizeof identity->pluginName);
}

} // namespace

AM_PresetManagerImpl& AM_PresetManagerImpl::instance()
{
    static AM_PresetManagerImpl manager;
    return manager;
}

AM_PresetManagerImpl::~AM_PresetManagerImpl()
{
    std::map<std::string, std::shared_ptr<AM_Presets::Database>> closing;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closing.swap(databases);
        // With the source gone, a delegate that asks getDatabase while it is being told gets null
        // instead of opening a database anew.
        databaseSource.reset();
    }
    // Outside the lock: a delegate that is told may reach the manager.
    for (auto& [key, database] : closing) {
        // An exception leaving a destructor would end the process; catching inside the loop also
        // lets the remaining databases be told.
        try {
            implOf(*database).notifyDelegatesClosing();
        } catch (const std::exception& error) {
            logMessage("preset manager: closing the database of %s: %s", key.c_str(), error.what());
        }
    }
}

std::unique_ptr<ModulePresetList> AM_PresetManagerImpl::getModulePresetList(AM_PresetListEditor& editor,
                                                                            const std::string& longName,
                                                                            const std::string& shortName,
                                                                            std::int32_t kind, std::int64_t value)
{
    if (longName.empty() || kind < kPresetListAllFormats || kind > kPresetListTuningFiles)
        return nullptr;
    std::shared_ptr<AM_Presets::Database> database = getDatabase(editor.getPluginIdentity());
    registerModulePresetListEntry(longName, shortName, kind);
    return std::make_unique<ModulePresetList>(editor, longName, shortName, kind, value < 0 ? 0 : value,
                                              std::move(database));
}

void AM_PresetManagerImpl::setDatabaseSource(std::shared_ptr<AM_PresetDatabaseSource> source)
{
    const std::lock_guard<std::mutex> lock(mutex);
    databaseSource = std::move(source);
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::getDatabase(const PluginIdentity* identity)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // The source is tested before the map, so after setDatabaseSource(nullptr) even a product
    // whose database is already open gets null.
    if (!databaseSource)
        return nullptr;
    const std::string key = productKey(identity);
    const auto found = databases.find(key);
    if (found != databases.end())
        return found->second;
    std::shared_ptr<AM_Presets::Database> database = databaseSource->openDatabase(identity);
    // Only a real database is stored; after a null result the next request for the product asks
    // the source again.
    if (database)
        databases.emplace(key, database);
    return database;
}

void AM_PresetManagerImpl::tickDatabases()
{
    // The copied shared pointers keep each database alive through its tick, even if
    // forgetDatabases empties the map meanwhile.
    std::vector<std::shared_ptr<AM_Presets::Database>> unattended;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : databases) {
            if (!implOf(*entry.second).ticksFromTimerList())
                unattended.push_back(entry.second);
        }
    }
    // Outside the lock: a tick tells the delegates, which may ask the manager again.
    for (const auto& database : unattended)
        implOf(*database).onTimerTick();
}

// Drops only the manager's references and tells no delegate. A list that still holds a database
// keeps it, while the next getDatabase asks the source for another object.
void AM_PresetManagerImpl::forgetDatabases()
{
    const std::lock_guard<std::mutex> lock(mutex);
    databases.clear();
}
