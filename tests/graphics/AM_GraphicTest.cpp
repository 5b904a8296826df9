/*
 * Checks how a graphic writes its properties as script lines and reads them back, how graphics are
 * found by name and skin, and how references, levels and adjustments travel through the tree. A
 * fake view manager holds the graphics, passes messages to them and applies script text. The
 * round-trip tests write from one manager, apply the text to a second and compare what the copy
 * writes with the first text. That order matters, because the copy exists only after the script
 * has been applied.
 */
#include "graphics/AM_Graphic.h"

#include "AM_RendererTestSupport.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_GraphicScript.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/// Everything written to a memory FILE* while `write` runs.
template <typename Write>
std::string capture(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    // A memory stream brings buffer and size up to date on a flush or close, so the file is closed
    // before either is read.
    std::fclose(file);
    std::string text(buffer, size);
    // The C library allocated the buffer, so it goes back through free, after the string has taken
    // its copy.
    std::free(buffer);
    return text;
}

// Writes one graphic directly, without a broadcast through the manager.
std::string scriptOf(AM_Graphic& graphic)
{
    return capture([&graphic](std::FILE* file) { graphic.writeScript(file); });
}

/// A graphic class with a switch and a label of its own before the base
/// rows, as subclasses append their base's table.
class SwitchShape : public AM_TestShape {
public:
    using AM_TestShape::AM_TestShape;
    // Fills two rows and lets the base fill the rest from out + 2, so the caller's array needs
    // room for both sets. The result is the total number of rows. The rows point into this object
    // and must not be used after it is gone.
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        out[0] = PropertyEntry{};
        out[0].kind = PropertyEntry::BOOLEAN;
        std::strcpy(out[0].name, "Mirror");
        out[0].value = &mirror;
        out[1] = PropertyEntry{};
        out[1].kind = PropertyEntry::TEXT;
        std::strcpy(out[1].name, "Caption");
        out[1].value = caption;
        // The capacity tells the reader how many bytes the caption holds, here 12 with the
        // terminator. Without a correct size a long script value could not be cut to fit.
        out[1].capacity = sizeof(caption);
        return 2 + AM_TestShape::getPropertyNames(out + 2);
    }
    bool mirror = false;
    char caption[12] = {};
};

// Exact text of an untouched shape named "Knob": two line breaks before the GRAPHIC line, one
// before each property, none at the end. Numbers carry two decimals.
const char kDefaultScript[] = "\n\nGRAPHIC name='Knob' path='0' type='no type'"
                              "\nGR_PROPERTY graphic='Knob' name='width' id='0' value='256.00'"
                              "\nGR_PROPERTY graphic='Knob' name='height' id='0' value='256.00'"
                              "\nGR_PROPERTY graphic='Knob' name='scalable' id='0' value='yes'"
                              "\nGR_PROPERTY graphic='Knob' name='Exposure' id='0' value='0.00'"
                              "\nGR_PROPERTY graphic='Knob' name='Offset' id='0' value='0.00'"
                              "\nGR_PROPERTY graphic='Knob' name='Gamma' id='0' value='0.00'"
                              "\nGR_PROPERTY graphic='Knob' name='Hue' id='0' value='0.00'";

TEST(GraphicScript, NewGraphicWritesItsLinesThroughMessage39)
{
    AM_FakeViewMan viewMan;
    auto* knob = new AM_TestShape(&viewMan, 0, "Knob");
    auto* hidden = new AM_TestShape(&viewMan, 0, "Hidden");
    hidden->setOfferedAndNotWritten(false, true, false);
    auto* image = new AM_FakeImage(&viewMan, 0, "knob.png");
    image->addReference();
    viewMan.addGraphic(knob);
    viewMan.addGraphic(hidden);
    viewMan.addGraphic(image);
    // Comparing with the whole mask demands both bits; a plain test for non-zero would pass with
    // one of them.
    EXPECT_EQ(knob->getFlags() & 0x1400u, 0x1400u);

    // The new graphic's adjustments are 0, not the table's defaults: four
    // lines of "0.00", none for Saturation (its default is 0). A graphic
    // that is not written and an image graphic write nothing.
    const std::string written = capture([&viewMan](std::FILE* file) {
        // Both script messages go to the same file and together must give the block once. A
        // graphic that answered both with the same lines would fail the comparison.
        viewMan.broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_SCRIPT, 0, file);
        viewMan.broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_FURTHER_SCRIPT, 0, file);
    });
    EXPECT_EQ(written, kDefaultScript);
    knob->writeScript(nullptr); // no file: nothing, no crash
}

