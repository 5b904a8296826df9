// The view manager: the dialogs only a window system can show. Without a
// window nobody can be asked, so the answers here are the safe ones: no
// form, an existing file kept, no button chosen. AM_Cairo_ViewMan shows them
// through the helper program.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_View_Interface.h"

#include <cstdint>

void AM_ViewMan::requestSavePreset(const char* listName, const char*, int32_t value)
{
    if (viewInterface) {
        viewInterface->setCurrentModule(listName, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    }
}

int32_t AM_ViewMan::fileExistsChoice()
{
    return 0;
}

std::string AM_ViewMan::showMessageBox(const std::string&, const std::string&, const std::vector<std::string>&,
                                       int32_t)
{
    return std::string();
}
