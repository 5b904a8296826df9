// The meta range editor. Over a bare audio manager with eight meta sources
// of eight targets (the real parameter manager behind the adapters'
// bridge): the catalogue of meta parameters, the assignment number typed in
// edit mode, the press precedence of the handles and the scale, a target of
// -1, Shift's hundredths, and the bridge's records left as they were. Over
// the fake engine (its own targets and the host gesture log): the offsets'
// limits from the target's range, the double-click presets, a scale drag as
// one undo step with one host gesture, a target without a range, and the
// recorded drawing.

#include "AM_View/Controls/Pads/AM_View_MetaRange.h"

#include "AM_View/Controls/AM_ValueViewsRig.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Range = AM_View_MetaRange;

// The layout of eight sources with eight targets each is set before the core objects are created.
// The catalogue test relies on the resulting 64 assignments, "11" to "88".
std::unique_ptr<AM_AudioMan> metaInstrument()
{
    auto engine = std::make_unique<AM_AudioMan>(nullptr, 2, 0);
    engine->setMetaControlLayout(8, 8);
    engine->createCoreObjects();
    return engine;
}

/// A meta range editor of 107 x 16 at (0, 0) (an inner width of 100) over
/// the real parameter manager's meta parameters.
struct EngineRig {
    // The order of these members matters. The bridge is built from a reference to the engine, so
    // the engine has to be declared first. Destruction runs in reverse, so the bridge goes before
    // the engine it refers to.
    std::unique_ptr<AM_AudioMan> engine = metaInstrument();
    AM_EngineBridge bridge{*engine};
    AM_FakeViewMan viewMan;
    Range* editor = nullptr;

    // The editor keeps 7 of its width for itself, so 107 leaves an inner width of 100 and one
    // pixel is one percent of the track. A width of 307 leaves 300.
    explicit EngineRig(float width = 107)
    {
        viewMan.formatters.addStandardFormatters();
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
        const float rect[4] = {0, 0, width, 16};
        editor = static_cast<Range*>(Range::create(&viewMan, rect));
        viewMan.addTopControl(editor, nullptr);
        editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // The preset step is static and shared by all editors. It is put back to 0 here because an
        // earlier test may have left the cycle somewhere in the middle.
        Range::setPresetStep(0);
    }
    // The controls are deleted in the destructor's body, while the view manager, the bridge and
    // the engine still exist. After the body the members themselves go.
    ~EngineRig() { viewMan.deleteControls(); }

    // The result is the bridge's own record, or null for an unknown name. The helpers value() and
    // set() dereference it unchecked, so they may be called only with names that the catalogue
    // test proves to exist.
    const ParamDef* find(const char* name) { return bridge.findParameterIndex("PCore", name); }
    /// The instrument's "RnDm" (0 .. 100): a target the parameter manager
    /// takes (a continuous parameter outside the meta parameters).
    const ParamDef* random()
    {
        for (int32_t i = 0; i < bridge.getNumParameters(); ++i) {
            const ParamDef* p = bridge.getParameterRecord(i, false);
            if (p && p->shortNameView() == "RnDm") {
                return p;
            }
        }
        return nullptr;
    }
    // Reads the engine and not the editor, so a check through this sees what was really sent, even
    // where the editor shows something else.
    float value(const char* name) { return engine->getParameterValue(find(name)->index, false); }
    void set(const char* name, float v) { bridge.updateParameter(find(name)->index, &v); }
    /// Types the answer of the assignment number in edit mode (null: cancelled).
    void typeNumber(const char* text)
    {
        // Edit mode must be on for the double-click to ask for a number. Outside it the same
        // double-click cycles the offset presets, which is why the mode is switched off again at
        // the end.
        editor->setEditMode(true);
        const float at[2] = {5, 5};
        editor->handleDoubleClick(at, 0);
        // The first argument says whether the input was cancelled, so a null text counts as a
        // cancel and an empty text as a confirmed but empty answer.
        viewMan.finishTextInput(text == nullptr, text);
        editor->setEditMode(false);
    }
    /// Bound to assignment 2 3 with "RnDm" at 50 as its target (the
    /// bridge's assignment), the offsets set to 0.
    void bindToRandom()
    {
        typeNumber("23");
        float half = 50;
        bridge.updateParameter(random()->index, &half);
        bridge.assignMetaTarget(1, random()->index, 2);
        set("ML23", 0);
        set("MR23", 0);
        AM_ControlRig::tick(editor);
    }
    // A press, one drag and a release at a constant height. ASSERT_TRUE leaves only this helper
    // when the press is refused, so nothing is dragged then and the test goes on to its own value
    // checks.
    void gesture(float x, float y, float toX, int32_t modifiers = 0)
    {
        const float a[2] = {x, y};
        const float b[2] = {toX, y};
        ASSERT_TRUE(editor->handlePress(a, modifiers));
        editor->handleDrag(b);
        editor->handleRelease(b);
    }
};

