/*
 * Feeds script texts and files to the GUI script reader and checks what they leave in a test
 * editor: controls, colours, graphics, port bindings, preferences and themes, and the log line of
 * each refused record. Text cases go through read, which names its source test.txt and takes a
 * transient read unless told otherwise. File cases use FileEditor, whose resource folder limits
 * what an INCLUDE may reach. A refused record does not end a read: the reader logs it with its
 * line, counts it and goes on. One test runs the headless view manager instead, to see that a
 * control's own refusals carry the file and line.
 */
#include "AM_View/ViewMan/AM_GuiScriptReaderTestTarget.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include "graphics/AM_Graphic.h"
#include "graphics/AM_ShapeGraphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

using Editor = AM_ScriptTestEditor;

// x, y, width and height in editor coordinates. The parent's position is already added in,
// although a script gives bounds relative to the parent.
const float* boundsOf(AM_ViewControl* control)
{
    return control->getBounds();
}

int32_t childCount(AM_ViewControl* control)
{
    return control->getNumChildren();
}

// One case of the format: a text, read into a fresh editor, and what must hold.
struct TextCase {
    const char* name;
    std::string text;
    // Runs after the text was read, while the editor and all it made are still alive.
    std::function<void(Editor&)> check;
};

} // namespace

TEST(GuiScriptReader, FormatCases)
{
    const TextCase cases[] = {
        {"an empty text creates nothing", "",
         [](Editor& e) {
             EXPECT_EQ(childCount(e.editRoot), 0);
             EXPECT_TRUE(e.problems.empty());
         }},
        {"comments and blank lines create nothing",
         "// a line comment\n\n   \t\n/* a block\nCONTROL type='Knob'\ncomment */\r\n",
         [](Editor& e) {
             EXPECT_EQ(childCount(e.editRoot), 0);
             EXPECT_TRUE(e.problems.empty());
         }},
        {"a Knob without bounds is 48 x 48 at 0, 0 and keeps its generated name", "CONTROL type='Knob'",
         [](Editor& e) {
             // Reached by position, as the script gave the knob no name to search for.
             auto* knob = dynamic_cast<AM_ScriptProbeKnob*>(e.editRoot->getFirstChild());
             ASSERT_NE(knob, nullptr);
             const float* b = boundsOf(knob);
             EXPECT_EQ(b[0], 0.0f);
             EXPECT_EQ(b[1], 0.0f);
             EXPECT_EQ(b[2], 48.0f);
             EXPECT_EQ(b[3], 48.0f);
             // rfind with start 0 looks at the beginning of the text alone, so this tests for a
             // prefix; what follows is the generated part and is not checked.
             EXPECT_EQ(std::string(knob->getName()).rfind("TestKnob ", 0), 0u);
             // Without a layerMask attribute every bit is set.
             EXPECT_EQ(knob->getLayerMask(), 0xFFFFFFFFu);
         }},
        {"bounds are relative to the parent, a layer mask of 1 stays 1",
         "CONTROL type='Pane' name='Main' bounds='10 20 200 100'\n"
         "CONTROL type='Knob' name='Cut' bounds='5 6 30 30' parent='Main' layerMask='1'",
         [](Editor& e) {
             auto* cut = e.find("Cut");
             ASSERT_NE(cut, nullptr);
             EXPECT_EQ(cut->getParent(), e.find("Main"));
             // The pane lies at 10, 20 and the script puts the knob at 5, 6 inside it, which gives
             // 15, 26.
             EXPECT_EQ(boundsOf(cut)[0], 15.0f);
             EXPECT_EQ(boundsOf(cut)[1], 26.0f);
             EXPECT_EQ(cut->getLayerMask(), 1u);
         }},
        {"a parent that names the control just made is found, one that names nothing is the top",
         "CONTROL type='Pane' name='Box'\n"
         "CONTROL type='Knob' name='In' parent='Box'\n"
         "CONTROL type='Knob' name='Lost' parent='Nowhere'",
         [](Editor& e) {
             EXPECT_EQ(e.find("In")->getParent(), e.find("Box"));
             // The control is not lost with its parent: it is made at the top of the tree, and the
             // line is logged.
             EXPECT_EQ(e.find("Lost")->getParent(), e.editRoot);
             EXPECT_TRUE(e.logged("test.txt line 3: CONTROL 'Lost': no parent 'Nowhere'"));
         }},
        {"a PROPERTY after a CONTROL goes to that control, not to an earlier one of the same name",
         "CONTROL type='Knob' name='Twin'\n"
         "CONTROL type='Pane' name='P'\n"
         "CONTROL type='Knob' name='Twin' parent='P'\n"
         "PROPERTY control='Twin' name='look' id='3' value='dark'",
         [](Editor& e) {
             // Both knobs are called Twin, so each is reached through its parent; a search by name
             // could not tell them apart.
             auto* first = dynamic_cast<AM_ScriptProbeKnob*>(e.editRoot->getFirstChild());
             auto* second = dynamic_cast<AM_ScriptProbeKnob*>(e.find("P")->getFirstChild());
             ASSERT_NE(first, nullptr);
             ASSERT_NE(second, nullptr);
             EXPECT_TRUE(first->properties.empty());
             ASSERT_EQ(second->properties.size(), 1u);
             // The probe keeps a property as name, id and value.
             EXPECT_EQ(second->properties[0], std::make_tuple(std::string("look"), 3, std::string("dark")));
         }},
        {"a PROPERTY looks in the current container before the whole tree",
         "CONTROL type='Pane' name='A'\nCONTROL type='Knob' name='K' parent='A'\n"
         "CONTROL type='Pane' name='B'\nCONTROL type='Knob' name='K' parent='B'\n"
         "CONTROL type='Knob' name='X' parent='B'\n"
         "PROPERTY control='K' name='look' value='b'",
         [](Editor& e) {
             // The last control made is X in pane B, so B is the current container and its K takes
             // the property, although the K in A comes first in the tree.
             auto* inA = dynamic_cast<AM_ScriptProbeKnob*>(e.find("A")->getFirstChild());
             auto* inB = dynamic_cast<AM_ScriptProbeKnob*>(e.find("B")->getFirstChild());
             EXPECT_TRUE(inA->properties.empty());
             EXPECT_EQ(inB->properties.size(), 1u);
         }},
        {"UTF-8 names pass through, keywords are compared with case",
         "CONTROL type='Knob' name='Gr\xc3\xbcn \xe2\x86\x92'\ncontrol type='Knob'",
         [](Editor& e) {
             // The n ends the hex escape before it because it is no hex digit. A letter from a to
             // f in that place would be read as part of the escape.
             EXPECT_NE(e.find("Gr\xc3\xbcn \xe2\x86\x92"), nullptr);
             // Just the first line made a control; the keyword in small letters made none.
             EXPECT_EQ(childCount(e.editRoot), 1);
             EXPECT_TRUE(e.logged("line 2: unknown record 'control'"));
         }},
        {"a quoted '=' or tab reads as a blank, a line comment after the attributes is ignored",
         "CONTROL type='Knob' name='A'\nPROPERTY control='A' name='text' value='x=y\tz' // value='other'",
         [](Editor& e) {
             auto* knob = e.find<AM_ScriptProbeKnob>("A");
             // One property, with the first value: the second value attribute stands behind the
             // comment mark and does not override it.
             ASSERT_EQ(knob->properties.size(), 1u);
             EXPECT_EQ(std::get<2>(knob->properties[0]), "x y z");
         }},
        {"a block comment spans records",
         "CONTROL type='Knob' name='A' /* PROPERTY control='A' name='one' value='1'\n"
         "PROPERTY control='A' name='two' value='2' */ \n"
         "PROPERTY control='A' name='three' value='3'",
         [](Editor& e) {
             auto* knob = e.find<AM_ScriptProbeKnob>("A");
             // The comment opens behind a complete CONTROL record and closes on the next line.
             // Records one and two lie inside it, so three is the one left.
             ASSERT_EQ(knob->properties.size(), 1u);
             EXPECT_EQ(std::get<0>(knob->properties[0]), "three");
         }},
        {"dot records are logged, never broadcast, and create nothing",
         "CONTROL type='Knob' name='K'\n.reboot now\n.CONTROL type='Knob'",
         [](Editor& e) {
             EXPECT_EQ(childCount(e.editRoot), 1);
             // The probe keeps the messages it receives, so a dot record passed on to the controls
             // would show up in this list.
             const std::vector<int32_t>& heard = e.find<AM_ScriptProbeKnob>("K")->messages;
             EXPECT_EQ(std::count(heard.begin(), heard.end(), 189), 0);
             EXPECT_TRUE(e.logged("test.txt line 2: dot record '.reboot' is ignored"));
             EXPECT_TRUE(e.logged("test.txt line 3: dot record '.CONTROL'"));
         }},
        {"CRLF and lone CR end one line each, in records and in block comments",
         "CONTROL type='Knob'\r\nWIDGET a='1'\r\n\r\n/* one\r\ntwo */\r\nCONTROL type='Gizmo'\rWIDGET b='2'\r\r\n"
         "WIDGET c='3'",
         [](Editor& e) {
             EXPECT_TRUE(e.logged("test.txt line 2: unknown record 'WIDGET'"));
             EXPECT_TRUE(e.logged("test.txt line 6: CONTROL of unknown type 'Gizmo'"));
             EXPECT_TRUE(e.logged("test.txt line 7: unknown record 'WIDGET'"));
             EXPECT_TRUE(e.logged("test.txt line 9: unknown record 'WIDGET'"));
             EXPECT_EQ(e.reader.getRefusedLineCount(), 4);
         }},
        {"unknown keywords, types and controls are logged with their line",
         "WIDGET x='1'\nCONTROL type='Gizmo'\nCONTROL type='Unbuilt'\nCONTROL type='Unbuilt'\n"
         "PROPERTY control='Ghost' name='a'\n#define x",
         [](Editor& e) {
             EXPECT_EQ(childCount(e.editRoot), 0);
             EXPECT_TRUE(e.logged("test.txt line 1: unknown record 'WIDGET'"));
             EXPECT_TRUE(e.logged("test.txt line 2: CONTROL of unknown type 'Gizmo'"));
             EXPECT_TRUE(e.logged("test.txt line 3: CONTROL type 'Unbuilt' is not available in this build"));
             EXPECT_FALSE(e.logged("line 4:")); // a type this build lacks is logged once per read
             EXPECT_TRUE(e.logged("test.txt line 5: PROPERTY 'a': no control 'Ghost'"));
             EXPECT_TRUE(e.logged("test.txt line 6: '#define' is not a record"));
             EXPECT_EQ(e.reader.getRefusedLineCount(), 6);
         }},
        {"a COLOUR or COL_ELEMENT of rgba 0 or without rgba has no effect",
         "COLOUR name='c1' rgba='00000000'\nCOLOUR name='c2'\nCOLOUR name='g' rgba='ff0000ff'\n"
         "COL_ELEMENT name='e1' parent='g' rgba='0'\nCOL_ELEMENT name='e2' parent='g'",
         [](Editor& e) {
             EXPECT_EQ(e.findColour("c1"), nullptr);
             EXPECT_EQ(e.findColour("c2"), nullptr);
             EXPECT_EQ(e.findColour("e1"), nullptr);
             EXPECT_EQ(e.findColour("e2"), nullptr);
             // Neither element was accepted, so g has no further stops and stays a plain colour.
             EXPECT_FALSE(e.findColour("g")->isGradient());
         }},
        {"a gradient's elements hang below it at their locations",
         "COLOUR name='g' rgba='ff0000ff' location='0'\n"
         "COL_ELEMENT name='mid' parent='g' rgba='00ff00ff' location='0.5'\n"
         "COL_ELEMENT name='far' parent='g' rgba='0000ffff' location='7'",
         [](Editor& e) {
             AM_Colour* g = e.findColour("g");
             // The gradient's own colour counts as the first stop, at index 0, so the two elements
             // below it follow at 1 and 2.
             ASSERT_EQ(g->getNumElements(), 3);
             EXPECT_STREQ(g->getElement(1)->getName(), "mid");
             EXPECT_TRUE(g->getElement(1)->getIsElement());
             EXPECT_FLOAT_EQ(g->getElement(1)->getLocation(), 0.5f);
             EXPECT_FLOAT_EQ(g->getElement(2)->getLocation(), 1.0f); // a stop lies within 0..1
         }},
        {"a COLOUR line for grey changes it and keeps its marks",
         "COLOUR name='grey' rgba='123456ff'\nCOLOUR name='fresh' rgba='ff8800ff'",
         [](Editor& e) {
             AM_Colour* grey = e.findColour("grey");
             // This colour exists before the read, so the line changes its value in place and
             // makes no new colour.
             EXPECT_EQ(grey->getPackedRGBA(), 0x123456ffu);
             EXPECT_TRUE(grey->isOffered());
             EXPECT_FALSE(grey->isWritable());
             // The text does not mention this one. It is still writable, so a transient read does
             // not clear the mark on colours it leaves alone.
             EXPECT_TRUE(e.findColour("WireC1")->isWritable());
             // a colour a transient read creates gets both marks
             EXPECT_FALSE(e.findColour("fresh")->isWritable());
             EXPECT_TRUE(e.findColour("fresh")->isOffered());
         }},
        {"a GRAPHIC of an existing name keeps its path and class; shapes and stacks are made",
         "GRAPHIC name='dot' type='circ' path='1'\nGRAPHIC name='dot' type='star shape' path='3'\n"
         "GRAPHIC name='layers' type='stack'\nGRAPHIC name='pic' type='png'\nGRAPHIC name='x' type='blob'",
         [](Editor& e) {
             AM_Graphic* dot = e.findGraphic("dot");
             ASSERT_NE(dot, nullptr);
             // The second line asked for path 3 and a star shape; the graphic keeps path 1 and its
             // circle.
             EXPECT_EQ(dot->getFolderIndex(), 1);
             EXPECT_STREQ(dot->getTypeName(), "circ");
             AM_Graphic* layers = e.findGraphic("layers");
             ASSERT_NE(layers, nullptr);
             EXPECT_STREQ(layers->getTypeName(), "stack");
             EXPECT_EQ(dot->getNextSibling(), layers); // the circle and the stack only
             EXPECT_EQ(layers->getNextSibling(), nullptr);
             EXPECT_FALSE(dot->isWritable());
             EXPECT_TRUE(e.logged("line 4: GRAPHIC 'pic': no image of that name is loaded"));
             EXPECT_TRUE(e.logged("line 5: GRAPHIC 'x' of unknown type 'blob'"));
         }},
        {"PARAMETER binds a port, LISTENER watches another control's port",
         "CONTROL type='Knob' name='A'\nCONTROL type='Knob' name='B'\n"
         "PARAMETER control='A' port='value' module='VCF' parameter='Cut' valuestring='hertz'\n"
         "LISTENER control='B' port='watch' listento='A' extport='value'\n"
         "PARAMETER control='A' port='nope' module='VCF' parameter='Cut'\n"
         "PARAMETER control='B' port='value' module='VCF' parameter='Nope'\n"
         "LISTENER control='B' port='hear' listento='A' extport='value'",
         [](Editor& e) {
             AM_ViewControl* a = e.find("A");
             ASSERT_NE(a->getPortParameter(0), nullptr);
             EXPECT_STREQ(a->getPortParameter(0)->shortName, "Cut");
             // Compared as pointers: the port uses the shared formatter itself, not one of its own
             // with the same name.
             EXPECT_EQ(a->getPort(0)->formatter, e.findSharedObject("hertz"));
             EXPECT_EQ(a->getPort(0)->listenerCount, 1);
             // B's own PARAMETER line names a parameter the module lacks, so its port stays
             // unbound.
             EXPECT_EQ(e.find("B")->getPortParameter(0), nullptr);
             EXPECT_TRUE(e.logged("line 5: PARAMETER: control 'A' has no port 'nope'"));
             EXPECT_TRUE(e.logged("line 6: PARAMETER: no parameter 'Nope' in module 'VCF'"));
             EXPECT_TRUE(e.logged("line 7: LISTENER: no listener 'hear'"));
         }},
        {"a transient read marks its controls not saved and out of edit mode", "CONTROL type='Knob' name='K'",
         [](Editor& e) {
             AM_ViewControl* knob = e.find("K");
             EXPECT_FALSE(knob->isWritable());
             EXPECT_FALSE(knob->getState() & AM_ViewControl::STATE_EDIT);
         }},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, so names, colours and logged lines of one case cannot
        // reach the next.
        Editor editor;
        // PARAMETER records look their parameter up while the text is read, so the engine has to
        // be filled and connected before the read.
        editor.engine.addParameter("VCF", "Cut", "Cutoff", 1, 20.0f, 20000.0f, 1000.0f);
        editor.connectEngine();
        // A known row whose class this build lacks (no creator).
        ControlTypeRecord unbuilt;
        std::snprintf(unbuilt.name, sizeof unbuilt.name, "%s", "Unbuilt");
        editor.registrar.registerType(unbuilt, 99);
        editor.read(c.text);
        c.check(editor);
    }
}

