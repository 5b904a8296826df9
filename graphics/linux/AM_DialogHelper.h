#pragma once
// The launcher of the helper program "dialog": starts it for each menu,
// text input, save-preset form, message box and file selection with an
// argument vector (never a shell), reads its answer and hands it back. The
// Linux view manager owns one and calls it; the wire format is
// AM_DialogProtocol.h.
//
// Design notes:
// - Where: the file "dialog" in the user root folder of maker "tarvo" and
//   product "Drumkrake.data" (~/.tarvo/Drumkrake.data/dialog), put there by
//   `cmake --install`.
// - Start check, before every start: a regular file owned by the user or
//   root that neither group nor others may write. A missing, refused or
//   failing helper gives one logged line and the problem callback (the
//   editor shows its installation-problem pane there); nothing starts.
// - Non-blocking runs (menu, text input, save preset): the process joins the
//   running list; poll() (the idle tick) reads its standard output and error
//   as they come, so a chatty helper never blocks on a full pipe, and runs
//   the answer callback once after the helper has ended. A failed text-input
//   start answers "cancelled" at once, so a caller's modal state is lowered.
// - Blocking runs (file-exists prompt, message boxes, file selection): read
//   both pipes while waiting; after the blocking timeout (5 minutes) the
//   helper is killed and the answer is empty (logged).
// - killAll() (the editor closes): running helpers are killed and reaped and
//   their callbacks dropped, so no answer reaches a receiver that is gone.
// - Threads: the host's GUI thread only (under the GUI mutex in the editor).

#include "graphics/linux/AM_DialogProtocol.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_ChildProcess;

/// The save-preset form's answer as the editor uses it.
struct AM_SavePresetAnswer {
    AM_DialogProtocol::SavePresetFields fields;
    /// The name may not be a file name ("/", a leading "." or control
    /// characters): a message box said so; the meta texts still apply, but
    /// nothing is saved.
    bool nameRefused = false;
};

class AM_DialogHelper {
public:
    /// How long a blocking dialog may stay open.
    static constexpr std::chrono::minutes kBlockingTimeout{5};

    /// [main] A launcher of the helper at `helperPath` (the default: the
    /// installed one, getDialogHelperPath()).
    explicit AM_DialogHelper(std::string helperPath = getDialogHelperPath());
    /// [main] Kills running helpers without answering them.
    ~AM_DialogHelper();

    AM_DialogHelper(const AM_DialogHelper&) = delete;
    AM_DialogHelper& operator=(const AM_DialogHelper&) = delete;

    /// [any] ~/.tarvo/Drumkrake.data/dialog (the folder is made when
    /// missing); the bare name "dialog", which fails the start check, when
    /// the home folder cannot be found.
    static std::string getDialogHelperPath();
    /// [any] The start check; false with `why` (one line) when the file may
    /// not be run.
    static bool checkHelper(const std::string& path, std::string& why);

    /// [main] Shows the menu of `table` in popup `mode`; `onChoice` runs once
    /// when the helper has ended, with the table row to dispatch (1..8191) or
    /// nullopt (no choice, an index out of range, or row 0, the root, which
    /// an answer that is no number names). False when it did not start.
    bool startMenu(const std::vector<AM_DialogProtocol::MenuRow>& table, int mode,
                   std::function<void(std::optional<int>)> onChoice);
    /// [main] Asks for a line of text for a buffer of `bufferSize` bytes;
    /// `onText` gets it (nullopt: cancelled) when the helper has ended, or at
    /// once when it cannot start.
    bool startTextInput(int bufferSize, std::function<void(std::optional<std::string>)> onText);
    /// [main] Shows the save-preset form; `onAnswer` runs when the helper has
    /// ended and said something (not when it was cancelled).
    /// `nameBytes` (0: none) is the longest name the form takes, in bytes:
    /// the form stops typing there and a longer answer is cut to it.
    bool startSavePreset(const std::string& name, const std::string& author, const std::string& secondMeta,
                         const std::string& thirdMeta, std::function<void(const AM_SavePresetAnswer&)> onAnswer,
                         std::size_t nameBytes = 0);

    /// [main] A file selection beside the editor (not blocking): `onAnswer`
    /// gets the helper's answer (at most 4097 bytes read, the rest drained;
    /// cut at 4096 bytes and the first zero byte) when the helper has ended,
    /// nullopt when it said nothing. False when it did not start.
    bool startFileSelect(const std::string& title, const std::string& folder, const std::string& pattern,
                         const std::string& filterName, std::function<void(std::optional<std::string>)> onAnswer);
    /// [main] A message box beside the editor (not blocking): `onAnswer`
    /// (may be empty) gets the chosen button's text (at most 127 bytes) when
    /// the helper has ended. False when it did not start.
    bool startMessageBox(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                         int kind, std::function<void(const std::string&)> onAnswer);

    /// [main, blocking] The file-exists prompt: 0 cancel, 1 back up,
    /// 2 overwrite; 0 when the helper cannot start.
    int promptFileExists();
    /// [main, blocking] A message box; the chosen button's text (at most 127
    /// bytes), empty when the helper cannot start or said nothing.
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, int kind);
    /// [main, blocking] One message with an OK button.
    void showMessageDialog(const std::string& message);
    /// [main, blocking] A file to open; nullopt when cancelled.
    std::optional<std::string> selectFile(const std::string& title, const std::string& folder,
                                          const std::string& pattern, const std::string& filterName);

    /// [main] The idle tick's part: reads what running helpers wrote, reaps
    /// those that ended and runs their callbacks (in start order).
    void poll();
    /// [main] Kills and reaps every running helper; no callback runs.
    void killAll();
    /// [main] Helpers started and not yet answered.
    std::size_t runningCount() const { return running.size(); }

    /// [main] Called with the line that was logged when the helper is
    /// missing, refused or fails to start.
    std::function<void(const std::string&)> onProblem;
    /// [main, tests] Replaces the 5-minute limit of blocking dialogs.
    void setBlockingTimeout(std::chrono::milliseconds timeout) { blockingTimeout = timeout; }
    /// The helper's path.
    const std::string& helperPath() const { return path; }

private:
    struct Running;

    std::unique_ptr<AM_ChildProcess> launch(const std::vector<std::string>& arguments);
    bool startNonBlocking(const std::vector<std::string>& arguments, std::size_t maxBytes,
                          std::function<void(const std::string&)> onOutput);
    std::string runBlocking(const std::vector<std::string>& arguments, std::size_t maxBytes);
    void reportProblem(const std::string& line);

    std::string path;
    std::vector<std::unique_ptr<Running>> running;
    std::chrono::milliseconds blockingTimeout = kBlockingTimeout;
};
