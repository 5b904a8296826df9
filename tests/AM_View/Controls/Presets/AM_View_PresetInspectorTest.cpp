// The preset inspector over a real "Presets" list and database (the tag
// filter's vocabulary): the content it shows for the kinds of current
// preset, its idle pass, scrolling and script lines, the sections' headers,
// and the tag menu with the edits it makes in the database rows, the meta
// block, the ports and the list's "PCore" texts.

#include "AM_View/Controls/Presets/AM_View_PresetInspector.h"

#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Presets/AM_PresetTagRig.h"
#include "AM_View/Controls/Presets/AM_View_TagFilter.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"
#include "presets/AM_SearchLists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace AM_PresetTagTest;

// Binds nine inspector ports to PCore texts; setMeta fills the seven whose names start with Meta.
// The triangle position has to stay left, because the header test clicks two pixels in from the
// header's left edge. The script test appends property lines to this text, so it must end with a
// line break.
constexpr char kSkin[] =
    "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
    "CONTROL type='PresetInspector' name='Inspector' bounds='10 10 300 450' parent='Main'\n"
    "PROPERTY control='Inspector' name='header triangle position' id='0' value='left'\n"
    "PARAMETER control='Inspector' port='Name' module='PCore' parameter='PFile'\n"
    "PARAMETER control='Inspector' port='Path' module='PCore' parameter='PFold'\n"
    "PARAMETER control='Inspector' port='Author' module='PCore' parameter='MetaA'\n"
    "PARAMETER control='Inspector' port='Description' module='PCore' parameter='MetaD'\n"
    "PARAMETER control='Inspector' port='Usage' module='PCore' parameter='MetaH'\n"
    "PARAMETER control='Inspector' port='Category' module='PCore' parameter='MetaCat'\n"
    "PARAMETER control='Inspector' port='Features' module='PCore' parameter='MetaF'\n"
    "PARAMETER control='Inspector' port='Character' module='PCore' parameter='MetaCha'\n"
    "PARAMETER control='Inspector' port='Bank' module='PCore' parameter='MetaB'\n";

/// One line per control below node: kind, name or text, "hidden" and the
/// height; children indented. Tag items show their ids.
void dumpTree(AM_Tree* node, int depth, std::ostringstream& out)
{
    for (AM_Tree* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        // A node that is no control is left out together with everything below it.
        auto* control = dynamic_cast<AM_ViewControl*>(child);
        if (!control) {
            continue;
        }
        // One space per level, which the expected lines rely on: a section header has one space in
        // front, its description or usage label two, and a tag item three.
        out << std::string(static_cast<size_t>(depth), ' ');
        // The casts are tried from top to bottom and the first that fits names the control, so a
        // new, more derived type has to be tested before its base class.
        if (auto* button = dynamic_cast<AM_StateButton::Control*>(control)) {
            // The pointer form of any_cast gives null when the value is missing or has another
            // type, and -1 is printed then. A good item reads like "20001/1", tag id before group
            // id.
            const int64_t* tag = boost::any_cast<int64_t>(button->findUserData("TagID"));
            const int64_t* group = boost::any_cast<int64_t>(button->findUserData("TagGroupID"));
            out << "Item '" << button->text << "' " << (tag ? *tag : -1) << "/" << (group ? *group : -1);
        } else if (auto* header = dynamic_cast<AM_View_Header*>(control)) {
            out << "Header '" << header->getText() << "'" << (header->collapsed ? " closed" : "");
        } else if (auto* label = dynamic_cast<AM_View_Label*>(control)) {
            out << "Label " << label->getName() << " '" << label->getText() << "'";
        } else if (auto* flow = dynamic_cast<AM_Layout::LineFlow*>(control)) {
            out << "Flow " << flow->getName();
        } else if (dynamic_cast<AM_Layout::Spacer*>(control)) {
            out << "Spacer";
        } else if (dynamic_cast<AM_Layout::Stack*>(control)) {
            out << "Stack";
        } else {
            out << control->getTypeName();
        }
        if (!control->isShown(false)) {
            out << " hidden";
        }
        out << " h=" << control->getBounds()[3] << "\n";
        // Children of a hidden control are not printed, so a hidden section shows as a single
        // line, and a text that is absent from the dump may still exist below it.
        if (control->isShown(false)) {
            dumpTree(control, depth + 1, out);
        }
    }
}

