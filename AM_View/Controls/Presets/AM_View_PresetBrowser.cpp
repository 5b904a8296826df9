// The preset browser: wiring of the named children, the column layout, the
// buttons and labels that follow the "Presets" list, the database indicator,
// the view and display-root menus and the restore snapshot.

#include "AM_View/Controls/Presets/AM_View_PresetBrowser.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Presets/AM_View_PresetTagger.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The order is part of the contract: connectChildren reads the eight scan names as two runs of
// four, so the "Scan Off" and "Scan On " groups must each stay together and list background,
// frame, text and progress in the same order. Each name has to fit 31 characters plus its
// terminating zero.
const char kColourNames[AM_View_PresetBrowser::COLOUR_SLOT_COUNT][32] = {
    "Background",          "Border",          "Scan Off:Background", "Scan Off:Frame", "Scan Off:Text",
    "Scan Off:Progress",   "Scan On :Background", "Scan On :Frame",  "Scan On :Text",  "Scan On :Progress",
};
const char kGraphicNames[AM_View_PresetBrowser::GRAPHIC_SLOT_COUNT][32] = {"Background"};

constexpr int32_t kIndicatorStates = 2;
constexpr int32_t kIndicatorColours = 4;
// Below this many tag groups the view menu leaves out its tag entry and the tag inspector button
// shows its off value, whatever the setting says.
constexpr int32_t kMinimumTagGroups = 2;
constexpr int32_t kMenuResultByte = 0xFF;
constexpr int32_t kMenuResultShift = 256;
constexpr int32_t kDatabaseWaiting = 2; // the value of message 121 for a waiting database
constexpr float kBorderWidth = 2.0f;

// A database that is still scanning or reading counts as usable, not just a ready one; any other
// state counts as not usable.
bool usableState(int32_t state)
{
    return state == AM_Presets::ScanState::scanning || state == AM_Presets::ScanState::reading ||
           state == AM_Presets::ScanState::ready;
}

// Takes bounds as x, y, width, height and counts all four edges as inside. With bounds 10, 20,
// 100, 16 the point (110, 36) is inside and (111, 36) is not.
bool inside(const float* bounds, const float point[2])
{
    return point[0] >= bounds[0] && point[0] <= bounds[0] + bounds[2] && point[1] >= bounds[1] &&
           point[1] <= bounds[1] + bounds[3];
}

} // namespace

// The children are not looked up here. The constructor only raises NEWLY_CREATED, and the first
// draw reacts to it by wiring and laying out the browser.
AM_View_PresetBrowser::AM_View_PresetBrowser(AM_ViewManBase* owner, const float rect[4]) : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, COLOUR_SLOT_COUNT, kColourNames, GRAPHIC_SLOT_COUNT,
                               kGraphicNames, true);
    // The timer drives onTimer, which polls the scan progress and redraws the indicator.
    setNeedsTimer(true);
    behaviourFlags = NEWLY_CREATED;
}

AM_View_PresetBrowser::~AM_View_PresetBrowser() = default;

AM_ViewControl* AM_View_PresetBrowser::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PresetBrowser(owner, rect);
}

