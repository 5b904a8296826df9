// The graphics-driven keyboard over the fake bridge: its geometry from the
// key images (and what it does without them), the sends of press, glide
// and release in both control modes, the quantize buttons and the scale
// menu, port values that name no note, the held-key fading and its script
// lines.

#include "AM_View/Controls/Keyboards/AM_View_KeyboardV2.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sends = std::vector<std::pair<int32_t, float>>;

// The control under test on an AM_ControlRig, with three engine parameters and key images whose
// sizes give round numbers. The control is 720 wide, which is 36 white keys of 20, so a white key
// n starts at x = 20 * n and a y of 0 to 108 maps to a velocity of 0 to 127. The ports are left
// unconnected, so each test connects just those it needs.
struct V2Rig : AM_ControlRig {
    AM_View_KeyboardV2* keys = nullptr;
    std::vector<std::unique_ptr<AM_TestShape>> images;
    int32_t note = -1;
    int32_t velocity = -1;
    int32_t quantize = -1;

    explicit V2Rig(float imageWhiteKeys = 36, bool withImages = true)
    {
        addType("KeyboardV2", &AM_View_KeyboardV2::create, 720, 108, CAPTION_BELOW);
        note = engine.addParameter("VCC", "RNote", "InternalNote", AM_ParamTypeInteger, 0, 127);
        velocity = engine.addParameter("VCC", "RVel", "InternalVel", AM_ParamTypeInteger, 0, 127);
        quantize = engine.addParameter("VCC", "QtzKeys", "Quantize Key Bits", AM_ParamTypeInteger, 0, 4095);
        connect();
        const float rect[4] = {0, 0, 720, 108};
        keys = make<AM_View_KeyboardV2>("KeyboardV2", rect);
        // With withImages false the slots stay empty and computeGeometry is not called here, which
        // lets a test supply broken images of its own first.
        if (withImages) {
            // Key images 20 wide (black 12), as tall as the control: scale 1.
            giveImage(AM_View_KeyboardV2::GRAPHIC_BACKGROUND, 20 * imageWhiteKeys, 108);
            giveImage(AM_View_KeyboardV2::GRAPHIC_TOP_KEY, 20, 108);
            for (int32_t s = 0; s < 12; ++s) {
                // Bit s of 0xAB5 is set for the white semitones 0, 2, 4, 5, 7, 9 and 11. Semitone
                // 1 gives a 0 bit, so its image is 12 x 70, while semitone 4 gives a 1 bit and a
                // 20 x 108 image. The loop runs after the background and the top key, which puts
                // semitone s at images[2 + s].
                const bool black = ((0xAB5 >> s) & 1) == 0;
                giveImage(AM_View_KeyboardV2::GRAPHIC_KEY + s, black ? 12 : 20, black ? 70 : 108);
            }
            // The key sizes come from the images, so this has to follow the last giveImage.
            keys->computeGeometry();
        }
    }
    // The slots hold raw pointers into images, and images is destroyed before the base class part
    // of the rig. Emptying the slots here, while the control and the shapes both exist, keeps the
    // control from being left with pointers to deleted shapes.
    ~V2Rig()
    {
        for (int32_t i = 0; i < 16; ++i) {
            keys->setGraphicSlot(nullptr, i);
        }
    }

    AM_TestShape* giveImage(int32_t slot, float width, float height)
    {
        images.push_back(std::make_unique<AM_TestShape>(&viewMan, 0));
        images.back()->setWidth(width);
        images.back()->setHeight(height);
        keys->setGraphicSlot(images.back().get(), slot);
        return images.back().get();
    }

    void connectPlayPorts()
    {
        keys->connectParameter(AM_View_KeyboardV2::PORT_INTERNAL_KEY, find("VCC", "RNote"));
        keys->connectParameter(AM_View_KeyboardV2::PORT_INTERNAL_VEL, find("VCC", "RVel"));
    }

    // Turns the recorded updates into (label, value) pairs in the order they were sent: 2 for the
    // note, 3 for the velocity, 5 for the quantize bits and -1 for any other parameter. An
    // unexpected send therefore shows up in a comparison instead of being dropped. The whole call
    // record is cleared as well, so each call reports only what was sent since the one before, and
    // a second call in a row returns an empty list.
    Sends sends()
    {
        Sends out;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            out.emplace_back(call.index == note ? 2 : call.index == velocity ? 3 : call.index == quantize ? 5 : -1,
                             call.value);
        }
        bridge.calls.clear();
        return out;
    }
};

std::vector<float> at(float x, float y)
{
    return {x, y};
}

} // namespace