// Loads the inspector skin unless a test passes its own, and switches on the tags in the preset
// information, so that tests see the tag sections without asking. A test that wants them off
// changes the setting before it calls rebuild.
struct InspectorRig : Rig {
    explicit InspectorRig(Options options = {}, const std::string& skin = kSkin) : Rig(skin, options)
    {
        inspector = fx.find<AM_View_PresetInspector>("Inspector");
        fx.list->settings.showTagsInPresetInfo.value = true;
    }
    /// The meta texts of the editor's engine, as a loaded preset leaves them.
    void setMeta(const std::string& author, const std::string& bank, const std::string& desc,
                 const std::string& usage, const std::string& categories, const std::string& features,
                 const std::string& character)
    {
        // Writes the engine's texts and no database rows; saveTagged is called separately for
        // those. The argument order is author, bank, description, usage and then the three tag
        // lists, which differs from the order of the ports in the skin.
        setCore("MetaA", author);
        setCore("MetaB", bank);
        setCore("MetaD", desc);
        setCore("MetaH", usage);
        setCore("MetaCat", categories);
        setCore("MetaF", features);
        setCore("MetaCha", character);
    }
    /// Rebuilt (message 74) and refreshed by one idle pass.
    void rebuild()
    {
        // The message only asks for a rebuild. The work is done in the idle pass, so rows and
        // items must not be read before idle has run.
        inspector->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 1, nullptr);
        idle(2);
    }
    std::string dump()
    {
        // The walk starts at the inspector's children, so the inspector itself has no line and its
        // direct children are at depth 0.
        std::ostringstream out;
        dumpTree(inspector, 0, out);
        return out.str();
    }
    /// The tag item of that id, or null.
    AM_StateButton::Control* item(int64_t tagId)
    {
        // Found by id and not by text, because the text depends on the group setting: tag 20001
        // reads "Drums:Kick" or "Bassdrum". Tests ask again after an idle pass, since a refresh
        // may remove the item.
        AM_StateButton::Control* found = nullptr;
        AM_walkForward(inspector->getFirstChild(), false, [&](AM_Tree* node) {
            auto* button = dynamic_cast<AM_StateButton::Control*>(node);
            // The button is tested first, as most nodes on the way are no tag items, and a button
            // without this user data gives null as well.
            const int64_t* id = button ? boost::any_cast<int64_t>(button->findUserData("TagID")) : nullptr;
            if (id && *id == tagId) {
                found = button;
                return true;
            }
            return false;
        });
        return found;
    }
    /// A right click on the control, as the view manager hands it on.
    void rightClick(AM_ViewControl* control)
    {
        // In a helper, ASSERT leaves only the helper: a missing item is reported and not
        // dereferenced, and the calling test goes on.
        ASSERT_NE(control, nullptr);
        const float* at = control->getBounds();
        // Two pixels inside the control's top left corner, computed at the time of the click, so
        // it follows the current layout.
        const float point[2] = {at[0] + 2, at[1] + 2};
        control->mouseDown(point, AM_InputModifier::CONTEXT);
    }
    // Not deleted by the rig. One test unlinks and deletes the inspector itself, and after that
    // this pointer must not be used.
    AM_View_PresetInspector* inspector = nullptr;
};

/// The held menu's entries: title, "[x]" checked, "[ ]" checkable, "(off)"
/// unavailable, "-" separators, submenus indented.
void dumpMenu(const AM_Menu::Menu& menu, int depth, std::ostringstream& out)
{
    for (const auto& item : menu.items) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ');
        // Submenus are handled first and end the iteration, so they are printed with " >" and
        // their entries two spaces further in.
        if (auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get())) {
            out << sub->title << " >\n";
            dumpMenu(*sub, depth + 1, out);
            continue;
        }
        if (auto* action = dynamic_cast<const AM_Menu::Action*>(item.get())) {
            // Only checkable entries get a box, which keeps commands such as "Create Search from
            // Tags" apart from the tag entries.
            if (action->flags & AM_MenuTable::CHECKABLE) {
                out << ((action->flags & AM_MenuTable::CHECKED) ? "[x] " : "[ ] ");
            }
            out << action->title << ((action->flags & AM_MenuTable::UNAVAILABLE) ? " (off)" : "") << "\n";
        } else {
            // Whatever is neither submenu nor action is printed as a separator.
            out << "-\n";
        }
    }
}

