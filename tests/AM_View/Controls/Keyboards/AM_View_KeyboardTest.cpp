// The on-screen keyboard over the fake bridge: what a click sends, in
// order, for points over the whole keyboard; the polled held-key map and
// meters; what the held keys and the marked note draw.

#include "AM_View/Controls/Keyboards/AM_View_Keyboard.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Sends = std::vector<std::pair<int32_t, float>>;

// Plays the on-screen keyboard with simulated clicks and a held-key map, and checks the values it
// sends and the keys it draws. The rig binds the meter, note, velocity and key map ports, with the
// map's value pointer set to the rig's own 16 bytes. click() presses the mouse and returns the
// updates in the order they were sent; hold() marks a note as held and ticks, since the keyboard
// learns of map changes by polling. The mouse is never released, so a clicked note sounds on into
// the next click.
struct KeyboardRig : AM_ControlRig {
    AM_View_Keyboard* keys = nullptr;
    int32_t note = -1;
    int32_t velocity = -1;
    int32_t keyMeter = -1;
    int32_t keyMap = -1;
    alignas(4) uint8_t map[16] = {};

    KeyboardRig()
    {
        addType("Keyboard", &AM_View_Keyboard::create, 720, 108, CAPTION_BELOW);
        keyMeter = engine.addParameter("VCC", "KeyM", "KeyMeter", AM_ParamTypeMeter, 0, 127, 60);
        note = engine.addParameter("VCC", "RNote", "InternalNote", AM_ParamTypeInteger, 0, 127);
        velocity = engine.addParameter("VCC", "RVel", "InternalVel", AM_ParamTypeInteger, 0, 127);
        keyMap = engine.addParameter("VCC", "KeyP", "KeyPressed", AM_ParamTypeRawData, 0, 16, 1);
        connect();
        bridge.valuePointers[keyMap] = map;
        const float rect[4] = {0, 0, 720, 108};
        keys = make<AM_View_Keyboard>("Keyboard", rect);
        keys->connectParameter(AM_View_Keyboard::PORT_KEY_METER, find("VCC", "KeyM"));
        keys->connectParameter(AM_View_Keyboard::PORT_INTERNAL_KEY, find("VCC", "RNote"));
        keys->connectParameter(AM_View_Keyboard::PORT_INTERNAL_VEL, find("VCC", "RVel"));
        keys->connectParameter(AM_View_Keyboard::PORT_KEY_PRESSED, find("VCC", "KeyP"));
        // Calls made while connecting are dropped, so the tests start from an empty record.
        bridge.calls.clear();
    }

    Sends click(float x, float y)
    {
        bridge.calls.clear();
        const float at[2] = {x, y};
        keys->mouseDown(at, 0);
        Sends out;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            // Note updates become 2 and velocity updates 3; another parameter becomes -1, so an
            // unexpected send fails the comparison instead of going unnoticed.
            out.emplace_back(call.index == note ? 2 : call.index == velocity ? 3 : -1, call.value);
        }
        return out;
    }

    void hold(int32_t n)
    {
        // One bit per note, lowest bit first: note 43 is byte 5, bit 3. Bits are only ever set
        // here; to let go of a key a test clears the map byte itself.
        map[n >> 3] |= static_cast<uint8_t>(1u << (n & 7));
        tick(keys);
    }
};

} // namespace

