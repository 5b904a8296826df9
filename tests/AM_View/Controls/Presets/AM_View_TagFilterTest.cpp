// The tag filter over a real "Presets" list and database whose tag
// vocabulary comes from tests/data/presets/Fixture_TagFilter.tags (plus the
// favourite mark 150): the child tree it builds in both category forms, the
// click rules of its selection, the idle pass's deferred work, scrolling,
// its GUI-script lines and buttons with foreign user data.

#include "AM_View/Controls/Presets/AM_View_TagFilter.h"

#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_PresetViewFixture.h"
#include "presets/AM_TagModel.h"
#include "presets/AM_TagRows.h"
#include "presets/AM_Tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ItemType = AM_View_TagFilter::ItemType;

// Group ids follow the description's keys: 0 Favourites, 1 Categories,
// 2 Drums, 3 Bass, 4 Keys, 5 Character, 6 Features.
constexpr int64_t kDrums = 2;
constexpr int64_t kBass = 3;
// Tag ids run in blocks of ten thousand per group: the tags of group 2 start at 20000, those of
// group 3 at 30000, and so on up to 60000 for group 6. Expected rows and button lookups below rely
// on these numbers.
constexpr int64_t kKick = 20001;
constexpr int64_t kSnare = 20002;
constexpr int64_t kSub = 30001;
// Character tags form pairs of an even id and the next odd one, such as 50000 with 50001. 50004
// names 50005 as its partner, but no such tag is in the vocabulary, which makes it the tag left
// over.
constexpr int64_t kBright = 50000;
constexpr int64_t kDark = 50001;
constexpr int64_t kClean = 50004;
constexpr int64_t kMono = 60000;
constexpr int64_t kArp = 60001;

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='TagFilter' name='_TagFilterView' bounds='10 10 300 400' parent='Main'\n"
                         "PROPERTY control='_TagFilterView' name='header triangle position' id='0' value='left'\n";

/// Builds the tags database of the fixture vocabulary and loads it as the
/// database's tag model, as a scan start would.
void loadVocabulary(AM_Presets::Database& database, bool displaysGroups)
{
    // The vocabulary goes through a real file because a second connection has to attach it by
    // path. The inner block ends the writing connection before that happens.
    const std::string path = AM_Test::makeTempDir("tagfilter") + "/TagFilter.tagsdb";
    {
        const AM_Sqlite::Database tagsDb(path);
        AM_Tags::createTables(tagsDb, "TagFilter");
        AM_Tags::readDescription(tagsDb, AM_Test::readFile(AM_Test::dataPath("presets/Fixture_TagFilter.tags")),
                                 "Fixture_TagFilter.tags");
        // Mark 150 is not in the description file. It gives the tests a favourite above 98, which
        // keeps the room for an icon but gets none.
        AM_Presets::insertTag(tagsDb, 150, "150", 0, std::nullopt);
    }
    const AM_Sqlite::Database main(":memory:");
    // The attached schema is named tagsDB, and the model is loaded through the main connection.
    // The main database itself is in memory and ends with this function.
    main.exec("ATTACH DATABASE '" + path + "' AS tagsDB;");
    AM_Tags::Description& tags = implOf(database).tags;
    // Clearing first removes whatever the model held before. The display form is set last, so
    // neither clear nor load can replace the form the test asked for.
    tags.clear();
    tags.load(main);
    tags.displaysGroups = displaysGroups;
}

// Counts the notifications and keeps copies of the last two lists. The count lets a test tell a
// change that was announced from one made quietly, which the filter's own fields cannot show.
struct RecordingDelegate : AM_TagFilterDelegate {
    void tagFilterChanged(const std::vector<int64_t>& included, const std::vector<int64_t>& whole) override
    {
        ++calls;
        lastIncluded = included;
        lastWhole = whole;
    }
    int calls = 0;
    std::vector<int64_t> lastIncluded;
    std::vector<int64_t> lastWhole;
};

const char* typeName(const AM_StateButton::Control& button)
{
    // The names are indexed by the numeric value of the item type, so their order must follow the
    // enum. Should the enum grow, both this table and the range check below need the new entry.
    static const char* const kNames[] = {"Tag", "SubGroup", "SubGroupTag", "SelectedTag", "DeleteTag"};
    const boost::any* stored = button.findUserData("Type");
    // The pointer form of any_cast gives null for a value of another type where the reference form
    // would throw. A button without the entry, with a foreign type or with a value outside 0 to 4
    // is dumped as "?".
    const ItemType* type = stored ? boost::any_cast<ItemType>(stored) : nullptr;
    return type && *type >= 0 && *type <= 4 ? kNames[*type] : "?";
}

std::string idText(const AM_StateButton::Control& button, const char* key, const char* label)
{
    const boost::any* stored = button.findUserData(key);
    // Only an exact int64_t is accepted; a number stored as int would yield an empty text. The
    // result brings its own leading space, for instance " id=20001", so the caller can join the
    // parts without separators.
    const int64_t* id = stored ? boost::any_cast<int64_t>(stored) : nullptr;
    return id ? " " + std::string(label) + "=" + std::to_string(*id) : "";
}

/// One line per control below node: its kind, name or text, meaning,
/// state, height and "hidden"; children indented.
void dumpTree(AM_Tree* node, int depth, std::ostringstream& out)
{
    for (AM_Tree* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        auto* control = dynamic_cast<AM_ViewControl*>(child);
        // A child that is no view control is left out together with everything below it, because
        // the recursion at the end of the loop is not reached.
        if (!control) {
            continue;
        }
        out << std::string(static_cast<size_t>(depth), ' ');
        if (auto* button = dynamic_cast<AM_StateButton::Control*>(control)) {
            out << "Button '" << button->text << "' " << typeName(*button) << idText(*button, "TagID", "id")
                << idText(*button, "SubGroup", "group") << idText(*button, "PairTagID", "pair")
                << " state=" << button->currentState << " h=" << button->getBounds()[3];
        } else if (auto* header = dynamic_cast<AM_View_Header*>(control)) {
            out << "Header '" << header->getText() << "'";
        } else if (auto* flow = dynamic_cast<AM_Layout::LineFlow*>(control)) {
            out << "Flow " << flow->getName() << (flow->flowMode == AM_Layout::LineFlow::PAIRS ? " pairs" : "");
        } else if (dynamic_cast<AM_Layout::Spacer*>(control)) {
            out << "Spacer";
        } else if (dynamic_cast<AM_Layout::Stack*>(control)) {
            out << "Stack";
        } else {
            out << control->getTypeName();
        }
        // Hidden controls are marked but still walked, so the buttons in a hidden flow appear in
        // the dump as well.
        if (!control->isShown(false)) {
            out << " hidden";
        }
        out << "\n";
        dumpTree(control, depth + 1, out);
    }
}

