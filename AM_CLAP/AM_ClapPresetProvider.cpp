/*
 * Answers a host's preset indexer through C function tables. factoryCreate allocates a Provider,
 * has it build a temporary instrument instance to learn the preset folders, and hands out the
 * record inside it. The static callbacks find the object again through providerData and forward to
 * init, getMetadata or the destructor. For a file, getMetadata skips links that are listed
 * elsewhere, readFile fills a FileReport, and describe turns that into receiver calls; fail
 * handles refusals. The module count must be above zero before a provider can be made, so
 * moduleInit comes first.
 */
#include "AM_CLAP/AM_ClapPresetProvider.h"

#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPluginIds.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"
#include "presets/AM_Parser.h"
#include "product/Drumkrake_AudioMan.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace AM_Clap;
namespace fs = boost::filesystem;

// Arguments for getSpecialFolderPathForPlugin: the folder kind, the factory or user variant, and
// the check mode. makeInstance passes them as plain integers, so the compiler cannot notice two of
// them being swapped.
constexpr int kFolderPresets = 1;
constexpr int kFolderMidiPrograms = 25;
constexpr int kFactoryVariant = 1;
constexpr int kUserVariant = 0;
constexpr int kFolderNoCheck = 2;

// Successful moduleInit calls not yet undone. Atomic because the count may be read from any
// thread.
std::atomic<int> gModuleUsers{0};

// Static storage, because factoryDescriptor and the record of each provider hand out this address
// and hosts may keep it.
const PresetDiscoveryProviderDescriptor kDescriptor = {kVersion, AM_ClapPresetProvider::kProviderId,
                                                       AM_ClapPresetProvider::kProviderName,
                                                       AM_ClapPresetProvider::kVendor};

// What one file holds, as far as the provider reads it.
struct FileReport {
    AM_Parser::MetaDelegate meta;
    // Seconds since 1970; 0 stands for unknown and equals kTimestampUnknown, so describe can pass
    // it on unchanged.
    std::int64_t modified = 0;
};

// What the header lines tell of a patch text: whether it has the "#AM="
// line, and its module: the name of its only "#cm=" section when it has
// exactly one (a module preset), else "main". The same rule as the file-type
// detection of the preset files, kept here so that the provider needs no
// archive or favourites readers.
struct PatchKind {
    bool isPatch = false;
    std::string module;
};

// Scans the text line by line without copying. One "#cm=Kick" line gives module "Kick"; none, or
// two and more, gives the main module. The caller passes the bounded start of the file, so
// sections beyond kReadLimit are not counted.
PatchKind patchKind(std::string_view text)
{
    PatchKind kind;
    int sections = 0;
    std::string_view only;
    for (std::size_t at = 0; at < text.size();) {
        // find returns npos on a last line without a newline; min turns that into the text's end.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // Files with CRLF line ends would otherwise carry the '\r' into the module name.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with("#AM="))
            kind.isPatch = true;
        else if (line.starts_with("#cm=") && ++sections == 1)
            only = line.substr(4);
        // Steps over the newline. After the last line this is past the size, which ends the loop.
        at = end + 1;
    }
    kind.module = sections == 1 ? std::string(only) : std::string(AM_Parser::kMainModule);
    return kind;
}

// A preset folder as a path without "." and ".." parts, for the prefix test.
fs::path normalFolder(const fs::path& folder)
{
    // weakly_canonical resolves links in the part of the path that exists and accepts a missing
    // rest. If it fails, the path is tidied as text alone, without touching the disk.
    boost::system::error_code error;
    const fs::path canonical = fs::weakly_canonical(folder, error);
    return error ? folder.lexically_normal() : canonical;
}

// Compares whole path parts, not characters: "/a/presets2/x" is not inside "/a/presets", though
// the string starts the same. A folder counts as inside itself. Both paths should come from
// normalFolder or canonical, or links and ".." parts spoil the match.
bool isInside(const fs::path& file, const fs::path& folder)
{
    // An unknown folder has no parts to compare, so without this test the loop would accept every
    // file.
    if (folder.empty())
        return false;
    auto inner = file.begin();
    for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
        if (*outer == "." && std::next(outer) == folder.end())
            break; // the trailing "." of a folder path ending in "/"
        // The end test must come first, as the iterator may not be read once the file path is used
        // up.
        if (inner == file.end() || *inner != *outer)
            return false;
    }
    return true;
}

