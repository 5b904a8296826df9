#pragma once
// NKS_Mapping: which NKS types and modes a preset's tags stand for. The
// sound-info builder asks it; NKS_DefaultMapping fills it from the NKS rows
// of the tags database. Names are matched through the tag description
// (names or alternative names) and stored under the canonical names.

#include "presets/AM_TagModel.h"

#include <string>
#include <utility>
#include <vector>

/// A tag group's name and a tag's name in it (category, sub-category).
using NksCategoryKey = std::pair<std::string, std::string>;
/// An NKS type and sub-type (the sub-type may be empty).
using NksTypePath = std::pair<std::string, std::string>;

class NKS_Mapping
{
public:
    /// [main] Types for a category key; `features` decides mono presets.
    virtual std::vector<NksTypePath> typesForCategory(const NksCategoryKey& category,
                                                      const std::vector<std::string>& features,
                                                      const std::vector<std::string>& characters,
                                                      const AM_Tags::Description& tags) const = 0;
    /// [main] Modes for a category key.
    virtual std::vector<std::string> modesForCategory(const NksCategoryKey& category,
                                                      const std::vector<std::string>& features,
                                                      const std::vector<std::string>& characters,
                                                      const AM_Tags::Description& tags) const = 0;
    /// [main] Modes for a feature tag.
    virtual std::vector<std::string> modesForFeature(const std::string& feature,
                                                     const std::vector<NksCategoryKey>& categories,
                                                     const std::vector<std::string>& characters,
                                                     const AM_Tags::Description& tags) const = 0;
    /// [main] Modes for a character tag.
    virtual std::vector<std::string> modesForCharacter(const std::string& character,
                                                       const std::vector<NksCategoryKey>& categories,
                                                       const std::vector<std::string>& characters,
                                                       const AM_Tags::Description& tags) const = 0;
    /// [main] Types and modes every preset starts with.
    virtual std::vector<NksTypePath> predefinedTypes() const = 0;
    virtual std::vector<std::string> predefinedModes() const = 0;

    /// [main, database start] One row each; rows that cannot be matched are dropped.
    virtual void addTypeMapping(std::int32_t mapType, const std::string& category, const std::string& subCategory,
                                const std::string& type, const std::string& subType,
                                const AM_Tags::Description& tags) = 0;
    virtual void addFeatureMode(const std::string& feature, const std::string& mode,
                                const AM_Tags::TagGroup* featuresGroup) = 0;
    virtual void addCharacterMode(const std::string& character, const std::string& mode,
                                  const AM_Tags::TagGroup* characterGroup) = 0;
    virtual void addCategoryMode(const std::string& category, const std::string& subCategory, const std::string& mode,
                                 const AM_Tags::Description& tags) = 0;
    virtual void addPredefinedType(const std::string& type, const std::string& subType) = 0;
    virtual void addPredefinedMode(const std::string& mode) = 0;

    virtual ~NKS_Mapping() = default;
};
