#pragma once
// The NKS taxonomy: the fixed vocabulary of NKS sound types and modes that the
// tags-database build admits into its NKS tables and that the NKS sound-info
// builder keeps in a preset's description.
//
// Design note:
// - Eight constant lists: one mode list and one type list per NKS version
//   index (0 NKS 1.0, 1 NKS 1.5) and kind (0 instrument, any other value
//   effect). Any other version index selects empty lists, so nothing matches.
// - A type list holds, per type, the row of the type alone (empty sub-type)
//   and then one row per sub-type. Only membership matters; order is kept
//   for readers of the lists.
// - Comparisons are exact: same length, same bytes, no case folding.
// - The lists are compile-time constants: any thread reads them without a lock.

#include <cstdint>
#include <span>
#include <string_view>

/// One row of a type list: a type and a sub-type (empty for the type alone).
struct NksTypeName {
    std::string_view type;
    std::string_view subType;
};

/// [any] The mode list of a version index and kind.
std::span<const std::string_view> nksModeList(std::int32_t versionIndex, std::int32_t kind) noexcept;

/// [any] The type list of a version index and kind.
std::span<const NksTypeName> nksTypeList(std::int32_t versionIndex, std::int32_t kind) noexcept;

/// [any] Whether the type list of `kind` and `versionIndex` holds the pair; an
/// empty sub-type matches the row of the type alone. Called by the
/// tags-database build and the NKS sound-info builder.
bool matchNksTypeName(std::string_view type, std::string_view subType, std::int32_t kind,
                      std::int32_t versionIndex) noexcept;

/// [any] Whether `mode` is a name of the mode list of `kind` and
/// `versionIndex`; the empty mode never is.
bool isNksMode(std::string_view mode, std::int32_t kind, std::int32_t versionIndex) noexcept;
