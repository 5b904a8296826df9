// The product check of sound sets and the description of a set.

#include "archive/AM_FileArchiveAcceptance.h"

#include "archive/AM_FileArchiveManifest.h"
#include "archive/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"

#include <boost/filesystem/operations.hpp>

namespace AM_FileArchive {

namespace fs = boost::filesystem;
namespace keys = SoundsetManifestKeys;

namespace {

// Decides whether an opened sound set fits the running product and words the refusal for the user.
// checkArchives opens each path with a reader, takes its description and hands it to
// productCompatible, which reads the manifest values through userValue and returns at the first
// condition that fails. A set without a main product can still pass as a previews archive;
// otherwise the helpers turn the reader's entries and diagnostics into a reason. Nothing is
// remembered from one check to the next.
const char* const kFamilyPlugin = "FenkoXT";
const char* const kFamily = "Fenko2";
const char* const kPreviewsSuffix = "_NKS_Previews.zip";
const char* const kPreviewsFolder = ".previews";

// The pointer form of any_cast gives null for another stored type, so callers see a value of the
// wrong type as an absent key. The result points into the reader's data and must not outlive it.
template <class Value>
const Value* userValue(const Reader& reader, const std::string& key)
{
    const boost::any* value = reader.findUserData(key);
    return value ? boost::any_cast<Value>(value) : nullptr;
}

// "/a/set//" becomes "/a/set", while "/" keeps its one character. With a trailing slash left on,
// filename() and stem() would not see the folder's name.
fs::path withoutTrailingSlash(const fs::path& path)
{
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isPreviewsArchive(const ProductIdentity& identity, const Reader& reader)
{
    if (withoutTrailingSlash(reader.archivePath()).filename().string() != identity.product + kPreviewsSuffix)
        return false;
    if (reader.refusedEntryCount() != 0)
        return false;
    for (const Entry& entry : reader.entries()) {
        const std::string name = entry.name.string();
        // The empty test has to come before the dereference of begin(), which an empty path does
        // not allow.
        if (entry.isLink || !isSafeEntryName(name) || entry.name.empty() || *entry.name.begin() != kPreviewsFolder)
            return false;
    }
    return true;
}

// What the reader's last manifest line says, for the user; empty when none.
std::string manifestProblem(const Reader& reader)
{
    static const std::string kMalformed = "config file malformed - ";
    // Walks backwards, so the latest matching diagnostic gives the reason.
    for (auto line = reader.diagnostics().rbegin(); line != reader.diagnostics().rend(); ++line) {
        if (const std::size_t at = line->find(kMalformed); at != std::string::npos)
            return "its " + keys::kConfigFile + " is no JSON object (" + line->substr(at + kMalformed.size()) + ")";
        if (line->find("hasn't required key") != std::string::npos)
            return "its " + keys::kConfigFile + " has no \"" + keys::kType + "\"";
    }
    return {};
}

// The upper 16 bits are the major number and may exceed 255: 0x00010203 gives "1.2.3".
std::string versionText(std::uint32_t packed)
{
    return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
           std::to_string(packed & 0xFF);
}

// openFailureReason as a sentence of its own ("it is a FIFO, ...").
std::string openReason(const fs::path& path, const Reader* reader)
{
    std::string reason = AM_OutsideFile::withoutPath(openFailureReason(path, reader), path);
    if (reason.starts_with("is ") || reason.starts_with("does ") || reason.starts_with("cannot "))
        reason.insert(0, "it ");
    return reason;
}

// The result is false in either case, so a check can refuse and leave in one statement, with or
// without a reason wanted.
bool refuse(std::string* reason, std::string text)
{
    if (reason)
        *reason = std::move(text);
    return false;
}

} // namespace

bool productCompatible(const ProductIdentity& identity, const Reader& reader, std::string* reason)
{
    const std::string* mainProduct = userValue<std::string>(reader, keys::kMainProduct);
    if (!mainProduct) {
        if (isPreviewsArchive(identity, reader))
            return true;
        // From here on the set is refused; the tests run from the specific causes to the general
        // one, and the first that applies is reported.
        if (reader.refusedEntryCount() != 0)
            return refuse(reason, "it has entries with unsafe names");
        const std::string problem = manifestProblem(reader);
        if (!problem.empty())
            return refuse(reason, problem);
        if (!reader.findEntry(keys::kConfigFile))
            return refuse(reason, "it has no " + keys::kConfigFile + " and is no NKS previews archive");
        return refuse(reason, "its " + keys::kConfigFile + " names no \"" + keys::kMainProduct + "\"");
    }
    bool family = false;
    if (*mainProduct != identity.mainProduct) {
        if (identity.mainProduct != kFamilyPlugin || *mainProduct != kFamily)
            return refuse(reason, "it was made for " + *mainProduct);
        family = true;
    }
    if (const std::uint32_t* minimum = userValue<std::uint32_t>(reader, keys::kMinProductVersion)) {
        // Packed versions compare as plain integers because the major number sits highest: 1.2.0
        // (0x10200) is below 1.10.0 (0x10A00).
        if (identity.version < *minimum)
            return refuse(reason, "it needs version " + versionText(*minimum) + " or later");
    }
    const auto* subProducts = userValue<std::vector<std::string>>(reader, keys::kSubProduct);
    if (!subProducts)
        return refuse(reason, "its " + keys::kConfigFile + " names no \"" + keys::kSubProduct + "\"");
    if (family) {
        // The family rule wants a list of one; a set naming "Fenko2" and a second sub-product is
        // refused.
        if (subProducts->size() == 1 && subProducts->front() == kFamily)
            return true;
        return refuse(reason, "it is not for " + identity.product);
    }
    for (const std::string& subProduct : *subProducts) {
        if (subProduct == identity.product)
            return true;
    }
    return refuse(reason, "it is not for " + identity.product);
}

std::string takeDescription(const Reader& reader)
{
    if (const std::string* title = userValue<std::string>(reader, keys::kTitle))
        return *title;
    return withoutTrailingSlash(reader.archivePath()).stem().string();
}

ArchiveCheck checkArchives(const std::vector<fs::path>& paths, const ProductIdentity& identity, bool filesOnly)
{
    ArchiveCheck check;
    // Fills in the reason and returns a copy of check as it stands: not accepted, with the
    // description of the last set opened.
    const auto refused = [&check](const fs::path& path, std::string reason) {
        check.reason = std::move(reason);
        logMessage("Soundarchive '%s' not compatible: %s", path.string(), check.reason);
        return check;
    };
    for (const fs::path& path : paths) {
        boost::system::error_code error;
        // status follows links, so a link to a regular file passes. The error argument keeps a
        // missing path from throwing; it is refused here instead.
        if (filesOnly && !fs::is_regular_file(fs::status(path, error)))
            return refused(path, openReason(path, nullptr));
        std::unique_ptr<Reader> reader = createReader(path);
        if (!reader)
            return refused(path, openReason(path, nullptr));
        if (!reader->load(path, Reader::RootPathType::Archive, [](const fs::path&) { return false; }))
            return refused(path, openReason(path, reader.get()));
        // Stored before the product check, which may leave the loop.
        check.description = takeDescription(*reader);
        std::string reason;
        if (!productCompatible(identity, *reader, &reason))
            return refused(path, std::move(reason));
    }
    check.accepted = true;
    return check;
}

} // namespace AM_FileArchive
