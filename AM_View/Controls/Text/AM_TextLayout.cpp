/*
 * Shortens, wraps and draws UTF-8 text, measuring each candidate string through the drawing
 * context. The wrapping functions first split the text into views at line breaks and then fill
 * lines greedily, copying the results into strings; drawLines hands such lines one by one to
 * drawTextLine. Shortening and copying step by whole characters with the help of isContinuation.
 * Widths depend on the context's state, so the font and size must be set before anything is
 * measured or drawn.
 */
#include "AM_View/Controls/Text/AM_TextLayout.h"

#include "graphics/AM_Context.h"

#include <algorithm>
#include <cstring>

namespace AM_TextLayout {

// The index of a name is its mode number, so the order must match TRUNCATE_NONE and TRUNCATE_LEFT.
const char TRUNCATION_MODE_NAMES[3][32] = {"none", "left", ""};

namespace {

float pixelsOf(AM_Context& context, const std::string& text)
{
    return context.measureTextPixels(text.c_str());
}

float unitsOf(AM_Context& context, std::string_view text)
{
    return context.measureText(std::string(text));
}

bool isContinuation(unsigned char byte)
{
    // UTF-8 continuation bytes have the form 10xxxxxx. In "é" (C3 A9) the lead C3 masks to C0 and
    // the second byte A9 to 80.
    return (byte & 0xC0) == 0x80;
}

// The start of the character in front of position at (0 when none).
std::size_t previousCharacter(std::string_view text, std::size_t at)
{
    if (at == 0) {
        return 0;
    }
    // Steps back over continuation bytes to the lead byte: in "aé" (61 C3 A9), position 3 gives 2,
    // then 1.
    std::size_t start = at - 1;
    while (start > 0 && isContinuation(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    return start;
}

// The start of the last `count` characters (0 when the text has fewer).
std::size_t startOfLastCharacters(std::string_view text, std::size_t count)
{
    std::size_t at = text.size();
    for (std::size_t i = 0; i < count && at > 0; ++i) {
        at = previousCharacter(text, at);
    }
    return at;
}

// A break point: the candidate ends at `end`, the next line starts at `next`.
struct BreakPoint {
    // After punctuation both are equal, since the mark stays on its line; at a space, next is one
    // past end, which drops the space.
    std::size_t end;
    std::size_t next;
};

bool isBreakAfter(char c)
{
    return c == ',' || c == '-' || c == '.' || c == ':' || c == ';';
}

// Greedy filling: building holds the text up to the last break point that was accepted. With one
// unit per character and width 5, "aa bb,cc" has its points at 2, 6 and 8. "aa" fits, "aa bb," (6)
// does not, so "aa" goes out and the line restarts at "bb,"; "bb,cc" (5) still fits and becomes
// the last line.
void wrapOneLine(AM_Context& context, std::string_view line, float width, std::vector<std::string>& out)
{
    std::vector<BreakPoint> points;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (isBreakAfter(line[i])) {
            points.push_back({i + 1, i + 1});
        } else if (line[i] == ' ') {
            points.push_back({i, i + 1});
        }
    }
    // The end of the line must be a point too, or the text after the last break would be lost.
    if (points.empty() || points.back().end != line.size()) {
        points.push_back({line.size(), line.size()});
    }
    std::size_t start = 0;
    std::string building;
    BreakPoint previous{0, 0};
    for (const BreakPoint& point : points) {
        const std::size_t end = std::max(point.end, start);
        std::string_view candidate = line.substr(start, end - start);
        // An empty building means there is nothing to put out yet, so a first word that is too
        // wide is kept whole instead of producing an empty line.
        if (unitsOf(context, candidate) > width && !building.empty()) {
            out.push_back(building);
            start = std::max(previous.next, start);
        }
        building.assign(line.substr(start, std::max(point.end, start) - start));
        previous = point;
    }
    out.push_back(building);
}

// Splits at every run of line-break characters.
std::vector<std::string_view> splitAtBreaks(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t stop = text.find_first_of("\n\r", start);
        if (stop == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, stop - start));
        // Skipping the whole run drops the empty lines between breaks: "a\n\nb" gives "a" and "b".
        // A break at the end adds no piece, but one at the start leaves an empty first piece.
        start = text.find_first_not_of("\n\r", stop);
        if (start == std::string_view::npos) {
            break;
        }
    }
    return pieces;
}

// Splits at each line break ("\r\n" counts as one), so empty lines stay.
std::vector<std::string_view> splitAtEachBreak(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t stop = text.find_first_of("\n\r", start);
        if (stop == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, stop - start));
        start = stop + 1;
        // Without this, "\r\n" would add an empty line. "a\r\n\nb" gives "a", "" and "b", and a
        // break at the end leaves an empty last piece.
        if (text[stop] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
}

} // namespace

// The answer is at least 1 inside the text, so loops that advance or erase by it come to an end.
std::size_t characterLength(std::string_view text, std::size_t at)
{
    if (at >= text.size()) {
        return 0;
    }
    std::size_t next = at + 1;
    while (next < text.size() && isContinuation(static_cast<unsigned char>(text[next]))) {
        ++next;
    }
    return next - at;
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text) {
        count += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    return count;
}

