// The stack graphic over the fake view manager: a fixture stack written and
// read back (tree, names, rectangles, opacity and blend mode, the text the
// same the second time), the blend-mode words, the refused lines (a layer
// before the last one got its place, a second Parent, a cycle, a missing
// or self source), names cut to their field, selection, resizing and moving
// layers, and the composed pixels of a folder's opacity.

#include "AM_View/Graphics/AM_View_StackGraphic.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_GraphicScript.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Context.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A graphic that fills its rectangle with opaque red times alpha.
struct FillGraphic : AM_Graphic {
    FillGraphic(AM_ViewManBase* viewMan, const char* graphicName) : AM_Graphic(viewMan, 0) { setName(graphicName); }
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float, float,
              float alpha) override
    {
        context.setColourRGBA(1.0f, 0.0f, 0.0f, alpha);
        context.fillRect(rect);
    }
};

struct StackRig {
    AM_FakeViewMan viewMan;
    StackRig()
    {
        viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
            auto context = std::make_unique<AM_Cairo_Context>();
            if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
                return nullptr;
            }
            return context.release();
        };
    }
    // Reads into the same view manager each time, so a second call adds to what the first left.
    // Null comes back when the manager then holds no stack called Glow.
    AM_View_StackGraphic* read(const std::string& script)
    {
        AM_applyGraphicScript(viewMan, script);
        return stack("Glow");
    }
    AM_View_StackGraphic* stack(const char* name)
    {
        return dynamic_cast<AM_View_StackGraphic*>(viewMan.findGraphic(name));
    }
    // What the GUI-script writer puts down for the graphics: every graphic's
    // own lines (message 39), then the further lines (message 40).
    std::string written()
    {
        char* buffer = nullptr;
        size_t length = 0;
        std::FILE* file = open_memstream(&buffer, &length);
        for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
            static_cast<AM_Graphic*>(node)->writeScript(file);
        }
        for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
            static_cast<AM_Graphic*>(node)->writeFurtherScript(file);
        }
        std::fclose(file);
        std::string text(buffer, length);
        std::free(buffer);
        return text;
    }
};

std::string line(int32_t id, const char* key, const char* value)
{
    // Id 0 carries the stack's own rows, such as width, and higher ids its layers. line(2,
    // "Opacity", "50") gives GR_PROPERTY graphic='Glow' name='Opacity' id='2' value='50' and a
    // line break.
    return std::string("GR_PROPERTY graphic='Glow' name='") + key + "' id='" + std::to_string(id) + "' value='" + value +
           "'\n";
}

// Order matters here: a Folder or Image line makes a layer, and its Parent line has to put it in
// the tree before the next layer is made. The result is Root (1) with Shade (2), which holds
// Centre dot (3), and Dot (4) beside Shade. Layer 3's Offset goes to its source graphic, not to
// the layer.
const std::string kFixture = std::string("GRAPHIC name='Dot' path='1' type='circ'\n"
                                         "GRAPHIC name='Glow' path='8' type='stack'\n") +
                             line(0, "width", "64") + line(0, "height", "48") + line(1, "Folder", "Root") +
                             line(1, "Bounds", "0 0 64 48") + line(2, "Folder", "Shade") + line(2, "Parent", "Root") +
                             line(2, "Opacity", "50") + line(2, "Blendmode", "multiply") + line(3, "Image", "Dot") +
                             line(3, "Parent", "Shade") + line(3, "Bounds", "4 4 20 20") +
                             line(3, "Name", "Centre dot") + line(3, "Offset", "2") + line(4, "Image", "Dot") + line(4, "Parent", "Root") +
                             line(4, "Bounds", "0.5 1.25 30 40") + line(4, "Blendmode", "screen") +
                             line(4, "Opacity", "75");

// A copy of one layer by value, with the parent as its name ("" for the root), so trees under two
// different managers can be compared without comparing pointers.
struct Layer {
    std::string name;
    std::string parent;
    Rect rect;
    float opacity;
    int32_t blend;
    bool folder;
};

std::vector<Layer> layersOf(AM_View_StackGraphic& stack)
{
    std::vector<Layer> out;
    if (AM_View_StackElement* root = stack.getRootLayer()) {
        // forEach visits a folder before its layers and goes down before it goes on: the fixture
        // gives Root, Shade, Centre dot, Dot. The tests index the list by that order. A stack
        // without a root gives an empty list.
        root->forEach([&out](AM_View_StackElement& layer) {
            out.push_back({layer.getName(), layer.getParent() ? layer.getParent()->getName() : "", layer.getRect(),
                           layer.getOpacity(), layer.getBlendMode(), layer.isFolder()});
        });
    }
    return out;
}