/// The fixture editor with the filter named "_TagFilterView" of the skin,
/// built again over the vocabulary (message 74) and settled by an idle pass.
struct TagFilterRig {
    explicit TagFilterRig(bool displaysGroups = true, const std::string& skin = kSkin, bool skinEditor = false)
        : rig(skin, true, 600, 500, skinEditor)
    {
        // The vocabulary has to be in place before the message below, since the filter builds its
        // buttons from the database's tag model when the message arrives.
        loadVocabulary(*rig.database, displaysGroups);
        filter = rig.find<AM_View_TagFilter>("_TagFilterView");
        // A missing filter leaves the pointer null instead of failing in the constructor. Tests
        // therefore assert on it before they use it.
        if (filter) {
            filter->setDelegate(&delegate);
            // Builds the content at once when a drawing context is at hand, so the tests start
            // from finished buttons. The idle pass after it takes care of work that is still
            // marked as pending.
            filter->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 1, nullptr);
            idle();
        }
    }
    /// Graphics named as the favourite icons (and one the filter must not ask for).
    void addIcons()
    {
        // FavIcon-150 is present on purpose: the content test expects mark 150 to have no graphic
        // even though one of the fitting name exists.
        for (const char* icon : {"FavIcon-1", "FavIcon-2", "FavIcon-3", "FavIcon-150", "JunkIcon"}) {
            rig.vm->addGraphic(new AM_TestShape(rig.vm, 0, icon));
        }
    }
    /// Back to a fresh selection over a rebuilt content, nobody told yet.
    void reset()
    {
        // The fields are emptied directly, without clicks, and the message then rebuilds the
        // buttons so that their states agree with the empty selection.
        filter->includedTags.clear();
        filter->wholeSubGroups.clear();
        filter->subGroupOpen = false;
        filter->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 1, nullptr);
        idle();
        // Comes last, so calls made during the rebuild would not be counted for the next case. It
        // is an assignment to the same object, which keeps the address given to setDelegate valid.
        delegate = RecordingDelegate();
    }
    void idle(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            rig.vm->idle();
        }
    }
    std::string dump()
    {
        std::ostringstream out;
        dumpTree(filter, 0, out);
        return out.str();
    }
    /// The first button of that type whose "TagID" (or "SubGroup") is id.
    AM_StateButton::Control* button(ItemType type, int64_t id)
    {
        // The type is needed besides the id, because one tag can have several buttons at once: in
        // its sub-category's row, in the selected row and as the delete button beside it.
        return findButton(filter, type, id);
    }
    static AM_StateButton::Control* findButton(AM_Tree* node, ItemType type, int64_t id)
    {
        // Searches depth first, testing a child before its own children. Hidden branches are not
        // skipped, so a button can be found while its row is not shown.
        for (AM_Tree* child = node->getFirstChild(); child; child = child->getNextSibling()) {
            if (auto* candidate = dynamic_cast<AM_StateButton::Control*>(child)) {
                const boost::any* kind = candidate->findUserData("Type");
                // Sub-category buttons are known by their "SubGroup" entry, the other types by
                // "TagID". The casts below yield null on a foreign type, so a damaged button
                // simply does not match.
                const boost::any* key = candidate->findUserData(type == ItemType::SubGroup ? "SubGroup" : "TagID");
                const ItemType* storedType = kind ? boost::any_cast<ItemType>(kind) : nullptr;
                const int64_t* storedId = key ? boost::any_cast<int64_t>(key) : nullptr;
                if (storedType && *storedType == type && storedId && *storedId == id) {
                    return candidate;
                }
            }
            if (AM_StateButton::Control* below = findButton(child, type, id)) {
                return below;
            }
        }
        return nullptr;
    }
    /// A press on the button, as the view manager hands it on.
    bool click(ItemType type, int64_t id, int32_t modifiers = 0)
    {
        AM_StateButton::Control* target = button(type, id);
        // A missing button is reported to the caller, whose ASSERT_TRUE can then name the click
        // that failed.
        if (!target) {
            return false;
        }
        // Bounds are left, top, width and height, so the press lands in the middle. It goes
        // straight to the button without a hit test, which means a button that is scrolled out of
        // view or hidden can be pressed too.
        const float* at = target->getBounds();
        const float point[2] = {at[0] + at[2] / 2, at[1] + at[3] / 2};
        target->mouseDown(point, modifiers);
        return true;
    }
    void drawFilter()
    {
        AM_Context* context = rig.vm->getDrawContext();
        ASSERT_NE(context, nullptr);
        const float* at = filter->getBounds();
        // The bounds are copied so that the dirty rectangle stays fixed while drawing, even if the
        // layout moves the filter's content or changes its arrays.
        const float dirty[4] = {at[0], at[1], at[2], at[3]};
        filter->drawInRect(*context, dirty, true, false, false);
    }

    AM_PresetViewFixture rig;
    RecordingDelegate delegate;
    AM_View_TagFilter* filter = nullptr;
};

// --- content ---------------------------------------------------------------------------

