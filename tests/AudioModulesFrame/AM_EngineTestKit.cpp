/*
 * Gives engine tests a small engine to run modules in and counters for what a thread does
 * meanwhile. The replaced allocation operators and the wrapped lock, yield and sleep functions add
 * to atomics, which AllocationGuard and AudioThreadWatch expose. TestEngine supplies the buffers,
 * BuiltTree numbers a module tree and gives it data, and TestOwner keeps a flat catalogue whose
 * entries point at the modules' own values. The small modules write predictable signals or record
 * their calls. Both guards set the tracked allocator's hook and leave it null at the end, so their
 * lifetimes must not overlap.
 */
#include "AM_EngineTestKit.h"

#include "AudioModulesFrame/AM_LockFreeQueue.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <dlfcn.h>
#include <pthread.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>
#include <time.h>

namespace {
// Applies to the whole process: while it is set, allocations of all threads are counted, not just
// those of the thread that set it.
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};

// The audio-thread watch: allocations and mutex locks of watched threads.
thread_local bool tWatched = false;
std::atomic<int> gWatchedAllocations{0};
std::atomic<int> gWatchedLocks{0};
// Waits of watched threads: yields, sleeps and spin locks; and the failed
// attempts of the lock-free queues on the watched thread since the watch began.
std::atomic<int> gWatchedWaits{0};
// Per thread, because it is the baseline that spinWaits subtracts from the thread's own reading.
thread_local std::uint64_t tAttemptsAtStart = 0;

// Runs inside operator new, so it may use only atomics and malloc; anything that allocates with
// new would recurse.
void* countedAllocation(std::size_t size)
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (tWatched)
        gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion, so an empty request takes one
    // byte.
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// Used as a hook purely to be called: it ignores its argument and returns false. It needs no test
// of gCountAllocations because it is installed only for the life of a guard.
bool countTrackedAllocation(std::uint64_t)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool countWatchedTrackedAllocation(std::uint64_t)
{
    if (tWatched)
        gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
    return false;
}

using MutexLock = int (*)(pthread_mutex_t*);
MutexLock nextMutexLock()
{
    // RTLD_NEXT finds the definition after this one in the search order; an ordinary call by name
    // would come back to the wrapper and recurse. The static makes the lookup happen once.
    static const auto next = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return next;
}
} // namespace

// Every std::mutex::lock of the program passes here (the sanitizers'
// interceptors or the C library come next), so that a watched thread's
// locks are counted.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    // Counted before forwarding, so a lock that blocks or fails is counted too.
    if (tWatched)
        gWatchedLocks.fetch_add(1, std::memory_order_relaxed);
    return nextMutexLock()(mutex);
}

// A spin wait yields, sleeps or spins on a pthread spin lock; each of them on
// a watched thread counts as a wait.
extern "C" int sched_yield()
{
    using Yield = int (*)();
    static const auto next = reinterpret_cast<Yield>(dlsym(RTLD_NEXT, "sched_yield"));
    if (tWatched)
        gWatchedWaits.fetch_add(1, std::memory_order_relaxed);
    return next();
}

extern "C" int nanosleep(const struct timespec* duration, struct timespec* left)
{
    using Sleep = int (*)(const struct timespec*, struct timespec*);
    static const auto next = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "nanosleep"));
    if (tWatched)
        gWatchedWaits.fetch_add(1, std::memory_order_relaxed);
    return next(duration, left);
}

// This function returns its error number directly instead of through errno, so the result is
// passed on unchanged.
extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration, struct timespec* left)
{
    using Sleep = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
    static const auto next = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    if (tWatched)
        gWatchedWaits.fetch_add(1, std::memory_order_relaxed);
    return next(clock, flags, duration, left);
}

