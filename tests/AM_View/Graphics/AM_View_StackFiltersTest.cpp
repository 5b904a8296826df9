// The blur and HSV adjustment layers: the amounts they hand the context's
// kernels (recorded), Blur 100 keeping the picture, their rows (the HSV
// layer's own named apart from the base's Hue and Saturation), and a stack
// holding both written, read back through the GRAPHIC rows and written
// again to the same text and the same pixels.

#include "AM_View/Graphics/AM_View_StackFilters.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_GraphicScript.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A cairo context that records the kernel calls and runs them.
class RecordingContext : public AM_Cairo_Context {
public:
    void smear(float left, float right, float down, float up) override
    {
        smears.push_back({left, right, down, up});
        AM_Cairo_Context::smear(left, right, down, up);
    }
    void adjustHSV(float hue, float saturation, float value) override
    {
        shifts.push_back({hue, saturation, value});
        AM_Cairo_Context::adjustHSV(hue, saturation, value);
    }
    // One entry per call, in argument order left, right, down, up, so index 0 is left and index 3
    // is up.
    std::vector<std::array<float, 4>> smears;
    std::vector<std::array<float, 3>> shifts;
};

// A graphic that fills its rectangle with opaque orange times alpha.
struct FillGraphic : AM_Graphic {
    FillGraphic(AM_ViewManBase* viewMan, const char* graphicName) : AM_Graphic(viewMan, 0) { setName(graphicName); }
    using AM_Graphic::draw;
    // Alpha alone decides the output here; the colours and the two floats are ignored. The using
    // line above is needed because this override would otherwise hide the base's other draw
    // overloads for a FillGraphic.
    void draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float, float,
              float alpha) override
    {
        context.setColourRGBA(0.9f, 0.5f, 0.1f, alpha);
        context.fillRect(rect);
    }
};

AM_Context* makeCairoContext(const float rect[4])
{
    // The unique_ptr frees the context when no surface can be made; on success release() hands it
    // to the caller. The size is cut to whole pixels, so a width of 48.7 gives 48.
    auto context = std::make_unique<AM_Cairo_Context>();
    if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
        return nullptr;
    }
    return context.release();
}

std::string written(AM_FakeViewMan& viewMan)
{
    char* buffer = nullptr;
    size_t length = 0;
    // open_memstream sets buffer and length when the stream is flushed or closed, so both are read
    // after fclose, and the buffer has to be given back with free.
    std::FILE* file = open_memstream(&buffer, &length);
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        static_cast<AM_Graphic*>(node)->writeScript(file);
    }
    // A second walk, so that the further lines stand below the own lines of every graphic, even
    // one later in the list, as blur and hsv are behind the stack in the last test.
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        static_cast<AM_Graphic*>(node)->writeFurtherScript(file);
    }
    std::fclose(file);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

std::vector<uint32_t> pixelsOf(AM_Graphic& stack)
{
    AM_Cairo_Context context;
    EXPECT_TRUE(context.createOwnSurface(48, 32));
    stack.draw(context, Rect{0, 0, 48, 32}, 0.0f);
    cairo_surface_t* surface = context.getOwnSurface();
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    // The stride is in bytes and may be larger than the row, so the loop copies 48 pixels from
    // each row and leaves the padding out. Pixel (x, y) ends up at y * 48 + x.
    const int32_t stride = cairo_image_surface_get_stride(surface) / 4;
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 32; ++y) {
        out.insert(out.end(), data + y * stride, data + y * stride + 48);
    }
    return out;
}

