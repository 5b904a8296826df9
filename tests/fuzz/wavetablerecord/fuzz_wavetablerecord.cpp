// Arbitrary bytes as the record the engine hands the wavetable selector
// (624 bytes: a path or term that need not end, any location and kind),
// followed by a width and a scale for drawing. The record is taken, its
// lines are made and fitted into the width, the menu is built over a small
// library and (for one input length in eight) its "Show in File Manager"
// chosen (the opener is a stand-in that does nothing), and the library is
// stepped through. Nothing may
// crash, loop, read past a buffer or leave the wavetable folder: a path
// the selector resolves must lie inside it.

#include "AM_View/Controls/Wavetables/AM_View_WavetableSelector.h"
#include "AM_View/Controls/Wavetables/WaveTableTree.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "platform/AM_DesktopOpener.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <stdlib.h>

namespace fs = boost::filesystem;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct Instance {
    std::unique_ptr<AM_ControlRig> rig;
    AM_View_WavetableSelector* selector = nullptr;
    WavetableFileRecord engineRecord;
    int32_t fileIndex = -1;
    std::string folder;

    Instance()
    {
        static char home[] = "/tmp/fuzz_wavetablerecord.XXXXXX";
        check(::mkdtemp(home) != nullptr);
        ::setenv("HOME", home, 1);
        std::atexit([] { fs::remove_all(home); });
        // An opener that opens nothing.
        setDesktopOpenerPath("/bin/true");
        rig = std::make_unique<AM_ControlRig>();
        fileIndex = rig->engine.addParameter("Osc1", "WTFile", "Wavetable File", AM_ParamTypeData, 0, 624);
        rig->engine.addParameter("Osc1", "WTStat", "Wavetable Status", AM_ParamTypeMeter, 0, 1);
        rig->connect();
        rig->bridge.valuePointers[fileIndex] = &engineRecord;
        rig->addType("WavetableSelector On-Off", &AM_View_WavetableSelector::create, 26, 12);
        const float rect[4] = {0, 0, 120, 24};
        selector = rig->make<AM_View_WavetableSelector>("WavetableSelector On-Off", rect);
        folder = AM_View_WavetableSelector::wavetableFolder(&rig->viewMan)->string();
        for (const char* file : {"Factory/Saw.wav", "Factory/Sq.WAV", "User/\xc3\xa9t\xc3\xa9.tvm", "top.wav"}) {
            const fs::path path = fs::path(folder) / file;
            fs::create_directories(path.parent_path());
            std::fclose(std::fopen(path.c_str(), "w"));
        }
        selector->connectParameter(0, rig->find("Osc1", "WTFile"));
        selector->connectParameter(1, rig->find("Osc1", "WTStat"));
        auto* ink = new AM_Colour(&rig->viewMan, "ink", 0x000000FF);
        rig->viewMan.addColour(ink);
        selector->setColourSlot(ink, AM_View_WavetableSelector::COLOUR_TEXT);
    }
};

bool insideFolder(const std::string& path, const std::string& folder)
{
    return path.empty() || (path.compare(0, folder.size(), folder) == 0 &&
                            (path.size() == folder.size() || path[folder.size()] == '/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Instance instance;
    AM_View_WavetableSelector* selector = instance.selector;
    std::memset(static_cast<void*>(&instance.engineRecord), 0, sizeof instance.engineRecord);
    std::memcpy(&instance.engineRecord, data, std::min(size, sizeof instance.engineRecord));
    instance.rig->bridge.parameterChanged(instance.fileIndex, &instance.engineRecord, false);
    check(insideFolder(selector->getFullPath(), instance.folder));

    // Width and scale of the drawing from the bytes after the record.
    const uint8_t* tail = size > sizeof(WavetableFileRecord) ? data + sizeof(WavetableFileRecord) : nullptr;
    const float width = tail ? static_cast<float>(tail[0]) : 60.0f;
    const float scale = tail && size > sizeof(WavetableFileRecord) + 1 ? 0.5f + static_cast<float>(tail[1] % 4) : 1.0f;
    selector->getBounds()[2] = width;
    instance.rig->fixed.setScale(scale);
    selector->draw(instance.rig->fixed);
    check(std::strlen(selector->getFirstLine()) < AM_View_WavetableSelector::LINE_BYTES);
    check(std::strlen(selector->getSecondLine()) < AM_View_WavetableSelector::LINE_BYTES);

    const float point[2] = {5.0f, 5.0f};
    selector->mouseDown(point, 0);
    // The opener is a child process: asked for by one input in eight.
    if (size % 8 == 0) {
        instance.rig->viewMan.chooseMenuEntry(instance.rig->viewMan.findMenuEntry("Show in File Manager"));
    }
    instance.rig->viewMan.closeMenu();
    const float pressed = 1.0f;
    selector->listenedValueChanged(size % 4, &pressed);
    instance.rig->viewMan.closeUndoStep();
    check(insideFolder(selector->getFullPath(), instance.folder));
    return 0;
}
