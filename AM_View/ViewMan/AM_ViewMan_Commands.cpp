// The view manager: the editor commands that skin buttons, keys and controls
// run (preset steps, undo and redo, the skin editor's align, transform and
// array, web links and folders, the message-box buttons and the preset
// browser's commands).
//
// Links come from skin text: only http and https addresses and existing
// folders reach the desktop's opener, which gets them as its one argument,
// is never waited for, and a refusal or a failed start logs one line.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_RootView.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_DesktopOpener.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <initializer_list>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Most of these codes serve as case labels in executeCommand, so they must stay compile-time
// constants and differ from one another; two equal labels would not compile.
constexpr int32_t kNextPreset = AM_ViewMan::commandCode("nepr");
constexpr int32_t kPreviousPreset = AM_ViewMan::commandCode("pvpr");
constexpr int32_t kUndo = AM_ViewMan::commandCode("undo");
constexpr int32_t kRedo = AM_ViewMan::commandCode("redo");
constexpr int32_t kTransform = AM_ViewMan::commandCode("xfrm");
constexpr int32_t kArray = AM_ViewMan::commandCode("xarr");
constexpr int32_t kAlignTop = AM_ViewMan::commandCode("alnt");
constexpr int32_t kAlignLeft = AM_ViewMan::commandCode("alnl");
constexpr int32_t kAlignRight = AM_ViewMan::commandCode("alnr");
constexpr int32_t kAlignBottom = AM_ViewMan::commandCode("alnb");
constexpr int32_t kWebsite = AM_ViewMan::commandCode("_web");
constexpr int32_t kLink = AM_ViewMan::commandCode("_lnk");
constexpr int32_t kFolder = AM_ViewMan::commandCode("_dir");
constexpr int32_t kClearMidi = AM_ViewMan::commandCode("rmaM");
constexpr int32_t kBoxConfirm = AM_ViewMan::commandCode("mmCC");
constexpr int32_t kBoxAbort = AM_ViewMan::commandCode("mmDC");
constexpr int32_t kBoxDisagree = AM_ViewMan::commandCode("mmAC");
constexpr int32_t kToggleJunk = AM_ViewMan::commandCode("tgsj");
constexpr int32_t kToggleEmptyFolders = AM_ViewMan::commandCode("tgef");
constexpr int32_t kToggleTagInspector = AM_ViewMan::commandCode("tgti");
constexpr int32_t kFolderUp = AM_ViewMan::commandCode("folU");
constexpr int32_t kClearFolder = AM_ViewMan::commandCode("cleF");
constexpr int32_t kRestorePreset = AM_ViewMan::commandCode("resP");
constexpr int32_t kShowDirectory = AM_ViewMan::commandCode("pbSD");
constexpr int32_t kShowSearch = AM_ViewMan::commandCode("pbSS");
constexpr int32_t kSubmit = AM_ViewMan::commandCode("_pst");
// A skin button's way to the preferences pane (not offered in the command menu).
constexpr int32_t kShowPreferences = AM_ViewMan::commandCode("pref");
// The preferences pane's learn button and the learn overlay's "Done": the
// one hides the pane and shows the overlay, the other the reverse.
constexpr int32_t kMidiLearnOverlay = AM_ViewMan::commandCode("mlrn");

// Modes of AM_ViewControl::alignTo: 6 x (horizontal + 1) + vertical.
constexpr int32_t kAlignModeTop = 2;
constexpr int32_t kAlignModeBottom = 4;
// By the formula above, 12 is 6 x (1 + 1) + 0 and 24 is 6 x (3 + 1) + 0, so left and right leave
// the vertical part 0. Top and bottom have the horizontal part -1, which adds nothing.
constexpr int32_t kAlignModeLeft = 12;
constexpr int32_t kAlignModeRight = 24;

constexpr char kPresetListName[] = "Presets";

// "http://" or "https://" (scheme in any case) followed by a host, and no
// blank or control character anywhere: the opener sees nothing but a web
// address.
bool isWebAddress(std::string_view address)
{
    // Stays empty when neither scheme matches, which the check after the loop turns into a
    // refusal.
    std::string_view rest;
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (address.size() > scheme.size()) {
            bool same = true;
            for (size_t i = 0; i < scheme.size() && same; ++i) {
                // The cast matters: tolower is undefined for negative values, which a plain char
                // above 0x7f may have.
                same = std::tolower(static_cast<unsigned char>(address[i])) == scheme[i];
            }
            if (same) {
                rest = address.substr(scheme.size());
                break;
            }
        }
    }
    if (rest.empty() || rest.front() == '/') {
        return false;
    }
    // Runs over the whole address, not just the part after the scheme. Bytes from 0x80 up pass, so
    // UTF-8 text is not refused here.
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

