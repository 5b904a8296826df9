/*
 * Shows a module's preset folders as a scrolling tree and turns presses, wheel steps, timer ticks
 * and messages into changes of selection, expansion, scroll position or display root. A module
 * name, taken from port 0 or set directly, leads through the bridge to a preset list, and the rows
 * are read from that list afresh for each drawing and hit test. Drawing also leaves behind the row
 * count, scroll step and thumb rectangle that the mouse handlers work with. Folder pointers are
 * good only until the list rebuilds its folders, so the remembered ones are cleared around a
 * rebuild. The timer announces a database that has become usable and asks for a redraw when counts
 * change.
 */
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const int32_t kTextTypes[] = {AM_ParamTypeText};
const PortDefinition kPorts[] = {{0, "MPreset", 1, kTextTypes}};
// The rows are 32 bytes wide, so a name has room for 31 characters and its terminator. The order
// must agree with the COLOUR_ indices used with getColour().
const char kColourSlots[][32] = {"PresetManagerBackground", "Text", "HiliteBack", "HiliteText", "ScrollBorder",
                                 "ScrollBar"};
const char kGraphicSlots[][32] = {"PresetManagerBackground"};

int64_t wallClockNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// All four edges count as inside, so a press exactly on the thumb's border grabs it.
bool inside(const Rect& r, const float point[2])
{
    return point[0] >= r.x && point[0] <= r.x + r.width && point[1] >= r.y && point[1] <= r.y + r.height;
}

/// A float row count held inside the int range (NaN as 0).
int32_t wholeRows(float value)
{
    // Infinities become 0 as well, not the nearest limit.
    if (!std::isfinite(value)) {
        return 0;
    }
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined. The cast cuts towards zero: 2.9 gives 2 and -0.9 gives 0, so a drag needs a full
    // row before it moves anything.
    return static_cast<int32_t>(std::clamp(value, -2.0e9f, 2.0e9f));
}

// Null data matches no name. Other data is read as zero-terminated text, so this fits only
// messages that carry a string.
bool sameText(const void* data, const std::string& text)
{
    return data && text == static_cast<const char*>(data);
}

} // namespace

AM_View_PresetManager::AM_View_PresetManager(AM_ViewManBase* owner, const float rect[4])
    : AM_PresetTextView(owner, rect, "labelText", LABEL_CHARACTERS), wallNanos(&wallClockNanos)
{
    // Comes before setLabelText(), which takes the name as the first label.
    nameAfterType();
    setLabelText(name);
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, COLOUR_COUNT, kColourSlots, 1, kGraphicSlots, true);
    // Fills the text slot with the view manager's black when it has no colour. If that is missing
    // too, useInk() falls back to plain RGBA black.
    if (!getColour(COLOUR_TEXT) && viewMan) {
        if (AM_Colour* black = viewMan->findColour("black")) {
            colours[COLOUR_TEXT] = black;
        }
    }
}

AM_ViewControl* AM_View_PresetManager::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PresetManager(owner, rect);
}

// Writes the rows to out and returns how many there are. The caller's array needs room for these
// two and those of appendResizeRows(). The rows carry the addresses of the fields, so they must
// not outlive this control.
int32_t AM_View_PresetManager::getPropertyNames(PropertyEntry* out)
{
    int32_t n = 0;
    out[n++] = makePropertyRow("row intend per level", PropertyEntry::FLOAT, &rowIndent, 0, 99, 16, 1);
    out[n++] = makePropertyRow("text distance to icon", PropertyEntry::FLOAT, &textDistance, 0, 99, 12, 1);
    n += appendResizeRows(out + n);
    return n;
}

// --- the list --------------------------------------------------------------------------

void AM_View_PresetManager::lookUpList()
{
    // Without a name the list found earlier is kept.
    if (moduleName.empty()) {
        return;
    }
    AM_View_Interface* bridge = getBridge();
    presetList = bridge ? bridge->findPresetList(moduleName.c_str()) : nullptr;
    // A list can exist before its database is usable. The flag makes onTimer() send the folder,
    // list and preset messages once it is.
    if (presetList && !presetList->isUsable()) {
        waitingForDatabase = true;
    }
}

