#pragma once
// The compressed binary section of a patch text: arbitrary bytes (the binary
// blocks of data parameters) packed into printable characters and back.
//
// Encoded text: "?" start mark, ten reference longs (8 nibble letters and ":"
// each), twenty-six reference bytes (2 nibble letters and ":", the last one
// ended by "!"), the body, "=" and the decimal checksum. Body tokens:
//   A..Z        reference byte 0..25
//   two of a..p one byte, high nibble first
//   q..z        the 4 bytes of reference long 0..9 (memory order)
//   digits      after a token: that token repeated that many more times
// The writer breaks the text after every 64th character; the reader ignores
// codes 1..32, so the text may be re-wrapped. The checksum is the sum of the
// codes above 32 (bytes with the top bit set excluded) from the "?" up to the
// character before "=".
//
// Design note:
// - The decoder reads outside input (preset files, host state): it never reads
//   past the given length (a zero byte also ends the text), never writes past
//   byteCount bytes, and checks every count in 64-bit arithmetic before use.
//   A malformed section is refused with a message on standard output.
// - The encoder picks its reference longs with one hash pass over the words
//   (linear) and gives the same output as the pairwise comparison of all words.
// - No shared state: every function may run on any thread (not the audio
//   thread: they allocate).

#include <cstddef>
#include <cstdint>
#include <string>

namespace AM_BinarySection {

inline constexpr int kLineLength = 64;
inline constexpr int kReferenceLongCount = 10;
inline constexpr int kReferenceByteCount = 26;
/// Longest repeat count the reader takes after a token, in digits.
inline constexpr int kMaxCountDigits = 16;

/// [any] Upper bound of the encoded length of byteCount bytes, line breaks
/// included, terminating zero excluded. The patch writer sizes its output
/// buffer with it.
std::uint64_t maxEncodedLength(std::uint64_t byteCount) noexcept;

/// [any] Encodes byteCount bytes into out (capacity characters, no terminator
/// written). Returns the number of characters written; 0 when byteCount is 0
/// or capacity is below maxEncodedLength(byteCount). Called by the patch writer.
std::size_t encode(const std::uint8_t* data, std::size_t byteCount, char* out, std::size_t capacity);

/// [any] The same into a new string (empty for byteCount 0).
std::string encode(const std::uint8_t* data, std::size_t byteCount);

/// Outcome of one decode.
struct DecodeResult {
    /// The section may be used: bytesDecoded bytes of the output are defined.
    bool valid = false;
    /// Bytes produced (byteCount for a complete section; fewer when the end
    /// mark came early, which still counts as valid).
    std::uint64_t bytesDecoded = 0;
    /// The message printed on standard output, empty when none was printed.
    std::string message;
};

/// [any] Decodes the section whose text begins right after the "$$$$" marker:
/// `length` characters at `text` (a zero byte ends the text earlier). Exactly
/// byteCount bytes are expected; out must hold at least byteCount bytes
/// (capacity), else the section is refused. Positions in the messages count
/// from text. Called by the patch reader for every "$$$$" it takes.
DecodeResult decode(const char* text, std::size_t length, std::uint64_t byteCount, std::uint8_t* out,
                    std::size_t capacity);

} // namespace AM_BinarySection
