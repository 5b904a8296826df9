// Meta block writer and rewriter of ".z2o" preset texts.

#include "presets/AM_MetaBlockWriter.h"

#include "ObjectLibrary/AM_TextUtils.h"
#include "presets/AM_Parser.h"

namespace {

// Turns the seven meta texts of a preset into a comment block and swaps that block at the front of
// a patch text. buildMetaBlock collects the non-empty entries, rewriteMetaBlock cuts the old block
// at its first end mark and joins the new one to the untouched rest, and readPresetMeta goes the
// other way through the parser.
constexpr std::string_view kOpening = "/*@Meta\n\n";
constexpr std::string_view kClosing = "*/";
constexpr std::size_t kHeaderLength = 7;

// A "*/" would end the block early for every reader, and a zero byte ends
// the whole patch text for the patch reader.
std::string withoutBlockEnd(std::string text)
{
    std::erase(text, '\0');
    for (std::size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at + 2))
        text.insert(at + 1, 1, ' ');
    return text;
}

void appendEntry(std::string& block, std::string_view key, const std::string& text, bool escape)
{
    const std::string stored = withoutBlockEnd(escape ? escapeText(text.data(), text.size()) : text);
    // Tested after cleaning, so a text of zero bytes alone writes no entry.
    if (stored.empty())
        return;
    block += key;
    block += ":\n'";
    block += stored;
    block += "'\n\n";
}

bool hasHeader(std::string_view text)
{
    // substr shortens itself to the text, so a text under seven bytes is no error.
    const std::string_view head = text.substr(0, kHeaderLength);
    return text.size() >= kHeaderLength && (head == "/*@Meta" || head == "/*@meta");
}

std::string joinTags(const std::vector<AM_Parser::MetaDelegate::Tag>& tags, std::string_view key)
{
    std::string joined;
    for (const auto& tag : tags) {
        if (tag.key != key)
            continue;
        if (!joined.empty())
            joined += ',';
        // Gives "Drums:Kick" with a sub category and "Kick" without one.
        if (!tag.subCategory.empty())
            joined += tag.subCategory + ":";
        joined += tag.name;
    }
    return joined;
}

} // namespace

namespace AM_MetaBlockWriter {

std::string buildMetaBlock(const AM_PresetMeta& meta)
{
    std::string block(kOpening);
    appendEntry(block, "Bank", meta.bank, true);
    appendEntry(block, "Author", meta.author, true);
    appendEntry(block, "Description", meta.description, true);
    appendEntry(block, "Usage", meta.usage, true);
    appendEntry(block, "Categories", meta.categories, false);
    appendEntry(block, "Features", meta.features, false);
    appendEntry(block, "Character", meta.character, false);
    // Nothing was appended behind the opening, so there is no block to close.
    if (block.size() == kOpening.size())
        return {};
    block += "*/\n\n";
    return block;
}

std::optional<std::string> rewriteMetaBlock(std::string_view text, const AM_PresetMeta& meta)
{
    const std::string block = buildMetaBlock(meta);
    if (!hasHeader(text))
        return block + std::string(text);
    const std::size_t closing = text.find(kClosing, kHeaderLength);
    // Without an end mark the patch's start is unknown.
    if (closing == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(closing + kClosing.size());
    if (block.empty()) {
        // The writer puts one blank line behind the block; it goes with it.
        for (int i = 0; i < 2 && !rest.empty() && rest.front() == '\n'; ++i)
            rest.remove_prefix(1);
        return std::string(rest);
    }
    // The new block ends with its "*/"; the old bytes behind it follow unchanged.
    return block.substr(0, block.size() - 2) + std::string(rest);
}

AM_PresetMeta readPresetMeta(std::string_view text)
{
    AM_Parser::MetaDelegate delegate;
    AM_Parser::parseMetaBlock(text, delegate);
    AM_PresetMeta meta;
    meta.bank = delegate.bank;
    meta.author = delegate.author;
    meta.description = delegate.description;
    meta.usage = delegate.usage;
    meta.categories = joinTags(delegate.tags, "Categories");
    meta.features = joinTags(delegate.tags, "Features");
    meta.character = joinTags(delegate.tags, "Character");
    return meta;
}

} // namespace AM_MetaBlockWriter