// Writes the browser's own four rows first and lets the base class append its rows behind them, so
// `out` needs room for both sets. The result is the total, and the rows point straight at the
// members.
int32_t AM_View_PresetBrowser::getPropertyNames(PropertyEntry* out)
{
    int32_t n = 0;
    out[n++] = makePropertyRow("columns", PropertyEntry::INTEGER, &columns, 0, 99, 1, 1);
    out[n++] = makePropertyRow("spacing", PropertyEntry::FLOAT, &spacing, 0, 99, 0, 1);
    out[n++] = makePropertyRow("margin H", PropertyEntry::FLOAT, &marginH, 0, 99, 0, 1);
    out[n++] = makePropertyRow("margin V", PropertyEntry::FLOAT, &marginV, 0, 99, 0, 1);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

// Looked up anew on every call instead of being kept, so no method here relies on a list pointer
// from an earlier call. The result is null without a bridge, and callers have to test it.
ModulePresetList* AM_View_PresetBrowser::presetList() const
{
    AM_View_Interface* bridge = getBridge();
    return bridge ? bridge->findPresetList("Presets") : nullptr;
}

bool AM_View_PresetBrowser::databaseUsable(const ModulePresetList& list) const
{
    return list.database && usableState(list.databaseState());
}

// The walk tests names only, and the kind is checked afterwards on the one node it returned. A
// control with the right name but another type therefore gives null. With byPrefix,
// "_TagFilterView" also accepts a longer name such as "_TagFilterView2".
template <typename Control>
Control* AM_View_PresetBrowser::findPartner(const char* wanted, bool byPrefix)
{
    const size_t length = std::strlen(wanted);
    AM_Tree* found = AM_walkForward(this, true, [&](AM_Tree* node) {
        auto* object = dynamic_cast<AM_GuiObject*>(node);
        if (!object) {
            return false;
        }
        return byPrefix ? std::strncmp(object->getName(), wanted, length) == 0
                        : std::strcmp(object->getName(), wanted) == 0;
    });
    auto* control = dynamic_cast<Control*>(found);
    // The insert succeeds once per name, so a missing control is logged a single time even though
    // connectChildren can run again.
    if (!control && reportedMissing.insert(wanted).second) {
        logMessage("preset browser %s: %s '%s' missing or of another kind; what needs it is off", getName(),
                   byPrefix ? "no control named after" : "the control", wanted);
    }
    return control;
}

// Runs at the first draw and again on the PREFERENCES message, so each step must bear repeating.
// Every partner is optional: a missing one leaves a null pointer, and the code that uses it has to
// check for that.
void AM_View_PresetBrowser::connectChildren()
{
    managerStack = findPartner<AM_Layout::Stack>("_PresetManagerStack");
    selectorStack = findPartner<AM_Layout::Stack>("_PresetSelectorStack");
    inspectorStack = findPartner<AM_Layout::Stack>("_PresetInspectorStack");
    managerFrameStack = findPartner<AM_Layout::Stack>("_PresetManagerFrameStack");
    tagFilterFrameStack = findPartner<AM_Layout::Stack>("_TagFilterFrameStack");
    displayRootStack = findPartner<AM_Layout::Stack>("_DisplayRootStack");
    if ((directoryButton = findPartner<AM_View_Button>("_DirectoryButton"))) {
        directoryButton->configure(ACTION_DIRECTORY, "DIRECTORY", false);
    }
    if ((searchButton = findPartner<AM_View_Button>("_SearchButton"))) {
        searchButton->configure(ACTION_SEARCH, "SEARCH", false);
    }
    if ((viewMenuButtonPS = findPartner<AM_View_Button>("_ViewMenuButtonPS"))) {
        viewMenuButtonPS->setPressDelegate(this);
    }
    if ((viewMenuButtonPI = findPartner<AM_View_Button>("_ViewMenuButtonPI"))) {
        viewMenuButtonPI->setPressDelegate(this);
    }
    if ((presetManager = findPartner<AM_View_PresetManager>("_PresetManagerView"))) {
        presetManager->setModuleName("Presets");
        presetManager->doubleClickSetsDisplayRoot = true;
        presetManager->setResizeTypeV(1);
    }
    if ((tagFilter = findPartner<AM_View_TagFilter>("_TagFilterView", true))) {
        tagFilter->setDelegate(this);
    }
    presetSelector = findPartner<AM_View_PresetSelector>("_PresetSelectorView");
    showJunkButton = findPartner<AM_View_Button>("_ShowJunkButton");
    showTagInspectorButton = findPartner<AM_View_Button>("_ShowTagInspectorButton");
    if ((restoreButton = findPartner<AM_View_Button>("_RestoreButton"))) {
        restoreButton->configure(ACTION_RESTORE, "RESTORE", false);
    }
    restoreLabel = findPartner<AM_View_Label>("_RestoreLabel");
    displayPathLabel = findPartner<AM_View_Label>("_DisplayPathLabel");
    ModulePresetList* list = presetList();
    if ((searchField = findPartner<AM_View_TextInput>("_SearchTextInput"))) {
        searchField->setDelegate(this);
        searchField->setEnabled(list && databaseUsable(*list));
    }
    if ((databaseIndicator = findPartner<AM_StateButton::Control>("_DatabaseUpdateIndicator"))) {
        databaseIndicator->setProgressSource(this);
        // The indicator is cut or grown to exactly two states. Its current state may lie beyond
        // the new end, for instance 3 after a cut from four states, so it is brought back in range
        // before anything draws with it.
        databaseIndicator->states.resize(kIndicatorStates);
        if (databaseIndicator->currentState >= kIndicatorStates) {
            databaseIndicator->currentState = INDICATOR_READY;
        }
        for (int32_t state = 0; state < kIndicatorStates; ++state) {
            std::vector<AM_Colour*>& colours = databaseIndicator->states[static_cast<size_t>(state)].colours;
            colours.resize(kIndicatorColours);
            for (int32_t i = 0; i < kIndicatorColours; ++i) {
                // The slot is the first scan slot plus four per state plus the colour. State 1
                // with colour 2 is offset 6, which the name table lists as "Scan On :Text".
                colours[static_cast<size_t>(i)] = getColour(COLOUR_SCAN_OFF_BACKGROUND + state * kIndicatorColours + i);
            }
        }
        if (list && list->database) {
            list->handleDatabaseReady(list->database.get(), list->databaseState(), true);
        }
    }
    // These updates use the partner pointers found above, and updateColumns copies the stack
    // pointers into columnEntries. They must therefore come after the lookups, or they would work
    // with the previous wiring.
    updateTagInspectorButton();
    updateColumns();
    updateJunkButton();
    updateDisplayRoot();
    updateRestoreLabel();
}

// --- columns -----------------------------------------------------------------------------

void AM_View_PresetBrowser::updateColumns()
{
    // Divides the configured columns among the three stacks: the manager gets one, the inspector
    // one when preset info is shown, the selector the rest. With 4 columns that is 1, 2 and 1 with
    // info, and 1, 3 and 0 without. With 1 column the selector gets 0.
    ModulePresetList* list = presetList();
    const bool info = list && list->settings.showPresetInfo.value;
    // Shares below 0 (too few columns for what is shown) hide the stack.
    const int32_t selectorShare = std::max(0, columns - 1 - (info ? 1 : 0));
    const int32_t inspectorShare = info ? 1 : 0;
    setButton(searchButton, searchMode);
    setButton(directoryButton, directoryMode);
    if (tagFilterFrameStack) {
        tagFilterFrameStack->setActive(searchMode);
    }
    if (managerFrameStack) {
        managerFrameStack->setActive(directoryMode);
    }
    // Rebuilt from left to right in drawing order. A stack that was not found gets no entry, so
    // its share does not count towards the total and the others fill the width.
    columnEntries.clear();
    if (managerStack) {
        columnEntries.emplace_back(1, managerStack);
    }
    if (selectorStack) {
        columnEntries.emplace_back(selectorShare, selectorStack);
    }
    if (inspectorStack) {
        columnEntries.emplace_back(inspectorShare, inspectorStack);
    }
    if (presetSelector && selectorShare > 0 && presetSelector->getColumns() != selectorShare) {
        // A new column count can change the selector's horizontal layout, and only then is the
        // current preset scrolled back into view. A plain change of the count leaves the scroll
        // position to the selector.
        const int32_t horizontalBefore = presetSelector->getHorizontalLayout();
        presetSelector->setColumns(selectorShare);
        if (presetSelector->getHorizontalLayout() != horizontalBefore) {
            presetSelector->scrollToCurrentPreset();
        }
    }
    updateViewMenuButtons();
    // Nothing is placed here. The flag makes the next draw call layOutColumns, and the invalidate
    // is what asks for that draw.
    layoutDirty = true;
    invalidate();
}

void AM_View_PresetBrowser::layOutColumns()
{
    // Cleared before the early return below, so a browser with nothing to place does not stay
    // dirty.
    layoutDirty = false;
    const float x = bounds[0];
    const float y = bounds[1];
    const float width = bounds[2];
    // Rounds to the nearest whole number of rows, so the stacks never end in a partial row: space
    // for 10.4 rows gives 10, and 10.6 gives 11. The margins added to the height are taken off
    // again for each stack, which ends up exactly rows times ROW_UNIT tall.
    const float rows = std::round((bounds[3] - 2.0f * marginV) / ROW_UNIT);
    const float height = rows * ROW_UNIT + 2.0f * marginV;
    int32_t total = 0;
    for (const auto& entry : columnEntries) {
        total += entry.first;
    }
    // Guards the division by total below. It is also reached when the only entries have a share of
    // 0, and then the stacks keep the active state they had.
    if (columnEntries.empty() || total <= 0) {
        return;
    }
    // One column's width after margins and gaps. For width 1000, margin 10, spacing 5 and shares
    // 1, 2, 1 it is (1000 - 35) / 4 = 241.25. The stacks become 241, 487 and 241 wide, since a
    // wide one also covers the gap it spans. Rounding down leaves the last one ending at 989, just
    // inside the margin at 990.
    const float unit = (width - (static_cast<float>(total - 1) * spacing + 2.0f * marginH)) / static_cast<float>(total);
    float x0 = x + marginH;
    for (const auto& [span, stack] : columnEntries) {
        // A stack without a share is switched off and skipped before x0 moves, so it leaves no
        // empty gap between its neighbours.
        if (span <= 0) {
            stack->setActive(false);
            continue;
        }
        stack->setActive(true);
        const float w = std::floor(static_cast<float>(span - 1) * spacing + static_cast<float>(span) * unit);
        // The bounds are written in place through the pointer, so the stack has to be told
        // separately, by setNeedsLayout, to arrange its contents in the new area.
        float* stackBounds = stack->getBounds();
        stackBounds[0] = x0;
        stackBounds[1] = y + marginV;
        stackBounds[2] = w;
        stackBounds[3] = height - 2.0f * marginV;
        stack->setNeedsLayout();
        x0 += w + spacing;
    }
}

void AM_View_PresetBrowser::draw(AM_Context& context)
{
    // connectChildren must come before layOutColumns because it fills columnEntries. It also sets
    // layoutDirty through updateColumns, and the layout that follows clears that again.
    if (behaviourFlags & NEWLY_CREATED) {
        // Nobody else clears the word: the first draw wires and lays out once.
        connectChildren();
        layOutColumns();
        behaviourFlags &= ~NEWLY_CREATED;
    } else if (layoutDirty || behaviourFlags != 0) {
        // Any other bit in behaviourFlags also leads to a layout, on each draw for as long as the
        // bit stays set, because this branch clears only layoutDirty.
        layOutColumns();
    }
    // A library seen for the first time has no display root yet: the tree
    // starts at the library's root instead of showing no folder.
    ModulePresetList* list = presetList();
    if (list && list->displayRootPath.empty() && list->rootFolder) {
        list->setDisplayRootPath(list->rootFolder->getPath());
    }
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    // Painted from back to front: the graphic, then the fill colour over it, then the border. An
    // opaque fill hides the graphic.
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        context.strokeRect(area, kBorderWidth);
    }
}

