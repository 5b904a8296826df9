// The adapter core shared by the CLAP, VST3 and VST2 adapters: creation and
// tear-down order, activation, the block call, held notes and wildcards,
// parameters in the host's index space, deferred work and state.

#include "product/AM_PluginAdapterCore.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_Logger.h"
#include "product/Drumkrake_AudioMan.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One factory serves the whole process, so create() may read it on one thread while
// setEngineFactory() replaces it on another. Null stands for the standard engine.
std::atomic<AM_PluginAdapterCore::EngineFactory> engineFactory{nullptr};

// The caller owns the engine it gets. An installed factory may answer null, which create() treats
// as a failed creation.
Drumkrake_AudioMan* makeEngine(std::uint32_t pluginId)
{
    if (AM_PluginAdapterCore::EngineFactory factory = engineFactory.load(std::memory_order_acquire))
        return factory(pluginId);
    return new Drumkrake_AudioMan(pluginId);
}

// Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of MXCSR for one
// call, the caller's setting restored afterwards: the recursive filters and
// delay lines decay into denormals, which cost a hundred cycles each.
class DenormalGuard {
public:
    // 0x8040 is 0x8000 (bit 15) plus 0x40 (bit 6). It is or-ed in so that the caller's rounding
    // mode and exception masks stay as they were. MXCSR belongs to the thread, so a guard covers
    // only the thread that made it.
    DenormalGuard() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr(saved); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned int saved;
};

const char* formatName(AM_PluginAdapterCore::Format format)
{
    switch (format) {
    case AM_PluginAdapterCore::Format::Clap:
        return "CLAP";
    case AM_PluginAdapterCore::Format::Vst3:
        return "VST3";
    case AM_PluginAdapterCore::Format::Vst2:
        return "VST2";
    }
    return "unknown";
}

// The result is a view into the caller's text, not a copy, and must not outlive it. The casts are
// needed because std::isspace is undefined for a negative char, which any byte above 0x7F may be.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

std::mutex& AM_PluginAdapterCore::instanceMutex() noexcept
{
    // A function-local static is built on first use, and that is thread-safe, so instances may be
    // created before or during other static initialisation.
    static std::mutex mutex;
    return mutex;
}

void AM_PluginAdapterCore::setEngineFactory(EngineFactory factory) noexcept
{
    engineFactory.store(factory, std::memory_order_release);
}

AM_PluginAdapterCore::AM_PluginAdapterCore(Drumkrake_AudioMan* engine, std::uint32_t pluginId, Format format)
    : audioMan(engine), id(pluginId), coreFormat(format)
{
}

// Every failure comes back as null: an unknown plug-in id, no engine, an engine that does not
// become ready, or an exception. The engine is configured with format and host name first, then
// builds its core objects, and only a ready engine is wrapped in a core and given callbacks.
std::unique_ptr<AM_PluginAdapterCore> AM_PluginAdapterCore::create(std::uint32_t pluginId, Format format,
                                                                   const char* hostName, HostCallback callback,
                                                                   void* callbackContext) noexcept
{
    if (AM_findPluginVariant(pluginId) == nullptr)
        return nullptr;
    try {
        // The destructor takes the same mutex, so one adapter is never built while another is torn
        // down, and the instance count read there cannot change through this function.
        std::lock_guard<std::mutex> lock(instanceMutex());
        std::unique_ptr<Drumkrake_AudioMan> engine(makeEngine(pluginId));
        if (!engine)
            return nullptr;
        const char* host = hostName != nullptr ? hostName : "";
        // The two setters run in opposite order for VST3 and for the other formats. Keep each
        // branch's order, and keep both ahead of createCoreObjects().
        if (format == Format::Vst3) {
            engine->setHostName(host);
            engine->setPluginFormat(formatName(format));
        } else {
            engine->setPluginFormat(formatName(format));
            // A VST2 host that does not answer for its product keeps "unknown".
            if (format != Format::Vst2 || host[0] != '\0')
                engine->setHostName(host);
        }
        engine->createCoreObjects();
        // The engine data is checked once, here. activate(), writeTransport(), writeChannels() and
        // processBlock() use the pointer without testing it again.
        if (engine->getInitState() != AM_AudioMan::kReady || engine->getEngineData() == nullptr)
            return nullptr;
        // From here the core owns the engine through a plain pointer, and its destructor deletes
        // it.
        std::unique_ptr<AM_PluginAdapterCore> core(new AM_PluginAdapterCore(engine.release(), pluginId, format));
        // The host's callback and context are stored before the trampoline is registered further
        // down, so the first call that comes through it finds both in place.
        core->hostCallback = callback;
        core->hostContext = callbackContext;
        if (AM_ParaMan* paraMan = core->audioMan->getParaMan())
            paraMan->setParameterChangeListener(core.get());
        // The base-latency buffer stays on: every block size then sounds 16
        // samples late, which is what the adapters report, and a host's odd
        // block size never changes the latency under it.
        if (core->audioMan->getOption(AM_OptionBaseLatencyBuffer) == 0)
            core->audioMan->setOption(AM_OptionBaseLatencyBuffer, 1);
        core->audioMan->setRenderMode(AM_RenderRealtime);
        core->audioMan->setHostCallback(&AM_PluginAdapterCore::hostCallbackTrampoline, core.get());
        return core;
    } catch (...) {
        return nullptr;
    }
}

AM_PluginAdapterCore::~AM_PluginAdapterCore()
{
    // Adopted sound-set jobs stop and are joined before anything they might
    // reach goes.
    archiveJobs.clear();
    // The worker calls into the engine through runDeferredWork(), so it has to be joined before
    // the engine is detached and deleted.
    stopWorker();
    std::lock_guard<std::mutex> lock(instanceMutex());
    // A count of 1 means this is the last instance alive. The test has to come before the delete,
    // while this engine still counts itself, and under the lock.
    if (audioMan->getInstanceCount() == 1)
        audioMan->midiAssignMapChanged();
    // The engine holds plain pointers to this core as callback context and as parameter listener.
    // Both are withdrawn before the shutdown starts, so that nothing the shutdown causes calls
    // into a core that is being destroyed.
    audioMan->setHostCallback(nullptr, nullptr);
    if (AM_ParaMan* paraMan = audioMan->getParaMan())
        paraMan->setParameterChangeListener(nullptr);
    audioMan->beginShutdown();
    delete audioMan;
}

