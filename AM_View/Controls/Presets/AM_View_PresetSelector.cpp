/*
 * Shows the entries of one ModulePresetList as rows of 16 pixels in one or more columns, filled
 * down each column before the next, and turns clicks, keys and messages into loads, selection
 * changes and scrolling. connectParameter finds or adds the list, and drawing and hit testing both
 * work from its displayedItems through the geometry that layOut and then layOutScrollBar compute.
 * The offset firstVisible counts rows in the vertical layout but columns in the horizontal one, so
 * code that touches it has to branch on horizontalLayout. The lit row comes from the loaded preset
 * while lightsLoadedPreset is set, and from the list's selectedPaths otherwise; messages and
 * modified clicks switch between the two. Several methods may push firstVisible past the end,
 * because layOut pulls it back at the next draw.
 */
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"

#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "presets/AM_SearchLanguage.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetSearchFolder.h"
#include "presets/PresetListItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Whether the current preset's name names the entry: the same name, or the
// name of a MIDI program's link to it ("NN <name>", the program number first).
bool namesEntry(const std::string& current, const std::string& entryName)
{
    // Two empty names do not count as a match, so an entry without a name is never taken for the
    // current preset.
    if (current.empty() || entryName.empty()) {
        return false;
    }
    if (current == entryName) {
        return true;
    }
    size_t digits = 0;
    while (digits < current.size() && current[digits] >= '0' && current[digits] <= '9') {
        ++digits;
    }
    // For "07 Bass" and the entry "Bass" digits is 2, and 2 + 1 + 4 equals the length 7, the
    // character at 2 is a space and the rest matches. The length test comes before
    // current[digits], so that index lies inside the string.
    return digits > 0 && digits + 1 + entryName.size() == current.size() && current[digits] == ' ' &&
           current.compare(digits + 1, std::string::npos, entryName) == 0;
}

const int32_t kTextTypes[] = {AM_ParamTypeText};
const PortDefinition kPorts[] = {{0, "MPreset", 1, kTextTypes}};
const char kColourSlots[][32] = {"PresetSelectorBackground",
                                 "Text",
                                 "HiliteBack",
                                 "HiliteText",
                                 "ScrollBorder",
                                 "ScrollBar",
                                 "FavText",
                                 "FavHiliteText",
                                 "FavBack",
                                 "FavHiliteBack",
                                 "JunkText",
                                 "JunkHiliteText",
                                 "JunkBack",
                                 "JunkHiliteBack"};
// The order matters: drawEntry takes the icon of a mark from slot mark + 1, so mark 0 reaches
// "JunkIcon" and mark 8 reaches "FavIcon8".
const char kGraphicSlots[][32] = {"PresetSelectorBackground", "JunkIcon", "FavIcon1", "FavIcon2", "FavIcon3",
                                  "FavIcon4",                 "FavIcon5", "FavIcon6", "FavIcon7", "FavIcon8"};
const char kScrollTypeNames[][32] = {"vertical", "horizontal", "auto", ""};
// The index of a text is the scrollType value: 0 vertical, 1 horizontal, 2 auto.
// readLayoutProperty turns the index found here straight into the type.
const char* const kScrollTypeTexts[] = {"vertical", "horizontal", "auto"};

// getPreferenceKeys hands out the address of this key, so it has to live as long as the program.
// mouseWheel reads the preference by the same owner and name, and the three must stay in step.
const AM_ControlPreferenceKey kScrollHorizontalKey = [] {
    AM_ControlPreferenceKey key;
    std::strcpy(key.owner, "All");
    std::strcpy(key.name, "Scroll Horizontal");
    std::strcpy(key.defaultValue, "standard");
    key.scope = AM_ControlPreferenceKey::GLOBAL;
    return key;
}();

bool inside(const Rect& r, const float point[2])
{
    // All four edges count as inside. An all-zero rectangle therefore still contains the point
    // 0,0, which is why the callers look at scrollStep or the track's width before they trust a
    // hit.
    return point[0] >= r.x && point[0] <= r.x + r.width && point[1] >= r.y && point[1] <= r.y + r.height;
}

int32_t ceilDiv(int32_t a, int32_t b)
{
    // Rounds up: 10 entries in 3 columns give (10 + 2) / 3 = 4 rows. A divisor of zero or less
    // gives 0 instead of a division by zero.
    return b > 0 ? (a + b - 1) / b : 0;
}

/// A float index held inside the int range (the cast of a float outside it is undefined).
int32_t wholeIndex(float value)
{
    if (!std::isfinite(value)) {
        return -1;
    }
    // The cast cuts towards zero, so a drag of 0.9 steps in either direction counts as no step.
    return static_cast<int32_t>(std::clamp(value, -2.0e9f, 2.0e9f));
}

} // namespace

AM_View_PresetSelector::AM_View_PresetSelector(AM_ViewManBase* owner, const float rect[4])
    : AM_PresetTextView(owner, rect, "mLabelText")
{
    nameAfterType();
    label.setText(name);
    behaviourFlags = INITIAL_BEHAVIOUR_FLAGS;
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, COLOUR_COUNT, kColourSlots, GRAPHIC_COUNT, kGraphicSlots,
                               false);
    // Black stands in only when the background slot has no colour. If the view manager has no
    // "black" either, the slot stays empty and draw leaves out the fill.
    if (!getColour(COLOUR_BACKGROUND) && viewMan) {
        if (AM_Colour* black = viewMan->findColour("black")) {
            colours[COLOUR_BACKGROUND] = black;
        }
    }
    invalidate();
}

AM_ViewControl* AM_View_PresetSelector::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PresetSelector(owner, rect);
}

