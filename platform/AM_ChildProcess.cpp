#include "platform/AM_ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Everything the child needs, prepared before fork: between fork and exec the
// child may only make async-signal-safe calls, so nothing is allocated there.
struct ExecImage {
    std::vector<std::string> argumentTexts;
    std::vector<std::string> environmentTexts;
    std::vector<char*> argv;
    std::vector<char*> envp;
    int highestDescriptor = 0;
};

ExecImage prepareImage(const std::vector<std::string>& arguments)
{
    ExecImage image;
    image.argumentTexts = arguments;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "LD_PRELOAD=", 11) == 0)
            continue;
        image.environmentTexts.emplace_back(*entry);
    }
    for (std::string& text : image.argumentTexts)
        image.argv.push_back(text.data());
    image.argv.push_back(nullptr);
    for (std::string& text : image.environmentTexts)
        image.envp.push_back(text.data());
    image.envp.push_back(nullptr);

    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        image.highestDescriptor = static_cast<int>(limit.rlim_cur);
    else
        image.highestDescriptor = 65536;
    return image;
}

bool isExecutableFile(const std::string& program)
{
    struct stat info {};
    return !program.empty() && ::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_mode & 0111) != 0;
}

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A pipe whose ends are close-on-exec (so children started by other threads
// do not inherit them) and never one of the standard descriptors 0 to 2, so
// duplicating them onto 0 to 2 in the child cannot overwrite one another.
bool makePipe(int ends[2])
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        if (ends[i] > 2)
            continue;
        const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
        ::close(ends[i]);
        ends[i] = moved;
    }
    if (ends[0] < 0 || ends[1] < 0) {
        closeQuietly(ends[0]);
        closeQuietly(ends[1]);
        return false;
    }
    return true;
}

// In the child: closes every descriptor from 3 up. [async-signal-safe]
void closeInheritedDescriptors(int highestDescriptor)
{
    if (::close_range(3, ~0U, 0) == 0)
        return;
    for (int fd = 3; fd < highestDescriptor; ++fd)
        ::close(fd);
}

// In the child: leaves the signal mask of the forking thread behind and runs
// the program; when that fails the child ends with status 1. [async-signal-safe]
[[noreturn]] void execImage(const std::string& program, const ExecImage& image)
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), image.argv.data(), image.envp.data());
    ::_exit(1);
}

} // namespace

std::string AM_ChildProcess::findProgram(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    const char* searchPath = std::getenv("PATH");
    const std::string folders = searchPath && *searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        // An empty PATH element would mean the current folder: never searched.
        if (end > begin) {
            const std::string candidate = folders.substr(begin, end - begin) + "/" + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        begin = end + 1;
    }
    return std::string();
}

AM_ChildProcess::~AM_ChildProcess()
{
    if (pid > 0)
        wait(0);
    closeDescriptors();
}

void AM_ChildProcess::closeDescriptors()
{
    closeQuietly(stdinFd);
    closeQuietly(stdoutFd);
    closeQuietly(stderrFd);
}

bool AM_ChildProcess::start()
{
    if (pid > 0)
        return false;
    if (!isExecutableFile(program))
        return false;

    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    auto closePipes = [&] {
        for (int* ends : {inPipe, outPipe, errPipe}) {
            closeQuietly(ends[0]);
            closeQuietly(ends[1]);
        }
    };
    if (!detached && !(makePipe(inPipe) && makePipe(outPipe) && makePipe(errPipe))) {
        closePipes();
        return false;
    }

    const ExecImage image = prepareImage(arguments);

    pid = ::fork();
    if (pid < 0) {
        closePipes();
        return false;
    }

    if (pid == 0) {
        if (detached) {
            // Intermediate process: a new session, then the real child, then
            // leave at once so that the real child is reparented and reaped
            // by the system instead of staying a zombie of the host.
            ::setsid();
            const pid_t child = ::fork();
            if (child < 0)
                ::_exit(1);
            if (child > 0)
                ::_exit(0);
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd) {
                if (null >= 0)
                    ::dup2(null, fd);
                else
                    ::close(fd);
            }
        } else {
            // The pipe ends are all above 2 and close-on-exec; dup2 gives the
            // copies on 0 to 2 no close-on-exec flag.
            ::dup2(inPipe[0], 0);
            ::dup2(outPipe[1], 1);
            ::dup2(errPipe[1], 2);
        }
        closeInheritedDescriptors(image.highestDescriptor);
        execImage(program, image);
    }

    if (detached) {
        int intermediateStatus = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(pid, &intermediateStatus, 0);
        } while (reaped < 0 && errno == EINTR);
        pid = 0;
        // ECHILD: the host reaps every child itself; the start is then taken as done.
        if (reaped < 0)
            return errno == ECHILD;
        return WIFEXITED(intermediateStatus) && WEXITSTATUS(intermediateStatus) == 0;
    }

    closeQuietly(inPipe[0]);
    closeQuietly(outPipe[1]);
    closeQuietly(errPipe[1]);
    stdinFd = inPipe[1];
    stdoutFd = outPipe[0];
    stderrFd = errPipe[0];
    return true;
}

