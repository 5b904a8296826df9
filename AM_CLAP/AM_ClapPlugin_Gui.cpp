// The CLAP editor: the gui extension (X11, embedded only), the X
// connection through the host's posix-fd support, the tick through its
// timer support, and the editor's gestures as parameter events.

#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_CLAP/AM_ClapPlugin.h"
#include "ObjectLibrary/AM_Logger.h"
#include "plugin/editor/AM_PluginEditor.h"

#include <cstring>
#include <memory>

using namespace AM_Clap;

// The callbacks of the gui extension. They follow CLAP's life cycle: create builds the editor
// object without a window, setParent opens it inside the host's window, show and hide need it
// open, and destroy takes it down.
struct AM_ClapGui {
    // Converts the plug-in to the interface through which the editor calls back, so both the
    // editor and its view report to this instance.
    static AM_EditorHostLink* link(AM_ClapPlugin* self) noexcept { return self; }

    // The shared entry test: it yields the plug-in only if its core exists, as the editor is built
    // on a reference to that core.
    static AM_ClapPlugin* ready(const Plugin* plugin) noexcept
    {
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        return self != nullptr && self->adapterCore ? self : nullptr;
    }

    static bool isApiSupported(const Plugin* plugin, const char* api, bool isFloating) noexcept
    {
        return ready(plugin) != nullptr && api != nullptr && std::strcmp(api, kWindowApiX11) == 0 && !isFloating;
    }

    static bool getPreferredApi(const Plugin* plugin, const char** api, bool* isFloating) noexcept
    {
        if (ready(plugin) == nullptr || api == nullptr || isFloating == nullptr)
            return false;
        *api = kWindowApiX11;
        *isFloating = false;
        return true;
    }