// One preset provider: the C record the host sees, plus the state behind it. The record points
// back at this object, so the object must stay at its address; it lives on the heap from
// factoryCreate to destroyCall.
class Provider {
public:
    explicit Provider(const PresetDiscoveryIndexer* hostIndexer) : indexer(hostIndexer)
    {
        record.desc = &kDescriptor;
        // The callbacks receive just the record; this pointer leads them back to the object.
        record.providerData = this;
        record.init = &Provider::initCall;
        record.destroy = &Provider::destroyCall;
        record.getMetadata = &Provider::getMetadataCall;
        record.getExtension = &Provider::getExtensionCall;
    }

    ~Provider()
    {
        // The instance is missing when makeInstance failed or threw. Otherwise it is told to shut
        // down before it is destroyed.
        if (instance) {
            instance->beginShutdown();
            instance.reset();
        }
    }

    // The temporary instance, as the owners' calling order has it for preset discovery.
    bool makeInstance()
    {
        // Exceptions must not leave here, since the caller factoryCreate is noexcept. A throw
        // drops the half-built instance, and the test below then reports failure.
        try {
            instance = std::make_unique<Drumkrake_AudioMan>(::kDrumkrakePluginId);
            instance->setPluginFormat("PresetDiscovery");
            instance->setHostName("");
            instance->createCoreObjects();
            instance->setRenderMode(AM_RenderOffline);
        } catch (const std::exception& exception) {
            logMessage("preset discovery: no instance: %s", exception.what());
            instance.reset();
        }
        // Covers both a dropped instance and one that was built without reaching the ready state.
        if (!instance || instance->getInitState() != AM_AudioMan::kReady)
            return false;
        const PluginIdentity* identity = instance->getPluginIdentity();
        // Reset before each further lookup, so that a failed one cannot pick up the previous
        // folder. A folder that is not found leaves its member unset and is no error here; init
        // decides whether enough is left to declare.
        std::optional<fs::path> folder;
        if (getSpecialFolderPathForPlugin(folder, kFolderPresets, kFactoryVariant, identity, kFolderNoCheck) && folder)
            factoryFolder = *folder;
        folder.reset();
        if (getSpecialFolderPathForPlugin(folder, kFolderPresets, kUserVariant, identity, kFolderNoCheck) && folder)
            userFolder = *folder;
        folder.reset();
        if (getSpecialFolderPathForPlugin(folder, kFolderMidiPrograms, kUserVariant, identity, kFolderNoCheck) &&
            folder)
            programsFolderNormal = normalFolder(*folder);
        factoryFolderNormal = normalFolder(factoryFolder);
        userFolderNormal = normalFolder(userFolder);
        return true;
    }

    const PresetDiscoveryProvider* provider() const { return &record; }

private:
    static Provider* self(const PresetDiscoveryProvider* provider)
    {
        return provider != nullptr ? static_cast<Provider*>(provider->providerData) : nullptr;
    }

    // The callbacks are noexcept because the host calls them through a C interface, where an
    // exception must not pass; failures become a logged false.
    static bool initCall(const PresetDiscoveryProvider* provider) noexcept
    {
        Provider* p = self(provider);
        if (p == nullptr)
            return false;
        try {
            return p->init();
        } catch (const std::exception& exception) {
            logMessage("preset discovery: init failed: %s", exception.what());
            return false;
        }
    }

    // Ends the provider and its instance. The record is part of the deleted object, so the host's
    // pointer is invalid afterwards. A null provider is harmless, as deleting null does nothing.
    static void destroyCall(const PresetDiscoveryProvider* provider) noexcept { delete self(provider); }

    static bool getMetadataCall(const PresetDiscoveryProvider* provider, std::uint32_t kind, const char* location,
                                const PresetDiscoveryMetadataReceiver* receiver) noexcept
    {
        Provider* p = self(provider);
        if (p == nullptr || receiver == nullptr)
            return false;
        try {
            return p->getMetadata(kind, location, *receiver);
        } catch (const std::exception& exception) {
            // An exception carries no errno value, hence 0 as the system error.
            return p->fail(*receiver, 0, location, exception.what());
        }
    }

    static const void* getExtensionCall(const PresetDiscoveryProvider*, const char*) noexcept { return nullptr; }

