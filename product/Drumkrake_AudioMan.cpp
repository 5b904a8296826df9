/*
 * Gives an instance its identity and, under the product's id, assembles the synthesizer from
 * separately made modules. The constructor stores the plug-in id first, because the later steps
 * decide by reading it back through isProductInstance. buildModules is the outer guard: it turns a
 * failed build into a log line, while buildModuleGraph does the wiring and either hands over four
 * finished parts or frees them. Within the build, ownership passes from unique_ptr to the parent
 * module, and raw pointers such as osc and master are only borrowed to wire later modules to
 * earlier ones.
 */
#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ModMapper.h"
#include "AudioModulesFrame/AM_Oscilloscope.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "product/AM_Lfo.h"
#include "product/Lumo_Delay.h"
#include "product/Vindrel_ADSR.h"
#include "product/Vindrel_Filter.h"
#include "product/Vindrel_Lag.h"
#include "product/Vindrel_ModOsc.h"
#include "product/Vindrel_Multiple.h"
#include "product/Vindrel_Osc.h"
#include "product/Vindrel_Sequencer.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Change this together with kVersionNumber: the text ends up in the display name, the number
// (0x10002) in productVersion.
constexpr const char kVersionText[] = "1.0.2";

// The envelopes receive this array as a bare pointer plus kTriggerSources, so the names and that
// constant must change together. Static storage keeps the pointer valid after the build.
constexpr FixedString32 kTriggerSourceNames[Drumkrake_AudioMan::kTriggerSources] = {
    makeFixedString32("Gate"), makeFixedString32("Loop"), makeFixedString32("LFO1"),
    makeFixedString32("ModSeq1"), makeFixedString32("ModSeq2")};

// Adds a module to its parent; a refusal (more channels than the parent
// has) frees the module and ends the build.
template <typename Module>
Module* attach(AM_AudioObject* parent, std::unique_ptr<Module> module)
{
    // The unique_ptr still owns the module here, so the throw below frees it, but only after its
    // name has been copied into the message.
    if (!parent->add(module.get()))
        throw std::runtime_error(std::string(module->getName()) + " was refused by " + parent->getName());
    return module.release();
}

} // namespace

Drumkrake_AudioMan::Drumkrake_AudioMan(std::uint32_t pluginId)
    : AM_AudioMan(nullptr, kChannelBuffers, 0)
{
    setPluginId(static_cast<std::int32_t>(pluginId));
    PluginIdentity& identity = *getPluginIdentity();
    AM_copyBounded(identity.componentName, sizeof(identity.componentName), "Drumkrake");
    AM_copyBounded(identity.makerName, sizeof(identity.makerName), "tarvo");
    // Under another id only the component and maker names have been set at this point; the display
    // name, plug-in name and version are left alone.
    if (!isProductInstance())
        return;
    printFormatted(identity.displayName, "Drumkrake %s", kVersionText);
    AM_copyBounded(identity.pluginName, sizeof(identity.pluginName), "Drumkrake");
    identity.productVersion = kVersionNumber;
}

Drumkrake_AudioMan::~Drumkrake_AudioMan() = default;

bool Drumkrake_AudioMan::isProductInstance() const
{
    // The id is stored as a signed 32-bit value; casting it back to unsigned restores the same
    // bits for the comparison.
    return static_cast<std::uint32_t>(getPluginId()) == kDrumkrakePluginId;
}

const char* Drumkrake_AudioMan::versionText() noexcept
{
    return kVersionText;
}

const FixedString32* Drumkrake_AudioMan::triggerSourceNames() noexcept
{
    return kTriggerSourceNames;
}

void Drumkrake_AudioMan::buildModules()
{
    if (!isProductInstance())
        return;
    try {
        buildModuleGraph();
    } catch (const std::exception& error) {
        // Refusals thrown by attach arrive here, as does a std::bad_alloc from make_unique.
        logMessage("Drumkrake_AudioMan::buildModules: the instance has no synthesizer: %s\n", error.what());
    }
}

