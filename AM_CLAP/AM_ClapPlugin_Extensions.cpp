// The CLAP extensions of the plug-in record: audio and note ports, params,
// state, latency, render, timer and posix-fd support, note names, remote
// controls, track info and preset load.

#include "AM_CLAP/AM_ClapPlugin.h"
#include "plugin/editor/AM_PluginEditor.h"

#include "AM_CLAP/AM_ClapStreams.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/factory/AM_FactoryKeys.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace AM_Clap;

namespace {

// Fills a fixed-size C field and terminates it. Text that does not fit is cut by bytes: with a
// capacity of 4, "Notes" becomes "Not" plus the terminator.
void copyText(char* destination, std::size_t capacity, std::string_view text)
{
    // Without this test, capacity - 1 would wrap to the largest size_t and the copy would run past
    // the field.
    if (capacity == 0)
        return;
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

// Yields null both when the record leads to no plug-in object and when that object has no core, so
// callers need a single test.
AM_PluginAdapterCore* coreOf(const Plugin* plugin)
{
    AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
    return self != nullptr ? self->core() : nullptr;
}

// Looks up the static description of the running variant by its plug-in id. Null when there is no
// core or the id is not in the table; the port callbacks then report no ports.
const PluginVariant* variantOf(const Plugin* plugin)
{
    AM_PluginAdapterCore* core = coreOf(plugin);
    return core != nullptr ? AM_findPluginVariant(core->pluginId()) : nullptr;
}

} // namespace

// The C callbacks behind the extension records, as static functions because CLAP calls them
// through plain function pointers. They are noexcept, so an exception leaving one would end the
// process: the calls that build strings catch theirs and answer false instead. State lives in the
// AM_ClapPlugin found from the record, not here.
struct AM_ClapExtensionTable {
    // [any] Debug builds note a main-thread function called elsewhere.
    static void expectMain(const Plugin* plugin, const char* function) noexcept
    {
        // An unresolvable record is skipped quietly here; the calling function does its own null
        // test afterwards.
        if (const AM_ClapPlugin* self = AM_ClapPlugin::of(plugin))
            self->expectThread(true, function);
    }

    // ------------------------------------------------------------ audio ports
    static std::uint32_t audioPortCount(const Plugin* plugin, bool isInput) noexcept
    {
        const PluginVariant* row = variantOf(plugin);
        if (row == nullptr)
            return 0;
        const std::int32_t count = isInput ? row->inputPortCount : row->outputPortCount;
        // The table's count is signed. A negative one must become 0 here, as the cast alone would
        // turn -1 into 4294967295 ports.
        return count > 0 ? static_cast<std::uint32_t>(count) : 0u;
    }

    // Index 0 is the main port and takes its width from the variant row; further ports are stereo.
    // The index is checked against the same count the host was given, so the two answers cannot
    // disagree.
    static bool audioPortInfo(const Plugin* plugin, std::uint32_t index, bool isInput, AudioPortInfo* info) noexcept
    {
        const PluginVariant* row = variantOf(plugin);
        if (row == nullptr || info == nullptr || index >= audioPortCount(plugin, isInput))
            return false;
        // Clearing the whole record first means that a field not set below reads as zero or null
        // rather than as leftover host memory.
        std::memset(info, 0, sizeof(*info));
        // Inputs are numbered from 100 and outputs from 0, which keeps the ids of both directions
        // apart: input 1 is 101, output 1 is 1. Hosts may remember port ids, so changing the
        // offset changes the identity of existing ports.
        info->id = (isInput ? 100u : 0u) + index;
        // Port 1 of the inputs is the two-channel auxiliary (side-chain) input.
        const std::uint32_t channels = index == 0 ? static_cast<std::uint32_t>(row->channelsPerPort) : 2u;
        copyText(info->name, sizeof(info->name),
                 isInput ? (index == 0 ? "Input" : "Sidechain") : (index == 0 ? "Output" : "Output 2"));
        info->flags = index == 0 ? kAudioPortIsMain : 0u;
        info->channelCount = channels;
        // CLAP has named types for stereo and mono only among the widths handled here; for another
        // width the type stays null and the channel count alone describes the port.
        info->portType = channels == 2 ? kPortStereo : (channels == 1 ? kPortMono : nullptr);
        // No pair is declared, so the host is not told that this port may share its buffer with
        // one of the other direction.
        info->inPlacePair = kInvalidId;
        return true;
    }

