// A headless editor opened on a fixture skin: the control tree it builds
// (types, names, parents, bounds after the relative offsets, layer masks,
// property rows, port bindings and listener counts) against a golden dump,
// the built-in colours and the placeholder replacement.

#include "AM_View/AM_View_Interface.h"
#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ShapeGraphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

void registerTestTypes(AM_HeadlessViewMan& viewMan)
{
    viewMan.registerTestType("TestKnob", &AM_TestKnob::create, 48, 48);
    viewMan.registerTestType("TestPane", &AM_TestPane::create, 100, 100);
    viewMan.registerTestType("Label", &AM_TestLabel::create, 60, 12);
}

std::string propertyText(const PropertyEntry& row)
{
    switch (row.kind) {
    case PropertyEntry::FLOAT:
        return formatText("%.2f", static_cast<double>(*static_cast<const float*>(row.value)));
    case PropertyEntry::INTEGER:
        return formatText("%d", *static_cast<const int32_t*>(row.value));
    case PropertyEntry::BOOLEAN:
        return *static_cast<const bool*>(row.value) ? "YES" : "NO";
    default:
        return static_cast<const char*>(row.value);
    }
}

// One line per control, depth first, then its property rows, ports and
// listener slots, indented under it.
void dumpTree(AM_ViewControl* control, AM_View_Interface& bridge, int depth, std::string& out)
{
    for (AM_ViewControl* c = control; c; c = dynamic_cast<AM_ViewControl*>(c->getNextSibling())) {
        const std::string indent(static_cast<size_t>(depth) * 2, ' ');
        const auto* parent = dynamic_cast<AM_ViewControl*>(c->getParent());
        const float* b = c->getBounds();
        char line[256];
        std::snprintf(line, sizeof line, "%s%s '%s' parent='%s' bounds=%g,%g,%g,%g layers=%08x\n", indent.c_str(),
                      c->getTypeName() ? c->getTypeName() : "(no type)", c->getName(), parent ? parent->getName() : "", static_cast<double>(b[0]),
                      static_cast<double>(b[1]), static_cast<double>(b[2]), static_cast<double>(b[3]),
                      c->getLayerMask());
        out += line;
        PropertyEntry rows[64];
        const int32_t count = c->getPropertyNames(rows);
        for (int32_t i = 0; i < count && i < 64; ++i) {
            out += formatText("%s  property '%s' = %s\n", indent, rows[i].name, propertyText(rows[i]));
        }
        for (int32_t port = 0; port < c->getNumPorts(); ++port) {
            const PortRecord* record = c->getPort(port);
            const ParamDef* parameter = c->getPortParameter(port);
            const AM_ModuleDirectoryEntry* module = parameter ? bridge.getModuleEntry(parameter->moduleId) : nullptr;
            out += formatText("%s  port '%s' -> %s:%s watched=%s listeners=%d\n", indent, record->definition->name,
                              module ? module->shortName : "-", parameter ? parameter->shortName : "-",
                              parameter && bridge.hasPorts(parameter->index) ? "yes" : "no", record->listenerCount);
        }
        dumpTree(dynamic_cast<AM_ViewControl*>(c->getFirstChild()), bridge, depth + 1, out);
    }
}

void expectGolden(const std::string& relative, const std::string& actual)
{
    const std::string path = AM_Test::dataPath(relative);
    const char* update = std::getenv("AM_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(AM_Test::writeFile(path, actual));
        return;
    }
    EXPECT_EQ(AM_Test::readFile(path), actual) << "rewrite with AM_UPDATE_GOLDEN=1 after review";
}

struct TreeEditor : AM_HeadlessEditor {
    TreeEditor()
    {
        engine.addParameter("VCF1", "Cut", "Cutoff", AM_ParamTypeReal, 0, 1, 0.25f);
        engine.addParameter("VCF1", "Res", "Resonance", AM_ParamTypeReal, 0, 1, 0.5f);
        copyFixture("view_man/tree");
        registerTestTypes(make());
    }
};

} // namespace

