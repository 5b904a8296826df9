// Who fills the light and primitive lists: a pane and the root view list
// their own visible lights, then their primitives, in child order, before
// any child draws, and take them back afterwards; nested panes add to what
// surrounds them; a pane's off-screen image gets the outer lights and its
// own primitives; past the capacity the rest is ignored with one log line.

#include "AM_View/Controls/Lighting/AM_LightingRig.h"

#include "AM_View/Controls/AM_RootView.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plain child that records the lists it finds when it draws.
class ListProbe : public AM_ViewControl {
public:
    ListProbe(AM_ViewManBase* viewMan, const float rect[4])
        : AM_ViewControl(viewMan, rect)
    {
        registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "ListProbe"; }
    // Copies the lists during the draw because the pane takes its entries back before drawInRect
    // returns, when the context no longer shows them. Clearing first means that after several
    // draws only the last one is on record.
    void draw(AM_Context& context) override
    {
        lights.clear();
        primitives.clear();
        for (int32_t i = 0; i < context.getNumLights(); ++i) {
            lights.push_back(context.getLight(i));
        }
        for (int32_t i = 0; i < context.getNumPrimitives(); ++i) {
            primitives.push_back(context.getPrimitive(i));
        }
        drawnInto = &context;
    }
    std::vector<AM_GuiObject*> lights;
    std::vector<AM_GuiObject*> primitives;
    AM_Context* drawnInto = nullptr;
};

// The probe's place among the parent's children is fixed by when this is called, and some tests
// below depend on it.
ListProbe* addProbe(AM_LightingRig& rig, AM_ViewControl* parent)
{
    const float rect[4] = {0, 0, 10, 10};
    auto* probe = new ListProbe(&rig.viewMan, rect);
    parent->addChildControl(probe, AM_LightingRig::ALL, false);
    probe->setVisible(true, AM_LightingRig::ALL, false);
    return probe;
}

using List = std::vector<AM_GuiObject*>;

} // namespace

TEST(LightingScope, PaneListsItsOwnAroundItsChildren)
{
    AM_LightingRig rig;
    AM_LightingTestContext context(200, 120);
    // The probe comes first: the lists are filled before any child draws.
    ListProbe* probe = addProbe(rig, rig.pane);
    AM_ViewLight* a = rig.light(0, 0, 10, 10);
    AM_ViewPrimitive* p = rig.primitive(20, 20, 10, 10, AM_ViewPrimitive::BOX);
    AM_ViewLight* b = rig.light(0, 0, 10, 10);
    // Sits between b and c, so the expected list also shows that a skipped light leaves no gap.
    AM_ViewLight* hidden = rig.light(0, 0, 10, 10);
    hidden->setVisible(false, AM_LightingRig::ALL, false);
    AM_ViewLight* c = rig.light(0, 0, 10, 10);
    AM_ViewPrimitive* q = rig.primitive(40, 20, 10, 10, AM_ViewPrimitive::SPHERE);
    // A light the outer view listed stays first, and stays afterwards.
    AM_ViewLight outer(&rig.viewMan, nullptr);
    // Not a child of the pane, so this call is the only way it gets into the list.
    context.addLight(&outer);

    rig.pane->drawInRect(context, rig.pane->getBounds(), true, false, false);
    EXPECT_EQ(probe->lights, (List{&outer, a, b, c}));
    EXPECT_EQ(probe->primitives, (List{p, q}));
    // The one left is outer: the pane goes back to the count it found, not to zero.
    EXPECT_EQ(context.getNumLights(), 1);
    EXPECT_EQ(context.getNumPrimitives(), 0);
    // Listing prepared them: the primitive's cache follows its bounds.
    EXPECT_FLOAT_EQ(q->getCentre().x, 45.0f);
}

TEST(LightingScope, NestedPanesAndTheRootView)
{
    AM_LightingRig rig;
    AM_LightingTestContext context(200, 120);
    AM_ViewLight* outerLight = rig.light(0, 0, 10, 10);
    const float rect[4] = {10, 10, 100, 80};
    auto* inner = new AM_View_Pane(&rig.viewMan, rect);
    rig.pane->addChildControl(inner, AM_LightingRig::ALL, false);
    inner->setVisible(true, AM_LightingRig::ALL, false);
    inner->setEditMode(false);
    const float lightRect[4] = {20, 20, 10, 10};
    auto* innerLight = new AM_ViewLight(&rig.viewMan, lightRect);
    inner->addChildControl(innerLight, AM_LightingRig::ALL, false);
    innerLight->setVisible(true, AM_LightingRig::ALL, false);
    ListProbe* innerProbe = addProbe(rig, inner);
    // Added after the inner pane so that it draws later; placed before it, the probe could not
    // show that the inner light had been removed.
    ListProbe* outerProbe = addProbe(rig, rig.pane);

    rig.pane->drawInRect(context, rig.pane->getBounds(), true, false, false);
    EXPECT_EQ(innerProbe->lights, (List{outerLight, innerLight}));
    EXPECT_EQ(outerProbe->lights, (List{outerLight})) << "the inner pane took its own back";

    const float whole[4] = {0, 0, 200, 120};
    AM_RootView* root = AM_RootView::create(&rig.viewMan, whole);
    rig.pane->addChildControl(root, AM_LightingRig::ALL, false);
    auto* own = static_cast<AM_ViewLight*>(AM_ViewLight::create(&rig.viewMan, whole));
    root->addChildControl(own, AM_LightingRig::ALL, false);
    ListProbe* rootProbe = addProbe(rig, root);
    root->setVisible(true, AM_LightingRig::ALL, false);
    // Drawn directly, not through the pane, into a context the first draw left empty, so
    // outerLight is not expected although the root is the pane's child.
    root->drawInRect(context, whole, true, false, false);
    EXPECT_EQ(rootProbe->lights, (List{own}));
    EXPECT_EQ(context.getNumLights(), 0);
}

