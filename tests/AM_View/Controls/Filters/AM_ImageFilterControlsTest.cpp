// The image-filter controls in a fake pane with software off-screen
// contexts: the shared gate and choice of target (also at scale 2, where a
// root-level pane's window buffer is twice its rectangle), the standard
// filter's steps, and the bump, shadow and noise controls handing their
// properties to the kernels (each compared with the kernel run directly).

#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"
#include "AM_View/Controls/Filters/AM_View_PNoise.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Filters/AM_View_Shadow.h"
#include "AM_View/Controls/Filters/AM_View_StandardFilter.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_FilterTestSupport.h"
#include "graphics/AM_ViewGraphicFilters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using AM_FilterTest::Context;
using Pixels = std::vector<PixelBGRA>;

constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;
constexpr PixelBGRA OPAQUE_WHITE{255, 255, 255, 255};

// A pane with a software off-screen image of its own size, visible and out
// of edit mode, as the editor has it once it is open.
struct FilterRig {
    AM_FakeViewMan viewMan;
    AM_View_Pane* pane = nullptr;

    explicit FilterRig(float width = 40, float height = 30, float x = 0, float y = 0)
    {
        // Makes software contexts whose pixels the tests can read and write directly, with the
        // size cut to whole pixels.
        viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
            return new Context(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]));
        };
        const float rect[4] = {x, y, width, height};
        pane = new AM_View_Pane(&viewMan, rect);
        viewMan.addTopControl(pane, nullptr);
        pane->setUseOffscreen(true);
        // The image is made right away instead of at the first drawing, because tests fill it
        // through image() before anything is drawn.
        pane->createOffscreen();
        pane->setVisible(true, ALL, false);
        // Filters are added after this call, so it doesn't reach them; add() takes each one out of
        // edit mode itself.
        pane->setEditMode(false);
    }

    /// A filter of the factory at rect (inside the pane when null), a child
    /// of the pane; opened: out of edit mode as after the editor opened.
    template <typename Filter>
    Filter* add(AM_ControlFactory create, bool opened = true, const float* rect = nullptr)
    {
        // Bounds are not relative to the parent, so the pane's position is added: in a pane at
        // (10, 20) the default filter sits at (15, 24).
        const float* bounds = pane->getBounds();
        const float inside[4] = {bounds[0] + 5, bounds[1] + 4, 20, 10};
        // Filter may also be the base class AM_ViewControl, which lets the script tests run tables
        // of different factories through the same code.
        auto* made = dynamic_cast<Filter*>(create(&viewMan, rect ? rect : inside));
        pane->addChildControl(made, ALL, false);
        // With opened false the filter stays in the state it was created in, as before the editor
        // opens.
        if (opened) {
            made->setEditMode(false);
        }
        return made;
    }

    // The cast holds because offscreenFactory makes no other type, and the constructor has already
    // created the image.
    Context& image() { return static_cast<Context&>(*pane->getOffscreenContext()); }

    /// The filter's turn in the pane's drawing, with the pane as dirty area.
    void run(AM_ViewControl* filter, AM_Context& ctx) { filter->drawInRect(ctx, pane->getBounds(), true, false, false); }
};

void set(AM_ViewControl* control, const char* key, const char* value)
{
    control->readLayoutProperty(key, 0, value);
}

// The same seed and size give the same pixels, so a test can fill two contexts alike, or restore
// one to its earlier content, without copying it.
void fill(Context& ctx, uint32_t seed)
{
    const Pixels pixels = AM_FilterTest::randomPixels(static_cast<size_t>(ctx.getWidth()) * ctx.getHeight(), seed);
    for (int32_t y = 0; y < ctx.getHeight(); ++y) {
        for (int32_t x = 0; x < ctx.getWidth(); ++x) {
            ctx.at(x, y) = pixels[static_cast<size_t>(y * ctx.getWidth() + x)];
        }
    }
}

// An opaque white square on transparent black: edges for the bump and
// shadow passes.
void square(Context& ctx, int32_t left, int32_t top, int32_t side)
{
    for (int32_t y = 0; y < ctx.getHeight(); ++y) {
        for (int32_t x = 0; x < ctx.getWidth(); ++x) {
            const bool in = x >= left && x < left + side && y >= top && y < top + side;
            ctx.at(x, y) = in ? OPAQUE_WHITE : PixelBGRA{};
        }
    }
}

