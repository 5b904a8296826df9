// The MIDI assignment table: creation, the assignable parameters and their
// order, the rows over the editor's map, the chosen menu entries, the
// announcements to the audio side and the reloads on a new file generation.

#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Table/GenericTableColumn_Trigger.h"
#include "AM_View/Controls/Table/MidiAssignMenuTable.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

/// A sub-table of the shared names as the enumeration columns read it.
const char (*namesOf(const FixedString32* first))[32]
{
    return reinterpret_cast<const char (*)[32]>(first->text);
}

/// Byte order of unsigned bytes, as the C string comparison orders.
int compareBytes(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr const char* kTarget = "Preferences";

} // namespace

// --- Creation ----------------------------------------------------------------------

AM_ViewControl* AM_View_MidiAssignMenu::create(AM_ViewManBase* viewMan, const float rect[4])
{
    std::vector<std::unique_ptr<AbstractTableColumn>> columns;
    columns.push_back(std::make_unique<MidiAssignMenuTableColumn_Parameter>(
        "Parameter", COLUMN_PARAMETER, "widthParamName", new MidiAssignMenuTable_ParameterInteraction()));
    columns.push_back(std::make_unique<MidiAssignMenuTableColumn_Enum>(
        "Channel", COLUMN_CHANNEL, "widthChannel", namesOf(MidiChannelNames.data()),
        static_cast<int32_t>(MidiChannelNames.size()), new MidiAssignMenu_ChannelInteraction()));
    // The controller names "1" to "127" and the pair names "00+32" to "31+63"
    // lie one after the other in the shared table.
    static_assert(MidiControllerPairNames.data() == MidiControllerNumberNames.data() + MidiControllerNumberNames.size());
    columns.push_back(std::make_unique<MidiAssignMenuTableColumn_Enum>(
        "Controller", COLUMN_CONTROLLER, "widthControllerNr", namesOf(MidiControllerNumberNames.data()),
        static_cast<int32_t>(MidiControllerNumberNames.size() + MidiControllerPairNames.size()),
        new MidiAssignMenu_ControllerInteraction()));
    columns.push_back(std::make_unique<MidiAssignMenuTableColumn_Enum>(
        "Mode", COLUMN_MODE, "widthMode", namesOf(ValueSnapModeNames.data()),
        static_cast<int32_t>(ValueSnapModeNames.size()), new MidiAssignMenu_ModeInteraction()));
    columns.push_back(std::make_unique<MidiAssignMenuTableColumn_Enum>(
        "Type", COLUMN_TYPE, "widthResolution", namesOf(MidiControllerModeNames.data()),
        static_cast<int32_t>(MidiControllerModeNames.size()), new MidiAssignMenu_TypeInteraction()));
    columns.push_back(std::make_unique<GenericTableColumn_NoHeaderTrigger>(
        "Delete", COLUMN_DELETE, new MidiAssignMenuTable_DeleteInteraction(), "Delete"));

    std::vector<std::unique_ptr<TableToolbarButton>> buttons;
    buttons.push_back(std::make_unique<MidiTableAddRowButton>(new MidiAssignMenuTable_AddNewRowInteraction()));
    buttons.push_back(std::make_unique<MidiTableDeleteAllButton>(new MidiAssignMenuTable_DeleteAllInteraction()));

    auto* table = new AM_View_MidiAssignMenu(viewMan, rect, std::move(columns), std::move(buttons));
    table->createPageActions();
    return table;
}

AM_View_MidiAssignMenu::AM_View_MidiAssignMenu(AM_ViewManBase* owner, const float rect[4],
                                               std::vector<std::unique_ptr<AbstractTableColumn>> tableColumns,
                                               std::vector<std::unique_ptr<TableToolbarButton>> buttons)
    : AM_View_AbstractTableControl(owner, rect, std::move(tableColumns), std::move(buttons))
{
    newAssignment.channel = 1;
    newAssignment.controller = 1;
    newAssignment.parameter = 0;
    newAssignment.mode = MODE_NORMAL;
    newAssignment.type = 2;
    const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
    modeRange[1] = 3 + 2 * (product && product->isInstrument ? 1 : 0);
    nameAfterType();
    setCreator(&create);
    gapYRow = 5.0f;
    collectParameters();
    layoutColumns();
}

