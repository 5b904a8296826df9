#pragma once
// AM_Cairo_ViewMan: the editor's view manager on Linux. It binds the view
// manager to one AM_X11Window and one cairo drawing context over the
// window's image, collects the rectangles that are drawn and copies them to
// the window, and shows menus and dialogs through the helper program
// (AM_DialogHelper). The plug-in editor creates it right after the window
// and destroys it before the window; AM_X11Pump drives it from the host's
// timers and the X connection's descriptor.
//
// Design notes:
// - Life: constructed over a window (null: an editor without a window, whose
//   context draws nothing until a surface is attached; the tests and the
//   benchmark use it so) -> openGUI -> events and idle ticks -> closeGUI
//   (the base's closing, then every helper still open is killed and its
//   answer dropped, so no callback reaches a control that is gone) ->
//   destroyed (the window is only forgotten).
// - Copies: queueWindowCopy scales a view rectangle by the context's scale
//   and rounds it outward to whole device pixels; the repaint pass copies
//   every queued rectangle once (blit), empties the list and flushes. While
//   the window is fully obscured the idle tick copies nothing; an Expose
//   is copied at once all the same.
// - Idle listeners: called in order by every repaint pass; a listener
//   removed during the walk (also by itself) is taken out after it and not
//   called again in that walk.
// - Menus: runMenu only marks the table as pending with its value (bit 0x4
//   shows the alternates); the pump starts the helper at the next button
//   release, so a second runMenu before it replaces the first. The answer
//   comes back on a later idle tick and is routed as chooseMenuEntry does;
//   the menu is closed after every answer, with or without a choice. An
//   answer for a table that a newer menu has replaced meanwhile routes
//   nothing and leaves the newer one open.
// - Dialogs: the text input, the save-preset form and the menu run beside
//   the editor and answer in an idle tick; the file-exists prompt, message
//   boxes and the file selection block the GUI thread (at most 5 minutes)
//   with the modal depth raised, and lower it again after the answer.
// - A helper that is missing, refused or fails to start is logged (by the
//   launcher) and marks the installation problem, which the installation
//   pane reads (getInstallationProblem).
// - Threads: the host's GUI thread only; closeGUI, idle and the dialog
//   launches hold the process's GUI mutex.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "graphics/linux/AM_DialogHelper.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_Cairo_Context;
class AM_X11Window;

/// An object the repaint pass calls on every tick (Part of the window's idle).
class AM_IdleListener {
public:
    virtual ~AM_IdleListener() = default;
    /// [main] Called by each repaint pass, under the GUI mutex.
    virtual void idleTick() = 0;
};

/// One rectangle of the image to copy to the window, in device pixels.
struct AM_WindowCopy {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const AM_WindowCopy&) const = default;
};

class AM_Cairo_ViewMan : public AM_ViewMan {
public:
    /// Bytes of the process-wide text the save-preset form saved under last.
    static constexpr int32_t SAVED_NAME_BYTES = 127;

    /// [main] The view manager over bridge with the editor object owner,
    /// drawing into window's surface (borrowed; may be null). value is the
    /// editors' integer (0). helperPath: the helper program (the installed
    /// one by default).
    AM_Cairo_ViewMan(AM_View_Interface* bridge, int32_t value, void* owner, AM_X11Window* window,
                     std::string helperPath = AM_DialogHelper::getDialogHelperPath());
    /// [main] Kills helpers still open (their answers dropped), frees the
    /// context, forgets the window, then the base.
    ~AM_Cairo_ViewMan() override;

    // --- Life and drawing --------------------------------------------------------

    /// [main] Under the GUI mutex: the base's closing, then every helper
    /// still open is killed and its answer dropped. Once.
    void closeGUI() override;
    /// [main] The base's idle work, then a repaint pass.
    void idle() override;
    AM_Context* getDrawContext() override;
    /// [main] The window's drawing context (never null).
    AM_Cairo_Context& getCairoContext() { return *context; }
    /// [main] A new context with its own image of rect's size times the
    /// window's scale (whole pixels), drawing at that scale; the caller owns
    /// it. Null for a size cairo cannot make.
    AM_Context* createOffscreenContext(const float rect[4]) override;
    /// [main] Queues rect (view units) for the copy: scaled by the context's
    /// scale, rounded outward to whole device pixels; empty ones are dropped.
    void queueWindowCopy(const float rect[4]) override;
    /// [main] The copies queued since the last repaint pass.
    const std::vector<AM_WindowCopy>& getQueuedCopies() const { return queuedCopies; }
    /// [main] Queues an exposed rectangle of the window (device pixels).
    void queueExposedRect(int32_t x, int32_t y, int32_t width, int32_t height);
    /// [main] The repaint pass: the idle listeners, then every queued copy
    /// to the window (when it is visible, or force), the list emptied, the
    /// connection flushed.
    void repaint(bool force = false);
    /// [main] The window after a resize: the context drops its cairo state
    /// before window->setSize and attaches to the new surface after it.
    /// Sizes in device pixels.
    void resizeWindow(int32_t width, int32_t height);

    /// [main] The window (null without one).
    AM_X11Window* getWindow() const { return window; }
    /// [main] Whether the window can be seen (false while fully obscured).
    bool isWindowVisible() const;
    void setWindowVisible(bool visible);