AM_AudioMan& AM_PluginAdapterCore::engine() noexcept
{
    return *audioMan;
}

// The engine knows only a plain function and a context pointer. This turns the context back into
// the core and passes the call on with the host's own context; without a host callback the call
// ends here.
void AM_PluginAdapterCore::hostCallbackTrampoline(std::int32_t code, std::int32_t value, void* context)
{
    auto* core = static_cast<AM_PluginAdapterCore*>(context);
    if (core != nullptr && core->hostCallback != nullptr)
        core->hostCallback(code, value, core->hostContext);
}

// ---------------------------------------------------------------------------
// Activation

bool AM_PluginAdapterCore::activate(double sampleRate, std::uint32_t frames) noexcept
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates;
    // the second test refuses infinity. A refused rate leaves the earlier activation untouched.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return false;
    // Held against the timer, deferred work, state and preset loading, which take the same mutex.
    std::lock_guard<std::mutex> lock(mainWork);
    EngineData& engine = *audioMan->getEngineData();
    // The engine keeps the rate in several forms, and all of them must change together. At 48000
    // the inverse is about 0.0000208 seconds per sample, held once as a float and once as a
    // double.
    engine.sampleRate = static_cast<float>(sampleRate);
    engine.inverseSampleRate = static_cast<float>(1.0 / sampleRate);
    // For VST2 this step is left as the engine has it; the other formats derive it from the new
    // rate.
    if (coreFormat != Format::Vst2)
        engine.rateScaleStep = static_cast<float>(engine.rateScale / sampleRate);
    engine.sampleRateDouble = sampleRate;
    engine.secondsPerSample = 1.0 / sampleRate;
    engine.sampleRateInt = static_cast<std::int32_t>(sampleRate);
    rate = sampleRate;
    // A frame count of 0 means that no maximum was announced, and processBlock() then skips its
    // size check.
    maxBlockFrames.store(frames, std::memory_order_relaxed);
    audioMan->resetProcessing();
    // Stored last, with release order: a block call that sees the instance active also sees the
    // rates and the maximum written above.
    active.store(true, std::memory_order_release);
    return true;
}

void AM_PluginAdapterCore::resetProcessing() noexcept
{
    audioMan->resetProcessing();
}

void AM_PluginAdapterCore::setRenderMode(std::int32_t mode) noexcept
{
    // Any mode other than offline is taken as realtime, so an unknown value from a host cannot
    // reach the engine.
    std::lock_guard<std::mutex> lock(mainWork);
    audioMan->setRenderMode(mode == AM_RenderOffline ? AM_RenderOffline : AM_RenderRealtime);
}

std::uint32_t AM_PluginAdapterCore::latency() const noexcept
{
    // A negative figure from the identity record is reported as no latency, since a plain cast
    // would turn it into a huge unsigned number.
    const std::int32_t samples = audioMan->getPluginIdentity()->reportedLatency;
    return samples > 0 ? static_cast<std::uint32_t>(samples) : 0u;
}

// ---------------------------------------------------------------------------
// Block events

bool AM_PluginAdapterCore::push(const BlockEvent& event) noexcept
{
    // When the list is full the new event is refused and the ones already queued stay. Relaxed
    // order is enough for the counter because no other data depends on it.
    if (eventCount >= kMaxBlockEvents) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    events[eventCount++] = event;
    return true;
}

// The held-note bit changes only after the event has been queued. A note-off that found no room
// therefore leaves its note marked as held, and a later wildcard can still end it. There is no
// range check here: callers must pass a channel from 0 to kChannels - 1 and a key from 0 to kKeys
// - 1. A velocity of 0 is a note-off.
bool AM_PluginAdapterCore::pushNote(int channel, int key, float velocity127, std::uint32_t offset) noexcept
{
    BlockEvent event;
    event.kind = BlockEvent::kNote;
    event.channel = static_cast<std::int16_t>(channel);
    event.key = static_cast<std::int16_t>(key);
    event.value = velocity127;
    event.offset = offset;
    if (!push(event))
        return false;
    // Each channel's keys are spread over 64-bit words: the upper bits of the key choose the word,
    // the lower six the bit. Key 60 is bit 60 of word 0, key 100 is bit 36 of word 1.
    const std::uint64_t bit = std::uint64_t{1} << (key & 63);
    std::atomic<std::uint64_t>& word = held[channel][key >> 6];
    if (velocity127 > 0.0f)
        word.fetch_or(bit, std::memory_order_relaxed);
    else
        word.fetch_and(~bit, std::memory_order_relaxed);
    return true;
}

bool AM_PluginAdapterCore::addNoteOn(int channel, int key, double velocity, std::uint32_t offset) noexcept
{
    if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys || !std::isfinite(velocity))
        return false;
    // The host's velocity runs from 0 to 1 and the engine's from 0 to 127. Zero or less becomes a
    // note-off; 0.5 becomes 63.5; 0.001 would give 0.127 and is raised to 1.
    if (velocity <= 0.0)
        return addNoteOff(channel, key, offset);
    // A note-on is never heard as a note-off, however soft.
    const float velocity127 = std::clamp(static_cast<float>(velocity * 127.0), 1.0f, 127.0f);
    return pushNote(channel, key, velocity127, offset);
}

bool AM_PluginAdapterCore::addNoteOff(int channel, int key, std::uint32_t offset) noexcept
{
    // -1 is the wildcard for channel or key. Anything lower, or beyond the table, is refused
    // before it can be used as an index.
    if (channel >= kChannels || key >= kKeys || channel < -1 || key < -1)
        return false;
    if (channel >= 0 && key >= 0)
        return pushNote(channel, key, 0.0f, offset);
    // Wildcards: every held note that matches the given channel or key.
    bool ok = true;
    const int firstChannel = channel < 0 ? 0 : channel;
    const int lastChannel = channel < 0 ? kChannels - 1 : channel;
    // Channel -1 with key 60 looks at key 60 on every channel; channel 3 with key -1 looks at
    // every key of channel 3. pushNote() stands ahead of "&& ok" so that one failure does not
    // short-circuit the remaining note-offs. If nothing is held, nothing is queued and the answer
    // is true.
    for (int c = firstChannel; c <= lastChannel; ++c)
        for (int k = (key < 0 ? 0 : key); k <= (key < 0 ? kKeys - 1 : key); ++k)
            if (isNoteHeld(c, k))
                ok = pushNote(c, k, 0.0f, offset) && ok;
    return ok;
}

