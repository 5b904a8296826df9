// The preferences menu over a seeded store: which rows and headings a
// showing builds from the store and the script lines, the lines it writes
// and reads back, what a picked value does (through the fake view manager's
// records), the layout and scroll numbers, and golden images at scale 1 and
// 2 (also in edit mode).

#include "AM_View/Controls/Preferences/AM_View_PreferencesMenu.h"

#include "AM_View/support/AM_ControlRig.h"

#include "AudioModulesFrame/AM_Preferences.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Font.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Menu = AM_View_PreferencesMenu;

// The store takes its choices as fixed-size strings. The result is initialised before the text is
// assigned.
FixedString32 fixed32(const char* text)
{
    FixedString32 out{};
    assignFixedString32(out, text);
    return out;
}

/// (name, id, value) of every "PROPERTY ... name='..' id='..' value='..'" line.
struct PropertyLine {
    std::string name;
    int32_t id = 0;
    std::string value;
};
// Reads a written script back into name, id and value. Two tests feed the result to
// readLayoutProperty() of a second menu, to show that what was written can be read.
std::vector<PropertyLine> propertyLines(const std::string& text)
{
    std::vector<PropertyLine> lines;
    // Returns the quoted text behind the next key at or after the position, and moves the position
    // past the closing quote. If the key is missing the position becomes npos, which the loop
    // below takes as the end.
    const auto field = [&text](size_t& at, const char* key) {
        const std::string open = std::string(key) + "='";
        const size_t start = text.find(open, at);
        if (start == std::string::npos) {
            at = std::string::npos;
            return std::string();
        }
        const size_t end = text.find('\'', start + open.size());
        at = end == std::string::npos ? end : end + 1;
        // Without a closing quote the length is far too large, and substr() cuts it at the end of
        // the text.
        return text.substr(start + open.size(), end - start - open.size());
    };
    for (size_t at = text.find("PROPERTY"); at != std::string::npos; at = text.find("PROPERTY", at)) {
        PropertyLine line;
        // The three fields have to be read in the order in which they are written, because each
        // search starts where the previous one stopped.
        line.name = field(at, "name");
        if (at == std::string::npos) {
            break;
        }
        line.id = std::stoi(field(at, "id"));
        if (at == std::string::npos) {
            break;
        }
        line.value = field(at, "value");
        // The line is stored before the position is checked, so that a last value without a
        // closing quote is not lost.
        lines.push_back(line);
        if (at == std::string::npos) {
            break;
        }
    }
    return lines;
}

// One entry to seed. The pointers are borrowed, so the texts have to live at least until seed()
// returns.
struct Pref {
    const char* group;
    const char* name;
    const char* value;
    std::vector<const char*> choices; // empty: an entry without choices
};

/// The fake view manager with the product's store, the skin colours the
/// menu falls back to, and one preferences menu under the top pane.
struct MenuRig : AM_ControlRig {
    // The store belongs to this struct while the view manager belongs to its base, so the store is
    // destroyed first. The destructor below depends on this.
    AM_PreferencesView store{"Test"};
    Menu* menu = nullptr;

    explicit MenuRig(float height = 300.0f)
    {
        // The view manager gets its store and its root before the menu is created.
        viewMan.store = &store;
        viewMan.rootView = top;
        addType("PreferencesMenu", &Menu::create, 430, 12);
        colour("black", 0x000000FF);
        colour("white", 0xFFFFFFFF);
        colour("red", 0xFF0000FF);
        const float rect[4] = {10, 10, 430, height};
        menu = make<Menu>("PreferencesMenu", rect);
        // The class-wide values a previous test may have read from a script.
        Menu::gapYRow = 5.0f;
        Menu::gapXColumn = 10.0f;
        Menu::headerHeight = 15.0f;
    }
    // The controls are deleted here, while the store is still alive. Left to the base's
    // destructor, they would go after the store they work with.
    ~MenuRig() { viewMan.deleteControls(); }

    void colour(const char* name, uint32_t rgba) { viewMan.addColour(new AM_Colour(&viewMan, name, rgba)); }

    /// Entries are set in order; the store lists the newest first.
    void seed(const std::vector<Pref>& prefs)
    {
        for (const Pref& p : prefs) {
            AM_Preferences::set(&store, p.group, p.name, p.value, 0, 0, nullptr, false, false);
            // The entry must exist before its choices can be attached, so set() runs first and
            // findEntry() looks the new entry up. An entry without choices stays bare, which the
            // rebuild cases use.
            if (!p.choices.empty()) {
                std::vector<FixedString32> texts;
                for (const char* c : p.choices) {
                    texts.push_back(fixed32(c));
                }
                AM_Preferences::setChoices(AM_Preferences::findEntry(&store, p.group, p.name, 0), texts);
            }
        }
    }

    void lines(const std::vector<std::pair<const char*, const char*>>& script)
    {
        for (const auto& [key, value] : script) {
            menu->readLayoutProperty(key, 0, value);
        }
    }

