// The event reading of the editor window: X events into the receiver's
// terms (AM_X11Events.h).
#include "graphics/linux/AM_X11Window.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// The top bit of an event's response type marks an event that another
// client sent with SendEvent.
constexpr std::uint8_t kSentEventBit = 0x80;

} // namespace

void AM_X11Window::answerPing(const void* event)
{
    // The window manager asks whether the program still answers: the copy
    // goes back to the root window, as the protocol wants.
    xcb_client_message_event_t reply = *static_cast<const xcb_client_message_event_t*>(event);
    reply.response_type = XCB_CLIENT_MESSAGE;
    reply.window = screen->root;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&reply));
}

bool AM_X11Window::offerClipboardText(const std::string& text)
{
    clipboardText = text;
    if (!connection || !window || !atoms[kAtomClipboard] || xcb_connection_has_error(connection))
        return false;
    if (!utf8StringAtom)
        utf8StringAtom = internAtom("UTF8_STRING");
    xcb_set_selection_owner(connection, window, atoms[kAtomClipboard], XCB_CURRENT_TIME);
    // The server may have refused: ask who owns it now.
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atoms[kAtomClipboard]), nullptr);
    clipboardOwned = reply && reply->owner == window;
    std::free(reply);
    xcb_flush(connection);
    return clipboardOwned;
}

void AM_X11Window::answerSelectionRequest(const void* rawEvent)
{
    const auto* request = static_cast<const xcb_selection_request_event_t*>(rawEvent);
    // An old client may name no property: the target is the property then.
    const xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
    bool answered = false;
    if (clipboardOwned && request->owner == window && request->selection == atoms[kAtomClipboard]) {
        if (atoms[kAtomTargets] && request->target == atoms[kAtomTargets]) {
            std::uint32_t targets[3] = {atoms[kAtomTargets], XCB_ATOM_STRING, utf8StringAtom};
            const std::uint32_t count = utf8StringAtom ? 3u : 2u;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                count, targets);
            answered = true;
        } else if ((request->target == XCB_ATOM_STRING || (utf8StringAtom && request->target == utf8StringAtom)) &&
                   clipboardText.size() <= kMaxClipboardBytes) {
            // STRING is meant to be Latin-1; the editor's texts are UTF-8 and
            // mostly ASCII, so both get the same bytes.
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                                static_cast<std::uint32_t>(clipboardText.size()), clipboardText.data());
            answered = true;
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = answered ? property : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
}

void AM_X11Window::deliverMotion(AM_X11EventReceiver& receiver, PendingMotion& motionPending, float x, float y)
{
    const PendingMotion kind = motionPending;
    motionPending = PendingMotion::None;
    if (kind == PendingMotion::Drag)
        receiver.mouseMotion(x, y);
    else if (kind == PendingMotion::Hover)
        receiver.mouseHover(x, y);
}

void AM_X11Window::keyPressed(const void* rawEvent, AM_X11EventReceiver& receiver)
{
    const auto* key = static_cast<const xcb_key_press_event_t*>(rawEvent);
    if (!keySymbols)
        return;
    const xcb_keysym_t unshifted = xcb_key_symbols_get_keysym(keySymbols, key->detail, 0);
    const xcb_keysym_t shifted = xcb_key_symbols_get_keysym(keySymbols, key->detail, 1);
    if (const int code = AM_X11Input::translateKey(unshifted, shifted, key->state))
        receiver.keyPress(code, AM_X11Input::modifierFlags(key->state));
}

