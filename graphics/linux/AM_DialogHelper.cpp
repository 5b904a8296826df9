/*
 * Runs an external dialog program as a child process and turns what it writes to standard output
 * into answers for the caller. Each request passes through launch, which checks the program file
 * before starting it. From there a request either joins the running list, where repeated calls of
 * poll collect its output and hand over the answer once the child has ended, or it blocks in
 * runBlocking until the child ends or the time limit passes. Both ways read the pipes through
 * drain and leave the building of arguments and the parsing of answers to the protocol functions.
 * Entries still running at destruction are killed and their callbacks dropped.
 */
#include "graphics/linux/AM_DialogHelper.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ChildProcess.h"
#include "platform/AM_SpecialFolders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace AM_DialogProtocol;

// Bytes each answer reader keeps of the helper's standard output.
constexpr std::size_t kMenuAnswerBytes = 255;
constexpr std::size_t kTextAnswerBytes = 1023;
constexpr std::size_t kSavePresetAnswerBytes = 4095;
constexpr std::size_t kPromptAnswerBytes = 255;
constexpr std::size_t kMessageAnswerBytes = 127;
constexpr std::size_t kFileSelectAnswerBytes = 4097;

// One pipe of a helper: read what is there now, keep the first `maxBytes`.
// False once the pipe is at its end (or broken).
bool drain(int fd, std::string* kept, std::size_t maxBytes)
{
    // Bytes beyond the limit are still read and thrown away, so a talkative helper does not block
    // on a full pipe. With maxBytes 255, 200 bytes kept and 100 just read, 55 are appended and 45
    // dropped. A null `kept` discards everything, as is done for standard error.
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got > 0) {
            if (kept && kept->size() < maxBytes)
                kept->append(chunk, std::min(maxBytes - kept->size(), static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Only "nothing there right now" keeps the pipe open. End of file gives got == 0 and so
        // false, as does any other read error.
        return got < 0 && errno == EAGAIN;
    }
}

// The flag is added to the descriptor's present flags, which F_SETFL would otherwise replace. A
// negative descriptor is skipped.
void setNonBlocking(int fd)
{
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// One helper started without blocking, owned by the running list until poll takes it out or
// killAll drops it. An open flag that has gone false stays false, and its pipe is not read again.
struct AM_DialogHelper::Running {
    std::unique_ptr<AM_ChildProcess> process;
    std::string output;
    std::size_t maxBytes = 0;
    bool outputOpen = true;
    bool errorsOpen = true;
    std::function<void(const std::string&)> onOutput;
};

AM_DialogHelper::AM_DialogHelper(std::string helperPath)
    : path(std::move(helperPath))
{
}

AM_DialogHelper::~AM_DialogHelper()
{
    killAll();
}

std::string AM_DialogHelper::getDialogHelperPath()
{
    std::optional<boost::filesystem::path> folder;
    // Without a folder the bare name is returned. It holds no '/', so checkHelper refuses it with
    // its own message and nothing is started.
    if (!getSpecialFolderPath(folder, 24, 0, "tarvo", "Drumkrake.data", "", kFolderCreate) || !folder)
        return "dialog";
    return (*folder / "dialog").string();
}

// Runs before each start, since the file can change between two dialogs. `why` is written only
// when the result is false. stat follows symbolic links, so type, owner and mode are those of the
// file linked to.
bool AM_DialogHelper::checkHelper(const std::string& helperPath, std::string& why)
{
    struct stat info {};
    if (helperPath.find('/') == std::string::npos) {
        why = "the dialog helper has no folder (no home folder?)";
        return false;
    }
    if (::stat(helperPath.c_str(), &info) != 0) {
        why = "the dialog helper " + helperPath + " is missing (" + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "the dialog helper " + helperPath + " is not a regular file";
        return false;
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        why = "the dialog helper " + helperPath + " belongs to another user";
        return false;
    }
    // Mode 0775 has the group write bit and is refused; 0755 has neither bit and passes.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        why = "the dialog helper " + helperPath + " may be changed by other users (group or world writable)";
        return false;
    }
    if ((info.st_mode & S_IXUSR) == 0) {
        why = "the dialog helper " + helperPath + " is not executable";
        return false;
    }
    return true;
}

void AM_DialogHelper::reportProblem(const std::string& line)
{
    logMessage("%s", line.c_str());
    if (onProblem)
        onProblem(line);
}

// Null means the problem has already been reported, so callers only give up and add no message of
// their own.
std::unique_ptr<AM_ChildProcess> AM_DialogHelper::launch(const std::vector<std::string>& arguments)
{
    std::string why;
    if (!checkHelper(path, why)) {
        reportProblem(why);
        return nullptr;
    }
    auto process = std::make_unique<AM_ChildProcess>();
    process->program = path;
    process->arguments = arguments;
    if (!process->start()) {
        reportProblem("the dialog helper " + path + " did not start");
        return nullptr;
    }
    // Nothing is written to the helper: it sees the end of its input at once.
    ::close(process->stdinFd);
    // The system may hand the closed number out again for another file, so the field must not keep
    // it.
    process->stdinFd = -1;
    // drain reads until nothing is left; on a blocking descriptor its last read would wait for the
    // helper and stall poll.
    setNonBlocking(process->stdoutFd);
    setNonBlocking(process->stderrFd);
    return process;
}

// True means only that the helper started; the answer comes later, from within poll. On false,
// onOutput is destroyed without being called.
bool AM_DialogHelper::startNonBlocking(const std::vector<std::string>& arguments, std::size_t maxBytes,
                                       std::function<void(const std::string&)> onOutput)
{
    std::unique_ptr<AM_ChildProcess> process = launch(arguments);
    if (!process)
        return false;
    auto entry = std::make_unique<Running>();
    entry->process = std::move(process);
    entry->maxBytes = maxBytes;
    entry->onOutput = std::move(onOutput);
    running.push_back(std::move(entry));
    return true;
}

void AM_DialogHelper::poll()
{
    // Callbacks may start the next dialog: finished entries are taken out
    // first, then answered.
    std::vector<std::unique_ptr<Running>> finished;
    // The header has no increment: erase already yields the next entry, and only an entry still
    // running steps forward.
    for (auto it = running.begin(); it != running.end();) {
        Running& entry = **it;
        if (entry.outputOpen)
            entry.outputOpen = drain(entry.process->stdoutFd, &entry.output, entry.maxBytes);
        if (entry.errorsOpen)
            entry.errorsOpen = drain(entry.process->stderrFd, nullptr, 0);
        // WNOHANG returns at once, so a dialog left open does not hold up the caller. A pid still
        // above 0 afterwards means the child is running.
        entry.process->wait(WNOHANG);
        if (entry.process->pid > 0) {
            ++it;
            continue;
        }
        // Ended: what it wrote last is in the pipe still (a child of the
        // helper that keeps the pipe open only stops this read).
        if (entry.outputOpen)
            drain(entry.process->stdoutFd, &entry.output, entry.maxBytes);
        finished.push_back(std::move(*it));
        it = running.erase(it);
    }
    for (const std::unique_ptr<Running>& entry : finished)
        if (entry->onOutput)
            entry->onOutput(entry->output);
}

// Waits for each child after the kill, so none is left as a zombie. No onOutput is called: whoever
// waits for an answer gets none.
void AM_DialogHelper::killAll()
{
    for (const std::unique_ptr<Running>& entry : running) {
        // The test matters because kill with pid 0 would signal the caller's whole process group.
        if (entry->process->pid > 0)
            ::kill(entry->process->pid, SIGKILL);
        entry->process->onExit = nullptr;
        entry->process->wait(0);
    }
    running.clear();
}

// Holds the calling thread, and entries in the running list are not served meanwhile. An empty
// result can mean not started, timed out or nothing written; output gathered before a timeout is
// discarded.
std::string AM_DialogHelper::runBlocking(const std::vector<std::string>& arguments, std::size_t maxBytes)
{
    std::unique_ptr<AM_ChildProcess> process = launch(arguments);
    if (!process)
        return std::string();
    std::string output;
    bool outputOpen = true;
    bool errorsOpen = true;
    // A steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + blockingTimeout;
    for (;;) {
        // Open pipes are packed to the front: with only standard error open, it sits in polled[0]
        // and count is 1. A pipe at its end is left out, because poll would report it at once each
        // time and the loop would spin.
        pollfd polled[2];
        nfds_t count = 0;
        if (outputOpen)
            polled[count++] = {process->stdoutFd, POLLIN, 0};
        if (errorsOpen)
            polled[count++] = {process->stderrFd, POLLIN, 0};
        // Woken by output; every 100 ms the child is looked at, so a helper
        // whose own children keep the pipes open still ends the wait.
        if (count > 0)
            ::poll(polled, count, 100);
        if (outputOpen)
            outputOpen = drain(process->stdoutFd, &output, maxBytes);
        if (errorsOpen)
            errorsOpen = drain(process->stderrFd, nullptr, 0);
        // Looked at before the deadline, so a helper that ends just as time runs out still has its
        // answer returned.
        process->wait(WNOHANG);
        if (process->pid <= 0) {
            if (outputOpen)
                drain(process->stdoutFd, &output, maxBytes);
            break;
        }
        // With both pipes at their end there was no poll to wait in; this sleep keeps the same 100
        // ms pace.
        if (count == 0)
            ::usleep(100000);
        if (std::chrono::steady_clock::now() >= deadline) {
            logMessage("the dialog helper gave no answer within %d seconds; closed",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(blockingTimeout).count()));
            ::kill(process->pid, SIGKILL);
            process->wait(0);
            return std::string();
        }
    }
    return output;
}

