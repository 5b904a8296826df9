// The preset tagger: the group and its layout, the cell geometry, drawing,
// and the click rules that set and clear the current preset's tags.

#include "AM_View/Controls/Presets/AM_View_PresetTagger.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Shows one tag group as a grid of text cells and turns clicks into tag changes on the current
// preset. A requested group waits in pendingGroup until the tag model knows it; value changes,
// drawing and clicks each call showPendingGroup first. The tags shown as set live in presetTags,
// which is filled from the port's text or from the database and altered by the toggle methods.
// Cells are not stored: mainCells and subGroupCells compute them anew for drawing and for hit
// testing, so both use the same rectangles.
const int32_t kTextTypes[] = {AM_ParamTypeText};
const PortDefinition kPorts[] = {
    {0, "meta text", 1, kTextTypes},
};
// The order follows ColourSlot, since a name's position is its slot number. A new slot needs its
// enum entry and its name at the same index; a name left out would compile as an empty string.
const char kColourNames[AM_View_PresetTagger::COLOUR_SLOT_COUNT][32] = {
    "Background", "Border", "Text", "BackSelect", "TextSelect",
};

constexpr int32_t kPortMetaText = 0;
/// The longest meta text read when the parameter names no bound.
constexpr size_t kMetaTextBytes = 4096;

struct ParameterGroup {
    const char* parameter;
    const char* group;
};
const ParameterGroup kParameterGroups[] = {
    {"MetaCat", "Categories"},
    {"MetaF", "Features"},
    {"MetaCha", "Character"},
};

bool contains(const Rect& rect, const float point[2])
{
    return point[0] >= rect.x && point[0] <= rect.x + rect.width && point[1] >= rect.y &&
           point[1] <= rect.y + rect.height;
}

// The group a parameter's short name (or one of its alternative names) chooses, or null.
const char* groupOfParameter(const ParamDef& parameter)
{
    // shortName is a fixed array that may hold several names one after another, each ended by a
    // zero byte. With "Vol", then "MetaF", the first has length 3 and matches nothing, the pointer
    // moves on by 4, and "MetaF" gives "Features". An empty name or the end of the array stops the
    // search.
    const char* name = parameter.shortName;
    const char* end = parameter.shortName + sizeof parameter.shortName;
    while (name < end && *name) {
        const size_t length = strnlen(name, static_cast<size_t>(end - name));
        for (const ParameterGroup& entry : kParameterGroups) {
            // Both lengths must agree. With strncmp alone a parameter called "Meta" would match
            // the first row, because just its four characters would be compared.
            if (std::strlen(entry.parameter) == length && std::strncmp(name, entry.parameter, length) == 0) {
                return entry.group;
            }
        }
        // Without alternativeNames just the first name counts, and the bytes behind its terminator
        // are not read as names.
        if (!parameter.alternativeNames) {
            break;
        }
        name += length + 1;
    }
    return nullptr;
}

} // namespace

AM_View_PresetTagger::AM_View_PresetTagger(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, COLOUR_SLOT_COUNT, kColourNames, 0, nullptr, false);
    // A virtual call made in a constructor runs this class's setTagGroup, not an override in a
    // derived class. If no tag model is reachable yet, the name stays in pendingGroup.
    setTagGroup("Categories");
    arrowWidth = 20.0f;
    rows = 10;
    openSubGroup = -1;
}

AM_ViewControl* AM_View_PresetTagger::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PresetTagger(owner, rect);
}

int32_t AM_View_PresetTagger::getPropertyNames(PropertyEntry* out)
{
    // The base writes its rows first and these two follow at index n, so out must have room for
    // the base's rows plus two. The rows hold pointers to the fields themselves.
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("ArrowWidth", PropertyEntry::FLOAT, &arrowWidth, 5, 40, 20, 1);
    out[n++] = makePropertyRow("Rows", PropertyEntry::INTEGER, &rows, 5, 20, 10, 1);
    return n;
}

ModulePresetList* AM_View_PresetTagger::presetList() const
{
    AM_View_Interface* bridge = getBridge();
    return bridge ? bridge->findPresetList("Presets") : nullptr;
}

const AM_Tags::Description* AM_View_PresetTagger::description() const
{
    ModulePresetList* list = presetList();
    return list && list->database ? &list->database->tagDescription() : nullptr;
}

