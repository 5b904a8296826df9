#pragma once
// AM_PatchLineReader: splits the parameter part of a patch text into logical
// "key=value" lines by the reader's lexical rules.
//
// Rules:
// - A line ends at LF, CR (CR LF counts as one line break), the end of the
//   text, or when 251 characters are collected; then the next character of
//   the text is skipped and the line count advances.
// - Outside single quotes blanks and tabs are dropped; inside they are kept.
//   Quotes themselves are kept. The first "=" splits key and value.
// - "//" skips to the end of the line; "/*" skips to the next "*/" (its line
//   breaks counted), also when the comment holds 8-bit characters; an
//   unclosed comment ends the lines.
// - "<?" ends the line collected so far and reports a script block.
// - "$$$$" (the binary section marker) ends the lines; any other "$" and any
//   "<" not starting "<?" are dropped.
// Threads: any; one reader per text, nothing shared.

#include <cstdint>
#include <string_view>

class AM_PatchLineReader {
public:
    static constexpr int kMaxLineLength = 251;

    enum class Event {
        Line,    // a logical line: key(), value(), hasSeparator()
        Script,  // a script block: position() is just after its "<?"
        End      // no more lines (end of text, "$$$$", or an unclosed comment)
    };

    // [any] Reads text[0 .. length); a zero byte before length ends the text.
    AM_PatchLineReader(const char* text, int length) noexcept;

    // [any] The next event. Lines without any collected character are skipped.
    Event next() noexcept;

    // [any] The last line's key (everything when it has no "=") and value.
    std::string_view key() const noexcept { return {line, static_cast<std::size_t>(keyLength)}; }
    std::string_view value() const noexcept;
    bool hasSeparator() const noexcept { return separator >= 0; }

    // [any] Index of the next character to read, and the line number (from 1).
    int position() const noexcept { return cursor; }
    // [any] Continues at position (clamped to the text); used after a script.
    void setPosition(int position) noexcept;
    int lineNumber() const noexcept { return lineCount; }
    // [any] The line number (from 1) on which the last logical line began.
    int lineOfLastLine() const noexcept { return lastLineStart; }
    void setLineNumber(int number) noexcept { lineCount = number; }
    // [any] The end of the readable text (the first zero byte or the length).
    int end() const noexcept { return limit; }

private:
    bool startsWith(int at, const char* token) const noexcept;
    void skipLineBreak() noexcept;
    Event finishLine() noexcept;
    void skipBlockComment() noexcept;

    const char* text;
    int limit = 0;
    int cursor = 0;
    int lineCount = 1;
    int lastLineStart = 1;
    bool ended = false;
    char line[kMaxLineLength + 1] = {};
    int collected = 0;
    int keyLength = 0;
    int separator = -1;
};
