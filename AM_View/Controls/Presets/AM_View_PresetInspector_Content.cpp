// The preset inspector's content: the rows and sections built from the
// "Presets" list's tag model, and how they are filled from the current
// preset (its database row, the "PCore" meta texts, the tag items).

#include "AM_View/Controls/Presets/AM_View_PresetInspector.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"

#include <cmath>
#include <cstring>

namespace {

using NameMode = AM_Tags::Description::NameMode;

// Builds the inspector's column of rows and sections and fills it from the current preset.
// createSubViews makes the controls with placeholder texts, and refreshContent later writes the
// real ones, so a build is followed by a refresh. For a preset with metadata the path runs from
// refreshContent through showMetaData, which merges engine texts with stored ones in shownMetaData
// and hands the result to the text and tag sections. The order of the children carries meaning:
// hiding or showing the Bank row or the first tag section also affects the siblings after it.
// Whoever does that must let syncSectionContents close the collapsed sections again.
constexpr char kCategories[] = "Categories";
constexpr char kFeatures[] = "Features";
constexpr char kCharacter[] = "Character";
constexpr char kNoAuthor[] = "[no Author]";
constexpr char kNoBank[] = "[no Bank]";
constexpr char kMultipleSelection[] = "[Multiple Selection]";
constexpr char kLoaded[] = "[Loaded]";
constexpr char kPresetExtension[] = ".z2o";
/// The longest meta text read from the engine.
constexpr size_t kMetaTextBytes = 4096;

// The gate for metadata: in any other state refreshContent hides the rows from Bank down, even if
// a database exists.
bool isUsableState(int32_t state)
{
    return state == 2 || state == 3 || state == 6;
}

std::string capitals(const std::string& text)
{
    std::string title = text;
    for (char& c : title) {
        // Changes just the ASCII letters a to z, so "Features" becomes "FEATURES" while the bytes
        // of a multi-byte UTF-8 character pass through untouched.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return title;
}

} // namespace

const AM_Tags::Description* AM_View_PresetInspector::description() const
{
    ModulePresetList* list = presetList();
    return list && list->database ? &list->database->tagDescription() : nullptr;
}

void AM_View_PresetInspector::deleteChildren(AM_ViewControl* holder)
{
    // A child that holds the keyboard focus hands it to the root view first;
    // the view manager forgets every deleted control as it goes.
    if (viewMan) {
        if (AM_ViewControl* focus = viewMan->getFocusControl()) {
            // The walk starts at the parent of the focused control, so focus on the holder itself
            // is kept; it moves only when the focused control lies below the holder and is about
            // to be deleted.
            for (AM_Tree* node = focus->getParent(); node; node = node->getParent()) {
                if (node == holder) {
                    viewMan->setFocusControl(viewMan->getRootView());
                    break;
                }
            }
        }
    }
    // Asks for the first child again each round, because the previous one is gone. Unlinking
    // before the delete is what lets the loop advance. Member links to the deleted controls are
    // not touched here, so the caller has to clear them.
    while (AM_Tree* child = holder->getFirstChild()) {
        child->unlink();
        delete child;
    }
}

AM_View_Label* AM_View_PresetInspector::createRow(const char* rowName, const char* text, int32_t background,
                                                  int32_t textColour)
{
    // The y given here is provisional: the rows all start at the top of the content area, and the
    // stack places them one below the other.
    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight};
    auto* label = new AM_View_Label(viewMan, rect);
    label->setBehaviourFlags(0);
    label->setName(rowName);
    label->setText(text);
    label->userEdit = false;
    label->setFontAlignment(0);
    label->setFontVAlignment(1);
    label->setFontSize(contentFontSize);
    // Translates between two numberings: the argument is a slot of the inspector, the second
    // parameter a slot of the label.
    label->setColourSlot(getColour(background), AM_View_Label::COLOUR_BACKGROUND);
    label->setColourSlot(getColour(textColour), AM_View_Label::COLOUR_TEXT);
    return label;
}

