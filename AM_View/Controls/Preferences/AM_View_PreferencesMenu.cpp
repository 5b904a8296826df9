/*
 * Shows the stored preferences as a scrolling list of titled groups, and stores the value picked
 * from a row's popup menu. Layout script lines fill the group, label and ignore lists; rebuild,
 * run when the control is shown, turns these and the preference store's list into display groups
 * that borrow the store's entries. A draw pass recomputes the geometry, clamps the scroll offset,
 * paints the groups and records the value cells, expand buttons and scroll bar positions that the
 * mouse methods test against. A press must therefore follow a draw to hit anything. A click on a
 * value cell opens the popup, and handleMenuCommand applies the choice through selectedEntry.
 */
#include "AM_View/Controls/Preferences/AM_View_PreferencesMenu.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Font.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace {

// A header or value box: filled inside its one-pixel border, each when its colour is set.
void drawBox(AM_Context& ctx, const Rect& outer, const AM_Colour* fill, const AM_Colour* border)
{
    // Either colour may be null, which leaves out just that part. The fill lies half a pixel
    // inside the outline on each side, so the border drawn after it stays visible.
    if (fill) {
        ctx.setColour(fill);
        ctx.fillRect(Rect{outer.x + 0.5f, outer.y + 0.5f, outer.width - 1.0f, outer.height - 1.0f});
    }
    if (border) {
        ctx.setColour(border);
        ctx.strokeRect(outer, 1.0f);
    }
}

// The order must match the Colour enum below, because the enum values are used as slot indexes. A
// new slot needs a name here, an enumerator at the same position and a higher count in the
// constructor's registerColourGraphicSlots call.
const char kColourSlots[][32] = {"Background",       "Border",          "Text",
                                 "BackgroundScrollPane", "BorderScrollPane", "ScrollbarBG",
                                 "ScrollbarHandle",  "HeaderTextColour", "HeaderColour",
                                 "PropertyNameColour"};
enum Colour : int32_t {
    C_BACKGROUND = 0,
    C_BORDER,
    C_TEXT,
    C_BACKGROUND_SCROLL_PANE,
    C_BORDER_SCROLL_PANE,
    C_SCROLLBAR_BG,
    C_SCROLLBAR_HANDLE,
    C_HEADER_TEXT,
    C_HEADER,
    C_PROPERTY_NAME,
};
// Same pairing as the colours: the position of a name is the value of its Graphic enumerator, and
// the constructor registers three of them.
const char kGraphicSlots[][32] = {"ScrollUp", "ScrollDown", "Expand"};
enum Graphic : int32_t { G_SCROLL_UP = 0, G_SCROLL_DOWN, G_EXPAND };

constexpr const char* kLatencyNote =
    "* We recommend leaving the 'Base Latency' setting at '16 samples' unless your host supports regular "
    "buffer sizes. Setting 'Base Latency' to 'off' may cause audio distortion.\n";

// Rounds towards zero, so positions above the control's top edge move down: -25.5 becomes -25,
// while 25.5 becomes 25.
float trunc(float v)
{
    return std::trunc(v);
}

// The limit counts bytes, not characters.
std::string cut(const std::string& text, size_t most)
{
    return text.size() > most ? text.substr(0, most) : text;
}

/// "left->right": false without "->" or for a text shorter than 2.
bool splitArrow(const std::string& text, std::string& left, std::string& right)
{
    if (text.size() < 2) {
        return false;
    }
    // The first arrow splits the text, so "a->b->c" gives "a" and "b->c". Both sides are cut to 30
    // bytes and either may be empty: "->" alone succeeds with two empty strings.
    const size_t arrow = text.find("->");
    if (arrow == std::string::npos) {
        return false;
    }
    left = cut(text.substr(0, arrow), 30);
    right = cut(text.substr(arrow + 2), 30);
    return true;
}

// All four edges count as inside, so a rectangle of zero size still contains its own corner point.
// Callers that may hold an unset rectangle have to check its size as well.
bool inside(const float r[4], float x, float y)
{
    return x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
}

/// A number at the start of text (after blanks); false when there is none
/// or it is not finite. The framework scanner counts a conversion even
/// without digits, so a script value is checked here first.
bool readFloat(const char* text, float& out)
{
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

bool readInt(const char* text, int32_t& out)
{
    // Text after the digits is ignored, so "12px" reads as 12. The clamp matters where long is
    // wider than 32 bits; there a huge number ends at the int32_t limit instead of wrapping.
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) {
        return false;
    }
    out = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
    return true;
}

} // namespace

// These four are static and so shared by all controls of this class: a script line that sets
// gapYRow or gapXColumn for one control changes the others too. rowHeight is a derived value that
// layout overwrites; draw runs layout first, so rows are spaced by the drawing control's own font
// size.
float AM_View_PreferencesMenu::gapYRow = 5.0f;
float AM_View_PreferencesMenu::gapXColumn = 10.0f;
float AM_View_PreferencesMenu::headerHeight = 15.0f;
float AM_View_PreferencesMenu::rowHeight = 15.8f;

// Names hidden without any script line. rebuild merges them into preferenceIgnoreList, so from
// then on they are treated like names a script asked to hide.
const char* const AM_View_PreferencesMenu::BUILTIN_HIDDEN[BUILTIN_HIDDEN_COUNT] = {
    "LayerSelector",       "KeyControl",           "NKS Colour Fit",       "NKS Auto Map",
    "Auto Tag Features",   "Iterative Mode",       "ShowJunk",             "ShowEmptyFolders",
    "ShowTagInspector",    "ShowPresetInspector",  "Duplicate Names Folder", "Profile Preset Scan",
    "Slow Preset Scan",    "Show Folder Icons",    "Consolidate Library"};

AM_View_PreferencesMenu::AM_View_PreferencesMenu(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The counts 10 and 3 are the lengths of the two name tables above.
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 10, kColourSlots, 3, kGraphicSlots, true);
    bounds[2] = 2.0f * static_cast<float>(padding) + scrollbarOffsetX + headerWidth + scrollbarWidth;
    layout();
}

AM_View_PreferencesMenu::~AM_View_PreferencesMenu() = default;

