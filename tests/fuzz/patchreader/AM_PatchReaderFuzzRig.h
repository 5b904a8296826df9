#pragma once
// The patch reader's fuzz harness, shared by the reader target
// (fuzz_patchreader) and the read-then-write target (fuzz_patchroundtrip):
// the first input byte's flags, the two instances built once per process, the
// snapshot each of them is brought back to before an input, and one read as
// preset files and host states bring it.
//
// The first input byte chooses how the text is read:
//   bits 0-1  mode (preset, reapply, module preset into Env1, host state)
//   bit 2     option lines enabled
//   bit 3     the instance holds the fixture state first (locks, meta texts, blocks)
//   bit 4     a change of the nesting module reads the same text again as a
//             module preset, from inside the read (nested reads); at most
//             kNestedReads of them per input, since a text that changes the
//             module on several lines would otherwise fan out exponentially
//             over the nesting depth (a harness limit, not one of the reader)
// The rest is the text, in a buffer of exactly its length (no terminating
// zero), so any read beyond the given length is caught.
//
// The two instances (plain, and holding the fixture state) are built once per
// process: building and freeing one costs far more than a read. Before each
// input the instance is brought back to the state it was built with, from a
// snapshot taken then: only what differs is set again, through the setters a
// read itself uses (reading a whole baseline text before each input cost more
// than most inputs, and left instance settings, unsaved parameters and the
// ranges a meta target narrows as the input before had set them). The replay
// build (the corpus test) compares the whole state with the snapshot after
// each restore, and the text the instance writes with the one it wrote when
// it was built; and that each script machine the reads gave back to the
// instance equals a new machine (the reader reuses them).
//
// The reader logs a line or more for most inputs (skipped lines, script
// errors). The fuzzing build sends the logger's output to a sink that drops
// it: the lines are still formatted as the product formats them, but not
// written to standard error once per input. The replay build keeps them.
//
// Compiled without coverage instrumentation (the targets' CMakeLists.txt):
// the harness runs the same edges for every input.

#include "tests/AudioModulesFrame/AM_PatchReaderTestKit.h"
#include "tests/AudioModulesFrame/AM_ScriptMachineInspector.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace AM_PatchReaderFuzz {

constexpr int kNestedReads = 40;

inline bool numericKind(int kind)
{
    return kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed ||
           kind == AM_ParamTypeParamIndex;
}

inline uint32_t bitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Everything of the instance that a read changes or decides by: each
// parameter's value as the manager answers it, its store word, its flags and
// the module's storage (or a data parameter's bytes), the meta texts, the
// patch fields, the XY meta slots and the source usage counts.
struct Snapshot {
    std::vector<uint32_t> values;
    std::vector<uint32_t> storeWords;
    std::vector<uint32_t> flags;
    std::vector<uint32_t> ranges;  // minimum and maximum of each record
    std::vector<std::vector<uint8_t>> storage;
    std::vector<std::string> meta;
    std::vector<uint32_t> slots;
    std::vector<int> usage;
    int version = 0;
    int revision = 0;
    int named = 0;
    std::string firstAuthor;
    std::string firstPatchName;
    std::string fileName;

    // The first part that differs from other, or none.
    const char* differenceFrom(const Snapshot& other) const
    {
        if (values != other.values)
            return "a value";
        if (storeWords != other.storeWords)
            return "a store word";
        if (flags != other.flags)
            return "the flags of a parameter";
        if (ranges != other.ranges)
            return "the range of a parameter";
        if (storage != other.storage)
            return "a module's storage or data bytes";
        if (meta != other.meta)
            return "a meta text";
        if (slots != other.slots)
            return "an XY meta slot";
        if (usage != other.usage)
            return "a source usage count";
        if (version != other.version || revision != other.revision || named != other.named)
            return "the patch version, revision or naming";
        if (firstAuthor != other.firstAuthor || firstPatchName != other.firstPatchName || fileName != other.fileName)
            return "the first author, first patch name or file name";
        return nullptr;
    }

    // Where the module keeps parameter index (a number's four bytes, a data
    // parameter's bytes), and how many bytes; none for the rest.
    static std::pair<const uint8_t*, std::size_t> storageOf(AM_ParaMan& pcore, int index)
    {
        const ParamDef& def = *pcore.getCatalogueEntry(index);
        const void* address = nullptr;
        std::size_t bytes = 4;
        if (def.kind() == AM_ParamTypeData) {
            address = pcore.getDataAddress(index);
            bytes = def.maximum > 0 ? static_cast<std::size_t>(def.maximum) : 0;
        } else if (numericKind(def.kind())) {
            address = pcore.getParameterStorage(index);
        }
        if (address == nullptr)
            return {nullptr, 0};
        return {static_cast<const uint8_t*>(address), bytes};
    }
    static std::vector<uint8_t> copyOf(std::pair<const uint8_t*, std::size_t> storage)
    {
        return {storage.first, storage.first + storage.second};
    }
    // Whether parameter index is stored as it was in this state.
    bool storedAsFirst(AM_ParaMan& pcore, int index) const
    {
        const auto now = storageOf(pcore, index);
        const std::vector<uint8_t>& then = storage[static_cast<std::size_t>(index)];
        return now.second == then.size() && (then.empty() || std::memcmp(now.first, then.data(), then.size()) == 0);
    }

