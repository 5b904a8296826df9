#pragma once
// The meta-block delegate of the preset database and the insertion of one
// preset file outside a scan.
//
// A preset's meta block holds four free texts ("Author", "Usage",
// "Description", "Bank") and tag lists keyed by the name of a tag group
// ("Categories", "Character", "Features", ...). The delegate fills one
// ScanRecord: the texts (backslash escapes removed; "[no Author]" and
// "[no Bank]" read as empty) and the tag ids, each once. Names are resolved
// through the TagNameIndex of the loaded tag model; unknown keys, groups and
// names are dropped without a report.
//
// Errors: a "Favourites" key and a sub-category list under another group
// throw std::runtime_error and end the parse of that file; what was stored
// before stays in the record.
//
// Threads: a delegate belongs to the thread that parses (the scan thread for
// a scan, the caller's for insertPresetFile); the index is only read.

#include "presets/AM_Parser.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/AM_TagNameIndex.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace AM_Presets {

class PresetParseDelegate : public AM_Parser::Delegate {
public:
    /// [any] A delegate for one file: fills `record` using `index`.
    PresetParseDelegate(const TagNameIndex& index, ScanRecord& record) : index_(index), record_(record) {}

    void favourites(std::int32_t count) override;
    void beginKey(std::string_view key) override;
    void beginSubCategory(std::string_view key, std::string_view name, std::string_view alternativeNames) override;
    void addValue(std::string_view key, std::string_view subCategory, std::string_view value,
                  std::string_view alternativeNames, std::int32_t headerMode) override;
    bool endBlock() override { return true; }
    bool autoSubCategory() override { return false; }
    bool requiresHeader() override { return true; }
    void setDisplaysGroups(bool) override {}

private:
    enum Field : std::int32_t { none = 0, author = 1, use = 2, desc = 3, bank = 4, tags = 5 };

    const TagNameIndex& index_;
    ScanRecord& record_;
    std::int64_t keyGroupID_ = 0;
    bool keyGroupFound_ = false;
    std::int64_t subGroupID_ = 0;
    bool subGroupFound_ = false;
    Field field_ = none;
};

/// [any] Parses the file's meta block into `record` (mapping the file);
/// throws the mapping's and the delegate's errors.
void parsePresetFile(const boost::filesystem::path& file, const TagNameIndex& index, ScanRecord& record);

} // namespace AM_Presets
