// The VST3 editor view: attach and remove, the run loop's descriptor and
// timer, and the editor's gestures through the component handler.

#include "AM_VST3/AM_Vst3EditorView.h"

#include "AM_VST/common/AM_VstParameterValues.h"
#include "AM_VST3/AM_Vst3Plugin.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "plugin/editor/AM_PluginEditor.h"
#include "product/AM_PluginAdapterCore.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace AM_Vst3 {

// Joins the instance's list of views, which the shared timer and the handover of the host link
// walk, and takes a reference that the destructor gives back.
AM_Vst3EditorView::AM_Vst3EditorView(AM_Vst3Plugin& owner)
    : plugin(owner)
{
    plugin.allViews.push_back(this);
    plugin.addRef();
}

// Reached only through the last release. The order matters: closeEditor unregisters through the
// run loop that setFrame(nullptr) then gives back, and both use the plugin, as does handOver, so
// the plugin's reference goes last.
AM_Vst3EditorView::~AM_Vst3EditorView()
{
    closeEditor();
    setFrame(nullptr);
    handOver();
    std::erase(plugin.allViews, this);
    plugin.release();
}

tresult AM_Vst3EditorView::queryInterface(const TUID iid, void** obj) noexcept
{
    if (!obj)
        return kInvalidArgument;
    // FUnknown is always answered through the IPlugView base, so every query for it yields the
    // same pointer; the content scale interface is a second base with its own address, hence the
    // separate cast.
    if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPlugView::iid)) {
        addRef();
        *obj = static_cast<IPlugView*>(this);
        return kResultOk;
    }
    if (uidEquals(iid, IPlugViewContentScaleSupport::iid)) {
        addRef();
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 AM_Vst3EditorView::addRef() noexcept
{
    // fetch_add returns the count before the change, so 1 is added: a count of 1 gives 2. Relaxed
    // order is enough because a caller already holds a reference.
    return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 AM_Vst3EditorView::release() noexcept
{
    // Acquire-release order makes the other threads' earlier use of the view visible before the
    // delete. The result is kept in a local because no member may be read afterwards.
    const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult AM_Vst3EditorView::isPlatformTypeSupported(FIDString type) noexcept
{
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

// Opens the editor in the host's window, makes this view the instance's host link, then registers
// with the run loop. The descriptor is registered nowhere else, so setFrame must have supplied the
// run loop before this call.
tresult AM_Vst3EditorView::attached(void* parent, FIDString type) noexcept
{
    AM_PluginAdapterCore* core = plugin.adapterCore.get();
    if (!core || !parent || isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    try {
        // An editor closed by removed is kept and reused here; only coreGoes or the destructor
        // drops it.
        if (!pluginEditor)
            pluginEditor = std::make_unique<AM_PluginEditor>(*core, static_cast<AM_EditorHostLink*>(this));
        if (pluginEditor->isOpen())
            return kResultFalse;
        if (contentScale > 0.0f)
            pluginEditor->setHostScale(contentScale);
        // On X11 the parent pointer is not an address but carries the window id itself, which fits
        // in 32 bits.
        const auto window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent));
        if (!pluginEditor->open(window))
            return kResultFalse;
    } catch (...) {
        closeEditor();
        return kResultFalse;
    }
    plugin.editorView = this;
    if (runLoop) {
        const int fd = pluginEditor->getConnectionFd();
        // If this registration fails, eventsRegistered stays false and the timer tick reads the X
        // events instead.
        if (fd >= 0 && runLoop->registerEventHandler(&events, fd) == kResultOk) {
            eventsRegistered = true;
            registeredFd = fd;
        }
        takeTimer();
    }
    return kResultOk;
}

void AM_Vst3EditorView::takeTimer() noexcept
{
    if (!runLoop || timerRegistered || plugin.timerView)
        return;
    // The instance's slot is claimed only after the run loop accepted the timer, so a refusal
    // leaves it free for another view.
    timerRegistered = runLoop->registerTimer(&timer, kTimerPeriodMs) == kResultOk;
    if (timerRegistered)
        plugin.timerView = this;
}

void AM_Vst3EditorView::releaseTimer() noexcept
{
    if (runLoop && timerRegistered)
        runLoop->unregisterTimer(&timer);
    timerRegistered = false;
    if (plugin.timerView != this)
        return;
    // The slot must be empty before the loop, since takeTimer refuses while any view holds it. The
    // loop stops at the first open view whose registration succeeds; one that is refused is passed
    // over.
    plugin.timerView = nullptr;
    for (AM_Vst3EditorView* view : plugin.allViews) {
        if (view != this && view->pluginEditor && view->pluginEditor->isOpen())
            view->takeTimer();
        if (plugin.timerView)
            break;
    }
}

// Only the descriptor is dropped; the timer stays registered, as it may be serving other views
// too.
void AM_Vst3EditorView::editorConnectionLost()
{
    if (runLoop && eventsRegistered)
        runLoop->unregisterEventHandler(&events);
    eventsRegistered = false;
    registeredFd = -1;
}

// May be called repeatedly: the flags keep a second call from unregistering twice. The run loop
// lets go of the descriptor and timer before the editor closes, so no callback is left registered
// for a closed editor.
void AM_Vst3EditorView::closeEditor() noexcept
{
    if (runLoop && eventsRegistered)
        runLoop->unregisterEventHandler(&events);
    eventsRegistered = false;
    registeredFd = -1;
    releaseTimer();
    if (pluginEditor)
        pluginEditor->close();
}

// The editor was built on a reference to the core, so it is destroyed here and not merely closed.
void AM_Vst3EditorView::coreGoes() noexcept
{
    closeEditor();
    pluginEditor.reset();
}

tresult AM_Vst3EditorView::removed() noexcept
{
    closeEditor();
    handOver();
    return kResultOk;
}

void AM_Vst3EditorView::handOver() noexcept
{
    if (plugin.editorView != this)
        return;
    plugin.editorView = nullptr;
    // There is no break, so the last open view in the list wins. With A, B and C open in that
    // order and C closing, the link goes to B, while a timer held by C goes to A.
    for (AM_Vst3EditorView* view : plugin.allViews) {
        if (view != this && view->pluginEditor && view->pluginEditor->isOpen())
            plugin.editorView = view;
    }
}

tresult AM_Vst3EditorView::onWheel(float) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3EditorView::onKeyDown(char16, int16, int16) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3EditorView::onKeyUp(char16, int16, int16) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3EditorView::getSize(ViewRect* size) noexcept
{
    AM_PluginAdapterCore* core = plugin.adapterCore.get();
    if (!size || !core)
        return kInvalidArgument;
    int width = 0;
    int height = 0;
    if (pluginEditor) {
        pluginEditor->getSize(width, height);
    } else {
        // Before the first attach, a temporary editor without a host link works out the size, with
        // the same host scale that attached will apply.
        AM_PluginEditor unopened(*core, nullptr);
        if (contentScale > 0.0f)
            unopened.setHostScale(contentScale);
        unopened.getSize(width, height);
    }
    *size = ViewRect{0, 0, width, height};
    return kResultOk;
}

tresult AM_Vst3EditorView::onSize(ViewRect* newSize) noexcept
{
    ViewRect own{};
    // This call also refuses when the core is gone. As getSize puts the origin at 0, own.right and
    // own.bottom are the width and height.
    if (!newSize || getSize(&own) != kResultOk)
        return kInvalidArgument;
    // The host's rectangle may start anywhere: left 100 and right 900 give a width of 800.
    const int32 width = newSize->right - newSize->left;
    const int32 height = newSize->bottom - newSize->top;
    if (!pluginEditor)
        return width == own.right && height == own.bottom ? kResultOk : kResultFalse;
    try {
        return pluginEditor->setSize(width, height) ? kResultOk : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

tresult AM_Vst3EditorView::setContentScaleFactor(ScaleFactor factor) noexcept
{
    // The negated comparison also rejects NaN, which compares false with everything; isfinite then
    // rejects infinity.
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return kResultFalse;
    contentScale = factor;
    try {
        if (pluginEditor)
            pluginEditor->setHostScale(factor);
    } catch (...) {
        return kResultFalse;
    }
    return kResultOk;
}

tresult AM_Vst3EditorView::onFocus(TBool) noexcept
{
    return kResultOk;
}

tresult AM_Vst3EditorView::setFrame(IPlugFrame* newFrame) noexcept
{
    if (newFrame == frame)
        return kResultOk;
    // The registrations belong to the old run loop, so they are withdrawn before its reference is
    // released. Passing the same frame again returns earlier and leaves them untouched.
    if (runLoop) {
        if (eventsRegistered)
            runLoop->unregisterEventHandler(&events);
        eventsRegistered = false;
        releaseTimer();
        runLoop->release();
        runLoop = nullptr;
    }
    frame = newFrame;
    if (frame) {
        void* found = nullptr;
        // A successful query hands over one reference, held until the frame changes or the view is
        // destroyed. A frame without IRunLoop leaves runLoop null, and attached then registers
        // nothing.
        if (frame->queryInterface(IRunLoop::iid.bytes, &found) == kResultOk && found)
            runLoop = static_cast<IRunLoop*>(found);
    }
    return kResultOk;
}

tresult AM_Vst3EditorView::canResize() noexcept
{
    return kResultFalse;
}

tresult AM_Vst3EditorView::checkSizeConstraint(ViewRect* rect) noexcept
{
    ViewRect own{};
    if (!rect || getSize(&own) != kResultOk)
        return kInvalidArgument;
    // Keeps the proposed top left corner and forces the editor's size: with 800 by 600, a
    // rectangle at 10, 20 ends at 810, 620.
    rect->right = rect->left + own.right;
    rect->bottom = rect->top + own.bottom;
    return kResultOk;
}

tresult AM_Vst3EditorView::Events::queryInterface(const TUID iid, void** obj) noexcept
{
    if (!obj)
        return kInvalidArgument;
    // Answers only for the handler itself, not for the view's interfaces. The reference taken
    // counts on the view, so a run loop holding the handler keeps the view alive.
    if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IEventHandler::iid)) {
        addRef();
        *obj = static_cast<IEventHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void AM_Vst3EditorView::Events::onFDIsSet(FileDescriptor fd) noexcept
{
    // registeredFd is -1 once the editor is closed, so a late callback for the old descriptor does
    // nothing.
    if (view.pluginEditor && fd == view.registeredFd)
        view.pluginEditor->processEvents();
}

tresult AM_Vst3EditorView::Timer::queryInterface(const TUID iid, void** obj) noexcept
{
    if (!obj)
        return kInvalidArgument;
    if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, ITimerHandler::iid)) {
        addRef();
        *obj = static_cast<ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void AM_Vst3EditorView::Timer::onTimer() noexcept
{
    // The instance's one tick: the core's turn once, then every open view.
    AM_Vst3Plugin& owner = view.plugin;
    // The core is null after it has gone.
    if (AM_PluginAdapterCore* core = owner.adapterCore.get())
        core->onTimer();
    owner.tellHost();
    for (AM_Vst3EditorView* each : owner.allViews) {
        if (!each->pluginEditor || !each->pluginEditor->isOpen())
            continue;
        each->pluginEditor->idle();
        // A run loop that took the timer but not the descriptor: the tick reads the events.
        if (!each->eventsRegistered)
            each->pluginEditor->processEvents();
    }
}

void AM_Vst3EditorView::beginGesture(std::uint32_t hostIndex)
{
    if (plugin.componentHandler)
        plugin.componentHandler->beginEdit(hostIndex);
}

void AM_Vst3EditorView::performEdit(std::uint32_t hostIndex, double plainValue)
{
    // The editor works in plain values and the host in normalised ones, so the parameter's record
    // is needed to convert; an index without a record sends nothing.
    const ParamDef* def = plugin.record(hostIndex);
    if (plugin.componentHandler && def)
        plugin.componentHandler->performEdit(hostIndex, AM_Vst::plainToNormalized(*def, plainValue));
}

void AM_Vst3EditorView::endGesture(std::uint32_t hostIndex)
{
    if (plugin.componentHandler)
        plugin.componentHandler->endEdit(hostIndex);
}

void AM_Vst3EditorView::presetLoaded()
{
    // The controller reads the engine's values: with nothing older waiting
    // for the next block, it holds the preset's, and the host rereads them.
    plugin.waiting.clear();
    plugin.followLoadedPreset();
    // Comes last because the host may read the parameter values back during this call.
    if (plugin.componentHandler)
        plugin.componentHandler->restartComponent(kParamValuesChanged);
}

// True only if the host accepts; without a frame or with an empty size it is not asked.
bool AM_Vst3EditorView::requestResize(int width, int height)
{
    if (!frame || width <= 0 || height <= 0)
        return false;
    ViewRect rect{0, 0, width, height};
    return frame->resizeView(this, &rect) == kResultOk;
}

} // namespace AM_Vst3
