// The parameter manager's life cycle, messages, text commands, module and
// parameter search, patch fields and text buffers.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/ParamKeyWords.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

constexpr char kAllocTag[] = "AudioModulesFrame/AM_ParaMan";
// Smallest size in bytes of each text buffer, in the order of ensureMetaCapacity's parameters:
// author, description, usage, categories, features, character, bank. A smaller request is raised
// to these values.
constexpr int kMetaMinimum[AM_ParaMan::kMetaTextCount] = {128, 512, 512, 512, 512, 512, 128};

} // namespace

AM_ParaMan::AM_ParaMan(AM_AudioOwner* audioOwner, int axes, int slots, int matrix)
    : AM_ParameterInterface(audioOwner, "PCore: Core")
{
    axisCount = axes < 0 ? 0 : axes;
    if (axisCount > kMaxAxes) {
        logMessage("AM_ParaMan: %d XY axes asked, %d exist\n", axisCount, kMaxAxes);
        axisCount = kMaxAxes;
    }
    // The slot limit applies to axes times slots. With a limit of 64, 3 axes asking for 30 slots
    // each (90 in all) are cut to 64 / 3 = 21 each, 63 in all. The test for axisCount > 0 also
    // keeps the division from dividing by zero.
    slotsPerAxis = slots < 0 ? 0 : slots;
    // The touched-targets list of the process routine holds 64 targets: one per slot.
    if (axisCount > 0 && axisCount * slotsPerAxis > kMaxMetaSlots) {
        logMessage("AM_ParaMan: %d meta slots per axis cut to %d\n", slotsPerAxis, kMaxMetaSlots / axisCount);
        slotsPerAxis = kMaxMetaSlots / axisCount;
    }
    matrixSlots = matrix < 0 ? 0 : matrix;
    // Must follow the clamping above, because the count is built from the clamped values. For
    // example 2 axes, 4 slots and 8 matrix slots give 2 + 24 + 40 + 2 = 68 parameters, plus
    // kCoreCount.
    setParameterCount(axisCount + 3 * axisCount * slotsPerAxis + 5 * matrixSlots + 2 + kCoreCount);
    addFlags(AM_AudioFlagCoreObject);
    ensureMetaCapacity(128, 512, 512, 512, 512, 512, 128);
    assignFixedString32(architectureName, "Linux x64");
    const char* api = audioOwner != nullptr ? audioOwner->getPluginApiName() : nullptr;
    // Any API name that contains "AU" is stored as plain "AU"; other names are kept, and a missing
    // one becomes an empty text.
    if (api != nullptr && std::strstr(api, "AU") != nullptr)
        api = "AU";
    assignFixedString32(apiName, api != nullptr ? api : "");
    // Owned by the manager: the destructor deletes it, and setKeyWords deletes it when another
    // object takes its place.
    keyWords = new ParamKeyWords(this);
}

AM_ParaMan::~AM_ParaMan()
{
    // The keyword object was built with a pointer to this manager, so it goes first, while the
    // manager's buffers still exist.
    delete keyWords;
    trackedFree(stateBuffer);
    for (char*& text : metaTexts) {
        trackedFree(text);
        text = nullptr;
    }
    trackedFree(meterList);
    trackedFree(meterLastValues);
    trackedFree(catalogue);
    trackedFree(sources);
    trackedFree(sourceNames);
    trackedFree(subList);
    trackedFree(subListNames);
}

// ---------------------------------------------------------------------------
// Object

void AM_ParaMan::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // Passing true keeps setPatchVersion from broadcasting again the very message being handled
    // here.
    if (type == AM_MsgPatchVersion)
        setPatchVersion(value, true);
    if (type == AM_MsgReadPatchText && data != nullptr) {
        // A module preset into module `value`, read while that module is the selected one.
        const char* text = static_cast<const char*>(data);
        const std::size_t length = std::strlen(text);
        // readPatch gets no module argument, so the target is handed over through selectedModule
        // and the user's selection is put back afterwards.
        const int32_t saved = selectedModule;
        selectedModule = value;
        readPatch(text, length < 0x7fffffff ? static_cast<int>(length) : 0x7fffffff, AM_PatchReadModulePreset);
        selectedModule = saved;
    }
    // The base class gets every message, including the two handled above, and sees the restored
    // selection.
    AM_ParameterInterface::handleMessage(sender, type, value, data);
}

void AM_ParaMan::resetState()
{
    // Only leaves a mark; the broadcast is left to deliverResetMessage. Several resets before the
    // next delivery count as one.
    resetSeen.store(true, std::memory_order_release);
}