void AM_View_PresetManager::setModuleName(const std::string& module)
{
    moduleName = module;
    lookUpList();
    invalidate();
}

// Port 0 names the module. Its preset list is created if the bridge has none yet, then looked up.
// The base class is told about the connection for every port.
void AM_View_PresetManager::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == 0 && p) {
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // still read within bounds.
        moduleName.assign(p->longName, strnlen(p->longName, sizeof p->longName));
        AM_View_Interface* bridge = getBridge();
        if (bridge && !bridge->findPresetList(moduleName.c_str())) {
            std::string shortName(p->shortName, strnlen(p->shortName, sizeof p->shortName));
            // Drops trailing digits and spaces: "Synth 12" becomes "Synth". A name made of nothing
            // else ends up empty, which the loop's first test allows for.
            while (!shortName.empty() &&
                   (shortName.back() == ' ' || (shortName.back() >= '0' && shortName.back() <= '9'))) {
                shortName.pop_back();
            }
            // The upper limit lies below the largest uint32_t, 4294967295, and the lower one rules
            // out negative values, which keeps the conversion below in range.
            const float value = std::clamp(p->defaultValue, 0.0f, 4.0e9f);
            try {
                bridge->addModulePresetList(moduleName.c_str(), shortName.c_str(), 2,
                                            static_cast<int64_t>(static_cast<uint32_t>(value)));
            } catch (const std::exception& exception) {
                logMessage("PresetManager %s: no preset list for %s: %s", name, moduleName.c_str(), exception.what());
            }
        }
        // Runs after a failed creation too; presetList is then whatever the bridge returns, and
        // null leaves the view blank.
        lookUpList();
    }
    AM_ViewControl::connectParameter(port, p);
}

// Null means no list, no selected path, or a selected file folder whose directory is gone. The
// disk is asked on each call for a file folder, which includes every drawing of a usable list.
PresetFolder* AM_View_PresetManager::currentFolder()
{
    if (!presetList || presetList->currentFolderPath.empty()) {
        return nullptr;
    }
    PresetFolder* folder = presetList->getSelectedFolder();
    if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder)) {
        // With an error_code the query reports failure as a value instead of throwing. A directory
        // that cannot be queried counts as missing.
        boost::system::error_code error;
        const auto status = boost::filesystem::status(fileFolder->getDirectory(), error);
        if (error || status.type() == boost::filesystem::file_not_found) {
            return nullptr;
        }
    }
    return folder;
}

// The index in this vector is the row number that drawing, hit test and scrolling share. The
// folder pointers belong to the list and must not be kept across a rebuild.
std::vector<AM_View_PresetManager::Row> AM_View_PresetManager::rows()
{
    std::vector<Row> out;
    if (!presetList) {
        return out;
    }
    for (const auto& row : presetList->collectDisplayedItems(false)) {
        out.push_back(Row{row.level, row.folder});
    }
    return out;
}

void AM_View_PresetManager::recomputeVisibleRows()
{
    // One row per 16 units of height, partial rows not counted: a height of 198 gives 12.375, so
    // 12. The factor has to agree with ROW_HEIGHT in draw() and with the one in rowAt().
    visibleRows = wholeRows(bounds[3] * 0.0625f);
}

// --- drawing ---------------------------------------------------------------------------

