// The editor bridge: records, look-ups by name, the port table and connect.

#include "AM_View/AM_View_Interface.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

namespace {

// Whether a name field of `size` bytes holds `name`: the field's text, or
// with `list` any name of its zero-separated list (ended by an empty name).
// The fields are fixed-size copies and need not be terminated.
bool fieldHolds(const char* field, size_t size, bool list, const char* name)
{
    // A null name must be turned away before the string_view below is built from it, because that
    // constructor reads up to a terminator.
    if (!name || !*name) {
        return false;
    }
    const std::string_view wanted(name);
    size_t at = 0;
    while (at < size) {
        // The length is bounded by what is left of the field, so a name that fills it to the last
        // byte is still read correctly. A length of 0 is either an empty field or the end of the
        // list.
        const size_t length = strnlen(field + at, size - at);
        if (length == 0) {
            return false;
        }
        if (std::string_view(field + at, length) == wanted) {
            return true;
        }
        if (!list) {
            return false;
        }
        // Steps over the name and its zero byte. In a list holding Cut and Freq, at goes from 0 to
        // 4 to 9, where the empty name ends the search. If a name runs to the end of the field, at
        // passes size and the loop condition stops before size - at can wrap.
        at += length + 1;
    }
    return false;
}

bool moduleHolds(const AM_ModuleDirectoryEntry& entry, const char* name)
{
    // A nonzero directoryFlag marks shortName as a list of aliases, so a module answers to each of
    // them; otherwise only the first text counts.
    return fieldHolds(entry.shortName, sizeof entry.shortName, entry.directoryFlag != 0, name);
}

bool parameterHolds(const ParamDef& record, const char* name)
{
    return fieldHolds(record.shortName, sizeof record.shortName, record.alternativeNames != 0, name);
}

} // namespace

// The constructing thread becomes the main thread that the asserts compare against, so the bridge
// has to be built on the thread that will use it.
AM_View_Interface::AM_View_Interface()
    : mainThread(std::this_thread::get_id())
{
}

AM_View_Interface::~AM_View_Interface()
{
    // The lists leave the view manager's timer list: they go while it lives.
    AM_View_Interface::clearModulePresetLists();
}

bool AM_View_Interface::onMainThread() const
{
    return std::this_thread::get_id() == mainThread;
}

// --- records ------------------------------------------------------------------

void AM_View_Interface::adoptRecords(std::vector<ParamDef> parameterCopies,
                                     std::vector<AM_ModuleDirectoryEntry> moduleCopies,
                                     std::vector<int32_t> remapTable)
{
    assert(onMainThread());
    // Replacing the vectors invalidates every record pointer handed out before. The port table and
    // the first-parameter table keep their old sizes until connect rebuilds them, so connect has
    // to follow before look-ups by name or port registrations.
    records = std::move(parameterCopies);
    modules = std::move(moduleCopies);
    remap = std::move(remapTable);
    // The records are looked up by their position: a copy whose index field
    // disagrees would send values to another parameter.
    // The long name is handed out as a C string (nextMetaParameterName).
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].index = static_cast<int32_t>(i);
        records[i].longName[ParamDef::longNameSize - 1] = '\0';
    }
}

void AM_View_Interface::copyRecordsFrom(AM_IParameterProvider& engine)
{
    std::vector<ParamDef> parameterCopies;
    const int32_t count = std::max(engine.getNumParameters(), 0);
    // The count was clamped to 0 above because a negative one would turn into a huge size in this
    // cast.
    parameterCopies.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef* record = engine.getParameterRecord(i, false);
        ParamDef copy{};
        if (record) {
            copy = *record;
        } else {
            // An index for which the engine has no record still gets a placeholder. Skipping it
            // would shift every later record down by one, and adoptRecords would then number them
            // wrongly.
            makeParamDef(copy, "", "", AM_ParamTypeMeter, "", 0.0f, 0.0f, 0.0f);
        }
        parameterCopies.push_back(copy);
    }
    std::vector<AM_ModuleDirectoryEntry> moduleCopies;
    for (int32_t m = 0; m < engine.getNumModules(); ++m) {
        // Null entries are skipped here, so a module's position in the vector may differ from its
        // id. That is why getModuleEntry searches by id instead of indexing.
        if (const AM_ModuleDirectoryEntry* entry = engine.getModuleEntry(m)) {
            moduleCopies.push_back(*entry);
        }
    }
    std::vector<int32_t> remapTable;
    const int32_t mappedCount = std::max(engine.getParameterCount(true), 0);
    for (int32_t i = 0; i < mappedCount; ++i) {
        const ParamDef* record = engine.getParameterRecord(i, true);
        // Host numbers are positions in this table, so one without a record is kept as -1. If host
        // number 0 belongs to parameter 5, the table starts with 5, and getParameterRecord(0,
        // true) then answers record 5.
        remapTable.push_back(record ? record->index : -1);
    }
    adoptRecords(std::move(parameterCopies), std::move(moduleCopies), std::move(remapTable));
}

