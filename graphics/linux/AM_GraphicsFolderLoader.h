#pragma once
// The graphics-folder loader: a skin's folder tree of PNG files becomes
// image graphics of the view manager's chain, and every folder named
// "Animations" or "Stickers" one multi-frame graphic whose frames are the
// PNG files below it. Images are not decoded here; they load lazily.
//
// Design notes:
// - Order: each folder's entries sorted as boost::filesystem paths (byte
//   by byte: "Logo.PNG" before "logo.png", "10.png" before "9.png"); a
//   sub-folder is read where it stands in that order.
// - A PNG file is a regular file whose path matches "*.png" ignoring case;
//   a folder named "x.png" is still a folder. Its graphic's folder index is
//   that of the name of the folder it lies in (0 for a name that is no
//   graphic category). Frames are sorted by name by their multi-frame
//   graphic; a multi-frame folder inside another still adds a graphic of
//   its own to the chain.
// - Confinement: the tree is outside input. Symbolic links are followed
//   only to places inside the folder first given (whole components of
//   canonical paths); every real folder is read once, so a link cycle or a
//   second link to a folder adds nothing; at most MAX_DEPTH folder levels
//   are read. An unreadable folder, an entry whose status cannot be read, a
//   link out of the tree, a folder seen before and a folder too deep each
//   log one line and are skipped; the rest of the skin loads.
// - No exception leaves the loader: boost::filesystem's error-code forms only.
// - Threads: the editor (host main) thread, with the image loader stopped
//   (AM_ImageLoader.h), since it adds to the graphic chain.

#include <boost/filesystem/path.hpp>

#include <cstdint>

class AM_ViewManBase;

namespace AM_GraphicsFolderLoader {

/// Folder levels read below and including the folder given.
inline constexpr int32_t MAX_DEPTH = 16;

/// [main] Loads the folder tree at folderPath into viewMan's graphic chain
/// as graphics of skin skinIndex (see the design notes); returns the number
/// of graphics made, frames included. The view manager's folder-loading
/// operation calls it for a skin's image folder.
int32_t loadGraphicsFolder(AM_ViewManBase* viewMan, const boost::filesystem::path& folderPath, int32_t skinIndex);

/// [tests] Makes the listing of the folder at that path fail as an
/// unreadable one would (the tests run as root, for whom no folder is
/// unreadable); an empty path ends it.
void failListingForTesting(const boost::filesystem::path& folder);

} // namespace AM_GraphicsFolderLoader
