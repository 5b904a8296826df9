#include "AudioModulesFrame/AM_BinarySection.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace AM_BinarySection {

namespace {

// "?", ten longs of 8 letters plus a separator, 26 bytes of 2 letters plus one.
constexpr std::uint64_t kHeaderLength = 1 + kReferenceLongCount * 9 + kReferenceByteCount * 3;
// "=" and the decimal digits of the largest 64-bit checksum.
constexpr std::uint64_t kTrailerLength = 1 + 20;

std::uint32_t loadWord(const std::uint8_t* bytes) noexcept
{
    // Little-endian regardless of alignment: the words of the section are
    // compared in memory order.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool hasFourEqualBytes(std::uint32_t word) noexcept
{
    return word == (word & 0xffu) * 0x01010101u;
}

// Bounded character sink: counts the checksum until the end mark and breaks
// lines after every 64th character.
class Emitter {
public:
    Emitter(char* out, std::size_t capacity) noexcept : out(out), capacity(capacity) {}

    void put(char c) noexcept
    {
        raw(c);
        if (summing && static_cast<unsigned char>(c) > 32)
            checksum += static_cast<unsigned char>(c);
        if (++column == kLineLength) {
            column = 0;
            raw('\n');
        }
    }

    void putNumber(std::uint64_t value) noexcept
    {
        char digits[24];
        const int count = std::snprintf(digits, sizeof digits, "%" PRIu64, value);
        for (int i = 0; i < count; ++i)
            put(digits[i]);
    }

    void putNibbles(std::uint8_t byte) noexcept
    {
        put(static_cast<char>('a' + (byte >> 4)));
        put(static_cast<char>('a' + (byte & 0x0f)));
    }

    void endMark() noexcept
    {
        summing = false;
        put('=');
        putNumber(checksum);
    }

    std::size_t length() const noexcept { return written; }
    bool overflowed() const noexcept { return overflow; }

private:
    void raw(char c) noexcept
    {
        if (written >= capacity) {
            overflow = true;
            return;
        }
        out[written++] = c;
    }

    char* out;
    std::size_t capacity;
    std::size_t written = 0;
    int column = 0;
    bool summing = true;
    bool overflow = false;
    std::uint64_t checksum = 0;
};

// Reference longs: the ten most frequent words (complete little-endian words
// at offsets 0, 4, 8 ...) whose four bytes are not all equal, by descending
// count, ties in order of first occurrence; empty places stay 0. One hash pass
// gives what comparing every candidate with every later word gives.
std::array<std::uint32_t, kReferenceLongCount> chooseReferenceLongs(const std::uint8_t* data, std::size_t size)
{
    struct Candidate {
        std::uint32_t value;
        std::uint64_t count;
        std::size_t first; // word number of the first occurrence
    };
    std::vector<Candidate> candidates;
    std::unordered_map<std::uint32_t, std::size_t> positions;
    const std::size_t words = size / 4;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint32_t value = loadWord(data + 4 * w);
        if (hasFourEqualBytes(value))
            continue;
        const auto [it, inserted] = positions.try_emplace(value, candidates.size());
        if (inserted)
            candidates.push_back({value, 1, w});
        else
            ++candidates[it->second].count;
    }
    // A total order (no temporary buffer as a stable sort would need).
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    std::array<std::uint32_t, kReferenceLongCount> longs{};
    for (std::size_t i = 0; i < candidates.size() && i < longs.size(); ++i)
        longs[i] = candidates[i].value;
    return longs;
}

// Reference bytes: the 26 byte values that start the most runs, ties in
// ascending order of value.
std::array<std::uint8_t, kReferenceByteCount> chooseReferenceBytes(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint64_t, 256> runs{};
    for (std::size_t i = 0; i < size; ++i) {
        if (i == 0 || data[i] != data[i - 1])
            ++runs[data[i]];
    }
    // Only the first 26 of the order count, and most values start no run:
    // those that do are ranked (a total order, so the partial sort picks what
    // a whole sort would), the others follow in ascending order of value.
    // Each write of a patch runs this; sorting all 256 values cost more than
    // the rest of the encoding.
    std::array<int, 256> order{};
    int ranked = 0;
    for (int v = 0; v < 256; ++v)
        if (runs[v] != 0)
            order[ranked++] = v;
    const int top = std::min(ranked, kReferenceByteCount);
    std::partial_sort(order.begin(), order.begin() + top, order.begin() + ranked,
                      [&](int a, int b) { return runs[a] != runs[b] ? runs[a] > runs[b] : a < b; });
    for (int v = 0, placed = top; v < 256 && placed < kReferenceByteCount; ++v)
        if (runs[v] == 0)
            order[placed++] = v;
    std::array<std::uint8_t, kReferenceByteCount> bytes{};
    for (int i = 0; i < kReferenceByteCount; ++i)
        bytes[i] = static_cast<std::uint8_t>(order[i]);
    return bytes;
}

} // namespace