// --- buttons and labels ------------------------------------------------------------------

void AM_View_PresetBrowser::setButton(AM_View_Button* button, bool high)
{
    // Accepts null so that callers can pass an optional partner unchecked. The value is written
    // directly into the button, which is why its text and its redraw are requested here as well.
    if (!button) {
        return;
    }
    button->currentValue = high ? button->onValue : button->offValue;
    button->postInfoText();
    button->invalidate();
}

void AM_View_PresetBrowser::updateViewMenuButtons()
{
    // The two buttons stand in for each other, one for each state of the preset info setting.
    // Unless both exist neither is touched, so a layout with a single menu button never loses it
    // here.
    if (!viewMenuButtonPS || !viewMenuButtonPI) {
        return;
    }
    ModulePresetList* list = presetList();
    const bool info = list && list->settings.showPresetInfo.value;
    viewMenuButtonPS->setVisible(!info, ALL_LAYERS, false);
    viewMenuButtonPI->setVisible(info, ALL_LAYERS, false);
}

void AM_View_PresetBrowser::updateTagInspectorButton()
{
    ModulePresetList* list = presetList();
    if (!showTagInspectorButton || !list) {
        return;
    }
    // The group count is read only from a usable database. Until there is one, fewGroups is false
    // and the button follows the setting alone. With the setting on, one group shows the button
    // off and two groups show it on.
    const bool fewGroups = databaseUsable(*list) &&
                           list->database->tagDescription().groups.size() < static_cast<size_t>(kMinimumTagGroups);
    setButton(showTagInspectorButton, list->settings.showTagsInPresetInfo.value && !fewGroups);
}