bool AM_PluginAdapterCore::addMidi(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t offset) noexcept
{
    // Only channel messages pass, status 0x80 to 0xEF. Data bytes without a status byte and system
    // messages from 0xF0 up are refused.
    if (bytes == nullptr || size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return false;
    const std::uint8_t status = bytes[0] & 0xF0;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    // 0xC9 0x05 is complete with two bytes, while 0xB0 0x07 is refused as too short.
    const std::uint32_t needed = (status == 0xC0 || status == 0xD0) ? 2 : 3;
    if (size < needed)
        return false;
    const int channel = bytes[0] & 0x0F;
    // Notes go through the held-note table so that wildcards find them.
    if (status == 0x90 || status == 0x80) {
        const int key = bytes[1] & 0x7F;
        // A note-on with velocity 0 becomes a note-off by way of pushNote(). The release velocity
        // of a 0x80 message is dropped.
        const int velocity = status == 0x90 ? (bytes[2] & 0x7F) : 0;
        return pushNote(channel, key, static_cast<float>(velocity), offset);
    }
    BlockEvent event;
    event.kind = BlockEvent::kMidi;
    // Only the bytes that belong to the message are copied; "needed" is at most 3, however large a
    // buffer the host passes.
    std::memcpy(event.bytes, bytes, needed);
    event.offset = offset;
    return push(event);
}

bool AM_PluginAdapterCore::addParameterChange(std::uint32_t hostIndex, double plainValue,
                                              std::uint32_t offset) noexcept
{
    const ParamDef* record = parameterRecord(hostIndex);
    if (record == nullptr || !std::isfinite(plainValue))
        return false;
    BlockEvent event;
    event.kind = BlockEvent::kParameter;
    // The host's index is turned into the engine's catalogue index while queuing, so
    // deliverEvents() and the editor queue work with catalogue indices only.
    event.index = audioMan->getCatalogueIndex(static_cast<std::int32_t>(hostIndex));
    event.value = std::clamp(static_cast<float>(plainValue), record->minimum, record->maximum);
    event.offset = offset;
    // A negative index means the host's parameter has no catalogue entry. It is tested first, so
    // such an event never takes a place in the list.
    if (event.index < 0 || !push(event))
        return false;
    // The editor hears of a change only once the event was accepted. If its queue is full the
    // change is not waited for; the flag is raised instead, and the next drain reports that it was
    // incomplete.
    if (editorAttached.load(std::memory_order_acquire) &&
        !editorChanges.tryPush(EditorChange{event.index, event.value}))
        editorChangesLost.store(true, std::memory_order_release);
    return true;
}

void AM_PluginAdapterCore::setEditorAttached(bool attached) noexcept
{
    // What an earlier editor left behind is not this one's.
    editorAttached.store(false, std::memory_order_release);
    for (EditorChange change; editorChanges.tryPop(change);) {
    }
    editorChangesLost.store(false, std::memory_order_release);
    editorAttached.store(attached, std::memory_order_release);
}

bool AM_PluginAdapterCore::drainEditorChanges(EditorChangeSink sink, void* context) noexcept
{
    // Only what was queued when the drain began: a host that automates
    // without pause cannot keep the main thread here.
    const bool complete = !editorChangesLost.exchange(false, std::memory_order_acq_rel);
    for (int taken = 0; taken < kEditorQueueSize; ++taken) {
        EditorChange change;
        if (!editorChanges.tryPop(change))
            break;
        // Without a sink the changes are still taken out, which simply empties the queue.
        if (sink != nullptr)
            sink(change.index, change.value, context);
    }
    return complete;
}

bool AM_PluginAdapterCore::addAllNotesOff(std::uint32_t offset) noexcept
{
    BlockEvent event;
    event.kind = BlockEvent::kAllNotesOff;
    event.offset = offset;
    // As in pushNote(), the table follows the event: if the event finds no room, the notes still
    // count as held.
    if (!push(event))
        return false;
    for (auto& row : held)
        for (auto& word : row)
            word.store(0, std::memory_order_relaxed);
    return true;
}

bool AM_PluginAdapterCore::isNoteHeld(int channel, int key) const noexcept
{
    if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys)
        return false;
    return (held[channel][key >> 6].load(std::memory_order_relaxed) >> (key & 63)) & 1u;
}

// ---------------------------------------------------------------------------
// The block call

void AM_PluginAdapterCore::writeTransport(const AM_AdapterTransport* transport) noexcept
{
    // Without a transport the host counts as stopped, and tempo, bar length and position keep
    // their last values. Tempo has to be written before the position, which is computed from it.
    EngineData& engine = *audioMan->getEngineData();
    const bool playing = transport != nullptr && transport->playing;
    if (transport != nullptr) {
        if (transport->hasTempo && transport->tempoBpm > 0.0 && std::isfinite(transport->tempoBpm))
            engine.tempo = transport->tempoBpm;
        // The bar length is counted in quarter notes: 4/4 gives 4, 6/8 gives 6 * 4 / 8 = 3, and
        // 7/8 gives 3.5.
        if (transport->hasTimeSignature && transport->numerator > 0 && transport->denominator > 0)
            engine.barLength = static_cast<float>(transport->numerator * 4.0 / transport->denominator);
    }
    engine.hostPlaying = playing ? 1 : 0;
    if (playing && transport->hasPosition && std::isfinite(transport->songPositionBeats)) {
        // The host's position of its block's first frame, taken back to the
        // engine's next chunk; half a frame of difference is rounding.
        const double beatsPerFrame = engine.tempo / 60.0 * engine.secondsPerSample;
        // At 120 bpm and 48000 Hz one frame is 120 / 60 / 48000, about 0.0000417 beats. With a
        // render lead of 16 frames the position lies about 0.00067 beats before the host's.
        const double position = transport->songPositionBeats - beatsPerFrame * audioMan->getRenderLead();
        // The host's position is taken over on a start, and after that only when it differs by
        // more than half a frame, as it does after a jump or a loop. Otherwise the engine's own
        // running position stays. The negated comparison is also true when the engine's position
        // is NaN, so that is replaced as well.
        if (playing != wasPlaying || !(std::fabs(position - engine.songPosition) <= 0.5 * beatsPerFrame)) {
            engine.songPosition = position;
            // The bar that holds the engine's position.
            const double barStart = transport->barStartBeats;
            // The render lead can take the position back across a bar line. With the host at bar
            // start 8 in 4/4 and the engine's position at 7.9993, the bar that counts starts at 4.
            engine.barStart = static_cast<float>(position < barStart ? barStart - engine.barLength : barStart);
        }
    }
    // A start of the transport resets nothing, in any format: what sounds
    // then goes on sounding. Ardour's export plays a pre-roll with the
    // transport stopped and starts it 768 frames before the export's first
    // frame; a reset there cut the tails of the pre-roll's notes that its own
    // synths and our VST2 carry into the export's first frames, as it cut a
    // note held while the user pressed play.
    if (playing != wasPlaying) {
        wasPlaying = playing;
        audioMan->setTransportChanged();
    }
}