std::uint64_t maxEncodedLength(std::uint64_t byteCount) noexcept
{
    // Every body token costs at most two characters per byte it stands for
    // (a nibble pair for one byte; a run of L bytes costs at most 2 + digits of
    // L - 1; a long token one letter plus digits for 4 or more bytes).
    const std::uint64_t characters = kHeaderLength + 2 * byteCount + kTrailerLength;
    return characters + characters / kLineLength;
}

std::size_t encode(const std::uint8_t* data, std::size_t byteCount, char* out, std::size_t capacity)
{
    if (byteCount == 0 || capacity < maxEncodedLength(byteCount))
        return 0;
    const auto longs = chooseReferenceLongs(data, byteCount);
    const auto bytes = chooseReferenceBytes(data, byteCount);
    std::array<int, 256> letterOf;
    letterOf.fill(-1);
    for (int i = kReferenceByteCount - 1; i >= 0; --i)
        letterOf[bytes[i]] = i;

    Emitter emit(out, capacity);
    emit.put('?');
    for (const std::uint32_t value : longs) {
        for (int b = 0; b < 4; ++b)
            emit.putNibbles(static_cast<std::uint8_t>(value >> (8 * b)));
        emit.put(':');
    }
    for (int i = 0; i < kReferenceByteCount; ++i) {
        emit.putNibbles(bytes[i]);
        emit.put(i + 1 < kReferenceByteCount ? ':' : '!');
    }

    const bool wordTokens = byteCount % 4 == 0;
    int previous = -1; // byte of the last byte token, -1 after a long token
    std::uint64_t pendingRun = 0;
    std::size_t p = 0;
    while (p < byteCount) {
        if (wordTokens && byteCount - p >= 4) {
            const std::uint32_t word = loadWord(data + p);
            const auto match = std::find(longs.begin(), longs.end(), word);
            if (match != longs.end()) {
                if (pendingRun) {
                    emit.putNumber(pendingRun);
                    pendingRun = 0;
                }
                emit.put(static_cast<char>('q' + (match - longs.begin())));
                previous = -1;
                if (byteCount - p < 8) {
                    p += 4;
                    continue;
                }
                const std::size_t maxRepeats = (byteCount - p) / 4 - 1;
                std::size_t repeats = 0;
                while (repeats < maxRepeats && loadWord(data + p + 4 + 4 * repeats) == word)
                    ++repeats;
                if (repeats)
                    emit.putNumber(repeats);
                p += 4 + 4 * repeats;
                continue;
            }
        }
        const std::uint8_t c = data[p];
        if (c == previous) {
            ++pendingRun;
            ++p;
            continue;
        }
        if (pendingRun) {
            emit.putNumber(pendingRun);
            pendingRun = 0;
        }
        if (letterOf[c] >= 0)
            emit.put(static_cast<char>('A' + letterOf[c]));
        else
            emit.putNibbles(c);
        previous = c;
        ++p;
    }
    if (pendingRun)
        emit.putNumber(pendingRun);
    emit.endMark();
    return emit.overflowed() ? 0 : emit.length();
}

std::string encode(const std::uint8_t* data, std::size_t byteCount)
{
    if (byteCount == 0)
        return {};
    std::string text(maxEncodedLength(byteCount), '\0');
    text.resize(encode(data, byteCount, text.data(), text.size()));
    return text;
}