    bool init()
    {
        // Sound packs are never declared, so declareSoundpack is not required of the indexer.
        if (indexer == nullptr || indexer->declareFiletype == nullptr || indexer->declareLocation == nullptr)
            return false;
        const PresetDiscoveryFiletype filetype = {"Drumkrake preset", "Patch of the Drumkrake drum synthesizer",
                                                   AM_ClapPresetProvider::kFileExtension};
        if (!indexer->declareFiletype(indexer, &filetype))
            return false;
        // Kept in members because the location structs below hold bare pointers into these
        // strings.
        factoryText = factoryFolder.string();
        userText = userFolder.string();
        bool declared = false;
        if (!factoryText.empty()) {
            const PresetDiscoveryLocation factory = {kPresetIsFactoryContent, "Drumkrake factory presets",
                                                     kPresetLocationFile, factoryText.c_str()};
            // The call stands left of the || on purpose: the other way round, an accepted factory
            // folder would short-circuit the same expression for the user folder and leave it
            // undeclared.
            declared = indexer->declareLocation(indexer, &factory) || declared;
        }
        if (!userText.empty()) {
            const PresetDiscoveryLocation user = {kPresetIsUserContent, "Drumkrake user presets", kPresetLocationFile,
                                                  userText.c_str()};
            declared = indexer->declareLocation(indexer, &user) || declared;
        }
        if (!declared)
            logMessage("preset discovery: no preset folder declared (home folder unknown or refused)");
        // One accepted location is enough. With none there is nothing to crawl, so init fails.
        return declared;
    }

    // Logs the fault and hands it to the indexer; the answer for the file is false.
    bool fail(const PresetDiscoveryMetadataReceiver& receiver, int osError, const char* location,
              const std::string& message)
    {
        const std::string text = std::string(location != nullptr ? location : "(no location)") + ": " + message;
        logMessage("preset discovery: %s", text.c_str());
        if (receiver.onError != nullptr)
            receiver.onError(&receiver, osError, text.c_str());
        return false;
    }

    // True means the file is dealt with, even when it yields no preset; false follows an error
    // report through fail.
    bool getMetadata(std::uint32_t kind, const char* location, const PresetDiscoveryMetadataReceiver& receiver)
    {
        // The instrument has no presets inside the plug-in itself.
        if (kind == kPresetLocationPlugin)
            return true;
        if (kind != kPresetLocationFile || location == nullptr || location[0] == '\0')
            return fail(receiver, 0, location, "not a preset file location");
        const fs::path path(location);
        // Tested before reading, so that a skipped link costs no file access beyond the link
        // lookup and raises no error.
        if (listedElsewhere(path))
            return true; // the sound is listed once, under its own file
        FileReport report;
        std::string problem;
        int osError = 0;
        if (!readFile(path, report, problem, osError))
            return fail(receiver, osError, location, problem);
        return describe(path, report, receiver);
    }

    // Whether a file is a link the crawl lists under another name already:
    // every link of the MIDI program list (made by the install, pointing at
    // factory presets), and any link whose target is a file inside one of
    // the declared locations, which the indexer reaches on its own. The
    // links stay where they are: the program list keeps its order.
    bool listedElsewhere(const fs::path& path) const
    {
        // symlink_status looks at the link itself; a plain status would follow it and never see a
        // link.
        boost::system::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return false;
        // The parent folder is normalized, not the link: resolving the link would give its
        // target's folder and miss the program list.
        if (!programsFolderNormal.empty() && isInside(normalFolder(path.parent_path()), programsFolderNormal))
            return true;
        // A broken link, or one to something other than a regular file, is not treated as listed,
        // so readFile gets to report what is wrong with it.
        const fs::path target = fs::canonical(path, error);
        if (error || !fs::is_regular_file(target, error))
            return false;
        return isInside(target, factoryFolderNormal) || isInside(target, userFolderNormal);
    }

