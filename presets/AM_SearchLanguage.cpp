// The search line: parse, tag terms, tokens and the line of an item.

#include "presets/AM_SearchLanguage.h"

#include "ObjectLibrary/AM_TextUtils.h"
#include "presets/AM_TagModel.h"

#include <algorithm>
#include <strings.h>

namespace AM_Presets {

// Keys must be in small letters, because the typed field is lowered before the lookup. Several
// words may share a code, as "desc" and "description" do.
const std::map<std::string, std::int32_t> SearchFieldWords = {
    {"*", 1},      {"any", 1},  {"all", 1},         {"name", 2}, {"author", 3},
    {"bank", 4},   {"desc", 5}, {"description", 5}, {"use", 6},  {"usage", 6},
};
// NOT must stay first: buildTextCondition takes front() as the operator that needs an AND before
// it.
const std::vector<std::string> SearchOperatorWords = {"NOT", "AND", "OR", "(", ")"};
// The "tag" entry must exist, since parseSearchString falls back to it with at(), which throws for
// a missing key.
const std::map<std::string, SearchTermHandler> SearchTermHandlers = {{"tag", &applyTagTerm}};
const std::string SearchListClearAction = "Clear";
const std::string PredefinedSearchesSuffix = "_PredefinedSearches.json";

namespace {

// Written out instead of calling isspace, which depends on the locale and is undefined for
// negative char values such as UTF-8 bytes.
bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// The sizes are compared first, which also bounds the read: a string_view need not end in a zero
// byte.
bool equalsIgnoringCase(std::string_view first, std::string_view second)
{
    return first.size() == second.size() && ::strncasecmp(first.data(), second.data(), first.size()) == 0;
}

std::string lowerAscii(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// The pieces between the ":" of `text`, untrimmed, with the empty-piece rule
// of splitByRegex (an empty piece after the last ":" is dropped; an empty
// text gives none).
std::vector<std::string> splitAtColons(std::string_view text)
{
    // "a:b:" gives a and b, while ":b" gives an empty piece and b; the number of pieces decides
    // how a tag term is read.
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':') {
            pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces.emplace_back(text.substr(start));
    return pieces;
}

// Ignores ASCII case, as the name is typed by the user; the first matching group wins.
const AM_Tags::TagGroup* groupNamed(const AM_Tags::Description& tags, std::string_view name)
{
    for (const AM_Tags::TagGroup& group : tags.groups) {
        if (equalsIgnoringCase(group.name, name))
            return &group;
    }
    return nullptr;
}

const AM_Tags::TagGroup* groupWithId(const AM_Tags::Description& tags, std::int64_t id)
{
    for (const AM_Tags::TagGroup& group : tags.groups) {
        if (group.id == id)
            return &group;
    }
    return nullptr;
}

// The group's tag named `name`: by name first, then by an alternative name.
const AM_Tags::Tag* tagNamed(const AM_Tags::TagGroup& group, std::string_view name)
{
    // Two passes, so that a tag's real name beats an equal alternative name of a tag that stands
    // earlier in the group.
    for (const AM_Tags::Tag& tag : group.tags) {
        if (equalsIgnoringCase(tag.name, name))
            return &tag;
    }
    for (const AM_Tags::Tag& tag : group.tags) {
        for (const std::string& alternative : tag.alternativeNames) {
            if (equalsIgnoringCase(alternative, name))
                return &tag;
        }
    }
    return nullptr;
}

void eraseFirst(std::vector<std::int64_t>& ids, std::int64_t id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found != ids.end())
        ids.erase(found);
}

// Both ends are included; a range whose lowest is above its highest, as for a group without tags,
// removes nothing.
void eraseRange(std::vector<std::int64_t>& ids, std::int64_t lowest, std::int64_t highest)
{
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](std::int64_t id) { return id >= lowest && id <= highest; }),
              ids.end());
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The order is kept and just neighbours are merged: 3,3,5,3 becomes 3,5,3.
std::vector<std::int64_t> withoutAdjacentRepeats(std::vector<std::int64_t> ids)
{
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The line cut into its free-text part (first) and its tag terms.
std::vector<std::string> cutSections(std::string_view text)
{
    // "kick #Type:Bass" gives "kick" and "Type:Bass". The first section is stored even when empty,
    // so for "#Type:Bass" the tag term still comes second and the caller can take front() as the
    // free text.
    std::vector<std::string> sections;
    bool firstDone = false;
    std::string current;
    const auto endSection = [&] {
        std::string section = trimmed(current);
        current.clear();
        if (!firstDone) {
            firstDone = true;
            sections.push_back(std::move(section));
        } else if (!section.empty()) {
            sections.push_back(std::move(section));
        }
    };
    bool inQuotes = false;
    bool visible = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool last = i + 1 == text.size();
        // The last character is left to the next branch even inside quotes, so the final section
        // is stored also when a quote was not closed.
        if (inQuotes && !last) {
            current += c;
            if (c == '"')
                inQuotes = false;
        } else if (last) {
            current += c;
            // Blank tag terms were dropped by endSection, so "a ##b" gives just a and b.
            endSection();
        } else if (c == '#' && !visible) {
            endSection();
        } else {
            current += c;
            if (c == '"')
                inQuotes = true;
            const auto byte = static_cast<unsigned char>(c);
            // A "#" starts a tag term at the beginning or after a blank, not after a visible
            // character: "C#m" stays whole. The flag is not updated inside quotes and keeps the
            // value of the opening quote, so a "#" right after the closing one does not cut
            // either.
            visible = byte >= 0x21 && byte <= 0x7F;
        }
    }
    return sections;
}

} // namespace

