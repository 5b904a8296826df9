// A whole 1000 x 700 editor image copied to its window, per copy path: a
// shared pixmap (CopyArea), MIT-SHM PutImage, and plain PutImage of rows in
// requests within the server's limit. Each blit is one checked request, so
// a copy includes its round trip. Runs on DISPLAY, or on an Xvfb it starts
// itself (-displayfd; -noreset, so that one window closing does not reset
// the server under the next) when DISPLAY is unset.

#include "graphics/linux/AM_X11Window.h"
#include "platform/AM_ChildProcess.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// An X server for the run when the environment names none.
struct Server {
    AM_ChildProcess process;
    Server()
    {
        if (std::getenv("DISPLAY"))
            return;
        process.program = AM_ChildProcess::findProgram("Xvfb");
        process.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
        if (process.program.empty() || !process.start())
            return;
        std::string number;
        while (number.find('\n') == std::string::npos) {
            pollfd polled{process.stdoutFd, POLLIN, 0};
            char chunk[32];
            if (::poll(&polled, 1, 10000) <= 0)
                return;
            const ssize_t got = ::read(process.stdoutFd, chunk, sizeof(chunk));
            if (got <= 0)
                return;
            number.append(chunk, static_cast<std::size_t>(got));
        }
        ::setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);
    }
    ~Server()
    {
        if (process.pid > 0)
            ::kill(process.pid, SIGTERM);
    }
};

Server& server()
{
    static Server instance;
    return instance;
}

void copyWholeImage(benchmark::State& state, AM_X11CopyPath path)
{
    server();
    AM_X11Window window;
    if (!window.create(AM_X11Window::kRootParent, 1000, 700, path) || window.copyPath() != path) {
        window.destroy();
        state.SkipWithError("no X server with this copy path");
        return;
    }
    for (auto _ : state)
        window.blit(0, 0, 0, 0);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 1000LL * 700 * 4);
    window.destroy();
}

void BM_BlitSharedPixmap(benchmark::State& state)
{
    copyWholeImage(state, AM_X11CopyPath::SharedPixmap);
}
void BM_BlitShmPutImage(benchmark::State& state)
{
    copyWholeImage(state, AM_X11CopyPath::ShmPutImage);
}
void BM_BlitPutImage(benchmark::State& state)
{
    copyWholeImage(state, AM_X11CopyPath::PutImage);
}

BENCHMARK(BM_BlitSharedPixmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitShmPutImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitPutImage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