// Returns the property lines the control would write into a skin, without touching the disk.
std::string scriptOf(AM_ViewControl* control)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    control->writeLayoutProperties(file);
    // Closing comes first, because open_memstream sets buffer and size reliably only after a flush
    // or close. The buffer was allocated by the stream and has to be freed by the caller.
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// ---- The standard filter, at scale 1 and 2 -----------------------------------
// The parent sits at the origin (a root-level pane) and the context drawn
// into is the parent's rectangle at the scale, as the editor's window is.

class StandardFilterAtScale : public ::testing::TestWithParam<float> {
protected:
    FilterRig rig;
    float scale = GetParam();
    // 40 x 30 at scale 1 and 80 x 60 at scale 2, which is the size the filter compares with to
    // accept this context as its target.
    Context ctx{static_cast<int32_t>(40 * GetParam()), static_cast<int32_t>(30 * GetParam())};

    void SetUp() override
    {
        ctx.setScale(scale);
        // Different seeds make the window buffer and the pane's image two distinct pictures.
        fill(ctx, 7);
        fill(rig.image(), 8);
    }
};

TEST_P(StandardFilterAtScale, NewFilterWithoutOverlayChangesNothing)
{
    auto* filter = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
    // A new filter already has a blend mode, overlay, so it is the missing colour that keeps the
    // overlay from being drawn.
    ASSERT_EQ(filter->getColour(0), nullptr);
    const Pixels before = ctx.snapshot();
    rig.run(filter, ctx);
    EXPECT_EQ(ctx.snapshot(), before);
}

TEST_P(StandardFilterAtScale, GaussBlursOnlyAboveOne)
{
    struct Case {
        const char* gauss;
        bool blurs;
    };
    // The threshold itself doesn't blur: 1 leaves the picture alone and 1.05 is already enough to
    // change it.
    for (const Case& c : {Case{"1", false}, Case{"1.05", true}}) {
        SCOPED_TRACE(c.gauss);
        FilterRig local;
        Context target(static_cast<int32_t>(40 * scale), static_cast<int32_t>(30 * scale));
        target.setScale(scale);
        // Random pixels are needed here, as a blur of an even area would change nothing and go
        // unnoticed.
        fill(target, 3);
        auto* filter = local.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
        set(filter, "gauss", c.gauss);
        const Pixels before = target.snapshot();
        local.run(filter, target);
        EXPECT_EQ(target.snapshot() != before, c.blurs);
    }
}

TEST_P(StandardFilterAtScale, NoiseFollowsTheFiltersOwnPosition)
{
    // Builds a fresh rig and the same starting picture for each call, so the filter's position is
    // the only thing that can make two results differ.
    auto noisedAt = [&](float x, float y) {
        FilterRig local;
        Context target(static_cast<int32_t>(40 * scale), static_cast<int32_t>(30 * scale));
        target.setScale(scale);
        fill(target, 5);
        const float rect[4] = {x, y, 10, 10};
        auto* filter = local.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create, true, rect);
        set(filter, "noise", "0.5");
        local.run(filter, target);
        return target.snapshot();
    };
    const Pixels a = noisedAt(2, 3);
    // The noise is repeatable for one position; without this check, the difference below could
    // come from noise that changes at every run.
    EXPECT_EQ(noisedAt(2, 3), a);
    EXPECT_NE(noisedAt(12, 3), a);
}

TEST_P(StandardFilterAtScale, OverlayCoversTheParentsRectangle)
{
    AM_Colour red(&rig.viewMan, "red overlay", 0xff0000ff);
    auto* filter = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
    filter->setColourSlot(&red, 0);
    set(filter, "Colour BlendMode", "normal");
    rig.run(filter, ctx);
    // The filter itself is only 20 x 10 at (5, 4), yet each pixel of the context has to be
    // covered.
    for (const PixelBGRA& p : ctx.snapshot()) {
        // Pixels are stored blue, green, red, alpha, while the colour 0xff0000ff above is written
        // red first; both mean opaque red.
        ASSERT_EQ(p, (PixelBGRA{0, 0, 255, 255}));
    }
    // The colour is a local that dies before the fixture's rig, so the filter must let go of it
    // first.
    filter->setColourSlot(nullptr, 0);
}