// userInput is left out, so two lines typed differently can be the same search. The id lists are
// compared in order.
bool SearchItem::sameSearch(const SearchItem& other) const
{
    return searchString == other.searchString && searchPath == other.searchPath &&
           tagsIncluded == other.tagsIncluded && tagsExcluded == other.tagsExcluded && allInGroup == other.allInGroup;
}

bool SearchItem::isEmpty() const
{
    return searchString.empty() && searchPath.empty() && tagsIncluded.empty() && tagsExcluded.empty() &&
           allInGroup.empty();
}

// Starts from the ids handed in and then applies the typed terms in their order, so a later term
// can displace an earlier tag or one of the given ids. Whatever the item held before is
// overwritten.
void parseSearchString(SearchItem& item, std::string_view line, const std::vector<std::int64_t>& includedIds,
                       const std::vector<std::int64_t>& groupIds, const AM_Tags::Description& tags)
{
    item.userInput = std::string(line);
    item.searchPath.clear();
    item.tagsExcluded.clear();
    item.tagsIncluded = withoutAdjacentRepeats(includedIds);
    item.allInGroup = withoutAdjacentRepeats(groupIds);
    item.searchString.clear();
    // An empty line is a valid search: the ids set above stay in force without any text.
    if (line.empty())
        return;
    const std::vector<std::string> sections = cutSections(line);
    if (sections.empty())
        return;
    item.searchString = sections.front();
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const std::vector<std::string> pieces = splitByRegex(sections[i], "[=]");
        // Terms with too many "=" are skipped and the rest of the line still counts.
        if (pieces.empty() || pieces.size() > 3)
            continue;
        // "tag=Type:Bass" finds its handler by the word before "="; a bare "Type:Bass" has no such
        // word and falls back to the tag handler, as does an unknown word.
        const auto handler = SearchTermHandlers.find(lowerAscii(pieces.front()));
        const SearchTermHandler handle =
            handler != SearchTermHandlers.end() ? handler->second : SearchTermHandlers.at("tag");
        handle(pieces, item, tags);
    }
}