    // The list is rebuilt when the menu becomes visible. Hiding it first makes sure that there is
    // a change, even if the menu was already showing.
    void show()
    {
        menu->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        menu->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }

    /// "Heading:label,label|Heading:..." of the display groups with entries.
    std::string shown() const
    {
        std::string text;
        for (const auto& group : menu->displayGroups) {
            // A heading without entries is left out here, although the menu keeps its group; an
            // "Empty" heading still counts in totalHeight().
            if (group->entries.empty()) {
                continue;
            }
            text += (text.empty() ? "" : "|") + group->name + ":";
            for (size_t i = 0; i < group->entries.size(); ++i) {
                text += (i ? "," : "") + Menu::entryLabel(*group->entries[i]);
            }
        }
        return text;
    }

    // Drawing does more than record texts: it also fills valueCells and the scroll bar's geometry.
    // It has to run before pressValue(), and again after a change whose effect on the cells is to
    // be seen.
    void drawFixed()
    {
        fixed.texts.clear();
        menu->draw(fixed);
    }

    /// Presses the first value cell whose entry has that name (after a draw).
    bool pressValue(const char* name)
    {
        // If two cells show the same name, the first one drawn is pressed.
        for (const Menu::ValueCell& cell : menu->valueCells) {
            if (std::strcmp(cell.entry->name, name) == 0) {
                // The cell's rectangle is relative to the menu's corner, so the menu's position is
                // added. The extra 2 put the press inside the cell and not on its edge.
                const float p[2] = {menu->getBounds()[0] + cell.rect[0] + 2, menu->getBounds()[1] + cell.rect[1] + 2};
                menu->mouseDown(p, 0);
                return true;
            }
        }
        return false;
    }

    /// Presses the value cell of name and chooses the popup entry of that title.
    bool pick(const char* name, const char* title)
    {
        // The draw brings the cells up to date, and the press then opens the popup in which the
        // title is looked up.
        drawFixed();
        if (!pressValue(name)) {
            return false;
        }
        const int32_t index = viewMan.findMenuEntry(title);
        // A title that is not found gives -1. The answer of pick() therefore tells whether the
        // entry was there to choose, and the tests check the effect themselves.
        if (index <= 0) {
            return false;
        }
        viewMan.chooseMenuEntry(index); // the handler answers false for an applied pick
        return true;
    }
};

// --- Rebuilding the list --------------------------------------------------------

struct RebuildCase {
    const char* what;
    std::vector<Pref> prefs;
    std::vector<std::pair<const char*, const char*>> script;
    // Written in the form that shown() returns.
    const char* expected;
};

// An entry needs choices to appear in the menu, so the cases where the value itself does not
// matter share this pair.
const std::vector<const char*> kYesNo = {"YES", "NO"};

class PreferencesMenuRebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(PreferencesMenuRebuild, HeadingsAndRows)
{
    MenuRig rig;
    rig.seed(GetParam().prefs);
    // The script lines are read before the showing, because the list is built from them at that
    // moment.
    rig.lines(GetParam().script);
    rig.show();
    EXPECT_EQ(rig.shown(), GetParam().expected) << GetParam().what;
}

// The store lists the newest entry first. In the first case it holds z, y, x, so heading A comes
// before B because of z, and the rows are then sorted to x, z. Capitals sort before small letters,
// which is why "beta" follows "Twin" in the label case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesMenuRebuild,
    ::testing::Values(
        RebuildCase{"one heading per store group, in the order of its first entry in the store",
                    {{"A", "x", "YES", kYesNo}, {"B", "y", "YES", kYesNo}, {"A", "z", "YES", kYesNo}},
                    {},
                    "A:x,z|B:y"},
        RebuildCase{"two store groups gathered under one heading are sorted together",
                    {{"AllViews", "b", "YES", kYesNo}, {"AudioPrefs", "a", "YES", kYesNo},
                     {"AllViews", "c", "YES", kYesNo}},
                    {{"AddToGroup", "AllViews->General"}, {"AddToGroup", "AudioPrefs->General"}},
                    "General:a,b,c"},
        RebuildCase{"ignore lists, entries without choices and built-in names never show",
                    {{"A", "keep", "YES", kYesNo}, {"A", "hidden", "YES", kYesNo}, {"B", "gone", "YES", kYesNo},
                     {"A", "bare", "YES", {}}, {"A", "ShowJunk", "YES", kYesNo},
                     {"A", "Consolidate Library", "YES", kYesNo}, {"A", "LayerSelector", "YES", kYesNo}},
                    {{"AddToPreferenceIgnoreList", "hidden"}, {"AddToGroupIgnoreList", "B"}},
                    "A:keep"},
        RebuildCase{"a preference label renames and re-sorts; equal labels keep store order",
                    {{"A", "zeta", "YES", kYesNo}, {"A", "beta", "YES", kYesNo}, {"A", "same2", "YES", kYesNo},
                     {"A", "same1", "YES", kYesNo}},
                    {{"PreferenceDisplayName", "zeta->Alpha"},
                     {"PreferenceDisplayName", "same1->Twin"},
                     {"PreferenceDisplayName", "same2->Twin"}},
                    "A:Alpha,Twin,Twin,beta"},
        RebuildCase{"malformed list lines are ignored",
                    {{"A", "x", "YES", kYesNo}},
                    {{"AddToGroup", "A"}, {"AddToGroup", "-"}, {"PreferenceDisplayName", "x"},
                     {"ValueDisplayName", "x->y"}, {"ValueDisplayName", ""}},
                    "A:x"},
        RebuildCase{"a script heading listing its group twice shows the entry twice",
                    {{"A", "x", "YES", kYesNo}},
                    {{"AddToGroup", "A->Twice"}, {"AddToGroup", "A->Twice"}},
                    "Twice:x,x"}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return "case" + std::to_string(info.index); });

