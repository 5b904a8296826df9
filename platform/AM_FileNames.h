#pragma once
// File names made from outside texts (preset names, sound-set titles) and
// free variants of taken names, shared by the preset manager and the
// sound-set installer.
//
// Design note:
// - Names that come from files or archives become file names only through
//   makeSafeFileName, and paths are built only from names that
//   isSafePathComponent accepts, so a built path never leaves its folder
//   ("../x", "/etc/x", "a/b" and names with zero bytes are refused).
// - Shortened names are cut at UTF-8 code-point boundaries only.
// - No state: any thread but the audio thread (the unique-name searches ask
//   the file system).

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// [any] False when the text holds one of the eleven characters
/// " % * / : < = > ? \ |, else true (the empty text included).
bool isValidFileName(const char* text, std::size_t length) noexcept;

/// [any] A copy of the text in which each of the eleven characters of
/// isValidFileName is replaced by a blank.
std::string makeSafeFileName(const char* text, std::size_t length);

/// [any] True when `name` can be joined to a folder without leaving it: not
/// empty, not "." or "..", and without '/', '\\' or zero bytes.
bool isSafePathComponent(std::string_view name) noexcept;

/// [any] The longest prefix of `text` of at most `maxBytes` bytes that ends
/// at a UTF-8 code-point boundary.
std::string_view cutAtCodePoint(std::string_view text, std::size_t maxBytes) noexcept;

/// [main, worker] A full path text in `directory` that names nothing yet:
/// the base name with a trailing number split off (and one blank before it),
/// a blank, a number ("%d") and `extension` (with its dot, may be empty).
/// The count starts behind the split-off number, at 2 without one, and tries
/// 9999 numbers. With `nameLengthLimit` above 0 the base name is shortened
/// so that the file name without extension stays below the limit (in bytes);
/// -1 and 0 mean no limit. Empty when no free name is found, the name cannot
/// be shortened enough, or the base name is not a safe path component.
std::string makeUniqueName(const boost::filesystem::path& directory, std::string_view baseName,
                           std::int64_t nameLengthLimit, std::string_view extension);

/// [main, worker] A path in `folder` for a free variant of `name`: a trailing
/// number is split off and counted up with its zero padding kept ("Set 09"
/// gives "Set 10", "Set 009" "Set 010"); a name without one gets " 2", " 3"...
/// Tries 9999 numbers; an empty path when none is free or the name is unsafe.
boost::filesystem::path makeUniqueName(const boost::filesystem::path& folder, std::string_view name);

/// Takes the candidate file name for its caller (creates the folder, say):
/// 0 when taken, EEXIST when the name is in use (the next one is tried), any
/// other errno to give up.
using UniqueNameClaim = std::function<int(const std::string& candidate)>;

/// [main, worker] The variants of makeUniqueName(folder, name), in the same
/// order, offered to `claim` until it takes one: the path of the one taken,
/// else empty. Creating the name in the claim (mkdir, O_EXCL) leaves no gap
/// between the test and the use, so two callers never get the same name.
boost::filesystem::path makeUniqueName(const boost::filesystem::path& folder, std::string_view name,
                                       const UniqueNameClaim& claim);
