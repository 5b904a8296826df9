// The modulation table: creation, the source range and names, the
// candidates and rows over the engine's selectors, the edit and assign
// menus, deletion and its GUI-script property.

#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_ModSources.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueDisplay.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueSlider.h"
#include "AM_View/Controls/Table/GenericTableColumn_Trigger.h"
#include "AM_View/Controls/Table/ModulationTable.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cstring>

namespace {

/// The whole value of a float, 0 for one that is no finite number or lies
/// beyond the whole numbers a selector holds.
int32_t wholeValue(float v)
{
    // The limit keeps the cast below in range, since converting an out-of-range float to int32_t
    // is undefined. The cast drops the fraction toward zero: 3.9 gives 3, -2.7 gives -2, while
    // 2.0e9 and NaN give 0.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) {
        return 0;
    }
    return static_cast<int32_t>(v);
}

/// Kept within the table's room: the source names come from the engine.
constexpr int32_t kMaxSourceNames = 4096;

} // namespace

// --- Creation ----------------------------------------------------------------------

AM_ViewControl* AM_View_ModulationTable::create(AM_ViewManBase* viewMan, const float rect[4])
{
    // The columns and buttons are built first and moved into the table, which owns them from then
    // on. The page actions are created only once the table object is complete.
    std::vector<std::unique_ptr<AbstractTableColumn>> columns;
    columns.push_back(std::make_unique<ModulationTableTableColumn_Parameter>(
        "Parameter", 0, COLUMN_PARAMETER, new ModulationTableTableColumn_ParameterInteraction()));
    columns.push_back(std::make_unique<GenericTableColumn_FloatValueSlider>(
        "Mod Depth", 1, COLUMN_DEPTH,
        new ModulationTable_DragDepthInteraction(DEPTH_SENSITIVITY, DragFloatValueInteraction::AXIS_HORIZONTAL)));
    columns.push_back(std::make_unique<GenericTableColumn_FloatValueDisplay>(
        "Mod Depth 2", 1, COLUMN_DEPTH_NUMBER,
        new ModulationTable_DragDepthInteraction(DEPTH_SENSITIVITY, DragFloatValueInteraction::AXIS_VERTICAL)));
    columns.push_back(std::make_unique<GenericTableColumn_NoHeaderTrigger>(
        "Delete", COLUMN_DELETE, new ModulationTableTableColumn_DeleteInteraction(), "deleteRow"));
    std::vector<std::unique_ptr<TableToolbarButton>> buttons;
    buttons.push_back(std::make_unique<TableToolbarButton>("Add", new ModulationTable_AddNewRowInteraction(), 0));
    auto* table = new AM_View_ModulationTable(viewMan, rect, std::move(columns), std::move(buttons));
    table->createPageActions();
    return table;
}

// The names are built here only if a bridge is already there. Otherwise namesBuilt stays false,
// and watchSource or buildEditMenu builds them at the next call.
AM_View_ModulationTable::AM_View_ModulationTable(AM_ViewManBase* owner, const float rect[4],
                                                 std::vector<std::unique_ptr<AbstractTableColumn>> tableColumns,
                                                 std::vector<std::unique_ptr<TableToolbarButton>> buttons)
    : AM_View_AbstractTableControl(owner, rect, std::move(tableColumns), std::move(buttons))
{
    nameAfterType();
    setCreator(&create);
    buildSourceNames();
    layoutColumns();
}

// A missing selector or bridge reads as 0, the same value deleteRow writes to disconnect a
// selector, so callers can't tell the two cases apart.
int32_t AM_View_ModulationTable::selectorValue(const ParamDef* selector) const
{
    AM_View_Interface* bridge = getBridge();
    return selector && bridge ? wholeValue(bridge->getParameterValue(selector->index, false)) : 0;
}

