// Preset rows of the preset database.

#include "presets/AM_PresetDatabase.h"

#include <sqlite3.h>

namespace AM_Presets {

std::int64_t Database::Impl::insertPresetRow(const std::string& name, std::int32_t format, const std::string& path,
                                             std::int64_t last, const std::string& author, const std::string& desc,
                                             const std::string& use, const std::string& bank,
                                             std::optional<std::int64_t> presetID)
{
    if (!presetID)
        nextPresetID = connection.queryInt64("SELECT MAX(presetID) FROM main.presets;") + 1;
    const std::int64_t id = presetID ? *presetID : nextPresetID;

    insertPresetStatement.prepare();
    insertPresetStatement.bindInt64(id)
        .bindText(name)
        .bindInt64(format)
        .bindText(path)
        .bindInt64(last)
        .bindText(author)
        .bindText(desc)
        .bindText(use)
        .bindText(bank);
    insertPresetStatement.beginReading();
    const int result = insertPresetStatement.step();
    insertPresetStatement.release();
    if (result != SQLITE_DONE)
        return -1;
    if (presetID)
        return *presetID;
    return nextPresetID++;
}

} // namespace AM_Presets
