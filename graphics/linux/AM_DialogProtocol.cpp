/*
 * Builds the argument lists that start the dialog helper and interprets what it writes back.
 * MenuWriter flattens the menu table into marked arguments and parseMenuDescription rebuilds a
 * tree from them, so the markers, the title escaping and the index form must change on both sides
 * together. formatSavePresetAnswer and parseSavePresetAnswer share a field layout in the same way.
 * The functions keep no state between calls, and the answer parsers cap the input's length before
 * they interpret it.
 */
#include "graphics/linux/AM_DialogProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace AM_DialogProtocol {

namespace {

// Bytes from 0x80 up do not count as control characters, so UTF-8 text passes.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// At most maxBytes of text, without cutting a UTF-8 sequence in two.
std::string cutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    // A cut inside a sequence drops the sequence: its lead byte is at most
    // three bytes back. Stray continuation bytes (no lead) are cut as bytes.
    std::size_t lead = maxBytes;
    // Steps back at most three bytes, the longest distance from a continuation byte to its lead in
    // UTF-8.
    while (lead > 0 && lead + 3 > maxBytes && continuation(lead))
        --lead;
    // With the bytes 61 C3 A9 and a limit of 2, the cut falls on A9, the lead is found at 1, and
    // only "a" remains.
    const std::size_t end =
        continuation(maxBytes) && static_cast<unsigned char>(text[lead]) >= 0xC0 ? lead : maxBytes;
    return std::string(text.substr(0, end));
}

// Writes the menu depth first into `out`. Root row 1 "File" (sub-menu 1), row 2 "Open" with parent
// 1 and root row 3 "Quit" give "+File", "Open", "2", "-", "Quit", "3".
struct MenuWriter {
    // Held by reference, so the table must outlive the writer.
    const std::vector<MenuRow>& table;
    int mode;
    // Per row: the sub-menu number of a sub-menu row, else 0.
    std::vector<int> subMenuNumbers;
    std::vector<std::string> out;

    void write(int menuNumber, int depth)
    {
        // 256 levels at most: a table that names its own ancestor as a child
        // cannot recurse without end.
        if (depth > 256)
            return;
        // The whole table is scanned for each menu, so a menu's rows need not be adjacent and keep
        // their table order. Row 0 is the root and is never written.
        for (std::size_t row = 1; row < table.size(); ++row) {
            const MenuRow& entry = table[row];
            if (static_cast<int>(entry.flags & AM_MenuTable::PARENT_MASK) != menuNumber)
                continue;
            // Skipping a hidden sub-menu row also skips its contents, unless another shown row
            // leads to the same number.
            if (!AM_MenuTable::isShown(entry.flags, mode))
                continue;
            std::string index = std::to_string(row);
            // An unavailable entry in row 12 is sent as "~12". Separators and sub-menus send no
            // index, so the mark is lost for them.
            if (entry.flags & AM_MenuTable::UNAVAILABLE)
                index.insert(0, "~");
            // The order of these tests decides when several flags are set: a separator wins over
            // everything, and a checked or checkable entry is sent without its icon.
            if (entry.flags & AM_MenuTable::SEPARATOR) {
                out.emplace_back("/");
            } else if (entry.flags & AM_MenuTable::SUBMENU) {
                const int number = subMenuNumbers[row];
                // A sub-menu that carries the number of the menu being written would contain
                // itself, so it is left out together with its "+" and "-". Longer cycles are ended
                // by the depth limit.
                if (number == menuNumber)
                    continue;
                out.push_back("+" + cleanTitle(entry.title));
                write(number, depth + 1);
                out.emplace_back("-");
            } else if (entry.flags & AM_MenuTable::CHECKED) {
                out.push_back("*" + cleanTitle(entry.title));
                out.push_back(index);
            } else if (entry.flags & AM_MenuTable::CHECKABLE) {
                out.push_back("#" + cleanTitle(entry.title));
                out.push_back(index);
            } else if (!entry.iconPath.empty()) {
                out.push_back("@" + cleanTitle(entry.title));
                out.push_back(index);
                out.push_back(entry.iconPath);
            } else {
                out.push_back(plainTitleArgument(entry.title));
                out.push_back(index);
            }
        }
    }
};

