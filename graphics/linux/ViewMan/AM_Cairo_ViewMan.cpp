// The Linux view manager: its drawing context over the window's image, the
// copies of drawn rectangles to the window, the idle listeners and the
// closing. The menus and dialogs are AM_Cairo_ViewMan_Dialogs.cpp.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_GraphicsFolderLoader.h"
#include "graphics/linux/AM_X11Window.h"
#include "presets/ModulePresetList.h"

#include <xcb/xcb.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// A product of a snapped view rectangle and the scale lands a hair off a
// whole pixel; so much is taken as on it, so the copy does not grow by one.
constexpr float kPixelTolerance = 1.0e-3f;

} // namespace

AM_Cairo_ViewMan::AM_Cairo_ViewMan(AM_View_Interface* bridge, int32_t, void* owner, AM_X11Window* newWindow,
                                   std::string helperPath)
    : AM_ViewMan(bridge, owner),
      window(newWindow),
      context(std::make_unique<AM_Cairo_Context>(newWindow ? newWindow->getSurface() : nullptr)),
      dialogs(std::move(helperPath))
{
    dialogs.onProblem = [this](const std::string& line) { reportInstallationProblem(line); };
}

AM_Cairo_ViewMan::~AM_Cairo_ViewMan()
{
    // The answers of helpers still open would reach controls that go now.
    dialogs.killAll();
    window = nullptr;
}

void AM_Cairo_ViewMan::closeGUI()
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    AM_ViewMan::closeGUI();
    if (!dialogsClosed) {
        dialogsClosed = true;
        dialogs.killAll();
        popupPending = false;
    }
}

void AM_Cairo_ViewMan::idle()
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    AM_ViewMan::idle();
    repaint();
}

AM_Context* AM_Cairo_ViewMan::getDrawContext()
{
    return context.get();
}

AM_Context* AM_Cairo_ViewMan::createOffscreenContext(const float rect[4])
{
    if (!rect || !(rect[2] >= 1.0f) || !(rect[3] >= 1.0f)) {
        return nullptr;
    }
    // The image has the window's pixels per unit, so what is drawn into it
    // at the window's scale fits it and is copied back one to one.
    const float scale = context->getScale();
    const float width = rect[2] * scale;
    const float height = rect[3] * scale;
    if (!(width >= 1.0f) || !(height >= 1.0f) || width > 32767.0f || height > 32767.0f) {
        return nullptr;
    }
    auto offscreen = std::make_unique<AM_Cairo_Context>();
    if (!offscreen->createOwnSurface(static_cast<int32_t>(width + kPixelTolerance),
                                     static_cast<int32_t>(height + kPixelTolerance))) {
        return nullptr;
    }
    offscreen->setScale(scale);
    return offscreen.release();
}

void AM_Cairo_ViewMan::queueWindowCopy(const float rect[4])
{
    if (!rect) {
        return;
    }
    const float scale = context->getScale();
    const float left = std::floor(rect[0] * scale + kPixelTolerance);
    const float top = std::floor(rect[1] * scale + kPixelTolerance);
    const float right = std::ceil((rect[0] + rect[2]) * scale - kPixelTolerance);
    const float bottom = std::ceil((rect[1] + rect[3]) * scale - kPixelTolerance);
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) ||
        right <= left || bottom <= top) {
        return;
    }
    // Beyond the largest window side nothing can be copied; the clamp also
    // keeps the conversion to int defined.
    constexpr float limit = 32767.0f;
    const float x0 = std::clamp(left, 0.0f, limit);
    const float y0 = std::clamp(top, 0.0f, limit);
    const float x1 = std::clamp(right, 0.0f, limit);
    const float y1 = std::clamp(bottom, 0.0f, limit);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    queuedCopies.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                            static_cast<int32_t>(y1 - y0)});
}

void AM_Cairo_ViewMan::queueExposedRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width > 0 && height > 0) {
        queuedCopies.push_back({std::max(0, x), std::max(0, y), width, height});
    }
}

