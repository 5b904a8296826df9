#pragma once
// The private folder of this process into which drag sources write the
// files they promised when a drop inside the browser asks for them (a
// favourites file dragged from a mark folder onto another).
//
// Design note:
// - One folder per process, made on first use with mkdtemp (mode 0700,
//   owned by this user, a fresh name nobody could have prepared): below
//   $XDG_RUNTIME_DIR when that is a folder of this user that nobody else
//   may write, else below the product's cache folder ($XDG_CACHE_HOME or
//   ~/.cache, then maker and product). No shared temporary folder is used,
//   emptied or removed, so another user can neither read what lands there
//   nor swap or redirect it, and two processes never meet.
// - Each request empties the folder first (what an earlier drop left); a
//   folder that is no longer the one made (gone, replaced, another owner or
//   mode) is left alone and a new one is made.
// - The folder and everything in it is removed when the library unloads
//   (a static object's destructor), or by removeFolder.
// - Main thread only.

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

namespace AM_PromiseFolder {

/// [main] The private folder, emptied, for promised files; none (with the
/// reason in `error`) when it cannot be made. `maker` and `product` name the
/// cache folder used when there is no private runtime folder.
std::optional<boost::filesystem::path> emptiedFolder(const std::string& maker, const std::string& product,
                                                     std::string& error);

/// [main] The folder made so far, if any.
std::optional<boost::filesystem::path> currentFolder();

/// [main] Removes the folder with its contents now; the next request makes
/// a new one. The tests call it; the library's unload does it otherwise.
void removeFolder();

} // namespace AM_PromiseFolder
