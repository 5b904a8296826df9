/*
 * Keeps an X window and an off-screen image in step: drawing goes into a cairo surface, and blit
 * sends rectangles of it to the server by the copy path that setupImage managed to establish.
 * create connects, makes the window, builds the image and then interns the atoms; destroy keeps
 * the connection open until the last release requests are flushed. setSize swaps the image through
 * releaseImage and setupImage, in that order. A refused segment or pixmap leads to a slower path
 * instead of an error, and copyPath derives the path in use from the fields.
 */
#include "graphics/linux/AM_X11Window.h"

#include "ObjectLibrary/AM_Logger.h"

#include <cairo.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Entry i must be the name of the AM_X11Atom with value i, since internAtoms stores the reply for
// name i in atoms[i]. A new enumerator needs its name at the same place; a missing one would leave
// a null pointer for strlen.
constexpr const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",   "_NET_WM_PING",   "CLIPBOARD",      "TARGETS",           "_XEMBED_INFO",
    "XdndAware",      "XdndTypeList",   "XdndSelection",  "XdndEnter",         "XdndPosition",
    "XdndStatus",     "XdndLeave",      "XdndDrop",       "XdndFinished",      "XdndActionCopy",
    "XdndActionMove", "XdndActionLink", "XdndActionAsk",  "XdndActionPrivate",
};

// Event mask of the window: KeyPress, KeyRelease, ButtonPress, ButtonRelease,
// PointerMotion, Exposure, VisibilityChange, StructureNotify.
constexpr std::uint32_t kWindowEventMask = 0x3804F;

// Bytes of a PutImage request before its data.
constexpr std::size_t kPutImageHeaderBytes = 24;

// Accepts null and codes beyond the core list, such as those of extensions, so the result can go
// straight to a %s.
const char* errorText(const xcb_generic_error_t* error)
{
    const char* name = error ? AM_X11Window::errorName(error->error_code) : nullptr;
    return name ? name : "unknown error";
}

} // namespace

const char* AM_X11Window::errorName(int code)
{
    static constexpr const char* names[] = {
        "Success",   "BadRequest", "BadValue", "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch", "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",  "BadLength", "BadImplementation",
    };
    if (code < 0 || code >= static_cast<int>(std::size(names)))
        return nullptr;
    return names[code];
}