// The held menu's own title is not printed, only what it contains. Without a held menu the result
// is empty, so a comparison with expected entries fails cleanly.
std::string heldMenu(InspectorRig& rig)
{
    std::ostringstream out;
    if (AM_Menu::Menu* menu = rig.fx.vm->getHeldMenu()) {
        dumpMenu(*menu, 0, out);
    }
    return out.str();
}

/// Chooses the held menu's action of that title (first match, depth first).
bool choose(InspectorRig& rig, const std::string& title)
{
    AM_Menu::Menu* menu = rig.fx.vm->getHeldMenu();
    // Starts with the held menu even if it is null; the loop skips null, and the search then ends
    // in the failure message below.
    std::vector<AM_Menu::Menu*> pending{menu};
    while (!pending.empty()) {
        AM_Menu::Menu* at = pending.back();
        pending.pop_back();
        if (!at) {
            continue;
        }
        // A menu's own actions are all compared before its submenus are opened, and the submenu
        // pushed last is opened first. With Drums, Bass and Keys, the title "Sub" is looked for in
        // Keys and then found in Bass. Where two submenus hold the same title, the later one wins.
        for (const auto& item : at->items) {
            if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item.get())) {
                pending.push_back(sub);
            } else if (auto* action = dynamic_cast<AM_Menu::Action*>(item.get()); action && action->title == title) {
                // The id goes to the held menu and not to the submenu in which the action was
                // found.
                return menu->handleCommand(action->id);
            }
        }
    }
    // Reports the whole menu without stopping; the false that follows lets the caller's
    // ASSERT_TRUE end the test.
    ADD_FAILURE() << "no entry '" << title << "' in\n" << heldMenu(rig);
    return false;
}

// --- content -----------------------------------------------------------------------------