TEST(TagFilterContent, TwoLevelTreeWithPairsMarksAndHeaders)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    rig.addIcons();
    // A display name with a non-ASCII letter: only a to z become capitals.
    for (AM_Tags::TagGroup& group : implOf(*rig.rig.database).tags.groups) {
        if (group.name == "Features") {
            group.displayName = "genré";
        }
    }
    // The constructor has already built the buttons, so the icons and the new display name show up
    // only after this rebuild. No idle pass follows: with a drawing context available the message
    // builds the content by itself.
    rig.filter->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 2, nullptr);
    // With no sub-category open and nothing selected, the two lower category flows and the spacers
    // before them are present but hidden. The visible spacer after 'Clean' takes the place of the
    // partner that tag does not have. Sections do not follow the group ids: Features (6) stands
    // before Character (5), and Favourites (0) comes last.
    EXPECT_EQ(rig.dump(), "Stack\n"
                          " Header 'CATEGORIES'\n"
                          "  Stack\n"
                          "   Flow Categories-LineFlow\n"
                          "    Button 'Drums' SubGroup group=2 state=0 h=14\n"
                          "    Button 'Bass' SubGroup group=3 state=0 h=14\n"
                          "    Button 'Keys' SubGroup group=4 state=0 h=14\n"
                          "   Spacer hidden\n"
                          "   Flow SubCategories-LineFlow hidden\n"
                          "   Spacer hidden\n"
                          "   Flow SelectedCategoryTags-LineFlow pairs hidden\n"
                          " Header 'GENRé'\n"
                          "  Flow Features-LineFlow\n"
                          "   Button 'Mono' Tag id=60000 state=0 h=14\n"
                          "   Button 'Arp' Tag id=60001 state=0 h=14\n"
                          " Header 'CHARACTER'\n"
                          "  Flow Character-LineFlow pairs\n"
                          "   Button 'Bright' Tag id=50000 pair=50001 state=0 h=14\n"
                          "   Button 'Dark' Tag id=50001 pair=50000 state=0 h=14\n"
                          "   Button 'Warm' Tag id=50002 pair=50003 state=0 h=14\n"
                          "   Button 'Cold' Tag id=50003 pair=50002 state=0 h=14\n"
                          "   Button 'Clean' Tag id=50004 pair=50005 state=0 h=14\n"
                          "   Spacer\n"
                          " Header 'FAVOURITES'\n"
                          "  Flow Favourites-LineFlow\n"
                          "   Button '1' Tag id=1 state=0 h=14\n"
                          "   Button '2' Tag id=2 state=0 h=14\n"
                          "   Button '3' Tag id=3 state=0 h=14\n"
                          "   Button '150' Tag id=150 state=0 h=14\n");

    // The tag left over is placed inside its flow like the pairs before it.
    rig.drawFilter();
    const float* flow = rig.filter->characterFlow->getBounds();
    const float* clean = rig.button(ItemType::Tag, kClean)->getBounds();
    EXPECT_TRUE(clean[0] >= flow[0] && clean[1] >= flow[1] && clean[0] + clean[2] <= flow[0] + flow[2] &&
                clean[1] + clean[3] <= flow[1] + flow[3])
        << clean[0] << "," << clean[1] << " in " << flow[0] << "," << flow[1] << " " << flow[2] << "x" << flow[3];

    // The odd member of a pair has the alternative off background.
    const AM_Colour* alt = rig.filter->getColour(AM_View_TagFilter::COLOUR_TAG_BACKGROUND_OFF_ALT);
    const AM_Colour* off = rig.filter->getColour(AM_View_TagFilter::COLOUR_TAG_BACKGROUND_OFF);
    // State 0 is the look of a button that is off. The comparison is between colour pointers, so
    // the button must refer to the filter's own palette entry and not merely to an equal colour.
    EXPECT_EQ(rig.button(ItemType::Tag, kDark)->states[0].colour(AM_StateButton::State::BACKGROUND), alt);
    EXPECT_EQ(rig.button(ItemType::Tag, kBright)->states[0].colour(AM_StateButton::State::BACKGROUND), off);

    // Marks: an icon for 1 to 98, the icon's width for every mark up to 9999.
    AM_Context* context = rig.rig.vm->getDrawContext();
    for (int64_t mark : {1, 2, 3, 150}) {
        SCOPED_TRACE(mark);
        AM_StateButton::Control* button = rig.button(ItemType::Tag, mark);
        ASSERT_NE(button, nullptr);
        // Text is measured at the context's current font size, so the button's size has to be set
        // before the width can be compared with the one the filter worked out.
        context->setFontSize(button->getFontSize());
        const float textWidth = std::ceil(context->measureText(button->text));
        EXPECT_EQ(button->style, AM_StateButton::Control::STYLE_ICON);
        // The width is 2 of padding on each side, the text rounded up to a whole number, and 14
        // for the icon. For a text 5.3 wide that makes 4 + 6 + 14 = 24. Mark 150 has the same sum
        // although its icon is null.
        EXPECT_FLOAT_EQ(button->getBounds()[2], 2 * 2 + textWidth + 14);
        AM_Graphic* icon = button->states[0].graphic();
        if (mark <= 98) {
            ASSERT_NE(icon, nullptr);
            EXPECT_STREQ(icon->getName(), ("FavIcon-" + std::to_string(mark)).c_str());
        } else {
            EXPECT_EQ(icon, nullptr);
        }
    }
    AM_StateButton::Control* mono = rig.button(ItemType::Tag, kMono);
    context->setFontSize(mono->getFontSize());
    EXPECT_EQ(mono->style, AM_StateButton::Control::STYLE_FILL);
    // An ordinary tag uses the same padding and rounding but has no room for an icon, which
    // separates it from the favourite marks above.
    EXPECT_FLOAT_EQ(mono->getBounds()[2], 2 * 2 + std::ceil(context->measureText("Mono")));
}

TEST(TagFilterContent, FlatFormListsCategoryTagsByAlternativeName)
{
    TagFilterRig rig(false);
    ASSERT_NE(rig.filter, nullptr);
    const std::string tree = rig.dump();
    // Only the part before the next section is compared, so the other sections do not matter here.
    // The names differ from those in the selected row: 20001 is 'Bassdrum' here and 'Kick' there,
    // 30001 is 'Low End' here and 'Sub' there.
    EXPECT_EQ(tree.substr(0, tree.find(" Header 'APPLICATION'")),
              "Stack\n"
              " Header 'CATEGORIES'\n"
              "  Stack\n"
              "   Flow Categories-LineFlow\n"
              "    Button 'Kit' Tag id=20000 state=0 h=14\n"
              "    Button 'Bassdrum' Tag id=20001 state=0 h=14\n"
              "    Button 'Snare' Tag id=20002 state=0 h=14\n"
              "    Button 'Bass' Tag id=30000 state=0 h=14\n"
              "    Button 'Low End' Tag id=30001 state=0 h=14\n"
              "    Button 'Keys' Tag id=40000 state=0 h=14\n");
    // The flat form has neither a sub-category flow nor a selected row, and both pointers stay
    // null. Code that refreshes those rows has to allow for this, which the click and idle pass
    // below exercise.
    EXPECT_EQ(rig.filter->subGroupFlow, nullptr);
    EXPECT_EQ(rig.filter->selectedTagFlow, nullptr);
    EXPECT_EQ(rig.button(ItemType::Tag, kKick)->states.size(), 5u);

    // A click in the flat list includes the tag; the idle pass touches no row.
    ASSERT_TRUE(rig.click(ItemType::Tag, kKick));
    rig.idle();
    EXPECT_EQ(rig.filter->includedTags, (std::vector<int64_t>{kKick}));
    EXPECT_EQ(rig.button(ItemType::Tag, kKick)->currentState, 1);
}