TEST(GuiScriptReader, EditableReadsJoinTheSkin)
{
    // The flag passed to read makes the read editable. The marks checked below are the opposite of
    // those in the transient cases above: what is read joins the skin and can be saved with it.
    Editor editor;
    editor.read("CONTROL type='Knob' name='K'\nGRAPHIC name='dot' type='circ'\nCOLOUR name='c' rgba='ff0000ff'",
                true);
    AM_ViewControl* knob = editor.find("K");
    EXPECT_TRUE(knob->isWritable());
    EXPECT_TRUE(knob->getState() & AM_ViewControl::STATE_EDIT);
    EXPECT_TRUE(editor.findGraphic("dot")->isOffered());
    EXPECT_TRUE(editor.findGraphic("dot")->isWritable());
    EXPECT_TRUE(editor.findColour("c")->isWritable());
    // The cursors hold nothing once the read is over.
    EXPECT_EQ(AM_GuiScriptReader::getCurrentControl(), nullptr);
}

TEST(GuiScriptReader, ScriptsSetOnlyViewPreferences)
{
    Editor editor;
    editor.read("DEFAULT type='AllViews' property='Theme Mode' id='2' value='dark'\n"
                "DEFAULT type='AudioPrefs' property='Buffer' value='64'\n"
                "DEFAULT type='AllViews' property='DefaultSkin' value='Other'\n"
                "V_PROPERTY name='Preference' id='1' value='All:Scroll Horizontal:inverted'\n"
                "V_PROPERTY name='Preference' value='AudioPrefs:Latency:0'\n"
                "V_PROPERTY name='Preference' value='AllViews:DefaultSkin:Mine'\n"
                "V_PROPERTY name='Preference' value='AllViews:" + std::string(40, 'n') + ":x'\n"
                "V_PROPERTY name='Preference' value='All:Long:" + std::string(300, 'v') + "'\n"
                "V_PROPERTY name='Preference' value='nocolons'\n"
                "V_PROPERTY name='ObjectInstance' value='77'\n"
                "V_PROPERTY name='Author' value='" + std::string(200, 'a') + "'");
    using Key = AM_FakeViewMan::PreferenceKey;
    // Of the nine preference lines, the first and the fourth get through. The map's size shows
    // that none of the seven refused ones was stored under some other key.
    ASSERT_EQ(editor.preferences.size(), 2u);
    const auto& themeMode = editor.preferences.at(Key{"AllViews", "Theme Mode", 2});
    EXPECT_EQ(themeMode.value, "dark");
    // The kind is a value apart from the id in the key. Here both are 2, but the next preference
    // has id 1 and kind 0.
    EXPECT_EQ(themeMode.kind, 2);
    // A preference set by a script is not marked as saved.
    EXPECT_FALSE(themeMode.saved);
    const auto& scroll = editor.preferences.at(Key{"All", "Scroll Horizontal", 1});
    EXPECT_EQ(scroll.value, "inverted");
    EXPECT_EQ(scroll.kind, 0);
    EXPECT_FALSE(scroll.saved);
    EXPECT_TRUE(editor.logged("line 2: DEFAULT 'AudioPrefs:Buffer' is refused"));
    EXPECT_TRUE(editor.logged("line 3: DEFAULT 'AllViews:DefaultSkin' is refused"));
    EXPECT_TRUE(editor.logged("line 5: preference 'AudioPrefs:Latency:0' is refused"));
    EXPECT_TRUE(editor.logged("line 6: preference 'AllViews:DefaultSkin:Mine' is refused"));
    // A name of 40 characters here and a value of 300 on the next line: both are refused whole,
    // not cut to fit.
    EXPECT_TRUE(editor.logged("line 7: preference"));
    EXPECT_TRUE(editor.logged("line 8: preference"));
    EXPECT_TRUE(editor.logged("line 9: preference 'nocolons' is refused"));
    // V_PROPERTY also carries values that are no preferences; this one sets the number the next
    // object gets.
    EXPECT_EQ(editor.nextObjectInstance(), 77);
    // Unlike a preference, an author text that is too long is cut: of the 200 characters 126 are
    // kept.
    EXPECT_EQ(editor.author, std::string(126, 'a'));
}

