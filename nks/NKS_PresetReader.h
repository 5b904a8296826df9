#pragma once
// NKS_PresetReader: the NKS support's AM_NksPresetReader, through which the
// audio manager's preset loading reads ".nksf" and ".nksfx" files.

#include "AudioModulesFrame/AM_NksPresetReader.h"

class NKS_PresetReader : public AM_NksPresetReader
{
public:
    /// [main] Reads the file's PCHK payload (the patch text) into `state`.
    /// A file made for another plug-in id is read all the same. Never throws:
    /// failures give false with the exception's text in `reason`.
    bool readPluginState(const boost::filesystem::path& path, std::int32_t pluginId,
                         std::vector<std::uint8_t>& state, std::string& reason) override;

    /// [main, start-up] Installs one process-wide reader (idempotent).
    static void installProcessReader();
};
