#pragma once
// Preset-file parsing: the "/*@Meta" block of a preset text, the file-type
// detection of preset and support files, and the file-type scanners that sort
// dropped or newly created paths into clipboard types.
//
// Design note:
// - Everything here reads outside input (downloaded presets, archives,
//   favourites files). Every reader works on a length-bounded view, never
//   reads past it and ends cleanly on truncated or binary input.
// - parseMetaBlock keeps no state between calls and hands the delegate views
//   into the given text, valid only during the callback. Exceptions thrown by
//   a delegate leave parseMetaBlock unchanged: the walk stops there.
// - The scanner registry is process-wide, guarded by its own mutex; scanners
//   run outside the lock. The built-in scanners are registered on first use.
// - TypeScanResult carries two meanings under one layout: the verdict of
//   detectFileType (0 accepted, 1 other product, 2 other module, 3 support
//   file, 4 unknown, 5 unreadable) and the clipboard type that scanFileTypes
//   reports (0 not recognised, 1 folder, 2 ZIP, 3 patch, 4 other preset
//   format, 5 module preset, 6 tuning file, 9 favourites file, 10 sound set).
//   The two texts are called "product text" and "short module type text" by
//   the drag-and-drop side; here they are `text` and `moduleType`.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Parser {

/// Callback interface of parseMetaBlock. The virtual operations keep this
/// order (destructor first); every view is valid only during the call. The
/// callbacks run on the thread that called parseMetaBlock; a delegate may
/// throw to stop the walk.
class Delegate {
public:
    virtual ~Delegate() = default;
    /// The number after a "Favourites" key.
    virtual void favourites(std::int32_t count);
    /// A key (the text before ":" where a key is expected); "CategoriesHidden"
    /// arrives as "Categories".
    virtual void beginKey(std::string_view key);
    /// A sub-category of a two-level list (only when it differs from the current one).
    virtual void beginSubCategory(std::string_view key, std::string_view name, std::string_view alternativeNames);
    /// A list entry or a free text. `subCategory` is empty before the first
    /// sub-category; `headerMode` is 3 when the block has its header, else 0.
    virtual void addValue(std::string_view key, std::string_view subCategory, std::string_view value,
                          std::string_view alternativeNames, std::int32_t headerMode);
    /// The walk ended (end of the text, or "*/" of a block with header). The
    /// answer is not used by the parser.
    virtual bool endBlock();
    /// Whether entries of a "Categories" list open sub-categories by
    /// themselves; no reader of this system does (the base answers false).
    virtual bool autoSubCategory();
    /// Asked first: true (the base) skips texts without "/*@Meta" header.
    virtual bool requiresHeader();
    /// Called with false when the key "CategoriesHidden" is met.
    virtual void setDisplaysGroups(bool displaysGroups);
    /// The favourites count this delegate learnt, if any (the base: none).
    virtual std::optional<std::int32_t> favouritesCount();
};

/// [any] Walks the meta block at the start of `text` and reports its keys and
/// values to `delegate`:
/// - a text of at least 7 bytes that begins "/*@meta" or "/*@Meta" has a
///   header: the walk starts behind it and the header mode is 3, else it
///   starts at byte 0 with mode 0. requiresHeader is asked first; true
///   without a header returns at once;
/// - "*/" ends the walk in every state (inside "//" comments and free texts
///   too, as the patch reader ends its comment there), and so does the end
///   of the text; endBlock follows, except after a "*/" in a text without header;
/// - a name runs from its first ASCII letter or digit to its last one before
///   the byte that ends it; a name of one single letter or digit is not
///   reported at its end byte and keeps collecting (so "A,B," gives "A,B").
///   Outside free text a "/" inside a name starts its alternative names and
///   "//" starts a comment to the end of the line;
/// - key state: ":" ends a key; "Bank", "Usage", "Author" and "Description"
///   switch to free text, "Categories" (and "CategoriesHidden") to a two-level
///   list, "Favourites" to a number, every other key to a flat list;
/// - number: line feeds and blanks are skipped, decimal digits read (none
///   gives 0, saturating at 2^31-1) and reported through favourites;
/// - lists: "," ends an entry (addValue); in the two-level list ":" ends a
///   sub-category name (beginSubCategory unless it is the current one);
/// - a single quote counts only in lists and free text, only at the start of
///   a line (after LF or CR) or at its end (before LF, CR or the end of the
///   text), and in free text only when an even number of backslashes (none
///   included) precedes it: the first opens the value, the next reports the
///   pending entry or text and returns to the key state.
/// Called by the preset database scan [worker], single-file insertion and
/// sound-set verification [worker], the tags-database build [any].
void parseMetaBlock(std::string_view text, Delegate& delegate);

/// How a walk of walkMetaBlock ended.
enum class WalkEnd {
    complete,  // end of the text in the key state with no name pending, or a "*/"
    truncated, // the text ended inside a key name, a list or a free text
    skipped,   // requiresHeader without a header: nothing was walked
};

/// [any] The walk of parseMetaBlock, answering how it ended; the tags
/// description reader refuses a truncated file with it.
WalkEnd walkMetaBlock(std::string_view text, Delegate& delegate);