AM_ViewControl* AM_View_PreferencesMenu::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PreferencesMenu(owner, rect);
}

// Appends 22 rows behind those of the base class and returns the new total, so out must have room
// for both. The first two numbers after a field are its range. readNumberProperty repeats these
// ranges for script values, except that padding and scrollbarOffsetX may be 0 there; change both
// places together.
int32_t AM_View_PreferencesMenu::getPropertyNames(PropertyEntry* out)
{
    int32_t n = AM_FontControl::getPropertyNames(out);
    using K = PropertyEntry;
    out[n++] = makePropertyRow("headerWidth", K::FLOAT, &headerWidth, 1, 400, 200, 1);
    out[n++] = makePropertyRow("headerFontSize", K::FLOAT, &headerFontSize, 10, 50, 10, 1);
    out[n++] = makePropertyRow("headerHeight", K::FLOAT, &headerHeight, 10, 70, 10, 1);
    out[n++] = makePropertyRow("padding", K::INTEGER, &padding, 1, 30, 1, 1);
    out[n++] = makePropertyRow("headerTextVOffset", K::INTEGER, &headerTextVOffset, -30, 30, 0, 1);
    out[n++] = makePropertyRow("nameTextAlignment", K::INTEGER, &nameTextAlignment, 0, 2, 1, 1);
    out[n++] = makePropertyRow("headerTextAlignment", K::INTEGER, &headerTextAlignment, 0, 2, 1, 1);
    out[n++] = makePropertyRow("valueTextAlignment", K::INTEGER, &valueTextAlignment, 0, 2, 1, 1);
    out[n++] = makePropertyRow("gapYRow", K::FLOAT, &gapYRow, 1, 50, 10, 1);
    out[n++] = makePropertyRow("gapXColumn", K::FLOAT, &gapXColumn, 1, 100, 10, 1);
    out[n++] = makePropertyRow("rowHeightFactor", K::FLOAT, &rowHeightFactor, 1, 10, 1.2f, 0.1f);
    out[n++] = makePropertyRow("propertyNameOffsetX", K::FLOAT, &propertyNameOffsetX, 1, 300, 100, 1);
    out[n++] = makePropertyRow("valueWidth", K::FLOAT, &valueWidth, 1, 300, 100, 1);
    out[n++] = makePropertyRow("propertyNameWidth", K::FLOAT, &propertyNameWidth, 1, 300, 100, 1);
    out[n++] = makePropertyRow("scrollbarOffsetX", K::FLOAT, &scrollbarOffsetX, 1, 100, 10, 1);
    out[n++] = makePropertyRow("scrollbarWidth", K::FLOAT, &scrollbarWidth, 1, 100, 15, 1);
    out[n++] = makePropertyRow("expandButtonSizeFactor", K::FLOAT, &expandButtonSizeFactor, 0.1f, 1, 0.8f, 0.1f);
    out[n++] = makePropertyRow("scrollSpeed", K::FLOAT, &scrollSpeed, 1, 100, 1, 1);
    out[n++] = makePropertyRow("showExpandButtons", K::BOOLEAN, &showExpandButtons, 0, 1, 0, 1);
    out[n++] = makePropertyRow("HLUnderscoreLength", K::FLOAT, &hlUnderscoreLength, 0, 300, 0, 1);
    out[n++] = makePropertyRow("HLUnderscoreOffsetY", K::FLOAT, &hlUnderscoreOffsetY, -50, 50, 0, 1);
    out[n++] = makePropertyRow("HLUnderscoreWidth", K::FLOAT, &hlUnderscoreWidth, 1, 10, 2, 0.1f);
    return n;
}

void AM_View_PreferencesMenu::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // Answered with a redraw alone; the base class does not see this message.
    if (type == AM_ControlMessage::TEXT_INPUT_FINISHED) {
        invalidate();
        return;
    }
    AM_FontControl::handleMessage(sender, type, value, data);
}

void AM_View_PreferencesMenu::cloned(AM_ViewControl* newControl)
{
    AM_FontControl::cloned(newControl);
    // displayTextSize has no row in getPropertyNames and is copied by hand. The cast leaves a
    // control of another type untouched.
    if (auto* other = dynamic_cast<AM_View_PreferencesMenu*>(newControl)) {
        other->displayTextSize = displayTextSize;
    }
}

// --- List model -------------------------------------------------------------

bool AM_View_PreferencesMenu::isGroupIgnored(const std::string& group) const
{
    // The whole name must match, including upper and lower case.
    return std::find(groupIgnoreList.begin(), groupIgnoreList.end(), group) != groupIgnoreList.end();
}

bool AM_View_PreferencesMenu::isPreferenceIgnored(const std::string& name) const
{
    return std::find(preferenceIgnoreList.begin(), preferenceIgnoreList.end(), name) != preferenceIgnoreList.end();
}

void AM_View_PreferencesMenu::setPreferenceDisplayName(const char* name, const char* label)
{
    // Cut to the same 30 bytes as splitArrow uses, so a name given directly and one read from a
    // script find the same record. Null counts as an empty string.
    const std::string n = cut(name ? name : "", 30);
    const std::string l = cut(label ? label : "", 30);
    // One record per name: a later label replaces the earlier one. The label reaches the list at
    // the next rebuild.
    for (PreferenceLabel& record : preferenceLabels) {
        if (record.name == n) {
            record.label = l;
            return;
        }
    }
    preferenceLabels.push_back({n, l});
}

void AM_View_PreferencesMenu::setValueDisplayName(const char* name, const char* value, const char* label)
{
    const std::string n = cut(name ? name : "", 30);
    const std::string v = cut(value ? value : "", 30);
    const std::string l = cut(label ? label : "", 30);
    // The preference name and the value together form the key, so the same value can carry
    // different labels for different preferences.
    for (ValueLabel& record : valueLabels) {
        if (record.name == n && record.value == v) {
            record.label = l;
            return;
        }
    }
    valueLabels.push_back({n, v, l});
}

// The stored name stands in until a display name has been set. rebuild also sorts by this text, so
// the order follows what the user reads.
std::string AM_View_PreferencesMenu::entryLabel(const PreferenceEntry& entry)
{
    return entry.displayName.empty() ? std::string(entry.name) : entry.displayName;
}

