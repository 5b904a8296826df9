// File-type detection and the file-type scanner registry of AM_Parser.

#include "presets/AM_Parser.h"

#include "platform/AM_FileView.h"
#include "presets/AM_FavouritesFile.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_ZipListing.h"

#include <boost/filesystem/operations.hpp>

#include <map>
#include <mutex>

namespace fs = boost::filesystem;

namespace AM_Parser {

namespace {

// Longest product or module name taken from a header line; the patch reader
// cuts its lines at 251 characters.
constexpr std::size_t kMaxNameLength = 251;
// Bytes of an archive entry read to find its header lines: meta block and
// header lines of any preset of this system fit many times over.
constexpr std::size_t kArchiveEntryHeadBytes = 256 * 1024;

// Looks at the file name alone, so dots in folder names do not count, and only the last dot
// matters: "Bank.1.Z2O" gives ".z2o". The dot stays in the result, a name without a dot gives an
// empty string. Only ASCII letters are folded, which keeps UTF-8 bytes intact and the result
// independent of the locale.
std::string lowerExtension(const fs::path& path)
{
    const std::string name = path.filename().string();
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// Brings a registered extension into the form lowerExtension() returns, because both serve as keys
// of the same map: "Z2O" and ".z2o" both become ".z2o".
std::string normaliseExtension(std::string_view extension)
{
    std::string result;
    if (extension.empty() || extension.front() != '.')
        result = ".";
    for (char c : extension)
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return result;
}

// Identity of a patch text: its "#AM=" product and its "#cm=" sections.
struct PatchIdentity {
    // Becomes true with the first non-empty product. Sections are counted only from then on.
    bool found = false;
    std::string product;
    std::string firstModule;
    int moduleSections = 0;

    // Exactly one section means the text holds a single module, which gives its name. No section,
    // or two and more, stands for the main module.
    std::string module() const { return moduleSections == 1 ? firstModule : std::string(kMainModule); }
};

// Reads the value of a header line starting at `at` (behind "#AM=" or
// "#cm="), without blanks and tabs, up to the line end or a "//".
std::string headerValue(std::string_view text, std::size_t at)
{
    std::string value;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '\0')
            break;
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
            break;
        // Blanks are dropped inside the value too, so "#AM= Foo Bar // x" yields "FooBar". A
        // single '/' is kept.
        if (c == ' ' || c == '\t')
            continue;
        // Tested after the blank check, so skipped blanks do not use up the length. A longer value
        // is cut, not rejected.
        if (value.size() >= kMaxNameLength)
            break;
        value += c;
    }
    return value;
}

// Walks the lines of a patch text. A patch file is read like the patch
// reader does (up to the first zero byte, block comments skipped, ending at
// the binary section); an embedded text (`embedded`) is searched for in
// container bytes, where zero bytes are only line breaks.
PatchIdentity findPatchIdentity(std::string_view text, bool embedded)
{
    PatchIdentity identity;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lineStart = pos;
        while (lineStart < text.size() && (text[lineStart] == ' ' || text[lineStart] == '\t'))
            ++lineStart;
        // This view runs to the end of the text, not of the line. It serves for prefix comparisons
        // only, and substr(0, n) simply gets shorter near the end.
        const std::string_view line = text.substr(lineStart);
        if (!embedded && line.substr(0, 2) == "/*") {
            const std::size_t end = text.find("*/", lineStart + 2);
            if (end == std::string_view::npos)
                break;
            // Whatever follows the closing mark is handled as a new line, so a header may stand
            // directly behind a comment.
            pos = end + 2;
            continue;
        }
        // The mark ends the walk only once a product is known. Before that it is passed over like
        // any other line.
        if (line.substr(0, 4) == "$$$$" && identity.found)
            break;
        // The first non-empty product wins. An "#AM=" line without a value leaves `found` false,
        // so a later one can still supply the product.
        if (line.substr(0, 4) == "#AM=" && !identity.found) {
            identity.product = headerValue(text, lineStart + 4);
            identity.found = !identity.product.empty();
        } else if (line.substr(0, 4) == "#cm=" && identity.found) {
            // Each section is counted, but only the first name is read, since module() needs a
            // name only when the count is 1.
            if (identity.moduleSections++ == 0)
                identity.firstModule = headerValue(text, lineStart + 4);
        }
        // On to the next line.
        std::size_t next = lineStart;
        // "\r\n" counts as two line ends. The empty line between them matches no prefix and does
        // no harm.
        while (next < text.size() && text[next] != '\n' && text[next] != '\r' && text[next] != '\0')
            ++next;
        if (next < text.size() && text[next] == '\0' && !embedded)
            break;
        // If the text ends without a line break, this puts pos one past the size and the loop
        // condition ends the walk.
        pos = next + 1;
    }
    return identity;
}

bool isNksContainer(std::string_view bytes)
{
    // A RIFF file starts with a four-byte id, a four-byte size and a four-byte form type, hence
    // the 12 bytes. The length has to be tested first, because substr(8, 4) throws on a text
    // shorter than 8 bytes. The size field is not compared.
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "NIKS";
}