AM_Layout::Spacer* AM_View_PresetInspector::createSpacer()
{
    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight};
    auto* spacer = new AM_Layout::Spacer(viewMan, rect);
    spacer->setBehaviourFlags(0);
    spacer->setResizeTypeH(1);
    return spacer;
}

AM_View_Header* AM_View_PresetInspector::createSectionHeader(const std::string& title)
{
    AM_View_Header* header = newSectionHeader(capitals(title).c_str(), *this,
                                              {COLOUR_HEADER_BACKGROUND, COLOUR_HEADER_TEXT, COLOUR_HEADER_LINE,
                                               GRAPHIC_TRIANGLE_OPEN, GRAPHIC_TRIANGLE_CLOSED});
    // Opening or closing the header arrives in enflateChanged, a context click on it in
    // contextClick. Text sections get the same wiring but carry no "TagGroupID".
    header->setEnflateListener(this);
    header->setMenuDelegate(this);
    return header;
}

AM_View_Header* AM_View_PresetInspector::createTextSection(const char* title)
{
    AM_View_Header* header = createSectionHeader(title);
    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight};
    auto* label = new AM_View_Label(viewMan, rect);
    label->setBehaviourFlags(0);
    label->setName(title);
    label->setText(title);
    label->userEdit = false;
    label->setFontAlignment(0);
    label->setFontVAlignment(1);
    label->setFontSize(contentFontSize);
    // fillTextSection multiplies the number of wrapped lines by this same layoutLineHeight. If the
    // two differed, the label's height would no longer match the text it draws.
    label->lineHeight = layoutLineHeight;
    label->multiLine = true;
    label->setColourSlot(getColour(COLOUR_AUTHOR_BACKGROUND), AM_View_Label::COLOUR_BACKGROUND);
    label->setColourSlot(getColour(COLOUR_AUTHOR_TEXT), AM_View_Label::COLOUR_TEXT);
    // The label has to be the header's first child, since fillTextSection and syncSectionContents
    // find it with getFirstChild.
    header->addChildControl(label, ALL_LAYERS, false);
    if (AM_Layout::Stack* stack = contentStack()) {
        stack->addChildControl(header, ALL_LAYERS, false);
    }
    return header;
}

AM_View_Header* AM_View_PresetInspector::createTagGroupSection(const AM_Tags::TagGroup& group)
{
    AM_View_Header* header = createSectionHeader(group.displayName);
    // The height starts at zero because no tag buttons exist yet; createButtonsInGroup fills the
    // flow later.
    const float rect[4] = {bounds[0], bounds[1], contentRect.width, 0.0f};
    auto* flow = new AM_Layout::LineFlow(viewMan, rect);
    flow->setBehaviourFlags(0);
    flow->setName((group.name + "-LineFlow").c_str());
    flow->itemSpacing = tagItemSpacing;
    flow->alignLine = tagSeparatorLineAlign;
    // Marks the header with the id of its group, in the same user data key that the tag buttons
    // carry.
    header->setUserData("TagGroupID", group.id);
    // As in the text sections, the content must be the first child: createButtonsInGroup casts
    // that child to a LineFlow and does nothing if the cast fails.
    header->addChildControl(flow, ALL_LAYERS, false);
    if (AM_Layout::Stack* stack = contentStack()) {
        stack->addChildControl(header, ALL_LAYERS, false);
    }
    return header;
}