// Reads "12" or "~12"; the latter also sets `unavailable`. On failure `index` keeps its old value,
// but `unavailable` may already have been changed.
bool parseIndex(const std::string& text, int& index, bool& unavailable)
{
    std::string_view digits = text;
    unavailable = !digits.empty() && digits.front() == '~';
    if (unavailable)
        digits.remove_prefix(1);
    // A lone "~" is refused here, and four digits at most keep the sum below 10000, so it cannot
    // overflow.
    if (digits.empty() || digits.size() > 4)
        return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxMenuIndex)
        return false;
    index = value;
    return true;
}

} // namespace

// Replaces each control byte with one space, so the length in bytes stays the same.
std::string cleanTitle(std::string_view title)
{
    std::string cleaned(title);
    for (char& c : cleaned)
        if (isControl(static_cast<unsigned char>(c)))
            c = ' ';
    return cleaned;
}

// Escapes a title that the parser would take for a marker: "*New" becomes "\*New", and "\x" gets a
// second backslash. "-" and "/" are markers only as the whole argument, so "-6 dB" stays as it is.
std::string plainTitleArgument(std::string_view title)
{
    std::string argument = cleanTitle(title);
    const bool marker = argument == "/" || argument == "-"
        || (!argument.empty() && std::string_view("+*#@\\").find(argument.front()) != std::string_view::npos);
    if (marker)
        argument.insert(0, "\\");
    return argument;
}

// Removes one backslash only, which exactly undoes the escape.
std::string unescapePlainTitle(std::string_view argument)
{
    if (!argument.empty() && argument.front() == '\\')
        argument.remove_prefix(1);
    return std::string(argument);
}

// Sub-menu numbers are settled for the whole table before writing starts, because write() looks
// them up while it descends.
std::vector<std::string> menuArguments(const std::vector<MenuRow>& table, int mode)
{
    MenuWriter writer{table, mode, std::vector<int>(table.size(), 0), {}};
    int next = 0;
    for (std::size_t row = 1; row < table.size(); ++row) {
        if (table[row].flags & AM_MenuTable::SUBMENU) {
            // Counts every sub-menu row, also those with a number of their own: if the first has 7
            // and the second has none, the second gets 2.
            ++next;
            writer.subMenuNumbers[row] = table[row].subMenuNumber > 0 ? table[row].subMenuNumber : next;
        }
    }
    // The list starts with this word itself, with no program name or helper path before it, unlike
    // the other builders.
    writer.out.emplace_back("menu");
    writer.write(0, 0);
    return writer.out;
}

// An unknown kind gives an empty word, not null, so it can be put into an argument list directly.
const char* kindWord(int kind)
{
    switch (kind) {
    case 1: return "info";
    case 2: return "Question";
    case 3: return "Warning";
    case 4: return "Error";
    default: return "";
    }
}

std::vector<std::string> textInputArguments()
{
    return {"dialog", "text-input"};
}

std::vector<std::string> savePresetArguments(const std::string& helperPath, const std::string& name,
                                             const std::string& author, const std::string& secondMeta,
                                             const std::string& thirdMeta, std::size_t nameBytes)
{
    std::vector<std::string> arguments{helperPath, "save-preset", name, author, secondMeta, thirdMeta};
    // The limit is an optional last argument; zero means that no limit is sent.
    if (nameBytes > 0)
        arguments.push_back(std::to_string(nameBytes));
    return arguments;
}