TEST(StackFilters, LayersHandTheirAmountsToTheKernels)
{
    AM_FakeViewMan viewMan;
    AM_View_StackBlur blur(&viewMan, 0);
    AM_View_StackHSV hsv(&viewMan, 0);
    RecordingContext context;
    ASSERT_TRUE(context.createOwnSurface(4, 4));

    // New layers: everything 0.
    blur.draw(context, Rect{0, 0, 4, 4}, 0.0f);
    hsv.draw(context, Rect{0, 0, 4, 4}, 0.0f);
    // Zero amounts still reach the kernels, so this pair of draws is index 0 and the next two
    // pairs are 1 and 2. The ASSERT stops the test before an empty list is indexed.
    ASSERT_EQ(context.smears.size(), 1u);
    EXPECT_EQ(context.smears[0], (std::array<float, 4>{0, 0, 0, 0}));
    ASSERT_EQ(context.shifts.size(), 1u);
    EXPECT_EQ(context.shifts[0], (std::array<float, 3>{0, 0, 0}));

    blur.setBlur(30.0f);
    hsv.setAmounts(-90.0f, 50.0f, -20.0f);
    blur.draw(context, Rect{0, 0, 4, 4}, 0.0f);
    hsv.draw(context, Rect{0, 0, 4, 4}, 0.0f);
    // Percentages become fractions, 30 to 0.3, 50 to 0.5 and -20 to -0.2, while the hue goes
    // through in degrees.
    EXPECT_FLOAT_EQ(context.smears[1][0], 0.3f);
    EXPECT_EQ(context.smears[1][0], context.smears[1][3]);
    EXPECT_FLOAT_EQ(context.shifts[1][0], -90.0f);
    EXPECT_FLOAT_EQ(context.shifts[1][1], 0.5f);
    EXPECT_FLOAT_EQ(context.shifts[1][2], -0.2f);

    // Script values are stored as read: the kernels get them within the
    // rows' ranges, and a layer at opacity 0 runs nothing.
    blur.setBlur(1e9f);
    hsv.setAmounts(720.0f, -500.0f, NAN);
    blur.draw(context, Rect{0, 0, 4, 4}, 0.0f);
    hsv.draw(context, Rect{0, 0, 4, 4}, 0.0f);
    // Only a ceiling is checked: 1e9 must arrive as 0.9 or less, below the 1.0 that a plain 100 /
    // 100 would give.
    EXPECT_LE(context.smears[2][0], 0.9f);
    // 720 is held at 180 and -500 at -100, which becomes -1.0. NaN needs a case of its own, since
    // it compares false with both ends of a range; it arrives as 0.
    EXPECT_EQ(context.shifts[2], (std::array<float, 3>{180.0f, -1.0f, 0.0f}));
    blur.draw(context, Rect{0, 0, 4, 4}, nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    hsv.draw(context, Rect{0, 0, 4, 4}, nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(context.smears.size(), 3u);
    EXPECT_EQ(context.shifts.size(), 3u);
}

TEST(StackFilters, BlurOneHundredKeepsEveryPixelThatHadColour)
{
    AM_FakeViewMan viewMan;
    AM_View_StackBlur blur(&viewMan, 0);
    blur.setBlur(100.0f);
    AM_Cairo_Context context;
    ASSERT_TRUE(context.createOwnSurface(16, 16));
    context.setColourRGBA(0.2f, 0.8f, 0.4f, 1.0f);
    context.fillRect(Rect{4, 4, 8, 8});
    blur.draw(context, Rect{0, 0, 16, 16}, 0.0f);
    cairo_surface_t* surface = context.getOwnSurface();
    cairo_surface_flush(surface);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    const int32_t stride = cairo_image_surface_get_stride(surface) / 4;
    // The loops cover exactly the filled square, 4 up to but not including 4 + 8 = 12. The top
    // byte of an ARGB32 pixel is its alpha, so a changed colour passes and an emptied pixel does
    // not.
    for (int32_t y = 4; y < 12; ++y) {
        for (int32_t x = 4; x < 12; ++x) {
            EXPECT_NE(data[y * stride + x] >> 24, 0u) << x << ", " << y;
        }
    }
}

TEST(StackFilters, LayersOnOddBuffersStayInside)
{
    struct Case {
        int32_t width;
        int32_t height;
        float alpha;
    };
    // One pixel has no neighbours to spread to, the 16 by 16 buffer stays wholly transparent, and
    // the third is far wider than high. For the two with colour, the test is that both layers run
    // to the end.
    const Case cases[] = {{1, 1, 1.0f}, {16, 16, 0.0f}, {5000, 10, 1.0f}};
    AM_FakeViewMan viewMan;
    AM_View_StackBlur blur(&viewMan, 0);
    AM_View_StackHSV hsv(&viewMan, 0);
    blur.setBlur(100.0f);
    hsv.setAmounts(180.0f, 100.0f, -100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        AM_Cairo_Context context;
        ASSERT_TRUE(context.createOwnSurface(c.width, c.height));
        context.setColourRGBA(1.0f, 1.0f, 1.0f, c.alpha);
        context.fillRect(Rect{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)});
        blur.draw(context, Rect{0, 0, 1, 1}, 0.0f);
        hsv.draw(context, Rect{0, 0, 1, 1}, 0.0f);
        cairo_surface_t* surface = context.getOwnSurface();
        cairo_surface_flush(surface);
        const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
        if (c.alpha == 0.0f) {
            EXPECT_EQ(data[0], 0u); // nothing to smear or turn
        }
    }
    // No buffer at all: nothing to change.
    AM_Cairo_Context empty;
    blur.draw(empty, Rect{0, 0, 1, 1}, 0.0f);
    hsv.draw(empty, Rect{0, 0, 1, 1}, 0.0f);
}

TEST(StackFilters, RowsAndTypeWords)
{
    AM_FakeViewMan viewMan;
    AM_View_StackBlur blur(&viewMan, 0);
    AM_View_StackHSV hsv(&viewMan, 0);
    EXPECT_STREQ(blur.getTypeName(), "blur");
    EXPECT_STREQ(hsv.getTypeName(), "hsv");
    EXPECT_EQ(std::string(blur.getName()), "Blur " + std::to_string(blur.getId()));
    EXPECT_EQ(std::string(hsv.getName()), "HSV " + std::to_string(hsv.getId()));

    std::vector<PropertyEntry> rows(100);
    // A null table asks for the count alone; the second call fills the rows and must return the
    // same count.
    ASSERT_EQ(hsv.getPropertyNames(nullptr), 8);
    ASSERT_EQ(hsv.getPropertyNames(rows.data()), 8);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.emplace_back(rows[static_cast<size_t>(i)].name);
    }
    // The five base rows come first, so the HSV layer's own start at index 5: 5 + 3 = 8, and for
    // blur 5 + 1 = 6.
    EXPECT_EQ(names, (std::vector<std::string>{"Exposure", "Offset", "Gamma", "Hue", "Saturation", "Layer Hue",
                                               "Layer Saturation", "Layer Value"}));
    EXPECT_EQ(rows[5].min, -180.0f);
    EXPECT_EQ(rows[7].max, 100.0f);
    ASSERT_EQ(blur.getPropertyNames(rows.data()), 6);
    EXPECT_STREQ(rows[5].name, "Blur");
    EXPECT_EQ(rows[5].max, 100.0f);

    EXPECT_EQ(AM_createStackFilter("gamma", &viewMan, 0), nullptr);
    EXPECT_EQ(AM_createStackFilter(nullptr, &viewMan, 0), nullptr);
}

