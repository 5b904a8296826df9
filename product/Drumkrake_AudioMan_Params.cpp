// The product's catalogue adjustments and its default patch load.

#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <cstdint>
#include <initializer_list>

namespace {

// NotAutomatableKept: not automatable, and still saved with the patch (the
// editor's modulation table sets it, so a save must keep it).
enum class Adjustment { NotAutomatable, NotAutomatableKept, NotLearnable, NotAutomatableHidden, Automatable };

struct AdjustmentRow {
    const char* module;
    std::initializer_list<const char*> parameters;
    Adjustment operation;
};

// The first stage, in its order: one operation per named parameter.
const AdjustmentRow kFlagAdjustments[] = {
    {"VCC", {"Voicing", "Vc1", "Vc2", "Vc3", "Vc4", "Vc5", "Vc6", "Vc7", "Vc8"}, Adjustment::NotAutomatable},
    {"VCC", {"ContEn", "MTunS"}, Adjustment::NotLearnable},
    {"VCC", {"QtzKeys"}, Adjustment::NotAutomatableHidden},
    {"VCA1", {"Pan"}, Adjustment::NotAutomatable},
    {"VCA2", {"Pan"}, Adjustment::NotAutomatable},
    {"VCA1", {"ModDpt"}, Adjustment::NotAutomatableKept},
    {"VCA2", {"ModDpt"}, Adjustment::NotAutomatableKept},
    {"VCA1", {"ModSrc"}, Adjustment::NotLearnable},
    {"VCA2", {"ModSrc"}, Adjustment::NotLearnable},
    {"VCA2", {"AttS"}, Adjustment::NotAutomatable},
    {"ENV1", {"CRate", "FRRng"}, Adjustment::NotAutomatable},
    {"ENV1", {"Attr", "Lag"}, Adjustment::NotLearnable},
    {"ENV2", {"CRate", "FRRng"}, Adjustment::NotAutomatable},
    {"ENV2", {"Attr", "Lag"}, Adjustment::NotLearnable},
    {"Filt1", {"DCBlk"}, Adjustment::NotAutomatable},
    {"Delay1", {"Difus"}, Adjustment::NotAutomatable},
    {"PhsIV", {"FiltLk"}, Adjustment::NotAutomatable},
    {"PhsIV", {"FiltHP", "FiltPr", "FiltSat", "InvSrc2", "RecSrc2", "FTTmp"}, Adjustment::NotLearnable},
    {"Multi1", {"In1A", "In1B", "InRM", "In2A", "In2B"}, Adjustment::Automatable},
    {"Multi2", {"In1A", "In1B", "InRM", "In2A", "In2B"}, Adjustment::Automatable},
    {"PCore", {"SBase", "Swing"}, Adjustment::NotLearnable},
    {"Scope1", {"cs1", "cs2", "frq", "Inp", "Mod", "Mode", "pc", "scl"}, Adjustment::NotLearnable},
    {"LFO1", {"Swing"}, Adjustment::NotAutomatableHidden},
};

// The second stage's last step: the selectors then offer no source behind
// "CV2" (their maximum becomes its index); LFO1's depth starts at 0.
struct SourceLimitRow {
    const char* module;
    const char* parameter;
    bool zeroDefault;  // the default becomes 0 instead
};
constexpr SourceLimitRow kSourceLimits[] = {
    {"LFO1", "DMS1", false}, {"LFO1", "FMS1", false}, {"LFO1", "DMD1", true},   {"MMap1", "MSrc", false},
    {"ENV1", "RMSrc", false}, {"ENV2", "RMSrc", false}, {"ENV1", "LMSrc", false}, {"ENV2", "LMSrc", false},
};

// The declared defaults that follow the default patch: a host's "reset to
// default" gives each of these the value the starting sound holds (every
// other exposed parameter's declared default is the patch's value already;
// "Voices" follows it in the second stage).
struct PatchDefaultRow {
    const char* module;
    const char* parameter;
    float value;
};
constexpr PatchDefaultRow kPatchDefaults[] = {
    {"ENV1", "Rel", 15.0f},     {"ENV2", "Sus", 50.0f},     {"LFO1", "Sync", -2.0f},   {"LFO1", "Rate", 2.5f},
    {"Osc1", "PDVal", 100.0f},  {"Delay1", "LDel", 3.0f},   {"Delay1", "RDel", 4.1f},  {"Delay1", "CVol", 10.0f},
    {"Delay1", "FeedB", 35.0f}, {"Delay1", "HP", 25.0f},    {"Delay1", "LP", 75.0f},
};

} // namespace