// Zero means no limit here, whereas cutUtf8 returns an empty text for it. With "abc" followed by
// the bytes C3 A9 and a limit of 4, the cut moves back to 3 and gives "abc".
std::string cutToBytes(const std::string& text, std::size_t bytes)
{
    if (bytes == 0 || text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    // Back to the first byte of the sequence the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}

// parseFileExistsAnswer compares against the button texts "Backup" and "Overwrite", so a changed
// label must be changed there too.
std::vector<std::string> fileExistsArguments(const std::string& helperPath)
{
    return {helperPath,
            "message",
            "File already exists",
            "There is already a preset file with the same name.\nYou can overwrite the existing file or create a "
            "backup file.",
            "Cancel",
            "Backup",
            "Overwrite"};
}

std::vector<std::string> messageBoxArguments(const std::string& title, const std::string& text,
                                             const std::vector<std::string>& buttons, int kind)
{
    // An empty kind still takes up its argument, so the text and the buttons keep their positions.
    std::vector<std::string> arguments{"dialog", "msgv2", title, kindWord(kind), text};
    arguments.insert(arguments.end(), buttons.begin(), buttons.end());
    return arguments;
}

std::vector<std::string> singleMessageArguments(const std::string& message)
{
    return {"dialog", "msgv2", message, "", "OK"};
}

std::vector<std::string> fileSelectArguments(const std::string& title, const std::string& folder,
                                             const std::string& pattern, const std::string& filterName)
{
    return {"dialog", "file-select", title, folder, pattern, filterName};
}

// An answer that does not start with a number gives 0, the root row, and not nullopt; the caller
// has to treat 0 as no choice.
std::optional<int> parseMenuAnswer(std::string_view answer)
{
    if (answer.empty())
        return std::nullopt;
    const std::string text(answer.substr(0, 255));
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Only the low 16 bits count, read as signed: 65541 gives 5, while 40000 turns negative and is
    // refused.
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFF));
    if (low < 0 || low > kMaxMenuIndex)
        return std::nullopt;
    return static_cast<int>(low);
}

std::optional<std::string> parseTextAnswer(std::string_view answer, int bufferSize)
{
    // Nothing at all is Cancel; a line end alone is an empty text.
    if (answer.empty())
        return std::nullopt;
    answer = answer.substr(0, 1023);
    // Removes a single line end, "\n" or "\r\n"; further ones stay in the text.
    if (answer.back() == '\n') {
        answer.remove_suffix(1);
        if (!answer.empty() && answer.back() == '\r')
            answer.remove_suffix(1);
    }
    // One byte of the buffer is kept back, so a size of 64 allows 63 bytes. A size of 1 or less
    // gives an empty text, which is still an answer and not a cancel.
    const std::size_t room = bufferSize > 1 ? static_cast<std::size_t>(bufferSize - 1) : 0;
    return cutUtf8(answer, room);
}

// Expects up to four fields, each ended by a zero byte, in the order name, author, secondMeta,
// thirdMeta. Fields that are absent come out empty, and anything after the fourth is ignored.
std::optional<SavePresetFields> parseSavePresetAnswer(std::string_view answer)
{
    answer = answer.substr(0, 4095);
    if (answer.empty())
        return std::nullopt;
    std::string_view fields[4];
    for (std::string_view& field : fields) {
        // Without a zero byte `end` is npos, so the field takes all that is left and the following
        // fields are empty.
        const std::size_t end = answer.find('\0');
        field = answer.substr(0, end);
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
    }
    SavePresetFields result;
    result.name = cutUtf8(fields[0], 63);
    // Cut to its buffer first, then trimmed, so the cut cannot leave a
    // trailing space.
    result.author = cutUtf8(fields[1], 127);
    // For an author of spaces only, the search returns npos and std::min turns it into the full
    // length, so everything is erased.
    result.author.erase(0, std::min(result.author.find_first_not_of(' '), result.author.size()));
    // On an empty text npos + 1 wraps to 0, which makes this erase harmless.
    result.author.erase(result.author.find_last_not_of(' ') + 1);
    result.secondMeta = cutUtf8(fields[2], 511);
    result.thirdMeta = cutUtf8(fields[3], 511);
    return result;
}

// The last field gets its zero byte too, so four empty fields make four bytes, which the parser
// can tell from the empty answer of a cancelled form.
std::string formatSavePresetAnswer(const SavePresetFields& fields)
{
    std::string out;
    for (const std::string* field : {&fields.name, &fields.author, &fields.secondMeta, &fields.thirdMeta}) {
        out.append(*field);
        out.push_back('\0');
    }
    return out;
}

