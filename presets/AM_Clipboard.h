#pragma once
// The clipboard and drag-and-drop items that preset folders hand out and
// receive: the part of the window system's clipboard that the preset code
// uses (item, promiser, initiator, drop context), and the editor's drags:
// the drag record a window layer (or the editor itself) reports and the
// receiver interface of drop targets (AM_DragDrop).
//
// Items are values: copying one copies its user data and payload. They are
// made and read on the host's main thread.
//
// Drag life (the view manager routes it, AM_ViewMan_DragDrop.cpp):
//   dragOver (repeated; the target under the pointer gets dragEntered when
//   it becomes the target, the one it replaces dragLeft) -> drop or dragLeft.

#include "archive/AM_UserDataMixIn.h"

#include <boost/any.hpp>

#include <array>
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
    bool singleElement = false; // the item counts as one element whatever it holds
    Payload payload;

    /// [main] Elements a drag of this item carries: 1 for a single element,
    /// the number of paths of a path list, else 0.
    std::int32_t countElements() const
    {
        if (singleElement)
            return 1;
        if (const auto* paths = std::get_if<0>(&payload))
            return static_cast<std::int32_t>(paths->size());
        return 0;
    }
};

/// The "DropSource" user data of an item: where the dragged item comes from.
enum DropSource : std::int32_t {
    kDropSourceFiles = 0, // paths dropped from outside, grouped by makeItemsFromPaths
    kDropSourcePresetSelector = 2, // presets dragged out of the preset list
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
/// Key bit of DropContext::heldKeys and DragRecord::heldKeys: the alternate
/// operation of a sound-set drop (unpack an archive, pack a folder) instead
/// of installing it.
inline constexpr std::int32_t kDropAlternateKey = 1;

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
/// Keys of items made from dropped paths: a DropSource value, the product
/// and the short module type that the file scanner found.
inline const std::string kDropSourceKey = "DropSource";
inline const std::string kProductKey = "Product";
inline const std::string kShortModuleTypeKey = "ShortModuleType";
inline const std::string kPromisedPathKey = "PromisedPath";
/// Key of a drag's items: where each dragged path's row is shown (PathItemPositions).
inline const std::string kPathItemPositionsKey = "PathItemPositions";
/// One window point per dragged path.
using PathItemPositions = std::vector<std::array<float, 2>>;
/// User-data key of a preset list: the paths a copy onto a file folder created.
inline const std::string kResultingPathsKey = "ResultingPaths";

} // namespace AM_Clipboard

namespace AM_DragDrop {

/// What a drop target answers while a drag hovers over it.
struct Feedback {
    std::int32_t action = 0; // the accepted action (DropOperation bits; 0 refused)
    std::string text;        // what the pointer shows ("Not Allowed" over no target)
    std::string detail;      // a second line
    std::int32_t extra = 0;  // a further value of the target's own
};

/// One drag, as the window layer (or the editor's own drag) reports it to
/// the view manager. The feedback is written by the view manager; `changed`
/// tells the reporter to show the new texts and is cleared by it.
struct DragRecord {
    float position[2] = {};                   // in view units
    std::vector<AM_Clipboard::Item> items;    // what is dragged
    AM_Clipboard::Initiator* initiator = nullptr;
    Feedback feedback;
    std::int32_t elementCount = 0;            // recomputed when the drag leaves
    bool changed = false;                     // the feedback texts changed
    std::int32_t allowedOperations = 0;       // what the source allows (AM_Clipboard::DropOperation bits)
    std::int32_t heldKeys = 0;                // AM_Clipboard::kDropToggleKey: the copy key is held
    std::string sourceIdentity;               // the source's list identity (shortModuleType); empty: none
};

/// The interface of drop targets: controls that take drops (the preset
/// views, the information display) and the sound-set installation.
class Receiver {
public:
    virtual ~Receiver() = default;
    /// [main] The drag reached this target.
    virtual void dragEntered(DragRecord& drag) = 0;
    /// [main] The drag moves over this target: what it would do.
    virtual Feedback dragOver(DragRecord& drag) = 0;
    /// [main] The drag left this target (or ended without a drop).
    virtual void dragLeft(DragRecord& drag) = 0;
    /// [main] The drag was dropped on this target: its result (0 nothing done).
    virtual std::int32_t drop(DragRecord& drag) = 0;
};

/// The receiver of a running sound-set installation: while it is set on the
/// view manager it takes every drag, and the preset side is busy while it
/// runs an archive operation.
class ArchiveReceiver : public Receiver {
public:
    /// [main] Whether an install, unpack or verify is running.
    virtual bool isArchiveOperationRunning() const = 0;
};

} // namespace AM_DragDrop