void AM_View_PresetBrowser::updateJunkButton()
{
    ModulePresetList* list = presetList();
    if (!showJunkButton || !list) {
        return;
    }
    // Inverted on purpose of the display: the button is high while junk presets are hidden and low
    // while they are shown.
    setButton(showJunkButton, !list->settings.showJunk.value);
}

PresetFolder* AM_View_PresetBrowser::displayRootFolder(ModulePresetList& list) const
{
    return list.getDisplayRootFolder();
}

void AM_View_PresetBrowser::updateDisplayRoot()
{
    ModulePresetList* list = presetList();
    if (!displayPathLabel || !list) {
        return;
    }
    // The path row is active only when the display root is a folder other than the library's root.
    // The manager stack is laid out again only when that changes, with displayRootShown holding
    // the last answer, so repeated list messages cost no new layout.
    if (displayRootStack) {
        PresetFolder* folder = displayRootFolder(*list);
        const bool shown = folder != nullptr && folder != list->rootFolder.get();
        displayRootStack->setActive(shown);
        if (shown != displayRootShown) {
            displayRootShown = shown;
            if (managerStack) {
                managerStack->setNeedsLayout();
            }
            invalidate();
        }
    }
    displayPathLabel->setText(list->displayRootPath.c_str());
}

void AM_View_PresetBrowser::updateRestoreLabel()
{
    ModulePresetList* list = presetList();
    // Without a snapshot the label keeps its previous text; it is not emptied.
    if (restoreLabel && list && list->restoreSnapshot) {
        restoreLabel->setText(list->restoreSnapshot->name.c_str());
    }
}

