#pragma once
// The audio side's door to the process-wide option lists of the control
// framework (findOptionList by list name and product name). The engine
// libraries link nothing of the editor, so the control framework installs a
// finder when it registers its lists; until then no list is found.

#include <cstdint>

/// The ids of an option list's entries in order; negative ids are separators.
struct AM_OptionIds
{
    const std::int32_t* ids = nullptr;
    std::int32_t count = 0;
};

/// The list registered under `listName` for `productName`, else the one with
/// an empty product name, else none (count 0).
using AM_OptionListFinder = AM_OptionIds (*)(const char* listName, const char* productName);

/// [main, at load] Installs the finder (null removes it).
void AM_setOptionListFinder(AM_OptionListFinder finder);
/// [main, not audio] Asks the installed finder; none without one.
AM_OptionIds AM_findOptionList(const char* listName, const char* productName);