TEST(GraphicScript, LinesReadBackToTheSameValues)
{
    AM_FakeViewMan source;
    auto* knob = new AM_TestShape(&source, 0, "Knob");
    source.addGraphic(knob);
    EXPECT_EQ(scriptOf(*knob), kDefaultScript);

    // Each number here survives being written with two decimals, so -1.25 comes back as exactly
    // -1.25. A value such as 0.125 would lose its last digit.
    knob->setWidth(100.5f);
    knob->setHeight(40.0f);
    knob->setScalable(false);
    knob->setFolderIndex(2);
    knob->setAdjustment(AM_Graphic::EXPOSURE, 1.5f);
    knob->setAdjustment(AM_Graphic::OFFSET, -1.25f);
    knob->setAdjustment(AM_Graphic::SATURATION, 0.5f);
    const std::string written = scriptOf(*knob);

    AM_FakeViewMan target;
    // The GRAPHIC line creates the shape in the target, which is why the copy is fetched by name.
    AM_applyGraphicScript(target, written);
    AM_Graphic* copy = target.findGraphic("Knob");
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getWidth(), 100.5f);
    EXPECT_FLOAT_EQ(copy->getHeight(), 40.0f);
    EXPECT_FALSE(copy->isScalable());
    EXPECT_EQ(copy->getFolderIndex(), 2);
    // Indexed by adjustment number: Exposure is 0, Offset 1 and Saturation 4. The adjustments not
    // set above must still be 0.
    const float expected[] = {1.5f, -1.25f, 0.0f, 0.0f, 0.5f, 0.0f};
    for (int32_t k = 0; k < AM_Graphic::ADJUSTMENT_COUNT; ++k) {
        EXPECT_FLOAT_EQ(copy->getAdjustment(k), expected[k]) << "adjustment " << k;
    }
    // Writing the copy compares the complete text, so a difference in any written property shows,
    // not just in those checked above.
    EXPECT_EQ(scriptOf(*copy), written);
}

// The adjustments start at 0 but their table defaults are 45, 3, 0.5 and
// 0.8: a graphic holding one of those wrote no line for it and read back 0.
TEST(GraphicScript, AdjustmentsAtTheirTableDefaultsReadBack)
{
    AM_FakeViewMan source;
    auto* knob = new AM_TestShape(&source, 0, "Knob");
    source.addGraphic(knob);
    const float atDefaults[] = {45.0f, 3.0f, 0.5f, 0.8f, 0.0f};
    for (int32_t k = 0; k < 5; ++k) {
        knob->setAdjustment(k, atDefaults[k]);
    }
    const std::string written = scriptOf(*knob);
    // Saturation needs no line, since a new graphic already holds 0; the loop below confirms that
    // it still reads back.
    EXPECT_EQ(written.find("name='Saturation'"), std::string::npos) << "0 is the start as well as the default";

    AM_FakeViewMan target;
    AM_applyGraphicScript(target, written);
    AM_Graphic* copy = target.findGraphic("Knob");
    ASSERT_NE(copy, nullptr);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(copy->getAdjustment(k), atDefaults[k]) << "adjustment " << k;
    }
    EXPECT_EQ(scriptOf(*copy), written);
}

