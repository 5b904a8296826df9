// The RGB encoder over the fake bridge: the wrapping position and its undo
// step, the button's pulse and latch (and that a click is no edit), the
// polled colour, the ring and pad geometry, and the "Pad Mode" line.

#include "AM_View/Controls/Knobs/AM_View_EncoderRGB.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the RGB encoder over a fake engine and bridge that hold a position, a button and three
// colour meters. Input goes in by wheel, by press, or by arrive(), which reports a position as if
// it came from the engine; sent() then lists what the encoder wrote to one parameter. Time passes
// only through tick(), which both counts down the button's pulse and polls the colour. The drawing
// tests therefore tick first and then draw into a recording context, from which circles and fills
// are read.
struct EncoderRig : AM_ControlRig {
    AM_View_EncoderRGB* encoder = nullptr;
    int32_t position = 0;
    int32_t button = 0;
    int32_t colour[3] = {};

    // With withColours false the three meters are still added to the engine and only the ports
    // stay unconnected, so the black drawing comes from the empty ports.
    explicit EncoderRig(bool withColours = true)
    {
        addType("EncoderRGB", &AM_View_EncoderRGB::create, 64, 64);
        // The range is much wider than the 24 positions, so a wrap seen in a test comes from the
        // encoder and not from the parameter's limits.
        position = engine.addParameter("Pad", "Pos", "Position", AM_ParamTypeInteger, 0, 127);
        button = engine.addParameter("Pad", "Btn", "Button", AM_ParamTypeInteger, 0, 1);
        const char* const names[] = {"R", "G", "B"};
        for (int32_t i = 0; i < 3; ++i) {
            colour[i] = engine.addParameter("Pad", names[i], names[i], AM_ParamTypeMeter, 0, 1);
        }
        connect();
        encoder = make<AM_View_EncoderRGB>("EncoderRGB");
        encoder->connectParameter(AM_View_EncoderRGB::PORT_POSITION, find("Pad", "Pos"));
        encoder->connectParameter(AM_View_EncoderRGB::PORT_BUTTON, find("Pad", "Btn"));
        // Relies on the green and blue ports following PORT_RED directly, in the order of names.
        for (int32_t i = 0; withColours && i < 3; ++i) {
            encoder->connectParameter(AM_View_EncoderRGB::PORT_RED + i, find("Pad", names[i]));
        }
        // Drops whatever was called during connecting, so sent() lists only what a test causes.
        bridge.calls.clear();
    }

    // Keeps the order of the calls, so comparing the whole vector checks the number of writes,
    // their order and their values together.
    std::vector<float> sent(int32_t index) const
    {
        std::vector<float> out;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == index) {
                out.push_back(call.value);
            }
        }
        return out;
    }

    // Calls the encoder directly and leaves engine.values alone; a test that needs both to agree
    // sets the engine's value itself.
    void arrive(float value) { encoder->parameterValueChanged(AM_View_EncoderRGB::PORT_POSITION, &value); }
};

TEST(EncoderRGB, TheWheelWrapsThroughTwentyFourPositions)
{
    struct Case {
        float start;
        int32_t steps; // +1 or -1 each
        int32_t count;
        int32_t expected;
    };
    // A value from the engine is stored as it comes, rounded half up; the
    // wheel wraps what it turns.
    const Case cases[] = {{23, 1, 1, 0}, {0, -1, 3, 21}, {30, 1, 1, 7}, {2.5f, 1, 0, 3}, {2.49f, 1, 0, 2}};
    // 23 + 1 = 24 wraps to 0, three steps down from 0 give -3 and so 21, and 30 + 1 = 31 gives 7.
    // A count of 0 checks only the rounding on arrival: 2.5 becomes 3 and 2.49 becomes 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " turned " << c.steps * c.count);
        EncoderRig rig;
        rig.engine.values[static_cast<size_t>(rig.position)] = c.start;
        rig.arrive(c.start);
        if (c.count == 0) {
            EXPECT_EQ(rig.encoder->getPosition(), c.expected);
            continue;
        }
        rig.encoder->beginWheelGesture();
        for (int32_t i = 0; i < c.count; ++i) {
            rig.encoder->mouseWheel(static_cast<float>(c.steps), 0);
        }
        rig.encoder->endWheelGesture();
        EXPECT_EQ(rig.encoder->getPosition(), c.expected);
        ASSERT_FALSE(rig.sent(rig.position).empty());
        // What is sent is the wrapped position, so from 30 the engine gets 7 and not 31.
        EXPECT_EQ(rig.sent(rig.position).back(), static_cast<float>(c.expected));
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "a run of steps is one undo step";
    }
    EncoderRig stored;
    stored.arrive(30);
    EXPECT_EQ(stored.encoder->getPosition(), 30) << "no wrap on arrival";
}

