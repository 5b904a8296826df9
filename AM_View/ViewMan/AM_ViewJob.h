#pragma once
// AM_ViewJob: one modal job (a message box) of the view manager's queue.
// idle shows at most one at a time, in the order they were queued: start
// builds it (false: it cannot be built and is dropped without a report), show
// puts it on screen, isDone tells idle to delete it. Main thread only.

class AM_ViewJob {
public:
    virtual ~AM_ViewJob() = default;
    /// [main] Builds the job; false drops it.
    virtual bool start() = 0;
    /// [main] Shows it, after a start that answered true.
    virtual void show() = 0;
    /// [main] Whether the job is over and may be deleted.
    virtual bool isDone() = 0;
    /// [main] The skin's message-box buttons (the editor commands mmCC, mmAC
    /// and mmDC): confirm, disagree or abort, each followed by closeAndFinish. Nothing
    /// here; a box answers the ones it has.
    virtual void confirm() {}
    virtual void disagree() {}
    virtual void abort() {}
    virtual void close() {}
    /// [main] What the buttons' commands call after their handler: close,
    /// and the job is over (a message box sets its done mark).
    virtual void closeAndFinish() { close(); }
};