bool AM_ChildProcess::wait(int flags)
{
    if (pid <= 0)
        return true;
    int waitStatus = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &waitStatus, flags);
    } while (reaped < 0 && errno == EINTR);
    if (reaped < 0) {
        if (errno != ECHILD) {
            pid = 0;
            closeDescriptors();
            return false;
        }
        waitStatus = 0;
    } else if (reaped == 0) {
        return false;
    }
    status = waitStatus;
    pid = 0;
    if (onExit)
        onExit(*this);
    return true;
}

namespace {

int64_t monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Milliseconds left until deadline (-1: none), never below 0.
int remainingMs(int64_t deadline)
{
    if (deadline < 0)
        return -1;
    return static_cast<int>(std::max<int64_t>(0, deadline - monotonicMs()));
}

} // namespace

std::string AM_ChildProcess::readOutput(std::size_t maxBytes, std::string* errorText, int timeoutMs,
                                        bool* timedOut) const
{
    if (timedOut)
        *timedOut = false;
    const int64_t deadline = timeoutMs >= 0 ? monotonicMs() + timeoutMs : -1;
    std::string output;
    std::string errors;
    struct Stream {
        int fd;
        std::string* text;
    };
    Stream streams[2] = {{stdoutFd, &output}, {stderrFd, &errors}};
    char chunk[4096];
    for (;;) {
        pollfd polled[2];
        int count = 0;
        for (const Stream& stream : streams)
            if (stream.fd >= 0)
                polled[count++] = {stream.fd, POLLIN, 0};
        if (count == 0)
            break;
        const int ready = ::poll(polled, static_cast<nfds_t>(count), remainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0) {
            if (timedOut)
                *timedOut = true;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (polled[i].revents == 0)
                continue;
            Stream& stream = streams[0].fd == polled[i].fd ? streams[0] : streams[1];
            const ssize_t got = ::read(stream.fd, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                stream.fd = -1; // end of this stream (the descriptor stays open)
                continue;
            }
            // Past maxBytes the child's output is still read, and dropped.
            const std::size_t room = maxBytes - std::min(maxBytes, stream.text->size());
            stream.text->append(chunk, std::min(room, static_cast<std::size_t>(got)));
        }
    }
    if (errorText)
        *errorText = std::move(errors);
    return output;
}

bool captureCommandOutput(const std::vector<std::string>& argv, std::string& output, std::size_t maxBytes, int timeoutMs)
{
    output.clear();
    if (argv.empty() || argv[0].empty())
        return false;
    AM_ChildProcess process;
    process.program = AM_ChildProcess::findProgram(argv[0]);
    process.arguments = argv;
    if (!process.start())
        return false;
    ::close(process.stdinFd);
    process.stdinFd = -1;
    const int64_t deadline = monotonicMs() + std::max(0, timeoutMs);
    bool timedOut = false;
    output = process.readOutput(maxBytes, nullptr, timeoutMs, &timedOut);
    // The child may also close its streams and go on running: wait for it
    // only until the same deadline.
    while (!timedOut && !process.wait(WNOHANG)) {
        if (process.pid == 0)
            return false; // waiting failed
        if (remainingMs(deadline) == 0) {
            timedOut = true;
            break;
        }
        ::usleep(2000);
    }
    if (timedOut) {
        ::kill(process.pid, SIGKILL);
        process.wait(0);
        output.clear();
        return false;
    }
    return WIFEXITED(process.status) && WEXITSTATUS(process.status) == 0;
}