void Drumkrake_AudioMan::adjustParameters()
{
    if (!isProductInstance())
        return;
    for (const AdjustmentRow& row : kFlagAdjustments) {
        for (const char* parameter : row.parameters) {
            switch (row.operation) {
            case Adjustment::NotAutomatable: setParameterNotAutomatable(row.module, parameter); break;
            case Adjustment::NotAutomatableKept: setParameterNotAutomatableKept(row.module, parameter); break;
            case Adjustment::NotLearnable: setParameterNotLearnable(row.module, parameter); break;
            case Adjustment::NotAutomatableHidden: setParameterNotAutomatableHidden(row.module, parameter); break;
            case Adjustment::Automatable: setAutomatable(row.module, parameter); break;
            }
        }
    }
    adjustRangesAndDefaults();
    AM_ParaMan* manager = getParaMan();
    for (const PatchDefaultRow& row : kPatchDefaults) {
        const ParamDef* found = manager != nullptr ? findParameter(row.module, row.parameter) : nullptr;
        if (ParamDef* record = found != nullptr ? manager->editCatalogueEntry(found->index) : nullptr)
            record->defaultValue = row.value;
    }
    applyDisplayTexts();
}

void Drumkrake_AudioMan::setParameterNotAutomatableKept(const char* module, const char* name)
{
    setParameterNotAutomatable(module, name);
    AM_ParaMan* manager = getParaMan();
    const ParamDef* found = manager != nullptr ? findParameter(module, name) : nullptr;
    if (ParamDef* record = found != nullptr ? manager->editCatalogueEntry(found->index) : nullptr)
        record->flags &= ~static_cast<std::uint32_t>(AM_ParamFlagNotSaved);
}

void Drumkrake_AudioMan::setAutomatable(const char* module, const char* name)
{
    // The mixer inputs' revision is 0 in their module's table already. The
    // audio manager's makeAutomatable(module, name, 0) would set the same bit
    // and the same revision, but it warns on every call that it "implicitly
    // sets the revision" (ten lines for every instance): only the flag is set
    // here, and the revision stays as the module defines it.
    AM_ParaMan* manager = getParaMan();
    const ParamDef* found = manager != nullptr ? findParameter(module, name) : nullptr;
    if (ParamDef* record = found != nullptr ? manager->editCatalogueEntry(found->index) : nullptr)
        record->flags |= AM_ParamFlagPublic;
}

void Drumkrake_AudioMan::adjustRangesAndDefaults()
{
    AM_ParaMan* manager = getParaMan();
    if (manager == nullptr)
        return;
    // Each step finds its record first; the first one missing ends the stage
    // and leaves the steps before it applied.
    auto record = [&](const char* module, const char* name) -> ParamDef* {
        const ParamDef* found = findParameter(module, name);
        return found != nullptr ? manager->editCatalogueEntry(found->index) : nullptr;
    };

    ParamDef* voices = record("VCC", "Voices");
    if (voices == nullptr)
        return;
    voices->defaultValue = 4.0f;  // the default patch's voices
    ParamDef* multiCore = record("VCC", "MuCore");
    if (multiCore == nullptr)
        return;
    multiCore->maximum = 0.0f;

    // These four selectors are fixed to their one source.
    constexpr const char* kFixedSources[][2] = {
        {"StkSrc", "StackVoice"}, {"AltSrc", "Alternate"}, {"RandSrc", "Random"}, {"MM1Src", "MMap1"}};
    for (const auto& [selector, source] : kFixedSources) {
        ParamDef* def = record("PhsIV", selector);
        if (def == nullptr)
            return;
        const auto index = static_cast<float>(getModSourceIndex(source));
        def->minimum = index;
        def->maximum = index;
        def->defaultValue = index;
    }

    for (const char* mixer : {"VCA1", "VCA2"}) {
        ParamDef* def = record(mixer, "PanDpt");
        if (def == nullptr)
            return;
        AM_copyBounded(def->longName, sizeof def->longName, "Pan/Mod");
    }

    const auto lastSource = static_cast<float>(getModSourceIndex("CV2"));
    for (const SourceLimitRow& row : kSourceLimits) {
        ParamDef* def = record(row.module, row.parameter);
        if (def == nullptr)
            return;
        if (row.zeroDefault)
            def->defaultValue = 0.0f;
        else
            def->maximum = lastSource;
    }
}

void Drumkrake_AudioMan::loadDefaultPatch()
{
    if (!isProductInstance())
        return;
    // The text's own length: the reader's copy gets its terminator from
    // loadPatchFromMemory, so nothing past the embedded array is read.
    const std::string_view text = defaultPatchText();
    loadPatchFromMemory(text.data(), static_cast<std::int32_t>(text.size()), 0);
}
