// The plug-in editors' Linux sequence: window, view manager, open, resize
// and close in the order the window's life needs.

#include "graphics/linux/ViewMan/AM_LinuxEditor.h"

#include "ObjectLibrary/AM_Logger.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <mutex>

// Ties one editor's X11 window and view manager into a single life: open builds the window first
// and the view manager over a plain pointer to it, and close undoes this in reverse. A non-null
// view manager is what counts as open, and resize and the pump entries do nothing without it. The
// connection queries look at the window alone.
AM_LinuxEditor::AM_LinuxEditor() = default;

AM_LinuxEditor::~AM_LinuxEditor()
{
    close();
}

bool AM_LinuxEditor::open(AM_View_Interface* bridge, void* owner, std::uint32_t parentWindow, int initialSide,
                          const std::function<void(AM_Cairo_ViewMan&)>& prepare)
{
    return open(bridge, owner, parentWindow, initialSide, initialSide, prepare);
}

bool AM_LinuxEditor::open(AM_View_Interface* bridge, void* owner, std::uint32_t parentWindow, int width,
                          int height, const std::function<void(AM_Cairo_ViewMan&)>& prepare)
{
    // Refused before the window is replaced, because the running view manager still points at the
    // old one.
    if (viewMan) {
        return false;
    }
    window = std::make_unique<AM_X11Window>();
    if (!window->create(parentWindow, width, height) || !window->getConnection() || !window->getWindow() ||
        !window->getSurface()) {
        logMessage("Could not create the plugin window");
        window->destroy();
        window.reset();
        return false;
    }
    // Recorded before prepare and openGUI run, so windowWidth and windowHeight already answer with
    // the initial size during them.
    shownWidth = width;
    shownHeight = height;
    viewMan = std::make_unique<AM_Cairo_ViewMan>(bridge, 0, owner, window.get());
    if (prepare) {
        prepare(*viewMan);
    }
    float rect[4] = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    viewMan->openGUI(rect);
    // openGUI wrote the size the skin wants (times the scale) into the rectangle.
    const int skinWidth = static_cast<int>(std::floor(rect[2]));
    // Rounded down, so 480.9 becomes 480; a side below 1 gives 0 and the window keeps its initial
    // size.
    const int skinHeight = static_cast<int>(std::floor(rect[3]));
    if (skinWidth > 0 && skinHeight > 0) {
        resize(skinWidth, skinHeight);
    }
    viewMan->announceCurrentPreset();
    // One tick at once, so events already queued are handled and a repaint pass is done before the
    // host's first timer call.
    AM_X11Pump::idle(*viewMan);
    return true;
}

void AM_LinuxEditor::resize(int width, int height)
{
    if (!viewMan) {
        return;
    }
    // The pump holds this same recursive mutex, so a resize arriving from inside it on the same
    // thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(AM_ViewMan::getGuiMutex());
    viewMan->resizeWindow(width, height);
    // The recorded size stays within 1 to kMaxSide: a width of 0 is kept as 1.
    shownWidth = std::clamp(width, 1, AM_X11Window::kMaxSide);
    shownHeight = std::clamp(height, 1, AM_X11Window::kMaxSide);
    viewMan->broadcast(0, AM_ControlMessage::SCALE_CHANGED, 0, nullptr);
    viewMan->redrawAll();
}

void AM_LinuxEditor::close()
{
    if (viewMan) {
        // Runs while the window and its connection still exist.
        viewMan->closeGUI();
        viewMan.reset();
    }
    // The window outlives the view manager: it is only borrowed there.
    if (window) {
        window->destroy();
        window.reset();
    }
}

void AM_LinuxEditor::setVisible(bool visible)
{
    if (!viewMan || !window || !window->getConnection() || !window->getWindow()) {
        return;
    }
    if (visible) {
        xcb_map_window(window->getConnection(), window->getWindow());
    } else {
        xcb_unmap_window(window->getConnection(), window->getWindow());
    }
    // xcb only buffers requests; unflushed, the change could wait for a later flush.
    xcb_flush(window->getConnection());
    if (visible) {
        viewMan->redrawAll();
    }
}

void AM_LinuxEditor::processEvents()
{
    if (viewMan) {
        AM_X11Pump::processEvents(*viewMan);
    }
}

void AM_LinuxEditor::idle()
{
    if (viewMan) {
        AM_X11Pump::idle(*viewMan);
    }
}

int AM_LinuxEditor::getConnectionFd() const
{
    return window && window->getConnection() ? xcb_get_file_descriptor(window->getConnection()) : -1;
}

int AM_LinuxEditor::connectionError() const
{
    return window && window->getConnection() ? xcb_connection_has_error(window->getConnection()) : 0;
}