void AM_View_PresetManager::draw(AM_Context& context)
{
    if (!presetList || !presetList->isUsable()) {
        return;
    }
    drawBackground(context);
    recomputeVisibleRows();
    // Noted before the rows are read, so a count that changes later makes onTimer() see a
    // different version and redraw.
    drawnCountsVersion = presetList->displayedCountsVersion;
    std::vector<Row> shown;
    PresetFolder* current = nullptr;
    try {
        shown = rows();
        current = currentFolder();
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: the rows were not read: %s", name, exception.what());
        return;
    }
    // The cap keeps the int32_t conversion in range.
    rowCount = static_cast<int32_t>(std::min<size_t>(shown.size(), 1u << 30));
    // Cleared before the early return and before drawScrollBar(), which may leave them unset. A
    // step of 0 tells the mouse handlers that there is nothing to scroll.
    scrollStep = 0.0f;
    scrollTrack = Rect{};
    scrollThumb = Rect{};
    if (rowCount == 0) {
        firstVisible = 0;
        return;
    }
    int32_t last = firstVisible + visibleRows - 1;
    // Pulls the view back when the list has become shorter. With 30 rows, 12 visible and
    // firstVisible 25, just 5 rows would remain, so firstVisible becomes 18 and last 29. With 5
    // rows they become 0 and 4.
    if (rowCount - firstVisible < visibleRows) {
        firstVisible = std::max(rowCount - visibleRows, 0);
        last = rowCount - 1;
    }
    last = std::min(last, rowCount - 1);
    context.pushClip();
    context.intersectClipRect(Rect{bounds[0], bounds[1], rowCount > visibleRows ? bounds[2] - SCROLL_COLUMN : bounds[2],
                                   bounds[3]});
    // Clears the mark on all folders so that afterwards just the rows drawn below carry it;
    // onTimer() relies on this to count stale rows.
    forEachFolder(presetList->rootFolder.get(), [](PresetFolder* folder) { folder->shownInView = false; });
    const float rowWidth = static_cast<float>(static_cast<int32_t>(bounds[2])) - SCROLL_COLUMN;
    for (int32_t index = firstVisible; index <= last; ++index) {
        const Rect r{bounds[0], bounds[1] + label.vOffset + ROW_HEIGHT * static_cast<float>(index - firstVisible),
                     rowWidth, ROW_HEIGHT};
        drawFolderRow(context, shown[static_cast<size_t>(index)], r, current);
    }
    // The row clip leaves out the scroll column, so it has to go before the bar is drawn.
    context.popClip();
    drawScrollBar(context);
}

// The background graphic and colour, then the text colour and size the rows start with.
void AM_View_PresetManager::drawBackground(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    context.setFontSize(label.size);
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    useInk(context, nullptr);
}