TEST(GraphicScript, ScalableAndBooleanValues)
{
    // "scalable" compares with lower-case 'yes', a bool property with upper-case "YES".
    struct Case {
        // The name and value are the script input; the two switches are the states expected after
        // reading it.
        const char* name;
        const char* value;
        bool scalable;
        bool mirror;
    };
    const Case cases[] = {
        {"scalable", "yes", true, false},  {"scalable", "no", false, false}, {"scalable", "YES", false, false},
        {"Mirror", "YES", true, true},     {"Mirror", "yes", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        SwitchShape shape(nullptr, 0, "s");
        // The setting under test starts opposite to the expected result.
        const bool isMirror = std::strcmp(c.name, "Mirror") == 0;
        shape.setScalable(isMirror ? c.scalable : !c.scalable);
        // The switch not under test starts at its expected value, so a read that changes the wrong
        // one is caught. For Mirror='yes' both start true, and mirror must end false while
        // scalable stays true.
        shape.mirror = isMirror ? !c.mirror : c.mirror;
        shape.readScriptProperty(c.name, 0, c.value);
        EXPECT_EQ(shape.isScalable(), c.scalable);
        EXPECT_EQ(shape.mirror, c.mirror);
    }
}

TEST(GraphicScript, BadValuesKeepTheGraphicsValuesAndAreLogged)
{
    AM_FakeViewMan viewMan;
    auto* shape = new SwitchShape(&viewMan, 0, "Panel");
    viewMan.addGraphic(shape);
    // Neither 80 nor the Gamma of 0.3 is a starting value, so a bad value that reset the property
    // to 256 or 0 would be noticed.
    shape->setWidth(80.0f);
    shape->setAdjustment(AM_Graphic::GAMMA, 0.3f);
    // C number parsing accepts "nan" and "inf", so rejecting text without digits is not enough.
    // NaN also slips through a "not above 0" test written as value <= 0, because that comparison
    // is false for it.
    const char* badSizes[] = {"0", "-5", "abc", "", "nan", "inf"};
    for (const char* value : badSizes) {
        SCOPED_TRACE(value);
        // A new capture for each value keeps the message of an earlier pass from satisfying this
        // one.
        AM_LogCapture log;
        // The last argument gives the script file and line, which must lead the logged message.
        shape->readScriptProperty("width", 0, value, {"Main.txt", 12});
        EXPECT_FLOAT_EQ(shape->getWidth(), 80.0f);
        EXPECT_NE(log.take().find("Main.txt line 12: graphic 'Panel': width"), std::string::npos);
    }

    AM_LogCapture log;
    // No file or line is passed here, so the check looks for the property and the graphic's name.
    shape->readScriptProperty("Gamma", 0, "bright");
    EXPECT_FLOAT_EQ(shape->getAdjustment(AM_Graphic::GAMMA), 0.3f);
    EXPECT_NE(log.take().find("'Gamma' of 'Panel'"), std::string::npos);

    // A caption longer than its 12-byte buffer is cut (a skin line once
    // copied it whole past the buffer).
    const std::string longCaption(300, 'c');
    const std::string script = "GR_PROPERTY graphic='Panel' name='Caption' id='0' value='" + longCaption + "'";
    AM_applyGraphicScript(viewMan, script, "theme.txt");
    // Eleven characters and the terminator fill the 12 bytes.
    EXPECT_EQ(std::string(shape->caption), std::string(11, 'c'));
    EXPECT_NE(log.take().find("theme.txt line 1: "), std::string::npos);

    // Folder indexes out of range on either side become 0.
    shape->setFolderIndex(12);
    EXPECT_EQ(shape->getFolderIndex(), 0);
    shape->setFolderIndex(-3);
    EXPECT_EQ(shape->getFolderIndex(), 0);
    EXPECT_NE(log.take().find("folder index -3"), std::string::npos);
    // A null name or a null value is ignored, so the height keeps its starting 256.
    shape->readScriptProperty(nullptr, 0, "1");
    shape->readScriptProperty("height", 0, nullptr);
    EXPECT_FLOAT_EQ(shape->getHeight(), 256.0f);
}

TEST(GraphicCategories, NamesAndIndexes)
{
    AM_FakeViewMan viewMan;
    EXPECT_EQ(viewMan.getGraphicCategoryCount(), 9);
    const char* names[] = {"no path", "Shapes", "Controls", "Panes", "Animations",
                           "Icons",   "Stickers", "Other",  "Stacks"};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_STREQ(viewMan.getGraphicCategoryName(i), names[i]);
        EXPECT_EQ(viewMan.findGraphicCategory(names[i]), i);
    }
    // Entry 0 also serves as the answer for indexes outside the table.
    EXPECT_STREQ(viewMan.getGraphicCategoryName(9), "no path");
    EXPECT_STREQ(viewMan.getGraphicCategoryName(-1), "no path");
    // Case counts: "Stacks" is 8, but "stacks" is unknown and gives 0. A result of 0 therefore
    // means either "no path" or no match.
    EXPECT_EQ(viewMan.findGraphicCategory("stacks"), 0);
    EXPECT_EQ(viewMan.findGraphicCategory(nullptr), 0);
}

