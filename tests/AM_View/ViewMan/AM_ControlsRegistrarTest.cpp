/*
 * Checks the registry that turns a control type's name into a control with a default size and
 * caption placement, and that also holds the shared value formatters. Most tests use a registrar
 * of their own on the stack; one goes through the process-wide instance, which is counted by
 * acquire and release. The first record of a name stays, so test classes that stand in for a
 * built-in type have to be registered before the built-in rows. The last two tests let the
 * registrar make and place controls for a module's parameters and check which type each gets and
 * where the rows wrap.
 */
#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The expected columns of one record. The tag is left out because it follows from the row's
// position in the table.
struct TypeRow {
    const char* name;
    float width;
    float height;
    uint32_t caption;
};

// The registry as the skin format defines it, in registration order.
constexpr uint32_t B = 0x1700; // name label centred below
constexpr uint32_t L = 0x1100; // left-aligned below
// The order is part of what is tested: a record's tag is its row number counted from 1, so Knob
// has 1, Label 7 and Button On-Off 11. A type put in the middle moves the tags of all rows after
// it.
const TypeRow kExpectedTypes[] = {
    {"Knob", 48, 48, B}, {"Rotary Switch", 28, 28, B}, {"Pane", 200, 200, 0}, {"RoundedPane", 200, 200, 0},
    {"Display", 64, 12, L}, {"ValueDisplay", 64, 12, L}, {"Label", 64, 12, 0}, {"EditMenus", 64, 12, L},
    {"LayerSelector", 200, 16, 0}, {"Meter", 103, 16, B}, {"Button On-Off", 26, 12, B},
    {"ModAssigner", 64, 12, 0}, {"EncoderRGB", 64, 64, B}, {"Radio/Buttongroup", 30, 100, B},
    {"Wire Out", 24, 24, B}, {"Wire In", 24, 24, B}, {"DataGraph", 128, 128, B}, {"MultiDataGraph", 128, 128, B},
    {"Slider", 24, 103, B}, {"RangeSlider", 24, 103, B}, {"GraphicsScene", 100, 103, B},
    {"PresetManager", 400, 400, 0}, {"PresetSelector", 400, 400, 0}, {"PresetSaver", 26, 12, B},
    {"PresetTagger", 64, 12, L}, {"WavetableSelector On-Off", 26, 12, B}, {"Keyboard", 720, 108, B},
    {"KeyboardV2", 720, 108, B}, {"MetaXY", 28, 28, B}, {"MultiXY", 128, 128, L}, {"UnoSplineWave", 256, 64, L},
    {"SplineWave", 256, 64, L}, {"Palette", 24, 103, B}, {"CompositeView", 128, 128, 0}, {"Surface", 32, 32, 0},
    {"ViewPrimitive", 128, 32, B}, {"ViewLight", 128, 32, 0}, {"StandardFilter", 128, 32, 0},
    {"Shadow", 128, 32, 0}, {"PNoise", 128, 32, 0}, {"BumpFilter", 128, 32, 0}, {"RadiusDial", 64, 64, B},
    {"EQView", 221, 117, B}, {"EQ6_View", 221, 117, B}, {"GenericEQ_View", 221, 117, B},
    {"SplineEQ_View", 221, 117, B}, {"SnapshotDial", 129, 129, B}, {"MultiPoint", 200, 100, B},
    {"MultiOrder", 200, 16, B}, {"Grid", 200, 100, B}, {"Rack", 200, 400, 0}, {"Scale4", 132, 68, B},
    {"CollPane", 200, 200, 0}, {"MultiStage", 200, 100, B}, {"XY", 167, 167, B}, {"MetaRange", 167, 167, B},
    {"Rec_Knob", 28, 28, B}, {"GenericStep", 132, 68, B}, {"FaderBox16", 161, 103, B},
    {"InfoDisplay", 200, 24, 0}, {"GSwitch", 16, 16, L}, {"ColourView", 100, 100, B},
    {"ShapeEditView", 300, 100, B}, {"Hotspot", 24, 24, B}, {"ControlLink", 28, 28, B},
    {"MidiLearnPane", 200, 200, 0}, {"MidiAssignMenu", 430, 12, L}, {"PreferencesMenu", 430, 12, L},
    {"ModulationTable", 430, 12, L}, {"GraphicControl", 128, 128, B}, {"TreeGraph", 24, 24, B},
    {"NodeView", 240, 240, B}, {"TagFilter", 200, 100, 0}, {"PresetBrowser", 200, 100, 0},
    {"PresetInspector", 200, 100, 0}, {"Layout-Spacer", 10, 10, 0}, {"Layout-Stack", 100, 100, 0},
    {"Layout-LineFlow", 100, 100, 0}, {"TextInput", 64, 12, 0}, {"Header", 64, 12, 0},
    {"StateButton", 26, 12, 0}, {"SegmentEnvelope", 256, 64, B}, {"SegmentSelector", 256, 64, B},
};
// The tests use 83 as a plain number for the count and as the limit for indexing this table, so a
// changed table has to fail here first.
static_assert(std::size(kExpectedTypes) == 83);

