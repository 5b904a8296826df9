// Preset loading by path and the preset name parameters "PFile", "PFold".

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_NksPresetReader.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PatchMeta.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "platform/AM_FileView.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr char kPresetExtensions[] = "z2o,aupreset,vstpreset,fxp,fxb,nksf,nksfx";
constexpr std::size_t kNameLimit = 255;

// Patch problems that make a file count as malformed: nothing usable was
// read, its binary section was refused, or the read ended early. (Other
// problems, a "#lock" naming a parameter of another version for example,
// are logged by the reader and the patch still counts as loaded.)
constexpr std::uint32_t kFatalProblems = AM_PatchProblemNoText | AM_PatchProblemBinarySection |
                                         AM_PatchProblemNesting | AM_PatchProblemException;

// A text parameter's bytes (at most its capacity), or an empty view.
std::string_view textParameter(AM_AudioMan& instance, std::int32_t index)
{
    const ParamDef* record = instance.getParameterRecord(index, false);
    const auto* data = static_cast<const char*>(instance.getParameterData(index));
    if (record == nullptr || data == nullptr || record->maximum < 1.0f)
        return {};
    return {data, strnlen(data, static_cast<std::size_t>(record->maximum))};
}

void copyCut(char* buffer, std::int32_t capacity, std::string_view text)
{
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

// The bytes of a preset file's patch text: the file's own (mapped) or the
// state an NKS file holds.
struct AM_AudioMan::PresetBytes {
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    std::vector<std::uint8_t> nksState;
    const char* text = nullptr;
    std::uint64_t length = 0;
};

AM_AudioMan::PresetLoadResult AM_AudioMan::loadPresetFile(const boost::filesystem::path& path)
{
    PresetLoadResult result;
    const auto fail = [&](std::string reason) {
        result.reason = std::move(reason);
        logMessage("AM_AudioMan::loadPreset: '%s' not loaded: %s\n", path.string().c_str(), result.reason.c_str());
        return result;
    };
    if (paraMan == nullptr)
        return fail("the instance has no parameter manager yet");
    // An offline render waits for its blocks: a program change loads its
    // files there (the MIDI program list). In real time no audio thread reads files.
    if (isAudioThreadCaller() && !isRenderingOffline()) {
        // No log line either: the logger writes files.
        result.reason = "presets are not loaded on an audio thread";
        return result;
    }
    PresetBytes bytes;
    std::string refusal;
    if (!mapPresetBytes(path, bytes, refusal))
        return fail(refusal);
    const char* text = bytes.text;
    const std::uint64_t length = bytes.length;

    // The reader applies what it can of a damaged text: keep the current
    // patch to put back when the file turns out to be malformed. The text
    // brings back everything a read may touch (meta texts, modules that are
    // off); its values have two decimals, so the binary state (exact values
    // of the active modules, the preset names) goes back on top of it.
    const AM_PatchTextBuffer before = getPatch(true, nullptr);
    int stateSize = 0;
    const std::uint8_t* state = paraMan->getBinaryState(&stateSize);
    const std::vector<std::uint8_t> stateBefore(state, state != nullptr ? state + stateSize : state);
    const AM_PatchReadResult read = readPatchText(text, static_cast<std::int32_t>(length), AM_PatchReadPreset);
    // Refused before it changed anything.
    if ((read.problems & AM_PatchProblemForeign) != 0)
        return fail(read.report);
    if ((read.problems & kFatalProblems) != 0) {
        if ((read.problems & AM_PatchProblemNoText) == 0) {
            if (!before.empty())
                readPatchText(before.data(), static_cast<std::int32_t>(before.length()), AM_PatchReadReapply);
            if (!stateBefore.empty()) {
                PatchLoadScope load(*this);
                paraMan->setBinaryState(stateBefore.data(), static_cast<int>(stateBefore.size()));
            }
        }
        return fail((read.problems & AM_PatchProblemBinarySection) != 0 ? "its binary section is malformed"
                                                                         : "the patch could not be read");
    }

    setPresetFileName(path.filename().string().c_str());
    setFolderParameter("PFold", path.parent_path());
    result.loaded = true;
    // Loaded as far as it goes: the reader has logged where it ends, which
    // lines it did not understand, and a newer version or another product.
    if ((read.problems & kPatchProblemsReported) != 0)
        result.report = read.report;
    return result;
}

bool AM_AudioMan::mapPresetBytes(const boost::filesystem::path& path, PresetBytes& bytes, std::string& refusal)
{
    const auto refuse = [&refusal](std::string reason) {
        refusal = std::move(reason);
        return false;
    };
    const std::string extension = path.extension().string();
    const bool patchFile = extension == ".z2o";
    const bool fxpFile = extension == ".fxp";
    const bool nksFile = extension == ".nksf" || extension == ".nksfx";
    if (!patchFile && !fxpFile && !nksFile)
        return refuse("'" + extension + "' is no preset type this instance loads");
    if (nksFile) {
        AM_NksPresetReader* reader = AM_NksPresetReader::installed();
        if (reader == nullptr)
            return refuse("NKS preset files are not supported");
        std::string reason;
        if (!reader->readPluginState(path, pluginId, bytes.nksState, reason))
            return refuse(reason.empty() ? std::string("the NKS file could not be read") : reason);
        bytes.text = reinterpret_cast<const char*>(bytes.nksState.data());
        bytes.length = bytes.nksState.size();
    } else {
        // Only a regular file is opened (a FIFO at the path must not block
        // the load), and only one that is not larger than a preset can be.
        AM_FileView::FileMap::Refusal why;
        bytes.view = AM_FileView::FileMap::Impl::load(path, kMaxPresetFileBytes, 0, 0, &why);
        if (bytes.view == nullptr)
            return refuse(AM_OutsideFile::withoutPath(why.text, path));
        bytes.text = reinterpret_cast<const char*>(bytes.view->data());
        bytes.length = bytes.view->size();
        if (fxpFile) {
            if (bytes.length <= static_cast<std::uint64_t>(kFxpHeaderBytes))
                return refuse("the file is not longer than its 60-byte header");
            bytes.text += kFxpHeaderBytes;
            bytes.length -= kFxpHeaderBytes;
        }
    }
    if (bytes.length == 0)
        return refuse("the preset holds no patch");
    if (bytes.length > kMaxPresetFileBytes)
        return refuse("the file is larger than a preset can be");
    if (!namesAProduct(bytes.text, static_cast<std::size_t>(bytes.length)))
        return refuse("not a patch (no \"#AM=\" line)");
    return true;
}

bool AM_AudioMan::loadPreset(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        logMessage("AM_AudioMan::loadPreset: no path given\n");
        return false;
    }
    return loadPresetFile(boost::filesystem::path(path)).loaded;
}

