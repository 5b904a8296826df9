#pragma once
// NKS preset files: NKS_Data holds a file's content in memory, NKS_File moves
// it between NKS_Data and the RIFF container (form type "NIKS", sub-chunks
// NISI, NICA, PLID and PCHK, each body a 32-bit version word and a payload).
//
// Design notes:
// - Files are outside input: the container checks every length before use,
//   each chunk body must hold its version word, and the MessagePack payloads
//   go through the bounds-checked chunk reader. Every failure throws; the
//   load and save operations catch at their boundary.
// - NKS_Data, NKS_File and the RIFF file live for one load or save, on the
//   thread that does it.

#include "nks/NKS_Chunks.h"
#include "nks/NKS_RiffFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class NKS_Data
{
public:
    NKS_Data() = default;
    NKS_Data(const NKS_Data&) = delete;
    NKS_Data& operator=(const NKS_Data&) = delete;

    /// [main] Sets a text key of the sound description.
    virtual void setSoundInfoValue(const SoundInfoChunkProperty* definition, const std::string& text);
    /// [main] Appends a bank-chain entry while the chain holds fewer than three.
    virtual void addBankChainEntry(const std::string& text);
    /// [main] Replaces entry `index` or appends; IndexOutOfBoundsException above 2.
    virtual void setBankChainEntry(const std::string& text, std::size_t index);
    /// [main] Appends a mode.
    virtual void addMode(const std::string& text);
    /// [main] Appends a type path of one or two texts.
    virtual void addType(const std::string& type);
    virtual void addType(const std::string& type, const std::string& subType);
    /// [main] Keeps a copy of the patch bytes.
    virtual void setPatchData(const std::uint8_t* bytes, std::size_t length);
    /// [main] A zeroed patch buffer of `length` bytes for the caller to fill.
    virtual std::uint8_t* allocatePatchData(std::size_t length);

    SoundInfoChunk soundInfo;
    ControllerAssignmentChunk controllerAssignment;
    PluginInfoChunk pluginInfo;
    std::vector<std::uint8_t> patchData;
};

class NKS_File
{
public:
    /// [main] Binds a RIFF file and data (neither owned). NullPointerException
    /// for either missing, FormatException "Not a NKS file" unless the form
    /// type is "NIKS".
    NKS_File(NKS_RiffFile* riff, NKS_Data* data);
    virtual ~NKS_File() = default;

    /// [main] Fills the data from the RIFF file: NISI, NICA, PLID, then PCHK.
    /// FormatException for a missing or short chunk; chunk decoding errors pass through.
    void read();
    /// [main] Fills the four sub-chunks (which must exist) from the data;
    /// validation errors throw before the chunk concerned is changed.
    void write();

    /// Version words of NISI, NICA, PLID and PCHK.
    std::array<std::int32_t, 4> versions{1, 1, 1, 1};

private:
    NKS_RiffFile::Chunk& subChunk(const char* id);

    NKS_RiffFile* riff;
    NKS_Data* data;
};

/// [main] Reads the NKS file at `path` into `data`, whose "VST.magic" starts
/// as `pluginId` (a code in the file replaces it). Throws on every failure.
void readNksFile(const boost::filesystem::path& path, std::int32_t pluginId, NKS_Data& data);
/// [main] Writes `data` as an NKS file at `path` (temporary file renamed over
/// it); a failure leaves an old file intact.
void writeNksFile(const boost::filesystem::path& path, NKS_Data& data);
/// [main] The PCHK payload: "#pgm=" name, a line feed, then the patch text.
std::string makeNksPatchData(const std::string& presetName, const std::string& patchText);
