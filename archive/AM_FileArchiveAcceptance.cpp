// The product check of sound sets and the description of a set.

#include "archive/AM_FileArchiveAcceptance.h"

#include "archive/AM_FileArchiveManifest.h"
#include "archive/AM_FileArchiveWriter.h"

namespace AM_FileArchive {

namespace fs = boost::filesystem;
namespace keys = SoundsetManifestKeys;

namespace {

const char* const kFamilyPlugin = "FenkoXT";
const char* const kFamily = "Fenko2";
const char* const kPreviewsSuffix = "_NKS_Previews.zip";
const char* const kPreviewsFolder = ".previews";

template <class Value>
const Value* userValue(const Reader& reader, const std::string& key)
{
    const boost::any* value = reader.findUserData(key);
    return value ? boost::any_cast<Value>(value) : nullptr;
}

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
        if (entry.isLink || !isSafeEntryName(name) || entry.name.empty() || *entry.name.begin() != kPreviewsFolder)
            return false;
    }
    return true;
}

} // namespace

bool productCompatible(const ProductIdentity& identity, const Reader& reader)
{
    const std::string* mainProduct = userValue<std::string>(reader, keys::kMainProduct);
    if (!mainProduct)
        return isPreviewsArchive(identity, reader);
    bool family = false;
    if (*mainProduct != identity.mainProduct) {
        if (identity.mainProduct != kFamilyPlugin || *mainProduct != kFamily)
            return false;
        family = true;
    }
    if (const std::uint32_t* minimum = userValue<std::uint32_t>(reader, keys::kMinProductVersion)) {
        if (identity.version < *minimum)
            return false;
    }
    const auto* subProducts = userValue<std::vector<std::string>>(reader, keys::kSubProduct);
    if (!subProducts)
        return false;
    if (family)
        return subProducts->size() == 1 && subProducts->front() == kFamily;
    for (const std::string& subProduct : *subProducts) {
        if (subProduct == identity.product)
            return true;
    }
    return false;
}

std::string takeDescription(const Reader& reader)
{
    if (const std::string* title = userValue<std::string>(reader, keys::kTitle))
        return *title;
    return withoutTrailingSlash(reader.archivePath()).stem().string();
}

ArchiveCheck checkArchives(const std::vector<fs::path>& paths, const ProductIdentity& identity)
{
    ArchiveCheck check;
    for (const fs::path& path : paths) {
        std::unique_ptr<Reader> reader = createReader(path);
        if (!reader || !reader->load(path, Reader::RootPathType::Archive, [](const fs::path&) { return false; }))
            return check;
        check.description = takeDescription(*reader);
        if (!productCompatible(identity, *reader))
            return check;
    }
    check.accepted = true;
    return check;
}

} // namespace AM_FileArchive
