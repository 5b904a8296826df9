#pragma once
// AM_NksPresetReader: how the audio manager reads the plug-in state out of an
// NKS preset file (".nksf", ".nksfx", a RIFF container). The NKS support
// installs one process-wide reader; until it does, the audio manager answers
// NKS files with "not supported".
//
// Design note:
// - The reader is installed once at start-up (before instances load
//   presets) and stays alive for the process; the pointer is atomic, so
//   instances on any main thread may read it.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

class AM_NksPresetReader {
public:
    virtual ~AM_NksPresetReader() = default;

    /// [main] Reads the NKS file at `path` made for `pluginId` and hands back
    /// the bytes of its plug-in state chunk (a patch text). False, with
    /// `reason` set, when the file cannot be read, is broken or belongs to
    /// another plug-in. Never throws.
    virtual bool readPluginState(const boost::filesystem::path& path, std::int32_t pluginId,
                                 std::vector<std::uint8_t>& state, std::string& reason) = 0;

    /// [any] The installed reader, or null (NKS files are not supported).
    static AM_NksPresetReader* installed() noexcept;
    /// [main, start-up] Installs `reader` (null removes it); the caller keeps
    /// it alive while it is installed.
    static void install(AM_NksPresetReader* reader) noexcept;
};