std::string AM_View_PreferencesMenu::valueLabelFor(const PreferenceEntry& entry, const char* value) const
{
    // Two passes, so that a label for this preference beats one for "All" whichever was added
    // first. With "All:1->On" and "Speed:1->Fast", the value 1 shows as "Fast" for Speed and as
    // "On" for other preferences. Without any record the raw value is shown.
    std::string label = value;
    for (const ValueLabel& record : valueLabels) {
        if (record.name == "All" && record.value == value) {
            label = record.label;
        }
    }
    for (const ValueLabel& record : valueLabels) {
        if (record.name == entry.name && record.value == value) {
            label = record.label;
        }
    }
    return label;
}

void AM_View_PreferencesMenu::rebuild()
{
    // The groups are made anew, so whether a group was expanded or collapsed is not carried over.
    // The entries they point to belong to the preference store and are not copied.
    displayGroups.clear();
    AM_PreferencesView* store = viewMan ? viewMan->getPreferencesStore() : nullptr;
    // Script groups are copied rather than used directly, so that repeated rebuilds do not pile up
    // entries in them. They come first, in the order in which the script named them.
    for (const auto& scripted : scriptGroups) {
        auto group = std::make_unique<PreferencesMenuGroup>();
        group->name = scripted->name;
        group->members = scripted->members;
        displayGroups.push_back(std::move(group));
    }
    for (const char* hidden : BUILTIN_HIDDEN) {
        // The check keeps the list free of duplicates, since this loop runs on each rebuild.
        if (!isPreferenceIgnored(hidden)) {
            preferenceIgnoreList.emplace_back(hidden);
        }
    }
    // Without a store the loop does not run and only the empty script groups remain. An entry
    // without choices is skipped because its popup would have nothing to offer.
    for (PreferenceEntry* entry = store ? store->getSavedList() : nullptr; entry; entry = entry->next) {
        if (isGroupIgnored(entry->group) || isPreferenceIgnored(entry->name) || entry->choiceCount <= 0 ||
            entry->choices.empty()) {
            continue;
        }
        // The label is written into the store's own entry, which entryLabel reads later. This has
        // to happen before the sort below, or the rows would be ordered by their old names.
        for (const PreferenceLabel& record : preferenceLabels) {
            if (record.name == entry->name) {
                AM_Preferences::setDisplayName(entry, record.label.c_str());
                break;
            }
        }
        bool matched = false;
        // The search does not stop at the first hit: an entry joins each group that lists its
        // group name, once per listing.
        for (const auto& group : displayGroups) {
            for (const std::string& member : group->members) {
                if (member == entry->group) {
                    group->entries.push_back(entry);
                    matched = true;
                }
            }
        }
        // A group name that no script group lists gets a display group of its own. The title is
        // cut to 31 bytes but the member keeps the full name, so the next entry of the same group
        // is matched above and joins it instead of opening another.
        if (!matched) {
            auto group = std::make_unique<PreferencesMenuGroup>();
            group->name = cut(entry->group, 31);
            group->members.emplace_back(entry->group);
            group->entries.push_back(entry);
            displayGroups.push_back(std::move(group));
        }
    }
    for (const auto& group : displayGroups) {
        // Entries with equal labels keep the store's order. The comparison goes by character code,
        // so "Zoom" comes before "alpha".
        std::stable_sort(group->entries.begin(), group->entries.end(),
                         [](const PreferenceEntry* a, const PreferenceEntry* b) {
                             return entryLabel(*a) < entryLabel(*b);
                         });
    }
    layout();
}

void AM_View_PreferencesMenu::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    AM_FontControl::setVisible(visibleNow, layers, withSiblings);
    // Rebuilding on each show picks up store changes and list script lines that arrived since the
    // last one. Hiding leaves the groups as they are.
    if (visibleNow) {
        rebuild();
    }
    if (viewMan) {
        viewMan->closeOverlayPanes(overlayMemory, visibleNow);
    }
    invalidate();
}

// --- Script lines -------------------------------------------------------------

// The control's own numbers and switches.
void AM_View_PreferencesMenu::readNumberProperty(const std::string& k, const char* text)
{
    // The control's own second readings, held to their inspector ranges
    // ("padding" may be 0) so that a script cannot make geometry negative.
    struct FloatField {
        const char* key;
        float* field;
        float min;
        float max;
    };
    // The tables hold addresses of this object's fields, so they must be built per call and cannot
    // be static. "FontSize" sets a field of the base class, and displayTextSize has a range so
    // wide that it limits only extreme values.
    const FloatField floats[] = {
        {"headerFontSize", &headerFontSize, 10, 50},
        {"headerHeight", &headerHeight, 10, 70},
        {"FontSize", &fontSize, 7, 100},
        {"gapYRow", &gapYRow, 1, 50},
        {"gapXColumn", &gapXColumn, 1, 100},
        {"scrollbarOffsetX", &scrollbarOffsetX, 0, 100},
        {"propertyNameOffsetX", &propertyNameOffsetX, 1, 300},
        {"rowHeightFactor", &rowHeightFactor, 1, 10},
        {"headerWidth", &headerWidth, 1, 400},
        {"valueWidth", &valueWidth, 1, 300},
        {"propertyNameWidth", &propertyNameWidth, 1, 300},
        {"scrollSpeed", &scrollSpeed, 1, 100},
        {"expandButtonSizeFactor", &expandButtonSizeFactor, 0.1f, 1},
        {"scrollbarWidth", &scrollbarWidth, 1, 100},
        {"HLUnderscoreLength", &hlUnderscoreLength, 0, 300},
        {"HLUnderscoreWidth", &hlUnderscoreWidth, 1, 10},
        {"HLUnderscoreOffsetY", &hlUnderscoreOffsetY, -50, 50},
        {"displayTextSize", &displayTextSize, -1e9f, 1e9f},
    };
    for (const FloatField& f : floats) {
        float v = 0.0f;
        // Keys are compared exactly. A text that is no number leaves the field as it was, while a
        // number out of range is pulled to the nearest limit: headerWidth '900' becomes 400.
        if (k == f.key && readFloat(text, v)) {
            *f.field = std::clamp(v, f.min, f.max);
        }
    }
    struct IntField {
        const char* key;
        int32_t* field;
        int32_t min;
        int32_t max;
    };
    // The first two keys write the base class's alignment fields under other names. The alignments
    // are held to 0..2.
    const IntField ints[] = {
        {"displayTextAlignment", &fontAlignment, 0, 2},
        {"displayTextVAlignment", &fontVAlignment, 0, 2},
        {"nameTextAlignment", &nameTextAlignment, 0, 2},
        {"headerTextAlignment", &headerTextAlignment, 0, 2},
        {"valueTextAlignment", &valueTextAlignment, 0, 2},
        {"padding", &padding, 0, 30},
        {"headerTextVOffset", &headerTextVOffset, -30, 30},
    };
    for (const IntField& f : ints) {
        int32_t v = 0;
        if (k == f.key && readInt(text, v)) {
            *f.field = std::clamp<int32_t>(v, f.min, f.max);
        }
    }
    // Any number other than 0 switches the buttons on, including a negative one. A word such as
    // "true" is no number and changes nothing.
    if (k == "showExpandButtons") {
        int32_t v = 0;
        if (readInt(text, v)) {
            showExpandButtons = v != 0;
        }
    }
}