// --- messages ----------------------------------------------------------------------------

void AM_View_PresetBrowser::showDatabaseState(int32_t type, int32_t value)
{
    // The message type picks the text: ready gives "ready", busy gives "wait" for value 2 and
    // "scan" for any other value, and a due scan gives "refresh". Only the ready message enables
    // the search field, and both others disable it.
    const bool ready = type == kPresetMessageDatabaseReady;
    if (searchField) {
        searchField->setEnabled(ready);
    }
    if (!databaseIndicator) {
        return;
    }
    if (ready) {
        databaseIndicator->text = "ready";
    } else if (type == kPresetMessageDatabaseBusy) {
        databaseIndicator->text = value == kDatabaseWaiting ? "wait" : "scan";
    } else {
        databaseIndicator->text = "refresh";
    }
    databaseIndicator->currentState = ready ? INDICATOR_READY : INDICATOR_BUSY;
    databaseIndicator->invalidate();
}

void AM_View_PresetBrowser::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    ModulePresetList* list = presetList();
    // The browser reacts first and then passes each message on to the base class, including those
    // it handled itself. For the search list and folder messages, `data` is read as a character
    // string, so senders must pass one.
    switch (type) {
    case AM_ControlMessage::PANE_SHOWN:
        updateViewMenuButtons();
        showSearchText();
        break;
    case kPresetMessageCurrentPresetChanged:
        updateRestoreLabel();
        break;
    case kPresetMessagePresetListChanged:
    case kPresetMessageFoldersChanged:
        updateDisplayRoot();
        updateJunkButton();
        break;
    case AM_ControlMessage::PREFERENCES:
        connectChildren();
        break;
    case AM_ControlMessage::RESTORE_PRESET:
        if (list) {
            list->restoreCurrentPreset();
        }
        break;
    case kPresetMessageSearchListsChanged:
        handleSearchListsChanged(static_cast<const char*>(data));
        break;
    case kPresetMessageLeftSearchFolder:
        endSearch();
        break;
    case kPresetMessageFolderSelected:
        handleFolderSelected(static_cast<const char*>(data));
        break;
    case kPresetMessageViewPreference:
        updateTagInspectorButton();
        break;
    case kPresetMessageDatabaseReady:
    case kPresetMessageDatabaseBusy:
    case kPresetMessageDatabaseScanDue:
        showDatabaseState(type, value);
        break;
    case AM_ControlMessage::SHOW_DIRECTORY:
        enterDirectoryMode();
        break;
    case AM_ControlMessage::SHOW_SEARCH:
        enterSearchMode();
        break;
    case AM_ControlMessage::TAGGER_SHOWN:
        if (list) {
            list->taggerShown[0] = value != 0;
            list->taggerShown[1] = value != 0;
        }
        break;
    default:
        break;
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_PresetBrowser::enterDirectoryMode()
{
    // Directory and search mode exclude each other, so both flags are set together before
    // updateColumns reads them to switch the frame stacks.
    directoryMode = true;
    searchMode = false;
    updateColumns();
    if (managerStack) {
        managerStack->setNeedsLayout();
    }
    showSearchText();
}

void AM_View_PresetBrowser::enterSearchMode()
{
    // An open search is continued. Only without one is a new search started, with empty text and
    // filters in the current scope, so that search mode has a search to show.
    if (!currentSearch) {
        startSearch(std::string(), {}, {}, searchScope());
    }
    directoryMode = false;
    searchMode = true;
    updateColumns();
    if (managerStack) {
        managerStack->setNeedsLayout();
    }
    showSearchText();
}

void AM_View_PresetBrowser::onTimer()
{
    if (!databaseIndicator) {
        return;
    }
    // Progress is compared in whole pixels to avoid needless redraws. On an indicator 200 wide,
    // going from 0.501 to 0.504 stays at pixel 100 and draws nothing, while 0.506 reaches 101 and
    // does.
    const float pixels = std::floor(getScanProgress() * databaseIndicator->getBounds()[2]);
    if (pixels != lastProgressPixels) {
        lastProgressPixels = pixels;
        databaseIndicator->invalidate();
    }
}

float AM_View_PresetBrowser::getProgress(AM_ViewControl* control)
{
    (void)control;
    return getScanProgress();
}

float AM_View_PresetBrowser::getScanProgress()
{
    ModulePresetList* list = presetList();
    if (!list) {
        return 0.0f;
    }
    // No list at all reads as 0, but a list whose database is not usable reads as 1, so the
    // indicator shows a full bar when there is no scan to follow.
    if (!databaseUsable(*list)) {
        return 1.0f;
    }
    return list->database->scanProgress();
}

void AM_View_PresetBrowser::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    // The base call decides whether `visible` really changes, so it is compared before and after.
    // Showing the browser takes the snapshot that RESTORE_PRESET goes back to, and hiding it drops
    // the snapshot. Showing an already visible browser must not replace it with a later preset.
    const bool before = visible;
    AM_ViewControl::setVisible(visibleNow, layers, withSiblings);
    ModulePresetList* list = presetList();
    if (visible == before || !list) {
        return;
    }
    if (visible) {
        list->takeRestoreSnapshot();
        updateRestoreLabel();
    } else {
        list->restoreSnapshot.reset();
    }
}

