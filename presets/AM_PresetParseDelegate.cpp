// The preset database's meta-block delegate.

#include "presets/AM_PresetParseDelegate.h"

#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "platform/AM_FileView.h"


#include <algorithm>
#include <stdexcept>

namespace AM_Presets {

namespace {

// Turns the parser's callbacks for one preset file into a ScanRecord. beginKey decides whether the
// following values are a free text or tags, beginSubCategory may narrow the tag group, and
// addValue stores the value under that state, so the callbacks must arrive in this order.
// parsePresetFile maps the file and drives the sequence. The record is filled in place, so a throw
// leaves it partly filled.
constexpr std::string_view kNoAuthor = TagDatabaseKeys[0];
constexpr std::string_view kNoBank = TagDatabaseKeys[1];

} // namespace

void PresetParseDelegate::favourites(std::int32_t)
{
    throw std::runtime_error("favourties can't be defined in presets");
}

void PresetParseDelegate::beginKey(std::string_view key)
{
    keyGroupFound_ = false;
    subGroupFound_ = false;
    if (key == "Author") {
        field_ = author;
    } else if (key == "Usage") {
        field_ = use;
    } else if (key == "Description") {
        field_ = desc;
    } else if (key == "Bank") {
        field_ = bank;
    } else {
        field_ = tags;
        const TagLookup group = index_.findGroup(key, 0, false);
        keyGroupID_ = group.id;
        keyGroupFound_ = group.found;
    }
}

// Throws when `key` names a top-level group other than the one beginKey resolved. Otherwise `name`
// is looked up below that group, and the result holds until the next sub-category or key.
void PresetParseDelegate::beginSubCategory(std::string_view key, std::string_view name, std::string_view)
{
    const TagLookup top = index_.findGroup(key, 0, false);
    if (top.found && top.id != keyGroupID_)
        throw std::runtime_error("error: tag list category set to different category");
    const std::int64_t parent = top.found ? top.id : keyGroupID_;
    const TagLookup sub = index_.findGroup(name, parent, keyGroupFound_);
    subGroupID_ = sub.id;
    subGroupFound_ = sub.found;
}

void PresetParseDelegate::addValue(std::string_view, std::string_view, std::string_view value, std::string_view,
                                   std::int32_t headerMode)
{
    if (field_ == none)
        return;
    if (field_ != tags) {
        // Conversion comes before unescaping because in UTF-8 a backslash byte is never part of a
        // longer character. A repeated key overwrites the earlier text.
        std::string text = unescapeText(
            convertCodePageToUtf8(value.size(), reinterpret_cast<const unsigned char*>(value.data()), headerMode));
        switch (field_) {
        case author: record_.author = std::move(text); break;
        case use: record_.use = std::move(text); break;
        case desc: record_.desc = std::move(text); break;
        default: record_.bank = std::move(text); break;
        }
        if (record_.author == kNoAuthor)
            record_.author.clear();
        if (record_.bank == kNoBank)
            record_.bank.clear();
        return;
    }
    if (!subGroupFound_ && !keyGroupFound_)
        return;
    // A known sub-group wins. If only the key's group is known, the name is looked up directly in
    // that one, so an unknown sub-category does not by itself lose its tags.
    const std::int64_t group = subGroupFound_ ? subGroupID_ : keyGroupID_;
    const TagLookup tag = index_.findTag(value, group);
    if (!tag.found)
        return;
    std::vector<std::int64_t>& ids = record_.tagIDs;
    if (std::find(ids.begin(), ids.end(), tag.id) == ids.end())
        ids.push_back(tag.id);
}

void parsePresetFile(const boost::filesystem::path& file, const TagNameIndex& index, ScanRecord& record)
{
    // The parser gets a view into the mapping, so the mapping must outlive parseMetaBlock; it is
    // also released when the delegate throws.
    const std::unique_ptr<AM_FileView::FileMap::Impl> mapping =
        AM_FileView::FileMap::Impl::map(file, AM_Parser::kMaxScannedFileBytes);
    PresetParseDelegate delegate(index, record);
    AM_Parser::parseMetaBlock(
        std::string_view(reinterpret_cast<const char*>(mapping->data()), static_cast<std::size_t>(mapping->size())),
        delegate);
}

} // namespace AM_Presets