// 36 white keys are five octaves of 7 plus the top C, so 5 * 12 + 1 = 61 keys from note 36 up to
// 96. The first black key is centred at 0.13 of the 140 wide octave and starts half its width of
// 12 further left, at 18.2 - 6 = 12.2.
TEST(KeyboardV2, GeometryFromTheKeyImagesAndItsCap)
{
    V2Rig rig;
    ASSERT_TRUE(rig.keys->isLoaded());
    EXPECT_EQ(rig.keys->backgroundWhiteKeys, 36);
    EXPECT_EQ(rig.keys->keyCount, 61);
    EXPECT_FLOAT_EQ(rig.keys->whiteKeyWidth, 20.0f);
    EXPECT_FLOAT_EQ(rig.keys->octaveWidth, 140.0f);
    EXPECT_FLOAT_EQ(rig.keys->keyLeft[1], 0.13f * 140 - 6);
    EXPECT_EQ(rig.keys->blackKeyHeight, 70.0f);
    EXPECT_EQ(rig.keys->noteAt(715, 10).note, 96) << "the top C";
    // 100 / 108 * 127 is 117.6, and the fraction is cut off, not rounded.
    EXPECT_EQ(rig.keys->noteAt(705, 100).velocity, 117);
    EXPECT_EQ(rig.keys->noteAt(30, 0).velocity, 0) << "0 at the top";

    // An image of 1000 white keys: the keys stop inside the note tables.
    V2Rig wide(1000);
    EXPECT_EQ(wide.keys->keyCount, AM_View_KeyboardV2::MAX_KEYS);
    // The walk covers the full width of the image, 1000 keys of 20. Its step of 7 is smaller than
    // a black key's width of 12, so no key is stepped over.
    for (float x = 0; x < 20000; x += 7) {
        const int32_t n = wide.keys->noteAt(x, 50).note;
        ASSERT_GE(n, 36);
        ASSERT_LE(n, 36 + AM_View_KeyboardV2::MAX_KEYS - 1);
    }
    // pressedKeys has one bit per note, so 16 bytes of 0xFF hold all 128 notes, including those
    // above the last key. The draw below has no expectation of its own: it has to get through this
    // state without reading past the key tables.
    std::memset(wide.keys->pressedKeys, 0xFF, 16);
    AM_RecordingContext context;
    wide.keys->draw(context);
}