int32_t AM_View_PresetBrowser::buildEditMenu(const float point[2], bool show)
{
    // The base entries and a separator; the browser has no edit entries of its own.
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        // The base class is asked with show set to false, so it only contributes its entries; the
        // caller's `show` goes to the shared helper.
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    });
}

// --- menus -------------------------------------------------------------------------------

bool AM_View_PresetBrowser::controlContextMenu(AM_ViewControl* control, const float position[2], int32_t modifiers)
{
    (void)control;
    // Bit 0 of the result says that a menu was opened; the chosen entry in the higher bits is not
    // needed here.
    return (showViewMenu(position, modifiers) & 1) != 0;
}

int32_t AM_View_PresetBrowser::showViewMenu(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    ModulePresetList* list = presetList();
    if (!list || !viewMan) {
        return 0;
    }
    AM_Menu::Menu menu(viewMan);
    const bool info = list->settings.showPresetInfo.value;
    AM_Menu::Action* showInfo = menu.addAction("Show Preset Info", [this] {
        // Looks the list up again when the entry is chosen, instead of capturing the pointer that
        // was valid when the menu was built.
        if (ModulePresetList* presets = presetList()) {
            presets->setSetting(presets->settings.showPresetInfo, !presets->settings.showPresetInfo.value);
            updateColumns();
        }
    });
    showInfo->flags |= AM_MenuTable::CHECKABLE | (info ? AM_MenuTable::CHECKED : 0u);
    if (list->database &&
        list->database->tagDescription().groups.size() >= static_cast<size_t>(kMinimumTagGroups)) {
        AM_Menu::Action* showTags = menu.addAction("Show Tags In Preset Info", [this] {
            if (ModulePresetList* presets = presetList()) {
                presets->toggleViewPreference();
                updateColumns();
            }
        });
        // The tag entry is listed while preset info is hidden, but it is unavailable then, because
        // the tags are part of that info.
        showTags->flags |= AM_MenuTable::CHECKABLE |
                           (list->settings.showTagsInPresetInfo.value ? AM_MenuTable::CHECKED : 0u) |
                           (info ? 0u : AM_MenuTable::UNAVAILABLE);
    }
    viewMan->openMenu(this, point, 0);
    const int32_t result = viewMan->popupMenu(menu, 0);
    // Packs two answers into one number: bit 0 is set for "menu opened", and the low byte of the
    // menu's result sits above it. Result 3 gives 1 + 256 * 3 = 769. The early return of 0 is the
    // only even value.
    return 1 + kMenuResultShift * (result & kMenuResultByte);
}