void AM_PluginAdapterCore::writeChannels(const AM_AdapterBlock& block) noexcept
{
    EngineData& engine = *audioMan->getEngineData();
    // All pointers are cleared first, so that a channel the host does not pass in this block is
    // null and does not keep a buffer of an earlier block, which the host may have released.
    std::fill(std::begin(engine.outputChannels), std::end(engine.outputChannels), nullptr);
    std::fill(std::begin(engine.inputChannels), std::end(engine.inputChannels), nullptr);
    std::fill(std::begin(engine.auxInputChannels), std::end(engine.auxInputChannels), nullptr);
    // Channels beyond kChannels are ignored, for outputs as for the inputs below. The loop
    // conditions also cover a count given with a null array.
    const std::uint32_t outputs = std::min<std::uint32_t>(block.outputCount, kChannels);
    for (std::uint32_t c = 0; block.outputs != nullptr && c < outputs; ++c)
        engine.outputChannels[c] = block.outputs[c];
    // A single output serves both sides.
    if (outputs == 1)
        engine.outputChannels[1] = engine.outputChannels[0];
    const std::uint32_t inputs = std::min<std::uint32_t>(block.inputCount, kChannels);
    // The engine's arrays hold non-const pointers, hence the cast; it changes the type only and
    // copies no samples.
    for (std::uint32_t c = 0; block.inputs != nullptr && c < inputs; ++c)
        engine.inputChannels[c] = const_cast<float*>(block.inputs[c]);
    const std::uint32_t aux = std::min<std::uint32_t>(block.auxInputCount, kChannels);
    for (std::uint32_t c = 0; block.auxInputs != nullptr && c < aux; ++c)
        engine.auxInputChannels[c] = const_cast<float*>(block.auxInputs[c]);
}

int AM_PluginAdapterCore::lastProgramChange() const noexcept
{
    // Searched from the end, so the first hit is the program change queued last. Queue order
    // decides here, not the offset.
    for (int i = eventCount - 1; i >= 0; --i)
        if (events[i].kind == BlockEvent::kMidi && (events[i].bytes[0] & 0xF0) == 0xC0)
            return i;
    return -1;
}

void AM_PluginAdapterCore::deliverEvents() noexcept
{
    // Of a block's program changes only the last one is carried out: each
    // replaces the whole patch, so the ones before it would not be heard.
    // Sequencers open a track with a program reset on every channel (Ardour's
    // MIDI generator sends bank 0, program = channel, on channels 1 to 16,
    // then the drum kit, bank 1 program 0, on channel 10, in its first block);
    // loading each would replace the state the host just restored with
    // whichever of them has a preset.
    // The first block after a restored state carries out none: hosts send
    // their start-up program messages there (see programChangesHeld).
    const int lastProgram = heldPrograms.load(std::memory_order_acquire) ? -1 : lastProgramChange();
    for (int i = 0; i < eventCount; ++i) {
        const BlockEvent& event = events[i];
        if (event.kind == BlockEvent::kMidi && (event.bytes[0] & 0xF0) == 0xC0 && i != lastProgram)
            continue;
        // Offsets are unsigned on the host's side and signed in the engine. The limit keeps a huge
        // one from turning negative.
        const auto offset = static_cast<std::int32_t>(std::min<std::uint32_t>(event.offset, INT32_MAX));
        switch (event.kind) {
        case BlockEvent::kNote:
            audioMan->addMidiEvent(AM_MidiEvent::kNote, event.channel, offset, static_cast<float>(event.key),
                                   event.value);
            break;
        case BlockEvent::kMidi:
            audioMan->receiveMidiMessage(event.bytes, offset);
            break;
        case BlockEvent::kParameter:
            audioMan->addMidiEvent(AM_MidiEvent::kParameterChange, event.index, offset, event.value, 0.0f);
            break;
        case BlockEvent::kAllNotesOff:
            // 123 is the MIDI controller number of All Notes Off.
            audioMan->addMidiEvent(AM_MidiEvent::kAllNotesOff, 0, offset, 123.0f, 0.0f);
            break;
        }
    }
    // The list is emptied only after everything has been handed over; the program changes skipped
    // above are gone with it and do not return in the next block.
    eventCount = 0;
}

void AM_PluginAdapterCore::applyParameterChanges() noexcept
{
    DenormalGuard guard;
    // Parameter changes are applied at once and the other events close up in place. kept never
    // runs ahead of i, so no event is overwritten before it is read, and the order stays: note,
    // parameter, note, parameter leaves the two notes in sequence. The false argument marks the
    // index as a catalogue index.
    int kept = 0;
    for (int i = 0; i < eventCount; ++i) {
        if (events[i].kind == BlockEvent::kParameter)
            audioMan->setParameterValue(events[i].index, false, events[i].value);
        else
            events[kept++] = events[i];
    }
    eventCount = kept;
}

