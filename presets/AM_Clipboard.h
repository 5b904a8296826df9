#pragma once
// The clipboard and drag-and-drop items that preset folders hand out and
// receive: the part of the window system's clipboard that the preset code
// uses (item, promiser, initiator, drop context).
//
// Items are values: copying one copies its user data and payload. They are
// made and read on the host's main thread.

#include "archive/AM_UserDataMixIn.h"

#include <boost/any.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace AM_Clipboard {

class Item;

/// The object that fulfils promised items: writes what an item stands for
/// into a target directory when the receiver asks for real paths.
class Promiser {
public:
    virtual ~Promiser() = default;
    /// [main] Writes the item's files into `target` and answers their paths.
    virtual std::vector<std::string> getPromisedPaths(Item& item, const std::string& target) = 0;
};

/// The object that started a drag (a browser view).
class Initiator {
public:
    virtual ~Initiator() = default;
};

/// One clipboard or drag item.
class Item : public AM_UserDataMixIn {
public:
    /// Payload alternatives: 0 paths, 1 plain values, 2 a text, 3 the promiser.
    using Payload = std::variant<std::vector<std::string>, std::vector<boost::any>, std::string, Promiser*>;

    std::int32_t type = 0;  // 1: file-system objects
    std::int32_t kind = 0;  // 1 folder or files, 2 ZIP archive, 3 preset files (lists of every format),
                            // 4 further preset files, 5 module presets, 6 tuning files, 9 favourites file
    bool promised = false;  // the paths are produced on request by the promiser
    Payload payload;
};

/// Operation bits of a drop: what a source allows, what a target chooses.
enum DropOperation : std::int32_t {
    kDropNone = 0,
    kDropUnpack = 1,
    kDropMove = 2,
    kDropCopy = 4,
};

/// Key bit of DropContext::heldKeys: the copy/move toggle key is held.
inline constexpr std::int32_t kDropToggleKey = 2;

/// What the browser hands a folder when a drag hovers over it or drops.
/// The target's getDropActions writes `operation` (a hover changes nothing
/// else); its drop reads it.
struct DropContext {
    std::vector<Item> items;
    Initiator* initiator = nullptr;     // the drag's source view, null from outside
    std::int32_t allowedOperations = 0; // what the source allows (DropOperation bits: 1 unpack or import,
                                        // 2 move, 4 copy; 16 assign meta data, a mark or a changed tag, 32 add a tag)
    std::int32_t heldKeys = 0;          // kDropToggleKey: the copy/move toggle key is held
    // The operation chosen for the drop (DropOperation): getDropActions writes it (through
    // the const context the browser hands it while hovering), drop reads it.
    mutable std::int32_t operation = 0;
};

/// User-data keys of items.
inline const std::string kDropNameKey = "DropName";
inline const std::string kPromisedPathKey = "PromisedPath";
/// User-data key of a preset list: the paths a copy onto a file folder created.
inline const std::string kResultingPathsKey = "ResultingPaths";

} // namespace AM_Clipboard
