/*
 * Tests a strip graphic that holds frames as named children and picks which to draw, and how
 * turned and how opaque, from a value or an LED level. Recording frames stand in for pictures:
 * each draw reaches them through the strip and lands in a recording context, whose list is turned
 * into one line of text to compare. The fake view manager supplies the graphic chain, the host and
 * the LED level. The later tests cover name marks, frame order, level messages, size and
 * references, and script output.
 */
#include "graphics/linux/AM_MultiFrameGraphic.h"

#include "AM_CairoTestSupport.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/linux/AM_Cairo_Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

/// A context that keeps what the frames drawn into it were asked.
class RecordingContext : public AM_Context {
public:
    struct Draw {
        std::string frame;
        float value;
        float angle;
        float alpha;
    };
    bool canDraw() override { return true; }
    std::vector<Draw> draws;
};

/// A frame that records its draws into a RecordingContext.
class RecordingFrame : public AM_Graphic {
public:
    // The name decides the frame's place in the strip, so it is set here, before addChild sees the
    // frame.
    RecordingFrame(AM_ViewManBase* viewMan, const char* frameName)
        : AM_Graphic(viewMan, 0)
    {
        setName(frameName);
    }
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect&, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override
    {
        EXPECT_EQ(colour1, nullptr);
        EXPECT_EQ(colour2, nullptr);
        // The cast is unchecked: such a frame may only be drawn into a RecordingContext.
        static_cast<RecordingContext&>(context).draws.push_back({getName(), value, angleDegrees, alpha});
    }
};

/// A strip of the given name with frames f0, f1, ... in the fake view manager's chain.
AM_MultiFrameGraphic* makeStrip(AM_FakeViewMan& viewMan, const char* name, int frames)
{
    auto* strip = new AM_MultiFrameGraphic(&viewMan, 0);
    viewMan.addGraphic(strip);
    strip->setName(name);
    for (int i = 0; i < frames; ++i) {
        // The strip orders frames by name, so the names must sort in index order. One digit is
        // enough for the five frames used at most here.
        strip->addChild(new RecordingFrame(&viewMan, ("f" + std::to_string(i)).c_str()));
    }
    return strip;
}

std::string describe(const std::vector<RecordingContext::Draw>& draws)
{
    std::string text;
    for (const auto& d : draws) {
        char line[96];
        // Two decimals hide float rounding, so the expected texts can be exact. A line over 95
        // characters would be cut, which short frame names avoid.
        std::snprintf(line, sizeof(line), "%s%s v%.2f a%.2f o%.2f", text.empty() ? "" : ", ", d.frame.c_str(), d.value,
                      d.angle, d.alpha);
        text += line;
    }
    return text;
}

std::string drawn(AM_MultiFrameGraphic* strip, float value)
{
    RecordingContext context;
    // The angle 33 and alpha 0.25 are odd on purpose as markers: neither shows up in the expected
    // texts, so a strip that passed them on to its frames would fail.
    strip->draw(context, {0, 0, 10, 10}, nullptr, nullptr, value, 33.0f, 0.25f);
    return describe(context.draws);
}

TEST(MultiFrameGraphicDraw, RotatingStripCrossFadesTurnedFrames)
{
    AM_FakeViewMan viewMan;
    AM_MultiFrameGraphic* knob = makeStrip(viewMan, "Knob_rot270", 3);
    EXPECT_EQ(knob->getRotation(), 270.0f);
    // With three frames, value 0.25 lies at 0.25 * 2 = 0.5, halfway from f0 to f1. Each frame is
    // turned by 270 * (its place - value): f0 by 270 * (0 - 0.25) = -67.5 and f1 by 270 * (0.5 -
    // 0.25) = 67.5. The lower frame is opaque and the upper one laid over it with the fraction
    // 0.5.
    EXPECT_EQ(drawn(knob, 0.25f), "f0 v0.25 a-67.50 o1.00, f1 v0.25 a67.50 o0.50");
    // The ends are not turned: the nearest frame alone.
    EXPECT_EQ(drawn(knob, 0.0f), "f0 v0.00 a0.00 o1.00");
    EXPECT_EQ(drawn(knob, 1.0f), "f2 v1.00 a0.00 o1.00");
}