void AM_PluginAdapterCore::processBlock(const AM_AdapterBlock& block) noexcept
{
    // Events are thrown away during shutdown, since no later block will play them.
    if (audioMan->isShuttingDown()) {
        eventCount = 0;
        return;
    }
    // A block while inactive, or one larger than announced, is only recorded as a host fault. The
    // block is still processed, and the message is written later by logHostFaults(), away from
    // this thread.
    if (!active.load(std::memory_order_acquire)) {
        noteHostFault(kFaultProcessInactive);
    } else {
        const std::uint32_t maximum = maxBlockFrames.load(std::memory_order_relaxed);
        if (maximum > 0 && block.frames > maximum)
            noteHostFault(kFaultBlockOverMaximum);
    }
    DenormalGuard guard;
    // The block's events go to the block thread's own list: the audio
    // thread meets no other thread on its way into the block.
    AM_AudioMan::BlockInputScope blockInput(*audioMan);
    EngineData& engine = *audioMan->getEngineData();
    if (block.frames == 0) {
        // Nothing is rendered. The block routine's 0-frame entry applies the
        // parameter changes on this thread (inside its audio-thread scope, so
        // that nothing they cause calls the host from here) and keeps every
        // other event for the next block; it returns before any ramp, which
        // would divide by the frame count. A layout the entry does not serve
        // gets its parameter changes applied here.
        if (audioMan->getPluginIdentity()->outputPortCount >= 2) {
            applyParameterChanges();
            // The events kept for the next block came with offsets in a block of no frames, so
            // they are set to its first frame.
            for (int i = 0; i < eventCount; ++i)
                events[i].offset = 0;
            return;
        }
        // The output pointers still name the previous block's buffers, so they are cleared before
        // the engine is entered without frames.
        std::fill(std::begin(engine.outputChannels), std::end(engine.outputChannels), nullptr);
        engine.frameCount = 0;
        deliverEvents();
        audioMan->processBlock();
        return;
    }
    // The frame count first: the render lead of the transport depends on it.
    engine.frameCount = block.frames;
    audioMan->setBlockOffline(block.offline);
    // Transport, channels and events all have to be in the engine before its processBlock() runs.
    // deliverEvents() also has to come before heldPrograms is cleared below.
    writeTransport(block.transport);
    writeChannels(block);
    deliverEvents();
    audioMan->processBlock();
    // Cleared only after a block with frames. A 0-frame call returns earlier, so it does not use
    // up the hold on program changes that loadState() set.
    heldPrograms.store(false, std::memory_order_release);
    // Collected after rendering, so that controller messages delivered with this block are
    // included.
    collectControllerMoves();
}

// ---------------------------------------------------------------------------
// Learned controllers to the editor and the host

void AM_PluginAdapterCore::collectControllerMoves() noexcept
{
    audioMan->takeControllerMoves(&AM_PluginAdapterCore::controllerMoved, this);
}

void AM_PluginAdapterCore::controllerMoved(std::int32_t catalogueIndex, void* context)
{
    // Called back by takeControllerMoves() of the engine with this core as context. The value is
    // read back from the engine, so the editor gets the parameter's current value and not a
    // controller position.
    auto* self = static_cast<AM_PluginAdapterCore*>(context);
    const float value = self->audioMan->getParameterValue(catalogueIndex, false);
    if (self->editorAttached.load(std::memory_order_acquire) &&
        !self->editorChanges.tryPush(EditorChange{catalogueIndex, value}))
        self->editorChangesLost.store(true, std::memory_order_release);
    // A negative result means the host has no such parameter. The editor has been told by then,
    // and only the host's part is skipped.
    const std::int32_t hostIndex = self->audioMan->getMappedIndex(catalogueIndex);
    if (hostIndex >= 0)
        self->markHostMove(static_cast<std::uint32_t>(hostIndex));
}

void AM_PluginAdapterCore::markHostMove(std::uint32_t hostIndex) noexcept
{
    // An index beyond the bit table is left out, as it would write past the table's end.
    if (hostIndex >= kHostMoveWords * 64)
        return;
    // Index 70 is bit 6 of word 1. Several moves of one parameter fall together in one bit, since
    // the value is read only when the move is taken. The bit is set before the flag, so a reader
    // that sees the flag also finds the bit.
    hostMoves[hostIndex >> 6].fetch_or(std::uint64_t{1} << (hostIndex & 63), std::memory_order_release);
    hostMoved.store(true, std::memory_order_release);
}

bool AM_PluginAdapterCore::takeControllerMoves(ControllerMoveSink sink, void* context) noexcept
{
    // The flag is taken down before the words are read: a move that arrives during the scan raises
    // it again and is found by the next call at the latest. Without a sink the flag stays up and
    // nothing is lost.
    if (sink == nullptr || !hostMoved.exchange(false, std::memory_order_acq_rel))
        return false;
    for (std::uint32_t word = 0; word < kHostMoveWords; ++word) {
        std::uint64_t bits = hostMoves[word].exchange(0, std::memory_order_acq_rel);
        while (bits != 0) {
            const auto hostIndex = word * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
            // Clears the lowest set bit. Bits 1010 give index 1 first, then 1000 gives index 3,
            // and then the word is done.
            bits &= bits - 1;
            double value = 0.0;
            // A move the sink refuses is marked again for the next call. It cannot loop here,
            // because this pass works on its own copy of the word.
            if (parameterValue(hostIndex, value) && !sink(hostIndex, value, context))
                markHostMove(hostIndex);
        }
    }
    return true;
}

void AM_PluginAdapterCore::setBypassed(bool on) noexcept
{
    audioMan->setBypassed(on);
}

bool AM_PluginAdapterCore::isBypassed() const noexcept
{
    return audioMan->isBypassed();
}

// ---------------------------------------------------------------------------
// Parameters

std::uint32_t AM_PluginAdapterCore::parameterCount() const noexcept
{
    const std::int32_t count = audioMan->getParameterCount(true);
    return count > 0 ? static_cast<std::uint32_t>(count) : 0u;
}

