/*
 * Keeps a small parameter engine in memory with a logging editor bridge over it, so that tests can
 * see both what a control sent and what the engine then holds. Records, values and texts are
 * parallel vectors that share the parameter index. An edit enters through updateParameter, is
 * written to the engine, logged and then passed to the ports. Parameters belong in the engine
 * before connect, because the bridge works on the records copied there, while values and texts are
 * read from the engine itself.
 */
#include "AM_View/support/AM_FakeBridge.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cstring>

// --- the engine -----------------------------------------------------------------

int32_t AM_FakeEngine::addModule(const char* shortName, const char* secondName, bool aliases)
{
    AM_ModuleDirectoryEntry entry{};
    // An alias list is given with '|' between the names.
    std::string names(shortName);
    if (aliases) {
        std::replace(names.begin(), names.end(), '|', '\0');
    }
    // At most one byte less than the field is copied into a zeroed entry, so the name stays
    // terminated. With aliases, A|B is stored as A, a zero byte and B; findModuleEntry stops
    // comparing at the first zero and so finds the module by A.
    std::memcpy(entry.shortName, names.data(), std::min(names.size(), sizeof entry.shortName - 1));
    std::strncpy(entry.longName, secondName, sizeof entry.longName - 1);
    entry.id = static_cast<int32_t>(modules.size());
    entry.directoryFlag = aliases ? 1 : 0;
    modules.push_back(entry);
    return entry.id;
}

int32_t AM_FakeEngine::addParameter(const char* module, const char* shortName, const char* longName, int32_t type,
                                    float minimum, float maximum, float defaultValue, uint32_t flags)
{
    const AM_ModuleDirectoryEntry* entry = findModuleEntry(module);
    const int32_t moduleId = entry ? entry->id : addModule(module);
    ParamDef record{};
    makeParamDef(record, shortName, longName, type, "", minimum, maximum, defaultValue);
    record.index = static_cast<int32_t>(records.size());
    record.moduleId = moduleId;
    record.flags = flags;
    // One value and one text go in with each record, whatever its type, so that its index fits all
    // three vectors. Growing them can move the records, so do not keep a pointer from
    // getParameterRecord across this call.
    records.push_back(record);
    values.push_back(defaultValue);
    texts.emplace_back();
    return record.index;
}

void AM_FakeEngine::addMetaSlots(int32_t meta, int32_t count)
{
    for (int32_t s = 1; s <= count; ++s) {
        char name[16];
        printFormatted(name, "MT%d%d", meta, s);
        char longName[32];
        printFormatted(longName, "Meta%d Target%d", meta, s);
        addParameter("PCore", name, longName, AM_ParamTypeParamIndex, -1, 65534, -1);
        printFormatted(name, "ML%d%d", meta, s);
        addParameter("PCore", name, "MetaUp", AM_ParamTypeReal, -100, 100, 50);
        printFormatted(name, "MR%d%d", meta, s);
        addParameter("PCore", name, "MetaDown", AM_ParamTypeReal, -100, 100, -50);
    }
}

std::vector<int32_t> AM_FakeEngine::mappedIndexes() const
{
    std::vector<int32_t> mapped;
    for (const ParamDef& record : records) {
        if ((record.flags & AM_ParamFlagPublic) && record.kind() != AM_ParamTypeData) {
            mapped.push_back(record.index);
        }
    }
    return mapped;
}

const ParamDef* AM_FakeEngine::getParameterRecord(int32_t index, bool mapped)
{
    if (mapped) {
        // A mapped index is a position in this list: with public number parameters at 0 and 2 and
        // a private one at 1 the list is {0, 2}, and mapped index 1 means record 2.
        const std::vector<int32_t> list = mappedIndexes();
        if (index < 0 || static_cast<size_t>(index) >= list.size()) {
            return nullptr;
        }
        index = list[static_cast<size_t>(index)];
    }
    return index >= 0 && static_cast<size_t>(index) < records.size() ? &records[static_cast<size_t>(index)] : nullptr;
}

int32_t AM_FakeEngine::getParameterCount(bool mapped)
{
    return mapped ? static_cast<int32_t>(mappedIndexes().size()) : getNumParameters();
}

const AM_ModuleDirectoryEntry* AM_FakeEngine::getModuleEntry(int32_t module)
{
    return module >= 0 && static_cast<size_t>(module) < modules.size() ? &modules[static_cast<size_t>(module)]
                                                                        : nullptr;
}

