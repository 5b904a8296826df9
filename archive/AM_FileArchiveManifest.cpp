// Reading and checking the sound-set manifest with nlohmann::json.

#include "archive/AM_FileArchiveManifest.h"

#include "platform/AM_SpecialFolders.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

namespace AM_FileArchive {

namespace fs = boost::filesystem;
namespace keys = SoundsetManifestKeys;
using nlohmann::json;

namespace {

// A root that is an array, a number or a string counts as having no keys. Callers then report each
// key as missed, and their at() call after a true answer cannot fail for an absent key.
bool hasKey(const json& manifest, const std::string& key)
{
    return manifest.is_object() && manifest.contains(key);
}

void missedKey(const std::string& key, Reader& reader)
{
    reader.addDiagnostic("Warning: " + reader.archivePath().string() + " missed key '" + key + "' in config file.");
}

// Both accepted forms end as a vector, so consumers need to cast to one type only: "A" is stored
// as {"A"}, ["A","B"] as {"A","B"}, and [] as an empty vector, which still counts as a stored key.
void readSubProducts(const json& manifest, Reader& reader)
{
    const std::string& key = keys::kSubProduct;
    if (!hasKey(manifest, key)) {
        missedKey(key, reader);
        return;
    }
    const json& value = manifest.at(key);
    if (value.is_string()) {
        reader.setUserData(key, std::vector<std::string>{value.get<std::string>()});
    } else if (value.is_array()) {
        // Collected locally and stored after the loop, so an ill-typed element leaves the key out
        // entirely rather than half filled. The exception reaches readManifestBytes, which keeps
        // what was stored before it but reads none of the later keys.
        std::vector<std::string> products;
        for (const json& element : value)
            products.push_back(element.get<std::string>()); // a non-string throws: the reading stops here
        reader.setUserData(key, std::move(products));
    } else {
        reader.addDiagnostic("Warning: wrong type of key '" + key + "' in config file of archive " +
                             reader.archivePath().string() + ".");
    }
}

// Stores the packed number, not the text, so versions can be compared as integers. A text that
// packedVersion answers with nothing, such as one with four pieces, leaves the key unset.
void readMinProductVersion(const json& manifest, Reader& reader)
{
    const std::string& key = keys::kMinProductVersion;
    if (!hasKey(manifest, key)) {
        missedKey(key, reader);
        return;
    }
    const json& value = manifest.at(key);
    if (!value.is_string()) {
        reader.addDiagnostic("Error: key '" + key + "' of config file '" + reader.archivePath().string() +
                             "' is not of type string.");
        return;
    }
    const std::string text = value.get<std::string>();
    // Caught here rather than in readManifestBytes, so a piece that is no number costs this key
    // alone and the title and the keys after it are still read.
    try {
        if (const std::optional<std::uint32_t> packed = packedVersion(text))
            reader.setUserData(key, *packed);
    } catch (const std::exception& error) {
        reader.addDiagnostic("Error: config file of " + reader.archivePath().string() + " key '" + key +
                             "' value '" + text + "' creates exception: '" + error.what() + "'.");
    }
}

} // namespace

const std::vector<ArchiveLayoutRow>& archiveLayoutTable()
{
    // Built on the first call, which the language makes thread-safe for a local static. Callers
    // share this one constant table, so a destination or sub product has to be filled in on a copy
    // of the row.
    static const std::vector<ArchiveLayoutRow> table{
        {"Presets", 0, kFolderPresets, 2, std::nullopt, {}},
        // Special folder 3 does not exist on this platform: these rows never get a destination.
        {"NKS Presets", 1, 3, 2, std::nullopt, {}},
        {"NKS Previews", 1, 3, 3, std::nullopt, {}},
        {"Documentation", 1, kFolderUserRoot, 1, std::nullopt, {}},
        {"Modules", 1, kFolderModules, 1, std::nullopt, {}},
        {"Wavetables", 1, kFolderWavetables, 1, std::nullopt, {}},
        {"Tunefiles", 1, kFolderTunefiles, 0, std::nullopt, {}},
    };
    return table;
}

// Answers false only for a manifest above the size limit. An absent or malformed one still answers
// true, and its keys are simply not in the user data.
bool Reader::readManifest()
{
    // Judged by the listed size, before loadEntry brings in any content. Exactly 1048576 bytes
    // still pass; 1048577 do not.
    if (const Entry* manifest = findEntry(keys::kConfigFile); manifest && manifest->size > kMaxManifestBytes) {
        addDiagnostic("ERROR: " + keys::kConfigFile + " of " + archivePath().string() + " - its " + keys::kConfigFile +
                      " is " +
                      std::to_string(manifest->size) + " bytes, more than a manifest may have (" +
                      std::to_string(kMaxManifestBytes) + ")");
        return false;
    }
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content = loadEntry(keys::kConfigFile);
    if (!content)
        return true;
    // Two kinds of nothing meet here: an empty optional has already returned above, while a null
    // view inside it goes on as zero bytes and gets the malformed diagnostic.
    const AM_FileView::Buffer::Impl* view = content->get();
    readManifestBytes(view ? view->data() : nullptr, view ? static_cast<std::size_t>(view->size()) : 0);
    return true;
}

// Parsing and reading have separate try blocks: a parse error leaves nothing to read, while an
// error during reading keeps the keys stored so far. Neither exception leaves this method.
void Reader::readManifestBytes(const std::uint8_t* bytes, std::size_t byteCount)
{
    json manifest;
    try {
        // Parsing an empty string throws, so an empty manifest takes the same diagnostic path as
        // broken JSON and no null pointer is used as a range.
        if (byteCount == 0 || bytes == nullptr)
            manifest = json::parse(std::string());
        else
            manifest = json::parse(bytes, bytes + byteCount);
    } catch (const std::exception& error) {
        addDiagnostic(std::string("Error: config file malformed - ") + error.what());
        return;
    }
    try {
        const auto type = manifest.is_object() ? manifest.find(keys::kType) : manifest.end();
        // The order of the tests matters: the iterator may be dereferenced only once it is known
        // not to be end().
        if (manifest.is_object() && type != manifest.end() && type->is_string()) {
            const std::string& typeText = type->get_ref<const std::string&>();
            if (typeText == keys::kSoundsetType) {
                readSoundsetManifest(manifest, *this);
            } else if (typeText == keys::kLocaleType) {
                readStringKey(manifest, keys::kLanguage, *this);
                readRevisionKey(manifest, *this);
            }
            // Any text in the type key ends the reading here. A type other than the two known ones
            // therefore stores no keys and adds no diagnostic.
            return;
        }
        addDiagnostic("Error: config file of '" + archivePath().string() + "' hasn't required key '" + keys::kType +
                      "'.");
        // Without a usable type the manifest is still read as a sound set, after the error line.
        // This also covers a type that is not a string and a root that is not an object; for the
        // latter every key is then reported as missed.
        readSoundsetManifest(manifest, *this);
    } catch (const std::exception& error) {
        addDiagnostic(std::string("Error: config file malformed - ") + error.what());
    }
}

// The order decides what survives an exception: an ill-typed element in the sub products leaves
// manufacturer and main product stored, but nothing that follows.
void readSoundsetManifest(const json& manifest, Reader& reader)
{
    readStringKey(manifest, keys::kManufacturer, reader);
    readStringKey(manifest, keys::kMainProduct, reader);
    readSubProducts(manifest, reader);
    readMinProductVersion(manifest, reader);
    for (const std::string* key : {&keys::kTitle, &keys::kAuthor, &keys::kCopyright, &keys::kDescription})
        readStringKey(manifest, *key, reader);
    readRevisionKey(manifest, reader);
    readStringKey(manifest, keys::kFactoryContent, reader);
    readStringKey(manifest, keys::kInstallNksContent, reader);
}

// An absent key gives a warning and a wrong type an error. Neither stores anything or stops the
// caller from reading the next key.
void readStringKey(const json& manifest, const std::string& key, Reader& reader)
{
    if (!hasKey(manifest, key)) {
        missedKey(key, reader);
        return;
    }
    const json& value = manifest.at(key);
    if (value.is_string())
        reader.setUserData(key, value.get<std::string>());
    else
        reader.addDiagnostic("Error: config file of " + reader.archivePath().string() + " key '" + key +
                             "' is not of type string.");
}

void readRevisionKey(const json& manifest, Reader& reader)
{
    const std::string& key = keys::kRevision;
    if (!hasKey(manifest, key)) {
        missedKey(key, reader);
        return;
    }
    const json& value = manifest.at(key);
    // Tested first because is_number_integer is also true for unsigned values. Both branches keep
    // the low 32 bits: 4294967295 and -1 are both stored as -1. A number written as 3.0 is a float
    // and gets the diagnostic.
    if (value.is_number_unsigned())
        reader.setUserData(key, static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::uint64_t>())));
    else if (value.is_number_integer())
        reader.setUserData(key, static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>())));
    else
        reader.addDiagnostic("Error: config file of " + reader.archivePath().string() + " key '" + key +
                             "' is not of type integer.");
}