std::uint32_t AM_PluginAdapterCore::parameterAtListPosition(std::uint32_t position) const noexcept
{
    // The order is built once, on the first request, and then only read. It groups parameters by
    // module and keeps index order within each group: with modules A, B, A, C, B for indices 0 to
    // 4, the list reads 0, 2, 1, 4, 3. Each index appears exactly once.
    std::call_once(listOrderMade, [this] {
        try {
            const std::uint32_t count = parameterCount();
            std::vector<std::int32_t> modules; // in the order of their first parameter
            std::vector<std::vector<std::uint32_t>> members;
            for (std::uint32_t index = 0; index < count; ++index) {
                const ParamDef* record = parameterRecord(index);
                // Parameters without a record share the group -1, so the list still covers every
                // index.
                const std::int32_t module = record != nullptr ? record->moduleId : -1;
                auto at = std::find(modules.begin(), modules.end(), module);
                if (at == modules.end()) {
                    modules.push_back(module);
                    members.emplace_back();
                    at = modules.end() - 1;
                }
                members[static_cast<std::size_t>(at - modules.begin())].push_back(index);
            }
            for (const std::vector<std::uint32_t>& group : members)
                listOrder.insert(listOrder.end(), group.begin(), group.end());
        } catch (...) {
            listOrder.clear(); // no room: the list stays in index order
        }
    });
    // A position outside the list stands for itself, which also covers the cleared list after a
    // failed build.
    return position < listOrder.size() ? listOrder[position] : position;
}

// Returns null for an index outside the host's range, and the other parameter methods use that as
// their validity check. The true argument tells the engine that the index is in the host's space.
const ParamDef* AM_PluginAdapterCore::parameterRecord(std::uint32_t hostIndex) const noexcept
{
    if (hostIndex >= parameterCount())
        return nullptr;
    return audioMan->getParameterRecord(static_cast<std::int32_t>(hostIndex), true);
}

bool AM_PluginAdapterCore::parameterValue(std::uint32_t hostIndex, double& plainValue) const noexcept
{
    if (parameterRecord(hostIndex) == nullptr)
        return false;
    plainValue = hostValue(audioMan->getParameterValue(static_cast<std::int32_t>(hostIndex), true));
    return true;
}

// Widening 0.1f directly gives 0.10000000149011612, which a host would show or store. By way of
// the text "0.1" it becomes the double 0.1, and casting that back to float gives the same float
// again.
double AM_PluginAdapterCore::hostValue(float value) noexcept
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    // The shortest text that reads back as this float, read as a double.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    // The direct widening stays as the result if the text cannot be written.
    double widened = static_cast<double>(value);
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, widened);
    return widened;
}

bool AM_PluginAdapterCore::setParameterValue(std::uint32_t hostIndex, double plainValue) noexcept
{
    const ParamDef* record = parameterRecord(hostIndex);
    if (record == nullptr || !std::isfinite(plainValue))
        return false;
    // Same limits as addParameterChange(), but the value goes to the engine at once instead of
    // waiting for a block.
    const float value = std::clamp(static_cast<float>(plainValue), record->minimum, record->maximum);
    audioMan->setParameterValue(static_cast<std::int32_t>(hostIndex), true, value);
    return true;
}

double AM_PluginAdapterCore::toNormalized(std::uint32_t hostIndex, double plainValue) const noexcept
{
    const ParamDef* record = parameterRecord(hostIndex);
    // A range without width has no position to report; returning 0 avoids a division by zero.
    if (record == nullptr || !std::isfinite(plainValue) || !(record->maximum > record->minimum))
        return 0.0;
    const double span = double(record->maximum) - double(record->minimum);
    // With a range from -24 to 12, a value of -6 gives 18 / 36 = 0.5. Values outside the range end
    // at 0 or 1.
    return std::clamp((plainValue - record->minimum) / span, 0.0, 1.0);
}

double AM_PluginAdapterCore::fromNormalized(std::uint32_t hostIndex, double normalizedValue) const noexcept
{
    const ParamDef* record = parameterRecord(hostIndex);
    if (record == nullptr)
        return 0.0;
    // NaN and infinity count as position 0, the minimum.
    const double position = std::isfinite(normalizedValue) ? std::clamp(normalizedValue, 0.0, 1.0) : 0.0;
    double value = record->minimum + position * (double(record->maximum) - double(record->minimum));
    // Stepped kinds land on whole values: in a range from 0 to 4, position 0.3 gives 1.2 and
    // becomes 1. The clamp afterwards keeps a rounded value inside the range.
    if (record->kind() == AM_ParamTypeInteger || record->kind() == AM_ParamTypeParamIndex)
        value = std::round(value);
    return std::clamp(value, double(record->minimum), double(record->maximum));
}

bool AM_PluginAdapterCore::parameterToText(std::uint32_t hostIndex, double plainValue, std::string& text) const
{
    const ParamDef* record = parameterRecord(hostIndex);
    if (record == nullptr || !std::isfinite(plainValue))
        return false;
    const float value = std::clamp(static_cast<float>(plainValue), record->minimum, record->maximum);
    const FixedString32* names = nullptr;
    const std::int32_t count = audioMan->getParameterValueNames(static_cast<std::int32_t>(hostIndex), &names, true);
    if (count > 0 && names != nullptr) {
        // The names are counted from the minimum: with a minimum of 1, the value 3 reads entry 2.
        // Values outside the list fall through to the number with its unit.
        const auto at = static_cast<std::int32_t>(std::lround(value - record->minimum));
        // A value the lists leave out ("#hidden") reads as its number.
        if (at >= 0 && at < count && std::strcmp(names[at].c_str(), "#hidden") != 0) {
            text.assign(names[at].c_str());
            return true;
        }
    }
    static const AM_UnitValueToStringObject withUnit("unit");
    // Zero-filled, so that a formatter that writes nothing leaves an empty text, which is returned
    // as failure.
    char buffer[valueTextCapacity] = {};
    withUnit.valueToString(nullptr, record, &value, buffer);
    text.assign(buffer);
    return !text.empty();
}