TEST_P(StandardFilterAtScale, SelectedBlendModeKeepsTheContextsMode)
{
    AM_Colour tint(&rig.viewMan, "tint", 0x3080c0c0);
    // Runs one overlay with the filter's mode and the context's mode chosen separately, and
    // returns the resulting pixels.
    auto overlaid = [&](const char* filterMode, int32_t contextMode) {
        FilterRig local;
        Context target(static_cast<int32_t>(40 * scale), static_cast<int32_t>(30 * scale));
        target.setScale(scale);
        fill(target, 11);
        // Set before the run, since "selected" takes over whatever mode the context has at that
        // moment.
        target.setBlendMode(contextMode);
        auto* filter = local.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
        filter->setColourSlot(&tint, 0);
        set(filter, "Colour BlendMode", filterMode);
        local.run(filter, target);
        EXPECT_EQ(target.getBlendMode(), contextMode) << "the context's mode is restored";
        filter->setColourSlot(nullptr, 0);
        return target.snapshot();
    };
    const Pixels kept = overlaid("selected", AM_BLEND_MULTIPLY);
    EXPECT_EQ(kept, overlaid("multiply", AM_BLEND_NORMAL));
    // Shows that the mode matters for this tint and picture; if it didn't, the equality above
    // would prove nothing.
    EXPECT_NE(kept, overlaid("normal", AM_BLEND_NORMAL));
}

TEST_P(StandardFilterAtScale, NothingIsFilteredInEditModeOrBeforeTheEditorOpens)
{
    AM_Colour red(&rig.viewMan, "red overlay", 0xff0000ff);
    // Two ways to be shut out: this filter never left the state it was created in, and the next
    // one was opened and then put back into edit mode.
    auto* unopened = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create, false);
    auto* editing = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
    editing->setEditMode(true);
    const Pixels before = ctx.snapshot();
    for (AM_ViewControl* filter : {static_cast<AM_ViewControl*>(unopened), static_cast<AM_ViewControl*>(editing)}) {
        // With a colour set, a filter that got past the gate would leave a visible overlay.
        filter->setColourSlot(&red, 0);
        rig.run(filter, ctx);
        filter->setColourSlot(nullptr, 0);
    }
    EXPECT_EQ(ctx.snapshot(), before);
}

