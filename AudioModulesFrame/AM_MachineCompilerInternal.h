/*
 * Holds the lexeme record that passes from the lexeme reader to the statement code, and the tests
 * that sort characters and words. The functions keep no state.
 */
#pragma once
// Shared by the compiler's source files only: the lexeme record and the
// character classes of the script language.

#include "AudioModulesFrame/AM_MachineCompiler.h"

#include <cstring>

struct AM_MachineCompiler::Lexeme {
    enum class Kind : uint8_t { End, ScriptEnd, Name, Number, Punct };
    Kind kind = Kind::End;
    int32_t start = 0;
    char text[kMaxTextLength + 1] = {};
    bool isReal = false;
    float real = 0.0f;
    int32_t integer = 0;

    bool is(const char* punct) const { return kind == Kind::Punct && std::strcmp(text, punct) == 0; }
};

namespace AM_CompilerText {

// Kind of a token whose operand has not arrived; emitExpression fails on one that is still in this
// state.
inline constexpr uint8_t kTokenEmpty = 25;
inline constexpr uint8_t kTokenPrefix = 17;

inline bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c);
}
inline bool isSkippedOperator(char c)
{
    return c == '&' || c == '|' || c == '^' || c == '~' || c == '%';
}

// The code doubles as the type of the declared variable or function. Both -1 (no type word) and -2
// ("const") are negative, so callers compare with -1 to find a keyword and with 0 to demand a real
// type.
inline int32_t typeKeyword(const char* name)
{
    if (std::strcmp(name, "float") == 0)
        return 0;
    if (std::strcmp(name, "int") == 0)
        return 1;
    if (std::strcmp(name, "string") == 0)
        return 18;
    if (std::strcmp(name, "const") == 0)
        return -2;
    return -1;
}

inline bool isStatementKeyword(const char* name)
{
    return std::strcmp(name, "return") == 0 || std::strcmp(name, "else") == 0 || std::strcmp(name, "if") == 0 ||
           std::strcmp(name, "for") == 0 || std::strcmp(name, "break") == 0;
}

} // namespace AM_CompilerText

