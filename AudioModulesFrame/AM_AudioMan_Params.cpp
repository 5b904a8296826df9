// Parameter services of the audio manager: catalogue adjustments, options,
// values in both index spaces, named values, data parameters, patch text,
// the processing reset, the swung transport step and the look-ups by name.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PatchMeta.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Turns names and indices into catalogue records and module entries, and changes parameters,
// options, patches and running state through them. Setters given a module and a parameter name go
// through editRecord, which searches the module table and then the catalogue. Parameters have two
// index spaces, the catalogue and a public list mapped onto it, and a value is written by
// catalogue index. A patch text passes a product check in some modes, is copied, and is then read
// by the parameter manager. A processing reset clears the output side first and then restarts
// transport, modules and gain.
constexpr std::uint32_t kBitAutomatable = 1u << 2;
constexpr std::uint32_t kBitLearnable = 1u << 3;
constexpr std::uint32_t kBit8 = 1u << 8;
constexpr std::uint32_t kBit24 = 1u << 24;
constexpr std::uint32_t kBit28 = 1u << 28;

} // namespace

// ---------------------------------------------------------------------------
// Name matching

bool AM_AudioMan::namesMatch(const char* field, std::size_t size, bool alternatives, const char* name)
{
    // A null name matches nothing, so the look-ups can pass their argument on unchecked.
    if (field == nullptr || name == nullptr)
        return false;
    const std::size_t nameLength = std::strlen(name);
    // The field may fill its whole size without a zero, hence strnlen. Comparing the lengths first
    // tells "Cut" from "Cutoff" and keeps memcmp inside the field.
    if (!alternatives)
        return strnlen(field, size) == nameLength && std::memcmp(field, name, nameLength) == 0;
    // A zero-separated list ended by an empty name, within the field.
    std::size_t at = 0;
    // With a field holding "Cut", a zero, "Cutoff" and two zeros, the name "Cutoff" fails on the
    // first pass (length 3 against 6), at moves to 4, and the second pass matches. An empty name
    // cannot match, because the loop stops at the first empty entry.
    while (at < size && field[at] != '\0') {
        const std::size_t length = strnlen(field + at, size - at);
        if (length == nameLength && std::memcmp(field + at, name, nameLength) == 0)
            return true;
        // The extra one skips the zero. A text that runs to the end of the field puts at beyond
        // size, which ends the loop.
        at += length + 1;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Catalogue adjustments

ParamDef* AM_AudioMan::editRecord(const char* module, const char* name)
{
    // The look-up yields a read-only record, whose index then fetches the editable one. An unknown
    // name or a missing parameter manager gives null, and the setters below then change nothing.
    const ParamDef* found = findParameter(module, name);
    return found != nullptr && paraMan != nullptr ? paraMan->editCatalogueEntry(found->index) : nullptr;
}

// Clears both capability bits and sets bits 24 and 28. Unlike setParameterNotAutomatable, it
// leaves bit 8 as it was.
void AM_AudioMan::setParameterNotAutomatableHidden(const char* module, const char* name)
{
    if (ParamDef* record = editRecord(module, name))
        record->flags = (record->flags & ~(kBitAutomatable | kBitLearnable)) | kBit24 | kBit28;
}

void AM_AudioMan::setParameterNotAutomatable(const char* module, const char* name)
{
    if (ParamDef* record = editRecord(module, name))
        record->flags = (record->flags & ~(kBitAutomatable | kBitLearnable)) | kBit8 | kBit24;
}

// Withdraws learning only; the automatable bit keeps its value.
void AM_AudioMan::setParameterNotLearnable(const char* module, const char* name)
{
    if (ParamDef* record = editRecord(module, name))
        record->flags = (record->flags & ~kBitLearnable) | kBit24;
}

void AM_AudioMan::setParameterHidden(const char* module, const char* name, bool keepLearnable)
{
    if (ParamDef* record = editRecord(module, name)) {
        // The automatable bit is cleared whatever keepLearnable says; that argument only decides
        // about the learnable bit.
        record->flags = (record->flags | kBit8 | kBit28) & ~kBitAutomatable;
        if (!keepLearnable)
            record->flags &= ~kBitLearnable;
    }
}

void AM_AudioMan::setModuleNotAutomatable(const char* module)
{
    const std::int32_t moduleIndex = findModuleIndex(module);
    if (moduleIndex < 0 || paraMan == nullptr)
        return;
    // The whole catalogue is walked, so the records of a module need not lie next to each other.
    for (int k = 0; k < paraMan->getCatalogueCount(); ++k) {
        ParamDef* record = paraMan->editCatalogueEntry(k);
        if (record->moduleId == moduleIndex)
            record->flags = (record->flags & ~(kBitAutomatable | kBitLearnable)) | kBit8;
    }
}

void AM_AudioMan::setParameterRevision(const char* module, const char* name, std::int32_t revision)
{
    if (ParamDef* record = editRecord(module, name))
        record->order = revision;
}

// Stores the three numbers as given. Nothing here checks that the default lies between the limits
// or adjusts the current value, so the caller must pass a consistent set.
void AM_AudioMan::setParameterRange(const char* module, const char* name, float minimum, float maximum,
                                    float defaultValue)
{
    if (ParamDef* record = editRecord(module, name)) {
        record->minimum = minimum;
        record->maximum = maximum;
        record->defaultValue = defaultValue;
    }
}

void AM_AudioMan::makeAutomatable(const char* module, const char* name, std::int32_t revision)
{
    ParamDef* record = editRecord(module, name);
    if (record == nullptr)
        return;
    // Read before the record is overwritten, because the log text reports the earlier revision.
    const std::int32_t old = record->order;
    // Only this bit is set: a learnable bit cleared earlier by setParameterNotAutomatable stays
    // cleared.
    record->flags |= kBitAutomatable;
    record->order = revision;
    if (revision != 0)
        return;
    const std::string shortName(record->shortNameView());
    if (old != 0)
        logMessage("DANGER: makeAutomatable implicitly sets the revision of parameter %s of module %s to 0 but it "
                   "was %d before!!!. See FRAME-2049 for details.",
                   shortName, module, old);
    else
        logMessage("WARNING: makeAutomatable implicitly sets the revision of parameter %s of module %s to 0 but it "
                   "was 0 anyways. See FRAME-2049 for details.",
                   shortName, module);
}

void AM_AudioMan::setParameterDefaultSource(const char* module, const char* name, const char* source)
{
    // The default of such a parameter is the number of the source, converted to float to fit the
    // record.
    if (ParamDef* record = editRecord(module, name))
        record->defaultValue = static_cast<float>(findModulationSource(source));
}

// The change is relative, so repeated calls add up: a maximum of 7 with an amount of 2 becomes 9,
// then 11. A negative amount lowers it.
void AM_AudioMan::addToParameterMaximum(const char* module, const char* name, std::int32_t amount)
{
    if (ParamDef* record = editRecord(module, name))
        record->maximum += static_cast<float>(amount);
}

void AM_AudioMan::setModuleParameterDefault(AM_AudioObject* module, const char* name, float value)
{
    if (module == nullptr)
        return;
    // The edit goes by short name and not by the object, so it reaches the first entry of the
    // module table that carries this name.
    if (ParamDef* record = editRecord(module->getShortName(), name))
        record->defaultValue = value;
}

void AM_AudioMan::setParameterDefault(const char* module, const char* name, float value)
{
    if (ParamDef* record = editRecord(module, name))
        record->defaultValue = value;
}

void AM_AudioMan::setParameterMaximum(const char* module, const char* name, float value)
{
    if (ParamDef* record = editRecord(module, name))
        record->maximum = value;
}

void AM_AudioMan::loadDefaultPatch()
{
    // The text written by the parameter manager is read straight back with AM_PatchReadReapply, a
    // mode for which loadPatchText does not ask for a product line.
    const AM_PatchTextBuffer text = getPatch(false, nullptr);
    if (!text.empty())
        loadPatchFromMemory(text.data(), static_cast<std::int32_t>(text.length()), AM_PatchReadReapply);
}

// ---------------------------------------------------------------------------
// Options

int AM_AudioMan::setOption(int type, int value)
{
    if (type < 0 || type >= kOptionCount)
        return -1;
    // Stored before the branches below, so that code they call already gets the new value from
    // getOption. The atomic_ref lets threads share the plain array without torn values; relaxed
    // order promises nothing about other data.
    std::atomic_ref<std::int32_t>(options[type]).store(value, std::memory_order_relaxed);
    if (type == AM_OptionBaseLatencyBuffer) {
        // The internal latency itself is unchanged; it is passed through setLatency once more now
        // that the option has its new value.
        setLatency(internalLatency);
    } else if (type == AM_OptionPrintCatalogue) {
        const std::int32_t count = getParameterCount(true);
        for (std::int32_t i = 0; i < count; ++i) {
            const ParamDef* record = getParameterRecord(i, true);
            // The module only supplies names for the printed line. If a link of this chain is
            // missing, the parameter is still listed, with empty module names.
            AM_AudioObject* module = record != nullptr && engineData != nullptr && engineData->moduleList != nullptr &&
                                             record->moduleId >= 0 && record->moduleId < engineData->moduleListCount
                                         ? engineData->moduleList[record->moduleId]
                                         : nullptr;
            if (record == nullptr)
                continue;
            // The %s format needs zero-ended text, which a view does not promise, hence the
            // copies.
            const std::string shortName(record->shortNameView());
            const std::string longName(record->longNameView());
            std::printf("%d: %s:%s:\"%s\"\t\t//%s->%s\n", i, module != nullptr ? module->getShortName() : "",
                        shortName.c_str(), longName.c_str(), module != nullptr ? module->getName() : "",
                        longName.c_str());
        }
        std::fflush(stdout);
    } else if (type == AM_OptionMidiSmoothing && engineData != nullptr) {
        engineData->midiControlSmoothing = value;
    }
    return type;
}

int AM_AudioMan::getOption(int type)
{
    return type >= 0 && type < kOptionCount ? std::atomic_ref<std::int32_t>(options[type]).load(std::memory_order_relaxed)
                                            : 0;
}

// ---------------------------------------------------------------------------
// Values by index

std::int32_t AM_AudioMan::getParameterCount(bool mapped)
{
    // The count of 0 without a parameter manager lets the search loops further down use paraMan
    // without a test of their own.
    if (paraMan == nullptr)
        return 0;
    return mapped ? paraMan->getPublicCount() : paraMan->getCatalogueCount();
}

std::int32_t AM_AudioMan::getNumParameters()
{
    return getParameterCount(false);
}

std::int32_t AM_AudioMan::getCatalogueIndex(std::int32_t mappedIndex)
{
    // The range test must precede the list access below. A result of -1 means that the index has
    // no catalogue counterpart.
    if (paraMan == nullptr || mappedIndex < 0 || mappedIndex >= paraMan->getPublicCount())
        return -1;
    return paraMan->getPublicParameterList()[mappedIndex];
}

std::int32_t AM_AudioMan::getMappedIndex(std::int32_t catalogueIndex)
{
    const ParamDef* record = paraMan != nullptr ? paraMan->getCatalogueEntry(catalogueIndex) : nullptr;
    return record != nullptr ? record->publicIndex : -1;
}

const ParamDef* AM_AudioMan::getParameterRecord(std::int32_t index, bool mapped)
{
    if (paraMan == nullptr)
        return nullptr;
    const std::int32_t catalogueIndex = mapped ? getCatalogueIndex(index) : index;
    return paraMan->getCatalogueEntry(catalogueIndex);
}

void AM_AudioMan::setParameterValue(std::int32_t index, bool mapped, float value)
{
    // This also covers a missing parameter manager, whose count is 0, so paraMan can be used
    // below.
    if (index < 0 || index >= getParameterCount(mapped))
        return;
    // From here on index counts in the catalogue, which is why the later calls pass false for
    // mapped.
    if (mapped)
        index = getCatalogueIndex(index);
    const ParamDef* record = paraMan->getCatalogueEntry(index);
    if (record == nullptr)
        return;
    const std::int32_t kind = record->kind();
    // Meters cannot be set from here; they leave before lastParameter is touched.
    if (kind == AM_ParamTypeMeter)
        return;
    if (kind == AM_ParamTypeInteger || kind == AM_ParamTypeParamIndex) {
        refreshCountdown.store(0, std::memory_order_relaxed);
        // Halves round upwards: 2.5 becomes 3 and -1.5 becomes -1. Rounding comes before the
        // comparison, so 2.2 counts as no change when the value is already 2.
        value = std::floor(value + 0.5f);
    }
    // Noted even if the value then proves to be unchanged.
    lastParameter.store(index, std::memory_order_relaxed);
    if (value == getParameterValue(index, false))
        return;
    // While patchTarget is set, the write goes there and paraMan is left alone.
    AM_ParaMan* target = patchTarget != nullptr ? patchTarget : paraMan;
    target->setParameter(index, false, value, engineData != nullptr ? engineData->sampleRate : 0.0f);
}

void AM_AudioMan::setParameterNormalized(std::int32_t index, bool mapped, float position)
{
    const ParamDef* record = getParameterRecord(index, mapped);
    if (record == nullptr)
        return;
    // With limits -12 and 12, a position of 0.75 gives -12 + 24 * 0.75 = 6. The position is not
    // clamped here, and integer parameters are rounded later in setParameterValue.
    const float value = record->maximum == record->minimum
                            ? record->minimum
                            : record->minimum + (record->maximum - record->minimum) * position;
    setParameterValue(index, mapped, value);
}

float AM_AudioMan::getParameterValue(std::int32_t index, bool mapped)
{
    return paraMan != nullptr ? paraMan->getParameter(index, mapped) : 0.0f;
}

std::int32_t AM_AudioMan::getParameterValueNames(std::int32_t index, const FixedString32** names, bool mapped)
{
    if (paraMan == nullptr || names == nullptr)
        return 0;
    *names = nullptr;
    const std::int32_t catalogueIndex = mapped ? getCatalogueIndex(index) : index;
    if (paraMan->getCatalogueEntry(catalogueIndex) == nullptr)
        return 0;
    const std::int32_t count = paraMan->getCatalogueParameterOptions(catalogueIndex, names);
    // The pointer was cleared above, so a parameter without a name list gives 0, and a positive
    // count comes with a non-null array.
    return *names != nullptr ? count : 0;
}

const char* AM_AudioMan::getParameterValueName(std::int32_t index, bool mapped)
{
    const ParamDef* record = getParameterRecord(index, mapped);
    const FixedString32* names = nullptr;
    const std::int32_t count = record != nullptr ? getParameterValueNames(index, &names, mapped) : 0;
    if (count <= 0)
        return "n/a";
    // A positive count implies a record, so it can be read here. Names count from the minimum:
    // with minimum 1 and value 3 the offset is 2, which picks the third name.
    const float offset = getParameterValue(index, mapped) - record->minimum;
    // The negated test also catches NaN. The limit lies below 2^31, about 2.147e9, so the cast to
    // a 32-bit integer stays defined.
    if (!(std::fabs(offset) < 2.0e9f))
        return "n/a";
    const auto k = static_cast<std::int32_t>(offset);
    return k >= 0 && k < count ? names[k].c_str() : "n/a";
}

float AM_AudioMan::findParameterValueByName(std::int32_t index, const char* name, bool mapped)
{
    const ParamDef* record = getParameterRecord(index, mapped);
    const FixedString32* names = nullptr;
    const std::int32_t count = record != nullptr ? getParameterValueNames(index, &names, mapped) : 0;
    // Reverses getParameterValueName: with minimum 1 the third name gives 1 + 2 = 3. If a name
    // occurs twice, the first one counts.
    for (std::int32_t i = 0; name != nullptr && i < count; ++i) {
        if (std::strcmp(names[i].c_str(), name) == 0)
            return record->minimum + static_cast<float>(i);
    }
    // Also returned when nothing matches, so the caller cannot tell that from a name whose value
    // is 0.
    return 0.0f;
}

void* AM_AudioMan::getParameterData(std::int32_t index)
{
    return paraMan != nullptr ? paraMan->getDataAddress(index) : nullptr;
}

bool AM_AudioMan::setParameterData(std::int32_t index, const void* data, std::int32_t length)
{
    const ParamDef* def = paraMan != nullptr ? paraMan->getCatalogueEntry(index) : nullptr;
    if (def == nullptr)
        return false;
    // A message to "iCom" "iMSG" is dispatched whole, whatever its length
    // (a preset text for "SET_PLUGIN_INIT_STATE"), rather than cut to the
    // parameter's 511 bytes; the message object bounds it (1 MiB).
    if (interCom != nullptr && def->indexInModule == 0 && paraMan->getModule(def->moduleId) == interCom) {
        if (data == nullptr || length < 0)
            return false;
        // Length 0: a zero-ended text, counted with its terminator.
        const auto size = length == 0 ? strnlen(static_cast<const char*>(data),
                                                static_cast<std::size_t>(AM_InterComObject::kMaxMessageBytes) + 1) + 1
                                      : static_cast<std::size_t>(length);
        // A text of 5 characters is passed with size 6. One without a zero in the first
        // kMaxMessageBytes + 1 bytes gets kMaxMessageBytes + 2, so it shows as too long instead of
        // looking like a complete text.
        return interCom->dispatchText(data, size);
    }
    const bool stored = paraMan->setDataParameter(index, data, length);
    refreshCountdown.store(0, std::memory_order_relaxed);
    return stored;
}

// ---------------------------------------------------------------------------
// Patch text

AM_PatchTextBuffer AM_AudioMan::getPatch(bool flag, const char* name)
{
    return paraMan != nullptr ? paraMan->writeBinarySection(flag, name) : AM_PatchTextBuffer();
}

std::int32_t AM_AudioMan::storeStateSnapshot(const char* name)
{
    // The old text is released first, so a pointer obtained from takeStateSnapshot is valid only
    // until the next snapshot is stored.
    trackedFree(snapshot);
    snapshot = nullptr;
    snapshotLength = 0;
    const AM_PatchTextBuffer text = getPatch(true, name);
    const auto length = static_cast<std::int32_t>(text.length());
    if (!text.empty() && length > 0) {
        // The extra byte holds the terminator, which snapshotLength does not count.
        snapshot = static_cast<char*>(AM_TRACKED_ALLOC(static_cast<std::uint64_t>(length) + 1));
        std::memcpy(snapshot, text.data(), static_cast<std::size_t>(length));
        snapshot[length] = '\0';
        snapshotLength = length;
    }
    // Set even if the patch text was empty; the snapshot is then null with length 0.
    snapshotFresh = 1;
    return snapshotLength;
}

const char* AM_AudioMan::takeStateSnapshot(std::int32_t* length)
{
    // With nothing stored, the caller gets null and length 0, and snapshotFresh keeps its value.
    if (snapshot == nullptr || snapshotLength == 0) {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }
    if (length != nullptr)
        *length = snapshotLength;
    snapshotFresh = 0;
    // The buffer remains owned by this object and must not be freed by the caller. Taking it does
    // not empty it: another call returns the same text.
    return snapshot;
}


bool AM_AudioMan::loadPatchFromMemory(const char* text, std::int32_t length, std::int32_t mode)
{
    return patchTaken(loadPatchText(text, length, mode));
}

bool AM_AudioMan::patchTaken(const AM_PatchReadResult& result) noexcept
{
    // Only these two problems count as a refusal; a result with other problem bits still passes as
    // a patch that was taken.
    return (result.problems & (AM_PatchProblemNoText | AM_PatchProblemForeign)) == 0;
}

AM_PatchReadResult AM_AudioMan::loadPatchText(const char* text, std::int32_t length, std::int32_t mode)
{
    // Without a product line any text would be read, and every parameter it
    // does not name reset: presets and host states must be patch texts.
    if ((mode == AM_PatchReadPreset || mode == AM_PatchReadHostState) && text != nullptr && length > 0 &&
        !namesAProduct(text, static_cast<std::size_t>(length))) {
        // The foreign mark makes patchTaken answer false. The text never reaches readPatchText, so
        // the parameters keep their values.
        AM_PatchReadResult refused;
        refused.problems = AM_PatchProblemForeign;
        refused.report = "not a patch (no \"#AM=\" line)";
        logMessage("AM_AudioMan::loadPatchFromMemory: %s\n", refused.report.c_str());
        return refused;
    }
    return readPatchText(text, length, mode);
}

bool AM_AudioMan::namesAProduct(const char* text, std::size_t length) noexcept
{
    // The product line follows the meta block, whose texts may mention it.
    const std::string_view lines(text, strnlen(text, length));
    const AM_PatchMeta::Block block = AM_PatchMeta::findBlock(lines);
    // Without any meta value the search covers the text from its start. The view already ends at
    // the first zero, even if length reaches further.
    return lines.find("#AM=", block.anyValue ? block.linesStart : 0) != std::string_view::npos;
}

AM_PatchReadResult AM_AudioMan::readPatchText(const char* text, std::int32_t length, std::int32_t mode)
{
    AM_PatchReadResult result;
    // Set in advance so that the early return below reports a failure; an actual read replaces the
    // whole result.
    result.problems = AM_PatchProblemNoText;
    AM_ParaMan* target = patchTarget != nullptr ? patchTarget : paraMan;
    // A length of 0 is accepted and leads to an empty, zero-ended copy.
    if (text == nullptr || length < 0 || target == nullptr)
        return result;
    // The caller's text need not end in a zero, so readPatch gets a terminated copy.
    auto* copy = static_cast<char*>(AM_TRACKED_ALLOC(static_cast<std::uint64_t>(length) + 1));
    std::memcpy(copy, text, static_cast<std::size_t>(length));
    copy[length] = '\0';
    struct FreeCopy {
        char* text;
        ~FreeCopy() { trackedFree(text); }
    } owned{copy};
    // Declared after the owner of the copy and therefore destroyed before it: the load scope ends
    // while the text still exists, also when readPatch throws.
    PatchLoadScope load(*this);
    result = target->readPatch(copy, length, mode);
    return result;
}

// ---------------------------------------------------------------------------
// Processing state

void AM_AudioMan::resetProcessing()
{
    processingWasReset = true;
    // Only the call that finds the counter at 0 does the work. Further calls raise the counter and
    // leave, with processingWasReset set again.
    if (resetCounter != 0) {
        ++resetCounter;
        return;
    }
    resetCounter = 1;
    // A negative count is treated as 0. For the latency buffer below, one channel clears 3 * 64 =
    // 192 samples, two channels min(4, 6) * 64 = 256, and none clears nothing.
    const std::int32_t portChannels = identity.channelsPerPort > 0 ? identity.channelsPerPort : 0;
    // The output FIFO and the main-input delay lines; a one-channel layout has
    // only three arrays.
    if (latencyBuffer != nullptr)
        std::fill_n(latencyBuffer, std::min(4, 3 * portChannels) * 64, 0.0f);
    if (engineData != nullptr && engineData->perChannelArea != nullptr && portChannels > 0)
        std::fill_n(engineData->perChannelArea, 128, 0.0f);
    outputCarry = 0;
    inputDelayCount = kBaseLatencySamples;

    // With one channel per port the whole table holds 1; otherwise it holds 0 except for the first
    // place, which becomes 2.
    std::fill(std::begin(multiOut.portTable), std::end(multiOut.portTable), identity.channelsPerPort == 1 ? 1 : 0);
    if (identity.channelsPerPort != 1)
        multiOut.portTable[0] = 2;
    multiOut.carry = 0;
    multiOut.delay = kBaseLatencySamples;
    std::fill(std::begin(multiOut.fifo), std::end(multiOut.fifo), 0.0f);
    multiOut.gainMemory = -1.0f;

    // Events that waited for a later chunk belonged to the processing that
    // ended; the engine's grid starts again at the next block's first frame.
    pendingCount = 0;
    blockEventCount = 0;
    // Nothing sounds after a reset: a fade has nothing to hide (a load that
    // is still running decides for itself when it ends).
    if (!isPatchLoadInProgress())
        fadeWord.store((std::uint64_t{4} << 32) | std::bit_cast<std::uint32_t>(1.0f), std::memory_order_seq_cst);
    // The flag, the tail and the last output sample are cleared together, so that no sound from
    // before the reset is left to fade from.
    declickCaptured = false;
    std::fill(std::begin(declickTail), std::end(declickTail), 0.0f);
    std::fill(std::begin(lastOutputSample), std::end(lastOutputSample), 0.0f);
    std::fill(std::begin(inputRms), std::end(inputRms), 0.0f);
    std::fill(std::begin(outputRms), std::end(outputRms), 0.0f);
    renderedSinceReset.store(false, std::memory_order_release);

    resetEngine();
    // Comes last, so that whoever is notified finds the reset finished.
    if (notificationMask == 4)
        notify();
}

void AM_AudioMan::resetEngine()
{
    // The timer tick reports a latency the new patch brings to the hosts that
    // hear of changes only after a reset.
    processingWasReset = true;
    resetEngineState();
}

void AM_AudioMan::resetEngineState()
{
    // Cleared at the start and not at the end, so that a request raised while the reset runs stays
    // pending.
    engineResetPending.store(false, std::memory_order_release);
    // The random sources start again from their seeds, as at construction,
    // so that a reset instance draws what a fresh one draws.
    soundRandom.reset();
    instanceRandom = AM_InstanceRandom{};
    if (engineData != nullptr) {
        TransportState& transport = *engineData;
        transport.totalChunks = 0;
        transport.chunksToRender = 0;
        transport.subBlockChunks = 0;
        // The song position itself is kept; the next position and the last grid step both start
        // from it, while counters and increments go to 0.
        transport.nextSongPosition = transport.songPosition;
        transport.positionIncrement = 0.0;
        transport.accumulatedIncrement = 0.0;
        transport.barCrossed = 0;
        transport.lastGridStep = transport.songPosition;
        engineData->displayVoice = 0;
    }
    refreshCountdown.store(0, std::memory_order_relaxed);
    std::fill(std::begin(chunkPeak), std::end(chunkPeak), 0.0f);
    chunkPeakAt = 0;
    recentPeak.store(0.0f, std::memory_order_release);
    // A smoother still on its way is running state too: it lands on the value
    // asked for, as a restored state's values do, before the modules and the
    // output gain read it. Otherwise values automated just before the host
    // stopped would glide again after the reset, in this instance only.
    if (paraMan != nullptr)
        paraMan->landSmoothers();
    if (mainCircuit != nullptr) {
        // The order matters: running state is cleared, then the subtree is reset, and only after
        // that is the output level read.
        mainCircuit->clearRunningStateSubtree();
        mainCircuit->resetSubtree();
        // The level is a percentage: 100 gives a gain of 1 and 50 gives 0.5. Without a main
        // circuit the earlier gain stays.
        outputGain = mainCircuit->getOutputLevel() * 0.01f;
    }
    // With the target equal to the gain and a step of 0, no gain ramp carries over the reset.
    gainTarget = outputGain;
    gainStep = 0.0f;
    // A reset engine renders again before it may sleep.
    quietFrames = 0;
}

std::pair<double, double> AM_AudioMan::advanceTransport(std::uint32_t frames)
{
    if (engineData == nullptr)
        return {0.0, 0.0};
    EngineData& t = *engineData;
    const double span = static_cast<double>(frames) * t.secondsPerSample;
    // Example: at tempo 120 and 48000 samples per second, 24000 frames span 0.5 s, and the
    // position moves by 2 * 0.5 = 1 beat.
    const double increment = t.tempo / 60.0 * span;
    const double position = t.songPosition + increment;
    // While the host is stopped, the end is placed 16 beats ahead of the current position, so only
    // a single step of at least 16 beats sets barCrossed.
    const double barEnd = t.hostPlaying != 0 ? static_cast<double>(t.barStart) + static_cast<double>(t.barLength)
                                             : t.songPosition + 16.0;
    t.barCrossed = position >= barEnd ? 1 : 0;
    const double swing = t.swingAmount;
    if (swing > 0.0) {
        const double grid = AM_syncDivisionRate(t.swingDivision) * 0.5;
        double x = position;
        if (t.syncFlag != 0) {
            double anchor = t.syncAnchor;
            // With the anchor at 5, the position at 3.3 and a grid of 2 steps per beat, ceil(1.7 *
            // 2) / 2 = 2 beats are taken off and the anchor lands on 3.
            if (anchor > t.songPosition) {
                // Whole grid steps back until the anchor is no longer ahead,
                // in one step rather than a loop of unbounded length.
                anchor -= std::ceil((anchor - t.songPosition) * grid) / grid;
                // Rounding in the division may leave the anchor slightly ahead; one more step puts
                // it behind the position.
                if (anchor > t.songPosition)
                    anchor -= 1.0 / grid;
                t.syncAnchor = anchor;
                t.lastGridStep = t.songPosition;
            }
            // With the sync flag set, the grid is counted from the anchor instead of from song
            // position 0.
            x = increment + (t.songPosition - anchor);
        }
        // Using floor keeps the phase between 0 and 1 for negative positions too: -0.25 gives k =
        // -1 and a phase of 0.75.
        const double k = std::floor(x * grid);
        double phase = x * grid - k;
        if (phase < 0.0)
            phase += 1.0;
        t.gridPhase = phase;
        // The swing curve: w = (c * phase + (1 - c)) * phase with c = s / 100.
        const double c = ((swing * -0.005 + 0.5) * 0.5 + 0.25 - 0.5) * -4.0;
        // The ends of the step stay put: 0 maps to 0 and 1 to 1. With a swing of 50, c is 0.5 and
        // phase 0.5 becomes (0.25 + 0.5) * 0.5 = 0.375, so the gate is still 0 at the middle of
        // the step.
        const double swung = (c * phase + (1.0 - c)) * phase;
        t.swungPhase = swung;
        t.swingGate = swung > 0.5 ? 1.0f : 0.0f;
        // The stored step only moves forward here. When k passes it, the increment below is just
        // the swung phase; otherwise it is measured from the older step.
        if (k > t.lastGridStep)
            t.lastGridStep = k;
        t.positionIncrement = k + swung - t.lastGridStep;
        // A call with 0 frames would divide by zero, hence the guard. It then yields 0, which the
        // next line raises to the lower limit of 1.
        const double tempo = span > 0.0 && grid > 0.0 ? 60.0 * t.positionIncrement / (span * grid) : 0.0;
        t.effectiveTempo = tempo < 1.0 ? 1.0 : tempo;
    } else {
        // Without swing the tempo and the increment pass through unchanged, the gate is open and
        // both phases rest at 0.5.
        t.effectiveTempo = t.tempo;
        t.lastGridStep = t.songPosition;
        t.swingGate = 1.0f;
        t.gridPhase = 0.5;
        t.swungPhase = 0.5;
        t.positionIncrement = increment;
    }
    // The current songPosition is not advanced here; the new position is left in nextSongPosition
    // and returned as the first of the pair.
    t.nextSongPosition = position;
    return {position, t.positionIncrement};
}

// ---------------------------------------------------------------------------
// Services and look-ups

bool AM_AudioMan::registerNamedObject(AM_Object* object)
{
    if (object == nullptr)
        return false;
    // The first empty place is taken, so the table fills from the front. Only the pointer is kept,
    // so the object must outlive its use here; a full table gives false.
    for (AM_Object*& place : namedObjects) {
        if (place == nullptr) {
            place = object;
            return true;
        }
    }
    return false;
}

AM_Object* AM_AudioMan::findNamedObject(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (AM_Object* object : namedObjects) {
        // An empty place ends the search, so a place must not be cleared while later ones are in
        // use.
        if (object == nullptr)
            return nullptr;
        if (std::strcmp(object->getName(), name) == 0)
            return object;
    }
    return nullptr;
}

const ParamDef* AM_AudioMan::findParameterInModule(std::int32_t module, const char* name)
{
    const std::int32_t count = getParameterCount(false);
    for (std::int32_t k = 0; k < count; ++k) {
        const ParamDef* record = paraMan->getCatalogueEntry(k);
        if (record->moduleId == module &&
            namesMatch(record->shortName, sizeof record->shortName, record->alternativeNames != 0, name))
            return record;
    }
    return nullptr;
}

const ParamDef* AM_AudioMan::findParameter(const char* module, const char* name)
{
    const std::int32_t moduleIndex = findModuleIndex(module);
    return moduleIndex >= 0 ? findParameterInModule(moduleIndex, name) : nullptr;
}

const ParamDef* AM_AudioMan::findParameterByName(const char* name)
{
    // Modules are ignored: if several have a parameter of this name, the one earliest in the
    // catalogue is returned.
    const std::int32_t count = getParameterCount(false);
    for (std::int32_t k = 0; k < count; ++k) {
        const ParamDef* record = paraMan->getCatalogueEntry(k);
        if (namesMatch(record->shortName, sizeof record->shortName, record->alternativeNames != 0, name))
            return record;
    }
    return nullptr;
}

int AM_AudioMan::findParameterIndex(int module, int indexInModule)
{
    const std::int32_t count = getParameterCount(false);
    for (std::int32_t k = 0; k < count; ++k) {
        const ParamDef* record = paraMan->getCatalogueEntry(k);
        if (record->moduleId == module && record->indexInModule == indexInModule)
            return k;
    }
    return -1;
}

int AM_AudioMan::findParameterByStorage(const void* address)
{
    // A null address is refused because it would equal the storage of an entry that has none.
    if (address == nullptr || paraMan == nullptr)
        return -1;
    const std::int32_t count = getParameterCount(false);
    for (std::int32_t k = 0; k < count; ++k)
        if (paraMan->getParameterStorage(k) == address)
            return k;
    return -1;
}

std::int32_t AM_AudioMan::getParameterIndex(const char* module, const char* name)
{
    const ParamDef* record = findParameter(module, name);
    return record != nullptr ? record->index : -1;
}

std::int32_t AM_AudioMan::findModuleIndex(const char* name)
{
    // The position in this table is the module's number, the same one that a record's moduleId is
    // compared with and findModule passes to findById.
    for (std::int32_t i = 0; moduleTable != nullptr && i < moduleCount; ++i) {
        const AM_ModuleDirectoryEntry& entry = moduleTable[i];
        if (namesMatch(entry.shortName, sizeof entry.shortName, entry.directoryFlag != 0, name))
            return i;
    }
    return -1;
}

const char* AM_AudioMan::getModuleName(std::int32_t module)
{
    // Asks the engine's module list, which has its own count, while getModuleEntry reads the
    // module table; an index valid for one need not be valid for the other.
    if (engineData == nullptr || engineData->moduleList == nullptr || module < 0 ||
        module >= engineData->moduleListCount || engineData->moduleList[module] == nullptr)
        return nullptr;
    return engineData->moduleList[module]->getName();
}

const AM_ModuleDirectoryEntry* AM_AudioMan::getModuleEntry(std::int32_t module)
{
    return moduleTable != nullptr && module >= 0 && module < moduleCount ? &moduleTable[module] : nullptr;
}

const AM_ModuleDirectoryEntry* AM_AudioMan::findModuleEntry(const char* name)
{
    return getModuleEntry(findModuleIndex(name));
}

AM_AudioObject* AM_AudioMan::findModule(const char* name)
{
    if (name == nullptr || mainCircuit == nullptr)
        return nullptr;
    // The search of the circuit by full name is used only without a table. With one, a name
    // missing from it gives null.
    if (moduleTable == nullptr)
        return AM_AudioObject::findByFullName(mainCircuit, name);
    for (std::int32_t i = 0; i < moduleCount; ++i) {
        const AM_ModuleDirectoryEntry& entry = moduleTable[i];
        // The long name must match as a whole, whereas the short name may be a list of
        // alternatives. If several entries match, the earliest wins.
        if (namesMatch(entry.longName, sizeof entry.longName, false, name) ||
            namesMatch(entry.shortName, sizeof entry.shortName, entry.directoryFlag != 0, name))
            return AM_AudioObject::findById(mainCircuit, i);
    }
    return nullptr;
}

AM_AudioObject* AM_AudioMan::findModuleByIndex(std::int32_t module)
{
    const AM_ModuleDirectoryEntry* entry = getModuleEntry(module);
    if (entry == nullptr)
        return nullptr;
    // The stored name may fill its field without a zero, so the copy is one byte longer and starts
    // zeroed, which leaves it terminated for findModule.
    char longName[sizeof entry->longName + 1] = {};
    std::memcpy(longName, entry->longName, sizeof entry->longName);
    return findModule(longName);
}