TEST_P(StandardFilterAtScale, AnotherBufferSizeMakesTheFilterUseTheParentsImage)
{
    AM_Colour red(&rig.viewMan, "red overlay", 0xff0000ff);
    auto* filter = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
    filter->setColourSlot(&red, 0);
    set(filter, "Colour BlendMode", "normal");
    // One pixel too wide and one too narrow, so the size has to match exactly: at scale 1 the
    // buffer is 41 or 39 wide against the expected 40.
    for (int32_t grow : {1, -1}) {
        SCOPED_TRACE(grow);
        Context other(ctx.getWidth() + grow, ctx.getHeight());
        other.setScale(scale);
        fill(other, 2);
        // The first round leaves the image red. Without a refill, the second round would find red
        // pixels even if the filter hadn't run.
        fill(rig.image(), 8);
        const Pixels before = other.snapshot();
        rig.run(filter, other);
        EXPECT_EQ(other.snapshot(), before);
        EXPECT_EQ(rig.image().at(3, 3), (PixelBGRA{0, 0, 255, 255}));
    }
    filter->setColourSlot(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, StandardFilterAtScale, ::testing::Values(1.0f, 2.0f));

TEST(ImageFilterGate, HiddenFarAwayOrParentlessFiltersDoNothing)
{
    FilterRig rig;
    AM_Colour red(&rig.viewMan, "red overlay", 0xff0000ff);
    // The same size as the pane at scale 1, so this context is the target whenever the filter does
    // run.
    Context ctx(40, 30);
    fill(ctx, 4);
    const Pixels before = ctx.snapshot();
    auto* filter = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
    filter->setColourSlot(&red, 0);

    filter->setVisible(false, ALL, false);
    rig.run(filter, ctx);
    EXPECT_EQ(ctx.snapshot(), before);
    filter->setVisible(true, ALL, false);

    // Starts at x = 41, one past the pane's right edge at 40, so the dirty area and the pane don't
    // meet.
    const float far[4] = {41, 0, 10, 10};
    filter->drawInRect(ctx, far, true, false, false);
    EXPECT_EQ(ctx.snapshot(), before);
    // Touching edges count as meeting.
    const float touching[4] = {40, 30, 10, 10};
    // The dirty area touches only the pane's corner at (40, 30), while the filter's own rectangle
    // ends at (25, 14). What counts is thus the parent's rectangle, which the filter affects, and
    // not its own.
    filter->drawInRect(ctx, touching, true, false, false);
    EXPECT_NE(ctx.snapshot(), before);
    filter->setColourSlot(nullptr, 0);

    const float rect[4] = {0, 0, 10, 10};
    // Has a colour, is visible and out of edit mode, and is drawn with its own rectangle as dirty
    // area, so the missing parent is the only thing left to stop it.
    AM_View_StandardFilter orphan(&rig.viewMan, rect);
    orphan.setColourSlot(&red, 0);
    orphan.setVisible(true, ALL, false);
    orphan.setEditMode(false);
    // The touching run changed the context; the same seed brings back the pixels held in before.
    fill(ctx, 4);
    orphan.drawInRect(ctx, rect, true, false, false);
    EXPECT_EQ(ctx.snapshot(), before);
    orphan.setColourSlot(nullptr, 0);

    // A parent without an off-screen image and a buffer of another size: no target.
    const float paneRect[4] = {0, 0, 40, 30};
    // Never told to use an off-screen image, so the filter has nothing to fall back on once the
    // buffer is refused.
    auto* bare = new AM_View_Pane(&rig.viewMan, paneRect);
    rig.viewMan.addTopControl(bare, nullptr);
    bare->setVisible(true, ALL, false);
    auto* inBare = static_cast<AM_View_StandardFilter*>(AM_View_StandardFilter::create(&rig.viewMan, rect));
    bare->addChildControl(inBare, ALL, false);
    inBare->setEditMode(false);
    inBare->setColourSlot(&red, 0);
    Context small(20, 30);
    fill(small, 4);
    const Pixels smallBefore = small.snapshot();
    inBare->drawInRect(small, paneRect, true, false, false);
    EXPECT_EQ(small.snapshot(), smallBefore);
    inBare->setColourSlot(nullptr, 0);
}

// At its turn in the pane's drawing order: the children before it are
// filtered, those after it are drawn over the result.
class Swatch : public AM_ViewControl {
public:
    // Fills its rectangle with one plain colour, so the pixels show whether a filter ran before or
    // after it.
    Swatch(AM_ViewManBase* viewMan, const float rect[4], AM_Rgba32 rgba)
        : AM_ViewControl(viewMan, rect)
        , colour(rgba)
    {
    }
    const char* getTypeName() const override { return "Swatch"; }
    void draw(AM_Context& context) override
    {
        context.setColourRGBA32(colour);
        context.fillRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    }
    AM_Rgba32 colour;
};

TEST(ImageFilterGate, TheFilterRunsAtItsTurnInThePanesDrawing)
{
    // The pane is away from the origin, which also checks that its image lands at the right place
    // on the screen.
    FilterRig rig(40, 30, 10, 20);
    const float first[4] = {10, 20, 10, 10};
    const float last[4] = {30, 20, 10, 10};
    auto* before = new Swatch(&rig.viewMan, first, 0x00ff00ff);
    rig.pane->addChildControl(before, ALL, false);
    auto* filter = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
    set(filter, "brightness", "-1");
    auto* after = new Swatch(&rig.viewMan, last, 0x00ff00ff);
    rig.pane->addChildControl(after, ALL, false);
    before->setEditMode(false);

    // Being 60 x 60, the screen isn't the pane's size, so the filter works on the pane's 40 x 30
    // image, which then appears at (10, 20). The point (15, 25) falls in the first swatch and (35,
    // 25) in the last.
    Context screen(60, 60);
    rig.pane->drawInRect(screen, rig.pane->getBounds(), true, false, false);
    const PixelBGRA filtered = screen.at(15, 25);
    const PixelBGRA drawnLater = screen.at(35, 25);
    EXPECT_EQ(drawnLater, (PixelBGRA{0, 255, 0, 255}));
    EXPECT_EQ(filtered.alpha, 255);
    // Only a darker green is asked for, so the test doesn't depend on the exact brightness
    // formula.
    EXPECT_LT(filtered.green, 255);
}

TEST(ImageFilterScript, NewFiltersWriteTheRowsWhoseStartDiffersFromTheTable)
{
    FilterRig rig;
    struct Case {
        AM_ControlFactory create;
        std::vector<std::string> lines;
    };
    // The rows a new filter writes although nobody has set them, because its start value there is
    // not the table default.
    const Case cases[] = {
        {&AM_View_StandardFilter::create, {"name='Colour BlendMode' id='0' value='overlay'"}},
        {&AM_View_BumpFilter::create, {"name='highLight' id='0' value='1.00'", "name='shade' id='0' value='1.00'"}},
        {&AM_View_Shadow::create,
         {"name='inside' id='0' value='NO'", "name='depth' id='0' value='0.00'",
          "name='softness' id='0' value='0.00'"}},
    };
    for (const Case& c : cases) {
        AM_ViewControl* filter = rig.add<AM_ViewControl>(c.create);
        SCOPED_TRACE(filter->getName());
        EXPECT_TRUE(filter->getFlags() & AM_GuiObject::FLAG_FILTER);
        const std::string text = scriptOf(filter);
        // Counting the lines catches a row too many, which the search for the expected ones would
        // miss.
        size_t propertyLines = 0;
        for (size_t at = text.find("\nPROPERTY"); at != std::string::npos; at = text.find("\nPROPERTY", at + 1)) {
            ++propertyLines;
        }
        EXPECT_EQ(propertyLines, c.lines.size()) << text;
        for (const std::string& line : c.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
        }
    }
    // The noise control's start values all equal the table defaults, so an untouched one writes no
    // property at all.
    auto* noise = rig.add<AM_ViewControl>(&AM_View_PNoise::create);
    EXPECT_EQ(scriptOf(noise).find("\nPROPERTY"), std::string::npos);
    EXPECT_STREQ(noise->getTypeName(), "PNoise");
}

// The writer leaves out rows at their table default and a reader leaves a
// missing row at the start value: where the two differ, such a value came
// back changed after a save and reload ("selected" as "overlay", a
// shadow's "inside" off, its depth 0).
TEST(ImageFilterScript, ValuesAtTheTableDefaultSurviveASaveAndReload)
{
    FilterRig rig;
    struct Case {
        AM_ControlFactory create;
        const char* key;
        const char* value;
    };
    // Each value is the table default of a row that starts out different, for example inside,
    // which has YES in the table but starts as NO. Leaving such a row out on saving would bring
    // back the start value.
    const Case cases[] = {
        {&AM_View_StandardFilter::create, "Colour BlendMode", "selected"},
        {&AM_View_BumpFilter::create, "highLight", "0.50"},
        {&AM_View_BumpFilter::create, "shade", "0.50"},
        {&AM_View_Shadow::create, "inside", "YES"},
        {&AM_View_Shadow::create, "depth", "0.50"},
        {&AM_View_Shadow::create, "softness", "0.50"},
    };
    auto valueLine = [](const char* key, const char* value) {
        return std::string("name='") + key + "' id='0' value='" + value + "'";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AM_ViewControl* saved = rig.add<AM_ViewControl>(c.create);
        set(saved, c.key, c.value);
        const std::string text = scriptOf(saved);
        EXPECT_NE(text.find(valueLine(c.key, c.value)), std::string::npos) << text;
        AM_ViewControl* reloaded = rig.add<AM_ViewControl>(c.create);
        // Reads the key and value of each row back out of the text. The 6 and 7 are the lengths of
        // name=' and value='. In name='depth' id='0' value='0.50' the key runs from 6 up to the
        // quote at 11, and the value starts at 20 + 7 = 27.
        for (size_t at = text.find("name='"); at != std::string::npos; at = text.find("name='", at + 1)) {
            const size_t keyEnd = text.find('\'', at + 6);
            const size_t valueStart = text.find("value='", keyEnd) + 7;
            const std::string key = text.substr(at + 6, keyEnd - at - 6);
            const std::string value = text.substr(valueStart, text.find('\'', valueStart) - valueStart);
            set(reloaded, key.c_str(), value.c_str());
        }
        // The written lines carry the control's name, so both filters need the same one before
        // their texts can be equal.
        reloaded->setName(saved->getName());
        EXPECT_EQ(scriptOf(reloaded), text);
    }
}

// ---- Bump, shadow and noise controls -----------------------------------------

TEST(BumpFilterControl, EmbossesTheParentsImageWithItsStrengths)
{
    FilterRig rig;
    // The two strengths differ from each other and from the start value of 1, so swapped or
    // ignored properties would give another picture.
    auto* bump = rig.add<AM_View_BumpFilter>(&AM_View_BumpFilter::create);
    set(bump, "highLight", "2.5");
    set(bump, "shade", "0.25");
    square(rig.image(), 10, 8, 12);
    Context expected(40, 30);
    square(expected, 10, 8, 12);
    // The reference result: the same square put through the kernel directly, with the numbers the
    // properties should have become.
    AM_ImageFilters::applyBump(expected, 2.5f, 0.25f);

    // A context of the parent's size is not the target: the bump works on
    // the pane's image only.
    Context ctx(40, 30);
    fill(ctx, 1);
    const Pixels before = ctx.snapshot();
    rig.run(bump, ctx);
    EXPECT_EQ(ctx.snapshot(), before);
    EXPECT_EQ(rig.image().snapshot(), expected.snapshot());
}

TEST(ShadowControl, PassesItsPropertiesToTheKernel)
{
    FilterRig rig;
    AM_Colour gold(&rig.viewMan, "gold", 0xffc020ff);
    auto* shadow = rig.add<AM_View_Shadow>(&AM_View_Shadow::create);
    shadow->setColourSlot(&gold, 0);
    // The eight numbers are all different, so a property stored in the wrong field can't go
    // unnoticed.
    const char* lines[][2] = {{"angle", "90"},     {"distance", "5"}, {"blur", "0.2"},  {"alpha", "0.6"},
                              {"highLight", "2"},  {"shade", "1.5"},  {"depth", "0.3"}, {"softness", "0.7"},
                              {"inside", "YES"},   {"ParentBounds", "NO"}};
    for (const auto& line : lines) {
        set(shadow, line[0], line[1]);
    }
    const AM_ShadowSettings& s = shadow->getSettings();
    EXPECT_EQ(std::vector<float>({s.angle, s.distance, s.blur, s.alpha, s.highLight, s.shade, s.depth, s.softness}),
              std::vector<float>({90, 5, 0.2f, 0.6f, 2, 1.5f, 0.3f, 0.7f}));
    EXPECT_TRUE(shadow->isInside());
    // With ParentBounds off the filter affects its own rectangle. Pointers are compared here, so
    // it has to be the same array and not just equal numbers.
    EXPECT_EQ(shadow->getAffectedBounds(), shadow->getBounds());

    Context ctx(40, 30);
    square(ctx, 10, 8, 12);
    Context expected(40, 30);
    square(expected, 10, 8, 12);
    AM_ShadowFilter kernel;
    // A separate kernel gets the control's settings and colour, so a difference in the pixels can
    // only come from how the control calls its own.
    kernel.applyShadow(expected, s, &gold);
    // Unlike the bump, the shadow does take a context of the parent's size as its target, so the
    // result is read from ctx and not from the pane's image.
    rig.run(shadow, ctx);
    EXPECT_EQ(ctx.snapshot(), expected.snapshot());
    shadow->setColourSlot(nullptr, 0);
}

TEST(ShadowControl, FractionalHighlightOnlyLowersOpaqueBytes)
{
    FilterRig rig;
    auto* shadow = rig.add<AM_View_Shadow>(&AM_View_Shadow::create);
    set(shadow, "highLight", "0.99");
    set(shadow, "depth", "0.5");
    set(shadow, "alpha", "0");
    Context ctx(40, 30);
    square(ctx, 10, 8, 12);
    const Pixels before = ctx.snapshot();
    rig.run(shadow, ctx);
    const Pixels after = ctx.snapshot();
    // Each pixel is either untouched or goes from 255 to 254 in all four bytes, and transparent
    // ones must stay as they were. The count makes sure that the highlight changed something at
    // all.
    int lowered = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) {
            continue;
        }
        ASSERT_EQ(before[i], OPAQUE_WHITE) << i;
        ASSERT_EQ(after[i], (PixelBGRA{254, 254, 254, 254})) << i;
        ++lowered;
    }
    EXPECT_GT(lowered, 0);
}