int32_t AM_View_PresetSelector::getPropertyNames(PropertyEntry* out)
{
    int32_t n = 0;
    // writeLayoutProperties raises writingScript around the base call and writes the two rows left
    // out here itself; listing them as well could put them into the script twice.
    if (writingScript) {
        return appendResizeRows(out);
    }
    out[n++] = makePropertyRow("Columns", PropertyEntry::INTEGER, &columns, 1, MAX_COLUMNS, 1, 1);
    out[n++] = makePropertyRow("ScrollType", PropertyEntry::INTEGER, &scrollType, 0, 2, 0, 1, kScrollTypeNames);
    n += appendResizeRows(out + n);
    return n;
}

ModulePresetList* AM_View_PresetSelector::lookUpList()
{
    AM_View_Interface* bridge = getBridge();
    return bridge ? bridge->findPresetList(moduleName.c_str()) : nullptr;
}

void AM_View_PresetSelector::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == 0 && p) {
        // The names are char arrays of fixed size that may be full without a terminator, so
        // strnlen bounds the read by the array's size.
        moduleName.assign(p->longName, strnlen(p->longName, sizeof p->longName));
        std::string shortName(p->shortName, strnlen(p->shortName, sizeof p->shortName));
        // Trailing digits and spaces are cut so that numbered instances share one short name: "Osc
        // 12" becomes "Osc". A name of digits alone ends up empty.
        while (!shortName.empty() && (shortName.back() == ' ' || (shortName.back() >= '0' && shortName.back() <= '9'))) {
            shortName.pop_back();
        }
        if (AM_View_Interface* bridge = getBridge()) {
            // The clamp keeps the value below 4294967296, the first number a uint32_t cannot hold;
            // casting a larger or negative float would be undefined.
            const float value = std::clamp(p->defaultValue, 0.0f, 4.0e9f);
            try {
                // The lookup comes first so that a second control bound to the same module uses
                // the list already there instead of adding another.
                if (!bridge->findPresetList(moduleName.c_str())) {
                    bridge->addModulePresetList(moduleName.c_str(), shortName.c_str(), 2,
                                                static_cast<int64_t>(static_cast<uint32_t>(value)));
                }
            } catch (const std::exception& exception) {
                logMessage("PresetSelector %s: no preset list for %s: %s", name, moduleName.c_str(), exception.what());
            }
            // The list is looked up again whether it was found, added or refused; after a logged
            // failure presetList holds whatever the bridge finds at this point.
            presetList = bridge->findPresetList(moduleName.c_str());
        }
    }
    // The base runs for every port and also for a null parameter. In the null case the module name
    // and list of an earlier connection stay as they were.
    AM_ViewControl::connectParameter(port, p);
}

// --- state -----------------------------------------------------------------------------

bool AM_View_PresetSelector::listUsable() const
{
    return presetList && presetList->isUsable();
}

int32_t AM_View_PresetSelector::entryCount() const
{
    // The cap of 2^30 lets the count fit an int32_t and leaves headroom for the additions that
    // ceilDiv and the row arithmetic make on it.
    return presetList ? static_cast<int32_t>(std::min<size_t>(presetList->displayedItems.size(), 1u << 30)) : 0;
}

bool AM_View_PresetSelector::isEntrySelected(const PresetListItem& entry) const
{
    // An entry is selected when its path is in selectedPaths, not by pointer or index, so the
    // state survives a new listing of the folder. presetList is used without a test here, so a
    // caller must hold a list.
    const std::string path = makePresetItemPath(entry);
    const auto& selection = presetList->selectedPaths;
    return std::find(selection.begin(), selection.end(), path) != selection.end();
}

