// What the control base draws over controls: the skin editor's outlines and
// handles, the lock marker, the MIDI frames, and one combined edit overlay
// against a golden image.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Packs float channels in 0 to 1 into one number with red in the top byte and alpha in the lowest.
// Colours set through objects and colours set as raw RGBA can then be compared in the same form. A
// null colour counts as opaque black.
AM_Rgba32 packed(const AM_Colour* colour)
{
    // Rounding rather than truncating brings a stored byte back unchanged when its float form
    // falls slightly short; 0.5 gives 127.5 and so 128.
    const auto byte = [](float channel) { return static_cast<AM_Rgba32>(std::lround(channel * 255.0f)); };
    return colour ? (byte(colour->getRed()) << 24) | (byte(colour->getGreen()) << 16) |
                        (byte(colour->getBlue()) << 8) | byte(colour->getAlpha())
                  : 0x000000FF;
}

/// Records which shapes are drawn, where and in which colour.
class RecordingContext : public AM_Context {
public:
    // The colour is copied in at the moment of drawing, so a later colour change does not alter
    // recorded shapes. The text stays empty for strokes and fills.
    struct Op {
        std::string what;
        Rect rect;
        AM_Rgba32 colour;
        std::string text;
    };
    // There is no surface behind this context, so it has to say yes for drawing code that asks
    // first to go ahead.
    bool canDraw() override { return true; }
    void setColour(const AM_Colour* colour) override { current = packed(colour); }
    void setColourRGBA32(AM_Rgba32 value) override { current = value; }
    // The width becomes part of the name, cut to a whole number: 1.0 is recorded as "stroke1" and
    // 2.0 as "stroke2". The tests use that to tell the edit outline from the MIDI frame.
    void strokeRect(const Rect& rect, float width) override { ops.push_back({"stroke" + std::to_string(int(width)), rect, current, {}}); }
    void fillRect(const Rect& rect) override { ops.push_back({"fill", rect, current, {}}); }
    void drawText(const char* text, const Rect& box, int32_t, bool) override { ops.push_back({"text", box, current, text}); }
    // Returns copies in drawing order, so an index into the result is the order of drawing. The
    // name must match exactly.
    std::vector<Op> named(const std::string& what) const
    {
        std::vector<Op> out;
        for (const Op& op : ops) {
            if (op.what == what) {
                out.push_back(op);
            }
        }
        return out;
    }
    // Starts at the same opaque black that packed() gives for a null colour.
    AM_Rgba32 current = 0x000000FF;
    std::vector<Op> ops;
};

// A visible root pane of 200 by 120, the size that the clip, the dirty rectangles and the golden
// image below are built on.
struct Rig : AM_EditorRig {
    AM_ViewControl* root = nullptr;
    Rig()
    {
        const float whole[4] = {0.0f, 0.0f, 200.0f, 120.0f};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }
    // The cast relies on create() of AM_TestKnob making an AM_TestKnob. The pointer returned is
    // for use in the test, which does not delete it.
    AM_TestKnob* add(AM_ViewControl* parent, float x, float y, float w, float h)
    {
        const float rect[4] = {x, y, w, h};
        auto* knob = static_cast<AM_TestKnob*>(AM_TestKnob::create(&viewMan, rect));
        parent->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
        return knob;
    }
};

