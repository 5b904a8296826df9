// The menu model's tests (tests/AM_View/Controls/AM_MenuTest.cpp) run again,
// unchanged, on the editor's real menu table: what the model relies on of
// the fake table's recording must hold of the real one.

#include "AM_View/support/AM_HeadlessViewMan.h"

#define AM_MENU_TEST_VIEW_MAN AM_HeadlessMenuTable
#include "AM_View/Controls/AM_MenuTest.cpp"
