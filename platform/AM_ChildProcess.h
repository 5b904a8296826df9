#pragma once
// Child processes of the Linux platform layer: the dialog helper program, the
// desktop's opener command and other small helpers.
//
// Design note:
// - Life cycle: not started (pid 0) -> running (pid > 0) -> reaped (pid 0,
//   onExit run once) -> destroyed. A detached child is never tracked: start
//   leaves pid at 0.
// - The child runs the program directly with its argument vector (no shell),
//   with LD_PRELOAD removed from its environment, an empty signal mask and no
//   descriptor of this process other than its standard streams.
// - Not detached: the standard streams are pipes whose parent ends stay in
//   stdinFd, stdoutFd and stderrFd until the object is destroyed. Detached:
//   the child leads a new session with its streams on /dev/null and is reaped
//   by the system (it is started through a short-lived intermediate process).
// - Started, waited for and destroyed on one thread (the GUI thread for the
//   dialog helper); onExit runs on the thread that calls wait.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class AM_ChildProcess {
public:
    AM_ChildProcess() = default;
    /// [main] Waits for a running child (blocking) and closes the pipes.
    ~AM_ChildProcess();

    AM_ChildProcess(const AM_ChildProcess&) = delete;
    AM_ChildProcess& operator=(const AM_ChildProcess&) = delete;

    /// [main] Starts `program` with `arguments` (argument 0 included). False
    /// when already running, when the program is not an executable file or
    /// when the process cannot be created; nothing is left open then.
    bool start();

    /// [main] Reaps the child with waitpid `flags` (0 or WNOHANG). True when
    /// nothing runs any more (onExit has then run once); false while a
    /// WNOHANG wait finds it running, or when waiting failed (pipes closed).
    bool wait(int flags);

    /// [main] Reads the child's standard output and error until the child has
    /// closed both, keeping the first `maxBytes` of each (the error text only
    /// when `errorText` is given); reading both means a child never blocks on
    /// a full pipe. Returns the output. Call before wait(0). With a
    /// `timeoutMs` of 0 or more it gives up that many milliseconds after the
    /// call and sets *timedOut (when given); the child keeps running then.
    std::string readOutput(std::size_t maxBytes, std::string* errorText = nullptr, int timeoutMs = -1,
                           bool* timedOut = nullptr) const;

    /// [any] The program file for `name`: `name` itself when it holds a '/',
    /// else the first executable file of that name in the folders of PATH;
    /// empty when there is none.
    static std::string findProgram(const std::string& name);

    /// Set before start: run without pipes as a new session, untracked.
    bool detached = false;
    /// The running child's process id; 0 when none.
    int pid = 0;
    /// Parent ends of the pipes to the child's standard streams; -1 when closed.
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    /// Wait status of the last successful wait.
    int status = 0;
    /// Set before start: run once when the child has been reaped.
    std::function<void(AM_ChildProcess&)> onExit;
    /// Set before start: path of the executable.
    std::string program;
    /// Set before start: the whole argument vector, argument 0 included.
    std::vector<std::string> arguments;

private:
    void closeDescriptors();
};

/// [any, not audio] Runs `argv` as an AM_ChildProcess (argv[0] looked up in
/// PATH when it has no '/'; no shell), with empty standard input, and keeps at
/// most `maxBytes` of its standard output (standard error is read and
/// dropped). Blocks until the child ends, at most `timeoutMs` milliseconds:
/// a child still running then is killed and reaped, and the call fails (a
/// hanging helper must not freeze the host's main thread). True when it ran
/// and exited with status 0. The special folders run "xdg-user-dir" through it.
bool captureCommandOutput(const std::vector<std::string>& argv, std::string& output,
                          std::size_t maxBytes = 4095, int timeoutMs = 10000);