ParamDef* AM_View_Interface::editableRecord(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= records.size()) {
        return nullptr;
    }
    return &records[static_cast<size_t>(index)];
}

const ParamDef* AM_View_Interface::getParameterRecord(int32_t index, bool mapped)
{
    assert(onMainThread());
    if (mapped) {
        if (index < 0 || static_cast<size_t>(index) >= remap.size()) {
            return nullptr;
        }
        // The entry may be -1 for a host number without a parameter; editableRecord rejects it
        // through its range check and the answer is null.
        index = remap[static_cast<size_t>(index)];
    }
    return editableRecord(index);
}

int32_t AM_View_Interface::getNumParameters()
{
    assert(onMainThread());
    if (records.empty()) {
        logMessage("AM_View_Interface::getNumParameters() failed...");
        return 0;
    }
    return static_cast<int32_t>(records.size());
}

int32_t AM_View_Interface::getParameterCount(bool mapped)
{
    // Unlike getNumParameters, this stays silent on an empty bridge, which lets connect ask for
    // the count without logging a failure.
    return mapped ? static_cast<int32_t>(remap.size()) : static_cast<int32_t>(records.size());
}

int32_t AM_View_Interface::getNumModules()
{
    return static_cast<int32_t>(modules.size());
}

const AM_ModuleDirectoryEntry* AM_View_Interface::getModuleEntry(int32_t module)
{
    for (const AM_ModuleDirectoryEntry& entry : modules) {
        if (entry.id == module) {
            return &entry;
        }
    }
    return nullptr;
}

const AM_ModuleDirectoryEntry* AM_View_Interface::findModuleEntry(const char* name)
{
    for (const AM_ModuleDirectoryEntry& entry : modules) {
        if (moduleHolds(entry, name)) {
            return &entry;
        }
    }
    return nullptr;
}

bool AM_View_Interface::hasBypassParameter()
{
    return false;
}

float AM_View_Interface::getParameterValue(int32_t index, bool mapped)
{
    const ParamDef* record = getParameterRecord(index, mapped);
    // The value address of a data parameter leads to bytes rather than a float, so it must not be
    // read through the cast below.
    if (!record || record->kind() == AM_ParamTypeData) {
        return 0.0f;
    }
    // The index passed on is the record's own, since the argument may be a host number while value
    // addresses go by parameter index.
    const auto* value = static_cast<const float*>(getParameterValuePointer(record->index));
    return value ? *value : 0.0f;
}

void AM_View_Interface::setParameterValue(int32_t, bool, float) {}

void AM_View_Interface::resizeEditor(int32_t, int32_t) {}

bool AM_View_Interface::isReady()
{
    return true;
}

AM_AudioMan* AM_View_Interface::getAudioMan()
{
    return nullptr;
}

// --- connect ------------------------------------------------------------------

int32_t AM_View_Interface::findSpecial(const char* shortName)
{
    const ParamDef* record = findParameterIndex("PCore", shortName);
    return record ? record->index : -1;
}

