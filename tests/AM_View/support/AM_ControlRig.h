#pragma once
// The headless fixture of the control tests: the editor rig (fake engine,
// fake bridge with its call log, fake view manager with its menu table and
// scripted text input) with the text and value controls registered under
// their registry names and sizes, a top pane, a fixed-advance context and
// an off-screen cairo surface to draw into, a tick driver and the capture
// of GUI-script text. Later control tests add their types with addType.

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FixedAdvanceContext.h"
#include "AM_View/support/AM_TestControls.h"

#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cstdio>
#include <cstdlib>
#include <string>

/// Text written to a memory stream by one call of write(file).
template <typename Write>
std::string AM_captureScript(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

struct AM_ControlRig : AM_EditorRig {
    /// Caption placements of the registry rows (AM_View_ControlsRegistrar).
    static constexpr uint32_t CAPTION_BELOW = 0x1700;
    static constexpr uint32_t CAPTION_LEFT = 0x1100;

    AM_ViewControl* top = nullptr;
    AM_FixedAdvanceContext fixed;

    AM_ControlRig()
    {
        addType("Label", &AM_View_Label::create, 64, 12);
        addType("ValueDisplay", &AM_View_ValueDisplay::create, 64, 12, CAPTION_LEFT);
        addType("TextInput", &AM_View_TextInput::create, 64, 12);
        addType("Header", &AM_View_Header::create, 64, 12);
        addType("StateButton", &AM_StateButton::Control::create, 26, 12);
        addType("TestPane", &AM_TestPane::create, 200, 200);
        const float whole[4] = {0, 0, 400, 300};
        top = AM_TestPane::create(&viewMan, whole);
        top->setName("Top");
        viewMan.addTopControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }

    void addType(const char* name, AM_ControlFactory factory, float width, float height, uint32_t caption = 0)
    {
        viewMan.registerControlTypeRecord(name, factory, width, height, caption);
    }

    /// A control of the registered type at rect (the type's size at (0, 0)
    /// when null), a child of parent (the top pane when null), in run mode.
    template <typename Control>
    Control* make(const char* type, const float* rect = nullptr, AM_ViewControl* parent = nullptr)
    {
        AM_ViewControl* made = viewMan.createControl(type, rect);
        (parent ? parent : top)->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setEditMode(false);
        return dynamic_cast<Control*>(made);
    }

    /// n ticks of the timer hook of one control, as the idle's timer chain gives them.
    static void tick(AM_ViewControl* control, int32_t n = 1)
    {
        for (int32_t i = 0; i < n; ++i) {
            control->onTimer();
        }
    }

    /// The control's CONTROL and PROPERTY lines, as the script writer gives them.
    static std::string scriptOf(AM_ViewControl* control)
    {
        return AM_captureScript([&](std::FILE* file) {
            control->writeLayoutControl(file);
            control->writeLayoutProperties(file);
        });
    }

    /// The whole tree below the top pane.
    std::string script()
    {
        auto* first = static_cast<AM_ViewControl*>(top->getFirstChild());
        return AM_captureScript([&](std::FILE* file) {
            if (first) {
                first->writeControlsTree(file);
                first->writePropertiesTree(file);
            }
        });
    }
};

/// An off-screen cairo surface of width x height filled with one colour.
struct AM_OffscreenSurface {
    AM_Cairo_Context context;
    AM_OffscreenSurface(int32_t width, int32_t height, uint32_t rgba = 0xF0F0F0FF)
    {
        context.createOwnSurface(width, height);
        context.setColourRGBA32(rgba);
        context.fillRect(Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
};
