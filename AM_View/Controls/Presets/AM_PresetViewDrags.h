#pragma once
// What the preset selector and the folder tree share for their menus'
// prompts and for drag and drop: the record of one open name prompt, the
// drag-source interface the drag machinery would ask, the appearance of a
// dragged row, and the checks every drop onto a preset view goes through.
//
// Design notes:
// - Prompts: each prompt is a record of its own (request code, the target's
//   path, its own text buffer), owned by the view that opened it and handed
//   to the view manager as the request's data; message 67 brings that data
//   back. An answer whose record the view no longer holds, or whose target
//   is gone, is dropped with a logged line. No buffer is shared between
//   views or editors.
// - Drops: nothing dropped is trusted. Only file items (type 1) of the
//   list's kind are looked at, and every path they carry must be a regular
//   file or a folder that is no link, and no dropped folder may hold the
//   target. Refusals answer "Not Allowed" with one logged line.
// - Drag sources: the editor starts no drag on this platform (no drag
//   reaches it from other programs either); the source side answers the
//   drag machinery of a view manager that would.
// - Threads: the editor (host main) thread only.

#include "presets/AM_Clipboard.h"
#include "presets/PresetFolder.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_Graphic;
class AM_ViewControl;
class AM_ViewManBase;

namespace AM_PresetViewDrags {

/// One open name prompt of a preset view.
struct TextRequest {
    static constexpr int32_t BUFFER_SIZE = 64;
    int32_t code = 0;         // what the answer is for (the view's request codes)
    std::string target;       // the preset's path or the folder's tree path
    std::string action;       // the folder action the answer runs (names after a drop)
    std::array<char, BUFFER_SIZE> buffer{}; // the prompt's text, then the answer
};

/// The open prompts of one view, each record owned here and handed to the
/// view manager as its request's data.
class TextRequests {
public:
    /// The longest offered text in bytes (cut on a character boundary).
    static constexpr size_t OFFER_BYTES = 62;

    /// [main] Asks viewMan for a text for `client` in a new record holding
    /// code, target, action and `offered`; the view manager cancels an open
    /// request of its editor first (its answer finds its record still here).
    void open(AM_ViewManBase& viewMan, AM_ViewControl* client, int32_t code, const std::string& target,
              const std::string& offered, const std::string& action = std::string());
    /// [main] The record an answer's data names, taken out; null when this
    /// view holds no such record (the caller logs the dropped answer).
    std::unique_ptr<TextRequest> take(const void* data);
    size_t size() const { return records.size(); }

private:
    std::vector<std::unique_ptr<TextRequest>> records;
};

/// The name of a colour left at its default.
inline constexpr char kPlainColourName[] = "plain colour";

/// How a dragged row looks: position, row size, icon and text rectangles
/// (x, y, w, h), the icon, the text, two colours, the text size and offset.
struct DragItemAppearance {
    float position[2] = {0.0f, 0.0f};
    float rowWidth = 0.0f;
    float rowHeight = 0.0f;
    float iconRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const AM_Graphic* icon = nullptr;
    float textRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string text;
    std::string textColour = kPlainColourName; // the two colours, by name (drawn with the
    std::string backColour = kPlainColourName; // default colour of that name)
    float textSize = 0.0f;
    float textVOffset = 0.0f;
};

/// The drag-source side of a preset view: what the drag machinery asks.
class DragSource : public AM_Clipboard::Initiator, public AM_Clipboard::Promiser {
public:
    /// [main] Appends the items of the drag that starts.
    virtual void createDragItems(std::vector<AM_Clipboard::Item>& items) = 0;
    /// [main] The operations the source allows (AM_Clipboard::DropOperation bits and more).
    virtual int32_t getOfferedDragActions() = 0;
    /// [main] The drag ended; `result` 0 when the files were moved away.
    virtual void dragCompleted(const std::vector<std::string>& paths, int32_t result) = 0;
    /// [main] The list identity a target compares with its own (short module type).
    virtual std::string getDragSourceType() = 0;
    /// [main] The appearance of the dragged row for `path` (empty: the dragged one).
    virtual DragItemAppearance getDragColours(const std::string& path, int32_t mode) = 0;
};

/// The clipboard item kind of a list kind: 0 -> 3, 2 -> 5, 4 -> 6; none
/// (logged as "unsupported type" for `who`) for any other kind.
std::optional<int32_t> itemKindOfList(int32_t listKind, const char* who);

/// The identity of the drag's source when it started in the editor (its
/// getDragSourceType, else the record's sourceIdentity); none for a drag
/// from outside.
std::optional<std::string> sourceTypeOf(const AM_DragDrop::DragRecord& drag);

/// [main] Whether every path of the drag's file items is a regular file or
/// a folder that is no link, and no dropped folder is `target` or holds it
/// (canonical paths, whole components). Logs one line for a refusal.
bool pathsAcceptable(const AM_DragDrop::DragRecord& drag, const boost::filesystem::path& target, const char* who);

/// The folder's drop context for a drag.
AM_Clipboard::DropContext contextOf(const AM_DragDrop::DragRecord& drag);

/// The feedback of a folder's drop answer for `context`: the operation the
/// folder chose (left in the context by every folder kind) and its texts;
/// "Not Allowed" when it allows none or chose no operation.
AM_DragDrop::Feedback feedbackOf(const DropAction& action, const AM_Clipboard::DropContext& context);
/// The folder's answer for the drag, through feedbackOf; `context` keeps the chosen operation for the drop.
AM_DragDrop::Feedback answerOf(PresetFolder& folder, const AM_Clipboard::DropContext& context);

/// The answer that allows nothing.
AM_DragDrop::Feedback notAllowed();

} // namespace AM_PresetViewDrags
