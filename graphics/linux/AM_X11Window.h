#pragma once
// The editor's window on Linux: an X11 child of the host's window over its
// own libxcb connection, an off-screen cairo image in which everything is
// drawn, and the copies of dirty rectangles of that image to the window.
//
// Design notes:
// - Life cycle: cleared -> created (connected, window mapped, image ready)
//   -> resized any number of times -> destroyed. `create` clears every field
//   first, so a record its owner did not initialise (or one reused after
//   `destroy`) never frees a foreign segment or window. The owner checks
//   connection, window and surface after `create`.
// - Copy paths, best first: a shared pixmap over a System V segment
//   (CopyArea of the rectangle), MIT-SHM PutImage of the rectangle, plain
//   PutImage of the rectangle's rows from ordinary process memory, split by
//   rows so that no request passes the server's maximum request length.
//   Without MIT-SHM, or when no segment can be had or attached, the image
//   lives in ordinary memory and no MIT-SHM request is ever sent.
// - Segments are made with mode 0600 and marked for removal as soon as both
//   this process and the server have attached them, so a crash leaves none
//   behind.
// - Sides are 1 to 32767 (cairo's image limit); byte sizes are size_t.
// - Atoms the server does not give are 0 and skipped. The window sets
//   _XEMBED_INFO {0, 1} and no XdndAware: drops from other programs are not
//   answered, which is better than advertising a protocol that is ignored.
// - Clipboard: `offerClipboardText` makes the window the owner of the
//   CLIPBOARD selection with a copy of the text; `readEvents` answers other
//   programs' SelectionRequest for TARGETS, UTF8_STRING and STRING from that
//   copy (at most kMaxClipboardBytes, no INCR transfer) and refuses any
//   other target. A SelectionClear (another program copied) drops the
//   ownership; the copy is kept.
// - Events: `readEvents` drains what is queued or readable now and delivers
//   it to an AM_X11EventReceiver (AM_X11Events.h); the input state it keeps
//   (held button, last left press, visibility) lives in `input`.
// - Threads: the host's GUI thread only, under the GUI mutex when reached
//   from the pump; libxcb locks each request, the record has no lock.

#include "graphics/linux/AM_X11Events.h"

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct xcb_connection_t xcb_connection_t;
struct xcb_screen_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;
typedef struct _cairo_surface cairo_surface_t;

/// How the image reaches the window, best first.
enum class AM_X11CopyPath : int {
    SharedPixmap = 0,
    ShmPutImage = 1,
    PutImage = 2,
};

/// Indices into AM_X11Window::atoms, in the order they are interned.
enum AM_X11Atom : int {
    kAtomWmProtocols = 0,
    kAtomNetWmPing,
    kAtomClipboard,
    kAtomTargets,
    kAtomXembedInfo,
    kAtomXdndAware,
    kAtomXdndTypeList,
    kAtomXdndSelection,
    kAtomXdndEnter,
    kAtomXdndPosition,
    kAtomXdndStatus,
    kAtomXdndLeave,
    kAtomXdndDrop,
    kAtomXdndFinished,
    kAtomXdndActionCopy,
    kAtomXdndActionMove,
    kAtomXdndActionLink,
    kAtomXdndActionAsk,
    kAtomXdndActionPrivate,
    kAtomCount
};

/// The input state kept between event drains.
struct AM_X11InputState {
    /// The last left press was accepted by the receiver: motion is delivered.
    bool buttonHeld = false;
    /// False while the window is fully obscured.
    bool visible = true;
    /// A left press has been seen; lastLeftPressTime is its X timestamp.
    bool hasLeftPress = false;
    std::uint32_t lastLeftPressTime = 0;
};

class AM_X11Window {
public:
    /// The parent id that stands for the screen's root window.
    static constexpr std::uint32_t kRootParent = 3;
    /// Largest side of the window and its image.
    static constexpr int kMaxSide = 32767;

    AM_X11Window() = default;
    AM_X11Window(const AM_X11Window&) = delete;
    AM_X11Window& operator=(const AM_X11Window&) = delete;

    /// [main] Connects to DISPLAY, creates, embeds and maps the window under
    /// `parentWindow` (kRootParent: the root), and sets up the image. Sides
    /// are clamped to 1..kMaxSide. `bestPath` limits the copy path (tests and
    /// benchmarks choose a slower one). False when connection, window or
    /// surface could not be made: every failed step was logged and what was
    /// made is released again (connection, window and surface are null).
    bool create(std::uint32_t parentWindow, int newWidth, int newHeight,
                AM_X11CopyPath bestPath = AM_X11CopyPath::SharedPixmap);

    /// [main] Resizes window and image; the same size sends nothing and keeps
    /// the surface. The surface is a new object otherwise: the caller drops
    /// its drawing state first and attaches to `surface` afterwards.
    void setSize(int newWidth, int newHeight);

    /// [main] Copies one rectangle of the image to the window: (0, 0, 0, 0)
    /// or any zero side means the whole image; a rectangle that starts on the
    /// last column or row copies nothing; one past the edges is clipped.
    void blit(int x, int y, int w, int h);

    /// [main] Releases image, window and connection. Safe twice.
    void destroy();

    /// [main] Drains the events queued or readable now into `receiver`
    /// (AM_X11Events.h says what is delivered). Never blocks.
    void readEvents(AM_X11EventReceiver& receiver);