void AM_AudioMan::setFolderParameter(const char* name, const boost::filesystem::path& folder)
{
    const std::int32_t index = getParameterIndex("PCore", name);
    const ParamDef* record = getParameterRecord(index, false);
    if (record == nullptr || record->maximum < 1.0f)
        return;
    const std::string text = folder.string();
    const std::string cut(AM_PatchMeta::cutAtUtf8Boundary(text, static_cast<std::size_t>(record->maximum) - 1));
    setParameterData(index, cut.c_str(), 0);
}

void AM_AudioMan::setPresetFileName(const char* text)
{
    const std::int32_t index = getParameterIndex("PCore", "PFile");
    const ParamDef* record = getParameterRecord(index, false);
    if (text == nullptr || record == nullptr || record->maximum < 1.0f)
        return;
    char name[kNameLimit + 1];
    copyCut(name, sizeof name, text);
    stripFileExtension(name, kPresetExtensions);
    const std::string cut(AM_PatchMeta::cutAtUtf8Boundary(name, static_cast<std::size_t>(record->maximum) - 1));
    setParameterData(index, cut.c_str(), 0);
}

void AM_AudioMan::getPresetName(char* buffer, std::int32_t capacity)
{
    if (buffer == nullptr || capacity < 1)
        return;
    const std::int32_t index = getParameterIndex("PCore", "PFile");
    if (getParameterRecord(index, false) == nullptr)
        return;
    char name[kNameLimit + 1];
    copyCut(name, sizeof name, textParameter(*this, index));
    stripFileExtension(name, kPresetExtensions);
    const std::string_view result(name);
    const bool initial = result.empty() || result.starts_with("..") || (result.starts_with('.') && result.size() < 3);
    copyCut(buffer, capacity, initial ? std::string_view("initialize") : result);
}

void AM_AudioMan::getPresetFolder(char* buffer, std::int32_t capacity)
{
    if (buffer == nullptr || capacity < 1)
        return;
    const std::int32_t index = getParameterIndex("PCore", "PFold");
    if (getParameterRecord(index, false) == nullptr)
        return;
    copyCut(buffer, capacity, textParameter(*this, index));
}
