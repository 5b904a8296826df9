#pragma once
// The shared read-only vocabulary of the framework: name tables of blend modes,
// controller modes, MIDI numbers, preference values, sync divisions, the keys of
// the sound-set manifest and the tag database, the half-band filter
// coefficients and the four-lane constants of the vectorised maths.
//
// Design note:
// - Every table is a compile-time constant (constant initialisation), so there
//   is one process-wide copy, it exists before any static initialiser runs and
//   it is never written: any thread, the audio thread included, reads it
//   without locks.
// - Tables that the original layout keeps contiguous are one array with named
//   spans into it, so "the entry directly behind" a list is its neighbour list.
// - Terminated tables end with an empty name; scan them with findNameIndex.
// - The only table built at run time is midiControllerChoices() (on first use).

#include "ObjectLibrary/AM_FixedString.h"
#include "ObjectLibrary/AM_GraphicsNames.h"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Four-lane constants and the fast power of two.

struct alignas(16) AM_Float4 {
    float lane[4];
};
struct alignas(16) AM_Int4 {
    int32_t lane[4];
};

struct SimdMathConstants {
    AM_Float4 zero4;
    AM_Float4 half4;
    AM_Float4 one4;
    AM_Float4 two4;
    AM_Float4 four4;
    AM_Float4 roundMagic4;    // 1.5 * 2^23: adding it rounds to an integer in the mantissa
    AM_Float4 tanhClip;       // clip bounds and the coefficients of x(27 + x^2)/(27 + 9x^2)
    AM_Float4 exp2Poly;       // rounding constant, then the f, f^2, f^3 coefficients
    AM_Int4 roundMagicBits4;  // the bit pattern of roundMagic4
    AM_Float4 expScale;       // 2 log2(e), 0.5, 1, 2
    float exp2PolyAlt;
    float log2e;
};

inline constexpr SimdMathConstants simdMathConstants{
    {{0.0f, 0.0f, 0.0f, 0.0f}},
    {{0.5f, 0.5f, 0.5f, 0.5f}},
    {{1.0f, 1.0f, 1.0f, 1.0f}},
    {{2.0f, 2.0f, 2.0f, 2.0f}},
    {{4.0f, 4.0f, 4.0f, 4.0f}},
    {{12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f}},
    {{3.2825f, -3.2825f, 27.0f, 9.0f}},
    {{12582912.0f, 0.69606566f, 0.22449434f, 0.079440236f}},
    {{0x4B400000, 0x4B400000, 0x4B400000, 0x4B400000}},
    {{2.88539f, 0.5f, 1.0f, 2.0f}},
    0.69644666f,
    1.442695f,
};

// [any, audio-safe] 2^x for |x| < 2^22: n = round-half-even(x - 0.5) through the
// 1.5 * 2^23 magic number, a cubic on the fraction f = x - n in [0, 1], and n
// added to the exponent bits. Exact at even whole numbers. This scalar path is
// the reference of fastExp2x4.
inline float fastExp2(float x) noexcept
{
    const SimdMathConstants& k = simdMathConstants;
    const float t = (x - 0.5f) + k.exp2Poly.lane[0];
    const int32_t n = std::bit_cast<int32_t>(t) - k.roundMagicBits4.lane[0];
    const float f = x - static_cast<float>(n);
    float p = k.exp2Poly.lane[3] * f + k.exp2Poly.lane[2];
    p = p * f + k.exp2Poly.lane[1];
    p = p * f + 1.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(p) + (static_cast<uint32_t>(n) << 23);
    return std::bit_cast<float>(bits);
}

// [any, audio-safe] log2(x) for the editor's logarithmic axes: the exponent
// field less 128 plus a quadratic on the mantissa m in [1, 2),
// (-1/3 m + 2) m - 2/3, so 20 gives 4.3125 and 440 8.7861328125; 0 for x <= 0
// (and NaN). Within about 0.01 of log2 for normal numbers.
inline float fastLog2(float x) noexcept
{
    if (!(x > 0.0f)) {
        return 0.0f;
    }
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const auto exponent = static_cast<int32_t>((bits >> 23) & 0xFFu) - 128;
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    // The mantissa's part whole, then the exponent added (this order gives
    // the exact values above).
    return static_cast<float>(exponent) + ((-0.33333334f * m + 2.0f) * m - 0.6666667f);
}

