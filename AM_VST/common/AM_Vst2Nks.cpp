#include "AM_VST/common/AM_Vst2Nks.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "nks/AM_ControllerLayout.h"
#include "nks/NKS_Chunks.h"
#include "product/AM_PluginAdapterCore.h"

#include <algorithm>
#include <sstream>

namespace AM_Vst2 {

namespace {

constexpr std::size_t kKnobsPerPage = 8;

} // namespace

std::vector<AM_ControllerLayoutPage> nksControllerLayout(AM_PluginAdapterCore& core)
{
    // The host parameters of each module, in the host's order of first appearance.
    std::vector<std::pair<std::int32_t, std::vector<const ParamDef*>>> modules;
    for (std::uint32_t index = 0; index < core.parameterCount(); ++index) {
        const ParamDef* def = core.parameterRecord(index);
        if (!def)
            continue;
        auto found = std::find_if(modules.begin(), modules.end(),
                                  [def](const auto& module) { return module.first == def->moduleId; });
        if (found == modules.end())
            found = modules.insert(modules.end(), {def->moduleId, {}});
        found->second.push_back(def);
    }
    std::vector<AM_ControllerLayoutPage> pages;
    for (const auto& [module, records] : modules) {
        const char* moduleName = core.engine().getModuleName(module);
        const std::string name = moduleName ? moduleName : "Parameters";
        for (std::size_t first = 0; first < records.size(); first += kKnobsPerPage) {
            std::vector<AM_ControllerLayoutParameter> knobs;
            for (std::size_t i = first; i < records.size() && i < first + kKnobsPerPage; ++i) {
                const std::string_view label =
                    records[i]->longNameView().empty() ? records[i]->shortNameView() : records[i]->longNameView();
                knobs.emplace_back(std::string(label), records[i]);
            }
            const std::string pageName =
                first == 0 ? name : name + " " + std::to_string(first / kKnobsPerPage + 1);
            std::vector<AM_ControllerLayoutPageSection> sections;
            sections.emplace_back(name, std::move(knobs));
            pages.emplace_back(pageName, std::move(sections));
        }
    }
    return pages;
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