bool AM_View_MidiAssignMenu::isAssignable(const ParamDef& record)
{
    const int32_t kind = record.type & 0xff;
    if (kind == AM_ParamTypeMeter || kind == AM_ParamTypeData || kind == AM_ParamTypeParamIndex) {
        return false;
    }
    if ((record.flags & (AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable | AM_ParamFlagNotLearnable)) != 0) {
        return false;
    }
    // A NaN bound compares unequal: such a parameter stays offered.
    return !(record.maximum == record.minimum);
}

bool AM_View_MidiAssignMenu::moduleNameLess(const std::string& a, const std::string& b)
{
    if (a.size() == b.size()) {
        return compareBytes(a, b) < 0;
    }
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    const std::string_view stem = std::string_view(shorter).substr(0, shorter.empty() ? 0 : shorter.size() - 1);
    if (std::string_view(longer).substr(0, stem.size()) == stem) {
        return &shorter == &a;
    }
    return compareBytes(a, b) < 0;
}

std::string AM_View_MidiAssignMenu::moduleLongName(const AM_ModuleDirectoryEntry* module)
{
    return module ? std::string(module->longName, strnlen(module->longName, sizeof module->longName)) : std::string();
}

void AM_View_MidiAssignMenu::collectParameters()
{
    assignableParameters.clear();
    moduleNames.clear();
    moduleIds.clear();
    singleModule.clear();
    parameterCount = 0;
    AM_IParameterProvider* provider = getProvider();
    if (!provider) {
        return;
    }
    const int32_t n = provider->getNumParameters();
    for (int32_t i = 0; i < n; ++i) {
        const ParamDef* record = provider->getParameterRecord(i, false);
        if (!record || !isAssignable(*record)) {
            continue;
        }
        assignableParameters.push_back(record);
        ++parameterCount;
        const AM_ModuleDirectoryEntry* module = provider->getModuleEntry(record->moduleId);
        const std::string name = moduleLongName(module);
        if (!module || name.empty()) {
            continue;
        }
        const auto known = std::find(moduleNames.begin(), moduleNames.end(), name);
        if (known == moduleNames.end()) {
            moduleNames.push_back(name);
            moduleIds.push_back(module->id);
        }
    }
    // Equal long names keep the catalogue's order, so every editor lists them alike.
    std::stable_sort(assignableParameters.begin(), assignableParameters.end(),
                     [](const ParamDef* a, const ParamDef* b) {
                         const int order = compareBytes(a->longNameView(), b->longNameView());
                         return order != 0 ? order < 0 : a->index < b->index;
                     });
    parameterTitles.clear();
    for (const ParamDef* record : assignableParameters) {
        parameterTitles.emplace_back(record->longNameView());
    }
    if (moduleNames.size() == 1) {
        singleModule.push_back(moduleNames.front());
    }
    std::vector<size_t> order(moduleNames.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return moduleNameLess(moduleNames[a], moduleNames[b]); });
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    for (size_t i : order) {
        names.push_back(moduleNames[i]);
        ids.push_back(moduleIds[i]);
    }
    moduleNames = std::move(names);
    moduleIds = std::move(ids);
}

// --- Rows ----------------------------------------------------------------------------

AM_MIDIAssign* AM_View_MidiAssignMenu::getMap()
{
    return viewMan ? viewMan->obtainMidiAssignMap() : nullptr;
}

AM_IParameterProvider* AM_View_MidiAssignMenu::getProvider()
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

int32_t AM_View_MidiAssignMenu::getNumRows()
{
    const AM_MIDIAssign* map = getMap();
    return map ? std::clamp(map->getCount(), 0, AM_MIDIAssign::kMaxAssignments) : 0;
}

