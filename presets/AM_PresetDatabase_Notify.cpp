// Delegates of the preset database: registration, removal, closing and the
// broadcasts every sender uses.
//
// The list is walked by index. A delegate removed while a walk runs is only
// cleared (its slot becomes null) and the list is compacted when the
// outermost walk ends, so a delegate may remove itself, or another one,
// from inside a notification without breaking the walk. Delegates added
// during a walk are not called by it.

#include "presets/AM_PresetDatabaseImpl.h"

#include "presets/AM_DatabaseUpdatesDelegate.h"

#include <algorithm>

namespace AM_Presets {

namespace {

// Counts a running broadcast; the way down runs on exceptions too.
class DepthScope {
public:
    explicit DepthScope(std::int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    std::int32_t& depth_;
};

// Sets a flag for the lifetime of the scope and restores its previous value,
// also when a delegate throws, so `notifying` is never left set.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

} // namespace

void Database::Impl::retainTimerList(AM_TimerClientList* timerList)
{
    if (!timerList)
        return;
    for (TimerListCount& entry : timerLists_) {
        if (entry.timerList == timerList) {
            ++entry.registrations;
            return;
        }
    }
    timerLists_.push_back({timerList, 1});
    timerList->addTimerClient(this);
}

void Database::Impl::releaseTimerList(AM_TimerClientList* timerList)
{
    if (!timerList)
        return;
    for (auto entry = timerLists_.begin(); entry != timerLists_.end(); ++entry) {
        if (entry->timerList != timerList)
            continue;
        if (--entry->registrations == 0) {
            timerLists_.erase(entry);
            timerList->removeTimerClient(this);
        }
        return;
    }
}

void Database::Impl::addDelegate(DatabaseUpdatesDelegate* delegate, AM_TimerClientList* timerList)
{
    if (!delegate)
        return;
    delegates.push_back({delegate, timerList});
    retainTimerList(timerList);
    delegate->handleDatabaseStateChanged(&owner, announcedState, false);
}

void Database::Impl::removeDelegate(DatabaseUpdatesDelegate* delegate)
{
    const auto found = std::find_if(delegates.begin(), delegates.end(),
                                    [delegate](const DelegateEntry& entry) { return entry.delegate == delegate; });
    if (!delegate || found == delegates.end())
        return;
    AM_TimerClientList* const timerList = found->timerList;
    if (broadcastDepth_ > 0) {
        found->delegate = nullptr;
        found->timerList = nullptr;
        delegatesRemovedDuringBroadcast_ = true;
    } else {
        delegates.erase(found);
    }
    releaseTimerList(timerList);
    if (delegateCount() == 0) {
        // No view of the database remains: no scan outlives them. A pending
        // start goes on trying (as the tick would), after the stop.
        stopStartRetryAndWait();
        stopScanAndWait();
        resumePendingStart();
    }
}

void Database::Impl::compactDelegates()
{
    if (broadcastDepth_ > 0 || !delegatesRemovedDuringBroadcast_)
        return;
    delegates.erase(std::remove_if(delegates.begin(), delegates.end(),
                                   [](const DelegateEntry& entry) { return entry.delegate == nullptr; }),
                    delegates.end());
    delegatesRemovedDuringBroadcast_ = false;
}

std::size_t Database::Impl::delegateCount() const noexcept
{
    return static_cast<std::size_t>(std::count_if(delegates.begin(), delegates.end(), [](const DelegateEntry& entry) {
        return entry.delegate != nullptr;
    }));
}

void Database::Impl::broadcast(const DelegateCall& call)
{
    {
        const DepthScope depth(broadcastDepth_);
        const std::size_t count = delegates.size();
        for (std::size_t i = 0; i < count && i < delegates.size(); ++i) {
            if (DatabaseUpdatesDelegate* delegate = delegates[i].delegate)
                call(*delegate);
        }
    }
    compactDelegates();
}

void Database::Impl::broadcastFrom(DatabaseUpdatesDelegate& requester, const DelegateCall& call)
{
    if (notifying)
        call(requester);
    else
        broadcast(call);
}

void Database::Impl::broadcastContentChanged()
{
    if (!notifying)
        broadcast([this](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetContentChanged(&owner); });
}

void Database::Impl::broadcastListChanged()
{
    if (!notifying)
        broadcast([this](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetListChanged(&owner); });
}

void Database::Impl::announceIfChanged(std::int32_t value)
{
    const FlagScope guard(notifying);
    if (announcedState == value)
        return;
    if (value == ScanState::ready)
        validateFolderCache(false);
    announcedState = value;
    broadcast([this, value](DatabaseUpdatesDelegate& delegate) {
        delegate.handleDatabaseStateChanged(&owner, value, false);
    });
}

void Database::Impl::notifyDelegatesClosing()
{
    // A closing database tries no start any more.
    closing_ = true;
    stopStartRetryAndWait();
    broadcast([this](DatabaseUpdatesDelegate& delegate) { delegate.handleDatabaseClosing(&owner); });
}

} // namespace AM_Presets