bool AM_DialogHelper::startMenu(const std::vector<MenuRow>& table, int mode,
                                std::function<void(std::optional<int>)> onChoice)
{
    std::vector<std::string> arguments = menuArguments(table, mode);
    arguments.insert(arguments.begin(), "dialog");
    // The count is copied because the callback runs after this call has returned, when the
    // caller's table may be gone. With 5 rows, answers 1 to 4 are passed on, while 0 and 5 become
    // no choice.
    const int rows = static_cast<int>(table.size());
    return startNonBlocking(arguments, kMenuAnswerBytes, [onChoice = std::move(onChoice), rows](const std::string& answer) {
        std::optional<int> index = parseMenuAnswer(answer);
        // Row 0 is the root: nothing to dispatch; nor is a row past the table.
        if (index && (*index == 0 || *index >= rows))
            index.reset();
        if (onChoice)
            onChoice(index);
    });
}

bool AM_DialogHelper::startTextInput(int bufferSize, std::function<void(std::optional<std::string>)> onText)
{
    // Shared, since the callback handed to startNonBlocking is destroyed when the start fails, and
    // onText is still needed below to report the cancel.
    auto shared = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(onText));
    const bool started = startNonBlocking(textInputArguments(), kTextAnswerBytes, [shared, bufferSize](const std::string& answer) {
        if (*shared)
            (*shared)(parseTextAnswer(answer, bufferSize));
    });
    // A text input that cannot start ends as cancelled at once, so the
    // caller's modal state goes down again.
    if (!started && *shared)
        (*shared)(std::nullopt);
    return started;
}