void AM_View_PresetInspector::createSubViews()
{
    ModulePresetList* list = presetList();
    // Checked before anything is deleted, so that a missing list or database leaves the previous
    // column and its links intact.
    if (!list || !list->database) {
        return;
    }
    const AM_Tags::Description& tags = list->database->tagDescription();
    // The links are cleared before the controls they point to are deleted, so nothing run during
    // the deletion can follow a dangling one. It also leaves a tag section null when its group is
    // not found below.
    nameRow = pathRow = authorRow = bankRow = nullptr;
    descriptionSection = usageSection = categoriesSection = featuresSection = characterSection = nullptr;
    deleteChildren(this);
    ++rebuilds;

    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, contentRect.height};
    auto* stack = new AM_Layout::Stack(viewMan, rect);
    stack->orientation = AM_Layout::Stack::VERTICAL;
    stack->spacing = 0.0f;
    stack->setBehaviourFlags(0);
    // The stack joins the tree before the sections are made, because createTextSection and the tag
    // sections add themselves through contentStack().
    addChildControl(stack, ALL_LAYERS, false);
    stack->setSizeToContent(true);

    nameRow = createRow("Name", "name", COLOUR_NAME_BACKGROUND, COLOUR_NAME_TEXT);
    pathRow = createRow("Path", "path", COLOUR_PATH_BACKGROUND, COLOUR_PATH_TEXT);
    bankRow = createRow("Bank", "bank", COLOUR_AUTHOR_BACKGROUND, COLOUR_AUTHOR_TEXT);
    authorRow = createRow("Author", "by", COLOUR_AUTHOR_BACKGROUND, COLOUR_AUTHOR_TEXT);
    // Bank comes before Author on purpose: bankRow is the row whose visibility is switched
    // together with its following siblings, so a row placed above it would stay visible when the
    // metadata is hidden.
    for (AM_ViewControl* row : {static_cast<AM_ViewControl*>(nameRow), static_cast<AM_ViewControl*>(pathRow),
                                static_cast<AM_ViewControl*>(bankRow), static_cast<AM_ViewControl*>(authorRow)}) {
        stack->addChildControl(row, ALL_LAYERS, false);
    }
    stack->addChildControl(createSpacer(), ALL_LAYERS, false);
    descriptionSection = createTextSection("Description");
    stack->addChildControl(createSpacer(), ALL_LAYERS, false);
    usageSection = createTextSection("Usage");
    stack->addChildControl(createSpacer(), ALL_LAYERS, false);
    // A group that the vocabulary lacks gets neither a section nor a spacer, so no gap is left in
    // its place.
    if (const AM_Tags::TagGroup* group = tags.findGroupByStoredName(kCategories)) {
        categoriesSection = createTagGroupSection(*group);
        stack->addChildControl(createSpacer(), ALL_LAYERS, false);
    }
    if (const AM_Tags::TagGroup* group = tags.findGroupByStoredName(kFeatures)) {
        featuresSection = createTagGroupSection(*group);
        stack->addChildControl(createSpacer(), ALL_LAYERS, false);
    }
    if (const AM_Tags::TagGroup* group = tags.findGroupByStoredName(kCharacter)) {
        characterSection = createTagGroupSection(*group);
    }
    // Comes after the last section has been added, since it needs the first existing tag section
    // and the siblings behind it.
    applyTagVisibility();
    layoutContent();
}

std::string AM_View_PresetInspector::readCoreText(const char* parameterName) const
{
    AM_View_Interface* bridge = getBridge();
    const ParamDef* record = bridge ? bridge->findParameterIndex("PCore", parameterName) : nullptr;
    // A parameter that is missing or is not of the text type reads as empty, which shownMetaData
    // takes as a reason to fall back on the stored text.
    if (!record || record->type != AM_ParamTypeText) {
        return {};
    }
    const auto* value = static_cast<const char*>(bridge->getParameterValuePointer(record->index));
    // strnlen stops at the terminator or after kMetaTextBytes, so an unterminated value is cut at
    // 4096 bytes and not read further.
    return value ? std::string(value, strnlen(value, kMetaTextBytes)) : std::string();
}