// A value counts as named when its formatted text is neither empty nor just its own number: 12
// shown as "12" is unnamed, 12 shown as "Env 2" is named.
bool AM_View_ModulationTable::namesValue(const ParamDef* selector, int32_t v) const
{
    AM_View_Interface* bridge = getBridge();
    if (!selector || !bridge) {
        return false;
    }
    char text[FixedString32::capacity] = {};
    const float value = static_cast<float>(v);
    bridge->formatParameterValue(selector->index, &value, text, sizeof text);
    return text[0] && std::to_string(v) != text;
}

// Fills sourceNames once, from the selector with the widest whole-number range. Position k in the
// list stands for the value lowestSource + k; sourceName, watchSource and the edit menu all rely
// on that, so an entry must never be skipped or reordered.
void AM_View_ModulationTable::buildSourceNames()
{
    AM_View_Interface* bridge = getBridge();
    // The flag is set only when a bridge exists, so a call that comes too early does not block a
    // later one.
    if (namesBuilt || !bridge) {
        return;
    }
    namesBuilt = true;
    std::vector<ModulationTableRow> all;
    // collectCandidates filters by watchedSource. Setting it to -1 for this one call lets every
    // source selector take part in the search, whatever the table watches at the moment.
    const int32_t watched = watchedSource;
    watchedSource = -1;
    collectCandidates(&all);
    watchedSource = watched;
    const ParamDef* widest = nullptr;
    double widestRange = 0.0;
    for (const ModulationTableRow& row : all) {
        const ParamDef* p = row.selector;
        if (!std::isfinite(p->minimum) || !std::isfinite(p->maximum)) {
            continue;
        }
        // The ends are truncated as wholeValue does it, so 0.0 to 20.9 counts as a range of 20. On
        // a tie the selector found first stays, because the comparison is strict.
        const double range = std::trunc(double(p->maximum)) - std::trunc(double(p->minimum));
        if (!widest || range > widestRange) {
            widest = p;
            widestRange = range;
        }
    }
    sourceNames.clear();
    if (!widest) {
        // Without a usable selector the list stays empty, and sourceName answers with plain digits
        // for any value.
        lowestSource = highestSource = 0;
        return;
    }
    lowestSource = wholeValue(widest->minimum);
    highestSource = wholeValue(widest->maximum);
    // The highest value is left out of this count and decided on its own below. For a range of 0
    // to 20 the loop names 0 to 19. A reversed range gives a negative count and no names.
    const int64_t count = std::min<int64_t>(int64_t(highestSource) - lowestSource, kMaxSourceNames);
    for (int64_t k = 0; k < count; ++k) {
        FixedString32 entry{};
        const float value = static_cast<float>(lowestSource + k);
        bridge->formatParameterValue(widest->index, &value, entry.text, FixedString32::capacity);
        entry.text[FixedString32::capacity - 1] = '\0';
        sourceNames.push_back(entry);
    }
    // The highest value is a source only when the bridge names it.
    if (highestSource > lowestSource && count < kMaxSourceNames && namesValue(widest, highestSource)) {
        FixedString32 entry{};
        const float value = static_cast<float>(highestSource);
        bridge->formatParameterValue(widest->index, &value, entry.text, FixedString32::capacity);
        entry.text[FixedString32::capacity - 1] = '\0';
        sourceNames.push_back(entry);
    }
}

// The reverse of watchSource's lookup. The position is computed in 64 bits so that the subtraction
// can't overflow. With lowestSource 0, value 5 reads entry 5, while -1 falls outside the list and
// comes back as "-1".
std::string AM_View_ModulationTable::sourceName(int32_t v) const
{
    const int64_t position = int64_t(v) - lowestSource;
    if (position >= 0 && position < static_cast<int64_t>(sourceNames.size())) {
        return sourceNames[static_cast<size_t>(position)].text;
    }
    return std::to_string(v);
}

// --- Candidates and rows -------------------------------------------------------------

