// The tag filter's content: the sections, flows and buttons built from the
// tag description of the "Presets" list's database, and the two rows that
// follow the selection (the open sub-category's tags, the selected
// category tags with their delete buttons).

#include "AM_View/Controls/Presets/AM_View_TagFilter.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Context.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using NameMode = AM_Tags::Description::NameMode;

/// The favourite marks that have an icon: 0 (junk) and 1 to 98.
constexpr int64_t kLastIconMark = 98;
/// Ids up to this one are marks (junk and favourites), not tags.
constexpr int64_t kLastMarkId = 9999;

// Leaves a control alone that already has the wanted visibility, so callers can run this on each
// refresh. A null control is ignored, which lets the result of separatorBefore be passed straight
// in.
void setShown(AM_ViewControl* control, bool shown)
{
    if (control && control->isShown(false) != shown) {
        control->setVisible(shown, AM_ViewControl::ALL_LAYERS, false);
    }
}

// The result points into the description's own list, so callers use it within one call and keep no
// copy of the pointer as a member.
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

// Looked up anew on each call instead of being kept, so a list or database that appears, goes away
// or is replaced is noticed the next time. Null is an ordinary result that each caller has to
// handle.
const AM_Tags::Description* AM_View_TagFilter::description() const
{
    AM_View_Interface* bridge = getBridge();
    ModulePresetList* list = bridge ? bridge->findPresetList("Presets") : nullptr;
    if (!list || !list->database) {
        return nullptr;
    }
    return &list->database->tagDescription();
}

// Empties parent but keeps parent itself. Links the filter holds to a deleted child are not
// cleared here; rebuild nulls them before it calls this.
void AM_View_TagFilter::deleteChildren(AM_ViewControl* parent)
{
    // The view manager forgets a deleted control as it goes (controlDestroyed),
    // so a pressed or hovered button leaves no dangling link behind.
    while (AM_Tree* child = parent->getFirstChild()) {
        // Unlinking makes the next child the first one, which is how the loop advances and ends.
        child->unlink();
        delete child;
    }
}

// Relies on the order in which addCategorySection fills the inner stack: each separator goes in
// directly before its row. A control put between the two would be shown and hidden in the
// separator's place.
AM_ViewControl* AM_View_TagFilter::separatorBefore(AM_ViewControl* row)
{
    return row ? dynamic_cast<AM_ViewControl*>(row->getPrevSibling()) : nullptr;
}

// The filter registers itself as listener, so opening or closing the section comes back through
// enflateChanged. The header is returned without a parent; the caller has to add it to the tree.
AM_View_Header* AM_View_TagFilter::createHeader(const std::string& text)
{
    AM_View_Header* header = newSectionHeader(headerTitle(text).c_str(), *this,
                                              {COLOUR_HEADER_BACKGROUND, COLOUR_HEADER_TEXT, COLOUR_HEADER_LINE,
                                               GRAPHIC_TRIANGLE_OPEN, GRAPHIC_TRIANGLE_CLOSED});
    header->setEnflateListener(this);
    return header;
}

// Mode 1 lays the items out in pairs, any other mode one by one. The flow starts with no height,
// as its number of lines is not known until buttons are laid out in it.
AM_Layout::LineFlow* AM_View_TagFilter::createFlow(int32_t mode, const std::string& flowName)
{
    const float rect[4] = {bounds[0], bounds[1], contentRect.width, 0.0f};
    auto* flow = new AM_Layout::LineFlow(viewMan, rect);
    flow->setBehaviourFlags(0);
    flow->setName((flowName + "-LineFlow").c_str());
    flow->flowMode = mode == 1 ? AM_Layout::LineFlow::PAIRS : AM_Layout::LineFlow::SINGLE;
    flow->itemSpacing = tagItemSpacing;
    flow->alignLine = tagSeparatorLineAlign;
    return flow;
}

AM_Layout::Spacer* AM_View_TagFilter::createSeparator()
{
    const float rect[4] = {0.0f, 0.0f, 0.0f, layoutLineHeight};
    auto* spacer = new AM_Layout::Spacer(viewMan, rect);
    spacer->setBehaviourFlags(0);
    spacer->setColourSlot(getColour(COLOUR_TAG_SEPARATOR_LINE), 1);
    spacer->lineSize = tagSeparatorLineSize;
    spacer->lineAlign = separatorAlign;
    spacer->setResizeTypeH(1);
    return spacer;
}