// Lists the folder itself first and then each parent up to the root, as title and full path.
// "/A/B/" gives B with "/A/B", A with "/A", and "/" with "/". A path without a leading slash ends
// at its first element, and an empty path gives no entries.
std::vector<std::pair<std::string, std::string>> AM_View_PresetBrowser::displayRootEntries(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::string p = path;
    // Trailing slashes would produce an entry with an empty title. The size check keeps the path
    // "/" itself intact.
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    // Every step drops one element, and the parent of "/" is empty: the walk ends.
    while (!p.empty()) {
        if (p == "/") {
            entries.emplace_back("/", p);
            break;
        }
        const size_t slash = p.rfind('/');
        entries.emplace_back(slash == std::string::npos ? p : p.substr(slash + 1), p);
        if (slash == std::string::npos) {
            break;
        }
        p = slash == 0 ? std::string("/") : p.substr(0, slash);
    }
    return entries;
}

bool AM_View_PresetBrowser::mouseDown(const float point[2], int32_t modifiers)
{
    // Only presses on the path label count. With the CONTEXT modifier they open a menu of the
    // parent folders, otherwise they select the display root. Every path returns false, also after
    // something was done.
    ModulePresetList* list = presetList();
    if (!displayPathLabel || !inside(displayPathLabel->getBounds(), point) || !list) {
        return false;
    }
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (!viewMan) {
            return false;
        }
        AM_Menu::Menu menu(viewMan);
        for (const auto& [title, path] : displayRootEntries(list->displayRootPath)) {
            // The path is captured by value because the entries are gone once the loop ends. The
            // folder is searched when the entry is chosen, and if it no longer exists the display
            // root stays as it is.
            menu.addAction(title, [this, folderPath = path] {
                ModulePresetList* presets = presetList();
                if (!presets) {
                    return;
                }
                PresetFolder* folder = folderPath == presets->rootFolder->getPath()
                                           ? presets->rootFolder.get()
                                           : presets->rootFolder->findByPath(folderPath, false);
                if (folder) {
                    presets->setDisplayRootPath(folder->getPath());
                }
            });
        }
        viewMan->openMenu(this, point, 0);
        viewMan->popupMenu(menu, 0);
        return false;
    }
    PresetFolder* displayRoot = displayRootFolder(*list);
    PresetFolder* current = nullptr;
    if (!list->currentFolderPath.empty()) {
        current = list->currentFolderPath == list->rootFolder->getPath()
                      ? list->rootFolder.get()
                      : list->rootFolder->findByPath(list->currentFolderPath, false);
        // A selected folder whose directory has disappeared is treated as no selection, so the
        // click below selects the display root again even when that was the folder. The error code
        // form keeps a failing file system check from throwing.
        if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(current)) {
            boost::system::error_code error;
            if (!boost::filesystem::is_directory(fileFolder->getDirectory(), error)) {
                current = nullptr;
            }
        }
    }
    if (displayRoot && current != displayRoot) {
        list->setSelectedFolder(displayRoot, true);
    }
    return false;
}

void AM_View_PresetBrowser::doubleClick(const float point[2], int32_t modifiers)
{
    // Repeats the press. Without the CONTEXT modifier the repeat has no effect once the display
    // root is the current folder and its directory exists.
    mouseDown(point, modifiers);
}
