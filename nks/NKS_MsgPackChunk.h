#pragma once
// MsgPackChunk: the common base of the NKS metadata chunks. A chunk is one
// MessagePack map; the base keeps its scalar values (one record per key that
// has a value, in the order keys first got one), decodes a map into typed
// values and writes them back. Arrays and the map header are the kinds'.
//
// Design notes:
// - Chunk bodies come from outside files: readChunkBody first walks the bytes
//   with a bounds-checked scanner that accepts only the original MessagePack
//   forms (raw text 0xa0/0xda/0xdb, no 0xd9, bin or ext) and checks every
//   declared length against the bytes present, so the library only ever
//   decodes one complete, well-formed object.
// - Written forms are the original ones too: texts as raw (never 0xd9),
//   integers in their smallest form, floats as 4-byte 0xca.
// - Chunks are values owned by the one thread that loads or saves a preset.

#include "nks/NKS_Keys.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <msgpack.hpp>

/// The library's packer over an in-memory stream, with the stream at hand so
/// that writers can measure what they wrote.
struct NKS_Packer
{
    /// [main] A packer appending to `target`.
    explicit NKS_Packer(std::stringstream& target) : stream(target), packer(target) {}
    /// [main] Bytes in the stream so far.
    std::size_t length() const { return static_cast<std::size_t>(stream.tellp()); }

    std::stringstream& stream;
    msgpack::packer<std::stringstream> packer;
};

class MsgPackChunk
{
public:
    /// A chunk of the kind that `keyKind` (any definition of it) belongs to. [any]
    explicit MsgPackChunk(const MsgPackKeyValuePairDefinition& keyKind) : kind(&keyKind) {}
    MsgPackChunk(const MsgPackChunk&) = default;
    MsgPackChunk& operator=(const MsgPackChunk&) = default;
    virtual ~MsgPackChunk() = default;

    /// Writes the whole chunk as one map; returns the bytes written. [main]
    virtual std::size_t write(NKS_Packer& packer) = 0;
    /// The kind's own check, run at the end of doValidateState. [main]
    virtual bool validateState() = 0;
    /// Whether a map found under `key` is decoded into this same chunk. [main]
    virtual bool acceptsNestedMap(const std::string& key) const = 0;
    /// Takes an array value found under `key` (kinds ignore keys not theirs). [main]
    virtual void readArray(const std::string& key, const msgpack::object& array) = 0;

    /// Typed setters: the only way values enter a chunk. They throw
    /// ValueTypeException for no definition, a foreign one or a type
    /// mismatch, and then store nothing. [main]
    void setIntValue(const MsgPackKeyValuePairDefinition* definition, std::int32_t value);
    void setBoolValue(const MsgPackKeyValuePairDefinition* definition, bool value);
    void setStringValue(const MsgPackKeyValuePairDefinition* definition, const std::string& value);
    void setFloatValue(const MsgPackKeyValuePairDefinition* definition, float value);

    /// The record of `definition`; ValueNotSetException when it has none. [main]
    const MsgPackKeyValuePair& findValue(const MsgPackKeyValuePairDefinition* definition) const;
    /// Whether `definition` has a value here. [main]
    bool hasValue(const MsgPackKeyValuePairDefinition* definition) const;
    /// The value records, in the order keys first got a value. [main]
    const std::vector<MsgPackKeyValuePair>& getValues() const noexcept { return values; }

    /// Throws ValueNotSetException for the first required scalar key (table
    /// order) without a value, else returns the kind's validateState(). [main]
    bool doValidateState();

    /// Applies one decoded map to the chunk (entries in ascending key order,
    /// unknown keys skipped); msgpack::type_error for a wrong shape. [main]
    void readMap(const msgpack::object& map);

protected:
    /// Writes one entry per value record, in key-table order, without a map
    /// header; returns the bytes written. [main]
    std::size_t writeValues(NKS_Packer& packer);

private:
    template <typename Apply> void setValue(const MsgPackKeyValuePairDefinition* definition, Apply apply);

    const MsgPackKeyValuePairDefinition* kind;
    std::vector<MsgPackKeyValuePair> values;
};

/// Decodes one chunk body from the first `length` bytes of `stream` (fewer if
/// it holds fewer) into `chunk`, then runs doValidateState. Throws
/// msgpack::unpack_error ("parse error") for malformed bytes,
/// msgpack::type_error for a body that is no map (an incomplete body decodes
/// as nil), and what the setters and checks throw. The stream is unchanged. [main]
void readChunkBody(MsgPackChunk& chunk, const std::stringstream& stream, std::size_t length);

/// Writes `texts` as an array of raw texts. [main]
void packTextList(const std::vector<std::string>& texts, NKS_Packer& packer);

/// Writes a text in the raw form (0xa0+n, 0xda, 0xdb). [main]
void packRawText(const std::string& text, NKS_Packer& packer);

/// The end offset of the first complete MessagePack object in the bytes, 0
/// when they end before it is complete; msgpack::unpack_error for a type byte
/// outside the original format. Reads nothing past `size`. [any]
std::size_t scanFirstMsgPackObject(const std::uint8_t* bytes, std::size_t size);