bool AM_X11Window::clipCopyRectangle(int imageWidth, int imageHeight, int& x, int& y, int& w, int& h)
{
    // Tested before any clipping, so only a zero side passed by the caller means the whole image.
    // A rectangle with x = -10 and w = 10 shrinks to w = 0 further down and copies nothing.
    if (w == 0 || h == 0) {
        x = 0;
        y = 0;
        w = imageWidth;
        h = imageHeight;
    }
    // A rectangle reaching left of or above the image keeps its visible part.
    if (x < 0) {
        // x is negative here, so adding it shortens the width: x = -10, w = 30 becomes x = 0, w =
        // 20.
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // A rectangle starting on the last column or row is not copied.
    if (x >= imageWidth - 1 || y >= imageHeight - 1 || w <= 0 || h <= 0)
        return false;
    // In 64 bits: x + w of two large ints must not wrap.
    if (static_cast<long long>(x) + w > imageWidth)
        w = imageWidth - x;
    // Same cut as for the width: in an image 80 high, y = 70 with h = 30 ends at 100 and is cut to
    // h = 10.
    if (static_cast<long long>(y) + h > imageHeight)
        h = imageHeight - y;
    return true;
}

int AM_X11Window::rowsPerPutImage(std::uint32_t maxRequestUnits, int strideBytes)
{
    const std::size_t maxBytes = static_cast<std::size_t>(maxRequestUnits) * 4;
    // Returning 1 for a useless stride or limit keeps the division valid and gives putImageRows a
    // step that still advances.
    if (strideBytes <= 0 || maxBytes <= kPutImageHeaderBytes)
        return 1;
    // With 65535 units and a stride of 4000, 262140 bytes less the 24 of the header hold 65 whole
    // rows. The lower clamp matters when one row is larger than the limit: a step of 0 would loop
    // forever in putImageRows.
    const std::size_t rows = (maxBytes - kPutImageHeaderBytes) / static_cast<std::size_t>(strideBytes);
    return static_cast<int>(std::clamp<std::size_t>(rows, 1, kMaxSide));
}

// Only forgets the values and frees nothing, so a record that still holds a connection or an image
// has to go through destroy first. shmId becomes -1 rather than 0 because 0 is a valid System V
// id.
void AM_X11Window::clearFields()
{
    connection = nullptr;
    screen = nullptr;
    keySymbols = nullptr;
    window = 0;
    parent = 0;
    width = 0;
    height = 0;
    surface = nullptr;
    gc = 0;
    shmSegment = 0;
    shmId = -1;
    shmAddress = nullptr;
    shmPixmap = 0;
    shmAvailable = false;
    sharedPixmaps = false;
    shmAttached = false;
    plainPixels = nullptr;
    std::fill(std::begin(atoms), std::end(atoms), 0u);
    input = AM_X11InputState{};
    bestCopyPath = AM_X11CopyPath::SharedPixmap;
    imageStride = 0;
    clipboardText.clear();
    utf8StringAtom = 0;
    clipboardOwned = false;
}

std::uint32_t AM_X11Window::parentId() const
{
    return parent == kRootParent && screen ? screen->root : parent;
}

// Waits for the server to process the request, so a true result also orders the work: later code
// may rely on the request having been handled. The sequence must come from a _checked call, as
// errors of unchecked requests go to the event queue instead. The format takes one %s, the error's
// name. The error is owned here and freed after logging.
bool AM_X11Window::checkRequest(unsigned int sequence, const char* format)
{
    xcb_void_cookie_t cookie{sequence};
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (!error)
        return true;
    logMessage(format, errorText(error));
    std::free(error);
    return false;
}

bool AM_X11Window::create(std::uint32_t parentWindow, int newWidth, int newHeight, AM_X11CopyPath bestPath)
{
    clearFields();
    bestCopyPath = bestPath;
    parent = parentWindow;
    width = std::clamp(newWidth, 1, kMaxSide);
    height = std::clamp(newHeight, 1, kMaxSide);
    if (width != newWidth || height != newHeight)
        logMessage("AM_X11Window: size %d x %d clamped to %d x %d", newWidth, newHeight, width, height);
    if (!openConnection())
        return false;
    createWindow();
    // The window is tested first because setupImage may create a pixmap that names it as its
    // drawable.
    if (!window || !setupImage()) {
        // Nothing half made stays behind for an owner that only gives up.
        destroy();
        return false;
    }
    // Left until window and image exist, so a failed create doesn't pay for the round trip.
    // createWindow has interned _XEMBED_INFO by now.
    internAtoms();
    return true;
}

bool AM_X11Window::openConnection()
{
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error code is what tells, and the
    // failed object still has to be disconnected.
    if (const int code = xcb_connection_has_error(connection)) {
        logMessage("xcb_connection has error: %d", code);
        xcb_disconnect(connection);
        connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stopping at rem == 1 keeps the iterator on the last real screen if the display's screen
    // number is too high.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    // Points into the set-up data owned by the connection, so it is valid only until
    // xcb_disconnect.
    screen = screens.data;
    if (!screen) {
        logMessage("xcb_connection has no screen");
        xcb_disconnect(connection);
        connection = nullptr;
        return false;
    }
    keySymbols = xcb_key_symbols_alloc(connection);
    return true;
}

// The child window in the parent, embedded and mapped, with its graphics
// context; window stays 0 when the server refuses it.
void AM_X11Window::createWindow()
{
    window = xcb_generate_id(connection);
    // This is the one refusal that makes create fail here. Errors of the later property, reparent,
    // context and map requests are logged and the window is kept.
    if (!checkRequest(xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, window, parentId(), 0, 0,
                                                static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(height), 0,
                                                XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr)
                          .sequence,
                      "xcb_create_window: %s")) {
        // A zero id tells create that there is no window and keeps destroy from sending a request
        // for an id the server never accepted.
        window = 0;
        return;
    }

    const std::uint32_t eventMask = kWindowEventMask;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &eventMask);
    xcb_flush(connection);

    // Interned alone, ahead of the batch in internAtoms, because the property has to be set before
    // the window is embedded and mapped.
    atoms[kAtomXembedInfo] = internAtom("_XEMBED_INFO");
    if (atoms[kAtomXembedInfo]) {
        const std::uint32_t xembedInfo[2] = {0, 1}; // version 0, XEMBED_MAPPED
        checkRequest(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window,
                                                 atoms[kAtomXembedInfo], atoms[kAtomXembedInfo], 32, 2,
                                                 xembedInfo)
                         .sequence,
                     "Failed to set the xembed property property: %s");
    }
    // Set before mapping, since a window manager leaves the mapping and placement of
    // override-redirect windows alone.
    const std::uint32_t overrideRedirect = 1;
    xcb_change_window_attributes(connection, window, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    checkRequest(xcb_reparent_window_checked(connection, window, parentId(), 0, 0).sequence,
                 "xcb_reparent_window: %s");

    gc = xcb_generate_id(connection);
    // Values follow the bit order of the mask: foreground, then graphics exposures. With the
    // latter 0, the CopyArea requests in blit produce no GraphicsExpose or NoExpose events.
    const std::uint32_t gcValues[2] = {screen->black_pixel, 0};
    if (!checkRequest(xcb_create_gc_checked(connection, gc, window,
                                            XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues)
                          .sequence,
                      "xcb_create_gc(): %s"))
        gc = 0;
    checkRequest(xcb_map_window_checked(connection, window).sequence, "xcb_map_window_checked: %s");
    if (xcb_flush(connection) <= 0)
        logMessage("xcb_flush() failed.");
}