// At most 200 bytes of a skin's text for a log line.
std::string shown(const char* text)
{
    // strnlen stops at 200 even if the text is longer, and null gives an empty string, so callers
    // can log a refused null address without a check of their own.
    return text ? std::string(text, strnlen(text, 200)) : std::string();
}

// Flips the two panes from the overlay's current state, so the same command serves both
// directions. With the overlay hidden, learning becomes true: preferencesPane is hidden and
// MidiLearnPane shown; the next call reverses it. Without an overlay nothing changes, so the
// preferences are not hidden with nothing in their place. A missing preferences pane is skipped
// and the overlay still toggles.
void swapMidiLearnOverlay(AM_GuiObject* top)
{
    if (!top) {
        return;
    }
    auto* learn = asControl(AM_GuiObject::findChildByName(top, "MidiLearnPane"));
    auto* preferences =
        asControl(AM_GuiObject::findChildByName(top, "preferencesPane"));
    if (!learn) {
        return;
    }
    const bool learning = !learn->isShown(true);
    // Each is redrawn where it was and where it is (a hidden control asks no redraw).
    for (AM_ViewControl* pane : {preferences, learn}) {
        if (pane) {
            pane->invalidate();
            pane->setVisible(pane == learn ? learning : !learning, AM_ViewControl::ALL_LAYERS, false);
            pane->invalidate();
        }
    }
}

} // namespace

// Rows pair a code with its menu text. The closing "EOL" row is the extra element beyond
// EDITOR_COMMAND_COUNT, so a new command needs the count raised as well. Codes such as kLink,
// kFolder, kShowPreferences and kMidiLearnOverlay have no row: executeCommand runs them, but the
// menu does not list them.
const AM_ViewMan::EditorCommand AM_ViewMan::editorCommandTable[EDITOR_COMMAND_COUNT + 1] = {
    {kNextPreset, "next preset"},
    {kPreviousPreset, "prev preset"},
    {kUndo, "undo"},
    {kRedo, "redo"},
    {kTransform, "transform"},
    {kArray, "array"},
    {kAlignTop, "align top"},
    {kAlignLeft, "align left"},
    {kAlignRight, "align right"},
    {kAlignBottom, "align bottom"},
    {kWebsite, "go website"},
    {kClearMidi, "clear all MIDI assigns"},
    {kBoxConfirm, "message box confirm"},
    {kBoxAbort, "message box abort"},
    {kBoxDisagree, "message box disagree"},
    {kToggleJunk, "toggle show junk"},
    {kToggleEmptyFolders, "toggle show empty folders"},
    {kToggleTagInspector, "toggle tag inspector"},
    {kFolderUp, "folder up"},
    {kClearFolder, "clear folder"},
    {kRestorePreset, "restore preset"},
    {kShowDirectory, "preset browser - show directory"},
    {kShowSearch, "preset browser - show search"},
    {kSubmit, "submit to tarvo"},
    {0, "EOL"},
};

// Adds one entry per row and stops before the "EOL" row. Entries keep pointers into the static
// table rather than to a local copy, so they stay valid after this returns.
void AM_ViewMan::appendCommandMenuItems(int32_t parentMenu, int32_t menuTag, int32_t)
{
    for (int32_t i = 0; i < EDITOR_COMMAND_COUNT; ++i) {
        const EditorCommand& row = editorCommandTable[i];
        // The row is the entry's data: the button reads the code back from it.
        addMenuItem(parentMenu, menuTag, row.name, 0, 0, const_cast<EditorCommand*>(&row));
    }
}

// True means only that the opener was started, not that the page was shown. Null is tested first
// because isWebAddress takes a string_view, which cannot be built from a null pointer.
bool AM_ViewMan::openLink(const char* address)
{
    if (!address || !isWebAddress(address)) {
        logMessage("Link not opened: only http and https addresses are opened (%s)\n", shown(address).c_str());
        return false;
    }
    if (!openExternally(address)) {
        logMessage("Link not opened: the desktop opener %s did not start (%s)\n", desktopOpenerPath().c_str(),
                   shown(address).c_str());
        return false;
    }
    return true;
}

