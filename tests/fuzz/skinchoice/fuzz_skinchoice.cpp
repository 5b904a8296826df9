// Arbitrary bytes as the choice file "Drumkrakedefault.txt" of an editor
// whose main script includes "default", with two user themes (one named
// with a quote) and two alternatives. The editor opens (the choice file is
// read as a script and for the DefaultSkin default), every skin is applied
// and made the default in turn, and the editor closes. Whatever the bytes:
// DefaultSkin fits its field, each choice file written is one THEME or
// INCLUDE line whose name a script line can hold, the Themes folder is left
// as it was, and the process-wide counts and live blocks are back.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string temporaryRoot;
std::string resourceFolder;
std::string themesFolder;

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int countEntries(const std::string& folder)
{
    int count = 0;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        ++count;
    return count;
}

// A choice file the editor wrote: one line, a known keyword, a clean name.
void checkWrittenChoice(const std::string& text)
{
    const std::string themePrefix = "THEME name='";
    const std::string includePrefix = "INCLUDE filename='";
    const std::string& prefix = text.rfind(themePrefix, 0) == 0 ? themePrefix : includePrefix;
    check(text.rfind(prefix, 0) == 0);
    check(text.size() >= prefix.size() + 2 && text.compare(text.size() - 2, 2, "'\n") == 0);
    const std::string name = text.substr(prefix.size(), text.size() - prefix.size() - 2);
    check(AM_ViewMan::isScriptValue(name.c_str()));
}

void removeTemporaryRoot()
{
    boost::system::error_code error;
    fs::remove_all(temporaryRoot, error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    temporaryRoot = std::string(tmp && *tmp ? tmp : "/tmp") + "/am-fuzz-skinchoice-XXXXXX";
    check(::mkdtemp(temporaryRoot.data()) != nullptr);
    std::atexit(removeTemporaryRoot);
    ::setenv("HOME", (temporaryRoot + "/home").c_str(), 1);
    resourceFolder = temporaryRoot + "/resources";
    themesFolder = temporaryRoot + "/home/.tarvo/Drumkrake/Support/Themes";
    for (const char* theme : {"Plain", "It's"}) {
        fs::create_directories(themesFolder + "/" + theme + "/Scripts");
        writeFile(themesFolder + "/" + theme + "/Scripts/Drumkrake.txt",
                  "CONTROL type='Pane' name='ThemePane' bounds='0 0 300 200'\n");
    }
    fs::create_directories(resourceFolder + "/Skins");
    writeFile(resourceFolder + "/Drumkrake.txt", "ALTERNATIVE filename='Skins/Dark.txt' name='Dark'\n"
                                                 "ALTERNATIVE filename='Light.txt' name='Light'\n"
                                                 "INCLUDE filename='default'\n");
    writeFile(resourceFolder + "/Skins/Dark.txt", "CONTROL type='Pane' name='DarkPane' bounds='0 0 320 240'\n");
    writeFile(resourceFolder + "/Light.txt", "CONTROL type='Pane' name='LightPane' bounds='0 0 320 240'\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (resourceFolder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    const std::string choiceFile = resourceFolder + "/Drumkrakedefault.txt";
    writeFile(choiceFile, std::string(reinterpret_cast<const char*>(data), size));
    // The DefaultSkin of an earlier run would be read from the preferences.
    boost::system::error_code error;
    fs::remove_all(temporaryRoot + "/home/.tarvo/Drumkrake/Support/com.tarvo.Drumkrake.Preferences.txt", error);
    const int themeEntries = countEntries(themesFolder);
    const int32_t blocksBefore = trackedAllocStats().liveBlocks;
    {
        AM_FakeEngine engine;
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 0);
        engine.addParameter("PCore", "GFile", "Skin File", 1540, 0, 64, 0);
        AM_HeadlessBridge bridge(engine);
        AM_HeadlessViewMan viewMan(&bridge);
        viewMan.setResourcePath(AM_ViewResource::FOLDER, resourceFolder);
        float rect[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        viewMan.openGUI(rect);
        check(viewMan.isOpen());
        if (const char* skin = viewMan.findPreference("AllViews", "DefaultSkin", 0))
            check(std::strlen(skin) < 32);
        for (int32_t index = 0; index < viewMan.getThemeCount(); ++index) {
            const std::string before = readFile(choiceFile);
            viewMan.applyTheme(index);
            viewMan.saveDefaultSkin();
            const std::string after = readFile(choiceFile);
            if (after != before)
                checkWrittenChoice(after);
        }
        viewMan.closeGUI();
        const AM_ViewMan::ProcessCounts counts = AM_ViewMan::getProcessCounts();
        check(counts.viewManagers == 0 && counts.productEntries == 0 && !counts.registrarAlive);
    }
    check(trackedAllocStats().liveBlocks == blocksBefore);
    check(countEntries(themesFolder) == themeEntries);
    return 0;
}
