// Start-up state of an instance: shared preferences applied, the public
// parameter table, the MIDI assignment file, the default patch and the
// user's "default.z2o"; the MIDI program list and program changes.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "AudioModulesFrame/AM_PublicParamsFile.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "platform/AM_FileUtilities.h"
#include "platform/AM_FileView.h"

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr char kProgramExtensions[] = "z2o,fxp";
// Skipped lines of one public parameters file that get a log line of their own.
constexpr int kLoggedLineLimit = 20;

std::string_view firstName(const char (&field)[32])
{
    return {field, strnlen(field, sizeof field)};
}

void copyName(char (&out)[64], std::string_view text)
{
    const std::size_t length = std::min(text.size(), sizeof out - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The sorted listing of a folder; a listing error leaves it empty.
std::vector<std::string> listFolder(const boost::filesystem::path& folder)
{
    try {
        return listDirectorySorted(folder);
    } catch (const std::exception& error) {
        logMessage("AM_AudioMan: the folder '%s' could not be listed: %s\n", folder.string().c_str(), error.what());
        return {};
    }
}

bool isFolder(const std::string& path)
{
    boost::system::error_code error;
    return boost::filesystem::is_directory(path, error);
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up state

void AM_AudioMan::loadStartupState()
{
    if (std::strcmp(identity.pluginName, "AM_Plugin") == 0)
        return;

    // The first instance of the id prepares what all its instances share.
    // Deciding under the shared mutex (not by the use count) keeps two
    // instances made at once on two threads from both, or neither, doing it.
    // The table is made under the mutex, so that a later instance never
    // finds the decision taken but the table missing; the assignment file is
    // read outside it (the map has locks of its own).
    bool readAssignments = false;
    if (slot != nullptr) {
        std::lock_guard<std::mutex> lock(AM_sharedInstanceMutex());
        if (!slot->sharedStatePrepared) {
            slot->sharedStatePrepared = true;
            readAssignments = true;
            if (slot->publicTable == nullptr)
                slot->publicTable = makePublicParameterTable();
        }
        publicTable = slot->publicTable;
    }
    if (AM_PreferencesAudio* shared = readAssignments ? getSharedPreferences() : nullptr) {
        if (const auto path =
                AM_MIDIAssign::getFilePath(identity.makerName, identity.componentName, identity.pluginName))
            if (AM_MIDIAssign::load(*path, shared->getMidiAssignMap(), this))
                publishMidiAssignments();
    }

    if (AM_PreferencesAudio* shared = getSharedPreferences()) {
        AudioPreferenceList& values = shared->getValues();
        for (int i = 0; i < values.size(); ++i)
            if (const AudioPrefEnum* value = values.at(i))
                setAudioPreference(std::string(value->getKey()).c_str(), value->getName().c_str());
    }

    if (publicTable != nullptr && paraMan != nullptr)
        paraMan->applyCustomParameterList(*publicTable);

    loadDefaultPatch();

    std::optional<boost::filesystem::path> presets;
    if (paraMan != nullptr && getSpecialFolderPathForPlugin(presets, 1, 0, &identity, 1) && presets) {
        const boost::filesystem::path file = *presets / "default.z2o";
        // Anything at the name is tried: the loader refuses what is not a
        // preset file (a FIFO, a folder, a link to nothing) with a logged line.
        boost::system::error_code error;
        if (boost::filesystem::symlink_status(file, error).type() != boost::filesystem::file_not_found && !error) {
            paraMan->setDefaultLoading(true);
            loadPreset(file.string().c_str());
            paraMan->setDefaultLoading(false);
        }
    }
    if (paraMan != nullptr)
        paraMan->endStartup();
    startupLoaded = true;
}

// ---------------------------------------------------------------------------
// Public parameter table

CustomParamTable* AM_AudioMan::makePublicParameterTable()
{
    auto* table = new CustomParamTable;
    const std::int32_t count = getParameterCount(true);
    table->allocate(count);
    for (std::int32_t m = 0; m < table->count; ++m) {
        if (const ParamDef* record = getParameterRecord(m, true)) {
            const std::string_view longName = record->longNameView();
            const std::size_t length = std::min(longName.size(), sizeof table->entries[m].displayName - 1);
            std::memcpy(table->entries[m].displayName, longName.data(), length);
            table->entries[m].displayName[length] = '\0';
        }
    }
    if (table->count > 0)
        readPublicParameterFile(*table);

    // Every public number still free takes the next parameter without one,
    // in mapped order.
    std::int32_t next = 0;
    for (std::int32_t n = 0; n < table->count; ++n) {
        if (table->publicToMapped[n] != -1)
            continue;
        while (next < table->count && table->entries[next].publicIndex != -1)
            ++next;
        if (next == table->count)
            break;
        CustomParamEntry& entry = table->entries[next];
        const std::int32_t catalogueIndex = getCatalogueIndex(next);
        const ParamDef* record = getParameterRecord(catalogueIndex, false);
        const AM_ModuleDirectoryEntry* module = record != nullptr ? getModuleEntry(record->moduleId) : nullptr;
        entry.publicIndex = n;
        entry.assignedMapped = next;
        entry.assignedCatalogue = catalogueIndex;
        if (record != nullptr && module != nullptr)
            printFormatted(entry.moduleParameter, "%s:%s", std::string(firstName(module->shortName)).c_str(),
                           std::string(record->shortNameView()).c_str());
        table->publicToMapped[n] = next;
        table->publicToCatalogue[n] = catalogueIndex;
        ++next;
    }
    return table;
}

void AM_AudioMan::readPublicParameterFile(CustomParamTable& table)
{
    std::optional<boost::filesystem::path> support;
    if (!getSpecialFolderPathForPlugin(support, 8, 0, &identity, 1) || !support)
        return;
    const boost::filesystem::path file = *support / AM_PublicParamsFile::fileName(identity);
    AM_FileView::FileMap::Refusal why;
    const auto view = AM_FileView::FileMap::Impl::load(file, AM_PublicParamsFile::kMaxFileBytes, 0, 0, &why);
    if (view == nullptr) {
        // No file is no list; anything else there (a FIFO, a folder, a file
        // too large) is said once.
        if (why.failure != AM_OutsideFile::Failure::Missing && !why.empty)
            logMessage("AM_AudioMan: public parameters file not read: %s\n", why.text.c_str());
        return;
    }

    const std::string fileText = file.string();
    int skipped = 0;
    const auto skip = [&](int lineNumber, const char* why) {
        if (++skipped <= kLoggedLineLimit)
            logMessage("AM_AudioMan: public parameters file '%s', line %d skipped: %s\n", fileText.c_str(),
                       lineNumber, why);
    };
    const std::string_view text(reinterpret_cast<const char*>(view->data()), static_cast<std::size_t>(view->size()));
    AM_PublicParamsFile::readText(text, [&](int lineNumber, AM_PublicParamsFile::Fault fault,
                                            const AM_PublicParamsFile::Line& line) {
        if (fault == AM_PublicParamsFile::Fault::Blank)
            return;
        if (fault != AM_PublicParamsFile::Fault::None)
            return skip(lineNumber, AM_PublicParamsFile::faultText(fault));
        const std::int32_t n = line.publicNumber;
        if (n >= table.count)
            return skip(lineNumber, "public number outside the parameter count");
        if (table.publicToMapped[n] != -1)
            return skip(lineNumber, "public number already taken");
        const ParamDef* record = findParameter(line.module, line.parameter);
        if (record == nullptr)
            return skip(lineNumber, "no such module parameter");
        if ((record->flags & AM_ParamFlagPublic) == 0)
            return skip(lineNumber, "the parameter is not automatable");
        const std::int32_t m = getMappedIndex(record->index);
        if (m < 0 || m >= table.count)
            return skip(lineNumber, "the parameter has no mapped index");
        CustomParamEntry& entry = table.entries[m];
        entry.publicIndex = n;
        std::memcpy(entry.displayName, line.displayName, sizeof line.displayName);
        entry.assignedMapped = m;
        entry.assignedCatalogue = record->index;
        const AM_ModuleDirectoryEntry* module = getModuleEntry(record->moduleId);
        printFormatted(entry.moduleParameter, "%s:%s",
                       module != nullptr ? std::string(firstName(module->shortName)).c_str() : "",
                       std::string(record->shortNameView()).c_str());
        table.publicToMapped[n] = m;
        table.publicToCatalogue[n] = record->index;
    });
    if (skipped > kLoggedLineLimit)
        logMessage("AM_AudioMan: public parameters file '%s': %d lines skipped in all\n", fileText.c_str(), skipped);
}

// ---------------------------------------------------------------------------
// MIDI program list

std::shared_ptr<const MidiProgramList> AM_AudioMan::getMidiPrograms()
{
    if (slot == nullptr)
        return nullptr;
    if (auto list = slot->currentPrograms())
        return list;
    std::lock_guard<std::mutex> lock(slot->programBuild);
    // Another instance may have built it while this one waited.
    if (auto list = slot->currentPrograms())
        return list;
    buildMidiProgramsLocked();
    return slot->currentPrograms();
}

void AM_AudioMan::rebuildMidiProgramList()
{
    if (slot == nullptr || paraMan == nullptr)
        return;
    std::lock_guard<std::mutex> lock(slot->programBuild);
    buildMidiProgramsLocked();
}

void AM_AudioMan::buildMidiProgramsLocked()
{
    if (paraMan == nullptr)
        return;
    const AM_PatchTextBuffer kept = getPatch(true, nullptr);
    // The files are read through the instance's own patch reader: the blocks
    // stay silent until the patch is back, not only during each read.
    PatchLoadScope load(*this);
    ++programBuildDepth;
    auto list = std::make_shared<MidiProgramList>();
    std::optional<boost::filesystem::path> folder;
    if (getSpecialFolderPathForPlugin(folder, 25, 0, &identity, 1) && folder && isFolder(folder->string())) {
        slot->programListing = listFolder(*folder);
        addProgramFiles(slot->programListing, 0, *list);
        std::int32_t bank = 0;
        for (const std::string& entry : slot->programListing)
            if (isFolder(entry))
                addProgramFiles(listFolder(entry), ++bank, *list);
    } else {
        slot->programListing.clear();
    }
    slot->publishPrograms(std::move(list));
    if (!kept.empty())
        readPatchText(kept.data(), static_cast<std::int32_t>(kept.length()), AM_PatchReadReapply);
    --programBuildDepth;
}

void AM_AudioMan::addProgramFiles(const std::vector<std::string>& paths, std::int32_t bank, MidiProgramList& list)
{
    std::int32_t program = 0;
    for (const std::string& path : paths) {
        const boost::filesystem::path file(path);
        const std::string extension = file.extension().string();
        if (isFolder(path) || (extension != ".z2o" && extension != ".fxp"))
            continue;
        if (!loadPreset(path.c_str()))
            continue;
        setFolderParameter("PFold", file.parent_path());
        setFolderParameter("DFold", file.parent_path());
        char name[256];
        printFormatted(name, "%d:%d %s", bank, program, file.filename().string().c_str());
        setPresetFileName(name);
        stripFileExtension(name, kProgramExtensions);
        int size = 0;
        const std::uint8_t* state = paraMan->getBinaryState(&size);
        if (state == nullptr || size <= 0)
            continue;
        MidiProgramEntry entry;
        entry.path = path;
        copyName(entry.displayName, std::string_view(name).substr(0, 62));
        entry.bank = bank;
        entry.program = program;
        entry.state.assign(state, state + size);
        list.push_back(std::move(entry));
        ++program;
    }
}

bool AM_AudioMan::selectProgram(std::int32_t bank, std::int32_t program, char* nameBuffer)
{
    // An offline render's block loads the program itself; in real time an
    // audio thread hands it to the main thread.
    if (!isRenderingOffline() && deferFromAudioThread(kDeferProgramChange, bank, program))
        return false;
    return loadProgram(bank, program, nameBuffer);
}

bool AM_AudioMan::loadProgram(std::int32_t bank, std::int32_t program, char* nameBuffer)
{
    if (paraMan == nullptr)
        return false;
    // The reference keeps this list alive while its state is read, whatever
    // a rebuild on another thread publishes meanwhile.
    const std::shared_ptr<const MidiProgramList> list = getMidiPrograms();
    if (list == nullptr)
        return false;
    for (const MidiProgramEntry& entry : *list) {
        if (entry.bank != bank || entry.program != program)
            continue;
        if (nameBuffer != nullptr)
            std::memcpy(nameBuffer, entry.displayName, sizeof entry.displayName);
        PatchLoadScope load(*this);
        paraMan->setBinaryState(entry.state.data(), static_cast<int>(entry.state.size()));
        return true;
    }
    return false;
}
