// The product's own preset database, opened for the preset manager.

#include "presets/AM_ProductPresetDatabase.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetDialogs.h"

#include <cstring>

namespace fs = boost::filesystem;

namespace {

constexpr char kDatabaseFileName[] = "Presets.db";
constexpr char kNotAccessible[] = "Preset Database not accessable";

// The product name the tag files are named after: the identity's product
// folder name, the built-in one without an identity (or with an empty name).
std::string productName(const PluginIdentity* identity)
{
    const PluginIdentity builtIn;
    // Both choices are existing objects, so the reference copies nothing; builtIn must outlive its
    // use below.
    const PluginIdentity& names = identity != nullptr && identity->componentName[0] != '\0' ? *identity : builtIn;
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    return std::string(names.componentName, strnlen(names.componentName, sizeof names.componentName));
}

std::optional<fs::path> folder(std::int32_t id, std::int32_t variant, const PluginIdentity* identity)
{
    std::optional<fs::path> found;
    // kFolderCreate is passed for each lookup. A failed call and a call that yields no path both
    // end as nullopt.
    if (!getSpecialFolderPathForPlugin(found, id, variant, identity, kFolderCreate) || !found)
        return std::nullopt;
    return found;
}

} // namespace

std::optional<AM_ProductPresetDatabaseSource::Files>
AM_ProductPresetDatabaseSource::filesFor(const PluginIdentity* identity)
{
    const std::optional<fs::path> databaseFolder = folder(kFolderPresetDatabase, 0, identity);
    const std::optional<fs::path> support = folder(kFolderSupport, 0, identity);
    // The database and support folders are required. The two preset folders set below may stay
    // empty, and open() then leaves out their search path.
    if (!databaseFolder || !support)
        return std::nullopt;
    // For a product named "Synth" this gives "Synth_TagList.tags" and "Synth_TagList.nksmap".
    const std::string tagList = productName(identity) + "_TagList";
    Files files;
    files.database = *databaseFolder / kDatabaseFileName;
    files.description = *support / (tagList + ".tags");
    files.mapping = *support / (tagList + ".nksmap");
    files.userPresets = folder(kFolderPresets, 0, identity);
    files.factoryPresets = folder(kFolderPresets, 1, identity);
    return files;
}

std::shared_ptr<AM_Presets::Database> AM_ProductPresetDatabaseSource::open(const Files& files)
{
    std::shared_ptr<AM_Presets::Database> database;
    try {
        // If the constructor throws, the pointer stays null and the error is only logged; the next
        // step deals with it.
        database = std::make_shared<AM_Presets::Database>(files.database.string());
    } catch (const std::exception& error) {
        logMessage("preset database %s: %s", files.database.string().c_str(), error.what());
    }
    // Two cases share the message: no object at all, or one that ended up in memory. Only the
    // first needs a replacement, so the code below always has a database to work on.
    if (!database || database->openStatus() == AM_Presets::Database::OpenStatus::inMemory) {
        showMessageDialog(kNotAccessible);
        if (!database)
            database = std::make_shared<AM_Presets::Database>(":memory:");
    }
    AM_Presets::Database::Impl& impl = implOf(*database);
    // The editors' ticks poll a settled library once a second, not 30 times.
    impl.setSettledPollInterval(std::chrono::seconds(1));
    // Both roots are registered before the scan starts. "/Local" and "/Factory" are the top
    // folders of the database paths.
    if (files.userPresets)
        impl.addSearchPath("/Local", *files.userPresets);
    if (files.factoryPresets)
        impl.addSearchPath("/Factory", *files.factoryPresets);
    impl.scan(files.description, files.mapping, false, false, false);
    return database;
}

std::shared_ptr<AM_Presets::Database> AM_ProductPresetDatabaseSource::openDatabase(const PluginIdentity* identity)
{
    std::optional<Files> files = filesFor(identity);
    if (!files) {
        logMessage("preset database: no preset-database or support folder for %s", productName(identity).c_str());
        showMessageDialog(kNotAccessible);
        // Starts from an empty Files: without preset folders no search path is added, and the
        // caller still receives a database object instead of null.
        files.emplace();
        files->database = ":memory:";
    }
    return open(*files);
}
