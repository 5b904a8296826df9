// Image filters over a real editor window under an X server of the test's
// own. The window's drawing context draws with cairo into the window's
// image and has no pixel buffer of its own, so a filter whose target would
// be the window (a filter of the root) changes nothing; a filter inside a
// pane that keeps an off-screen image works on that image, and what the
// window shows is the filtered picture.
#include "AM_EditorWindowRig.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using AM_Test::pixelAt;

// Two grey panes side by side in the skin's pane, each with a darkening
// filter: the left one keeps an off-screen image, the right one draws live.
// A third filter of the same kind hangs at the root, where its target is
// the window.
const char* const kSkin = "COLOUR name='grey' rgba='c0c0c0ff'\n"
                          "CONTROL type='Pane' name='Skin' bounds='0 0 200 100' parent='root' layerMask='ffffffff'\n"
                          "PROPERTY control='Skin' name='colours' id='0' value='none'\n"
                          "PROPERTY control='Skin' name='colours' id='1' value='none'\n"
                          "CONTROL type='Pane' name='Cached' bounds='0 0 100 100' parent='Skin' layerMask='ffffffff'\n"
                          "PROPERTY control='Cached' name='useOffscreen' id='0' value='YES'\n"
                          "PROPERTY control='Cached' name='colours' id='0' value='grey'\n"
                          "PROPERTY control='Cached' name='colours' id='1' value='none'\n"
                          "CONTROL type='StandardFilter' name='DimCached' bounds='0 0 100 100' parent='Cached' "
                          "layerMask='ffffffff'\n"
                          "PROPERTY control='DimCached' name='brightness' id='0' value='-0.5'\n"
                          "CONTROL type='Pane' name='Live' bounds='100 0 100 100' parent='Skin' layerMask='ffffffff'\n"
                          "PROPERTY control='Live' name='colours' id='0' value='grey'\n"
                          "PROPERTY control='Live' name='colours' id='1' value='none'\n"
                          "CONTROL type='StandardFilter' name='DimLive' bounds='0 0 100 100' parent='Live' "
                          "layerMask='ffffffff'\n"
                          "PROPERTY control='DimLive' name='brightness' id='0' value='-0.5'\n"
                          "CONTROL type='StandardFilter' name='DimRoot' bounds='0 0 200 100' parent='root' "
                          "layerMask='ffffffff'\n"
                          "PROPERTY control='DimRoot' name='brightness' id='0' value='-0.5'\n";

class FilterWindow : public ::testing::Test, protected AM_Test::EditorWindowRig<> {
protected:
    void SetUp() override { ASSERT_TRUE(prepare(kSkin)); }
    void TearDown() override { close(); }
    bool open(AM_Test::Xvfb& server)
    {
        if (!EditorWindowRig::open(server, 200, 100, 200, 100)) {
            return false;
        }
        vm->invalidateRect(nullptr);
        return true;
    }
};

} // namespace

// Filters ignore the clip and rewrite the whole buffer they are given,
// while the window is redrawn one dirty area at a time: given the window's
// image, a filter of the root would darken the parts not drawn anew once
// more at every pass. It is left without pixels, and the cached pane is the
// place for a filter.
TEST_F(FilterWindow, AFilterWorksInACachedPaneAndNotOnTheWindow)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    auto cached = [&] { return pixelAt(server.client, window.getWindow(), 50, 50); };
    auto live = [&] { return pixelAt(server.client, window.getWindow(), 150, 50); };
    ASSERT_TRUE(tickUntil([&] { return live() == 0xC0C0C0; }));
    ASSERT_TRUE(tickUntil([&] { return cached() != 0xC0C0C0 && cached() != 0xDEADBEEF; }));
    const std::uint32_t dimmed = cached();
    EXPECT_LT(dimmed & 0xFF, 0xA0u) << "the cached pane's filter darkened its image";
    EXPECT_EQ(dimmed & 0xFF, (dimmed >> 8) & 0xFF);

    // Dirty areas inside each half, pass after pass: the window keeps the
    // same picture.
    for (int pass = 0; pass < 4; ++pass) {
        const float left[4] = {40, 40, 10, 10};
        const float right[4] = {140, 40, 10, 10};
        vm->invalidateRect(left);
        vm->invalidateRect(right);
        ASSERT_TRUE(caughtUp());
    }
    EXPECT_EQ(live(), 0xC0C0C0u);
    EXPECT_EQ(cached(), dimmed);
    EXPECT_EQ(pixelAt(server.client, window.getWindow(), 10, 10), dimmed) << "outside the dirty area alike";
}
