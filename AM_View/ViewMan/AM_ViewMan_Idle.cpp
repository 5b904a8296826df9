// The view manager: idle, the periodic work of an open editor (engine
// messages, preset steps, the job queue, timer clients and chain, the
// redraw, the delayed rescale), on the host's main thread under the GUI mutex.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_ViewControl.h"
#include "ObjectLibrary/AM_Logger.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cmath>

void AM_ViewMan::addTimerClient(AM_TimerClient* client)
{
    if (client && std::find(timerClients.begin(), timerClients.end(), client) == timerClients.end()) {
        timerClients.push_back(client);
    }
}

void AM_ViewMan::removeTimerClient(AM_TimerClient* client)
{
    const auto found = std::find(timerClients.begin(), timerClients.end(), client);
    if (found == timerClients.end()) {
        return;
    }
    if (timerClientsWalking) {
        // Erasing now would shift the list under the walk.
        timerClientsToRemove.push_back(client);
        return;
    }
    timerClients.erase(found);
}

void AM_ViewMan::addLayoutClient(AM_LayoutClient* client)
{
    if (client && std::find(layoutClients.begin(), layoutClients.end(), client) == layoutClients.end()) {
        layoutClients.push_back(client);
    }
}

void AM_ViewMan::removeLayoutClient(AM_LayoutClient* client)
{
    std::erase(layoutClients, client);
}

void AM_ViewMan::runLayoutClients()
{
    // A client's idle work may delete controls, and with them other clients:
    // each one is looked up again before it is called.
    const std::vector<AM_LayoutClient*> walk = layoutClients;
    for (AM_LayoutClient* client : walk) {
        if (std::find(layoutClients.begin(), layoutClients.end(), client) != layoutClients.end()) {
            client->onIdle();
        }
    }
}

void AM_ViewMan::tickTimerClients()
{
    timerClientsWalking = true;
    for (size_t i = 0; i < timerClients.size(); ++i) {
        if (!timerClients[i]->onTimerTick()) {
            timerClientsToRemove.push_back(timerClients[i]);
        }
    }
    timerClientsWalking = false;
    std::vector<AM_TimerClient*> leaving;
    leaving.swap(timerClientsToRemove);
    for (AM_TimerClient* client : leaving) {
        removeTimerClient(client);
    }
    // Receivers that retired during the walk go now; their destructors
    // take them off the list, which is no longer walked.
    std::vector<std::unique_ptr<AM_DragDrop::ArchiveReceiver>> retired;
    retired.swap(retiredReceivers);
    retired.clear();
}

void AM_ViewMan::queueJob(std::unique_ptr<AM_ViewJob> job)
{
    if (job) {
        jobQueue.push_back(std::move(job));
    }
}

void AM_ViewMan::idle()
{
    assertMainThread();
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    if (isClosing || inputSuspended || idleBusy || !opened || closed) {
        return;
    }
    if (viewInterface && !viewInterface->isReady()) {
        return;
    }
    if (interfaceRefreshRequested) {
        interfaceRefreshRequested = false;
        if (viewInterface) {
            viewInterface->refreshAllControls();
        }
    }
    if (pendingPresetSteps != 0) {
        ModulePresetList* presets = viewInterface ? viewInterface->findPresetList("Presets") : nullptr;
        if (pendingPresetSteps < 0) {
            ++pendingPresetSteps;
            if (presets) {
                presets->loadPreviousPreset();
            }
        } else {
            --pendingPresetSteps;
            if (presets) {
                presets->loadNextPreset();
            }
        }
    }
    if (viewInterface) {
        viewInterface->pollMessages();
    }
    runJobs();
    refreshUpdCplx();
    idleBusy = true;
    if (pendingTheme != -1) {
        // Only the last of several requests since the previous idle is applied.
        const int32_t index = pendingTheme;
        pendingTheme = -1;
        applyTheme(index);
    }
    if (interfaceNotifyPending && viewInterface) {
        viewInterface->updateModuleUsage(interfaceNotifyValue);
        interfaceNotifyPending = false;
        interfaceNotifyValue = false;
    }
    tickGestureEnd();
    if (timerChainDirty) {
        timerChainDirty = false;
        updateTimerChain();
    }
    tickTimerClients();
    AM_ViewControl::tickTimerChain(timerChain);
    runLayoutClients();
    redraw(nullptr);
    if (rescaleCountdown != 0 && --rescaleCountdown == 0) {
        setScale(guiScale);
    }
    if (presetListReady && imageLoadRequested && !imageLoader->isRunning()) {
        // The snapshot is taken here, on the main thread: the loader never
        // walks the host or the graphic chain. Without a thread the editor
        // simply draws its images when it first needs them.
        imageLoadRequested = false;
        imageLoader->start(AM_PreloadList::collect(firstGraphic));
    }
    idleBusy = false;
}

void AM_ViewMan::runJobs()
{
    if (currentJob && currentJob->isDone()) {
        currentJob.reset();
    }
    if (!currentJob && !jobQueue.empty()) {
        currentJob = std::move(jobQueue.front());
        jobQueue.pop_front();
        if (currentJob->start()) {
            currentJob->show();
        } else {
            // A skin without a first pane, or a layout that lost a part.
            logMessage("ViewMan: a message box could not be built and is dropped\n");
            currentJob.reset();
        }
    }
}

void AM_ViewMan::refreshUpdCplx()
{
    if (updCplxParameter <= 0 || !viewInterface) {
        return;
    }
    const float stored = viewInterface->getParameterValue(updCplxParameter, false);
    // The stored value names a parameter: only an index of this engine is
    // written, anything else (a stale or garbled value) is ignored.
    if (!std::isfinite(stored)) {
        return;
    }
    const int32_t index = static_cast<int32_t>(stored);
    if (index > 0 && index < viewInterface->getParameterCount(false)) {
        resendParameterValue(index);
    }
}

void AM_ViewMan::resendParameterValue(int32_t index)
{
    // Through updateParameter, which sets the value and refreshes the bound
    // controls: the bridge's setParameterValue is the provider's operation
    // and does nothing. Data and text values are not numbers and are left.
    const ParamDef* record = viewInterface ? viewInterface->getParameterRecord(index, false) : nullptr;
    if (!record || record->kind() == AM_ParamTypeData) {
        return;
    }
    const float value = viewInterface->getParameterValue(index, false);
    viewInterface->updateParameter(index, &value);
}

void AM_ViewMan::setImageLoaderTiming(AM_ImageLoader::Timing timing)
{
    if (!imageLoader->isRunning()) {
        imageLoader = std::make_unique<AM_ImageLoader>(timing);
    }
}
