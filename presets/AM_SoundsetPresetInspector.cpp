/*
 * Passes a preset's bytes to AM_Parser and repacks what it finds into the types the verification
 * interface expects; only the product question is answered here, from the stored name.
 */
#include "presets/AM_SoundsetPresetInspector.h"

#include "presets/AM_Parser.h"

#include <string_view>

std::optional<std::int32_t> AM_SoundsetPresetInspector::productKind(const std::string& product) const
{
    // The match is exact, case included; kind 0 is a real answer, distinct from no value.
    return product == product_ ? std::optional<std::int32_t>(0) : std::nullopt;
}

AM_FileArchive::PresetInspector::Detection AM_SoundsetPresetInspector::detectFileType(
    const boost::filesystem::path& entry, const std::uint8_t* bytes, std::size_t size, const std::string& product,
    const std::string& module, bool nksMode) const
{
    const AM_Parser::TypeScanResult found = AM_Parser::detectFileType(entry, bytes, size, product, module, nksMode);
    return Detection{found.type, found.text};
}

std::pair<std::string, std::string> AM_SoundsetPresetInspector::authorAndBank(const std::uint8_t* bytes,
                                                                             std::size_t size) const
{
    // A fresh delegate per call keeps one preset's author and bank out of the next.
    AM_Parser::MetaDelegate meta;
    AM_Parser::parseMetaBlock(std::string_view(reinterpret_cast<const char*>(bytes), size), meta);
    return {meta.author, meta.bank};
}