void AM_X11Window::internAtoms()
{
    // All InternAtom requests first, then their replies: one round trip.
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
        if (i != kAtomXembedInfo)
            cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])),
                                         kAtomNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
        // Has to skip the same index as the sending loop: that cookie was never filled in, and the
        // atom is already stored.
        if (i == kAtomXembedInfo)
            continue;
        xcb_generic_error_t* error = nullptr;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], &error);
        atoms[i] = 0;
        if (error) {
            logMessage("xcb_intern_atom_reply() failed for atom %s: %s", kAtomNames[i], errorText(error));
            std::free(error);
        } else if (!reply) {
            logMessage("xcb_intern_atom_reply() returned null");
        } else {
            atoms[i] = reply->atom;
        }
        std::free(reply);
    }
}

// Costs a full round trip for each call, so a group of names is better sent together as
// internAtoms does. The 0 passed as only-if-exists makes the server create a name it doesn't know
// yet.
std::uint32_t AM_X11Window::internAtom(const char* name)
{
    if (!connection || !name)
        return 0;
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, &error);
    std::uint32_t atom = 0;
    if (error) {
        logMessage("xcb_intern_atom_reply() failed for atom %s: %s", name, errorText(error));
        std::free(error);
    } else if (!reply) {
        logMessage("xcb_intern_atom_reply() returned null");
    } else {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

// On success, shmAddress, shmSegment and shmAttached are set together. Each failure undoes the
// steps before it and puts the fields back, so setupImage can go on with ordinary memory as if
// nothing had been tried.
bool AM_X11Window::makeSharedSegment(std::size_t bytes)
{
    // 0600: only this user's processes (the X server runs as root or as the
    // same user) may attach the editor's pixels.
    shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) {
        logMessage("shmget() of %s bytes failed (%s); using ordinary memory", std::to_string(bytes).c_str(),
                   std::strerror(errno));
        shmId = -1;
        return false;
    }
    void* address = shmat(shmId, nullptr, 0);
    // shmat reports failure as the pointer value -1, not as null.
    if (address == reinterpret_cast<void*>(-1)) {
        logMessage("shmat() failed (%s); using ordinary memory", std::strerror(errno));
        shmctl(shmId, IPC_RMID, nullptr);
        shmId = -1;
        return false;
    }
    shmAddress = static_cast<unsigned char*>(address);
    shmSegment = xcb_generate_id(connection);
    // The checked round trip matters: once it returns, the server has attached the segment, so
    // marking it for removal below can't overtake the request.
    if (!checkRequest(xcb_shm_attach_checked(connection, shmSegment, static_cast<std::uint32_t>(shmId), 0).sequence,
                      "xcb_shm_attach: %s")) {
        shmdt(shmAddress);
        shmctl(shmId, IPC_RMID, nullptr);
        shmAddress = nullptr;
        shmId = -1;
        shmSegment = 0;
        return false;
    }
    // Set only after the server accepted the attach; releaseImage sends a Detach on the strength
    // of this flag.
    shmAttached = true;
    // Both sides hold it now: the segment goes away with the last detach,
    // also when this process dies without releasing it.
    shmctl(shmId, IPC_RMID, nullptr);
    return true;
}

