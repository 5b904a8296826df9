// The control base: typed value entry on port 0, key by key as the window's
// key table delivers them (digits, "+", "-", ".", letters, Return 13, Enter 3).

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test drives an AM_TestKnob through keyDown and checks three places: the typed entry, which
// is static and so shared by all controls, the view manager's text slot 0, and the engine's value
// array. Digits and letters collect in the entry and appear in the slot while the engine keeps its
// value; Return or Enter then turns the entry into a value clamped to the parameter's range. Plus
// and minus bypass the entry and step the value at once. The later tests cover when a control
// takes typed keys at all, what ends a sequence, and the frame that marks the receiving control.
constexpr float kRect[4] = {0.0f, 0.0f, 30.0f, 30.0f};
constexpr int32_t kReturn = 13;
constexpr int32_t kEnter = 3;

struct TypingRig : AM_EditorRig {
    // The entry is cleared first because it is static: text left by an earlier test would
    // otherwise join this one's keys. The parameters are added before connect, where the bridge
    // takes its copies of the engine's records, and the knob comes last because it is created on
    // the view manager.
    TypingRig()
    {
        AM_ViewControl::endTypedEntry();
        wave = engine.addParameter("Osc1", "Wave", "Osc1 Wave", 0, 0, 127, 0);
        tune = engine.addParameter("Osc1", "Tune", "Osc1 Tune", 1, -24, 24, 0);
        locked = engine.addParameter("Osc1", "Seed", "Osc1 Seed", 0, 0, 127, 0, 0x400);
        connect();
        knob.reset(static_cast<AM_TestKnob*>(AM_TestKnob::create(&viewMan, kRect)));
    }

    void bind(int32_t index) { knob->connectParameter(0, bridge.getParameterRecord(index, false)); }

    // Answers the result of the last key alone, and 0 for an empty string. The cast to unsigned
    // char keeps a byte above 127 from arriving as a negative key code.
    int32_t type(const std::string& keys, int32_t modifiers = 0)
    {
        int32_t result = 0;
        for (const char key : keys) {
            result = knob->keyDown(static_cast<unsigned char>(key), modifiers);
        }
        return result;
    }

    // Reads the engine's own array, so a test sees what was really written and not what the
    // control shows.
    float value(int32_t index) const { return engine.values[static_cast<size_t>(index)]; }

    int32_t wave, tune, locked;
    // Members of the derived struct are destroyed before those of the base, so the knob goes while
    // the view manager and bridge it uses still exist.
    std::unique_ptr<AM_TestKnob> knob;
};

TEST(TypedEntry, DigitsCollectUpToTenAndReturnSetsTheClampedValue)
{
    TypingRig rig;
    rig.bind(rig.wave);
    // Eleven digits: the last "1" is dropped. At Return the number 1234567890 is clamped to Wave's
    // maximum, 127.
    rig.type("12345678901");
    EXPECT_STREQ(AM_ViewControl::getTypedEntry(), "1234567890");
    EXPECT_STREQ(rig.viewMan.slots[0].name, "Number");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "1234567890");
    EXPECT_EQ(rig.viewMan.slots[0].module, nullptr);
    EXPECT_EQ(rig.value(rig.wave), 0.0f) << "nothing is set before Return";
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.wave), 127.0f);

    rig.type("42");
    rig.knob->keyDown(kEnter, 0);
    EXPECT_EQ(rig.value(rig.wave), 42.0f) << "Return ended the first sequence, Enter sets too";

    rig.bind(rig.tune);
    // The minus is no sign here. It takes Tune from 0 to -1 at once, then "1.5" collects, so
    // Return sets 1.5 and not -1.5.
    rig.type("-1.5");
    EXPECT_EQ(rig.value(rig.tune), -1.0f) << "'-' steps from 0; the digits after it collect";
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.tune), 1.5f);
}

