/*
 * Moves a preset's content between NKS_Data and the four RIFF sub-chunks of an NKS file. Loading
 * opens the container, checks its form type, decodes three MessagePack payloads and copies the
 * patch bytes; saving creates empty sub-chunks, fills them and only then writes to disk. Version
 * words are kept in NKS_File, apart from the data, so they last only as long as that object:
 * readNksFile drops them and writeNksFile writes 1 for each chunk.
 */
#include "nks/NKS_File.h"

#include "nks/AM_Exception.h"

#include <cstring>

namespace {

// The order is shared: an index here also selects the entry in versions and, below 3, the chunk
// object used by read and write.
constexpr const char* kChunkIds[4] = {"NISI", "NICA", "PLID", "PCHK"};

std::int32_t readVersion(const std::vector<std::uint8_t>& body)
{
    // Starts at the last byte because the word is little-endian: 2C 01 00 00 gives 0x0000012C,
    // which is 300. The caller makes sure that four bytes are there.
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i)
        word = (word << 8) | body[static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(word);
}

void storeVersion(std::vector<std::uint8_t>& body, std::int32_t version)
{
    const auto word = static_cast<std::uint32_t>(version);
    for (std::size_t i = 0; i < 4; ++i)
        body[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

} // namespace

void NKS_Data::setSoundInfoValue(const SoundInfoChunkProperty* definition, const std::string& text)
{
    soundInfo.setStringValue(definition, text);
}

void NKS_Data::addBankChainEntry(const std::string& text)
{
    if (soundInfo.bankChain.size() < 3)
        soundInfo.bankChain.push_back(text);
}

void NKS_Data::setBankChainEntry(const std::string& text, std::size_t index)
{
    if (index > 2)
        throw IndexOutOfBoundsException("max index is 2");
    // An append needs index >= size and the index is at most 2, so the chain cannot grow past
    // three here. The new entry goes to the end, not to the index: with one entry present, index 2
    // fills position 1.
    if (index < soundInfo.bankChain.size())
        soundInfo.bankChain[index] = text;
    else
        soundInfo.bankChain.push_back(text);
}

void NKS_Data::addMode(const std::string& text)
{
    soundInfo.modes.push_back(text);
}

void NKS_Data::addType(const std::string& type)
{
    soundInfo.types.push_back({type});
}

void NKS_Data::addType(const std::string& type, const std::string& subType)
{
    soundInfo.types.push_back({type, subType});
}

void NKS_Data::setPatchData(const std::uint8_t* bytes, std::size_t length)
{
    patchData.assign(bytes, bytes + length);
}

std::uint8_t* NKS_Data::allocatePatchData(std::size_t length)
{
    // The pointer is valid until patchData is next resized or assigned; for length 0 it may be
    // null.
    patchData.assign(length, 0);
    return patchData.data();
}

NKS_File::NKS_File(NKS_RiffFile* riffFile, NKS_Data* nksData) : riff(riffFile), data(nksData)
{
    if (data == nullptr)
        throw NullPointerException("NULL pointer reference to NKS_Data object");
    if (riff == nullptr)
        throw NullPointerException("NULL pointer reference to RIFF::File object");
    if (riff->getFormType() != "NIKS")
        throw FormatException("Not a NKS file");
}

NKS_RiffFile::Chunk& NKS_File::subChunk(const char* id)
{
    NKS_RiffFile::Chunk* chunk = riff->getSubChunk(id);
    if (chunk == nullptr)
        throw FormatException(std::string("Broken NKS file (missing ") + id + " chunk)");
    return *chunk;
}

void NKS_File::read()
{
    MsgPackChunk* targets[3] = {&data->soundInfo, &data->controllerAssignment, &data->pluginInfo};
    for (std::size_t i = 0; i < 4; ++i) {
        const NKS_RiffFile::Chunk& chunk = subChunk(kChunkIds[i]);
        // A body must hold its version word; a shorter one is refused.
        if (chunk.body.size() < 4)
            throw FormatException(std::string("Broken NKS file (") + kChunkIds[i] + " chunk too short)");
        versions[i] = readVersion(chunk.body);
        // May be 0, which only PCHK accepts; in the other chunks an empty payload decodes to no
        // map and throws.
        const std::size_t payloadLength = chunk.body.size() - 4;
        if (i < 3) {
            std::stringstream stream;
            stream.write(reinterpret_cast<const char*>(chunk.body.data() + 4),
                         static_cast<std::streamsize>(payloadLength));
            readChunkBody(*targets[i], stream, payloadLength);
        } else {
            data->setPatchData(chunk.body.data() + 4, payloadLength);
        }
    }
}

void NKS_File::write()
{
    MsgPackChunk* sources[3] = {&data->soundInfo, &data->controllerAssignment, &data->pluginInfo};
    for (std::size_t i = 0; i < 3; ++i) {
        NKS_RiffFile::Chunk& chunk = subChunk(kChunkIds[i]);
        std::stringstream stream;
        NKS_Packer packer(stream);
        sources[i]->write(packer);
        const std::string bytes = stream.str();
        // Leaves room for the version word, which storeVersion writes without resizing the body.
        chunk.body.assign(bytes.size() + 4, 0);
        std::memcpy(chunk.body.data() + 4, bytes.data(), bytes.size());
        storeVersion(chunk.body, versions[i]);
    }
    NKS_RiffFile::Chunk& patch = subChunk("PCHK");
    patch.body.assign(data->patchData.size() + 4, 0);
    // The pointer of an empty vector may be null, which memcpy must not get even for zero bytes.
    if (!data->patchData.empty())
        std::memcpy(patch.body.data() + 4, data->patchData.data(), data->patchData.size());
    storeVersion(patch.body, versions[3]);
}

void readNksFile(const boost::filesystem::path& path, std::int32_t pluginId, NKS_Data& data)
{
    NKS_RiffFile riff = NKS_RiffFile::open(path);
    // Has to come before read, or this default would overwrite the code found in the file.
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::vstMagic, pluginId);
    NKS_File file(&riff, &data);
    file.read();
}

void writeNksFile(const boost::filesystem::path& path, NKS_Data& data)
{
    NKS_RiffFile riff("NIKS");
    // NKS_File::write looks the sub-chunks up and throws when one is missing, so all four are made
    // first.
    for (const char* id : kChunkIds)
        riff.addSubChunk(id, 0);
    NKS_File file(&riff, &data);
    file.write();
    riff.save(path);
}

std::string makeNksPatchData(const std::string& presetName, const std::string& patchText)
{
    return "#pgm=" + presetName + "\n" + patchText;
}