// enflateChanged shows and hides a section through the first child of its header, so the rows and
// separators of the category section are bundled into this one control.
AM_Layout::Stack* AM_View_TagFilter::createInnerStack()
{
    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, 0.0f};
    auto* inner = new AM_Layout::Stack(viewMan, rect);
    inner->orientation = AM_Layout::Stack::VERTICAL;
    inner->setSizeToContent(true);
    inner->setBehaviourFlags(0);
    return inner;
}

AM_StateButton::Control* AM_View_TagFilter::newButton(ItemType type)
{
    const float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    auto* button = new AM_StateButton::Control(viewMan, rect);
    button->setBehaviourFlags(0);
    // Stored as ItemType, not as int32_t: readValue and peekValue ask for exactly that type, and
    // boost::any_cast yields null for any other.
    button->setUserData("Type", type);
    return button;
}

AM_StateButton::Control* AM_View_TagFilter::createTagButton(int64_t tagId, const std::string& text, ItemType type)
{
    AM_StateButton::Control* button = newButton(type);
    // The id and the text have to be in place before styleTagButton runs: it reads the id to
    // decide on an icon and measures the text for the width.
    button->setUserData("TagID", tagId);
    button->text = text;
    styleTagButton(button, 0);
    return button;
}

// Style 0 gives two states, off and on. Style 1 gives the five that updateSubGroupButtons chooses
// from; the category tags of the flat display use the first two of them. A second call repaints
// the states, so a colour changed afterwards, such as the alternate background in addGroupSection,
// would be lost.
void AM_View_TagFilter::styleTagButton(AM_StateButton::Control* button, int32_t style)
{
    using State = AM_StateButton::State;
    button->setBehaviourFlags(0);
    const size_t count = style == 0 ? 2 : 5;
    button->states.resize(count);
    // Keeps the state a valid index after the resize: state 4 with two states left goes back to 0.
    if (button->currentState < 0 || static_cast<size_t>(button->currentState) >= count) {
        button->currentState = 0;
    }
    auto paint = [&](size_t index, int32_t background, int32_t frame, int32_t text) {
        State& state = button->states[index];
        state.colours.resize(4, nullptr);
        state.colours[State::BACKGROUND] = getColour(background);
        state.colours[State::FRAME] = getColour(frame);
        state.colours[State::TEXT] = getColour(text);
    };
    paint(0, COLOUR_TAG_BACKGROUND_OFF, COLOUR_TAG_FRAME_OFF, COLOUR_TAG_TEXT_OFF);
    if (style == 0) {
        paint(1, COLOUR_TAG_BACKGROUND_ON, COLOUR_TAG_FRAME_ON, COLOUR_TAG_TEXT_ON);
    } else {
        // The indices are those updateSubGroupButtons computes: 1 chosen as a whole, 2 either open
        // or holding an included tag, 3 whole plus one of these two, 4 open with an included tag.
        // Changing the order here means changing the arithmetic there.
        paint(1, COLOUR_TAG_BACKGROUND_ON, COLOUR_TAG_FRAME_OFF, COLOUR_TAG_TEXT_ON);
        paint(2, COLOUR_TAG_BACKGROUND_OFF, COLOUR_TAG_FRAME_OFF, COLOUR_TAG_TEXT_ON);
        paint(3, COLOUR_TAG_BACKGROUND_ON, COLOUR_CATEGORY_FRAME_VS, COLOUR_TAG_TEXT_ON);
        paint(4, COLOUR_CATEGORY_BACKGROUND_OFF_VS, COLOUR_CATEGORY_FRAME_VS, COLOUR_TAG_TEXT_ON);
    }
    button->setMouseDelegate(this);
    button->setMenuDelegate(this);
    button->insetX = tagTextMarginH;
    button->insetY = tagTextMarginV;
    button->setFontVOffset(tagFontVOffset);
    button->setFontSize(tagFontSize);

    bool icon = false;
    const boost::any* stored = button->findUserData("TagID");
    const int64_t* tagId = stored ? boost::any_cast<int64_t>(stored) : nullptr;
    // Id 0 asks for "JunkIcon" and id 7 for "FavIcon-7". Id 500 is still a mark and gets the icon
    // style, but no picture is looked up for it. From 10000 on a button shows its text alone.
    if (tagId && *tagId >= 0 && *tagId <= kLastMarkId) {
        icon = true;
        button->style = AM_StateButton::Control::STYLE_ICON;
        AM_Graphic* picture = nullptr;
        if (viewMan && *tagId <= kLastIconMark) {
            char iconName[32];
            if (*tagId == 0) {
                std::snprintf(iconName, sizeof iconName, "JunkIcon");
            } else {
                std::snprintf(iconName, sizeof iconName, "FavIcon-%d", static_cast<int>(*tagId));
            }
            picture = viewMan->findGraphic(iconName);
        }
        // Both styles have at least two states, so index 1 exists. The picture is the same off and
        // on; the colours make the difference.
        button->states[0].graphics.assign(1, picture);
        button->states[1].graphics.assign(1, picture);
    }

    float textWidth = 0.0f;
    // Without a drawing context the text cannot be measured and counts as 0 wide, so the button
    // gets no room for it.
    if (AM_Context* context = viewMan ? viewMan->getDrawContext() : nullptr) {
        context->setFontSize(button->getFontSize());
        textWidth = context->measureText(button->text);
        if (!std::isfinite(textWidth) || textWidth < 0.0f) {
            textWidth = 0.0f;
        }
    }
    float* at = button->getBounds();
    at[3] = tagItemHeight;
    // With a margin of 4, a text width of 30.2 and an item height of 16 the button is 8 + 31 = 39
    // wide; a mark gets another 16 for its icon, 55 in all.
    at[2] = 2.0f * tagTextMarginH + std::ceil(textWidth) + (icon ? at[3] : 0.0f);
    button->boundsChanged();
}

