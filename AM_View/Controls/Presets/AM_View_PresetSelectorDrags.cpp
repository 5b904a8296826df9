// AM_View_PresetSelector: drops onto the preset list and the drag-source
// side (dormant: the editor starts no drag on this platform). Nothing here
// throws into the view manager; refusals answer "Not Allowed" or 0 and log
// one line.

#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "archive/AM_FileArchiveTypes.h"
#include "archive/AM_FileArchiveWriter.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"
#include "presets/PresetListItem.h"
#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

namespace fs = boost::filesystem;

namespace {

// A clipboard item is matched on two numbers: its type must be kFileItems, and its kind then says
// what sort of file it carries. Both the drop checks and the items built for a drag use these
// values, so a change here affects both directions.
constexpr int32_t kFileItems = 1;
constexpr int32_t kZipItem = 2;
constexpr int32_t kOtherPresetFiles = 4;
constexpr char kArchiveStem[] = "Presets";
constexpr char kArchiveExtension[] = ".zip";
constexpr int32_t kDragBothKeys = AM_InputModifier::SHIFT | AM_InputModifier::CONTROL;

} // namespace

// --- drop target ---------------------------------------------------------------------

void AM_View_PresetSelector::dragEntered(AM_DragDrop::DragRecord& drag)
{
    (void)drag;
}

// Each test can only refuse; the feedback for an accepted drag comes from the target folder
// through answerOf. The method changes nothing in the list, which lets drop call it again as its
// own gate.
AM_DragDrop::Feedback AM_View_PresetSelector::dragOver(AM_DragDrop::DragRecord& drag)
{
    try {
        if (!viewMan || viewMan->isPresetSystemBusy() || !presetList) {
            return AM_PresetViewDrags::notAllowed();
        }
        const std::optional<int32_t> kind = AM_PresetViewDrags::itemKindOfList(presetList->listKind, name);
        if (!kind) {
            return AM_PresetViewDrags::notAllowed();
        }
        const std::optional<std::string> source = AM_PresetViewDrags::sourceTypeOf(drag);
        // The module type is compared only when the drag names one. A drag without a source type
        // passes here and is judged by its items and paths alone.
        if (source && *source != presetList->shortModuleType) {
            return AM_PresetViewDrags::notAllowed();
        }
        // One matching item is enough, whatever else the drag carries. A list of all formats also
        // takes kind 4, while other lists insist on exactly the kind that belongs to their
        // listKind.
        const bool carriesPresets = std::any_of(drag.items.begin(), drag.items.end(), [&](const auto& item) {
            return item.type == kFileItems &&
                   (item.kind == *kind || (presetList->listKind == kPresetListAllFormats && item.kind == kOtherPresetFiles));
        });
        // A list backed by a database must be ready before it takes files. A list without a
        // database has no such state and skips the test.
        if (!carriesPresets || (presetList->database && !presetList->isReady())) {
            return AM_PresetViewDrags::notAllowed();
        }
        // realFolder gives null for a selected folder that is no PresetFileFolder or whose
        // directory does not exist, so presets can only be dropped where files can really be put.
        PresetFileFolder* folder = realFolder();
        if (!folder || !AM_PresetViewDrags::pathsAcceptable(drag, folder->getDirectory(), name)) {
            return AM_PresetViewDrags::notAllowed();
        }
        return AM_PresetViewDrags::answerOf(*folder, AM_PresetViewDrags::contextOf(drag));
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: drag over refused: %s", name, exception.what());
        return AM_PresetViewDrags::notAllowed();
    }
}

void AM_View_PresetSelector::dragLeft(AM_DragDrop::DragRecord& drag)
{
    (void)drag;
    invalidate();
}