TEST(ViewControlOverlays, ASelectedControlHasItsRedOutlineAndEightHandles)
{
    Rig rig;
    AM_TestKnob* knob = rig.add(rig.root, 10, 20, 100, 40);
    // The bit is ORed in so that state the knob already has, such as what adding it to the pane
    // set, is kept.
    knob->setState(knob->getState() | AM_ViewControl::STATE_SELECTED);
    RecordingContext context;
    knob->drawEditOverlay(context);
    const auto outline = context.named("stroke1");
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].colour, 0xFF0000FFu);
    // A line one unit wide is centred on its path, so the path is moved in by a half: x is 10 +
    // 0.5 and the width 100 - 1 = 99. The stroke then fills 10 to 110 exactly.
    EXPECT_EQ(outline[0].rect.x, 10.5f);
    EXPECT_EQ(outline[0].rect.width, 99.0f);
    const auto handles = context.named("fill");
    ASSERT_EQ(handles.size(), 8u);
    // Handles run row by row without the centre one. The last column is 110 - 5 = 105 and the last
    // row 60 - 5 = 55; the middle ones, 10 + 95 / 2 = 57.5 and 20 + 35 / 2 = 37.5, are expected
    // rounded up to 58 and 38.
    const float expected[8][2] = {{10, 20}, {58, 20}, {105, 20}, {10, 38}, {105, 38}, {10, 55}, {58, 55}, {105, 55}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(handles[i].rect.x, expected[i][0]) << i;
        EXPECT_EQ(handles[i].rect.y, expected[i][1]) << i;
        EXPECT_EQ(handles[i].rect.width, 5.0f);
    }

    struct Case {
        uint32_t addState;
        uint32_t flags;
        AM_Rgba32 colour;
        size_t handles;
    };
    // The flags choose the hue and the state the alpha byte: FF when selected, A0 inside a
    // selection, 40 when neither. Being inside a selection wins over being selected, as the second
    // row shows, and it takes the handles away too.
    const Case cases[] = {
        {AM_ViewControl::STATE_SELECTED | AM_ViewControl::STATE_LOCKED, 0, 0xFF0000FF, 0}, // locked: no handles
        {AM_ViewControl::STATE_SELECTED | AM_ViewControl::STATE_IN_SELECTED, 0, 0xFF0000A0, 0},
        {AM_ViewControl::STATE_IN_SELECTED, 0x4000, 0x8080FFA0, 0},
        {0, 0x10000, 0x80FF8040, 0},
        {AM_ViewControl::STATE_SELECTED, 0x8000, 0x00FFFFFF, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.addState << " " << c.flags);
        // A fresh rig for each row, because state and flag bits are only ever added and would
        // carry over into the next one.
        Rig other;
        AM_TestKnob* control = other.add(other.root, 10, 20, 100, 40);
        control->setState(control->getState() | c.addState);
        control->setFlags(control->getFlags() | c.flags);
        RecordingContext recorded;
        control->drawEditOverlay(recorded);
        ASSERT_EQ(recorded.named("stroke1").size(), 1u);
        EXPECT_EQ(recorded.named("stroke1")[0].colour, c.colour);
        EXPECT_EQ(recorded.named("fill").size(), c.handles);
        EXPECT_EQ(recorded.named("text").size(), c.flags ? 1u : 0u) << "lights, surfaces and filters show their name";
    }
}

TEST(ViewControlOverlays, TheLockMarkerIsTheLockGraphicElseTheWordLocked)
{
    Rig rig;
    // The parameter carries the 0x800 flag; the knob's own state is not set to locked here. The
    // parameter must exist before connect(), and its record is fetched after.
    const int32_t index = rig.engine.addParameter("Osc", "Lvl", "Level", AM_ParamTypeReal, 0, 1, 0.5f, 0x800);
    rig.connect();
    AM_TestKnob* knob = rig.add(rig.root, 10, 20, 100, 40);
    knob->connectParameter(0, rig.bridge.getParameterRecord(index, false));

    RecordingContext plain;
    knob->drawOverlay(plain);
    const auto words = plain.named("text");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "locked");
    EXPECT_EQ(words[0].colour, 0xFF8800FFu);
    EXPECT_EQ(plain.getFontSize(), 10.0f);

    // Added after the knob was connected and drawn once, so the graphic has to be looked up by
    // name at drawing time.
    auto* lock = new AM_TestShape(&rig.viewMan, 0, "Lock");
    rig.viewMan.addGraphic(lock);
    RecordingContext withGraphic;
    knob->drawOverlay(withGraphic);
    EXPECT_TRUE(withGraphic.named("text").empty());
    ASSERT_EQ(lock->draws.size(), 1u);
    EXPECT_EQ(lock->draws[0].alpha, 1.0f);
    const Rect& at = lock->draws[0].rect;
    // Bottom edge 20 + 40 = 60 and centre 10 + 100 / 2 = 60: the same number on two different
    // axes.
    EXPECT_FLOAT_EQ(at.y + at.height, 60.0f) << "at the bottom of the control";
    EXPECT_FLOAT_EQ(at.x + at.width / 2.0f, 60.0f) << "centred";
}