// The flow has to stay the first child of the header: rebuild takes the section's link from there,
// and enflateChanged finds the content the same way.
AM_View_Header* AM_View_TagFilter::addGroupSection(const AM_Tags::Description& tags, const AM_Tags::TagGroup& group,
                                                   int32_t nameMode)
{
    AM_View_Header* header = createHeader(group.displayName);
    AM_Layout::LineFlow* flow = createFlow(group.mode, group.name);
    header->addChildControl(flow, ALL_LAYERS, false);
    for (const AM_Tags::Tag& tag : group.tags) {
        // A tag with id 0 gets no button here, and since it never enters the flow it does not
        // count in the pair check below either.
        if (tag.id == 0) {
            continue;
        }
        AM_StateButton::Control* button =
            createTagButton(tag.id, tags.tagName(tag.id, static_cast<NameMode>(nameMode)), Tag);
        if (group.mode == 1) {
            const bool odd = (tag.id & 1) != 0;
            // Partners are an even id and the odd one after it: 10000 names 10001, and 10001 names
            // 10000. Whether the partner exists is not checked here; clickTag copes with a missing
            // one. The value is an int64_t because that is the type clickTag reads.
            button->setUserData("PairTagID", static_cast<int64_t>(odd ? tag.id - 1 : tag.id + 1));
            if (odd) {
                // Comes after createTagButton, which has already painted state 0 with the ordinary
                // background. The look of a selected tag stays the same for both partners.
                button->states[0].colours[AM_StateButton::State::BACKGROUND] =
                    getColour(COLOUR_TAG_BACKGROUND_OFF_ALT);
            }
        }
        flow->addChildControl(button, ALL_LAYERS, false);
    }
    // Five tags give five children, and the filler makes them six.
    if (group.mode == 1 && flow->getNumChildren() % 2 != 0) {
        // A pair flow never places a last item without a partner: the tag
        // left over gets an empty one, so it is shown and can be clicked.
        const float rect[4] = {0.0f, 0.0f, 0.0f, tagItemHeight};
        auto* filler = new AM_Layout::Spacer(viewMan, rect);
        filler->setBehaviourFlags(0);
        filler->setColourSlot(nullptr, 0);
        filler->setColourSlot(nullptr, 1);
        flow->addChildControl(filler, ALL_LAYERS, false);
    }
    if (AM_Layout::Stack* stack = contentStack()) {
        stack->addChildControl(header, ALL_LAYERS, false);
    }
    return header;
}