    // ------------------------------------------------------------ note ports
    // Hosts send notes only to a declared note input: CLAP and MIDI dialects.
    static std::uint32_t notePortCount(const Plugin*, bool isInput) noexcept { return isInput ? 1u : 0u; }

    // Describes the single note input. Output queries and indexes above 0 are refused, in step
    // with notePortCount.
    static bool notePortInfo(const Plugin*, std::uint32_t index, bool isInput, NotePortInfo* info) noexcept
    {
        if (!isInput || index != 0 || info == nullptr)
            return false;
        std::memset(info, 0, sizeof(*info));
        info->id = 0;
        // Both dialects are accepted, but CLAP notes are preferred, so a host able to send either
        // should pick those.
        info->supportedDialects = kNoteDialectClap | kNoteDialectMidi;
        info->preferredDialect = kNoteDialectClap;
        copyText(info->name, sizeof(info->name), "Notes");
        return true;
    }

    // ------------------------------------------------------------ params
    static std::uint32_t paramCount(const Plugin* plugin) noexcept
    {
        expectMain(plugin, "params.count");
        AM_PluginAdapterCore* core = coreOf(plugin);
        // The bound for the list positions that paramInfo accepts. Without a core the plug-in
        // reports an empty list.
        return core != nullptr ? core->parameterCount() : 0u;
    }

    // Describes the parameter at one list position. Position and id are different things: the host
    // passes a position, the core maps it to an id, and the other parameter calls take that id.
    static bool paramInfo(const Plugin* plugin, std::uint32_t index, ParamInfo* info) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        const std::uint32_t id = core != nullptr ? core->parameterAtListPosition(index) : index;
        // The record is fetched only for a position below the count. A missing core or a position
        // past the end both leave it null and are refused by the next test.
        const ParamDef* record = core != nullptr && index < core->parameterCount() ? core->parameterRecord(id) : nullptr;
        if (record == nullptr || info == nullptr)
            return false;
        std::memset(info, 0, sizeof(*info));
        info->id = id;
        info->flags = kParamIsAutomatable;
        // Both kinds hold whole numbers, so they are marked as stepped; other kinds are presented
        // as continuous.
        const bool whole = record->kind() == AM_ParamTypeInteger || record->kind() == AM_ParamTypeParamIndex;
        if (whole)
            info->flags |= kParamIsStepped;
        const FixedString32* names = nullptr;
        // A stepped parameter counts as an enumeration only if the engine has at least one name
        // for its values. The test on whole comes first, so the engine is not asked about
        // continuous parameters.
        if (whole && core->engine().getParameterValueNames(static_cast<std::int32_t>(id), &names, true) > 0)
            info->flags |= kParamIsEnum;
        if ((record->flags & AM_ParamFlagCyclic) != 0)
            info->flags |= kParamIsPeriodic;
        copyText(info->name, sizeof(info->name), record->longNameView());
        // The module path groups parameters in the host's list. When the engine has no name for
        // the module, the cleared field stays an empty string.
        if (const char* module = core->engine().getModuleName(record->moduleId))
            copyText(info->module, sizeof(info->module), module);
        // The limits and the default go through the same hostValue conversion, so the host sees
        // the three on one scale.
        info->minValue = AM_PluginAdapterCore::hostValue(record->minimum);
        info->maxValue = AM_PluginAdapterCore::hostValue(record->maximum);
        // CLAP expects the default to lie within the range, so it is clamped before conversion:
        // with limits 0 and 1, a stored default of 1.5 is reported as that of 1.
        info->defaultValue =
            AM_PluginAdapterCore::hostValue(std::clamp(record->defaultValue, record->minimum, record->maximum));
        return true;
    }