void AM_ParaMan::deliverResetMessage()
{
    // Testing and clearing in one atomic step means a reset that arrives just afterwards sets the
    // mark again and is picked up by the next call.
    if (!resetSeen.exchange(false, std::memory_order_acq_rel))
        return;
    // The message goes out at most once while reportedProject stays set. The flag is set before
    // the broadcast, so a nested call made by a receiver does not send it again. For a project
    // below 6 the reset mark is used up without a message.
    if (patchProject >= 6 && !reportedProject) {
        reportedProject = true;
        broadcast(0, AM_MsgPatchEdited, 0, nullptr);
    }
}

void AM_ParaMan::textCommand(const char* command, const char* argument)
{
    if (command == nullptr)
        return;
    const bool lock = std::strcmp(command, "lock Parameter") == 0;
    if (!lock && std::strcmp(command, "unlock Parameter") != 0)
        return;
    // The argument is a catalogue index in decimal, so "12" locks or unlocks entry 12. Text
    // without a number, or an index outside the catalogue, is ignored.
    int32_t index = -1;
    if (scanFormatted(argument, "%d", &index) != 1 || index < 0 || index >= catalogueCount)
        return;
    if (lock)
        setCatalogueFlags(index, AM_ParamFlagLocked);
    else
        clearCatalogueFlags(index, AM_ParamFlagLocked);
}

AM_AudioObject* AM_ParaMan::moduleById(int moduleId) noexcept
{
    // The test for moduleId >= 0 keeps a manager whose own id is negative from answering a search
    // for that same negative id.
    if (moduleId == getId() && moduleId >= 0)
        return this;  // the manager's own parameters, with or without a module table
    if (engine == nullptr || engine->moduleList == nullptr || moduleId < 0 || moduleId >= engine->moduleListCount)
        return nullptr;
    return engine->moduleList[moduleId];
}

AM_AudioObject* AM_ParaMan::treeRoot()
{
    AM_Tree* top = this;
    // Climbs to the parent while there is one, otherwise steps back through the siblings, so the
    // walk ends at the first object of the top level. If that object is not an audio object, the
    // manager itself is returned, never null.
    for (;;) {
        if (top->getParent() != nullptr)
            top = top->getParent();
        else if (top->getPrevSibling() != nullptr)
            top = top->getPrevSibling();
        else
            break;
    }
    auto* root = dynamic_cast<AM_AudioObject*>(top);
    return root != nullptr ? root : this;
}

// ---------------------------------------------------------------------------
// Catalogue records

const ParamDef* AM_ParaMan::getCatalogueEntry(int index) const noexcept
{
    return index >= 0 && index < catalogueCount ? &catalogue[index] : nullptr;
}

ParamDef* AM_ParaMan::editCatalogueEntry(int index) noexcept
{
    return index >= 0 && index < catalogueCount ? &catalogue[index] : nullptr;
}

uint32_t AM_ParaMan::entryFlags(int index) const noexcept
{
    // The index is not checked here, so callers must pass one inside the catalogue. The flags are
    // a plain field accessed through atomic_ref; relaxed order makes the flag word itself
    // consistent but orders no other data.
    return std::atomic_ref<uint32_t>(catalogue[index].flags).load(std::memory_order_relaxed);
}

void AM_ParaMan::setCatalogueFlags(int index, uint32_t bits) noexcept
{
    // fetch_or changes only the given bits, so bits that another thread sets at the same moment
    // are not lost, as they could be with a separate read and write.
    if (index >= 0 && index < catalogueCount)
        std::atomic_ref<uint32_t>(catalogue[index].flags).fetch_or(bits, std::memory_order_relaxed);
}

void AM_ParaMan::clearCatalogueFlags(int index, uint32_t bits) noexcept
{
    if (index >= 0 && index < catalogueCount)
        std::atomic_ref<uint32_t>(catalogue[index].flags).fetch_and(~bits, std::memory_order_relaxed);
}

void AM_ParaMan::clearPendingMarks() noexcept
{
    for (int k = 0; k < catalogueCount; ++k)
        clearCatalogueFlags(k, AM_ParamFlagPending);
}

const int32_t* AM_ParaMan::getPublicParameterList() const noexcept
{
    return store != nullptr ? store->publicList : nullptr;
}