TEST(EncoderRGB, AnOrdinaryClickIsAPulseOfThreeTicksAndNoEdit)
{
    EncoderRig rig;
    const float at[2] = {32, 32};
    // The press is not kept, so however long it is held no release follows.
    EXPECT_FALSE(rig.encoder->handlePress(at, 0));
    EXPECT_TRUE(rig.encoder->isPressed());
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1}));
    // Two ticks leave the button at 1; the third, below, sends the 0.
    AM_ControlRig::tick(rig.encoder, 2);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1}));
    AM_ControlRig::tick(rig.encoder);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1, 0}));
    EXPECT_FALSE(rig.encoder->isPressed());
    // The countdown must stop once it has run out, or later ticks would send further zeros.
    AM_ControlRig::tick(rig.encoder, 5);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1, 0})) << "no second 0";
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "the button leaves no undo step";

    // A click during the countdown presses again and restarts it.
    rig.bridge.calls.clear();
    rig.encoder->handlePress(at, 0);
    AM_ControlRig::tick(rig.encoder, 2);
    rig.encoder->handlePress(at, 0);
    // Four ticks have now passed since the first press but only two since the second. Had the
    // countdown not restarted, a 0 would already be in the list.
    AM_ControlRig::tick(rig.encoder, 2);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1, 1}));
    AM_ControlRig::tick(rig.encoder);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1, 1, 0}));
}

TEST(EncoderRGB, AnAlternateClickLatchesUntilTheNextClicksRelease)
{
    EncoderRig rig;
    const float at[2] = {32, 32};
    // Unlike the plain click this press returns true, so it is kept and a release will follow.
    // That release must leave the button down.
    EXPECT_TRUE(rig.encoder->handlePress(at, AM_InputModifier::CONTEXT));
    rig.encoder->handleRelease(at);
    // Ten ticks are well past the three of a pulse, so a latched press clearly runs no countdown.
    AM_ControlRig::tick(rig.encoder, 10);
    EXPECT_TRUE(rig.encoder->isLatched());
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1}));

    // While latched, a plain press is kept as well, because the 0 is sent by its release.
    EXPECT_TRUE(rig.encoder->handlePress(at, 0));
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1})) << "nothing at the second press";
    rig.encoder->handleRelease(at);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1, 0}));
    EXPECT_FALSE(rig.encoder->isPressed());

    // A double click neither presses nor releases.
    rig.encoder->handleDoubleClick(at, 0);
    EXPECT_EQ(rig.sent(rig.button), (std::vector<float>{1, 0}));
    EXPECT_FALSE(rig.encoder->isPressed());
}