void AM_View_ModulationTable::collectCandidates(std::vector<ModulationTableRow>* list)
{
    // A null list means the member candidates, which refreshRows and openAssignMenu read through
    // the head table. It is cleared before the bridge check, so no old entries remain when there
    // is no bridge.
    std::vector<ModulationTableRow>& out = list ? *list : candidates;
    out.clear();
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    const int32_t count = bridge->getNumParameters();
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef* p = bridge->getParameterRecord(i, false);
        if (!p || !AM_ModSources::isSourceSelector(*p)) {
            continue;
        }
        // -1 stands for no watched source and lets every selector through. Otherwise the selector
        // must be able to hold the value: with a maximum of 20, a watched 20 passes only if this
        // selector names it, and 21 never does.
        if (watchedSource != -1) {
            const int32_t top = wholeValue(p->maximum);
            if (watchedSource > top || (watchedSource == top && !namesValue(p, top)) ||
                !AM_View_Interface::acceptsValue(*p, watchedSource)) {
                continue;
            }
        }
        ModulationTableRow row;
        row.selector = p;
        row.module = bridge->getModuleEntry(p->moduleId);
        const std::string linked(p->linkedNameView());
        // The depth parameter is looked up by the selector's linked name within the same module.
        // Without a module or a linked name the row keeps no depth; depthValue then gives 0 and
        // writeDepth does nothing.
        if (row.module && !linked.empty()) {
            // The length is bounded by the array, so a short name that fills it without a
            // terminator is still read correctly.
            const std::string moduleName(row.module->shortName,
                                         strnlen(row.module->shortName, sizeof row.module->shortName));
            row.depth = bridge->findParameterIndex(moduleName.c_str(), linked.c_str());
        }
        out.push_back(row);
    }
}

// Chained tables share one candidate list, the one of the head table. A table whose head is not a
// modulation table uses its own.
AM_View_ModulationTable* AM_View_ModulationTable::headModulationTable()
{
    auto* head = dynamic_cast<AM_View_ModulationTable*>(getHeadTable());
    return head ? head : this;
}

float AM_View_ModulationTable::depthValue(const ModulationTableRow& row) const
{
    AM_View_Interface* bridge = getBridge();
    return row.depth && bridge ? bridge->getParameterValue(row.depth->index, false) : 0.0f;
}

// Values that are not finite are dropped before they reach the engine. No undo record is made
// here, so a caller that wants one has to add it.
void AM_View_ModulationTable::writeDepth(const ModulationTableRow& row, float value)
{
    AM_View_Interface* bridge = getBridge();
    if (row.depth && bridge && std::isfinite(value)) {
        bridge->updateParameter(row.depth->index, &value);
    }
}

// Brings the rows in line with the engine in two passes: rows whose selector no longer holds the
// watched source go, then candidates that hold it and are not yet listed are appended. Existing
// rows keep their order, and late arrivals stand at the end whatever their parameter index.
// Pointers into rows are invalid after this call.
void AM_View_ModulationTable::refreshRows()
{
    bool changed = false;
    for (size_t i = 0; i < rows.size();) {
        ModulationTableRow& row = rows[i];
        if (row.depth) {
            const float depth = depthValue(row);
            // NaN never equals itself, so a depth that is NaN counts as changed on each refresh
            // and the table is redrawn.
            if (depth != row.lastDepth || std::isnan(depth) || std::isnan(row.lastDepth)) {
                row.lastDepth = depth;
                changed = true;
            }
        }
        if (selectorValue(row.selector) != watchedSource) {
            // Erasing moves the next row into position i, so the loop continues without advancing.
            // Incrementing here would skip that row.
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        ++i;
    }
    if (watchedSource != -1) {
        for (const ModulationTableRow& candidate : headModulationTable()->candidates) {
            if (selectorValue(candidate.selector) != watchedSource) {
                continue;
            }
            // Rows are copies of candidates, so a match is made by the selector's parameter index
            // and not by address.
            const bool listed = std::any_of(rows.begin(), rows.end(), [&](const ModulationTableRow& row) {
                return row.selector->index == candidate.selector->index;
            });
            if (!listed) {
                rows.push_back(candidate);
                // The depth is stored at once, so the next refresh does not report the new row as
                // changed a second time.
                rows.back().lastDepth = depthValue(candidate);
                changed = true;
            }
        }
    }
    if (changed) {
        invalidate();
    }
}

void AM_View_ModulationTable::rowsChanged()
{
    refreshRows();
}

// Ticks count only while the table is shown. A hidden table does no work and resumes with the
// count it had.
void AM_View_ModulationTable::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    if (++tickCounter >= REFRESH_TICKS) {
        tickCounter = 0;
        refreshRows();
    }
}