// Expects the previous image to be released already, because the pixel pointers are overwritten
// without being freed. On failure, memory or a segment may remain in the fields, which
// releaseImage then clears. Both flags start false, so a resize probes the extension again.
bool AM_X11Window::setupImage()
{
    shmAvailable = false;
    sharedPixmaps = false;
    if (!connection)
        return false;
    imageStride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    // Multiplied as size_t because the largest image, 32767 rows of 131068 bytes, doesn't fit an
    // int.
    const std::size_t bytes = static_cast<std::size_t>(imageStride) * static_cast<std::size_t>(height);

    // A request of an extension the server lacks closes the connection, so
    // the set-up's extension list is asked first (cached by libxcb).
    const xcb_query_extension_reply_t* extension =
        bestCopyPath != AM_X11CopyPath::PutImage ? xcb_get_extension_data(connection, &xcb_shm_id) : nullptr;
    if (bestCopyPath != AM_X11CopyPath::PutImage && !(extension && extension->present)) {
        // A null reply can also mean a broken connection, and only the error code tells that apart
        // from a server without the extension. A broken one ends the set-up; a lacking extension
        // just leaves shmAvailable false.
        if (const int code = xcb_connection_has_error(connection)) {
            logMessage("xcb_connection has error: %d", code);
            return false;
        }
        logMessage("Failed to initialized SHM... using xcb_put_image() which is significantly slower");
    } else if (bestCopyPath != AM_X11CopyPath::PutImage) {
        xcb_generic_error_t* error = nullptr;
        xcb_shm_query_version_reply_t* reply =
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), &error);
        if (reply) {
            shmAvailable = true;
            // Needs both the server's support and the caller's permission. With bestCopyPath at
            // ShmPutImage the segment is still made, but no pixmap.
            sharedPixmaps = reply->shared_pixmaps && bestCopyPath == AM_X11CopyPath::SharedPixmap;
        } else if (error) {
            logMessage("xcb_shm_query_version() failed: %s", errorText(error));
        }
        std::free(reply);
        std::free(error);
        if (!reply) {
            if (const int code = xcb_connection_has_error(connection)) {
                logMessage("xcb_connection has error: %d", code);
                return false;
            }
            logMessage("Failed to initialized SHM... using xcb_put_image() which is significantly slower");
        }
    }

    if (shmAvailable && !makeSharedSegment(bytes)) {
        shmAvailable = false;
        sharedPixmaps = false;
    }
    // The pixmap lies over the segment from offset 0, so what cairo draws is already in it and a
    // copy needs no upload. If the server refuses, shmAvailable stays true and copyPath falls back
    // to ShmPutImage.
    if (shmAvailable && sharedPixmaps) {
        shmPixmap = xcb_generate_id(connection);
        if (!checkRequest(xcb_shm_create_pixmap_checked(connection, shmPixmap, window,
                                                        static_cast<std::uint16_t>(width),
                                                        static_cast<std::uint16_t>(height), screen->root_depth,
                                                        shmSegment, 0)
                              .sequence,
                          "Failed to create xcb pixmap: %s")) {
            shmPixmap = 0;
            sharedPixmaps = false;
        }
    }

    unsigned char* pixels = shmAddress;
    // No segment means ordinary memory. calloc zeroes it, so an undrawn image is black rather than
    // random.
    if (!pixels) {
        plainPixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
        if (!plainPixels) {
            logMessage("AM_X11Window: no memory for a %d x %d image", width, height);
            return false;
        }
        pixels = plainPixels;
    }
    // Cairo borrows the pixels and doesn't free them, so they must outlive the surface.
    surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, imageStride);
    // Cairo returns an error surface instead of null, so the status has to be asked.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        logMessage("AM_X11Window: cairo surface failed: %s", cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        surface = nullptr;
        return false;
    }
    return true;
}

// Can be called repeatedly and on a half-built image, as each handle is tested and then reset. The
// surface goes first because it still refers to the pixels freed below. The server's pixmap and
// attachment need a connection, while the local mapping and memory are released without one.
void AM_X11Window::releaseImage()
{
    if (surface) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (connection) {
        if (shmPixmap)
            xcb_free_pixmap(connection, shmPixmap);
        if (shmAttached)
            xcb_shm_detach(connection, shmSegment);
        xcb_flush(connection);
    }
    shmPixmap = 0;
    shmAttached = false;
    shmSegment = 0;
    if (shmAddress)
        shmdt(shmAddress);
    shmAddress = nullptr;
    // The segment was marked for removal when it was attached; the last
    // detach (ours or the server's) removes it.
    shmId = -1;
    std::free(plainPixels);
    plainPixels = nullptr;
}

// Tests the handles as well as the flags, because releaseImage clears shmPixmap and shmAttached
// but leaves the flags. After a release the answer is therefore PutImage.
AM_X11CopyPath AM_X11Window::copyPath() const
{
    if (sharedPixmaps && shmPixmap)
        return AM_X11CopyPath::SharedPixmap;
    if (shmAvailable && shmAttached)
        return AM_X11CopyPath::ShmPutImage;
    return AM_X11CopyPath::PutImage;
}

