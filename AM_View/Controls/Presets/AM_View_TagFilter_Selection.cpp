// The tag filter's selection: what a click on one of its buttons does to
// the included tags and the whole sub-categories, how the button states
// follow the selection, and the delegate's notice.

#include "AM_View/Controls/Presets/AM_View_TagFilter.h"

#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_TagModel.h"

#include <algorithm>

namespace {

bool contains(const std::vector<int64_t>& ids, int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keeps the list ascending and free of duplicates, as the delegate is promised: 5 added to {3, 9}
// gives {3, 5, 9}, and adding it again changes nothing.
void addId(std::vector<int64_t>& ids, int64_t id)
{
    if (!contains(ids, id)) {
        ids.push_back(id);
        std::sort(ids.begin(), ids.end());
    }
}

// An id that is not in the list is no error, which clickDeleteTag counts on. The order of the rest
// is kept.
void removeId(std::vector<int64_t>& ids, int64_t id)
{
    std::erase(ids, id);
}

/// The value under key when it has type T; null otherwise. A missing key is
/// logged only when required; a value of another type always is. Never throws.
template <typename T>
const T* readValue(const AM_StateButton::Control& button, const char* key, bool required)
{
    const boost::any* stored = button.findUserData(key);
    if (!stored) {
        if (required) {
            logMessage("tag filter: button '%s' has no \"%s\"; the press is ignored", button.getName(), key);
        }
        return nullptr;
    }
    // The pointer form of any_cast returns null on a type mismatch where the reference form would
    // throw.
    const T* value = boost::any_cast<T>(stored);
    if (!value) {
        logMessage("tag filter: button '%s' holds \"%s\" of another type; the press is ignored", button.getName(), key);
    }
    return value;
}

/// The filter's own buttons hold their type quietly; a foreign or damaged
/// one is skipped without a word (refreshes run over every button).
template <typename T>
const T* peekValue(const AM_StateButton::Control& button, const char* key)
{
    const boost::any* stored = button.findUserData(key);
    return stored ? boost::any_cast<T>(stored) : nullptr;
}

/// Calls visit for every state button below node (children first to last,
/// depth first).
template <typename Visit>
void forEachButton(AM_Tree* node, Visit&& visit)
{
    // A null node gives no visits, so updateButtons can pass links of sections that were not
    // built. The next sibling is read after the visit, so visit must not unlink or delete the
    // button it is given.
    for (AM_Tree* child = node ? node->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
        if (auto* button = dynamic_cast<AM_StateButton::Control*>(child)) {
            visit(*button);
        }
        forEachButton(child, visit);
    }
}

const AM_Tags::TagGroup* groupById(const AM_Tags::Description& tags, int64_t id)
{
    for (const AM_Tags::TagGroup& group : tags.groups) {
        if (group.id == id) {
            return &group;
        }
    }
    return nullptr;
}

} // namespace

void AM_View_TagFilter::doubleClick(AM_ViewControl* control, const float point[2], int32_t modifiers)
{
    (void)control;
    (void)point;
    (void)modifiers;
}

void AM_View_TagFilter::mouseDrag(AM_ViewControl* control, const float point[2])
{
    (void)control;
    (void)point;
}

void AM_View_TagFilter::mouseUp(AM_ViewControl* control, const float point[2])
{
    (void)control;
    (void)point;
}

// Dispatches on the "Type" value; the result is false whether or not the press was used.
bool AM_View_TagFilter::mouseDown(AM_ViewControl* control, const float point[2], int32_t modifiers)
{
    (void)point;
    auto* button = dynamic_cast<AM_StateButton::Control*>(control);
    if (!button) {
        return false;
    }
    const ItemType* type = readValue<ItemType>(*button, "Type", true);
    if (!type) {
        return false;
    }
    switch (*type) {
    case Tag:
        if (const int64_t* id = readValue<int64_t>(*button, "TagID", true)) {
            clickTag(button, *id);
        }
        break;
    case SubGroup:
        if (const int64_t* id = readValue<int64_t>(*button, "SubGroup", true)) {
            clickSubGroup(*id, modifiers);
        }
        break;
    case SubGroupTag:
        if (const int64_t* id = readValue<int64_t>(*button, "TagID", true)) {
            clickSubGroupTag(*id);
        }
        break;
    case DeleteTag:
        if (const int64_t* id = readValue<int64_t>(*button, "TagID", true)) {
            clickDeleteTag(*id);
        }
        break;
    // The label of a selected tag does not react to a press; the delete button beside it removes
    // the tag.
    case SelectedTag:
    default:
        break;
    }
    return false;
}

// Toggles one tag and sets the affected button states on the spot, so no idle refresh is
// requested. For a pair, with 10000 included, a click on 10001 gives {10000, 10001} for a moment
// and then {10001}.
void AM_View_TagFilter::clickTag(AM_StateButton::Control* button, int64_t id)
{
    if (contains(includedTags, id)) {
        removeId(includedTags, id);
        button->currentState = 0;
    } else {
        addId(includedTags, id);
        button->currentState = 1;
        // Not required, because buttons outside pair groups carry no such value and should not
        // cause a log line.
        const int64_t* pair = readValue<int64_t>(*button, "PairTagID", false);
        if (pair && contains(includedTags, *pair)) {
            removeId(includedTags, *pair);
            // The partner is the section's button of that id, wherever the
            // flow put it (and none when the group has no such tag).
            const int64_t partnerId = *pair;
            // Starting at the button's parent limits the search to the flow of this section.
            forEachButton(button->getParent(), [&](AM_StateButton::Control& other) {
                const ItemType* otherType = peekValue<ItemType>(other, "Type");
                const int64_t* otherId = peekValue<int64_t>(other, "TagID");
                if (otherType && *otherType == Tag && otherId && *otherId == partnerId) {
                    other.currentState = 0;
                    other.invalidate();
                }
            });
        }
    }
    button->invalidate();
    tellDelegate();
    invalidate();
}

// A click on the open sub-category closes it and takes it out of the whole ones. A click on
// another opens that one instead: with A whole, a plain click on B leaves {B}, and one with
// CONTROL leaves both. Included tags are not touched.
void AM_View_TagFilter::clickSubGroup(int64_t id, int32_t modifiers)
{
    if (subGroupOpen && openSubGroup == id) {
        subGroupOpen = false;
        if (contains(wholeSubGroups, id)) {
            removeId(wholeSubGroups, id);
            tellDelegate();
        }
    } else {
        openSubGroup = id;
        subGroupOpen = true;
        if (modifiers != AM_InputModifier::CONTROL) {
            wholeSubGroups.clear();
        }
        const AM_Tags::Description* tags = description();
        const AM_Tags::TagGroup* group = tags ? groupById(*tags, id) : nullptr;
        // A sub-category counts as whole only while none of its tags is included; otherwise those
        // tags narrow the search.
        if (group && !hasIncludedTagIn(*group)) {
            addId(wholeSubGroups, id);
        }
        tellDelegate();
    }
    // The open row now needs other buttons, so a refresh of the states alone would not be enough.
    subGroupTagsPending = true;
    updatePending = true;
    invalidate();
}

// Takes a tag id, not a group id, and has to run after the tag was removed. When the last included
// tag of the open sub-category goes, the sub-category becomes whole again; a closed one is just
// left without tags.
void AM_View_TagFilter::wholeIfOpenWithoutTags(int64_t id)
{
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* group = tags ? tags->groupOfTag(id) : nullptr;
    if (group && subGroupOpen && openSubGroup == group->id && !hasIncludedTagIn(*group)) {
        addId(wholeSubGroups, group->id);
    }
}

void AM_View_TagFilter::clickSubGroupTag(int64_t id)
{
    if (contains(includedTags, id)) {
        removeId(includedTags, id);
        wholeIfOpenWithoutTags(id);
    } else {
        addId(includedTags, id);
        const AM_Tags::Description* tags = description();
        if (const AM_Tags::TagGroup* group = tags ? tags->groupOfTag(id) : nullptr) {
            // The counterpart of wholeIfOpenWithoutTags: the first tag picked in a sub-category
            // ends its choice as a whole.
            removeId(wholeSubGroups, group->id);
        }
    }
    tellDelegate();
    // The selected row has to gain or lose a tag. The open row keeps its buttons, so
    // subGroupTagsPending is left alone.
    updatePending = true;
    markContentNeedsLayout();
    invalidate();
}

void AM_View_TagFilter::clickDeleteTag(int64_t id)
{
    // The row is refilled at the next idle pass: until then a delete button
    // may name an id that is gone already.
    removeId(includedTags, id);
    wholeIfOpenWithoutTags(id);
    tellDelegate();
    // Refilling the row right here would delete the very button whose press is being handled.
    updatePending = true;
}

// Both ends of the range count: with tags 10000 to 10009, an included 10009 is a hit and 10010 is
// not.
bool AM_View_TagFilter::hasIncludedTagIn(const AM_Tags::TagGroup& group) const
{
    return std::any_of(includedTags.begin(), includedTags.end(),
                       [&group](int64_t id) { return id >= group.firstTagId && id <= group.lastTagId; });
}

void AM_View_TagFilter::tellDelegate()
{
    if (delegate) {
        delegate->tagFilterChanged(includedTags, wholeSubGroups);
    }
}

void AM_View_TagFilter::setTagStates(AM_ViewControl* flow)
{
    forEachButton(flow, [this](AM_StateButton::Control& button) {
        const ItemType* type = peekValue<ItemType>(button, "Type");
        const int64_t* id = peekValue<int64_t>(button, "TagID");
        if (type && *type == Tag && id) {
            button.currentState = contains(includedTags, *id) ? 1 : 0;
        }
    });
}

// Turns three facts about each sub-category into one of the five looks that styleTagButton paints
// for style 1.
void AM_View_TagFilter::updateSubGroupButtons()
{
    if (!subGroupFlow) {
        return;
    }
    const AM_Tags::Description* tags = description();
    forEachButton(subGroupFlow, [&](AM_StateButton::Control& button) {
        const int64_t* id = peekValue<int64_t>(button, "SubGroup");
        if (!id) {
            return;
        }
        const AM_Tags::TagGroup* group = tags ? groupById(*tags, *id) : nullptr;
        const int32_t inWhole = contains(wholeSubGroups, *id) ? 1 : 0;
        const int32_t hasTags = group && hasIncludedTagIn(*group) ? 1 : 0;
        const int32_t open = subGroupOpen && openSubGroup == *id ? 1 : 0;
        // Closed ones keep f as it is, 0 to 3; open ones move down by two. Open and whole is 1 + 4
        // = 5, shown as 3; open with an included tag is 2 + 4 = 6, shown as 4; open with neither
        // is 4, shown as 2.
        const int32_t f = inWhole + 2 * hasTags + 4 * open;
        // f = 7 (open, whole and with an included tag) has no look of its
        // own (a put-back selection can give it): it is shown as state 4.
        const int32_t state = f <= 3 ? f : f - 2;
        button.currentState = std::min(state, 4);
        button.invalidate();
    });
}

void AM_View_TagFilter::updateSubGroupTagButtons()
{
    // A hidden row is passed over, so the row has to be shown before its states can be set.
    if (!subGroupTagFlow || !subGroupTagFlow->isShown(false)) {
        return;
    }
    forEachButton(subGroupTagFlow, [this](AM_StateButton::Control& button) {
        const ItemType* type = peekValue<ItemType>(button, "Type");
        const int64_t* id = peekValue<int64_t>(button, "TagID");
        if (type && *type == SubGroupTag && id) {
            button.currentState = contains(includedTags, *id) ? 1 : 0;
        }
    });
}

// Brings the buttons in line with the selection without telling the delegate. It does not refill
// the open sub-category's row: after openSubGroup changes, refillSubGroupTagRow is needed as well.
void AM_View_TagFilter::updateButtons()
{
    setTagStates(categoryFlow);
    setTagStates(featuresFlow);
    setTagStates(characterFlow);
    setTagStates(favouritesFlow);
    updateSubGroupButtons();
    updateSubGroupTagButtons();
    rebuildSelectedTagRow();
    invalidate();
}
