// The GUI-script lines of the preset selector and the folder tree: read by
// the view manager's reader through the registry, written by its GUI-script
// writer with the exact PROPERTY lines, read back into a fresh editor with
// the same fields.

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"

#include "AM_View/support/AM_PresetViewFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// These lines stand in another order than the writer's, and some numbers are in a short form. The
// first test can thus tell written text from copied text: '9.5' comes back as '9.50', '12' as
// '12.00' and '-1.5' as '-1.50', while 'Weight H' moves to the front of its control's lines.
constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='PresetSelector' name='Sel' bounds='10 10 300 200' parent='Main'\n"
                         "CONTROL type='PresetManager' name='Tree' bounds='320 10 200 200' parent='Main'\n"
                         "PROPERTY control='Sel' name='labeltext' id='0' value='Kit list'\n"
                         "PROPERTY control='Sel' name='mLabelTextAlignment' id='0' value='2'\n"
                         "PROPERTY control='Sel' name='mLabelTextVAlignment' id='0' value='0'\n"
                         "PROPERTY control='Sel' name='mLabelTextSize' id='0' value='9.5'\n"
                         "PROPERTY control='Sel' name='mLabelTextVOffset' id='0' value='1'\n"
                         "PROPERTY control='Sel' name='ScrollType' id='1' value='auto'\n"
                         "PROPERTY control='Sel' name='Columns' id='1' value='3'\n"
                         "PROPERTY control='Sel' name='Weight H' id='0' value='250.00'\n"
                         "PROPERTY control='Tree' name='labeltext' id='0' value='Folders'\n"
                         "PROPERTY control='Tree' name='labelTextAlignment' id='0' value='1'\n"
                         "PROPERTY control='Tree' name='labelTextVAlignment' id='0' value='0'\n"
                         "PROPERTY control='Tree' name='labelTextSize' id='0' value='12'\n"
                         "PROPERTY control='Tree' name='labelTextVOffset' id='0' value='-1.5'\n"
                         "PROPERTY control='Tree' name='row intend per level' id='0' value='20.00'\n"
                         "PROPERTY control='Tree' name='text distance to icon' id='0' value='8.00'\n";

