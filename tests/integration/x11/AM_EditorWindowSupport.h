#pragma once
// The editor inside the project's test hosts under an Xvfb of the test's own:
// the installation in the test's home, captures of the window, our own
// headless drawing of the same editor, and the host fixture with its turns,
// the pane menu's keyboard walk and the log capture. Shared by the editor's
// window tests.

#include "AM_XvfbSupport.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "integration/AM_TestHost.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "plugin/editor/AM_PluginEditor.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetListItem.h"
#include "product/AM_PluginAdapterCore.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "platform/AM_ChildProcess.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <functional>

namespace AM_EditorWindowTest {


using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;

// Host turns of the instance until condition holds; a failure naming what
// did not come after the limit.
inline bool waitUntil(AM_Test::Xvfb& server, Instance& instance, const std::function<bool()>& condition,
                      const std::string& what, int limitMs = AM_Test::kWaitLimitMs)
{
    return AM_Test::waitUntil(
        xcb_get_file_descriptor(server.client), [&] { instance.editorIdle(); }, condition, what, limitMs);
}

// Host turns of the instance until its editor windows handled the input
// sent so far and drew what it changed (AM_Test::caughtUp).
inline bool caughtUp(AM_Test::Xvfb& server, Instance& instance)
{
    return AM_Test::caughtUp(server, [&] { instance.editorIdle(); });
}

// Host turns of the instance until a left press is no second click of the
// last one (AM_Test::pastDoubleClickTime).
inline bool pastDoubleClickTime(AM_Test::Xvfb& server, Instance& instance)
{
    return AM_Test::pastDoubleClickTime(server, [&] { instance.editorIdle(); });
}

constexpr int kWidth = 1200;
constexpr int kHeight = 600;
// Where the skin puts things (product/gui/DrumkrakeSkin.txt): the page
// selector's row of cells, the undo button, and the filter cutoff knob on page 3.
constexpr int kTabY = 49;
constexpr int kTabWidth = 143;
constexpr int kUndoX = 590, kUndoY = 18;
constexpr int kCutoffX = 304, kCutoffY = 130;
// The preset selector's row of four cells (x of its left edge, cell width)
// and the information display.
constexpr int kPresetRowX = 728, kPresetCellWidth = 109, kPresetRowY = 10;
constexpr int kInfoX = 126, kInfoY = 4, kInfoWidth = 240, kInfoHeight = 28;

struct FormatCase {
    Kind kind;
    const char* file;
    // What the host hears when a load from the editor changed every value.
    const char* reread;
};

// The installation the editor looks for, in the test's home: the scripts
// beside the helper program, the instrument's data and support folders, and
// the preset library's tag files in the support folder.
inline void installEditorFiles()
{
    namespace fs = boost::filesystem;
    const fs::path data = fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake.data";
    fs::create_directories(data / "GUI");
    fs::create_directories(fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Data");
    fs::create_directories(fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Support");
    for (const char* name : {"Drumkrake.txt", "DrumkrakeSkin.txt", "Drumkrakedefault.txt", "PreferencesMenu.txt"}) {
        fs::copy_file(fs::path(AM_PRODUCT_GUI_DIR) / name, data / "GUI" / name, fs::copy_options::overwrite_existing);
    }
    fs::create_directories(data / "GUI" / "Images");
    for (const fs::directory_entry& image : fs::directory_iterator(fs::path(AM_PRODUCT_IMAGES_DIR))) {
        fs::copy_file(image.path(), data / "GUI" / "Images" / image.path().filename(), fs::copy_options::overwrite_existing);
    }
    // The preset library's tag files, which the product's database scans with.
    const fs::path shipped = fs::path(AM_FACTORY_PRESET_DIR).parent_path() / "data";
    for (const char* name :
         {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap", "Drumkrake_TagList_PredefinedSearches.json"}) {
        fs::copy_file(shipped / name, fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Support" / name,
                      fs::copy_options::overwrite_existing);
    }
    fs::copy_file(AM_DIALOG_PROGRAM, data / "dialog", fs::copy_options::overwrite_existing);
    fs::permissions(data / "dialog", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exe |
                                         fs::perms::others_read | fs::perms::others_exe);
}

// The factory presets in the user's preset folder, as the install puts
// them; their names in the selector's order.
inline std::vector<std::string> installFactoryPresets()
{
    namespace fs = boost::filesystem;
    const fs::path folder = fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Presets" / "Drumkrake";
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(AM_FACTORY_PRESET_DIR))) {
        if (entry.path().extension() == ".z2o") {
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The MIDI programs as the install links them: "NN <preset>.z2o" in the
// programs' folder for each line of the program table; the names in order.
inline std::vector<std::string> installMidiPrograms()
{
    namespace fs = boost::filesystem;
    const fs::path folder =
        fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "UserPresets" / "Drumkrake" / "MIDI Programs";
    fs::create_directories(folder);
    std::ifstream table(fs::path(AM_SOURCE_PROGRAMS_FILE).string());
    std::vector<std::string> names;
    for (std::string name; std::getline(table, name);) {
        if (name.empty()) {
            continue;
        }
        char number[8];
        std::snprintf(number, sizeof number, "%02zu ", names.size());
        fs::copy_file(fs::path(AM_FACTORY_PRESET_DIR) / (name + ".z2o"), folder / (number + name + ".z2o"),
                      fs::copy_options::overwrite_existing);
        names.push_back(name);
    }
    return names;
}

// The filter cutoff a factory preset file sets, NaN when it sets none.
inline double presetCutoff(const std::string& name)
{
    std::ifstream file(std::string(AM_FACTORY_PRESET_DIR) + "/" + name + ".z2o");
    std::string line;
    bool inFilter = false;
    while (std::getline(file, line)) {
        if (line.rfind("#cm=", 0) == 0) {
            inFilter = line == "#cm=Filt1";
        } else if (inFilter && line.rfind("Cutoff=", 0) == 0) {
            return std::stod(line.substr(7));
        }
    }
    return std::nan("");
}

inline int openDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) {
            ++count;
        }
        ::closedir(dir);
    }
    return count;
}

using AM_Test::childrenOf;

inline bool isMapped(xcb_connection_t* client, xcb_window_t id)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(client, xcb_get_window_attributes(client, id), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

// The window's pixels as an image surface (the caller destroys it).
inline cairo_surface_t* capture(xcb_connection_t* client, xcb_window_t id, int x, int y, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        client,
        xcb_get_image(client, XCB_IMAGE_FORMAT_Z_PIXMAP, id, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (reply) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int row = 0; row < height; ++row) {
            std::memcpy(data + row * stride, pixels + row * width, static_cast<size_t>(width) * 4);
        }
        cairo_surface_mark_dirty(surface);
        std::free(reply);
    }
    return surface;
}

// The sum of channel differences between two captures of the same size.
inline long difference(cairo_surface_t* a, cairo_surface_t* b)
{
    long sum = 0;
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int i = 0; i < stride * cairo_image_surface_get_height(a); ++i) {
        sum += std::abs(int(pa[i]) - int(pb[i]));
    }
    return sum;
}

// Pixels of two captures of the same size whose colour differs by more
// than a little in any channel (antialiasing of one text drawn twice stays
// below it; another text does not).
inline int pixelsOff(cairo_surface_t* a, cairo_surface_t* b)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    int off = 0;
    for (int y = 0; y < height; ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) +
                                                           y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) +
                                                           y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < width; ++x) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)) > 24) {
                    ++off;
                    break;
                }
            }
        }
    }
    return off;
}