namespace {

class Decoder {
public:
    Decoder(const char* text, std::size_t length, std::uint64_t byteCount, std::uint8_t* out)
        : text(text), length(length), byteCount(byteCount), out(out)
    {
    }

    DecodeResult run();

private:
    // The character at i; a zero byte and everything past the length read as 0.
    unsigned char at(std::size_t i) const noexcept
    {
        return i < length ? static_cast<unsigned char>(text[i]) : 0;
    }
    static bool isBlank(unsigned char c) noexcept { return c >= 1 && c <= 32; }
    // Blanks and control codes, and bytes with the top bit set (never written;
    // a text editor may leave them behind), carry nothing.
    static bool isIgnored(unsigned char c) noexcept { return isBlank(c) || c >= 0x80; }
    static bool isNibble(unsigned char c) noexcept { return c >= 'a' && c <= 'p'; }
    static bool isDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
    // Characters the body skips between tokens.
    static bool isBodyFiller(unsigned char c) noexcept
    {
        return isIgnored(c) || (c >= '[' && c <= '`') || c > 'z';
    }

    DecodeResult fail(std::string message);
    DecodeResult succeed(std::string message);
    DecodeResult overrun(std::uint64_t expanded);
    template <typename... Args>
    static std::string format(const char* pattern, Args... args)
    {
        char line[160];
        std::snprintf(line, sizeof line, pattern, args...);
        return line;
    }

    bool verifyChecksum(std::size_t start, std::string& error);
    bool readHeader(std::string& error);
    DecodeResult readBody();

    const char* text;
    std::size_t length;
    std::uint64_t byteCount;
    std::uint8_t* out;

    std::size_t pos = 0;        // next character to read
    std::size_t afterEnd = 0;   // position just after the "="
    std::uint64_t produced = 0; // bytes written to out
    std::array<std::uint8_t, kReferenceByteCount> refBytes{};
    std::array<std::uint8_t, 4 * kReferenceLongCount> refLongs{};
};

DecodeResult Decoder::fail(std::string message)
{
    std::fputs(message.c_str(), stdout);
    DecodeResult result;
    result.bytesDecoded = produced;
    result.message = std::move(message);
    return result;
}

DecodeResult Decoder::succeed(std::string message)
{
    if (!message.empty())
        std::fputs(message.c_str(), stdout);
    DecodeResult result;
    result.valid = true;
    result.bytesDecoded = produced;
    result.message = std::move(message);
    return result;
}

DecodeResult Decoder::overrun(std::uint64_t expanded)
{
    return fail(format("BUG! - bytesExpanded > maxBytes %" PRIu64 " : %" PRIu64 " at %zu of %zu/n", expanded,
                       byteCount, pos, afterEnd));
}

bool Decoder::verifyChecksum(std::size_t start, std::string& error)
{
    std::uint64_t sum = 0;
    std::size_t i = start;
    for (;; ++i) {
        const unsigned char c = at(i);
        if (c == 0) {
            error = "binary section without end mark\n";
            return false;
        }
        if (c == '=')
            break;
        if (!isIgnored(c))
            sum += c;
    }
    afterEnd = i + 1;
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, "%" PRIu64, sum);
    std::size_t j = afterEnd;
    for (int d = 0; d < count; ++d) {
        unsigned char c;
        do {
            c = at(j++);
        } while (isBlank(c));
        // A character with the top bit set is taken as matching.
        if ((c & 0x80) == 0 && c != static_cast<unsigned char>(digits[d])) {
            error = format("Checksum mismatch: %s\n", digits);
            return false;
        }
    }
    return true;
}

