// Shapes and colours in the GUI script: the lines they write, what reading
// takes (clamped to the rows' ranges), write -> read -> write round trips,
// change and release messages, names a script cannot hold.

#include "AM_ShapeTestSupport.h"

#include "AM_View/support/AM_GraphicScript.h"
#include "graphics/AM_DialShapes.h"
#include "graphics/AM_RectShapes.h"
#include "graphics/AM_StarShapes.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace AM_ShapeTest;

namespace {

// Writes what write(file) writes into a string.
template <typename Write>
std::string capture(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    // The stream brings buffer and size up to date only when it is flushed or closed, so the
    // string must not be built before this call.
    std::fclose(file);
    std::string text(buffer, size);
    // The memory stream allocates the buffer with malloc and leaves it to the caller, who must
    // release it after copying the text.
    std::free(buffer);
    return text;
}

// The colour and graphics sections as the view manager writes them.
std::string writeSections(AM_FakeViewMan& viewMan)
{
    return capture([&](std::FILE* file) {
        // Colours go first because a graphic's slot lines refer to them by name, and a name that
        // is not yet known leaves its slot empty when the script is read.
        viewMan.broadcast(AM_GuiObject::FLAG_COLOUR, AM_ControlMessage::WRITE_SCRIPT, 0, file);
        viewMan.broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_SCRIPT, 0, file);
        viewMan.broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_FURTHER_SCRIPT, 0, file);
    });
}

// Stands in for a control: records the messages broadcast to controls.
class ControlProbe : public AM_Object {
public:
    explicit ControlProbe(AM_FakeViewMan& viewMan)
    {
        // The flag makes the probe count as a control, and the host connects it to the manager's
        // broadcasts. Both are needed before it can receive anything.
        setFlags(AM_GuiObject::FLAG_CONTROL);
        setHost(&viewMan.getHost());
    }
    void handleMessage(AM_Object*, int32_t type, int32_t, void* data) override
    {
        // Other broadcasts reach the probe as well, such as the colour edit sent with flags 0, so
        // only the two graphic messages are kept. Their data pointer is the shape concerned.
        if (type == AM_ControlMessage::GRAPHIC_CHANGED || type == AM_ControlMessage::GRAPHIC_RELEASED) {
            received.push_back({type, data});
        }
    }
    std::vector<std::pair<int32_t, void*>> received;
};

TEST(ShapeScript, FreshTickRingWritesExactlyItsThreeChangedTableRows)
{
    AM_FakeViewMan viewMan;
    AM_Shape* ring = addShape(viewMan, 7);
    ring->setName("Ring");
    const std::string text = capture([&](std::FILE* file) { ring->writeScript(file); });
    // Besides the size and scalable rows, only rows that differ from their table default are
    // written. A new ring starts with maxAngle 150, divWidth 1 and divLen 0 where the table has
    // -150, 90 and 50. A change to a start value or to a default therefore changes this text.
    EXPECT_EQ(text, "\n\nGRAPHIC name='Ring' path='0' type='tick ring'"
                    "\nGR_PROPERTY graphic='Ring' name='width' id='0' value='256.00'"
                    "\nGR_PROPERTY graphic='Ring' name='height' id='0' value='256.00'"
                    "\nGR_PROPERTY graphic='Ring' name='scalable' id='0' value='yes'"
                    "\nGR_PROPERTY graphic='Ring' name='maxAngle' id='0' value='150.00'"
                    "\nGR_PROPERTY graphic='Ring' name='divWidth' id='0' value='1.00'"
                    "\nGR_PROPERTY graphic='Ring' name='divLen' id='0' value='0.00'");
}