TEST(TagFilterContent, SelectedRowGroupsBySubCategoryWithDeleteButtons)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    // The selection is written straight into the field and shown by updateButtons, the way a
    // stored selection would be put back. No handler runs, so the delegate must stay silent.
    rig.filter->includedTags = {kKick, kSnare, kSub, kMono};
    rig.filter->updateButtons();
    std::ostringstream row;
    dumpTree(rig.filter->selectedTagFlow, 0, row);
    // Group order (Drums before Bass), labels "Sub:Tag", an "X" without the
    // "Tag Delete" graphic; the feature tag is no category tag.
    EXPECT_EQ(row.str(), "Button 'Drums:Kick' SelectedTag id=20001 state=1 h=14\n"
                         "Button 'X' DeleteTag id=20001 state=0 h=14\n"
                         "Button 'Drums:Snare' SelectedTag id=20002 state=1 h=14\n"
                         "Button 'X' DeleteTag id=20002 state=0 h=14\n"
                         "Button 'Bass:Sub' SelectedTag id=30001 state=1 h=14\n"
                         "Button 'X' DeleteTag id=30001 state=0 h=14\n");
    EXPECT_TRUE(rig.filter->selectedTagFlow->isShown(false));
    EXPECT_EQ(rig.button(ItemType::Tag, kMono)->currentState, 1);
    // The tag is included while its sub-category is closed, hence state 2 and not the 4 that an
    // open one would show.
    EXPECT_EQ(rig.button(ItemType::SubGroup, kDrums)->currentState, 2) << "has an included tag";
    EXPECT_EQ(rig.delegate.calls, 0) << "a selection put back is not told";
}

// --- selection ---------------------------------------------------------------------------

struct Click {
    ItemType type;
    int64_t id;
    // Left out in most rows of the table, where it stands for a plain left press.
    int32_t modifiers = 0;
};
struct ExpectedState {
    ItemType type;
    int64_t id;
    // For a tag button 1 means included. For a sub-category button 0 is off, 1 is selected whole
    // but closed, 2 is closed with an included tag, 3 is open and selected whole, and 4 is open
    // with an included tag.
    int32_t state;
};
struct SelectionCase {
    const char* name;
    std::vector<Click> clicks;
    std::vector<int64_t> included;
    std::vector<int64_t> whole;
    // The number of notifications over the whole sequence. It can be lower than the number of
    // clicks, because a click that changes neither list is not announced.
    int calls;
    std::vector<ExpectedState> states;
};

constexpr int32_t kControl = AM_InputModifier::CONTROL;
constexpr int32_t kShift = AM_InputModifier::SHIFT;
// A right press reaches the button through the same mouseDown as a left one and is told apart only
// by this modifier bit.
constexpr int32_t kRight = AM_InputModifier::CONTEXT;

