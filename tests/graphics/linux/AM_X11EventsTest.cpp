// The translation of X input into the editor's terms, and the window's copy
// rules, without an X server.
#include "graphics/linux/AM_X11Events.h"
#include "graphics/linux/AM_X11Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/shm.h>

// A window record set up as a half-released one, without a server.
struct AM_X11WindowTestAccess {
    static void plantStale(AM_X11Window& window, int shmId)
    {
        window.shmId = shmId;
        window.shmAttached = true;
        window.window = 0x1234;
        window.sharedPixmaps = true;
    }
    static bool sharedPixmaps(const AM_X11Window& window) { return window.sharedPixmaps; }
};

namespace {

using namespace AM_X11Input;

TEST(X11Input, ModifierMasksBecomeFlags)
{
    const struct {
        std::uint16_t state;
        int flags;
    } cases[] = {
        {0x1, AM_InputModifier::SHIFT},
        {0x8, AM_InputModifier::CONTEXT},
        {0x80, AM_InputModifier::CONTEXT},
        {0x40, AM_InputModifier::SUPER},
        {0x4, AM_InputModifier::CONTROL},
        {0x2 | 0x10 | 0x20, 0}, // Lock, Mod2 (NumLock) and Mod3 ignored
        {0x1 | 0x4 | 0x8 | 0x40 | 0x100,
         AM_InputModifier::SHIFT | AM_InputModifier::CONTROL | AM_InputModifier::CONTEXT | AM_InputModifier::SUPER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(modifierFlags(c.state), c.flags);
    }
}

TEST(X11Input, KeyTable)
{
    const struct {
        std::uint32_t unshifted;
        std::uint32_t shifted;
        std::uint16_t state;
        int key;
    } cases[] = {
        {' ', ' ', 0, ' '},        {'z', 'Z', 0, 'u'},        {'Z', 'Z', 0, 'u'},      {'u', 'U', 0, 'u'},
        {'U', 'U', 0, 'u'},        {'C', 'C', 0, 'C'},        {'L', 'L', 0, 'L'},      {'c', 'C', 0, 0},
        {'f', 'F', 0, 'f'},        {'l', 'L', 0, 'l'},        {'r', 'R', 0, 'r'},      {'t', 'T', 0, 't'},
        {'x', 'X', 0, 'x'},        {'q', 'Q', 0, 0},          {0xFF1B, 0, 0, 0x1B},    {0xFF51, 0, 0, 0x1C},
        {0xFF53, 0, 0, 0x1D},      {0xFF52, 0, 0, 0x1E},      {0xFF54, 0, 0, 0x1F},    {0xFFBE, 0, 0, 'g'},
        {0xFFBF, 0, 0, 'c'},       {0xFFC0, 0, 0, 's'},       {0xFFC1, 0, 0, 'i'},     {0xFFC2, 0, 0, 'h'},
        {0xFFC3, 0, 0, 0},         // F6
        {0xFF08, 0, 0, 8},         {0xFF09, 0, 0, 9},         {0xFF0D, 0, 0, 13},      {0xFF8D, 0, 0, 13},
        {'0', '!', 0, '0'},        {'9', '(', 0, '9'},        {'-', '_', 0, '-'},      {'.', '>', 0, '.'},
        {0xFFAB, 0, 0, '+'},       {0xFFAD, 0, 0, '-'},       {0xFFB7, 0, 0, '7'},
        // "+" is Shift and "=" on a main keyboard: taken from column 1.
        {'=', '+', 0x1, '+'},      {'=', '+', 0, 0},          {'1', '!', 0x1, '1'},    {'/', '?', 0x1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unshifted);
        EXPECT_EQ(translateKey(c.unshifted, c.shifted, c.state), c.key);
    }
}

TEST(X11Input, WheelAndDoubleClick)
{
    EXPECT_EQ(wheelStep(4), 1.0f);
    EXPECT_EQ(wheelStep(5), -1.0f);
    EXPECT_EQ(wheelStep(1), 0.0f);
    EXPECT_EQ(wheelStep(6), 0.0f);

    EXPECT_FALSE(isDoubleClick(false, 0, 100)); // the first press ever
    EXPECT_TRUE(isDoubleClick(true, 1000, 1150));
    EXPECT_TRUE(isDoubleClick(true, 1000, 1199));
    EXPECT_FALSE(isDoubleClick(true, 1000, 1200));
    EXPECT_FALSE(isDoubleClick(true, 1000, 1250));
    EXPECT_TRUE(isDoubleClick(true, 0xFFFFFFF0u, 0x50)); // across the X clock's wrap
}

TEST(X11Window, BlitRule)
{
    const struct {
        int x, y, w, h;
        bool copies;
        int ex, ey, ew, eh;
    } cases[] = {
        {0, 0, 0, 0, true, 0, 0, 100, 60},        // the whole image
        {5, 5, 0, 20, true, 0, 0, 100, 60},       // a zero side also means the whole image
        {99, 0, 1, 60, false, 0, 0, 0, 0},        // starts on the last column (width - 1)
        {0, 59, 100, 1, false, 0, 0, 0, 0},       // starts on the last row
        {98, 10, 50, 10, true, 98, 10, 2, 10},    // clipped at the right
        {10, 50, 10, 50, true, 10, 50, 10, 10},   // clipped at the bottom
        {-5, -5, 10, 10, true, 0, 0, 5, 5},       // clipped at the top left
        {-20, 0, 10, 10, false, 0, 0, 0, 0},      // wholly left of the image
        {10, 10, 2147483647, 2147483647, true, 10, 10, 90, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        int x = c.x, y = c.y, w = c.w, h = c.h;
        ASSERT_EQ(AM_X11Window::clipCopyRectangle(100, 60, x, y, w, h), c.copies);
        if (c.copies) {
            EXPECT_EQ(x, c.ex);
            EXPECT_EQ(y, c.ey);
            EXPECT_EQ(w, c.ew);
            EXPECT_EQ(h, c.eh);
        }
    }
}

// Fault: the whole image went in one PutImage, above the server's request
// limit, which closes the connection.
TEST(X11Window, PutImageRowsStayWithinTheRequestLimit)
{
    // 65535 units (no BIG-REQUESTS): 262140 bytes, 24 of them header.
    EXPECT_EQ(AM_X11Window::rowsPerPutImage(65535, 16000), (262140 - 24) / 16000);
    EXPECT_EQ(AM_X11Window::rowsPerPutImage(65535, 16000) * 16000 + 24, 256024);
    EXPECT_EQ(AM_X11Window::rowsPerPutImage(4194303, 16000), (4194303 * 4 - 24) / 16000);
    EXPECT_EQ(AM_X11Window::rowsPerPutImage(10, 16000), 1);
    EXPECT_EQ(AM_X11Window::rowsPerPutImage(0xFFFFFFFFu, 4), AM_X11Window::kMaxSide);
}

TEST(X11Window, ErrorNames)
{
    EXPECT_STREQ(AM_X11Window::errorName(0), "Success");
    EXPECT_STREQ(AM_X11Window::errorName(8), "BadMatch");
    EXPECT_STREQ(AM_X11Window::errorName(17), "BadImplementation");
    EXPECT_EQ(AM_X11Window::errorName(18), nullptr);
    EXPECT_EQ(AM_X11Window::errorName(-1), nullptr);
}

// Fault: fields the owner never cleared made destroy remove a foreign
// segment. create clears them first, so a failed create followed by
// destroy leaves another's segment alone.
TEST(X11Window, CreateClearsEveryFieldBeforeItCanFail)
{
    const int foreign = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(foreign, 0);
    AM_X11Window window;
    AM_X11WindowTestAccess::plantStale(window, foreign);
    ::setenv("DISPLAY", ":65000", 1); // no server there
    EXPECT_FALSE(window.create(0x42, 480, 480));
    ::unsetenv("DISPLAY");
    EXPECT_EQ(window.getConnection(), nullptr);
    EXPECT_EQ(window.getWindow(), 0u);
    EXPECT_EQ(window.getSharedMemoryId(), -1);
    EXPECT_FALSE(AM_X11WindowTestAccess::sharedPixmaps(window));
    EXPECT_EQ(window.getParent(), 0x42u);
    window.destroy();
    struct shmid_ds info {};
    EXPECT_EQ(shmctl(foreign, IPC_STAT, &info), 0);
    shmctl(foreign, IPC_RMID, nullptr);
}

} // namespace