// The group, label and ignore lists; true when the key was one of them.
bool AM_View_PreferencesMenu::readListProperty(const std::string& k, const char* text)
{
    std::string left;
    std::string right;
    // "Audio->General" puts the store group "Audio" into the display group "General". A malformed
    // value still returns true, because the key was recognised and no number has changed.
    if (k == "AddToGroup") {
        if (!splitArrow(text, left, right)) {
            return true;
        }
        // A known display group gains a member; an unknown one is appended, so groups appear in
        // the order of their first mention.
        for (const auto& group : scriptGroups) {
            if (group->name == right) {
                group->members.push_back(left);
                return true;
            }
        }
        auto group = std::make_unique<PreferencesMenuGroup>();
        group->name = right;
        group->members.push_back(left);
        scriptGroups.push_back(std::move(group));
        return true;
    }
    if (k == "PreferenceDisplayName") {
        if (splitArrow(text, left, right)) {
            setPreferenceDisplayName(left.c_str(), right.c_str());
        }
        return true;
    }
    if (k == "ValueDisplayName") {
        const std::string all = text;
        // The first colon ends the preference name, so the value and the label may contain colons
        // themselves: "Speed:1:2->Double" gives the name "Speed", the value "1:2" and the label
        // "Double".
        const size_t colon = all.find(':');
        if (all.empty() || colon == std::string::npos) {
            return true;
        }
        const std::string prefName = cut(all.substr(0, colon), 30);
        if (splitArrow(all.substr(colon + 1), left, right)) {
            setValueDisplayName(prefName.c_str(), left.c_str(), right.c_str());
        }
        return true;
    }
    if (k == "AddToGroupIgnoreList" || k == "AddToPreferenceIgnoreList") {
        std::vector<std::string>& list = k == "AddToGroupIgnoreList" ? groupIgnoreList : preferenceIgnoreList;
        // The text is kept whole, neither cut nor trimmed, and must equal the stored name exactly
        // to hide it. Repeated lines are dropped, so reading a layout twice does not lengthen the
        // list.
        if (std::find(list.begin(), list.end(), text) == list.end()) {
            list.emplace_back(text);
        }
        return true;
    }
    return false;
}

void AM_View_PreferencesMenu::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key) {
        return;
    }
    // An empty font value selects the font that getFontList returns. The line still goes on to the
    // base class afterwards.
    if (std::strcmp(key, "font") == 0 && (!value || !*value)) {
        setFont(AM_Font::getFontList());
    }
    // The base class reads first, so that for keys both know, such as FontSize, the clamped second
    // reading below has the last word.
    AM_FontControl::readLayoutProperty(key, id, value);
    const char* text = value ? value : "";
    const std::string k = key;
    readNumberProperty(k, text);
    if (readListProperty(k, text)) {
        return; // the lists change no geometry
    }
    // Also reached for keys that only the base class knows, since some of them, like the font
    // size, change the row height.
    layout();
    invalidate();
}

void AM_View_PreferencesMenu::writeLayoutProperties(std::FILE* file)
{
    AM_FontControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    // These lines use the keys and the notation that readLayoutProperty takes in, so a change to
    // one side needs the same change to the other.
    const char* me = getName();
    std::fprintf(file, "\nPROPERTY control='%s' name='nameTextAlignment' id='0' value='%d'", me, nameTextAlignment);
    std::fprintf(file, "\nPROPERTY control='%s' name='headerTextAlignment' id='0' value='%d'", me,
                 headerTextAlignment);
    std::fprintf(file, "\nPROPERTY control='%s' name='valueTextAlignment' id='0' value='%d'", me, valueTextAlignment);
    std::fprintf(file, "\nPROPERTY control='%s' name='padding' id='0' value='%d'", me, padding);
    std::fprintf(file, "\nPROPERTY control='%s' name='headerTextVOffset' id='0' value='%d'", me, headerTextVOffset);
    std::fprintf(file, "\nPROPERTY control='%s' name='showExpandButtons' id='0' value='%d'", me,
                 showExpandButtons ? 1 : 0);
    // Groups and members are written in list order, which makes reading them back restore the same
    // group order.
    for (const auto& group : scriptGroups) {
        for (const std::string& member : group->members) {
            std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroup' id='0' value='%s->%s'", me, member.c_str(),
                         group->name.c_str());
        }
    }
    for (const PreferenceLabel& record : preferenceLabels) {
        std::fprintf(file, "\nPROPERTY control='%s' name='PreferenceDisplayName' id='0' value='%s->%s'", me,
                     record.name.c_str(), record.label.c_str());
    }
    // The same "name:value->label" form that readListProperty splits at the first colon and then
    // at the first arrow.
    for (const ValueLabel& record : valueLabels) {
        std::fprintf(file, "\nPROPERTY control='%s' name='ValueDisplayName' id='0' value='%s:%s->%s'", me,
                     record.name.c_str(), record.value.c_str(), record.label.c_str());
    }
    for (const std::string& text : groupIgnoreList) {
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroupIgnoreList' id='0' value='%s'", me, text.c_str());
    }
    // After a rebuild this list also holds the built-in hidden names, so they are written too.
    // Reading them back adds nothing twice.
    for (const std::string& text : preferenceIgnoreList) {
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToPreferenceIgnoreList' id='0' value='%s'", me,
                     text.c_str());
    }
}