TEST(MetaRangeEngine, TheParameterManagerDeclaresTheMetaCatalogue)
{
    EngineRig rig;
    const char* sources[] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};
    // The sources alternate between X and Y, two to a pad, so w % 2 picks the axis and w / 2 + 1
    // the pad. For w = 3 that is "Y_2" with the long name "Y2", and its targets start with "XY2 ".
    for (int32_t w = 0; w < 8; ++w) {
        SCOPED_TRACE(w);
        const ParamDef* source = rig.find(sources[w]);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->kind(), AM_ParamTypeRealFixed);
        EXPECT_EQ(source->minimum, -100);
        EXPECT_EQ(source->maximum, 100);
        EXPECT_EQ(std::string(source->longNameView()), std::string(w % 2 ? "Y" : "X") + std::to_string(w / 2 + 1));
        for (int32_t t = 0; t < 8; ++t) {
            // The short names carry source and target number, both from 1. With w = 3 and t = 4
            // the records are MT45, ML45 and MR45, and the target's long name is "XY2 TargetY5".
            const std::string at = std::to_string(w + 1) + std::to_string(t + 1);
            const std::string pad = "XY" + std::to_string(w / 2 + 1) + " ";
            const std::string number = std::to_string(t + 1);
            const ParamDef* target = rig.find(("MT" + at).c_str());
            const ParamDef* upper = rig.find(("ML" + at).c_str());
            const ParamDef* lower = rig.find(("MR" + at).c_str());
            // This has to be an assertion that stops the test, since the lines below read through
            // all three pointers.
            ASSERT_TRUE(target && upper && lower) << at;
            EXPECT_EQ(target->kind(), AM_ParamTypeParamIndex);
            EXPECT_EQ(target->minimum, -1);
            EXPECT_EQ(target->defaultValue, -1);
            EXPECT_EQ(std::string(target->longNameView()), pad + (w % 2 ? "TargetY" : "TargetX") + number);
            EXPECT_EQ(upper->kind(), AM_ParamTypeReal);
            EXPECT_EQ(upper->minimum, -100);
            EXPECT_EQ(upper->maximum, 100);
            EXPECT_EQ(upper->defaultValue, 50);
            EXPECT_EQ(std::string(upper->longNameView()), pad + (w % 2 ? "Up" : "Right") + number);
            EXPECT_EQ(lower->defaultValue, -50);
            EXPECT_EQ(std::string(lower->longNameView()), pad + (w % 2 ? "Down" : "Left") + number);
        }
    }
    // The catalogue order: sources first, then MT, ML, MR per assignment.
    EXPECT_LT(rig.find("Y_4")->index, rig.find("MT11")->index);
    EXPECT_EQ(rig.find("ML11")->index, rig.find("MT11")->index + 1);
    EXPECT_EQ(rig.find("MR11")->index, rig.find("MT11")->index + 2);
}

