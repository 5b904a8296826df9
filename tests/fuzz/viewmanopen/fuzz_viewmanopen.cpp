// Opens a real view manager without a window (AM_HeadlessViewMan) on
// arbitrary bytes as its GUI script, once as users see the skin and once
// with the skin editor (the same bytes also as "EditorSetup.txt"), and
// closes it again. Whatever the text: the editor opens with an edit-root
// pane whose first child is the root view, the editor rectangle is finite
// and not negative, and after closeGUI the process-wide counts, the
// registry and the tracked allocator's live blocks are back where they
// were. HOME points at a temporary folder, where the preferences go.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string resourceFolder;

std::string makeFolder(const char* pattern)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + pattern;
    check(::mkdtemp(folder.data()) != nullptr);
    return folder;
}

void openAndClose(const std::uint8_t* data, std::size_t size, bool skinEditor)
{
    std::ofstream(resourceFolder + "/Drumkrake.txt", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                             static_cast<std::streamsize>(size));
    if (skinEditor) {
        std::ofstream(resourceFolder + "/EditorSetup.txt", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int32_t blocksBefore = trackedAllocStats().liveBlocks;
    {
        AM_FakeEngine engine;
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 0);
        engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, static_cast<float>(size % 15) - 4);
        engine.addParameter("VCF1", "Cut", "Cutoff", AM_ParamTypeReal, 0, 1, 0.5f);
        AM_HeadlessBridge bridge(engine);
        AM_HeadlessViewMan viewMan(&bridge);
        viewMan.registerTestType("TestKnob", &AM_TestKnob::create, 48, 48);
        viewMan.registerTestType("TestPane", &AM_TestPane::create, 100, 100);
        PluginIdentity identity = viewMan.getProductInfo();
        identity.skinEditorEnabled = skinEditor;
        viewMan.setProductInfo(identity);
        viewMan.setResourcePath(AM_ViewResource::FOLDER, resourceFolder);
        float rect[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        viewMan.openGUI(rect);
        check(viewMan.isOpen());
        check(viewMan.getEditRootControl() && viewMan.getEditRootControl()->getFirstChild() == viewMan.getRootView());
        check(std::isfinite(rect[2]) && std::isfinite(rect[3]) && rect[2] >= 0.0f && rect[3] >= 0.0f);
        viewMan.closeGUI();
        const AM_ViewMan::ProcessCounts counts = AM_ViewMan::getProcessCounts();
        check(counts.viewManagers == 0 && counts.productEntries == 0 && !counts.registrarAlive);
    }
    check(trackedAllocStats().liveBlocks == blocksBefore);
}

std::string temporaryRoot;

void removeTemporaryRoot()
{
    boost::system::error_code error;
    boost::filesystem::remove_all(temporaryRoot, error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The process's own home and resource folder, removed at exit.
    temporaryRoot = makeFolder("/am-fuzz-viewman-XXXXXX");
    boost::filesystem::create_directories(temporaryRoot + "/home");
    boost::filesystem::create_directories(temporaryRoot + "/resources");
    ::setenv("HOME", (temporaryRoot + "/home").c_str(), 1);
    resourceFolder = temporaryRoot + "/resources";
    std::atexit(removeTemporaryRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (resourceFolder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    openAndClose(data, size, false);
    openAndClose(data, size, true);
    return 0;
}