bool AM_View_MidiAssignMenu::isNewRow(int32_t dataRow)
{
    return dataRow == getNumRows();
}

MidiAssignment* AM_View_MidiAssignMenu::recordAt(int32_t dataRow)
{
    AM_MIDIAssign* map = getMap();
    const int32_t count = getNumRows();
    if (dataRow == count) {
        return &newAssignment;
    }
    if (!map || dataRow < 0 || dataRow > count) {
        return nullptr;
    }
    return &map->assignmentAt(dataRow);
}

void AM_View_MidiAssignMenu::setNewRowShown(bool shown)
{
    if (newAssignment.mode == MODE_SELECTED || newAssignment.mode == MODE_FINE_SELECTED) {
        newAssignment.mode = MODE_NORMAL;
    }
    AM_View_AbstractTableControl::setNewRowShown(shown);
}

std::string AM_View_MidiAssignMenu::parameterText(int32_t dataRow)
{
    if (isNewRow(dataRow)) {
        return " -not assigned- ";
    }
    const MidiAssignment* record = recordAt(dataRow);
    if (!record) {
        return {};
    }
    if (record->mode == MODE_SELECTED) {
        return "Last Clicked Control";
    }
    if (record->mode == MODE_FINE_SELECTED) {
        return "Last Clicked Control Fine";
    }
    AM_IParameterProvider* provider = getProvider();
    // Only an index of the catalogue is looked up: a file may name one that
    // the catalogue no longer has.
    const ParamDef* parameter = provider && record->parameter >= 0 && record->parameter < provider->getNumParameters()
                                    ? provider->getParameterRecord(record->parameter, false)
                                    : nullptr;
    if (!parameter) {
        return "none";
    }
    const std::string name(parameter->longNameView());
    const AM_ModuleDirectoryEntry* module = provider->getModuleEntry(parameter->moduleId);
    const std::string moduleName = moduleLongName(module);
    if (moduleName.empty() || (!singleModule.empty() && moduleName == singleModule.front())) {
        return name;
    }
    return moduleName + ":" + name;
}

// --- Announcements -----------------------------------------------------------------

bool AM_View_MidiAssignMenu::notifyRowChanged(int32_t dataRow)
{
    AM_MIDIAssign* map = getMap();
    AM_View_Interface* bridge = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!map || !bridge || dataRow < 0 || dataRow >= getNumRows()) {
        return false;
    }
    char line[512];
    AM_MIDIAssign::formatAssignment(AM_TextBuffer{line, sizeof line}, map->assignmentAt(dataRow), bridge);
    char argument[512];
    printFormatted(argument, "%d->%s", dataRow, line);
    return bridge->sendMessage(kTarget, "SINGLE_MIDI_ASSIGN_CHANGED", argument);
}

bool AM_View_MidiAssignMenu::deleteRow(int32_t dataRow)
{
    AM_MIDIAssign* map = getMap();
    AM_View_Interface* bridge = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!map || !bridge || dataRow < 0 || dataRow >= getNumRows()) {
        return false;
    }
    char argument[16];
    printFormatted(argument, "%d", dataRow);
    if (!bridge->sendMessage(kTarget, "SINGLE_MIDI_ASSIGN_DELETED", argument)) {
        return false;
    }
    // The audio side removes the same record; until its file comes back the
    // table shows the later records moved up, as they will be.
    map->remove(dataRow);
    ++mapEpoch;
    setCurrentRow(-1, true, true);
    invalidate();
    return true;
}

namespace {

/// Sends the template as a new assignment; false when nothing was sent.
bool sendAddition(AM_View_Interface* bridge, const MidiAssignment& record)
{
    if (!bridge) {
        return false;
    }
    char line[512];
    AM_MIDIAssign::formatAssignment(AM_TextBuffer{line, sizeof line}, record, bridge);
    return bridge->sendMessage(kTarget, "ADD_MIDI_ASSIGN", line);
}

} // namespace

// --- Presses, drags and menus ----------------------------------------------------

int64_t AM_View_MidiAssignMenu::loadedCounter() const
{
    return viewMan ? viewMan->getLoadedMidiAssignCounter() : -1;
}