void AM_View_PresetInspector::fillTextSection(AM_View_Header* section, const std::string& text)
{
    auto* label = section ? dynamic_cast<AM_View_Label*>(section->getFirstChild()) : nullptr;
    if (!label) {
        return;
    }
    label->setText(text.c_str());
    size_t lines = 0;
    // Measures what the label holds after setText and not the argument, so the height fits the
    // text that is really drawn.
    const std::string shown = label->getText();
    if (!shown.empty()) {
        // One line is the estimate while there is no drawing context to measure with. An empty
        // text keeps zero lines, which shrinks the label to no height.
        lines = 1;
        if (AM_Context* context = viewMan ? viewMan->getDrawContext() : nullptr) {
            // The wrap depends on the font size set in the context, so the label's own size has to
            // be set before measuring.
            context->setFontSize(label->getFontSize());
            lines = AM_TextLayout::wrapLabelLines(*context, shown, label->getBounds()[2]).size();
        }
    }
    // For example, a text wrapped to 3 lines with a layoutLineHeight of 14 gives a height of 42.
    // The section is fitted afterwards, as it takes its size from this label.
    label->getBounds()[3] = static_cast<float>(lines) * layoutLineHeight;
    label->boundsChanged();
    section->fitToContent();
}

void AM_View_PresetInspector::refreshContent()
{
    // A tag edit in progress must not have its tag buttons deleted and remade underneath it.
    if (tagChangeRunning) {
        return;
    }
    ModulePresetList* list = presetList();
    if (!list) {
        return;
    }
    // Two or more selected paths have no single preset to describe, so this case is settled before
    // the current preset is looked at.
    if (list->selectedPaths.size() >= 2) {
        showMultipleSelection();
        return;
    }
    const bool usable = list->database && isUsableState(list->databaseState());
    // Reset on every refresh and raised again just for a preset with a database row and the native
    // extension. It has to be settled before showMetaData, because the tag buttons choose their
    // background by it.
    tagsEditable = false;
    bool metaShown = true;
    if (list->currentPresetId && usable && nameRow) {
        const std::optional<ModulePresetList::PresetRow> row = list->presetRow(*list->currentPresetId);
        if (!row) {
            // Without a row the texts shown so far stay as they are, and the tags count as not
            // editable.
            return;
        }
        nameRow->setText(row->name.c_str());
        if (pathRow) {
            pathRow->setText(row->databasePath.c_str());
        }
        tagsEditable = row->extension == kPresetExtension;
        // A preset with another extension shows its name and path, while the rows from Bank down
        // are hidden.
        metaShown = tagsEditable;
    } else {
        // No current database preset, or a database that is not usable: the name comes from the
        // list itself and the path row shows a fixed text. metaShown stays true here, so with a
        // usable database the engine's texts still appear.
        if (nameRow) {
            nameRow->setText(list->currentPresetName.c_str());
        }
        if (pathRow) {
            pathRow->setText(kLoaded);
        }
    }
    // Both rows are tested here because showMetaData uses them without a check of its own.
    if (authorRow && bankRow) {
        if (!metaShown || !usable) {
            // The last argument extends the change to the following siblings, so this one call
            // also hides Author, the text sections and the tag sections.
            bankRow->setVisible(false, ALL_LAYERS, true);
        } else {
            showMetaData(*list);
        }
    }
    markContentNeedsLayout();
    invalidate();
}

void AM_View_PresetInspector::showMultipleSelection()
{
    if (nameRow) {
        nameRow->setText(kMultipleSelection);
    }
    if (pathRow) {
        pathRow->setText("");
    }
    if (authorRow && bankRow) {
        // Hides the metadata in the same way as refreshContent, starting at Bank and taking the
        // siblings after it along.
        bankRow->setVisible(false, ALL_LAYERS, true);
    }
    markContentNeedsLayout();
    invalidate();
}