// Chain: A(skin 1) [child A(skin 2)], B(skin 0), A(skin 0) [child C(skin 1)]
TEST(GraphicLookup, NameAndSkinTogetherDepthFirst)
{
    AM_FakeViewMan viewMan;
    auto* a1 = new AM_TestShape(&viewMan, 1, "A");
    auto* a2 = new AM_TestShape(&viewMan, 2, "A");
    auto* b0 = new AM_TestShape(&viewMan, 0, "B");
    auto* a0 = new AM_TestShape(&viewMan, 0, "A");
    auto* c1 = new AM_TestShape(&viewMan, 1, "C");
    viewMan.addGraphic(a1);
    a1->addChild(a2);
    viewMan.addGraphic(b0);
    viewMan.addGraphic(a0);
    a0->addChild(c1);

    // The walk from a1 visits a1, a2, b0, a0, c1. For "A" in skin 0 it passes a1 (skin 1) and a2
    // (skin 2) before it reaches a0.
    EXPECT_EQ(a1->findGraphic("A", 0), a0) << "name matches in other skins are passed over";
    EXPECT_EQ(a1->findGraphic("A", 2), a2);
    // c1 hangs below a later sibling, so the search must enter the children of each graphic it
    // passes.
    EXPECT_EQ(a1->findGraphic("C", 1), c1);
    EXPECT_EQ(b0->findGraphic("A", 1), nullptr) << "graphics before the start are not searched";
    EXPECT_EQ(a1->findGraphic("A", 3), nullptr);
    EXPECT_EQ(a1->findGraphic(nullptr, 0), nullptr);

    // A script name longer than 31 characters finds the graphic its GRAPHIC line made.
    const std::string longName(40, 'L');
    auto* cut = new AM_TestShape(&viewMan, 0, longName.c_str());
    viewMan.addGraphic(cut);
    // The stored name is cut to 31 characters, so the 40 asked for must be cut the same way before
    // comparing.
    EXPECT_EQ(viewMan.findGraphic(longName.c_str()), cut);
    // Thirty characters are a prefix of the stored 31 and must not match.
    EXPECT_EQ(viewMan.findGraphic(std::string(30, 'L').c_str()), nullptr);

    // With skin 2 current, "A" is found there, "B" falls back to skin 0, and "C" exists in skin 1
    // alone, which neither step looks at. Naming skin 1 outright does find it.
    viewMan.setCurrentSkin(2);
    EXPECT_EQ(viewMan.findGraphic("A"), a2);
    EXPECT_EQ(viewMan.findGraphic("B"), b0) << "skin 0 when the current skin has none";
    EXPECT_EQ(viewMan.findGraphic("C"), nullptr);
    EXPECT_EQ(viewMan.findGraphicInTheme("C", 1), c1);
}

TEST(GraphicTree, ChildrenReferencesAndLevels)
{
    AM_FakeViewMan viewMan;
    auto* strip = new AM_TestShape(&viewMan, 0, "Strip");
    auto* frame1 = new AM_TestShape(&viewMan, 0, "Frame1");
    auto* frame2 = new AM_TestShape(&viewMan, 0, "Frame2");
    auto* after = new AM_TestShape(&viewMan, 0, "After");
    viewMan.addGraphic(strip);
    viewMan.addGraphic(after);
    strip->addChild(frame1);
    strip->addChild(frame2);
    // This object lives on the stack and is no graphic. Its parent must stay null, which shows
    // that the refusal left it unlinked.
    AM_GuiObject notAGraphic(nullptr);
    strip->addChild(&notAGraphic);
    EXPECT_EQ(strip->getNumChildren(), 2) << "only graphics are taken as children";
    EXPECT_EQ(notAGraphic.getParent(), nullptr);
    // The strip already belonged to the manager when the frame was added, so the child has to
    // receive the host on joining.
    EXPECT_EQ(frame2->getHost(), &viewMan.getHost());

    // The answer is the count before the call: 0 for the first reference, 1 for the second.
    EXPECT_EQ(strip->addReference(), 0);
    EXPECT_EQ(strip->addReference(), 1);
    EXPECT_EQ(frame1->getReferenceCount(), 1) << "only the first reference reaches the children";
    EXPECT_EQ(frame2->getReferenceCount(), 1);
    EXPECT_EQ(after->getReferenceCount(), 0);

    viewMan.setLedValue(0.75f);
    // Comparing the whole list also proves that the level arrived exactly once.
    EXPECT_EQ(strip->levels, std::vector<float>{0.75f});
    EXPECT_EQ(after->levels, std::vector<float>{0.75f});
    EXPECT_TRUE(frame1->levels.empty()) << "the level goes along the chain, not into children";

    // adjustmentsChanged reaches every graphic once; the OR of their answers.
    frame2->reportsChange = true;
    // The true answer comes from a child in the middle of the walk. Stopping there would leave
    // "After" uncalled, so the answers must be combined without cutting the walk short.
    EXPECT_TRUE(strip->adjustmentsChanged(true, 2));
    for (AM_TestShape* shape : {strip, frame1, frame2, after}) {
        EXPECT_EQ(shape->adjustmentCalls, 1) << shape->getName();
    }
    // Starting at the last graphic leaves the strip and its frames out, so the true from frame2 is
    // not seen.
    EXPECT_FALSE(after->adjustmentsChanged(false, 2));
    EXPECT_FALSE(strip->unloadGraphics(true));
}