bool AM_ViewMan::openFolder(const char* path)
{
    // The order counts: null and empty are ruled out before a path is built, and error is read
    // only after is_directory has filled it. The error_code overload reports an unreadable path
    // there instead of throwing.
    boost::system::error_code error;
    if (!path || !*path || !boost::filesystem::is_directory(boost::filesystem::path(path), error) || error) {
        logMessage("Folder not opened: %s is no folder\n", shown(path).c_str());
        return false;
    }
    bool started = false;
    // A filesystem_error thrown on the way counts as a failed start, so it ends in the log line
    // below and does not reach the command's caller.
    try {
        started = revealInFileManager(boost::filesystem::path(path));
    } catch (const boost::filesystem::filesystem_error&) {
        started = false;
    }
    if (!started) {
        logMessage("Folder not opened: the desktop opener %s did not start (%s)\n", desktopOpenerPath().c_str(),
                   shown(path).c_str());
    }
    return started;
}

// Dispatches a command code on the main thread. text is optional and its meaning depends on the
// code: a preset list name for the preset steps, an address for links, a path for folders; other
// commands ignore it. A code without a case does nothing.
void AM_ViewMan::executeCommand(int32_t code, const char* text)
{
    assertMainThread();
    switch (code) {
    case kNextPreset:
    case kPreviousPreset: stepPreset(code, text); return;
    case kUndo: undo(); return;
    case kRedo: redo(); return;
    case kAlignTop:
    case kAlignLeft:
    case kAlignRight:
    case kAlignBottom: alignSelection(code); return;
    case kTransform: transformSelection(); return;
    case kArray: repeatSelection(); return;
    case kWebsite:
    // Without text the product's home page is used; either address still goes through the check in
    // openLink.
    case kLink: openLink(text ? text : productInfo.homePage); return;
    case kFolder:
        // Unlike a link, a folder has no fallback, so a missing text ends the command without a
        // log line.
        if (text) {
            openFolder(text);
        }
        return;
    case kClearMidi: clearAllMidiAssignments(); return;
    case kBoxConfirm:
    case kBoxDisagree:
    case kBoxAbort: answerBox(code); return;
    case kToggleJunk:
    case kToggleEmptyFolders:
    case kToggleTagInspector: togglePresetView(code); return;
    case kFolderUp:
    case kClearFolder:
    case kRestorePreset:
    case kShowDirectory:
    case kShowSearch: broadcastPresetListCommand(code); return;
    case kShowPreferences: showPreferencesPane(); return;
    case kMidiLearnOverlay: swapMidiLearnOverlay(firstTopControl); return;
    default: return;
    }
}

// Null when there is no view interface or it knows no list of that name; callers must test the
// result.
ModulePresetList* AM_ViewMan::findCommandPresetList(const char* name)
{
    return viewInterface ? viewInterface->findPresetList(name) : nullptr;
}

// text names the list to step, with "Presets" as the default. Holding Control also sets
// pendingPresetSteps, positive for next and negative for previous, and the single step below still
// runs in the same call.
void AM_ViewMan::stepPreset(int32_t code, const char* text)
{
    if (mouseModifiers & AM_InputModifier::CONTROL) {
        pendingPresetSteps = code == kNextPreset ? FAST_PRESET_STEPS : -FAST_PRESET_STEPS;
    }
    // A skin may name a list the engine does not have: then no step.
    if (ModulePresetList* presets = findCommandPresetList(text ? text : kPresetListName)) {
        if (code == kNextPreset) {
            presets->loadNextPreset();
        } else {
            presets->loadPreviousPreset();
        }
    }
}

// Aligns the selected controls to the first one. The undo record is taken before anything moves
// and closed after the last change, so one undo step covers the whole alignment.
void AM_ViewMan::alignSelection(int32_t code)
{
    if (!hasSelectionSuccessor()) {
        return;
    }
    // The first selected control is the rule; alignTo moves it too (by
    // nothing), so every selected control has its "move" record.
    selection->recordUndo("move", 1, false, false);
    // A copy of the bounds, so the rule stays fixed while alignTo moves controls.
    float rule[4];
    selection->copyBounds(rule);
    // Right is the fallback branch: a further align code would need its own branch here as well as
    // a case in executeCommand.
    const int32_t mode = code == kAlignTop      ? kAlignModeTop
                         : code == kAlignBottom ? kAlignModeBottom
                         : code == kAlignLeft   ? kAlignModeLeft
                                                : kAlignModeRight;
    selection->alignTo(rule, mode, true);
    closeUndoStep();
}