bool AM_DialogHelper::startSavePreset(const std::string& name, const std::string& author,
                                      const std::string& secondMeta, const std::string& thirdMeta,
                                      std::function<void(const AM_SavePresetAnswer&)> onAnswer, std::size_t nameBytes)
{
    return startNonBlocking(savePresetArguments(path, name, author, secondMeta, thirdMeta, nameBytes),
                            kSavePresetAnswerBytes,
                            [this, nameBytes, onAnswer = std::move(onAnswer)](const std::string& answer) {
                                const std::optional<SavePresetFields> fields = parseSavePresetAnswer(answer);
                                // An answer that does not parse ends here: onAnswer is not called
                                // at all.
                                if (!fields)
                                    return;
                                AM_SavePresetAnswer result{*fields, false};
                                result.fields.name = cutToBytes(result.fields.name, nameBytes);
                                // The test uses the name as typed, not the shortened one in
                                // result. An empty name skips it and goes on with nameRefused
                                // false.
                                if (!fields->name.empty() && !presetNameAllowed(fields->name)) {
                                    result.nameRefused = true;
                                    // Blocks inside poll until the box is closed; only then does
                                    // onAnswer run, with nameRefused set.
                                    showMessageBox("Preset not saved",
                                                   "The name \"" + cleanTitle(fields->name)
                                                       + "\" cannot be a preset file name: it may not contain \"/\" "
                                                         "or control characters, nor begin with \".\".",
                                                   {"OK"}, 3);
                                }
                                if (onAnswer)
                                    onAnswer(result);
                            });
}

// Once started, onAnswer also runs when the helper ended without writing anything; the parser then
// gets an empty string.
bool AM_DialogHelper::startFileSelect(const std::string& title, const std::string& folder, const std::string& pattern,
                                      const std::string& filterName,
                                      std::function<void(std::optional<std::string>)> onAnswer)
{
    return startNonBlocking(fileSelectArguments(title, folder, pattern, filterName), kFileSelectAnswerBytes,
                            [onAnswer = std::move(onAnswer)](const std::string& answer) {
                                if (onAnswer)
                                    onAnswer(parseFileSelectAnswer(answer));
                            });
}

// The callback gets the helper's output unparsed, cut to its first 127 bytes.
bool AM_DialogHelper::startMessageBox(const std::string& title, const std::string& text,
                                      const std::vector<std::string>& buttons, int kind,
                                      std::function<void(const std::string&)> onAnswer)
{
    return startNonBlocking(messageBoxArguments(title, text, buttons, kind), kMessageAnswerBytes,
                            [onAnswer = std::move(onAnswer)](const std::string& answer) {
                                if (onAnswer)
                                    onAnswer(answer);
                            });
}

// When the helper cannot start or times out, the parser is given an empty string, so its reading
// of that decides the result.
int AM_DialogHelper::promptFileExists()
{
    return parseFileExistsAnswer(runBlocking(fileExistsArguments(path), kPromptAnswerBytes));
}

std::string AM_DialogHelper::showMessageBox(const std::string& title, const std::string& text,
                                            const std::vector<std::string>& buttons, int kind)
{
    return runBlocking(messageBoxArguments(title, text, buttons, kind), kMessageAnswerBytes);
}

void AM_DialogHelper::showMessageDialog(const std::string& message)
{
    runBlocking(singleMessageArguments(message), kMessageAnswerBytes);
}

// Blocking counterpart of startFileSelect, with the same arguments, byte limit and parser.
std::optional<std::string> AM_DialogHelper::selectFile(const std::string& title, const std::string& folder,
                                                       const std::string& pattern, const std::string& filterName)
{
    return parseFileSelectAnswer(
        runBlocking(fileSelectArguments(title, folder, pattern, filterName), kFileSelectAnswerBytes));
}
