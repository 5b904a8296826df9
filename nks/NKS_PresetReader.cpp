/*
 * Turns the exceptions of readNksFile into the bool and reason text that the AM_NksPresetReader
 * interface answers with.
 */
#include "nks/NKS_PresetReader.h"

#include "nks/NKS_File.h"

#include <exception>

bool NKS_PresetReader::readPluginState(const boost::filesystem::path& path, std::int32_t pluginId,
                                       std::vector<std::uint8_t>& state, std::string& reason)
{
    try {
        NKS_Data data;
        readNksFile(path, pluginId, data);
        state = std::move(data.patchData);
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "the NKS file could not be read";
    }
    // Reached only after a failure: whatever the caller passed in state is dropped, so false comes
    // with an empty state.
    state.clear();
    return false;
}

void NKS_PresetReader::installProcessReader()
{
    static NKS_PresetReader reader;
    AM_NksPresetReader::install(&reader);
}
