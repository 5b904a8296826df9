#pragma once
// NKS_RiffFile: the RIFF container of NKS files, held in memory. Parsing
// checks the header, the declared RIFF length and every sub-chunk length
// against the bytes present before it takes a body; saving writes a
// temporary file beside the target and renames it over the target.

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NKS_RiffFile
{
public:
    /// One sub-chunk: a four-character id and its body (without pad byte).
    struct Chunk
    {
        std::array<char, 4> id{};
        std::vector<std::uint8_t> body;
    };

    /// Largest file that open() reads: far above any preset.
    static constexpr std::uint64_t kMaxFileBytes = 64u * 1024u * 1024u;

    /// [main] A new file in memory with `formType` (four characters).
    explicit NKS_RiffFile(const std::string& formType);

    /// [main] Reads and parses the file at `path`; FormatException when it
    /// cannot be read, is too large or is no well-formed RIFF file.
    static NKS_RiffFile open(const boost::filesystem::path& path);
    /// [any] Parses RIFF bytes; FormatException as open().
    static NKS_RiffFile parse(const std::uint8_t* bytes, std::size_t size);

    /// [main] The form type, e.g. "NIKS".
    const std::string& getFormType() const noexcept { return formType; }
    /// [main] The last sub-chunk with `id`, or null.
    Chunk* getSubChunk(const char* id);
    /// [main] Appends a sub-chunk with a zeroed body of `bodyLength` bytes.
    Chunk& addSubChunk(const char* id, std::size_t bodyLength);
    /// [main] The sub-chunks in file order.
    const std::vector<Chunk>& getSubChunks() const noexcept { return chunks; }

    /// [main] The file's bytes: header, sub-chunks, a pad byte after odd bodies.
    std::vector<std::uint8_t> serialize() const;
    /// [main] Writes the file to `path` through a temporary file of a unique
    /// name beside it, renamed over it (AM_ConfinedFolder::replaceFile);
    /// FormatException when writing fails (an old file stays intact).
    void save(const boost::filesystem::path& path) const;

private:
    std::string formType;
    std::vector<Chunk> chunks;
};
