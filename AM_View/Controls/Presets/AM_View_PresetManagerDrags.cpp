// AM_View_PresetManager: drops onto the folder tree (the folder under the
// pointer answers and takes them; the view scrolls by itself while the
// pointer rests at an edge) and the folder drag-source side (dormant: the
// editor starts no drag on this platform). Nothing here throws into the view
// manager; refusals answer "Not Allowed" or 0 and log one line.

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Graphic.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <exception>

namespace fs = boost::filesystem;

namespace {

constexpr char kNewNameText[] = "new";
// Doubles as a width: getDragColours starts the text this far from the left, which leaves a square
// for the icon, and makes the row this much narrower than the view.
constexpr float kDragRowHeight = 16.0f;
constexpr float kDragIconInset = 2.5f;
constexpr float kDragIconSize = 14.0f;
constexpr float kDragTextHeight = 15.0f;
// A value of the mode argument of getDragColours: the text stays, but the icon is left out even
// when the list shows folder icons.
constexpr int32_t kDragWithoutIcon = 2;

// The directory a drop onto `folder` writes into; empty for folders of the
// library that hold no directory of their own.
fs::path directoryOf(PresetFolder* folder)
{
    auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder);
    return fileFolder ? fileFolder->getDirectory() : fs::path();
}

} // namespace

void AM_View_PresetManager::dragEntered(AM_DragDrop::DragRecord& drag)
{
    (void)drag;
}

// The checks go from general to particular: busy preset system, source type, edge scrolling, then
// the folder under the pointer. Only that last step can answer anything but a refusal or set
// dropTarget to a folder.
AM_DragDrop::Feedback AM_View_PresetManager::dragOver(AM_DragDrop::DragRecord& drag)
{
    try {
        if (!viewMan || viewMan->isPresetSystemBusy()) {
            return AM_PresetViewDrags::notAllowed();
        }
        // A drag that names no source type passes. One that does must match this list's module
        // type, so without a list it is refused.
        if (const std::optional<std::string> source = AM_PresetViewDrags::sourceTypeOf(drag)) {
            if (!presetList || *source != presetList->shortModuleType) {
                return AM_PresetViewDrags::notAllowed();
            }
        }
        const float y = drag.position[1];
        // The tree may have changed since the last drawing, so the rows are counted afresh before
        // the edge tests use the number. The cap keeps the count within int32_t.
        rowCount = static_cast<int32_t>(std::min<size_t>(rows().size(), 1u << 30));
        recomputeVisibleRows();
        const int32_t before = autoScroll;
        // With bounds[1] = 100 and a height of 160, the zones are y below 105.28 and y above
        // 254.72. At the bottom, first row 0 with 10 visible of 25 rows scrolls on; with first row
        // 15 it does not, and the pointer then addresses the folder there as usual.
        if (y < bounds[1] + AUTO_SCROLL_ZONE && firstVisible > 0) {
            autoScroll = 1;
        } else if (y > bounds[1] + bounds[3] - AUTO_SCROLL_ZONE && firstVisible + visibleRows < rowCount) {
            autoScroll = 2;
        } else {
            autoScroll = 0;
        }
        if (autoScroll != 0) {
            // Only the change from 0 starts the clock. Restarting it at each move inside the zone
            // would put off the step for as long as the pointer moved.
            if (before == 0) {
                // The first step follows one interval after the pointer came to rest.
                lastStepTime = wallNanos ? wallNanos() : 0;
            }
            return AM_PresetViewDrags::notAllowed();
        }
        PresetFolder* folder = folderAt(drag.position);
        if (folder != dropTarget) {
            invalidate();
        }
        AM_DragDrop::Feedback answer = AM_PresetViewDrags::notAllowed();
        if (folder) {
            if (AM_PresetViewDrags::pathsAcceptable(drag, directoryOf(folder), name)) {
                answer = AM_PresetViewDrags::answerOf(*folder, AM_PresetViewDrags::contextOf(drag));
            }
            // Action 0 is a refusal. Clearing the folder here keeps dropTarget from naming one
            // that would not take the drop.
            if (answer.action == 0) {
                folder = nullptr;
            }
        }
        dropTarget = folder;
        return answer;
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: drag over refused: %s", name, exception.what());
        dropTarget = nullptr;
        return AM_PresetViewDrags::notAllowed();
    }
}

void AM_View_PresetManager::dragLeft(AM_DragDrop::DragRecord& drag)
{
    (void)drag;
    dropTarget = nullptr;
    autoScroll = 0;
    mouseDragging = false;
    invalidate();
}

int32_t AM_View_PresetManager::drop(AM_DragDrop::DragRecord& drag)
{
    // Reset before the first possible return, so refused and failed drops also end the scrolling
    // and forget the target.
    dropTarget = nullptr;
    autoScroll = 0;
    try {
        if (!viewMan || viewMan->isPresetSystemBusy()) {
            return 0;
        }
        if (const std::optional<std::string> source = AM_PresetViewDrags::sourceTypeOf(drag)) {
            if (!presetList || *source != presetList->shortModuleType) {
                return 0;
            }
        }
        PresetFolder* folder = folderAt(drag.position);
        if (!folder || !AM_PresetViewDrags::pathsAcceptable(drag, directoryOf(folder), name)) {
            return 0;
        }
        // Both are copied before the drop because the folder may be gone afterwards; the prompt
        // finds its target by tree path, not by pointer.
        const std::optional<std::string> nameAction = folder->getCreateEntryLabel();
        const std::string folderPath = folder->getPath();
        // The folder's drop may rebuild the tree: nothing of `folder` is used after it.
        // The folder's answer chooses the operation its drop carries out.
        const AM_Clipboard::DropContext context = AM_PresetViewDrags::contextOf(drag);
        // The && matters: a folder that answers action 0 is not asked to drop at all, and no name
        // prompt opens.
        const bool taken = AM_PresetViewDrags::answerOf(*folder, context).action != 0 && folder->drop(context);
        if (taken && nameAction) {
            openPrompt(NAME_AFTER_DROP_REQUEST, folderPath, kNewNameText, *nameAction);
        }
        invalidate();
        mouseDragging = false;
        return taken ? 1 : 0;
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: drop refused: %s", name, exception.what());
        invalidate();
        return 0;
    }
}