// The pointer is good only until rows changes, which any refreshRows may do. An index outside the
// rows, the add row's included, gives null.
ModulationTableRow* AM_View_ModulationTable::rowAt(int32_t absRow)
{
    return absRow >= 0 && absRow < getNumRows() ? &rows[static_cast<size_t>(absRow)] : nullptr;
}

// The add row comes directly after the real ones: with 5 rows it has index 5, and only while it is
// shown.
bool AM_View_ModulationTable::isAddRow(int32_t absRow)
{
    return absRow == getNumRows() && isNewRowShown();
}

// Switches the table to the source of this name, by exact comparison; if two sources share a name,
// the first one wins. An unknown name returns false and leaves the watched source and the rows as
// they were. A null text is treated as an empty one.
bool AM_View_ModulationTable::watchSource(const char* sourceNameText)
{
    buildSourceNames();
    const std::string wanted(sourceNameText ? sourceNameText : "",
                             sourceNameText ? strnlen(sourceNameText, WATCHED_LIMIT) : 0);
    for (size_t j = 0; j < sourceNames.size(); ++j) {
        if (wanted == sourceNames[j].text) {
            watchedSource = lowestSource + static_cast<int32_t>(j);
            // The order matters: the candidates depend on the new watchedSource, and both
            // refreshes read the candidates. The attached table collects none of its own here; it
            // gets the value and reads the head's list.
            collectCandidates(nullptr);
            refreshRows();
            if (auto* next = dynamic_cast<AM_View_ModulationTable*>(getSlaveTable())) {
                next->watchedSource = watchedSource;
                next->refreshRows();
            }
            return true;
        }
    }
    return false;
}

// The base call comes first because the refresh of the attached table looks for its candidates
// through the head table. The new table takes over this table's source, whatever it watched
// before.
void AM_View_ModulationTable::attachSlaveTable(AM_View_AbstractTableControl* table)
{
    AM_View_AbstractTableControl::attachSlaveTable(table);
    if (auto* next = dynamic_cast<AM_View_ModulationTable*>(table)) {
        next->watchedSource = watchedSource;
        next->refreshRows();
    }
}

// --- Edits -----------------------------------------------------------------------------

void AM_View_ModulationTable::deleteRow(int32_t absRow)
{
    // The add row stands for no parameter, so deleting it only hides it and leaves nothing to
    // undo.
    if (isAddRow(absRow)) {
        setNewRowShown(false);
        return;
    }
    ModulationTableRow* row = rowAt(absRow);
    AM_View_Interface* bridge = getBridge();
    if (!row || !bridge) {
        return;
    }
    // The page state is taken before the write, since the removal may shorten the table. If the
    // last page was 2 and held one row, the last page becomes 1 and the view moves there instead
    // of staying on a page that no longer exists.
    const int32_t pagesBefore = getLastPage();
    const bool onLastPage = getPage() >= pagesBefore;
    // Copied out of the row because refreshRows erases that row below and leaves the pointer
    // dangling.
    const ParamDef* selector = row->selector;
    if (viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", selector, this));
    }
    // Selector value 0 means no source, and the assign menu offers such selectors as free again.
    // The depth parameter is not touched and keeps its value.
    const float none = 0.0f;
    bridge->updateParameter(selector->index, &none);
    if (viewMan) {
        viewMan->closeUndoStep();
    }
    refreshRows();
    if (AM_View_AbstractTableControl* next = getSlaveTable()) {
        next->refreshDown();
    }
    const int32_t pagesAfter = getLastPage();
    if (onLastPage && pagesAfter < pagesBefore) {
        setPage(pagesAfter);
        refreshRows();
    }
}