TEST(PreferencesMenu, EqualLabelsKeepStoreOrderAcrossShowings)
{
    MenuRig rig;
    rig.seed({{"A", "n1", "YES", kYesNo}, {"A", "n2", "YES", kYesNo}, {"A", "n3", "YES", kYesNo}});
    rig.lines({{"PreferenceDisplayName", "n1->Same"}, {"PreferenceDisplayName", "n2->Same"},
               {"PreferenceDisplayName", "n3->Same"}});
    rig.show();
    std::vector<std::string> first;
    // All labels are the same, so the entries are told apart by their store names.
    for (PreferenceEntry* e : rig.menu->displayGroups[0]->entries) {
        first.emplace_back(e->name);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"n3", "n2", "n1"})); // the store's order
    // Each showing sorts again. A sort that does not keep the order of equal labels could swap
    // rows between two showings.
    for (int i = 0; i < 5; ++i) {
        rig.show();
        std::vector<std::string> again;
        for (PreferenceEntry* e : rig.menu->displayGroups[0]->entries) {
            again.emplace_back(e->name);
        }
        EXPECT_EQ(again, first);
    }
    // The label written into the store entry stays there.
    EXPECT_EQ(AM_Preferences::findEntry(&rig.store, "A", "n1", 0)->displayName, "Same");
}

TEST(PreferencesMenu, BuiltInNamesAreAddedOnceAndWrittenOnce)
{
    MenuRig rig;
    rig.show();
    // The second showing is there to provoke a second adding of the names.
    rig.show();
    for (const char* name : Menu::BUILTIN_HIDDEN) {
        EXPECT_EQ(std::count(rig.menu->preferenceIgnoreList.begin(), rig.menu->preferenceIgnoreList.end(), name), 1)
            << name;
    }
    const std::string script = AM_ControlRig::scriptOf(rig.menu);
    for (const char* name : Menu::BUILTIN_HIDDEN) {
        // The closing quote is part of the searched text, so a name that merely begins the same
        // way is not counted.
        const std::string line = std::string("name='AddToPreferenceIgnoreList' id='0' value='") + name + "'";
        size_t count = 0;
        for (size_t at = script.find(line); at != std::string::npos; at = script.find(line, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u) << name;
    }
    // Read back into a new menu, the list holds each once still.
    MenuRig other;
    for (const PropertyLine& line : propertyLines(script)) {
        if (line.name == "AddToPreferenceIgnoreList") {
            other.menu->readLayoutProperty(line.name.c_str(), line.id, line.value.c_str());
        }
    }
    // The new menu has read the names from the script, and this showing tries to add its own. The
    // size check proves that the two sets are merged.
    other.show();
    EXPECT_EQ(other.menu->preferenceIgnoreList.size(), static_cast<size_t>(Menu::BUILTIN_HIDDEN_COUNT));
}

TEST(PreferencesMenu, ValueLabelsOfAllGiveWayToThePreferencesOwn)
{
    MenuRig rig;
    rig.seed({{"A", "Mode", "on", {"on", "off"}}, {"A", "Other", "on", {"on", "off"}}});
    // The preference's own label comes first and the one for "All" after it, so a rule by which
    // the last line wins would fail here.
    rig.lines({{"ValueDisplayName", "Mode:on->Mine"}, {"ValueDisplayName", "All:on->Everyone"},
               {"ValueDisplayName", "All:off->Nobody"}});
    rig.show();
    rig.drawFixed();
    const std::vector<std::string> texts = rig.fixed.drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Mine"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Everyone"), texts.end());
    ASSERT_TRUE(rig.pressValue("Mode"));
    // "on" has a label of its own for Mode, while "off" has none and falls back to the one for
    // "All". The popup must not offer "Everyone", which the row of Other still shows.
    EXPECT_GT(rig.viewMan.findMenuEntry("Mine"), 0);
    EXPECT_GT(rig.viewMan.findMenuEntry("Nobody"), 0);
    EXPECT_LT(rig.viewMan.findMenuEntry("Everyone"), 0);
}

