// The value list of a choice control's context menu: option list, key
// mask, flat names or names in sub-menus by module.

#include "AM_View/Controls/Knobs/AM_ChoiceMenu.h"

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace AM_ChoiceMenu {

namespace {

constexpr uint32_t kCheckable = AM_MenuTable::CHECKABLE;
constexpr uint32_t kChecked = AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED;
// Selectors of at most this maximum keep their own names.
constexpr float kModulationMenuMinimumMaximum = 10.0f;
constexpr int32_t kPitchClasses = 12;
// Numbers of a long list go into sub-menus of this many, "first to last".
constexpr size_t kRunLength = 12;
const char* const kPitchClassNames[kPitchClasses] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};

int32_t tagOf(const Choice& choice, int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>((value - choice.minimum) * 65536 + choice.code));
}

const char* nameAt(const Choice& choice, int64_t offset)
{
    if (!choice.names || offset < 0 || offset >= static_cast<int64_t>(choice.names->size())) {
        return nullptr;
    }
    const char* name = (*choice.names)[static_cast<size_t>(offset)];
    return name && std::strcmp(name, "#hidden") != 0 ? name : nullptr;
}

// Adds one value item; its item number when it is the checked one, else 0.
int32_t addValue(AM_ViewManBase& viewMan, const Choice& choice, int32_t parent, int64_t value, const char* title,
                 uint32_t extraFlags = 0)
{
    const bool on = !choice.trigger && value == choice.current;
    const int32_t item =
        viewMan.addMenuItem(parent, tagOf(choice, value), title, 0, (on ? kChecked : kCheckable) | extraFlags, nullptr);
    return on && item > 0 ? item : 0;
}

// Entries the owner adds after the values (the lock and MIDI-learn ones).
constexpr size_t kOwnerEntries = 5;

int32_t addOptionList(AM_ViewManBase& viewMan, const Choice& choice, const AM_OptionList& list)
{
    // The items in their groups (between separators), as the list orders them.
    struct Item {
        int64_t value;
        const char* title;
    };
    std::vector<std::vector<Item>> groups(1);
    size_t total = 0;
    for (const AM_OptionItem& item : list.items) {
        if (item.text == "#hidden") {
            continue;
        }
        if (item.text == "-") {
            if (!groups.back().empty()) {
                groups.emplace_back();
            }
            continue;
        }
        if (item.value == -1 && item.text.empty()) {
            break;
        }
        const int64_t value = item.text == "default" && choice.parameter
                                  ? static_cast<int64_t>(std::floor(choice.parameter->defaultValue + 0.5f))
                                  : int64_t{item.value};
        if (value < choice.minimum || value > choice.maximum) {
            continue;
        }
        groups.back().push_back({value, item.text.c_str()});
        ++total;
    }
    // Too many for one level of the editor's height: each group after the
    // first (of more than one item) becomes a sub-menu "first to last".
    const bool fold = total + kOwnerEntries > static_cast<size_t>(kLevelLimit);
    int32_t checked = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Item>& group = groups[g];
        if (group.empty()) {
            continue;
        }
        int32_t parent = 0;
        if (fold && g > 0 && group.size() > 1) {
            parent = viewMan.addSubMenu(0, (std::string(group.front().title) + " to " + group.back().title).c_str(), 0,
                                        true);
            if (parent == AM_MenuTable::REFUSED) {
                continue;
            }
        } else if (g > 0) {
            viewMan.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        }
        for (const Item& item : group) {
            if (const int32_t on = addValue(viewMan, choice, parent, item.value, item.title)) {
                checked = on;
            }
        }
    }
    return checked;
}

int32_t addKeyMask(AM_ViewManBase& viewMan, const Choice& choice)
{
    const int32_t checked = addValue(viewMan, choice, 0, 0, "all keys");
    viewMan.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    // 0 allows every pitch class; an item switches its own.
    const int32_t allowed = choice.current == 0 ? kKeyMaskMaximum : (choice.current & kKeyMaskMaximum);
    for (int32_t pitch = 0; pitch < kPitchClasses; ++pitch) {
        const int32_t bit = 1 << pitch;
        int32_t mask = allowed ^ bit;
        if (mask == kKeyMaskMaximum) {
            mask = 0;
        }
        const bool on = choice.current != 0 && (allowed & bit) != 0;
        // No key left would pass every key: the last one cannot be switched off.
        const uint32_t flags = (on ? kChecked : kCheckable) | (allowed == bit ? AM_MenuTable::UNAVAILABLE : 0u);
        viewMan.addMenuItem(0, tagOf(choice, mask), kPitchClassNames[pitch], 0, flags, nullptr);
    }
    return checked;
}

using Runs = std::vector<std::pair<std::string, std::vector<int64_t>>>;