TEST(StackFilters, AStackWithBothLayersReadsBackToTheSameTextAndPicture)
{
    AM_FakeViewMan first;
    first.offscreenFactory = &makeCairoContext;
    auto* fill = new FillGraphic(&first, "Fill");
    first.addGraphic(fill);
    auto* stack = new AM_View_StackGraphic(&first, 0);
    stack->setName("Glow");
    stack->setWidth(48);
    stack->setHeight(32);
    first.addGraphic(stack);
    auto* blur = new AM_View_StackBlur(&first, 0);
    blur->setBlur(40.0f);
    first.addGraphic(blur);
    auto* hsv = new AM_View_StackHSV(&first, 0);
    hsv->setAmounts(-120.0f, 30.0f, -10.0f);
    hsv->setAdjustment(AM_Graphic::HUE, 0.25f); // the base row, kept apart
    first.addGraphic(hsv);

    stack->insertLayer(std::make_unique<AM_View_StackFolder>(&first));
    AM_View_StackElement* root = stack->getRootLayer();
    // Children run front to back, so the fill goes in last and lies behind the two filters, which
    // work on what is already painted. The list's type is spelled out because the three pointers
    // have different types.
    for (AM_Graphic* source : std::initializer_list<AM_Graphic*>{hsv, blur, fill}) {
        auto image = std::make_unique<AM_View_StackImage>(&first);
        image->setSource(source);
        image->setRect(Rect{8, 6, 24, 16});
        root->addChild(std::move(image));
    }
    const std::string text = written(first);
    EXPECT_NE(text.find("type='blur'"), std::string::npos);
    EXPECT_NE(text.find("type='hsv'"), std::string::npos);
    EXPECT_NE(text.find("name='Layer Hue' id='0' value='-120.00'"), std::string::npos);

    AM_FakeViewMan second;
    second.offscreenFactory = &makeCairoContext;
    // FillGraphic is a test type that the script cannot create, so it is added first and the layer
    // naming Fill finds its source.
    second.addGraphic(new FillGraphic(&second, "Fill"));
    AM_applyGraphicScript(second, text);
    auto* readHsv = dynamic_cast<AM_View_StackHSV*>(second.findGraphic(hsv->getName()));
    auto* readBlur = dynamic_cast<AM_View_StackBlur*>(second.findGraphic(blur->getName()));
    auto* readStack = dynamic_cast<AM_View_StackGraphic*>(second.findGraphic("Glow"));
    ASSERT_NE(readHsv, nullptr);
    ASSERT_NE(readBlur, nullptr);
    ASSERT_NE(readStack, nullptr);
    EXPECT_EQ(readStack->getLayerCount(), 4);
    EXPECT_FLOAT_EQ(readBlur->getBlur(), 40.0f);
    EXPECT_FLOAT_EQ(readHsv->getLayerHue(), -120.0f);
    EXPECT_FLOAT_EQ(readHsv->getLayerSaturation(), 30.0f);
    EXPECT_FLOAT_EQ(readHsv->getLayerValue(), -10.0f);
    EXPECT_FLOAT_EQ(readHsv->getAdjustment(AM_Graphic::HUE), 0.25f);
    EXPECT_EQ(written(second), text);
    const std::vector<uint32_t> picture = pixelsOf(*stack);
    // Index 788 is x 20, y 16, inside the layers' rectangle of x 8 to 31 and y 6 to 21. Without
    // this check two empty pictures would pass the comparison below.
    EXPECT_NE(picture[16 * 48 + 20] >> 24, 0u); // the fill shows through both layers
    EXPECT_EQ(pixelsOf(*readStack), picture);
}

} // namespace
