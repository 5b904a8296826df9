#pragma once
// The conversion of one listed ".z2o" preset into an NKS file: the sound
// description from the preset's name and its metadata block (author, bank,
// comment, and the tags turned into NKS types and modes through the tags
// database's NKS rows), the controller pages, the plug-in id as "VST.magic"
// and the patch chunk "#pgm=" name + patch text, as the NKS reader and the
// instrument's NKS loading expect it.
//
// Design notes:
// - The preset is outside input: it is opened as a regular file with the
//   size limit of a preset before a byte is read, and it must be a patch
//   (a "#AM=" line).
// - The file goes to a free name in the folder ("Kick.nksf", else
//   "Kick 1.nksf", ...) and is written through a temporary file and a rename,
//   so a failure leaves no half file. Every failure throws.
// - [main] only, as the preset list that calls it.

#include "nks/AM_ControllerLayout.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

class PresetListItem;
namespace AM_Tags {
class Description;
}

/// What an NKS file says of the instrument it was made for.
struct NksPresetTarget {
    std::string vendor;                                  // the maker's name
    std::string productName;                             // the first bank-chain entry
    bool instrument = true;                              // "INST" and ".nksf", else "FX" and ".nksfx"
    std::int32_t pluginId = 0;                           // "VST.magic"
    std::vector<AM_ControllerLayoutPage> controllerPages; // at least one page
};

/// [main] Writes the ".z2o" preset of `item` as an NKS file into the existing
/// folder `folder` and answers the file made. `tags` (may be null: no types
/// or modes from tags beyond the default) is the tag model of a ready
/// database. Throws std::runtime_error (or what the NKS writer throws) for an
/// item without entry, another format, an unreadable preset, no free name or
/// a failed write.
boost::filesystem::path convertPresetToNks(const PresetListItem& item, const boost::filesystem::path& folder,
                                           const NksPresetTarget& target, const AM_Tags::Description* tags);