extern "C" int pthread_spin_lock(pthread_spinlock_t* lock)
{
    using SpinLock = int (*)(pthread_spinlock_t*);
    static const auto next = reinterpret_cast<SpinLock>(dlsym(RTLD_NEXT, "pthread_spin_lock"));
    if (tWatched)
        gWatchedWaits.fetch_add(1, std::memory_order_relaxed);
    return next(lock);
}

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
// The nothrow forms too (std::stable_sort's buffer): every block of the
// replaced operators must come from the same malloc that delete frees into.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Sharing the throwing path keeps the counts the same for both forms. The exception has to end
    // here as null, since leaving a noexcept function calls std::terminate.
    try {
        return countedAllocation(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedAllocation(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// The language calls this form when a constructor throws after a nothrow new, so it has to release
// malloc memory like the others.
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}
// The compiler may pick the sized form for an ordinary delete. The size is not needed, as free
// finds the block from its address.
void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

namespace AM_EngineTest {

TestEngine::TestEngine()
    : channelStore(kChannels * EngineData::kSamplesPerBuffer, 0.0f),
      scratchStore(kScratch * EngineData::kSamplesPerBuffer, 0.0f),
      busStore(kRows * EngineData::kControlValuesPerRow, 0.0f), busValues(kRows, 0.0f), busActive(kRows, 0)
{
    // The engine data holds raw pointers into these vectors, so they must keep their size for as
    // long as the engine is used.
    data.channelBuffers = channelStore.data();
    data.channelBufferCount = kChannels;
    data.scratchBuffers = scratchStore.data();
    data.scratchBufferCount = kScratch;
    data.controlBus = busStore.data();
    data.controlBusValues = busValues.data();
    data.controlBusActive = busActive.data();
    data.signalSlotCount = kRows;
    setSampleRate(48000.0f);
}

// Keeps every form of the rate in step, so the rate should be changed only through here. It must
// not be zero. The integer form truncates, and the double reciprocal is computed separately so
// that it is not rounded to float.
void TestEngine::setSampleRate(float rate)
{
    data.sampleRate = rate;
    data.inverseSampleRate = 1.0f / rate;
    data.sampleRateDouble = rate;
    data.secondsPerSample = 1.0 / rate;
    data.sampleRateInt = static_cast<int32_t>(rate);
}

void TestEngine::fillChannel(int index, float value)
{
    std::fill_n(channel(index), EngineData::kSamplesPerBuffer, value);
}

// ---------------------------------------------------------------------------

void TestOwner::buildCatalogue(AM_AudioObject* root)
{
    catalogue.clear();
    const int count = root->getNumParameters(true);
    for (int i = 0; i < count; ++i) {
        Parameter parameter;
        // A refused parameter leaves no gap in the catalogue. If root index 1 of 3 is refused,
        // root index 2 gets catalogue index 1, which is why def.index is taken from the catalogue
        // size and not from i.
        if (!root->copyParameterInfo(i, &parameter.def))
            continue;
        parameter.value = root->findParameterValuePointer(i);
        parameter.module = AM_AudioObject::findById(root, parameter.def.moduleId);
        parameter.indexInModule = parameter.def.indexInModule;
        parameter.def.index = static_cast<int32_t>(catalogue.size());
        // The base is what added to a module's own index gives the catalogue index: entry 7 with
        // own index 2 gives base 5. Each parameter of a module sets it again, with the same result
        // while they lie next to each other in order.
        if (parameter.module != nullptr)
            parameter.module->setParameterBase(parameter.def.index - parameter.indexInModule);
        // As the parameter manager does: types 0, 1, 2 and 5 start at their
        // defaults; meters and data blocks keep what their module wrote.
        const int32_t kind = parameter.def.kind();
        const bool takesDefault = kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal ||
                                  kind == AM_ParamTypeRealFixed || kind == AM_ParamTypeParamIndex;
        // Defaults are written straight into the module's storage, without the parameterChanged
        // call that setParameterValue makes.
        if (parameter.value != nullptr && takesDefault) {
            // The conversion truncates, so a default of 2.7 starts as 2.
            if (kind == AM_ParamTypeInteger)
                *static_cast<int32_t*>(parameter.value) = static_cast<int32_t>(parameter.def.defaultValue);
            else
                *static_cast<float*>(parameter.value) = parameter.def.defaultValue;
        }
        catalogue.push_back(parameter);
    }
}

// Ignores the bool and stores the value as given, without limiting it to the parameter's range. An
// index outside the catalogue or an entry without storage is ignored.
void TestOwner::setParameterValue(int index, bool, float value)
{
    if (index < 0 || index >= static_cast<int>(catalogue.size()))
        return;
    Parameter& parameter = catalogue[static_cast<std::size_t>(index)];
    if (parameter.value == nullptr)
        return;
    // Integers are rounded to nearest with halves away from zero: 2.5 becomes 3 and -2.5 becomes
    // -3.
    if (parameter.def.kind() == AM_ParamTypeInteger)
        *static_cast<int32_t*>(parameter.value) = static_cast<int32_t>(std::lround(value));
    else
        *static_cast<float*>(parameter.value) = value;
    // Called after the store, so the module finds the new value in place. It is told its own
    // index, not the catalogue's.
    if (parameter.module != nullptr)
        parameter.module->parameterChanged(parameter.indexInModule, parameter.value);
}

// An unknown index and an entry without storage both read as 0, which a caller cannot tell from a
// stored zero.
float TestOwner::getParameterValue(int index, bool)
{
    if (index < 0 || index >= static_cast<int>(catalogue.size()))
        return 0.0f;
    const Parameter& parameter = catalogue[static_cast<std::size_t>(index)];
    if (parameter.value == nullptr)
        return 0.0f;
    if (parameter.def.kind() == AM_ParamTypeInteger)
        return static_cast<float>(*static_cast<const int32_t*>(parameter.value));
    return *static_cast<const float*>(parameter.value);
}

// The pointer leads into the catalogue and is good only until buildCatalogue runs again.
const ParamDef* TestOwner::getParameterDef(int index, bool)
{
    if (index < 0 || index >= static_cast<int>(catalogue.size()))
        return nullptr;
    return &catalogue[static_cast<std::size_t>(index)].def;
}

int TestOwner::findParameterIndex(int moduleId, int indexInModule)
{
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].def.moduleId == moduleId && catalogue[i].indexInModule == indexInModule)
            return static_cast<int>(i);
    }
    return -1;
}