inline bool samePixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const int height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    if (height != cairo_image_surface_get_height(b) || stride != cairo_image_surface_get_stride(b)) {
        return false;
    }
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), size_t(height * stride)) == 0;
}

// What take() captures once it holds still: host turns, each with a capture,
// until `captures` in a row after the first show the same pixels (a picture
// that builds up over its first frames is waited for); the caller owns it.
inline cairo_surface_t* steadyCapture(AM_Test::Xvfb& server, Instance& instance,
                                      const std::function<cairo_surface_t*()>& take, int captures = 10)
{
    cairo_surface_t* last = nullptr;
    int same = 0;
    waitUntil(
        server, instance,
        [&] {
            cairo_surface_t* now = take();
            same = last != nullptr && samePixels(last, now) ? same + 1 : 0;
            if (last != nullptr) {
                cairo_surface_destroy(last);
            }
            last = now;
            return same >= captures;
        },
        "a picture that holds still", 60000);
    return last;
}

// The editor drawn by our own code without a window, over an instance of
// its own in the test's installation: the same input as the window's gives
// what the user should see, to hold a capture of the window against.
class HeadlessEditor {
public:
    HeadlessEditor()
        : core(AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "test host",
                                            nullptr, nullptr))
    {
        bridge = std::make_unique<AM_Base_View_Interface>(*core, nullptr);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        PluginIdentity identity = *core->engine().getProductInfo();
        identity.skinEditorEnabled = false;
        viewMan->setProductInfo(identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, AM_PluginEditor::resourceFolder());
        viewMan->setResourcePath(AM_ViewResource::FONTS, AM_PluginEditor::fontsFolder());
        viewMan->setResourcePath(AM_ViewResource::GRAPHICS, AM_PluginEditor::resourceFolder() + "/Images");
        float rect[4] = {0, 0, float(kWidth), float(kHeight)};
        viewMan->openGUI(rect);
    }
    ~HeadlessEditor()
    {
        viewMan->closeGUI();
        viewMan.reset();
        bridge.reset();
    }
    void click(float x, float y)
    {
        const float point[2] = {x, y};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
        ticks();
    }
    void hover(float x, float y)
    {
        const float point[2] = {x, y};
        viewMan->mouseHover(point);
        ticks();
    }
    void press(float x, float y)
    {
        const float point[2] = {x, y};
        viewMan->mouseDown(point, 0);
        ticks();
    }
    void drag(float x, float y)
    {
        const float point[2] = {x, y};
        viewMan->mouseMoved(point);
        ticks();
    }
    void release(float x, float y)
    {
        const float point[2] = {x, y};
        viewMan->mouseUp(point);
        ticks();
    }
    void ticks(int count = 3)
    {
        for (int i = 0; i < count; ++i) {
            bridge->tickPresetLists();
            viewMan->idle();
        }
    }
    // The information display's rectangle (the caller destroys it): of a
    // whole redraw, or (whole false) as the last dirty-area pass left it.
    cairo_surface_t* infoDisplay(bool whole = true)
    {
        if (whole) {
            viewMan->invalidateRect(nullptr);
            viewMan->redraw(nullptr);
        }
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        cairo_surface_t* drawn = context ? context->getOwnSurface() : nullptr;
        cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kInfoWidth, kInfoHeight);
        if (drawn) {
            cairo_surface_flush(drawn);
            cairo_t* cr = cairo_create(part);
            cairo_set_source_surface(cr, drawn, -kInfoX, -kInfoY);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        return part;
    }

    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
};