    // Reads the start of the file and checks that it is a whole-instrument
    // preset with a complete meta block (or none).
    bool readFile(const fs::path& path, FileReport& report, std::string& problem, int& osError)
    {
        boost::system::error_code error;
        if (fs::is_directory(path, error)) {
            problem = "a folder, not a preset file";
            return false;
        }
        // Only a regular file is opened: a FIFO or a device named like a
        // preset is refused at once instead of holding the whole crawl.
        const AM_OutsideFile::OpenedFile file =
            AM_OutsideFile::openFile(path, {AM_AudioMan::kMaxPresetFileBytes, false});
        if (!file.ok()) {
            // Other open failures keep osError at 0 and are told apart by their text alone.
            if (file.failure == AM_OutsideFile::Failure::Missing)
                osError = ENOENT;
            problem = AM_OutsideFile::withoutPath(file.error, path);
            return false;
        }
        std::vector<char> bytes(AM_ClapPresetProvider::kReadLimit);
        std::size_t size = 0;
        // read may deliver less than asked for, so it is repeated until the buffer is full or the
        // file ends. A longer file is simply cut at kReadLimit.
        while (size < bytes.size()) {
            const ssize_t got = ::read(file.file.get(), bytes.data() + size, bytes.size() - size);
            // A signal interrupted the call before any data arrived; this is no fault of the file.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                osError = errno;
                problem = std::string("cannot be read: ") + std::strerror(osError);
                return false;
            }
            if (got == 0)
                break;
            size += static_cast<std::size_t>(got);
        }
        if (size == 0) {
            problem = "empty file";
            return false;
        }
        const std::string_view text(bytes.data(), size);
        // The walk also fills report.meta, which describe uses later.
        if (AM_Parser::walkMetaBlock(text, report.meta) == AM_Parser::WalkEnd::truncated) {
            problem = "broken meta block (the file ends inside it)";
            return false;
        }
        const PatchKind kind = patchKind(text);
        if (!kind.isPatch) {
            problem = "not a Drumkrake preset (no patch header)";
            return false;
        }
        if (kind.module != AM_Parser::kMainModule) {
            problem = "a module preset (" + kind.module + "), not a whole-instrument preset";
            return false;
        }
        // A missing modification time does not reject the preset; it is reported as unknown.
        const std::time_t modified = fs::last_write_time(path, error);
        report.modified = error ? 0 : static_cast<std::int64_t>(modified);
        return true;
    }

    // Sends one preset to the receiver. beginPreset comes first because the calls after it add to
    // the preset it opened. Each callback is tested for null, so a receiver may leave out those it
    // does not need.
    bool describe(const fs::path& path, const FileReport& report, const PresetDiscoveryMetadataReceiver& receiver)
    {
        // Drops the last extension only: "Kick.v2.z2o" is listed as "Kick.v2".
        const std::string name = path.stem().string();
        if (receiver.beginPreset == nullptr || !receiver.beginPreset(&receiver, name.c_str(), nullptr))
            return true; // the indexer wants no more presets of this location
        const UniversalPluginId pluginId = {"clap", AM_Clap::kDrumkrakePluginId};
        if (receiver.addPluginId != nullptr)
            receiver.addPluginId(&receiver, &pluginId);
        if (receiver.setFlags != nullptr) {
            const fs::path file = normalFolder(path);
            // The user folder wins if one folder lies within the other: with factory "/p" and user
            // "/p/user", "/p/user/a.z2o" is user content. So is a file outside both.
            const bool factory = isInside(file, factoryFolderNormal) && !isInside(file, userFolderNormal);
            receiver.setFlags(&receiver, factory ? kPresetIsFactoryContent : kPresetIsUserContent);
        }
        const AM_Parser::MetaDelegate& meta = report.meta;
        if (!meta.author.empty() && receiver.addCreator != nullptr)
            receiver.addCreator(&receiver, meta.author.c_str());
        if (!meta.description.empty() && receiver.setDescription != nullptr)
            receiver.setDescription(&receiver, meta.description.c_str());
        if (receiver.setTimestamps != nullptr)
            receiver.setTimestamps(&receiver, kTimestampUnknown, static_cast<Timestamp>(report.modified));
        // Categories as features: each sub-category and each tag name once
        // ("Kick:808,Kick:Sub" gives "Kick", "808", "Sub").
        std::vector<std::string> features;
        // Keeps the order of first appearance. The linear search is fine for the few categories of
        // a preset.
        const auto addFeature = [&](const std::string& feature) {
            if (feature.empty() || std::find(features.begin(), features.end(), feature) != features.end())
                return;
            features.push_back(feature);
            if (receiver.addFeature != nullptr)
                receiver.addFeature(&receiver, feature.c_str());
        };
        std::string character;
        std::string tagFeatures;
        for (const AM_Parser::MetaDelegate::Tag& tag : meta.tags) {
            if (tag.key == "Categories") {
                addFeature(tag.subCategory);
                addFeature(tag.name);
            } else {
                // Tags outside the categories are joined by commas in file order, repeats
                // included: "Warm" and "Dark" under "Character" give "Warm,Dark". Their
                // sub-category is not passed on.
                std::string& list = tag.key == "Character" ? character : tagFeatures;
                list += (list.empty() ? "" : ",") + tag.name;
            }
        }
        if (receiver.addExtraInfo != nullptr) {
            if (!meta.usage.empty())
                receiver.addExtraInfo(&receiver, "usage", meta.usage.c_str());
            if (!meta.bank.empty())
                receiver.addExtraInfo(&receiver, "bank", meta.bank.c_str());
            if (!character.empty())
                receiver.addExtraInfo(&receiver, "character", character.c_str());
            if (!tagFeatures.empty())
                receiver.addExtraInfo(&receiver, "features", tagFeatures.c_str());
        }
        return true;
    }

    PresetDiscoveryProvider record{};
    // Not owned; it must outlive the provider.
    const PresetDiscoveryIndexer* indexer;
    std::unique_ptr<Drumkrake_AudioMan> instance;
    // The folders as looked up, which init declares to the indexer; the normalized forms below
    // serve the prefix tests.
    fs::path factoryFolder;
    fs::path userFolder;
    fs::path factoryFolderNormal;
    fs::path userFolderNormal;
    fs::path programsFolderNormal; // the MIDI program list's links
    std::string factoryText; // the declared locations' texts live as long as the provider
    std::string userText;
};