TEST(ViewManTree, FixtureSkinBuildsTheExpectedTree)
{
    TreeEditor editor;
    editor.engine.values[1] = 2; // "GScale" 2: 120 %
    AM_HeadlessViewMan& viewMan = editor.open();
    std::string dump;
    dumpTree(viewMan.getFirstTopControl(), editor.bridge, 0, dump);
    expectGolden("view_man/tree-expected.txt", dump);

    // The editor takes the main pane's box at the given origin, times the scale.
    EXPECT_FLOAT_EQ(editor.rect[2], 300.0f * 1.2f);
    EXPECT_FLOAT_EQ(editor.rect[3], 200.0f * 1.2f);
    // The listener link carries the watched port's values.
    auto* resonance = dynamic_cast<AM_TestKnob*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), "Resonance"));
    ASSERT_NE(resonance, nullptr);
    const float value = 0.75f;
    editor.bridge.updateParameter(2, &value);
    ASSERT_FALSE(resonance->listened.empty());
    EXPECT_FLOAT_EQ(resonance->listened.back(), 0.75f);
    EXPECT_EQ(viewMan.getGuiScriptPath(), editor.resourceFolder + "/Drumkrake.txt");
}

// The 29 built-in colours come first, in order, all listed; the first 20 are
// never written, and a script's COLOUR line changes a colour's value, not
// its marks.
TEST(ViewManTree, BuiltinColoursKeepTheirMarks)
{
    TreeEditor editor;
    AM_HeadlessViewMan& viewMan = editor.open();
    AM_GuiObject* colour = viewMan.findColourObject(nullptr);
    for (int32_t i = 0; i < kBuiltinColourCount; ++i, colour = dynamic_cast<AM_GuiObject*>(colour->getNextSibling())) {
        ASSERT_NE(colour, nullptr);
        SCOPED_TRACE(kBuiltinColours[i].name);
        EXPECT_STREQ(colour->getName(), kBuiltinColours[i].name);
        EXPECT_TRUE(colour->isOffered());
        EXPECT_EQ(colour->isWritable(), !kBuiltinColours[i].marked);
    }
    const AM_Colour* grey = viewMan.findColour("grey");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->getPackedRGBA(), 0x123456ffu);
}

TEST(ViewManTree, PlaceholderTextReplacesEveryMarkerOrNothingIsRead)
{
    TreeEditor editor;
    editor.writeFile("Template.txt", "CONTROL type='TestKnob' name='*placeholder* A' bounds='0 0 10 10'\n"
                                     "CONTROL type='TestKnob' name='*placeholder* B' bounds='0 0 10 10'\n");
    editor.writeFile("Plain.txt", "CONTROL type='TestKnob' name='Plain' bounds='0 0 10 10'\n");
    AM_HeadlessViewMan& viewMan = editor.open();
    const std::string folder = editor.resourceFolder + "/";
    EXPECT_TRUE(viewMan.loadGuiScriptFile(folder + "Template.txt", 0, "Osc"));
    EXPECT_FALSE(viewMan.loadGuiScriptFile(folder + "Plain.txt", 0, "Osc"));
    AM_ViewControl* top = viewMan.getFirstTopControl();
    EXPECT_NE(AM_GuiObject::findChildByName(top, "Osc A"), nullptr);
    EXPECT_NE(AM_GuiObject::findChildByName(top, "Osc B"), nullptr);
    EXPECT_EQ(AM_GuiObject::findChildByName(top, "Plain"), nullptr);
    // A read with placeholder text leaves the script path of the skin alone.
    EXPECT_EQ(viewMan.getGuiScriptPath(), folder + "Drumkrake.txt");
}