TEST(MultiFrameGraphicDraw, PlainStripShowsTheNearestFrame)
{
    AM_FakeViewMan viewMan;
    AM_MultiFrameGraphic* strip = makeStrip(viewMan, "Switch_rot0", 5);
    EXPECT_EQ(strip->getRotation(), 0.0f);
    // Five frames span 0 to 4: 0.6 * 4 = 2.4 rounds to f2, while 0.63 * 4 = 2.52 rounds to f3.
    EXPECT_EQ(drawn(strip, 0.6f), "f2 v0.60 a0.00 o1.00");
    EXPECT_EQ(drawn(strip, 0.63f), "f3 v0.63 a0.00 o1.00");
    // Outside what the frames cover, or not a number: no frame.
    EXPECT_EQ(drawn(strip, 1.5f), "");
    EXPECT_EQ(drawn(strip, -0.5f), "");
    EXPECT_EQ(drawn(strip, std::numeric_limits<float>::quiet_NaN()), "");
}

TEST(MultiFrameGraphicDraw, LedStripFollowsTheLevelWithTheValueAsOpacity)
{
    AM_FakeViewMan viewMan;
    AM_MultiFrameGraphic* lamp = makeStrip(viewMan, "Lamp_LED", 5);
    EXPECT_TRUE(lamp->isLedStrip());
    viewMan.setLedValue(0.5f);
    // The level picks the frames and the drawn value only sets the opacity; the frames themselves
    // get value 1. Level 0.5 * 4 = 2 falls exactly on f2, yet f3 is still drawn, with opacity 0.
    EXPECT_EQ(drawn(lamp, 0.8f), "f2 v1.00 a0.00 o0.80, f3 v1.00 a0.00 o0.00");
    viewMan.setLedValue(0.6f);
    // 0.6 * 4 = 2.4: f2 gets the full 0.5 and f3 the fraction of it, 0.4 * 0.5 = 0.2.
    EXPECT_EQ(drawn(lamp, 0.5f), "f2 v1.00 a0.00 o0.50, f3 v1.00 a0.00 o0.20");
    viewMan.setLedValue(1.0f);
    // At the last frame there is no next one to fade in, so f4 is drawn alone.
    EXPECT_EQ(drawn(lamp, 1.0f), "f4 v1.00 a0.00 o1.00");
}