// Returns 1 once the folder has carried out the drop and 0 for every refusal. What follows a
// successful folder drop only concerns the display and does not change that answer.
int32_t AM_View_PresetSelector::drop(AM_DragDrop::DragRecord& drag)
{
    try {
        if (!viewMan || viewMan->isPresetSystemBusy() || !presetList) {
            return 0;
        }
        // The same checks as a hover: a drop never skips them.
        if (dragOver(drag).action == 0) {
            return 0;
        }
        PresetFileFolder* folder = realFolder();
        if (!folder) {
            return 0;
        }
        // The kind can be dereferenced below without another test: dragOver has just refused any
        // list for which itemKindOfList finds no kind, and the folder's drop, which could change
        // the list, has not run yet.
        const std::optional<int32_t> kind = AM_PresetViewDrags::itemKindOfList(presetList->listKind, name);
        // The paths before the drop: the folder's drop may rebuild the tree and the listing.
        std::vector<std::string> paths;
        const AM_Clipboard::Item* chosen = nullptr;
        // The first item of the list's own kind wins, even when an item of kind 4 stands before
        // it. The second loop looks for kind 4 only if this one found nothing and the list shows
        // all formats.
        for (const AM_Clipboard::Item& item : drag.items) {
            if (item.type == kFileItems && item.kind == *kind) {
                chosen = &item;
                break;
            }
        }
        if (!chosen && presetList->listKind == kPresetListAllFormats) {
            for (const AM_Clipboard::Item& item : drag.items) {
                if (item.type == kFileItems && item.kind == kOtherPresetFiles) {
                    chosen = &item;
                    break;
                }
            }
        }
        if (chosen) {
            // Only a payload that holds the path list is read. An item with another payload, such
            // as a promiser, leaves paths empty, and the drop then ends with a plain redraw.
            if (const auto* list = std::get_if<0>(&chosen->payload)) {
                paths = *list;
            }
        }
        // The folder's answer chooses the operation its drop carries out.
        const AM_Clipboard::DropContext context = AM_PresetViewDrags::contextOf(drag);
        // The order matters: answerOf is asked first, and the folder's drop runs only if that
        // answer is not 0. Either refusal redraws the list and reports 0.
        if (AM_PresetViewDrags::answerOf(*folder, context).action == 0 || !folder->drop(context)) {
            invalidate();
            return 0;
        }
        if (paths.empty()) {
            invalidate();
            return 1;
        }
        // A dropped preset already on screen: redraw only; else the first comes into view.
        for (const std::string& path : paths) {
            // Indices are looked up only now, after the folder's drop, because an index taken
            // earlier could belong to a listing that has since been rebuilt. Paths the list does
            // not hold are skipped.
            const auto [found, index] = presetList->locateItemByPath(path);
            if (!found) {
                continue;
            }
            // When horizontalLayout is not 0, firstVisible counts columns of visibleRows entries
            // each. With firstVisible 2, columns 3 and visibleRows 10, the entries 20 to 49 count
            // as shown. In the other layout, std::max keeps the modulo from dividing by zero when
            // there are no rows.
            const bool shown = horizontalLayout == 0
                                   ? visibleRows > 0 && index % std::max(totalRows(), 1) >= firstVisible &&
                                         index % std::max(totalRows(), 1) <= firstVisible + columns * visibleRows - 1
                                   : index >= firstVisible * visibleRows &&
                                         index <= (firstVisible + columns) * visibleRows - 1;
            if (shown) {
                invalidate();
                return 1;
            }
        }
        // Reached only if none of the dropped paths is on screen. If the first path is not listed
        // either, scrollToEntry receives -1, and the drop still counts as done.
        const auto [found, index] = presetList->locateItemByPath(paths.front());
        scrollToEntry(found ? index : -1);
        return 1;
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: drop refused: %s", name, exception.what());
        return 0;
    }
}

// --- drag source -----------------------------------------------------------------------

void AM_View_PresetSelector::createDragItems(std::vector<AM_Clipboard::Item>& items)
{
    try {
        if (!presetList) {
            return;
        }
        // Both keys must be held; Shift or Control alone gives the normal file drag. With both,
        // the drag carries a single promised item named "Presets.zip" whose payload is this
        // object. No file exists at this point, since the archive is written in getPromisedPaths.
        if ((dragFlags & kDragBothKeys) == kDragBothKeys) {
            AM_Clipboard::Item archive;
            archive.type = kFileItems;
            archive.kind = kZipItem;
            archive.promised = true;
            archive.payload = static_cast<AM_Clipboard::Promiser*>(this);
            archive.setUserData(AM_Clipboard::kDropNameKey, std::string(kArchiveStem) + kArchiveExtension);
            items.push_back(std::move(archive));
            return;
        }
        const std::optional<int32_t> kind = AM_PresetViewDrags::itemKindOfList(presetList->listKind, name);
        if (!kind) {
            return;
        }
        AM_Clipboard::Item item;
        item.type = kFileItems;
        item.kind = *kind;
        std::vector<std::string> paths;
        AM_Clipboard::PathItemPositions positions;
        // bounds[2] is shared out evenly, so a width of 300 with 3 columns gives 100 each. The
        // lower limit of 1 prevents a division by zero.
        const float columnWidth = bounds[2] / static_cast<float>(std::max(columns, 1));
        // One path and one point are added per selected entry, so both vectors keep the same
        // length and order, and the point at an index belongs to the path at that index.
        for (const PresetListItem* selected : presetList->getSelectedItems()) {
            const std::string path = makePresetItemPath(*selected);
            paths.push_back(path);
            std::array<float, 2> point = {0.0f, 0.0f};
            // Real positions are worked out only for layout 1 with at least one visible row, which
            // also protects the division and modulo by visibleRows. Otherwise the point stays at
            // 0, 0.
            if (horizontalLayout == 1 && visibleRows > 0) {
                const int32_t index = presetList->locateItemByPath(path).second;
                // The scrolled distance is cut to a whole number before the entry's column is
                // added. With column width 100, firstVisible 1, visibleRows 10, rowHeight 20,
                // bounds starting at 0 and index 23, x is -100 + 200 + 10 = 110 and y is 3 * 20 +
                // 10 = 70.
                point[0] += static_cast<float>(static_cast<int32_t>(-columnWidth * static_cast<float>(firstVisible))) +
                            static_cast<float>(index / visibleRows) * columnWidth + bounds[0] + rowHeight / 2.0f;
                point[1] += static_cast<float>(index % visibleRows) * rowHeight + bounds[1] + rowHeight / 2.0f;
            }
            positions.push_back(point);
        }
        item.payload = paths;
        item.setUserData(AM_Clipboard::kDropSourceKey, static_cast<int32_t>(AM_Clipboard::kDropSourcePresetSelector));
        const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
        // strnlen stops at the end of the array, so a plugin name that fills it without a
        // terminating zero is not read past its end.
        item.setUserData(AM_Clipboard::kProductKey,
                         product ? std::string(product->pluginName, strnlen(product->pluginName, sizeof product->pluginName))
                                 : std::string());
        item.setUserData(AM_Clipboard::kShortModuleTypeKey, presetList->shortModuleType);
        item.setUserData(AM_Clipboard::kPathItemPositionsKey, positions);
        // The item is handed over only when it is complete, so an exception in the steps above
        // leaves the caller's vector as it was.
        items.push_back(std::move(item));
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: no drag items: %s", name, exception.what());
    }
}

