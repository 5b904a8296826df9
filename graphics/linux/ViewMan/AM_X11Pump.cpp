// The event pump and idle tick: X events into the view manager, helpers
// answered, the view manager's idle work and the copies to the window.

#include "graphics/linux/ViewMan/AM_X11Pump.h"

#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include <mutex>

bool AM_X11ViewManInput::mousePress(float x, float y, int flags)
{
    const float position[2] = {x, y};
    return vm.mouseDown(position, flags);
}

void AM_X11ViewManInput::mouseDoubleClick(float x, float y, int flags)
{
    const float position[2] = {x, y};
    vm.mouseDoubleClick(position, flags);
}

void AM_X11ViewManInput::mouseMotion(float x, float y)
{
    const float position[2] = {x, y};
    vm.mouseMoved(position);
}

void AM_X11ViewManInput::mouseHover(float x, float y)
{
    const float position[2] = {x, y};
    vm.mouseHover(position);
}

void AM_X11ViewManInput::mouseRelease(float x, float y, int button)
{
    if (button == 1 || button == 3) {
        const float position[2] = {x, y};
        vm.mouseUp(position);
    }
    // A menu asked for during the press is shown once the button is up.
    vm.showPendingMenu();
}

void AM_X11ViewManInput::mouseWheel(float x, float y, int flags, float step)
{
    const float position[2] = {x, y};
    vm.mouseWheel(position, flags, step);
}

void AM_X11ViewManInput::keyPress(int key, int flags)
{
    vm.keyDown(key, flags);
}

void AM_X11ViewManInput::expose(int x, int y, int w, int h)
{
    vm.queueExposedRect(x, y, w, h);
    vm.repaint(true);
}

void AM_X11ViewManInput::visibilityChanged(bool visible)
{
    vm.setWindowVisible(visible);
}

namespace AM_X11Pump {

void processEvents(AM_Cairo_ViewMan& viewMan)
{
    std::lock_guard<std::recursive_mutex> lock(AM_ViewMan::getGuiMutex());
    if (AM_X11Window* window = viewMan.getWindow()) {
        AM_X11ViewManInput input(viewMan);
        window->readEvents(input);
    }
    viewMan.repaint();
}

void idle(AM_Cairo_ViewMan& viewMan)
{
    std::lock_guard<std::recursive_mutex> lock(AM_ViewMan::getGuiMutex());
    processEvents(viewMan);
    viewMan.pollDialogs();
    if (viewMan.isWindowVisible()) {
        viewMan.idle();
    }
}

} // namespace AM_X11Pump
