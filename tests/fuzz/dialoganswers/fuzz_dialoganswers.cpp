// Arbitrary bytes as every answer of the helper program (menu index, text
// for a buffer of any size, save-preset fields, the file-exists button, a
// file path) and, split at zero bytes, as a menu command line the helper
// parses. Whatever the bytes: a menu index is 0..8191, a text fits its
// buffer, the save-preset fields keep their
// limits, and a parsed menu written back as a table parses to the same
// indices.

#include "graphics/linux/AM_DialogProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace AM_DialogProtocol;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Indices of a parsed menu in order, with the depth at which each stands.
void collect(const std::vector<MenuItem>& items, std::vector<int>& indices)
{
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::SubMenu)
            collect(item.children, indices);
        else if (item.kind != MenuItem::Separator)
            indices.push_back(item.index);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<int> index = parseMenuAnswer(bytes))
        check(*index >= 0 && *index <= kMaxMenuIndex);
    const int bufferSize = size > 0 ? data[0] : 0;
    if (const std::optional<std::string> text = parseTextAnswer(bytes, bufferSize)) {
        check(text->size() < static_cast<std::size_t>(bufferSize > 1 ? bufferSize : 1));
    }
    if (const std::optional<SavePresetFields> fields = parseSavePresetAnswer(bytes)) {
        check(fields->name.size() <= 63 && fields->author.size() <= 127);
        check(fields->secondMeta.size() <= 511 && fields->thirdMeta.size() <= 511);
        check(fields->author.empty() || (fields->author.front() != ' ' && fields->author.back() != ' '));
        presetNameAllowed(fields->name);
    }
    const int choice = parseFileExistsAnswer(bytes);
    check(choice >= 0 && choice <= 2);
    if (const std::optional<std::string> path = parseFileSelectAnswer(bytes))
        check(path->size() <= 4096 && path->find('\0') == std::string::npos);

    std::vector<std::string> arguments;
    std::size_t begin = 0;
    while (begin <= bytes.size() && arguments.size() < 4096) {
        const std::size_t end = bytes.find('\0', begin);
        arguments.emplace_back(bytes.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    std::vector<MenuItem> items;
    std::string error;
    if (parseMenuDescription(arguments, items, error)) {
        // Written back as a flat table of one menu (plain titles only), the
        // helper reads the same titles again.
        std::vector<MenuRow> table{{"MainMenu", 0, ""}};
        std::vector<std::string> titles;
        std::vector<int> indices;
        collect(items, indices);
        for (const MenuItem& item : items) {
            if (item.kind == MenuItem::Plain && item.iconPath.empty()) {
                table.push_back({item.title, 0, ""});
                titles.push_back(cleanTitle(item.title));
            }
        }
        std::vector<std::string> written = menuArguments(table, 0);
        written.erase(written.begin());
        std::vector<MenuItem> again;
        check(parseMenuDescription(written, again, error));
        check(again.size() == titles.size());
        for (std::size_t i = 0; i < again.size(); ++i)
            check(again[i].title == titles[i] && again[i].index == static_cast<int>(i + 1));
        for (int index : indices)
            check(index >= 0 && index <= kMaxMenuIndex);
    } else {
        check(!error.empty());
    }
    return 0;
}