const AM_Tags::TagGroup* AM_View_PresetTagger::shownGroup() const
{
    // Null covers three cases: no group chosen, no tag model, or a model that does not know the
    // name. The pointer belongs to the model, so callers fetch it again for each use and do not
    // store it.
    const AM_Tags::Description* tags = groupName.empty() ? nullptr : description();
    return tags ? tags->findGroupByStoredName(groupName) : nullptr;
}

std::vector<const AM_Tags::TagGroup*> AM_View_PresetTagger::subGroups() const
{
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* group = shownGroup();
    return tags && group ? tags->subGroupsOfGroup(*group) : std::vector<const AM_Tags::TagGroup*>{};
}

void AM_View_PresetTagger::setTagGroup(const std::string& wanted)
{
    const AM_Tags::Description* tags = description();
    // The name is noted before the model is tested, so a request made too early is not lost. In
    // that case the group shown so far stays as it is.
    pendingGroup = wanted;
    if (!tags) {
        return;
    }
    if (wanted.empty()) {
        pendingGroup.clear();
        groupName.clear();
        openSubGroup = -1;
        return;
    }
    flatTags.clear();
    groupName.clear();
    openSubGroup = -1;
    // For an unknown name groupName is already empty while pendingGroup still holds the name, so
    // nothing is shown and showPendingGroup tries again later.
    const AM_Tags::TagGroup* group = tags->findGroupByStoredName(wanted);
    if (!group) {
        return;
    }
    // An empty pendingGroup is the sign by which showPendingGroup sees that the request succeeded.
    pendingGroup.clear();
    groupName = group->name;
    const std::vector<const AM_Tags::TagGroup*> children = tags->subGroupsOfGroup(*group);
    count = static_cast<int32_t>(!group->tags.empty() ? group->tags.size() : children.size());
    size_t maxTags = 0;
    for (const AM_Tags::TagGroup* child : children) {
        maxTags = std::max(maxTags, child->tags.size());
    }
    // With fewer than two tags in the largest sub-group, a second column would have nothing to
    // show, because the first tag is already the sub-group's main cell. A group without sub-groups
    // also ends here.
    if (maxTags < 2) {
        hierarchical = false;
    } else if (tags->displaysGroups) {
        hierarchical = true;
        // Both columns must fit in the same rows. The second omits the head tag, hence the minus
        // one: with rows 10, 6 sub-groups and a largest sub-group of 13 tags, rows becomes 12.
        rows = std::max({rows, count, static_cast<int32_t>(maxTags) - 1});
    } else {
        hierarchical = false;
        // The sub-groups' tags are joined in model order, heads included. Once flatTags has
        // entries, it replaces count and the group's own tags as the source of the cells.
        for (const AM_Tags::TagGroup* child : children) {
            for (const AM_Tags::Tag& tag : child->tags) {
                flatTags.push_back(tag.id);
            }
        }
    }
}

void AM_View_PresetTagger::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == kPortMetaText && p) {
        // A parameter whose names are not in the table leaves the group unchanged, as does a null
        // parameter or another port.
        if (const char* group = groupOfParameter(*p)) {
            setTagGroup(group);
        }
    }
    AM_FontControl::connectParameter(port, p);
}

void AM_View_PresetTagger::showPendingGroup()
{
    if (pendingGroup.empty() || !description()) {
        return;
    }
    // A copy is passed because setTagGroup takes a reference and rewrites pendingGroup while it
    // runs.
    const std::string wanted = pendingGroup;
    setTagGroup(wanted);
    // The group has just become available. A text value that arrived earlier was dropped by
    // parameterValueChanged for want of a group, so the tags are read from the database now.
    if (pendingGroup.empty()) {
        readTagsFromDatabase();
        invalidate();
    }
}

void AM_View_PresetTagger::parameterValueChanged(int32_t port, const void* value)
{
    AM_FontControl::parameterValueChanged(port, value);
    showPendingGroup();
    const AM_Tags::TagGroup* group = port == kPortMetaText ? shownGroup() : nullptr;
    if (!group) {
        return;
    }
    // The old tags go before the new text is checked, so a null or empty text leaves no cell
    // highlighted.
    presetTags.clear();
    const auto* text = static_cast<const char*>(value);
    if (!text || !getPortParameter(kPortMetaText)) {
        return;
    }
    // The text is read up to its terminator or this bound, whichever comes first. The parameter's
    // maximum serves as the bound when it is finite and from 1 to below 4096: 256 reads at most
    // 256 bytes, while 8192 or infinity keeps 4096.
    size_t bound = kMetaTextBytes;
    if (const ParamDef* parameter = getPortParameter(kPortMetaText);
        std::isfinite(parameter->maximum) && parameter->maximum >= 1.0f && parameter->maximum < kMetaTextBytes) {
        bound = static_cast<size_t>(parameter->maximum);
    }
    const std::string_view shown(text, strnlen(text, bound));
    if (!shown.empty()) {
        // description() cannot be null here, since shownGroup() found the group through it.
        presetTags = description()->parseTagList(shown, *group);
    }
}

