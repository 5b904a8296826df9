#pragma once
// The sound-set manifest "config.json": its keys, how a reader stores them in
// its user data, the verify step's key check, the layout of the content
// folders and the small path helpers around them.
//
// Design note:
// - The manifest is outside input. Nothing in it makes Reader::load fail: a
//   missing file, JSON that does not parse, a missing or ill-typed key only
//   leave keys out of the user data (with a diagnostic line on the reader).
//   Consumers decide what an absent key means.
// - User-data types, exactly: texts std::string, "sub_product"
//   std::vector<std::string>, "min_product_version" std::uint32_t (packed
//   x << 16 | (y & 0xFF) << 8 | (z & 0xFF)), "revision" std::int32_t.
// - The key texts and the layout table never change after load time; any thread.

#include "archive/AM_FileArchiveReader.h"
#include "archive/AM_FileArchiveVerify.h"

#include <boost/filesystem/path.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SoundsetManifestKeys {
static const std::string kConfigFile{"config.json"};
static const std::string kType{"type"};
static const std::string kSoundsetType{"tarvo-soundset"};
static const std::string kLocaleType{"tarvo-locale"};
static const std::string kManufacturer{"manufacturer"};
static const std::string kMainProduct{"main_product"};
static const std::string kSubProduct{"sub_product"};
static const std::string kMinProductVersion{"min_product_version"};
static const std::string kTitle{"title"};
static const std::string kAuthor{"author"};
static const std::string kCopyright{"copyright"};
static const std::string kDescription{"description"};
static const std::string kRevision{"revision"};
static const std::string kFactoryContent{"factory_content"};
static const std::string kInstallNksContent{"install_nks_content"};
static const std::string kLanguage{"language"};
// Reserved texts of the key table that no operation reads or writes.
static const std::string kOptions{"options"};
static const std::string kPresets{"presets"};
static const std::string kNksSupport{"nks_support"};
static const std::string kNksPresets{"nks_presets"};
static const std::string kNksPreviews{"nks_previews"};
} // namespace SoundsetManifestKeys

namespace AM_FileArchive {

/// Largest "config.json" read: a manifest holds a few short texts; a larger
/// one refuses the set when it is listed, before any of it is read.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;

/// Largest preset file an install writes: the instrument reads none larger
/// (the patch text's limit), so a larger entry below "Presets" is refused.
inline constexpr std::uint64_t kMaxPresetEntryBytes = std::uint64_t{32} << 20;

/// One content folder at the top of a sound set and where the installer puts it.
struct ArchiveLayoutRow {
    std::string folderName;   // "Presets", "NKS Presets", ...
    std::int32_t variant;     // getSpecialFolderPath variant (matters for presets only)
    std::int32_t specialFolder; // getSpecialFolderPath folder id
    std::int32_t kind;        // how the installer treats the content
    std::optional<boost::filesystem::path> destination; // empty in the table
    std::string subProduct;   // empty in the table
};

/// [any] The content folders in installation order; built once, never changed.
const std::vector<ArchiveLayoutRow>& archiveLayoutTable();

/// [any] Reads the sound-set keys of `manifest` into the user data of `reader`.
void readSoundsetManifest(const nlohmann::json& manifest, Reader& reader);
/// [any] Stores the string `key` of `manifest` as text (diagnostic otherwise).
void readStringKey(const nlohmann::json& manifest, const std::string& key, Reader& reader);
/// [any] Stores "revision" (a JSON integer) as a signed 32-bit value.
void readRevisionKey(const nlohmann::json& manifest, Reader& reader);

/// [worker] The verify step's check of the string `key`: errors go to
/// result.problems, notes to result.manifestLines (one line either way).
void checkManifestStringKey(const nlohmann::json& manifest, const std::string& key, VerifyResult& result,
                            bool required, const std::optional<std::string>& expected = std::nullopt);

/// [any] The packed form of a version text, as "min_product_version" is
/// stored; none for no pieces or more than three. Throws the conversion's
/// std::invalid_argument or std::out_of_range for a piece without a number.
std::optional<std::uint32_t> packedVersion(const std::string& text);

/// [any] The user data "title", or else the file name of the archive path.
std::string archiveTitle(const Reader& reader);

/// [any] The install receipt of set `setName` (one element: none for an empty
/// name or one with "/"): Receipts/<setName>.json in the
/// product's receipts folder (created when missing, unless `create` is
/// false); none without that folder.
std::optional<boost::filesystem::path> receiptPath(const std::string& maker, const std::string& product,
                                                   const std::string& setName, bool create = true);

/// [any] The first element of `path` as text ("/" for an absolute path).
std::string firstPathElement(const boost::filesystem::path& path);

} // namespace AM_FileArchive