// The module id is used directly as the position in the directory, so fillDirectory must have run
// with a count above the highest id.
const AM_ModuleDirectoryEntry* TestOwner::getModuleInfo(int moduleId)
{
    if (moduleId < 0 || moduleId >= static_cast<int>(directory.size()))
        return nullptr;
    return &directory[static_cast<std::size_t>(moduleId)];
}

// value is written only on a match, so whatever the caller put there survives a missing name.
bool TestOwner::findPreferenceValue(const char* name, int32_t& value)
{
    for (const auto& [key, stored] : preferences) {
        if (key == name) {
            value = stored;
            return true;
        }
    }
    return false;
}

void TestOwner::fillDirectory(AM_ObjectHost& host, int objectCount)
{
    // Sized before the broadcast, because the receivers are handed only the address of the first
    // entry.
    directory.assign(static_cast<std::size_t>(objectCount), AM_ModuleDirectoryEntry{});
    host.broadcast(nullptr, 0, 10, 0, directory.data());
}

int TestOwner::findParameterByStorage(const void* address)
{
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        // Catalogue entries may have null storage, so a null address has to be refused or it would
        // match one of them.
        if (address != nullptr && catalogue[i].value == address)
            return static_cast<int>(i);
    }
    return -1;
}

// Compares module and name together, since several modules can use the same short name.
int TestOwner::indexOf(const AM_AudioObject* module, const char* shortName) const
{
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].module == module && catalogue[i].def.shortNameView() == shortName)
            return static_cast<int>(i);
    }
    return -1;
}

// Not found is 0 here, not -1 as in the parameter searches.
int TestOwner::findModulationSource(const char* name)
{
    for (const auto& [sourceName, index] : modulationSources) {
        if (name != nullptr && sourceName == name)
            return index;
    }
    return 0;
}