void AM_View_Interface::connect(AM_ViewManBase* owner)
{
    assert(onMainThread());
    viewMan = owner;
    const int32_t count = getParameterCount(false);
    // Every connect starts with empty places, so ports registered earlier have to register again.
    // Eight consecutive places belong to each parameter.
    portTable.assign(static_cast<size_t>(count) * PORTS_PER_PARAMETER, nullptr);
    dataSnapshots.clear();

    for (AM_ModuleDirectoryEntry& entry : modules) {
        // Only this bit is added and the other group bits stay. A reconnect therefore enables
        // modules that had been switched off.
        entry.group |= MODULE_ENABLED;
    }
    // Module numbers are the records' ids; the table is indexed by them. A
    // record whose module lies outside the table is left out of it.
    int32_t highestModule = -1;
    for (const AM_ModuleDirectoryEntry& entry : modules) {
        highestModule = std::max(highestModule, entry.id);
    }
    // One entry per id from 0 to the highest: a highest id of 6 gives 7 entries, and no modules at
    // all gives an empty table. Ids without a parameter keep -1.
    firstParameterOfModule.assign(static_cast<size_t>(highestModule + 1), -1);
    metaParameterCount = 0;
    // Walking backwards lets the lowest index be written last and win. For a module owning
    // parameters 10, 11 and 12 the entry ends as 10.
    for (int32_t i = count - 1; i >= 0; --i) {
        const ParamDef& record = records[static_cast<size_t>(i)];
        if (record.moduleId >= 0 && record.moduleId <= highestModule) {
            firstParameterOfModule[static_cast<size_t>(record.moduleId)] = i;
        }
        if (record.type == AM_ParamTypeRealFixed) {
            ++metaParameterCount;
        }
    }

    metaTargetSlotCount = 0;
    if (metaParameterCount > 0) {
        // Counting stops at the first missing name, so with MT11, MT12 and MT14 present the count
        // is 2. These look-ups and the ones below go through firstParameterOfModule, so they must
        // come after it is filled.
        for (int32_t slot = 1; slot <= MAX_META_TARGET_SLOTS; ++slot) {
            char slotName[16];
            printFormatted(slotName, "MT1%d", slot);
            if (!findParameterIndex("PCore", slotName)) {
                break;
            }
            ++metaTargetSlotCount;
        }
    }
    modU1Index = findSpecial("ModU1");
    modU2Index = findSpecial("ModU2");
    ledIndex = findSpecial("LED");
    pageIndex = findSpecial("PAGE");
    pagesOnIndex = findSpecial("PagesOn");
}

// --- look-ups -----------------------------------------------------------------

const ParamDef* AM_View_Interface::findParameterIndex(const char* moduleName, const char* parameterName)
{
    assert(onMainThread());
    const AM_ModuleDirectoryEntry* module = nullptr;
    for (const AM_ModuleDirectoryEntry& entry : modules) {
        if (moduleHolds(entry, moduleName)) {
            module = &entry;
            break;
        }
    }
    // Before connect the table is empty, so this test also makes every look-up answer null until
    // then.
    if (!module || module->id < 0 || static_cast<size_t>(module->id) >= firstParameterOfModule.size()) {
        return nullptr;
    }
    const int32_t first = firstParameterOfModule[static_cast<size_t>(module->id)];
    if (first < 0) {
        return nullptr;
    }
    // A module's parameters usually follow each other, so the walk starts at
    // its first one; it goes round once in case they do not.
    const auto count = static_cast<int32_t>(records.size());
    // With 8 records and a first index of 5 the order is 5, 6, 7, 0, 1, 2, 3, 4. The module test
    // is needed because the walk also passes through other modules' parameters, which may carry
    // the same short name.
    for (int32_t step = 0; step < count; ++step) {
        const ParamDef& record = records[static_cast<size_t>((first + step) % count)];
        if (record.moduleId == module->id && parameterHolds(record, parameterName)) {
            return &record;
        }
    }
    return nullptr;
}