// --- Popup and picked values ------------------------------------------------

int32_t AM_View_PreferencesMenu::openValuePopup(PreferenceEntry* entry, const float point[2])
{
    if (!viewMan || !entry) {
        return 0;
    }
    viewMan->openMenu(this, point, 0);
    // Must be set before runMenu: a picked item carries only its text, and handleMenuCommand
    // learns from this pointer which preference it belongs to.
    selectedEntry = entry;
    // The smaller of the declared count and the real list length, so that neither can lead the
    // index past the end.
    const int32_t count = std::min<int32_t>(entry->choiceCount, static_cast<int32_t>(entry->choices.size()));
    // A stored value that matches no choice leaves the mark on the first item, although the cell
    // itself then shows "-select-".
    int32_t current = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(entry->choices[static_cast<size_t>(i)].c_str(), entry->value) == 0) {
            current = i;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        FixedString32& choice = entry->choices[static_cast<size_t>(i)];
        // The item shows the label but carries the raw choice as its data, so what gets stored is
        // the value and never its display text. The data points into the entry's own choice list,
        // which must stay unchanged while the menu is open.
        const std::string label = valueLabelFor(*entry, choice.c_str());
        viewMan->addMenuItem(0, POPUP_COMMAND, label.c_str(), 0,
                             AM_MenuTable::OWNED_TITLE | AM_MenuTable::checkable(i == current),
                             const_cast<char*>(choice.c_str()));
    }
    return viewMan->runMenu(0, 0);
}

bool AM_View_PreferencesMenu::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                                const AM_MenuEntry& entry)
{
    // Only the code part of the tag is compared here. A tag with the popup's code that differs
    // elsewhere is caught by the next test and answered with true, without reaching the base
    // class.
    if (menuTag == 0 && AM_MenuTag(entry.tag).code() == AM_MenuTag(POPUP_COMMAND).code()) {
        PreferenceEntry* picked = selectedEntry;
        if (entry.tag != POPUP_COMMAND || !picked || picked->valueKind == -1 || !entry.data || !viewMan) {
            return true;
        }
        const std::string chosen = static_cast<const char*>(entry.data);
        const std::string name = picked->name;
        // The position of the choice is what counts: picking the third one sets gamma index 2.
        // This branch returns before setPreference, so nothing is stored from here.
        if (name == "Graphics Gamma") {
            for (size_t j = 0; j < picked->choices.size() && static_cast<int32_t>(j) < picked->choiceCount; ++j) {
                if (chosen == picked->choices[j].c_str()) {
                    viewMan->setGammaIndex(static_cast<int32_t>(j));
                }
            }
            return false;
        }
        // The two tables run in parallel, the name at i belonging to the factor at i. The choice
        // is then stored by the common path below, even when no name matched.
        if (name == "DefaultUISize") {
            for (int32_t i = 0; i < kUiSizeCount; ++i) {
                if (chosen == kUiSizeNames[i]) {
                    viewMan->setScale(kUiSizeFactors[i]);
                }
            }
        } else if (name == "DefaultSkin") {
            // The theme list ends at the first null record. If no theme has the chosen name, the
            // loop runs out and the choice is stored like an ordinary preference.
            for (int32_t i = 0; const AM_ThemeRecord* skin = viewMan->getTheme(i); ++i) {
                if (skin->name != chosen) {
                    continue;
                }
                if (AM_View_Interface* bridge = getBridge()) {
                    if (const ParamDef* gfile = bridge->findParameterIndex("PCore", "GFile")) {
                        // Zero-filled and at least 64 bytes long, with room for the terminator: a
                        // name of 10 bytes travels in 64 bytes, one of 100 in 101. The memcpy
                        // therefore needs to add no terminator.
                        std::vector<char> text(std::max<size_t>(skin->name.size() + 1, size_t{64}), '\0');
                        std::memcpy(text.data(), skin->name.data(), skin->name.size());
                        bridge->updateParameter(gfile->index, text.data());
                    }
                }
                viewMan->requestTheme(i);
                // The theme branch stores the choice through the quiet call and returns, so the
                // ordinary setPreference and the full redraw below are skipped.
                viewMan->setPreferenceQuietly(picked->group, picked->name, chosen.c_str(), picked->id,
                                              picked->storageClass, true);
                return false;
            }
        }
        // The common path for everything except gamma and a theme that was found. The store comes
        // before the broadcast and the redraw, so that whoever reads the preference in response
        // gets the new value.
        viewMan->setPreference(picked->group, picked->name, chosen.c_str(), picked->id, picked->storageClass, true);
        if (name == "WireTransparency" || name == "WireWeight") {
            viewMan->broadcast(WIRE_LOOK_MASK, AM_ControlMessage::WIRE_LOOK, 0, nullptr);
        }
        viewMan->redrawAll();
        return false;
    }
    const bool result = AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
    // In edit mode a base class command may have changed a property that the geometry depends on.
    if (state & STATE_EDIT) {
        layout();
        invalidate();
    }
    return result;
}

// --- Layout, drawing and input ----------------------------------------------

void AM_View_PreferencesMenu::layout()
{
    viewHeight = bounds[3];
    // The width follows from the parts and overrides whatever the control was given: padding 10,
    // scrollbar offset 10, header 200 and scrollbar 15 make 20 + 10 + 200 + 15 = 245. It never
    // falls below 100.
    bounds[2] = std::max(100.0f, 2.0f * static_cast<float>(padding) + scrollbarOffsetX + headerWidth + scrollbarWidth);
    // Font size 9 with factor 1.2 and a gap of 5 gives 9 * 1.2 + 5 = 15.8.
    rowHeight = fontSize * rowHeightFactor + gapYRow;
}