bool AM_View_TagFilter::rebuild()
{
    const AM_Tags::Description* tags = description();
    // Checked before anything is torn down, so a failed rebuild leaves the old tree and its links
    // as they were.
    if (!tags) {
        return false;
    }
    // Cleared before the controls go: a section whose group is missing from the new description is
    // not linked again, and its old link would point at a deleted flow. The update methods take a
    // null link as nothing to do.
    subGroupFlow = subGroupTagFlow = selectedTagFlow = nullptr;
    categoryFlow = featuresFlow = characterFlow = favouritesFlow = nullptr;
    deleteChildren(this);

    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, contentRect.height};
    auto* stack = new AM_Layout::Stack(viewMan, rect);
    stack->spacing = layoutLineHeight;
    stack->setBehaviourFlags(0);
    addChildControl(stack, ALL_LAYERS, false);
    stack->setSizeToContent(true);

    if (const AM_Tags::TagGroup* categories = tags->findGroupByStoredName("Categories")) {
        addCategorySection(*stack, *tags, *categories);
    }

    // One row per section: the stored group name, the member that receives the flow and the form
    // of the tag names. The order of the rows is the order on screen. A further section also needs
    // its link cleared above and a setTagStates call in updateButtons.
    struct Section {
        const char* name;
        AM_Layout::LineFlow** link;
        NameMode mode;
    };
    const Section sections[] = {
        {"Features", &featuresFlow, NameMode::plain},
        {"Character", &characterFlow, NameMode::plain},
        {"Favourites", &favouritesFlow, NameMode::alternative},
    };
    for (const Section& section : sections) {
        if (const AM_Tags::TagGroup* group = tags->findGroupByStoredName(section.name)) {
            AM_View_Header* header = addGroupSection(*tags, *group, static_cast<int32_t>(section.mode));
            *section.link = dynamic_cast<AM_Layout::LineFlow*>(header->getFirstChild());
        }
    }

    stack->doLayout(viewMan ? viewMan->getDrawContext() : nullptr, bounds);
    // The new buttons know nothing of the selection, which outlived the old tree. updateButtons
    // sets their states and fills the selected row at once; the open sub-category's row is new and
    // empty, so the flags leave its refill to the idle pass.
    if (!includedTags.empty() || !wholeSubGroups.empty()) {
        updateButtons();
        subGroupTagsPending = true;
        updatePending = true;
    }
    return true;
}

// The categories' section: with grouped display a row of sub-group buttons
// above the (hidden) rows of a picked sub-group's tags and the selected
// tags; else one row of every category tag.
void AM_View_TagFilter::addCategorySection(AM_Layout::Stack& stack, const AM_Tags::Description& tags,
                                           const AM_Tags::TagGroup& categories)
{
    const std::vector<const AM_Tags::TagGroup*> subGroups = tags.subGroupsOfGroup(categories);
    AM_View_Header* header = createHeader(categories.displayName);
    AM_Layout::Stack* inner = createInnerStack();
    header->addChildControl(inner, ALL_LAYERS, false);
    // One of two forms is built. In this flat one subGroupFlow, subGroupTagFlow and
    // selectedTagFlow stay null, which turns refillSubGroupTagRow, rebuildSelectedTagRow,
    // updateRowVisibility and updateSubGroupButtons into no-ops. In the grouped form categoryFlow
    // is the one left null.
    if (!tags.displaysGroups) {
        categoryFlow = createFlow(categories.mode, "Categories");
        inner->addChildControl(categoryFlow, ALL_LAYERS, false);
        for (const AM_Tags::TagGroup* subGroup : subGroups) {
            for (const AM_Tags::Tag& tag : subGroup->tags) {
                // Built by hand because createTagButton would apply style 0. No "PairTagID" is
                // stored, so including one category tag never removes another.
                AM_StateButton::Control* button = newButton(Tag);
                button->getBounds()[3] = tagItemHeight;
                button->setUserData("TagID", tag.id);
                button->text = tags.tagName(tag.id, NameMode::alternative);
                styleTagButton(button, 1);
                categoryFlow->addChildControl(button, ALL_LAYERS, false);
            }
        }
        stack.addChildControl(header, ALL_LAYERS, false);
        return;
    }
    subGroupFlow = createFlow(categories.mode, "Categories");
    inner->addChildControl(subGroupFlow, ALL_LAYERS, false);
    AM_Layout::Spacer* first = createSeparator();
    inner->addChildControl(first, ALL_LAYERS, false);
    subGroupTagFlow = createFlow(0, "SubCategories");
    inner->addChildControl(subGroupTagFlow, ALL_LAYERS, false);
    AM_Layout::Spacer* second = createSeparator();
    inner->addChildControl(second, ALL_LAYERS, false);
    // Pair mode keeps each selected tag's label together with its delete button, which
    // rebuildSelectedTagRow adds right after it.
    selectedTagFlow = createFlow(1, "SelectedCategoryTags");
    inner->addChildControl(selectedTagFlow, ALL_LAYERS, false);
    for (const AM_Tags::TagGroup* subGroup : subGroups) {
        AM_StateButton::Control* button = newButton(SubGroup);
        button->getBounds()[3] = tagItemHeight;
        // The id goes under "SubGroup" and "TagID" stays unset, so styleTagButton cannot take a
        // sub-group with a low id for a mark and give it an icon.
        button->setUserData("SubGroup", subGroup->id);
        button->text = subGroup->name;
        styleTagButton(button, 1);
        subGroupFlow->addChildControl(button, ALL_LAYERS, false);
    }
    stack.addChildControl(header, ALL_LAYERS, false);
    // Adding the header showed its whole subtree: the rows start hidden.
    first->setVisible(false, ALL_LAYERS, false);
    subGroupTagFlow->setVisible(false, ALL_LAYERS, false);
    second->setVisible(false, ALL_LAYERS, false);
    selectedTagFlow->setVisible(false, ALL_LAYERS, false);
}

