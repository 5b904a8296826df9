#pragma once
// The product table: one PluginVariant row per plug-in the shared object
// offers, read by the audio manager (port layout of an instance) and by the
// format adapters (CLAP factory, VST2 shell, VST3 buses, preset discovery,
// editor size). The table is a compile-time constant: any thread, the audio
// thread included, may read it.

#include <cstdint>

/// A four-character code as the hosts' formats use it: the first character in
/// the highest byte ('TaDk' as a C multi-character constant).
constexpr std::uint32_t AM_fourCharCode(const char (&text)[5]) noexcept
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

/// One row of the product table. Rows after the last used one are all zero.
struct PluginVariant
{
    std::int32_t effectFlag;        ///< 0 instrument, else effect
    std::uint32_t pluginId;         ///< four-character plug-in id; 0 ends the table
    std::int32_t variantValue;
    const char* name;
    std::uint32_t manufacturerCode; ///< four-character manufacturer code
    const char* vendor;
    std::int32_t inputPortCount;
    std::int32_t channelsPerPort;
    std::int32_t outputPortCount;
    std::int32_t editorWidth;
    std::int32_t editorHeight;
    std::int32_t spare;
};

/// Rows of the product table.
inline constexpr int kPluginVariantRows = 32;

/// The instrument's plug-in id and manufacturer code.
inline constexpr std::uint32_t kDrumkrakePluginId = AM_fourCharCode("TaDk");
inline constexpr std::uint32_t kTarvoManufacturerCode = AM_fourCharCode("TAfX");

/// The product table: the instrument 'TaDk' "Drumkrake" by "tarvo", no audio
/// input, one stereo output, an editor of 1200 x 600; then zero rows.
extern const PluginVariant AM_PluginDescription[kPluginVariantRows];

/// The first row whose plug-in id equals `pluginId`; null when the walk meets a
/// row with id 0 first, or after 32 rows (an id of 0 finds nothing). [any]
const PluginVariant* AM_findPluginVariant(std::uint32_t pluginId) noexcept;

/// The first row named `name` (same bytes), searched as above; null when none. [any]
const PluginVariant* AM_findPluginVariantByName(const char* name) noexcept;