// A built-in row with a test class as its creator, registered before the
// built-in rows so that it stands in for a class this build lacks.
ControlTypeRecord withCreator(const char* name, AM_ControlFactory creator)
{
    // The name has to be one of the built-in rows. For another name the record keeps its default
    // values, and just the creator is set.
    ControlTypeRecord row;
    for (const ControlTypeRecord& builtin : kBuiltinControlTypes) {
        if (std::strcmp(builtin.name, name) == 0)
            row = builtin;
    }
    // Replaces the creator alone. Size and caption placement stay those of the built-in row, so a
    // test knob registered as "Knob" is still 48 x 48.
    row.creator = creator;
    return row;
}

// No process-wide registry is left by a test, whatever it asserted.
class ProcessRegistrar : public ::testing::Test {
protected:
    // googletest runs this after a failed ASSERT too. The loop is needed because a test that
    // stopped halfway may have acquired more than once, and a count left above zero would break
    // the next test's start from no instance.
    void TearDown() override
    {
        while (AM_View_ControlsRegistrar::getUserCount() > 0)
            AM_View_ControlsRegistrar::release();
    }
};

} // namespace

TEST(ControlsRegistrar, BuiltinTypesInOrderWithSizesAndLabels)
{
    AM_View_ControlsRegistrar registrar;
    registrar.registerBuiltinTypes();
    ASSERT_EQ(registrar.getTypeCount(), 83);
    int32_t row = 0;
    for (const ControlTypeRecord* record = registrar.getFirstType(); record; record = record->next, ++row) {
        // Keeps the walk inside the table if the linked list should hold more records than
        // getTypeCount reports.
        ASSERT_LT(row, 83);
        const TypeRow& expected = kExpectedTypes[row];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(record->name, expected.name);
        EXPECT_EQ(record->defaultWidth, expected.width);
        EXPECT_EQ(record->defaultHeight, expected.height);
        EXPECT_EQ(record->captionPlacement, expected.caption);
        EXPECT_EQ(record->reserved, 0u);
        // Tags start at 1, from Knob with 1 to SegmentSelector with 83, which leaves 0 free to
        // mean "no such creator" in getCreatorTag.
        EXPECT_EQ(record->tag, row + 1);
    }
    // Catches a list that ends before the count says it does.
    EXPECT_EQ(row, 83);
    // Registering the table again adds nothing and keeps the first records.
    const ControlTypeRecord* knob = registrar.findType("Knob");
    registrar.registerBuiltinTypes();
    EXPECT_EQ(registrar.getTypeCount(), 83);
    // The same pointer, not just an equal record: what findType gave out earlier still holds after
    // a second registration.
    EXPECT_EQ(registrar.findType("Knob"), knob);
}