// The fractions are dropped per part. With a header of 15, a gap of 5 and one expanded group of
// three rows at 15.8, this is 20 + 47 + 2 + 5 = 74; collapsed, it is 27.
float AM_View_PreferencesMenu::totalHeight() const
{
    float total = 0.0f;
    for (const auto& group : displayGroups) {
        total += trunc(headerHeight + gapYRow);
        if (group->expanded) {
            total += trunc(static_cast<float>(group->entries.size()) * rowHeight);
        }
        total += trunc(gapYRow * 0.5f);
    }
    return total + trunc(gapYRow);
}

void AM_View_PreferencesMenu::clampScroll()
{
    // The offset runs from 0 at the top down to minus the overflow: content of 300 in a list of
    // 200 allows -100 to 0. A non-finite offset goes back to the top, since comparisons alone
    // would let a NaN pass.
    const float excess = std::max(0.0f, totalHeight() - listHeight());
    if (!std::isfinite(scrollOffset) || scrollOffset > 0.0f) {
        scrollOffset = 0.0f;
    }
    if (scrollOffset < -excess) {
        scrollOffset = -excess;
    }
}

AM_View_PreferencesMenu::DrawColours AM_View_PreferencesMenu::drawColours() const
{
    DrawColours c;
    c.border = colourOr(C_BORDER, "black");
    c.valueText = colourOr(C_TEXT, "red");
    // The cell background has no fallback colour: when the slot is unset it stays null and drawBox
    // leaves the cell unfilled.
    c.cellBackground = getColour(C_BACKGROUND);
    c.headerText = colourOr(C_HEADER_TEXT, "black");
    c.headerFill = colourOr(C_HEADER, "white");
    c.labelText = colourOr(C_PROPERTY_NAME, "white");
    return c;
}

void AM_View_PreferencesMenu::draw(AM_Context& ctx)
{
    // The information label is optional and is looked up on each pass. It is emptied first and
    // filled again only by drawEntry, so the note disappears once its row is no longer drawn.
    AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr;
    auto* info = dynamic_cast<AM_View_Label*>(root ? AM_GuiObject::findChildByName(root, INFO_CONTROL) : nullptr);
    if (info) {
        info->setText("");
    }
    const DrawColours palette = drawColours();

    // Fields may have changed and groups may have been collapsed since the last pass. Several
    // callers change the state and only invalidate, relying on this layout and clamp before
    // anything is drawn.
    layout();
    clampScroll();
    const float X = bounds[0];
    const float Y = bounds[1];
    const float H = bounds[3];
    const float pad = static_cast<float>(padding);

    ctx.pushClip();
    ctx.setFont(font);
    ctx.setFontSize(fontSize);
    // The hit areas are collected anew while drawing, so they match the rows as last painted.
    valueCells.clear();
    // y is measured from the control's top edge and includes the scroll offset: a gap of 5 and an
    // offset of -30 start the first header at -25, above the visible part.
    float y = trunc(gapYRow + scrollOffset);

    const Rect pane{X, Y + 1.0f, 2.0f * pad + headerWidth, H - 2.0f};
    if (const AM_Colour* c = getColour(C_BACKGROUND_SCROLL_PANE)) {
        ctx.setColour(c);
        ctx.fillRect(pane);
    }
    if (const AM_Colour* c = getColour(C_BORDER_SCROLL_PANE)) {
        ctx.setColour(c);
        ctx.strokeRect(pane, 1.0f);
    }
    // Rows that are scrolled partly out of view are cut off here; the loop below does not skip
    // them.
    ctx.intersectClipRect(Rect{X + pad, Y + 7.0f, headerWidth, H - 10.0f});

    for (const auto& group : displayGroups) {
        if (group->entries.empty()) {
            continue;
        }
        drawGroupHeader(ctx, *group, y, palette);
        y = trunc(headerHeight + gapYRow + y);

        // A collapsed group still takes its header and half a gap, as in totalHeight.
        if (!group->expanded) {
            y = trunc(y + gapYRow * 0.5f);
            continue;
        }
        for (PreferenceEntry* entry : group->entries) {
            drawEntry(ctx, *entry, y, palette, info);
            y = trunc(y + rowHeight);
        }
        y = trunc(y + gapYRow * 0.5f);
    }
    ctx.popClip();

    drawScrollBar(ctx, palette.border);
    ctx.popClip();
}

void AM_View_PreferencesMenu::drawGroupHeader(AM_Context& ctx, PreferencesMenuGroup& group, float y,
                                              const DrawColours& palette)
{
    const float X = bounds[0];
    const float Y = bounds[1];
    const float pad = static_cast<float>(padding);
    ctx.pushClip();
    ctx.setColour(palette.headerText);
    ctx.setFontSize(headerFontSize);
    const Rect R{X + pad + 0.5f, Y + y + 0.5f, headerWidth - 1.0f, headerHeight - 1.0f};
    drawBox(ctx, R, palette.headerFill, palette.border);
    // Set again because drawBox has changed the current colour to the fill or the border.
    ctx.setColour(palette.headerText);
    Rect box{X + pad, Y + y + static_cast<float>(headerTextVOffset), headerWidth, headerHeight};
    // Left-aligned text starts half a font size in from the edge. The underscore below starts from
    // the same shifted x, so it stays under the text.
    if (headerTextAlignment == 0) {
        box.x += headerFontSize * 0.5f;
    }
    if (palette.headerText) {
        ctx.drawTextInRect(group.name.c_str(), box, headerTextAlignment, true);
    }
    if (hlUnderscoreLength > 0.0f && palette.headerText) {
        const float ly = R.y + R.height + hlUnderscoreOffsetY;
        ctx.drawLine(Point{box.x, ly}, Point{box.x + hlUnderscoreLength, ly}, hlUnderscoreWidth);
    }
    ctx.popClip();

    if (showExpandButtons) {
        // The button is a square centred in the height of the header at its right end: a header
        // height of 15 and a factor of 0.8 give a side of 12 with a margin of 1.5.
        const float s = expandButtonSizeFactor * headerHeight;
        const float o = (headerHeight - s) * 0.5f;
        // Stored with the control's position included, unlike the value cells, which are relative
        // to it. mouseDown tests the two kinds with different points for this reason.
        float* e = group.expandButton;
        e[0] = X + pad + headerWidth - headerHeight + o;
        e[1] = Y + y + o;
        e[2] = s;
        e[3] = s;
        if (palette.headerText) {
            ctx.setColour(palette.headerText);
            ctx.strokeRect(Rect{e[0] + 0.5f, e[1] + 0.5f, s - 1.0f, s - 1.0f}, 1.0f);
        }
        if (AM_Graphic* g = getGraphic(G_EXPAND)) {
            g->draw(ctx, Rect{e[0], e[1], s, s}, group.expanded ? 1.0f : 0.0f);
        }
    }
    // The rows that follow are drawn at the list's font size, not the header's.
    ctx.setFontSize(fontSize);
}