TEST(MultiFrameGraphicName, RotationAndLedMarks)
{
    struct Case {
        const char* name;
        float rotation;
        bool led;
    };
    // The LED mark counts only at the end of the name, so "Lamp_LED_rot90" is no LED strip, while
    // the rotation is also found in mid-name. "_LE" is shorter than the mark, and "_rotx" has no
    // number and gives 0.
    const Case cases[] = {
        {"Knob_rot300", 300.0f, false}, {"Knob_rot0", 0.0f, false},   {"Lamp_LED", 0.0f, true},
        {"Lamp_rot90_LED", 90.0f, true}, {"Lamp_LED_rot90", 90.0f, false}, {"_LE", 0.0f, false},
        {"Knob_rot-45", -45.0f, false},  {"Knob_rotx", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_MultiFrameGraphic strip(nullptr, 0);
        strip.setName(c.name);
        EXPECT_STREQ(strip.getName(), c.name);
        EXPECT_EQ(strip.getRotation(), c.rotation);
        EXPECT_EQ(strip.isLedStrip(), c.led);
    }
    AM_MultiFrameGraphic renamed(nullptr, 0);
    renamed.setName("Lamp_LED_rot90");
    renamed.setName("Plain");
    EXPECT_EQ(renamed.getRotation(), 90.0f) << "a later name clears nothing";
    EXPECT_STREQ(renamed.getTypeName(), "multi");
}

TEST(MultiFrameGraphicFrames, SortedByNameAndFoundByName)
{
    AM_FakeViewMan viewMan;
    auto* strip = new AM_MultiFrameGraphic(&viewMan, 0);
    viewMan.addGraphic(strip);
    char name[32];

    RecordingContext context;
    // A strip without frames must cope with each call: it draws nothing, gives an empty name and
    // finds no index.
    strip->draw(context, {0, 0, 10, 10}, 0.5f);
    EXPECT_TRUE(context.draws.empty());
    strip->getFrameName(0, name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(strip->getFrameIndex("a"), -1);

    // Added out of order and with a duplicate, to show that the strip sorts on insertion and keeps
    // both frames named "b".
    for (const char* frame : {"b", "a", "c", "b"}) {
        strip->addChild(new RecordingFrame(&viewMan, frame));
    }
    std::string order;
    for (AM_Tree* node = strip->getFirstChild(); node; node = node->getNextSibling()) {
        order += node->getName();
        EXPECT_EQ(node->getParent(), strip);
    }
    EXPECT_EQ(order, "abbc");
    EXPECT_EQ(strip->getFrameCount(), 4);
    EXPECT_EQ(strip->getFrameIndex("c"), 3);
    EXPECT_EQ(strip->findFrame("c"), strip->getFirstChild()->getNextSibling()->getNextSibling()->getNextSibling());
    EXPECT_EQ(strip->findFrame("z"), nullptr);
    // An index out of range is clamped to the first or last frame, unlike the empty strip, which
    // yields an empty name.
    strip->getFrameName(-3, name);
    EXPECT_STREQ(name, "a");
    strip->getFrameName(99, name);
    EXPECT_STREQ(name, "c");
    // The first frame added has the strip's host, the others none.
    EXPECT_EQ(strip->findFrame("b")->getHost(), &viewMan.getHost());
    EXPECT_EQ(strip->findFrame("a")->getHost(), nullptr);

    AM_Colour notAFrame(nullptr, "colour");
    // A child that is a colour does not count as a frame.
    strip->addChild(&notAFrame);
    EXPECT_EQ(strip->getFrameCount(), 4);
}

/// Records the LED messages the controls get.
class ControlListener : public AM_Object {
public:
    // The flag marks this plain object as a control, the kind of receiver the strip's message is
    // meant for.
    ControlListener() { flags = AM_GuiObject::FLAG_CONTROL; }
    void handleMessage(AM_Object*, int32_t type, int32_t, void* data) override
    {
        if (type == AM_ControlMessage::GRAPHIC_CHANGED) {
            senders.push_back(data);
        }
    }
    std::vector<void*> senders;
};

TEST(MultiFrameGraphicLevel, LedStripsTellTheControls)
{
    AM_FakeViewMan viewMan;
    AM_MultiFrameGraphic* plain = makeStrip(viewMan, "Knob", 2);
    AM_MultiFrameGraphic* lamp = makeStrip(viewMan, "Lamp_LED", 2);
    ControlListener listener;
    listener.setHost(&viewMan.getHost());
    viewMan.setLedValue(0.3f);
    // Exactly one message, carrying the LED strip as its data: the plain strip neither reports nor
    // takes over the level.
    EXPECT_EQ(listener.senders, std::vector<void*>{lamp});
    EXPECT_EQ(lamp->getLevel(), 0.3f);
    EXPECT_EQ(plain->getLevel(), 0.0f);
    listener.setHost(nullptr);
}

TEST(MultiFrameGraphicSize, FirstLoadedFrameOrItsOwn)
{
    const std::string folder = AM_Test::makeTempDir("frames");
    AM_CairoTest::writePng(folder + "/a.png", 30, 20, 0xffffffff);
    AM_CairoTest::writePng(folder + "/b.png", 40, 25, 0xffffffff);
    AM_FakeViewMan viewMan;
    auto* strip = new AM_MultiFrameGraphic(&viewMan, 0);
    viewMan.addGraphic(strip);
    auto* b = new AM_Cairo_Graphic(&viewMan, folder + "/b.png", "b.png", 0);
    auto* a = new AM_Cairo_Graphic(&viewMan, folder + "/a.png", "a.png", 0);
    // Added as b, a but kept as a, b. That lets b be loaded while a, the first in order, is not.
    strip->addChild(b);
    strip->addChild(a);
    EXPECT_EQ(strip->getWidth(), 256.0f) << "nothing loaded: the strip's own size";
    b->load();
    EXPECT_EQ(strip->getWidth(), 40.0f) << "b is the first loaded frame";
    // The first reference returns 0, loads a and references both frames. The size then comes from
    // a, so the width changes from 40 to 30.
    EXPECT_EQ(strip->addReference(), 0);
    EXPECT_TRUE(a->isLoaded()) << "referencing measures the first frame";
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_EQ(strip->getWidth(), 30.0f);
    EXPECT_EQ(strip->getHeight(), 20.0f);
    strip->addReference();
    EXPECT_EQ(a->getReferenceCount(), 1) << "frames are referenced with the first reference only";
}

TEST(MultiFrameGraphicScript, WritesItsLinesOnlyWhileReferenced)
{
    AM_FakeViewMan viewMan;
    AM_MultiFrameGraphic* strip = makeStrip(viewMan, "Animations", 1);
    char* text = nullptr;
    size_t size = 0;
    // The stream updates text and size only on a flush or close, hence the fflush before size is
    // read. The buffer belongs to the caller and is freed below, after fclose.
    std::FILE* file = open_memstream(&text, &size);
    strip->handleMessage(nullptr, AM_ControlMessage::WRITE_SCRIPT, 0, file);
    std::fflush(file);
    EXPECT_EQ(size, 0u);
    strip->addReference();
    strip->handleMessage(nullptr, AM_ControlMessage::WRITE_SCRIPT, 0, file);
    std::fclose(file);
    EXPECT_NE(std::string(text).find("GRAPHIC name='Animations' path='0' type='multi'"), std::string::npos) << text;
    std::free(text);
}

} // namespace
