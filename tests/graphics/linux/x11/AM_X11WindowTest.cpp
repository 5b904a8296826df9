// The editor window under an X server of the test's own: embedding, the
// properties it sets, the three copy paths read back pixel by pixel, the
// blit rule, resizing and the shared-memory segment's life.
#include "AM_XvfbSupport.h"

#include "graphics/linux/AM_X11Window.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/shm.h>
#include <thread>

namespace {

struct WindowGuard {
    AM_X11Window window;
    ~WindowGuard() { window.destroy(); }
};

// A pattern that differs at every pixel, written straight into the image.
void paintPattern(AM_X11Window& window, std::uint32_t seed)
{
    cairo_surface_flush(window.getSurface());
    unsigned char* data = cairo_image_surface_get_data(window.getSurface());
    for (int y = 0; y < window.getHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * window.stride());
        for (int x = 0; x < window.getWidth(); ++x)
            row[x] = (static_cast<std::uint32_t>(x) * 2654435761u + static_cast<std::uint32_t>(y) * 40503u + seed)
                & 0xFFFFFFu;
    }
    cairo_surface_mark_dirty(window.getSurface());
}

// The window's pixels as the server holds them, rows of `w` 32-bit values.
std::vector<std::uint32_t> readBack(xcb_connection_t* client, xcb_window_t id, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        client,
        xcb_get_image(client, XCB_IMAGE_FORMAT_Z_PIXMAP, id, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    if (!reply)
        return pixels;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    pixels.assign(data, data + static_cast<std::size_t>(w) * h);
    for (std::uint32_t& pixel : pixels)
        pixel &= 0xFFFFFFu;
    std::free(reply);
    return pixels;
}

// Pixels of the rectangle in the window's image.
std::vector<std::uint32_t> imagePixels(AM_X11Window& window, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(window.getSurface());
    for (int row = y; row < y + h; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(row) * window.stride());
        for (int column = x; column < x + w; ++column)
            pixels.push_back(line[column] & 0xFFFFFFu);
    }
    return pixels;
}