// Compares product first, module second; an empty expectation accepts anything. Product and module
// are filled in before the checks, so a refusal also tells what was found.
TypeScanResult checkPatch(const PatchIdentity& identity, std::string_view expectedProduct,
                          std::string_view expectedModule)
{
    TypeScanResult result;
    result.text = identity.product;
    result.moduleType = identity.module();
    if (!expectedProduct.empty() && identity.product != expectedProduct) {
        result.type = kVerdictOtherProduct;
        return result;
    }
    // The module may be given by its own name or by the short name of its preset folder.
    if (!expectedModule.empty() && result.moduleType != expectedModule
        && result.moduleType != presetFolderShortNameForModule(expectedModule)) {
        result.type = kVerdictOtherModule;
        result.text = identity.product + ":" + result.moduleType;
        return result;
    }
    result.type = kVerdictAccepted;
    return result;
}

bool isOtherPresetFormat(const std::string& extension)
{
    // Expects the lower-case form with its dot, as lowerExtension() returns it.
    return extension == ".aupreset" || extension == ".vstpreset" || extension == ".fxp" || extension == ".fxb"
        || extension == ".tfx";
}

bool isSupportFile(const std::string& extension)
{
    static const char* const kSupportExtensions[] = {".tun", ".txt", ".pdf", ".rtf", ".png", ".jpg",
                                                     ".jpeg", ".wav", ".ogg", ".tvm", ".json"};
    for (const char* known : kSupportExtensions) {
        if (extension == known)
            return true;
    }
    return false;
}

std::string_view viewOf(const std::uint8_t* bytes, std::size_t size)
{
    // The view does not own the bytes, so they must outlive it. PatchIdentity copies its strings
    // and may be kept longer.
    return {reinterpret_cast<const char*>(bytes), size};
}

// --- built-in scanners ---

TypeScanResult scanPatchFile(const fs::path& path, std::string_view)
{
    // A file that cannot be loaded under the size limit gives the default result, the same as a
    // file without a product.
    const auto view = AM_FileView::FileMap::Impl::load(path, kMaxScannedFileBytes);
    if (!view)
        return {};
    const PatchIdentity identity =
        findPatchIdentity(viewOf(view->data(), static_cast<std::size_t>(view->size())), false);
    if (!identity.found)
        return {};
    TypeScanResult result;
    result.text = identity.product;
    result.moduleType = identity.module();
    result.type = identity.moduleSections == 1 ? kScanModulePreset : kScanPatch;
    return result;
}

TypeScanResult scanOtherPresetFile(const fs::path& path, std::string_view productName)
{
    const auto view = AM_FileView::FileMap::Impl::load(path, kMaxScannedFileBytes);
    if (!view)
        return {};
    const PatchIdentity identity =
        findPatchIdentity(viewOf(view->data(), static_cast<std::size_t>(view->size())), true);
    // Only a product that was found and differs rejects the file. Without an identity in the bytes
    // the file is accepted and reported under the caller's product name.
    if (identity.found && !productName.empty() && identity.product != productName)
        return {};
    TypeScanResult result;
    result.type = kScanOtherPresetFormat;
    result.text = identity.found ? identity.product : std::string(productName);
    result.moduleType = kMainModule;
    return result;
}

TypeScanResult scanTuningFile(const fs::path&, std::string_view)
{
    // The extension alone decides here, the file is not opened.
    return TypeScanResult{kScanTuningFile, {}, {}};
}

TypeScanResult scanFavourites(const fs::path& path, std::string_view productName)
{
    const AM_Presets::FavouritesFileInfo info = AM_Presets::scanFavouritesFile(path);
    // The product has to match exactly. Unlike in scanOtherPresetFile(), an empty product name
    // does not switch the comparison off.
    if (info.error || info.subProduct != productName)
        return {};
    return TypeScanResult{kScanFavouritesFile, info.subProduct, {}};
}

// The texts of an archive come from its first visible ".z2o" entry.
TypeScanResult scanArchive(const fs::path& path, std::int32_t type)
{
    const auto archive = AM_ZipListing::open(path);
    if (!archive)
        return {};
    TypeScanResult result;
    // Set before the search, so an archive without a usable patch is still reported with its type,
    // just with empty texts.
    result.type = type;
    std::vector<std::uint8_t> head;
    for (const AM_ZipListing::Entry& entry : archive->entries()) {
        const fs::path entryPath(entry.name);
        // Folder entries end in '/'. "__MACOSX/" is where macOS puts its metadata copies; rfind()
        // with position 0 tests for the prefix only.
        if (entry.name.empty() || entry.name.back() == '/' || entry.name.rfind("__MACOSX/", 0) == 0)
            continue;
        if (lowerExtension(entryPath) != ".z2o" || !hasNoDotUnderscorePrefix(entryPath))
            continue;
        if (!archive->readHead(entry.index, kArchiveEntryHeadBytes, head))
            continue;
        // The head is read by the rules of a patch file. An entry without a product there does not
        // end the search, the next one is tried.
        const PatchIdentity identity = findPatchIdentity(viewOf(head.data(), head.size()), false);
        if (!identity.found)
            continue;
        result.text = identity.product;
        result.moduleType = identity.module();
        break;
    }
    return result;
}

