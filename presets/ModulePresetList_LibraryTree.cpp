// ModulePresetList: the branches of the library below the root, after the
// file folders: favourite marks, authors and banks, tags, duplicate names.

#include "presets/ModulePresetList.h"

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/PresetFavouriteFolder.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetMetaDataFolder.h"
#include "presets/PresetTagFolder.h"
#include "presets/PresetVirtualFolder.h"

#include <set>

namespace {

constexpr char kTagsFolderName[] = "Tags";

// Whether a child of the root is one of the library branches built here.
bool isLibraryBranch(PresetFolder& folder)
{
    if (dynamic_cast<PresetFavouriteParentFolder*>(&folder) || dynamic_cast<PresetFavouriteFolder*>(&folder) ||
        dynamic_cast<PresetMetaDataParentFolder*>(&folder) || dynamic_cast<PresetDoubleNameFolder*>(&folder))
        return true;
    return dynamic_cast<PresetVirtualFolder*>(&folder) != nullptr && folder.getName() == kTagsFolderName;
}

std::unique_ptr<PresetVirtualFolder> makeGroupFolder(const std::string& name)
{
    auto folder = std::make_unique<PresetVirtualFolder>(name);
    folder->iconName = PresetFolderTexts::tagsFolderIcon;
    return folder;
}

// The folders of one top-level tag group: its own tags, then per sub-group
// the tag folder of the sub-group's own tag holding the other tags (or a
// grouping folder when the sub-group has no tag of its own).
std::unique_ptr<PresetFolder> makeTagGroupFolder(const AM_Tags::Description& tags, const AM_Tags::TagGroup& group)
{
    std::unique_ptr<PresetVirtualFolder> folder =
        makeGroupFolder(group.displayName.empty() ? group.name : group.displayName);
    for (const AM_Tags::Tag& tag : group.tags)
        folder->appendChild(std::make_unique<PresetTagFolder>(tag, false));
    for (const AM_Tags::TagGroup* sub : tags.subGroupsOfGroup(group)) {
        const bool ownTag = tags.displaysGroups && !sub->tags.empty() && sub->tags.front().name == sub->name;
        std::unique_ptr<PresetFolder> subFolder;
        if (ownTag)
            subFolder = std::make_unique<PresetTagFolder>(sub->tags.front(), false);
        else
            subFolder = makeGroupFolder(sub->name);
        for (std::size_t i = ownTag ? 1 : 0; i < sub->tags.size(); ++i)
            subFolder->appendChild(std::make_unique<PresetTagFolder>(sub->tags[i], false));
        folder->appendChild(std::move(subFolder));
    }
    return folder;
}

} // namespace

void ModulePresetList::buildLibraryFolders()
{
    // The old branches go; the expanded ones are remembered by tree path.
    std::set<std::string> expanded;
    std::size_t position = rootFolder->children.size();
    for (std::size_t i = 0; i < rootFolder->children.size();) {
        PresetFolder* child = rootFolder->children[i].get();
        if (!isLibraryBranch(*child)) {
            ++i;
            continue;
        }
        forEachFolder(child, [&expanded](PresetFolder* folder) {
            if (folder->expanded)
                expanded.insert(folder->getPath());
        });
        position = std::min(position, i);
        rootFolder->removeChild(child);
    }
    if (!database)
        return;
    if (position == rootFolder->children.size()) {
        // After the file folders ("Local"), before whatever follows them.
        position = 0;
        while (position < rootFolder->children.size() &&
               dynamic_cast<PresetFileFolder*>(rootFolder->children[position].get()) != nullptr)
            ++position;
    }

    const AM_Tags::Description& tags = implOf(*database).tags;
    std::vector<std::unique_ptr<PresetFolder>> branches;
    if (const AM_Tags::TagGroup* marks = tags.findGroupByStoredName("Favourites")) {
        auto favourites = std::make_unique<PresetFavouriteParentFolder>();
        for (std::size_t mark = 1; mark < marks->tags.size(); ++mark)
            favourites->appendChild(std::make_unique<PresetFavouriteFolder>(static_cast<std::int32_t>(mark)));
        branches.push_back(std::move(favourites));
        if (!marks->tags.empty())
            branches.push_back(std::make_unique<PresetFavouriteFolder>(0));
    }
    branches.push_back(std::make_unique<PresetAuthorParentFolder>());
    branches.push_back(std::make_unique<PresetBankParentFolder>());
    if (tags.groups.size() >= 2) {
        std::unique_ptr<PresetVirtualFolder> tagsFolder = makeGroupFolder(kTagsFolderName);
        tagsFolder->draggable = false;
        for (const AM_Tags::TagGroup& group : tags.groups) {
            if (group.parent || group.name == "Favourites")
                continue;
            tagsFolder->appendChild(makeTagGroupFolder(tags, group));
        }
        tagsFolder->appendChild(std::make_unique<PresetUntaggedFolder>());
        branches.push_back(std::move(tagsFolder));
    }
    branches.push_back(std::make_unique<PresetDoubleNameFolder>());

    for (std::unique_ptr<PresetFolder>& branch : branches) {
        PresetFolder* folder = branch.get();
        rootFolder->children.insert(rootFolder->children.begin() + static_cast<std::ptrdiff_t>(position++),
                                    std::move(branch));
        folder->setParent(rootFolder.get()); // refreshes the subtree; the author and bank parents read their values
        forEachFolder(folder, [&expanded](PresetFolder* node) {
            if (expanded.count(node->getPath()) != 0)
                node->setExpanded(true);
        });
    }
}
