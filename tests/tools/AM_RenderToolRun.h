#pragma once
// Runs the render tool as a process, as a user runs it, for the tools'
// tests: its exit status, its messages, and the samples of the WAV file it
// wrote.

#include "support/AM_TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace AM_RenderTest {

struct ToolRun {
    int status = -1;  // exit status, or -1 when the tool did not end by itself
    std::string out;
    std::string err;
};

// Runs the tool with `arguments`; a tool still running after the deadline is
// killed and reported as status -1 (a hang fails the test instead of the suite).
inline ToolRun runTool(const std::vector<std::string>& arguments, std::chrono::seconds deadline = std::chrono::seconds(60))
{
    std::vector<std::string> words{AM_RENDER_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ToolRun run;
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        run.err = "cannot start the tool";
        return run;
    }
    const auto until = std::chrono::steady_clock::now() + deadline;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    bool timedOut = false;
    for (int open = 2; open > 0;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, int(left.count())) < 0)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[k]->append(buffer, std::size_t(got));
            } else {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    if (timedOut)
        ::kill(child, SIGKILL);
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int waitStatus = 0;
    ::waitpid(child, &waitStatus, 0);
    run.status = !timedOut && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return run;
}

// The samples of a WAV file the tool wrote, as floats (16-bit ones scaled
// to full scale 32767).
inline std::vector<float> wavSamples(const std::string& path)
{
    const std::string bytes = AM_Test::readFile(path);
    std::vector<float> samples;
    uint16_t format = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string tag = bytes.substr(at, 4);
        if (tag == "fmt ")
            std::memcpy(&format, bytes.data() + at + 8, 2);
        if (tag == "data") {
            const char* data = bytes.data() + at + 8;
            for (uint32_t k = 0; k + (format == 1 ? 2 : 4) <= size; k += format == 1 ? 2 : 4) {
                if (format == 1) {
                    int16_t value = 0;
                    std::memcpy(&value, data + k, 2);
                    samples.push_back(float(value));
                } else {
                    float value = 0;
                    std::memcpy(&value, data + k, 4);
                    samples.push_back(value);
                }
            }
            break;
        }
        at += 8 + size;
    }
    return samples;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace AM_RenderTest
