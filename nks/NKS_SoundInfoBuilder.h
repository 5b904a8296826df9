#pragma once
// The sound description of an NKS file from a preset: identity from the
// caller, bank, author, comment and tags from the patch text's metadata
// block, tags turned into NKS types and modes through the NKS mapping and
// kept only when the NKS taxonomy of the tags database's kind and version
// knows them.

#include "nks/NKS_File.h"
#include "nks/NKS_Mapping.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Identity of the sound, filled by the NKS preset writer.
struct NksSoundInfoSource
{
    std::string name;                   // the preset's name
    std::string vendor;                 // the maker's name
    std::string deviceType;             // "INST" or "FX"
    std::vector<std::string> bankChain; // the product's name; the metadata's Bank is appended
};

/// [main] Fills `data` (nothing when null) from the identity, the patch text
/// and the mapping (none: no tag lookups). A failed identity check leaves
/// `data` untouched. Throws only what the NKS_Data setters throw.
void buildNksSoundInfo(NKS_Data* data, NksSoundInfoSource& source, const NKS_Mapping* mapping,
                       const char* patchText, std::size_t length, const AM_Tags::Description& tags);

/// [any] The single-quoted value after `label` (its first `labelLength`
/// characters) behind the first "@meta" (else "@Meta") of the zero-terminated
/// `text`; empty when anything is missing. Backslashes stay.
std::string readMetaValue(const char* text, const char* label, std::size_t labelLength);

/// [any] Resolves a metadata value's escapes in place: backslash-r becomes a
/// line feed, backslash-n and backslash-t stay, a backslash before any other
/// character is dropped.
void unescapeMetaText(std::string& text);