// A row at its table default was left out by the writer, and the reader kept
// the new shape's start value: a tick ring's maxAngle of -150, divWidth 90 or
// divLen 50 came back as 150, 1 and 0. Every kind, every row of its table.
TEST(ShapeScript, RowsAtTheirTableDefaultReadBackForEveryKind)
{
    for (int32_t kind = 1; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        AM_FakeViewMan first;
        AM_Shape* shape = addShape(first, kind);
        shape->setName("Shape");
        // getPropertyNames receives only a pointer, so the vector must be at least as long as the
        // longest table; the returned count tells how many entries are filled.
        std::vector<PropertyEntry> rows(100);
        const int32_t count = shape->getPropertyNames(rows.data());
        for (int32_t i = 0; i < count; ++i) {
            // The value of a FLOAT row points at the shape's own field, so writing through it
            // changes the shape itself. Rows of another kind hold something else there and must
            // not be written as floats.
            if (rows[static_cast<size_t>(i)].kind == PropertyEntry::FLOAT) {
                *static_cast<float*>(rows[static_cast<size_t>(i)].value) = rows[static_cast<size_t>(i)].defaultValue;
            }
        }
        const std::string text = writeSections(first);

        AM_FakeViewMan second;
        AM_applyGraphicScript(second, text);
        AM_Graphic* copy = second.findGraphic("Shape");
        ASSERT_NE(copy, nullptr);
        std::vector<PropertyEntry> read(100);
        // The copy must have the same number of rows, or the loop below would compare entries that
        // were never filled.
        ASSERT_EQ(copy->getPropertyNames(read.data()), count);
        for (int32_t i = 0; i < count; ++i) {
            const PropertyEntry& row = read[static_cast<size_t>(i)];
            if (row.kind == PropertyEntry::FLOAT) {
                // Rows at their default are absent from the text, so this passes only if reading
                // puts the table default in place of the new shape's differing start value.
                EXPECT_FLOAT_EQ(*static_cast<const float*>(row.value), row.defaultValue) << row.name;
            }
        }
        EXPECT_EQ(writeSections(second), text);
    }
}

TEST(ShapeScript, ColourSlotLinesAndIdsOutsideTheSlots)
{
    AM_FakeViewMan viewMan;
    AM_Colour* red = addColour(viewMan, "red", 0xff0000ff);
    AM_Shape* rect = addShape(viewMan, 3);
    rect->setName("Box");
    rect->setColourSlot(1, red);
    const std::string text = capture([&](std::FILE* file) { rect->writeScript(file); });
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='Box' name='colour' id='1' value='red'"), std::string::npos);
    EXPECT_EQ(text.find("name='colour' id='0'"), std::string::npos);

    // Slot 5 is refused both through the script and through the setter. The loop starts at 2
    // because slot 1 rightly holds red, and it runs to the end of the array so that a write into
    // any unused slot shows.
    rect->readScriptProperty("colour", 5, "red");
    rect->setColourSlot(5, red);
    for (int32_t i = 2; i < AM_Shape::MAX_COLOUR_SLOTS; ++i) {
        EXPECT_EQ(rect->getColourSlot(i), nullptr) << i;
    }
    // A colour name that cannot be found leaves the slot empty instead of creating a colour.
    rect->readScriptProperty("colour", 0, "no such colour");
    EXPECT_EQ(rect->getColourSlot(0), nullptr);
}

TEST(ShapeScript, ColourLinesPackClampedChannels)
{
    // Every byte survives setRGBA32 -> writeScript with the same digits.
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // The multiplication copies one byte into all four channels, 0x7f becoming 0x7f7f7f7f, so
        // a single loop checks every value in every channel.
        AM_Colour colour(nullptr, "c", byte * 0x01010101u);
        ASSERT_EQ(colour.getPackedRGBA(), byte * 0x01010101u) << byte;
    }
    AM_Colour black(nullptr, "black", 0x000000ff);
    // The number is written in hex without leading zeros, so 0x000000ff becomes 'ff'. A reader
    // must therefore take missing digits as zeros at the front, not at the end.
    EXPECT_EQ(capture([&](std::FILE* f) { black.writeScript(f); }), "\n\nCOLOUR name='black' rgba='ff'");
    // Channels out of range stay in their own byte.
    AM_Colour wild(nullptr, "wild", 0);
    wild.setRGBAf(2.0f, -1.0f, std::nanf(""), 0.5f);
    // 2.0 is limited to ff, -1.0 and NaN become 00, and 0.5 * 255 = 127.5 is cut to 127, which is
    // 7f.
    EXPECT_EQ(wild.getPackedRGBA(), 0xff00007fu);
    wild.setLocation(0.25f);
    EXPECT_EQ(capture([&](std::FILE* f) { wild.writeScript(f); }),
              "\n\nCOLOUR name='wild' rgba='ff00007f' location='0.250000'");
}

