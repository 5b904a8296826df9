// The view manager: the clipboard and drops. The text clipboard belongs to
// the window's view manager; the internal clipboard object, the grouping of
// dropped files into clipboard items and the routing of a drag to the drop
// target under the pointer (or to a running sound-set installation) are
// here, with the services several controls call: whether the preset side is
// busy, the product's option lists, closing and restoring the overlay panes
// and leaving the idle listeners.
//
// Drags: the view manager keeps the drag's target in dragTarget, not in the
// focus control, so that the press that started an editor's own drag still
// gets its release; a target that goes (message 38) is forgotten.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/ViewMan/AM_ArchiveReceiver.h"
#include "ObjectLibrary/AM_Logger.h"

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_OverlayPanes.h"
#include "AM_View/AM_View_Interface.h"
#include "presets/AM_Parser.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace {

constexpr char kNotAllowed[] = "Not Allowed";

AM_DragDrop::Receiver* asReceiver(AM_ViewControl* control)
{
    return dynamic_cast<AM_DragDrop::Receiver*>(control);
}

// Stores what a target answered; the changed mark is only ever set here
// (the reporter clears it once it showed the texts).
void storeFeedback(AM_DragDrop::DragRecord& drag, const AM_DragDrop::Feedback& answer)
{
    if (answer.text != drag.feedback.text || answer.detail != drag.feedback.detail) {
        drag.changed = true;
    }
    drag.feedback = answer;
}

AM_DragDrop::Feedback notAllowed()
{
    AM_DragDrop::Feedback feedback;
    feedback.text = kNotAllowed;
    return feedback;
}

} // namespace

bool AM_ViewMan::setClipboardText(const char*)
{
    return false;
}

std::string AM_ViewMan::getClipboardText()
{
    return {};
}

void AM_ViewMan::makeItemsFromPaths(const std::vector<std::string>& paths, std::vector<AM_Clipboard::Item>& items)
{
    struct DropGroup {
        std::string product;
        std::string shortModuleType;
        int32_t type = 0;
        std::vector<std::string> paths;
    };
    std::vector<DropGroup> groups;
    for (const std::string& path : paths) {
        AM_Parser::TypeScanResult scanned = AM_Parser::scanFileTypes(path, productInfo.pluginName);
        if (scanned.type == AM_Parser::kScanUnknown) {
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&scanned](const DropGroup& candidate) {
            return candidate.type == scanned.type && candidate.product == scanned.text
                   && candidate.shortModuleType == scanned.moduleType;
        });
        if (group == groups.end()) {
            groups.push_back(DropGroup{scanned.text, scanned.moduleType, scanned.type, {}});
            group = std::prev(groups.end());
        }
        group->paths.push_back(path);
    }
    for (DropGroup& group : groups) {
        AM_Clipboard::Item item;
        item.type = 1; // file-system objects: the payload is the path list
        item.kind = group.type;
        item.payload = std::move(group.paths);
        item.setUserData(AM_Clipboard::kDropSourceKey, static_cast<int32_t>(AM_Clipboard::kDropSourceFiles));
        item.setUserData(AM_Clipboard::kProductKey, group.product);
        item.setUserData(AM_Clipboard::kShortModuleTypeKey, group.shortModuleType);
        items.push_back(std::move(item));
    }
}

namespace {

// Whether a drag carries sound sets: archives, or folders with a manifest.
bool carriesSoundSets(const AM_DragDrop::DragRecord& drag)
{
    for (const AM_Clipboard::Item& item : drag.items) {
        const auto* paths = std::get_if<0>(&item.payload);
        if (!paths)
            continue;
        if (item.kind == AM_Parser::kScanSoundSet)
            return true;
        if (item.kind == AM_Parser::kScanFolder && !paths->empty()) {
            boost::system::error_code error;
            if (boost::filesystem::exists(boost::filesystem::path(paths->front()) / "config.json", error))
                return true;
        }
    }
    return false;
}

} // namespace

int32_t AM_ViewMan::dragOver(AM_DragDrop::DragRecord& drag)
{
    assertMainThread();
    if (!archiveReceiver && carriesSoundSets(drag)) {
        // Sound sets dragged over the editor go to a receiver of their own
        // for this drag; it stays when its drop starts a job.
        archiveReceiver = std::make_unique<AM_ArchiveReceiver>(*this);
        archiveReceiverForDrag = true;
        archiveDragEntered = false;
    }
    // Only the receiver made for this drag evaluates it; one that holds a
    // job (the file dialog's) is never asked and answers "Not Allowed".
    if (archiveReceiver && archiveReceiverForDrag && !archiveDragEntered) {
        archiveDragEntered = true;
        archiveReceiver->dragEntered(drag);
    }
    AM_DragDrop::Receiver* receiver = archiveReceiver.get();
    if (!receiver) {
        AM_ViewControl* under = controlAt(drag.position);
        AM_DragDrop::Receiver* previous = asReceiver(dragTarget);
        receiver = asReceiver(under);
        if (under != dragTarget) {
            if (previous) {
                storeFeedback(drag, notAllowed());
                previous->dragLeft(drag);
            }
            dragTarget = under;
            if (receiver) {
                receiver->dragEntered(drag);
            }
        }
        if (!receiver) {
            storeFeedback(drag, notAllowed());
            dragFeedback = drag.feedback;
            return drag.feedback.action;
        }
    }
    AM_DragDrop::Feedback answer = receiver->dragOver(drag);
    // A target that refuses without saying why shows what no target shows.
    if (answer.action == 0 && answer.text.empty()) {
        answer.text = kNotAllowed;
    }
    storeFeedback(drag, answer);
    dragFeedback = drag.feedback;
    return drag.feedback.action;
}

