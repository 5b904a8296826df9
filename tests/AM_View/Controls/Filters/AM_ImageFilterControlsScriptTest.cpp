// The image-filter controls in a skin read by the headless view manager:
// the registry makes them by their type names, their PROPERTY lines and
// colour slots are read, a save read back saves the same text, and a
// filter of a root-level pane runs at every editor scale.

#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"
#include "AM_View/Controls/Filters/AM_View_PNoise.h"
#include "AM_View/Controls/Filters/AM_View_Shadow.h"
#include "AM_View/Controls/Filters/AM_View_StandardFilter.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Several values differ on purpose from what a new filter starts with: the blend mode starts as
// overlay, highLight as 1.00 and inside as NO. A PROPERTY line that was ignored would therefore
// show up in the checks.
const char kSkin[] = "COLOUR name='glow' rgba='ffe080ff'\n"
                     "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                     "CONTROL type='Pane' name='Panel' bounds='20 20 200 120' parent='Main'\n"
                     "PROPERTY control='Panel' name='useOffscreen' id='0' value='YES'\n"
                     "CONTROL type='StandardFilter' name='Tone' bounds='10 10 128 32' parent='Panel'\n"
                     "PROPERTY control='Tone' name='gauss' id='0' value='2.50'\n"
                     "PROPERTY control='Tone' name='Colour BlendMode' id='0' value='multiply'\n"
                     "CONTROL type='BumpFilter' name='Emboss' bounds='10 50 128 32' parent='Panel'\n"
                     "PROPERTY control='Emboss' name='highLight' id='0' value='2.00'\n"
                     "CONTROL type='Shadow' name='Drop' bounds='10 80 128 32' parent='Panel'\n"
                     "PROPERTY control='Drop' name='colours' id='0' value='glow'\n"
                     "PROPERTY control='Drop' name='angle' id='0' value='90.00'\n"
                     "PROPERTY control='Drop' name='inside' id='0' value='YES'\n"
                     "CONTROL type='PNoise' name='Grain' bounds='100 10 128 32' parent='Panel'\n"
                     "PROPERTY control='Grain' name='Octaves' id='0' value='3'\n"
                     "PROPERTY control='Grain' name='ParentBounds' id='0' value='NO'\n";

// Opens an editor on a script, looks controls up in it and saves it again. viewMan points at the
// manager that editor.open() returns by reference, so it is usable only as long as the rig.
struct SkinRig {
    explicit SkinRig(const std::string& script, bool skinEditor = true)
    {
        // The mode and the script have to be in place before open(), which reads them.
        editor.skinEditor = skinEditor;
        editor.writeScript(script);
        viewMan = &editor.open(400.0f, 300.0f);
    }
    // Gives null both when no control has the name and when the control is of another type, so a
    // null check on the result also proves that the registry made the right class.
    template <typename Control>
    Control* find(const char* name) const
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    // Goes through the script on disk: the manager writes it to the resource folder and the text
    // is read back from there, so the result is what a later session would load.
    std::string saved()
    {
        viewMan->writeGuiScript();
        return AM_Test::readFile(editor.resourceFolder + "/Drumkrake.txt");
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
};

} // namespace