// The vocabulary's groups the inspector shows, and the sub-groups of its categories.
struct AM_View_PresetInspector::ShownGroups {
    const AM_Tags::TagGroup* categories = nullptr;
    const AM_Tags::TagGroup* features = nullptr;
    const AM_Tags::TagGroup* character = nullptr;
    // Its order decides the order of the tags in the Categories section. Like the other members it
    // holds plain pointers into the vocabulary, made afresh for a refresh and not kept after it.
    std::vector<const AM_Tags::TagGroup*> subGroups;
};

// The author and bank rows, the text sections and the tag sections of the current preset.
void AM_View_PresetInspector::showMetaData(const ModulePresetList& list)
{
    // The caller has made sure that the list has a usable database and that both rows exist.
    const AM_Tags::Description& tags = list.database->tagDescription();
    ShownGroups groups;
    groups.categories = tags.findGroupByStoredName(kCategories);
    groups.features = tags.findGroupByStoredName(kFeatures);
    groups.character = tags.findGroupByStoredName(kCharacter);
    if (groups.categories) {
        groups.subGroups = tags.subGroupsOfGroup(*groups.categories);
    }
    const AM_Presets::MetaData meta = shownMetaData(list, tags, groups);

    // Shows every sibling after Bank too, including tag sections that the setting turns off and
    // the contents of collapsed headers. applyTagVisibility below puts both right, so it must come
    // after this call.
    bankRow->setVisible(true, ALL_LAYERS, true);
    // An empty author reads "by [no Author]", so the row never shows a bare "by".
    authorRow->setText(("by " + (meta.author.empty() ? std::string(kNoAuthor) : meta.author)).c_str());
    bankRow->setText(("in " + (meta.bank.empty() ? std::string(kNoBank) : meta.bank)).c_str());
    fillTextSection(descriptionSection, meta.desc);
    fillTextSection(usageSection, meta.use);
    applyTagVisibility();
    fillTagSections(meta, tags, groups);
}

// The loaded patch's texts; where one is empty (a host state restored
// without them, a preset picked before it was loaded) the text the scan
// read from the preset's file, so the rows show what the file's meta block
// holds. The tags likewise: the patch's when it has any, else the file's.
AM_Presets::MetaData AM_View_PresetInspector::shownMetaData(const ModulePresetList& list,
                                                            const AM_Tags::Description& tags,
                                                            const ShownGroups& groups) const
{
    // Stays empty when there is no current database preset; the engine's texts are then the sole
    // source.
    std::optional<AM_Presets::MetaData> stored;
    if (list.currentPresetId) {
        stored = list.presetMetaData(*list.currentPresetId);
    }
    AM_Presets::MetaData meta;
    const auto text = [this, &stored](const char* code, std::string AM_Presets::MetaData::*field) {
        std::string core = readCoreText(code);
        // Decided field by field: an engine with an author but no bank shows its own author beside
        // the stored bank.
        return core.empty() && stored ? (*stored).*field : core;
    };
    meta.author = text("MetaA", &AM_Presets::MetaData::author);
    meta.bank = text("MetaB", &AM_Presets::MetaData::bank);
    meta.desc = text("MetaD", &AM_Presets::MetaData::desc);
    meta.use = text("MetaH", &AM_Presets::MetaData::use);
    // Unlike the texts, tags are taken from one source as a whole. If the engine has features but
    // no categories, the stored categories are not mixed in and that section stays empty.
    const bool coreTags =
        !readCoreText("MetaCat").empty() || !readCoreText("MetaF").empty() || !readCoreText("MetaCha").empty();
    if (!coreTags && stored) {
        meta.tags = stored->tags;
    }
    if (const std::string text = readCoreText("MetaCat"); groups.categories && !text.empty()) {
        for (const int64_t id : tags.parseTagList(text, *groups.categories)) {
            // The engine keeps the categories in one text, while meta.tags is keyed by sub-group.
            // An id goes to the first sub-group that contains it, the break keeps it from being
            // listed twice, and an id found in none is dropped.
            for (const AM_Tags::TagGroup* subGroup : groups.subGroups) {
                if (subGroup->containsId(id)) {
                    meta.tags[subGroup->id].push_back(id);
                    break;
                }
            }
        }
    }
    if (const std::string text = readCoreText("MetaF"); groups.features && !text.empty()) {
        // Features and character have no sub-groups here, so their tags are filed directly under
        // the id of the group.
        meta.tags[groups.features->id] = tags.parseTagList(text, *groups.features);
    }
    if (const std::string text = readCoreText("MetaCha"); groups.character && !text.empty()) {
        meta.tags[groups.character->id] = tags.parseTagList(text, *groups.character);
    }
    return meta;
}