    static bool paramValue(const Plugin* plugin, Id id, double* value) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        // The order of the tests matters: value is dereferenced only once it is known not to be
        // null. False also covers a core that refuses the id.
        return core != nullptr && value != nullptr && core->parameterValue(id, *value);
    }

    // Renders a given value, not necessarily the current one, as display text. The core writes to
    // a string first, and copyText then cuts the result to the host's buffer.
    static bool paramValueToText(const Plugin* plugin, Id id, double value, char* buffer, std::uint32_t capacity) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        if (core == nullptr || buffer == nullptr || capacity == 0)
            return false;
        std::string text;
        // The string may have to allocate; a failure must end as false and not leave this noexcept
        // function.
        try {
            if (!core->parameterToText(id, value, text))
                return false;
        } catch (...) {
            return false;
        }
        copyText(buffer, capacity, text);
        return true;
    }

    // The reverse of paramValueToText: the core parses typed text and writes the result straight
    // to the host's variable, so what that holds after a false answer is up to the core.
    static bool paramTextToValue(const Plugin* plugin, Id id, const char* text, double* value) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        if (core == nullptr || text == nullptr || value == nullptr)
            return false;
        try {
            return core->textToParameter(id, text, *value);
        } catch (...) {
            return false;
        }
    }

    // [audio while active, else main] Parameter events outside process.
    static void paramFlush(const Plugin* plugin, const InputEvents* in, const OutputEvents* out) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        if (core == nullptr)
            return;
        // Outgoing events go first and do not depend on the input list: a host that passes no
        // input still collects the editor's queued gestures.
        AM_ClapPlugin::of(plugin)->flushHostEvents(out);
        if (in == nullptr || in->size == nullptr || in->get == nullptr)
            return;
        const std::uint32_t count = in->size(in);
        for (std::uint32_t i = 0; i < count; ++i) {
            const EventHeader* event = in->get(in, i);
            // Other event spaces may reuse the same type numbers, so the space is tested along
            // with the type. The size test guarantees a full EventParamValue before the cast below
            // reads its fields.
            if (event == nullptr || event->spaceId != kCoreEventSpaceId || event->type != kEventParamValue ||
                event->size < sizeof(EventParamValue))
                continue;
            const auto* change = reinterpret_cast<const EventParamValue*>(event);
            // There is no audio block here to place a change in, so each gets offset 0; the
            // changes are gathered first and take effect together in applyParameterChanges.
            core->addParameterChange(change->paramId, change->value, 0);
        }
        core->applyParameterChanges();
        // Notices the changes raised wait for a main-thread turn: ask for one.
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        // The exchange lets just one caller ask while a request is pending: the first sees false
        // and calls the host, later ones see true and skip it. hasDeferredWork is tested first so
        // that the flag is not raised when there is nothing to do.
        if (core->hasDeferredWork() && !self->callbackRequested.exchange(true, std::memory_order_acq_rel) &&
            self->host != nullptr && self->host->requestCallback != nullptr)
            self->host->requestCallback(self->host);
    }

    // ------------------------------------------------------------ state
    // The state is the patch text itself, with no wrapping of our own.
    static bool stateSave(const Plugin* plugin, const OStream* stream) noexcept
    {
        expectMain(plugin, "state.save");
        AM_PluginAdapterCore* core = coreOf(plugin);
        try {
            std::string text;
            // The chain stops at the first failure: no bytes are written to the stream unless the
            // core produced the complete text.
            return core != nullptr && core->saveState(text) && writeAll(stream, text.data(), text.size());
        } catch (...) {
            return false;
        }
    }

    // A state cut short loads what it holds; the host's log hears where it
    // ends, and why a refused one was refused.
    static bool stateLoad(const Plugin* plugin, const IStream* stream) noexcept
    {
        expectMain(plugin, "state.load");
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        AM_PluginAdapterCore* core = coreOf(plugin);
        if (self == nullptr || core == nullptr)
            return false;
        try {
            std::string text;
            // The reader is given the size limit, so an oversized state is stopped here and does
            // not reach the parser.
            if (!readAll(stream, text, AM_PluginAdapterCore::kMaxStateBytes)) {
                // Refused before the reader saw it: the host's log hears why,
                // as it does for every other refusal.
                std::string refusal;
                // The length of what was read tells the two failures apart: more than the limit
                // means the state is too large, anything else means the stream itself broke off.
                if (text.size() > AM_PluginAdapterCore::kMaxStateBytes) {
                    refusal = AM_PluginAdapterCore::stateSizeRefusal(AM_PluginAdapterCore::kMaxStateBytes, "CLAP", true);
                } else {
                    refusal = "the host's stream failed after " + std::to_string(text.size()) + " bytes";
                    logMessage("AM_ClapPlugin: state: %s\n", refusal.c_str());
                }
                self->logToHost(kLogError, "state: " + refusal);
                return false;
            }
            std::string report;
            // The report and the result are independent. A loaded state can still carry a report,
            // logged as a warning; with a refused one the same text is logged as an error.
            const bool loaded = core->loadState(text.data(), text.size(), &report);
            if (!report.empty())
                self->logToHost(loaded ? kLogWarning : kLogError, "state: " + report);
            // The core's values were replaced behind the editor's back, so an open editor has to
            // be redrawn. After a refusal it is left alone.
            if (loaded)
                self->editorRefresh();
            return loaded;
        } catch (...) {
            return false;
        }
    }

    // ------------------------------------------------------------ latency, render
    static std::uint32_t latency(const Plugin* plugin) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        // The core's figure is passed on unchanged; CLAP counts latency in samples.
        return core != nullptr ? core->latency() : 0u;
    }

    // False tells the host that it may render offline, faster or slower than real time, which is
    // what makes renderSet useful.
    static bool hardRealtime(const Plugin*) noexcept { return false; }

    // Switches the core between live and offline rendering. A mode other than these two is refused
    // and the current one is kept.
    static bool renderSet(const Plugin* plugin, std::int32_t mode) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        if (core == nullptr || (mode != kRenderRealtime && mode != kRenderOffline))
            return false;
        core->setRenderMode(mode == kRenderOffline ? AM_RenderOffline : AM_RenderRealtime);
        return true;
    }

    // ------------------------------------------------------------ timer, fd
    static void timer(const Plugin* plugin, Id id) noexcept
    {
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        // The id is compared because the callback carries just a number: a tick for a timer other
        // than the registered one is ignored.
        if (self != nullptr && self->adapterCore && id == self->timerId) {
            self->expectThread(true, "timer_support.on_timer");
            {
                // The inner braces set the lifetime of this object: host calls are held while the
                // core's timer work runs and released before the editor gets its turn.
                const AM_ClapPlugin::HeldHostCalls held(*self);
                self->adapterCore->onTimer();
            }
            self->editorIdle();
        }
    }

    // The editor's X connection is the one descriptor registered.
    static void fd(const Plugin* plugin, int fd, std::uint32_t) noexcept
    {
        if (AM_ClapPlugin* self = AM_ClapPlugin::of(plugin); self != nullptr && self->adapterCore) {
            self->expectThread(true, "posix_fd_support.on_fd");
            // The descriptor is passed on unchecked; editorEvents compares it with the registered
            // one.
            self->editorEvents(fd);
        }
    }

    // ------------------------------------------------------------ note names
    // [main] The keys of the factory mapping (every factory preset sounds as
    // designed on the key its usage names), on every port and channel; an
    // instance without the instrument names none.
    static std::uint32_t noteNameCount(const Plugin* plugin) noexcept
    {
        AM_PluginAdapterCore* core = coreOf(plugin);
        return core != nullptr && core->pluginId() == kDrumkrakePluginId
                   ? static_cast<std::uint32_t>(AM_FactoryKeys::kNames.size())
                   : 0;
    }
    static bool noteName(const Plugin* plugin, std::uint32_t index, NoteName* noteName) noexcept
    {
        // The bound comes from noteNameCount, which is 0 for another plug-in id, so in that case
        // every index is refused here.
        if (noteName == nullptr || index >= noteNameCount(plugin))
            return false;
        const AM_FactoryKeyName& entry = AM_FactoryKeys::kNames[index];
        copyText(noteName->name, sizeof noteName->name, entry.name);
        // In CLAP, -1 is the wildcard for port and channel; the key is the one field that narrows
        // the name down.
        noteName->port = -1;
        noteName->key = static_cast<std::int16_t>(entry.key);
        noteName->channel = -1;
        return true;
    }

    // ------------------------------------------------------------ remote controls
    static std::uint32_t remotePageCount(const Plugin* plugin) noexcept
    {
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        if (self == nullptr || !self->adapterCore)
            return 0;
        // Pages are built on the first query and kept, so later queries return the same pages and
        // ids.
        if (self->remotePages.empty())
            self->buildRemotePages();
        return static_cast<std::uint32_t>(self->remotePages.size());
    }

    static bool remotePage(const Plugin* plugin, std::uint32_t index, RemoteControlsPage* page) noexcept
    {
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        // Calling remotePageCount does more than check the bound: it builds the pages if the host
        // asks for one before asking for the count.
        if (self == nullptr || page == nullptr || index >= remotePageCount(plugin))
            return false;
        *page = self->remotePages[index];
        return true;
    }

    // ------------------------------------------------------------ track info, preset load
    static void trackChanged(const Plugin* plugin) noexcept
    {
        if (AM_ClapPlugin* self = AM_ClapPlugin::of(plugin))
            self->trackInfoChanged();
    }

    static bool presetFromLocation(const Plugin* plugin, std::uint32_t kind, const char* location,
                                   const char* loadKey) noexcept
    {
        AM_ClapPlugin* self = AM_ClapPlugin::of(plugin);
        // A thin bridge: loadPreset does the work and also tells the host the outcome through its
        // own callbacks.
        return self != nullptr && self->loadPreset(kind, location, loadKey);
    }

    // The records handed to the host. They are constants with static storage, so the pointers from
    // extension() outlive any single instance. The entries are matched to the CLAP fields by
    // position and must follow the order of those structs.
    static constexpr PluginAudioPorts kAudioPorts = {audioPortCount, audioPortInfo};
    static constexpr PluginNotePorts kNotePorts = {notePortCount, notePortInfo};
    static constexpr PluginParams kParams = {paramCount,       paramInfo,        paramValue,
                                             paramValueToText, paramTextToValue, paramFlush};
    static constexpr PluginState kState = {stateSave, stateLoad};
    static constexpr PluginLatency kLatency = {latency};
    static constexpr PluginRender kRender = {hardRealtime, renderSet};
    static constexpr PluginTimerSupport kTimer = {timer};
    static constexpr PluginPosixFdSupport kFd = {fd};
    static constexpr PluginNoteName kNoteName = {noteNameCount, noteName};
    static constexpr PluginRemoteControls kRemoteControls = {remotePageCount, remotePage};
    static constexpr PluginTrackInfo kTrackInfo = {trackChanged};
    static constexpr PluginPresetLoad kPresetLoad = {presetFromLocation};
};

