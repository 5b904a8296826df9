/*
 * Reads the metadata block of a patch text and fills the sound info of an NKS_Data from it.
 * buildNksSoundInfo drives the rest: readMetaValue fetches one quoted value per label, the helpers
 * split or unescape it, and the mapping turns categories, features and characters into types and
 * modes. Both lists are sorted, freed of duplicates and filtered by the NKS taxonomy before they
 * are stored. Nothing reaches data until the identity has passed its check, so a caller can tell
 * an incomplete identity by the missing name.
 */
#include "nks/NKS_SoundInfoBuilder.h"

#include "ObjectLibrary/AM_TextUtils.h"
#include "presets/AM_NksTaxonomy.h"

#include <algorithm>
#include <cstring>

// The first label after the marker wins. Blanks, control bytes and bytes from 0x80 up are skipped
// behind it, and the next byte must be a quote: after @meta, Author: 'Jo' gives Jo, but Author: Jo
// gives an empty string. A missing marker, label or closing quote gives an empty string too, so
// callers can't tell an absent value from an empty one.
std::string readMetaValue(const char* text, const char* label, std::size_t labelLength)
{
    const std::string_view all(text);
    if (all.size() < 6)
        return std::string();
    std::size_t marker = all.find("@meta");
    if (marker == std::string_view::npos)
        marker = all.find("@Meta");
    if (marker == std::string_view::npos)
        return std::string();
    const std::size_t at = all.find(std::string_view(label, std::strlen(label)), marker);
    // labelLength comes from the caller apart from the label, so it is checked against the bytes
    // left before it moves the position.
    if (at == std::string_view::npos || labelLength > all.size() - at)
        return std::string();
    std::size_t pos = at + labelLength;
    while (pos < all.size()) {
        const auto c = static_cast<unsigned char>(all[pos]);
        if (c >= 0x21 && c < 0x80)
            break;
        ++pos;
    }
    if (pos >= all.size() || all[pos] != '\'')
        return std::string();
    const std::size_t start = ++pos;
    // A quote right after a backslash does not end the value, and the backslash stays in the
    // result.
    for (; pos < all.size(); ++pos)
        if (all[pos] == '\'' && all[pos - 1] != '\\')
            return std::string(all.substr(start, pos - start));
    return std::string();
}

// Works in two passes: the first turns backslash-r into a line feed, the second drops the
// backslash of other escapes but keeps it before n and t. So It\'s becomes It's, while a\tb stays
// as it is. A single backslash at the very end is kept.
void unescapeMetaText(std::string& text)
{
    std::string first;
    first.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
            first += '\n';
            ++i;
        } else {
            first += text[i];
        }
    }
    std::string out;
    out.reserve(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != '\\' || i + 1 >= first.size()) {
            out += first[i];
            continue;
        }
        const char next = first[i + 1];
        if (next == 'n' || next == 'r' || next == 't')
            out += first[i];
        out += next;
        ++i;
    }
    text = std::move(out);
}

namespace {

// A lone CR becomes LF; CR LF and LF CR pairs stay, except a CR after an LF
// that this walk made from a CR.
void normalizeCarriageReturns(std::string& text)
{
    bool previousConverted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            previousConverted = false;
            continue;
        }
        const bool beforeLineFeed = i + 1 < text.size() && text[i + 1] == '\n';
        // Without the flag, the second CR of CR CR would see the line feed just made from the
        // first, pass for half of an LF CR pair and stay. With it, CR CR becomes two line feeds.
        const bool afterLineFeed = i > 0 && text[i - 1] == '\n' && !previousConverted;
        if (beforeLineFeed || afterLineFeed) {
            previousConverted = false;
        } else {
            text[i] = '\n';
            previousConverted = true;
        }
    }
}

std::string meta(const char* text, const char* label)
{
    return readMetaValue(text, label, std::strlen(label));
}

bool identityIsComplete(const NksSoundInfoSource& source)
{
    // Runs after the bank from the text has joined the chain, so a source that brings three
    // entries passes only when the text names no bank.
    return !source.name.empty() && !source.vendor.empty() && (source.deviceType == "INST" || source.deviceType == "FX")
           && !source.bankChain.empty() && source.bankChain.size() <= 3 && !source.bankChain.front().empty();
}