// The old buttons go in either case, so a closed sub-category leaves an empty, hidden row. The new
// buttons do not follow the selection yet: updateSubGroupTagButtons has to run after this, and it
// needs the row to be shown.
void AM_View_TagFilter::refillSubGroupTagRow()
{
    if (!subGroupTagFlow) {
        return;
    }
    deleteChildren(subGroupTagFlow);
    AM_ViewControl* separator = separatorBefore(subGroupTagFlow);
    if (!subGroupOpen) {
        setShown(subGroupTagFlow, false);
        setShown(separator, false);
        return;
    }
    setShown(subGroupTagFlow, true);
    setShown(separator, true);
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* group = tags ? groupById(*tags, openSubGroup) : nullptr;
    if (!group) {
        return;
    }
    for (const AM_Tags::Tag& tag : group->tags) {
        AM_StateButton::Control* button = createTagButton(tag.id, tags->tagName(tag.id, NameMode::plain), SubGroupTag);
        subGroupTagFlow->addChildControl(button, ALL_LAYERS, false);
    }
    subGroupTagFlow->setNeedsLayout();
}

// Picks the included tags by one id range, from the start of the first sub-group to the end of the
// last, which presumes sub-groups in ascending order. With 10000 to 10009 and 10020 to 10029,
// 10025 is taken, but so is 10015 from the gap; rebuildSelectedTagRow therefore checks each id
// again.
std::vector<int64_t> AM_View_TagFilter::selectedCategoryTags() const
{
    std::vector<int64_t> selected;
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* categories = tags ? tags->findGroupByStoredName("Categories") : nullptr;
    if (!categories) {
        return selected;
    }
    const std::vector<const AM_Tags::TagGroup*> subGroups = tags->subGroupsOfGroup(*categories);
    // front() and back() below need at least one element.
    if (subGroups.empty()) {
        return selected;
    }
    const int64_t first = subGroups.front()->firstTagId;
    const int64_t last = subGroups.back()->lastTagId;
    for (int64_t id : includedTags) {
        if (id >= first && id <= last) {
            selected.push_back(id);
        }
    }
    return selected;
}