// --- Script lines ---------------------------------------------------------------

TEST(PreferencesMenu, SecondReadingsAreHeldToTheirRanges)
{
    MenuRig rig;
    // Numbers outside a range are moved to its nearest end: 7 becomes 2, and -40, -5 and 0 become
    // 1. A padding of 0 is allowed. "abc" and "nan" are no usable numbers, so those two fields end
    // up with ordinary values.
    rig.lines({{"nameTextAlignment", "7"}, {"padding", "0"}, {"scrollbarWidth", "-40"}, {"headerWidth", "-5"},
               {"rowHeightFactor", "0"}, {"valueWidth", "abc"}, {"scrollSpeed", "nan"}});
    EXPECT_EQ(rig.menu->nameTextAlignment, 2);
    EXPECT_EQ(rig.menu->padding, 0);
    EXPECT_FLOAT_EQ(rig.menu->scrollbarWidth, 1.0f);
    EXPECT_FLOAT_EQ(rig.menu->headerWidth, 1.0f);
    EXPECT_FLOAT_EQ(rig.menu->rowHeightFactor, 1.0f);
    EXPECT_FLOAT_EQ(rig.menu->valueWidth, 100.0f);
    EXPECT_FLOAT_EQ(rig.menu->scrollSpeed, 10.0f);
    // No geometry goes negative: the scroll bar and the list stay drawable.
    rig.seed({{"A", "x", "YES", kYesNo}});
    rig.show();
    rig.drawFixed();
    EXPECT_GT(Menu::rowHeight, 0.0f);
    EXPECT_GE(rig.menu->thumbLength, 0.0f);
    // The check is for a finite number, since NaN would slip into every later position calculated
    // from it.
    EXPECT_TRUE(std::isfinite(rig.menu->thumbTop));
}

