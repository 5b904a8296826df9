// Feeds arbitrary bytes as a GUI script to the reader, in a small editor
// whose resource folder holds a few scripts to include (one includes itself,
// one names a theme), and checks what must hold whatever the text: every
// control's name is terminated, its bounds are finite, the tree's links are
// consistent, the cursors are clear after the read, and no refused line
// stops it. The same text is then read once more, editable, into the same
// editor (names and parents now meet the controls of the first read).

#include "AM_View/ViewMan/AM_GuiScriptReaderTestTarget.h"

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

void writeScript(const std::string& name, const char* text)
{
    std::ofstream(resourceFolder + "/" + name) << text;
}

void makeResourceFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/am-fuzz-guiscript-XXXXXX";
    check(::mkdtemp(folder.data()) != nullptr);
    resourceFolder = folder;
    // The folder goes with the process (the replay's home goes too, but a
    // libFuzzer run has none of its own).
    std::atexit([] {
        boost::system::error_code error;
        boost::filesystem::remove_all(resourceFolder, error);
    });
    writeScript("Inc.txt", "CONTROL type='Pane' name='IncPane' bounds='1 2 50 50'\n"
                           "CONTROL type='Knob' name='IncKnob' parent='IncPane'\n"
                           "INCLUDE filename='Inc.txt'\n");
    writeScript("Drumkrakedefault.txt", "THEME name='Dark'\n");
    writeScript("Dark.txt", "COLOUR name='panel' rgba='101010ff'\nINCLUDE filename='default'\n");
}

void checkTree(AM_Tree* node, AM_Tree* parent, int depth)
{
    check(depth < 10000);
    for (; node; node = node->getNextSibling()) {
        check(node->getParent() == parent);
        if (auto* control = dynamic_cast<AM_ViewControl*>(node)) {
            check(strnlen(control->getName(), 32) < 32);
            const float* bounds = control->getBounds();
            for (int i = 0; i < 4; ++i)
                check(std::isfinite(bounds[i]));
        }
        checkTree(node->getFirstChild(), node, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeResourceFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (resourceFolder.empty())
        makeResourceFolder();
    AM_ScriptTestEditor editor;
    editor.resourceFolder = resourceFolder;
    editor.themes.push_back({"Dark.txt", "Dark", 0, false});
    editor.engine.addParameter("VCF1", "Cutoff", "Cutoff", 1, 20.0f, 20000.0f, 1000.0f);
    editor.engine.addParameter("VCF1", "Mode", "Mode", 0, 0.0f, 3.0f);
    editor.connectEngine();

    const std::string text(reinterpret_cast<const char*>(data), size);
    editor.reader.parseGuiScript(text.data(), static_cast<int32_t>(text.size()), false, "fuzz");
    check(AM_GuiScriptReader::getCurrentControl() == nullptr);
    checkTree(editor.editRoot, nullptr, 0);
    editor.reader.parseGuiScript(text.data(), static_cast<int32_t>(text.size()), true, "fuzz again");
    checkTree(editor.editRoot, nullptr, 0);
    return 0;
}
