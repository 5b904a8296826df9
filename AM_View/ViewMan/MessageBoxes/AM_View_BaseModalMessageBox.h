#pragma once
// Modal message boxes: a small pane with a headline, a message and one to
// three buttons, laid over the whole editor on a dark blocker pane that
// swallows every click outside the box. Boxes are queued on the view
// manager (queueMessageBox) and shown one at a time by its idle pass.
//
// Design notes:
// - Life: created -> queued (owned by the view manager's job queue) ->
//   current -> start (the layout read into the blocker pane; false when a
//   part is missing, and the idle pass drops the box with a logged line) ->
//   show -> a button runs mmCC, mmAC or mmDC, which call confirm, disagree
//   or abort and then closeAndFinish -> deleted by the next idle pass.
// - The blocker pane "ModalMessageBlockerPane" is made once per editor, as
//   the last child of the first top control, never written to a script,
//   overlay level 40; it and the last box pane stay in the tree, hidden,
//   after a box ends. The next box deletes the old box pane before it reads
//   its own layout, so no box pane is left behind.
// - Texts come from outside (engine messages): they are copied, and the
//   labels cut them to their own capacity.
// - Threads: the editor (host main) thread only.

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AM_View/ViewMan/AM_BuiltinScripts.h"
#include "AM_View/ViewMan/AM_ViewJob.h"

#include <cstddef>
#include <functional>
#include <string>

class AM_ViewControl;
class AM_ViewMan;

class AM_View_BaseModalMessageBox : public AM_ViewJob {
public:
    /// Control names of the layouts.
    static constexpr char BLOCKER_PANE[] = "ModalMessageBlockerPane";
    static constexpr char BOX_PANE[] = "ModalMessageBoxPane";
    /// The blocker pane's overlay level.
    static constexpr int32_t BLOCKER_LEVEL = 40;

    /// [main] A box of style over viewMan (not owned) with its texts copied.
    AM_View_BaseModalMessageBox(const char* title, const char* message, const char* confirmText,
                                const MessageBoxStyle& style, AM_ViewMan* viewMan);
    ~AM_View_BaseModalMessageBox() override = default;

    /// [main] The texts the labels get when the box starts.
    virtual std::string getTitle() const { return title; }
    virtual std::string getMessage() const { return message; }
    virtual std::string getConfirmText() const { return confirmText; }
    virtual std::string getAbortText() const { return "Cancel"; }
    virtual std::string getDisagreeText() const { return "No"; }

    /// [main] Builds the box's controls from the style's layout into the
    /// blocker pane and gives the labels their texts; false when the blocker
    /// pane or a part of the layout is missing.
    bool start() override;
    /// [main] Centres the box pane in the blocker pane and shows both.
    void show() override;
    /// [main] Hides the blocker pane (and the box with it).
    void close() override;
    /// [main] close, then the box is done.
    void closeAndFinish() override;
    bool isDone() override { return done; }

    /// [main] The button handlers: confirm and abort are the subclass's;
    /// disagree marks the box done.
    void confirm() override {}
    void disagree() override { done = true; }
    void abort() override {}

    /// [main] The style's layout text.
    const char* getLayout() const { return style.layout; }
    const MessageBoxStyle& getStyle() const { return style; }
    /// [main] The parts start found (null before it, or when missing).
    AM_ViewControl* getBlockerPane() const { return blockerPane; }
    AM_ViewControl* getBoxPane() const { return boxPane; }
    AM_ViewControl* getMessageLabel() const { return messageLabel; }

    /// [main] The blocker pane of viewMan's editor: the one in the tree, or
    /// a new one as big as the first top control's first child; null
    /// without that child.
    static AM_ViewControl* createModalBlockerPane(AM_ViewMan& viewMan);

protected:
    /// [main] Whether the parts start found are still in the tree; when not,
    /// every part is forgotten (the box then shows and hides nothing).
    bool partsStillThere();

    const MessageBoxStyle& style;
    std::string title;
    std::string message;
    std::string confirmText;
    AM_ViewMan* viewMan = nullptr;
    bool done = false;

    AM_ViewControl* blockerPane = nullptr;
    AM_ViewControl* boxPane = nullptr;
    AM_ViewControl* abortButton = nullptr;
    AM_ViewControl* confirmButton = nullptr;
    AM_ViewControl* disagreeButton = nullptr;
    AM_ViewControl* abortLabel = nullptr;
    AM_ViewControl* confirmLabel = nullptr;
    AM_ViewControl* disagreeLabel = nullptr;
    AM_ViewControl* headlineLabel = nullptr;
    AM_ViewControl* messageLabel = nullptr;
};

/// Any title and message with an "OK" button; every button ends it.
class AM_View_SimpleMessageBox : public AM_View_BaseModalMessageBox {
public:
    /// [main] title (its first titleLength bytes) and message, copied.
    AM_View_SimpleMessageBox(AM_ViewMan* viewMan, const char* title, size_t titleLength, const char* message);
    void confirm() override { done = true; }
};

/// The engine reset "Base Latency" after irregular host buffers.
class AM_View_BaseLatencyEmergencyMessageBox : public AM_View_BaseModalMessageBox {
public:
    static constexpr char TITLE[] = "Base Latency Reset";
    static constexpr char MESSAGE[] =
        "'Base Latency' was reset to the default setting of '16 samples' due to your host sending irregular "
        "buffer sizes.\n\nFor more information refer to the manual section Configuration > Audio > Base "
        "Latency\n";
    explicit AM_View_BaseLatencyEmergencyMessageBox(AM_ViewMan* viewMan);
    void confirm() override { done = true; }
};

/// A preset names a wavetable file that cannot be found.
class AM_View_WavetableFileMissingMessageBox : public AM_View_BaseModalMessageBox {
public:
    static constexpr char TITLE[] = "File Missing";
    /// The formatted message holds at most this many bytes with its end.
    static constexpr size_t MESSAGE_CAPACITY = 1024;
    /// [main] The message names fileName (cut so that the text fits).
    AM_View_WavetableFileMissingMessageBox(AM_ViewMan* viewMan, const char* fileName);
    void confirm() override { done = true; }
    /// [any] The message for fileName, at most MESSAGE_CAPACITY - 1 bytes,
    /// cut on a character boundary.
    static std::string formatMessage(const char* fileName);
};

/// A box of a request (AM_ViewManBase::MessageBoxRequest): every button
/// ends it and is reported to the request's callback.
class AM_View_RequestMessageBox : public AM_View_BaseModalMessageBox {
public:
    AM_View_RequestMessageBox(AM_ViewMan* viewMan, AM_ViewManBase::MessageBoxRequest request);
    void confirm() override { answer(AM_ViewManBase::MessageBoxButton::CONFIRM); }
    void disagree() override { answer(AM_ViewManBase::MessageBoxButton::DISAGREE); }
    void abort() override { answer(AM_ViewManBase::MessageBoxButton::ABORT); }

private:
    void answer(AM_ViewManBase::MessageBoxButton button);
    std::function<void(AM_ViewManBase::MessageBoxButton)> answered;
};