TEST(TypedEntry, PlusAndMinusStepByTheModifiers)
{
    struct Case {
        const char* name;
        bool continuous;
        float start;
        char key;
        int32_t modifiers;
        float expected;
    };
    // The plain step is 1, Mod4 (0x4) makes it 10, and Shift (0x1) makes it 0.01 on a continuous
    // value only. So 125 + 10 = 135 stops at 127, 0 - 1 stays at 0, and 0x5, both modifiers on a
    // whole number, gives 1 + 10 = 11.
    const Case cases[] = {
        {"Mod4 up to the maximum", false, 125, '+', 0x4, 127},  {"plain", false, 125, '+', 0, 126},
        {"Mod4 down", false, 20, '-', 0x4, 10},                  {"to the minimum", false, 0, '-', 0, 0},
        {"Shift on a continuous value", true, 1, '+', 0x1, 1.01f}, {"Shift on whole numbers", false, 1, '+', 0x1, 2},
        {"Mod4 wins over Shift for whole numbers", false, 1, '+', 0x5, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypingRig rig;
        const int32_t index = c.continuous ? rig.tune : rig.wave;
        rig.bind(index);
        // Writing the engine's array notifies nobody, so parameterChanged follows to bring the
        // start value to the knob's port as well.
        rig.engine.values[static_cast<size_t>(index)] = c.start;
        rig.bridge.parameterChanged(index, &rig.engine.values[static_cast<size_t>(index)], false);
        rig.knob->keyDown(c.key, c.modifiers);
        EXPECT_FLOAT_EQ(rig.value(index), c.expected);
    }
}

TEST(TypedEntry, ValueNamesAreTypedAsAbbreviations)
{
    TypingRig rig;
    rig.bind(rig.wave);
    // The number beside a name is the value that gets set, not the name's place in the list: "Far"
    // is the sixth entry but stands for 200.
    rig.knob->valueNames = {{0, "LFO Triangle"}, {1, "LFO Random"}, {2, "Envelope1"}, {3, "Envelope2"},
                            {4, "PitchWheel"},   {200, "Far"}};

    // Case is ignored, and of two names that fit, the earlier in the list wins: "ENV" fits
    // Envelope1 and Envelope2 and gives 2.
    rig.type("ENV");
    EXPECT_STREQ(rig.viewMan.slots[0].name, "Value");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "Envelope1");
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.wave), 2.0f);

    // The letters need not be adjacent: "pw" reaches PitchWheel by its two capitals.
    rig.type("pw");
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.wave), 4.0f);

    rig.type("f");
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.wave), 127.0f) << "clamped to the maximum";

    // A letter that matches nothing after others starts over with itself.
    rig.type("lp");
    EXPECT_STREQ(AM_ViewControl::getTypedEntry(), "p");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "PitchWheel");
    rig.type("q");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "?!?") << "a single letter that matches nothing";
    EXPECT_EQ(rig.knob->keyDown(kReturn, 0), 0) << "the sequence ended: Return has nothing to set";
    // The "e" matches Envelope1, "eq" matches nothing, and the "q" the entry restarts with matches
    // nothing either, hence the marker text.
    rig.type("eq");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "?!?");

    rig.type("lfo");
    EXPECT_EQ(rig.type(std::string(8, 'x')), 0);
    EXPECT_STREQ(AM_ViewControl::getTypedEntry(), "x") << "each x restarts the sequence";
    rig.type("envelope1");
    rig.type("2"); // "envelope12" matches nothing: the 2 starts over
    EXPECT_STREQ(AM_ViewControl::getTypedEntry(), "2");
}

TEST(TypedEntry, AnUnmatchedNameAtReturnAnswersOne)
{
    TypingRig rig;
    rig.bind(rig.wave);
    rig.knob->valueNames = {{0, "Sine"}, {1, "Saw"}};
    rig.type("s");
    // Swapping the names after the "s" shows that Return matches the entry against the list as it
    // is then. The answer 1 tells this failure from the 0 given when no sequence is open.
    rig.knob->valueNames = {{0, "Tri"}};
    EXPECT_EQ(rig.knob->keyDown(kReturn, 0), 1);
    EXPECT_EQ(rig.value(rig.wave), 0.0f);
}

TEST(TypedEntry, OnlyPortZeroOfWholeOrContinuousTypeWithKeyControlOn)
{
    TypingRig rig;
    EXPECT_FALSE(rig.knob->acceptsTypedValue()) << "nothing connected";
    rig.bind(rig.wave);
    EXPECT_TRUE(rig.knob->acceptsTypedValue());
    rig.viewMan.keyControl = false;
    EXPECT_FALSE(rig.knob->acceptsTypedValue());
    // Key control goes back on so that the refusals below come from the flag and from the pane,
    // not from this switch.
    rig.viewMan.keyControl = true;

    rig.bind(rig.locked);
    EXPECT_FALSE(rig.knob->acceptsTypedValue()) << "flag 0x400: no typed entry";
    EXPECT_EQ(rig.type("5"), 0);
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.locked), 0.0f);
    // Neither the digit nor Return may reach the bridge; an unchanged value alone could also come
    // from writing 0.
    EXPECT_TRUE(rig.bridge.calls.empty());

    std::unique_ptr<AM_ViewControl> pane(AM_TestPane::create(&rig.viewMan, kRect));
    EXPECT_FALSE(pane->acceptsTypedValue());
}

