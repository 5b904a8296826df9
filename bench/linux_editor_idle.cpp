// The Linux editor's idle tick (AM_X11Pump::idle: the X events, the helper
// answers, the view manager's idle work and the repaint pass) when nothing
// is dirty, on a skin of 1000 x 700 with 12 x 8 shape editors inside a real
// window. "core_pct_60Hz" is the share of one core that the tick takes at a
// host timer of 60 Hz; an idle editor should stay well under 1 %. Runs on
// DISPLAY, or on an Xvfb it starts itself (-displayfd) when DISPLAY is
// unset. HOME points at a temporary folder for the run.

#include "AM_View/AM_View_Interface.h"
#include "bench_editor.h"
#include "bench_home.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "platform/AM_ChildProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// An X server for the run when the environment names none.
struct Server {
    AM_ChildProcess process;
    Server()
    {
        if (std::getenv("DISPLAY")) {
            return;
        }
        process.program = AM_ChildProcess::findProgram("Xvfb");
        process.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
        if (process.program.empty() || !process.start()) {
            return;
        }
        std::string number;
        while (number.find('\n') == std::string::npos) {
            pollfd polled{process.stdoutFd, POLLIN, 0};
            char chunk[32];
            if (::poll(&polled, 1, 10000) <= 0) {
                return;
            }
            const ssize_t got = ::read(process.stdoutFd, chunk, sizeof(chunk));
            if (got <= 0) {
                return;
            }
            number.append(chunk, static_cast<std::size_t>(got));
        }
        ::setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);
    }
    ~Server()
    {
        if (process.pid > 0) {
            ::kill(process.pid, SIGTERM);
        }
    }
};

// One server for every run of the benchmark function (it runs more than once).
Server& server()
{
    static Server instance;
    return instance;
}

std::string makeScript()
{
    std::string script = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 1000 700'\n";
    char line[200];
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 12; ++column) {
            std::snprintf(line, sizeof line,
                          "CONTROL type='ShapeEditView' name='S %d.%d' bounds='%d %d 76 80' parent='Main'\n", row,
                          column, 4 + column * 83, 4 + row * 87);
            script += line;
        }
    }
    return script;
}

void idleTickWithNothingDirty(benchmark::State& state)
{
    BenchTemporaryHome home;
    server();
    xcb_connection_t* parentConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(parentConnection)) {
        xcb_disconnect(parentConnection);
        state.SkipWithError("no X server (set DISPLAY or install Xvfb)");
        return;
    }
    // The host's window: a plain child of the root of another connection.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(parentConnection)).data;
    const xcb_window_t parent = xcb_generate_id(parentConnection);
    xcb_create_window(parentConnection, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1000, 700, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(parentConnection, parent);
    std::free(xcb_get_input_focus_reply(parentConnection, xcb_get_input_focus(parentConnection), nullptr));

    const std::string resources = writeBenchSkin(home.path, makeScript());
    {
        AM_X11Window window;
        if (!window.create(parent, 1000, 700)) {
            state.SkipWithError("the editor window could not be made");
            xcb_disconnect(parentConnection);
            return;
        }
        BenchBridge bridge;
        auto viewMan = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, &window);
        viewMan->setProductInfo(benchIdentity());
        viewMan->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0.0f, 0.0f, 1000.0f, 700.0f};
        viewMan->openGUI(rect);
        viewMan->setRescaleCountdown(0);
        // The first ticks draw and copy the whole editor.
        for (int i = 0; i < 3; ++i) {
            AM_X11Pump::idle(*viewMan);
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            AM_X11Pump::idle(*viewMan);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Seconds per tick times 60 ticks a second, as a percentage.
        if (state.iterations() > 0) {
            state.counters["core_pct_60Hz"] = elapsed.count() / static_cast<double>(state.iterations()) * 60.0 * 100.0;
        }
        viewMan->closeGUI();
        viewMan.reset();
        window.destroy();
    }
    xcb_disconnect(parentConnection);
}

} // namespace

BENCHMARK(idleTickWithNothingDirty)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