// Each keyword reaches its own handler: a bare record is refused with that
// record's own words (a table row pointing at another handler, or a keyword
// spelt wrong, shows here as another or an "unknown record" line).
TEST(GuiScriptReader, EveryKeywordReachesItsOwnHandler)
{
    // With no attributes given, each handler stops at its own first check. COL_ELEMENT and THEME
    // show an empty name in their message.
    const struct {
        const char* record;
        const char* refusal;
    } cases[] = {
        {"CONTROL", "CONTROL without type"},
        {"PROPERTY", "PROPERTY without control or name"},
        {"PARAMETER", "PARAMETER without control, port, module or parameter"},
        {"LISTENER", "LISTENER without control, port, listento or extport"},
        {"GRAPHIC", "GRAPHIC without type or name"},
        {"GR_PROPERTY", "GR_PROPERTY without graphic or name"},
        {"COLOUR", "COLOUR without name or rgba"},
        {"COL_ELEMENT", "COL_ELEMENT: no gradient ''"},
        {"DEFAULT", "DEFAULT without type, property or value"},
        {"V_PROPERTY", "V_PROPERTY without name"},
        {"INCLUDE", "INCLUDE without filename"},
        {"ALTERNATIVE", "ALTERNATIVE without filename or name"},
        {"THEME", "THEME '' is not registered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        Editor editor;
        editor.read(c.record);
        // Has to end the test on a mismatch, since the next line takes the first entry and an
        // empty list has none.
        ASSERT_EQ(editor.problems.size(), 1u);
        // The whole line is compared, not a part of it, so another handler's message cannot pass.
        EXPECT_EQ(editor.problems[0], std::string("test.txt line 1: ") + c.refusal);
        EXPECT_EQ(editor.reader.getRefusedLineCount(), 1);
    }
}

TEST(GuiScriptReader, OverlongRecordsDropTheExcessAndLog)
{
    Editor editor;
    // Type and name stand in front of the 40 extra attributes, so they lie within the first 32
    // tokens and the knob can still be made.
    std::string many = "CONTROL type='Knob' name='Many'";
    for (int i = 0; i < 40; ++i)
        many += " k" + std::to_string(i) + "='v'";
    // Twenty numbers against a limit of 16. Bounds need four, so the ones that are dropped do not
    // matter, and the width checked below is the third number.
    std::string bounds = "CONTROL type='Knob' name='Wide' bounds='";
    for (int i = 0; i < 20; ++i)
        bounds += "1 ";
    bounds += "'";
    editor.read(many + "\n" + bounds + "\nCONTROL type='Knob' name='Odd' bounds='nan inf -3000000 2000000.5'");
    // The records are still read, the excess dropped.
    EXPECT_NE(editor.find("Many"), nullptr);
    AM_ViewControl* wide = editor.find("Wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(boundsOf(wide)[2], 1.0f);
    EXPECT_TRUE(editor.logged("line 1: CONTROL record is too long (more than 32 tokens)"));
    EXPECT_TRUE(editor.logged("line 2: a numeric value is too long (more than 16 numbers or 127 characters)"));
    // Numbers that are no editor coordinates are brought into range.
    const float* odd = boundsOf(editor.find("Odd"));
    // nan and inf have no place to be clamped to and become 0. The finite numbers are clamped at
    // 100000 either way: -3000000 gives -100000, and 2000000.5 gives 100000.
    EXPECT_EQ(odd[0], 0.0f);
    EXPECT_EQ(odd[1], 0.0f);
    EXPECT_EQ(odd[2], -100000.0f);
    EXPECT_EQ(odd[3], 100000.0f);
}

TEST(GuiScriptReader, LogsAtMostFiftyLinesPerText)
{
    Editor editor;
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "BOGUS\n";
    editor.read(text);
    // Fifty refused lines and one closing line that sums up the other 10 of the 60. This keeps a
    // broken file from flooding the log.
    EXPECT_EQ(editor.problems.size(), 51u);
    EXPECT_EQ(editor.problems.back(), "test.txt: 10 further refused lines were not logged");
    // The limit applies to the log alone; the count goes on past it.
    EXPECT_EQ(editor.reader.getRefusedLineCount(), 60);
}

TEST(GuiScriptReader, PlaceholderReplacementOrNoRead)
{
    std::string text = "a*placeholder*b*placeholder*";
    // The replacement contains the placeholder itself. A search that started again at the inserted
    // text would find it each time and never end, so it has to go on behind the insertion.
    EXPECT_TRUE(AM_GuiScriptReader::replacePlaceholders(text, "*placeholder*x"));
    EXPECT_EQ(text, "a*placeholder*xb*placeholder*x"); // inserted text is not searched again
    std::string none = "CONTROL type='Knob'";
    // Without a placeholder the result is false and the text stays as it was.
    EXPECT_FALSE(AM_GuiScriptReader::replacePlaceholders(none, "P"));
    EXPECT_EQ(none, "CONTROL type='Knob'");

    Editor editor;
    // The second argument takes the place of the placeholder, so the knob's parent becomes Box.
    EXPECT_TRUE(editor.reader.parseGuiScriptText(
        "CONTROL type='Pane' name='Box'\nCONTROL type='Knob' name='K' parent='*placeholder*'", "Box", false));
    EXPECT_EQ(editor.find("K")->getParent(), editor.find("Box"));
    // A name was given but the text has no place for it. The whole text is then refused and
    // nothing is made, rather than read with its controls in the wrong place.
    EXPECT_FALSE(editor.reader.parseGuiScriptText("CONTROL type='Knob' name='Q'", "Box", false));
    EXPECT_EQ(editor.find("Q"), nullptr);
    // With null there is nothing to insert, so the same kind of text without a placeholder is
    // read.
    EXPECT_TRUE(editor.reader.parseGuiScriptText("CONTROL type='Knob' name='R'", nullptr, false));
    EXPECT_NE(editor.find("R"), nullptr);
}

namespace {

// An editor whose resource folder is a fresh folder of the test's home.
struct FileEditor : Editor {
    // Every FileEditor gets a new folder, so files of one editor are not found by another.
    FileEditor()
    {
        resourceFolder = AM_Test::makeTempDir("gui");
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = resourceFolder + "/" + name;
        // The name may hold a folder, as in Skins/Inner.txt, which has to exist before the file
        // can be written.
        boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
        // EXPECT and not ASSERT: googletest's ASSERT returns without a value, which a function
        // that returns a string cannot do.
        EXPECT_TRUE(AM_Test::writeFile(path, text));
        return path;
    }
};

} // namespace

TEST(GuiScriptReader, IncludeReadsInsideTheResourceFolderOnly)
{
    FileEditor editor;
    editor.write("Skins/Inner.txt", "CONTROL type='Knob' name='Inner'\n");
    const std::string outside = AM_Test::makeTempDir("outside");
    ASSERT_TRUE(AM_Test::writeFile(outside + "/Evil.txt", "CONTROL type='Knob' name='Evil'\n"));
    // The link's own path lies in the resource folder and has no '..' in it. Its target has to be
    // resolved to find out that the file lies outside.
    boost::filesystem::create_symlink(outside + "/Evil.txt", editor.resourceFolder + "/Link.txt");
    // The checks below go by these line numbers: 2 is the one INCLUDE that is read, 4 to 7 are the
    // refused ones, 8 and 9 announce alternatives. A line added in between shifts them all.
    editor.write("Main.txt", "CONTROL type='Knob' name='Outer'\n"
                             "INCLUDE filename='Skins/Inner.txt'\n"
                             "PROPERTY control='Outer' name='after' value='include'\n"
                             "INCLUDE filename='../" + boost::filesystem::path(outside).filename().string() +
                                 "/Evil.txt'\n"
                             "INCLUDE filename='" + outside + "/Evil.txt'\n"
                             "INCLUDE filename='Link.txt'\n"
                             "INCLUDE filename='Skins/../Skins/Inner.txt'\n"
                             "ALTERNATIVE filename='Skins/Inner.txt' name='Inner skin'\n"
                             "ALTERNATIVE filename='/etc/passwd' name='Evil skin'\n");
    // The last flag marks the main script, whose path is checked at the end.
    ASSERT_TRUE(editor.reader.loadGuiScriptFile("Main.txt", {false, nullptr, true}));

    EXPECT_NE(editor.find("Inner"), nullptr);
    EXPECT_EQ(editor.find("Evil"), nullptr);
    // The cursors left the outer text; the search from the top finds its control.
    auto* outer = editor.find<AM_ScriptProbeKnob>("Outer");
    ASSERT_EQ(outer->properties.size(), 1u);
    EXPECT_EQ(std::get<0>(outer->properties[0]), "after");
    EXPECT_TRUE(editor.logged("line 4: INCLUDE of '../"));
    EXPECT_TRUE(editor.logged("is refused: a path that climbs out with '..'"));
    EXPECT_TRUE(editor.logged("line 5: INCLUDE of '" + outside + "/Evil.txt' is refused: an absolute path"));
    EXPECT_TRUE(editor.logged("line 6: INCLUDE of 'Link.txt' is refused: it lies outside the resource folder"));
    // This path would end at a file inside the folder. It is refused all the same, since the rule
    // goes by the '..' in the text and not by where the path leads.
    EXPECT_TRUE(editor.logged("line 7: INCLUDE of 'Skins/../Skins/Inner.txt' is refused"));
    // ALTERNATIVE adds a file to the theme list without reading it, under the same path rules as
    // INCLUDE, so just the first of the two is listed.
    ASSERT_EQ(editor.themes.size(), 1u);
    EXPECT_EQ(editor.themes[0].name, "Inner skin");
    EXPECT_TRUE(editor.logged("line 9: ALTERNATIVE '/etc/passwd' is refused"));
    // Only the main script is where the writer saves.
    const std::string main = boost::filesystem::weakly_canonical(editor.resourceFolder + "/Main.txt").string();
    EXPECT_EQ(editor.guiScriptPath, main);
    EXPECT_EQ(editor.editedScriptPath, main);
    // A refused path is logged but does not raise the installation issue; a missing file does, as
    // a later test shows.
    EXPECT_TRUE(editor.installationIssues.empty());
}

TEST(GuiScriptReader, RecursiveIncludesAreRefused)
{
    FileEditor editor;
    // "make default" on the main script writes an INCLUDE of itself into the choice file.
    editor.write("Drumkrake.txt", "CONTROL type='Knob' name='Once'\nINCLUDE filename='default'\n");
    // The name 'default' leads to this choice file, which leads back to the main script: a circle
    // over two files in which neither includes itself.
    editor.write("Drumkrakedefault.txt", "INCLUDE filename='Drumkrake.txt'\n");
    // A reads B, and B asks for A while A is still being read. That last request is refused, and
    // both files have then been read once.
    editor.write("A.txt", "CONTROL type='Knob' name='A'\nINCLUDE filename='B.txt'\n");
    editor.write("B.txt", "CONTROL type='Knob' name='B'\nINCLUDE filename='A.txt'\n");
    editor.write("Self.txt", "CONTROL type='Knob' name='Self'\nINCLUDE filename='Self.txt'\n");
    for (const char* file : {"Drumkrake.txt", "A.txt", "Self.txt"})
        editor.reader.loadGuiScriptFile(file, {false, nullptr, false});

    int32_t knobs = childCount(editor.editRoot);
    EXPECT_EQ(knobs, 4); // Once, A, B, Self: each read once
    EXPECT_TRUE(editor.logged("Drumkrake.txt' is not read again: it is being read"));
    EXPECT_TRUE(editor.logged("A.txt' is not read again"));
    EXPECT_TRUE(editor.logged("Self.txt' is not read again"));
    EXPECT_TRUE(editor.installationIssues.empty());
}

TEST(GuiScriptReader, ReadsNestAtMostEightFilesDeep)
{
    FileEditor editor;
    // A chain without a circle, so the check for files already being read does not stop it. F10
    // asks for an F11 that does not exist, which does not matter because the chain ends before it.
    for (int i = 1; i <= 10; ++i) {
        editor.write("F" + std::to_string(i) + ".txt", "CONTROL type='Knob' name='K" + std::to_string(i) +
                                                           "'\nINCLUDE filename='F" + std::to_string(i + 1) +
                                                           ".txt'\n");
    }
    editor.reader.loadGuiScriptFile("F1.txt", {false, nullptr, false});
    EXPECT_NE(editor.find("K8"), nullptr);
    // F1 is the first level and F8 the eighth. Its INCLUDE of F9 would be the ninth and is
    // refused, so K8 is the last knob made.
    EXPECT_EQ(editor.find("K9"), nullptr);
    EXPECT_TRUE(editor.logged("F9.txt' is not read: scripts nest deeper than 8 files"));
}

TEST(GuiScriptReader, MissingOrBadFilesLogAndShowTheInstallationIssue)
{
    FileEditor editor;
    editor.write("Empty.txt", "");
    // Opening a FIFO to read normally waits until someone opens it to write. The reader has to
    // look at the kind of file first, or this test would hang.
    ASSERT_EQ(mkfifo((editor.resourceFolder + "/Fifo.txt").c_str(), 0600), 0);
    editor.write("Main.txt", "INCLUDE filename='Missing.txt'\nCONTROL type='Knob' name='After'\n");

    EXPECT_FALSE(editor.reader.loadGuiScriptFile("Empty.txt", {false, nullptr, true}));
    EXPECT_TRUE(editor.logged("Empty.txt' is not read: it is empty"));
    // The writer's path follows the main script even when it cannot be read.
    EXPECT_EQ(boost::filesystem::path(editor.guiScriptPath).filename(), "Empty.txt");
    // The two paths part here: the script to save to is set before the read, while the edited
    // script is set by a read that worked.
    EXPECT_TRUE(editor.editedScriptPath.empty());

    EXPECT_FALSE(editor.reader.loadGuiScriptFile("Fifo.txt", {false, nullptr, false}));
    EXPECT_TRUE(editor.logged("Fifo.txt' is not read: is a FIFO"));

    // True although its INCLUDE failed: the result speaks for the file itself, not for those it
    // includes.
    EXPECT_TRUE(editor.reader.loadGuiScriptFile("Main.txt", {false, nullptr, false}));
    EXPECT_TRUE(editor.logged("Missing.txt' is not read:"));
    EXPECT_NE(editor.find("After"), nullptr); // the outer read goes on
    // One each for the empty file, the FIFO and the missing include. It makes no difference
    // whether the file was the main script.
    EXPECT_EQ(editor.installationIssues.size(), 3u);
    EXPECT_EQ(editor.installationIssues[0], "Installation Issue: No GUI resources");

    // Without a resource folder an INCLUDE reads nothing and says why.
    Editor bare;
    bare.read("INCLUDE filename='Skin.txt'");
    EXPECT_TRUE(bare.logged("INCLUDE of 'Skin.txt' is refused: there is no resource folder"));
    // Unlike a refused path in an editor that has a folder, the missing resource folder does count
    // as an installation issue.
    EXPECT_EQ(bare.installationIssues.size(), 1u);
}

TEST(GuiScriptReader, ThemesAndTheDefaultSkin)
{
    FileEditor editor;
    editor.editorEnabled = true; // includes are read editable with the skin editor
    // Lies outside the resource folder, where an INCLUDE could not reach it. It can be read
    // because it is registered as a theme.
    const std::string userTheme = AM_Test::makeTempDir("theme") + "/Drumkrake.txt";
    ASSERT_TRUE(AM_Test::writeFile(userTheme, "CONTROL type='Knob' name='User'\n"));
    editor.write("Dark.txt", "CONTROL type='Knob' name='Dark'\n");
    // The choice file names the theme by its title, not by its file. The main script therefore has
    // to announce it with ALTERNATIVE before the INCLUDE of 'default'.
    editor.write("Drumkrakedefault.txt", "THEME name='Dark skin'\n");
    editor.themes.push_back({userTheme, "Mine", 1, false});
    editor.write("Main.txt", "ALTERNATIVE filename='Dark.txt' name='Dark skin'\n"
                             "INCLUDE filename='default'\n"
                             "THEME name='Mine'\n"
                             "THEME name='Unknown'\n");
    editor.reader.loadGuiScriptFile("Main.txt", {true, nullptr, true});

    AM_ViewControl* dark = editor.find("Dark");
    AM_ViewControl* user = editor.find("User");
    ASSERT_NE(dark, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(dark->isWritable());
    EXPECT_FALSE(user->isWritable()); // a user theme is never saved with the skin
    // The last theme that was read is 'Mine', of kind 1. The unknown name after it does not change
    // the current theme.
    EXPECT_EQ(editor.getCurrentTheme(), 1);
    EXPECT_TRUE(editor.logged("line 4: THEME 'Unknown' is not registered"));
    EXPECT_EQ(boost::filesystem::path(editor.guiScriptPath).filename(), "Main.txt");

    // A user theme as the default skin: read from its full path, with the
    // editor's editable flag, and its kind becomes the current theme.
    FileEditor second;
    second.editorEnabled = true;
    // This folder has no choice file, so 'default' is answered from the editor's own setting.
    second.defaultSkinFile = userTheme;
    second.defaultSkinKind = 1;
    second.read("INCLUDE filename='default'");
    ASSERT_NE(second.find("User"), nullptr);
    EXPECT_TRUE(second.find("User")->isWritable());
    EXPECT_EQ(second.getCurrentTheme(), 1);
}

namespace {

// One line per control below start: depth, type, name, bounds and layer mask.
void dumpTree(AM_Tree* node, int depth, std::string& out)
{
    // Siblings are walked in the loop and children by recursion, so passing a first child prints
    // that child and all controls beside and below it.
    for (; node; node = node->getNextSibling()) {
        auto* control = dynamic_cast<AM_ViewControl*>(node);
        // An object that is no control is passed over together with whatever hangs below it.
        if (!control)
            continue;
        const float* b = control->getBounds();
        char line[160];
        // The empty string padded to depth * 2 makes the indent, so a control at depth 2 starts
        // after four blanks. %g drops needless zeros, which is why 10.0 reads as 10 in the
        // expected text. A line that is too long is cut, not written past the buffer.
        std::snprintf(line, sizeof line, "%*s%s '%s' %g %g %g %g %x\n", depth * 2, "", control->getTypeName(),
                      control->getName(), b[0], b[1], b[2], b[3], control->getLayerMask());
        out += line;
        dumpTree(control->getFirstChild(), depth + 1, out);
    }
}

} // namespace

// The fixture skin: a main script with colours, a graphic, a pane of knobs
// bound to parameters, an include, an alternative announced and read as the
// default skin through the choice file.
TEST(GuiScriptReader, ReadsTheFixtureSkin)
{
    Editor editor;
    editor.resourceFolder = AM_Test::dataPath("gui_script/skin");
    // The parameters the skin's PARAMETER lines name have to exist before the file is read; a
    // missing one would be logged and fail the test below.
    editor.engine.addParameter("VCF1", "Cutoff", "Cutoff", 1, 20.0f, 20000.0f, 1000.0f);
    editor.engine.addParameter("VCA", "Level", "Level", 1, 0.0f, 1.0f, 0.5f);
    editor.connectEngine();
    const float rect[4] = {0.0f, 0.0f, 10.0f, 10.0f};
    // Lives on the stack of this test; the editor gets nothing but its address.
    AM_TestPane rootView(&editor, rect); // created hidden
    editor.rootView = &rootView;
    ASSERT_TRUE(editor.reader.loadGuiScriptFile("Drumkrake.txt", {false, nullptr, true}));
    EXPECT_TRUE(rootView.isShown(false)); // every file read ends by showing the root view
    // The view is declared after the editor and so destroyed before it. Clearing the pointer keeps
    // the editor from holding the address of a view that is gone.
    editor.rootView = nullptr;

    // The fixture has to read without a single refusal. Each logged line becomes a failure of its
    // own, so the output names the file and line at once.
    for (const std::string& line : editor.problems)
        ADD_FAILURE() << line;
    std::string tree;
    dumpTree(editor.editRoot->getFirstChild(), 0, tree);
    // The bounds are editor coordinates: Strip at 10, 210 and its knob Level at 20, 220 means 10,
    // 10 inside the pane. Types print as the names of the test classes that stand in for Pane and
    // Knob.
    EXPECT_EQ(tree, "TestPane 'Main' 10 10 400 300 ffffffff\n"
                    "  TestKnob 'Cutoff' 30 40 48 48 ffffffff\n"
                    "  TestKnob 'Reso' 90 40 48 48 1\n"
                    "  TestPane 'Strip' 10 210 400 100 ffffffff\n"
                    "    TestKnob 'Level' 20 220 28 28 ffffffff\n"
                    "  Label 'Title' 14 14 120 12 ffffffff\n");

    auto* cutoff = editor.find<AM_ScriptProbeKnob>("Cutoff");
    EXPECT_EQ(cutoff->getPortParameter(0), editor.fakeBridge.findParameterIndex("VCF1", "Cutoff"));
    EXPECT_EQ(cutoff->getPort(0)->listenerCount, 1);
    EXPECT_EQ(cutoff->properties.size(), 1u);
    EXPECT_EQ(editor.find<AM_ScriptProbeKnob>("Reso")->properties.size(), 1u);
    EXPECT_EQ(editor.find("Level")->getPortParameter(0), editor.fakeBridge.findParameterIndex("VCA", "Level"));
    EXPECT_EQ(editor.findColour("panelBack")->getPackedRGBA(), 0x101010ffu);
    EXPECT_EQ(editor.findColour("knobGradient")->getNumElements(), 2);
    EXPECT_FALSE(editor.findColour("grey")->isWritable());
    EXPECT_EQ(editor.findGraphic("panelShape")->getWidth(), 64.0f);
    EXPECT_EQ(editor.findGraphic("panelShape")->getFolderIndex(), 3);
    EXPECT_EQ(editor.author, "Drumkrake tests");
    ASSERT_EQ(editor.themes.size(), 1u);
    EXPECT_EQ(editor.themes[0].file, "Skins/Dark.txt");
    // The theme read here comes from the skin's own folder and gives 0, where the user theme of
    // the test before gives 1.
    EXPECT_EQ(editor.getCurrentTheme(), 0);
    EXPECT_EQ(boost::filesystem::path(editor.guiScriptPath).filename(), "Drumkrake.txt");
}

// The shipping view manager reads its script file with its own reader: a
// control's own refusal of a PARAMETER line (a parameter of a type its port
// does not take) and of a PROPERTY line names the file and the line, and no
// position outlives the read.
TEST(GuiScriptReader, AControlsRefusalInTheViewManagerNamesItsFileAndLine)
{
    AM_HeadlessEditor editor;
    editor.engine.addParameter("Osc", "Lvl", "Osc Level", AM_ParamTypeReal, 0, 1);
    editor.writeScript("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                       "CONTROL type='Label' name='Note' bounds='10 10 100 12' parent='Main'\n"
                       "PARAMETER control='Note' port='Text' module='Osc' parameter='Lvl'\n"
                       "PROPERTY control='Note' name='colours' id='1000' value='none'\n");
    // Has to be in place before open, since opening the editor is what reads the script.
    AM_LogCapture log;
    editor.open();
    const std::string logged = log.take();
    EXPECT_NE(logged.find("Drumkrake.txt line 3: trying to connect wrong parameter type! Note 0 Osc Level"),
              std::string::npos)
        << logged;
    // The id 1000 is taken as a slot number, and the label has just two slots. The control itself
    // refuses it, not the reader, yet the message still carries the reader's file and line.
    EXPECT_NE(logged.find("Drumkrake.txt line 4: control 'Note' has 2 colour slots"), std::string::npos) << logged;
    EXPECT_EQ(AM_ViewControl::getScriptPosition().file, nullptr);
    EXPECT_EQ(AM_ViewControl::getScriptPosition().line, 0);
}

TEST(GuiScriptReader, CablePlugCommandsInAFileAreSkippedAndLogged)
{
    Editor editor;
    editor.read("PROPERTY control='Somewhere' name='WireUp!' value='Wire@LFO'\n"
                "PROPERTY control='Somewhere' name='WireColor' value='3'\n");
    // No control 'Somewhere' exists, but the message speaks of the command and not of a missing
    // control: the property's name is checked before its control is looked up.
    EXPECT_TRUE(editor.logged("line 1: PROPERTY 'WireUp!' of 'Somewhere' is a command between plugs; skipped"));
    EXPECT_TRUE(editor.logged("line 2: PROPERTY 'WireColor' of 'Somewhere' is a command between plugs; skipped"));
}

// A file cut short: inside a line, or (when its head names its last line)
// at any line break before that line; the line it ends at comes with it.
TEST(GuiScriptReader, AFileThatEndsBeforeTheLastLineItNamesIsCutShort)
{
    // Four lines. The second names "// end" as the last line, and the fourth is that line.
    const std::string whole = "// skin\n// ends with: // end\nCONTROL a\n// end\n";
    const struct {
        std::string text;
        int line;  // 0: whole
    } cases[] = {
        {whole, 0},
        {"// ends with: // end\r\nCONTROL a\r\n// end\r\n", 0},
        {"CONTROL a\nCONTROL b\n", 0},  // names no last line
        {"\n", 0},
        {"", 0},
        {whole.substr(0, whole.size() - 1), 4},  // inside the last line
        {"// skin\n// ends with: // end\nCONTROL a\n", 3},
        {"// skin\n// ends with: // end\n", 2},
        {"CONTROL a\nCONTROL b", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Works on the text alone, with no editor and nothing read. The file name is handed
        // through to the result, and an empty result means the text is whole.
        const auto cut = AM_GuiScriptReader::cutShort("skin.txt", c.text);
        EXPECT_EQ(cut.has_value(), c.line != 0);
        if (cut) {
            EXPECT_EQ(cut->line, c.line);
            EXPECT_EQ(cut->file, "skin.txt");
        }
    }
}