void AM_View_ModulationTable::openAssignMenu(const float point[2])
{
    AM_View_Interface* bridge = getBridge();
    if (!viewMan || !bridge) {
        return;
    }
    viewMan->openMenu(this, point, 0);
    // Taken from the head table, since an attached table's own list is not filled by watchSource.
    // Modules are gathered in the order they first appear; candidates without a module entry get
    // no place in the menu.
    const std::vector<ModulationTableRow>& all = headModulationTable()->candidates;
    std::vector<const AM_ModuleDirectoryEntry*> modules;
    for (const ModulationTableRow& row : all) {
        if (row.module && std::find(modules.begin(), modules.end(), row.module) == modules.end()) {
            modules.push_back(row.module);
        }
    }
    for (const AM_ModuleDirectoryEntry* module : modules) {
        const std::string shortName(module->shortName, strnlen(module->shortName, sizeof module->shortName));
        if (!bridge->isModuleEnabled(shortName.c_str())) {
            continue;
        }
        std::vector<const ModulationTableRow*> own;
        for (const ModulationTableRow& row : all) {
            if (row.module == module) {
                own.push_back(&row);
            }
        }
        if (own.empty()) {
            continue;
        }
        const std::string title(module->longName, strnlen(module->longName, sizeof module->longName));
        const int32_t submenu = viewMan->addSubMenu(0, title.c_str(), 0, true);
        // A refused submenu ends the filling, and the menu opens with the modules added so far.
        if (submenu == AM_MenuTable::REFUSED) {
            break;
        }
        for (const ModulationTableRow* row : own) {
            const int32_t v = selectorValue(row->selector);
            std::string text(row->selector->longNameView());
            uint32_t flags = AM_MenuTable::OWNED_TITLE;
            // A selector that already holds a source is listed with that source in brackets but
            // can't be chosen, so assigning here never replaces an existing connection.
            if (v != 0) {
                text += " (" + sourceName(v) + ")";
                flags |= AM_MenuTable::UNAVAILABLE;
            } else {
                flags |= AM_MenuTable::CHECKABLE;
            }
            // The id sits in the high 16 bits of the tag and the kind in the low ones;
            // handleMenuCommand splits them again. The selector travels as the entry's data and is
            // read back there as const, so the cast allows no write.
            viewMan->addMenuItem(submenu, ID_ASSIGN * 65536 + OWN_KIND, text.c_str(), 0, flags,
                                 const_cast<ParamDef*>(row->selector));
        }
    }
    viewMan->runMenu(0, 0);
}

// --- Menus -----------------------------------------------------------------------------

