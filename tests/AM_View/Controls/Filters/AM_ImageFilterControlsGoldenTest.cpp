// The bump, shadow and noise-texture controls in a pane drawn through the
// cairo back end, compared with golden images (tests/data/controls/filters).
// The noise texture's tables come from the unseeded random() at their first
// use, so its picture is made in a fresh process (a re-executed death-test
// child), where nothing drew from random() before.

#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"
#include "AM_View/Controls/Filters/AM_View_PNoise.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Filters/AM_View_Shadow.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// A disc and a half-transparent bar: rounded and straight edges, full and
// partial coverage for the filters to work on.
class Picture : public AM_ViewControl {
public:
    Picture(AM_ViewManBase* viewMan, const float rect[4])
        : AM_ViewControl(viewMan, rect)
    {
    }
    const char* getTypeName() const override { return "Picture"; }
    // Child bounds share the coordinates of the pane, not an origin of their own, so each shape is
    // offset by bounds. With the picture at (8, 8) the disc is centred at (30, 30) and the bar
    // spans x 48 to 80 and y 18 to 42.
    void draw(AM_Context& context) override
    {
        context.setColourRGBA32(0xe0c060ff);
        context.fillCircle(Point{bounds[0] + 22, bounds[1] + 22}, 14);
        context.setColourRGBA32(0x4080e0a0);
        const Point bar[4] = {{bounds[0] + 40, bounds[1] + 10},
                              {bounds[0] + 72, bounds[1] + 10},
                              {bounds[0] + 72, bounds[1] + 34},
                              {bounds[0] + 40, bounds[1] + 34}};
        context.fillPolygon(bar, 4, nullptr);
    }
};

// The constructor puts the picture into the pane, add() appends the filter under test behind it,
// and draw() renders the pane once. That order matters: a filter changes what was drawn before its
// turn, so one added ahead of the picture would find nothing to work on.
struct GoldenRig {
    AM_FakeViewMan viewMan;
    AM_Cairo_Context screen;
    AM_View_Pane* pane = nullptr;

    GoldenRig()
    {
        AM_CairoTest::makeOwn(screen, 96, 64);
        screen.setColourRGBA32(0x303030ff);
        screen.fillRect(Rect{0, 0, 96, 64});
        // Gives the pane its own 80 x 48 image, with fractions of a size cut off. A context whose
        // surface can't be made is deleted here and reported as null, because nobody else holds it
        // yet.
        viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
            auto* context = new AM_Cairo_Context();
            if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
                delete context;
                return nullptr;
            }
            return context;
        };
        const float rect[4] = {8, 8, 80, 48};
        pane = new AM_View_Pane(&viewMan, rect);
        viewMan.addTopControl(pane, nullptr);
        pane->setUseOffscreen(true);
        pane->setVisible(true, ALL, false);
        pane->addChildControl(new Picture(&viewMan, rect), ALL, false);
    }

    AM_ViewControl* add(AM_ControlFactory create)
    {
        const float rect[4] = {12, 12, 20, 10};
        AM_ViewControl* filter = create(&viewMan, rect);
        pane->addChildControl(filter, ALL, false);
        return filter;
    }

    cairo_surface_t* draw()
    {
        // Comes after add(), since a filter still in edit mode leaves the picture unchanged.
        pane->setEditMode(false);
        pane->drawInRect(screen, pane->getBounds(), true, false, false);
        // The surface belongs to the rig's screen, so the rig has to live until the comparison is
        // done.
        return screen.getOwnSurface();
    }
};

void set(AM_ViewControl* control, const char* key, const char* value)
{
    control->readLayoutProperty(key, 0, value);
}

TEST(ImageFilterGolden, Bump)
{
    GoldenRig rig;
    AM_ViewControl* bump = rig.add(&AM_View_BumpFilter::create);
    set(bump, "highLight", "1.5");
    set(bump, "shade", "0.8");
    AM_CairoTest::expectMatchesGoldenIn(rig.draw(), "controls/filters", "bump");
}

TEST(ImageFilterGolden, ShadowWithHighlightShadeAndDropShadow)
{
    GoldenRig rig;
    // Made after the rig because it needs the rig's view manager, which also means that it is
    // destroyed before the rig.
    AM_Colour highlight(&rig.viewMan, "highlight", 0xfff0a0ff);
    AM_ViewControl* shadow = rig.add(&AM_View_Shadow::create);
    shadow->setColourSlot(&highlight, 0);
    const char* lines[][2] = {{"angle", "135"}, {"distance", "4"}, {"blur", "0.6"}, {"alpha", "0.9"},
                              {"highLight", "2"}, {"shade", "1"},    {"depth", "0.6"}, {"softness", "0.4"}};
    for (const auto& line : lines) {
        set(shadow, line[0], line[1]);
    }
    AM_CairoTest::expectMatchesGoldenIn(rig.draw(), "controls/filters", "shadow");
    // Empties the slot while the colour still exists; otherwise the filter would hold a pointer to
    // a destroyed local until the rig goes.
    shadow->setColourSlot(nullptr, 0);
}

TEST(ImageFilterGolden, NoiseTextureInAFreshProcess)
{
    // The "fast" style only forks, so the child would inherit whatever state earlier tests left in
    // random() and in the noise tables.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail in the child are recorded in the child's memory, where the parent
    // can't see them. The child therefore turns them into exit code 1, and the parent checks for
    // 0. The rig is built inside the statement so that all drawing happens in the fresh process.
    EXPECT_EXIT(
        {
            GoldenRig rig;
            AM_ViewControl* noise = rig.add(&AM_View_PNoise::create);
            set(noise, "Octaves", "4");
            set(noise, "zoomX", "3");
            set(noise, "zoomY", "3");
            AM_CairoTest::expectMatchesGoldenIn(rig.draw(), "controls/filters", "noise_texture");
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
