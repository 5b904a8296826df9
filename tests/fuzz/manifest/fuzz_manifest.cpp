// Feeds arbitrary bytes to the manifest reader as "config.json" and to the
// verify step's key check. No input may crash or throw out of them, and the
// user data may only hold the documented keys with their documented types.

#include "archive/AM_FileArchiveManifest.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // An exact-size copy: reads past the end are caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    AM_FileArchive::DIR::Reader reader;
    reader.readManifestBytes(bytes.data(), bytes.size());
    for (const auto& [key, value] : reader.userData) {
        bool typed = false;
        if (key == "sub_product")
            typed = boost::any_cast<std::vector<std::string>>(&value) != nullptr;
        else if (key == "min_product_version")
            typed = boost::any_cast<std::uint32_t>(&value) != nullptr;
        else if (key == "revision")
            typed = boost::any_cast<std::int32_t>(&value) != nullptr;
        else if (key == "manufacturer" || key == "main_product" || key == "title" || key == "author" ||
                 key == "copyright" || key == "description" || key == "factory_content" ||
                 key == "install_nks_content" || key == "language")
            typed = boost::any_cast<std::string>(&value) != nullptr;
        if (!typed)
            std::abort();
    }
    AM_FileArchive::archiveTitle(reader);

    const nlohmann::json manifest = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    AM_FileArchive::VerifyResult result;
    for (const char* key : {"type", "manufacturer", "main_product", "title", "author"})
        AM_FileArchive::checkManifestStringKey(manifest, key, result, true, std::string("tarvo"));
    if (result.problems.size() + result.manifestLines.size() != 5)
        std::abort();
    return 0;
}