TEST(Keyboard, GeometryOfTheDefaultSixtyOneKeys)
{
    KeyboardRig rig;
    // Notes 36 to 96 are five octaves and one more C: 5 * 7 + 1 = 36 white and 5 * 5 = 25 black
    // keys. 720 / 36 gives the width of 20, and seven of those the octave of 140.
    EXPECT_EQ(rig.keys->whiteCount, 36);
    EXPECT_EQ(rig.keys->blackCount, 25);
    EXPECT_EQ(rig.keys->octaveCount, 5);
    EXPECT_FLOAT_EQ(rig.keys->whiteKeyWidth, 20.0f);
    EXPECT_FLOAT_EQ(rig.keys->octaveWidth, 140.0f);
    EXPECT_EQ(rig.keys->blackKeyHeight, 70.0f);

    // Every point of both zones plays one of the 61 keys, and all of them are reached.
    std::set<int32_t> notes;
    for (float x = 0.5f; x < 720.0f; x += 1.0f) {
        // 69 and 71 lie on both sides of the black keys' lower edge at 70, so both zones are
        // sampled right at their border.
        for (float y : {10.0f, 69.0f, 71.0f, 107.0f}) {
            const AM_View_Keyboard::NoteAt hit = rig.keys->noteAt(x, y);
            ASSERT_GE(hit.note, 36) << x;
            ASSERT_LE(hit.note, 96) << x;
            // Velocity 0 is what a release sends, so a click must not produce it by its position.
            ASSERT_GE(hit.velocity, 1);
            ASSERT_LE(hit.velocity, 127);
            notes.insert(hit.note);
        }
    }
    EXPECT_EQ(notes.size(), 61u);
}

