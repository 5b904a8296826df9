#pragma once
// NKS_DefaultMapping: the lookup tables of the NKS rows of a tags database.
//
// Design note:
// - Keys are canonical names (a group's or tag's stored name, found by name
//   or alternative name); maps order them byte-wise. Lists keep row order
//   and duplicates (the sound-info builder removes them).
// - Filled once on the thread that opens the preset database, then only read.

#include "nks/NKS_Mapping.h"

#include <map>
#include <memory>

class NKS_DefaultMapping : public NKS_Mapping
{
public:
    /// [main, database start] A mapping filled from the tag description's NKS
    /// rows in the loader's order (predefined types and modes, type mappings,
    /// feature, character and category modes); null when the description
    /// holds no NKS rows (fewer than two tag groups).
    static std::unique_ptr<NKS_DefaultMapping> fromDescription(const AM_Tags::Description& tags);

    std::vector<NksTypePath> typesForCategory(const NksCategoryKey& category, const std::vector<std::string>& features,
                                              const std::vector<std::string>& characters,
                                              const AM_Tags::Description& tags) const override;
    std::vector<std::string> modesForCategory(const NksCategoryKey& category, const std::vector<std::string>& features,
                                              const std::vector<std::string>& characters,
                                              const AM_Tags::Description& tags) const override;
    std::vector<std::string> modesForFeature(const std::string& feature, const std::vector<NksCategoryKey>& categories,
                                             const std::vector<std::string>& characters,
                                             const AM_Tags::Description& tags) const override;
    std::vector<std::string> modesForCharacter(const std::string& character,
                                               const std::vector<NksCategoryKey>& categories,
                                               const std::vector<std::string>& characters,
                                               const AM_Tags::Description& tags) const override;
    std::vector<NksTypePath> predefinedTypes() const override { return predefinedTypeList; }
    std::vector<std::string> predefinedModes() const override { return predefinedModeList; }

    void addTypeMapping(std::int32_t mapType, const std::string& category, const std::string& subCategory,
                        const std::string& type, const std::string& subType, const AM_Tags::Description& tags) override;
    void addFeatureMode(const std::string& feature, const std::string& mode,
                        const AM_Tags::TagGroup* featuresGroup) override;
    void addCharacterMode(const std::string& character, const std::string& mode,
                          const AM_Tags::TagGroup* characterGroup) override;
    void addCategoryMode(const std::string& category, const std::string& subCategory, const std::string& mode,
                         const AM_Tags::Description& tags) override;
    void addPredefinedType(const std::string& type, const std::string& subType) override;
    void addPredefinedMode(const std::string& mode) override;

private:
    std::map<NksCategoryKey, std::vector<NksTypePath>> typesForAnyPreset;
    std::map<NksCategoryKey, std::vector<NksTypePath>> typesForMonoPresets;
    std::map<NksCategoryKey, std::vector<NksTypePath>> typesForOtherPresets;
    std::map<std::string, std::vector<std::string>> modesByFeature;
    std::map<std::string, std::vector<std::string>> modesByCharacter;
    std::map<NksCategoryKey, std::vector<std::string>> modesByCategory;
    std::vector<NksTypePath> predefinedTypeList;
    std::vector<std::string> predefinedModeList;
};