std::vector<std::uint32_t> property(xcb_connection_t* client, xcb_window_t id, const char* name)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(client, xcb_intern_atom(client, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    std::vector<std::uint32_t> values;
    if (!atom)
        return values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        client, xcb_get_property(client, 0, id, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr);
    std::free(atom);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_window_t parentOf(xcb_connection_t* client, xcb_window_t id)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(client, xcb_query_tree(client, id), nullptr);
    const xcb_window_t parent = tree ? tree->parent : 0;
    std::free(tree);
    return parent;
}

TEST(X11Window, EmbedsUnderTheParentWithXembedAndNoXdnd)
{
    AM_START_XVFB(server);
    const xcb_window_t host = server.makeParent(640, 480);
    WindowGuard guard;
    ASSERT_TRUE(guard.window.create(host, 480, 480));
    EXPECT_EQ(parentOf(server.client, guard.window.getWindow()), host);
    EXPECT_EQ(property(server.client, guard.window.getWindow(), "_XEMBED_INFO"), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(property(server.client, guard.window.getWindow(), "XdndAware").empty());
    EXPECT_NE(guard.window.getAtom(kAtomWmProtocols), 0u);
    EXPECT_NE(guard.window.getAtom(kAtomNetWmPing), 0u);

    // Parent 3 stands for the root window.
    WindowGuard rooted;
    ASSERT_TRUE(rooted.window.create(AM_X11Window::kRootParent, 100, 80));
    EXPECT_EQ(parentOf(server.client, rooted.window.getWindow()), server.screen->root);
}

struct CopyCase {
    const char* name;
    AM_X11CopyPath path;
    bool serverShm;
};

class X11WindowCopy : public ::testing::TestWithParam<CopyCase> {};

// Each copy path puts the image's pixels on the window; a rectangle copies
// only itself (plain put-image copies its whole rows), and 4000 x 3000 goes
// through (its plain put-image needs several requests within the server's
// request limit).
TEST_P(X11WindowCopy, PixelsReadBackMatchTheImage)
{
    const CopyCase& c = GetParam();
    std::vector<std::string> extra;
    if (!c.serverShm)
        extra = {"-extension", "MIT-SHM"};
    AM_START_XVFB(server, extra, "4096x3072x24");
    {
        WindowGuard guard;
        AM_X11Window& window = guard.window;
        ASSERT_TRUE(window.create(server.makeParent(640, 480), 320, 200, c.path));
        EXPECT_EQ(window.copyPath(), c.path);
        paintPattern(window, 1);
        window.blit(0, 0, 0, 0);
        EXPECT_EQ(readBack(server.client, window.getWindow(), 0, 0, 320, 200), imagePixels(window, 0, 0, 320, 200));

        // A second pattern copied only at (10, 20, 30, 40).
        const std::vector<std::uint32_t> before = readBack(server.client, window.getWindow(), 0, 0, 320, 200);
        paintPattern(window, 7);
        window.blit(10, 20, 30, 40);
        EXPECT_EQ(readBack(server.client, window.getWindow(), 10, 20, 30, 40), imagePixels(window, 10, 20, 30, 40));
        const std::vector<std::uint32_t> below = readBack(server.client, window.getWindow(), 0, 60, 320, 140);
        EXPECT_EQ(below, std::vector<std::uint32_t>(before.begin() + 60 * 320, before.end()));
    }
    WindowGuard big;
    ASSERT_TRUE(big.window.create(AM_X11Window::kRootParent, 4000, 3000, c.path));
    EXPECT_EQ(big.window.copyPath(), c.path);
    paintPattern(big.window, 3);
    big.window.blit(0, 0, 0, 0);
    EXPECT_EQ(readBack(server.client, big.window.getWindow(), 0, 0, 4000, 3000), imagePixels(big.window, 0, 0, 4000, 3000));
    EXPECT_EQ(xcb_connection_has_error(big.window.getConnection()), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, X11WindowCopy,
                         ::testing::Values(CopyCase{"SharedPixmap", AM_X11CopyPath::SharedPixmap, true},
                                           CopyCase{"ShmPutImage", AM_X11CopyPath::ShmPutImage, true},
                                           CopyCase{"PutImage", AM_X11CopyPath::PutImage, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The blit rule on the server: a rectangle from the last column copies
// nothing, one past the right and bottom edges is clipped to the image.
TEST(X11Window, BlitClipsAndSkipsTheLastColumn)
{
    AM_START_XVFB(server);
    WindowGuard guard;
    AM_X11Window& window = guard.window;
    ASSERT_TRUE(window.create(server.makeParent(640, 480), 100, 60));
    paintPattern(window, 1);
    window.blit(0, 0, 0, 0);
    const std::vector<std::uint32_t> first = readBack(server.client, window.getWindow(), 0, 0, 100, 60);
    paintPattern(window, 9);
    window.blit(99, 0, 1, 60);
    EXPECT_EQ(readBack(server.client, window.getWindow(), 0, 0, 100, 60), first);
    window.blit(90, 50, 500, 500);
    EXPECT_EQ(readBack(server.client, window.getWindow(), 90, 50, 10, 10), imagePixels(window, 90, 50, 10, 10));
    EXPECT_EQ(xcb_connection_has_error(window.getConnection()), 0);
}

// A same-size setSize sends no request and keeps the surface; another size
// makes a new surface of that size and resizes the window.
TEST(X11Window, SetSizeSendsNothingForTheSameSize)
{
    AM_START_XVFB(server);
    WindowGuard guard;
    AM_X11Window& window = guard.window;
    ASSERT_TRUE(window.create(server.makeParent(640, 480), 480, 480));
    cairo_surface_t* surface = window.getSurface();
    const unsigned int before = xcb_no_operation(window.getConnection()).sequence;
    window.setSize(480, 480);
    const unsigned int after = xcb_no_operation(window.getConnection()).sequence;
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(window.getSurface(), surface);

    window.setSize(300, 200);
    ASSERT_NE(window.getSurface(), nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(window.getSurface()), 300);
    EXPECT_EQ(cairo_image_surface_get_height(window.getSurface()), 200);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(server.client, xcb_get_geometry(server.client, window.getWindow()), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->width, 300);
    EXPECT_EQ(geometry->height, 200);
    std::free(geometry);
}

bool segmentGone(int id)
{
    for (int i = 0; i < 200; ++i) {
        struct shmid_ds info {};
        if (shmctl(id, IPC_STAT, &info) != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The segment is private to the user (0600), already marked for removal
// while the window lives, and gone after destroy.
TEST(X11Window, SharedSegmentIsPrivateAndRemoved)
{
    AM_START_XVFB(server);
    AM_X11Window window;
    ASSERT_TRUE(window.create(server.makeParent(640, 480), 200, 100));
    ASSERT_GE(window.getSharedMemoryId(), 0);
    const int id = window.getSharedMemoryId();
    struct shmid_ds info {};
    ASSERT_EQ(shmctl(id, IPC_STAT, &info), 0);
    EXPECT_EQ(info.shm_perm.mode & 0777, 0600u);
    EXPECT_NE(info.shm_perm.mode & SHM_DEST, 0u);
    std::string listing;
    if (!AM_ChildProcess::findProgram("ipcs").empty()) {
        ASSERT_TRUE(captureCommandOutput({"ipcs", "-m", "-i", std::to_string(id)}, listing, 65536));
        EXPECT_NE(listing.find("access_perms=0600"), std::string::npos) << listing;
    }
    window.setSize(220, 120);
    EXPECT_TRUE(segmentGone(id));
    const int resized = window.getSharedMemoryId();
    window.destroy();
    EXPECT_TRUE(segmentGone(resized));
    window.destroy();
}

// Without MIT-SHM the window still draws, through ordinary memory.
TEST(X11Window, WithoutMitShmUsesOrdinaryMemory)
{
    AM_START_XVFB(server, std::vector<std::string>{"-extension", "MIT-SHM"});
    WindowGuard guard;
    ASSERT_TRUE(guard.window.create(server.makeParent(640, 480), 64, 64));
    EXPECT_FALSE(guard.window.isSharedMemoryAvailable());
    EXPECT_EQ(guard.window.getSharedMemoryId(), -1);
    EXPECT_EQ(guard.window.copyPath(), AM_X11CopyPath::PutImage);
}

} // namespace