void expectSameLayers(const std::vector<Layer>& a, const std::vector<Layer>& b)
{
    // ASSERT leaves this function alone, not the test that called it, and keeps b[i] within b when
    // the lists differ in length.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].name);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].parent, b[i].parent);
        EXPECT_EQ(a[i].folder, b[i].folder);
        EXPECT_FLOAT_EQ(a[i].rect.x, b[i].rect.x);
        EXPECT_FLOAT_EQ(a[i].rect.y, b[i].rect.y);
        EXPECT_FLOAT_EQ(a[i].rect.width, b[i].rect.width);
        EXPECT_FLOAT_EQ(a[i].rect.height, b[i].rect.height);
        EXPECT_FLOAT_EQ(a[i].opacity, b[i].opacity);
        EXPECT_EQ(a[i].blend, b[i].blend);
    }
}

TEST(StackGraphic, AWrittenStackReadsBackToTheSameTreeAndText)
{
    StackRig first;
    AM_View_StackGraphic* stack = first.read(kFixture);
    ASSERT_NE(stack, nullptr);
    const std::vector<Layer> read = layersOf(*stack);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1].name, "Shade");
    EXPECT_EQ(read[1].blend, 2) << "multiply";
    EXPECT_EQ(read[2].name, "Centre dot") << "a renamed image layer";
    EXPECT_EQ(read[2].parent, "Shade");
    EXPECT_EQ(read[3].blend, 3) << "screen";
    // An image layer's rows are its source's: a fuzz find read them into the
    // stack itself as well, so the text changed at every round trip.
    EXPECT_FLOAT_EQ(first.viewMan.findGraphic("Dot")->getAdjustment(AM_Graphic::OFFSET), 2.0f);
    EXPECT_FLOAT_EQ(stack->getAdjustment(AM_Graphic::OFFSET), 0.0f);

    const std::string text = first.written();
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='Glow' name='Image' id='3' value='Dot'"), std::string::npos) << text;
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='Glow' name='Bounds' id='4' value='0.50 1.25 30.00 40.00'"),
              std::string::npos);
    EXPECT_EQ(text.find("name='Opacity' id='1'"), std::string::npos) << "defaults are not written";

    // This manager starts empty, so Dot has to come out of the written text as well, ahead of the
    // layers that name it.
    StackRig second;
    AM_View_StackGraphic* again = second.read(text);
    ASSERT_NE(again, nullptr);
    expectSameLayers(read, layersOf(*again));
    EXPECT_EQ(second.written(), text);
}

TEST(StackGraphic, BlendmodeWordsAndNumbersOutsideTheListFallBackToNormal)
{
    // A number from the list is taken as it is, so 3 stays 3; 0 and 13 lie outside it and give 1,
    // as do the last two words, which name no mode.
    const struct {
        const char* value;
        int32_t mode;
    } cases[] = {{"multiply", 2}, {"erase", 12}, {"3", 3}, {"13", 1}, {"0", 1}, {"selected", 1}, {"glow", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A fresh rig for each case, so the mode of one case cannot pass for the result of the
        // next.
        StackRig rig;
        AM_LogCapture log;
        AM_View_StackGraphic* stack =
            rig.read("GRAPHIC name='Glow' type='stack'\n" + line(1, "Folder", "Root") + line(1, "Blendmode", c.value));
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->getRootLayer()->getBlendMode(), c.mode);
    }
}