// An assignment number is exactly two digits, the first for the source and the second for the
// target, each from 1 to 8. One typed number binds all three ports together, and any other answer
// has to leave them alone.
TEST(MetaRangeEngine, TheTypedAssignmentNumberRebindsOnlyWhenItIsOne)
{
    {
        EngineRig rig;
        rig.typeNumber("23");
        EXPECT_EQ(rig.editor->getPortParameter(Range::PORT_UPPER), rig.find("ML23"));
        EXPECT_EQ(rig.editor->getPortParameter(Range::PORT_LOWER), rig.find("MR23"));
        EXPECT_EQ(rig.editor->getPortParameter(Range::PORT_PARAM), rig.find("MT23"));
        EXPECT_EQ(rig.editor->getSource(), rig.find("Y_1")) << "slot 2's source";
        EXPECT_STREQ(rig.editor->getPort(Range::PORT_UPPER)->formatter->getName(), "generic");
    }
    // The refused answers are a single digit, digits outside 1 to 8, a letter, a leading space, a
    // sign, an empty text and a cancel. The cast is needed because a bare nullptr has another type
    // than the literals, and the list's element type could not be deduced.
    for (const char* text : {"9", "90", "2x", " 23", "-23", "20", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text ? text : "cancelled");
        EngineRig rig;
        // The counter starts from 0 so that the check below counts this one double-click. The
        // input must be asked for exactly once even when its answer is then refused.
        rig.viewMan.textInputRequests = 0;
        rig.typeNumber(text);
        EXPECT_EQ(rig.viewMan.textInputRequests, 1);
        // A fresh rig starts without bound ports, so a null in each port shows that the refused
        // answer did not bind even a part of the assignment.
        for (int32_t port = 0; port < Range::PORT_COUNT; ++port) {
            EXPECT_EQ(rig.editor->getPortParameter(port), nullptr) << port;
        }
    }
}

TEST(MetaRangeEngine, PressesTakeTheNearerHandleTiesTheLowerThenTheScale)
{
    EngineRig rig;
    rig.bindToRandom();
    ASSERT_EQ(rig.editor->getTarget(), rig.random());
    // A target of 0 .. 100 does not reach below zero and so uses the unipolar scale. This decides
    // which graphic slot the test has to fill.
    EXPECT_FALSE(rig.editor->isBipolar());
    EXPECT_FLOAT_EQ(rig.editor->getUpperMaximum(), 100);
    // Both offsets at 0 of -100 .. 100: both anchors at x 53.5; the scale
    // (60 wide, the target at half of it) from 23.5 to 83.5.
    auto* scale = new AM_TestShape(&rig.viewMan, 0, "unipolar");
    scale->setWidth(60);
    scale->setHeight(16);
    rig.viewMan.addGraphic(scale);
    struct Case {
        float x, y;
        int32_t part;
    };
    // The first three points lie on the scale as well, yet a handle wins there. The upper handle
    // belongs to the top half and the lower one to the bottom half, and y 8 of 16 is equally far
    // from both, so the lower handle gets it. At x 30 only the scale is in reach, and x 100 is
    // beyond its end at 83.5.
    const Case cases[] = {{53.5f, 3, Range::PART_UPPER}, {53.5f, 8, Range::PART_LOWER},
                              {53.5f, 13, Range::PART_LOWER}, {30, 8, Range::PART_SCALE},
                              {100, 8, Range::PART_NONE}};
    // The first pass runs without a scale graphic. A press at x 30 finds nothing then, because the
    // scale can be grabbed only where it has a graphic with a width.
    for (bool graphic : {false, true}) {
        rig.editor->setGraphicSlot(graphic ? scale : nullptr, Range::GRAPHIC_UNIPOLAR);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (graphic ? " with scale" : ""));
            const float p[2] = {c.x, c.y};
            const int32_t expected = !graphic && c.part == Range::PART_SCALE ? Range::PART_NONE : c.part;
            EXPECT_EQ(rig.editor->partAt(p), expected);
            EXPECT_EQ(rig.editor->handlePress(p, 0), expected != Range::PART_NONE);
            // Each press is released without a drag, so no grabbed part is carried into the next
            // case and the offsets stay at 0, where the expected positions hold.
            rig.editor->handleRelease(p);
        }
    }
}