void AM_View_PreferencesMenu::drawEntry(AM_Context& ctx, PreferenceEntry& entry, float y, const DrawColours& palette,
                                        AM_View_Label* info)
{
    const float X = bounds[0];
    const float Y = bounds[1];
    const float pad = static_cast<float>(padding);
    const float cellHeight = fontSize * rowHeightFactor;
    std::string label = entryLabel(entry);
    // The star on the row refers to the note, so it is added only when there is a label to show
    // that note.
    if (std::strcmp(entry.name, "BaseLatencyBuffer16") == 0 && info) {
        // Without its closing line break, which a one-line label
        // would draw as a missing glyph.
        std::string note(kLatencyNote);
        while (!note.empty() && note.back() == '\n') {
            note.pop_back();
        }
        info->setText(note.c_str());
        label = "* " + label;
    }
    // In edit mode a red frame shows where the name column lies, so its offset and width can be
    // adjusted by eye.
    if (state & STATE_EDIT) {
        ctx.pushClip();
        if (const AM_Colour* red = viewMan ? viewMan->findColour("red") : nullptr) {
            ctx.setColour(red);
            ctx.strokeRect(
                Rect{X + pad + propertyNameOffsetX + 0.5f, Y + y + 0.5f, propertyNameWidth - 1.0f, cellHeight - 1.0f},
                1.0f);
        }
        ctx.popClip();
    }
    Rect nameBox{X + pad + propertyNameOffsetX, Y + y + fontVOffset, propertyNameWidth, fontSize * 1.1f};
    if (nameTextAlignment == 0) {
        nameBox.x += fontSize * 0.5f;
    }
    if (palette.labelText) {
        ctx.setColour(palette.labelText);
        ctx.drawTextInRect(label.c_str(), nameBox, nameTextAlignment, true);
    }
    // An entry of kind -1 shows its name alone. It gets no cell, so a click on it opens no popup.
    if (entry.valueKind != -1) {
        drawValueCell(ctx, entry, y, palette);
    }
}

void AM_View_PreferencesMenu::drawValueCell(AM_Context& ctx, PreferenceEntry& entry, float y,
                                            const DrawColours& palette)
{
    const float X = bounds[0];
    const float Y = bounds[1];
    const float pad = static_cast<float>(padding);
    const float cellHeight = fontSize * rowHeightFactor;
    // Shown when the stored value equals none of the choices.
    std::string shown = "-select-";
    for (size_t i = 0; i < entry.choices.size() && static_cast<int32_t>(i) < entry.choiceCount; ++i) {
        if (std::strcmp(entry.choices[i].c_str(), entry.value) == 0) {
            shown = valueLabelFor(entry, entry.choices[i].c_str());
            break;
        }
    }
    // Relative to the control's left edge: padding 10, name offset 5, name width 100 and column
    // gap 10 put the cell at 125.
    const float vx = pad + propertyNameOffsetX + propertyNameWidth + gapXColumn;
    const Rect outer{X + vx + 0.5f, Y + y + 0.5f, valueWidth - 1.0f, cellHeight - 1.0f};
    drawBox(ctx, outer, palette.cellBackground, palette.border);
    Rect valueBox{X + vx, Y + y + fontVOffset, valueWidth, fontSize * 1.1f};
    if (valueTextAlignment == 0) {
        valueBox.x += fontSize * 0.5f;
    }
    if (palette.valueText) {
        ctx.setColour(palette.valueText);
        ctx.drawTextInRect(shown.c_str(), valueBox, valueTextAlignment, true);
    }
    // The hit area is one pixel larger than the cell on each side and is relative to the control,
    // so it survives a move of the control without a redraw.
    ValueCell cell;
    cell.rect[0] = vx - 1.0f;
    cell.rect[1] = y - 1.0f;
    cell.rect[2] = valueWidth + 2.0f;
    cell.rect[3] = cellHeight + 2.0f;
    cell.entry = &entry;
    valueCells.push_back(cell);
}

