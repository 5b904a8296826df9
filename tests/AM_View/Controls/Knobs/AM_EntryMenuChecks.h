#pragma once
// The check the controls with an entry menu share: a context click opens
// the menu with the current entry checked, and the mode word handed to the
// window never asks for the alternates (bit 0x4). The checked entry's index
// once went out as that mode word, so with the current entry at index 4 to 7
// the window listed the alternates in place of the entries.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AM_View/support/AM_FakeViewMan.h"

#include <gtest/gtest.h>

#include <initializer_list>

/// Chooses each entry in turn through the control's context menu at press,
/// then opens the menu again and checks the mode word and the checked entry.
inline void expectEntryMenuMarksTheCurrentEntry(AM_FakeViewMan& viewMan, AM_ViewControl& control,
                                                const float press[2], std::initializer_list<const char*> entries)
{
    for (const char* current : entries) {
        SCOPED_TRACE(current);
        control.handlePress(press, 2);
        control.handleRelease(press);
        ASSERT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry(current)));
        control.handlePress(press, 2);
        control.handleRelease(press);
        ASSERT_FALSE(viewMan.menuRuns.empty());
        EXPECT_EQ(viewMan.menuRuns.back().first & AM_MenuTable::SHOW_ALTERNATES, 0);
        const int32_t item = viewMan.findMenuEntry(current);
        ASSERT_NE(item, -1);
        EXPECT_NE(viewMan.menuTable()[static_cast<size_t>(item - 1)].flags & AM_MenuTable::CHECKED, 0u);
        viewMan.closeMenu();
    }
}