// What is shown and what is stored part ways here. Without a target the editor reports 0 for both
// offsets and falls back to limits of -100 and 100, while ML23 and MR23 keep 30 and -20 in the
// engine, ready for the next target.
TEST(MetaRangeEngine, ATargetOfMinusOneShowsNoOffsetsAndSendsNothing)
{
    EngineRig rig;
    rig.bindToRandom();
    rig.set("ML23", 30);
    rig.set("MR23", -20);
    EXPECT_FLOAT_EQ(rig.editor->getUpperValue(), 30);
    rig.set("MT23", -1);
    EXPECT_EQ(rig.editor->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(rig.editor->getUpperValue(), 0);
    EXPECT_FLOAT_EQ(rig.editor->getLowerValue(), 0);
    EXPECT_FLOAT_EQ(rig.editor->getUpperMaximum(), 100);
    EXPECT_FLOAT_EQ(rig.editor->getLowerMinimum(), -100);
    EXPECT_FLOAT_EQ(rig.value("ML23"), 30) << "nothing sent";
    EXPECT_FLOAT_EQ(rig.value("MR23"), -20);
}

TEST(MetaRangeEngine, WithShiftAHundredPixelsMoveByOneWhateverTheWidth)
{
    // Without Shift the movement is measured against the inner width, 100 and 300 here, so the
    // same drag would give different results. With Shift each pixel is worth 0.01 at both widths.
    for (float width : {107.0f, 307.0f}) {
        SCOPED_TRACE(width);
        EngineRig rig(width);
        rig.bindToRandom();
        auto* scale = new AM_TestShape(&rig.viewMan, 0, "unipolar");
        scale->setWidth(60);
        scale->setHeight(16);
        rig.viewMan.addGraphic(scale);
        rig.editor->setGraphicSlot(scale, Range::GRAPHIC_UNIPOLAR);
        // The handle's position is asked for and not written as a number, because it depends on
        // the width: the offset of 0 lies at 53.5 in the narrow editor and at 153.5 in the wide
        // one.
        const float handle = rig.editor->upperHandleX();
        rig.gesture(handle, 2, handle + 100, AM_InputModifier::SHIFT);
        EXPECT_FLOAT_EQ(rig.value("ML23"), 1.0f);
        // The press lies 20 left of the centre, which is on the scale of 60 centred there but
        // clear of the handles. The drag is again 100 pixels long and takes the target from 50 to
        // 49.
        rig.gesture(width / 2 - 20, 8, width / 2 + 80, AM_InputModifier::SHIFT);
        EXPECT_FLOAT_EQ(rig.engine->getParameterValue(rig.random()->index, false), 49.0f)
            << "the scale moves the other way";
    }
}

TEST(MetaRangeEngine, TheBridgesRecordsOfTheBoundParametersStayAsTheyWere)
{
    EngineRig rig;
    rig.typeNumber("23");
    rig.bridge.assignMetaTarget(1, rig.random()->index, 2);
    EXPECT_EQ(rig.bridge.getMetaTarget(1, 2), rig.random()->index);
    // These point at the bridge's live records, while the vector below holds copies by value. The
    // copies are taken after the binding, so the comparison covers only the steps that follow.
    const ParamDef* records[] = {rig.find("ML23"), rig.find("MR23"), rig.find("MT23"), rig.random()};
    std::vector<ParamDef> before;
    for (const ParamDef* record : records) {
        before.push_back(*record);
    }
    // The target arrives again, handles are dragged, the presets cycle.
    const float target = static_cast<float>(rig.random()->index);
    rig.set("MT23", target);
    AM_ControlRig::tick(rig.editor);
    rig.gesture(rig.editor->upperHandleX(), 2, 90);
    const float at[2] = {5, 5};
    // Three double-clicks from step 0 run through the whole preset cycle, so each preset has been
    // applied once before the records are compared.
    for (int32_t i = 0; i < 3; ++i) {
        rig.editor->handleDoubleClick(at, 0);
    }
    for (size_t i = 0; i < before.size(); ++i) {
        // The comparison is of raw bytes, so it covers the fields of the record without naming
        // them. The editor narrows the offsets' limits to the target's range, and this must happen
        // in the editor, since the records belong to the bridge.
        EXPECT_EQ(std::memcmp(&before[i], records[i], sizeof(ParamDef)), 0) << records[i]->shortName;
    }
}

// --- Over the fake engine ------------------------------------------------------------------

/// An editor of 107 x 16 on ML11, MR11 and MT11; targets "Bi" (-50 .. 50),
/// "Uni" (0 .. 100, at 30) and "Flat" (5 .. 5) of module "Osc", the last
/// two with host gestures; the source "X_1".
struct FakeRig : AM_ValueViewsRig {
    Range* editor = nullptr;
    int32_t source = -1;
    int32_t bi = -1;
    int32_t uni = -1;
    int32_t flat = -1;

    FakeRig()
    {
        addType("MetaRange", &Range::create, 167, 167, CAPTION_BELOW);
        source = engine.addParameter("PCore", "X_1", "X1", AM_ParamTypeRealFixed, -100, 100, 0);
        engine.addMetaSlots(1, 2);
        bi = engine.addParameter("Osc", "Bi", "Bipolar", AM_ParamTypeReal, -50, 50, 0);
        uni = engine.addParameter("Osc", "Uni", "Unipolar", AM_ParamTypeReal, 0, 100, 30, AM_ParamFlagPublic);
        flat = engine.addParameter("Osc", "Flat", "Flat", AM_ParamTypeReal, 5, 5, 5, AM_ParamFlagPublic);
        // The connection is made after the parameters were added, because the records looked up
        // below come from the bridge.
        connect();
        const float rect[4] = {0, 0, 107, 16};
        editor = make<Range>("MetaRange", rect);
        editor->connectParameter(Range::PORT_UPPER, find("PCore", "ML11"));
        editor->connectParameter(Range::PORT_LOWER, find("PCore", "MR11"));
        editor->connectParameter(Range::PORT_PARAM, find("PCore", "MT11"));
        Range::setPresetStep(0);
    }
    // A target is a parameter index kept as a float, and -1 stands for none. It is sent through
    // the bridge like any other value, and the tick lets the editor's timer run once before a test
    // looks at it.
    void target(int32_t index)
    {
        float v = static_cast<float>(index);
        bridge.updateParameter(find("PCore", "MT11")->index, &v);
        tick(editor);
    }
    float value(int32_t index) const { return engine.values[static_cast<size_t>(index)]; }
    float meta(const char* name) { return value(find("PCore", name)->index); }
};

TEST(MetaRangeFake, TheOffsetsLimitsFollowTheTargetsRange)
{
    struct Case {
        const char* name;
        float limit;
        bool bipolar;
    };
    // The limit is the target's whole span, maximum minus minimum: 50 - (-50) = 100 for "Bi", 100
    // - 0 = 100 for "Uni" and 5 - 5 = 0 for "Flat". Only "Bi" reaches below zero and counts as
    // bipolar.
    for (const Case& c : {Case{"Bi", 100, true}, Case{"Uni", 100, false}, Case{"Flat", 0, false}}) {
        SCOPED_TRACE(c.name);
        FakeRig rig;
        rig.target(rig.find("Osc", c.name)->index);
        EXPECT_FLOAT_EQ(rig.editor->getUpperMinimum(), -c.limit);
        EXPECT_FLOAT_EQ(rig.editor->getUpperMaximum(), c.limit);
        EXPECT_FLOAT_EQ(rig.editor->getLowerMinimum(), -c.limit);
        EXPECT_EQ(rig.editor->isBipolar(), c.bipolar);
        EXPECT_FLOAT_EQ(rig.find("PCore", "ML11")->maximum, 100) << "the record keeps its own range";
    }
}

TEST(MetaRangeFake, DoubleClicksCycleThroughThePresets)
{
    FakeRig rig;
    rig.target(rig.uni);
    // The presets below are derived from the target's current value, so their numbers hold only
    // while it is 30.
    ASSERT_FLOAT_EQ(rig.editor->getTargetValue(), 30);
    const float at[2] = {5, 5};
    // With the target at 30 of 0 .. 100 there are 30 down to the minimum and 70 up to the maximum.
    // The second preset spans exactly this range, the third is the same with the sides swapped,
    // and the fourth double-click wraps round to the first.
    const std::pair<float, float> expected[] = {{0, 0}, {-30, 70}, {70, -30}, {0, 0}};
    for (const auto& [upper, lower] : expected) {
        rig.editor->handleDoubleClick(at, 0);
        EXPECT_FLOAT_EQ(rig.meta("ML11"), upper);
        EXPECT_FLOAT_EQ(rig.meta("MR11"), lower);
    }
}

TEST(MetaRangeFake, AScaleDragIsOneUndoStepWithOneHostGesture)
{
    FakeRig rig;
    rig.target(rig.uni);
    AM_TestShape* scale = rig.shape("unipolar", 60, 16);
    rig.editor->setGraphicSlot(scale, Range::GRAPHIC_UNIPOLAR);
    rig.bridge.calls.clear();
    // At 30 of 0 .. 100 the scale starts 0.3 of its 60 pixels left of the centre, at 53.5 - 18 =
    // 35.5, so x 40 lies on it.
    const float press[2] = {40, 8};
    ASSERT_TRUE(rig.editor->handlePress(press, 0));
    EXPECT_EQ(rig.editor->getGrabbedPart(), Range::PART_SCALE);
    const float to[2] = {50, 8};
    rig.editor->handleDrag(to);
    rig.editor->handleRelease(to);
    EXPECT_FLOAT_EQ(rig.value(rig.uni), 20) << "10 of 100 pixels to the right: a tenth of the range down";
    std::vector<float> gestures;
    // Only the target's own gestures are collected. A begin is recorded as 1 and an end as 0, so a
    // second pair for the same drag would show up as extra entries.
    for (const AM_FakeBridge::Call& call : rig.bridge.callsOf("gesture")) {
        if (call.index == rig.uni) {
            gestures.push_back(call.value);
        }
    }
    EXPECT_EQ(gestures, (std::vector<float>{1, 0})) << "one begin, one end";
    EXPECT_TRUE(rig.bridge.openGestures.empty());
    EXPECT_EQ(rig.bridge.unmatchedGestureEnds, 0);

    // Undoing needs a step to exist, so the count is asserted first. The one step has to bring
    // back the target's 30 and leave the upper offset at its 50.
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.value(rig.uni), 30);
    EXPECT_FLOAT_EQ(rig.meta("ML11"), 50) << "the handles' records are of the same step";
}