void AM_View_PresetManager::createDragItems(std::vector<AM_Clipboard::Item>& items)
{
    if (!dragSource) {
        return;
    }
    try {
        dragSource->createClipboardItem(items, this, dragMode);
        if (items.empty()) {
            return;
        }
        const std::vector<Row> shown = rows();
        int32_t level = 0;
        // Starts one past the last row, with level 0, and keeps these values when the dragged
        // folder is not among the rows, for example under a closed parent.
        auto index = static_cast<int32_t>(std::min<size_t>(shown.size(), 1u << 30));
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].folder == dragSource) {
                level = shown[i].level;
                index = static_cast<int32_t>(i);
                break;
            }
        }
        // Level 2 with an indent of 16 and a text distance of 12 gives 44 pixels from the view's
        // left edge.
        const float x = static_cast<float>(level) * rowIndent + textDistance + bounds[0];
        // Row 7 with first visible row 3 gives 4 * 16 + 8 = 72 below the top, the middle of the
        // row. Rows scrolled out above count as 0, those below as visibleRows. The inner max is
        // needed because std::clamp is undefined when its upper limit lies below the lower one.
        const float y = static_cast<float>(std::clamp(index - firstVisible, 0, std::max(visibleRows, 0))) *
                            ROW_HEIGHT +
                        bounds[1] + ROW_HEIGHT / 2.0f;
        items.back().setUserData(AM_Clipboard::kPathItemPositionsKey, AM_Clipboard::PathItemPositions{{x, y}});
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: no drag items: %s", name, exception.what());
    }
}

int32_t AM_View_PresetManager::getOfferedDragActions()
{
    return dragSource ? dragSource->getClipboardOperations(dragMode) : NO_SOURCE_DRAG_ACTIONS;
}

void AM_View_PresetManager::dragCompleted(const std::vector<std::string>& paths, int32_t result)
{
    // Only result 0 reports the paths to the list as removed; other results leave the list and
    // dragSource alone.
    if (result == 0 && presetList) {
        dragSource = nullptr; // its folder may leave the tree now
        presetList->handlePathsRemoved(paths, 1);
        invalidate();
    }
}

std::string AM_View_PresetManager::getDragSourceType()
{
    return presetList ? presetList->shortModuleType : std::string();
}

AM_PresetViewDrags::DragItemAppearance AM_View_PresetManager::getDragColours(const std::string& path, int32_t mode)
{
    AM_PresetViewDrags::DragItemAppearance look;
    PresetFolder* folder = nullptr;
    // An empty path stands for the dragged folder itself; any other is looked up by directory from
    // the list's root.
    if (path.empty() && dragSource) {
        folder = dragSource;
    } else if (presetList && !path.empty()) {
        folder = presetList->rootFolder->findByDirectory(fs::path(path));
    }
    // The geometry is filled in before the folder is tested, so a caller gets usable sizes even
    // without one. A view 400 wide gives a row of 384.
    look.rowWidth = bounds[2] - kDragRowHeight;
    look.rowHeight = kDragRowHeight;
    look.iconRect[1] = kDragIconInset;
    look.iconRect[2] = kDragIconSize;
    look.iconRect[3] = kDragIconSize;
    look.textRect[0] = kDragRowHeight;
    look.textRect[1] = getLabelTextVOffset();
    look.textRect[3] = kDragTextHeight;
    look.textSize = getLabelTextSize();
    look.textVOffset = getLabelTextVOffset();
    if (!folder) {
        return look; // no folder of that directory: no icon, no text
    }
    try {
        // Set before the icon is looked up, so a failure there still returns the text.
        look.text = folder->getDisplayName();
        const bool icons = presetList && presetList->settings.showFolderIcons.value;
        if (icons && mode != kDragWithoutIcon && viewMan && folder->getIconName()) {
            look.icon = viewMan->findGraphic(folder->getIconName());
        }
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: drag appearance: %s", name, exception.what());
    }
    return look;
}

std::vector<std::string> AM_View_PresetManager::getPromisedPaths(AM_Clipboard::Item& item, const std::string& target)
{
    // Emptied first, so an early return leaves no paths of an earlier delivery behind.
    promisedPaths.clear();
    if (!dragSource) {
        return {};
    }
    boost::system::error_code error;
    // symlink_status does not follow links, so a target that is itself a symbolic link is refused
    // even if it leads to a directory. The error_code form reports failure without throwing, which
    // matters outside the try block.
    if (!fs::is_directory(fs::symlink_status(target, error)) || error) {
        logMessage("PresetManager %s: nothing delivered: '%s' is no existing folder", name, target.c_str());
        return {};
    }
    try {
        promisedPaths = dragSource->getPromisedPaths(item, target);
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: nothing delivered: %s", name, exception.what());
        promisedPaths.clear();
    }
    return promisedPaths;
}