TEST(LightingScope, OffscreenImageGetsOuterLightsAndOwnPrimitives)
{
    AM_LightingRig rig;
    // Set before off-screen use is switched on, so the factory is in place whenever the image is
    // made. r[2] and r[3] are the width and height.
    rig.viewMan.offscreenFactory = [](const float r[4]) -> AM_Context* {
        return new AM_LightingTestContext(static_cast<int32_t>(r[2]), static_cast<int32_t>(r[3]));
    };
    rig.pane->setUseOffscreen(true);
    AM_LightingTestContext context(200, 120);
    AM_ViewLight outer(&rig.viewMan, nullptr);
    context.addLight(&outer);
    ListProbe* probe = addProbe(rig, rig.pane);
    AM_ViewLight* own = rig.light(0, 0, 10, 10);
    AM_ViewPrimitive* p = rig.primitive(20, 20, 10, 10, AM_ViewPrimitive::BOX);
    rig.pane->setEditMode(false);

    rig.pane->drawInRect(context, rig.pane->getBounds(), true, false, false);
    // Must stop the test on null: a probe that never drew also holds null in drawnInto, and the
    // next comparison would pass.
    ASSERT_NE(rig.pane->getOffscreenContext(), nullptr);
    EXPECT_EQ(probe->drawnInto, rig.pane->getOffscreenContext());
    EXPECT_EQ(probe->lights, (List{&outer, own}));
    EXPECT_EQ(probe->primitives, (List{p}));
    EXPECT_EQ(context.getNumLights(), 1);
}

TEST(LightingScope, BeyondCapacityIgnoredWithOneLogLine)
{
    AM_LightingRig rig;
    AM_LightingTestContext context(200, 120);
    std::vector<AM_ViewLight*> made;
    // One light over the capacity: with 32 slots, 33 are made and the last is the one to be
    // dropped.
    for (int i = 0; i < AM_Context::MAX_LIGHTS + 1; ++i) {
        made.push_back(rig.light(0, 0, 10, 10));
    }
    ListProbe* probe = addProbe(rig, rig.pane);
    AM_LogCapture log;
    rig.pane->drawInRect(context, rig.pane->getBounds(), true, false, false);
    // The second draw overflows again, which is what puts the single log line to the test.
    rig.pane->drawInRect(context, rig.pane->getBounds(), true, false, false);
    // Stops the test on a mismatch, since back() on an empty vector is undefined.
    ASSERT_EQ(probe->lights.size(), static_cast<size_t>(AM_Context::MAX_LIGHTS));
    // The first 32 are kept: index 31 is the last one listed and index 32 is left out.
    EXPECT_EQ(probe->lights.back(), made[AM_Context::MAX_LIGHTS - 1]);
    const std::string text = log.take();
    EXPECT_NE(text.find("more than 32 lights"), std::string::npos) << text;
    // First and last occurrence coincide when there is exactly one, but also when there is none,
    // as both are npos; the check above rules that out.
    EXPECT_EQ(text.find("more than 32 lights"), text.rfind("more than 32 lights")) << "logged once per editor";
    EXPECT_EQ(context.getNumLights(), 0);
}

TEST(LightingScope, ContextListsAnswerNullOutsideAndTruncateOnlyShortens)
{
    AM_LightingTestContext context(4, 4);
    AM_LightingRig rig;
    AM_ViewLight* l = rig.light(0, 0, 10, 10);
    context.addLight(l);
    // With one light listed only index 0 is valid; -1 and 1 are its neighbours on either side.
    EXPECT_EQ(context.getLight(-1), nullptr);
    EXPECT_EQ(context.getLight(1), nullptr);
    EXPECT_EQ(context.getPrimitive(0), nullptr);
    // A count above the current one must not grow the list, and a negative one is ignored, not
    // taken as zero.
    context.truncateLights(5);
    EXPECT_EQ(context.getNumLights(), 1);
    context.truncateLights(-1);
    EXPECT_EQ(context.getNumLights(), 1);
    context.truncateLights(0);
    EXPECT_EQ(context.getNumLights(), 0);
}
