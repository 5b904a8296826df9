// The four EQ views in a skin read by the headless view manager: the
// registry makes them by their type names, their PROPERTY lines are read,
// a save writes only the rows that differ from the table defaults (and
// "MeterLineWidth", which starts at 1.0 against its default 0.1, always),
// and the saved text read back saves the same text.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/Controls/EQ/AM_SplineEQ_View.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SkinRig {
    // The flag and the script are set before open(), which makes the controls that the tests then
    // look up.
    explicit SkinRig(const std::string& script)
    {
        editor.skinEditor = true;
        editor.writeScript(script);
        viewMan = &editor.open(400.0f, 300.0f);
    }
    template <typename Control>
    Control* find(const char* name) const
    {
        // The cast gives null for a control of another class, so a non-null result also proves
        // that the type name in the script led to the expected class.
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    // Has the view manager write its script and returns the text of the file, so the tests compare
    // what really reached the disk.
    std::string saved()
    {
        viewMan->writeGuiScript();
        return AM_Test::readFile(editor.resourceFolder + "/Drumkrake.txt");
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
};

// The PROPERTY lines of one control, without its slot lines.
std::vector<std::string> propertyLines(const std::string& text, const std::string& control)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The closing quote and the space belong to the prefix, so 'Gen' does not also match a control
    // whose name merely begins with Gen.
    const std::string head = "PROPERTY control='" + control + "' ";
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        if (line.rfind(head, 0) == 0 && line.find("name='colours'") == std::string::npos &&
            line.find("name='graphics'") == std::string::npos) {
            // Drops the prefix and keeps the file's order, so "PROPERTY control='Gen'
            // name='FontSize' id='0' value='11.00'" is returned as "name='FontSize' id='0'
            // value='11.00'".
            lines.push_back(line.substr(head.size()));
        }
    }
    return lines;
}

// 'Gen' changes three rows, 'Thin' sets one row to its table default, 'Spline' changes one, and
// 'Four' and 'Six' change none. 'Thin' is 442x234, twice the 221x117 of the others, which gives
// the scale of 2 checked below.
const char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                     "CONTROL type='GenericEQ_View' name='Gen' bounds='10 10 221 117' parent='Main'\n"
                     "PROPERTY control='Gen' name='HandleSize' id='0' value='14.00'\n"
                     "PROPERTY control='Gen' name='BandOutlineCompleteEQ' id='0' value='YES'\n"
                     "PROPERTY control='Gen' name='FontSize' id='0' value='11.00'\n"
                     "CONTROL type='GenericEQ_View' name='Thin' bounds='10 140 442 234' parent='Main'\n"
                     "PROPERTY control='Thin' name='MeterLineWidth' id='0' value='0.10'\n"
                     "CONTROL type='EQView' name='Four' bounds='240 10 221 117' parent='Main'\n"
                     "CONTROL type='EQ6_View' name='Six' bounds='240 140 221 117' parent='Main'\n"
                     "CONTROL type='SplineEQ_View' name='Spline' bounds='10 260 221 117' parent='Main'\n"
                     "PROPERTY control='Spline' name='FontVOffset' id='0' value='3.00'\n";

TEST(EqViewsSkin, ViewsAreMadeByTypeAndWriteOnlyChangedRows)
{
    // Declared outside the block so that the saved text outlives the first rig, which is destroyed
    // before the second one opens.
    std::string first;
    {
        SkinRig rig(kSkin);
        auto* gen = rig.find<AM_View_GenericEQ_View>("Gen");
        auto* thin = rig.find<AM_View_GenericEQ_View>("Thin");
        auto* four = rig.find<AM_View_EQView>("Four");
        auto* six = rig.find<AM_View_EQ6_View>("Six");
        auto* spline = rig.find<AM_View_SplineEQ>("Spline");
        // Stops the test if one lookup failed, because all five pointers are dereferenced from
        // here on.
        ASSERT_TRUE(gen && thin && four && six && spline);
        EXPECT_EQ(gen->handleSizeProperty, 14.0f);
        EXPECT_TRUE(gen->bandOutlineCompleteEQ);
        EXPECT_EQ(gen->getFontSize(), 11.0f);
        EXPECT_EQ(gen->meterLineWidth, 1.0f) << "its own start value";
        EXPECT_EQ(thin->meterLineWidth, 0.1f);
        EXPECT_FLOAT_EQ(thin->getScaleX(), 2.0f);
        EXPECT_EQ(four->getBandCount(), 4);
        EXPECT_EQ(six->getBandCount(), 6);
        EXPECT_EQ(spline->getFontVOffset(), 3.0f);
        EXPECT_FLOAT_EQ(spline->getPlot().width, 205.0f);

        first = rig.saved();
        // The expected order is that of the save, not of the script: kSkin gives HandleSize,
        // BandOutlineCompleteEQ, FontSize, while the save puts FontSize first. MeterLineWidth
        // appears although the script never sets it for 'Gen'.
        const std::vector<std::string> genLines = {
            "name='FontSize' id='0' value='11.00'", "name='MeterLineWidth' id='0' value='1.00'",
            "name='HandleSize' id='0' value='14.00'", "name='BandOutlineCompleteEQ' id='0' value='YES'"};
        EXPECT_EQ(propertyLines(first, "Gen"), genLines);
        const std::vector<std::string> thinLines = {"name='MeterLineWidth' id='0' value='0.10'"};
        EXPECT_EQ(propertyLines(first, "Thin"), thinLines) << "at its table default, written against its start";
        EXPECT_TRUE(propertyLines(first, "Four").empty());
        EXPECT_TRUE(propertyLines(first, "Six").empty());
        const std::vector<std::string> splineLines = {"name='FontVOffset' id='0' value='3.00'"};
        EXPECT_EQ(propertyLines(first, "Spline"), splineLines);
        EXPECT_NE(first.find("CONTROL type='SplineEQ_View' name='Spline'"), std::string::npos);
    }
    // Opens the saved text as a new skin. Had the save left out the MeterLineWidth row of 'Thin',
    // the view would come back with its start value 1.0 instead of 0.1.
    SkinRig again(first);
    auto* thin = again.find<AM_View_GenericEQ_View>("Thin");
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(thin->meterLineWidth, 0.1f);
    // Compares the whole text, slot lines and control lines included, so a second save must
    // neither add, drop nor reorder a line.
    EXPECT_EQ(again.saved(), first);
}