// Tries the reference as one tag, then as a whole group. The result is true just for the first
// case; a group selection changes the item but returns false.
bool applyTagTerm(const std::vector<std::string>& pieces, SearchItem& item, const AM_Tags::Description& tags)
{
    if (pieces.empty() || pieces.size() > 2)
        return false;
    // The last piece is the reference in both spellings, "Type:Bass" and "tag=Type:Bass".
    const std::string& reference = pieces.back();
    const std::vector<std::string> parts = splitAtColons(reference);

    std::vector<std::int64_t> candidates;
    const auto addTagOf = [&](const AM_Tags::TagGroup* group, std::string_view tagName) {
        if (group == nullptr)
            return;
        if (const AM_Tags::Tag* tag = tagNamed(*group, tagName))
            candidates.push_back(tag->id);
    };
    // Three parts need the leading word Category or Cat, two are group and tag, and a single one
    // is looked up in each group, which can give several candidates.
    if (parts.size() == 3) {
        if (equalsIgnoringCase(parts[0], "Category") || equalsIgnoringCase(parts[0], "Cat"))
            addTagOf(groupNamed(tags, parts[1]), parts[2]);
    } else if (parts.size() == 2) {
        addTagOf(groupNamed(tags, parts[0]), parts[1]);
    } else if (parts.size() == 1) {
        for (const AM_Tags::TagGroup& group : tags.groups)
            addTagOf(&group, parts[0]);
    }
    // When a bare name fits several groups, the last candidate is taken if its id is 12000 or
    // more: 10003 and 13002 give 13002, while 10003 and 11004 count as ambiguous and include
    // nothing.
    if (candidates.size() == 1 || (candidates.size() > 1 && candidates.back() >= 12000)) {
        includeTagInSearch(item, candidates.back(), tags);
        return true;
    }

    // Not one tag: perhaps a whole group.
    const std::vector<std::string> groupParts = splitByRegex(reference, "[:]");
    // Reached when no tag was settled on, so a tag that is really named "any" takes precedence
    // over the group meaning.
    if (groupParts.size() == 2 &&
        (equalsIgnoringCase(groupParts[1], "any") || equalsIgnoringCase(groupParts[1], "all") ||
         (!groupParts[1].empty() && groupParts[1].front() == '*'))) {
        if (const AM_Tags::TagGroup* group = groupNamed(tags, groupParts[0])) {
            // The whole group replaces single choices within it, included and excluded ones alike,
            // as both would contradict or narrow it.
            item.allInGroup.push_back(group->id);
            eraseRange(item.tagsIncluded, group->firstTagId, group->lastTagId);
            eraseRange(item.tagsExcluded, group->firstTagId, group->lastTagId);
        }
    }
    return false;
}

void includeTagInSearch(SearchItem& item, std::int64_t tagId, const AM_Tags::Description& tags)
{
    // A tag that is already excluded stays excluded; including it does not move it over.
    if (contains(item.tagsIncluded, tagId) || contains(item.tagsExcluded, tagId))
        return;
    if (const AM_Tags::TagGroup* group = tags.groupOfTag(tagId)) {
        if (group->mode == 1) {
            // In a group of mode 1 an even id and the odd one after it exclude each other: 12004
            // and 12005 are partners, so choosing either drops the other.
            const std::int64_t partner = tagId % 2 == 0 ? tagId + 1 : tagId - 1;
            if (contains(item.tagsIncluded, partner))
                eraseFirst(item.tagsIncluded, partner);
            else
                eraseFirst(item.tagsExcluded, partner);
        } else if (group->parent) {
            // In a parent group the first tag and the remaining ones cannot stand together:
            // choosing the first clears the group's other tags, choosing another clears the first.
            if (tagId == group->firstTagId) {
                eraseRange(item.tagsIncluded, group->firstTagId, group->lastTagId);
                eraseRange(item.tagsExcluded, group->firstTagId, group->lastTagId);
            } else {
                eraseFirst(item.tagsIncluded, group->firstTagId);
                eraseFirst(item.tagsExcluded, group->firstTagId);
            }
        }
        // A single tag takes the place of its group's "any" selection; kept together, the group's
        // ids would make the single choice meaningless.
        eraseFirst(item.allInGroup, group->id);
    }
    item.tagsIncluded.push_back(tagId);
}

