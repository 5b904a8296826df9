#pragma once
// Whether a sound set was made for the running product: the check the
// archive receiver runs before it installs, unpacks or packs dropped sets,
// and the text that stands for a set in drop labels.
//
// Design note:
// - Pure checks over opened readers and the product's identity; no state,
//   any thread (the receiver calls them on the main thread).
// - A set without "main_product" is accepted only as an NKS-previews
//   archive: named "<product>_NKS_Previews.zip", every entry below a first
//   element ".previews" exactly, none of them a link, and no entry refused by
//   the reader (an unsafe name is left out of the listing, so it must not
//   pass unseen). An archive without entries passes.
// - The product family: a plug-in whose main product is "FenkoXT" also
//   accepts sets of the family "Fenko2" that hold exactly the sub-product
//   "Fenko2".

#include "archive/AM_FileArchiveReader.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace AM_FileArchive {

/// The running product as the checks see it.
struct ProductIdentity {
    std::string mainProduct;   // the product family (the view manager's main product name)
    std::string product;       // the product itself
    std::uint32_t version = 0; // in the readers' encoding: major << 16 | minor << 8 | patch
};

/// The outcome of checkArchives.
struct ArchiveCheck {
    bool accepted = false;
    std::string description; // of the last path examined (empty when none was opened)
    std::string reason;      // why the set was refused, in words for the user (empty when accepted)
};

/// [any] Whether the set that `reader` opened fits `identity`; when it does
/// not and `reason` is given, why (for the user: "it was made for ...").
bool productCompatible(const ProductIdentity& identity, const Reader& reader, std::string* reason = nullptr);

/// [any] The text for a set in drop labels: its manifest's "title", else
/// the stem of the reader's path (a trailing "/" removed).
std::string takeDescription(const Reader& reader);

/// [any] Opens each path in order and checks it; stops at the first that
/// has no reader, does not open or does not fit (not accepted, with the
/// reason, which is logged too). An empty list is accepted. The description
/// is that of the last path opened, also when it was rejected. Reads the
/// listing and the manifest: call it off the host's main thread.
/// With `filesOnly` a path that is no regular file (a folder, a FIFO, a
/// device) is refused as well.
ArchiveCheck checkArchives(const std::vector<boost::filesystem::path>& paths, const ProductIdentity& identity,
                           bool filesOnly = false);

} // namespace AM_FileArchive
