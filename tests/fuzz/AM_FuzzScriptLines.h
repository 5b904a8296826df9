#pragma once
// What the fuzz targets that read GUI-script PROPERTY lines share: the
// abort that makes libFuzzer keep an input, a context that draws nowhere,
// and the reading of control='…' name='…' id='…' value='…' lines from
// arbitrary text (no quote escapes: a value ends at the next quote).

#include "graphics/AM_Context.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace AM_FuzzScript {

/// [main] Aborts when condition fails: the invariant a target checks broke.
inline void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// A context with no surface that still takes every drawing call.
class SoftContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

/// [main] The text between key=' and the next quote on line into out; false
/// (out untouched) when the key or the closing quote is missing.
inline bool attribute(std::string_view line, std::string_view key, std::string& out)
{
    const std::string wanted = std::string(key) + "='";
    const size_t start = line.find(wanted);
    if (start == std::string_view::npos) {
        return false;
    }
    const size_t from = start + wanted.size();
    const size_t end = line.find('\'', from);
    if (end == std::string_view::npos) {
        return false;
    }
    out.assign(line.substr(from, end - from));
    return true;
}

/// [main] text as a decimal int32; 0 when it starts with no digits or leaves the range.
inline int32_t wholeNumber(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || value < INT32_MIN || value > INT32_MAX) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

/// [main] Calls eachLine with every line of text, the newlines left out
/// (a last line without one included).
template <typename EachLine>
void forEachLine(std::string_view text, EachLine&& eachLine)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        eachLine(text.substr(at, end - at));
        at = end + 1;
    }
}

/// One PROPERTY line's attributes; id and value stay empty where missing.
struct PropertyLine {
    std::string control;
    std::string name;
    std::string id;
    std::string value;
};

/// [main] Reads line into out (fresh); false when it names no control or no key.
inline bool readPropertyLine(std::string_view line, PropertyLine& out)
{
    out = PropertyLine{};
    if (!attribute(line, "control", out.control) || !attribute(line, "name", out.name)) {
        return false;
    }
    attribute(line, "id", out.id);
    attribute(line, "value", out.value);
    return true;
}

} // namespace AM_FuzzScript