/// The PROPERTY lines of one control in a script, in order.
std::vector<std::string> propertyLines(const std::string& script, const std::string& control)
{
    // Keeps the script's own order, because the tests compare whole vectors and so check the
    // sequence and the number of lines as well as their text.
    std::vector<std::string> lines;
    std::istringstream in(script);
    // The closing quote belongs to the prefix, so asking for 'Sel' does not also pick up a control
    // whose name merely begins with Sel.
    const std::string prefix = "PROPERTY control='" + control + "'";
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 can match only at the start of the line, which makes it a
        // starts-with test. Lines named 'colours' and 'graphics' are dropped, so the expected
        // lists hold only the remaining properties.
        if (line.rfind(prefix, 0) == 0 && line.find("name='colours'") == std::string::npos &&
            line.find("name='graphics'") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

/// The whole script the view manager's GUI-script writer composes.
std::string composeScript(AM_PresetViewFixture& rig)
{
    std::string text;
    // A non-fatal check, since the fatal ASSERT macros cannot be used in a function that returns a
    // value. On failure the text is still returned and the caller's comparison of lines reports
    // the rest.
    EXPECT_TRUE(rig.vm->composeGuiScript(text));
    return text;
}

// Run on the editor built from the hand-written skin and again on the one built from the written
// script, so both must arrive at the same values. The two ASSERT lines leave only this helper when
// a control is missing; the calling test goes on.
void expectFields(AM_PresetViewFixture& rig)
{
    auto* sel = rig.find<AM_View_PresetSelector>("Sel");
    auto* tree = rig.find<AM_View_PresetManager>("Tree");
    ASSERT_NE(sel, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(sel->getLabelText(), "Kit list");
    EXPECT_EQ(sel->getLabelTextAlignment(), 2);
    EXPECT_EQ(sel->getLabelTextVAlignment(), 0);
    EXPECT_FLOAT_EQ(sel->getLabelTextSize(), 9.5f);
    EXPECT_FLOAT_EQ(sel->getLabelTextVOffset(), 1.0f);
    // The word 'auto' is stored as 2. The second test shows the other end of the mapping: an
    // unknown word gives 0, which is written as 'vertical'.
    EXPECT_EQ(sel->getScrollType(), 2);
    EXPECT_EQ(sel->getColumns(), 3);
    // No script line sets this value. It follows from the scroll type and the column count
    // together, so it also shows that the result is right although ScrollType is read before
    // Columns here and after it in the written script.
    EXPECT_EQ(sel->getHorizontalLayout(), 1) << "auto with three columns";
    EXPECT_FLOAT_EQ(sel->getWeightH(), 250.0f);
    EXPECT_STREQ(tree->getLabelText(), "Folders");
    EXPECT_EQ(tree->getLabelTextAlignment(), 1);
    EXPECT_EQ(tree->getLabelTextVAlignment(), 0);
    EXPECT_FLOAT_EQ(tree->getLabelTextSize(), 12.0f);
    EXPECT_FLOAT_EQ(tree->getLabelTextVOffset(), -1.5f);
    EXPECT_FLOAT_EQ(tree->getRowIndent(), 20.0f);
    EXPECT_FLOAT_EQ(tree->getTextDistance(), 8.0f);
}

TEST(PresetViewsScript, BothControlsWriteTheirLinesAndReadThemBack)
{
    std::string written;
    {
        // The inner block destroys the first editor before the second is built, so only the text
        // in written passes from one to the other.
        AM_PresetViewFixture rig(kSkin, false, 600, 500, true);
        expectFields(rig);
        written = composeScript(rig);
    }
    // The expected order is the writer's: 'Weight H' first, then the label lines, then Columns
    // before ScrollType. Both of the last two carry id='1', the others id='0'. A property added to
    // the writer changes this list.
    EXPECT_EQ(propertyLines(written, "Sel"),
              (std::vector<std::string>{
                  "PROPERTY control='Sel' name='Weight H' id='0' value='250.00'",
                  "PROPERTY control='Sel' name='labeltext' id='0' value='Kit list'",
                  "PROPERTY control='Sel' name='mLabelTextAlignment' id='0' value='2'",
                  "PROPERTY control='Sel' name='mLabelTextVAlignment' id='0' value='0'",
                  "PROPERTY control='Sel' name='mLabelTextSize' id='0' value='9.50'",
                  "PROPERTY control='Sel' name='mLabelTextVOffset' id='0' value='1.00'",
                  "PROPERTY control='Sel' name='Columns' id='1' value='3'",
                  "PROPERTY control='Sel' name='ScrollType' id='1' value='auto'",
              }));
    EXPECT_EQ(propertyLines(written, "Tree"),
              (std::vector<std::string>{
                  "PROPERTY control='Tree' name='row intend per level' id='0' value='20.00'",
                  "PROPERTY control='Tree' name='text distance to icon' id='0' value='8.00'",
                  "PROPERTY control='Tree' name='labeltext' id='0' value='Folders'",
                  "PROPERTY control='Tree' name='labelTextAlignment' id='0' value='1'",
                  "PROPERTY control='Tree' name='labelTextVAlignment' id='0' value='0'",
                  "PROPERTY control='Tree' name='labelTextSize' id='0' value='12.00'",
                  "PROPERTY control='Tree' name='labelTextVOffset' id='0' value='-1.50'",
              }));

    // The complete script goes in, CONTROL lines included, so the controls themselves must be
    // created from written text before their properties can be compared.
    AM_PresetViewFixture again(written, false, 600, 500, true);
    expectFields(again);
    std::string rewritten;
    rewritten = composeScript(again);
    // Writing a second time has to give the same lines. A value that lost precision or changed its
    // form on each pass would show up here even if the field checks tolerated it.
    EXPECT_EQ(propertyLines(rewritten, "Sel"), propertyLines(written, "Sel"));
    EXPECT_EQ(propertyLines(rewritten, "Tree"), propertyLines(written, "Tree"));
}

// Each bad value meets a different rule: a column count of -7 ends as 1, a size of 'nan' as 11,
// and the unknown word 'diagonal' as scroll type 0.
TEST(PresetViewsScript, DefaultsAreWrittenTooAndHostileValuesKeepTheFieldsSane)
{
    const std::string skin = std::string("CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
                                         "CONTROL type='PresetSelector' name='Sel' bounds='10 10 300 200' parent='Main'\n") +
                             "PROPERTY control='Sel' name='Columns' id='1' value='-7'\n"
                             "PROPERTY control='Sel' name='mLabelTextSize' id='0' value='nan'\n"
                             "PROPERTY control='Sel' name='ScrollType' id='1' value='diagonal'\n";
    AM_PresetViewFixture rig(skin, false, 600, 500, true);
    auto* sel = rig.find<AM_View_PresetSelector>("Sel");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->getColumns(), 1);
    EXPECT_FLOAT_EQ(sel->getLabelTextSize(), 11.0f);
    EXPECT_EQ(sel->getScrollType(), 0);
    std::string written;
    written = composeScript(rig);
    const std::vector<std::string> lines = propertyLines(written, "Sel");
    // Fatal, because the next two checks index the vector at 5 and 6 and would read past its end
    // if fewer lines were written.
    ASSERT_EQ(lines.size(), 7u);
    // The writer puts out the corrected field and not the text that was read, so '-7' does not
    // survive into the next script.
    EXPECT_EQ(lines[5], "PROPERTY control='Sel' name='Columns' id='1' value='1'");
    EXPECT_EQ(lines[6], "PROPERTY control='Sel' name='ScrollType' id='1' value='vertical'");
}

} // namespace