void checkManifestStringKey(const json& manifest, const std::string& key, VerifyResult& result, bool required,
                            const std::optional<std::string>& expected)
{
    // Only a required key makes its absence a problem; an optional one leaves a note. A key that
    // is present with the wrong type is a problem in both cases.
    if (!hasKey(manifest, key)) {
        if (required)
            result.problems.push_back("config: missing key '" + key + "'.");
        else
            result.manifestLines.push_back("config: key '" + key + "' not set.");
        return;
    }
    const json& value = manifest.at(key);
    if (!value.is_string()) {
        result.problems.push_back("config: key '" + key + "' is not of type string.");
        return;
    }
    const std::string& text = value.get_ref<const std::string&>();
    // Compared exactly, including case and spaces. Without an expected value any string passes and
    // is noted.
    if (expected && text != *expected)
        result.problems.push_back("config: key '" + key + "' has value '" + text + "' but requried value is '" +
                                  *expected + "'.");
    else
        result.manifestLines.push_back("config: key '" + key + "' has value '" + text + "'.");
}

// Trace: "1.2.3" gives 1 << 16 | 2 << 8 | 3 = 66051, and "1.2." gives two pieces and 66048. An
// empty piece in the middle, as in "1..2", is kept and makes std::stoi throw.
std::optional<std::uint32_t> packedVersion(const std::string& text)
{
    // Pieces between "." separators; a trailing "." adds no empty piece.
    std::vector<std::string> pieces;
    if (!text.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = text.find('.', start);
            if (dot == std::string::npos) {
                if (start < text.size())
                    pieces.push_back(text.substr(start));
                break;
            }
            pieces.push_back(text.substr(start, dot - start));
            start = dot + 1;
        }
    }
    if (pieces.empty() || pieces.size() > 3)
        return std::nullopt;
    // Pieces left out count as zero, so "2", "2.0" and "2.0.0" all give 131072.
    std::uint32_t numbers[3] = {0, 0, 0};
    for (std::size_t index = 0; index < pieces.size(); ++index)
        numbers[index] = static_cast<std::uint32_t>(std::stoi(pieces[index]));
    // The masks keep the second and third number inside their eight bits, so neither can spill
    // into the field above: "1.256" packs like "1.0", as 65536.
    return (numbers[0] << 16) | ((numbers[1] & 0xFFu) << 8) | (numbers[2] & 0xFFu);
}