// --- cells --------------------------------------------------------------------------------

float AM_View_PresetTagger::floorToTwentieth(float value)
{
    // Rounds down, also below zero: 33.33 becomes 666 / 20 = 33.3, and -0.01 becomes -0.05.
    return std::floor(value * 20.0f) / 20.0f;
}

int32_t AM_View_PresetTagger::cellCount() const
{
    return flatTags.empty() ? count : static_cast<int32_t>(flatTags.size());
}

Rect AM_View_PresetTagger::cellRect(int32_t column, int32_t row, int32_t columns, float availableWidth) const
{
    // A row or column count of zero or less is treated as 1, which keeps both divisions defined.
    const int32_t shownRows = std::max(rows, 1);
    const float width = availableWidth / static_cast<float>(std::max(columns, 1));
    const float height = bounds[3] / static_cast<float>(shownRows);
    float x = bounds[0] + static_cast<float>(column) * width;
    // The second column starts behind the arrow strip. For a control at x 0, 220 wide with a strip
    // of 20, callers pass 200 for two columns: each is 100 wide, and column 1 runs from 120 to
    // 220.
    if (hierarchical && column > 0) {
        x += arrowWidth;
    }
    const float y = bounds[1] + static_cast<float>(row) * height;
    // Position and size are floored separately, so a narrow gap can appear between neighbours. At
    // a width of 33.333, cell 1 starts at 33.3 and ends at 66.6, while cell 2 starts at 66.65.
    return Rect{floorToTwentieth(x), floorToTwentieth(y), floorToTwentieth(width), floorToTwentieth(height)};
}

