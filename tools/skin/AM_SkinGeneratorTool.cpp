// am_skin_generator: writes the editor's skin from its layout description.
//   am_skin_generator <file>   (product/gui/DrumkrakeSkin.txt)
// The file is written beside the old one and renamed over it; exit status 0
// written, 1 the layout or the file failed, 2 a bad command line.

#include "tools/skin/AM_SkinLayout.h"

#include "AudioModulesFrame/AM_PluginDescription.h"
#include "platform/AM_ConfinedFolder.h"
#include "product/Drumkrake_AudioMan.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: am_skin_generator <skin file>\n");
        return 2;
    }
    const std::string path = argv[1];
    try {
        auto engine = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
        engine->createCoreObjects();
        if (!engine->isProductInstance() || engine->getInitState() != AM_AudioMan::kReady) {
            std::fprintf(stderr, "am_skin_generator: the product instance could not be built\n");
            return 1;
        }
        const std::string text = AM_SkinLayout::generateSkin(*engine);
        engine->beginShutdown();
        engine.reset();
        if (const int error = AM_ConfinedFolder::replaceFile(path, text); error != 0) {
            std::fprintf(stderr, "am_skin_generator: cannot write %s: %s\n", path.c_str(), std::strerror(error));
            return 1;
        }
        std::printf("%s: %zu bytes\n", path.c_str(), text.size());
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "am_skin_generator: %s\n", failure.what());
        return 1;
    }
}