bool AM_View_MidiAssignMenu::stampValid(const Stamp& stamp) const
{
    return stamp.epoch == mapEpoch && stamp.loaded == loadedCounter();
}

bool AM_View_MidiAssignMenu::pressStillValid() const
{
    return stampValid(pressStamp);
}

MidiAssignment* AM_View_MidiAssignMenu::beginRowMenu(int32_t dataRow)
{
    MidiAssignment* record = recordAt(dataRow);
    menuRow = record ? dataRow : -1;
    menuStamp = currentStamp();
    return record;
}

bool AM_View_MidiAssignMenu::mouseDown(const float point[2], int32_t modifiers)
{
    pressStamp = currentStamp();
    pendingChange = false;
    const bool kept = AM_View_AbstractTableControl::mouseDown(point, modifiers);
    // Only a press that keeps the drag (a channel or controller cell) drags a row.
    dragRow = kept ? getCurrentAbsRow() : -1;
    if (const MidiAssignment* record = dragRow >= 0 ? recordAt(dragRow) : nullptr) {
        dragBefore = *record;
    }
    return kept;
}

void AM_View_MidiAssignMenu::mouseDrag(const float point[2])
{
    const bool scrolling = isDraggingScrollbar();
    if (tableDrag(point) != 0 && !scrolling && dragRow >= 0 && dragRow < getNumRows()) {
        pendingChange = true;
    }
}

void AM_View_MidiAssignMenu::mouseUp(const float point[2])
{
    AM_View_AbstractTableControl::mouseUp(point);
    if (pendingChange && dragRow >= 0) {
        if (!pressStillValid()) {
            // The map was reloaded under the drag: what it moved is gone.
            invalidate();
        } else if (!notifyRowChanged(dragRow)) {
            // Not sent: the row shows what the audio side still has.
            if (MidiAssignment* record = recordAt(dragRow); record && dragRow < getNumRows()) {
                *record = dragBefore;
            }
            invalidate();
        }
    }
    pendingChange = false;
}

bool AM_View_MidiAssignMenu::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                               const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t kind = AM_MenuTag(entry.tag).code();
    const auto column = AM_MenuTag(entry.tag).highBits();
    const bool popup = menuTag == 0;
    const bool ours = (kind == KIND_PARAMETER && (popup || menuTag == AM_MenuTable::EDITOR_MENU_TAG)) ||
                      (kind == KIND_VALUE && popup);
    if (!ours) {
        return AM_View_AbstractTableControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (!entry.data) {
        return true;
    }
    // The row of the press that opened the menu, while the map is the one
    // of that press: after a reload the row may hold another assignment.
    const int32_t row = menuRow;
    if (!stampValid(menuStamp) || row < 0 || row > getNumRows()) {
        invalidate();
        return true;
    }
    MidiAssignment* record = recordAt(row);
    if (!record) {
        return true;
    }
    if (kind == KIND_PARAMETER) {
        chooseParameter(row, *record, static_cast<const ParamDef*>(entry.data));
    } else {
        chooseValue(column, row, *record, static_cast<const char*>(entry.data));
    }
    return true;
}

// Sends the new row's template as an addition; the new row goes once it is in the map.
void AM_View_MidiAssignMenu::addNewAssignment()
{
    AM_View_Interface* bridge = viewMan ? viewMan->getViewInterface() : nullptr;
    if (sendAddition(bridge, newAssignment)) {
        newRowShown = false;
    }
}

void AM_View_MidiAssignMenu::chooseParameter(int32_t row, MidiAssignment& record, const ParamDef* chosen)
{
    // Only a record this table offered (the data of a menu built earlier).
    if (std::find(assignableParameters.begin(), assignableParameters.end(), chosen) == assignableParameters.end()) {
        return;
    }
    if (isNewRow(row)) {
        newAssignment.parameter = chosen->index;
        addNewAssignment();
    } else {
        if (record.mode == MODE_SELECTED || record.mode == MODE_FINE_SELECTED) {
            record.mode = MODE_NORMAL;
        }
        record.parameter = chosen->index;
        notifyRowChanged(row);
    }
    invalidate();
}