void AM_X11Window::buttonPressed(const void* rawEvent, AM_X11EventReceiver& receiver)
{
    const auto* press = static_cast<const xcb_button_press_event_t*>(rawEvent);
    const float x = press->event_x;
    const float y = press->event_y;
    const int flags = AM_X11Input::modifierFlags(press->state);
    switch (press->detail) {
    case 1:
        if (AM_X11Input::isDoubleClick(input.hasLeftPress, input.lastLeftPressTime, press->time))
            receiver.mouseDoubleClick(x, y, flags);
        else
            input.buttonHeld = receiver.mousePress(x, y, flags);
        input.hasLeftPress = true;
        input.lastLeftPressTime = press->time;
        break;
    case 3:
        receiver.mousePress(x, y, flags | AM_InputModifier::CONTEXT);
        break;
    case 4:
    case 5:
        receiver.mouseWheel(x, y, flags, AM_X11Input::wheelStep(press->detail));
        break;
    default:
        break;
    }
}

void AM_X11Window::visibilityNotified(const void* rawEvent, AM_X11EventReceiver& receiver)
{
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(rawEvent);
    const bool nowVisible = visibility->state != XCB_VISIBILITY_FULLY_OBSCURED;
    if (nowVisible != input.visible) {
        input.visible = nowVisible;
        receiver.visibilityChanged(nowVisible);
    }
}

void AM_X11Window::handleEvent(const void* rawEvent, AM_X11EventReceiver& receiver, PendingMotion& motionPending,
                               float& motionX, float& motionY)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(rawEvent);
    const std::uint8_t type = event->response_type & static_cast<std::uint8_t>(~kSentEventBit);
    const bool sent = (event->response_type & kSentEventBit) != 0;
    // A client may send any event; only client messages are meant to come
    // that way, so forged keys or clicks are not taken.
    if (sent && type != XCB_CLIENT_MESSAGE)
        return;

    if (type == XCB_MOTION_NOTIFY) {
        // After an accepted left press motion drags; before it the pointer
        // only hovers. A run of one kind arrives as its last position.
        const PendingMotion kind = input.buttonHeld ? PendingMotion::Drag : PendingMotion::Hover;
        if (motionPending != PendingMotion::None && motionPending != kind)
            deliverMotion(receiver, motionPending, motionX, motionY);
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        motionPending = kind;
        motionX = motion->event_x;
        motionY = motion->event_y;
        return;
    }
    // Any other event keeps its order after the motion that came before it.
    deliverMotion(receiver, motionPending, motionX, motionY);

    switch (type) {
    case XCB_KEY_PRESS:
        keyPressed(event, receiver);
        break;
    case XCB_KEY_RELEASE:
        if (!input.visible) {
            input.visible = true;
            receiver.visibilityChanged(true);
        }
        break;
    case XCB_BUTTON_PRESS:
        buttonPressed(event, receiver);
        break;
    case XCB_BUTTON_RELEASE: {
        const auto* release = reinterpret_cast<const xcb_button_release_event_t*>(event);
        receiver.mouseRelease(release->event_x, release->event_y, release->detail);
        break;
    }
    case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        receiver.expose(expose->x, expose->y, expose->width, expose->height);
        break;
    }
    case XCB_VISIBILITY_NOTIFY:
        visibilityNotified(event, receiver);
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->format == 32 && atoms[kAtomWmProtocols] && atoms[kAtomNetWmPing]
            && message->type == atoms[kAtomWmProtocols] && message->data.data32[0] == atoms[kAtomNetWmPing])
            answerPing(message);
        break;
    }
    case XCB_SELECTION_REQUEST:
        answerSelectionRequest(event);
        break;
    case XCB_SELECTION_CLEAR: {
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        if (clear->selection == atoms[kAtomClipboard])
            clipboardOwned = false;
        break;
    }
    default:
        // Errors of unchecked requests (type 0), extension events such as the
        // MIT-SHM completion and every other core event are not used.
        break;
    }
}

void AM_X11Window::readEvents(AM_X11EventReceiver& receiver)
{
    PendingMotion motionPending = PendingMotion::None;
    float motionX = 0.0f;
    float motionY = 0.0f;
    while (connection && !xcb_connection_has_error(connection)) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event)
            break;
        handleEvent(event, receiver, motionPending, motionX, motionY);
        std::free(event);
    }
    deliverMotion(receiver, motionPending, motionX, motionY);
    if (connection)
        xcb_flush(connection);
}