    // Builds the editor for an embedded X11 window. A second create without a destroy in between
    // is refused, so an existing editor is not replaced.
    static bool create(const Plugin* plugin, const char* api, bool isFloating) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !isApiSupported(plugin, api, isFloating) || self->guiCreated)
            return false;
        self->expectThread(true, "gui.create");
        try {
            self->editor = std::make_unique<AM_PluginEditor>(*self->adapterCore, link(self));
        } catch (...) {
            return false;
        }
        // Set after construction succeeded: if the constructor throws, the flag stays false and
        // the host may try again.
        self->guiCreated = true;
        return true;
    }

    static void destroy(const Plugin* plugin) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !self->guiCreated)
            return;
        self->expectThread(true, "gui.destroy");
        // The host must stop watching the descriptor before the editor that supplied it goes away.
        self->unregisterEditorFd();
        self->editor.reset();
        self->guiCreated = false;
        // The gestures the editor ended on its way out reach the host now.
        if (self->hostParams != nullptr && self->hostParams->requestFlush != nullptr)
            self->hostParams->requestFlush(self->host);
    }

    // The host's scale picks the nearest size of the size menu while the
    // user has chosen none ("GScale" 0).
    static bool setScale(const Plugin* plugin, double scale) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !self->editor)
            return false;
        self->expectThread(true, "gui.set_scale");
        try {
            return self->editor->setHostScale(scale);
        } catch (...) {
            return false;
        }
    }

    static bool getSize(const Plugin* plugin, std::uint32_t* width, std::uint32_t* height) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !self->editor || width == nullptr || height == nullptr)
            return false;
        int w = 0;
        int h = 0;
        // The editor fills plain ints; the host's variables are written only after the checks
        // above passed.
        self->editor->getSize(w, h);
        *width = static_cast<std::uint32_t>(w);
        *height = static_cast<std::uint32_t>(h);
        return true;
    }

    // The host is told not to offer free resizing; size changes start from the editor through
    // requestResize.
    static bool canResize(const Plugin*) noexcept { return false; }

    static bool getResizeHints(const Plugin*, GuiResizeHints* hints) noexcept
    {
        if (hints == nullptr)
            return false;
        *hints = GuiResizeHints{false, false, false, 0, 0};
        return true;
    }

    // Ignores the proposed size and overwrites it with the current one, so the host is steered
    // back to the size the editor already has.
    static bool adjustSize(const Plugin* plugin, std::uint32_t* width, std::uint32_t* height) noexcept
    {
        return getSize(plugin, width, height);
    }

    // The size the editor has (its window follows when it lags) or one of
    // its size menu's; any other size is refused.
    static bool setSize(const Plugin* plugin, std::uint32_t width, std::uint32_t height) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        // The limit is tested on the unsigned values, so the casts to int below cannot turn a huge
        // size into a negative one.
        if (self == nullptr || !self->editor || width > 32767 || height > 32767)
            return false;
        self->expectThread(true, "gui.set_size");
        try {
            return self->editor->setSize(static_cast<int>(width), static_cast<int>(height));
        } catch (...) {
            return false;
        }
    }

    // Opens the editor inside the host's window and connects its input. An editor that is already
    // open is refused rather than moved to another parent.
    static bool setParent(const Plugin* plugin, const Window* window) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !self->editor || window == nullptr || window->api == nullptr ||
            std::strcmp(window->api, kWindowApiX11) != 0 || window->x11 == 0)
            return false;
        self->expectThread(true, "gui.set_parent");
        // The tick drives the editor's idle work and is the fallback for reading its events, so it
        // is requested before the window opens.
        self->registerHostTimer();
        try {
            if (self->editor->isOpen())
                return false;
            // X11 window ids fit in 32 bits, so the narrowing loses nothing.
            if (!self->editor->open(static_cast<std::uint32_t>(window->x11),
                                    std::make_unique<AM_CLAP_View_Interface>(*self->adapterCore, link(self))))
                return false;
        } catch (...) {
            // Opening may have stopped halfway; closing brings the editor back to the state in
            // which another setParent can be tried.
            self->editor->close();
            return false;
        }
        // The descriptor is asked for only now, because the connection has to be open first.
        const int fd = self->editor->getConnectionFd();
        if (self->hostFds != nullptr && self->hostFds->registerFd != nullptr && fd >= 0) {
            // registeredFd is set only if the host accepts. After a refusal it keeps its earlier
            // value, and at -1 editorIdle reads the events on each tick.
            if (self->hostFds->registerFd(self->host, fd, kPosixFdRead | kPosixFdError))
                self->registeredFd = fd;
        } else if (self->hostFds == nullptr || self->hostFds->registerFd == nullptr) {
            logMessage("clap_event_loop is partially implemented: the editor's input waits for the timer");
        }
        return true;
    }

    static bool setTransient(const Plugin*, const Window*) noexcept { return false; }
    static void suggestTitle(const Plugin*, const char*) noexcept {}

    static bool show(const Plugin* plugin) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !self->editor || !self->editor->isOpen())
            return false;
        self->editor->setVisible(true);
        return true;
    }

    static bool hide(const Plugin* plugin) noexcept
    {
        AM_ClapPlugin* self = ready(plugin);
        if (self == nullptr || !self->editor || !self->editor->isOpen())
            return false;
        self->editor->setVisible(false);
        return true;
    }
};

// Matched to CLAP's struct by position. Some callbacks, such as show and hide, have the same
// signature, so swapping them would still compile.
const PluginGui AM_ClapPlugin::kGuiExtension = {
    AM_ClapGui::isApiSupported, AM_ClapGui::getPreferredApi, AM_ClapGui::create,   AM_ClapGui::destroy,
    AM_ClapGui::setScale,       AM_ClapGui::getSize,         AM_ClapGui::canResize, AM_ClapGui::getResizeHints,
    AM_ClapGui::adjustSize,     AM_ClapGui::setSize,         AM_ClapGui::setParent, AM_ClapGui::setTransient,
    AM_ClapGui::suggestTitle,   AM_ClapGui::show,            AM_ClapGui::hide};

// Resets registeredFd even if the host cannot unregister, so a second call makes no host call and
// editorIdle goes back to reading events itself.
void AM_ClapPlugin::unregisterEditorFd()
{
    if (registeredFd >= 0 && hostFds != nullptr && hostFds->unregisterFd != nullptr)
        hostFds->unregisterFd(host, registeredFd);
    registeredFd = -1;
}

void AM_ClapPlugin::editorIdle()
{
    if (editor) {
        editor->idle();
        // A host without fd support: the tick reads the events too.
        if (registeredFd < 0)
            editor->processEvents();
    }
}

// The test for fd >= 0 keeps a stray -1 from matching the "nothing registered" value.
void AM_ClapPlugin::editorEvents(int fd)
{
    if (editor && fd >= 0 && fd == registeredFd)
        editor->processEvents();
}

