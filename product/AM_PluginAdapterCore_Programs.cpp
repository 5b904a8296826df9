// The program list the formats offer (VST3 program list and Program
// parameter, VST2 programs): the plug-in id's MIDI program list under the
// names hosts show, and loading a program by its place in the list.

#include "product/AM_PluginAdapterCore.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "product/Drumkrake_AudioMan.h"

#include <boost/filesystem.hpp>

namespace {

// What a host shows for a program: the preset file's name without its
// extension, or, for a link (the install links the factory presets into the
// "MIDI Programs" folder under numbered names), the name of the file it
// links to. Banks 1, 2, ... are subfolders; their name goes in front.
std::string programName(const MidiProgramEntry& entry)
{
    const boost::filesystem::path path(entry.path);
    boost::filesystem::path shown = path;
    boost::system::error_code error;
    if (boost::filesystem::is_symlink(path, error)) {
        const boost::filesystem::path target = boost::filesystem::read_symlink(path, error);
        if (!error && !target.empty() && !target.filename_is_dot() && !target.filename_is_dot_dot())
            shown = target;
    }
    std::string name = shown.stem().string();
    if (name.empty())
        name = entry.displayName;
    if (entry.bank > 0)
        name = path.parent_path().filename().string() + "/" + name;
    return name;
}

} // namespace

const std::vector<AM_AdapterProgram>& AM_PluginAdapterCore::programs() noexcept
{
    if (programsBuilt.load(std::memory_order_acquire))
        return programList;
    std::lock_guard<std::mutex> build(programBuild);
    if (programsBuilt.load(std::memory_order_acquire))
        return programList;
    try {
        std::shared_ptr<const MidiProgramList> list;
        {
            std::lock_guard<std::mutex> lock(mainWork);
            list = audioMan->getMidiPrograms();
        }
        if (list != nullptr) {
            programList.reserve(list->size());
            for (const MidiProgramEntry& entry : *list)
                programList.push_back({programName(entry), entry.bank, entry.program});
        }
    } catch (...) {
        programList.clear();
    }
    programsEmpty = programList.empty();
    if (programsEmpty)
        programList.push_back({"Default", 0, 0});
    programsBuilt.store(true, std::memory_order_release);
    return programList;
}

int AM_PluginAdapterCore::programIndex(std::int32_t bank, std::int32_t program) const noexcept
{
    if (!hasPrograms() || programsEmpty)
        return -1;
    for (std::size_t i = 0; i < programList.size(); ++i)
        if (programList[i].bank == bank && programList[i].program == program)
            return static_cast<int>(i);
    return -1;
}

bool AM_PluginAdapterCore::selectProgram(std::size_t listIndex) noexcept
{
    const std::vector<AM_AdapterProgram>& list = programs();
    if (programsEmpty || listIndex >= list.size())
        return false;
    bool loaded = false;
    try {
        std::lock_guard<std::mutex> lock(mainWork);
        loaded = audioMan->selectProgram(list[listIndex].bank, list[listIndex].program, nullptr);
    } catch (...) {
        return false;
    }
    // As after a MIDI program change: the host rereads the values.
    if (loaded)
        audioMan->notifyHost(AM_HostPatchChanged, 0);
    return loaded;
}

int AM_PluginAdapterCore::programOfPreset(int current) noexcept
{
    const std::vector<AM_AdapterProgram>& list = programs();
    if (programsEmpty)
        return -1;
    char name[256] = {};
    audioMan->getPresetName(name, sizeof name);
    // Banks 1, 2, ... show their folder in front of the name.
    auto named = [&list, &name](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            return false;
        const std::string& shown = list[static_cast<std::size_t>(index)].name;
        const std::size_t slash = list[static_cast<std::size_t>(index)].bank > 0 ? shown.find('/') : std::string::npos;
        return shown.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0;
    };
    if (named(current))
        return current;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (named(static_cast<int>(i)))
            return static_cast<int>(i);
    return -1;
}

std::string AM_PluginAdapterCore::currentProgramName(int current) noexcept
{
    const std::vector<AM_AdapterProgram>& list = programs();
    if (current < 0 || static_cast<std::size_t>(current) >= list.size())
        return {};
    if (hasMidiPrograms() && programOfPreset(current) < 0) {
        char name[256] = {};
        audioMan->getPresetName(name, sizeof name);
        return name;
    }
    return list[static_cast<std::size_t>(current)].name;
}