TEST(TagFilterSelection, ClickSequences)
{
    using T = ItemType;
    // One sequence traced: Drums opens and becomes whole {2}; Kick is included {20001}, which
    // drops the whole entry; Bass opens and becomes whole {3}; Drums is opened again. Plainly,
    // that last click empties the whole list, as Drums already has an included tag and does not
    // become whole itself. With Control, Bass stays in it. Four clicks, four calls in both cases.
    const SelectionCase cases[] = {
        {"a tag in and out again", {{T::Tag, kMono}, {T::Tag, kMono}}, {}, {}, 2, {{T::Tag, kMono, 0}}},
        {"tags kept ascending", {{T::Tag, kArp}, {T::Tag, kMono}}, {kMono, kArp}, {}, 2, {{T::Tag, kArp, 1}}},
        {"a pair excludes its partner",
         {{T::Tag, kBright}, {T::Tag, kDark}},
         {kDark},
         {},
         2,
         {{T::Tag, kBright, 0}, {T::Tag, kDark, 1}}},
        {"the even member excludes the odd one", {{T::Tag, kDark}, {T::Tag, kBright}}, {kBright}, {}, 2,
         {{T::Tag, kDark, 0}}},
        {"the tag left over has no partner", {{T::Tag, kClean}}, {kClean}, {}, 1, {{T::Tag, kClean, 1}}},
        {"a right press acts as a left one", {{T::Tag, kMono, kRight}}, {kMono}, {}, 1, {{T::Tag, kMono, 1}}},
        {"opening a sub-category without tags selects it whole",
         {{T::SubGroup, kDrums}},
         {},
         {kDrums},
         1,
         {{T::SubGroup, kDrums, 3}}},
        {"a plain click replaces the whole one", {{T::SubGroup, kDrums}, {T::SubGroup, kBass}}, {}, {kBass}, 2,
         {{T::SubGroup, kDrums, 0}, {T::SubGroup, kBass, 3}}},
        {"Control keeps the whole ones",
         {{T::SubGroup, kDrums}, {T::SubGroup, kBass, kControl}},
         {},
         {kDrums, kBass},
         2,
         {{T::SubGroup, kDrums, 1}, {T::SubGroup, kBass, 3}}},
        {"Control with Shift is a plain click", {{T::SubGroup, kDrums}, {T::SubGroup, kBass, kControl | kShift}},
         {}, {kBass}, 2, {}},
        {"a right Control click is a plain click", {{T::SubGroup, kDrums}, {T::SubGroup, kBass, kControl | kRight}},
         {}, {kBass}, 2, {}},
        {"closing the open one drops it", {{T::SubGroup, kDrums}, {T::SubGroup, kDrums}}, {}, {}, 2,
         {{T::SubGroup, kDrums, 0}}},
        {"closing one that is not whole tells nobody",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::SubGroup, kDrums}},
         {kKick},
         {},
         2,
         {{T::SubGroup, kDrums, 2}}},
        {"including a tag of the open one drops it, removing restores it",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::SubGroupTag, kKick}},
         {},
         {kDrums},
         3,
         {{T::SubGroup, kDrums, 3}, {T::SubGroupTag, kKick, 0}}},
        {"a tag of the open one shows state 4",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}},
         {kKick},
         {},
         2,
         {{T::SubGroup, kDrums, 4}, {T::SubGroupTag, kKick, 1}}},
        {"opening one with an included tag, plainly",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::SubGroup, kBass}, {T::SubGroup, kDrums}},
         {kKick},
         {},
         4,
         {}},
        {"opening one with an included tag, with Control",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::SubGroup, kBass}, {T::SubGroup, kDrums, kControl}},
         {kKick},
         {kBass},
         4,
         {}},
        {"the delete button of a closed sub-category",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::SubGroup, kDrums}, {T::DeleteTag, kKick}},
         {},
         {},
         3,
         {{T::SubGroup, kDrums, 0}}},
        {"the delete button of the open sub-category selects it whole again",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::DeleteTag, kKick}},
         {},
         {kDrums},
         3,
         {{T::SubGroup, kDrums, 3}}},
        {"a label of the selected row does nothing",
         {{T::SubGroup, kDrums}, {T::SubGroupTag, kKick}, {T::SelectedTag, kKick}},
         {kKick},
         {},
         2,
         {}},
    };
    // One editor serves all cases, so each has to begin with reset; otherwise the selection and
    // the call count of the case before would leak into it.
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig.reset();
        for (const Click& click : c.clicks) {
            // Fatal, since the later clicks of a sequence build on the earlier ones and their
            // results would mean nothing if one was not delivered.
            ASSERT_TRUE(rig.click(click.type, click.id, click.modifiers)) << "button " << click.id;
            // The idle pass must run between clicks. The buttons of an opened sub-category and
            // those of the selected row are made there, so a following click on one of them would
            // otherwise find no button.
            rig.idle();
        }
        EXPECT_EQ(rig.filter->includedTags, c.included);
        EXPECT_EQ(rig.filter->wholeSubGroups, c.whole);
        EXPECT_EQ(rig.delegate.calls, c.calls);
        // The last notification must carry the final lists. Without a call the recorded lists are
        // just empty and say nothing about the selection, so the comparison is left out.
        if (rig.delegate.calls > 0) {
            EXPECT_EQ(rig.delegate.lastIncluded, c.included);
            EXPECT_EQ(rig.delegate.lastWhole, c.whole);
        }
        for (const ExpectedState& expected : c.states) {
            // Looked up afresh after the last idle pass, because refilling a row replaces its
            // buttons and a pointer taken earlier could be stale.
            AM_StateButton::Control* button = rig.button(expected.type, expected.id);
            ASSERT_NE(button, nullptr) << expected.id;
            EXPECT_EQ(button->currentState, expected.state) << expected.id;
        }
    }
}

TEST(TagFilterSelection, PutBackOpenWholeSubGroupWithTagIsDrawnAsStateFour)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    rig.filter->includedTags = {kKick};
    // Drums is whole and has an included tag at the same time. In the click cases above, including
    // a tag of the open sub-category removes its whole entry, so this mixture is set up by hand.
    rig.filter->wholeSubGroups = {kDrums};
    rig.filter->handleMessage(nullptr, AM_ControlMessage::OPEN_SUBGROUP, static_cast<int32_t>(kDrums), nullptr);
    rig.filter->updateButtons();
    rig.idle();
    AM_StateButton::Control* drums = rig.button(ItemType::SubGroup, kDrums);
    ASSERT_NE(drums, nullptr);
    // The included tag takes precedence over the whole entry: the button shows 4 as if only the
    // tag were there, and not 3.
    EXPECT_EQ(drums->currentState, 4);
    // Capturing begins right before the draw, so the text searched below comes from drawing and
    // not from the setup.
    AM_LogCapture log;
    rig.drawFilter();
    EXPECT_EQ(log.take().find("does not exist"), std::string::npos) << "the button draws a look it has";
}

TEST(TagFilterSelection, PairPartnerIsFoundByItsIdNotByItsPlace)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    // The tag left over names a partner that has no button (it is last in
    // its flow, so a "next sibling" partner would be none at all).
    rig.filter->includedTags = {kClean + 1};
    rig.filter->updateButtons();
    // Including 50004 must take 50005 out of the list although no button carries that id. The
    // exclusion thus has to work on the ids themselves and not only on buttons.
    ASSERT_TRUE(rig.click(ItemType::Tag, kClean));
    EXPECT_EQ(rig.filter->includedTags, (std::vector<int64_t>{kClean}));
    // A partner that is not beside its pair in the flow is still turned off.
    AM_StateButton::Control* bright = rig.button(ItemType::Tag, kBright);
    AM_StateButton::Control* dark = rig.button(ItemType::Tag, kDark);
    // Unlinking and adding again moves Bright from the front of the flow to its end, away from
    // Dark, while both buttons keep their user data. A partner looked up by position would now be
    // the wrong control.
    bright->unlink();
    rig.filter->characterFlow->addChildControl(bright, AM_ViewControl::ALL_LAYERS, false);
    ASSERT_TRUE(rig.click(ItemType::Tag, kDark));
    ASSERT_TRUE(rig.click(ItemType::Tag, kBright));
    EXPECT_EQ(dark->currentState, 0);
    EXPECT_EQ(bright->currentState, 1);
    // Dark went in and out again, and Clean from the first part is still included. The list is
    // ascending, so 50000 stands before 50004 although it was added later.
    EXPECT_EQ(rig.filter->includedTags, (std::vector<int64_t>{kBright, kClean}));
}