    static Snapshot take(AM_ParaMan& pcore)
    {
        Snapshot state;
        const ParameterStore& store = *pcore.getStore();
        for (int index = 0; index < pcore.getCatalogueCount(); ++index) {
            state.values.push_back(bitsOf(pcore.getParameter(index, false)));
            state.storeWords.push_back(bitsOf(store.values[index]));
            const ParamDef& def = *pcore.getCatalogueEntry(index);
            state.flags.push_back(def.flags);
            state.ranges.insert(state.ranges.end(), {bitsOf(def.minimum), bitsOf(def.maximum)});
            state.storage.push_back(copyOf(storageOf(pcore, index)));
        }
        for (int which = 0; which < AM_ParaMan::kMetaTextCount; ++which) {
            const char* text = pcore.getMetaText(AM_ParaMan::MetaText(which));
            const int capacity = pcore.getMetaCapacity(AM_ParaMan::MetaText(which));
            state.meta.emplace_back(text != nullptr ? std::string(text, strnlen(text, static_cast<std::size_t>(capacity)))
                                                    : std::string());
        }
        for (int slot = 0; slot < store.axisCount * store.slotsPerAxis; ++slot) {
            const MetaSlot& meta = store.metaSlots[slot];
            // Not its offset: the meta pass of the audio side owns it, and no
            // read looks at it.
            state.slots.insert(state.slots.end(),
                               {static_cast<uint32_t>(meta.target), bitsOf(meta.downAmount), bitsOf(meta.upAmount)});
        }
        for (int source = 1; source <= 64; ++source)
            state.usage.push_back(pcore.getSourceUsageCount(source));
        state.version = pcore.getPatchVersion();
        state.revision = pcore.getRevision();
        state.named = pcore.getPatchNamed();
        state.firstAuthor = pcore.getFirstAuthor();
        state.firstPatchName = pcore.getFirstPatchName();
        state.fileName = pcore.getPatchFileName();
        return state;
    }
};

#ifdef AM_FUZZ_REPLAY
[[noreturn]] inline void restoreFailed(const char* what)
{
    std::fprintf(stderr, "patch reader fuzz harness: the restored instance differs from its first state: %s\n", what);
    std::abort();
}
#endif

struct Instance {
    AM_PatchReaderTest::ReaderRig rig;
    AM_PatchReaderTest::RecordingConverter converter;
    Snapshot first;
    std::vector<char> firstText;

    explicit Instance(bool fixture)
    {
        rig.owner.converters["Other"] = &converter;
        rig.owner.featureTags = "Auto";
        rig.owner.preferences = {{"Auto Tag Features", 2}};
        if (fixture)
            rig.setFixtureState();
        first = Snapshot::take(*rig.pcore);
        firstText = writtenText();
        AM_ParaMan& pcore = *rig.pcore;
        for (int index = 0; index < pcore.getCatalogueCount(); ++index) {
            const auto [address, bytes] = Snapshot::storageOf(pcore, index);
            ParamDef* def = pcore.editCatalogueEntry(index);
            const bool lookedUp = def->kind() == AM_ParamTypeData && def->moduleId == pcore.getId();
            places.push_back({def, address, bytes, pcore.getStore()->smootherIndex[index] >= 0, lookedUp});
        }
    }