// The root's runs of lone names and of words of two names, after its first
// entry, each gathered into sub-menus of up to kRunLength names, "first to
// last"; so a long list of sources fits the editor's height.
Runs foldLoneNames(const Choice& choice, Runs runs)
{
    Runs folded;
    std::vector<int64_t> lone;
    auto flush = [&] {
        for (size_t first = 0; first < lone.size(); first += kRunLength) {
            const size_t last = std::min(first + kRunLength, lone.size()) - 1;
            if (last == first) {
                folded.push_back({"", {lone[first]}});
                continue;
            }
            folded.push_back({std::string(nameAt(choice, lone[first])) + " to " + nameAt(choice, lone[last]),
                              std::vector<int64_t>(lone.begin() + std::ptrdiff_t(first),
                                                   lone.begin() + std::ptrdiff_t(last + 1))});
        }
        lone.clear();
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        // A word of one or two names joins the run, as a lone name does.
        if (i > 0 && runs[i].second.size() <= 2) {
            lone.insert(lone.end(), runs[i].second.begin(), runs[i].second.end());
            continue;
        }
        flush();
        folded.push_back(std::move(runs[i]));
    }
    flush();
    return folded;
}

int32_t addGroupedNames(AM_ViewManBase& viewMan, const Choice& choice, int64_t count)
{
    // The words in the order of their first name, with their values.
    std::vector<std::pair<std::string, std::vector<int64_t>>> groups;
    for (int64_t i = 0; i < count; ++i) {
        const char* name = nameAt(choice, i);
        if (!name) {
            continue;
        }
        // Numbers (no word) gather in one group, cut into runs below.
        const std::string word = moduleWordOf(name);
        auto found = groups.end();
        for (auto at = groups.begin(); at != groups.end(); ++at) {
            if (at->first == word) {
                found = at;
                break;
            }
        }
        if (found == groups.end()) {
            groups.push_back({word, {}});
            found = groups.end() - 1;
        }
        found->second.push_back(i);
    }
    // Names without a word (numbers) follow each other in runs of their own.
    Runs runs;
    for (auto& group : groups) {
        if (!group.first.empty() || group.second.size() <= 1) {
            runs.push_back(std::move(group));
            continue;
        }
        const std::vector<int64_t>& offsets = group.second;
        for (size_t first = 0; first < offsets.size(); first += kRunLength) {
            const size_t last = std::min(first + kRunLength, offsets.size()) - 1;
            std::string title = nameAt(choice, offsets[first]);
            if (last > first) {
                title += std::string(" to ") + nameAt(choice, offsets[last]);
            }
            runs.push_back({title, std::vector<int64_t>(offsets.begin() + std::ptrdiff_t(first),
                                                        offsets.begin() + std::ptrdiff_t(last + 1))});
        }
    }
    if (runs.size() + kOwnerEntries > static_cast<size_t>(kLevelLimit)) {
        runs = foldLoneNames(choice, std::move(runs));
    }
    int32_t checked = 0;
    for (const auto& [word, offsets] : runs) {
        int32_t parent = 0;
        if (offsets.size() > 1 && !word.empty()) {
            parent = viewMan.addSubMenu(0, word.c_str(), 0, true);
            if (parent == AM_MenuTable::REFUSED) {
                continue;
            }
        }
        for (const int64_t offset : offsets) {
            if (const int32_t on = addValue(viewMan, choice, parent, choice.minimum + offset, nameAt(choice, offset))) {
                checked = on;
            }
        }
    }
    return checked;
}

} // namespace

std::string moduleWordOf(const std::string& name)
{
    size_t end = 0;
    while (end < name.size() && !(name[end] >= '0' && name[end] <= '9') && name[end] != ' ' && name[end] != '_') {
        ++end;
    }
    if (end > 0 && (name[0] == '-' || name[0] == '+')) {
        return {};
    }
    return name.substr(0, end);
}

bool isKeyMask(const Choice& choice)
{
    if (choice.minimum != 0 || choice.maximum != kKeyMaskMaximum) {
        return false;
    }
    const char* first = nameAt(choice, 0);
    const char* last = nameAt(choice, kKeyMaskMaximum);
    return (!first || std::strcmp(first, "0") == 0) && (!last || std::strcmp(last, "4095") == 0);
}

int32_t addValueItems(AM_ViewManBase& viewMan, const Choice& choice)
{
    const ParamDef* p = choice.parameter;
    if (!p || choice.maximum < choice.minimum) {
        return 0;
    }
    if ((p->flags & AM_ParamFlagSourceSelector) && p->maximum > kModulationMenuMinimumMaximum) {
        if (const AM_OptionList* list = OptionListRegistry::findOptionList("ModulationMenu", choice.productName)) {
            return addOptionList(viewMan, choice, *list);
        }
    }
    if (isKeyMask(choice)) {
        return addKeyMask(viewMan, choice);
    }
    const int64_t count = std::min<int64_t>(int64_t{choice.maximum} - choice.minimum + 1,
                                            choice.names ? static_cast<int64_t>(choice.names->size()) : 0);
    if (count <= kFlatLimit) {
        int32_t checked = 0;
        for (int64_t i = 0; i < count; ++i) {
            if (const char* name = nameAt(choice, i)) {
                if (const int32_t on = addValue(viewMan, choice, 0, choice.minimum + i, name)) {
                    checked = on;
                }
            }
        }
        return checked;
    }
    return addGroupedNames(viewMan, choice, count);
}

} // namespace AM_ChoiceMenu