// The scroll bar, outside the list's clip.
void AM_View_PreferencesMenu::drawScrollBar(AM_Context& ctx, const AM_Colour* border)
{
    const float X = bounds[0];
    const float Y = bounds[1];
    const float pad = static_cast<float>(padding);
    const float sx = 2.0f * pad + headerWidth + scrollbarOffsetX;
    const Rect up{X + sx + 0.5f, Y + 0.5f, scrollbarWidth - 1.0f, scrollbarWidth - 1.0f};
    if (border) {
        ctx.setColour(border);
        ctx.strokeRect(up, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(G_SCROLL_UP)) {
        g->draw(ctx, up, 1.0f);
    }
    // The positions stored from here on are what mouseDown and mouseDrag work with. For a bar 15
    // wide in a view 300 high, the up zone is 18, the track 300 - 36 = 264, and the down button
    // starts at 285.
    upHeight = scrollbarWidth * 1.2f;
    trackLength = viewHeight - 2.0f * scrollbarWidth * 1.2f;
    const Rect track{X + sx + 1.0f, Y + upHeight + 1.0f, scrollbarWidth - 2.0f, trackLength - 2.0f};
    if (const AM_Colour* c = getColour(C_SCROLLBAR_BG)) {
        ctx.setColour(c);
        ctx.fillRect(track);
    }
    if (border) {
        ctx.setColour(border);
        ctx.strokeRect(track, 1.0f);
    }
    drawScrollThumb(ctx, track, border);
    downTop = viewHeight - scrollbarWidth;
    const Rect down{X + sx + 0.5f, Y + downTop + 0.5f, scrollbarWidth - 1.0f, scrollbarWidth - 1.0f};
    if (border) {
        ctx.setColour(border);
        ctx.strokeRect(down, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(G_SCROLL_DOWN)) {
        g->draw(ctx, down, 1.0f);
    }
}

void AM_View_PreferencesMenu::drawScrollThumb(AM_Context& ctx, const Rect& track, const AM_Colour* border)
{
    const float inset = 0.15f * scrollbarWidth;
    const Rect area{track.x + inset, track.y + inset, track.width - 2.0f * inset, track.height - 2.0f * inset};
    const float T = totalHeight();
    const float list = listHeight();
    const float areaHeight = std::max(0.0f, area.height);
    if (T <= 0.0f || list <= 0.0f || T <= list) {
        thumbLength = areaHeight; // everything fits: the thumb fills its area
    } else {
        // The thumb takes the visible share of the area, but at least twice the bar's width and at
        // most the whole area. For an area of 260 and a bar of 15, a list of 200 out of 800 gives
        // 65; out of 4000 it would be 13 and is raised to 30.
        thumbLength = std::min(std::max(list / T * areaHeight, 2.0f * scrollbarWidth), areaHeight);
    }
    thumbTop = area.y;
    if (scrollOffset < 0.0f && T > list) {
        // The free part of the area is split in proportion to the scroll: offset -300 of a
        // possible -600 with a thumb of 65 in 260 puts it (260 - 65) * 0.5 = 97.5 below the top.
        // The condition above keeps the divisor positive.
        thumbTop = area.y + (areaHeight - thumbLength) * (-scrollOffset) / (T - list);
    }
    const AM_Colour* handle = getColour(C_SCROLLBAR_HANDLE);
    // Without a handle colour the border colour serves; without either, no thumb is drawn.
    if (handle) {
        ctx.setColour(handle);
    } else if (border) {
        ctx.setColour(border);
    }
    if (border || handle) {
        ctx.fillRect(Rect{area.x + 0.5f, thumbTop + 0.5f, area.width - 1.0f, thumbLength - 1.0f});
    }
}

bool AM_View_PreferencesMenu::mouseDown(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    // Forgets the previous choice, so a menu command that arrives without a new popup finds no
    // preference to change.
    selectedEntry = nullptr;
    // Value cells and scroll bar positions are relative to the control, so they are tested with px
    // and py. The expand buttons below take the unshifted point.
    const float px = point[0] - bounds[0];
    const float py = point[1] - bounds[1];
    for (const ValueCell& cell : valueCells) {
        if (cell.entry && cell.entry->valueKind != -1 && inside(cell.rect, px, py)) {
            const float relative[2] = {px, py};
            return openValuePopup(cell.entry, relative) != 0;
        }
    }
    const float pad = static_cast<float>(padding);
    if (px < 2.0f * pad + headerWidth + scrollbarOffsetX) {
        for (const auto& group : displayGroups) {
            // The size test excludes a group whose button has not been drawn yet: its rectangle is
            // all zeros and would still contain the point 0, 0.
            if (inside(group->expandButton, point[0], point[1]) && group->expandButton[2] > 0.0f) {
                group->expanded = !group->expanded;
                invalidate();
            }
        }
        return false;
    }
    const float T = totalHeight();
    const float list = listHeight();
    float L = trackLength;
    if (T > 0.0f && list < T) {
        // The thumb length is worked out from the full track here. With a track of 264, a quarter
        // of the content visible and a bar of 15, L is 66 and the step (264 - 66) / 5 = 39.6; the
        // step is never below 10.
        L = std::min(std::max(list / T * trackLength, 2.0f * scrollbarWidth), trackLength);
    }
    const float step = std::max(10.0f, (trackLength - L) / 5.0f);
    // The up button raises the offset towards 0 and the down button lowers it. Both are clamped
    // below.
    if (py <= upHeight) {
        scrollOffset += step;
    } else if (py < downTop) {
        dragging = true;
        const float top = thumbTop - bounds[1];
        // Remembers where on the thumb the press landed, so that the thumb does not jump its top
        // edge to the pointer. thumbTop includes the control's position, hence the subtraction
        // above.
        if (py >= top && py < top + thumbLength) {
            grabOffset = py - top;
        }
        return true;
    } else {
        scrollOffset -= step;
    }
    clampScroll();
    invalidate();
    return false;
}

void AM_View_PreferencesMenu::doubleClick(const float point[2], int32_t modifiers)
{
    // The second press of a quick pair counts as a click of its own, so fast clicking on a scroll
    // button moves the list each time.
    mouseDown(point, modifiers);
}

void AM_View_PreferencesMenu::mouseDrag(const float point[2])
{
    if (!dragging) {
        return;
    }
    const float dy = trunc(point[1] - bounds[1]);
    // Movement above or below the track is ignored; the drag goes on once the pointer is back.
    if (dy >= upHeight && dy <= upHeight + trackLength) {
        // Shifts the content by the distance between the wanted and the last drawn thumb top: a
        // thumb at 50 grabbed 5 below its top, with the pointer at 65, lowers the offset by 10.
        // The offset may overshoot here, as the next draw clamps it and moves the thumb.
        scrollOffset -= (bounds[1] + dy) - (thumbTop + grabOffset);
        invalidate();
    }
}

void AM_View_PreferencesMenu::mouseUp(const float point[2])
{
    (void)point;
    dragging = false;
}

void AM_View_PreferencesMenu::mouseWheel(float step, int32_t modifiers)
{
    (void)modifiers;
    // Everything fits, so the wheel only returns the list to the top.
    if (listHeight() > totalHeight()) {
        scrollOffset = 0.0f;
        invalidate();
        return;
    }
    const float a = trunc(step * scrollSpeed);
    // The distance is a whole number by now, so moves of less than two pixels are dropped: a step
    // of 0.5 at speed 3 gives 1.5, is cut to 1 and does nothing.
    if (a > 1.0f || a < -1.0f) {
        scrollOffset += a;
        clampScroll();
        invalidate();
    }
}
