// The view manager: its side of the undo history (AM_View/AM_UndoHistory.h)
// and the skin editor's script lookups. Steps that link to a control that
// goes are dropped when the control announces itself (message 38), so no
// undo or redo ever reaches a freed control; a new root view (a theme
// rebuild) clears the history as a whole (createRootView).

#include "AM_View/ViewMan/AM_ViewMan.h"

#include <boost/filesystem/path.hpp>

void AM_ViewMan::forgetControl(AM_Object* control)
{
    // The control is inside its destructor: compared as an object only.
    if (dragTarget && static_cast<AM_Object*>(dragTarget) == control) {
        dragTarget = nullptr;
    }
    undoHistory.forgetObject(control);
}

const AM_ThemeRecord* AM_ViewMan::findThemeOfEditedScript()
{
    namespace fs = boost::filesystem;
    const fs::path edited(editedScriptPath);
    for (const AM_ThemeRecord& theme : themes) {
        const fs::path file(theme.file);
        // A user theme is its own file; a built-in skin is the folder it lies in.
        if (theme.kind >= 1 ? file == edited : file.parent_path() == edited.parent_path()) {
            return &theme;
        }
    }
    return nullptr;
}