std::string archiveTitle(const Reader& reader)
{
    // The pointer form of any_cast answers null for another stored type instead of throwing, so
    // such a title falls through to the file name.
    if (const boost::any* title = reader.findUserData(keys::kTitle)) {
        if (const std::string* text = boost::any_cast<std::string>(title))
            return *text;
    }
    return reader.archivePath().filename().string();
}

// The length passed with the separator text is needed: without it the string would end at the NUL
// and only "/" would be looked for. Both characters are refused before any folder is looked up or
// created.
std::optional<fs::path> receiptPath(const std::string& maker, const std::string& product, const std::string& setName,
                                    bool create)
{
    // The set name comes from the manifest's title: it must stay one element
    // of the receipts folder.
    if (setName.empty() || setName.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return std::nullopt;
    std::optional<fs::path> folder;
    if (!getSpecialFolderPath(folder, kFolderReceipts, 1, maker, product, std::string(),
                              create ? kFolderCreate : kFolderNoCheck) ||
        !folder)
        return std::nullopt;
    // The suffix is appended, not put in place of an extension, so a set named "Set 1.2" keeps its
    // full name as "Set 1.2.json".
    return *folder / (setName + ".json");
}

std::string firstPathElement(const fs::path& path)
{
    // An empty path has no first element to dereference, hence the test. "Presets/Bank/a" gives
    // "Presets".
    return path.empty() ? std::string() : path.begin()->string();
}

} // namespace AM_FileArchive