TEST(StackGraphic, LinesThatWouldBreakTheTreeAreRefused)
{
    StackRig rig;
    AM_LogCapture log;
    // Good and bad lines share one script, so each refusal must also leave the reader able to go
    // on. A is refused as its own parent and stays without a place, so the first B is refused too;
    // once A is linked under Root, B is made again and linked under A. By then B is the current
    // layer, and the late line that would put A under B, and so close a cycle, is refused.
    AM_View_StackGraphic* stack = rig.read(
        std::string("GRAPHIC name='Dot' type='circ'\nGRAPHIC name='Glow' type='stack'\n") + line(1, "Folder", "Root") +
        line(1, "Parent", "Root") +                              // the root takes no place
        line(2, "Folder", "A") + line(2, "Parent", "A") +        // itself: not in the tree
        line(3, "Folder", "B") +                                 // A has no place yet
        line(2, "Parent", "Root") + line(2, "Parent", "Root") +  // linked once only
        line(3, "Folder", "B") + line(3, "Parent", "A") + line(2, "Parent", "B") + // A is not current
        line(4, "Image", "Missing") + line(5, "Image", "Glow") + // no source, not itself
        line(6, "Image", "Dot") + line(6, "Parent", "B") +
        line(7, "Folder", "C") + line(7, "Parent", "Dot"));      // only folders hold layers
    ASSERT_NE(stack, nullptr);
    // take() empties the capture, so the text is kept here and searched five times.
    const std::string logged = log.take();
    EXPECT_NE(logged.find("the layer before has no Parent yet"), std::string::npos) << logged;
    EXPECT_NE(logged.find("already has its place"), std::string::npos);
    EXPECT_NE(logged.find("no graphic of that name"), std::string::npos);
    EXPECT_NE(logged.find("cannot draw its own stack"), std::string::npos);
    EXPECT_NE(logged.find("no folder"), std::string::npos);
    const std::vector<Layer> layers = layersOf(*stack);
    // These are Root, A, B and Dot. Layers 4 and 5 had no usable source and C was given an image
    // as its parent, so none of the three is reached from the root.
    ASSERT_EQ(layers.size(), 4u) << "C never got a place";
    EXPECT_EQ(layers[0].name, "Root");
    EXPECT_EQ(layers[1].name, "A");
    EXPECT_EQ(layers[1].parent, "Root");
    EXPECT_EQ(layers[2].name, "B");
    EXPECT_EQ(layers[2].parent, "A");
    EXPECT_EQ(layers[3].name, "Dot");
    EXPECT_EQ(layers[3].parent, "B");
}

TEST(StackGraphic, NamesAreCutToTheirFieldOnACharacterBoundary)
{
    StackRig rig;
    // 30 ASCII bytes and a two-byte character across the 31-byte limit.
    const std::string longName = std::string(30, 'n') + "\xC3\xA9" + "tail";
    // The two-byte character would fill bytes 31 and 32, one past the limit, so the whole
    // character goes and 30 bytes stay. Layer 2 names its parent by the shortened name, since that
    // is the name the root now has.
    AM_View_StackGraphic* stack = rig.read("GRAPHIC name='Glow' type='stack'\n" + line(1, "Folder", longName.c_str()) +
                                           line(2, "Folder", "x") + line(2, "Parent", std::string(30, 'n').c_str()) +
                                           line(2, "Name", longName.c_str()));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(std::string(stack->getRootLayer()->getName()), std::string(30, 'n'));
    ASSERT_EQ(stack->getRootLayer()->getNumChildren(), 1);
    EXPECT_EQ(std::string(stack->getRootLayer()->getChild(0)->getName()), std::string(30, 'n'));
}

TEST(StackGraphic, SelectionResizeAndMoveOfLayers)
{
    StackRig rig;
    AM_View_StackGraphic* stack = rig.read(kFixture);
    AM_View_StackElement* root = stack->getRootLayer();
    // These pointers are used again after the move: moveLayer relinks the same element, as the
    // comparison with lower shows.
    AM_View_StackElement* shade = root->getChild(0);
    AM_View_StackElement* dot = shade->getChild(0);
    AM_View_StackElement* lower = root->getChild(1);

    shade->setSelected(true);
    EXPECT_EQ(stack->getSelectedLayer(), shade);
    dot->setSelected(true);
    EXPECT_FALSE(shade->isSelected()) << "selecting a child deselects its folder";
    EXPECT_EQ(stack->getSelectedLayer(), dot);
    lower->setSelected(true);
    EXPECT_EQ(stack->getSelectedLayer(), nullptr) << "two layers are selected";
    // Leaves dot as the one selected layer, whose place moveLayer takes as its target below.
    lower->setSelected(false);

    // Both sides stop at 1, however large the step. x stays 4, so moving the folder by 5 puts it
    // at 9.
    dot->resizeBy(-1e9f, -1e9f);
    EXPECT_FLOAT_EQ(dot->getRect().width, 1.0f);
    EXPECT_FLOAT_EQ(dot->getRect().height, 1.0f);
    shade->moveBy(5, 6);
    EXPECT_FLOAT_EQ(dot->getRect().x, 9.0f) << "a folder moves its layers";

    // The lower image goes in front of the selected dot, inside its folder;
    // a folder never goes inside itself.
    EXPECT_TRUE(stack->moveLayer(lower));
    EXPECT_EQ(shade->getChild(0), lower);
    EXPECT_EQ(root->getNumChildren(), 1);
    shade->setSelected(true);
    EXPECT_FALSE(stack->moveLayer(shade));
    EXPECT_FALSE(stack->moveLayer(root));
}