TEST(ControlsRegistrar, CreatesByExactNameWithDefaultOrGivenBounds)
{
    AM_EditorRig rig;
    AM_View_ControlsRegistrar registrar;
    // Registered with tag 7 although the built-in Knob row has tag 1. The check of getCreatorTag
    // at the end finds 7, which shows that the built-in row did not replace this one.
    ASSERT_TRUE(registrar.registerType(withCreator("Knob", &AM_TestKnob::create), 7));
    EXPECT_FALSE(registrar.registerType(withCreator("Knob", &AM_TestPane::create), 8)); // the first one stays
    registrar.registerBuiltinTypes();

    // Null bounds mean position 0, 0 and the size from the type's record.
    AM_ViewControl* knob = registrar.create("Knob", &rig.viewMan, nullptr);
    ASSERT_NE(knob, nullptr);
    const float* bounds = knob->getBounds();
    EXPECT_EQ(bounds[0], 0.0f);
    EXPECT_EQ(bounds[1], 0.0f);
    EXPECT_EQ(bounds[2], 48.0f);
    EXPECT_EQ(bounds[3], 48.0f);
    // The created control has no parent here and belongs to the caller. It has to go before the
    // rig, whose view manager it was made with.
    delete knob;

    const float rect[4] = {5.0f, 6.0f, 70.0f, 80.0f};
    AM_ViewControl* placed = registrar.create("Knob", &rig.viewMan, rect);
    ASSERT_NE(placed, nullptr);
    // Given bounds are x, y, width and height and are used in full, so the record's 48 x 48 plays
    // no part.
    EXPECT_EQ(placed->getBounds()[2], 70.0f);
    EXPECT_EQ(placed->getBounds()[1], 6.0f);
    delete placed;

    // Names match by case and to the last character; a trailing blank is enough to miss.
    EXPECT_EQ(registrar.create("knob", &rig.viewMan, nullptr), nullptr);
    EXPECT_EQ(registrar.create("Knob ", &rig.viewMan, nullptr), nullptr);
    EXPECT_EQ(registrar.create(nullptr, &rig.viewMan, nullptr), nullptr);
    // A row whose class is not in this build is known but makes nothing.
    ControlTypeRecord unbuilt;
    // The name is a fixed array inside the record. snprintf cuts a longer text to fit and still
    // ends it with a null.
    std::snprintf(unbuilt.name, sizeof unbuilt.name, "%s", "Unbuilt");
    ASSERT_TRUE(registrar.registerType(unbuilt, 9));
    EXPECT_NE(registrar.findType("Unbuilt"), nullptr);
    EXPECT_EQ(registrar.create("Unbuilt", &rig.viewMan, nullptr), nullptr);

    // A test class can stand in for a row's class; the row keeps its size.
    EXPECT_TRUE(registrar.setCreator("RangeSlider", &AM_TestRange::create));
    // setCreator changes existing rows and reports false for a name it does not find, again
    // compared with case.
    EXPECT_FALSE(registrar.setCreator("rangeslider", &AM_TestRange::create));
    AM_ViewControl* slider = registrar.create("RangeSlider", &rig.viewMan, nullptr);
    ASSERT_NE(slider, nullptr);
    // The height 103 comes from the built-in RangeSlider row, not from the test class that now
    // makes the control.
    EXPECT_EQ(slider->getBounds()[3], 103.0f);
    delete slider;

    EXPECT_EQ(registrar.getCreatorTag(&AM_TestKnob::create), 7);
    // This creator was never registered here, so the answer is 0, the same as for null.
    EXPECT_EQ(registrar.getCreatorTag(&AM_TestLabel::create), 0);
    EXPECT_EQ(registrar.getCreatorTag(nullptr), 0);
}

TEST(ControlsRegistrar, BuiltClassesMakeTheirControls)
{
    AM_EditorRig rig;
    AM_View_ControlsRegistrar registrar;
    registrar.registerBuiltinTypes();
    for (const char* name : {"Layout-Stack", "Layout-Spacer", "Layout-LineFlow", "ShapeEditView"}) {
        SCOPED_TRACE(name);
        AM_ViewControl* control = registrar.create(name, &rig.viewMan, nullptr);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->getTypeName(), name);
        const ControlTypeRecord* record = registrar.findType(name);
        EXPECT_EQ(control->getBounds()[2], record->defaultWidth);
        EXPECT_EQ(control->getBounds()[3], record->defaultHeight);
        // Goes the full circle: the control names its creator, and the registrar finds the tag of
        // the row that creator came from.
        EXPECT_EQ(registrar.getCreatorTag(control->getCreator()), record->tag);
        delete control;
    }
}