void AM_ParaMan::applyCustomParameterList(const CustomParamTable& list)
{
    if (store == nullptr || list.publicToCatalogue == nullptr)
        return;
    // Stops at the shorter of the two tables, so public indices beyond the list keep their
    // entries.
    for (int p = 0; p < store->publicCount && p < list.count; ++p) {
        const int k = list.publicToCatalogue[p];
        // A public index the list leaves free (or fills with an index outside
        // the catalogue) keeps its entry: mapping it to 0 would show hosts
        // copies of the first parameter.
        if (k < 0 || k >= catalogueCount)
            continue;
        // The two directions of the mapping are written together: public index to catalogue entry
        // here, and the way back in publicIndex. When two public indices name the same entry,
        // publicIndex holds the later one.
        store->publicList[p] = k;
        catalogue[k].publicIndex = p;
        // Renaming is optional and goes through a second index: publicToMapped gives the row in
        // entries that holds the display name. Without a valid row, or with an empty name, the
        // catalogue name stays.
        const int entry = list.publicToMapped != nullptr ? list.publicToMapped[p] : -1;
        if (list.entries != nullptr && entry >= 0 && entry < list.count) {
            const char* name = list.entries[entry].displayName;
            // At most 22 characters are taken, and the terminator is added below, so the source
            // need not be terminated within them.
            const std::size_t length = strnlen(name, 22);
            if (length > 0) {
                std::memcpy(catalogue[k].longName, name, length);
                catalogue[k].longName[length] = '\0';
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Searches

bool AM_ParaMan::looseNameMatch(const char* directoryName, const char* text) const noexcept
{
    // An empty directory name would match every text.
    if (directoryName[0] == '\0')
        return false;
    // A space and an underscore count as the same separator, and either side may leave one out:
    // "LFO_1" matches "LFO 1", "LFO 1" matches "LFO1" and "LFO1" matches "LFO 1". Letters must
    // agree in case.
    auto separator = [](char c) { return c == ' ' || c == '_'; };
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // Only the directory name has to be used up, so this is a prefix match: the directory name
        // "Osc" matches the text "Osc 2", but not the other way round.
        if (directoryName[i] == '\0')
            return true;
        if (directoryName[i] == text[j]) {
            ++i;
            ++j;
        } else if (separator(directoryName[i]) && separator(text[j])) {
            ++i;
            // The next case also accepts a trailing separator of the directory name at the end of
            // the text, since directoryName[i + 1] and text[j] are then both the terminator.
            ++j;
        } else if (separator(directoryName[i]) && directoryName[i + 1] == text[j]) {
            ++i;
        } else if (text[j] != '\0' && separator(text[j]) && text[j + 1] == directoryName[i]) {
            ++j;
        } else {
            return false;
        }
    }
}

int32_t AM_ParaMan::findModuleIndex(const char* name)
{
    if (name == nullptr || owner == nullptr)
        return -1;
    if (std::strcmp(name, "Current") == 0)
        return currentModule;
    // A selection of 0 or less counts as no selection and falls back to the current module.
    if (std::strcmp(name, "Selected") == 0)
        return selectedModule > 0 ? selectedModule : currentModule;
    const int count = owner->getModuleCount();
    if (count <= 0)
        return -1;
    // The last hit is only a starting point for the search; it goes back to 0 when the module
    // count no longer covers it.
    if (lastModuleFound < 0 || lastModuleFound >= count)
        lastModuleFound = 0;
    char longName[AM_AudioObject::kDirectoryLongNameSize + 1];
    // Copies the name because the directory field may fill its array without a terminator. Each
    // call overwrites the same buffer, so a result is valid only until the next call.
    auto nameOf = [&](int id) -> const char* {
        const AM_ModuleDirectoryEntry* entry = owner->getModuleInfo(id);
        if (entry == nullptr)
            return nullptr;
        const std::size_t length = strnlen(entry->longName, sizeof entry->longName);
        std::memcpy(longName, entry->longName, length);
        longName[length] = '\0';
        return longName;
    };
    // Exact names first, starting at the last hit and wrapping round: with 10 modules and a last
    // hit of 6 the order is 6 to 9, then 0 to 5. Asking for the same name again succeeds at the
    // first comparison.
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? lastModuleFound : 0;
        const int to = pass == 0 ? count : lastModuleFound;
        for (int id = from; id < to; ++id) {
            const char* entryName = nameOf(id);
            if (entryName != nullptr && std::strcmp(entryName, name) == 0)
                return lastModuleFound = id;
        }
    }
    // Loose matching starts only after every exact comparison has failed; otherwise a module "Osc"
    // could be returned for "Osc 2" although a module of that exact name exists.
    for (int id = 0; id < count; ++id) {
        const char* entryName = nameOf(id);
        if (entryName != nullptr && looseNameMatch(entryName, name))
            return lastModuleFound = id;
    }
    return -1;
}

// The result is an index into the whole catalogue, not one counted from the module's first
// parameter.
int32_t AM_ParaMan::findParameterIndex(int32_t module, const char* name)
{
    AM_AudioObject* object = moduleById(module);
    if (object == nullptr || name == nullptr)
        return -1;
    const int base = object->getParameterBase();
    const int count = object->getNumParameters(false);
    if (count <= 0 || base < 0 || base + count > catalogueCount)
        return -1;
    // The last hit is shared by all modules, so one that lies in another module's range is moved
    // to the start of this one.
    if (lastParameterFound < base || lastParameterFound >= base + count)
        lastParameterFound = base;
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 0; step < count; ++step) {
            // Starts at the last hit and wraps inside the module: with base 100, 8 parameters and
            // a last hit of 105, step 0 tests 105 and step 3 tests 100 + (5 + 3) % 8 = 100.
            const int k = base + (lastParameterFound - base + step) % count;
            char longName[ParamDef::longNameSize + 1];
            const std::string_view view = catalogue[k].longNameView();
            std::memcpy(longName, view.data(), view.size());
            longName[view.size()] = '\0';
            const bool match = pass == 0 ? std::strcmp(longName, name) == 0 : looseNameMatch(longName, name);
            if (match)
                return lastParameterFound = k;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Patch fields

void AM_ParaMan::setPatchVersion(int version, bool fromMessage)
{
    EngineData* data = engine != nullptr ? engine : (owner != nullptr ? owner->getEngineData() : nullptr);
    // The comparison has to come before the engine data is updated below, or the change would
    // never be noticed and nobody told.
    if (!fromMessage && data != nullptr && data->patchVersion != version)
        broadcast(0, AM_MsgPatchVersion, version, nullptr);
    patchVersion = version;
    if (data != nullptr)
        data->patchVersion = version;
}

void AM_ParaMan::resetPatchFileName()
{
    AM_copyBounded(patchFileName, sizeof patchFileName, "initialize.z2o");
    revision = kInitialRevision;
}

void AM_ParaMan::ensureMetaCapacity(int author, int description, int usage, int categories, int features,
                                    int character, int bank)
{
    const int sizes[kMetaTextCount] = {author, description, usage, categories, features, character, bank};
    for (int i = 0; i < kMetaTextCount; ++i) {
        const int size = sizes[i] < kMetaMinimum[i] ? kMetaMinimum[i] : sizes[i];
        // Buffers never shrink, and the bank buffer keeps its first size whatever is asked later.
        if (metaTexts[i] != nullptr && (i == kBank || metaCapacities[i] >= size))
            continue;
        // Growing a buffer discards its text: the new one is zeroed and nothing is copied over. A
        // caller that still needs the old text must save it first.
        trackedFree(metaTexts[i]);
        metaTexts[i] = static_cast<char*>(trackedAlloc(static_cast<uint64_t>(size) + 16, kAllocTag, __LINE__));
        std::memset(metaTexts[i], 0, static_cast<std::size_t>(size));
        metaCapacities[i] = size;
    }
    // The catalogue keeps the buffers' addresses as storage: refresh them.
    if (store != nullptr) {
        // Must list the core parameters in the same order as sizes and metaTexts, or a parameter
        // would point at another text's buffer.
        static constexpr int kCores[kMetaTextCount] = {kMetaA, kMetaD, kMetaH, kMetaCat, kMetaF, kMetaCha, kMetaB};
        for (int i = 0; i < kMetaTextCount; ++i) {
            const int k = coreIndex(kCores[i]);
            if (k >= 0 && k < catalogueCount)
                store->storage[k] = metaTexts[i];
        }
    }
}

// ---------------------------------------------------------------------------
// Services of the script keyword commands

void AM_ParaMan::setKeyWords(ParamKeyWords* keywords)
{
    // Setting the object already in use must do nothing, because the delete below would otherwise
    // leave keyWords pointing at freed memory. Any other object passes into the manager's
    // ownership.
    if (keywords == keyWords)
        return;
    delete keyWords;
    keyWords = keywords;
}

int32_t AM_ParaMan::getModuleCount()
{
    return owner != nullptr ? owner->getModuleCount() : 0;
}

const char* AM_ParaMan::getModulatorName(int32_t index)
{
    return index >= 0 && index < sourceCount && sourceNames != nullptr ? sourceNames[index].c_str() : nullptr;
}

bool AM_ParaMan::convertTextToUtf8InPlace(char* text, int maxBytes, int codePage)
{
    if (text == nullptr || maxBytes <= 0)
        return false;
    std::size_t length = strnlen(text, static_cast<std::size_t>(maxBytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string converted = convertCodePageToUtf8(length, bytes, codePage);
    // Shortens the source and converts again instead of cutting the result, which could split a
    // UTF-8 sequence. For example, four accented Latin-1 letters need 8 bytes plus the terminator;
    // with maxBytes 8 one letter is dropped and 6 + 1 bytes fit.
    while (converted.size() + 1 > static_cast<std::size_t>(maxBytes) && length > 0) {
        --length;
        converted = convertCodePageToUtf8(length, bytes, codePage);
    }
    std::memcpy(text, converted.c_str(), converted.size() + 1);
    // Also true when the text had to be shortened; false means only a null text or no room.
    return true;
}
