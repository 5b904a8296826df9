// Feeds arbitrary bytes as a typed name (the folder and preset prompts) and
// as the item list of a drop onto a preset view: a name the check accepts
// holds nothing that could leave its folder and reads back the same; the
// drop checks never throw, and an answer that allows nothing says so.

#include "AM_View/Controls/Presets/AM_PresetViewDrags.h"
#include "platform/AM_FileNames.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void checkName(const std::string& typed)
{
    const std::optional<std::string> name = ModulePresetList::checkTypedName(typed);
    if (!name)
        return;
    if (name->empty() || *name == "." || *name == ".." || name->front() == '.' ||
        name->find('/') != std::string::npos || !isValidFileName(name->data(), name->size()) ||
        !isSafePathComponent(*name))
        std::abort();
    for (const char c : *name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            std::abort();
    }
    if (name->front() == ' ' || name->back() == ' ' || ModulePresetList::checkTypedName(*name) != name)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkName(text);

    // The same bytes as a drop: items of the kinds the first byte names, one path a line.
    AM_DragDrop::DragRecord drag;
    AM_Clipboard::Item item;
    item.type = data[0] & 1 ? 1 : 0;
    item.kind = data[0] >> 1 & 7;
    std::vector<std::string> paths;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            paths.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    paths.push_back(line);
    item.payload = paths;
    drag.items.push_back(item);
    drag.sourceIdentity = paths.front();
    boost::system::error_code error;
    const boost::filesystem::path target = boost::filesystem::temp_directory_path(error);
    (void)AM_PresetViewDrags::pathsAcceptable(drag, target, "fuzz");
    (void)AM_PresetViewDrags::sourceTypeOf(drag);
    (void)AM_PresetViewDrags::itemKindOfList(static_cast<int32_t>(data[0]) - 128, "fuzz");
    DropAction action;
    action.action = data[0] & 2 ? 1 : 0;
    action.label = line;
    AM_Clipboard::DropContext context = AM_PresetViewDrags::contextOf(drag);
    context.operation = data[0] & 4 ? AM_Clipboard::kDropCopy : 0;
    const AM_DragDrop::Feedback answer = AM_PresetViewDrags::feedbackOf(action, context);
    if ((action.action == 0 || context.operation == 0) && (answer.action != 0 || answer.text != "Not Allowed"))
        std::abort();
    return 0;
}