    // Brings the instance back to its first state: the harness settings and
    // records, then every value, data block, flag, meta text and patch field
    // that differs.
    void restore()
    {
        AM_ParaMan& pcore = *rig.pcore;
        pcore.setSelectedModule(0);
        pcore.setOptionLinesEnabled(false);
        pcore.setCurrentModule(-1);
        rig.nest->onChange = nullptr;
        converter.calls.clear();
        rig.owner.options.clear();
        rig.owner.notifications.clear();  // these records would grow with every input
        rig.owner.routingCalls.clear();
        rig.owner.midiLearnCalls.clear();
        rig.owner.queuedEvents.clear();
        for (AM_PatchReaderTest::ReaderModule* module : {rig.mods, rig.osc, rig.env1, rig.env2, rig.nest})
            module->applied.clear();

        // A meta slot's target narrows the range of its amounts, and no
        // setter widens it again: the records get their first ranges back
        // before the values.
        for (std::size_t index = 0; index < places.size(); ++index) {
            ParamDef& def = *places[index].def;
            std::memcpy(&def.minimum, &first.ranges[2 * index], sizeof def.minimum);
            std::memcpy(&def.maximum, &first.ranges[2 * index + 1], sizeof def.maximum);
        }
        // A value may be held to the range another one allows (a meta slot's
        // amounts to its target's): a second pass sets what the first could not.
        for (int pass = 0; pass < 3 && restoreValues(); ++pass) {
        }
        restoreMetaSlots();
        for (int index = 0; index < static_cast<int>(places.size()); ++index) {
            const uint32_t now = places[static_cast<std::size_t>(index)].def->flags;
            if (now != first.flags[index]) {
                pcore.clearCatalogueFlags(index, now & ~first.flags[index]);
                pcore.setCatalogueFlags(index, first.flags[index] & ~now);
            }
        }
        for (int which = 0; which < AM_ParaMan::kMetaTextCount; ++which) {
            const auto text = AM_ParaMan::MetaText(which);
            char* buffer = pcore.getMetaText(text);
            const auto capacity = static_cast<std::size_t>(pcore.getMetaCapacity(text));
            if (buffer == nullptr || first.meta[which] == std::string(buffer, strnlen(buffer, capacity)))
                continue;
            std::memset(buffer, 0, capacity);  // capacities only grow: the first text always fits
            std::memcpy(buffer, first.meta[which].data(), first.meta[which].size());
        }
        if (pcore.getPatchVersion() != first.version)
            pcore.setPatchVersion(first.version, false);
        pcore.setRevision(first.revision);
        // The reader sets the outdated mark (a display parameter) itself.
        float outdated = 0.0f;
        std::memcpy(&outdated, &first.values[static_cast<std::size_t>(pcore.coreIndex(AM_ParaMan::kOutDated))],
                    sizeof outdated);
        pcore.setOutdated(outdated);
        pcore.setPatchNamed(first.named);
        copyField(pcore.getFirstAuthor(), 256, first.firstAuthor);
        copyField(pcore.getFirstPatchName(), 128, first.firstPatchName);
        copyField(pcore.getPatchFileName(), 128, first.fileName);

#ifdef AM_FUZZ_REPLAY
        for (int index = 0; index < static_cast<int>(places.size()); ++index) {
            const Place& place = places[static_cast<std::size_t>(index)];
            if (place.def != pcore.getCatalogueEntry(index) ||
                (!place.lookedUp && Snapshot::storageOf(pcore, index) != std::make_pair(place.address, place.bytes)))
                restoreFailed("where a record or the storage of a value is");
        }
        if (const char* differs = Snapshot::take(pcore).differenceFrom(first))
            restoreFailed(differs);
        if (writtenText() != firstText)
            restoreFailed("the text it writes");
        for (int index = 0; const AM_MachineCompiler* machine = pcore.getSpareScriptMachine(index); ++index) {
            if (const char* differs = AM_ScriptMachineInspector::differenceFromNew(*machine)) {
                std::fprintf(stderr, "patch reader fuzz harness: a given-back script machine differs from a new one: %s\n",
                             differs);
                std::abort();
            }
        }
#endif
    }

private:
    // Where each record and the storage of each value are, found when the
    // instance was built: they stay where building the catalogue put them
    // (the replay checks it), and reading them directly spares the manager's
    // getters, which the fuzzer would count as edges of every input. The
    // bytes of the manager's own data parameters may move (a meta text's
    // buffer grows with a longer text): they are looked up each time.
    struct Place {
        ParamDef* def = nullptr;
        const uint8_t* address = nullptr;  // a number's storage, a data parameter's bytes
        std::size_t bytes = 0;
        bool smoothed = false;  // a smoother's request may answer instead of the store word
        bool lookedUp = false;  // the address is looked up each time
    };
    std::vector<Place> places;