void Drumkrake_AudioMan::buildModuleGraph()
{
    // The per-voice part, wired while detached.
    auto voices = std::make_unique<AM_VoiceCircuit>(this, "VCC: VoiceCircuit");
    voices->setupVoices();
    voices->setVoiceCountTable(true);

    // Both envelopes need the voice's key for a trigger source's gates and
    // offer the product's five trigger sources.
    for (const char* name : {"ENV1: Env1", "ENV2: Env2"}) {
        auto* envelope = attach(voices.get(), std::make_unique<Vindrel_ADSR>(this, name, 1));
        envelope->setAlwaysActive(true);
        envelope->setTriggerList(triggerSourceNames(), kTriggerSources);
    }

    auto* lfo = attach(voices.get(), std::make_unique<AM_Lfo>(this, "LFO1: LFO1"));
    lfo->setProcessMode(1);
    lfo->setAlwaysActive(true);
    lfo->setFadeCurve(1);
    lfo->setFadeTimeScale(2.5f);

    auto* mapper = attach(voices.get(), std::make_unique<AM_ModMapper>(this, "MMap1: MMap1"));
    mapper->setAlwaysActive(true);
    mapper->allocateTables();

    auto* osc = attach(voices.get(), std::make_unique<Vindrel_Osc>(this, "PhsIV: Drumkrake"));
    osc->setChannels(kVoiceBuffer, kVoiceBuffer);
    // Needs the mapper, which is why MMap1 is made and given its tables before this module.
    osc->setTapMapSource(1, mapper->getFrontBankSource());
    // The children below take osc twice, as parent and as constructor argument; the last number
    // tells the two of a pair apart, 0 for Osc1 and 1 for Osc2.
    attach(osc, std::make_unique<Vindrel_ModOsc>(this, "Osc1: Oscillator1", osc, 0));
    attach(osc, std::make_unique<Vindrel_ModOsc>(this, "Osc2: Oscillator2", osc, 1));
    attach(osc, std::make_unique<Vindrel_Multiple>(this, "Multi1: Multiple1", osc, 0));
    attach(osc, std::make_unique<Vindrel_Multiple>(this, "Multi2: Multiple2", osc, 1));
    attach(osc, std::make_unique<Vindrel_Filter>(this, "Filt1: Filter1", osc, 0));
    attach(osc, std::make_unique<Vindrel_Lag>(this, "Lag1: Lag1", osc, 0));

    auto firstMixer = std::make_unique<AM_SimpleVoiceMixer>(this, "VCA1: VoiceMix1");
    firstMixer->setMixMode(true);
    firstMixer->setChannels(kVoiceBuffer, kOutputBuffer);
    // The first mixer must be attached before the second is configured, since linkMixer below
    // takes the pointer returned here.
    auto* master = attach(voices.get(), std::move(firstMixer));
    auto secondMixer = std::make_unique<AM_SimpleVoiceMixer>(this, "VCA2: VoiceMix2");
    secondMixer->setMixMode(true);
    secondMixer->setChannels(kVoiceBuffer, kOutputBuffer);
    secondMixer->linkMixer(1, master);
    attach(voices.get(), std::move(secondMixer));

    // The once-per-block modules.
    auto sequencer = std::make_unique<Vindrel_Sequencer>(this, "Seq1: Sequencer1", osc, 0);
    auto scope = std::make_unique<AM_Oscilloscope>(this, "Scope1: Scope1");
    auto delay = std::make_unique<Lumo_Delay>(this, "Delay1: Delay");

    // Hand-over to the main circuit. Whatever can fail (making the main
    // circuit, growing the host's table) happens before the first module
    // joins it; a failure takes every part back (a deleted object leaves its
    // tree and its host).
    AM_AudioObject* parts[] = {voices.release(), sequencer.release(), scope.release(), delay.release()};
    // From here the unique_ptrs no longer own the four parts, so this try block has to cover every
    // step that can throw.
    try {
        createMainLoopCircuit(nullptr);
        for (AM_AudioObject* part : parts)
            part->setHost(getHost());
        for (AM_AudioObject* part : parts) {
            createMainLoopCircuit(part);
            // A part still without a parent after the call was not accepted; this check is how a
            // refusal is noticed.
            if (part->getParent() == nullptr)
                throw std::runtime_error(std::string(part->getName()) + " was refused by the main circuit");
        }
    } catch (...) {
        // Frees all four, joined or not: if Scope1 is refused, VCC and Seq1 are already in the
        // circuit and Delay1 was not yet offered.
        for (AM_AudioObject* part : parts)
            delete part;
        throw;
    }
}