TEST(PreferencesMenu, WrittenLinesMatchTheGoldenTextAndReadBack)
{
    MenuRig rig;
    rig.menu->setName("Prefs");
    rig.lines({{"headerWidth", "180"}, {"valueTextAlignment", "2"}, {"padding", "3"}, {"showExpandButtons", "1"},
               {"AddToGroup", "AllViews->View"}, {"AddToGroup", "AudioPrefs->View"},
               {"AddToGroup", "Presets->Browser"}, {"PreferenceDisplayName", "DefaultUISize->Editor size"},
               {"ValueDisplayName", "All:YES->on"}, {"ValueDisplayName", "Graphics Gamma:dark->Dark"},
               {"AddToGroupIgnoreList", "Hidden"}, {"AddToPreferenceIgnoreList", "Secret"}});
    const std::string written = AM_captureScript([&](std::FILE* file) { rig.menu->writeLayoutProperties(file); });
    const std::string golden = AM_Test::dataPath("controls/q2/preferences_menu_lines.txt");
    // With AM_UPDATE_GOLDEN set to 1 the golden file is overwritten first, so the comparison below
    // passes whatever was written. Set it only when a change of the format is intended, and look
    // at the difference afterwards.
    if (const char* update = std::getenv("AM_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(AM_Test::writeFile(golden, written));
    }
    EXPECT_EQ(written, AM_Test::readFile(golden));

    MenuRig again;
    // The written lines carry the menu's name, so both menus need the same one for the final
    // comparison.
    again.menu->setName("Prefs");
    const std::vector<PropertyLine> lines = propertyLines(written);
    // Guards against a parser that finds few lines or none.
    ASSERT_GT(lines.size(), 20u);
    for (const PropertyLine& line : lines) {
        again.menu->readLayoutProperty(line.name.c_str(), line.id, line.value.c_str());
    }
    // Comparing the second text with the first covers all written properties at once, including
    // the order of the list lines.
    EXPECT_EQ(AM_captureScript([&](std::FILE* file) { again.menu->writeLayoutProperties(file); }), written);
}

// --- Applying a pick ------------------------------------------------------------

struct PickRig : MenuRig {
    // The index of the parameter, with which the skin test reads the text that the menu sent to
    // the engine.
    int32_t gfile = -1;
    PickRig()
    {
        gfile = engine.addParameter("PCore", "GFile", "Skin File", 1540, 0, 64, 0);
        connect();
        // The first four names are each handled in a way of their own when a value is picked;
        // "Other" is an ordinary preference.
        seed({{"AllViews", "DefaultUISize", "100%", {"100%", "150%", "175%"}},
              {"AllViews", "Graphics Gamma", "neutral", {"brighter", "bright", "neutral", "dark", "darker"}},
              {"AllViews", "DefaultSkin", "Plain", {"Plain", "Night"}},
              {"AllViews", "WireWeight", "1", {"1", "2"}},
              {"AllViews", "Other", "a", {"a", "b"}}});
        AM_ThemeRecord plain;
        plain.name = "Plain";
        AM_ThemeRecord night;
        night.name = "Night";
        // The names match the choices of DefaultSkin, and a skin's position in this list is the
        // index that is requested: "Night" is 1.
        viewMan.themes = {plain, night};
        show();
        // What the controls' own preference keys set at creation.
        viewMan.preferenceSets.clear();
        viewMan.quietPreferences.clear();
    }
};

TEST(PreferencesMenuPick, EditorSizeScalesAndStores)
{
    PickRig rig;
    // "150%" becomes the factor 1.5, and the text itself goes to the store.
    ASSERT_TRUE(rig.pick("DefaultUISize", "150%"));
    EXPECT_EQ(rig.viewMan.scaleCalls, std::vector<float>{1.5f});
    EXPECT_EQ(rig.viewMan.preferenceSets, std::vector<std::string>{"AllViews:DefaultUISize:150%"});
    EXPECT_EQ(rig.viewMan.redrawAllCalls, 1);
    // A size that is no editor size still reaches the store.
    ASSERT_TRUE(rig.pick("DefaultUISize", "175%"));
    // The count stays at 1, the call from the pick before: 175% is stored but does not scale the
    // editor.
    EXPECT_EQ(rig.viewMan.scaleCalls.size(), 1u);
    EXPECT_EQ(rig.viewMan.preferenceSets.back(), "AllViews:DefaultUISize:175%");
}

TEST(PreferencesMenuPick, GammaGoesToTheViewManagerAlone)
{
    PickRig rig;
    ASSERT_TRUE(rig.pick("Graphics Gamma", "dark"));
    // The value passed is the position among the choices: brighter 0, bright 1, neutral 2, dark 3.
    EXPECT_EQ(rig.viewMan.gammaCalls, std::vector<int32_t>{3});
    // The menu itself neither stores the value nor asks for a redraw in this case.
    EXPECT_TRUE(rig.viewMan.preferenceSets.empty());
    EXPECT_TRUE(rig.viewMan.quietPreferences.empty());
    EXPECT_EQ(rig.viewMan.redrawAllCalls, 0);
}

TEST(PreferencesMenuPick, SkinSwitchesAndIsStoredQuietly)
{
    PickRig rig;
    ASSERT_TRUE(rig.pick("DefaultSkin", "Night"));
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.gfile)], "Night");
    EXPECT_EQ(rig.viewMan.requestedThemes, std::vector<int32_t>{1});
    // The quiet record is the only one: preferenceSets stays empty, so the change does not also go
    // the way of an ordinary preference.
    EXPECT_EQ(rig.viewMan.quietPreferences, std::vector<std::string>{"AllViews:DefaultSkin:Night"});
    const AM_FakeViewMan::PreferenceKey skinKey{"AllViews", "DefaultSkin", 0};
    EXPECT_TRUE(rig.viewMan.preferences[skinKey].saved);
    EXPECT_TRUE(rig.viewMan.preferenceSets.empty());
}

TEST(PreferencesMenuPick, WireLookBroadcastsBeforeTheRepaint)
{
    PickRig rig;
    rig.viewMan.broadcastCalls.clear();
    ASSERT_TRUE(rig.pick("WireWeight", "2"));
    ASSERT_EQ(rig.viewMan.broadcastCalls.size(), 1u);
    EXPECT_EQ(rig.viewMan.broadcastCalls[0].mask, 2048u);
    EXPECT_EQ(rig.viewMan.broadcastCalls[0].type, 101);
    // The record holds the number of full redraws before the broadcast. It has to be 0, so that
    // receivers know the new look before they are painted again.
    EXPECT_EQ(rig.viewMan.broadcastCalls[0].redrawAllsBefore, 0);
    EXPECT_EQ(rig.viewMan.redrawAllCalls, 1);
    EXPECT_EQ(rig.viewMan.preferenceSets, std::vector<std::string>{"AllViews:WireWeight:2"});
}

TEST(PreferencesMenuPick, OtherCodesAndNoSelectionDoNothing)
{
    PickRig rig;
    rig.drawFixed();
    // The press makes "Other" the selected entry, so the first command below can only be turned
    // down because of its code.
    ASSERT_TRUE(rig.pressValue("Other"));
    const float at[2] = {0, 0};
    AM_MenuEntry entry;
    char text[] = "b";
    entry.data = text;
    entry.tag = 0x20005; // low bits 5, not the popup's code
    EXPECT_TRUE(rig.menu->handleMenuCommand(at, 0, 1, entry));
    // Now the code is right and the selection is missing. Both calls return true, whereas an
    // applied pick returns false.
    rig.menu->selectedEntry = nullptr;
    entry.tag = Menu::POPUP_COMMAND;
    EXPECT_TRUE(rig.menu->handleMenuCommand(at, 0, 1, entry));
    EXPECT_TRUE(rig.viewMan.preferenceSets.empty());
    EXPECT_TRUE(rig.viewMan.quietPreferences.empty());
    EXPECT_EQ(rig.viewMan.redrawAllCalls, 0);
}