// The alpha of the composed stack at the middle of a 32 x 32 surface.
int32_t composedAlpha(StackRig& rig, AM_View_StackGraphic& stack)
{
    // The check below is an EXPECT because ASSERT can be used only in functions that return void.
    AM_Cairo_Context target;
    EXPECT_TRUE(target.createOwnSurface(32, 32));
    stack.draw(target, Rect{0, 0, 32, 32}, 1.0f);
    cairo_surface_flush(target.getOwnSurface());
    const unsigned char* data = cairo_image_surface_get_data(target.getOwnSurface());
    const int stride = cairo_image_surface_get_stride(target.getOwnSurface());
    (void)rig;
    // Row 16 times the stride in bytes, then 16 pixels of 4 bytes, plus 3 for the alpha byte of a
    // little-endian ARGB32 pixel. -1 means there is no pixel data and cannot be mistaken for 0, a
    // stack that drew nothing.
    return data ? data[16 * stride + 16 * 4 + 3] : -1;
}

TEST(StackGraphic, AFoldersOpacityScalesItsAlphaAndOneHundredComposesUnscaled)
{
    // Half opacity on opaque red is 127.5, so 128 is expected, with a tolerance of 3 for rounding
    // in 8-bit surfaces. The 100 case has to come out at 255 within the same tolerance.
    for (const auto& c : {std::pair{"100", 255}, std::pair{"50", 128}}) {
        SCOPED_TRACE(c.first);
        StackRig rig;
        // An Image line looks its source up by name while it is read, so Red has to be in the
        // manager before the script is applied.
        rig.viewMan.addGraphic(new FillGraphic(&rig.viewMan, "Red"));
        AM_View_StackGraphic* stack = rig.read("GRAPHIC name='Glow' type='stack'\n" + line(0, "width", "32") +
                                               line(0, "height", "32") + line(1, "Folder", "Root") +
                                               line(2, "Folder", "Half") + line(2, "Parent", "Root") +
                                               line(2, "Opacity", c.first) + line(3, "Image", "Red") +
                                               line(3, "Parent", "Half") + line(3, "Bounds", "0 0 32 32"));
        ASSERT_NE(stack, nullptr);
        EXPECT_NEAR(composedAlpha(rig, *stack), c.second, 3);
    }
}

TEST(StackGraphic, StacksWithoutAFolderRootOrTooLargeForTheirImagesDrawNothing)
{
    StackRig rig;
    rig.viewMan.addGraphic(new FillGraphic(&rig.viewMan, "Red"));
    // An Image line may make the root, so this stack reads without being refused and the pointer
    // is not null; it is the drawing that leaves the target at alpha 0.
    AM_View_StackGraphic* imageRoot = rig.read("GRAPHIC name='Glow' type='stack'\n" + line(0, "width", "32") +
                                               line(0, "height", "32") + line(1, "Image", "Red") +
                                               line(1, "Bounds", "0 0 32 32"));
    ASSERT_NE(imageRoot, nullptr);
    EXPECT_EQ(composedAlpha(rig, *imageRoot), 0);

    AM_applyGraphicScript(rig.viewMan, "GRAPHIC name='Huge' type='stack'\n"
                                       "GR_PROPERTY graphic='Huge' name='width' id='0' value='100000'\n"
                                       "GR_PROPERTY graphic='Huge' name='Folder' id='1' value='Root'\n");
    AM_View_StackGraphic* huge = rig.stack("Huge");
    ASSERT_NE(huge, nullptr);
    AM_LogCapture log;
    EXPECT_EQ(composedAlpha(rig, *huge), 0);
    EXPECT_NE(log.take().find("no size for its images"), std::string::npos);
    // The list covers both draws on this rig: the stack with an image as its root and the huge one
    // were each turned away before an offscreen image was requested.
    EXPECT_TRUE(rig.viewMan.offscreenRequests.empty()) << "no image was asked for";
}

TEST(StackGraphic, ANewStackTakesTheFirstFreeNumberAndTheStackCategory)
{
    StackRig rig;
    // The name is taken by a graphic that is no stack, so the numbering goes by names, whatever
    // the type: Stack 1 is in use and Stack 2 is free.
    rig.viewMan.addGraphic(new FillGraphic(&rig.viewMan, "Stack 1"));
    AM_View_StackGraphic stack(&rig.viewMan, 0);
    EXPECT_STREQ(stack.getName(), "Stack 2");
    EXPECT_EQ(stack.getFolderIndex(), AM_View_StackGraphic::STACK_CATEGORY);
    EXPECT_EQ(stack.isImage(), AM_View_StackGraphic::STACK_KIND);
    EXPECT_STREQ(stack.getTypeName(), "stack");
}

} // namespace