TEST(TagFilterSelection, MenuCodesOneAndFiveEmptyTheTagsQuietly)
{
    for (int32_t code : {1, 5}) {
        // A new editor for each code, so the second code also starts with one included tag and a
        // call count of zero.
        TagFilterRig rig;
        ASSERT_NE(rig.filter, nullptr);
        ASSERT_TRUE(rig.click(ItemType::Tag, kMono));
        AM_MenuEntry entry;
        entry.tag = code;
        const float point[2] = {20, 20};
        // The return value says that the command was taken. The click before it gave the one call;
        // emptying the list adds none, so whoever chooses these entries cannot count on the
        // delegate being told.
        EXPECT_TRUE(rig.filter->handleMenuCommand(point, 0, 1, entry));
        EXPECT_TRUE(rig.filter->includedTags.empty()) << code;
        EXPECT_EQ(rig.delegate.calls, 1) << "only the click was told";
    }
}

TEST(TagFilterSelection, ForeignUserDataIsSkippedWithALoggedLine)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    AM_StateButton::Control* mono = rig.button(ItemType::Tag, kMono);
    AM_StateButton::Control* bright = rig.button(ItemType::Tag, kBright);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(bright, nullptr);
    // The text looks like the right id but is a string, and the stored type has to match exactly.
    // The handler must log this and leave the selection alone.
    mono->setUserData("TagID", std::string("60000"));
    // The value 0 equals that of the Tag type, yet it is stored as a plain int. any_cast does not
    // convert between int and an enum, so this counts as foreign as well.
    bright->setUserData("Type", 0);
    const float point[2] = {0, 0};
    AM_LogCapture log;
    EXPECT_NO_THROW(mono->mouseDown(point, 0));
    EXPECT_NO_THROW(bright->mouseDown(point, 0));
    const std::string text = log.take();
    EXPECT_NE(text.find("\"TagID\" of another type"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Type\" of another type"), std::string::npos) << text;
    EXPECT_TRUE(rig.filter->includedTags.empty());
    EXPECT_EQ(rig.delegate.calls, 0);
    // A refresh walks over the damaged buttons without a word.
    EXPECT_NO_THROW(rig.filter->updateButtons());
}

// --- idle pass ---------------------------------------------------------------------------

TEST(TagFilterIdle, RefreshOnTheFirstTickBuildOnTheSecond)
{
    TagFilterRig rig;
    const float rect[4] = {320, 10, 200, 300};
    // Created directly and not through the rig, so no message has built its content yet and only
    // the idle pass can do so.
    auto* fresh = static_cast<AM_View_TagFilter*>(AM_View_TagFilter::create(rig.rig.vm, rect));
    static_cast<AM_ViewControl*>(rig.filter->getParent())->addChildControl(fresh, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_EQ(fresh->contentStack(), nullptr);
    rig.idle();
    // The two flags are handled on separate ticks: the refresh is cleared on the first one while
    // the rebuild stays marked for the next.
    EXPECT_FALSE(fresh->updatePending);
    EXPECT_TRUE(fresh->rebuildPending);
    EXPECT_EQ(fresh->contentStack(), nullptr) << "the first tick only refreshes";
    rig.idle();
    EXPECT_NE(fresh->contentStack(), nullptr);
    EXPECT_FALSE(fresh->rebuildPending);
}

TEST(TagFilterIdle, MessageWithoutDrawingContextWaitsForTheIdle)
{
    TagFilterRig rig;
    rig.rig.vm->withholdDrawContext = true;
    const float rect[4] = {320, 10, 200, 300};
    auto* fresh = static_cast<AM_View_TagFilter*>(AM_View_TagFilter::create(rig.rig.vm, rect));
    static_cast<AM_ViewControl*>(rig.filter->getParent())->addChildControl(fresh, AM_ViewControl::ALL_LAYERS, false);
    // Uses up the tick that only refreshes, so the idle passes after the message would be free to
    // build if they had a drawing context.
    rig.idle();
    fresh->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    rig.idle();
    EXPECT_EQ(fresh->contentStack(), nullptr);
    // The rebuild must stay marked as long as it could not be carried out. If the flag were
    // cleared on the failed attempt, the filter would remain empty once a context is there.
    EXPECT_TRUE(fresh->rebuildPending);
    rig.rig.vm->withholdDrawContext = false;
    rig.idle();
    EXPECT_NE(fresh->contentStack(), nullptr);
}

TEST(TagFilterIdle, SeveralClicksInOneTickCostOneRefresh)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    ASSERT_TRUE(rig.click(ItemType::SubGroup, kDrums));
    // Fills the row of the opened sub-category, without which the two tag buttons clicked next
    // would not exist.
    rig.idle();
    ASSERT_TRUE(rig.click(ItemType::SubGroupTag, kKick));
    ASSERT_TRUE(rig.click(ItemType::SubGroupTag, kSnare));
    // The handlers only change the selection and mark the refresh. This keeps the buttons alive
    // while one of their own handlers is still running.
    EXPECT_EQ(rig.filter->selectedTagFlow->getFirstChild(), nullptr) << "nothing refilled inside the handlers";
    rig.idle();
    std::ostringstream row;
    dumpTree(rig.filter->selectedTagFlow, 0, row);
    EXPECT_EQ(row.str(), "Button 'Drums:Kick' SelectedTag id=20001 state=1 h=14\n"
                         "Button 'X' DeleteTag id=20001 state=0 h=14\n"
                         "Button 'Drums:Snare' SelectedTag id=20002 state=1 h=14\n"
                         "Button 'X' DeleteTag id=20002 state=0 h=14\n");
    // A refill makes new buttons, so an unchanged first child after another tick shows that the
    // row was left alone.
    AM_Tree* first = rig.filter->selectedTagFlow->getFirstChild();
    rig.idle();
    EXPECT_EQ(rig.filter->selectedTagFlow->getFirstChild(), first) << "no second refresh";
}