const AM_ModuleDirectoryEntry* AM_View_Interface::findModuleBySubName(const char* name)
{
    if (!name) {
        return nullptr;
    }
    const std::string_view full(name);
    // Osc/Wave is cut to Osc. Without a slash, find answers npos and substr keeps the whole name.
    const std::string_view wanted = full.substr(0, full.find('/'));
    for (const AM_ModuleDirectoryEntry& entry : modules) {
        // longName is compared as one single name; the alias lists of findModuleEntry do not apply
        // here.
        if (std::string_view(entry.longName, strnlen(entry.longName, sizeof entry.longName)) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

namespace {

void setEnabledFlag(const AM_ModuleDirectoryEntry* entry, bool on)
{
    if (!entry) {
        return;
    }
    // The records are the bridge's own copies (connect set their flags).
    auto* own = const_cast<AM_ModuleDirectoryEntry*>(entry);
    // The other bits of group survive either way: 0x103 switched off becomes 0x003, and switched
    // on again 0x103.
    own->group = on ? (own->group | AM_View_Interface::MODULE_ENABLED) : (own->group & ~AM_View_Interface::MODULE_ENABLED);
}

} // namespace

void AM_View_Interface::setModuleEnabled(const char* name, bool on)
{
    setEnabledFlag(findModuleEntry(name), on);
}

void AM_View_Interface::setModuleEnabledBySubName(const char* name, bool on)
{
    setEnabledFlag(findModuleBySubName(name), on);
}

bool AM_View_Interface::isModuleEnabled(const char* name)
{
    const AM_ModuleDirectoryEntry* entry = findModuleEntry(name);
    return entry && (entry->group & MODULE_ENABLED) != 0;
}

// --- the port table -----------------------------------------------------------

PortRecord** AM_View_Interface::placesOf(int32_t index)
{
    // The table is empty before connect, so every index is refused then. Afterwards index 3 owns
    // places 24 to 31, and the returned pointer is good for exactly PORTS_PER_PARAMETER entries
    // until the next connect.
    if (index < 0 || static_cast<size_t>(index) * PORTS_PER_PARAMETER >= portTable.size()) {
        return nullptr;
    }
    return &portTable[static_cast<size_t>(index) * PORTS_PER_PARAMETER];
}

bool AM_View_Interface::registerPort(PortRecord* port, int32_t index, bool add)
{
    assert(onMainThread());
    if (!port) {
        return false;
    }
    auto removeFrom = [port](PortRecord** places) {
        if (!places) {
            return;
        }
        for (int32_t k = 0; k < PORTS_PER_PARAMETER; ++k) {
            if (places[k] == port) {
                places[k] = nullptr;
            }
        }
    };
    // The old places are found through port->parameter, which this method never changes. The
    // caller must therefore leave it on the old parameter until this call is done, or the old
    // place would keep pointing at the port.
    if (port->parameter) {
        removeFrom(placesOf(port->parameter->index));
    }
    if (!add) {
        return true;
    }
    PortRecord** places = placesOf(index);
    // Clearing the port from the target places first keeps it from being entered twice when it
    // registers again for the same index.
    removeFrom(places);
    if (!places) {
        return false;
    }
    // Removal leaves gaps and the first gap is filled, so the order of places need not be the
    // order of registration. When all eight are taken the answer is false, and the port has
    // already lost its former place.
    for (int32_t k = 0; k < PORTS_PER_PARAMETER; ++k) {
        if (!places[k]) {
            places[k] = port;
            return true;
        }
    }
    return false;
}

bool AM_View_Interface::hasPorts(int32_t index)
{
    PortRecord** places = placesOf(index);
    if (!places) {
        return false;
    }
    return std::any_of(places, places + PORTS_PER_PARAMETER, [](const PortRecord* port) { return port != nullptr; });
}

// --- current module, formats ----------------------------------------------------

void AM_View_Interface::clearMidiLearnWait(int32_t)
{
    // The view manager is known only from connect on; before that there is nothing to reset.
    if (viewMan) {
        viewMan->resetMidiCapture();
    }
}

void AM_View_Interface::setCurrentModule(const char* name, void* user)
{
    if (!name) {
        currentModuleName.clear();
        currentModuleNumber = -1;
        currentModuleUser = nullptr;
        return;
    }
    currentModuleUser = user;
    if (const AM_ModuleDirectoryEntry* entry = findModuleBySubName(name)) {
        const std::string_view full(name);
        // The name is copied, so the caller's text need not outlive the call. It is stored without
        // the part from the slash on, which makes it equal to the long name of the module found.
        currentModuleName = std::string(full.substr(0, full.find('/')));
        currentModuleNumber = entry->id;
    } else {
        currentModuleName.clear();
        currentModuleNumber = -1;
    }
}

void AM_View_Interface::setSaveFormat(int32_t format)
{
    saveFormat = format;
}

int32_t AM_View_Interface::getSaveFormat()
{
    return saveFormat;
}