// [any, audio-safe] The same power of two on four lanes (SSE2), lane for lane
// equal to fastExp2. Oscillator process routines call it.
inline __m128 fastExp2x4(__m128 x) noexcept
{
    const SimdMathConstants& k = simdMathConstants;
    const __m128 t = _mm_add_ps(_mm_sub_ps(x, _mm_load_ps(k.half4.lane)), _mm_set1_ps(k.exp2Poly.lane[0]));
    const __m128i n = _mm_sub_epi32(_mm_castps_si128(t), _mm_load_si128(reinterpret_cast<const __m128i*>(k.roundMagicBits4.lane)));
    const __m128 f = _mm_sub_ps(x, _mm_cvtepi32_ps(n));
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(k.exp2Poly.lane[3]), f), _mm_set1_ps(k.exp2Poly.lane[2]));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(k.exp2Poly.lane[1]));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_load_ps(k.one4.lane));
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p), _mm_slli_epi32(n, 23)));
}

// ---------------------------------------------------------------------------
// Name tables.

namespace AM_SharedTablesDetail {

template <std::size_t N>
using Names = std::array<FixedString32, N>;

// Appends text to an entry at compile time.
constexpr void appendText(FixedString32& entry, std::string_view text) noexcept
{
    std::size_t length = 0;
    while (length < FixedString32::capacity - 1 && entry.text[length] != '\0')
        ++length;
    for (std::size_t i = 0; i < text.size() && length < FixedString32::capacity - 1; ++i)
        entry.text[length++] = text[i];
}

constexpr void appendDecimal(FixedString32& entry, int value, int minDigits = 1) noexcept
{
    char digits[12] = {};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || count < minDigits);
    char text[12] = {};
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    appendText(entry, std::string_view(text, static_cast<std::size_t>(count)));
}

template <std::size_t N>
struct Builder {
    Names<N> names{};
    std::size_t next = 0;

    constexpr void add(std::string_view text) noexcept { names[next++] = makeFixedString32(text); }
    constexpr FixedString32& addEmpty() noexcept { return names[next++]; }
};

constexpr Names<194> controlMidiNames = [] {
    Builder<194> b;
    for (std::string_view name : {"none", "normal", "integer", "fine", "octaves", "semitone", "selected", "fineSelected"})
        b.add(name);
    for (std::string_view name : {"page", "pageUpDown", "pageLeftRight", "pageLeft", "pageRight", "pageUp", "pageDown"})
        b.add(name);
    for (std::string_view name : {"Encoder127", "Encoder64", "Continuous7bit", "Continuous14bit"})
        b.add(name);
    for (int channel = 1; channel <= 16; ++channel)
        appendDecimal(b.addEmpty(), channel);
    for (int controller = 1; controller <= 127; ++controller)
        appendDecimal(b.addEmpty(), controller);
    for (int pair = 0; pair < 32; ++pair) {
        FixedString32& entry = b.addEmpty();
        appendDecimal(entry, pair, 2);
        appendText(entry, "+");
        appendDecimal(entry, pair + 32);
    }
    return b.names;
}();

constexpr Names<7> preferenceNamesFirstRun = [] {
    Builder<7> b;
    for (std::string_view name : {"NO", "YES", "standard", "inverted", "OFF", "LIGHT", "SMOOTH"})
        b.add(name);
    return b.names;
}();

constexpr Names<39> preferenceNamesSecondRun = [] {
    Builder<39> b;
    for (std::string_view name : {"never", "on load", "if empty"})
        b.add(name);
    for (int threads = 2; threads <= 8; ++threads)
        appendDecimal(b.addEmpty(), threads);
    for (int percent = 70; percent <= 200; percent += 10) {
        FixedString32& entry = b.addEmpty();
        appendDecimal(entry, percent);
        appendText(entry, "%");
    }
    for (std::string_view name : {"brighter", "bright", "neutral", "dark", "darker", ""})
        b.add(name);
    for (std::string_view name : {"unknown", "directory", "patch", "module preset", "tune file", "midi file",
                                  "sample file", "text", ""})
        b.add(name);
    return b.names;
}();

constexpr Names<32> eqBandTypeNames = [] {
    Builder<32> b;
    for (std::string_view name : {"Low Pass", "High Pass", "Band Pass", "Notch", "Peaking", "Low Shelving",
                                  "High Shelving", "Bell", "Gain", "LP6", "HP6", "Allpass"})
        b.add(name);
    return b.names; // the remaining 20 slots stay empty
}();

constexpr std::array<std::string_view, 24> syncDivisions{
    "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "1/32 dot", "1/16 dot", "1/8 dot", "1/4 dot", "1/2 dot",
    "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip", "1/1 trip", "2/1", "3/1", "4/1", "5/1", "6/1", "7/1", "8/1"};
constexpr std::array<std::string_view, 24> syncDivisionsAscending{
    "1/64", "1/32", "1/16 trip", "1/32 dot", "1/16", "1/8 trip", "1/16 dot", "1/8", "1/4 trip", "1/8 dot", "1/4",
    "1/2 trip", "1/4 dot", "1/2", "1/1 trip", "1/2 dot", "1/1", "2/1", "3/1", "4/1", "5/1", "6/1", "7/1", "8/1"};