TEST(TypedEntry, ANewControlOrATestOutsideASequenceEndsTheEntry)
{
    TypingRig rig;
    rig.bind(rig.wave);
    rig.type("12");
    EXPECT_TRUE(rig.knob->acceptsTypedValue());
    EXPECT_STREQ(AM_ViewControl::getTypedEntry(), "12") << "a sequence in progress stays";
    // Creating any control clears the shared entry, even though the keys were typed over another
    // one. The Return below therefore finds nothing to set and Wave stays at 0.
    std::unique_ptr<AM_ViewControl> other(AM_TestKnob::create(&rig.viewMan, kRect));
    EXPECT_STREQ(AM_ViewControl::getTypedEntry(), "");
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.wave), 0.0f);
}

/// Records the outlines drawn and the colour each was drawn in.
class FrameRecorder : public AM_Context {
public:
    struct Stroke {
        Rect rect;
        float width;
        AM_Rgba32 colour;
    };
    bool canDraw() override { return true; }
    // A colour given as an object is stored as 0, so a stroke drawn with it cannot be mistaken for
    // one in a frame colour set earlier.
    void setColour(const AM_Colour*) override { colour = 0; }
    void setColourRGBA32(AM_Rgba32 value) override { colour = value; }
    // The colour is copied with each stroke because later calls change the current one.
    void strokeRect(const Rect& rect, float width) override { strokes.push_back({rect, width, colour}); }
    AM_Rgba32 colour = 0;
    std::vector<Stroke> strokes;
};

// The run-mode frame over the control under the pointer that takes typed
// values: it shows where typed keys will go.
TEST(TypedEntry, TheTypingFrameMarksTheHoveredControlThatTakesTypedValues)
{
    struct Case {
        const char* what;
        bool keyControl;
        bool hovered;
        bool typedPort; // port 0 bound to a whole-number parameter (else flag 0x400)
        bool editing;
        bool framed;
    };
    const Case cases[] = {
        {"hovered, key control on, typed port", true, true, true, false, true},
        {"key control off", false, true, true, false, false},
        {"another control under the pointer", true, false, true, false, false},
        {"port 0 takes no typed values", true, true, false, false, false},
        {"edit mode draws the editor's outline instead", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypingRig rig;
        const float rect[4] = {10, 20, 30, 40};
        std::unique_ptr<AM_TestKnob> knob(static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, rect)));
        knob->connectParameter(0, rig.bridge.getParameterRecord(c.typedPort ? rig.wave : rig.locked, false));
        knob->setEditMode(c.editing);
        rig.viewMan.keyControl = c.keyControl;
        // In the unhovered case the pointer rests on the rig's own knob, so a control is hovered,
        // just not the one being drawn.
        rig.viewMan.hoverControl = c.hovered ? knob.get() : rig.knob.get();
        FrameRecorder context;
        knob->drawEditOverlay(context);
        EXPECT_EQ(knob->isHoverFrameShown(), c.framed);
        if (!c.framed) {
            // Other outlines may be drawn in these cases, so the strokes are checked for the
            // frame's colour and not for their number.
            for (const FrameRecorder::Stroke& stroke : context.strokes) {
                EXPECT_NE(stroke.colour, 0xFF800080u);
            }
            continue;
        }
        ASSERT_EQ(context.strokes.size(), 1u);
        const FrameRecorder::Stroke& frame = context.strokes[0];
        EXPECT_EQ(frame.colour, 0xFF800080u);
        EXPECT_EQ(frame.width, 2.0f);
        // The rectangle is x, y, width, height: 10 + 1 and 20 + 1 for the corner, 30 - 2 and 40 -
        // 2 for the size, one unit lost on each side.
        EXPECT_EQ((std::vector<float>{frame.rect.x, frame.rect.y, frame.rect.width, frame.rect.height}),
                  (std::vector<float>{11, 21, 28, 38}))
            << "the bounds inset by 1";
    }
}

// Drawing the frame asks acceptsTypedValue, which must not end a sequence
// being typed over the control.
TEST(TypedEntry, DrawingTheFrameKeepsASequenceInProgress)
{
    TypingRig rig;
    rig.bind(rig.wave);
    rig.knob->setEditMode(false);
    rig.viewMan.hoverControl = rig.knob.get();
    rig.type("4");
    FrameRecorder context;
    rig.knob->drawEditOverlay(context);
    // If drawing had ended the sequence, this digit would start a new one and Return would set 2
    // instead of 42.
    rig.type("2");
    rig.knob->keyDown(kReturn, 0);
    EXPECT_EQ(rig.value(rig.wave), 42.0f);
}

} // namespace
