// Fuzzes the verify step's content checks as a sound set's listing reaches
// them. The first line of the input is the manifest (JSON; anything else is
// no manifest), every further line an entry name of the archive. Each entry
// goes through the folder check of its top folder, its verify key into the
// presets, NKS presets or NKS previews of its sub-product; then the counterpart
// check and the manifest's string checks run, and the report is written.
// Every problem and manifest line must be a finished, non-empty line.

#include "archive/AM_FileArchiveManifest.h"
#include "archive/AM_FileArchiveVerify.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = boost::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view manifestText = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    const std::set<std::string> supported = {"Drumkrake", "Drumkrake Kits"};
    AM_FileArchive::VerifyResult result;
    AM_FileArchive::VerifyKeyMap presets, nksPresets, nksPreviews;
    std::vector<std::string> subProducts;
    for (int lines = 0; !input.empty() && lines < 256; ++lines) {
        const std::size_t lineEnd = input.find('\n');
        const std::string name(input.substr(0, lineEnd));
        input = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
        if (name.empty())
            continue;
        const fs::path entry(name);
        const std::string top = AM_FileArchive::firstPathElement(entry);
        std::string subProduct;
        if (AM_FileArchive::checkProductFolder(supported, entry, result, top, subProduct, top != "Presets"))
            continue;
        AM_FileArchive::VerifyKeyMap& keys = top == "NKS Previews" ? nksPreviews : top == "NKS" ? nksPresets : presets;
        keys[subProduct].insert(AM_FileArchive::verifyKey(entry));
        subProducts.push_back(subProduct);
    }
    AM_FileArchive::checkNksCounterparts(result, presets, nksPresets, nksPreviews, subProducts);

    const nlohmann::json manifest = nlohmann::json::parse(manifestText, nullptr, false);
    if (!manifest.is_discarded()) {
        for (const char* key : {"name", "vendor", "product", "min_product_version"})
            AM_FileArchive::checkManifestStringKey(manifest, key, result, key[0] == 'n', std::nullopt);
        AM_FileArchive::checkManifestStringKey(manifest, "product", result, true, std::string("Drumkrake"));
    }
    for (const std::vector<std::string>* lines : {&result.problems, &result.manifestLines})
        for (const std::string& line : *lines)
            if (line.empty())
                std::abort();
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr)
        std::abort();
    AM_FileArchive::writeVerifyReport(result, sink);
    std::fclose(sink);
    return 0;
}