void AM_ViewMan::transformSelection()
{
    if (!selection) {
        return;
    }
    // No offset and 100 percent: these hold when the root view is not an AM_RootView, and the call
    // then moves by nothing.
    int32_t transform[4] = {0, 0, 100, 100};
    if (auto* root = dynamic_cast<AM_RootView*>(rootView)) {
        root->getTransform(transform);
    }
    const float dx = static_cast<float>(transform[0]);
    const float dy = static_cast<float>(transform[1]);
    const float sx = static_cast<float>(transform[2]) * 0.01f;
    const float sy = static_cast<float>(transform[3]) * 0.01f;
    // The exact comparison works because 100 * 0.01f rounds to exactly 1.0f in single precision.
    // Either factor differing from 1 takes the scale branch.
    if (sx == 1.0f && sy == 1.0f) {
        selection->recordUndo("move", 1, false, false);
        selection->moveBy(dx, dy, false, true);
    } else {
        // Size changes too here, so the record is "scale" instead of "move"; it is taken before
        // both the move and the scaling, which undo together.
        selection->recordUndo("scale", 0, true, false);
        selection->moveBy(dx, dy, false, true);
        selection->scaleSize(sx, sy, false, true);
    }
    closeUndoStep();
}

// Continues a row begun by cloning: the distance from the prototype to the selected control is the
// step for further clones. It needs a selected control that has a prototype, and an AM_RootView
// for the count.
void AM_ViewMan::repeatSelection()
{
    AM_ViewControl* prototype = selection ? selection->getPrototype() : nullptr;
    auto* root = dynamic_cast<AM_RootView*>(rootView);
    if (!prototype || !root) {
        return;
    }
    const int32_t count = root->getCloneCount();
    float here[4];
    float there[4];
    selection->copyBounds(here);
    prototype->copyBounds(there);
    // Worked out once before the loop, so each clone gets the same step. With the prototype at x
    // 10 and the selected control at x 40, stepX is 30; a clone count of 5 then runs the loop
    // three times, and a count of 2 or less makes no clone.
    const float stepX = here[0] - there[0];
    const float stepY = here[1] - there[1];
    // The prototype and the selected control are the first two of the row.
    for (int32_t i = 0; i < count - 2 && selection; ++i) {
        AM_ViewControl* copy = selection->clone(stepX, stepY, false, nullptr);
        // A failed clone ends the row; the clones already made stay.
        if (!copy) {
            return;
        }
        // selection is a member that this call may change, which is why the loop condition tests
        // it again before the next clone.
        rebuildSelection();
        focusControl = copy;
    }
}

// Passes the answer to the current job and then closes it, whichever answer it was. Without a
// current job the command does nothing. A code other than confirm or disagree counts as abort.
void AM_ViewMan::answerBox(int32_t code)
{
    if (AM_ViewJob* box = currentJob.get()) {
        if (code == kBoxConfirm) {
            box->confirm();
        } else if (code == kBoxDisagree) {
            box->disagree();
        } else {
            box->abort();
        }
        box->closeAndFinish();
    }
}

// These commands act on the "Presets" list only, and do nothing if the engine lacks it.
void AM_ViewMan::togglePresetView(int32_t code)
{
    ModulePresetList* presets = findCommandPresetList(kPresetListName);
    if (!presets) {
        return;
    }
    switch (code) {
    case kToggleJunk:
        // The new value is the negation of the current one, and it is set before the folder is
        // refreshed.
        presets->setSetting(presets->settings.showJunk, !presets->settings.showJunk.value);
        presets->refreshCurrentFolder(true);
        return;
    case kToggleEmptyFolders: presets->setViewPreferenceValues(); return;
    case kToggleTagInspector: presets->toggleViewPreference(); return;
    default: return;
    }
}

// Translates the command into a control message and sends it down the control tree with the list's
// name, so receivers can tell which list is meant. Show search is the fallback branch, so a
// further command needs a branch of its own.
void AM_ViewMan::broadcastPresetListCommand(int32_t code)
{
    const int32_t message = code == kFolderUp        ? AM_ControlMessage::FOLDER_UP
                            : code == kClearFolder   ? AM_ControlMessage::CLEAR_FOLDER
                            : code == kRestorePreset ? AM_ControlMessage::RESTORE_PRESET
                            : code == kShowDirectory ? AM_ControlMessage::SHOW_DIRECTORY
                                                     : AM_ControlMessage::SHOW_SEARCH;
    // The message argument is not const, but the name is a constant array: receivers may read it
    // and must not write to it.
    auto* listName = const_cast<char*>(kPresetListName);
    // Starts at the first top control if there is one, otherwise at the view manager itself.
    if (firstTopControl) {
        firstTopControl->broadcast(0, message, 0, listName);
    } else {
        broadcast(0, message, 0, listName);
    }
}
