#pragma once
// The on-screen keyboard's images: one keyboard picture and a held-key image
// per semitone, drawn by am_keyboard_images at build time into the GUI
// folder's "Images" (installed beside the skin). The keyboard takes its keys
// from them: 36 white keys are five octaves and a top C, 61 keys.
//
// Design notes:
// - Sizes are editor units at scale 1; the skin's keyboard is exactly the
//   picture's size, so a key image is drawn at its own size.
// - Black keys sit where the keyboard control puts them: centred at its
//   default fractions of the octave, as wide as the C sharp image and the
//   control's default 65% of the height tall. A held white key's image is
//   transparent where a black key covers it, so a held key never hides a
//   black neighbour.
// - Threads: any (plain data and one writer call).

#include <array>
#include <string>
#include <vector>

namespace AM_SkinKeyboard {

inline constexpr int WHITE_KEYS = 36;
inline constexpr int KEY_COUNT = 61;
inline constexpr float WHITE_WIDTH = 20.0f;
inline constexpr float HEIGHT = 58.0f;
inline constexpr float BLACK_WIDTH = 12.0f;
/// The black keys' height as the control computes it (trunc(58 x 0.65)).
inline constexpr float BLACK_HEIGHT = 37.0f;
inline constexpr float WIDTH = WHITE_KEYS * WHITE_WIDTH;
/// Centres of C#, D#, F#, G#, A# as fractions of the octave.
inline constexpr std::array<float, 5> BLACK_CENTRES = {0.13f, 0.3f, 0.55f, 0.71f, 0.87f};

/// The image names, without ".png": the keyboard, the top (white) key, and
/// the held key of each semitone from C.
inline constexpr const char* BACKGROUND = "KeyboardBackground";
inline constexpr const char* TOP_KEY = "key_wp";
inline constexpr std::array<const char*, 12> HELD_KEYS = {"key_cp",  "key_csp", "key_dp",  "key_dsp",
                                                          "key_ep",  "key_fp",  "key_fsp", "key_gp",
                                                          "key_gsp", "key_ap",  "key_asp", "key_hp"};

/// Every image name, in the order above.
std::vector<std::string> imageNames();

/// [any] Writes every image as "<name>.png" into folder (which must exist),
/// each through a temporary file renamed over the old one; false with a
/// message in error when one cannot be written.
bool writeImages(const std::string& folder, std::string& error);

} // namespace AM_SkinKeyboard