TEST(KeyboardV2, WithoutItsImagesItDrawsTheBackgroundOnlyAndTakesNoInput)
{
    struct Case {
        const char* what;
        float imageWidth;
        float keyWidth;
        bool background;
    };
    const Case cases[] = {{"no images", 0, 0, false},
                          {"a key image that failed to load", 720, 0, true},
                          {"a background of size 0", 0, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the rig so that lines logged while the control is being built are caught
        // too.
        AM_LogCapture log;
        V2Rig rig(36, false);
        AM_TestShape* image = nullptr;
        if (c.background) {
            image = rig.giveImage(AM_View_KeyboardV2::GRAPHIC_BACKGROUND, c.imageWidth, 108);
            rig.giveImage(AM_View_KeyboardV2::GRAPHIC_TOP_KEY, c.keyWidth, 108);
        }
        rig.connectPlayPorts();
        EXPECT_FALSE(rig.keys->computeGeometry());
        EXPECT_FALSE(rig.keys->isLoaded());
        const std::vector<float> p = at(30, 80);
        EXPECT_FALSE(rig.keys->mouseDown(p.data(), 0));
        rig.keys->mouseDrag(p.data());
        rig.keys->mouseUp(p.data());
        EXPECT_TRUE(rig.sends().empty());
        std::memset(rig.keys->pressedKeys, 0xFF, 16);
        AM_RecordingContext context;
        rig.keys->draw(context);
        EXPECT_TRUE(context.circles.empty());
        if (image) {
            EXPECT_EQ(image->draws.size(), 1u) << "the background";
        }
        const std::string written = log.take();
        // Equal first and last positions mean at most one line break, although the geometry is
        // asked for more than once. With no output both would be npos and still match, which is
        // why the next check looks for text.
        EXPECT_EQ(written.find('\n'), written.rfind('\n')) << "one line: " << written;
        EXPECT_NE(written.find("key_wp"), std::string::npos);
    }
}

TEST(KeyboardV2, PressGlideAndReleaseInBothControlModes)
{
    struct Case {
        int32_t mode;
        Sends press, glide, release;
    };
    // D at y 80 has velocity 94, E 94: the glide releases D and plays E;
    // mode 1 releases E on mouse-up.
    const Case cases[] = {
        {1, {{2, 38}, {3, 94}}, {{2, 38}, {3, 0}, {2, 40}, {3, 94}}, {{2, 40}, {3, 0}}},
        {0, {{2, 38}, {3, 94}}, {{2, 38}, {3, 0}, {2, 40}, {3, 94}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        V2Rig rig;
        rig.connectPlayPorts();
        rig.keys->controlMode = c.mode;
        // Setting up the rig may already have recorded calls; dropping them makes the first
        // comparison cover the press alone.
        rig.bridge.calls.clear();
        const std::vector<float> d = at(30, 80);
        const std::vector<float> e = at(50, 80);
        EXPECT_TRUE(rig.keys->mouseDown(d.data(), 0));
        EXPECT_EQ(rig.sends(), c.press);
        rig.keys->mouseDrag(e.data());
        EXPECT_EQ(rig.sends(), c.glide);
        rig.keys->mouseUp(e.data());
        EXPECT_EQ(rig.sends(), c.release);
        // The control spans x from 0 up to but not including 720, so this is the first position
        // outside it.
        const std::vector<float> outside = at(720, 80);
        rig.keys->mouseDrag(outside.data());
        EXPECT_TRUE(rig.sends().empty()) << "a glide past the edge";
    }

    // A right click on a key plays it; without both play ports a press sends nothing but a glide does.
    V2Rig rig;
    rig.connectPlayPorts();
    const std::vector<float> c = at(10, 80);
    rig.keys->mouseDown(c.data(), AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.sends(), (Sends{{2, 36}, {3, 94}}));
    V2Rig loose;
    // Only the note port is connected here, so a velocity can't reach the bridge.
    loose.keys->connectParameter(AM_View_KeyboardV2::PORT_INTERNAL_KEY, loose.find("VCC", "RNote"));
    loose.keys->mouseDown(c.data(), 0);
    EXPECT_TRUE(loose.sends().empty());
    const std::vector<float> f = at(70, 80);
    loose.keys->mouseDrag(f.data());
    // x = 70 lies on the fourth white key, F, note 41. The list has no {2, 36} in front: the press
    // that sent nothing left no C for the glide to release.
    EXPECT_EQ(loose.sends(), (Sends{{2, 41}})) << "the velocity goes to the unconnected port itself";
}

TEST(KeyboardV2, QuantizeButtonsAndTheScaleMenu)
{
    // D major: the intervals 0, 2, 4, 5, 7, 9, 11 are shifted up by the root 2 and wrapped at 12,
    // so the seventh, 11 + 2 = 13, lands on bit 1. With all twelve bits set, as in the next check,
    // the root makes no difference.
    EXPECT_EQ(AM_View_KeyboardV2::scaleMask(6, 2), (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 9) | (1 << 11) | (1 << 1));
    EXPECT_EQ(AM_View_KeyboardV2::scaleMask(0, 5), 0xFFF);
    EXPECT_EQ(AM_View_KeyboardV2::scaleMask(4, 0), (1 << 0) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 10));

    V2Rig rig;
    rig.keys->connectParameter(AM_View_KeyboardV2::PORT_QUANTIZE, rig.find("VCC", "QtzKeys"));
    ASSERT_TRUE(rig.keys->quantizeConnected);
    const float start = 0;
    // Starts from a known mask of 0, so the toggle below must give exactly 1 << 2 = 4.
    rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_QUANTIZE, &start);
    rig.bridge.calls.clear();
    const std::vector<float> d = at(30, 100); // D's button: the square at the bottom of its key
    // A press on a quantize button returns false, where a press on a key returns true.
    EXPECT_FALSE(rig.keys->mouseDown(d.data(), 0));
    EXPECT_EQ(rig.sends(), (Sends{{5, 4}})) << "a left click toggles that pitch class only";

    rig.keys->mouseDown(d.data(), AM_InputModifier::CONTEXT);
    const std::vector<std::string> titles = rig.viewMan.shownTitles(0);
    // An ASSERT, because the checks below index up to entry 16 and a shorter list would be read
    // past its end.
    ASSERT_GE(titles.size(), 17u);
    EXPECT_EQ(titles[0], "Chromatic");
    EXPECT_EQ(titles[14], "Mixolydian");
    EXPECT_EQ(titles[16], "Clear");
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Major")));
    const float major = static_cast<float>((1 << 1) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 9) | (1 << 11));
    // The root is the button that was pressed: D gives 2 + 4 + 16 + 64 + 128 + 512 + 2048 = 2774.
    // That this is the only send also shows that the context click opened the menu without
    // toggling D's bit.
    EXPECT_EQ(rig.sends(), (Sends{{5, major}}));
    rig.keys->mouseDown(d.data(), AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Clear")));
    EXPECT_EQ(rig.sends(), (Sends{{5, 0}}));

    AM_RecordingContext context;
    const float some = 5; // C and D on
    rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_QUANTIZE, &some);
    rig.keys->draw(context);
    int32_t discs = 0;
    for (const auto& circle : context.circles) {
        // A circle of line width 0 counts as a filled disc. Twelve buttons are drawn, one for each
        // pitch class, and 5 = 1 + 4 fills those of semitones 0 and 2.
        discs += circle.width == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(context.circles.size(), 12u);
    EXPECT_EQ(discs, 2);
}

// A velocity applies to the note its key port named last, so the note value is used as an index
// into velocities. The list takes values just outside 0 to 127, values far outside, and NAN and
// INFINITY, which have no integer value at all. Both pairs of ports are tried, and each time the
// velocity that follows must land nowhere.
TEST(KeyboardV2, PortValuesThatNameNoNoteLeaveTheVelocitiesAlone)
{
    V2Rig rig;
    for (float bad : {-5.0f, 128.0f, 1e9f, -1e9f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        const float loud = 100;
        rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_KEY_METER, &bad);
        rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_VEL_METER, &loud);
        rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_KEY, &bad);
        rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_VEL, &loud);
        rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_QUANTIZE, &bad);
        for (float v : rig.keys->velocities) {
            ASSERT_EQ(v, 0.0f);
        }
    }
    // After all the bad values a valid pair still works: 127 / 127 is stored as 1.0 at index 60.
    const float key = 60;
    const float loud = 127;
    rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_KEY, &key);
    rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_VEL, &loud);
    EXPECT_EQ(rig.keys->velocities[60], 1.0f);
}