constexpr void addBarCounts(Builder<166>& b) noexcept
{
    b.add("each bar");
    for (int bars = 2; bars <= 32; ++bars) {
        FixedString32& entry = b.addEmpty();
        appendDecimal(entry, bars);
        appendText(entry, " bars");
    }
}

constexpr Names<166> syncDivisionNames = [] {
    Builder<166> b;
    for (std::string_view name : syncDivisions)
        b.add(name);
    for (std::string_view name : syncDivisionsAscending)
        b.add(name);
    for (auto it = syncDivisionsAscending.rbegin(); it != syncDivisionsAscending.rend(); ++it)
        b.add(*it);
    for (std::string_view name : {"0.1s", "1s", "10s"})
        b.add(name);
    for (std::string_view name : syncDivisions)
        b.add(name);
    b.add("off");
    addBarCounts(b);
    b.add("gate");
    b.add("free");
    addBarCounts(b);
    return b.names;
}();

} // namespace AM_SharedTablesDetail

// Graphics names (GraphicsNames, BlendModeNames, ResampleFilterNames): ObjectLibrary/AM_GraphicsNames.h.

// Control and MIDI names (194 entries, contiguous, none terminated).
inline constexpr std::span<const FixedString32, 194> ControlMidiNames{AM_SharedTablesDetail::controlMidiNames};
// Mode of a MIDI assignment, stored by name in the assignment file.
inline constexpr std::span<const FixedString32, 8> ValueSnapModeNames = ControlMidiNames.subspan<0, 8>();
inline constexpr std::span<const FixedString32, 7> PageModeNames = ControlMidiNames.subspan<8, 7>();
// Type of a MIDI assignment, stored by name in the assignment file.
inline constexpr std::span<const FixedString32, 4> MidiControllerModeNames = ControlMidiNames.subspan<15, 4>();
inline constexpr std::span<const FixedString32, 16> MidiChannelNames = ControlMidiNames.subspan<19, 16>();
// Entry i is the decimal text of i + 1.
inline constexpr std::span<const FixedString32, 127> MidiControllerNumberNames = ControlMidiNames.subspan<35, 127>();
// Entry i is "ii+(i + 32)": "00+32" ... "31+63".
inline constexpr std::span<const FixedString32, 32> MidiControllerPairNames = ControlMidiNames.subspan<162, 32>();

// Keys and type values of a sound-set manifest, its file name and the archive suffixes.
inline constexpr std::array<std::string_view, 23> SoundsetManifestKeys{
    "type", "tarvo-locale", "tarvo-soundset", "title", "author", "revision", "manufacturer", "main_product",
    "sub_product", "min_product_version", "copyright", "description", "install_nks_content", "language",
    "options", "presets", "nks_support", "nks_presets", "nks_previews", "config.json", ".tarvo-soundset",
    "factory_content", ".tarvo-locale"};

// Preference option lists: a run of 7, the controller choices, a run of 39.
inline constexpr std::span<const FixedString32, 7> PreferenceNamesFirstRun{AM_SharedTablesDetail::preferenceNamesFirstRun};
inline constexpr std::span<const FixedString32, 2> NoYesNames = PreferenceNamesFirstRun.subspan<0, 2>();
inline constexpr std::span<const FixedString32, 2> StandardInvertedNames = PreferenceNamesFirstRun.subspan<2, 2>();
inline constexpr std::span<const FixedString32, 3> SmoothingNames = PreferenceNamesFirstRun.subspan<4, 3>();
inline constexpr std::span<const FixedString32, 39> PreferenceNamesSecondRun{AM_SharedTablesDetail::preferenceNamesSecondRun};
inline constexpr std::span<const FixedString32, 3> AutoSetupNames = PreferenceNamesSecondRun.subspan<0, 3>();
inline constexpr std::span<const FixedString32, 7> ThreadCountNames = PreferenceNamesSecondRun.subspan<3, 7>();
// Editor sizes "70%" to "200%".
inline constexpr std::span<const FixedString32, 14> UiSizeNames = PreferenceNamesSecondRun.subspan<10, 14>();
// "Graphics Gamma" values, stored by name; terminated. An index outside 0..4 counts as 2.
inline constexpr std::span<const FixedString32, 6> BrightnessNames = PreferenceNamesSecondRun.subspan<24, 6>();
inline constexpr std::span<const FixedString32, 9> FileKindNames = PreferenceNamesSecondRun.subspan<30, 9>();

// [any] "None" and the 119 labels of the MIDI controller table (120 entries); built on first
// use, then constant until unload.
const std::vector<FixedString32>& midiControllerChoices();

// Author, bank and tag placeholders, tag groups and keys of the tag database.
inline constexpr std::array<std::string_view, 16> TagDatabaseKeys{
    "[no Author]", "[no Bank]", "[no Tags]", "Categories", "CategoriesHidden", "Features", "Application",
    "Character", "Favourites", ".tarvo-fav", "file_type", "favourites", "db_path", "name", "extension",
    "tag-category-fav"};