// Each tag section is refilled on its own: a vocabulary without
// "Categories" still shows the preset's features and character.
void AM_View_PresetInspector::fillTagSections(const AM_Presets::MetaData& meta, const AM_Tags::Description& tags,
                                              const ShownGroups& groups)
{
    if (groups.categories && categoriesSection) {
        // Joins the sub-groups' tags into one list: with 2 tags in the first and 1 in the second,
        // the section shows 3 buttons, the first sub-group's in front.
        std::vector<int64_t> categoryTags;
        for (const AM_Tags::TagGroup* subGroup : groups.subGroups) {
            const auto found = meta.tags.find(subGroup->id);
            if (found != meta.tags.end()) {
                categoryTags.insert(categoryTags.end(), found->second.begin(), found->second.end());
            }
        }
        // Runs with an empty list as well, which removes the buttons of the preset shown before.
        // The buttons carry the id of the whole Categories group, not that of their sub-group.
        createButtonsInGroup(
            categoriesSection, categoryTags, tags,
            static_cast<int32_t>(tags.displaysGroups ? NameMode::withGroup : NameMode::alternative),
            groups.categories->id);
    }
    const std::pair<const AM_Tags::TagGroup*, AM_View_Header*> plainSections[] = {
        {groups.features, featuresSection},
        {groups.character, characterSection},
    };
    for (const auto& [group, section] : plainSections) {
        if (!group || !section) {
            continue;
        }
        const auto found = meta.tags.find(group->id);
        // A group without tags passes an empty vector and is not skipped, since otherwise the
        // previous preset's buttons would remain.
        createButtonsInGroup(section, found != meta.tags.end() ? found->second : std::vector<int64_t>{}, tags,
                             static_cast<int32_t>(NameMode::plain), group->id);
    }
}

void AM_View_PresetInspector::applyTagVisibility()
{
    ModulePresetList* list = presetList();
    // The section where the switched run of siblings begins. If the vocabulary has no categories,
    // the run starts at Features, then at Character.
    AM_View_Header* firstSection = categoriesSection    ? categoriesSection
                                   : featuresSection ? featuresSection
                                                     : characterSection;
    // Three outcomes: hide, show, or leave as it is. The last applies when there is no reason to
    // hide but the Author row is not shown, so tags do not appear below hidden metadata.
    std::optional<bool> show;
    if (list && list->database && isUsableState(list->databaseState()) &&
        list->database->tagDescription().groups.size() < 2) {
        show = false;
    } else if (list && !list->settings.showTagsInPresetInfo.value) {
        show = false;
    } else if (list && authorRow && authorRow->isShown(false)) {
        show = true;
    }
    if (show && firstSection) {
        firstSection->setVisible(*show, ALL_LAYERS, true);
    }
    // Runs even when nothing was switched, because callers such as showMetaData may have shown the
    // contents of closed sections just before.
    syncSectionContents();
    layoutContent();
}