int32_t AM_ViewMan::drop(AM_DragDrop::DragRecord& drag)
{
    assertMainThread();
    if (archiveReceiver) {
        archiveDragEntered = false;
        const int32_t result = archiveReceiver->drop(drag);
        if (archiveReceiverForDrag && !archiveReceiver->isArchiveOperationRunning())
            retireArchiveReceiver(archiveReceiver.get());
        archiveReceiverForDrag = false;
        return result;
    }
    // The drop ends the drag: the target is not told of a leave afterwards.
    dragTarget = nullptr;
    AM_DragDrop::Receiver* receiver = asReceiver(controlAt(drag.position));
    return receiver ? receiver->drop(drag) : 0;
}

int32_t AM_ViewMan::dragLeft(AM_DragDrop::DragRecord& drag)
{
    assertMainThread();
    if (archiveReceiver) {
        archiveDragEntered = false;
        archiveReceiver->dragLeft(drag);
        if (archiveReceiverForDrag && !archiveReceiver->isArchiveOperationRunning())
            retireArchiveReceiver(archiveReceiver.get());
        archiveReceiverForDrag = false;
    }
    if (AM_DragDrop::Receiver* receiver = asReceiver(dragTarget)) {
        receiver->dragLeft(drag);
    }
    dragTarget = nullptr;
    storeFeedback(drag, AM_DragDrop::Feedback{});
    dragFeedback = drag.feedback;
    int32_t count = 0;
    for (const AM_Clipboard::Item& item : drag.items) {
        count += item.countElements();
    }
    drag.elementCount = count;
    mouseDownResult = false;
    return count;
}

void AM_ViewMan::setArchiveReceiver(std::unique_ptr<AM_DragDrop::ArchiveReceiver> receiver)
{
    // A receiver replaced inside the timer walk (it may be the one ticking)
    // goes after the walk.
    if (archiveReceiver && timerClientsWalking)
        retiredReceivers.push_back(std::move(archiveReceiver));
    archiveReceiver = std::move(receiver);
    archiveDragEntered = false;
    archiveReceiverForDrag = false;
}

void AM_ViewMan::retireArchiveReceiver(AM_DragDrop::ArchiveReceiver* receiver)
{
    if (!receiver || archiveReceiver.get() != receiver)
        return;
    std::unique_ptr<AM_DragDrop::ArchiveReceiver> retired = std::move(archiveReceiver);
    archiveDragEntered = false;
    archiveReceiverForDrag = false;
    if (timerClientsWalking)
        retiredReceivers.push_back(std::move(retired));
}

ModulePresetList* AM_ViewMan::findPresetListNamed(const char* name)
{
    return viewInterface ? viewInterface->findPresetList(name) : nullptr;
}

bool AM_ViewMan::canInstallSoundset()
{
    return !soundsetDialogOpen && !isPresetSystemBusy();
}

void AM_ViewMan::installSoundsetWithDialog()
{
    ::installSoundsetWithDialog(*this);
}

bool AM_ViewMan::startFileSelection(const std::string& title, const std::string&, const std::string&,
                                    const std::string&, std::function<void(std::optional<std::string>)>)
{
    logMessage("'%s': this editor shows no file dialog", title.c_str());
    return false;
}

bool AM_ViewMan::startMessageBox(const std::string& title, const std::string& text, const std::vector<std::string>&,
                                 int32_t, std::function<void(const std::string&)>)
{
    logMessage("%s: %s", title.c_str(), text.c_str());
    return false;
}

void AM_ViewMan::handOverArchiveJob()
{
    auto* receiver = dynamic_cast<AM_ArchiveReceiver*>(archiveReceiver.get());
    if (!receiver)
        return;
    std::unique_ptr<AM_FileArchive::MainThreadSide> job = receiver->takeJobForClosing();
    if (job && viewInterface)
        job = viewInterface->adoptArchiveJob(std::move(job));
    // A job nobody took is stopped here: its MainThreadSide joins the worker
    // (a waiting question was answered as cancelled).
    job.reset();
}

int32_t AM_ViewMan::getPresetDatabaseState()
{
    ModulePresetList* presets = viewInterface ? viewInterface->findPresetList("Presets") : nullptr;
    return presets && presets->database ? presets->databaseState() : -1;
}

bool AM_ViewMan::isPresetSystemBusy()
{
    if (archiveReceiver && archiveReceiver->isArchiveOperationRunning()) {
        return true;
    }
    // No list or no database counts as busy: nothing may act on presets then.
    return getPresetDatabaseState() != 6;
}

const AM_OptionList* AM_ViewMan::lookupOptionList(const char* listName)
{
    return listName ? OptionListRegistry::findOptionList(listName, productInfo.pluginName) : nullptr;
}

void AM_ViewMan::removeListener(AM_TimerClient* object)
{
    removeTimerClient(object);
}

void AM_ViewMan::closeOverlayPanes(uint8_t state[3], bool close)
{
    closeOverlayPanesBelow(firstTopControl, state, close);
}
