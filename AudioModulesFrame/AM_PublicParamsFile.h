#pragma once
// Reader of the public parameters file "com.<maker>.<plug-in>.publicparams.txt"
// in the plug-in's Support folder: which parameter a host sees under which
// public number and name. One entry per line, at most 63 characters:
//
//     3:VCA1:Pan"Pan A"
//
// the public number, ':', a token of the module name, ':' and the parameter's
// short name, then the display name in double quotes. The module part ends at
// the first ':' within the token's first eight characters; the parameter part
// ends at the next ' ' or ':' (or the closing part of the token) and keeps at
// most eight characters. Anything after the closing quote is ignored.
//
// Design note:
// - The file is user-edited outside input. The parser is hand-written (a
//   scanf-style "%s" would run through the quote): every field is bounded,
//   the public number has at most 9 digits, control characters are refused,
//   and a line that does not parse is reported with its fault, never cut
//   into something else.
// - No state of its own: any thread may call it (not the audio thread: the
//   visitor may allocate).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PluginIdentity;

namespace AM_PublicParamsFile {

inline constexpr std::size_t kMaxLineLength = 63;
inline constexpr std::size_t kMaxNameLength = 8;        // module and parameter parts
inline constexpr std::size_t kMaxDisplayNameLength = 63;
inline constexpr int kMaxNumberDigits = 9;
inline constexpr std::uint64_t kMaxFileBytes = 1u << 20;

/// One entry of the file.
struct Line {
    std::int32_t publicNumber = -1;
    char module[kMaxNameLength + 1] = {};
    char parameter[kMaxNameLength + 1] = {};
    char displayName[kMaxDisplayNameLength + 1] = {};
};

/// Why a line was not taken.
enum class Fault {
    None,
    Blank,        // empty or only blanks: skipped without a word
    TooLong,      // more than kMaxLineLength characters
    Number,       // no public number, a negative one, too many digits, or no ':' after it
    Token,        // no opening quote, or a control character before it
    Module,       // no ':' within the token's first eight characters, or an empty module name
    Parameter,    // empty parameter name
    DisplayName,  // no closing quote, an empty name, or a control character in it
};

/// [any] A short text naming the fault, for log lines.
const char* faultText(Fault fault) noexcept;

/// [any] Parses one line without its line end (a trailing CR is ignored).
/// `out` is filled only when the answer is Fault::None.
Fault parseLine(std::string_view line, Line& out) noexcept;

/// Called for each line of a text: its number (from 1), its fault, and the
/// entry when the fault is Fault::None.
using Visitor = std::function<void(int lineNumber, Fault fault, const Line& line)>;

/// [any] Splits `text` at LF, CR LF or CR and hands every line to `visitor`.
void readText(std::string_view text, const Visitor& visitor);

/// [any] "com." + maker name + "." + plug-in name + ".publicparams.txt".
std::string fileName(const PluginIdentity& identity);

} // namespace AM_PublicParamsFile
