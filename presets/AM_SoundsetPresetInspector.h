#pragma once
// What sound-set verification asks of presets, answered by the preset
// parser: file types by AM_Parser::detectFileType, author and bank from the
// meta block. One product is known (its presets are ".nksf" files), no
// module preset folders. No state besides the product name; any thread.

#include "archive/AM_FileArchiveVerify.h"

#include <string>

class AM_SoundsetPresetInspector final : public AM_FileArchive::PresetInspector {
public:
    explicit AM_SoundsetPresetInspector(std::string product) : product_(std::move(product)) {}

    std::optional<std::int32_t> productKind(const std::string& product) const override;
    Detection detectFileType(const boost::filesystem::path& entry, const std::uint8_t* bytes, std::size_t size,
                             const std::string& product, const std::string& module, bool nksMode) const override;
    std::pair<std::string, std::string> authorAndBank(const std::uint8_t* bytes, std::size_t size) const override;
    std::optional<std::string> moduleShortName(const std::string&) const override { return std::nullopt; }

private:
    std::string product_;
};