/// A delegate that collects a preset's meta block: the four free texts
/// (backslash escapes removed; empty when absent), the favourites number and
/// the tags. Used by sound-set verification and the preset lists [any].
class MetaDelegate : public Delegate {
public:
    struct Tag {
        std::string key;          // "Categories", "Features", "Character", ...
        std::string subCategory;  // empty outside two-level lists
        std::string name;
    };

    std::string author;
    std::string usage;
    std::string description;
    std::string bank;
    std::int32_t favouritesNumber = 0;
    std::vector<Tag> tags;

    void favourites(std::int32_t count) override;
    void beginKey(std::string_view key) override;
    void addValue(std::string_view key, std::string_view subCategory, std::string_view value,
                  std::string_view alternativeNames, std::int32_t headerMode) override;

private:
    std::string* freeText_ = nullptr; // the field of the current key, null for a tag list
};

/// Result of the file-type detection and of the file-type scanners.
struct TypeScanResult {
    std::int32_t type = 0;  // verdict (detectFileType) or clipboard type (scanFileTypes)
    std::string text;       // product found; "product:module" for verdict 2
    std::string moduleType; // the file's module: "main" for whole patches, else its "#cm" name
};

/// Verdicts of detectFileType.
enum FileVerdict : std::int32_t {
    kVerdictAccepted = 0,
    kVerdictOtherProduct = 1,
    kVerdictOtherModule = 2,
    kVerdictSupportFile = 3,
    kVerdictUnknown = 4,
    kVerdictUnreadable = 5,
};

/// Clipboard types that the built-in scanners report.
enum ScanType : std::int32_t {
    kScanUnknown = 0,
    kScanFolder = 1,
    kScanZipArchive = 2,
    kScanPatch = 3,
    kScanOtherPresetFormat = 4,
    kScanModulePreset = 5,
    kScanTuningFile = 6,
    kScanFavouritesFile = 9,
    kScanSoundSet = 10,
};

/// Largest file the file-type scanners and the preset scan read: a preset
/// larger than this is no preset (the instrument loads none larger).
inline constexpr std::uint64_t kMaxScannedFileBytes = 32u << 20;

/// Module name of a whole-instrument patch.
inline constexpr char kMainModule[] = "main";

/// [any] Classifies a file from its path (extension) and bytes. Rule, first
/// match wins (extensions compared in lower case):
///  1. no bytes: 5;
///  2. NKS mode, ".nksf" or ".nksfx": the bytes must be a RIFF form "NIKS",
///     else 4; its embedded patch text decides as in 4, none gives 4;
///  3. ".z2o": without an "#AM=" header line 4, else as in 4;
///  4. patch check: an expected product that is not empty and differs from
///     the "#AM=" product gives 1 (text: that product); an expected module
///     that is not empty and matches neither the file's module nor as folder
///     short name (presetFolderShortNameForModule) gives 2 (text
///     "product:module"); else 0. The file's module is the name of its only
///     "#cm" section when it has exactly one (a module preset), else "main";
///  5. ".aupreset", ".vstpreset", ".fxp", ".fxb", ".tfx": an embedded patch
///     text (an "#AM=" line) decides as in 4, without one 3;
///  6. support files ".tun", ".txt", ".pdf", ".rtf", ".png", ".jpg", ".jpeg",
///     ".wav", ".ogg", ".tvm", ".json": 3;
///  7. anything else: 4.
/// Called by drops and archive imports [main] and sound-set verification [worker].
TypeScanResult detectFileType(const boost::filesystem::path& path, const std::uint8_t* bytes, std::size_t size,
                              std::string_view expectedProduct, std::string_view expectedModule, bool nksMode);

/// [any] Maps the file and classifies it with detectFileType (NKS mode off);
/// a file that cannot be mapped or is empty gives 5.
TypeScanResult detectFileTypeOfFile(const boost::filesystem::path& path, std::string_view expectedProduct,
                                    std::string_view expectedModule);

/// A file-type scanner: path and product name in, clipboard type and texts out.
using FileTypeScanner = std::function<TypeScanResult(const boost::filesystem::path&, std::string_view productName)>;

/// [main] Registers `scanner` for `extension` (with or without the leading
/// dot, any case; compared in lower case), replacing an earlier one.
void registerFileTypeScanner(std::string_view extension, FileTypeScanner scanner);

/// [main, worker] Runs the scanner registered for the path's lower-cased
/// extension. A folder gives 1; a missing path, a special file (FIFO,
/// device) or an extension without scanner 0. Built-in scanners:
/// - ".z2o": 3 (text: the "#AM=" product), 5 for a module preset (moduleType:
///   its "#cm" name), 0 without "#AM=" line;
/// - ".aupreset", ".fxp", ".vstpreset", ".tfx": 4, or 0 when an embedded
///   patch text names another product than `productName`;
/// - ".tun": 6; ".tarvo-fav": 9 when the favourites file scans without error
///   and its sub product equals `productName`, else 0;
/// - ".zip": 2, ".tarvo-soundset": 10, when the archive opens; the texts come
///   from its first ".z2o" entry. An archive that does not open gives 0.
/// Called by the drag-and-drop side and the database's file events.
TypeScanResult scanFileTypes(const boost::filesystem::path& path, std::string_view productName);

} // namespace AM_Parser
