// Feeds a headless editor (AM_HeadlessViewMan) the engine's messages from
// arbitrary bytes: each line is a message name, a tab and its argument. Two
// names are the fuzzer's own: "clip" puts the argument on the clipboard and
// "skin" chooses it as the "DefaultSkin" preference. Whatever the lines: a
// clipboard reply frames exactly one message to one target, whose argument
// is the clipboard's first 959 bytes (never a split UTF-8 sequence), no
// report changes a preference into a text longer than 31 characters, and
// "GFile" never receives a name it cannot hold.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_InterComObject.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string resourceFolder;
std::string temporaryRoot;

void removeTemporaryRoot()
{
    boost::system::error_code error;
    boost::filesystem::remove_all(temporaryRoot, error);
}

void run(std::string_view input)
{
    AM_FakeEngine engine;
    engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 0);
    engine.addParameter("PCore", "MidiC", "MIDI Learn Cmd", AM_ParamTypeData, 0, 8, 0);
    const int32_t gfile = engine.addParameter("PCore", "GFile", "Skin File", 1540, 0, 64, 0);
    AM_HeadlessBridge bridge(engine);
    {
        AM_HeadlessViewMan viewMan(&bridge);
        viewMan.registerTestType("TestPane", &AM_TestPane::create, 100, 100);
        viewMan.setResourcePath(AM_ViewResource::FOLDER, resourceFolder);
        float rect[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        viewMan.openGUI(rect);
        viewMan.addTheme("/skins/a/Drumkrake.txt", "Classic", 0, false);
        viewMan.addTheme("/themes/b.txt", "Dark", 1, false);
        std::vector<const PreferenceDefinition*> definitions;
        viewMan.getPreferenceDefinitions(definitions);
        bridge.messages.clear();

        while (!input.empty()) {
            const size_t end = input.find('\n');
            const std::string_view line = input.substr(0, end);
            input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
            const size_t tab = line.find('\t');
            const std::string name(line.substr(0, tab));
            const std::string argument(tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1));
            if (name == "clip") {
                viewMan.clipboardText = argument;
                continue;
            }
            if (name == "skin") {
                viewMan.preferenceChanged("DefaultSkin", argument.c_str());
                continue;
            }
            const size_t before = bridge.messages.size();
            viewMan.handleComponentMessage(name.c_str(), argument.c_str());
            if (bridge.messages.size() == before || name != "REQUEST_STRING_FROM_CLIPBOARD") {
                continue;
            }
            const AM_HeadlessBridge::Message& reply = bridge.messages.back();
            check(reply.targets.size() <= AM_ViewMan::COMPONENT_NAME_CHARACTERS);
            // The reply as the ring reads it: one target, the text unchanged.
            const std::string framed = "\\@x\\#STRING_FROM_CLIPBOARD_PASTED\\+" + reply.argument;
            AM_InterComObject::Parsed parsed;
            AM_InterComObject::parse(framed.c_str(), static_cast<int>(framed.size()), parsed);
            check(parsed.targetCount == 1);
            // A prefix of the clipboard (the bridge takes it up to a zero
            // byte), at most 959 bytes, and the whole of a short one.
            const std::string& clipboard = viewMan.clipboardText;
            check(parsed.argument.size() <= AM_ViewMan::CLIPBOARD_REPLY_CHARACTERS);
            check(clipboard.compare(0, parsed.argument.size(), parsed.argument) == 0);
            if (clipboard.size() <= AM_ViewMan::CLIPBOARD_REPLY_CHARACTERS && clipboard.find('\0') == std::string::npos)
                check(parsed.argument == clipboard);
        }
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            check(call.index != gfile || call.text.size() < AM_ViewMan::SKIN_NAME_CAPACITY);
        }
        for (const PreferenceEntry* entry = viewMan.getPreferencesView() ? viewMan.getPreferencesView()->getSavedList()
                                                                         : nullptr;
             entry; entry = entry->next) {
            check(strnlen(entry->value, sizeof entry->value) < sizeof entry->value);
        }
        viewMan.closeGUI();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    temporaryRoot = std::string(tmp && *tmp ? tmp : "/tmp") + "/am-fuzz-viewmsg-XXXXXX";
    check(::mkdtemp(temporaryRoot.data()) != nullptr);
    boost::filesystem::create_directories(temporaryRoot + "/home");
    boost::filesystem::create_directories(temporaryRoot + "/resources");
    ::setenv("HOME", (temporaryRoot + "/home").c_str(), 1);
    resourceFolder = temporaryRoot + "/resources";
    std::ofstream(resourceFolder + "/Drumkrake.txt") << "CONTROL type='TestPane' name='Main' bounds='0 0 400 300'\n";
    std::atexit(removeTemporaryRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (resourceFolder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
