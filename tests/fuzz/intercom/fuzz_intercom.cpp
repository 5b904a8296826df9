// Feeds arbitrary bytes as inter-component message texts. The input is a
// list of texts separated by zero bytes; each is, in turn:
// - parsed with the engine's and the editor's limits: at most eight targets
//   of at most 32 characters, a message name of at most 32, an argument no
//   longer than the text;
// - dispatched on the engine side (named objects, groups, "Preferences");
// - cut at 0x01 bytes into targets, message and argument, posted into the
//   ring (the slot text never passes its 512 bytes) and sent through the
//   bridge, which sends it whole or not at all;
// - delivered on the editor side, directly and through the bridge's drain.
// Whatever the bytes, nothing is read or written out of bounds and the
// current message is cleared after each delivery.

#include "AM_View/support/AM_InterComRig.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkParsed(const AM_InterComObject::Parsed& parsed, size_t textLength)
{
    check(parsed.targetCount >= 0 && parsed.targetCount <= AM_InterComObject::kMaxTargets);
    for (int t = 0; t < parsed.targetCount; ++t) {
        check(strnlen(parsed.targets[t], AM_InterComObject::kNameSize) < AM_InterComObject::kNameSize);
    }
    check(strnlen(parsed.message, AM_InterComObject::kNameSize) < AM_InterComObject::kNameSize);
    check(parsed.argument.size() <= textLength);
}

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AM_InterComTest::Rig rig;
    rig.addControl("MidiLearnPane");
    rig.addControl("MidiAssignMenu");
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const std::string& text : splitAt(input, '\0')) {
        AM_InterComObject::Parsed parsed;
        AM_InterComObject::parse(text.c_str(), AM_InterComObject::kEditorReadLimit, parsed);
        checkParsed(parsed, text.size());
        AM_InterComObject::parse(text.c_str(), static_cast<int>(text.size()), parsed);
        checkParsed(parsed, text.size());

        rig.ring->dispatchText(text.data(), text.size());
        check(rig.ring->getCurrentMessage() == nullptr);

        const std::vector<std::string> parts = splitAt(text, '\x01');
        const char* targets = parts[0].c_str();
        const char* message = parts.size() > 1 ? parts[1].c_str() : "";
        const char* argument = parts.size() > 2 ? parts[2].c_str() : "";
        check(rig.ring->postMessage(targets, message, argument));
        const size_t sent = rig.bridge.sentLengths.size();
        const bool accepted = rig.bridge.sendMessage(targets, message, argument);
        check(rig.bridge.sentLengths.size() == sent + (accepted ? 1 : 0));
        if (accepted) {
            check(rig.bridge.sentLengths.back() ==
                  6 + strlen(targets) + strlen(message) + strlen(argument));
        }

        rig.bridge.deliverMessage(text.c_str());
        rig.bridge.pollMessages();
        check(rig.bridge.getCurrentMessage() == nullptr && rig.bridge.getCurrentArgument() == nullptr);
        check(rig.ring->getPendingCount() == 0.0f);
    }
    return 0;
}