int32_t AM_View_ModulationTable::buildEditMenu(const float point[2], bool show)
{
    // With show the method opens and runs a menu of its own; without it, the entries are added to
    // a menu the caller has opened, and the result is 1.
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // Called with show false so that the base adds its entries to this menu and does not open
    // another.
    AM_View_AbstractTableControl::buildEditMenu(point, false);
    buildSourceNames();
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    sourceSubmenu = viewMan->addSubMenu(0, "Mod Source", 0, false);
    // 0 is the top level of the menu, so only a positive number is a submenu that can take the
    // source names. The number is kept for handleMenuCommand to recognise the entries.
    if (sourceSubmenu > 0) {
        for (size_t j = 0; j < sourceNames.size(); ++j) {
            const bool current = lowestSource + static_cast<int32_t>(j) == watchedSource;
            viewMan->addMenuItem(sourceSubmenu, ID_SOURCE * 65536 + OWN_KIND, sourceNames[j].text, 0,
                                 AM_MenuTable::OWNED_TITLE | AM_MenuTable::checkable(current), nullptr);
        }
    }
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_View_ModulationTable::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                                const AM_MenuEntry& entry)
{
    const int32_t kind = AM_MenuTag(entry.tag).code();
    const int32_t id = AM_MenuTag(entry.tag).highBits();
    if (index != 0 && kind == OWN_KIND) {
        const int32_t parent = static_cast<int32_t>(entry.flags & AM_MenuTable::PARENT_MASK);
        if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && id == ID_SOURCE && parent == sourceSubmenu) {
            // The choice is passed on by its title and takes the same path as a value from a GUI
            // script. A table with a master therefore ignores it, and equal names lead to the
            // first one.
            readLayoutProperty("watchedModSource", 1, entry.title);
            return true;
        }
        if (id == ID_ASSIGN && entry.data) {
            const auto* selector = static_cast<const ParamDef*>(entry.data);
            AM_View_Interface* bridge = getBridge();
            // While no source is watched (-1) nothing is written and no undo step is made, but the
            // command still counts as handled and the add row is hidden.
            if (bridge && watchedSource >= 0) {
                if (viewMan) {
                    viewMan->addUndoRecord(
                        new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", selector, this));
                }
                const float value = static_cast<float>(watchedSource);
                bridge->updateParameter(selector->index, &value);
                if (viewMan) {
                    viewMan->closeUndoStep();
                }
            }
            refreshRows();
            setNewRowShown(false);
            return true;
        }
    }
    return AM_View_AbstractTableControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- GUI script ---------------------------------------------------------------------------

void AM_View_ModulationTable::writeLayoutProperties(std::FILE* file)
{
    AM_View_AbstractTableControl::writeLayoutProperties(file);
    // Neither -1 nor 0 is written, so a script without this property leaves the source unset.
    if (!file || watchedSource <= 0) {
        return;
    }
    const std::string source = sourceName(watchedSource);
    if (std::strpbrk(source.c_str(), "'\t\n\r")) {
        logMessage("ModulationTable '%s': the watched source's name holds a quote, a tab or a line break and is "
                   "not written\n",
                   name);
        return;
    }
    std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", scriptName(name).c_str(),
                 "watchedModSource", source.c_str());
}

// An assigner that is showing its assignments makes the table follow its source. Only a table
// without a master reacts, since the attached one gets its source from there. The base receives
// the message in every case.
void AM_View_ModulationTable::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::MOD_ASSIGNMENT && value < 0 && !data && !getMasterTable()) {
        if (auto* assigner = dynamic_cast<AM_View_ModAssigner*>(sender); assigner && assigner->isShowingAssignments()) {
            const std::string source(assigner->getModSource());
            // The name comparison skips the costly collection of candidates when the source is
            // already the watched one. If the name is unknown here, the table keeps its current
            // source.
            if (!source.empty() && sourceName(watchedSource) != source && watchSource(source.c_str())) {
                refreshRows();
                invalidate();
            }
        }
    }
    AM_View_AbstractTableControl::handleMessage(sender, type, value, data);
}

// A table with a master ignores the property because its source comes down through watchSource and
// attachSlaveTable. An unknown name is logged and changes nothing; the base sees the key either
// way.
void AM_View_ModulationTable::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value && std::strcmp(key, "watchedModSource") == 0 && !getMasterTable()) {
        if (!watchSource(value)) {
            const std::string shown(value, strnlen(value, WATCHED_LIMIT));
            logMessage("ModulationTable '%s': no modulation source is named '%s'\n", name, shown.c_str());
        }
    }
    AM_View_AbstractTableControl::readLayoutProperty(key, id, value);
}