// With a short name used by several modules, the first in catalogue order wins; indexOf picks out
// one module.
const ParamDef* TestOwner::findParameterByShortName(const char* shortName)
{
    for (const Parameter& parameter : catalogue) {
        if (shortName != nullptr && parameter.def.shortNameView() == shortName)
            return &parameter.def;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

const ParamDef* FakeModule::getParameterInfo(int index)
{
    return index >= 0 && index < static_cast<int>(defs.size()) ? &defs[static_cast<std::size_t>(index)] : nullptr;
}

// Every type other than integer is served from realValues. buildCatalogue keeps the address, so
// add all parameters before building the catalogue; growing the arrays later may move them.
void* FakeModule::getParameterValuePointer(int index)
{
    if (index < 0 || index >= static_cast<int>(defs.size()))
        return nullptr;
    const auto at = static_cast<std::size_t>(index);
    if (defs[at].kind() == AM_ParamTypeInteger)
        return &intValues[at];
    return &realValues[at];
}

void FakeModule::addParameter(const char* shortName, int32_t type, float minimum, float maximum, float defaultValue,
                              uint32_t flags)
{
    ParamDef def{};
    makeParamDef(def, shortName, shortName, type, "", minimum, maximum, defaultValue);
    def.flags |= flags;
    defs.push_back(def);
    // Both value arrays grow for each parameter, whatever its type, so that one index fits defs,
    // realValues and intValues.
    realValues.push_back(defaultValue);
    intValues.push_back(static_cast<int32_t>(defaultValue));
    setParameterCount(static_cast<int>(defs.size()));
}

void FakeModule::processMidiEvent(int type, int channel, int offset, float value1, float value2)
{
    // Values lose their fraction in the text: type 1, channel 0, offset 64 with values 60.0 and
    // 100.9 gives "1:0:64:60:100".
    midiSeen.push_back(std::to_string(type) + ":" + std::to_string(channel) + ":" + std::to_string(offset) + ":" +
                       std::to_string(static_cast<int>(value1)) + ":" + std::to_string(static_cast<int>(value2)));
}

void FakeModule::processGateEvent(int* voice, int* kind, float*, float*, EngineData*)
{
    // Packs both numbers into one: voice 2 with kind 3 gives 23. A null pointer counts as -1, so
    // kind 1 without a voice gives -9.
    gatesSeen.push_back((voice != nullptr ? *voice : -1) * 10 + (kind != nullptr ? *kind : -1));
}

// A null list asks for the count alone. Otherwise the caller gets the address of the module's own
// array, not a copy.
int FakeModule::getLinkedModules(AM_AudioObject* const** list)
{
    if (list != nullptr)
        *list = linked.empty() ? nullptr : linked.data();
    return static_cast<int>(linked.size());
}

void ConstantSource::process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    ++runs;
    // Positions are counted in chunks of 16 samples: start 1 with count 2 covers samples 16 to 47
    // and leaves the rest of the buffer alone.
    float* out = engine->channel(entry->outputChannel) + *startChunk * 16;
    std::fill_n(out, *chunkCount * 16, level);
}

void Vca::process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    ++runs;
    const float* in = engine->channel(entry->inputChannel) + *startChunk * 16;
    float* out = engine->channel(entry->outputChannel) + *startChunk * 16;
    // Each sample is read before its own place is written, so input and output may be the same
    // channel.
    for (int i = 0; i < *chunkCount * 16; ++i)
        out[i] = in[i] * gain;
}

void ModSource::process(int* startChunk, int* chunkCount, CircuitChainEntry*, EngineData* engine)
{
    for (int output = 0; output < getModBufferCount(); ++output) {
        float* row = engine->controlRow(getFirstModBuffer() + output);
        // A chunk has 4 control values, so start 1 with count 2 writes positions 4 to 11. Output 2
        // at position 5 holds base + 205, which lets a test tell from a value which row and
        // position it came from.
        for (int p = *startChunk * 4; p < (*startChunk + *chunkCount) * 4; ++p)
            row[p] = base + static_cast<float>(output * 100 + p);
    }
}