TEST(PreferencesMenuPick, AValueOutsideItsChoicesShowsSelectAndTicksTheFirst)
{
    MenuRig rig;
    // The stored value is not among the choices, as can happen when the choices change after a
    // value was saved.
    rig.seed({{"A", "Mode", "gone", {"one", "two"}}});
    rig.show();
    rig.drawFixed();
    const std::vector<std::string> texts = rig.fixed.drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-select-"), texts.end());
    ASSERT_TRUE(rig.pressValue("Mode"));
    const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
    const auto ticked = [&](const char* title) {
        const int32_t i = rig.viewMan.findMenuEntry(title);
        // Positions start at 1 and the table at 0. A title that is not found counts as not ticked,
        // and the index is then never used.
        return i > 0 && (table[static_cast<size_t>(i - 1)].flags & AM_MenuTable::CHECKED) != 0;
    };
    EXPECT_TRUE(ticked("one"));
    EXPECT_FALSE(ticked("two"));
}

// --- Layout and input -------------------------------------------------------------

TEST(PreferencesMenuLayout, InitialWidthRowHeightAndAdvances)
{
    MenuRig rig;
    // The rig asks for a width of 430, but the menu sets its own.
    EXPECT_FLOAT_EQ(rig.menu->getBounds()[2], 217.0f);
    EXPECT_NEAR(Menu::rowHeight, 15.8f, 1e-5f);
    rig.seed({{"A", "a1", "YES", kYesNo}, {"A", "a2", "YES", kYesNo}, {"A", "a3", "YES", kYesNo},
              {"B", "b1", "YES", kYesNo}});
    // The heading "Empty" refers to a group that the store does not have, which leaves it without
    // entries.
    rig.lines({{"AddToGroup", "A->A"}, {"AddToGroup", "Empty->Empty"}, {"AddToGroup", "B->B"}});
    rig.show();
    rig.drawFixed();
    // y starts at 5; a header advances 20; rows Trunc(y + 15.8) - y; a group
    // end Trunc(y + 2.5) - y; the empty group is skipped (cells are y - 1).
    std::vector<float> tops;
    for (const Menu::ValueCell& cell : rig.menu->valueCells) {
        tops.push_back(cell.rect[1]);
    }
    // The first header takes y from 5 to 25. Three rows take it to trunc(40.8) = 40, trunc(55.8) =
    // 55 and trunc(70.8) = 70, the group end to trunc(72.5) = 72 and the second header to 92.
    // Taking 1 off each row's start gives the four cells.
    EXPECT_EQ(tops, (std::vector<float>{24, 39, 54, 91}));
    // T: 20 + 47 + 2 for A, 20 + 2 for the empty group, 20 + 15 + 2 for B, + 5.
    EXPECT_FLOAT_EQ(rig.menu->totalHeight(), 133.0f);
}

TEST(PreferencesMenuLayout, EverythingFitsWheelResetsAndTheThumbIsFull)
{
    MenuRig rig;
    rig.seed({{"A", "x", "YES", kYesNo}});
    rig.show();
    // The offset is set by hand to a position that a list this short cannot need. A wheel step in
    // either direction has to bring it back to 0.
    rig.menu->scrollOffset = -40.0f;
    rig.menu->mouseWheel(-3, 0);
    EXPECT_EQ(rig.menu->scrollOffset, 0.0f);
    rig.drawFixed();
    const float inset = 0.15f * rig.menu->scrollbarWidth;
    // With nothing to scroll the thumb fills its track, apart from the fixed margin of 2 and the
    // inset at both ends.
    EXPECT_FLOAT_EQ(rig.menu->thumbLength, rig.menu->trackLength - 2.0f - 2.0f * inset);
}

TEST(PreferencesMenuLayout, NoRowsNeverDividesByZero)
{
    MenuRig rig(2.0f); // list height 0
    rig.show();
    // The groups are removed after the showing, as the showing would build them again. Neither the
    // list nor its area then has a height to divide by.
    rig.menu->displayGroups.clear();
    rig.drawFixed();
    EXPECT_TRUE(std::isfinite(rig.menu->thumbLength));
    EXPECT_TRUE(std::isfinite(rig.menu->thumbTop));
    EXPECT_EQ(rig.menu->scrollOffset, 0.0f);
    // The point lies on the button for scrolling up, which has nothing to move here.
    const float up[2] = {rig.menu->getBounds()[0] + 210, rig.menu->getBounds()[1] + 1};
    rig.menu->mouseDown(up, 0);
    EXPECT_EQ(rig.menu->scrollOffset, 0.0f);
}