TEST(ControlsRegistrar, SharedFormattersInOrderFirstOfANameStays)
{
    AM_View_ControlsRegistrar registrar;
    registrar.registerBuiltinFormatters();
    const std::vector<std::string> expected = {"generic", "ratio", "hertz", "msec", "percent",
                                               "mix",     "balance", "dbval", "ips", "onoff",
                                               "empty",   "onetwo", "bipolarUnipolar"};
    std::vector<std::string> names;
    // The shared objects are siblings in one list. The static_cast holds because this registrar
    // was given the built-in formatters and nothing else.
    for (AM_Tree* node = registrar.getFirstSharedObject(); node; node = node->getNextSibling())
        names.emplace_back(static_cast<AM_ValueToStringObject*>(node)->getName());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(registrar.getObjectHost().getCount(), 13);

    AM_ValueToStringObject* first = dynamic_cast<AM_ValueToStringObject*>(registrar.findSharedObject("onoff"));
    ASSERT_NE(first, nullptr);
    // For a name already taken the call returns the object that was there first. The new one is
    // not added, so the count stays 13 and pointers that controls hold to the old formatter stay
    // good.
    EXPECT_EQ(registrar.addSharedObject(std::make_unique<AM_BtnValueToStringObject>("onoff", "0", "1")), first);
    EXPECT_EQ(registrar.getSharedObjectCount(), 13);
    EXPECT_EQ(registrar.findSharedObject("Onoff"), nullptr);
}

TEST_F(ProcessRegistrar, TwoEditorsRegisterOnceAndTheLastTakesItAway)
{
    // Taken before the first acquire, so that the registry's own memory is not part of the
    // baseline.
    const TrackedAllocStats before = trackedAllocStats();
    // The counts below assume a start from nothing, so an instance left over from elsewhere ends
    // the test here.
    ASSERT_EQ(AM_View_ControlsRegistrar::instance(), nullptr);

    AM_View_ControlsRegistrar* first = AM_View_ControlsRegistrar::acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTypeCount(), 83);
    EXPECT_EQ(first->getSharedObjectCount(), 13);
    AM_View_ControlsRegistrar* second = AM_View_ControlsRegistrar::acquire();
    // The second acquire raises the user count and hands out the same object. Types and formatters
    // are not registered a second time.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->getTypeCount(), 83);
    EXPECT_EQ(AM_View_ControlsRegistrar::getUserCount(), 2);

    AM_View_ControlsRegistrar::release();
    EXPECT_EQ(AM_View_ControlsRegistrar::instance(), first); // one editor still holds it
    AM_View_ControlsRegistrar::release();
    EXPECT_EQ(AM_View_ControlsRegistrar::instance(), nullptr);
    EXPECT_EQ(AM_View_ControlsRegistrar::getUserCount(), 0);
    AM_View_ControlsRegistrar::release(); // one too many changes nothing
    EXPECT_EQ(AM_View_ControlsRegistrar::getUserCount(), 0);

    // The formatters and the object host lived in tracked memory.
    const TrackedAllocStats after = trackedAllocStats();
    // Blocks and bytes both have to return to the baseline, since the last release destroys the
    // registrar with everything it holds.
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);

    // The next editor builds it anew.
    AM_View_ControlsRegistrar* again = AM_View_ControlsRegistrar::acquire();
    EXPECT_EQ(again->getTypeCount(), 83);
    AM_View_ControlsRegistrar::release();
}

namespace {

// The controls for a module's parameters, made in a container of the given width.
struct ParameterControlsRig {
    // Declared before the registrar and so destroyed after it.
    AM_EditorRig rig;
    AM_View_ControlsRegistrar registrar;
    AM_TestPane* container = nullptr;

    explicit ParameterControlsRig(float width)
    {
        registrar.registerType(withCreator("Knob", &AM_TestKnob::create), 1);
        registrar.registerType(withCreator("Button On-Off", &AM_TestKnob::create), 11);
        registrar.registerType(withCreator("Display", &AM_TestRange::create), 5);
        registrar.registerType(withCreator("Label", &AM_TestLabel::create), 7);
        registrar.registerBuiltinTypes();
        rig.viewMan.registerControlType("Label", &AM_TestLabel::create, 64, 12);
        // The height is the same for all tests; the width decides how many controls fit in a row.
        const float rect[4] = {0.0f, 0.0f, width, 300.0f};
        container = static_cast<AM_TestPane*>(AM_TestPane::create(&rig.viewMan, rect));
        rig.viewMan.addTopControl(container, nullptr);
    }

    // Connects the engine and then makes the controls, so a test has to add its modules and
    // parameters before it calls this. Returns the number of controls made.
    int32_t build(int32_t module)
    {
        rig.connect();
        return registrar.createParameterControls(rig.viewMan, container, module);
    }

    // The container's direct children in the order they were made. Name labels hang below their
    // own control and are not in this list.
    std::vector<AM_ViewControl*> made() const
    {
        std::vector<AM_ViewControl*> controls;
        for (AM_Tree* node = container->getFirstChild(); node; node = node->getNextSibling())
            controls.push_back(static_cast<AM_ViewControl*>(node));
        return controls;
    }
};

} // namespace