TEST(ViewControlOverlays, MidiFramesOfUnsetSetAndWaitingParameters)
{
    Rig rig;
    // Only the first entry spells out std::pair; it fixes the element type that the other braces
    // convert to.
    for (auto [name, rgba] : {std::pair{"CC unset", 0x00FF003Fu}, {"CC set", 0x00FF005Fu}, {"CC select", 0x00FF00FFu}}) {
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, name, rgba));
    }
    const int32_t index = rig.engine.addParameter("Osc", "Lvl", "Level", AM_ParamTypeReal, 0, 1, 0.5f);
    rig.connect();
    AM_TestKnob* knob = rig.add(rig.root, 10, 20, 100, 40);
    knob->connectParameter(0, rig.bridge.getParameterRecord(index, false));
    AM_MIDIAssign map;
    // The view manager gets the address, so records appended in the loop below are seen by the
    // next draw.
    rig.viewMan.midiMap = &map;

    struct Case {
        const char* what;
        uint8_t kind; // 0: no assignment added
        bool add;
        bool waiting;
        AM_Rgba32 outline;
        size_t fills;
    };
    // The order of the rows matters, since one map serves them all and records pile up. The last
    // row adds nothing and still has the kind 1 record of the row before, so it expects a fill and
    // only its outline changes.
    const Case cases[] = {
        {"unassigned", 0, false, false, 0x00FF003F, 0},
        {"assigned kind 6 is not framed", 6, true, false, 0x00FF003F, 0},
        {"assigned", 1, true, false, 0x00FF003F, 1},
        {"waiting for MIDI learn", 1, false, true, 0x00FF00FF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.add) {
            MidiAssignment record;
            record.parameter = index;
            record.type = c.kind;
            map.append(record);
        }
        // The whole list is replaced each time, so waiting does not leak from one row into
        // another.
        rig.viewMan.midiWaiting = c.waiting ? std::vector<int32_t>{index} : std::vector<int32_t>{};
        RecordingContext context;
        knob->drawMidiAssignFrame(context);
        const auto frame = context.named("stroke2");
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].colour, c.outline);
        // A stroke two units wide on a path at 10 + 1 covers 10 to 12 and so stays inside the
        // control.
        EXPECT_EQ(frame[0].rect.x, 11.0f) << "inset by 1";
        const auto fills = context.named("fill");
        ASSERT_EQ(fills.size(), c.fills);
        if (!fills.empty()) {
            EXPECT_EQ(fills[0].colour, 0x00FF005Fu);
        }
    }
}

// A drawing pass over a pane tree twelve deep stays within the context's
// clip stack: the clip comes back as it was.
TEST(ViewControlOverlays, ADeepTreeLeavesTheClipAsItWas)
{
    Rig rig;
    AM_ViewControl* parent = rig.root;
    for (int depth = 0; depth < 12; ++depth) {
        const float rect[4] = {float(depth), float(depth), 150.0f, 100.0f};
        AM_ViewControl* pane = AM_TestPane::create(&rig.viewMan, rect);
        parent->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
        // Makes the next pane a child of this one; without it the twelve would be siblings and the
        // nesting would not be tested.
        parent = pane;
    }
    RecordingContext context;
    const Rect clip{0, 0, 200, 120};
    context.setClipRect(clip);
    const float dirty[4] = {0, 0, 200, 120};
    rig.root->drawInRect(context, dirty, true, true, true);
    // Twelve nested panes and the root.
    EXPECT_EQ(context.named("stroke1").size(), 13u) << "every pane's edit outline";
    // The nested panes are 150 wide, so a clip left over from one of them would show up here as a
    // smaller width.
    EXPECT_EQ(context.getClipRect().width, 200.0f);
}

// The combined edit overlay: a selected pane with its handles, a child
// inside it, an unselected sibling and a selected filter control.
TEST(ViewControlOverlays, CombinedEditOverlayMatchesTheGolden)
{
    Rig rig;
    AM_TestKnob* pane = rig.add(rig.root, 10, 10, 90, 60);
    AM_TestKnob* inner = rig.add(pane, 25, 25, 40, 25);
    AM_TestKnob* sibling = rig.add(rig.root, 120, 10, 60, 40);
    AM_TestKnob* filter = rig.add(rig.root, 120, 70, 60, 30);
    pane->setState(pane->getState() | AM_ViewControl::STATE_SELECTED);
    // The states are set by hand rather than by selecting the pane, so the picture depends on the
    // drawing code and not on selection logic.
    inner->setState(inner->getState() | AM_ViewControl::STATE_IN_SELECTED);
    filter->setState(filter->getState() | AM_ViewControl::STATE_SELECTED);
    filter->setFlags(filter->getFlags() | AM_GuiObject::FLAG_FILTER);
    filter->setName("");
    (void)sibling;
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 200, 120);
    const float dirty[4] = {0, 0, 200, 120};
    rig.root->drawInRect(context, dirty, true, true, true);
    AM_CairoTest::expectMatchesGolden(context.getOwnSurface(), "edit_overlay");
}

} // namespace