TEST(PreferencesMenuLayout, ScrollButtonsWheelAndThumbDrag)
{
    MenuRig rig(300.0f);
    std::vector<Pref> many;
    std::vector<std::string> names;
    // Starting at 100 gives all names three digits, so sorting them as text keeps their numeric
    // order.
    for (int i = 0; i < 36; ++i) {
        names.push_back("p" + std::to_string(100 + i));
    }
    // The pointers are taken in a second loop, when names no longer grows. A push_back() can move
    // the strings and would leave earlier pointers dangling.
    for (const std::string& n : names) {
        many.push_back({"A", n.c_str(), "YES", kYesNo});
    }
    rig.seed(many);
    rig.lines({{"valueWidth", "60"}}); // the value cells end left of the scroll bar
    rig.show();
    rig.drawFixed();
    const float T = rig.menu->totalHeight();
    // 20 for the header, trunc(36 * 15.8) = 568 for the rows, 2 for the group end and 5 at the top
    // make 595. The list area is 298 high, 2 less than the menu.
    ASSERT_FLOAT_EQ(T, 595.0f); // 297 taller than the list area
    const float track = rig.menu->trackLength;
    // The thumb takes the visible share of the track, but never less than 30 and never more than
    // the track itself.
    const float L = std::min(std::max(298.0f / T * track, 30.0f), track);
    // A press on a button moves a fifth of the track that the thumb leaves free, and at least 10.
    const float step = std::max(10.0f, (track - L) / 5.0f);
    const float* b = rig.menu->getBounds();
    const float up[2] = {b[0] + 210, b[1] + 2};
    const float down[2] = {b[0] + 210, b[1] + 295};

    rig.menu->scrollOffset = -100.0f;
    rig.menu->mouseDown(up, 0);
    EXPECT_NEAR(rig.menu->scrollOffset, -100.0f + step, 1e-3f);
    rig.menu->scrollOffset = -5.0f;
    rig.menu->mouseDown(up, 0);
    EXPECT_EQ(rig.menu->scrollOffset, 0.0f); // never past the top
    rig.menu->mouseDown(down, 0);
    EXPECT_NEAR(rig.menu->scrollOffset, -step, 1e-3f);
    rig.menu->scrollOffset = -297.0f;
    rig.menu->mouseDown(down, 0);
    EXPECT_EQ(rig.menu->scrollOffset, -297.0f); // never past the end

    // scrollSpeed 10 (initial): one step moves 10; scrollSpeed 1 does nothing.
    rig.menu->scrollOffset = -100.0f;
    rig.menu->mouseWheel(1, 0);
    EXPECT_EQ(rig.menu->scrollOffset, -90.0f);
    rig.menu->mouseWheel(-1, 0);
    EXPECT_EQ(rig.menu->scrollOffset, -100.0f);
    rig.menu->scrollSpeed = 1.0f;
    rig.menu->mouseWheel(1, 0);
    rig.menu->mouseWheel(-1, 0);
    EXPECT_EQ(rig.menu->scrollOffset, -100.0f);

    // A press on the thumb grabs it; a drag moves the list by the pointer's
    // distance from the grab point; the release ends the drag.
    rig.menu->scrollOffset = 0.0f;
    // The offset was set directly, so a draw is needed before thumbTop can be used for the press.
    rig.drawFixed();
    // Unlike the value cells, thumbTop already includes the menu's position, so nothing is added
    // to it.
    const float grabY = rig.menu->thumbTop + 5.0f;
    const float press[2] = {b[0] + 210, grabY};
    EXPECT_TRUE(rig.menu->mouseDown(press, 0));
    EXPECT_FLOAT_EQ(rig.menu->grabOffset, 5.0f);
    const float drag[2] = {b[0] + 210, grabY + 20.0f};
    rig.menu->mouseDrag(drag);
    // The pointer's row is truncated: 20 units down from a grab point at a
    // quarter unit moves the list by 19.75.
    const float moved = (b[1] + std::trunc(drag[1] - b[1])) - grabY;
    EXPECT_FLOAT_EQ(rig.menu->scrollOffset, -moved);
    EXPECT_NEAR(moved, 20.0f, 1.0f);
    rig.menu->mouseUp(drag);
    // After the release the same drag must not move the list any further.
    rig.menu->mouseDrag(drag);
    EXPECT_FLOAT_EQ(rig.menu->scrollOffset, -moved);
}

TEST(PreferencesMenuLayout, ExpandButtonsCollapseAGroup)
{
    MenuRig rig;
    rig.seed({{"A", "a1", "YES", kYesNo}, {"B", "b1", "YES", kYesNo}});
    rig.lines({{"showExpandButtons", "YES"}});
    rig.show();
    rig.drawFixed();
    ASSERT_EQ(rig.menu->valueCells.size(), 2u);
    const float* e = rig.menu->displayGroups[0]->expandButton;
    // The button's rectangle is used as it is, because it is not relative to the menu's corner.
    const float centre[2] = {e[0] + e[2] * 0.5f, e[1] + e[3] * 0.5f};
    rig.menu->mouseDown(centre, 0);
    EXPECT_FALSE(rig.menu->displayGroups[0]->expanded);
    // A second draw is needed, as the cells are only renewed then. The collapsed group no longer
    // adds its cell.
    rig.drawFixed();
    EXPECT_EQ(rig.menu->valueCells.size(), 1u);
}