void AM_View_PresetSelector::dragCompleted(const std::vector<std::string>& paths, int32_t result)
{
    // Only result 0 makes the list treat the paths as removed. With any other result the listing
    // stays untouched.
    if (result == 0 && presetList) {
        presetList->handlePathsRemoved(paths, 0);
    }
}

std::string AM_View_PresetSelector::getDragSourceType()
{
    return presetList ? presetList->shortModuleType : std::string();
}

AM_PresetViewDrags::DragItemAppearance AM_View_PresetSelector::getDragColours(const std::string& path, int32_t mode)
{
    (void)path;
    (void)mode;
    return AM_PresetViewDrags::DragItemAppearance();
}

// Fulfils the promise made in createDragItems. The archive is built under a temporary name in the
// target folder and renamed once it is closed, so the final name never shows a half-written file.
// The result is that one path, or an empty vector when nothing was delivered.
std::vector<std::string> AM_View_PresetSelector::getPromisedPaths(AM_Clipboard::Item& item, const std::string& target)
{
    (void)item;
    try {
        if (!presetList) {
            return {};
        }
        const fs::path folder(target);
        boost::system::error_code error;
        // symlink_status does not follow links, so a link to a folder is refused as a target too.
        // Failures arrive in the error variable instead of as exceptions.
        if (!fs::is_directory(fs::symlink_status(folder, error)) || error) {
            logMessage("PresetSelector %s: no archive: '%s' is no existing folder", name, target.c_str());
            return {};
        }
        const std::string stem = kArchiveStem;
        const std::string extension = kArchiveExtension;
        const auto formatter = [&](int32_t number) { return stem + " " + std::to_string(number) + extension; };
        const std::optional<fs::path> path = AM_STD::uniquePath(folder, stem + extension, formatter, 1);
        // For "Presets.zip" the working name is ".Presets.zip.partial", and the formatter turns
        // number 1 into ".Presets.zip.partial1". It lies in the same folder as the final file, so
        // the rename at the end does not have to cross file systems.
        const std::optional<fs::path> partial = path ? AM_STD::uniquePath(
                                                           folder, "." + path->filename().string() + ".partial",
                                                           [&](int32_t number) {
                                                               return "." + path->filename().string() + ".partial" +
                                                                      std::to_string(number);
                                                           },
                                                           1)
                                                     : std::nullopt;
        if (!path || !partial) {
            logMessage("PresetSelector %s: no archive: no free name in '%s'", name, target.c_str());
            return {};
        }
        std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
        if (!writer || !writer->open(*partial)) {
            logMessage("PresetSelector %s: no archive: '%s' cannot be made", name, partial->c_str());
            return {};
        }
        int32_t added = 0;
        for (const std::string& selected : presetList->selectedPaths) {
            const fs::path source(selected);
            // Links and anything else that is not a regular file are left out, as is a file the
            // writer refuses. The loop goes on, so one bad entry does not cost the rest. Entries
            // are stored under their bare file name, without the folder.
            if (!fs::is_regular_file(fs::symlink_status(source, error)) ||
                !writer->addFile(source.filename(), source, false)) {
                logMessage("PresetSelector %s: '%s' was left out of the archive", name, selected.c_str());
                continue;
            }
            ++added;
        }
        // With nothing added, close is not called at all and the archive is thrown away. The
        // writer is destroyed before the partial file is deleted, so it no longer holds that file.
        if (added == 0 || !writer->close()) {
            logMessage("PresetSelector %s: no archive written: %s", name,
                       added == 0 ? "nothing to add" : writer->lastDiagnostic().c_str());
            writer->discard();
            writer.reset();
            fs::remove(*partial, error);
            return {};
        }
        writer.reset();
        fs::rename(*partial, *path, error);
        if (error) {
            // The message is logged before the partial file is removed, because remove reuses the
            // same error variable and would overwrite the reason.
            logMessage("PresetSelector %s: the archive was not named '%s': %s", name, path->c_str(),
                       error.message().c_str());
            fs::remove(*partial, error);
            return {};
        }
        return {path->string()};
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: no archive: %s", name, exception.what());
        return {};
    }
}
