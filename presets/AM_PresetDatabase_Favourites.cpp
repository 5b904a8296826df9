// Favourites files of the preset database: export of the junk and favourite
// marks to a ".tarvo-fav" JSON file and their import into this database.
//
// The export never truncates the file it replaces: the JSON text is built
// whole and written through the preset-file writer (a temporary file in the
// same folder renamed over the old one), so a failure at any step leaves the
// old file as it was.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"
#include "presets/AM_PresetFileWriter.h"
#include "presets/AM_PresetQueryBuilders.h"

#include "presets/AM_FavouritesFile.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace AM_Presets {

namespace fs = boost::filesystem;

// Exceptions do not leave this method: each failure ends up as text in result.error, which stays
// unset on success. The document is filled mark by mark from tagged preset queries, then handed to
// the writer in one piece.
FavouritesExportResult Database::Impl::exportFavourites(const fs::path& file, const std::string& manufacturer,
                                                        const std::string& mainProduct,
                                                        const std::string& subProduct,
                                                        std::optional<std::int32_t> mark) const
{
    FavouritesExportResult result;
    try {
        nlohmann::json document = nlohmann::json::object();
        document["file_type"] = "favourites";
        document["manufacturer"] = manufacturer;
        document["main_product"] = mainProduct;
        document["sub_product"] = subProduct;

        const AM_Tags::TagGroup* marks = markGroup();
        // Without a mark group the count is 0, so a requested mark is refused and the list for
        // "all marks" stays empty. That is why marks can be dereferenced unchecked in the loop
        // below.
        const std::int32_t markCount = marks ? static_cast<std::int32_t>(marks->tags.size()) : 0;
        std::vector<std::int32_t> exported;
        if (mark) {
            if (*mark < 0 || *mark >= markCount)
                throw std::invalid_argument("mark " + std::to_string(*mark) + " is not a favourites mark");
            exported.push_back(*mark);
        } else {
            // Exporting everything starts at index 1; mark 0 is written only when it is asked for
            // by number. With four marks, the list is 1, 2, 3.
            for (std::int32_t i = 1; i < markCount; ++i)
                exported.push_back(i);
        }
        for (const std::int32_t index : exported) {
            const std::int64_t tagID = marks->tags[static_cast<std::size_t>(index)].id;
            const PresetList presets = runPresetListQuery(buildTaggedPresetListQuery(tagID, true, std::nullopt), {});
            // The first access creates the "tag-category-fav" object, so a document with no
            // exported marks lacks the key altogether; importFavourites accepts that.
            nlohmann::json& member = document["tag-category-fav"][favouriteName(index)];
            // Set to an array before the loop so that a mark without presets is still written, as
            // an empty list.
            member = nlohmann::json::array();
            for (const auto& entry : presets)
                member.push_back({{"db_path", entry->treePath}, {"name", entry->name}, {"extension", entry->format}});
        }
        // The dump throws on text that is not valid UTF-8. As an argument it is evaluated before
        // the writer runs, so the target file is still untouched then.
        const AM_PresetFileWriter::Result written = AM_PresetFileWriter::writeFileSafely(file, document.dump(4));
        if (!written)
            throw std::runtime_error(written.error);
    } catch (const std::exception& exception) {
        result.error = "Error writing favourites file " + file.string() + " - " + exception.what();
        logMessage("%s", result.error->c_str());
    }
    return result;
}

// Checks the product fields and the mark indices before changing any mark. With only sourceMark,
// one list returns to its own mark; with only targetMark, all lists in the file are folded into
// that mark; with both, the source list goes to the target mark. result.marks names the source
// indices found in the file, not the targets.
FavouritesImportResult Database::Impl::importFavourites(const fs::path& file, const std::string& manufacturer,
                                                        const std::string& mainProduct,
                                                        const std::string& subProduct,
                                                        std::optional<std::int32_t> sourceMark,
                                                        std::optional<std::int32_t> targetMark)
{
    FavouritesImportResult result;
    try {
        const nlohmann::json document = readFavouritesDocument(file);
        const struct {
            const char* key;
            const char* label;
            const std::string& expected;
        } checks[] = {{"manufacturer", "manufacturer", manufacturer},
                      {"main_product", "main product", mainProduct},
                      {"sub_product", "sub product", subProduct}};
        for (const auto& check : checks) {
            // Using at() makes a missing key throw, so a file without one of the three fields is
            // reported as a read error and not as a mismatch.
            const nlohmann::json& value = document.at(check.key);
            if (value != nlohmann::json(check.expected)) {
                // get<std::string> throws for a value that is no text: then the read error below.
                result.error = std::string(check.label) + " is " + value.get<std::string>() + ", but expected " +
                               check.expected + ".";
                return result;
            }
        }

        const AM_Tags::TagGroup* marks = markGroup();
        const std::int32_t markCount = marks ? static_cast<std::int32_t>(marks->tags.size()) : 0;
        // Indices run from 0 to markCount - 1. With no mark group nothing passes, which keeps the
        // later access through marks valid.
        const auto isMark = [markCount](std::int32_t index) { return index >= 0 && index < markCount; };
        if ((sourceMark && !isMark(*sourceMark)) || (targetMark && !isMark(*targetMark))) {
            // When both marks are out of range, the message names the source mark.
            result.error = "Error reading favourites file " + file.string() + " - mark " +
                           std::to_string(sourceMark && !isMark(*sourceMark) ? *sourceMark : *targetMark) +
                           " is not a favourites mark";
            return result;
        }
        std::vector<std::int32_t> imported;
        if (sourceMark) {
            imported.push_back(*sourceMark);
        } else {
            // Unlike the export of all marks this starts at 0, so a list exported explicitly for
            // mark 0 is found again.
            for (std::int32_t i = 0; i < markCount; ++i)
                imported.push_back(i);
        }
        // A file without any lists is a valid, empty import: no error and no marks.
        const auto category = document.find("tag-category-fav");
        if (category == document.end() || !category->is_object())
            return result;
        for (const std::int32_t index : imported) {
            const std::int32_t target = targetMark.value_or(index);
            const auto member = category->find(favouriteName(index));
            if (member == category->end())
                continue;
            // Recorded as soon as the list exists, even if it is empty or none of its presets are
            // in this database.
            result.marks.push_back(index);
            const std::int64_t targetTagID = marks->tags[static_cast<std::size_t>(target)].id;
            for (const nlohmann::json& element : *member) {
                const std::string databasePath = element.at("db_path").get<std::string>();
                const std::string name = element.at("name").get<std::string>();
                const std::string extension = element.at("extension").get<std::string>();
                // Presets are matched by name, extension and database path, since ids belong to
                // one database. An entry unknown here is skipped, so a file from a larger library
                // still imports.
                const std::optional<std::int64_t> presetID = getPresetID(name, extension, databasePath);
                if (!presetID)
                    continue;
                // A preset that already carries the target mark is not written again. The
                // comparison uses the tag id, while the setter takes the mark's index.
                const std::optional<std::int32_t> current = getPresetTagInRange(*presetID);
                // A mark the database refused ends the import: it is not a success.
                if ((!current || *current != targetTagID) && !setPresetTagInRange(*presetID, target))
                    throw std::runtime_error("the mark of " + databasePath + "/" + name + " could not be set");
            }
        }
    } catch (const std::exception& exception) {
        // A failed import reports no marks, even those whose lists were handled before the
        // exception.
        result.marks.clear();
        result.error = "Error reading favourites file " + file.string() + " - " + exception.what();
    }
    return result;
}

} // namespace AM_Presets