int32_t AM_View_PresetSelector::currentEntryIndex() const
{
    // Like isEntrySelected this needs a non-null presetList; draw returns early without one and
    // scrollToCurrentPreset tests it before the call.
    const auto [current, index] = presetList->findCurrentPresetIndex();
    if (current) {
        return index;
    }
    // A preset loaded from elsewhere (a MIDI program's link): by its name.
    if (!presetList->currentPresetName.empty()) {
        const auto& items = presetList->displayedItems;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].entry && namesEntry(presetList->currentPresetName, items[i].entry->name)) {
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

int32_t AM_View_PresetSelector::totalRows() const
{
    return ceilDiv(entryCount(), columns);
}

int32_t AM_View_PresetSelector::horizontalRows() const
{
    // 0.0625 is 1/16, so this is the number of whole rows: a height of 100 gives 6.
    int32_t rows = static_cast<int32_t>(bounds[3] * 0.0625f);
    if (rows != 0) {
        // One row is given up to the scroll bar at the bottom. With type 1, 6 rows and 3 columns
        // show 18 entries, so 20 entries need the bar and 5 rows remain; the auto type gives up
        // the row in every case.
        if ((scrollType == 1 && rows * columns < entryCount()) || scrollType == 2) {
            --rows;
        }
        return rows;
    }
    // A control lower than one row keeps the count of its last layout.
    return visibleRows;
}

void AM_View_PresetSelector::setColumns(int32_t count)
{
    // The layout, drawing and hit test divide by columns, so it must not fall below 1.
    columns = std::clamp(count, 1, MAX_COLUMNS);
    updateLayoutFromColumns();
    invalidate();
}

void AM_View_PresetSelector::updateLayoutFromColumns()
{
    if (scrollType == 2) {
        // In auto mode one column scrolls vertically and several columns scroll horizontally, so
        // each change of the column count has to pass through here.
        horizontalLayout = columns == 1 ? 0 : 1;
    }
}

void AM_View_PresetSelector::setScrollType(int32_t type)
{
    // A type outside 0 to 2 keeps the present one; readLayoutProperty relies on this and passes -1
    // for a word it does not know.
    if (type >= 0 && type <= 2) {
        scrollType = type;
    }
    if (scrollType == 2) {
        updateLayoutFromColumns();
    } else {
        // Types 0 and 1 have the same values as the two layouts, so the type is copied directly.
        horizontalLayout = scrollType;
    }
    invalidate();
}

void AM_View_PresetSelector::layOut()
{
    const int32_t entries = entryCount();
    if (horizontalLayout == 0) {
        visibleRows = static_cast<int32_t>(bounds[3] * 0.0625f);
        // Short lists are padded to the visible height, so the first column fills the control
        // before the second begins.
        rowsPerColumn = std::max(totalRows(), visibleRows);
        // Removes blank rows below the end after the list shrank or a scroll went too far. With 50
        // entries in 2 columns and a height of 160, 25 rows exist and 10 show; an offset of 20
        // leaves only 5, so it becomes 15.
        if (rowsPerColumn - firstVisible < visibleRows) {
            firstVisible = std::max(rowsPerColumn - visibleRows, 0);
        }
        return;
    }
    visibleRows = horizontalRows();
    if (visibleRows <= 0) {
        return;
    }
    if (visibleRows * columns < entries) {
        // From here the offset counts columns. 50 entries in 9 rows need 6 columns, so with 3 on
        // screen the offset ends at 3. The branch is entered only when the entries overflow, so
        // the limit is above zero.
        const int32_t totalColumns = ceilDiv(entries, visibleRows);
        if (firstVisible > totalColumns - columns) {
            firstVisible = totalColumns - columns;
        }
    } else {
        firstVisible = 0;
    }
    rowsPerColumn = visibleRows;
}

// --- drawing ---------------------------------------------------------------------------

void AM_View_PresetSelector::draw(AM_Context& context)
{
    if (!presetList) {
        return;
    }
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    context.setFontSize(label.size);
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* text = getColour(COLOUR_TEXT)) {
        context.setColour(text);
    } else {
        context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The scroll geometry is cleared before the early returns below, so a busy or empty list
    // leaves no old bar for doubleClick or mouseDrag to act on.
    scrollStep = 0.0f;
    scrollTrack = Rect{};
    scrollThumb = Rect{};
    if (!presetList->isUsable()) {
        context.drawText("updating database...", area, 1, true);
        return;
    }
    const int32_t entries = entryCount();
    if (entries == 0) {
        context.drawText(emptyListText().c_str(), area, 1, true);
        return;
    }
    layOut();
    const auto& items = presetList->displayedItems;
    // The loaded entry is searched once for each draw rather than once for each row, since the
    // search can walk the whole list.
    const int32_t loaded = lightsLoadedPreset ? currentEntryIndex() : -1;
    const auto lit = [&](int32_t i, const PresetListItem& entry) {
        return lightsLoadedPreset ? i == loaded : isEntrySelected(entry);
    };
    if (horizontalLayout == 1) {
        if (visibleRows <= 0) {
            return;
        }
        // With an offset of 2 columns, 9 rows and 3 columns, entries 18 to 44 are drawn. Entry 20
        // lands in column 20 / 9 - 2 = 0 and row 20 % 9 = 2.
        const int32_t first = firstVisible * visibleRows;
        const int32_t last = std::min(entries, (firstVisible + columns) * visibleRows);
        for (int32_t i = std::max(first, 0); i < last; ++i) {
            const PresetListItem& entry = items[static_cast<size_t>(i)];
            drawCell(context, i / visibleRows - firstVisible, i % visibleRows, entry, lit(i, entry));
        }
    } else {
        // Rows half inside the list are cut at its edges: drawn past them,
        // they stayed on the screen under a shorter list that no longer
        // drew there.
        context.pushClip();
        context.intersectClipRect(area);
        // The 16 pixels at the right are kept for the scroll bar even when none shows. The integer
        // division puts the columns on whole pixels: a width of 216 with 2 columns gives 100 each.
        const float columnWidth = static_cast<float>((static_cast<int32_t>(bounds[2]) - 16) / columns);
        int32_t column = 0;
        int32_t row = 0;
        for (int32_t i = 0; i < entries && column < columns; ++i) {
            const float top = bounds[1] + label.vOffset + static_cast<float>(row - firstVisible) * ROW_HEIGHT;
            // The margin of 8 is half a row: a row is drawn only when more than half of it lies
            // inside the list.
            if (top > bounds[1] - 8.0f && top < bounds[1] + bounds[3] - 8.0f) {
                const PresetListItem& entry = items[static_cast<size_t>(i)];
                const Rect cell{bounds[0] + static_cast<float>(column) * columnWidth, top, columnWidth, ROW_HEIGHT};
                drawEntry(context, cell, 0.0f, entry, lit(i, entry));
            }
            // The row counter restarts after rowsPerColumn entries, not after the visible ones, so
            // the columns scroll together and entry i always sits in row i % rowsPerColumn.
            if (++row >= rowsPerColumn) {
                row = 0;
                ++column;
            }
        }
        context.popClip();
    }
    drawScrollBar(context);
}

std::string AM_View_PresetSelector::emptyListText() const
{
    // The cast gives null for a plain folder and also when no folder is selected; both read as
    // "folder empty".
    const auto* search = dynamic_cast<const PresetSearchItemFolder*>(presetList->getSelectedFolder());
    if (search == nullptr) {
        return "folder empty";
    }
    // The conditional makes a temporary string, and binding it to a const reference keeps it alive
    // until the function returns.
    const std::string& words = search->item ? search->item->searchString : std::string();
    if (words.find_first_not_of(' ') == std::string::npos) {
        return "No preset matches";
    }
    return "No preset matches \"" + words + "\"";
}

// Below a row's 16 pixels, the room its descenders take (its band ends 17 below the top).
constexpr float kDescenderRoom = 4.0f;

void AM_View_PresetSelector::drawCell(AM_Context& context, int32_t column, int32_t row, const PresetListItem& entry,
                                      bool selected)
{
    // The whole width is shared here, unlike in the vertical layout, because the horizontal scroll
    // bar lies at the bottom.
    const float columnWidth = static_cast<float>(static_cast<int32_t>(bounds[2]) / columns);
    const Rect cell{bounds[0] + static_cast<float>(column) * columnWidth,
                    bounds[1] + label.vOffset + static_cast<float>(row) * ROW_HEIGHT, columnWidth, ROW_HEIGHT};
    context.pushClip();
    // The clip is as wide as the column but as high as the control, so long names stop at the
    // column's edge while descenders below the row are kept.
    context.intersectClipRect(Rect{cell.x, cell.y, columnWidth, bounds[3]});
    // A clip width above zero tells drawEntry that the clip is already set; the vertical layout
    // passes 0 and lets drawEntry set its own.
    drawEntry(context, cell, columnWidth, entry, selected);
    context.popClip();
}

void AM_View_PresetSelector::drawEntry(AM_Context& context, const Rect& cell, float clipWidth,
                                       const PresetListItem& entry, bool selected)
{
    // A positive mark is a favourite and 0 is junk. An item without an entry gets -1 and is drawn
    // with neither colours nor icon.
    const int32_t mark = entry.entry ? entry.entry->tagID : -1;
    const bool favourite = mark > 0;
    const bool junk = mark == 0;
    // Returns the slot's colour if the skin binds one and otherwise the colour chosen so far, so a
    // skin that leaves out the special slots falls back to the general ones.
    const auto pick = [this](AM_Colour* chosen, int32_t slot) {
        AM_Colour* c = getColour(slot);
        return c ? c : chosen;
    };
    AM_Colour* back = nullptr;
    if (selected) {
        back = getColour(COLOUR_HILITE_BACK);
        if (favourite) {
            back = pick(back, COLOUR_FAV_HILITE_BACK);
        } else if (junk) {
            back = pick(back, COLOUR_JUNK_HILITE_BACK);
        }
    }
    // Also reached by a selected row whose highlight slots are all empty: it then keeps the
    // background of its mark, if there is one.
    if (!back) {
        back = favourite ? getColour(COLOUR_FAV_BACK) : junk ? getColour(COLOUR_JUNK_BACK) : nullptr;
    }
    if (back) {
        context.setColour(back);
        context.fillRect(Rect{cell.x, cell.y + 3.0f, cell.width, 14.0f});
    }
    AM_Colour* ink = getColour(COLOUR_TEXT);
    if (selected) {
        ink = pick(ink, COLOUR_HILITE_TEXT);
        ink = favourite ? pick(ink, COLOUR_FAV_HILITE_TEXT) : junk ? pick(ink, COLOUR_JUNK_HILITE_TEXT) : ink;
    } else {
        ink = favourite ? pick(ink, COLOUR_FAV_TEXT) : junk ? pick(ink, COLOUR_JUNK_TEXT) : ink;
    }
    if (ink) {
        context.setColour(ink);
    } else {
        context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The first 16 pixels of the cell are left free for the mark's icon, whether or not the row
    // has one.
    const Rect textBox{cell.x + 16.0f, cell.y, cell.width - 16.0f, ROW_HEIGHT};
    if (clipWidth <= 0.0f) {
        // The column's width bounds the name, not the row's height: a clip
        // of the text box's 16 pixels cut the descenders ("g", "q", "y") of
        // the row band (3 to 17 below the row's top).
        context.pushClip();
        context.intersectClipRect(Rect{textBox.x, cell.y, textBox.width, ROW_HEIGHT + kDescenderRoom});
    }
    // A name wider than its box ends in "..." rather than mid-letter at the clip.
    std::string name = entry.displayKey();
    // The measured text width is in scaled pixels, so the box is scaled before the comparison: 84
    // units at a scale of 2 leave room for 168 pixels.
    const float room = textBox.width * context.getScale();
    if (context.measureTextPixels(name.c_str()) > room) {
        name = AM_TextLayout::fitWithEllipsis(context, name, room);
    }
    context.drawText(name.c_str(), textBox, label.alignment, label.vAlignment != 0);
    if (clipWidth <= 0.0f) {
        context.popClip();
    }
    // Only the marks 0 to 8 have a graphic slot. A higher mark still counts as a favourite for the
    // colours but gets no icon.
    if (mark >= 0 && mark <= 8) {
        if (AM_Graphic* icon = getGraphic(mark + 1)) {
            icon->draw(context, Rect{cell.x, cell.y + 3.0f, 14.0f, 14.0f}, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
        } else if (viewMan) {
            // One set of skin graphics serves the folder tree and the list.
            const std::string fallback = mark == 0 ? std::string("JunkIcon") : formatText("FavIcon-%d", mark);
            if (AM_Graphic* shared = viewMan->findGraphic(fallback.c_str())) {
                shared->draw(context, Rect{cell.x, cell.y + 3.0f, 14.0f, 14.0f}, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
            }
        }
    }
}

void AM_View_PresetSelector::layOutScrollBar()
{
    // Must run after layOut, whose row counts and offset it uses. A step of 0 and a track of no
    // width mean that there is no bar, and this is what the mouse handlers test.
    scrollStep = 0.0f;
    scrollTrack = Rect{};
    scrollThumb = Rect{};
    const int32_t entries = entryCount();
    if (horizontalLayout == 0) {
        if (rowsPerColumn <= visibleRows) {
            return;
        }
        const float columnWidth = static_cast<float>((static_cast<int32_t>(bounds[2]) - 16) / columns);
        scrollTrack = Rect{columnWidth * static_cast<float>(columns) + 2.0f + bounds[0] + 0.5f, bounds[1] + 2.5f,
                           SCROLL_BAR_WIDTH, bounds[3] - 5.0f};
        // The thumb's share of the track is the visible share of the rows. At a height of 165 the
        // inner track is 159; 10 of 25 rows give a thumb of 63.6 and a step of (159 - 63.6) / 15 =
        // 6.36. At the last offset, 15, the thumb starts at 95.4 and ends exactly at 159.
        const float thumbHeight = (static_cast<float>(visibleRows) / static_cast<float>(rowsPerColumn)) *
                                  (scrollTrack.height - 1.0f);
        scrollStep = (scrollTrack.height - 1.0f - thumbHeight) / static_cast<float>(rowsPerColumn - visibleRows);
        scrollThumb = Rect{scrollTrack.x + 0.5f, scrollTrack.y + 0.5f + static_cast<float>(firstVisible) * scrollStep,
                           10.0f, thumbHeight};
    } else {
        if (visibleRows <= 0 || visibleRows * columns >= entries) {
            return;
        }
        const int32_t totalColumns = ceilDiv(entries, visibleRows);
        scrollTrack = Rect{bounds[0] + 0.5f, bounds[1] + bounds[3] - 12.0f + 0.5f, bounds[2] - 1.0f, SCROLL_BAR_WIDTH};
        // Here one step is one column's share of the track: a width of 302 leaves 300 inside, so 6
        // columns give a step of 50 and 3 visible columns a thumb of 150.
        scrollStep = (scrollTrack.width - 1.0f) / static_cast<float>(totalColumns);
        scrollThumb = Rect{scrollTrack.x + 0.5f + static_cast<float>(firstVisible) * scrollStep, scrollTrack.y + 0.5f,
                           static_cast<float>(columns) * scrollStep, 10.0f};
    }
}

void AM_View_PresetSelector::drawScrollBar(AM_Context& context)
{
    layOutScrollBar();
    if (scrollTrack.width <= 0.0f) {
        return;
    }
    if (AM_Colour* border = getColour(COLOUR_SCROLL_BORDER)) {
        context.setColour(border);
        context.strokeRect(scrollTrack, 1.0f);
    }
    if (AM_Colour* bar = getColour(COLOUR_SCROLL_BAR)) {
        context.setColour(bar);
        context.fillRect(scrollThumb);
    }
}

// --- hit test and mouse ----------------------------------------------------------------

int32_t AM_View_PresetSelector::entryIndexAt(const float point[2]) const
{
    const int32_t entries = entryCount();
    int32_t index = -1;
    if (horizontalLayout == 0) {
        const float width = rowsPerColumn > visibleRows ? bounds[2] - 16.0f : bounds[2];
        const int32_t columnWidth = static_cast<int32_t>(width) / columns;
        if (columnWidth <= 0 || point[0] >= bounds[0] + width || point[0] < bounds[0] || point[1] < bounds[1]) {
            return -1;
        }
        // Repeats the rowsPerColumn rule of layOut, so that a row index maps back to the entry
        // drawn there.
        const int32_t run = std::max(totalRows(), static_cast<int32_t>(bounds[3] * 0.0625f));
        // With 25 rows in a column, a column width of 100 and an offset of 3, a point 120 right
        // and 40 down is column 1, row 2: 25 + 2 + 3 = entry 30. The sum is made in 64 bits
        // because both factors can be large.
        const int64_t at = static_cast<int64_t>(run) * wholeIndex((point[0] - bounds[0]) / static_cast<float>(columnWidth)) +
                           wholeIndex((point[1] - bounds[1]) * 0.0625f) + firstVisible;
        // Anything past the end becomes entries itself before the narrowing cast, and the last
        // line then turns that into -1.
        index = at > entries ? entries : static_cast<int32_t>(at);
    } else {
        if (bounds[2] <= 0.0f || rowHeight <= 0.0f || point[0] < bounds[0] || point[1] < bounds[1]) {
            return -1;
        }
        // The offset is added before the fraction is cut. At a width of 300 with 3 columns and an
        // offset of 2, x = 120 gives 1.2 + 2, so column 3.
        const int64_t column =
            wholeIndex(static_cast<float>(columns) * (point[0] - bounds[0]) / bounds[2] + static_cast<float>(firstVisible));
        const int64_t at = column * visibleRows + wholeIndex((point[1] - bounds[1]) / rowHeight);
        index = at > entries ? entries : static_cast<int32_t>(at);
    }
    return index >= 0 && index < entries ? index : -1;
}

bool AM_View_PresetSelector::pressScrollBar(const float point[2])
{
    // Only a press on the thumb returns true and starts a drag; a press beside it scrolls once and
    // is finished. The division below needs a scrollStep above zero, which mouseDown has tested.
    if (inside(scrollThumb, point)) {
        dragAnchor[0] = point[0];
        dragAnchor[1] = point[1];
        mouseMode = 1;
        return true;
    }
    if (horizontalLayout == 0) {
        // Thumb height divided by step works out to about the number of visible rows, so a press
        // on the track moves by one page.
        const int32_t page = static_cast<int32_t>(scrollThumb.height / scrollStep);
        if (point[1] < scrollThumb.y) {
            firstVisible = std::max(firstVisible - page, 0);
        } else {
            firstVisible += page;
        }
    } else if (point[0] < scrollThumb.x) {
        firstVisible = std::max(firstVisible - 1, 0);
    } else {
        // The horizontal bar moves by a single column for each press. No upper limit is applied
        // here; layOut sets it when the control is next drawn.
        ++firstVisible;
    }
    invalidate();
    return false;
}

void AM_View_PresetSelector::broadcastSelection()
{
    AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr;
    if (root) {
        // The list's address travels as the data so that a receiver can tell whether its own list
        // is meant; handleMessage compares it with presetList in just this way.
        root->broadcast(0, kPresetMessageSelectionChanged, 0, presetList);
    } else if (viewMan) {
        viewMan->broadcast(0, kPresetMessageSelectionChanged, 0, presetList);
    }
}

bool AM_View_PresetSelector::mouseDown(const float point[2], int32_t modifiers)
{
    if (!listUsable()) {
        // While the library is busy the menu still opens, its entries disabled.
        if ((modifiers & AM_InputModifier::CONTEXT) && presetList) {
            pressedEntry = nullptr;
            showOptionsMenu(point, modifiers, -1);
        }
        return false;
    }
    mouseMode = 0;
    pressedEntry = nullptr;
    // The rows and the scroll bar as the next draw would lay them out: a
    // click before the first draw (or after a change of the list) hits what
    // the user will see, not rows of an old or empty layout.
    scrollStep = 0.0f;
    scrollTrack = Rect{};
    scrollThumb = Rect{};
    if (entryCount() > 0) {
        layOut();
        layOutScrollBar();
    }
    if (scrollStep > 0.0f && inside(scrollTrack, point)) {
        return pressScrollBar(point);
    }
    // A track without a usable step still takes the press, so that no entry behind the bar is
    // loaded.
    if (scrollTrack.width > 0.0f && inside(scrollTrack, point)) {
        return false;
    }
    const int32_t index = entryIndexAt(point);
    auto& items = presetList->displayedItems;
    // This points into displayedItems and is good only until the folder is listed again, so it is
    // taken anew after clickEntry.
    pressedEntry = index >= 0 ? &items[static_cast<size_t>(index)] : nullptr;
    if (modifiers & AM_InputModifier::CONTEXT) {
        showOptionsMenu(point, modifiers, pressedEntry ? index : -1);
        return false;
    }
    // A press on empty space clears the selection but loads nothing, so the current preset stays.
    if (!pressedEntry) {
        presetList->selectedPaths.clear();
        broadcastSelection();
        invalidate();
        return false;
    }
    try {
        clickEntry(*pressedEntry, index, modifiers);
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: the click was not taken: %s", name, exception.what());
        return false;
    }
    invalidate();
    // The load may have shortened the list, so the old index is checked before it is used again.
    if (index >= static_cast<int32_t>(items.size())) {
        pressedEntry = nullptr;
        return false;
    }
    pressedEntry = &items[static_cast<size_t>(index)];
    if (isEntrySelected(*pressedEntry) && presetList->isReady()) {
        // A drag of the selection starts here where the window system offers one.
        dragFlags = modifiers;
        return true;
    }
    return false;
}

void AM_View_PresetSelector::clickEntry(const PresetListItem& entry, int32_t index, int32_t modifiers)
{
    auto& selection = presetList->selectedPaths;
    const std::string path = makePresetItemPath(entry);
    const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
    const bool control = (modifiers & AM_InputModifier::CONTROL) != 0;
    const bool selected = std::find(selection.begin(), selection.end(), path) != selection.end();
    // True for a plain click and also when both keys are held; the two together act like neither.
    if (shift == control) {
        // A plain click on a row of a larger selection changes nothing, so the whole selection
        // remains for the drag that mouseDown may offer next.
        if (!selected || presetList->getSelectedItems().size() <= 1) {
            const std::string presetName = entry.entry ? entry.entry->name : std::string();
            // The clicked entry alone becomes the selection, then it loads
            // (the load may list the folder again: only copies are used after it).
            selection.assign(1, path);
            broadcastSelection();
            presetList->loadPresetItem(entry);
            invalidate();
            // The name the linked saver would show: NFD, within the list's limit.
            const std::size_t limit = static_cast<std::size_t>(presetList->nameLengthLimit - 1);
            lastShownName = normalizeUtf8Decomposed(presetName.c_str(), limit);
        }
        return;
    }
    // From here on the selection decides which rows are lit, since a modified click selects
    // without loading.
    lightsLoadedPreset = false;
    invalidate();
    if (control) {
        if (selected) {
            presetList->removeFromSelection(entry);
        } else {
            presetList->rememberPresetPath(entry);
        }
        return;
    }
    // Shift: from the current preset (the anchor) to the clicked entry.
    const auto [anchorItem, anchorIndex] = presetList->findCurrentPresetIndex();
    if (!anchorItem) {
        presetList->rememberPresetPath(entry);
        return;
    }
    // Both ends belong to the run, in either direction: anchor 5 and click 2 add 5, 4, 3 and 2.
    // Each path is removed before it is appended, so there are no duplicates and the clicked one
    // ends up last.
    if (!selected) {
        const auto& items = presetList->displayedItems;
        const int32_t step = index >= anchorIndex ? 1 : -1;
        for (int32_t i = anchorIndex;; i += step) {
            const std::string run = makePresetItemPath(items[static_cast<size_t>(i)]);
            selection.erase(std::remove(selection.begin(), selection.end(), run), selection.end());
            selection.push_back(run);
            if (i == index) {
                break;
            }
        }
        broadcastSelection();
        return;
    }
    // A shift click on a selected entry shortens the selection by its stored order: with entries 2
    // to 6 added in that order, a click on 4 drops 6 and 5.
    while (!selection.empty() && selection.back() != path) {
        selection.pop_back();
    }
    broadcastSelection();
}

void AM_View_PresetSelector::doubleClick(const float point[2], int32_t modifiers)
{
    // Quick repeated presses on the track arrive as double clicks and must go on paging. A double
    // click on a row is ignored here, so the preset is not loaded again.
    if (scrollStep > 0.0f && inside(scrollTrack, point) && !inside(scrollThumb, point)) {
        mouseDown(point, modifiers);
    }
}

void AM_View_PresetSelector::mouseDrag(const float point[2])
{
    // The first move after a press on a row sets -1, and the later moves then do nothing; only
    // pressScrollBar sets mode 1.
    if (mouseMode == 0) {
        mouseMode = -1;
        return;
    }
    if (mouseMode != 1 || scrollStep <= 0.0f) {
        return;
    }
    if (horizontalLayout == 1) {
        const int32_t n = wholeIndex((point[0] - dragAnchor[0]) / scrollStep);
        if (n != 0) {
            firstVisible = std::max(firstVisible + n, 0);
            // The anchor moves by whole steps only, so the rest carries over: with a step of 50 a
            // drag of 120 scrolls 2 columns and keeps 20 for the next move.
            dragAnchor[0] += static_cast<float>(n) * scrollStep;
            invalidate();
        }
        return;
    }
    int32_t n = wholeIndex((point[1] - dragAnchor[1]) / scrollStep);
    if (n == 0) {
        return;
    }
    const int32_t total = totalRows();
    if (firstVisible + n < 0) {
        n = -firstVisible;
    }
    // With 25 rows, 10 visible and an offset of 12, a move of 5 is cut to 3. The anchor below
    // follows the cut value, so after an overshoot the thumb waits until the pointer has come back
    // to it.
    if (visibleRows + firstVisible + n > total) {
        n = total - firstVisible - visibleRows;
    }
    firstVisible += n;
    dragAnchor[1] += static_cast<float>(n) * scrollStep;
    invalidate();
}

void AM_View_PresetSelector::mouseUp(const float point[2])
{
    (void)point;
    invalidate();
}

void AM_View_PresetSelector::mouseWheel(float step, int32_t modifiers)
{
    (void)modifiers;
    if (!listUsable()) {
        return;
    }
    // Only the direction of the wheel counts: each event moves one row or one column, however
    // large the step.
    int32_t d = step > 0.0f ? 1 : step < 0.0f ? -1 : 0;
    if (horizontalLayout == 1) {
        const char* stored = viewMan ? viewMan->findPreference("All", "Scroll Horizontal", 0) : nullptr;
        if (stored && std::strcmp(stored, "inverted") == 0) {
            d = -d;
        }
        firstVisible += d;
    } else {
        // The sign is opposite to the horizontal case: a positive step moves towards the start of
        // the list. The "inverted" preference has no effect on this layout.
        firstVisible -= d;
    }
    firstVisible = std::max(firstVisible, 0);
    invalidate();
}

int32_t AM_View_PresetSelector::keyDown(int32_t key, int32_t modifiers)
{
    (void)modifiers;
    if (!listUsable()) {
        return 0;
    }
    try {
        if (key == KEY_LEFT || key == KEY_RIGHT) {
            const auto [current, index] = presetList->findCurrentPresetIndex();
            if (columns <= 1 || !current) {
                return 0;
            }
            // In the horizontal layout a neighbouring column lies visibleRows entries away: with 9
            // rows, entry 20 leads to 11 or 29. Without such an entry the key is reported as not
            // taken.
            const int32_t target = key == KEY_LEFT ? index - visibleRows : index + visibleRows;
            if (target < 0 || target >= entryCount() || visibleRows <= 0) {
                return 0;
            }
            // The row moves by one column from where it was, not as the load's end would scroll it.
            const int32_t shownFirst = firstVisible;
            presetList->loadPresetItem(presetList->displayedItems[static_cast<size_t>(target)]);
            firstVisible = shownFirst;
            // With an offset of 2, 3 columns and 9 rows, entries 18 to 44 are on screen; target 11
            // moves the offset to 1 and target 47 moves it to 3.
            if (target < visibleRows * firstVisible) {
                --firstVisible;
            } else if (target >= (columns + firstVisible) * visibleRows) {
                ++firstVisible;
            }
            lastShownName = presetList->currentPresetName;
            invalidate();
            return 1;
        }
        if (key == KEY_UP || key == KEY_DOWN) {
            if (key == KEY_UP) {
                presetList->loadPreviousPreset();
            } else {
                presetList->loadNextPreset();
            }
            // scrollToCurrentPreset does nothing while visibleRows is 0, so the count is renewed
            // before the call. Unlike left and right, these keys count as taken even at the end of
            // the list.
            visibleRows = horizontalRows();
            scrollToCurrentPreset();
            lastShownName = presetList->currentPresetName;
            return 1;
        }
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: key %d was not taken: %s", name, key, exception.what());
    }
    return 0;
}

void AM_View_PresetSelector::followLoadedPreset()
{
    lightsLoadedPreset = true;
    // Before the first drawing the row is not laid out yet.
    if (listUsable() && entryCount() > 0) {
        layOut();
    }
    scrollToCurrentPreset();
}

void AM_View_PresetSelector::scrollToCurrentPreset()
{
    scrollToEntry(presetList ? currentEntryIndex() : -1);
}

void AM_View_PresetSelector::scrollToEntry(int32_t i)
{
    // An index of -1, for no current preset, and a control not laid out yet leave the offset alone
    // and only ask for a redraw.
    if (i >= 0 && visibleRows != 0) {
        if (horizontalLayout == 0) {
            const int32_t fit = static_cast<int32_t>(bounds[3] * 0.0625f) - (scrollType == 2 ? 1 : 0);
            const int32_t run = std::max(totalRows(), fit);
            if (run > 0) {
                const int32_t r = i % run;
                // Moves just far enough to show the row. In one column with 10 visible rows, row
                // 30 gives an offset of 30 - 10 + 1 = 21, so it becomes the last row shown.
                if (r >= firstVisible + visibleRows * columns) {
                    firstVisible = r - visibleRows * columns + 1;
                }
                if (r < firstVisible) {
                    firstVisible = r;
                }
            }
        } else if (visibleRows > 0 && !(firstVisible * visibleRows <= i && i < (firstVisible + columns) * visibleRows)) {
            // The entry's column becomes the leftmost: entry 47 with 9 rows gives 5. Near the end
            // of the list layOut lowers this again when the control is drawn.
            firstVisible = i / visibleRows;
        }
    }
    invalidate();
}

// --- messages --------------------------------------------------------------------------

void AM_View_PresetSelector::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    try {
        // A case that returns keeps its message from the base handler, while one that breaks
        // passes it on.
        switch (type) {
        case AM_ControlMessage::TEXT_INPUT_FINISHED:
            // The prompts' answers; the base handler never runs for them.
            answerPrompt(value, data);
            return;
        case AM_ControlMessage::PANE_SHOWN: {
            bool ancestor = false;
            // Only a pane that contains this control matters. The cast brings the sender to the
            // same base type as the parents, and a null sender matches none of them.
            for (AM_Tree* up = getParent(); up && !ancestor; up = up->getParent()) {
                ancestor = up == dynamic_cast<AM_Tree*>(sender);
            }
            if (!ancestor) {
                return;
            }
            // A list that did not exist when the parameter was connected is picked up here, when
            // the pane's state changes.
            if (value != ancestorValue) {
                if (!presetList) {
                    presetList = lookUpList();
                }
                ancestorValue = value;
            }
            break;
        }
        case AM_ControlMessage::PRESET_NAME:
            // Every load of the instrument's list ends here, the host's too.
            if (presetList && moduleName == "Presets") {
                followLoadedPreset();
            }
            break;
        case kPresetMessageCurrentPresetChanged:
            // The data of this message and the next is read as a zero-terminated module name; a
            // message for another module's list goes to the base.
            if (data && presetList && moduleName == static_cast<const char*>(data)) {
                followLoadedPreset();
                return;
            }
            break;
        case kPresetMessagePresetListChanged:
            if (data && presetList && moduleName == static_cast<const char*>(data)) {
                // A nonzero value brings the current preset into view. With 0 the user's place in
                // the list is kept and only corrected if the list became too short.
                if (value != 0) {
                    scrollToCurrentPreset();
                } else if (visibleRows != 0) {
                    clampOffset();
                    invalidate();
                }
                return;
            }
            break;
        case AM_ControlMessage::PREFERENCES:
            if (!presetList) {
                presetList = lookUpList();
            }
            invalidate();
            break;
        case kPresetMessageFoldersChanged:
        case kPresetMessageDatabaseScanDue:
            invalidate();
            break;
        case kPresetMessageSelectionChanged:
            if (presetList && data == presetList) {
                // The selection changed after the last load: it is what is lit.
                lightsLoadedPreset = false;
                invalidate();
                // Only a single selected entry scrolls the view; otherwise extending a selection
                // would move the rows away under the pointer.
                if (presetList->selectedPaths.size() == 1) {
                    scrollToCurrentPreset();
                }
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: message %d: %s", name, type, exception.what());
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_PresetSelector::clampOffset()
{
    const int32_t entries = entryCount();
    if (horizontalLayout == 0) {
        const int32_t fit = static_cast<int32_t>(bounds[3] * 0.0625f) - (scrollType == 2 ? 1 : 0);
        const int32_t total = totalRows();
        if (total < fit) {
            firstVisible = 0;
        } else if (firstVisible + visibleRows - 1 > total) {
            firstVisible = total - fit;
        }
    } else if (visibleRows > 0 && (firstVisible + columns) * visibleRows >= entries) {
        // With 50 entries, 9 rows and 3 columns an offset of 4 becomes 50 / 9 - 3 + 1 = 3. The
        // lower bound of 0 covers lists that fit on the screen.
        firstVisible = std::max(entries / visibleRows - columns + 1, 0);
    }
}

// --- preferences, cloning and script lines ---------------------------------------------

void AM_View_PresetSelector::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys)
{
    // The preference affects only horizontal scrolling, so it is offered only while that layout is
    // active.
    if (horizontalLayout == 1) {
        keys.push_back(&kScrollHorizontalKey);
    }
}

void AM_View_PresetSelector::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    // "Columns" and "ScrollType" are written below in their own form, always.
    writingScript = true;
    AM_PresetTextView::writeLayoutProperties(file);
    writingScript = false;
    const std::string self = scriptName(name);
    const auto line = [&](const char* key, const char* id, const std::string& value) {
        std::fputs(formatText("\nPROPERTY control='%s' name='%s' id='%s' value='%s'", self, key, id, value).c_str(), file);
    };
    line("Columns", "1", formatText("%d", columns));
    line("ScrollType", "1", scrollType == 1 ? "horizontal" : scrollType == 2 ? "auto" : "vertical");
}

void AM_View_PresetSelector::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    const std::string_view which(key);
    if (which == "Columns") {
        int32_t count = 1;
        // A value that is not a number counts as one column; numbers out of range are left to the
        // clamp in setColumns.
        if (std::sscanf(value, "%d", &count) != 1) {
            count = 1;
        }
        setColumns(count);
    } else if (which == "ScrollType") {
        int32_t type = -1;
        for (int32_t i = 0; i < 3; ++i) {
            if (std::strcmp(value, kScrollTypeTexts[i]) == 0) {
                type = i;
            }
        }
        // "Columns" and "ScrollType" may be read in either order, because both setters derive the
        // layout again when the type is auto.
        setScrollType(type);
    } else {
        AM_PresetTextView::readLayoutProperty(key, id, value);
    }
}
