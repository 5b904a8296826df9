// The audio manager's life cycle: construction, tear-down, the shut-down
// barrier, host notification, latency and render mode, posts to "iCom".

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>

namespace {

// Set while the calling thread runs a block of some instance: its posts must
// not wait for the editor's drain.
thread_local bool insideBlock = false;

} // namespace

AM_AudioMan::AM_AudioMan(AM_ObjectHost* objectHost, std::int32_t channelBuffers, std::int32_t matrixSlots)
{
    prepareLogger();
    // Registered with the owner's host while the mask is still 0, so that
    // broadcasts with a mask never reach an instance that lives in another
    // component's host.
    if (objectHost != nullptr)
        setHost(objectHost);
    timerReference = AM_StopWatch::monotonicNanoseconds();
    channelBufferCount = channelBuffers < 0 ? 0 : channelBuffers;
    matrixSlotCount = matrixSlots < 0 ? 0 : matrixSlots;
    addFlags(1);
    if (objectHost == nullptr) {
        ownHost = new AM_ObjectHost(256, "ObjectHost");
        setHost(ownHost);
        ownHost->setName(kAudioHostName);
    }
}

void AM_AudioMan::buildAnalysisPlans()
{
    fftImpulse = static_cast<float*>(AM_TRACKED_ALLOC(kAnalysisBufferFloats * sizeof(float)));
    fftScratch = static_cast<float*>(AM_TRACKED_ALLOC(kAnalysisBufferFloats * sizeof(float)));
    fftImpulse[0] = 1.0f;
    std::fill(fftImpulse + 1, fftImpulse + kAnalysisBufferFloats, 0.0f);
    analysisPlans[kPlanSecond2048] = std::make_unique<AM_FFT>(2048);
    for (int plan = kPlan256; plan <= kPlan16384; ++plan)
        analysisPlans[plan] = std::make_unique<AM_FFT>(256 << plan);
    analysisReady.store(true, std::memory_order_release);
}

AM_FFT* AM_AudioMan::getAnalysisPlan(int plan)
{
    if (plan < 0 || plan >= kAnalysisPlanCount)
        return nullptr;
    std::call_once(analysisOnce, [this] { buildAnalysisPlans(); });
    return analysisPlans[plan].get();
}

float* AM_AudioMan::getFFTImpulse()
{
    std::call_once(analysisOnce, [this] { buildAnalysisPlans(); });
    return fftImpulse;
}

float* AM_AudioMan::getFFTScratch()
{
    std::call_once(analysisOnce, [this] { buildAnalysisPlans(); });
    return fftScratch;
}

AM_AudioMan::~AM_AudioMan()
{
    if (!isShuttingDown())
        beginShutdown();
    delete stopWatch;
    stopWatch = nullptr;
    delete mainCircuit;
    mainCircuit = nullptr;
    paraMan = nullptr;
    patchTarget = nullptr;
    interCom = nullptr;
    releaseEngineData();
    trackedFree(snapshot);
    snapshot = nullptr;
    AM_InterComSlots::leave(slot);
    slot = nullptr;
    for (AM_Object*& object : namedObjects) {
        delete object;
        object = nullptr;
    }
    if (ownHost != nullptr) {
        ownHost->unregisterObject(this);
        host = nullptr;
        delete ownHost;
        ownHost = nullptr;
    }
    trackedFree(fftImpulse);
    trackedFree(fftScratch);
}

void AM_AudioMan::releaseEngineData()
{
    trackedFree(moduleTable);
    moduleTable = nullptr;
    if (engineData != nullptr) {
        trackedFree(engineData->moduleList);
        engineData->moduleList = nullptr;
    }
    engineData = nullptr;
    trackedFree(engineDataAllocation);
    engineDataAllocation = nullptr;
}

const char* AM_AudioMan::getName() const
{
    return "AudioMan";
}

void AM_AudioMan::beginShutdown()
{
    // Either the block routine sees the flag in enterBlock and renders
    // nothing, or this thread sees its block in progress and waits for
    // leaveBlock (both sides use sequentially consistent order).
    shuttingDown.store(true);
    while (blockInProgress.load())
        blockInProgress.wait(true);
}

bool AM_AudioMan::enterBlock() noexcept
{
    blockInProgress.store(true);
    if (shuttingDown.load()) {
        blockInProgress.store(false);
        blockInProgress.notify_all();
        return false;
    }
    insideBlock = true;
    resetCounter = 0;
    blockStarted.store(true, std::memory_order_release);
    return true;
}

void AM_AudioMan::leaveBlock() noexcept
{
    // A reset asked for after this block (an adapter's reactivation) runs in full.
    resetCounter = 0;
    insideBlock = false;
    blockInProgress.store(false);
    if (shuttingDown.load())
        blockInProgress.notify_all();
}

void AM_AudioMan::setHostCallback(HostCallback callback, void* context)
{
    hostCallback = callback;
    hostCallbackContext = context;
}

void AM_AudioMan::notifyHost(int code, int value)
{
    if (deferFromAudioThread(kDeferNotifyHost, code, value))
        return;
    // A program list build loads presets and then puts the patch back: the
    // host is to see neither program nor parameter changes of it.
    if (programBuildDepth > 0)
        return;
    if (hostCallback != nullptr && getInitState() == kReady)
        hostCallback(code, value, hostCallbackContext);
}

void AM_AudioMan::setLatency(std::int32_t samples)
{
    internalLatency = samples;
    const std::int32_t reported = getOption(AM_OptionBaseLatencyBuffer) != 0 ? samples + kBaseLatencySamples : samples;
    if (identity.reportedLatency != reported) {
        identity.reportedLatency = reported;
        latencyChanged = true;
    }
}

void AM_AudioMan::notify()
{
    if (deferFromAudioThread(kDeferNotify, 0, 0))
        return;
    if (notificationMask != 0 && latencyChanged) {
        latencyChanged = false;
        notifyHost(AM_HostLatencyChanged, identity.reportedLatency);
    }
}

void AM_AudioMan::setRenderMode(std::int32_t mode)
{
    if (mode == renderMode)
        return;
    renderMode = mode;
    broadcast(0, AM_MsgRenderMode, mode, nullptr);
}

void AM_AudioMan::postMessage(const char* target, const char* message, const char* argument)
{
    if (interCom == nullptr)
        return;
    if (insideBlock || isAudioThreadCaller())
        interCom->tryPostMessage(target, message, argument);
    else
        interCom->postMessage(target, message, argument);
}