    static bool holds(const Place& place, const std::vector<uint8_t>& bytes)
    {
        if (place.bytes != bytes.size())
            return false;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (place.address[at] != bytes[at])
                return false;
        }
        return true;
    }

    // Sets every value and data block that differs from the first state;
    // whether it set any. A number differs by its store word, its storage, or
    // (with a smoother) the value the manager answers: without a smoother
    // that answer is the store word or the storage.
    bool restoreValues()
    {
        AM_ParaMan& pcore = *rig.pcore;
        const float argument = rig.engine.data.sampleRate;
        const ParameterStore& store = *pcore.getStore();
        bool changed = false;
        for (int index = 0; index < static_cast<int>(places.size()); ++index) {
            const Place& place = places[static_cast<std::size_t>(index)];
            const std::vector<uint8_t>& bytes = first.storage[static_cast<std::size_t>(index)];
            const int kind = place.def->kind();
            if (numericKind(kind)) {
                if (bitsOf(store.values[index]) != first.storeWords[index] || !holds(place, bytes) ||
                    (place.smoothed && bitsOf(pcore.getParameter(index, false)) != first.values[index])) {
                    float value = 0.0f;
                    std::memcpy(&value, &first.values[index], sizeof value);
                    pcore.setParameterValue(index, true, value, argument);
                    changed = true;
                }
            } else if (kind == AM_ParamTypeData && !bytes.empty() &&
                       (place.lookedUp ? !first.storedAsFirst(pcore, index) : !holds(place, bytes))) {
                pcore.setDataParameter(index, bytes.data(), static_cast<int>(bytes.size()));
                changed = true;
            }
        }
        return changed;
    }

    // A target narrows its slot's amounts without changing their parameter
    // values: a slot that still differs gets its three parameters again.
    void restoreMetaSlots()
    {
        AM_ParaMan& pcore = *rig.pcore;
        const ParameterStore& store = *pcore.getStore();
        const float argument = rig.engine.data.sampleRate;
        for (int axis = 0; axis < store.axisCount; ++axis) {
            for (int slot = 0; slot < store.slotsPerAxis; ++slot) {
                const MetaSlot& meta = store.metaSlots[axis * store.slotsPerAxis + slot];
                const uint32_t* wanted = &first.slots[3 * static_cast<std::size_t>(axis * store.slotsPerAxis + slot)];
                if (static_cast<uint32_t>(meta.target) == wanted[0] && bitsOf(meta.downAmount) == wanted[1] &&
                    bitsOf(meta.upAmount) == wanted[2])
                    continue;
                for (int kind : {AM_ParaMan::kMetaTarget, AM_ParaMan::kMetaUp, AM_ParaMan::kMetaDown}) {
                    const int index = pcore.metaIndex(axis, slot, kind);
                    float value = 0.0f;
                    std::memcpy(&value, &first.values[static_cast<std::size_t>(index)], sizeof value);
                    pcore.setParameterValue(index, true, value, argument);
                }
            }
        }
    }

    static void copyField(char* field, std::size_t size, const std::string& text)
    {
        std::memset(field, 0, size);
        std::memcpy(field, text.data(), std::min(text.size(), size - 1));
    }

public:
    // The text the instance writes now, as the writer gives it.
    std::vector<char> writtenText()
    {
        const AM_PatchTextBuffer text = rig.pcore->writeBinarySection(true, nullptr);
        return {text.data(), text.data() + text.length()};
    }
};

// The instances, built at the first input. The fuzzing build also installs
// the logger's sink then.
inline Instance& instanceFor(std::uint8_t flags)
{
#ifndef AM_FUZZ_REPLAY
    static const bool quiet = [] {
        AM_LoggerTesting::setOutputSink([](const char*, std::size_t) {});
        return true;
    }();
    (void)quiet;
#endif
    static Instance plain(false);
    static Instance fixture(true);
    return (flags & 0x8) != 0 ? fixture : plain;
}

// One input: the instance its flags choose, brought back to its first state,
// reads the text as the flags say. Null for an input the harness skips.
struct Read {
    Instance* instance = nullptr;
    AM_PatchReadResult result;
};

inline Read readInput(const std::uint8_t* data, std::size_t size)
{
    Read read;
    if (size < 1 || size > (1u << 20))
        return read;
    const std::uint8_t flags = data[0];
    const std::vector<char> text(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    // The zero-terminated copy the nested reads get, only for inputs that nest.
    const std::string nestedText = (flags & 0x10) != 0 ? std::string(text.begin(), text.end()) : std::string();

    Instance& instance = instanceFor(flags);
    instance.restore();
    AM_PatchReaderTest::ReaderRig& rig = instance.rig;
    rig.pcore->setOptionLinesEnabled((flags & 0x4) != 0);
    int nestedReads = 0;
    if ((flags & 0x10) != 0) {
        rig.nest->onChange = [&](int, const void*) {
            if (++nestedReads <= kNestedReads)
                rig.pcore->handleMessage(nullptr, 91, rig.nest->getId(), const_cast<char*>(nestedText.c_str()));
        };
    }
    const int mode = flags & 0x3;
    if (mode == AM_PatchReadModulePreset)
        rig.pcore->setSelectedModule(rig.env1->getId());
    read.result = rig.pcore->readPatch(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()), mode);
    rig.pcore->setSelectedModule(0);
    rig.nest->onChange = nullptr;  // it refers to this input
    read.instance = &instance;
    return read;
}

} // namespace AM_PatchReaderFuzz