    /// [main] The repaint pass calls listener on each tick; removing it
    /// during the walk takes effect after the walk.
    void addIdleListener(AM_IdleListener* listener);
    void removeListener(AM_IdleListener* listener);
    int32_t getIdleListenerCount() const { return static_cast<int32_t>(idleListeners.size()); }

    /// [main] Text kept for the editor's copy and paste: empty at start.
    /// With a window it is offered to other programs as the CLIPBOARD
    /// selection too (UTF8_STRING, STRING).
    virtual bool setStoredText(const char* text);
    virtual std::string getStoredText() const { return storedText; }
    /// [main] COPY_STRING_TO_CLIPBOARD and the editor's copies: setStoredText.
    bool setClipboardText(const char* text) override;
    /// [main] REQUEST_STRING_FROM_CLIPBOARD and the editor's pastes: the kept text.
    std::string getClipboardText() override;

    /// [main] The current preset name (message 63, data the name) to the
    /// head of the display chain, when the "Presets" list exists.
    virtual void announceCurrentPreset();

    // --- Menus ---------------------------------------------------------------------

    /// [main] The base's new table; an answer still due for an earlier
    /// table is dropped when it comes.
    void openMenu(AM_ViewControl* owner, const float position[2], int32_t tag) override;
    /// [main] Marks the open table as pending with value as its mode; the
    /// pump shows it at the next button release. Answers 0.
    int32_t runMenu(int32_t value, int32_t tag) override;
    bool isPopupPending() const { return popupPending; }
    int32_t getPopupMode() const { return popupMode; }
    /// [main] The pump's part of a button release: a pending menu is shown
    /// now (the helper started with the table). Nothing when none is pending.
    void showPendingMenu();

    // --- Dialogs -------------------------------------------------------------------

    /// [main] The base's request, then the helper's text input; a helper
    /// that cannot start cancels the request at once (message 67, 1).
    void requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data) override;
    /// [main] The base's request, then the save-preset form with the list's
    /// current name (or fallbackName) and "PCore" "MetaA" and the two texts
    /// after it. Its answer writes the three meta texts and, for a name,
    /// saves the preset into the list; an empty name only clears the last
    /// saved name, a name that cannot be a file name saves nothing.
    void requestSavePreset(const char* listName, const char* fallbackName, int32_t value) override;
    /// [main, blocking] promptFileExists.
    int32_t fileExistsChoice() override;
    /// [main, blocking] Asks through the helper whether to cancel (0), back
    /// up (1) or overwrite (2) an existing preset file; 0 when it cannot ask.
    virtual int32_t promptFileExists();
    std::string showMessageBox(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, int32_t kind) override;
    /// [main, blocking] One message with an OK button.
    virtual void showMessageDialog(const std::string& message);
    /// [main, blocking] A file to open (nullopt: cancelled or no helper).
    virtual std::optional<std::string> selectFile(const std::string& title, const std::string& folder,
                                                  const std::string& pattern, const std::string& filterName);
    /// [main] The idle tick's part: answers of helpers that have ended.
    /// [main] The file selection and message box that do not block: shown
    /// by the helper beside the editor, answered at a later idle (pollDialogs).
    bool startFileSelection(const std::string& title, const std::string& folder, const std::string& pattern,
                            const std::string& filterName,
                            std::function<void(std::optional<std::string>)> onAnswer) override;
    bool startMessageBox(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                         int32_t kind, std::function<void(const std::string&)> onAnswer) override;
    void pollDialogs();
    AM_DialogHelper& getDialogHelper() { return dialogs; }

    /// [main] The last helper problem (missing, refused, not started); empty
    /// when there was none. The installation pane shows it.
    const std::string& getInstallationProblem() const override { return installationProblem; }
    bool hasInstallationProblem() const { return !installationProblem.empty(); }

    /// [main] The name the save-preset form saved under last (process-wide,
    /// at most 126 bytes).
    static std::string getLastSavedPresetName();

protected:
    /// [main] Loads the graphics of a skin folder (its multi-frame folders too).
    void loadGraphicsFolder(const std::string& folder) override;
    /// [main] Loads a user theme's Images folder (when it exists) as the
    /// graphics of theme number theme, before any script reads them.
    void setThemeImageFolder(const std::string& folder, int32_t theme) override;
    /// [main] Saves the current state into the preset list listName as name
    /// (no target folder) with its "preset" undo record; false when there is
    /// no such list or it failed.
    virtual bool savePresetInto(const std::string& listName, const std::string& name);

private:
    void answerMenu(uint64_t table, std::optional<int> index);
    void answerSavePreset(const std::string& listName, int32_t metaIndex, const AM_SavePresetAnswer& answer);
    void reportInstallationProblem(const std::string& line);
    std::string metaText(int32_t index);

    AM_X11Window* window = nullptr;
    std::unique_ptr<AM_Cairo_Context> context;
    std::string storedText;
    bool visibleWithoutWindow = true;
    std::vector<AM_WindowCopy> queuedCopies;
    uint64_t menuTableNumber = 0;
    bool popupPending = false;
    int32_t popupMode = 0;
    std::vector<AM_IdleListener*> idleListeners;
    std::vector<AM_IdleListener*> idleListenersLeaving;
    bool idleListenersWalking = false;
    std::string installationProblem;
    uint64_t textRequestNumber = 0;
    AM_DialogHelper dialogs;
    bool dialogsClosed = false;
};