struct MenuPath;

// The host side of the tests: the installation, an instance of a format,
// and the host's turns.
template <typename Case>
class EditorHostTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        installEditorFiles();
    }
    std::unique_ptr<Instance> make(Kind kind, const char* file)
    {
        std::string error;
        format = Format::open(kind, std::string(AM_DRUMKRAKE_DIR) + "/" + file, error);
        EXPECT_TRUE(format) << error;
        return format ? format->create(0) : nullptr;
    }
    // Host turns (descriptor, timer, idle) until done or the time is up.
    bool pump(AM_Test::Xvfb& server, Instance& instance, const std::function<bool()>& done,
              int timeoutMs = AM_Test::kWaitLimitMs)
    {
        return AM_Test::pumpUntil(
            xcb_get_file_descriptor(server.client), [&] { instance.editorIdle(); }, done, timeoutMs);
    }
    // Page 3 (filter and lag) through its tab.
    bool showFilterPage(AM_Test::Xvfb& server, Instance& instance)
    {
        pastDoubleClickTime(server, instance);
        const bool clicked = AM_Test::xdotool(
            {"mousemove", "--sync", std::to_string(2 * kTabWidth + 75), std::to_string(kTabY), "click", "1"});
        return caughtUp(server, instance) && clicked;
    }
    // On page 3, the pointer comes to the cutoff from above (a --sync move
    // to where the pointer already is waits for a motion that never comes),
    // presses and moves down 50 pixels in five steps; the button stays down.
    bool dragCutoffDown(AM_Test::Xvfb& server, Instance& instance)
    {
        if (!showFilterPage(server, instance)) {
            return false;
        }
        const auto moveTo = [&](int y) {
            const bool moved =
                AM_Test::xdotool({"mousemove", "--sync", std::to_string(kCutoffX), std::to_string(y)});
            return caughtUp(server, instance) && moved;
        };
        if (!moveTo(kCutoffY - 10) || !moveTo(kCutoffY)) {
            return false;
        }
        const bool pressed = pastDoubleClickTime(server, instance) && AM_Test::xdotool({"mousedown", "1"});
        if (!caughtUp(server, instance) || !pressed) {
            return false;
        }
        for (int step = 1; step <= 5; ++step) {
            if (!moveTo(kCutoffY + 10 * step)) {
                return false;
            }
        }
        return true;
    }
    uint32_t cutoffId(Instance& instance)
    {
        for (const AM_TestHost::ParamInfo& info : instance.params()) {
            if (info.name == "Cutoff" || info.name.find("Filt1") != std::string::npos ||
                (info.name.find("Cutoff") != std::string::npos && info.group.find("Filt1") != std::string::npos)) {
                if (info.name.find("Cutoff") != std::string::npos) {
                    return info.id;
                }
            }
        }
        ADD_FAILURE() << "no Cutoff parameter";
        return 0;
    }
    // A right click on the pane at the path's point and the helper's menu
    // answered through the keyboard, as a user chooses an entry there.
    bool choose(AM_Test::Xvfb& server, Instance& instance, const MenuPath& path);
    std::shared_ptr<Format> format;
};

using EditorWindow = EditorHostTest<FormatCase>;


inline xcb_window_t onlyChild(xcb_connection_t* client, xcb_window_t parent)
{
    const std::vector<xcb_window_t> children = childrenOf(client, parent);
    return children.size() == 1 ? children[0] : 0;
}