// The leading-dot test also refuses "." and "..". An empty name passes, so a caller that needs a
// name must check for that itself.
bool presetNameAllowed(std::string_view name)
{
    if (!name.empty() && name.front() == '.')
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || isControl(static_cast<unsigned char>(c)); });
}

// The match is exact, including case and any line end; whatever is not one of the two words, an
// empty answer included, counts as cancel, so nothing is overwritten by mistake.
int parseFileExistsAnswer(std::string_view answer)
{
    answer = answer.substr(0, 255);
    if (answer == "Overwrite")
        return kFileExistsOverwrite;
    if (answer == "Backup")
        return kFileExistsBackup;
    return kFileExistsCancel;
}

// An answer that starts with a zero byte counts as empty and gives nullopt.
std::optional<std::string> parseFileSelectAnswer(std::string_view answer)
{
    answer = answer.substr(0, 4096);
    answer = answer.substr(0, answer.find('\0'));
    if (answer.empty())
        return std::nullopt;
    return std::string(answer);
}

// Takes the arguments after the word "menu", which would be read as a plain title here. On false,
// `error` holds one line and `items` may already contain the entries finished before the fault, so
// it should not be used.
bool parseMenuDescription(const std::vector<std::string>& arguments, std::vector<MenuItem>& items,
                          std::string& error)
{
    items.clear();
    std::size_t at = 0;
    // Reads the index that must follow a title; `at` has already moved past the title and advances
    // again only on success.
    auto takeIndex = [&](MenuItem& item) {
        if (at >= arguments.size()) {
            error = "entry \"" + item.title + "\" has no index";
            return false;
        }
        if (!parseIndex(arguments[at], item.index, item.unavailable)) {
            error = "\"" + arguments[at] + "\" is no menu index (0 to 8191)";
            return false;
        }
        ++at;
        return true;
    };
    // Sub-menus are built on a stack: a "+" opens one, its "-" moves it into
    // the menu that holds it.
    std::vector<MenuItem> stack;
    // Asked anew for each insertion, because every push or pop on the stack changes which vector
    // is the current one.
    auto current = [&]() -> std::vector<MenuItem>& { return stack.empty() ? items : stack.back().children; };
    while (at < arguments.size()) {
        const std::string& argument = arguments[at++];
        MenuItem item;
        if (argument == "/") {
            item.kind = MenuItem::Separator;
            current().push_back(std::move(item));
        } else if (argument == "-") {
            if (stack.empty()) {
                error = "\"-\" closes no sub-menu";
                return false;
            }
            // Must leave the stack before current() is called; otherwise the sub-menu would be
            // added to its own children.
            MenuItem finished = std::move(stack.back());
            stack.pop_back();
            current().push_back(std::move(finished));
        } else if (!argument.empty() && argument.front() == '+') {
            item.kind = MenuItem::SubMenu;
            item.title = argument.substr(1);
            if (stack.size() >= 256) {
                error = "sub-menus nested too deep";
                return false;
            }
            // Sub-menus take no index, so the next argument is already their first entry or their
            // "-".
            stack.push_back(std::move(item));
        } else if (!argument.empty() && (argument.front() == '*' || argument.front() == '#')) {
            item.kind = argument.front() == '*' ? MenuItem::Checked : MenuItem::Checkable;
            item.title = argument.substr(1);
            if (!takeIndex(item))
                return false;
            current().push_back(std::move(item));
        } else if (!argument.empty() && argument.front() == '@') {
            item.title = argument.substr(1);
            if (!takeIndex(item))
                return false;
            if (at >= arguments.size()) {
                error = "entry \"" + item.title + "\" has no icon path";
                return false;
            }
            item.iconPath = arguments[at++];
            current().push_back(std::move(item));
        } else {
            item.title = unescapePlainTitle(argument);
            if (!takeIndex(item))
                return false;
            current().push_back(std::move(item));
        }
    }
    // An open sub-menu is still only on the stack and not in `items`, so accepting the list here
    // would lose it with all its entries.
    if (!stack.empty()) {
        error = "sub-menu \"" + stack.back().title + "\" is not closed";
        return false;
    }
    return true;
}

} // namespace AM_DialogProtocol