TEST(ControlsRegistrar, ThreeSwitchesWrapInAContainerHundredWide)
{
    ParameterControlsRig p(100.0f);
    const int32_t module = p.rig.engine.addModule("SEQ");
    for (const char* name : {"On1", "On2", "On3"})
        p.rig.engine.addParameter("SEQ", name, name, 0, 0.0f, 1.0f);
    ASSERT_EQ(p.build(module), 3);

    const std::vector<AM_ViewControl*> controls = p.made();
    ASSERT_EQ(controls.size(), 3u);
    // Switches are 26 wide with a margin and gap of 12. The first starts at 12, the second at 12 +
    // 26 + 12 = 50. A third at 88 would end at 114, past the width of 100, so it goes back to x 12
    // in a new row 36 lower.
    const float expected[3][2] = {{12, 12}, {50, 12}, {12, 48}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float* bounds = controls[i]->getBounds();
        EXPECT_EQ(bounds[0], expected[i][0]);
        EXPECT_EQ(bounds[1], expected[i][1]);
        EXPECT_EQ(bounds[2], 26.0f);
        EXPECT_EQ(bounds[3], 12.0f);
        EXPECT_EQ(controls[i]->getPortParameter(0), p.rig.find("SEQ", i == 0 ? "On1" : i == 1 ? "On2" : "On3"));
        EXPECT_TRUE(controls[i]->getState() & AM_ViewControl::STATE_EDIT);
        EXPECT_TRUE(controls[i]->isShown(false));
        // Its name label, centred below it.
        auto* label = dynamic_cast<AM_TestLabel*>(controls[i]->getFirstChild());
        ASSERT_NE(label, nullptr);
        // The label's bounds are in the same coordinates as the control's, not relative to it: in
        // the first row its top is 12 + 12 = 24.
        EXPECT_EQ(label->getBounds()[1], bounds[1] + bounds[3]);
    }
}

TEST(ControlsRegistrar, ParameterKindsChooseTheControl)
{
    // Wide enough for all the controls to stay in one row, so the positions depend on nothing but
    // the widths before them.
    ParameterControlsRig p(1000.0f);
    const int32_t module = p.rig.engine.addModule("ENV");
    const int32_t other = p.rig.engine.addModule("LFO");
    p.rig.engine.addParameter("ENV", "Att", "Attack", 1, 0.0f, 10.0f);      // Knob
    p.rig.engine.addParameter("ENV", "Meter", "Meter", 3, 0.0f, 1.0f);      // type 3: none
    // Type 0 like the switches of the test above, but with a range up to 2 instead of 1, which
    // makes it a Display and not a button.
    p.rig.engine.addParameter("ENV", "Mode", "Mode", 0, 0.0f, 2.0f);        // Display
    p.rig.engine.addParameter("ENV", "Hide", "Hidden", 1, 0.0f, 1.0f, 0.0f, 0x100); // left out
    p.rig.engine.addParameter("LFO", "Rate", "Rate", 1, 0.0f, 1.0f);        // another module
    p.rig.engine.addParameter("ENV", "Pos", "Pad", 2, 0.0f, 1.0f);          // Knob
    ASSERT_EQ(p.build(module), 3);
    const std::vector<AM_ViewControl*> controls = p.made();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_STREQ(controls[0]->getTypeName(), "TestKnob");
    EXPECT_EQ(controls[0]->getBounds()[2], 48.0f);
    EXPECT_STREQ(controls[1]->getTypeName(), "TestRange");
    // The Display follows the 48 wide knob directly, at 72: the parameters left out between them
    // take no room.
    EXPECT_EQ(controls[1]->getBounds()[0], 12.0f + 48.0f + 12.0f);
    EXPECT_EQ(controls[1]->getBounds()[2], 64.0f);
    EXPECT_STREQ(controls[2]->getTypeName(), "TestKnob");
    // The third control belongs to Pos, so the LFO parameter added before it was passed over.
    EXPECT_EQ(controls[2]->getPortParameter(0), p.rig.find("ENV", "Pos"));
    // A module without matching parameters builds nothing.
    EXPECT_EQ(p.registrar.createParameterControls(p.rig.viewMan, p.container, other + 100), 0);
}
