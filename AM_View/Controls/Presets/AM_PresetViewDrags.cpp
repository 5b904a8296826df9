#include "AM_View/Controls/Presets/AM_PresetViewDrags.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <variant>

namespace fs = boost::filesystem;

namespace AM_PresetViewDrags {

namespace {

constexpr char kNotAllowed[] = "Not Allowed";
constexpr int32_t kFileItems = 1;

// Whether `inner` is `outer` or lies below it (whole components).
bool sameOrBelow(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) {
            return false;
        }
    }
    return true;
}

} // namespace

void TextRequests::open(AM_ViewManBase& viewMan, AM_ViewControl* client, int32_t code, const std::string& target,
                        const std::string& offered, const std::string& action)
{
    auto request = std::make_unique<TextRequest>();
    request->code = code;
    request->target = target;
    request->action = action;
    const std::string text = AM_Menu::cutTitle(offered, OFFER_BYTES);
    std::memcpy(request->buffer.data(), text.data(), text.size());
    request->buffer[text.size()] = '\0';
    TextRequest* record = request.get();
    records.push_back(std::move(request));
    viewMan.requestTextInput(client, TextRequest::BUFFER_SIZE, record->buffer.data(), record);
}

std::unique_ptr<TextRequest> TextRequests::take(const void* data)
{
    const auto held =
        std::find_if(records.begin(), records.end(), [data](const auto& request) { return request.get() == data; });
    if (held == records.end()) {
        return nullptr;
    }
    std::unique_ptr<TextRequest> request = std::move(*held);
    records.erase(held);
    return request;
}

std::optional<int32_t> itemKindOfList(int32_t listKind, const char* who)
{
    switch (listKind) {
    case 0:
        return 3;
    case 2:
        return 5;
    case 4:
        return 6;
    default:
        logMessage("%s: unsupported type: list kind %d takes no drags", who, listKind);
        return std::nullopt;
    }
}

std::optional<std::string> sourceTypeOf(const AM_DragDrop::DragRecord& drag)
{
    if (auto* source = dynamic_cast<DragSource*>(drag.initiator)) {
        return source->getDragSourceType();
    }
    if (drag.initiator || !drag.sourceIdentity.empty()) {
        return drag.sourceIdentity;
    }
    return std::nullopt;
}

bool pathsAcceptable(const AM_DragDrop::DragRecord& drag, const fs::path& target, const char* who)
{
    boost::system::error_code error;
    const fs::path canonicalTarget = target.empty() ? fs::path() : fs::weakly_canonical(target, error);
    if (error) {
        logMessage("%s: drop refused: the target '%s' cannot be resolved", who, target.c_str());
        return false;
    }
    for (const AM_Clipboard::Item& item : drag.items) {
        const auto* paths = std::get_if<0>(&item.payload);
        if (item.type != kFileItems || !paths) {
            continue;
        }
        for (const std::string& text : *paths) {
            const fs::file_status status = fs::symlink_status(text, error);
            if (error || (status.type() != fs::regular_file && status.type() != fs::directory_file)) {
                logMessage("%s: drop refused: '%s' is no regular file or folder (links are not followed)", who,
                           text.c_str());
                return false;
            }
            if (status.type() == fs::directory_file) {
                const fs::path folder = fs::canonical(text, error);
                if (error || (!canonicalTarget.empty() && sameOrBelow(canonicalTarget, folder))) {
                    logMessage("%s: drop refused: the folder '%s' would go into itself", who, text.c_str());
                    return false;
                }
            }
        }
    }
    return true;
}

AM_Clipboard::DropContext contextOf(const AM_DragDrop::DragRecord& drag)
{
    AM_Clipboard::DropContext context;
    context.items = drag.items;
    context.initiator = drag.initiator;
    context.allowedOperations = drag.allowedOperations;
    context.heldKeys = drag.heldKeys;
    return context;
}

AM_DragDrop::Feedback notAllowed()
{
    AM_DragDrop::Feedback answer;
    answer.text = kNotAllowed;
    return answer;
}

AM_DragDrop::Feedback feedbackOf(const DropAction& action, const AM_Clipboard::DropContext& context)
{
    if (action.action == 0 || context.operation == 0) {
        return notAllowed();
    }
    AM_DragDrop::Feedback answer;
    answer.action = context.operation;
    answer.text = action.label;
    answer.detail = action.labelArgument;
    // The count of presets the drop affects: the file folders give it as
    // the second number, the library folders as the first.
    answer.extra = action.action == context.operation ? action.extra : action.action;
    return answer;
}

AM_DragDrop::Feedback answerOf(PresetFolder& folder, const AM_Clipboard::DropContext& context)
{
    const DropAction action = folder.getDropActions(context);
    return feedbackOf(action, context);
}

} // namespace AM_PresetViewDrags