// Reads the text once with two flags: inWord says that `token` holds an unfinished word,
// qualifierPending that the last stored token is a qualifier still waiting for its value. Example:
// name:"big kick" OR 808 gives four tokens, namely name:, the phrase with its quotes, OR and 808.
std::optional<std::vector<std::string>> tryTokenizeSearchText(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool inQuotes = false;
    bool inWord = false;
    bool qualifierPending = false;
    std::int64_t depth = 0;
    const auto push = [&] {
        tokens.push_back(std::move(token));
        token.clear();
    };
    for (const char c : text) {
        // Within quotes blanks, brackets, colons and signs are plain text up to the next quote,
        // which belongs to the token.
        if (inQuotes) {
            token += c;
            if (c == '"') {
                push();
                inQuotes = false;
                inWord = false;
            }
            continue;
        }
        switch (c) {
        case ' ':
            if (inWord) {
                push();
                inWord = false;
            } else if (qualifierPending) {
                // A blank directly after a qualifier means it has no value, so the qualifier is
                // taken back: "name: kick" leaves just kick.
                tokens.pop_back();
                qualifierPending = false;
            }
            break;
        case '"':
            // A quote also ends a running word, so ab"cd" becomes two tokens.
            if (inWord)
                push();
            token += c;
            inQuotes = true;
            inWord = true;
            // The phrase is the qualifier's value, even an empty one.
            qualifierPending = false;
            break;
        case '(':
        case ')':
            // A bracket ends a word but cannot be a qualifier's value, so "name:(a)" is malformed.
            if (inWord)
                push();
            else if (qualifierPending)
                return std::nullopt;
            token += c;
            push();
            // Checked at each bracket and not just at the end, since ")a(" also adds up to zero.
            depth += c == '(' ? 1 : -1;
            if (depth < 0)
                return std::nullopt; // a ")" without its "(" would close the caller's bracket
            inWord = false;
            break;
        case ':':
        case '=':
            // The sign joins the word before it, which is how "name" and ":" become the one token
            // "name:". A second sign straight after it, as in "a::b", is malformed.
            token += c;
            if (qualifierPending)
                return std::nullopt;
            push();
            qualifierPending = true;
            inWord = false;
            break;
        default:
            token += c;
            qualifierPending = false;
            inWord = true;
            break;
        }
    }
    if (inWord)
        push();
    // A qualifier at the very end has no value either: "kick name:" leaves kick.
    if (qualifierPending && !tokens.empty())
        tokens.pop_back();
    if (depth != 0)
        return std::nullopt;
    return tokens;
}

// Malformed and empty text look the same here; tryTokenizeSearchText tells them apart.
std::vector<std::string> tokenizeSearchText(std::string_view text)
{
    std::optional<std::vector<std::string>> tokens = tryTokenizeSearchText(text);
    return tokens ? std::move(*tokens) : std::vector<std::string>{};
}

// Turns an item back into a line: free text, then path, groups and tags. Excluded tags are not
// written.
std::string encodeSearchString(const SearchItem& item, const AM_Tags::Description& tags, bool withTags)
{
    std::string line;
    bool inQuotes = false;
    bool afterEquals = false;
    // A "*" outside quotes is kept just after an "=" in the same word, where it is a wildcard:
    // "kick* name=k*" becomes "kick name=k*".
    for (const char c : item.searchString) {
        if (inQuotes) {
            line += c;
        } else if (c == ' ') {
            afterEquals = false;
            line += c;
        } else if (c == '=') {
            afterEquals = true;
            line += c;
        } else if (c != '*' || afterEquals) {
            line += c;
        }
        // The flag changes after the character was handled, so both quotes are written themselves.
        if (c == '"')
            inQuotes = !inQuotes;
    }
    const auto appendTerm = [&line](const char* mark, const std::string& text) {
        // Each mark begins with a blank; mark + 1 skips it when the line is still empty, so the
        // line has no leading blank.
        line += line.empty() ? mark + 1 : mark;
        line += text;
    };
    if (!item.searchPath.empty())
        appendTerm(" @", item.searchPath);
    if (withTags) {
        for (const std::int64_t groupId : item.allInGroup) {
            // The form "group:*" is one that applyTagTerm reads as a whole group. Ids of unknown
            // groups are left out.
            if (const AM_Tags::TagGroup* group = groupWithId(tags, groupId))
                appendTerm(" #", group->name + ":*");
        }
        for (const std::int64_t tagId : item.tagsIncluded)
            appendTerm(" #", tags.tagName(tagId, AM_Tags::Description::NameMode::withGroup));
    }
    return line;
}

} // namespace AM_Presets