// Replaces all buttons of the row, so a pointer to one of them is dead after this call and after
// updateButtons, which makes it.
void AM_View_TagFilter::rebuildSelectedTagRow()
{
    if (!selectedTagFlow) {
        return;
    }
    const std::vector<int64_t> selected = selectedCategoryTags();
    deleteChildren(selectedTagFlow);
    AM_ViewControl* separator = separatorBefore(selectedTagFlow);
    if (selected.empty()) {
        setShown(selectedTagFlow, false);
        setShown(separator, false);
        return;
    }
    setShown(selectedTagFlow, true);
    setShown(separator, true);
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* categories = tags ? tags->findGroupByStoredName("Categories") : nullptr;
    if (!categories) {
        return;
    }
    AM_Graphic* deleteGraphic = getGraphic(GRAPHIC_TAG_DELETE);
    // With the sub-groups as the outer loop the row is ordered by sub-group, and by ascending id
    // within each, as includedTags is sorted.
    for (const AM_Tags::TagGroup* subGroup : tags->subGroupsOfGroup(*categories)) {
        for (int64_t id : selected) {
            if (!subGroup->containsId(id)) {
                continue;
            }
            // A selection put back from outside can name a tag the description does not have. Such
            // an id stays in includedTags but gets no button.
            const AM_Tags::TagGroup* holder = tags->groupOfTag(id);
            if (!holder || std::none_of(holder->tags.begin(), holder->tags.end(),
                                        [id](const AM_Tags::Tag& tag) { return tag.id == id; })) {
                continue;
            }
            AM_StateButton::Control* label =
                createTagButton(id, tags->tagName(id, NameMode::withGroup), SelectedTag);
            // Set by hand, as setTagStates passes over buttons of this type. Each tag in this row
            // is included, so the label shows the selected look.
            label->currentState = 1;
            selectedTagFlow->addChildControl(label, ALL_LAYERS, false);

            // This button does not go through styleTagButton, so its colours, delegates and size
            // are all set here. Without the mouse delegate its press would not reach
            // clickDeleteTag.
            AM_StateButton::Control* remove = newButton(DeleteTag);
            remove->setUserData("TagID", id);
            AM_StateButton::State& look = remove->states[0];
            look.graphics.assign(1, deleteGraphic);
            look.colours.resize(4, nullptr);
            look.colours[AM_StateButton::State::BACKGROUND] = getColour(COLOUR_TAG_BACKGROUND_DELETE);
            look.colours[AM_StateButton::State::FRAME] = getColour(COLOUR_TAG_FRAME_DELETE);
            look.colours[AM_StateButton::State::TEXT] = getColour(COLOUR_TAG_TEXT_DELETE);
            if (!deleteGraphic) {
                remove->text = "X";
            }
            remove->setMouseDelegate(this);
            remove->setMenuDelegate(this);
            float* at = remove->getBounds();
            at[2] = tagItemHeight;
            at[3] = tagItemHeight;
            remove->boundsChanged();
            selectedTagFlow->addChildControl(remove, ALL_LAYERS, false);
        }
    }
    selectedTagFlow->setNeedsLayout();
}

void AM_View_TagFilter::updateRowVisibility()
{
    // The rows and separators are built together, so this one test covers them all: null means the
    // flat display or no content yet.
    if (!subGroupTagFlow) {
        return;
    }
    setShown(subGroupTagFlow, subGroupOpen);
    setShown(separatorBefore(subGroupTagFlow), subGroupOpen);
    const bool selection = !selectedCategoryTags().empty() || !wholeSubGroups.empty();
    setShown(selectedTagFlow, selection);
    setShown(separatorBefore(selectedTagFlow), selection);
}

void AM_View_TagFilter::enflateChanged(AM_View_Header* header)
{
    (void)header;
    AM_Layout::Stack* stack = contentStack();
    if (!stack) {
        return;
    }
    // The header that changed is not singled out: the loop compares the collapsed flag of each
    // section with what is shown and touches those that differ.
    for (AM_Tree* node = stack->getFirstChild(); node; node = node->getNextSibling()) {
        auto* section = dynamic_cast<AM_View_Header*>(node);
        if (!section) {
            break;
        }
        auto* content = dynamic_cast<AM_ViewControl*>(section->getFirstChild());
        if (!content) {
            continue;
        }
        if (section->collapsed && content->isShown(false)) {
            content->setVisible(false, ALL_LAYERS, false);
        } else if (!section->collapsed && !content->isShown(false)) {
            content->setVisible(true, ALL_LAYERS, false);
        }
    }
    // Showing a section shows its rows too: they follow the selection again
    // before the pass measures them.
    updateRowVisibility();
    stack->doLayout(viewMan ? viewMan->getDrawContext() : nullptr, bounds);
    invalidate();
}
