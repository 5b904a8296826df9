#include "AM_VST/common/AM_Vst2Nks.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "nks/AM_ControllerLayout.h"
#include "nks/NKS_Chunks.h"
#include "plugin/editor/AM_PluginNksConversion.h"
#include "product/AM_PluginAdapterCore.h"

#include <sstream>

namespace AM_Vst2 {

std::vector<AM_ControllerLayoutPage> nksControllerLayout(AM_PluginAdapterCore& core)
{
    // The same pages as the NKS files the editor's conversion writes.
    return AM_PluginNks::controllerLayout(core);
}

bool nksControllerPages(AM_PluginAdapterCore& core, std::string& bytes) noexcept
{
    bytes.clear();
    try {
        const std::vector<AM_ControllerLayoutPage> layout = nksControllerLayout(core);
        ControllerAssignmentChunk chunk = ControllerAssignmentChunk::fillFromMapping(layout.begin(), layout.end());
        std::stringstream stream;
        NKS_Packer packer(stream);
        chunk.write(packer);
        bytes = stream.str();
        return !bytes.empty();
    } catch (...) {
        // An empty layout ("no pages!") or a page the chunk refuses: no answer.
        bytes.clear();
        return false;
    }
}

} // namespace AM_Vst2