// A mode or type named text, from the popup of its column.
void AM_View_MidiAssignMenu::chooseValue(int32_t column, int32_t row, MidiAssignment& record, const char* text)
{
    const bool newRow = isNewRow(row);
    auto named = [text](const FixedString32& name) { return std::strncmp(text, name.text, sizeof name.text) == 0; };
    if (column == COLUMN_MODE || column == COLUMN_TYPE) {
        const bool mode = column == COLUMN_MODE;
        const int32_t* range = mode ? modeRange : typeRange;
        const auto size = static_cast<int32_t>(mode ? ValueSnapModeNames.size() : MidiControllerModeNames.size());
        for (int32_t k = std::max(range[0], 0); k <= std::min(range[1], size - 1); ++k) {
            if (!named(mode ? ValueSnapModeNames[static_cast<size_t>(k)]
                            : MidiControllerModeNames[static_cast<size_t>(k)])) {
                continue;
            }
            (mode ? record.mode : record.type) = static_cast<uint8_t>(k);
            if (!newRow) {
                notifyRowChanged(row);
            }
            invalidate();
        }
    } else if (column == 5 || column == 6) {
        for (int32_t k = 0; k < static_cast<int32_t>(ValueSnapModeNames.size()); ++k) {
            if (!named(ValueSnapModeNames[static_cast<size_t>(k)])) {
                continue;
            }
            if (newRow) {
                newAssignment.mode = static_cast<uint8_t>(k);
                newAssignment.parameter = 0;
                addNewAssignment();
                newAssignment.mode = MODE_NORMAL;
            } else {
                record.mode = static_cast<uint8_t>(k);
                notifyRowChanged(row);
            }
            invalidate();
            break;
        }
    }
}

// --- Generations, timer and visibility --------------------------------------------

void AM_View_MidiAssignMenu::reloadMap()
{
    if (viewMan) {
        viewMan->loadMidiAssignments();
    }
    ++mapEpoch;
}

void AM_View_MidiAssignMenu::textMessage(const char* message, const char* argument)
{
    if (!message || std::strcmp(message, "MIDI_ASSIGN_MAP_CHANGED") != 0) {
        return;
    }
    // The argument begins with the generation; one without a leading
    // number ("x") is ignored (the framework's scan would read it as 0).
    const char* digits = argument;
    while (digits && (*digits == ' ' || *digits == '\t')) {
        ++digits;
    }
    int64_t generation = 0;
    const char* end = digits ? digits + std::strlen(digits) : nullptr;
    const auto read = digits ? std::from_chars(*digits == '+' ? digits + 1 : digits, end, generation)
                             : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (!digits || read.ec != std::errc() || generation == lastGeneration) {
        return;
    }
    reloadMap();
    invalidate();
    lastGeneration = generation;
}

void AM_View_MidiAssignMenu::onTimer()
{
    AM_View_AbstractTableControl::onTimer();
    ++tickCount;
    if (tickCount % GENERATION_TICKS == 0) {
        tickCount = 0;
        if (isShown(false) && static_cast<int64_t>(AM_MIDIAssign::getGeneration()) != lastGeneration) {
            reloadMap();
            invalidate();
            lastGeneration = static_cast<int64_t>(AM_MIDIAssign::getGeneration());
        }
    }
    if (deleteAllPaneShown) {
        AM_ViewControl* pane = getDeleteAllPane();
        if (pane && pane->isShown(false)) {
            return;
        }
        invalidate();
        deleteAllPaneShown = false;
    }
}

void AM_View_MidiAssignMenu::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    const bool before = isShown(false);
    AM_View_AbstractTableControl::setVisible(visibleNow, layers, withSiblings);
    invalidate();
    const bool after = isShown(false);
    if (viewMan && before != after) {
        viewMan->closeOverlayPanes(overlayMemory, after);
    }
}
