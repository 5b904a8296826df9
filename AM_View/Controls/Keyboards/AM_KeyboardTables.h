#pragma once
// The tables of a piano octave that both on-screen keyboards use, and the
// read of the engine's 16-byte held-key map.

#include <cstdint>

class AM_View_Interface;
struct ParamDef;

namespace AM_KeyboardTables {

/// Semitone of the n-th white key and of the n-th black key of an octave.
inline constexpr int32_t WHITE_SEMITONE[7] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr int32_t BLACK_SEMITONE[5] = {1, 3, 6, 8, 10};
/// White-key index of a semitone (a black key gives the white key to its left).
inline constexpr int32_t WHITE_INDEX[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
/// White and black keys among the first r semitones, r = 0..12.
inline constexpr int32_t WHITES_BELOW[13] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
inline constexpr int32_t BLACKS_BELOW[13] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5};
/// Bit s set when semitone s is a white key.
inline constexpr uint32_t WHITE_MASK = 0xAB5;
/// Notes the 16-byte held-key map and the note tables cover.
inline constexpr int32_t NOTE_COUNT = 128;

constexpr bool isWhite(int32_t semitone)
{
    return ((WHITE_MASK >> semitone) & 1u) != 0;
}

/// Whether note n's bit is set in a held-key map (false outside 0..127).
inline bool isHeld(const uint8_t map[16], int32_t note)
{
    return note >= 0 && note < NOTE_COUNT && ((map[note >> 3] >> (note & 7)) & 1) != 0;
}

/// [main] Reads the engine's held-key map behind a 16-byte data parameter
/// whole (four 32-bit words, each read atomically); false, map untouched,
/// without a bridge, a record of that type and size or a value.
bool readKeyMap(AM_View_Interface* bridge, const ParamDef* parameter, uint8_t map[16]);

} // namespace AM_KeyboardTables