std::uint32_t factoryCount(const PresetDiscoveryFactory*) noexcept
{
    return 1;
}

const PresetDiscoveryProviderDescriptor* factoryDescriptor(const PresetDiscoveryFactory*, std::uint32_t index) noexcept
{
    return index == 0 ? &kDescriptor : nullptr;
}

const PresetDiscoveryProvider* factoryCreate(const PresetDiscoveryFactory*, const PresetDiscoveryIndexer* indexer,
                                             const char* providerId) noexcept
{
    // The version is tested before any callback of the indexer is used.
    if (indexer == nullptr || providerId == nullptr || !isCompatible(indexer->clapVersion) ||
        std::strcmp(providerId, AM_ClapPresetProvider::kProviderId) != 0)
        return nullptr;
    if (gModuleUsers.load(std::memory_order_acquire) <= 0) {
        logMessage("preset discovery: provider asked for before the module's init");
        return nullptr;
    }
    // The non-throwing new turns lack of memory into a null result, as this function is noexcept.
    auto* provider = new (std::nothrow) Provider(indexer);
    if (provider == nullptr)
        return nullptr;
    if (!provider->makeInstance()) {
        // The host never saw this provider and so cannot destroy it.
        delete provider;
        return nullptr;
    }
    // From here the host owns the provider and ends it through the record's destroy.
    return provider->provider();
}

const PresetDiscoveryFactory kFactory = {factoryCount, factoryDescriptor, factoryCreate};

} // namespace

namespace AM_ClapPresetProvider {

bool moduleInit(const char* pluginPath) noexcept
{
    // The path is just tested for presence; its text is not used.
    if (pluginPath == nullptr)
        return false;
    gModuleUsers.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void moduleDeinit() noexcept
{
    int users = gModuleUsers.load(std::memory_order_acquire);
    // Decrements only while the count is positive, so a surplus deinit cannot push it below zero.
    // A failed exchange reloads users and the loop tests again. After a success users still holds
    // the old value, at least 1, so the message below is logged only when the count was already 0.
    while (users > 0 && !gModuleUsers.compare_exchange_weak(users, users - 1, std::memory_order_acq_rel))
        ;
    if (users <= 0)
        logMessage("preset discovery: deinit without a matching init");
}

int moduleUsers() noexcept
{
    return gModuleUsers.load(std::memory_order_acquire);
}

} // namespace AM_ClapPresetProvider

const void* amPresetDiscoveryFactory() noexcept
{
    // Static storage: the pointer needs no release and is the same on each call.
    return &kFactory;
}