bool Decoder::readHeader(std::string& error)
{
    std::uint8_t group[16];
    int groupLength = 0;
    int bytesRead = 0;
    int longsRead = 0;
    for (;;) {
        const unsigned char c = at(pos++);
        if (c == 0) {
            error = "reached EOF too early!";
            return false;
        }
        if (isIgnored(c))
            continue;
        if (c > 0x60) {
            // Only a..p carry a nibble; a letter beyond would not fit in 4 bits.
            if (!isNibble(c)) {
                error = format("invalid letter in reference table at %zu\n", pos);
                return false;
            }
            group[groupLength++] = static_cast<std::uint8_t>(c - 'a');
            if (groupLength == 16) {
                error = format("reference group too long at %zu\n", pos);
                return false;
            }
            continue;
        }
        if (groupLength == 2) {
            if (bytesRead == kReferenceByteCount) {
                error = "more than 26 reference bytes!";
                return false;
            }
            refBytes[bytesRead++] = static_cast<std::uint8_t>(group[0] << 4 | group[1]);
        } else if (groupLength == 8) {
            if (longsRead == kReferenceLongCount) {
                error = "more than 10 reference longs!";
                return false;
            }
            for (int b = 0; b < 4; ++b)
                refLongs[4 * longsRead + b] = static_cast<std::uint8_t>(group[2 * b] << 4 | group[2 * b + 1]);
            ++longsRead;
        }
        groupLength = 0;
        if (c == '!')
            return true;
    }
}

DecodeResult Decoder::readBody()
{
    unsigned char c = 0;
    bool carried = false; // c was read by the count of the previous token
    for (;;) {
        if (!carried)
            c = at(pos++);
        const bool endedToken = carried;
        carried = false;
        if (c == 0)
            return fail(format("binary section ends early at %zu\n", pos));
        if (isBodyFiller(c))
            continue;
        if (c == '=') {
            if (produced < byteCount && !endedToken)
                return succeed(format("EEEK! - We've read '?' at %zu of %zu/n", pos, afterEnd));
            return succeed({});
        }
        if (produced == byteCount)
            return overrun(produced);
        if (c < 'A')
            return fail("BUG! - Number identifier omitted by previous action/n");

        std::uint8_t unit[4];
        std::uint64_t unitSize = 1;
        if (c <= 'Z') {
            unit[0] = refBytes[c - 'A'];
        } else if (isNibble(c)) {
            unsigned char low;
            do {
                low = at(pos++);
            } while (isIgnored(low));
            if (!isNibble(low))
                return fail(format("incomplete byte token at %zu\n", pos));
            unit[0] = static_cast<std::uint8_t>((c - 'a') << 4 | (low - 'a'));
        } else {
            std::memcpy(unit, &refLongs[4 * (c - 'q')], 4);
            unitSize = 4;
        }

        // Up to 16 digits; 10^16 repeats of 4 bytes still fit in 64 bits.
        std::uint64_t repeats = 0;
        int digits = 0;
        for (;;) {
            c = at(pos++);
            if (isIgnored(c))
                continue;
            if (isDigit(c) && digits < kMaxCountDigits) {
                repeats = repeats * 10 + (c - '0');
                ++digits;
                continue;
            }
            break;
        }
        carried = true;

        const std::uint64_t total = unitSize * (repeats + 1);
        if (total > byteCount - produced)
            return overrun(produced + total);
        if (unitSize == 1) {
            std::memset(out + produced, unit[0], total);
        } else {
            for (std::uint64_t k = 0; k < total; k += 4)
                std::memcpy(out + produced + k, unit, 4);
        }
        produced += total;
    }
}

DecodeResult Decoder::run()
{
    while (at(pos) != '?') {
        if (at(pos) == 0)
            return fail("binary section without start mark\n");
        ++pos;
    }
    std::string error;
    if (!verifyChecksum(pos, error))
        return fail(std::move(error));
    ++pos;
    if (!readHeader(error))
        return fail(std::move(error));
    return readBody();
}

} // namespace

DecodeResult decode(const char* text, std::size_t length, std::uint64_t byteCount, std::uint8_t* out,
                    std::size_t capacity)
{
    if (!text || byteCount > capacity || (byteCount > 0 && !out)) {
        DecodeResult result;
        result.message = "binary section larger than its buffer\n";
        std::fputs(result.message.c_str(), stdout);
        return result;
    }
    return Decoder(text, length, byteCount, out).run();
}

} // namespace AM_BinarySection