TEST(KeyboardV2, HeldKeysFadeByVelocityOnlyAsFarAsAsked)
{
    V2Rig rig;
    const float key = 40;
    // Half of 127, stored as a velocity of 0.5.
    const float half = 63.5f;
    rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_KEY, &key);
    rig.keys->parameterValueChanged(AM_View_KeyboardV2::PORT_INTERNAL_VEL, &half);
    // Byte 5, bit 0 of the bit map: 5 * 8 + 0 = 40.
    rig.keys->pressedKeys[5] = 1; // note 40, E
    AM_TestShape* e = rig.images[2 + 4].get();
    for (float effect : {0.0f, 1.0f}) {
        // The same shape is drawn in both rounds, so the draws of the first are dropped to let the
        // count of 1 hold for each.
        e->draws.clear();
        rig.keys->velocityEffectOnAlpha = effect;
        AM_RecordingContext context;
        rig.keys->draw(context);
        ASSERT_EQ(e->draws.size(), 1u);
        EXPECT_FLOAT_EQ(e->draws[0].alpha, effect == 0.0f ? 1.0f : 0.5f);
        EXPECT_FLOAT_EQ(e->draws[0].rect.x, 40.0f);
    }
}

TEST(KeyboardV2, ScriptLinesReadVelocityEffectButNeverWriteIt)
{
    V2Rig rig;
    rig.keys->readLayoutProperty("velocityEffectOnAlpha", 0, "0.75");
    rig.keys->readLayoutProperty("cs_pos_norm", 0, "0.2");
    rig.keys->readLayoutProperty("controlMode", 0, "0");
    EXPECT_FLOAT_EQ(rig.keys->velocityEffectOnAlpha, 0.75f);
    // 0.2 * 140 - 6 = 22, in place of 12.2 with the default of 0.13, and no call to
    // computeGeometry is needed in between.
    EXPECT_FLOAT_EQ(rig.keys->keyLeft[1], 0.2f * 140 - 6) << "the geometry follows each line";
    std::string written = AM_captureScript([&](std::FILE* f) { rig.keys->writeLayoutProperties(f); });
    EXPECT_NE(written.find("name='cs_pos_norm' id='0' value='0.200000'"), std::string::npos);
    EXPECT_NE(written.find("name='as_pos_norm' id='0' value='0.870000'"), std::string::npos);
    EXPECT_NE(written.find("name='controlMode' id='0' value='0'"), std::string::npos);
    EXPECT_EQ(written.find("velocityEffectOnAlpha"), std::string::npos);
    // This property is written only once a line has set it. Until then the black key height is the
    // image's own 70; the 0.5 read below makes it half of the control's height, 108 / 2 = 54.
    EXPECT_EQ(written.find("RelHeightSeparation"), std::string::npos);
    rig.keys->readLayoutProperty("RelHeightSeparation", 0, "0.5");
    EXPECT_EQ(rig.keys->blackKeyHeight, 54.0f);
    written = AM_captureScript([&](std::FILE* f) { rig.keys->writeLayoutProperties(f); });
    EXPECT_NE(written.find("name='RelHeightSeparation' id='0' value='0.500000'"), std::string::npos);

    // The edit menu's mode entry toggles controlMode.
    AM_MenuEntry entry;
    entry.tag = 5 | (2 << 16);
    const float p[2] = {0, 0};
    EXPECT_TRUE(rig.keys->handleMenuCommand(p, AM_MenuTable::EDITOR_MENU_TAG, 3, entry));
    // The script line above had set the mode to 0, so the toggle gives 1.
    EXPECT_EQ(rig.keys->controlMode, 1);
}