TEST(EncoderRGB, TheColourIsPolledAndDrawnAsRingOrPad)
{
    EncoderRig rig;
    rig.engine.values[static_cast<size_t>(rig.colour[0])] = 1.0f;
    rig.engine.values[static_cast<size_t>(rig.colour[2])] = 0.5f;
    const int32_t before = rig.viewMan.invalidations;
    // The colour values were changed in the engine without telling the encoder, so only the poll
    // in this tick can find them.
    AM_ControlRig::tick(rig.encoder);
    EXPECT_GT(rig.viewMan.invalidations, before);
    EXPECT_FLOAT_EQ(rig.encoder->getRed(), 1.0f);
    EXPECT_FLOAT_EQ(rig.encoder->getBlue(), 0.5f);
    const int32_t unchanged = rig.viewMan.invalidations;
    AM_ControlRig::tick(rig.encoder);
    EXPECT_EQ(rig.viewMan.invalidations, unchanged) << "an unchanged colour asks for no redraw";

    AM_RecordingContext ring;
    rig.encoder->draw(ring);
    ASSERT_EQ(ring.circles.size(), 1u);
    EXPECT_FLOAT_EQ(ring.circles[0].centre.x, 32);
    // The ring is 6 wide, so its outer edge lies at 25.8 + 3 = 28.8, the same radius as the filled
    // disc drawn while pressed.
    EXPECT_FLOAT_EQ(ring.circles[0].radius, 25.8f);
    EXPECT_FLOAT_EQ(ring.circles[0].width, 6);
    // Red 1 gives FF, green was left at 0, and blue 0.5 x 255 = 127.5 rounds up to 80 in hex; the
    // last byte is full alpha.
    EXPECT_EQ(ring.circles[0].rgba, 0xFF0080FFu);

    const float at[2] = {32, 32};
    rig.encoder->handlePress(at, 0);
    AM_RecordingContext disc;
    rig.encoder->draw(disc);
    ASSERT_EQ(disc.circles.size(), 1u);
    EXPECT_FLOAT_EQ(disc.circles[0].radius, 28.8f);
    EXPECT_EQ(disc.circles[0].width, 0.0f) << "filled";

    // Three ticks end the pulse, so the pad below is drawn in its released state.
    AM_ControlRig::tick(rig.encoder, 3);
    rig.encoder->padMode = true;
    AM_RecordingContext pad;
    rig.encoder->draw(pad);
    // The outline comes first, inset by 2 on both sides (64 - 4 = 60), and the last fill is inset
    // by 4 (64 - 8 = 56).
    ASSERT_EQ(pad.fills.size(), 3u);
    EXPECT_TRUE(pad.fills[0].stroked);
    EXPECT_FLOAT_EQ(pad.fills[0].rect.x, 2);
    EXPECT_FLOAT_EQ(pad.fills[0].rect.width, 60);
    // The alpha byte 4D is 77, which is 0.3 x 255 = 76.5 rounded up.
    EXPECT_EQ(pad.fills[1].rgba, 0xFF00804Du) << "the inner fills at 0.3";
    EXPECT_FLOAT_EQ(pad.fills[2].rect.x, 4);
    EXPECT_FLOAT_EQ(pad.fills[2].rect.width, 56);
}

TEST(EncoderRGB, UnconnectedColourPortsDrawBlack)
{
    EncoderRig rig(false);
    AM_ControlRig::tick(rig.encoder);
    AM_RecordingContext context;
    rig.encoder->draw(context);
    ASSERT_EQ(context.circles.size(), 1u);
    // Black but opaque: the ring is still drawn, with full alpha.
    EXPECT_EQ(context.circles[0].rgba, 0x000000FFu);
}

TEST(EncoderRGB, PadModeLine)
{
    EncoderRig rig;
    // The line is left out of the script while the mode is off.
    EXPECT_EQ(AM_ControlRig::scriptOf(rig.encoder).find("Pad Mode"), std::string::npos);
    rig.encoder->readLayoutProperty("Pad Mode", 0, "YES");
    EXPECT_TRUE(rig.encoder->padMode);
    const std::string written = AM_ControlRig::scriptOf(rig.encoder);
    EXPECT_NE(written.find("name='Pad Mode' id='0' value='YES'"), std::string::npos) << written;
    // padMode is true at this point, so the check shows that any other spelling switches it off
    // and is not merely ignored.
    rig.encoder->readLayoutProperty("Pad Mode", 0, "yes");
    EXPECT_FALSE(rig.encoder->padMode) << "only YES is true";
}

} // namespace