    /// [main] Owns the CLIPBOARD selection with text (a copy), so that other
    /// programs can paste it; false without a connection or when the server
    /// gave the selection to no one. Flushes.
    bool offerClipboardText(const std::string& text);
    /// [main] Whether the window owns CLIPBOARD now (no SelectionClear since).
    bool ownsClipboard() const { return clipboardOwned; }
    /// Bytes of text a SelectionRequest gets at most (one property write).
    /// 64 KiB stays below the core protocol's request limit (256 KiB)
    /// without BIG-REQUESTS.
    static constexpr std::size_t kMaxClipboardBytes = 64 * 1024;

    /// [main] The atom of `name`, or 0 (logged) when the server gives none.
    std::uint32_t internAtom(const char* name);

    /// [main] Makes the image for the current size (used by create and
    /// setSize). False when the connection broke meanwhile (no surface).
    bool setupImage();
    /// [main] Frees the image and its segment or memory.
    void releaseImage();

    /// The copy path in use for the current image.
    AM_X11CopyPath copyPath() const;
    /// Bytes per row of the image (cairo's RGB24 stride).
    int stride() const { return imageStride; }

    /// [any] Name of X error `code` ("BadValue"...), null above 17.
    static const char* errorName(int code);

    /// [any] The blit rule without X: fills the clipped rectangle, false when
    /// nothing is to be copied.
    static bool clipCopyRectangle(int imageWidth, int imageHeight, int& x, int& y, int& w, int& h);

    /// [any] Rows of `strideBytes` each that one PutImage may carry under a
    /// maximum request length of `maxRequestUnits` 4-byte units (at least 1).
    static int rowsPerPutImage(std::uint32_t maxRequestUnits, int strideBytes);

    /// [main] The window's handles for the editor's pump and surface (null
    /// or 0 until create succeeded and after destroy).
    xcb_connection_t* getConnection() const { return connection; }
    xcb_screen_t* getScreen() const { return screen; }
    std::uint32_t getWindow() const { return window; }
    /// As passed to create (kRootParent for the root).
    std::uint32_t getParent() const { return parent; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    /// The image the editor draws into (a new object after a resize).
    cairo_surface_t* getSurface() const { return surface; }
    /// System V id of the pixel memory; -1 when the image is in ordinary memory.
    int getSharedMemoryId() const { return shmId; }
    /// Whether the server offers the MIT-SHM extension.
    bool isSharedMemoryAvailable() const { return shmAvailable; }
    /// The atom of entry `index` of the window's atom table (AM_X11Events.h).
    std::uint32_t getAtom(int index) const { return index >= 0 && index < kAtomCount ? atoms[index] : 0; }
    /// The pointer and key state the event pump keeps.
    AM_X11InputState& inputState() { return input; }
    const AM_X11InputState& inputState() const { return input; }

private:
    /// Tests that set up a window record without a server.
    friend struct AM_X11WindowTestAccess;

    void clearFields();
    std::uint32_t parentId() const;
    bool checkRequest(unsigned int sequence, const char* format);
    bool makeSharedSegment(std::size_t bytes);
    void putImageRows(int y, int rows);
    /// What a run of motion events delivers once it ends.
    enum class PendingMotion { None, Drag, Hover };
    void handleEvent(const void* event, AM_X11EventReceiver& receiver, PendingMotion& motionPending, float& motionX,
                     float& motionY);
    static void deliverMotion(AM_X11EventReceiver& receiver, PendingMotion& motionPending, float x, float y);
    bool openConnection();
    void createWindow();
    void internAtoms();
    void keyPressed(const void* event, AM_X11EventReceiver& receiver);
    void buttonPressed(const void* event, AM_X11EventReceiver& receiver);
    void visibilityNotified(const void* event, AM_X11EventReceiver& receiver);
    void answerPing(const void* event);
    void answerSelectionRequest(const void* event);

    /// The text offered as CLIPBOARD and the atom UTF8_STRING (interned at
    /// the first offer).
    std::string clipboardText;
    std::uint32_t utf8StringAtom = 0;
    bool clipboardOwned = false;

    AM_X11CopyPath bestCopyPath = AM_X11CopyPath::SharedPixmap;
    int imageStride = 0;

    // The record's fields. Cleared by create; owned here.
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_key_symbols_t* keySymbols = nullptr;
    std::uint32_t window = 0;
    /// As passed to create (kRootParent for the root).
    std::uint32_t parent = 0;
    int width = 0;
    int height = 0;
    cairo_surface_t* surface = nullptr;
    std::uint32_t gc = 0;
    std::uint32_t shmSegment = 0;
    /// System V id of the pixel memory; -1 when the image is in ordinary memory.
    int shmId = -1;
    /// The attached pixel memory (the surface's data), or null.
    unsigned char* shmAddress = nullptr;
    std::uint32_t shmPixmap = 0;
    bool shmAvailable = false;
    bool sharedPixmaps = false;
    /// The server attached shmSegment (Detach is owed at release).
    bool shmAttached = false;
    /// Ordinary memory of the image when no segment is used.
    unsigned char* plainPixels = nullptr;
    std::uint32_t atoms[kAtomCount] = {};
    AM_X11InputState input;
};