TEST(ShadowControl, AngleZeroCastsTheShadowThreePixelsBelow)
{
    FilterRig rig;
    auto* shadow = rig.add<AM_View_Shadow>(&AM_View_Shadow::create);
    set(shadow, "angle", "0");
    set(shadow, "blur", "0");
    set(shadow, "alpha", "1");
    Context ctx(40, 30);
    square(ctx, 10, 8, 6); // rows 8 to 13
    rig.run(shadow, ctx);
    // Coverage 255 over transparent black: (255 x 255 + 127) >> 8.
    EXPECT_EQ(ctx.at(12, 16), (PixelBGRA{0, 0, 0, 254}));
    EXPECT_EQ(ctx.at(12, 17).alpha, 0);
    EXPECT_EQ(ctx.at(17, 10).alpha, 0) << "nothing beside the square";
    EXPECT_EQ(ctx.at(12, 7).alpha, 0) << "nothing above it";
}

TEST(ShadowControl, AlphaZeroSkipsTheDropShadowAndAResizedTargetGetsNewMasks)
{
    FilterRig rig;
    auto* shadow = rig.add<AM_View_Shadow>(&AM_View_Shadow::create);
    set(shadow, "alpha", "0");
    Context ctx(40, 30);
    square(ctx, 10, 8, 12);
    const Pixels before = ctx.snapshot();
    rig.run(shadow, ctx);
    EXPECT_EQ(ctx.snapshot(), before);
    // The masks are sized for the target even though alpha 0 leaves out the drop shadow.
    EXPECT_EQ(shadow->getKernel().getMaskWidth(), 40);
    EXPECT_EQ(shadow->getKernel().getMaskHeight(), 30);

    set(shadow, "alpha", "1");
    Context other(12, 5);
    square(other, 2, 1, 3);
    // Called directly, because run() compares sizes and would turn from this 12 x 5 context to the
    // pane's image.
    shadow->applyShadow(other);
    EXPECT_EQ(shadow->getKernel().getMaskWidth(), 12);
    EXPECT_EQ(shadow->getKernel().getMaskHeight(), 5);
    ASSERT_NE(shadow->getKernel().getSkipMask(), nullptr);
    ASSERT_NE(shadow->getKernel().getWorkMask(), nullptr);
    // The square covers columns 2 to 4 and rows 1 to 3, so (4, 4) lies just below it and gets its
    // alpha from the shadow alone.
    EXPECT_GT(other.at(4, 4).alpha, 0) << "the shadow falls on the new target";
}

