#include "nks/NKS_RiffFile.h"

#include "nks/AM_Exception.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_OutsideFile.h"

#include <cstring>
#include <string_view>

namespace {

std::uint32_t readLe32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
           | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

NKS_RiffFile::NKS_RiffFile(const std::string& type) : formType(type)
{
}

NKS_RiffFile NKS_RiffFile::open(const boost::filesystem::path& path)
{
    // A regular file only (a FIFO named like a preset must not block), and
    // none larger than the limit, checked before a byte is read.
    const AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, {kMaxFileBytes, false});
    if (file.failure == AM_OutsideFile::Failure::TooLarge)
        throw FormatException("NKS file too large: " + path.string());
    if (!file.ok())
        throw FormatException("Could not read NKS file " + path.string() + ": " +
                              AM_OutsideFile::withoutPath(file.error, path));
    return parse(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
}

NKS_RiffFile NKS_RiffFile::parse(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0)
        throw FormatException("Not a RIFF file");
    const std::uint32_t riffLength = readLe32(bytes + 4);
    if (riffLength < 4 || riffLength > size - 8)
        throw FormatException("Broken RIFF file (RIFF length exceeds the file)");
    NKS_RiffFile file(std::string(reinterpret_cast<const char*>(bytes + 8), 4));
    // Bytes after the declared RIFF length are not part of the container.
    const std::size_t end = 8 + static_cast<std::size_t>(riffLength);
    std::size_t pos = 12;
    while (pos < end) {
        if (end - pos < 8)
            throw FormatException("Broken RIFF file (truncated chunk header)");
        Chunk chunk;
        std::memcpy(chunk.id.data(), bytes + pos, 4);
        const std::uint32_t length = readLe32(bytes + pos + 4);
        pos += 8;
        if (length > end - pos)
            throw FormatException("Broken RIFF file (chunk length exceeds the file)");
        chunk.body.assign(bytes + pos, bytes + pos + length);
        pos += length;
        // The pad byte after an odd body; a file that ends without it is accepted.
        if ((length & 1u) != 0 && pos < end)
            ++pos;
        file.chunks.push_back(std::move(chunk));
    }
    return file;
}

NKS_RiffFile::Chunk* NKS_RiffFile::getSubChunk(const char* id)
{
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
        if (std::memcmp(it->id.data(), id, 4) == 0)
            return &*it;
    return nullptr;
}

NKS_RiffFile::Chunk& NKS_RiffFile::addSubChunk(const char* id, std::size_t bodyLength)
{
    Chunk chunk;
    std::memcpy(chunk.id.data(), id, 4);
    chunk.body.assign(bodyLength, 0);
    chunks.push_back(std::move(chunk));
    return chunks.back();
}

std::vector<std::uint8_t> NKS_RiffFile::serialize() const
{
    std::vector<std::uint8_t> out;
    std::uint64_t total = 4;
    for (const Chunk& chunk : chunks)
        total += 8 + chunk.body.size() + (chunk.body.size() & 1u);
    if (total > 0xffffffffu)
        throw FormatException("NKS file too large");
    out.reserve(static_cast<std::size_t>(total) + 8);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    appendLe32(out, static_cast<std::uint32_t>(total));
    std::string type = formType;
    type.resize(4, ' ');
    out.insert(out.end(), type.begin(), type.end());
    for (const Chunk& chunk : chunks) {
        out.insert(out.end(), chunk.id.begin(), chunk.id.end());
        appendLe32(out, static_cast<std::uint32_t>(chunk.body.size()));
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
        if ((chunk.body.size() & 1u) != 0)
            out.push_back(0);
    }
    return out;
}

void NKS_RiffFile::save(const boost::filesystem::path& path) const
{
    const std::vector<std::uint8_t> bytes = serialize();
    // A new temporary file of a unique name beside the target, opened without
    // following a link and renamed over it: a link or a user's file of any
    // name there is neither followed nor overwritten, and a failure keeps the
    // old file.
    const int error = AM_ConfinedFolder::replaceFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error != 0)
        throw FormatException("Could not write NKS file " + path.string() + " - " + std::strerror(error));
}