inline std::pair<int, int> windowSize(xcb_connection_t* client, xcb_window_t id)
{
    std::pair<int, int> size{0, 0};
    if (xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(client, xcb_get_geometry(client, id), nullptr)) {
        size = {geometry->width, geometry->height};
        std::free(geometry);
    }
    return size;
}

// A point of page 1 where a right click reaches the pane's menu, and the
// Down presses that take the helper's menu there to the entry titled
// `wanted` (the helper passes separators and greyed entries over; the
// first press selects the first entry): from our own headless editor,
// whose menu is the window's. {0, 0} and -1 when there is none.
struct MenuPath {
    float x = 0.0f;
    float y = 0.0f;
    int downs = -1;
};

inline MenuPath paneMenuPath(const std::string& wanted)
{
    HeadlessEditor editor;
    for (float y = 580.0f; y > 80.0f; y -= 20.0f) {
        for (float x = 1180.0f; x > 20.0f; x -= 40.0f) {
            const size_t runs = editor.viewMan->menuRuns.size();
            const float point[2] = {x, y};
            editor.viewMan->mouseDown(point, 2);
            editor.viewMan->mouseUp(point);
            if (editor.viewMan->menuRuns.size() == runs) {
                continue;
            }
            int selectable = 0;
            for (const AM_MenuEntry& entry : editor.viewMan->getMenuEntries()) {
                const bool topLevel = (entry.flags & AM_MenuTable::PARENT_MASK) == 0;
                if (!topLevel || (entry.flags & AM_MenuTable::SEPARATOR) || !entry.title) {
                    continue;
                }
                ++selectable;
                if (std::string(entry.title) == wanted) {
                    return {x, y, selectable};
                }
            }
            editor.viewMan->closeMenu();
        }
    }
    return {};
}

// The editor drawn whole by our own headless editor at a scale: what the
// window should show.
inline cairo_surface_t* expectedPicture(float scale)
{
    HeadlessEditor editor;
    editor.viewMan->setScale(scale);
    editor.viewMan->invalidateRect(nullptr);
    editor.viewMan->redraw(nullptr);
    auto* context = dynamic_cast<AM_Cairo_Context*>(editor.viewMan->getDrawContext());
    cairo_surface_t* drawn = context ? context->getOwnSurface() : nullptr;
    const int width = drawn ? cairo_image_surface_get_width(drawn) : 1;
    const int height = drawn ? cairo_image_surface_get_height(drawn) : 1;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (drawn) {
        cairo_surface_flush(drawn);
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, drawn, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return copy;
}

template <typename Case>
inline bool EditorHostTest<Case>::choose(AM_Test::Xvfb& server, Instance& instance, const MenuPath& path)
{
    if (path.downs < 1) {
        return false;
    }
    if (!AM_Test::xdotool(
            {"mousemove", "--sync", std::to_string(int(path.x)), std::to_string(int(path.y)), "click", "3"})) {
        return false;
    }
    // Keys go to the menu once it holds the keyboard.
    if (!waitUntil(server, instance, [&] { return AM_Test::helperMenuHoldsKeyboard(server.client); },
                   "the helper's menu holding the keyboard")) {
        return false;
    }
    std::vector<std::string> keys{"key", "--delay", "40"};
    keys.insert(keys.end(), size_t(path.downs), "Down");
    keys.push_back("Return");
    return AM_Test::xdotool(keys) &&
           waitUntil(server, instance, [] { return AM_Test::helperWindowsShown() == 0; }, "the helper's menu gone");
}

// What the process writes to its standard error (the module's log lines)
// while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        kept = ::dup(2);
        std::FILE* file = std::tmpfile();
        target = file ? ::dup(::fileno(file)) : -1;
        if (file) {
            std::fclose(file);
        }
        if (target >= 0) {
            ::dup2(target, 2);
        }
    }
    ~StderrCapture() { restore(); }
    std::string take()
    {
        restore();
        std::string text;
        if (target >= 0) {
            ::lseek(target, 0, SEEK_SET);
            char buffer[4096];
            for (ssize_t got; (got = ::read(target, buffer, sizeof buffer)) > 0;) {
                text.append(buffer, size_t(got));
            }
            ::close(target);
            target = -1;
        }
        return text;
    }

private:
    void restore()
    {
        if (kept >= 0) {
            std::fflush(stderr);
            ::dup2(kept, 2);
            ::close(kept);
            kept = -1;
        }
    }
    int kept = -1;
    int target = -1;
};


inline cairo_surface_t* part(cairo_surface_t* whole, int x, int y, int width, int height)
{
    cairo_surface_t* piece = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(whole);
    cairo_t* cr = cairo_create(piece);
    cairo_set_source_surface(cr, whole, -x, -y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return piece;
}

} // namespace AM_EditorWindowTest