TEST(Keyboard, AClickSendsTheNoteThenItsVelocity)
{
    struct Case {
        const char* what;
        float x, y;
        Sends sends;
    };
    // Velocity falls as y grows. The same y of 10 gives 110 on F sharp, which is 70 high, but 117
    // on the top C, which is played over its full 108. At x = 140 the division by 20 gives 7, the
    // next octave's C, yet B (47) is expected. Above the top C a C sharp would be note 97, which
    // this keyboard does not have.
    const Case cases[] = {
        {"first key, top row: 127, not 128", 10, 0, {{2, 36}, {3, 127}}},
        {"lower zone of C", 10, 107, {{2, 36}, {3, 3}}},
        {"bottom row of a black key", 20, 70, {{2, 37}, {3, 1}}},
        {"F sharp", 78, 10, {{2, 42}, {3, 110}}},
        {"an octave's right edge plays its last white key", 140, 100, {{2, 47}, {3, 11}}},
        {"the top C", 710, 100, {{2, 96}, {3, 11}}},
        {"the top C's upper corner is no key above it", 718, 10, {{2, 96}, {3, 117}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardRig rig;
        EXPECT_EQ(rig.click(c.x, c.y), c.sends);
    }
}

TEST(Keyboard, ASecondKeyReleasesTheFirstAndAHeldKeyReleasesThePreviousNoteThenItself)
{
    KeyboardRig rig;
    EXPECT_EQ(rig.click(10, 100), (Sends{{2, 36}, {3, 11}}));
    // The first pair repeats note 36 with velocity 0, which is its release; only then does 38
    // start.
    EXPECT_EQ(rig.click(30, 100), (Sends{{2, 36}, {3, 0}, {2, 38}, {3, 11}})) << "the old note ends first";
    rig.hold(40);
    EXPECT_EQ(rig.click(50, 100), (Sends{{2, 38}, {3, 0}, {2, 40}, {3, 0}}))
        << "no note of the keyboard's own is left sounding";
    // Nothing of ours sounds now: a held key sends only its release.
    EXPECT_EQ(rig.click(50, 100), (Sends{{2, 40}, {3, 0}}));
    // A held key that is the keyboard's own note is released once.
    rig.map[5] = 0;
    EXPECT_EQ(rig.click(90, 100), (Sends{{2, 43}, {3, 11}}));
    rig.hold(43);
    // Note 43 is both the keyboard's own sounding note and a held key; the two reasons to release
    // it must give one pair, not two.
    EXPECT_EQ(rig.click(90, 100), (Sends{{2, 43}, {3, 0}}));
}

TEST(Keyboard, PollsTheWholeKeyMapAndDrawsHeldKeysAtTheirPlace)
{
    KeyboardRig rig;
    AM_TestShape* images[16] = {};
    for (int32_t i = AM_View_Keyboard::GRAPHIC_TOP_KEY; i < 16; ++i) {
        images[i] = new AM_TestShape(&rig.viewMan, 0);
        // Image 3 is the top key at full white width; 4 to 15 are the twelve semitones of an
        // octave, so a note's image is 4 + (note - 36) % 12.
        images[i]->setWidth(i == 3 ? 20.0f : 12.0f);
        images[i]->setHeight(108.0f);
        rig.keys->setGraphicSlot(images[i], i);
    }
    // First byte empty and the last byte set: a text copy would lose both.
    rig.map[15] = 0x80; // note 127: not drawn
    rig.map[12] = 0x01; // note 96: the top key image
    rig.map[6] = 0x08;  // note 51: D sharp of the second octave
    rig.map[7] = 0x10;  // note 60: C of the third octave
    AM_ControlRig::tick(rig.keys);
    EXPECT_EQ(std::memcmp(rig.keys->pressedKeys, rig.map, 16), 0);

    AM_RecordingContext context;
    rig.keys->draw(context);
    ASSERT_EQ(images[4 + 3]->draws.size(), 1u) << "D sharp";
    // 51 - 36 = 15 is octave 1, semitone 3: 140 for the octave, then the place of D sharp within
    // it.
    EXPECT_FLOAT_EQ(images[4 + 3]->draws[0].rect.x, 140.0f + 35.0f - 1.0f);
    EXPECT_FLOAT_EQ(images[4 + 3]->draws[0].rect.width, 12.0f);
    // Note 96 is a C as well; a single draw here shows that it used the top key image and not this
    // one.
    ASSERT_EQ(images[4]->draws.size(), 1u) << "C 60";
    EXPECT_FLOAT_EQ(images[4]->draws[0].rect.x, 280.0f);
    ASSERT_EQ(images[3]->draws.size(), 1u) << "the top key";
    // Five octaves of 140 lie to the left of the top key.
    EXPECT_FLOAT_EQ(images[3]->draws[0].rect.x, 700.0f);
    // 127 - 36 = 91 is semitone 7, the image it would get if notes above 96 were not left out.
    EXPECT_EQ(images[4 + 7]->draws.size(), 0u) << "note 127 has no image";
    for (AM_TestShape* image : images) {
        delete image;
    }
}

TEST(Keyboard, TheMarkedNoteThickensOnlyTheBottomEdgeOfItsKey)
{
    struct LineContext : AM_RecordingContext {
        struct Line {
            Point a, b;
            float width;
        };
        std::vector<Line> lines;
        // The base class is not called, so these lines are recorded here only.
        void drawLine(Point a, Point b, float width) override { lines.push_back({a, b, width}); }
    };
    KeyboardRig rig;
    auto* border = new AM_Colour(&rig.viewMan, "test border", 0x000000FF);
    rig.keys->setColourSlot(border, AM_View_Keyboard::COLOUR_BORDER);
    // 62 - 36 = 26 is octave 2, semitone 2, the second white key there: 2 * 7 + 1 = 15, counted
    // from 0, with its left edge at 300.
    const float marked = 62; // D of the third octave: white key 15
    rig.keys->parameterValueChanged(AM_View_Keyboard::PORT_KEY_METER, &marked);
    LineContext context;
    rig.keys->draw(context);
    // Two border lines for each of the 61 keys make 122, so the marked key gets no extra line; one
    // of its two is drawn thicker.
    ASSERT_EQ(context.lines.size(), 2u * (36 + 25));
    std::vector<LineContext::Line> thick;
    for (const auto& line : context.lines) {
        if (line.width != 1.0f) {
            thick.push_back(line);
        }
    }
    ASSERT_EQ(thick.size(), 1u);
    EXPECT_FLOAT_EQ(thick[0].width, 4.0f);
    EXPECT_FLOAT_EQ(thick[0].a.y, 108.0f - 1.5f) << "the bottom edge";
    // The line runs from right to left: b is the left end at 300.5 and a the right end at 318.5.
    EXPECT_FLOAT_EQ(thick[0].b.x, 15 * 20.0f + 0.5f);
    EXPECT_FLOAT_EQ(thick[0].a.x, 15 * 20.0f + 0.5f + 18.0f);
    // The rig outlives this colour, so the slot is emptied before the delete; otherwise the
    // control would keep a dangling pointer.
    rig.keys->setColourSlot(nullptr, AM_View_Keyboard::COLOUR_BORDER);
    delete border;
}
