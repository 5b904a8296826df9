// The view manager: the dialogs only a window system can show. Without a
// window nobody can be asked, so the answers here are the safe ones: no
// form, an existing file kept, no button chosen. AM_Cairo_ViewMan shows them
// through the helper program.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_View_Interface.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>

void AM_ViewMan::requestSavePreset(const char* listName, const char*, int32_t value)
{
    if (viewInterface) {
        viewInterface->setCurrentModule(listName, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    }
}

void AM_ViewMan::requestSavePresetForm(const char* listName, const std::string& proposedPath, int64_t nameLimit)
{
    lastSavePresetForm = SavePresetFormRequest{listName ? listName : "", proposedPath, nameLimit};
    const std::string name = boost::filesystem::path(proposedPath).stem().string();
    requestSavePreset(listName, name.c_str(), 0);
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
