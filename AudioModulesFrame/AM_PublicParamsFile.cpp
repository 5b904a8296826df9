/*
 * Turns the text of a public parameters file into checked entries, and builds that file's name
 * from a plug-in's identity. readText cuts the text into lines and numbers them; parseLine works
 * through one line from left to right and stops at the first fault; the visitor hears about both
 * good and faulty lines. Nothing is kept between calls, so the caller must copy what it wants from
 * a Line before its visitor returns.
 */
#include "AudioModulesFrame/AM_PublicParamsFile.h"

#include "AudioModulesFrame/AM_CustomParams.h"

#include <cstring>

namespace AM_PublicParamsFile {

namespace {

bool isControl(char c) noexcept
{
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, don't turn negative and count as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

void copyField(char* out, std::string_view text) noexcept
{
    // Unchecked: the caller guarantees room for the text plus its terminator.
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

std::string_view field(const char (&text)[32]) noexcept
{
    // A name may fill all 32 bytes with no terminator, hence the bounded length.
    return {text, strnlen(text, sizeof text)};
}

} // namespace

const char* faultText(Fault fault) noexcept
{
    switch (fault) {
    case Fault::None: return "taken";
    case Fault::Blank: return "blank";
    case Fault::TooLong: return "longer than 63 characters";
    case Fault::Number: return "no valid public number before ':'";
    case Fault::Token: return "no quoted display name after the module and parameter";
    case Fault::Module: return "no module name before ':' within eight characters";
    case Fault::Parameter: return "no parameter name";
    case Fault::DisplayName: return "no valid display name in quotes";
    }
    return "unknown";
}

Fault parseLine(std::string_view line, Line& out) noexcept
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    // Tested before the length, so 70 spaces are Blank, not TooLong.
    if (at == line.size())
        return Fault::Blank;
    if (line.size() > kMaxLineLength)
        return Fault::TooLong;

    // Public number: an optional sign and 1 to 9 digits, then ':'.
    bool negative = false;
    if (line[at] == '+' || line[at] == '-')
        negative = line[at++] == '-';
    std::int32_t number = 0;
    int digits = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        // Nine digits reach at most 999999999, so the int32_t can't overflow.
        if (++digits > kMaxNumberDigits)
            return Fault::Number;
        number = number * 10 + (line[at++] - '0');
    }
    if (digits == 0 || negative || at == line.size() || line[at] != ':')
        return Fault::Number;
    ++at;
    while (at < line.size() && isBlank(line[at]))
        ++at;

    // The token runs to the opening quote of the display name.
    const std::size_t quote = line.find('"', at);
    if (quote == std::string_view::npos)
        return Fault::Token;
    const std::string_view token = line.substr(at, quote - at);
    for (char c : token)
        if (isControl(c))
            return Fault::Token;
    // The colon must sit at index 0 to 7, which limits a module name to seven characters. In
    // VCA1:Pan it is at 4, giving "VCA1" and "Pan".
    const std::size_t colon = token.substr(0, kMaxNameLength).find(':');
    if (colon == std::string_view::npos || colon == 0)
        return Fault::Module;
    const std::string_view module = token.substr(0, colon);
    for (char c : module)
        if (isBlank(c))
            return Fault::Module;
    // The cut to eight comes first, so a longer name is shortened, not refused.
    std::string_view parameter = token.substr(colon + 1, kMaxNameLength);
    const std::size_t end = parameter.find_first_of(" :");
    if (end != std::string_view::npos)
        parameter = parameter.substr(0, end);
    if (parameter.empty())
        return Fault::Parameter;

    const std::size_t closing = line.find('"', quote + 1);
    if (closing == std::string_view::npos)
        return Fault::DisplayName;
    const std::string_view name = line.substr(quote + 1, closing - quote - 1);
    if (name.empty() || name.size() > kMaxDisplayNameLength)
        return Fault::DisplayName;
    for (char c : name)
        if (isControl(c))
            return Fault::DisplayName;

    // Written only once every check has passed, so a fault leaves out untouched.
    out.publicNumber = number;
    copyField(out.module, module);
    copyField(out.parameter, parameter);
    copyField(out.displayName, name);
    return Fault::None;
}

void readText(std::string_view text, const Visitor& visitor)
{
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        ++lineNumber;
        // Fresh for each line, so a faulty one shows the defaults (number -1), not the previous
        // entry.
        Line line;
        const Fault fault = parseLine(text.substr(start, end - start), line);
        visitor(lineNumber, fault, line);
        start = end;
        // CR then LF is one line end, while LF then CR counts as two and yields a blank line
        // between. A final line end adds no extra line.
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
}

std::string fileName(const PluginIdentity& identity)
{
    std::string name = "com.";
    name += field(identity.makerName);
    name += '.';
    name += field(identity.pluginName);
    name += ".publicparams.txt";
    return name;
}

} // namespace AM_PublicParamsFile