// Maps an extension id to its record by a linear search, comparing the text since the host's
// string has its own address. The answer does not depend on the instance; an unknown or null id
// gives null, which in CLAP means "not supported".
const void* AM_ClapPlugin::extension(const Plugin*, const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;
    struct Entry {
        const char* id;
        const void* record;
    };
    using T = AM_ClapExtensionTable;
    // The compat ids point to the same records as the current ones, so hosts that know just the
    // older id reach the same functions.
    static const Entry kExtensions[] = {
        {kExtAudioPorts, &T::kAudioPorts},
        {kExtNotePorts, &T::kNotePorts},
        {kExtParams, &T::kParams},
        {kExtState, &T::kState},
        {kExtLatency, &T::kLatency},
        {kExtRender, &T::kRender},
        {kExtTimerSupport, &T::kTimer},
        {kExtPosixFdSupport, &T::kFd},
        {kExtNoteName, &T::kNoteName},
        {kExtRemoteControls, &T::kRemoteControls},
        {kExtRemoteControlsCompat, &T::kRemoteControls},
        {kExtTrackInfo, &T::kTrackInfo},
        {kExtTrackInfoCompat, &T::kTrackInfo},
        {kExtPresetLoad, &T::kPresetLoad},
        {kExtPresetLoadCompat, &T::kPresetLoad},
        {kExtGui, &AM_ClapPlugin::kGuiExtension},
    };
    for (const Entry& entry : kExtensions)
        if (std::strcmp(id, entry.id) == 0)
            return entry.record;
    return nullptr;
}