void AM_View_PresetInspector::syncSectionContents()
{
    AM_Layout::Stack* stack = contentStack();
    if (!stack) {
        return;
    }
    // Showing a row with its following siblings shows the contents of every
    // section below it: a closed section hides its content again.
    for (AM_Tree* node = stack->getFirstChild(); node; node = node->getNextSibling()) {
        // Spacers and rows fail the cast and are passed over. Hidden sections are left alone, so
        // their content is not shown by accident.
        auto* section = dynamic_cast<AM_View_Header*>(node);
        if (!section || !section->isShown(false)) {
            continue;
        }
        auto* content = dynamic_cast<AM_ViewControl*>(section->getFirstChild());
        if (!content) {
            continue;
        }
        if (section->collapsed && content->isShown(false)) {
            // The last argument is false here, so the change stays with this content and does not
            // spread to its siblings.
            content->setVisible(false, ALL_LAYERS, false);
        } else if (!section->collapsed && !content->isShown(false)) {
            content->setVisible(true, ALL_LAYERS, false);
        }
        // Fitted even if the visibility did not change, since the content may have a new height.
        section->fitToContent();
    }
}

void AM_View_PresetInspector::createButtonsInGroup(AM_View_Header* section, const std::vector<int64_t>& tagIds,
                                                   const AM_Tags::Description& tags, int32_t nameMode,
                                                   int64_t groupId)
{
    auto* flow = section ? dynamic_cast<AM_Layout::LineFlow*>(section->getFirstChild()) : nullptr;
    if (!flow) {
        return;
    }
    // The buttons are replaced as a whole and not matched against the new tags, so pointers to old
    // tag buttons do not survive a refresh.
    deleteChildren(flow);
    AM_Context* context = viewMan ? viewMan->getDrawContext() : nullptr;
    for (const int64_t id : tagIds) {
        const float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        auto* button = new AM_StateButton::Control(viewMan, rect);
        button->setBehaviourFlags(0);
        // The pair of ids ties the button to its tag and group; the displayed text may be an
        // alternative name and cannot serve for that.
        button->setUserData("TagID", id);
        button->setUserData("TagGroupID", groupId);
        button->text = tags.tagName(id, static_cast<NameMode>(nameMode));
        button->states.resize(2);
        // Keeps currentState a valid index into the two states just made, falling back to the
        // first.
        if (button->currentState < 0 || button->currentState >= 2) {
            button->currentState = 0;
        }
        AM_StateButton::State& look = button->states[0];
        look.colours.resize(4, nullptr);
        // Tags that cannot be edited take the header's background, which sets them apart from
        // editable ones.
        look.colours[AM_StateButton::State::BACKGROUND] =
            getColour(tagsEditable ? COLOUR_TAG_BACKGROUND : COLOUR_HEADER_BACKGROUND);
        look.colours[AM_StateButton::State::FRAME] = getColour(COLOUR_TAG_FRAME);
        look.colours[AM_StateButton::State::TEXT] = getColour(COLOUR_TAG_TEXT);
        button->setMouseDelegate(this);
        button->setMenuDelegate(this);
        button->insetX = tagTextMarginH;
        button->insetY = tagTextMarginV;
        button->setFontVOffset(tagFontVOffset);
        button->setFontSize(tagFontSize);
        float textWidth = 0.0f;
        if (context) {
            context->setFontSize(button->getFontSize());
            textWidth = context->measureText(button->text);
            // A width that is not a finite, non-negative number would spoil the flow's line
            // breaking, so it counts as zero.
            if (!std::isfinite(textWidth) || textWidth < 0.0f) {
                textWidth = 0.0f;
            }
        }
        float* at = button->getBounds();
        // For example, a measured 31.2 with a margin of 4 gives 32 + 8 = 40. Rounding up keeps the
        // last letter from being cut. Without a context the button is just its two margins wide.
        at[2] = std::ceil(textWidth) + 2.0f * tagTextMarginH;
        at[3] = tagItemHeight;
        button->boundsChanged();
        flow->addChildControl(button, ALL_LAYERS, false);
    }
    // Marked once after the loop, so the flow arranges the finished set of buttons; with no tags
    // it still has to close up the space of the old ones.
    flow->setNeedsLayout();
}