bool AM_PluginAdapterCore::textToParameter(std::uint32_t hostIndex, const std::string& input,
                                           double& plainValue) const
{
    const ParamDef* record = parameterRecord(hostIndex);
    if (record == nullptr)
        return false;
    const std::string_view text = trimmed(input);
    const FixedString32* names = nullptr;
    const std::int32_t count = audioMan->getParameterValueNames(static_cast<std::int32_t>(hostIndex), &names, true);
    for (std::int32_t i = 0; names != nullptr && i < count; ++i) {
        // Names are tried before numbers and must match exactly, including case. A list entry that
        // looks like a number therefore gives its place in the list, not the number.
        if (text == std::string_view(names[i].c_str())) {
            plainValue = record->minimum + static_cast<float>(i);
            return true;
        }
    }
    // std::strtod needs a zero-ended text, which a view does not promise. "end" and "rest" point
    // into this copy, so it has to live until the unit has been compared.
    const std::string copy(text);
    char* end = nullptr;
    double number = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str() || !std::isfinite(number))
        return false;
    std::string_view rest = trimmed(std::string_view(end));
    const std::string_view unit = record->unitView();
    // Prefixes the formatters write: "1.50kHz", "2.00s" for a unit of ms.
    if (!rest.empty() && rest.front() == 'k' && rest != unit) {
        number *= 1000.0;
        rest.remove_prefix(1);
    } else if (unit == "ms" && rest == "s") {
        // "2.00s" becomes 2000, and the rest is set to the unit so that the check below accepts
        // it.
        number *= 1000.0;
        rest = unit;
    }
    // A bare number is accepted, also after a lone "k". Any other unit is refused, except "%"
    // where the parameter has no unit of its own.
    if (!rest.empty() && rest != unit && !(unit.empty() && rest == "%"))
        return false;
    if (record->kind() == AM_ParamTypeInteger || record->kind() == AM_ParamTypeParamIndex)
        number = std::round(number);
    // A number outside the range is moved to the nearest limit and not refused.
    plainValue = std::clamp(number, static_cast<double>(record->minimum), static_cast<double>(record->maximum));
    return true;
}

// ---------------------------------------------------------------------------
// Main-thread work and the worker

void AM_PluginAdapterCore::onTimer() noexcept
{
    std::lock_guard<std::mutex> lock(mainWork);
    audioMan->onTimer();
    for (auto it = archiveJobs.begin(); it != archiveJobs.end();) {
        // Starts as true so that a job whose tick throws is logged and removed, and not ticked
        // again on each timer call.
        bool finished = true;
        try {
            finished = (*it)->tick() == AM_FileArchive::MainThreadSide::Tick::Finished;
        } catch (const std::exception& error) {
            logMessage("AM_PluginAdapterCore: a sound-set job's end failed: %s\n", error.what());
        }
        it = finished ? archiveJobs.erase(it) : it + 1;
    }
    logHostFaults();
}

// The job belongs to this function whatever happens; a null job is ignored. An adopted one is
// ticked by onTimer() until it finishes.
void AM_PluginAdapterCore::adoptArchiveJob(std::unique_ptr<AM_FileArchive::MainThreadSide> job) noexcept
{
    if (!job)
        return;
    try {
        archiveJobs.push_back(std::move(job));
    } catch (...) {
        // No room: the job is stopped and joined here.
    }
}

void AM_PluginAdapterCore::noteWrongThread(const char* function) noexcept
{
    // Only the first offending function is kept, as the exchange succeeds only while the pointer
    // is null. The pointer itself is stored, so the name must outlive the core, as a string
    // literal does.
    const char* none = nullptr;
    wrongThreadFunction.compare_exchange_strong(none, function, std::memory_order_relaxed);
    noteHostFault(kFaultWrongThread);
}

void AM_PluginAdapterCore::logHostFaults() noexcept
{
    // Takes the faults noted but not yet logged, so each kind is written once per instance. With
    // faults 0110 and 0010 already logged, only 0100 is fresh.
    const std::uint32_t fresh = hostFaults.load(std::memory_order_relaxed) & ~hostFaultsLogged;
    if (fresh == 0)
        return;
    hostFaultsLogged |= fresh;
    if ((fresh & kFaultActivatedTwice) != 0)
        logMessage("AM_PluginAdapterCore: the host activated the instance while it was active\n");
    if ((fresh & kFaultBlockOverMaximum) != 0)
        logMessage("AM_PluginAdapterCore: the host sent a block larger than the %u frames it announced\n",
                   static_cast<unsigned>(maxBlockFrames.load(std::memory_order_relaxed)));
    if ((fresh & kFaultProcessInactive) != 0)
        logMessage("AM_PluginAdapterCore: the host sent a block while the instance was inactive\n");
    if ((fresh & kFaultWrongThread) != 0) {
        const char* function = wrongThreadFunction.load(std::memory_order_relaxed);
        logMessage("AM_PluginAdapterCore: the host called %s on a thread its format rules out\n",
                   function != nullptr ? function : "a function");
    }
}

void AM_PluginAdapterCore::runDeferredWork() noexcept
{
    // Worker, timer and state calls meet at this mutex, so deferred work never runs while a state
    // is saved or loaded.
    std::lock_guard<std::mutex> lock(mainWork);
    audioMan->runDeferredWork();
    logHostFaults();
}

bool AM_PluginAdapterCore::hasDeferredWork() const noexcept
{
    return audioMan->hasDeferredWork();
}

bool AM_PluginAdapterCore::startWorker(std::uint32_t intervalMs) noexcept
{
    // A running worker is left as it is and the call answers false; its interval does not change.
    if (worker.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        // Both flags are reset so that a worker can be started again after stopWorker(), which
        // leaves workerStop set.
        workerStop = false;
        workerKick = false;
    }
    try {
        // An interval of 0 would make every wait end at once and keep the thread spinning, so at
        // least 1 ms is used.
        worker = std::thread(&AM_PluginAdapterCore::workerLoop, this, std::max<std::uint32_t>(intervalMs, 1));
    } catch (...) {
        return false;
    }
    return true;
}

// Does nothing without a worker, so it may be called repeatedly. It waits for work in progress,
// and that work needs mainWork: a caller that holds mainWork would wait for ever, as would the
// worker calling it on itself.
void AM_PluginAdapterCore::stopWorker() noexcept
{
    if (!worker.joinable())
        return;
    {
        // The flag is set under the mutex so that it cannot fall between the worker's test and its
        // sleep, where the wake-up would be missed.
        std::lock_guard<std::mutex> lock(workerMutex);
        workerStop = true;
    }
    workerWake.notify_all();
    worker.join();
}

void AM_PluginAdapterCore::wakeWorker() noexcept
{
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        // The kick stays set if the worker is busy, and its next wait then ends at once, so a
        // request made during a run is not lost.
        workerKick = true;
    }
    workerWake.notify_all();
}

