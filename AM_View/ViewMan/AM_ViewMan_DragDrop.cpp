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

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_OverlayPanes.h"
#include "AM_View/AM_View_Interface.h"
#include "presets/AM_Parser.h"
#include "presets/ModulePresetList.h"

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

int32_t AM_ViewMan::dragOver(AM_DragDrop::DragRecord& drag)
{
    assertMainThread();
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
        return archiveReceiver->drop(drag);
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
        archiveReceiver->dragLeft(drag);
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
    archiveReceiver = std::move(receiver);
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
