// ModulePresetList: the folder tree it owns, the notifications it sends to
// every folder, and the update of the folders the browser shows.

#include "presets/ModulePresetList.h"

namespace {

void visitSubtree(PresetFolder& folder, const std::function<void(PresetFolder&)>& call)
{
    call(folder);
    for (PresetFolder* child : folder.getChildren())
        visitSubtree(*child, call);
}

} // namespace

void ModulePresetList::notifyFolders(const std::function<void(PresetFolder&)>& call)
{
    visitSubtree(*rootFolder, call);
}

void ModulePresetList::updateShownFolders()
{
    notifyFolders([](PresetFolder& folder) {
        if (folder.shownInView && folder.updatePending)
            folder.update();
    });
}