void AM_ClapPlugin::editorRefresh()
{
    if (editor)
        editor->refreshAll();
}

// Adds an event for flushHostEvents to pick up. When the queue is full the event is dropped and
// counted instead of making the editor wait.
void AM_ClapPlugin::queueHostEvent(const HostEvent& event)
{
    if (!hostEvents.tryPush(event))
        droppedHostEvents.fetch_add(1, std::memory_order_relaxed);
}

// Queues the start without asking for a flush; the request made by the edit or the end of the
// gesture delivers it too.
void AM_ClapPlugin::beginGesture(std::uint32_t hostIndex)
{
    queueHostEvent({kEventParamGestureBegin, hostIndex, 0.0});
}

// The value is queued before the flush is requested, so a host that flushes at once already finds
// it.
void AM_ClapPlugin::performEdit(std::uint32_t hostIndex, double plainValue)
{
    queueHostEvent({kEventParamValue, hostIndex, plainValue});
    if (hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush(host);
}

void AM_ClapPlugin::endGesture(std::uint32_t hostIndex)
{
    queueHostEvent({kEventParamGestureEnd, hostIndex, 0.0});
    if (hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush(host);
}

bool AM_ClapPlugin::requestResize(int width, int height)
{
    // The sizes must be positive before the cast, as -1 would ask for a width of 4294967295.
    return hostGui != nullptr && hostGui->requestResize != nullptr && width > 0 && height > 0 &&
           hostGui->requestResize(host, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

void AM_ClapPlugin::presetLoaded()
{
    // Values and texts may be rescanned while active; the parameter list stays.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan(host, kParamRescanValues | kParamRescanText);
    // The loaded preset changed what stateSave would write, so the host is told that its saved
    // copy is out of date.
    if (hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty(host);
}

namespace {
// One value event to the host's output list (an editor edit, a learned
// controller's move); false when the list is full.
bool pushValueEvent(std::uint32_t hostIndex, double plainValue, void* context)
{
    // The context is a void pointer because the core calls this function as a callback too. The
    // caller cast const away to pass the list, and it is restored here.
    const auto* out = static_cast<const OutputEvents*>(context);
    EventParamValue value{};
    value.header = {sizeof value, 0, kCoreEventSpaceId, kEventParamValue, 0};
    value.paramId = hostIndex;
    // The -1 values are CLAP wildcards: the change applies to the parameter as a whole and not to
    // a single note, port, channel or key.
    value.noteId = -1;
    value.portIndex = -1;
    value.channel = -1;
    value.key = -1;
    value.value = plainValue;
    return out->tryPush(out, &value.header);
}
} // namespace

// Moves waiting events to the host's list until the queue is empty or the list is full. If begin,
// value and end are queued and the list takes two, end is held and leads the next flush, so the
// gesture keeps its order.
void AM_ClapPlugin::flushHostEvents(const OutputEvents* out) noexcept
{
    if (out == nullptr || out->tryPush == nullptr)
        return;
    // The editor's gestures first, then what learned controllers moved (a
    // full list keeps the rest for the next block).
    for (;;) {
        HostEvent event;
        // A held event is older than anything still in the queue and must leave before it.
        if (hasHeldEvent) {
            event = heldEvent;
        } else if (!hostEvents.tryPop(event)) {
            break;
        }
        bool pushed = false;
        // Value events and gesture marks are different CLAP structs, so each is built with its own
        // size in the header.
        if (event.type == kEventParamValue) {
            pushed = pushValueEvent(event.paramId, event.value, const_cast<OutputEvents*>(out));
        } else {
            EventParamGesture gesture{};
            gesture.header = {sizeof gesture, 0, kCoreEventSpaceId, event.type, 0};
            gesture.paramId = event.paramId;
            pushed = out->tryPush(out, &gesture.header);
        }
        if (!pushed) {
            // The host's list is full: this event goes first next time.
            heldEvent = event;
            hasHeldEvent = true;
            return;
        }
        // Cleared only after a successful push; clearing it earlier would lose the event if the
        // list were full again.
        hasHeldEvent = false;
    }
    // Reached only when the queue ran empty: a full list returns above, so controller moves do not
    // overtake the editor's events.
    if (adapterCore)
        adapterCore->takeControllerMoves(&pushValueEvent, const_cast<OutputEvents*>(out));
}