template <typename List> void append(List& to, const List& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

template <typename List> void sortUnique(List& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The description and the usage text, a blank line between them.
std::string commentOf(const char* text)
{
    std::string comment = meta(text, "Description:");
    unescapeMetaText(comment);
    std::string usage = meta(text, "Usage:");
    unescapeMetaText(usage);
    if (!comment.empty())
        comment += "\n\n";
    comment += usage;
    normalizeCarriageReturns(comment);
    return comment;
}

// "Categories:" as comma-separated "category:subcategory" keys.
std::vector<NksCategoryKey> categoriesOf(const char* text)
{
    std::vector<NksCategoryKey> categories;
    const std::string categoryText = meta(text, "Categories:");
    if (categoryText.empty())
        return categories;
    for (const std::string& piece : copyStringList(splitString(categoryText, ','), false)) {
        const std::vector<std::string> parts = copyStringList(splitString(piece, ':'), false);
        // A piece without a second part gets an empty subcategory; parts after the second are
        // ignored.
        if (!parts.empty())
            categories.emplace_back(parts[0], parts.size() > 1 ? parts[1] : std::string());
    }
    return categories;
}

// A comma-separated list of words under label.
std::vector<std::string> wordsOf(const char* text, const char* label)
{
    const std::string listText = meta(text, label);
    if (listText.empty())
        return {};
    return copyStringList(splitString(listText, ','), true);
}

} // namespace

void buildNksSoundInfo(NKS_Data* data, NksSoundInfoSource& source, const NKS_Mapping* mapping, const char* patchText,
                       std::size_t length, const AM_Tags::Description& tags)
{
    if (data == nullptr)
        return;
    std::vector<NksTypePath> types;
    std::vector<std::string> modes;
    if (mapping != nullptr) {
        types = mapping->predefinedTypes();
        modes = mapping->predefinedModes();
    }
    // A zero-terminated copy: the metadata walk reads up to the first zero.
    const std::string copy(patchText != nullptr ? patchText : "", patchText != nullptr ? length : 0);
    const char* text = copy.c_str();

    // This changes the caller's source, even when the identity check fails later. A second call
    // with the same source would append the bank again.
    const std::string bank = meta(text, "Bank:");
    if (!bank.empty())
        source.bankChain.push_back(bank);
    const std::string author = meta(text, "Author:");
    const std::string comment = commentOf(text);
    const std::vector<NksCategoryKey> categories = categoriesOf(text);
    const std::vector<std::string> features = wordsOf(text, "Features:");
    const std::vector<std::string> characters = wordsOf(text, "Character:");

    if (mapping != nullptr)
        for (const NksCategoryKey& key : categories)
            append(types, mapping->typesForCategory(key, features, characters, tags));
    sortUnique(types);
    // The filter also covers the mapping's predefined types, not just those found through
    // categories.
    std::erase_if(types, [&](const NksTypePath& path) {
        return !matchNksTypeName(path.first, path.second, tags.nksKind, tags.nksVersion);
    });

    if (mapping != nullptr) {
        for (const std::string& feature : features)
            append(modes, mapping->modesForFeature(feature, categories, characters, tags));
        for (const NksCategoryKey& key : categories)
            append(modes, mapping->modesForCategory(key, features, characters, tags));
        for (const std::string& character : characters)
            append(modes, mapping->modesForCharacter(character, categories, characters, tags));
    }
    sortUnique(modes);
    std::erase_if(modes, [&](const std::string& mode) { return !isNksMode(mode, tags.nksKind, tags.nksVersion); });

    // Comes after the filter, so the default also steps in when the filter removed every type.
    // Modes have no such default and may stay empty.
    if (types.empty())
        types.emplace_back("Synth Misc", std::string());
    if (!identityIsComplete(source))
        return;

    data->setSoundInfoValue(&SoundInfoChunkProperty::name, source.name);
    data->setSoundInfoValue(&SoundInfoChunkProperty::vendor, source.vendor);
    data->setSoundInfoValue(&SoundInfoChunkProperty::deviceType, source.deviceType);
    // The chain ends at its first empty entry: A, empty, B stores only A. The identity check has
    // made sure that the first entry is not empty.
    for (const std::string& entry : source.bankChain) {
        if (entry.empty())
            break;
        data->addBankChainEntry(entry);
    }
    if (!author.empty())
        data->setSoundInfoValue(&SoundInfoChunkProperty::author, author);
    if (!comment.empty())
        data->setSoundInfoValue(&SoundInfoChunkProperty::comment, comment);
    for (const NksTypePath& path : types) {
        if (path.second.empty())
            data->addType(path.first);
        else
            data->addType(path.first, path.second);
    }
    for (const std::string& mode : modes)
        data->addMode(mode);
    // Stores the full length given, even past a zero byte where the metadata walk stopped.
    data->setPatchData(reinterpret_cast<const std::uint8_t*>(patchText != nullptr ? patchText : ""),
                       patchText != nullptr ? length : 0);
}
