/*
 * Builds a one-pane scene under a fake view manager and gives the tests pixels they can read back.
 * The rig's constructor registers the colour, then shows the pane on all layers and turns its edit
 * mode off. Lights and primitives made later become children of that pane in call order, the order
 * in which drawing lists each kind. Contexts are separate from the rig: a test sizes one, then
 * draws the pane into it or adds lights to it directly.
 */
#pragma once
// The lighting tests' fixture: a fake view manager with "white", a visible
// top pane holding lights and primitives, and software contexts to cast into.

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Lighting/AM_ViewLight.h"
#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>

class AM_LightingTestContext : public AM_Context {
public:
    AM_LightingTestContext() = default;
    AM_LightingTestContext(int32_t w, int32_t h) { setSize(w, h); }
    bool canDraw() override { return true; }

    // The row offset uses the stride, which need not equal the width: with a stride of 200, (3, 2)
    // is index 403. Nothing checks the range.
    PixelBGRA& at(int32_t x, int32_t y) { return getPixels()[static_cast<int64_t>(y) * getStride() + x]; }
    void fill(PixelBGRA value)
    {
        // Covers whole strides, so any padding beyond the width is filled too, though the
        // comparisons below skip it.
        for (int64_t i = 0; i < static_cast<int64_t>(getStride()) * getHeight(); ++i) {
            getPixels()[i] = value;
        }
    }
    /// Pixels that differ from value.
    int64_t countNot(PixelBGRA value)
    {
        int64_t n = 0;
        for (int32_t y = 0; y < getHeight(); ++y) {
            for (int32_t x = 0; x < getWidth(); ++x) {
                n += at(x, y) == value ? 0 : 1;
            }
        }
        return n;
    }
    // Walks this context's size only, so other must be at least as wide and high.
    bool samePixels(AM_LightingTestContext& other)
    {
        for (int32_t y = 0; y < getHeight(); ++y) {
            for (int32_t x = 0; x < getWidth(); ++x) {
                if (!(at(x, y) == other.at(x, y))) {
                    return false;
                }
            }
        }
        return true;
    }
};

struct AM_LightingRig {
    static constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

    AM_FakeViewMan viewMan;
    AM_View_Pane* pane = nullptr;

    AM_LightingRig()
    {
        viewMan.addColour(new AM_Colour(&viewMan, "white", 0xffffffff));
        const float rect[4] = {0, 0, 200, 120};
        pane = new AM_View_Pane(&viewMan, rect);
        viewMan.addTopControl(pane, nullptr);
        pane->setVisible(true, ALL, false);
        pane->setEditMode(false);
    }

    /// A colour the view manager owns.
    AM_Colour* colour(const char* name, AM_Rgba32 rgba)
    {
        auto* made = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(made);
        return made;
    }

    AM_ViewPrimitive* primitive(float x, float y, float w, float h, int32_t shape)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = new AM_ViewPrimitive(&viewMan, rect);
        made->baseShape = shape;
        pane->addChildControl(made, ALL, false);
        made->setVisible(true, ALL, false);
        return made;
    }

    AM_ViewLight* light(float x, float y, float w, float h)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = new AM_ViewLight(&viewMan, rect);
        pane->addChildControl(made, ALL, false);
        made->setVisible(true, ALL, false);
        return made;
    }
};
