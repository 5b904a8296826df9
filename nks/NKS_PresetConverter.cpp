/*
 * Turns one listed preset into an NKS file in a straight run: check the item, read the patch text,
 * fill an NKS_Data and write it under a free name. The order of the filling matters:
 * buildNksSoundInfo goes first, since it judges the identity and stores the bare patch text, and
 * the later setPatchData call follows with the form that makeNksPatchData builds. The checks that
 * refuse a preset all throw before writeNksFile, so a refused preset makes no file.
 */
#include "nks/NKS_PresetConverter.h"

#include "AudioModulesFrame/AM_PatchText.h"
#include "nks/NKS_Chunks.h"
#include "nks/NKS_DefaultMapping.h"
#include "nks/NKS_File.h"
#include "nks/NKS_Keys.h"
#include "nks/NKS_SoundInfoBuilder.h"
#include "platform/AM_OutsideFile.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_TagModel.h"
#include "presets/PresetListItem.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace fs = boost::filesystem;

boost::filesystem::path convertPresetToNks(const PresetListItem& item, const fs::path& folder,
                                           const NksPresetTarget& target, const AM_Tags::Description* tags)
{
    if (!item.entry)
        throw std::runtime_error("the item names no preset");
    if (item.entry->format != ".z2o" && item.entry->format != "z2o")
        throw std::runtime_error("'" + item.entry->format + "' presets are not converted");
    const std::string& name = item.entry->name;
    if (name.empty())
        throw std::runtime_error("the preset has no name");

    const fs::path source = makePresetItemPath(item);
    AM_OutsideFile::Limits limits;
    limits.maxBytes = AM_PatchText::kMaxPresetFileBytes;
    const AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(source, limits);
    if (!content.ok())
        throw std::runtime_error(content.error);
    const std::string& patch = content.bytes;
    // The marker counts only at the start of a line: at offset 0 or right after a line feed.
    if (patch.compare(0, 4, "#AM=") != 0 && patch.find("\n#AM=") == std::string::npos)
        throw std::runtime_error("'" + source.string() + "' is no patch (no \"#AM=\" line)");

    // A named local, because model may refer to it until the function ends.
    const AM_Tags::Description none;
    const AM_Tags::Description& model = tags != nullptr ? *tags : none;
    const std::unique_ptr<NKS_DefaultMapping> mapping = NKS_DefaultMapping::fromDescription(model);

    NKS_Data data;
    NksSoundInfoSource identity{name, target.vendor, target.instrument ? "INST" : "FX", {target.productName}};
    buildNksSoundInfo(&data, identity, mapping.get(), patch.data(), patch.size(), model);
    // The builder sets no name when the identity is incomplete. Name and device type are already
    // good here and the chain has at most two entries, so only an empty vendor or product name can
    // be the cause.
    if (!data.soundInfo.hasValue(&SoundInfoChunkProperty::name))
        throw std::runtime_error("the instrument's vendor or product name is missing");
    data.controllerAssignment =
        ControllerAssignmentChunk::fillFromMapping(target.controllerPages.begin(), target.controllerPages.end());
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::vstMagic, target.pluginId);
    const std::string chunk = makeNksPatchData(name, patch);
    data.setPatchData(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());

    const std::string extension = target.instrument ? ".nksf" : ".nksfx";
    const auto numbered = [&name, &extension](std::int32_t n) { return name + " " + std::to_string(n) + extension; };
    const std::optional<fs::path> free = AM_STD::uniquePath(folder, name + extension, numbered, 1);
    if (!free)
        throw std::runtime_error("no free name for '" + name + extension + "' in '" + folder.string() + "'");
    writeNksFile(*free, data);
    return *free;
}