// ink, or the text colour when there is none, or black when the skin gives neither.
void AM_View_PresetManager::useInk(AM_Context& context, AM_Colour* ink)
{
    if (!ink) {
        ink = getColour(COLOUR_TEXT);
    }
    if (ink) {
        context.setColour(ink);
    } else {
        context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

// One folder row: the current folder's highlight (or the menu folder's frame),
// the drop frame, the expansion triangle, the icon and the name.
void AM_View_PresetManager::drawFolderRow(AM_Context& context, const Row& row, const Rect& r,
                                          const PresetFolder* current)
{
    PresetFolder* folder = row.folder;
    folder->shownInView = true;
    AM_Colour* hiliteBack = getColour(COLOUR_HILITE_BACK);
    AM_Colour* hiliteText = getColour(COLOUR_HILITE_TEXT);
    AM_Colour* rowInk = getColour(COLOUR_TEXT);
    // Folders are compared by address, so current must come from the same state of the list as the
    // rows. The current folder gets the filled bar even when it is also the menu folder.
    if (folder == current) {
        if (hiliteBack) {
            context.setColour(hiliteBack);
            context.fillRect(Rect{r.x, r.y + 3.0f, r.width, 15.0f});
        }
        if (hiliteText) {
            rowInk = hiliteText;
        }
    } else if (folder == menuFolder && hiliteBack) {
        context.setColour(hiliteBack);
        context.strokeRect(Rect{r.x, r.y + 3.0f, r.width, 15.0f}, 2.0f);
    }
    // A graphic may leave another colour set: the row's ink before each part.
    useInk(context, rowInk);
    if (folder == dropTarget) {
        context.strokeRect(Rect{r.x + 0.5f, r.y + 3.5f, r.width - 1.0f, 14.0f}, 1.0f);
    }
    // Levels start at 1 for no indent: level 3 with rowIndent 16 starts 32 units in. mouseDown()
    // uses the same formula to find the triangle.
    const float indent = static_cast<float>(row.level - 1) * rowIndent;
    if (!folder->children.empty()) {
        constexpr float s = 8.0f;
        const float x0 = r.x + indent + 2.0f;
        const float y0 = r.y + 5.0f;
        const Point down[3] = {{x0, y0}, {x0 + s, y0}, {x0 + s / 2.0f, y0 + s}};
        const Point right[3] = {{x0, y0}, {x0 + s, y0 + s / 2.0f}, {x0, y0 + s}};
        context.fillPolygon(folder->expanded ? down : right, 3, nullptr);
    }
    // At level 2 with rowIndent 16 and textDistance 12 the offset is 28. A drawn icon moves the
    // name on to 44; if the setting is off or no graphic is found, the name stays at 28.
    float t = indent + textDistance;
    const char* iconName = presetList->settings.showFolderIcons.value ? folder->getIconName() : nullptr;
    if (AM_Graphic* icon = iconName && viewMan ? viewMan->findGraphic(iconName) : nullptr) {
        icon->draw(context, Rect{r.x + t, r.y + 2.5f, 14.0f, 14.0f}, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
        t += 16.0f;
    }
    useInk(context, rowInk);
    const std::string shownName = folder->getDisplayName();
    // The text box keeps the full row width although it starts t further right; the clip set in
    // draw() cuts off what runs over.
    context.drawText(shownName.c_str(), Rect{r.x + t, r.y, r.width, ROW_HEIGHT}, label.alignment,
                     label.vAlignment != 0);
}

void AM_View_PresetManager::drawScrollBar(AM_Context& context)
{
    // Also keeps the divisions below valid: past this point rowCount is positive and exceeds
    // visibleRows by at least 1.
    if (rowCount <= visibleRows || visibleRows <= 0) {
        return;
    }
    context.pushClip();
    context.intersectClipRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    scrollTrack = Rect{static_cast<float>(static_cast<int32_t>(bounds[2])) - SCROLL_COLUMN + 2.0f + bounds[0] + 0.5f,
                       bounds[1] + 2.5f, 11.0f, bounds[3] - 5.0f};
    if (AM_Colour* border = getColour(COLOUR_SCROLL_BORDER)) {
        context.setColour(border);
        context.strokeRect(scrollTrack, 1.0f);
    }
    // With height 198, 48 rows and 12 visible, the track is 193 high. The thumb gets 12/48 of 192,
    // which is 48, and the step is (192 - 48) / 36 = 4 units per row. At firstVisible 36 the thumb
    // starts 144 down and ends exactly at 192.
    const float thumbHeight =
        (static_cast<float>(visibleRows) / static_cast<float>(rowCount)) * (scrollTrack.height - 1.0f);
    scrollStep = (scrollTrack.height - 1.0f - thumbHeight) / static_cast<float>(rowCount - visibleRows);
    scrollThumb = Rect{scrollTrack.x + 0.5f, scrollTrack.y + 0.5f + static_cast<float>(firstVisible) * scrollStep,
                       10.0f, thumbHeight};
    if (AM_Colour* bar = getColour(COLOUR_SCROLL_BAR)) {
        context.setColour(bar);
    }
    context.fillRect(scrollThumb);
    context.popClip();
}

// --- hit test and mouse ----------------------------------------------------------------

AM_View_PresetManager::Row AM_View_PresetManager::rowAt(const float point[2])
{
    recomputeVisibleRows();
    const float offset = point[1] - bounds[1];
    // Written as a negation so that a NaN offset is turned away along with points above the first
    // row.
    if (!presetList || !(offset >= 0.0f)) {
        return {};
    }
    const std::vector<Row> shown = rows();
    // A point 40 units below the top gives 2.5, so 2; with firstVisible 10 that is row 12. The 64
    // bit sum cannot overflow.
    const int64_t index = static_cast<int64_t>(firstVisible) + wholeRows(offset * 0.0625f);
    if (index < 0 || index >= static_cast<int64_t>(shown.size())) {
        return {};
    }
    return shown[static_cast<size_t>(index)];
}

PresetFolder* AM_View_PresetManager::folderAt(const float point[2])
{
    return rowAt(point).folder;
}

// Splits a press by its x position: scroll column, indent, triangle, then name. True is returned
// for a grabbed thumb or a folder that may be dragged; clicks that are finished at once return
// false.
bool AM_View_PresetManager::mouseDown(const float point[2], int32_t modifiers)
{
    mouseMode = 0;
    recomputeVisibleRows();
    try {
        if (point[0] >= bounds[0] + static_cast<float>(static_cast<int32_t>(bounds[2])) - SCROLL_COLUMN) {
            if (modifiers & AM_InputModifier::CONTEXT) {
                showContextMenu(point, modifiers, nullptr);
                return false;
            }
            if (rowCount <= visibleRows || scrollStep <= 0.0f) {
                return false;
            }
            if (inside(scrollThumb, point)) {
                dragAnchor[0] = point[0];
                dragAnchor[1] = point[1];
                mouseMode = 1;
                return true;
            }
            // The thumb's centre jumps towards the press by whole rows.
            dragAnchor[0] = point[0];
            // Plays a whole drag from the thumb's centre to the press. With a step of 4 and a
            // press 31 units below the centre the list moves 7 rows. mouseUp() must follow, as
            // mouseDrag() raises mouseDragging and the timer would otherwise hold its row refresh
            // back.
            dragAnchor[1] = scrollThumb.y + scrollThumb.height / 2.0f;
            mouseMode = 1;
            mouseDrag(point);
            mouseUp(point);
            return false;
        }
        const Row row = rowAt(point);
        // The folder is null when the press lies below the last row.
        if (modifiers & AM_InputModifier::CONTEXT) {
            showContextMenu(point, modifiers, row.folder);
            return false;
        }
        if (!row.folder) {
            return false;
        }
        const float dx = point[0] - bounds[0];
        const float indent = static_cast<float>(row.level - 1) * rowIndent;
        if (dx < indent) {
            return false;
        }
        // With level 2, rowIndent 16 and textDistance 12, a press from 16 up to 28 toggles the
        // folder and one from 28 on selects it. A folder without children can only be set to
        // collapsed.
        if (dx < indent + textDistance) {
            PresetFolder* folder = row.folder;
            const bool expand = !folder->expanded && !folder->children.empty();
            folder->setExpanded(expand);
            PresetFolder* current = currentFolder();
            // Collapsing a folder hides everything under it. If the current folder is in there, or
            // is the collapsed one itself, the selection moves to the collapsed folder so that it
            // stays on a visible row.
            if (!expand && current) {
                bool ancestor = false;
                for (PresetFolder* up = current; up && !ancestor; up = up->parent) {
                    ancestor = up == folder;
                }
                if (ancestor) {
                    presetList->setSelectedFolder(folder, false);
                }
            }
            invalidate();
            return false;
        }
        bool handled = false;
        pressName(row.folder, point, modifiers, handled);
        return handled;
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: the press was not taken: %s", name, exception.what());
        return false;
    }
}

// Selects the folder and decides whether the press may become a drag. handled is left untouched on
// the early returns, so the caller's false stands.
void AM_View_PresetManager::pressName(PresetFolder* folder, const float point[2], int32_t modifiers, bool& handled)
{
    (void)point;
    if (!presetList) {
        dragSource = folder;
    } else {
        presetList->setSelectedFolder(folder, false);
        // The folder and the rows may have been rebuilt: only paths from here.
        if (!currentFolder()) {
            // A copy, because the selection calls below can change currentFolderPath. "/Bank/Pads"
            // has the parent "/Bank"; "/Pads", or a path without a slash, has "/".
            const std::string selected = presetList->currentFolderPath;
            const size_t separator = selected.find_last_of('/');
            const std::string parentPath = separator == std::string::npos || separator == 0
                                               ? std::string("/")
                                               : selected.substr(0, separator);
            PresetFolder* parentFolder = parentPath == "/" ? presetList->rootFolder.get()
                                                           : presetList->rootFolder->findByPath(parentPath, false);
            // The selected folder is not there any more, so its parent's first child is taken
            // instead, or the parent itself when it has no children.
            if (parentFolder) {
                presetList->setSelectedFolder(parentFolder->children.empty() ? parentFolder
                                                                             : parentFolder->children.front().get(),
                                              false);
            }
            if (!currentFolder()) {
                return;
            }
        }
        // Read again from the list, since the folder passed in may have been deleted by the
        // selection.
        dragSource = currentFolder();
        if (!presetList->isReady()) {
            invalidate();
            return;
        }
    }
    if (dragSource && dragSource->canDrag(modifiers)) {
        const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
        const bool control = (modifiers & AM_InputModifier::CONTROL) != 0;
        // Shift alone gives 1 and shift with control gives 2. Control alone or no modifier gives
        // 0.
        dragMode = shift && !control ? 1 : shift && control ? 2 : 0;
        lastStepTime = wallNanos ? wallNanos() : 0;
        // The window system here starts no drag; the press still takes the
        // drag events, which hold the row refresh off until the release.
        handled = true;
    }
    invalidate();
}

void AM_View_PresetManager::doubleClick(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    if (!doubleClickSetsDisplayRoot || !presetList ||
        point[0] >= bounds[0] + static_cast<float>(static_cast<int32_t>(bounds[2])) - SCROLL_COLUMN) {
        return;
    }
    try {
        const Row row = rowAt(point);
        // Uses the full level, so at level 2 with rowIndent 16 and textDistance 12 it answers from
        // 44 on, while a single press selects from 28 on.
        if (row.folder && point[0] - bounds[0] >= static_cast<float>(row.level) * rowIndent + textDistance) {
            presetList->setDisplayRootPath(row.folder->getPath());
        }
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: the display root was not set: %s", name, exception.what());
    }
}

void AM_View_PresetManager::mouseDrag(const float point[2])
{
    // Set before the mode is tested, so a drag that began on a name holds the row refresh back as
    // well.
    mouseDragging = true;
    if (mouseMode != 1 || scrollStep <= 0.0f) {
        return;
    }
    int32_t n = wholeRows((point[1] - dragAnchor[1]) / scrollStep);
    if (n == 0) {
        return;
    }
    // Both limits shorten the move instead of refusing it. With 48 rows, 12 visible and
    // firstVisible 34, a move of 5 becomes 2.
    if (firstVisible + n < 0) {
        n = -firstVisible;
    }
    if (firstVisible + visibleRows + n > rowCount) {
        n = rowCount - firstVisible - visibleRows;
    }
    firstVisible += n;
    // The anchor advances by the rows really moved, which keeps the remainder: 10 units at a step
    // of 4 move 2 rows and leave 2 units for the next event. At either end the anchor stays put,
    // and the pointer has to come back to it before the list moves again.
    dragAnchor[1] += scrollStep * static_cast<float>(n);
    invalidate();
}

void AM_View_PresetManager::mouseUp(const float point[2])
{
    (void)point;
    // mouseMode keeps its value; the next mouseDown() resets it.
    mouseDragging = false;
}

void AM_View_PresetManager::mouseWheel(float step, int32_t modifiers)
{
    (void)modifiers;
    // Only the sign counts: an event moves one row however large the step, and a positive step
    // scrolls up.
    const int32_t d = step > 0.0f ? 1 : step < 0.0f ? -1 : 0;
    recomputeVisibleRows();
    if (rowCount <= visibleRows) {
        // Nothing to scroll (the rows of the last drawing all fit).
        firstVisible = 0;
        invalidate();
        return;
    }
    firstVisible -= d;
    if (d < 0 && rowCount - firstVisible < visibleRows) {
        firstVisible = rowCount - visibleRows;
    }
    firstVisible = std::max(firstVisible, 0);
    invalidate();
}

// Scrolls just far enough to bring the current folder into view. It does not ask for a redraw
// itself.
void AM_View_PresetManager::scrollToCurrentFolder()
{
    if (!presetList) {
        return;
    }
    try {
        const std::vector<Row> shown = rows();
        // Counted afresh because the list may have changed since the last drawing.
        rowCount = static_cast<int32_t>(std::min<size_t>(shown.size(), 1u << 30));
        PresetFolder* current = currentFolder();
        if (!current) {
            return;
        }
        int32_t index = -1;
        for (int32_t i = 0; i < rowCount && index < 0; ++i) {
            index = shown[static_cast<size_t>(i)].folder == current ? i : -1;
        }
        // The current folder may have no row, for example inside a collapsed parent; the position
        // is then kept.
        if (index < 0) {
            return;
        }
        // A row above the view becomes the first one, a row below it the last. With 12 visible
        // rows from 0 on, row 20 sets firstVisible to 9, which shows rows 9 to 20.
        if (index < firstVisible) {
            firstVisible = index;
        } else {
            recomputeVisibleRows();
            if (index >= firstVisible + visibleRows) {
                firstVisible = index + 1 - visibleRows;
            }
        }
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: %s", name, exception.what());
    }
}

// --- timer, visibility, messages -------------------------------------------------------

void AM_View_PresetManager::broadcastFromRoot(int32_t type, int32_t value, void* data)
{
    // The root view is preferred, with the view manager as the fallback. Without a view manager
    // nothing is sent.
    AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr;
    if (root) {
        root->broadcast(0, type, value, data);
    } else if (viewMan) {
        viewMan->broadcast(0, type, value, data);
    }
}

void AM_View_PresetManager::onTimer()
{
    try {
        // 0 turns auto scrolling off, 2 scrolls down and other values scroll up, one row at a time
        // and no sooner than AUTO_SCROLL_NANOS after the previous step.
        if (autoScroll != 0 && wallNanos) {
            const int64_t now = wallNanos();
            if (now - lastStepTime > AUTO_SCROLL_NANOS) {
                lastStepTime = now;
                const int32_t before = firstVisible;
                if (autoScroll == 2) {
                    // Stops at the last full page, or at 0 when all rows fit.
                    firstVisible = firstVisible + 1 > rowCount - visibleRows ? std::max(rowCount - visibleRows, 0)
                                                                             : firstVisible + 1;
                } else {
                    firstVisible = std::max(firstVisible - 1, 0);
                }
                if (firstVisible != before) {
                    invalidate();
                }
            }
        }
        if (!presetList) {
            return;
        }
        if (waitingForDatabase && presetList->isUsable()) {
            // Cleared before the broadcasts, so the messages are sent for one tick only even if a
            // handler throws. The data points into moduleName, which must stay unchanged while
            // they run.
            waitingForDatabase = false;
            char* module = const_cast<char*>(moduleName.c_str());
            broadcastFromRoot(kPresetMessageFoldersChanged, 0, module);
            broadcastFromRoot(kPresetMessagePresetListChanged, 0, module);
            broadcastFromRoot(kPresetMessageCurrentPresetChanged, 0, module);
        } else if (presetList->database && presetList->isUsable() &&
                   presetList->database->takeUpdateFailed()) {
            AM_ViewManBase::MessageBoxRequest box;
            box.title = "Refresh failed";
            box.message = "Preset database was not updated.";
            box.confirmText = "OK";
            if (!viewMan || !viewMan->queueBuiltinMessageBox(std::move(box))) {
                logMessage("PresetManager %s: Refresh failed: Preset database was not updated.", name);
            }
        }
        // presetList is tested again because the broadcasts above run other code. During a drag
        // the refresh waits, since it could change rows under the pointer.
        if (!mouseDragging && presetList && isShown(false)) {
            // Counts the list made on its own tick since the last drawing
            // (the rows read "(*)" until then).
            if (presetList->displayedCountsVersion != drawnCountsVersion) {
                invalidate();
            }
            // The list recounts the stale rows that were drawn; redraw when one changed.
            int32_t stale = 0;
            const auto count = [&stale](PresetFolder* folder) {
                // Counts folders that were drawn last time and still wait for new numbers; rows
                // scrolled out of view are left alone.
                stale += folder->shownInView && folder->updatePending ? 1 : 0;
            };
            forEachFolder(presetList->rootFolder.get(), count);
            if (stale > 0) {
                const int32_t before = stale;
                presetList->refreshDisplayedItems();
                stale = 0;
                forEachFolder(presetList->rootFolder.get(), count);
                // A refresh may leave the number of stale rows as it was, and then no redraw is
                // asked for here.
                if (stale != before) {
                    invalidate();
                }
            }
        }
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: timer: %s", name, exception.what());
    }
}

void AM_View_PresetManager::readFoldersAgain()
{
    if (presetList) {
        // The rebuild deletes folders: no link to one may outlive it.
        dragSource = nullptr;
        menuFolder = nullptr;
        dropTarget = nullptr;
        presetList->buildLocalFolders(true);
    }
}

void AM_View_PresetManager::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    // Compared with the value after the base call, so a call that changes nothing does not read
    // the folders again.
    const bool before = visible;
    AM_ViewControl::setVisible(visibleNow, layers, withSiblings);
    if (visible == before) {
        return;
    }
    try {
        // The first change of visibility without a module name settles on "Presets". With a name,
        // folders are read again on showing but not on hiding.
        if (moduleName.empty()) {
            moduleName = "Presets";
            lookUpList();
        } else if (presetList && visible) {
            readFoldersAgain();
        }
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: the folders were not read again: %s", name, exception.what());
    }
}

// Uses presetList without a test, so the caller has to check it. At the library's root the display
// root stays as it is.
void AM_View_PresetManager::showDisplayRootParent()
{
    PresetFolder* displayRoot = presetList->getDisplayRootFolder();
    if (displayRoot && !displayRoot->isRoot() && displayRoot->parent) {
        presetList->setDisplayRootPath(displayRoot->parent->getPath());
    }
}

void AM_View_PresetManager::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    try {
        switch (type) {
        case AM_ControlMessage::TEXT_INPUT_FINISHED:
            // The answers of the folder prompts; the base handler never runs for them.
            answerPrompt(value, data);
            return;
        case kPresetMessageFoldersChanged:
        case kPresetMessageFolderSelected:
            invalidate();
            break;
        case AM_ControlMessage::READ_PRESET_FOLDERS:
            // The data has to name this view's list. Messages for other modules skip the reading
            // but still reach the base handler.
            if (presetList && sameText(data, presetList->longName)) {
                readFoldersAgain();
            }
            break;
        case AM_ControlMessage::PREFERENCES:
            if (!moduleName.empty()) {
                lookUpList();
            }
            scrollToCurrentFolder();
            break;
        case AM_ControlMessage::FOLDER_UP:
            // Unlike the folder reading above, a message for another module ends here and does not
            // reach the base handler.
            if (!sameText(data, moduleName)) {
                return;
            }
            if (presetList) {
                showDisplayRootParent();
            }
            break;
        case AM_ControlMessage::CLEAR_FOLDER:
            if (!sameText(data, moduleName)) {
                return;
            }
            if (presetList) {
                presetList->setDisplayRootPath(presetList->rootFolder->getPath());
            }
            break;
        case kPresetMessagePresetSaved:
            if (!presetList) {
                return;
            }
            scrollToCurrentFolder();
            invalidate();
            break;
        case kPresetMessageDatabaseReady:
            // Dropped even when there is no list, because folders remembered from before may no
            // longer exist.
            dragSource = nullptr;
            menuFolder = nullptr;
            dropTarget = nullptr;
            if (!presetList) {
                break;
            }
            // In the edit state the scroll position is left where it is.
            if (!(getState() & STATE_EDIT)) {
                scrollToCurrentFolder();
            }
            invalidate();
            break;
        default:
            break;
        }
    } catch (const std::exception& exception) {
        // After a failure control goes on to the base handler, so an exception here does not
        // swallow the message.
        logMessage("PresetManager %s: message %d: %s", name, type, exception.what());
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// --- text settings, cloning and script lines -------------------------------------------

void AM_View_PresetManager::setLabelText(const char* text)
{
    label.setText(text, LABEL_CHARACTERS);
    invalidate();
}

void AM_View_PresetManager::setLabelTextSize(float size)
{
    // Takes effect at the next drawing, where drawBackground() passes the size to the context
    // before any row is drawn.
    label.setSize(size);
    invalidate();
}

void AM_View_PresetManager::setLabelTextAlignment(int32_t alignment)
{
    label.alignment = alignment;
    invalidate();
}

void AM_View_PresetManager::setLabelTextVAlignment(int32_t alignment)
{
    // Drawing tests this for zero or not zero, so all nonzero values look the same in the rows.
    label.vAlignment = alignment;
    invalidate();
}

void AM_View_PresetManager::setLabelTextVOffset(float offset)
{
    // draw() adds the offset to the top of each row, so highlight, triangle and icon move together
    // with the name.
    label.setVOffset(offset);
    invalidate();
}