TEST(TagFilterIdle, OpenSubGroupMessage)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    ASSERT_TRUE(rig.click(ItemType::SubGroup, kDrums));
    rig.idle();
    AM_Tree* first = rig.filter->subGroupTagFlow->getFirstChild();
    ASSERT_NE(first, nullptr);
    // The message carries the group as a 32-bit value, hence the cast from the 64-bit id. Naming
    // the group that is already open must leave both flags unset, so its row is not filled again.
    rig.filter->handleMessage(nullptr, AM_ControlMessage::OPEN_SUBGROUP, static_cast<int32_t>(kDrums), nullptr);
    EXPECT_FALSE(rig.filter->updatePending);
    EXPECT_FALSE(rig.filter->subGroupTagsPending);
    rig.idle();
    EXPECT_EQ(rig.filter->subGroupTagFlow->getFirstChild(), first) << "the open one stays as it is";

    rig.filter->handleMessage(nullptr, AM_ControlMessage::OPEN_SUBGROUP, static_cast<int32_t>(kBass), nullptr);
    // The open group changes at once, but its row of tags is filled only on the next idle pass.
    EXPECT_EQ(rig.filter->openSubGroup, kBass);
    EXPECT_TRUE(rig.filter->subGroupTagsPending);
    rig.idle();
    std::ostringstream row;
    dumpTree(rig.filter->subGroupTagFlow, 0, row);
    EXPECT_EQ(row.str(), "Button 'Bass' SubGroupTag id=30000 state=0 h=14\n"
                         "Button 'Sub' SubGroupTag id=30001 state=0 h=14\n");
    // A plain click on Bass would have replaced Drums in this list. Opening by message leaves the
    // selection as it was, so the open group and the whole ones can differ.
    EXPECT_EQ(rig.filter->wholeSubGroups, (std::vector<int64_t>{kDrums})) << "the message selects nothing";
}

TEST(ViewManLayoutClients, CalledOncePerIdleInOrderAndNotAfterRemoval)
{
    struct Client : AM_LayoutClient {
        void onIdle() override
        {
            // The name is noted before the removal, so the log shows who was called even on the
            // pass that changes the list.
            log->push_back(name);
            if (removes) {
                viewMan->removeLayoutClient(removes);
            }
        }
        const char* name = "";
        std::vector<std::string>* log = nullptr;
        AM_ViewManBase* viewMan = nullptr;
        AM_LayoutClient* removes = nullptr;
    };
    TagFilterRig rig;
    std::vector<std::string> log;
    Client first, second;
    first.name = "first";
    second.name = "second";
    first.log = second.log = &log;
    first.viewMan = second.viewMan = rig.rig.vm;
    // Takes the filter out of the walk, so its own idle work does not run between the two clients
    // under test.
    rig.rig.vm->removeLayoutClient(rig.filter);
    rig.rig.vm->addLayoutClient(&first);
    rig.rig.vm->addLayoutClient(&second);
    // Added a second time on purpose. The log must still show "first" once per pass and in its
    // original place before "second".
    rig.rig.vm->addLayoutClient(&first);
    rig.idle();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    first.removes = &second;
    rig.idle();
    // The log is not emptied between passes, so the second pass has added just one entry: "second"
    // was removed before its turn and must not be called from an outdated list.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first"})) << "removed during the walk";
    // The clients are locals declared after the rig and are destroyed before it. The remaining one
    // must be taken out first, or the view manager would keep a pointer to a dead object.
    rig.rig.vm->removeLayoutClient(&first);
}

// --- scrolling ---------------------------------------------------------------------------

constexpr char kShortSkin[] =
    "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
    "CONTROL type='TagFilter' name='_TagFilterView' bounds='10 10 300 80' parent='Main'\n"
    "PROPERTY control='_TagFilterView' name='header triangle position' id='0' value='left'\n";

TEST(TagFilterScroll, WheelWhileAllFitsChangesNothing)
{
    TagFilterRig rig;
    ASSERT_NE(rig.filter, nullptr);
    rig.drawFilter();
    ASSERT_FALSE(rig.filter->scrollBar.isScrollable());
    // Taken after the draw, so the check below sees only what the wheel does: it must not even ask
    // for a redraw when there is nothing to scroll.
    const int32_t redraws = rig.filter->redrawCount();
    rig.filter->mouseWheel(-3, 0);
    EXPECT_EQ(rig.filter->scrollBar.position, 0.0f);
    EXPECT_EQ(rig.filter->redrawCount(), redraws);
}

TEST(TagFilterScroll, StopsAtBothEndsAndCollapsingPullsBack)
{
    TagFilterRig rig(true, kShortSkin);
    ASSERT_NE(rig.filter, nullptr);
    // With a height of 80 the filter is far shorter than its content, which the next assertion
    // makes sure of before the limits are tested.
    rig.drawFilter();
    AM_ScrollBar& bar = rig.filter->scrollBar;
    ASSERT_TRUE(bar.isScrollable()) << bar.contentSize;
    const float visible = rig.filter->getBounds()[3];

    rig.filter->mouseWheel(-1, 0);
    // One wheel step is 16 units, and a negative step goes down. The filter's top is at 10, so the
    // content's top ends at 10 - 16 = -6.
    EXPECT_EQ(bar.position, 16.0f);
    EXPECT_EQ(rig.filter->contentStack()->getBounds()[1], 10.0f - 16.0f) << "the content moves up";
    rig.filter->mouseWheel(5, 0);
    // Five steps up from 16 would be 16 - 80 = -64, which is held at 0.
    EXPECT_EQ(bar.position, 0.0f);
    rig.filter->mouseWheel(-100, 0);
    // A hundred steps would be 1600. The position stops where the last part of the content just
    // fills the 80 visible units.
    EXPECT_EQ(bar.position, bar.contentSize - visible);

    // Collapse every section by its triangle: the content shrinks below the track.
    for (AM_Tree* node = rig.filter->contentStack()->getFirstChild(); node; node = node->getNextSibling()) {
        // The sections are direct children of the content stack. The walk goes on from the same
        // node after the press, which works because collapsing a header leaves it in the stack.
        auto* header = dynamic_cast<AM_View_Header*>(node);
        ASSERT_NE(header, nullptr);
        const float* at = header->getBounds();
        // This point hits the triangle only because the skin sets its position to 'left'.
        const float point[2] = {at[0] + 4, at[1] + 4};
        header->mouseDown(point, 0);
        EXPECT_TRUE(header->collapsed);
    }
    rig.drawFilter();
    // The position was at the old end, so it has to be brought back to the new one. The lower
    // limit of 0 covers content that has become shorter than the track.
    EXPECT_EQ(bar.position, std::max(bar.contentSize - bar.track.height, 0.0f));
    EXPECT_FALSE(rig.filter->categoryFlow || rig.filter->subGroupFlow->isShown(false)) << "contents hidden";
}