// A span of 0 would turn any division by it into infinity or not a number. The source stands at
// 60, away from zero, and the scale and colours are set so that the drawing has something to
// compute.
TEST(MetaRangeFake, ATargetWithoutARangeIsNeitherDividedByNorDragged)
{
    FakeRig rig;
    rig.engine.values[static_cast<size_t>(rig.source)] = 60;
    rig.target(rig.flat);
    rig.editor->setGraphicSlot(rig.shape("unipolar", 60, 16), Range::GRAPHIC_UNIPOLAR);
    for (Range::Colour slot : {Range::BACKGROUND, Range::BORDER, Range::VALUE, Range::META_LINE}) {
        rig.editor->setColourSlot(rig.colour("c", 0x808080FF), slot);
    }
    rig.bridge.calls.clear();
    // The points are left, centre and right. Whether a press is accepted there is left open; what
    // counts is that an accepted one sends no invalid number and never moves the flat target.
    for (float x : {10.0f, 53.5f, 90.0f}) {
        const float press[2] = {x, 8};
        const float to[2] = {x + 30, 8};
        if (rig.editor->handlePress(press, 0)) {
            rig.editor->handleDrag(to);
            rig.editor->handleRelease(to);
        }
    }
    for (const AM_FakeBridge::Call& call : rig.bridge.callsOf("update")) {
        EXPECT_FALSE(std::isnan(call.value)) << call.index;
        EXPECT_NE(call.index, rig.flat);
    }
    AM_ShapeRecordingContext context;
    rig.editor->draw(context);
    for (const auto& line : context.lines) {
        EXPECT_FALSE(std::isnan(line.b.x));
    }
    for (const auto& polygon : context.polygons) {
        for (const Point& p : polygon) {
            EXPECT_FALSE(std::isnan(p.x));
        }
    }
}