bool AM_Cairo_ViewMan::isWindowVisible() const
{
    return window ? window->inputState().visible : visibleWithoutWindow;
}

void AM_Cairo_ViewMan::setWindowVisible(bool visible)
{
    if (window) {
        window->inputState().visible = visible;
    } else {
        visibleWithoutWindow = visible;
    }
}

void AM_Cairo_ViewMan::addIdleListener(AM_IdleListener* listener)
{
    if (listener) {
        idleListeners.push_back(listener);
    }
}

void AM_Cairo_ViewMan::removeListener(AM_IdleListener* listener)
{
    if (idleListenersWalking) {
        // The walk is over this list: the listener leaves after it, and is
        // not called again meanwhile.
        idleListenersLeaving.push_back(listener);
        return;
    }
    idleListeners.erase(std::remove(idleListeners.begin(), idleListeners.end(), listener), idleListeners.end());
}

void AM_Cairo_ViewMan::repaint(bool force)
{
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    idleListenersWalking = true;
    // A listener added during the walk is called from the next pass on.
    const size_t count = idleListeners.size();
    for (size_t i = 0; i < count && i < idleListeners.size(); ++i) {
        AM_IdleListener* listener = idleListeners[i];
        if (std::find(idleListenersLeaving.begin(), idleListenersLeaving.end(), listener) !=
            idleListenersLeaving.end()) {
            continue;
        }
        listener->idleTick();
    }
    idleListenersWalking = false;
    std::vector<AM_IdleListener*> leaving;
    leaving.swap(idleListenersLeaving);
    for (AM_IdleListener* listener : leaving) {
        removeListener(listener);
    }

    if (!window || !window->getConnection()) {
        queuedCopies.clear();
        return;
    }
    if (isWindowVisible() || force) {
        for (const AM_WindowCopy& copy : queuedCopies) {
            window->blit(copy.x, copy.y, copy.width, copy.height);
        }
    }
    queuedCopies.clear();
    xcb_flush(window->getConnection());
}

void AM_Cairo_ViewMan::resizeWindow(int32_t width, int32_t height)
{
    if (!window) {
        return;
    }
    // The old surface goes inside setSize: cairo must let it go first.
    context->attachSurface(nullptr);
    window->setSize(width, height);
    context->attachSurface(window->getSurface());
    queuedCopies.clear();
    invalidateRect(nullptr);
}

bool AM_Cairo_ViewMan::setStoredText(const char* text)
{
    storedText = text ? text : "";
    // Other programs paste it from the window's CLIPBOARD selection; the
    // editor's own paste reads the kept text, window or not.
    if (window) {
        window->offerClipboardText(storedText);
    }
    return true;
}

bool AM_Cairo_ViewMan::setClipboardText(const char* text)
{
    return setStoredText(text);
}

std::string AM_Cairo_ViewMan::getClipboardText()
{
    return getStoredText();
}

void AM_Cairo_ViewMan::announceCurrentPreset()
{
    if (!displayChain || !viewInterface) {
        return;
    }
    if (ModulePresetList* presets = viewInterface->findPresetList("Presets")) {
        displayChain->handleMessage(this, 63, 0, const_cast<char*>(presets->currentPresetName.c_str()));
    }
}

void AM_Cairo_ViewMan::loadGraphicsFolder(const std::string& folder)
{
    AM_GraphicsFolderLoader::loadGraphicsFolder(this, folder, 0);
}

void AM_Cairo_ViewMan::setThemeImageFolder(const std::string& folder, int32_t theme)
{
    // The scan runs before any script is read, so the theme's graphics are
    // there when its script names them; a theme without Images has none.
    boost::system::error_code error;
    if (theme >= 1 && boost::filesystem::is_directory(folder, error)) {
        AM_GraphicsFolderLoader::loadGraphicsFolder(this, folder, theme);
    }
}