TEST(TagFilterScroll, EmptyVocabularyDrawsAndScrollsWithoutDividingByZero)
{
    // A rebuild over a database without tags leaves an empty content stack
    // after a scrolled one: every division must be guarded, and the offset
    // must not stay where no scroll bar can take it back.
    TagFilterRig rig(true, kShortSkin);
    ASSERT_NE(rig.filter, nullptr);
    rig.filter->mouseWheel(-2, 0);
    // Empties only the database's model. The filter still shows its old content until the message
    // makes it rebuild.
    implOf(*rig.rig.database).tags.clear();
    rig.filter->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 3, nullptr);
    rig.idle();
    rig.drawFilter();
    AM_ScrollBar& bar = rig.filter->scrollBar;
    EXPECT_FALSE(bar.isScrollable()) << bar.contentSize;
    EXPECT_EQ(bar.position, 0.0f) << "content that fits is never left scrolled";
    rig.filter->mouseWheel(-2, 0);
    EXPECT_EQ(bar.position, 0.0f);
    // Called directly so the thumb's size and place are worked out for empty content, where a
    // ratio of visible to total size would have zero below the line. An unguarded division would
    // leave infinity or NaN in the fields checked next.
    bar.updateThumb();
    EXPECT_TRUE(std::isfinite(bar.thumb.y) && std::isfinite(bar.thumb.height));
    // A press on the track turns a mouse position into a scroll offset, which is a further
    // division that has to cope with nothing to scroll.
    const float point[2] = {bar.track.x + 2, bar.track.y + 2};
    rig.filter->mouseDown(point, 0);
    EXPECT_EQ(bar.position, 0.0f);
}

// --- script ------------------------------------------------------------------------------

std::vector<std::string> propertyLines(const std::string& script, const std::string& control)
{
    // Lines named 'colours' and 'graphics' are left out, so a control whose remaining values are
    // at their defaults yields an empty list. The unnamed namespace keeps this function apart from
    // one of the same name in another test.
    std::vector<std::string> lines;
    std::istringstream in(script);
    const std::string prefix = "PROPERTY control='" + control + "'";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0 && line.find("name='colours'") == std::string::npos &&
            line.find("name='graphics'") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string composeScript(TagFilterRig& rig)
{
    std::string text;
    EXPECT_TRUE(rig.rig.vm->composeGuiScript(text));
    return text;
}

TEST(TagFilterScript, NewControlWritesTheTagFontSizeAndDefaultsWriteNothing)
{
    // Unlike the skin above, this one sets no property, so whatever is written comes from the
    // state of a new control.
    constexpr char kBare[] = "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
                             "CONTROL type='TagFilter' name='_TagFilterView' bounds='10 10 300 400' parent='Main'\n";
    TagFilterRig fresh(true, kBare, true);
    // A new control starts with a tag font size of 9, while the writer leaves the line out for 2,
    // as the second half shows. The starting value therefore counts as changed and is written.
    EXPECT_EQ(propertyLines(composeScript(fresh), "_TagFilterView"),
              (std::vector<std::string>{"PROPERTY control='_TagFilterView' name='tag font size' id='0' value='9.00'"}));

    const std::string atDefaults = std::string(kBare) +
                                   "PROPERTY control='_TagFilterView' name='tag font size' id='0' value='2'\n";
    TagFilterRig defaults(true, atDefaults, true);
    // With the size set to 2 no line is left. An absent line and a new control's 9 are thus
    // different things to the writer.
    EXPECT_TRUE(propertyLines(composeScript(defaults), "_TagFilterView").empty());
}

TEST(TagFilterScript, ValuesReadBackAsWritten)
{
    const std::string skin = std::string("CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
                                         "CONTROL type='TagFilter' name='_TagFilterView' bounds='10 10 300 400' "
                                         "parent='Main'\n") +
                             "PROPERTY control='_TagFilterView' name='layout line height' id='0' value='20'\n"
                             "PROPERTY control='_TagFilterView' name='tag item height' id='0' value='18'\n"
                             "PROPERTY control='_TagFilterView' name='tag font v offset' id='0' value='-5'\n"
                             "PROPERTY control='_TagFilterView' name='tag separator line align' id='0' value='right'\n"
                             "PROPERTY control='_TagFilterView' name='header triangle position' id='0' value='right'\n"
                             "PROPERTY control='_TagFilterView' name='header line size' id='0' value='3'\n";
    std::string written;
    {
        TagFilterRig rig(true, skin, true);
        ASSERT_NE(rig.filter, nullptr);
        EXPECT_EQ(rig.filter->layoutLineHeight, 20.0f);
        EXPECT_EQ(rig.filter->tagItemHeight, 18.0f);
        EXPECT_EQ(rig.filter->tagFontVOffset, -5.0f);
        // The word 'right' is stored as 2, here and for the triangle position below.
        EXPECT_EQ(rig.filter->tagSeparatorLineAlign, 2);
        EXPECT_EQ(rig.filter->headerTrianglePosition, 2);
        EXPECT_EQ(rig.filter->headerLineSize, 3.0f);
        // Shows that the property reached the built buttons and not just the field: they are 18
        // high instead of the 14 seen in the other tests.
        EXPECT_EQ(rig.button(ItemType::Tag, kMono)->getBounds()[3], 18.0f) << "the buttons follow the rows";
        written = composeScript(rig);
    }
    // Built after the first editor is gone, from nothing but the written script.
    TagFilterRig again(true, written, true);
    ASSERT_NE(again.filter, nullptr);
    EXPECT_EQ(again.filter->layoutLineHeight, 20.0f);
    EXPECT_EQ(again.filter->tagItemHeight, 18.0f);
    EXPECT_EQ(again.filter->tagFontVOffset, -5.0f);
    EXPECT_EQ(again.filter->tagSeparatorLineAlign, 2);
    EXPECT_EQ(again.filter->headerTrianglePosition, 2);
    EXPECT_EQ(again.filter->headerLineSize, 3.0f);
    // The skin does not set this one. It is the new control's starting value, which must still be
    // 9 after the round trip.
    EXPECT_EQ(again.filter->tagFontSize, 9.0f);
    // Compares the text of both passes as well, so a property that the field checks above do not
    // name would still be noticed if it changed or got lost.
    EXPECT_EQ(propertyLines(composeScript(again), "_TagFilterView"), propertyLines(written, "_TagFilterView"));
}

} // namespace
