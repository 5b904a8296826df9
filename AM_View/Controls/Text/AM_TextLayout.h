#pragma once
// Text layout shared by the label, the text input, the header and the value
// display: shortening from the left, the label's ellipsis, the label's word
// wrapping, wrapped drawing, and one line drawn with the three vertical
// alignments. Everything measures through the drawing context (the ink width
// of the cairo back end), so the same routines run with a fixed-advance test
// context.
//
// Design notes:
// - Widths: "pixels" are device pixels (measureTextPixels), "units" view
//   units (measureText, pixels divided by the scale).
// - Texts are UTF-8: a character dropped or kept is always a whole sequence,
//   so no routine hands cairo a cut sequence.
// - Nothing reads before the start of a text or writes past a buffer: the
//   ellipsis of short or narrow texts falls back to the last characters that
//   fit, and fixed buffers are filled with their size.
// - Threads: the editor (host main) thread, as every drawing.

#include "graphics/AM_GraphicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AM_Context;

namespace AM_TextLayout {

/// Truncation modes of the text controls' "text truncation" row.
inline constexpr int32_t TRUNCATE_NONE = 0;
inline constexpr int32_t TRUNCATE_LEFT = 1;
/// The widest most lines drawTextWrapped lays out.
inline constexpr int32_t MAX_WRAPPED_LINES = 2000;

/// The "none", "left" choice list of the truncation rows, ended by an empty entry.
extern const char TRUNCATION_MODE_NAMES[3][32];

/// [main] Mode 0 gives the text unchanged. Otherwise, while the width of the
/// remaining text minus 8 exceeds limitPixels, its first character is
/// dropped; the answer is "..." followed by what remains, or the text
/// unchanged when nothing was dropped.
std::string truncateText(AM_Context& context, std::string_view text, int32_t mode, float limitPixels);

/// [main] The one-line ellipsis of a bound label: the last three characters
/// of work become "..." and, while the result is wider than limitPixels, the
/// character in front of the dots goes. When the text has fewer than three
/// characters or even "..." is too wide, the answer is the longest tail of
/// work that fits (possibly empty).
std::string fitWithEllipsis(AM_Context& context, std::string_view work, float limitPixels);

/// [main] The label's word wrapping into lines narrower than widthUnits: the
/// text is split at runs of line breaks; a line narrower than the width is
/// kept; a wider one breaks after ',', '-', '.', ':' and ';' (which stay)
/// and at spaces (which go); a word wider than the width stays whole on a
/// line of its own.
std::vector<std::string> wrapLabelLines(AM_Context& context, std::string_view text, float widthUnits);

/// [main] The lines drawTextWrapped draws: split at line breaks, each filled
/// greedily with space-separated words up to widthUnits (a wider word
/// alone), at most MAX_WRAPPED_LINES.
std::vector<std::string> wrapAtSpaces(AM_Context& context, std::string_view text, float widthUnits);

/// [main] Draws the lines of wrapAtSpaces from the top of box, lineHeight
/// apart, with the horizontal alignment; answers their height (lines x
/// lineHeight).
float drawTextWrapped(AM_Context& context, std::string_view text, const Rect& box, int32_t align, float lineHeight);

/// [main] Draws lines from the top of box, lineHeight apart, with the
/// horizontal alignment; answers their height (lines x lineHeight).
float drawLines(AM_Context& context, const std::vector<std::string>& lines, const Rect& box, int32_t align,
                float lineHeight);

/// [main] One line in box: vertical alignment 0 top, 1 centred, 2 bottom
/// (the baseline on the box's bottom edge).
void drawTextLine(AM_Context& context, const char* text, const Rect& box, int32_t align, int32_t verticalAlign);

/// [any] The byte length of the UTF-8 character that starts at text[at]
/// (1 for a stray byte; never past the end).
std::size_t characterLength(std::string_view text, std::size_t at);

/// [any] The number of UTF-8 characters of text.
std::size_t characterCount(std::string_view text);

/// [any] Copies at most capacity - 1 bytes of source, cut on a character
/// boundary, into out and terminates it; answers whether source was cut.
/// Nothing for a capacity below 1.
bool copyBounded(char* out, std::size_t capacity, std::string_view source);

} // namespace AM_TextLayout
