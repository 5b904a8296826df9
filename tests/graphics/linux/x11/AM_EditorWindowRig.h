#pragma once
// The editor in a real X window, for the x11 tests of the Linux editor: a
// fake engine with the two core parameters the view manager reads at
// opening, a headless bridge (or a test's subclass), a resources folder
// with the test's skin, the X window inside a parent of the test's X server
// and a cairo view manager (or a test's subclass) over it, ticked as the
// host's idle timer does. The view manager goes before the window, as in
// the editor.

#include "AM_XvfbSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "support/AM_TestSupport.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace AM_Test {

template <class Bridge = AM_HeadlessBridge, class ViewMan = AM_Cairo_ViewMan>
class EditorWindowRig {
public:
    ~EditorWindowRig() { close(); }

    /// The environment of a quiet desktop, the core parameters "UI_op" and
    /// "GScale" (its index in scaleParameter) and the skin in the resources
    /// folder; false when the skin cannot be written. From SetUp, before the
    /// test adds parameters of its own.
    bool prepare(const std::string& skin)
    {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        scaleParameter = engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
        resources = makeTempDir("resources");
        return writeFile(resources + "/Drumkrake.txt", skin);
    }

    /// A parent of parentWidth x parentHeight at (0, 0) of the server's root
    /// (window positions are screen positions, as xdotool gives them), the
    /// window of width x height in it and the editor opened over it, with the
    /// helper program "dialog" when dialogProgram is given. False when the
    /// window cannot be made.
    bool open(Xvfb& server, int width, int height, int parentWidth, int parentHeight,
              const char* dialogProgram = nullptr)
    {
        xvfb = &server;
        parent = server.makeParent(parentWidth, parentHeight);
        if (!window.create(parent, width, height)) {
            return false;
        }
        vm = dialogProgram ? std::make_unique<ViewMan>(&bridge, 0, nullptr, &window, dialogProgram)
                           : std::make_unique<ViewMan>(&bridge, 0, nullptr, &window);
        vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0, 0, static_cast<float>(width), static_cast<float>(height)};
        vm->openGUI(rect);
        return true;
    }

    /// Idle ticks (the pump's entry) until done or the time is up; true when done.
    bool tickUntil(const std::function<bool()>& done, int timeoutMs = 8000)
    {
        return pumpUntil(
            xcb_get_file_descriptor(window.getConnection()), [this] { AM_X11Pump::idle(*vm); }, done, timeoutMs);
    }
    /// Idle ticks until done; a failure naming what did not come after the limit.
    bool waitUntil(const std::function<bool()>& done, const std::string& what)
    {
        return AM_Test::waitUntil(
            xcb_get_file_descriptor(window.getConnection()), [this] { AM_X11Pump::idle(*vm); }, done, what);
    }
    /// Idle ticks until the window handled the input sent so far and what
    /// it drew reached the server (AM_Test::caughtUp).
    bool caughtUp()
    {
        return AM_Test::caughtUp(*xvfb, [this] { AM_X11Pump::idle(*vm); });
    }
    /// Idle ticks until a left press is no second click of the last one.
    bool pastDoubleClickTime()
    {
        return AM_Test::pastDoubleClickTime(*xvfb, [this] { AM_X11Pump::idle(*vm); });
    }

    /// The control of that name below the first top control, as T (null: none).
    template <class T>
    T* find(const char* name) const
    {
        return dynamic_cast<T*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), name));
    }

    /// Closes the editor and then the window (from TearDown; again is harmless).
    void close()
    {
        if (vm) {
            vm->closeGUI();
            vm.reset();
        }
        window.destroy();
    }

    AM_FakeEngine engine;
    Bridge bridge{engine};
    std::string resources;
    AM_X11Window window;
    xcb_window_t parent = 0;
    Xvfb* xvfb = nullptr;
    std::unique_ptr<ViewMan> vm;
    int32_t scaleParameter = -1;
};

} // namespace AM_Test