TEST(ImageFilterSkin, FiltersAreMadeByTypeReadAndSavedAgain)
{
    // Declared outside the block so that the text outlives the first rig, which is gone before the
    // second one opens.
    std::string first;
    {
        SkinRig rig(kSkin);
        auto* tone = rig.find<AM_View_StandardFilter>("Tone");
        auto* emboss = rig.find<AM_View_BumpFilter>("Emboss");
        auto* drop = rig.find<AM_View_Shadow>("Drop");
        auto* grain = rig.find<AM_View_PNoise>("Grain");
        ASSERT_TRUE(tone && emboss && drop && grain);
        // Exact comparison is fine here, as 2.5 and the other numbers checked below have exact
        // binary forms.
        EXPECT_EQ(tone->getSettings().gauss, 2.5f);
        EXPECT_EQ(tone->getSettings().colourBlendMode, AM_BLEND_MULTIPLY);
        EXPECT_EQ(emboss->getHighLight(), 2.0f);
        EXPECT_EQ(drop->getSettings().angle, 90.0f);
        EXPECT_TRUE(drop->isInside());
        // Stops the test on null, because the next line goes through the pointer.
        ASSERT_NE(drop->getColour(0), nullptr);
        EXPECT_STREQ(drop->getColour(0)->getName(), "glow");
        EXPECT_EQ(grain->getSettings().octaves, 3);
        EXPECT_FALSE(grain->usesParentBounds());
        first = rig.saved();
    }
    // Comparing two saves alone would also pass if both had lost the same lines, so the important
    // ones are looked for by themselves first.
    for (const char* line : {"CONTROL type='StandardFilter' name='Tone'", "CONTROL type='BumpFilter' name='Emboss'",
                             "CONTROL type='Shadow' name='Drop'", "CONTROL type='PNoise' name='Grain'",
                             "name='Colour BlendMode' id='0' value='multiply'", "control='Drop' name='inside' id='0' value='YES'",
                             "control='Grain' name='ParentBounds' id='0' value='NO'"}) {
        EXPECT_NE(first.find(line), std::string::npos) << line;
    }
    // Reads the saved text as a new skin; a value that was dropped, rounded differently or moved
    // on the way would make the second save differ.
    SkinRig again(first);
    EXPECT_EQ(again.saved(), first);
}

// A filter of a root-level pane works on the editor's own buffer, which is
// the pane's rectangle times the scale: at 200 % it ran no more when the
// buffer was compared with the unscaled rectangle.
TEST(ImageFilterSkin, ARootLevelFilterRunsAtEveryScale)
{
    // Main has no off-screen image of its own, which leaves the editor's buffer as the only thing
    // the filter can work on. Normal blending with opaque red replaces the pixels, so the expected
    // colour doesn't depend on what was drawn below.
    SkinRig rig("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                "CONTROL type='StandardFilter' name='Tint' bounds='10 10 128 32' parent='Main'\n"
                "PROPERTY control='Tint' name='colours' id='0' value='red'\n"
                "PROPERTY control='Tint' name='Colour BlendMode' id='0' value='normal'\n",
                false);
    auto* tint = rig.find<AM_View_StandardFilter>("Tint");
    ASSERT_NE(tint, nullptr);
    // Checked first because a filter in edit mode does nothing, and the pixel checks would then
    // fail for a reason unrelated to the scale.
    EXPECT_FALSE(tint->getState() & AM_ViewControl::STATE_EDIT) << "opening the editor opens the gate";
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        rig.viewMan->setScale(scale);
        rig.viewMan->redraw(nullptr);
        // Fetched again after each redraw, as the buffer changes with the scale: 400 pixels wide
        // at 1 and 800 at 2.
        auto* context = dynamic_cast<AM_Cairo_Context*>(rig.viewMan->getDrawContext());
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->getBufferWidth(), static_cast<int32_t>(400 * scale));
        // Both points lie outside the filter's own rectangle, which covers x 10 to 138 and y 10 to
        // 42 before scaling. They turn red only if the filter covers its whole parent; the second
        // point is (390, 290) at scale 1 and (780, 580) at scale 2.
        for (const auto& [x, y] : {std::pair{5, 5}, std::pair{static_cast<int>(390 * scale), static_cast<int>(290 * scale)}}) {
            const AM_CairoTest::Rgba p = AM_CairoTest::pixelOf(*context, x, y);
            EXPECT_EQ(p.red, 255) << x << ", " << y;
            EXPECT_EQ(p.green, 0) << x << ", " << y;
            EXPECT_EQ(p.alpha, 255) << x << ", " << y;
        }
    }
}