void AM_X11Window::setSize(int newWidth, int newHeight)
{
    // Clamped before the comparison, so asking for 40000 when the side is already 32767 counts as
    // no change.
    newWidth = std::clamp(newWidth, 1, kMaxSide);
    newHeight = std::clamp(newHeight, 1, kMaxSide);
    if (newWidth == width && newHeight == height)
        return;
    // Stored even without a connection; setupImage reads these fields for the new image.
    width = newWidth;
    height = newHeight;
    if (!connection)
        return;
    if (window) {
        const std::uint32_t size[2] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    }
    // The order is fixed: setupImage would overwrite the old pointers and leak them. If it fails,
    // surface stays null and blit does nothing.
    releaseImage();
    setupImage();
    xcb_flush(connection);
}

void AM_X11Window::putImageRows(int y, int rows)
{
    const int step = rowsPerPutImage(xcb_get_maximum_request_length(connection), imageStride);
    const unsigned char* pixels = shmAddress ? shmAddress : plainPixels;
    // With y = 10, rows = 150 and a step of 65, the requests start at rows 10, 75 and 140 and
    // carry 65, 65 and 20 rows.
    for (int row = y; row < y + rows; row += step) {
        const int count = std::min(step, y + rows - row);
        const std::size_t offset = static_cast<std::size_t>(row) * static_cast<std::size_t>(imageStride);
        const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(imageStride);
        // Sends full-width rows, so the source pointer needs only a row offset. The first refused
        // request ends the copy, and the remaining rows are not sent.
        if (!checkRequest(xcb_put_image_checked(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                                                static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(count),
                                                0, static_cast<std::int16_t>(row), 0, screen->root_depth,
                                                static_cast<std::uint32_t>(bytes), pixels + offset)
                              .sequence,
                          "xcb_put_image: %s"))
            return;
    }
}

void AM_X11Window::blit(int x, int y, int w, int h)
{
    if (!connection || !window || !surface || xcb_connection_has_error(connection))
        return;
    if (!clipCopyRectangle(width, height, x, y, w, h))
        return;
    // Completes any drawing cairo still holds back, so the pixel memory is current before the
    // server or putImageRows reads it.
    cairo_surface_flush(surface);
    // These narrowing casts lose nothing, because the rectangle is already clipped to an image of
    // at most 32767 a side, the largest 16-bit signed value.
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    const auto sw = static_cast<std::uint16_t>(w);
    const auto sh = static_cast<std::uint16_t>(h);
    // Each path goes through checkRequest and so waits for the server. With shared memory this
    // means the pixels have been read when blit returns, and new drawing can't mix into the copy.
    switch (copyPath()) {
    case AM_X11CopyPath::SharedPixmap:
        checkRequest(xcb_copy_area_checked(connection, shmPixmap, window, gc, sx, sy, sx, sy, sw, sh).sequence,
                     "xcb_copy_area: %s");
        break;
    case AM_X11CopyPath::ShmPutImage:
        // send-event 0: nobody waits for the completion event, so the server
        // is not asked for one.
        checkRequest(xcb_shm_put_image_checked(connection, window, gc, static_cast<std::uint16_t>(width),
                                               static_cast<std::uint16_t>(height), sx, sy, sw, sh, sx, sy,
                                               screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment, 0)
                         .sequence,
                     "xcb_shm_put_image: %s");
        break;
    case AM_X11CopyPath::PutImage:
        // Whole rows: they are contiguous in memory, so no copy is made.
        putImageRows(y, h);
        break;
    }
}

// The image is released while the connection is open, since its pixmap and attachment are freed by
// requests. Handles are reset afterwards, which makes a second call do nothing. Size, atoms and
// clipboard text keep their values until the next create clears them.
void AM_X11Window::destroy()
{
    if (keySymbols) {
        xcb_key_symbols_free(keySymbols);
        keySymbols = nullptr;
    }
    releaseImage();
    if (connection) {
        if (gc)
            xcb_free_gc(connection, gc);
        if (window)
            xcb_destroy_window(connection, window);
        // Sends the queued free and destroy requests before the connection closes.
        xcb_flush(connection);
        xcb_disconnect(connection);
    }
    gc = 0;
    window = 0;
    connection = nullptr;
    // Cleared along with the connection, whose set-up data it pointed into.
    screen = nullptr;
    clipboardOwned = false;
}
