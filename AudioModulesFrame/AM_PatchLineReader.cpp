/*
 * Splits a text into lines, one per call, by copying the characters that count into a fixed buffer
 * inside the reader. next() drives the work, moving the cursor and keeping the line count with the
 * help of the private methods. key() and value() are views into that buffer, so they hold only
 * until the following next(). After a Script event the caller has to move past the script with
 * setPosition, or its text is read as lines.
 */
#include "AudioModulesFrame/AM_PatchLineReader.h"

#include <cstring>

AM_PatchLineReader::AM_PatchLineReader(const char* text, int length) noexcept : text(text)
{
    if (text != nullptr && length > 0) {
        const void* zero = std::memchr(text, 0, static_cast<std::size_t>(length));
        limit = zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - text) : length;
    }
}

std::string_view AM_PatchLineReader::value() const noexcept
{
    if (separator < 0)
        return {};
    // For "gain=0.5" separator is 4 and collected is 8, so the value starts at 5 and has 3
    // characters.
    return {line + separator + 1, static_cast<std::size_t>(collected - separator - 1)};
}

void AM_PatchLineReader::setPosition(int position) noexcept
{
    // A position equal to limit is allowed and makes next() end. The ended flag is not cleared, so
    // moving back after "$$$$" yields no more lines.
    cursor = position < 0 ? 0 : (position > limit ? limit : position);
}

bool AM_PatchLineReader::startsWith(int at, const char* token) const noexcept
{
    const std::size_t length = std::strlen(token);
    // Needs at <= limit, as a negative difference would become a huge unsigned length.
    return at >= 0 && static_cast<std::size_t>(limit - at) >= length &&
           std::memcmp(text + at, token, length) == 0;
}

void AM_PatchLineReader::skipLineBreak() noexcept
{
    if (text[cursor] == '\r' && cursor + 1 < limit && text[cursor + 1] == '\n')
        cursor += 2;
    else
        cursor += 1;
    ++lineCount;
}

AM_PatchLineReader::Event AM_PatchLineReader::finishLine() noexcept
{
    line[collected] = '\0';
    keyLength = separator >= 0 ? separator : collected;
    return Event::Line;
}

void AM_PatchLineReader::skipBlockComment() noexcept
{
    // Skipped whole up to its "*/", 8-bit characters included; the line
    // breaks inside still count.
    int at = cursor + 2;
    while (at < limit && !(text[at] == '*' && startsWith(at, "*/"))) {
        // A CR before an LF is passed over, since the LF itself is counted next.
        if (text[at] == '\n' || (text[at] == '\r' && !(at + 1 < limit && text[at + 1] == '\n')))
            ++lineCount;
        ++at;
    }
    if (at >= limit) {
        cursor = limit;
        ended = true;
    } else {
        cursor = at + 2;
    }
}

AM_PatchLineReader::Event AM_PatchLineReader::next() noexcept
{
    collected = 0;
    separator = -1;
    keyLength = 0;
    bool quoted = false;
    for (;;) {
        if (ended || cursor >= limit) {
            ended = true;
            return collected > 0 ? finishLine() : Event::End;
        }
        const char c = text[cursor];
        const char following = cursor + 1 < limit ? text[cursor + 1] : '\0';
        if (c == '\n' || c == '\r') {
            skipLineBreak();
            if (collected > 0)
                return finishLine();
            quoted = false;
            continue;
        }
        if (c == '/' && following == '/') {
            // Stops on the line break, not behind it, so the break still finishes what was
            // collected before the comment.
            while (cursor < limit && text[cursor] != '\n' && text[cursor] != '\r')
                ++cursor;
            continue;
        }
        if (c == '/' && following == '*') {
            skipBlockComment();
            continue;
        }
        if (c == '<' && following == '?') {
            // The cursor stays on "<?", so the next call meets it with nothing collected and
            // reports the script.
            if (collected > 0)
                return finishLine();
            cursor += 2;
            return Event::Script;
        }
        // The character first: a comparison of four bytes at every character
        // would cost more than the rest of the line splitting.
        if (c == '$' && startsWith(cursor, "$$$$")) {
            ended = true;
            continue;
        }
        if (c == '$' || c == '<') {
            ++cursor;
            continue;
        }
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t')) {
            ++cursor;
            continue;
        }
        // Marks a place in the collected line, not in the text: "a b = 1" becomes "ab=1" with
        // separator 2.
        if (c == '=' && separator < 0)
            separator = collected;
        if (collected == 0)
            lastLineStart = lineCount;
        line[collected++] = c;
        ++cursor;
        // Stopping at 251 leaves the last byte of the buffer for the terminator that finishLine
        // writes.
        if (collected >= kMaxLineLength) {
            if (cursor < limit)
                ++cursor;
            ++lineCount;
            return finishLine();
        }
    }
}