// EQ band types: 12 names, then 20 empty slots.
inline constexpr std::span<const FixedString32, 32> EqBandTypeNames{AM_SharedTablesDetail::eqBandTypeNames};

// Two-path polyphase half-band allpass coefficients: {first path, first path,
// second path, second path}. Vectors 0-1: 4th order steep (stereo delay);
// 2-7: 12th order gentle; 8-13: 12th order steep (voice half-band resampler).
inline constexpr std::array<AM_Float4, 14> HalfBandCoefficients{{
    {{0.12073212f, 0.12073212f, 0.39036217f, 0.39036217f}},
    {{0.66320205f, 0.66320205f, 0.8907868f, 0.8907868f}},
    {{0.016774667f, 0.016774667f, 0.06501319f, 0.06501319f}},
    {{0.13902149f, 0.13902149f, 0.2309413f, 0.2309413f}},
    {{0.3325011f, 0.3325011f, 0.43649423f, 0.43649423f}},
    {{0.5376611f, 0.5376611f, 0.632961f, 0.632961f}},
    {{0.7214184f, 0.7214184f, 0.80378085f, 0.80378085f}},
    {{0.8821858f, 0.8821858f, 0.95996875f, 0.95996875f}},
    {{0.036681503f, 0.036681503f, 0.13654763f, 0.13654763f}},
    {{0.27463177f, 0.27463177f, 0.42313862f, 0.42313862f}},
    {{0.561099f, 0.561099f, 0.67754006f, 0.67754006f}},
    {{0.76974183f, 0.76974183f, 0.83988965f, 0.83988965f}},
    {{0.8922608f, 0.8922608f, 0.931542f, 0.931542f}},
    {{0.96209455f, 0.96209455f, 0.9878164f, 0.9878164f}},
}};

// Tempo-sync names (166 entries, contiguous, none terminated). The tables carry
// names only; beat lengths belong to the transport, matched by index.
inline constexpr std::span<const FixedString32, 166> SyncDivisionNames{AM_SharedTablesDetail::syncDivisionNames};
inline constexpr std::span<const FixedString32, 24> SyncDivisions = SyncDivisionNames.subspan<0, 24>();
// Ordered by note length (a dotted division lasts 3/2, a triplet 2/3 of the plain one).
inline constexpr std::span<const FixedString32, 24> SyncDivisionsAscending = SyncDivisionNames.subspan<24, 24>();
inline constexpr std::span<const FixedString32, 24> SyncDivisionsDescending = SyncDivisionNames.subspan<48, 24>();
// LFO rate choices: "0.1s", "1s", "10s", then the 24 sync divisions.
inline constexpr std::span<const FixedString32, 27> LfoRateNames = SyncDivisionNames.subspan<72, 27>();
inline constexpr std::span<const FixedString32, 33> BarCountNames = SyncDivisionNames.subspan<99, 33>();
inline constexpr std::span<const FixedString32, 34> GateFreeBarNames = SyncDivisionNames.subspan<132, 34>();

// The step counts of a step pattern (18 entries): the modulation mapper's
// "Num" and the step editor's index-mode "NumSteps" both index it (0 .. 17).
inline constexpr std::array<int32_t, 18> StepCountTable{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32, 48, 64, 96, 128};

// [any] Index of name in a terminated table (scanned up to its empty entry, or
// its end), compared byte for byte; -1 when absent.
int32_t findNameIndex(std::span<const FixedString32> table, std::string_view name) noexcept;

// Size modes of a layout: "Fixed", "Flexible", then the empty entry.
inline constexpr std::array<FixedString32, 3> SizeModeNames{makeFixedString32("Fixed"), makeFixedString32("Flexible"),
                                                            FixedString32{}};

// [any] The module grid's two parameter records, built on first use: "Grid"
// ("Grid Structure", type 0x504, 0..780, default 1, flags 0x080000C0) and
// "GByp" ("Bypass", type 0, 0..1, default 0, flags 0x01008000).
struct ParamDef;
const ParamDef* GridParamDefs();
// The names of the two values of "GByp".
inline constexpr std::array<FixedString32, 2> GridBypassValueNames{makeFixedString32("Off"),
                                                                   makeFixedString32("Bypass")};

// The graph modes of the data graphs (menu titles and "Graph Mode" values, in
// mode order), ended by an empty text; one table for both graph controls.
inline constexpr std::array<FixedString32, 6> GraphStyleNames{
    makeFixedString32("eco"),  makeFixedString32("fast"), makeFixedString32("glow"),
    makeFixedString32("fire"), makeFixedString32("wind"), makeFixedString32("")};
