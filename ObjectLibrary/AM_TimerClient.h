#pragma once
// The timer list of a view manager as the layers below the control framework
// see it: an object that wants the editor's periodic tick is a timer client,
// and the view manager keeps a list of them. AM_ViewMan implements
// AM_TimerClientList; the preset database is a client.
//
// Rules of the list (the view manager's):
// - addTimerClient adds a client unless it is already on the list;
// - removeTimerClient takes it off; during a walk of the list the removal is
//   deferred until the walk ends;
// - the idle work calls onTimerTick of every client in list order on the
//   host's main thread, and takes off a client whose tick returned false.
// A list must outlive the registrations made with it: its owners remove
// their clients before the view manager goes.

class AM_TimerClient {
public:
    /// [main] One tick of the editor's timer. False takes the client off the list.
    virtual bool onTimerTick() = 0;

protected:
    ~AM_TimerClient() = default;
};

class AM_TimerClientList {
public:
    /// [main] Adds `client` unless it is on the list already.
    virtual void addTimerClient(AM_TimerClient* client) = 0;
    /// [main] Removes `client` (deferred while the list is being walked).
    virtual void removeTimerClient(AM_TimerClient* client) = 0;

protected:
    ~AM_TimerClientList() = default;
};