void AM_PluginAdapterCore::workerLoop(std::uint32_t intervalMs)
{
    std::unique_lock<std::mutex> lock(workerMutex);
    while (!workerStop) {
        // Ends on a stop, a kick or the interval. A timeout also leads to a look at the deferred
        // work, so work is found without a kick.
        workerWake.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return workerStop || workerKick; });
        if (workerStop)
            break;
        // The kick is cleared under the lock and before the work, so that one arriving during the
        // work counts for the next round. The lock is then released so that wakeWorker() and
        // stopWorker() need not wait for the work itself.
        workerKick = false;
        lock.unlock();
        if (audioMan->hasDeferredWork())
            runDeferredWork();
        lock.lock();
    }
}

// ---------------------------------------------------------------------------
// State

bool AM_PluginAdapterCore::saveState(std::string& text) noexcept
{
    try {
        std::lock_guard<std::mutex> lock(mainWork);
        const AM_PatchTextBuffer patch = audioMan->getPatch(true, nullptr);
        // An empty patch counts as failure, and the caller's text is written only on success.
        if (patch.empty() || patch.length() == 0)
            return false;
        text.assign(patch.data(), static_cast<std::size_t>(patch.length()));
        return true;
    } catch (...) {
        return false;
    }
}

bool AM_PluginAdapterCore::stateSizeAllowed(std::uint64_t bytes, const char* format) noexcept
{
    // The refusal is built, and logged, only for a size above the limit.
    return bytes <= kMaxStateBytes || stateSizeRefusal(bytes, format).empty();
}

std::string AM_PluginAdapterCore::stateSizeRefusal(std::uint64_t bytes, const char* format, bool cutOff) noexcept
{
    // cutOff says that reading stopped before the end, so the byte count is only a lower bound.
    // Such a state is refused even if the count is within the limit, and the message says "more
    // than".
    if (bytes <= kMaxStateBytes && !cutOff)
        return {};
    try {
        const std::string refusal = formatText("a %s state of %s%llu bytes refused (at most %zu)",
                                               format != nullptr ? format : "", cutOff ? "more than " : "",
                                               static_cast<unsigned long long>(bytes), kMaxStateBytes);
        logMessage("AM_PluginAdapterCore: %s\n", refusal.c_str());
        return refusal;
    } catch (...) {
        return "a state larger than a state can be refused";
    }
}

bool AM_PluginAdapterCore::loadState(const char* text, std::size_t length, std::string* report) noexcept
{
    // Returns false so that each refusal can store its reason and leave in a single statement.
    const auto refuse = [report](const char* reason) {
        if (report != nullptr)
            *report = reason;
        return false;
    };
    if (report != nullptr)
        report->clear();
    if (text == nullptr || length == 0)
        return refuse("the state is empty");
    if (!stateSizeAllowed(length, formatName(coreFormat)))
        return refuse("the state is larger than a state can be");
    // The patch reader takes any text and resets what the text does not
    // mention: a state that is not a patch text (a damaged or foreign chunk)
    // would silently reset the instance, so it is refused here.
    // A patch with meta texts (author, description, ...) begins with its meta
    // block, which the writer puts ahead of the "#AM=" header.
    std::string_view head(text, length);
    // A UTF-8 byte order mark is skipped before the header is looked for. It is skipped only for
    // this check; the reader gets the text unchanged.
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    // The header has to show up within the first 4096 bytes, so a text of nothing but white space
    // is not scanned to its end.
    head = trimmed(head.substr(0, 4096));
    if (head.substr(0, 2) == "/*") {
        const std::string_view whole(text, length);
        const std::size_t end = whole.find("*/");
        if (end == std::string_view::npos)
            return refuse("not a patch (its meta block has no end)");
        head = trimmed(whole.substr(end + 2, 4096));
    }
    if (head.substr(0, 4) != "#AM=")
        return refuse("not a patch (it does not begin with \"#AM=\")");
    try {
        // The reader wants a zero-ended text of its own.
        std::string copy(text, length);
        std::lock_guard<std::mutex> lock(mainWork);
        const AM_PatchReadResult read =
            audioMan->loadPatchText(copy.c_str(), static_cast<std::int32_t>(copy.size()), AM_PatchReadHostState);
        // The reader's report is passed on for a state that was taken as well, so a filled report
        // does not by itself mean failure.
        if (report != nullptr)
            *report = read.report;
        const bool taken = AM_AudioMan::patchTaken(read);
        // Only a state that was really taken holds back the program changes of the next block;
        // after a refused one they work as usual.
        if (taken)
            heldPrograms.store(true, std::memory_order_release);
        return taken;
    } catch (...) {
        return refuse("the state could not be read");
    }
}

bool AM_PluginAdapterCore::loadPresetFile(const char* path, std::string* report) noexcept
{
    // The audio manager's load by path: the file's patch text with the
    // preset's name parameters, as MIDI program changes load presets too.
    if (report != nullptr)
        report->clear();
    if (path == nullptr || path[0] == '\0')
        return false;
    try {
        std::lock_guard<std::mutex> lock(mainWork);
        const AM_AudioMan::PresetLoadResult result = audioMan->loadPresetFile(boost::filesystem::path(path));
        // After success the report carries the reader's remarks, otherwise the reason of the
        // failure. Unlike loadState(), this load does not hold back program changes.
        if (report != nullptr)
            *report = result.loaded ? result.report : result.reason;
        return result.loaded;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Display parameters

void AM_PluginAdapterCore::parameterValueChanged(int catalogueIndex, const float* /*storage*/, float value)
{
    // Called by the engine's parameter manager, as create() registers the core as its listener.
    // The callback gets the catalogue index, not the host's, and runs on whichever thread changed
    // the value.
    if (DisplayCallback callback = displayCallback.load(std::memory_order_acquire))
        callback(catalogueIndex, value, displayContext.load(std::memory_order_acquire));
}

void AM_PluginAdapterCore::setDisplayCallback(DisplayCallback callback, void* context) noexcept
{
    // The context is stored before the callback, so a thread that sees the new callback also sees
    // the context that belongs to it.
    displayContext.store(context, std::memory_order_release);
    displayCallback.store(callback, std::memory_order_release);
}