const AM_ModuleDirectoryEntry* AM_FakeEngine::findModuleEntry(const char* name)
{
    for (const AM_ModuleDirectoryEntry& entry : modules) {
        if (std::strncmp(entry.shortName, name, sizeof entry.shortName) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

float AM_FakeEngine::getParameterValue(int32_t index, bool mapped)
{
    const ParamDef* record = getParameterRecord(index, mapped);
    return record ? values[static_cast<size_t>(record->index)] : 0.0f;
}

void AM_FakeEngine::setParameterValue(int32_t index, bool mapped, float value)
{
    if (const ParamDef* record = getParameterRecord(index, mapped)) {
        values[static_cast<size_t>(record->index)] = std::clamp(value, record->minimum, record->maximum);
    }
}

// --- the bridge ---------------------------------------------------------------------

AM_FakeBridge::AM_FakeBridge(AM_FakeEngine& fakeEngine)
    : engine(fakeEngine)
{
}

void AM_FakeBridge::connect(AM_ViewManBase* owner)
{
    copyRecordsFrom(engine);
    AM_View_Interface::connect(owner);
}

void AM_FakeBridge::updateParameter(int32_t index, const void* value)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || !value) {
        return;
    }
    Call call{"update", index, 0.0f, {}};
    if (record->kind() == AM_ParamTypeData && !isTextParameter(*record)) {
        // A block (curves, scales, step tables): its size is the maximum; the
        // engine keeps it byte for byte, and it is logged whole and copied
        // into the test's own storage when it gave one.
        const size_t size = blockBytesOf(engine.records[static_cast<size_t>(index)]);
        // The bytes are copied before the engine's string is assigned, so value may point into
        // that same string, as an address from liveDataBlock does.
        call.text.assign(static_cast<const char*>(value), size);
        engine.texts[static_cast<size_t>(index)] = call.text;
        // An edit made in place in the test's storage arrives with that very address; there is
        // nothing to copy then, and memcpy must not get overlapping ranges.
        if (const auto own = valuePointers.find(index); own != valuePointers.end() && own->second != value) {
            std::memcpy(own->second, value, size);
        }
    } else if (record->kind() == AM_ParamTypeData) {
        // The engine's text setter: a text that does not fit with its
        // terminator is dropped.
        const auto* text = static_cast<const char*>(value);
        const auto capacity = static_cast<size_t>(engine.records[static_cast<size_t>(index)].maximum);
        // The log keeps the text even when the engine drops it. With a maximum of 8, seven
        // characters fit and eight do not.
        call.text = text;
        if (std::strlen(text) < capacity) {
            engine.texts[static_cast<size_t>(index)] = text;
        }
    } else {
        // The log holds the value as sent, the engine the clamped one: 1.5 in a range of 0 to 1 is
        // logged as 1.5 and stored as 1.
        std::memcpy(&call.value, value, sizeof call.value);
        engine.setParameterValue(index, false, call.value);
    }
    // Logged before the ports hear of it, so that an edit made in response comes later in the log.
    calls.push_back(call);
    parameterChanged(index, value, false);
    if ((record->flags & 0x2000) && viewMan) {
        viewMan->requestInterfaceRefresh();
    }
}

const void* AM_FakeBridge::getParameterValuePointer(int32_t index)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record) {
        return nullptr;
    }
    if (const auto own = valuePointers.find(index); own != valuePointers.end()) {
        return own->second;
    }
    if (record->kind() == AM_ParamTypeData && !isTextParameter(*record)) {
        // A block the test filled shorter is zero padded to its size.
        std::string& live = engine.texts[static_cast<size_t>(index)];
        live.resize(blockBytesOf(*record), '\0');
        return snapshotData(index, live.data());
    }
    if (record->kind() == AM_ParamTypeData) {
        const std::string& live = engine.texts[static_cast<size_t>(index)];
        return snapshotText(index, live.c_str(), live.size() + 1);
    }
    // A number is given by its address in the engine, not as a copy, so later writes show through
    // it until addParameter makes the vector grow.
    return &engine.values[static_cast<size_t>(index)];
}

void* AM_FakeBridge::liveDataBlock(int32_t index)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || record->kind() != AM_ParamTypeData || isTextParameter(*record)) {
        return nullptr;
    }
    if (const auto own = valuePointers.find(index); own != valuePointers.end()) {
        return own->second;
    }
    // Writes through this address reach the engine without a log entry. Do not keep it across
    // updateParameter, which assigns the string anew.
    std::string& live = engine.texts[static_cast<size_t>(index)];
    live.resize(blockBytesOf(*record), '\0');
    return live.data();
}

void AM_FakeBridge::formatParameterValue(int32_t index, const void* value, char* out, size_t capacity)
{
    if (formatter) {
        formatter(index, value, out, capacity);
        return;
    }
    AM_View_Interface::formatParameterValue(index, value, out, capacity);
}

void AM_FakeBridge::parameterGesture(int32_t index, bool begin)
{
    calls.push_back(Call{"gesture", index, begin ? 1.0f : 0.0f, {}});
    if (begin) {
        ++openGestures[index];
    } else if (openGestures[index] > 0) {
        // Begins nest and the entry goes at zero, so an empty map means that no gesture is open.
        // Begin, begin, end leaves 1; the next end removes the entry, and one more counts as
        // unmatched.
        if (--openGestures[index] == 0) {
            openGestures.erase(index);
        }
    } else {
        // The condition above made an entry of 0 through operator[]; it is taken out again.
        openGestures.erase(index);
        ++unmatchedGestureEnds;
    }
}

void AM_FakeBridge::resizeEditor(int32_t width, int32_t height)
{
    calls.push_back(Call{"resize", width, static_cast<float>(height), {}});
}

bool AM_FakeBridge::setStateInfo(const void* data, size_t size, const char* moduleName)
{
    // Four bytes abcd for module M are logged with index 4 and text abcd|M; without a module name
    // the text ends in the bar. The engine's state stays as it is.
    calls.push_back(Call{"state", static_cast<int32_t>(size), 0.0f,
                         std::string(static_cast<const char*>(data), size) + "|" + (moduleName ? moduleName : "")});
    return true;
}

void AM_FakeBridge::nativePresetChanged(const char*)
{
    if (viewMan) {
        viewMan->requestInterfaceRefresh();
    }
}

std::vector<AM_FakeBridge::Call> AM_FakeBridge::callsOf(const std::string& what) const
{
    std::vector<Call> matching;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(matching),
                 [&what](const Call& call) { return call.what == what; });
    return matching;
}