TEST(MetaRangeFake, DrawsTheSnappedScaleTheSourceLineAndBothHandles)
{
    FakeRig rig;
    // These values are written straight into the engine without a notice through the bridge, so
    // they are in place before target() binds the parameter and ticks the editor.
    rig.engine.values[static_cast<size_t>(rig.source)] = 100;
    rig.engine.values[static_cast<size_t>(rig.bi)] = 10;
    rig.target(rig.bi);
    float upper = 100;
    rig.editor->setPortValue(Range::PORT_UPPER, &upper);
    AM_TestShape* scale = rig.shape("bipolar", 60, 16);
    rig.editor->setGraphicSlot(scale, Range::GRAPHIC_BIPOLAR);
    rig.editor->setColourSlot(rig.colour("line", 0x00FF00FF), Range::META_LINE);
    rig.editor->setColourSlot(rig.colour("value", 0xFF0000FF), Range::VALUE);
    AM_ShapeRecordingContext context;
    // A scale of 2 makes half a unit the smallest step on the screen, and the box is snapped to
    // that grid.
    context.setScale(2);
    rig.editor->draw(context);
    // 10 of -50 .. 50 is 0.6 of the scale: its box starts 36 left of the centre.
    ASSERT_EQ(scale->draws.size(), 1u);
    EXPECT_FLOAT_EQ(scale->draws[0].rect.x, 17.5f) << "53.5 - 36, on the half-pixel grid of scale 2";
    EXPECT_FLOAT_EQ(scale->draws[0].rect.width, 60);
    ASSERT_EQ(context.lines.size(), 1u);
    // The line's length is source times offset, scaled by inner width / 100 and 0.005: 100 * 100 *
    // 1 * 0.005 = 50. At full source it therefore ends at 103.5, the same x as the upper handle's
    // tip.
    EXPECT_FLOAT_EQ(context.lines[0].b.x, 53.5f + 100 * 100 * 1.0f * 0.005f) << "the offset at its limit";
    ASSERT_EQ(context.polygons.size(), 2u);
    // The upper handle is drawn first. Its second point is the tip at half the height, and an
    // offset at its limit puts it half the inner width from the centre, 53.5 + 50. The lower
    // handle's first point lies on the bottom edge.
    EXPECT_FLOAT_EQ(context.polygons[0][1].x, 103.5f) << "the upper handle at its maximum";
    EXPECT_FLOAT_EQ(context.polygons[0][1].y, 8);
    EXPECT_FLOAT_EQ(context.polygons[1][0].y, 16);
}

} // namespace
