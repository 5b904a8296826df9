/*
 * Gathers the host parameters into controller pages and hands them, with the instance's identity
 * and the database's tags, to convertPresetToNks. makeConverter returns a closure that builds its
 * target anew on each call, calling controllerLayout every time. A conversion therefore sees the
 * parameters, identity and scan state of that moment, not those from when the closure was made.
 */
#include "plugin/editor/AM_PluginNksConversion.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "nks/NKS_PresetConverter.h"
#include "presets/AM_PresetDatabase.h"
#include "product/AM_PluginAdapterCore.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace AM_PluginNks {

namespace {

constexpr std::size_t kKnobsPerPage = 8;

} // namespace

std::vector<AM_ControllerLayoutPage> controllerLayout(AM_PluginAdapterCore& core)
{
    // The host parameters of each module, in the host's order of first appearance.
    std::vector<std::pair<std::int32_t, std::vector<const ParamDef*>>> modules;
    for (std::uint32_t index = 0; index < core.parameterCount(); ++index) {
        const ParamDef* def = core.parameterRecord(index);
        // An index without a record takes no knob; the parameters after it close the gap.
        if (!def)
            continue;
        // A linear search over a vector keeps first-appearance order, which a map sorted by id
        // would lose. A module whose parameters are scattered still gets one entry.
        auto found = std::find_if(modules.begin(), modules.end(),
                                  [def](const auto& module) { return module.first == def->moduleId; });
        if (found == modules.end())
            found = modules.insert(modules.end(), {def->moduleId, {}});
        found->second.push_back(def);
    }
    std::vector<AM_ControllerLayoutPage> pages;
    for (const auto& [module, records] : modules) {
        const char* moduleName = core.engine().getModuleName(module);
        // A module the engine has no name for still gets its own pages, under this fallback title.
        const std::string name = moduleName ? moduleName : "Parameters";
        // With 19 records, `first` runs 0, 8, 16 and gives pages of 8, 8 and 3 knobs.
        for (std::size_t first = 0; first < records.size(); first += kKnobsPerPage) {
            std::vector<AM_ControllerLayoutParameter> knobs;
            for (std::size_t i = first; i < records.size() && i < first + kKnobsPerPage; ++i) {
                const std::string_view label =
                    records[i]->longNameView().empty() ? records[i]->shortNameView() : records[i]->longNameView();
                knobs.emplace_back(std::string(label), records[i]);
            }
            // The second page has first = 8, so 8 / 8 + 1 = 2 is its suffix; the section below
            // keeps the bare module name.
            const std::string pageName = first == 0 ? name : name + " " + std::to_string(first / kKnobsPerPage + 1);
            std::vector<AM_ControllerLayoutPageSection> sections;
            sections.emplace_back(name, std::move(knobs));
            pages.emplace_back(pageName, std::move(sections));
        }
    }
    return pages;
}

ModulePresetList::NksConverter makeConverter(AM_PluginAdapterCore& core, ModulePresetList& list)
{
    return [&core, &list](const PresetListItem& item, const boost::filesystem::path& folder) {
        AM_AudioMan& engine = core.engine();
        NksPresetTarget target;
        // Without an identity, these three fields keep the defaults of NksPresetTarget.
        if (const PluginIdentity* identity = engine.getPluginIdentity()) {
            target.vendor = identity->makerName;
            target.productName = identity->pluginName;
            target.instrument = identity->isInstrument;
        }
        target.pluginId = engine.getPluginId();
        target.controllerPages = controllerLayout(core);
        // Until the scan is ready, the converter gets a null tag description instead of a
        // half-filled one.
        const bool ready = list.database && list.databaseState() == AM_Presets::ScanState::ready;
        const AM_Tags::Description* tags = ready ? &list.database->tagDescription() : nullptr;
        return convertPresetToNks(item, folder, target, tags);
    };
}

} // namespace AM_PluginNks