// PARAMETER lines bind by port name and skins fill colour slots by name:
// the names as the GUI scripts write them.
TEST(EqViewsSkin, PortAndSlotNames)
{
    // A skin with a single pane is enough here: the editor is needed for its view manager, and the
    // views are made directly through create().
    AM_HeadlessEditor editor;
    editor.writeScript("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n");
    AM_HeadlessViewMan& viewMan = editor.open(400.0f, 300.0f);
    const float rect[4] = {0, 0, 221, 117};
    // One view with its full port count and a sample of its port and colour names, each given by
    // index.
    struct Case {
        AM_ViewControl* view;
        int32_t ports;
        std::vector<std::pair<int32_t, const char*>> portNames;
        std::vector<std::pair<int32_t, const char*>> colourNames;
    };
    // For the first three views the count is twice the bands' three ports plus output gain, and
    // one more for the mode. Eight bands give 2 x 25 + 1 = 51, four give 2 x 13 + 1 = 27, six give
    // 2 x 19 + 1 = 39. A name ending in M thus lies 25, 13 or 19 ports after its partner. The
    // spline view has 24 band ports and three others.
    const Case cases[] = {
        {AM_View_GenericEQ_View::create(&viewMan, rect),
         51,
         {{0, "Freq band1"}, {15, "Gain band8"}, {24, "Output Gain"}, {25, "Freq band1 M"}, {48, "Q band8 M"},
          {49, "Output Gain M"}, {50, "EQ Mode"}},
         {{12, "EQ_HandleOutline"}, {13, "EQ_HandleText"}, {21, "EQ_Fill8"}, {30, "EQ_NeutralLine"},
          {31, "GainHanlde"}}},
        {AM_View_EQView::create(&viewMan, rect),
         27,
         {{0, "Freq LowShelf"}, {8, "S/Q Low"}, {11, "S/Q High"}, {12, "Output Gain"}, {13, "Freq LowShelf M"},
          {25, "Output Gain M"}, {26, "EQ Mode"}},
         {{3, "Meter"}}},
        {AM_View_EQ6_View::create(&viewMan, rect),
         39,
         {{4, "Freq Mid4"}, {11, "Gain HiShelf"}, {17, "S/Q High"}, {18, "Output Gain"}, {37, "Output Gain M"},
          {38, "EQ Mode"}},
         {{0, "Background"}}},
        {AM_View_SplineEQ::create(&viewMan, rect),
         27,
         {{0, "Freq Band 1"}, {15, "Gain Band 8"}, {23, "Q Band 8"}, {24, "Global Gain"}, {25, "Snapshot Morph"},
          {26, "Morph Gain 1"}},
         {{1, "Zero Line"}, {2, "Mixed Curve"}, {18, "HoveredHandle4"}, {26, "HoveredFill4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view->getTypeName());
        EXPECT_EQ(c.view->getNumPorts(), c.ports);
        for (const auto& [port, name] : c.portNames) {
            // Asserted first because the next two lines read through the pointer.
            ASSERT_NE(c.view->getPortDefinition(port), nullptr);
            EXPECT_STREQ(c.view->getPortDefinition(port)->name, name);
            // The index stored in a definition must equal its place in the table, so a row
            // inserted or moved without renumbering fails here.
            EXPECT_EQ(c.view->getPortDefinition(port)->index, port);
        }
        for (const auto& [slot, name] : c.colourNames) {
            EXPECT_STREQ(c.view->getColourSlotName(slot), name);
        }
        // These views were given no parent, so the test deletes them itself, while the editor
        // declared above still lives.
        delete c.view;
    }
}

} // namespace