// A skin of many colour and graphic records: every name read is found again
// (colours by value, gradients with their elements, graphics with the colour
// their property line named), a repeated name changes its first object and
// makes no second, and names longer than the stored 31 characters find the
// graphic by their stored start, as the walks did.
TEST(ViewManTree, ManyColourAndGraphicRecordsAreEachFoundByName)
{
    constexpr int32_t kGroups = 5000; // four records each: 20 000
    std::string script = "CONTROL type='TestPane' name='Main' bounds='0 0 300 200'\n";
    for (int32_t i = 0; i < kGroups; ++i) {
        char rgba[16];
        std::snprintf(rgba, sizeof rgba, "%06xff", static_cast<unsigned>(i + 1));
        script += formatText("COLOUR name='Extra %d' rgba='%s'\n", i, rgba);
        script += formatText("COLOUR name='Ramp %d' rgba='202020ff'\n"
                             "COL_ELEMENT name='Ramp %d end' parent='Ramp %d' rgba='e0e0e0ff' location='1'\n",
                             i, i, i);
        script += formatText("GRAPHIC name='Shape %d' type='rounded rect' path='1'\n", i);
        script += formatText("GR_PROPERTY graphic='Shape %d' name='colour' id='0' value='Extra %d'\n", i, i);
    }
    script += "COLOUR name='Extra 7' rgba='abcdefff'\n";
    script += "GRAPHIC name='A graphic whose name runs past the field' type='rounded rect' path='1'\n";
    script += "GR_PROPERTY graphic='A graphic whose name runs past the stored length' name='colour' id='0' "
              "value='Extra 3'\n";
    AM_HeadlessEditor editor;
    editor.writeScript(script);
    registerTestTypes(editor.make());
    AM_HeadlessViewMan& viewMan = editor.open();

    // One walk over each list (look-ups after the read walk the lists, and
    // 15 000 of them would make the test itself quadratic).
    std::map<std::string, AM_Colour*> colours;
    int32_t sevens = 0;
    for (AM_Tree* node = viewMan.findColourObject(nullptr); node; node = node->getNextSibling()) {
        auto* colour = dynamic_cast<AM_Colour*>(node);
        ASSERT_NE(colour, nullptr);
        colours.emplace(colour->getName(), colour);
        sevens += std::string(colour->getName()) == "Extra 7" ? 1 : 0;
    }
    EXPECT_EQ(sevens, 1) << "a repeated COLOUR line sets the colour it names";
    std::map<std::string, AM_Shape*> shapes;
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        if (auto* shape = dynamic_cast<AM_Shape*>(node)) {
            shapes.emplace(shape->getName(), shape);
        }
    }
    for (int32_t i = 0; i < kGroups; ++i) {
        SCOPED_TRACE(i);
        const AM_Colour* colour = colours[formatText("Extra %d", i)];
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->getPackedRGBA(), i == 7 ? 0xabcdefffu : static_cast<uint32_t>((i + 1) << 8 | 0xff));
        AM_Colour* ramp = colours[formatText("Ramp %d", i)];
        ASSERT_NE(ramp, nullptr);
        const auto* end = dynamic_cast<AM_Colour*>(ramp->getFirstChild());
        ASSERT_NE(end, nullptr) << "the element found its gradient";
        EXPECT_STREQ(end->getName(), formatText("Ramp %d end", i).c_str());
        EXPECT_EQ(end->getNextSibling(), nullptr);
        AM_Shape* shape = shapes[formatText("Shape %d", i)];
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getColourSlot(0), colour) << "the property line found its graphic and its colour";
    }
    EXPECT_EQ(viewMan.findColour("Ramp 4999 end"), colours["Ramp 4999"]->getFirstChild());
    auto* longName = dynamic_cast<AM_Shape*>(viewMan.findGraphic("A graphic whose name runs past the end"));
    ASSERT_NE(longName, nullptr);
    EXPECT_EQ(longName->getColourSlot(0), viewMan.findColour("Extra 3"));
}
