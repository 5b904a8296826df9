#pragma once
// What a test reads of a view manager's menu table, for the fake view
// manager and the headless one alike.

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace AM_MenuTableProbe {

/// The index (from 1) of the first entry with that title, or -1.
inline int32_t find(const std::vector<AM_MenuEntry>& entries, const char* title)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].title && title && std::strcmp(entries[i].title, title) == 0) {
            return static_cast<int32_t>(i) + 1;
        }
    }
    return -1;
}

/// The titles the window lists for runMenu's value.
inline std::vector<std::string> shownTitles(const std::vector<AM_MenuEntry>& entries, int32_t value)
{
    std::vector<std::string> titles;
    for (const AM_MenuEntry& entry : entries) {
        if (AM_MenuTable::isShown(entry.flags, value)) {
            titles.emplace_back(entry.title ? entry.title : "");
        }
    }
    return titles;
}

/// The titles of the entries directly under a submenu (0: the top level).
inline std::vector<std::string> titlesUnder(const std::vector<AM_MenuEntry>& entries, int32_t submenu)
{
    std::vector<std::string> titles;
    for (const AM_MenuEntry& entry : entries) {
        if ((entry.flags & AM_MenuTable::PARENT_MASK) == static_cast<uint32_t>(submenu)) {
            titles.emplace_back(entry.title ? entry.title : "");
        }
    }
    return titles;
}

/// The index (from 1) of the entry of that title directly under a submenu
/// (0: the top level), or -1; a submenu's own number is its entry's tag.
inline int32_t findUnder(const std::vector<AM_MenuEntry>& entries, int32_t submenu, const char* title)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if ((entries[i].flags & AM_MenuTable::PARENT_MASK) == static_cast<uint32_t>(submenu) && entries[i].title &&
            title && std::strcmp(entries[i].title, title) == 0) {
            return static_cast<int32_t>(i) + 1;
        }
    }
    return -1;
}

} // namespace AM_MenuTableProbe