TEST(PresetInspectorContent, EachKindOfCurrentPresetShowsItsRows)
{
    struct Case {
        const char* name;
        bool displaysGroups;
        int kind; // 0 tagged .z2o, 1 empty author and bank, 2 two selected, 3 outside, 4 other format, 5 tags off
        std::vector<std::string> expected; // lines the dump must hold, in order
        std::vector<std::string> absent;   // texts it must not hold
    };
    // A line of text is 16 high. Three lines of description make 48, and with the header 16 + 48 =
    // 64; one line of usage gives 16 + 16 = 32. Expected entries may be parts of lines: " Label
    // Bank " followed by " hidden" only demands that the second comes somewhere after the first.
    const Case cases[] = {
        {"tagged preset, groups displayed",
         true,
         0,
         {" Label Name 'Tagged' h=16", " Label Path '/Local' h=16", " Label Bank 'in Bank A' h=16",
          " Label Author 'by Ann' h=16", " Header 'DESCRIPTION' h=64", "  Label Description 'one\ntwo\nthree' h=48",
          " Header 'USAGE' h=32", "  Label Usage 'Play C1' h=16", " Header 'CATEGORIES'",
          "   Item 'Drums:Kick' 20001/1", "   Item 'Bass:Sub' 30001/1", " Header 'APPLICATION'",
          "   Item 'Mono' 60000/6", " Header 'CHARACTER'", "   Item 'Bright' 50000/5"},
         {"hidden"}},
        {"tagged preset, alternative names", false, 0, {"   Item 'Bassdrum' 20001/1", "   Item 'Low End' 30001/1"}, {"Drums:Kick"}},
        {"empty author and bank", true, 1, {" Label Bank 'in [no Bank]' h=16", " Label Author 'by [no Author]' h=16"}, {"hidden"}},
        {"two presets selected",
         true,
         2,
         {" Label Name '[Multiple Selection]' h=16", " Label Path '' h=16", " Label Bank 'bank' hidden",
          " Label Author 'by' hidden", " Spacer hidden", " Header 'DESCRIPTION' hidden", " Header 'CHARACTER' hidden"},
         {"Item"}},
        {"loaded from outside", true, 3, {" Label Name 'Outside' h=16", " Label Path '[Loaded]' h=16", " Label Author 'by Ann' h=16", "   Item 'Drums:Kick' 20001/1"}, {"hidden"}},
        {"another format",
         true,
         4,
         {" Label Name 'Imported' h=16", " Label Path '/Local' h=16", " Label Bank ", " hidden"},
         {"Item", "by Ann"}},
        {"tags off",
         true,
         5,
         {" Label Author 'by Ann' h=16", " Header 'USAGE' h=32", " Header 'CATEGORIES' hidden", " Header 'APPLICATION' hidden",
          " Header 'CHARACTER' hidden"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InspectorRig rig({c.displaysGroups});
        ASSERT_NE(rig.inspector, nullptr);
        // Each case begins with this saved, tagged preset; kinds 2 to 5 then change the selection,
        // the current preset or the setting.
        const int64_t tagged = rig.saveTagged("Tagged", {kKick, kSub, kMono, kBright});
        if (c.kind == 1) {
            // Empty author and bank are shown with a replacement text and stay visible, unlike the
            // multiple selection, where both rows are hidden.
            rig.setMeta("", "", "one\ntwo\nthree", "Play C1", "Drums:Kick", "", "");
        } else {
            rig.setMeta("Ann", "Bank A", "one\ntwo\nthree", "Play C1", "Drums:Kick, Bass:Sub", "Mono", "Bright");
        }
        if (c.kind == 2) {
            ASSERT_TRUE(rig.fx.savePreset("Second"));
            // Two paths in the selection are what makes the inspector show "[Multiple Selection]",
            // an empty path and no tag items in place of one preset's data.
            rig.fx.list->selectedPaths = {rig.fx.list->currentPresetPath, "/elsewhere/Tagged.z2o"};
        } else if (c.kind == 3) {
            rig.outsidePreset("Outside");
        } else if (c.kind == 4) {
            rig.otherFormatPreset("Imported");
        } else if (c.kind == 5) {
            rig.fx.list->settings.showTagsInPresetInfo.value = false;
        }
        (void)tagged;
        // Comes after all changes, so one rebuild sees the final state of the case.
        rig.rebuild();
        const std::string dump = rig.dump();
        size_t from = 0;
        for (const std::string& line : c.expected) {
            const size_t at = dump.find(line, from);
            EXPECT_NE(at, std::string::npos) << "'" << line << "' missing (in order) from\n" << dump;
            // The next search starts behind this hit, which enforces the order. After a miss the
            // position stays, so the remaining lines are still checked from the last hit.
            if (at != std::string::npos) {
                from = at + line.size();
            }
        }
        // Searched in the whole dump, without regard to the position reached above.
        for (const std::string& text : c.absent) {
            EXPECT_EQ(dump.find(text), std::string::npos) << "'" << text << "' in\n" << dump;
        }
    }
}

// --- life: the idle pass, ports, scrolling, script, headers ------------------------------

TEST(PresetInspectorLife, MessagesBetweenTicksRebuildOnce)
{
    InspectorRig rig;
    rig.saveTagged("Tagged", {kKick});
    rig.rebuild();
    // Counted from here because the rig has already built the content at least once.
    const int32_t before = rig.inspector->rebuildCount();
    for (int i = 0; i < 3; ++i) {
        rig.inspector->handleMessage(nullptr, kPresetMessageCurrentPresetChanged, 0, nullptr);
        rig.inspector->handleMessage(nullptr, kPresetMessageSelectionChanged, 0, rig.fx.list.get());
    }
    rig.inspector->handleMessage(nullptr, kPresetMessageSelectionChanged, 0, nullptr); // another list's
    // Three passes and not one: the first may rebuild, the other two must not do so again. Six
    // messages for this list therefore raise the count by exactly one.
    rig.idle(3);
    EXPECT_EQ(rig.inspector->rebuildCount(), before + 1);
}

TEST(PresetInspectorLife, BuildWaitsForADrawingContext)
{
    InspectorRig rig;
    rig.saveTagged("Tagged", {kKick});
    rig.setMeta("Ann", "", "", "", "Drums:Kick", "", "");
    // Placed to the right of the skin's inspector, which ends at x 310, so that the two do not
    // overlap.
    const float rect[4] = {320, 10, 250, 300};
    auto* fresh = static_cast<AM_View_PresetInspector*>(AM_View_PresetInspector::create(rig.fx.vm, rect));
    static_cast<AM_ViewControl*>(rig.inspector->getParent())->addChildControl(fresh, AM_ViewControl::ALL_LAYERS, false);
    rig.fx.vm->withholdDrawContext = true;
    fresh->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    rig.idle();
    EXPECT_EQ(fresh->contentStack(), nullptr);
    // The request must survive a pass that could not carry it out, or the content would never be
    // built.
    EXPECT_TRUE(fresh->rebuildPending);
    // No second message is sent from here on; the pending flag alone has to bring about the build
    // in the next pass.
    rig.fx.vm->withholdDrawContext = false;
    rig.idle();
    ASSERT_NE(fresh->contentStack(), nullptr);
    EXPECT_STREQ(fresh->authorRow->getText(), "by Ann") << "the build is refreshed in the same pass";
}

TEST(PresetInspectorLife, AnyPortChangeRefreshesAtTheNextTick)
{
    InspectorRig rig;
    rig.saveTagged("Tagged", {kKick});
    rig.setMeta("Ann", "", "", "", "", "", "");
    rig.rebuild();
    // Index of the author text in the engine's table, looked up once so that the loop can write
    // there without the setter.
    const size_t metaA = static_cast<size_t>(rig.fx.editor.bridge.findParameterIndex("PCore", "MetaA")->index);
    for (const char* name : kCoreTexts) {
        SCOPED_TRACE(name);
        rig.fx.editor.engine.texts.at(metaA) = std::string("Mark ") + name; // unannounced
        EXPECT_FALSE(rig.inspector->refreshPending);
        // Writes the value the port already has, so nothing changes except that the port reports
        // itself. That report alone must set refreshPending.
        rig.setCore(name, rig.editorCore(name)); // the engine's echo of that port
        EXPECT_TRUE(rig.inspector->refreshPending);
        rig.idle();
        EXPECT_FALSE(rig.inspector->refreshPending);
        // The author row shows the new text even when the report came from another port, which
        // proves that the pass reads all rows again and not just that port's row.
        EXPECT_EQ(rig.inspector->authorRow->getText(), std::string("by Mark ") + name);
    }
}

TEST(PresetInspectorLife, WheelStepsAndClampsOnlyWhenContentIsLonger)
{
    InspectorRig rig;
    rig.rebuild();
    AM_ScrollBar& bar = rig.inspector->scrollBar;
    // View height and content size are set by hand and nothing is drawn before the last part, so
    // the wheel works on exactly these numbers.
    bar.viewport.height = 300;
    bar.contentSize = 250;
    rig.inspector->mouseWheel(-1, 0);
    EXPECT_EQ(bar.position, 0.0f) << "content that fits does not scroll";
    bar.contentSize = 400;
    // One notch moves by 16, and a negative value moves down through the content.
    rig.inspector->mouseWheel(-1, 0);
    EXPECT_EQ(bar.position, 16.0f);
    bar.position = 96;
    // The largest offset is 400 - 300 = 100, so 96 + 16 = 112 is cut to 100, and a further notch
    // changes nothing.
    rig.inspector->mouseWheel(-1, 0);
    EXPECT_EQ(bar.position, 100.0f);
    rig.inspector->mouseWheel(-1, 0);
    EXPECT_EQ(bar.position, 100.0f);
    // Two notches back are 32, and 100 - 32 = 68.
    rig.inspector->mouseWheel(2, 0);
    EXPECT_EQ(bar.position, 68.0f);
    // The thumb starts 0.5 below the track's top and moves in proportion: 68 * 300 / 400 = 51, so
    // 51.5 in all. It is checked without a drawing pass in between.
    EXPECT_FLOAT_EQ(bar.thumb.y, bar.track.y + 0.5f + 68.0f * 300.0f / 400.0f) << "thumb follows at once";

    // The content shrinks below the view (the real stack is short): the next
    // drawing pulls the offset back to the top.
    bar.contentSize = 900;
    bar.position = 500;
    rig.inspector->draw(*rig.fx.vm->getDrawContext());
    EXPECT_EQ(bar.position, 0.0f);
    // With the offset back at 0, the stack has to start exactly at the top of the content area.
    EXPECT_EQ(rig.inspector->contentStack()->getBounds()[1], rig.inspector->contentRect.y);
}

TEST(PresetInspectorLife, TagFontSizeWritesALineOnlyOffItsDefault)
{
    // Builds a rig from the skin plus one extra line, writes the script out again and returns the
    // matching lines with the value the inspector read. Both are copies, because the rig ends with
    // the lambda.
    const auto propertyLines = [](const std::string& extra) {
        const std::string skin = std::string(kSkin) + extra;
        InspectorRig rig({true, 0, true}, skin);
        std::string text;
        EXPECT_TRUE(rig.fx.vm->composeGuiScript(text));
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // Searching backwards from position 0 can only match at the start, so this asks
            // whether the line begins with the text.
            if (line.rfind("PROPERTY control='Inspector' name='tag font size'", 0) == 0) {
                lines.push_back(line);
            }
        }
        return std::make_pair(lines, rig.inspector->tagFontSize);
    };
    const auto [nine, nineValue] =
        propertyLines("PROPERTY control='Inspector' name='tag font size' id='0' value='9'\n");
    // 9 is the default: the value arrives in the inspector, but no line is written for it, even
    // though the skin stated it.
    EXPECT_TRUE(nine.empty());
    EXPECT_EQ(nineValue, 9.0f);
    const auto [twelve, twelveValue] =
        propertyLines("PROPERTY control='Inspector' name='tag font size' id='0' value='12'\n");
    EXPECT_EQ(twelve.size(), 1u);
    EXPECT_EQ(twelveValue, 12.0f);
    // Stops the test if the line is missing, because front() on an empty vector is undefined.
    ASSERT_EQ(twelve.size(), 1u);
    // The written line is used unchanged as input, so writer and reader have to agree on its
    // format.
    const auto [again, againValue] = propertyLines(twelve.front() + "\n");
    EXPECT_EQ(againValue, 12.0f) << "read back as written";
}

TEST(PresetInspectorLife, AClosedSectionHeaderHidesItsSection)
{
    InspectorRig rig;
    rig.saveTagged("Tagged", {kKick, kMono});
    rig.setMeta("Ann", "", "A text", "", "Drums:Kick", "Mono", "");
    rig.rebuild();
    // One section with plain text and one with tag items, so that both kinds of content are
    // covered.
    for (AM_View_Header* header : {rig.inspector->descriptionSection, rig.inspector->featuresSection}) {
        ASSERT_NE(header, nullptr);
        // The header's first child is taken to be the section's content; the cast is not checked,
        // so the first child has to be a control.
        auto* content = static_cast<AM_ViewControl*>(header->getFirstChild());
        const float* at = header->getBounds();
        // Copied before the click. It also fits the second click, because closing a section takes
        // height away below the header and leaves its top left corner in place.
        const float triangle[2] = {at[0] + 2, at[1] + 2};
        header->mouseDown(triangle, 0);
        EXPECT_TRUE(header->collapsed);
        EXPECT_FALSE(content->isShown(false)) << header->getText();
        // A closed header is as high as one line, so the rows below it can move up.
        EXPECT_EQ(header->getBounds()[3], rig.inspector->layoutLineHeight);
        // A refresh shows the rows again, but not a closed section's content.
        rig.setCore("MetaA", "Bo");
        rig.idle();
        EXPECT_FALSE(content->isShown(false)) << header->getText();
        header->mouseDown(triangle, 0);
        EXPECT_TRUE(content->isShown(false)) << header->getText();
    }
}

// --- the tag menu ------------------------------------------------------------------------

TEST(PresetInspectorTagMenu, MenusOfItemsAndHeaders)
{
    {
        SCOPED_TRACE("tag item, groups displayed");
        InspectorRig rig;
        rig.saveTagged("Tagged", {kKick, kSnare, kSub});
        rig.setMeta("Ann", "", "", "", "Drums:Kick, Drums:Snare, Bass:Sub", "", "");
        rig.rebuild();
        rig.rightClick(rig.item(kSnare));
        // The number behind a sub-group counts the preset's own tags in it: Kick and Snare make 2
        // for Drums, Sub makes 1 for Bass, and Keys has 0 but is still offered. Each submenu
        // starts with the sub-group's own tag, unchecked here.
        EXPECT_EQ(heldMenu(rig), "Remove Tag 'Drums:Snare'\n"
                                 "-\n"
                                 "Create Search from Tags\n"
                                 "-\n"
                                 "Drums (2) >\n"
                                 "  [ ] Drums\n"
                                 "  [x] Kick\n"
                                 "  [x] Snare\n"
                                 "Bass (1) >\n"
                                 "  [ ] Bass\n"
                                 "  [x] Sub\n"
                                 "Keys (0) >\n"
                                 "  [ ] Keys\n");
    }
    {
        SCOPED_TRACE("categories header, groups not displayed; database not ready");
        InspectorRig rig({false});
        rig.saveTagged("Tagged", {kKick});
        rig.setMeta("Ann", "", "", "", "Drums:Kick", "", "");
        rig.rebuild();
        // Forced after the rebuild, so the rows are already there. The menu still opens and shows
        // its marks, but its entries are unavailable.
        rig.fx.forceState(3);
        rig.rightClick(rig.inspector->categoriesSection);
        // A header stands for no single tag, so there is no Remove entry. With groups not
        // displayed the tags form one flat list under their alternative names, such as "Bassdrum"
        // for Kick.
        EXPECT_EQ(heldMenu(rig), "Create Search from Tags (off)\n"
                                 "-\n"
                                 "[ ] Kit (off)\n"
                                 "[x] Bassdrum (off)\n"
                                 "[ ] Snare (off)\n"
                                 "[ ] Bass (off)\n"
                                 "[ ] Low End (off)\n"
                                 "[ ] Keys (off)\n");
    }
    {
        SCOPED_TRACE("description header and a preset without an id");
        InspectorRig rig;
        rig.saveTagged("Tagged", {kMono});
        rig.setMeta("Ann", "", "Text", "", "", "Mono", "");
        rig.rebuild();
        // Runs are counted, and not the held menu looked at, because a menu from an earlier click
        // could still be held and hide that a click opened none.
        const size_t runs = rig.fx.vm->menuRuns.size();
        rig.rightClick(rig.inspector->descriptionSection);
        EXPECT_EQ(rig.fx.vm->menuRuns.size(), runs) << "no menu on the Description header";
        rig.rightClick(rig.item(kMono));
        EXPECT_EQ(rig.fx.vm->menuRuns.size(), runs + 1);
        // Fetched before the current preset changes. No idle pass follows, so the item is still
        // there to be clicked although the new preset has no database id.
        AM_StateButton::Control* mono = rig.item(kMono);
        rig.outsidePreset("Outside");
        rig.rightClick(mono);
        EXPECT_EQ(rig.fx.vm->menuRuns.size(), runs + 1) << "no menu without a database id";
    }
}

TEST(PresetInspectorTagMenu, AnInspectorThatGoesTakesItsMenuAlong)
{
    // The menu's callbacks reach the inspector: a rebuilt editor must not
    // leave them behind with the view manager.
    InspectorRig rig;
    rig.saveTagged("Tagged", {kMono});
    rig.setMeta("Ann", "", "", "", "", "Mono", "");
    rig.rebuild();
    rig.rightClick(rig.item(kMono));
    // Shows that a menu is held at this point; without that, the null at the end would prove
    // nothing.
    ASSERT_NE(rig.fx.vm->getHeldMenu(), nullptr);
    // Taken out of the tree first, so that the parent keeps no pointer to the deleted control.
    rig.inspector->unlink();
    delete rig.inspector;
    EXPECT_EQ(rig.fx.vm->getHeldMenu(), nullptr);
}

TEST(PresetInspectorTagMenu, RemoveAndAddChangeRowsBlockAndPorts)
{
    InspectorRig rig;
    const int64_t id = rig.saveTagged("Tagged", {kKick, kSnare, kSub, kMono});
    rig.setMeta("Ann", "", "", "", "Drums:Kick, Drums:Snare, Bass:Sub", "Mono", "");
    rig.rebuild();

    // The last tag of "Bass": port 5 gets the other sub-groups' tags.
    rig.rightClick(rig.item(kSub));
    ASSERT_TRUE(choose(rig, "Remove Tag 'Bass:Sub'"));
    // Rows, the file's meta block and the list's text are changed as soon as the entry is chosen.
    // The editor's port follows in the next idle pass, which is why it is checked only after idle.
    EXPECT_EQ(rig.tagRows(id), (std::vector<int64_t>{kKick, kSnare, kMono}));
    EXPECT_EQ(rig.fileMeta().categories, "Drums:Kick,Drums:Snare");
    EXPECT_EQ(rig.listCore("MetaCat"), "Drums:Kick,Drums:Snare");
    // Holds the changed tag until the idle pass has written the port, and goes back to -1 then.
    EXPECT_EQ(rig.inspector->changedTagId, kSub);
    rig.idle();
    // The port's text separates tags with a comma and a space, the file and the list with a comma
    // alone.
    EXPECT_EQ(rig.editorCore("MetaCat"), "Drums:Kick, Drums:Snare");
    EXPECT_EQ(rig.inspector->changedTagId, -1);
    EXPECT_TRUE(rig.inspector->refreshPending) << "the port's echo asks for the full refresh";
    // A second pass is needed: the first writes the port, the port's report asks for a refresh,
    // and only this pass removes the item.
    rig.idle();
    EXPECT_EQ(rig.item(kSub), nullptr);

    // The only "Features" tag: port 6 gets an empty text.
    rig.rightClick(rig.item(kMono));
    ASSERT_TRUE(choose(rig, "Remove Tag 'Mono'"));
    // Covers both passes at once, the one that writes the port and the refresh that follows.
    rig.idle(2);
    EXPECT_EQ(rig.editorCore("MetaF"), "");
    EXPECT_EQ(rig.fileMeta().features, "");
    EXPECT_EQ(rig.tagRows(id), (std::vector<int64_t>{kKick, kSnare}));

    // An unchecked entry adds the tag.
    rig.rightClick(rig.item(kKick));
    // Opened on the Kick item, but the entry belongs to the Bass submenu: the menu can change tags
    // other than the one clicked. There the title is the tag's name without its group.
    ASSERT_TRUE(choose(rig, "Sub"));
    rig.idle(2);
    EXPECT_EQ(rig.tagRows(id), (std::vector<int64_t>{kKick, kSnare, kSub}));
    EXPECT_EQ(rig.fileMeta().categories, "Drums:Kick,Drums:Snare,Bass:Sub");
    EXPECT_EQ(rig.editorCore("MetaCat"), "Drums:Kick, Drums:Snare, Bass:Sub");
    EXPECT_NE(rig.item(kSub), nullptr);
    // None of the three edits raised a message box.
    EXPECT_TRUE(rig.fx.presetEditor.messageBoxes.empty());
}

TEST(PresetInspectorTagMenu, CreateSearchFromTags)
{
    struct Scope {
        const char* displayRoot; // "<root>": the root folder's own path
        const char* expected;
    };
    // The display root's path gets a "*" appended, so "/Local" becomes "/Local*" and an empty path
    // becomes "*". The library root is the exception and gives no scope at all.
    for (const Scope scope : {Scope{"/Local", "/Local*"}, Scope{"<root>", ""}, Scope{"", "*"}}) {
        SCOPED_TRACE(scope.displayRoot);
        InspectorRig rig;
        rig.saveTagged("Tagged", {kKick, kMono});
        rig.setMeta("Ann", "", "", "", "Drums:Kick", "Mono", "");
        rig.rebuild();
        // Converted to std::string because comparing two char pointers would compare addresses and
        // not texts.
        rig.fx.list->displayRootPath =
            std::string(scope.displayRoot) == "<root>" ? rig.fx.list->rootFolder->getPath() : scope.displayRoot;
        const size_t rowsBefore = rig.db().searchHistory->items.size();
        // Forgets the messages sent during setup, so that exactly one OPEN_SUBGROUP can be
        // demanded afterwards.
        rig.fx.spy->clear();
        rig.rightClick(rig.item(kKick));
        ASSERT_TRUE(choose(rig, "Create Search from Tags"));
        ASSERT_EQ(rig.db().searchHistory->items.size(), rowsBefore + 1);
        // A new search is put at the front of the history, so the first item is the one just made.
        const AM_Presets::SearchItemRef item = rig.db().searchHistory->items.front();
        // All tags of the preset go into the search, also Mono from another section, although the
        // menu was opened on Kick.
        EXPECT_EQ(item->tagsIncluded, (std::vector<int64_t>{kKick, kMono}));
        EXPECT_EQ(item->searchPath, scope.expected);
        const auto opened = rig.fx.spy->of(AM_ControlMessage::OPEN_SUBGROUP);
        ASSERT_EQ(opened.size(), 1u) << "the tag filter opens the first sub-group";
        // Kick is the first tag, and the message carries its sub-group, Drums, as the value.
        EXPECT_EQ(opened.front().value, kDrums);
    }
    {
        SCOPED_TRACE("a preset without tags");
        InspectorRig rig;
        rig.saveTagged("Bare", {});
        rig.rebuild();
        const size_t rowsBefore = rig.db().searchHistory->items.size();
        rig.fx.spy->clear();
        // Called directly, since a preset without tags has no tag item that could be clicked.
        rig.inspector->handleCreateSearchFromTags();
        ASSERT_EQ(rig.db().searchHistory->items.size(), rowsBefore + 1);
        // A search is still added, with an empty tag list. No sub-group is opened, because there
        // is no first tag to take it from.
        EXPECT_TRUE(rig.db().searchHistory->items.front()->tagsIncluded.empty());
        EXPECT_TRUE(rig.fx.spy->of(AM_ControlMessage::OPEN_SUBGROUP).empty());
    }
}

} // namespace