TEST(NoiseTextureControl, ZoomZeroGivesBlackWithEachPixelsAlpha)
{
    FilterRig rig;
    auto* noise = rig.add<AM_View_PNoise>(&AM_View_PNoise::create);
    set(noise, "zoomX", "0");
    set(noise, "zoomY", "0");
    fill(rig.image(), 9);
    const Pixels before = rig.image().snapshot();
    Context ctx(40, 30);
    // Although ctx has the parent's size, the texture goes into the pane's image, which is why the
    // result is read from there.
    rig.run(noise, ctx);
    const Pixels after = rig.image().snapshot();
    for (size_t i = 0; i < after.size(); ++i) {
        // The colours are overwritten but the alpha is kept, so the texture takes on the shape of
        // what was drawn before.
        ASSERT_EQ(after[i], (PixelBGRA{0, 0, 0, before[i].alpha})) << i;
    }
}

TEST(NoiseTextureControl, PassesItsPropertiesAndGradientToTheKernel)
{
    FilterRig rig;
    AM_Colour ramp(&rig.viewMan, "ramp", 0x102040ff);
    auto* noise = rig.add<AM_View_PNoise>(&AM_View_PNoise::create);
    const char* lines[][2] = {{"Octaves", "3"}, {"Alpha", "1.5"}, {"Beta", "2.5"}, {"zoomX", "4"}, {"zoomY", "2"}};
    for (const auto& line : lines) {
        set(noise, line[0], line[1]);
    }
    const AM_PerlinSettings& s = noise->getSettings();
    EXPECT_EQ(s.octaves, 3);
    EXPECT_EQ(std::vector<float>({s.alpha, s.beta, s.zoomX, s.zoomY}), std::vector<float>({1.5f, 2.5f, 4, 2}));
    // Runs once without a colour, which gives a grey texture, and once with the ramp as gradient.
    for (const AM_Colour* gradient : {static_cast<const AM_Colour*>(nullptr), static_cast<const AM_Colour*>(&ramp)}) {
        noise->setColourSlot(const_cast<AM_Colour*>(gradient), 0);
        // The previous round has overwritten the image, so both it and expected start again from
        // seed 6.
        fill(rig.image(), 6);
        Context expected(40, 30);
        fill(expected, 6);
        // The noise tables are random but made once per process. The direct call and the control
        // share them, so their pixels can be compared without a fixed seed.
        AM_PerlinNoise::applyTexture(expected, s, gradient);
        Context ctx(40, 30);
        rig.run(noise, ctx);
        EXPECT_EQ(rig.image().snapshot(), expected.snapshot()) << (gradient ? "gradient" : "grey");
    }
    noise->setColourSlot(nullptr, 0);
}