std::vector<AM_View_PresetTagger::Cell> AM_View_PresetTagger::mainCells() const
{
    std::vector<Cell> cells;
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* group = shownGroup();
    if (!tags || !group) {
        return cells;
    }
    // In the hierarchical layout, cell i stands for sub-group i. Drawing and clicks use that
    // index, so a sub-group without tags still gets a cell, with tagId -1 and no label.
    const std::vector<const AM_Tags::TagGroup*> children = tags->subGroupsOfGroup(*group);
    const int32_t total = cellCount();
    const int32_t shownRows = std::max(rows, 1);
    for (int32_t i = 0; i < total; ++i) {
        Cell cell;
        const auto index = static_cast<size_t>(i);
        if (!flatTags.empty()) {
            cell.tagId = flatTags[index];
        } else if (!group->tags.empty()) {
            // count was taken when the group was chosen, and the model may have been loaded anew
            // since. An index past the present tags gives an empty cell instead of a read beyond
            // the vector.
            cell.tagId = index < group->tags.size() ? group->tags[index].id : -1;
        } else if (index < children.size() && !children[index]->tags.empty()) {
            cell.tagId = children[index]->tags.front().id;
        }
        if (cell.tagId != -1) {
            cell.label = tags->tagName(cell.tagId, AM_Tags::Description::NameMode::plain);
        }
        if (hierarchical) {
            cell.rect = cellRect(0, i, 2, bounds[2] - arrowWidth);
        } else if (group->mode == 1) {
            // Pairs fill row by row, so both partners sit side by side: index 4 lands in column 0
            // and index 5 in column 1, both in row 2.
            cell.rect = cellRect(i % 2, i / 2, 2, bounds[2]);
        } else {
            // Tags run down each column before the next one starts. With 23 tags and 10 rows there
            // are 23 / 10 + 1 = 3 columns, and tag 14 lies in column 1, row 4.
            cell.rect = cellRect(i / shownRows, i % shownRows, total / shownRows + 1, bounds[2]);
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<AM_View_PresetTagger::Cell> AM_View_PresetTagger::subGroupCells() const
{
    std::vector<Cell> cells;
    if (!hierarchical || openSubGroup < 0) {
        return cells;
    }
    const std::vector<const AM_Tags::TagGroup*> children = subGroups();
    // openSubGroup is a bare index that can outlive the model it was set for, so it is checked
    // against the present sub-groups.
    if (static_cast<size_t>(openSubGroup) >= children.size()) {
        return cells;
    }
    const AM_Tags::TagGroup& open = *children[static_cast<size_t>(openSubGroup)];
    // Starts at 1 because the head tag is the sub-group's cell in the first column; tag j
    // therefore lies in row j - 1.
    for (size_t j = 1; j < open.tags.size(); ++j) {
        Cell cell;
        cell.tagId = open.tags[j].id;
        cell.label = open.tags[j].name;
        cell.rect = cellRect(1, static_cast<int32_t>(j - 1), 2, bounds[2] - arrowWidth);
        cells.push_back(std::move(cell));
    }
    return cells;
}

bool AM_View_PresetTagger::carriesTag(int64_t tagId) const
{
    return std::find(presetTags.begin(), presetTags.end(), tagId) != presetTags.end();
}

void AM_View_PresetTagger::dropTag(int64_t tagId)
{
    // Removes each copy of the id and does nothing when it is absent. Just the displayed state
    // changes; the preset itself is changed through removeFromPreset.
    presetTags.erase(std::remove(presetTags.begin(), presetTags.end(), tagId), presetTags.end());
}

// --- drawing -----------------------------------------------------------------------------

void AM_View_PresetTagger::draw(AM_Context& context)
{
    showPendingGroup();
    context.setFont(font);
    context.setFontSize(fontSize);
    // The slot's own colour wins; the named one is looked up when the slot is empty. Without a
    // view manager the result can be null.
    const auto pick = [this](int32_t slot, const char* fallback) {
        AM_Colour* colour = getColour(slot);
        return colour || !viewMan ? colour : viewMan->findColour(fallback);
    };
    AM_Colour* background = pick(COLOUR_BACKGROUND, "grey");
    AM_Colour* border = pick(COLOUR_BORDER, "black");
    AM_Colour* text = pick(COLOUR_TEXT, "white");
    // Without a selection colour the normal one is used, so a carried tag may then look like the
    // others.
    AM_Colour* backSelect = getColour(COLOUR_BACK_SELECT) ? getColour(COLOUR_BACK_SELECT) : background;
    AM_Colour* textSelect = getColour(COLOUR_TEXT_SELECT) ? getColour(COLOUR_TEXT_SELECT) : text;
    if (!shownGroup()) {
        return;
    }
    const auto drawCell = [&](const Cell& cell, bool selected) {
        context.setColour(selected ? backSelect : background);
        context.fillRect(cell.rect);
        context.setColour(border);
        // The half-unit inset keeps a centred line of width 1 within the cell: for a cell from 10
        // to 60 the path runs from 10.5 to 59.5.
        context.strokeRect(Rect{cell.rect.x + 0.5f, cell.rect.y + 0.5f, cell.rect.width - 1.0f, cell.rect.height - 1.0f},
                           1.0f);
        context.setColour(selected ? textSelect : text);
        context.drawText(cell.label.c_str(), cell.rect, fontAlignment, fontVAlignment != 0);
    };
    const std::vector<const AM_Tags::TagGroup*> children = subGroups();
    const std::vector<Cell> cells = mainCells();
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        bool selected = carriesTag(cell.tagId);
        if (hierarchical && i < children.size()) {
            // A sub-group's main cell is highlighted for its head tag and for its sub-tags alike,
            // so a closed sub-group still shows that something in it is set.
            selected = std::any_of(children[i]->tags.begin(), children[i]->tags.end(),
                                   [this](const AM_Tags::Tag& tag) { return carriesTag(tag.id); });
        }
        drawCell(cell, selected);
        // The first selected sub-group opens by itself.
        if (selected && openSubGroup == -1) {
            openSubGroup = static_cast<int32_t>(i);
        }
        if (hierarchical && static_cast<int32_t>(i) == openSubGroup) {
            // The triangle spans the cell's right edge and points across the strip: for a cell
            // ending at 100 with arrowWidth 20, the tip is at 120, halfway down the cell.
            const Point corners[3] = {
                {cell.rect.x + cell.rect.width, cell.rect.y},
                {cell.rect.x + cell.rect.width, cell.rect.y + cell.rect.height},
                {cell.rect.x + cell.rect.width + arrowWidth, cell.rect.y + cell.rect.height * 0.5f},
            };
            context.fillPolygonWith(corners, 3, border);
        }
    }
    for (const Cell& cell : subGroupCells()) {
        drawCell(cell, carriesTag(cell.tagId));
    }
}

void AM_View_PresetTagger::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    AM_FontControl::setVisible(visibleNow, layers, withSiblings);
    if (hierarchical) {
        // Sent after the base has run, with the resulting visible field and not the requested
        // visibleNow.
        broadcast(0, AM_ControlMessage::TAGGER_SHOWN, visible ? 1 : 0, nullptr);
    }
}

// --- clicks -------------------------------------------------------------------------------

bool AM_View_PresetTagger::removeFromPreset(int64_t tagId)
{
    ModulePresetList* list = presetList();
    // False without a list or a current id. The click rules ignore this result, because the
    // readTagsFromDatabase that ends a writing click brings back a tag the database still holds.
    return list && list->currentPresetId && list->removeTagFromPreset(*list->currentPresetId, tagId, 2);
}

bool AM_View_PresetTagger::addToPreset(int64_t tagId)
{
    ModulePresetList* list = presetList();
    // The click rules do use this result: on false they take the tag out of presetTags again.
    return list && list->currentPresetId && list->setTagOnPreset(*list->currentPresetId, tagId, 2);
}

void AM_View_PresetTagger::readTagsFromDatabase()
{
    ModulePresetList* list = presetList();
    const AM_Tags::TagGroup* group = shownGroup();
    if (!list || !list->currentPresetId || !group) {
        return;
    }
    const std::optional<AM_Presets::MetaData> stored = list->presetMetaData(*list->currentPresetId);
    if (!stored) {
        return;
    }
    // Stored tags are keyed by group id, and a sub-group's tags lie under its own id, so the group
    // and its sub-groups are all looked up.
    std::vector<int64_t> groupIds{group->id};
    for (const AM_Tags::TagGroup* child : subGroups()) {
        groupIds.push_back(child->id);
    }
    // Cleared only once the stored data is at hand; the earlier returns leave the displayed tags
    // alone.
    presetTags.clear();
    for (const int64_t id : groupIds) {
        const auto found = stored->tags.find(id);
        if (found != stored->tags.end()) {
            presetTags.insert(presetTags.end(), found->second.begin(), found->second.end());
        }
    }
    std::sort(presetTags.begin(), presetTags.end());
}

bool AM_View_PresetTagger::mouseDown(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    showPendingGroup();
    ModulePresetList* list = presetList();
    const AM_Tags::TagGroup* group = list && list->database ? shownGroup() : nullptr;
    // Every path returns false, also after a tag was changed, so the result does not tell a caller
    // whether the click hit anything.
    if (!group) {
        return false;
    }
    const std::vector<const AM_Tags::TagGroup*> children = subGroups();
    const std::vector<Cell> cells = mainCells();
    const int32_t hit = cellAt(cells, point);
    // The second column is tested only when no main cell was hit, so at most one of the two
    // indices is valid.
    const std::vector<Cell> subCells = hit < 0 ? subGroupCells() : std::vector<Cell>{};
    const int32_t subHit = cellAt(subCells, point);
    if (hit < 0 && subHit < 0) {
        return false;
    }
    // With sub-group 1 open, a click on cell 3 just opens 3; the next click there toggles. Past
    // this point a hit main cell is therefore the open sub-group's own, which toggleMainTag relies
    // on when it clears that sub-group's tags.
    if (hit >= 0 && hierarchical && hit != openSubGroup) {
        openSubGroup = hit; // the click only opens the sub-group
        invalidate();
        return false;
    }
    const int64_t cellTag = hit >= 0 ? cells[static_cast<size_t>(hit)].tagId : subCells[static_cast<size_t>(subHit)].tagId;
    if (cellTag == -1) {
        return false;
    }
    // A preset of the library is changed through the list's guarded
    // operations or not at all; without an id only the cells change.
    const bool writes = list->currentPresetId.has_value();
    if (writes && !list->canEditPresetTags(*list->currentPresetId)) {
        return false;
    }
    const AM_Tags::TagGroup* open = hierarchical && openSubGroup >= 0 &&
                                            static_cast<size_t>(openSubGroup) < children.size()
                                        ? children[static_cast<size_t>(openSubGroup)]
                                        : nullptr;
    if (hit >= 0) {
        // The emptiness test below protects toggleSubTag, which takes the first tag of the
        // sub-group without checking.
        toggleMainTag(*group, open, cellTag, writes);
    } else if (open && !open->tags.empty()) {
        toggleSubTag(*open, cellTag, writes);
    }
    std::sort(presetTags.begin(), presetTags.end());
    // The toggles only predict the outcome. With a database id the stored tags replace that
    // prediction, also where a write was refused; without one the prediction stands.
    if (writes) {
        readTagsFromDatabase();
    }
    invalidate();
    return false;
}

int32_t AM_View_PresetTagger::cellAt(const std::vector<Cell>& cells, const float point[2])
{
    // Neighbouring cells can share an edge, and the lower index wins: with cells from 0 to 50 and
    // 50 to 100, x = 50 hits the first.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (contains(cells[i].rect, point)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The tags of subGroup the preset carries, its head (its first tag) left out.
std::vector<int64_t> AM_View_PresetTagger::carriedSubTags(const AM_Tags::TagGroup& subGroup) const
{
    std::vector<int64_t> set;
    for (size_t k = 1; k < subGroup.tags.size(); ++k) {
        if (carriesTag(subGroup.tags[k].id)) {
            set.push_back(subGroup.tags[k].id);
        }
    }
    return set;
}

// Drops the carried tags of subGroup; true when there was one.
bool AM_View_PresetTagger::dropSubTags(const AM_Tags::TagGroup& subGroup, bool writes)
{
    bool dropped = false;
    // The loop runs over a separate list of ids, so dropTag can erase from presetTags meanwhile.
    // The result is true even when the list refuses a removal.
    for (const int64_t subTag : carriedSubTags(subGroup)) {
        dropTag(subTag);
        if (writes) {
            removeFromPreset(subTag);
        }
        dropped = true;
    }
    return dropped;
}

// A click on a main cell. Set: it goes with the open sub-group's tags.
// Not set: the open sub-group's tags go, or, when it has none, the tag is
// set (in place of its pair in a group of mode 1).
void AM_View_PresetTagger::toggleMainTag(const AM_Tags::TagGroup& group, const AM_Tags::TagGroup* open, int64_t v,
                                         bool writes)
{
    if (carriesTag(v)) {
        dropTag(v);
        if (open) {
            dropSubTags(*open, writes);
        }
        if (writes) {
            removeFromPreset(v);
        }
        return;
    }
    // With sub-tags 12 and 13 carried, a click on the main cell removes both and sets nothing; a
    // second click then sets the head tag.
    if (open && dropSubTags(*open, writes)) {
        return;
    }
    presetTags.push_back(v);
    if (group.mode == 1 && v >= 0) {
        // Flipping the lowest bit gives the partner, 6 for 7 and 7 for 6, so the ids of a pair
        // must be an even number and the next odd one.
        dropTag(v ^ 1);
    }
    if (writes && !addToPreset(v)) {
        dropTag(v);
    }
}

// A click on a cell of the open sub-group: the head tag stands for "none of
// the others", set when the last of them goes and dropped when one is set.
void AM_View_PresetTagger::toggleSubTag(const AM_Tags::TagGroup& open, int64_t t, bool writes)
{
    const int64_t head = open.tags.front().id;
    // Noted before any change. With head 20 and sub-tags 21 and 22, starting from 20: a click on
    // 21 leaves 21, one on 22 gives 21 and 22, and clicking both again ends at 20.
    const bool headSet = carriesTag(head);
    if (carriesTag(t)) {
        dropTag(t);
        if (writes) {
            removeFromPreset(t);
        }
        // The clicked tag is already dropped here, so an empty list means it was the last one.
        if (carriedSubTags(open).empty()) {
            presetTags.push_back(head);
            if (writes && !addToPreset(head)) {
                dropTag(head);
            }
        }
        return;
    }
    presetTags.push_back(t);
    // The head goes only after the new tag was accepted, so a refused write leaves the sub-group
    // with its head tag.
    if (writes && !addToPreset(t)) {
        dropTag(t);
    } else if (headSet) {
        dropTag(head);
        if (writes) {
            removeFromPreset(head);
        }
    }
}

void AM_View_PresetTagger::doubleClick(const float point[2], int32_t modifiers)
{
    // Applies the rules of a single press: a closed sub-group's cell opens, other cells toggle.
    mouseDown(point, modifiers);
}
