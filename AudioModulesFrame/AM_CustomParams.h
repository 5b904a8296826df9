#pragma once
// The plug-in's identity record, the lookup of its special folders, and the
// table that holds the plug-in's custom list of public parameters.

#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>

/// The plug-in's names and layout. The audio manager owns one per instance
/// and stores the product's values; the 32-character texts hold at most 31
/// characters and a terminating zero.
struct PluginIdentity
{
    char displayName[32] = "AM_Plugin";            ///< name with version
    char makerName[32] = "tarvo";                  ///< maker folder name
    char componentName[32] = "AM_PluginComponent"; ///< product folder name
    char pluginName[32] = "AM_Plugin";             ///< preset folder name, product name of "#AM"
    std::int32_t inputPortCount = 1;
    std::int32_t outputPortCount = 1;
    std::int32_t channelsPerPort = 2;
    std::int32_t reportedLatency = 16;            ///< samples reported to the host
    bool isInstrument = false;
    bool hasInstrumentPreferences = false;
    std::int32_t productVersion = 0;              ///< major * 65536 + minor * 256 + patch
    bool skinEditorEnabled = false;               ///< the editor offers its skin editor (off for users)
    /// The maker's home page, which the editor's web-link commands open when
    /// the skin names no address (http or https only).
    char homePage[64] = "https://tarvo.example/";
    /// The pages the editor's links menu offers besides the home page (http
    /// or https only): the support forum, the news page, the community page
    /// and the video channel.
    char forumPage[64] = "https://tarvo.example/forum/";
    char newsPage[64] = "https://tarvo.example/news/";
    char communityPage[64] = "https://tarvo.example/community/";
    char videoPage[64] = "https://tarvo.example/videos/";
};

/// Finds special folder `folderId` for a plug-in: with an identity its maker,
/// component and plug-in names name the folders, without one (or with empty
/// names) the built-in names do. Returns whether a result was set.
/// [any, not audio]
bool getSpecialFolderPathForPlugin(std::optional<boost::filesystem::path>& result, std::int32_t folderId,
                                   std::int32_t variant, const PluginIdentity* identity, std::int32_t mode);

/// One parameter of the custom public list.
struct CustomParamEntry
{
    std::int32_t publicIndex = -1;     ///< public number given to it; -1 = none yet
    std::int32_t mappedIndex = 0;      ///< the entry's own mapped index
    char displayName[64] = {};         ///< name shown to hosts
    char moduleParameter[32] = {};     ///< "module:short" once it has a public number
    std::int32_t assignedMapped = -1;  ///< mapped index written with the public number
    std::int32_t assignedCatalogue = -1; ///< catalogue index written with the public number
};

/// The plug-in's custom list of public parameters. The audio manager creates
/// and fills it once per plug-in id and hands it to the parameter manager.
class CustomParamTable : public AM_Object
{
public:
    CustomParamTable() = default;

    /// Releases the three blocks, then leaves the host. [main]
    ~CustomParamTable() override;

    /// "CustomParamTable". [any]
    const char* getName() const override;

    /// Allocates the three blocks for `count` parameters (tracked memory,
    /// line -1), releasing earlier ones: every entry gets public number -1
    /// and its index, both index lists -1. A count below 1 leaves them null.
    /// [main]
    void allocate(std::int32_t count);

    std::int32_t count = 0;
    CustomParamEntry* entries = nullptr;      ///< count entries, by mapped index
    std::int32_t* publicToMapped = nullptr;   ///< by public number; -1 = free
    std::int32_t* publicToCatalogue = nullptr; ///< by public number; -1 = free
};