// Asks the host for the current track and keeps its name. If the host has no such extension, the
// call fails or the track has no name, the previous trackName stays.
void AM_ClapPlugin::trackInfoChanged()
{
    if (hostTrackInfo == nullptr || hostTrackInfo->get == nullptr)
        return;
    TrackInfo info{};
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    if (hostTrackInfo->get(host, &info) && (info.flags & kTrackInfoHasTrackName) != 0)
        trackName.assign(info.name, strnlen(info.name, sizeof(info.name)));
}

// Loads a preset file, refreshes the editor and then reports to the host through exactly one of
// loaded or onError, if the host offers them. Other location kinds are refused without touching
// the core.
bool AM_ClapPlugin::loadPreset(std::uint32_t locationKind, const char* location, const char* loadKey)
{
    bool loaded = false;
    std::string report;
    if (locationKind != kPresetLocationFile)
        report = "only preset files are loaded";
    else if (location != nullptr && adapterCore) {
        // Host calls stay held just while the core loads; they are released before the log, the
        // refresh and the reports below.
        const HeldHostCalls held(*this);
        loaded = adapterCore->loadPresetFile(location, &report);
    }
    // The host hears the loader's own reason; a preset cut short loads what
    // it holds, and the host's log hears where it ends.
    if (loaded && !report.empty())
        logToHost(kLogWarning, std::string("preset ") + location + ": " + report);
    // The refresh comes before the host is told, so the editor already shows the new values when
    // the host reacts.
    if (loaded)
        editorRefresh();
    if (hostPresetLoad != nullptr) {
        if (loaded && hostPresetLoad->loaded != nullptr)
            hostPresetLoad->loaded(host, locationKind, location, loadKey);
        else if (!loaded && hostPresetLoad->onError != nullptr)
            hostPresetLoad->onError(host, locationKind, location, loadKey, 0,
                                    report.empty() ? "The preset could not be loaded" : report.c_str());
    }
    return loaded;
}

