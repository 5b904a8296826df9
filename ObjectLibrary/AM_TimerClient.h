#pragma once
// A client of the editor's periodic tick: the view manager calls every
// registered client once per idle pass on the host's main thread.

/// Interface of the objects the view manager's idle pass calls.
class AM_TimerClient
{
public:
    virtual ~AM_TimerClient() = default;
    /// [main] One tick of the editor's idle pass; answer false to be removed
    /// from the clients after the pass.
    virtual bool onTimer() = 0;
};