TEST(PreferencesMenu, LatencyNoteGoesToTheInfoControlAndIsCleared)
{
    MenuRig rig;
    const float rect[4] = {300, 10, 100, 40};
    auto* info = rig.make<AM_View_Label>("Label", rect);
    // The menu finds the control for its note by this name.
    info->setName(Menu::INFO_CONTROL);
    rig.seed({{"AudioPrefs", "BaseLatencyBuffer16", "YES", kYesNo}});
    rig.show();
    rig.drawFixed();
    EXPECT_NE(std::string(info->getText()).find("Base Latency"), std::string::npos);
    const std::vector<std::string> texts = rig.fixed.drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "* BaseLatencyBuffer16"), texts.end());
    // With the group collapsed the entry is no longer drawn, and the next draw has to empty the
    // note instead of leaving the old text.
    rig.menu->displayGroups[0]->expanded = false;
    rig.drawFixed();
    EXPECT_STREQ(info->getText(), "");
}

// --- Golden images ----------------------------------------------------------------

const char* const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// The two parameters are the scale and whether the menu is in edit mode.
class PreferencesMenuGolden : public ::testing::TestWithParam<std::tuple<float, bool>> {
protected:
    void SetUp() override
    {
        // The font list is global, so the current one is kept aside and an empty one put in its
        // place. Only the font added next can then shape the images, whatever was loaded before.
        saved = AM_Font::replaceFontList(nullptr);
        AM_Font::appendToFontList(new AM_Font("NotoSans-Regular", kNoto));
    }
    // Puts the saved list back and deletes the one it replaces, which is the test's own.
    void TearDown() override { delete AM_Font::replaceFontList(saved); }
    AM_Font* saved = nullptr;
};

TEST_P(PreferencesMenuGolden, RowsHeadersAndScrollBar)
{
    const auto [scale, editMode] = GetParam();
    MenuRig rig(120.0f);
    rig.colour("rowText", 0xE8E8E8FF);
    rig.colour("valueBack", 0x304050FF);
    rig.colour("paneBack", 0x202428FF);
    rig.colour("handle", 0x90A0B0FF);
    rig.menu->readLayoutProperty("font", 0, "NotoSans-Regular");
    rig.menu->setColourSlot(rig.viewMan.findColour("valueBack"), 0);
    rig.menu->setColourSlot(rig.viewMan.findColour("rowText"), 2);
    rig.menu->setColourSlot(rig.viewMan.findColour("paneBack"), 3);
    rig.menu->setColourSlot(rig.viewMan.findColour("handle"), 6);
    // The values cover several looks in one image: a relabelled row, a value that is not among its
    // choices ("zzz") and groups with and without a script heading.
    rig.seed({{"AllViews", "DefaultUISize", "150%", {"100%", "150%"}},
              {"AllViews", "Graphics Gamma", "dark", {"neutral", "dark"}},
              {"AudioPrefs", "Oversampling", "2x", {"1x", "2x"}},
              {"AudioPrefs", "Lost", "zzz", {"a", "b"}},
              {"Presets", "Scan On Startup", "YES", kYesNo},
              {"Presets", "Generational Save", "NO", kYesNo}});
    rig.lines({{"AddToGroup", "AllViews->View"}, {"PreferenceDisplayName", "DefaultUISize->Editor size"}});
    rig.show();
    rig.menu->setEditMode(editMode);
    // An offset of 12 is less than a row, so the image shows content cut off at the upper edge and
    // a thumb away from its end.
    rig.menu->scrollOffset = -12.0f;
    // The surface is 240 by 140 units. The menu at 10, 10 is 217 wide and 120 high, so some
    // background stays visible around it.
    const int32_t w = static_cast<int32_t>(240 * scale);
    const int32_t h = static_cast<int32_t>(140 * scale);
    AM_OffscreenSurface surface(w, h, 0x404040FF);
    surface.context.setScale(scale);
    rig.menu->draw(surface.context);
    // Each combination has its own file: edit mode at scale 2, for example, gives
    // "preferences_menu_edit_x2".
    std::string name = std::string("preferences_menu") + (editMode ? "_edit" : "") + (scale > 1.0f ? "_x2" : "");
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/q2", name);
}

// Two scales times two modes make four images.
INSTANTIATE_TEST_SUITE_P(ScalesAndModes, PreferencesMenuGolden,
                         ::testing::Combine(::testing::Values(1.0f, 2.0f), ::testing::Bool()));

} // namespace