// ---- Odd buffers (run under ASan and UBSan) ---------------------------------

TEST(ImageFilterControls, EveryFilterCopesWithTinyEmptyAndWideBuffers)
{
    struct Size {
        float width;
        float height;
        bool transparent;
    };
    // A single pixel gives the blur and the masks no neighbours, the second image stays fully
    // transparent, and the third is far wider than it is high.
    for (const Size& size : {Size{1, 1, false}, Size{40, 30, true}, Size{5000, 10, false}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        FilterRig rig(size.width, size.height);
        // image() goes through this pointer, so a failed creation has to end the test here.
        ASSERT_NE(rig.pane->getOffscreenContext(), nullptr);
        if (!size.transparent) {
            fill(rig.image(), 13);
        }
        auto* standard = rig.add<AM_View_StandardFilter>(&AM_View_StandardFilter::create);
        for (const char* line : {"brightness", "contrast", "noise", "hue", "saturation", "value"}) {
            set(standard, line, "0.5");
        }
        set(standard, "gamma", "1.5");
        set(standard, "gauss", "10");
        set(standard, "alpha", "0.5");
        auto* bump = rig.add<AM_View_BumpFilter>(&AM_View_BumpFilter::create);
        auto* shadow = rig.add<AM_View_Shadow>(&AM_View_Shadow::create);
        for (const char* line : {"highLight", "shade"}) {
            set(shadow, line, "3");
        }
        set(shadow, "depth", "1");
        set(shadow, "distance", "20");
        auto* noise = rig.add<AM_View_PNoise>(&AM_View_PNoise::create);
        // Matches none of the sizes above, so the standard filter and the shadow also work on the
        // pane's image.
        Context ctx(3, 3);
        // The filters run one after another on the same image, each on the result of the one
        // before.
        for (AM_ViewControl* filter : std::vector<AM_ViewControl*>{standard, bump, shadow, noise}) {
            rig.run(filter, ctx);
        }
        if (size.transparent) {
            // Nothing was drawn, so there is no coverage to cast a shadow, emboss or texture, and
            // no filter may add any alpha.
            for (const PixelBGRA& p : rig.image().snapshot()) {
                ASSERT_EQ(p.alpha, 0);
            }
        }
    }
}

} // namespace