// The mutex guards the map, whose keys are lower-case extensions with their dot. The constructor
// needs no lock, because the object is built inside the static initialisation of
// scannerRegistry().
struct ScannerRegistry {
    std::mutex mutex;
    std::map<std::string, FileTypeScanner> scanners;

    ScannerRegistry()
    {
        scanners[".z2o"] = scanPatchFile;
        for (const char* extension : {".aupreset", ".fxp", ".vstpreset", ".tfx"})
            scanners[extension] = scanOtherPresetFile;
        scanners[".tun"] = scanTuningFile;
        scanners[".tarvo-fav"] = scanFavourites;
        scanners[".zip"] = [](const fs::path& path, std::string_view) { return scanArchive(path, kScanZipArchive); };
        scanners[".tarvo-soundset"] = [](const fs::path& path, std::string_view) {
            return scanArchive(path, kScanSoundSet);
        };
    }
};

ScannerRegistry& scannerRegistry()
{
    // Built on first use, which C++ guarantees to happen once even with several threads. Scanners
    // can thus be registered during static initialisation of other code.
    static ScannerRegistry registry;
    return registry;
}

} // namespace

TypeScanResult detectFileType(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                              std::string_view expectedProduct, std::string_view expectedModule, bool nksMode)
{
    // Comes before the extension tests, so even an empty ".txt" is unreadable and not a support
    // file.
    if (!bytes || size == 0)
        return TypeScanResult{kVerdictUnreadable, {}, {}};
    const std::string_view content = viewOf(bytes, size);
    const std::string extension = lowerExtension(path);
    // With nksMode set the container check applies whatever the extension is. The path is used for
    // its extension only, so it may also name an archive entry.
    if (nksMode || extension == ".nksf" || extension == ".nksfx") {
        if (!isNksContainer(content))
            return TypeScanResult{kVerdictUnknown, {}, {}};
        const PatchIdentity identity = findPatchIdentity(content, true);
        if (!identity.found)
            return TypeScanResult{kVerdictUnknown, {}, {}};
        return checkPatch(identity, expectedProduct, expectedModule);
    }
    if (extension == ".z2o") {
        const PatchIdentity identity = findPatchIdentity(content, false);
        if (!identity.found)
            return TypeScanResult{kVerdictUnknown, {}, {}};
        return checkPatch(identity, expectedProduct, expectedModule);
    }
    if (isOtherPresetFormat(extension)) {
        const PatchIdentity identity = findPatchIdentity(content, true);
        // These formats need not carry a readable patch text. Without one there is no product to
        // compare, and the file passes as a support file.
        if (!identity.found)
            return TypeScanResult{kVerdictSupportFile, {}, {}};
        return checkPatch(identity, expectedProduct, expectedModule);
    }
    if (isSupportFile(extension))
        return TypeScanResult{kVerdictSupportFile, {}, {}};
    return TypeScanResult{kVerdictUnknown, {}, {}};
}

TypeScanResult detectFileTypeOfFile(const fs::path& path, std::string_view expectedProduct,
                                    std::string_view expectedModule)
{
    const auto view = AM_FileView::FileMap::Impl::load(path, kMaxScannedFileBytes);
    // The view has to stay alive during the call below, which reads its bytes directly.
    if (!view || view->size() == 0)
        return TypeScanResult{kVerdictUnreadable, {}, {}};
    return detectFileType(path, view->data(), static_cast<std::size_t>(view->size()), expectedProduct,
                          expectedModule, false);
}

void registerFileTypeScanner(std::string_view extension, FileTypeScanner scanner)
{
    ScannerRegistry& registry = scannerRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    // Replaces an existing entry, built-in ones included: registering "Z2O" takes the place of
    // scanPatchFile. An empty scanner switches the extension off, see the check in
    // scanFileTypes().
    registry.scanners[normaliseExtension(extension)] = std::move(scanner);
}

TypeScanResult scanFileTypes(const fs::path& path, std::string_view productName)
{
    boost::system::error_code error;
    // The error_code overload does not throw, and links are followed. A missing path is neither
    // folder nor regular file and ends in the default result. Folders are sorted out first, so one
    // named "x.zip" stays a folder.
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::directory_file)
        return TypeScanResult{kScanFolder, {}, {}};
    // Only regular files are opened: reading a FIFO would block the caller.
    if (status.type() != fs::regular_file)
        return {};
    FileTypeScanner scanner;
    {
        ScannerRegistry& registry = scannerRegistry();
        const std::lock_guard<std::mutex> lock(registry.mutex);
        const auto found = registry.scanners.find(lowerExtension(path));
        if (found == registry.scanners.end())
            return {};
        // The scanner is copied and the lock released before it runs. A slow scan then holds up no
        // other thread, and a scanner may register another one without locking this mutex twice.
        scanner = found->second;
    }
    if (!scanner)
        return {};
    try {
        return scanner(path, productName);
    } catch (const std::exception&) {
        // A scanner that fails leaves the path unrecognised; the callers only sort paths.
        return {};
    }
}

} // namespace AM_Parser