// Does nothing when the host offers no log, so callers need not test for one.
void AM_ClapPlugin::logToHost(std::int32_t severity, const std::string& message) const
{
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log(host, severity, message.c_str());
}

// Groups the parameters by module, one page per module in order of first appearance. With module
// ids 3, 3, 7 for parameters 0 to 2, the first page gets 0 and 1 and the second gets 2. The core
// must exist; remotePageCount checks that.
void AM_ClapPlugin::buildRemotePages()
{
    remotePages.clear();
    AM_PluginAdapterCore& core = *adapterCore;
    const std::uint32_t count = core.parameterCount();
    // Runs parallel to remotePages: entry n is the module of page n, so the two must grow
    // together.
    std::vector<std::int32_t> pageModules;
    for (std::uint32_t index = 0; index < count; ++index) {
        const ParamDef* record = core.parameterRecord(index);
        if (record == nullptr)
            continue;
        const auto found = std::find(pageModules.begin(), pageModules.end(), record->moduleId);
        // The position is taken as a number before anything is added, because push_back may
        // invalidate the iterator. For a new module it equals the old size, which is just where
        // the new page will land.
        const std::size_t at = static_cast<std::size_t>(found - pageModules.begin());
        if (found == pageModules.end()) {
            RemoteControlsPage page{};
            copyText(page.sectionName, sizeof(page.sectionName), "Modules");
            page.pageId = static_cast<Id>(remotePages.size());
            const char* name = core.engine().getModuleName(record->moduleId);
            copyText(page.pageName, sizeof(page.pageName), name != nullptr ? name : "Parameters");
            // Marks the slots as free. It has to be explicit, as a zeroed slot would mean
            // parameter 0.
            std::fill(std::begin(page.paramIds), std::end(page.paramIds), kInvalidId);
            page.isForPreset = false;
            remotePages.push_back(page);
            pageModules.push_back(record->moduleId);
        }
        // The parameter goes into the first free slot, which keeps the parameters of a page in
        // index order.
        for (Id& slot : remotePages[at].paramIds) {
            if (slot == kInvalidId) {
                slot = index;
                break;
            }
        }
    }
}