void TestTone::process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    ++runs;
    // The phase is kept in the voice's data between calls, so the sine runs on smoothly from one
    // block to the next.
    auto* phase = static_cast<float*>(entry->voiceData);
    // Equal temperament around key 69: key 69 gives 440 Hz and key 81 gives 880 Hz. At 48000 Hz,
    // 440 Hz advances the phase by about 0.00917 cycles a sample.
    const float frequency = 440.0f * std::exp2((static_cast<float>(engine->currentKey) - 69.0f) / 12.0f);
    const float increment = frequency * engine->inverseSampleRate;
    float* left = engine->channel(entry->outputChannel) + *startChunk * 16;
    float* right = engine->channel(entry->outputChannel + 1) + *startChunk * 16;
    for (int i = 0; i < *chunkCount * 16; ++i) {
        // Without the sine flag or without voice data the output is a constant at the amplitude.
        float value = amplitude;
        if (sine && phase != nullptr) {
            value = amplitude * std::sin(6.2831853f * *phase);
            *phase += increment;
            *phase -= std::floor(*phase);
        }
        left[i] = value;
        right[i] = value;
    }
}

void ConstantVca::process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    auto* framesLeft = static_cast<int32_t*>(entry->voiceData);
    const int row = getFirstModBuffer();
    std::fill_n(engine->controlRow(row) + *startChunk * 4, *chunkCount * 4, level);
    // A negative length never ends. Otherwise activity is judged before the chunks are subtracted,
    // so the block in which the count runs out is still active: length 5 in blocks of 2 chunks is
    // active three times (5, 3, 1), then inactive.
    bool active = lengthFrames < 0;
    if (!active && framesLeft != nullptr) {
        active = *framesLeft > 0;
        *framesLeft = std::max(0, *framesLeft - *chunkCount);
    }
    engine->controlBusActive[row] = active ? 1 : 0;
}

void ConstantVca::processGateEvent(int* voice, int* kind, float*, float*, EngineData*)
{
    // Only kinds 1 and 3 restart the countdown; other kinds, null arguments and a module without
    // voice data change nothing.
    if (voice == nullptr || kind == nullptr || (*kind != 1 && *kind != 3) || getVoiceData() == nullptr)
        return;
    // The voices' copies lie one replication stride apart, so voice 3 with a stride of 64 starts
    // at byte 192. The stride is in bytes, hence the uint8_t pointer.
    auto* framesLeft = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(getVoiceData()) +
                                                  static_cast<std::ptrdiff_t>(*voice) * getReplicationStride());
    *framesLeft = lengthFrames;
}

bool RecordingView::queryIsolatedRun(int, int lastControlPosition, EngineData*, void* data)
{
    // Only records what it was asked and gives the answer the test has set.
    ++queries;
    lastPosition = lastControlPosition;
    lastData = data;
    return answer;
}

void RecordingView::isolatedRunDone(AM_AudioObject*, EngineData*)
{
    ++notifications;
}

// ---------------------------------------------------------------------------