TEST(GraphicAdjustments, InheritedFromParents)
{
    AM_TestShape parent(nullptr, 0, "parent");
    auto* child = new AM_TestShape(nullptr, 0, "child");
    parent.addChild(child);
    EXPECT_FALSE(child->hasAdjustments());

    parent.setAdjustment(AM_Graphic::EXPOSURE, 2.0f);
    child->setAdjustment(AM_Graphic::EXPOSURE, 1.0f);
    // The inherited value is the sum along the parents: 1 + 2 = 3 for the child, and 2 for the
    // parent, which has nothing above it.
    EXPECT_FLOAT_EQ(child->getInheritedAdjustment(0), 3.0f);
    EXPECT_FLOAT_EQ(parent.getInheritedAdjustment(0), 2.0f);
    // Adjustment numbers outside the table answer 0.
    EXPECT_FLOAT_EQ(child->getInheritedAdjustment(6), 0.0f);
    EXPECT_FLOAT_EQ(child->getInheritedAdjustment(-1), 0.0f);

    // Exposure is cleared on both, so the checks below depend on Hue alone.
    parent.setAdjustment(AM_Graphic::EXPOSURE, 0.0f);
    child->setAdjustment(AM_Graphic::EXPOSURE, 0.0f);
    parent.setAdjustment(AM_Graphic::HUE, -10.0f);
    child->setAdjustment(AM_Graphic::HUE, 10.0f);
    EXPECT_FLOAT_EQ(child->getInheritedAdjustment(AM_Graphic::HUE), 0.0f);
    // The child's own sum is -10 + 10 = 0, so testing that alone would say no adjustments. The
    // answer also has to consider the sum at the parent.
    EXPECT_TRUE(child->hasAdjustments()) << "the parent's own inherited hue is -10";

    parent.setAdjustment(AM_Graphic::HUE, 0.0f);
    // NaN is unequal to 0, yet neither above nor below it, so a test by size would miss it. The
    // parent's Hue is 0 by now, leaving the NaN to decide.
    child->setAdjustment(AM_Graphic::HUE, std::nanf(""));
    EXPECT_TRUE(child->hasAdjustments()) << "NaN counts as not 0";
}

TEST(GraphicDraw, ShortFormDrawsWithoutColoursUnturnedAndOpaque)
{
    AM_RendererTest::TestContext context;
    AM_TestShape shape(nullptr, 0, "s");
    shape.draw(context, Rect{1, 2, 30, 40}, 0.5f);
    // Stops the test here if nothing was drawn, since the next line takes the first entry.
    ASSERT_EQ(shape.draws.size(), 1u);
    const AM_TestShape::DrawCall& call = shape.draws[0];
    EXPECT_FLOAT_EQ(call.rect.width, 30.0f);
    EXPECT_EQ(call.colour1, nullptr);
    EXPECT_EQ(call.colour2, nullptr);
    EXPECT_FLOAT_EQ(call.value, 0.5f);
    EXPECT_FLOAT_EQ(call.angleDegrees, 0.0f);
    EXPECT_FLOAT_EQ(call.alpha, 1.0f);
}

} // namespace