bool copyBounded(char* out, std::size_t capacity, std::string_view source)
{
    // With no room even for the terminator nothing is written, and a text that is not empty counts
    // as cut.
    if (!out || capacity < 1) {
        return !source.empty();
    }
    std::size_t length = std::min(source.size(), capacity - 1);
    // A sequence that does not fit whole is left out whole.
    if (length < source.size()) {
        // source[length] is the first byte left out; if it is a continuation byte, the cut lies
        // inside a character. For "aé" with capacity 3, length starts at 2, where A9 is found, and
        // falls to 1, so only "a" is copied.
        while (length > 0 && isContinuation(static_cast<unsigned char>(source[length]))) {
            --length;
        }
    }
    std::memcpy(out, source.data(), length);
    out[length] = '\0';
    return length < source.size();
}

std::string truncateText(AM_Context& context, std::string_view text, int32_t mode, float limitPixels)
{
    std::string remaining(text);
    if (mode == TRUNCATE_NONE) {
        return remaining;
    }
    bool dropped = false;
    // With 10 pixels per character and limit 32, "abcdef" shrinks until 40 - 8 = 32 no longer
    // exceeds the limit, giving "...cdef". The dots are added afterwards and are not part of the
    // measured width.
    while (!remaining.empty() && pixelsOf(context, remaining) - 8.0f > limitPixels) {
        remaining.erase(0, characterLength(remaining, 0));
        dropped = true;
    }
    return dropped ? "..." + remaining : remaining;
}

// There is no test whether work already fits: "abcd" becomes "a..." even with ample room, so
// callers should use this only for text that is too wide.
std::string fitWithEllipsis(AM_Context& context, std::string_view work, float limitPixels)
{
    const std::string dots = "...";
    if (characterCount(work) >= 3 && pixelsOf(context, dots) <= limitPixels) {
        std::string kept(work.substr(0, startOfLastCharacters(work, 3)));
        std::string shown = kept + dots;
        // The check above made sure that the dots alone fit, so the result fits even when kept
        // runs empty. With 10 pixels per character and limit 60, "abcdefgh" goes from "abcde..."
        // to "abc...".
        while (!kept.empty() && pixelsOf(context, shown) > limitPixels) {
            kept.erase(previousCharacter(kept, kept.size()));
            shown = kept + dots;
        }
        return shown;
    }
    // Too short or too narrow for the dots: the last characters that fit.
    std::size_t start = 0;
    while (start < work.size() && pixelsOf(context, std::string(work.substr(start))) > limitPixels) {
        start += characterLength(work, start);
    }
    return std::string(work.substr(start));
}

std::vector<std::string> wrapLabelLines(AM_Context& context, std::string_view text, float widthUnits)
{
    std::vector<std::string> lines;
    for (std::string_view line : splitAtBreaks(text)) {
        // A line exactly as wide as the limit goes to wrapOneLine, whose test is "wider than", so
        // the full line is still accepted there.
        if (unitsOf(context, line) < widthUnits) {
            lines.emplace_back(line);
        } else if (!line.empty()) {
            wrapOneLine(context, line, widthUnits, lines);
        }
    }
    return lines;
}

std::vector<std::string> wrapAtSpaces(AM_Context& context, std::string_view text, float widthUnits)
{
    std::vector<std::string> lines;
    for (std::string_view line : splitAtEachBreak(text)) {
        std::string building;
        std::size_t at = 0;
        // The <= gives an empty line one pass and ends the loop once at has moved past the end.
        // Spaces at the start of a line vanish, because an empty building is replaced by the next
        // word without a joining space.
        while (at <= line.size() && lines.size() < static_cast<std::size_t>(MAX_WRAPPED_LINES)) {
            std::size_t stop = line.find(' ', at);
            if (stop == std::string_view::npos) {
                stop = line.size();
            }
            std::string_view word = line.substr(at, stop - at);
            std::string candidate = building.empty() ? std::string(word) : building + " " + std::string(word);
            if (!building.empty() && unitsOf(context, candidate) > widthUnits) {
                lines.push_back(building);
                building.assign(word);
            } else {
                building.swap(candidate);
            }
            at = stop + 1;
        }
        // At the cap, the line being built and all remaining text are dropped.
        if (lines.size() >= static_cast<std::size_t>(MAX_WRAPPED_LINES)) {
            break;
        }
        lines.push_back(building);
    }
    if (lines.size() > static_cast<std::size_t>(MAX_WRAPPED_LINES)) {
        lines.resize(static_cast<std::size_t>(MAX_WRAPPED_LINES));
    }
    return lines;
}

float drawTextWrapped(AM_Context& context, std::string_view text, const Rect& box, int32_t align, float lineHeight)
{
    return drawLines(context, wrapAtSpaces(context, text, box.width), box, align, lineHeight);
}

float drawLines(AM_Context& context, const std::vector<std::string>& lines, const Rect& box, int32_t align,
                float lineHeight)
{
    // Lines are not checked against the box height, so they can run below it. An empty line draws
    // nothing but still takes its lineHeight.
    Rect line{box.x, box.y, box.width, lineHeight};
    for (const std::string& shown : lines) {
        drawTextLine(context, shown.c_str(), line, align, 0);
        line.y += lineHeight;
    }
    return static_cast<float>(lines.size()) * lineHeight;
}

void drawTextLine(AM_Context& context, const char* text, const Rect& box, int32_t align, int32_t verticalAlign)
{
    if (!text || !*text) {
        return;
    }
    if (verticalAlign == 2) {
        // The baseline on the bottom edge: top alignment puts it one font size down.
        const Rect raised{box.x, box.y + box.height - context.getFontSize(), box.width, box.height};
        context.drawText(text, raised, align, false);
        return;
    }
    context.drawText(text, box, align, verticalAlign == 1);
}

} // namespace AM_TextLayout