BuiltTree::BuiltTree(AM_AudioObject* root, TestEngine& engine, AM_MidiEventChain* midiHead,
                     AM_GateEventChain* gateHead, int firstBuffer)
{
    // The host comes first, because each broadcast below reaches the tree through it.
    root->setHost(&host);
    int32_t counter = 0;
    // The broadcasts work in pairs: one leaves a count, the next fills an array of that size. An
    // array must therefore be sized between the two.
    host.broadcast(nullptr, 0, 14, 0, &counter);
    objects.assign(static_cast<std::size_t>(counter), nullptr);
    host.broadcast(nullptr, 0, 15, 0, objects.data());
    int32_t containers = 0;
    host.broadcast(nullptr, 0, 26, 0, &containers);
    // At least one element, so that data() is a real address even in a tree without containers.
    circuitIds.assign(static_cast<std::size_t>(std::max(containers, 1)), -1);
    host.broadcast(nullptr, 0, 27, 0, circuitIds.data());
    // Counting starts at 1, which gives outputInfos a slot 0 even when no module adds an output.
    int32_t outputIds = 1;
    host.broadcast(nullptr, 0, 11, 0, &outputIds);
    int32_t buffers = firstBuffer;
    host.broadcast(nullptr, 0, 12, 0, &buffers);
    outputInfos.assign(static_cast<std::size_t>(outputIds), AM_ModOutputInfo{});
    host.broadcast(nullptr, 0, 13, 0, outputInfos.data());
    engine.data.voiceCircuitCount = containers;
    // The engine borrows this array, so the BuiltTree must stay alive while the engine uses the
    // module list.
    engine.data.moduleList = objects.data();
    engine.data.moduleListCount = counter;

    // The layout passes yield the sizes, so they must run before the blocks are allocated.
    globalBytes = AM_AudioObject::layoutGlobalData(root);
    voiceBytes = AM_AudioObject::layoutVoiceData(root);
    globalBlock = static_cast<uint8_t*>(trackedAlloc(static_cast<uint64_t>(globalBytes + 16), __FILE__, __LINE__));
    voiceBlock = static_cast<uint8_t*>(trackedAlloc(static_cast<uint64_t>(voiceBytes + 16), __FILE__, __LINE__));
    // Zeroed data is the starting state the modules here rely on: TestTone begins at phase 0 and a
    // ConstantVca with a length stays inactive until its first gate.
    std::memset(globalBlock, 0, static_cast<std::size_t>(globalBytes + 16));
    std::memset(voiceBlock, 0, static_cast<std::size_t>(voiceBytes + 16));
    // assignData gets copies of the addresses, so voiceBlock and globalBlock still hold the starts
    // that the destructor frees.
    uint8_t* voiceCursor = voiceBlock;
    uint8_t* globalCursor = globalBlock;
    root->assignData(voiceCursor, globalCursor, &engine.data);
    lastMidi = root->linkMidiChain(midiHead);
    lastGate = root->linkGateChain(gateHead);
    root->prepareSubtree();
}

BuiltTree::~BuiltTree()
{
    // Releases the two data blocks but not the modules, which must not be processed after this.
    trackedFree(voiceBlock);
    trackedFree(globalBlock);
}

AllocationGuard::AllocationGuard()
{
    // The count is cleared and the hook set before counting is switched on, so a new guard starts
    // from zero.
    gAllocations.store(0);
    setTrackedAllocFailureHook(&countTrackedAllocation);
    gCountAllocations.store(true);
}

AllocationGuard::~AllocationGuard()
{
    gCountAllocations.store(false);
    setTrackedAllocFailureHook(nullptr);
}

int AllocationGuard::allocations() const
{
    return gAllocations.load();
}

// Watches the thread that creates it, so it must be destroyed on that same thread. It does not
// clear the shared counts, which add up over several watches until reset is called.
AudioThreadWatch::AudioThreadWatch()
{
    setTrackedAllocFailureHook(&countWatchedTrackedAllocation);
    tAttemptsAtStart = AM_LockFreeQueueStats::failedAttempts;
    tWatched = true;
}

AudioThreadWatch::~AudioThreadWatch()
{
    tWatched = false;
    setTrackedAllocFailureHook(nullptr);
}

// Leaves the queue attempts alone, because their baseline is taken when a watch begins.
void AudioThreadWatch::reset()
{
    gWatchedAllocations.store(0);
    gWatchedLocks.store(0);
    gWatchedWaits.store(0);
}

int AudioThreadWatch::allocations()
{
    return gWatchedAllocations.load();
}

int AudioThreadWatch::mutexLocks()
{
    return gWatchedLocks.load();
}

int AudioThreadWatch::spinWaits()
{
    // Queue attempts can be added only on the watched thread while the watch lasts; elsewhere the
    // result is the shared waits alone. A baseline of 40, a reading of 43 and two yields give 5.
    const std::uint64_t attempts = tWatched ? AM_LockFreeQueueStats::failedAttempts - tAttemptsAtStart : 0;
    return gWatchedWaits.load() + static_cast<int>(attempts);
}

// Copies the data addresses as they are now, so the tree must have its data first. The input and
// output channels are not set here and are left to the caller.
CircuitChainEntry entryFor(AM_AudioObject* circuit)
{
    CircuitChainEntry entry;
    entry.member = circuit;
    entry.voiceData = circuit->getChannelData(0);
    entry.globalData = circuit->getGlobalData();
    entry.routine = circuit->getProcessRoutine(nullptr);
    entry.channelCount = 2;
    entry.flags = 3;
    return entry;
}

} // namespace AM_EngineTest