TEST(ShapeScript, WriteReadWriteGivesTheSameTextForEveryKindAGradientAndATransparentColour)
{
    auto build = [](AM_FakeViewMan& viewMan) {
        AM_Colour* gradient = addColour(viewMan, "Grad", 0xffffffff);
        auto* element = new AM_Colour(&viewMan, "GradEnd", 0x102030ff);
        element->setHost(&viewMan.getHost());
        // The end colour belongs to the gradient as a child element and is not registered through
        // addColour, so it reaches the second manager only if the gradient's lines carry it.
        element->setIsElement(true);
        element->setLocation(1.0f);
        gradient->addChild(element);
        AM_Colour* clear = addColour(viewMan, "Clear", 0x00000000);
        for (int32_t kind = 1; kind <= 8; ++kind) {
            AM_Shape* shape = addShape(viewMan, kind);
            shape->setName("Kind " + std::to_string(kind));
            shape->setColourSlot(0, gradient);
            // Filling the last slot as well as the first covers the highest id that each kind
            // writes.
            shape->setColourSlot(shape->getNumColourSlots() - 1, clear);
            for (int32_t row = 0; row < shape->getNumPropertyRows(); ++row) {
                // Moving every row by three steps takes values away from their start, so the text
                // carries more than the rows of a fresh shape.
                shape->adjustPropertyRow(row, 3.0f);
            }
        }
    };
    AM_FakeViewMan first;
    build(first);
    const std::string text = writeSections(first);
    // Fully transparent black is written as the single digit 0. It must still count as a given
    // value, which the colour made in advance below puts to the test.
    EXPECT_NE(text.find("COLOUR name='Clear' rgba='0'"), std::string::npos);
    EXPECT_NE(text.find("type='lolli rect'"), std::string::npos);
    EXPECT_NE(text.find("type='hexarect'"), std::string::npos);

    AM_FakeViewMan second;
    // The transparent colour exists with another value: reading must set it.
    addColour(second, "Clear", 0xffffffff);
    AM_applyGraphicScript(second, text);
    EXPECT_EQ(second.findColour("Clear")->getPackedRGBA(), 0u);
    const std::string again = writeSections(second);
    // The pre-made colour is registered first, so compare the two sections line by line, sorted.
    auto lines = [](const std::string& all) {
        std::vector<std::string> out;
        size_t start = 0;
        while (start < all.size()) {
            const size_t end = all.find('\n', start);
            // On the last line end may be npos; the length is then far too large, and substr stops
            // at the end of the text.
            out.push_back(all.substr(start, end - start));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(lines(again), lines(text));
}

TEST(ShapeScript, HostileValuesAreClampedToTheirRowsAndDrawBounded)
{
    AM_FakeViewMan viewMan;
    AM_Colour white(nullptr, "white", 0xffffffff);
    const struct {
        int32_t kind;
        const char* key;
        const char* value;
    } cases[] = {
        {6, "numEdges", "1e9"},     {6, "numEdges", "-5"},      {6, "cornerRadius", "1e30"}, {6, "edgeBow", "1e9"},
        {7, "numTicks", "1"},       {7, "numTicks", "0"},       {7, "numTicks", "-5"},       {7, "numTicks", "1e9"},
        {7, "numDivs", "-1"},       {7, "numDivs", "nan"},      {7, "outerRadius", "1e30"},  {3, "radius", "1e30"},
        {4, "shadowSize", "1e9"},   {5, "caption", "-1e9"},     {1, "radius", "1e30"},       {1, "angles", "inf"},
        {8, "hexOut", "1e9"},       {2, "arrowAngle", "-1e9"},  {3, "width", "1e30"},
    };
    for (const auto& c : cases) {
        AM_Shape* shape = addShape(viewMan, c.kind);
        shape->readScriptProperty(c.key, 0, c.value);
        RecordingContext context;
        shape->draw(context, Rect{0, 0, 64, 64}, &white, &white, 0.5f, 0.0f, 1.0f);
        size_t points = 0;
        for (const Call& call : context.calls) {
            points += call.points.size();
        }
        // These are ceilings on the work of one draw, not exact counts. They fail when a hostile
        // value gets past its row's range and reaches a loop.
        EXPECT_LE(context.calls.size(), 1200u) << c.key << " " << c.value;
        EXPECT_LE(points, 6000u) << c.key << " " << c.value;
    }
    auto* star = static_cast<AM_ShapeStar*>(addShape(viewMan, 6));
    star->readScriptProperty("numEdges", 0, "1e9");
    // Too many corners are reduced to the top of the row's range, 23, rather than ignored.
    EXPECT_EQ(star->numEdges, 23.0f);
    auto* ring = static_cast<AM_ShapeTickRing*>(addShape(viewMan, 7));
    ring->readScriptProperty("numTicks", 0, "1");
    ring->readScriptProperty("numDivs", 0, "-1");
    // One tick is raised to two, the fewest that leave a gap between ticks.
    EXPECT_EQ(ring->numTicks, 2.0f);
    EXPECT_EQ(ring->numDivs, 0.0f);
    ring->readScriptProperty("numDivs", 0, "NaN");
    // The field is 0 from the clamped -1 just before, and text that reads as not a number leaves
    // it there.
    EXPECT_EQ(ring->numDivs, 0.0f);
    // What is not a number keeps the value, for table rows and own keys alike.
    star->readScriptProperty("cornerRadius", 0, "12");
    star->readScriptProperty("cornerRadius", 0, "wide");
    EXPECT_EQ(star->cornerRadius, 12.0f);
    auto* caption = static_cast<AM_CaptionRect*>(addShape(viewMan, 5));
    caption->readScriptProperty("caption", 0, "nan");
    // Here 12 is the start value of a new captioned rectangle, since nothing has set it before.
    EXPECT_EQ(caption->caption, 12.0f);
}

TEST(ShapeScript, EditedColourInAUsedSlotAnnouncesTheShapeToControlsOnly)
{
    AM_FakeViewMan viewMan;
    AM_Colour* used = addColour(viewMan, "used", 0xff0000ff);
    AM_Colour* other = addColour(viewMan, "other", 0x00ff00ff);
    AM_Shape* shape = addShape(viewMan, 3);
    shape->setColourSlot(0, used);
    ControlProbe probe(viewMan);
    // No slot holds this colour, so the shape stays silent. An edit must not make controls redraw
    // for shapes that do not use the colour.
    viewMan.broadcast(0, AM_ControlMessage::COLOUR_EDITED, 0, other);
    EXPECT_TRUE(probe.received.empty());
    // The edit reaches the shape, which finds the colour in slot 0 and broadcasts GRAPHIC_CHANGED
    // with itself as data. Exactly one message may arrive.
    viewMan.broadcast(0, AM_ControlMessage::COLOUR_EDITED, 0, used);
    ASSERT_EQ(probe.received.size(), 1u);
    EXPECT_EQ(probe.received[0].first, AM_ControlMessage::GRAPHIC_CHANGED);
    EXPECT_EQ(probe.received[0].second, shape);
}

TEST(ShapeScript, ReleasedColoursLeaveTheSlotsAndReleasedShapesAreAnnounced)
{
    AM_FakeViewMan viewMan;
    addColour(viewMan, "first", 0x000000ff); // the fake's colour chain keeps its head
    auto* gradient = new AM_Colour(&viewMan, "gone", 0xffffffff);
    viewMan.addColour(gradient);
    AM_Shape* shape = addShape(viewMan, 1);
    shape->setColourSlot(0, gradient);
    // The same colour sits in two slots, so a release that stopped at the first match would leave
    // slot 2 pointing at freed memory.
    shape->setColourSlot(2, gradient);
    // A theme change drops the colour: the slots let go before it is freed.
    gradient->unlink();
    delete gradient;
    EXPECT_EQ(shape->getColourSlot(0), nullptr);
    EXPECT_EQ(shape->getColourSlot(2), nullptr);

    ControlProbe probe(viewMan);
    viewMan.removeGraphic(shape);
    ASSERT_FALSE(probe.received.empty());
    // Only the last message is checked, so others may come before the release.
    EXPECT_EQ(probe.received.back().first, AM_ControlMessage::GRAPHIC_RELEASED);
    // The pointer is compared but not followed, because the shape may no longer exist after its
    // removal.
    EXPECT_EQ(probe.received.back().second, shape);
}

TEST(ShapeScript, NamesAScriptCannotHoldAreRefused)
{
    AM_FakeViewMan viewMan;
    AM_Shape* shape = addShape(viewMan, 6);
    shape->setName("Star");
    // A quote would end the quoted value early and a line break would split the script line. Such
    // a name is refused whole, and the previous one stays.
    shape->setName("it's");
    shape->setName("two\nlines");
    EXPECT_STREQ(shape->getName(), "Star");
    AM_Colour colour(nullptr, "Blue", 0x0000ffff);
    colour.setName("a'b");
    EXPECT_STREQ(colour.getName(), "Blue");
}

TEST(ShapeScript, ReaderMakesEveryKindFromItsTypeWord)
{
    AM_FakeViewMan viewMan;
    const char* types[] = {"circ",       "rotate tri", "rounded rect", "lolli rect",
                           "captioned rect", "star shape", "tick ring",    "hexarect"};
    std::string script;
    for (const char* type : types) {
        // The type word doubles as the name, so the loop below can look up each graphic by its
        // type. The path of 1 should come back as the folder index.
        script += std::string("\n\nGRAPHIC name='") + type + "' path='1' type='" + type + "'";
    }
    AM_applyGraphicScript(viewMan, script);
    for (const char* type : types) {
        AM_Graphic* graphic = viewMan.findGraphic(type);
        ASSERT_NE(graphic, nullptr) << type;
        // The name the object reports must equal the word the reader accepted, or a written script
        // could not be read back.
        EXPECT_STREQ(graphic->getTypeName(), type);
        EXPECT_EQ(graphic->getFolderIndex(), 1);
        EXPECT_NE(dynamic_cast<AM_Shape*>(graphic), nullptr) << type;
    }
}

TEST(ShapeScript, OwnRowsPostTheirValueToInformationRecordOne)
{
    AM_FakeViewMan viewMan;
    auto* rect = static_cast<AM_RoundRect*>(addShape(viewMan, 3));
    rect->adjustPropertyRow(1, 10.0f);
    EXPECT_FLOAT_EQ(rect->radius, 0.2f);
    EXPECT_STREQ(viewMan.slots[1].name, "RRParam");
    // The text shows the value after the change, rounded to two decimals, and the record also
    // keeps the shape that posted it.
    EXPECT_STREQ(viewMan.slots[1].text, "radius: 0.20");
    EXPECT_EQ(viewMan.slots[1].control, rect);
    auto* ring = static_cast<AM_ShapeTickRing*>(addShape(viewMan, 7));
    ring->adjustPropertyRow(6, 10.0f);
    EXPECT_FLOAT_EQ(ring->tickWidth, 3.0f);
    EXPECT_STREQ(ring->getPropertyRowName(6), "tickWidth");
    // An index without a row gives a fixed word rather than null, and the word differs between the
    // two classes.
    EXPECT_STREQ(ring->getPropertyRowName(10), "none");
    EXPECT_STREQ(rect->getPropertyRowName(2), "huh?");
}

} // namespace
