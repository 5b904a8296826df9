#pragma once
// Drumkrake_AudioMan: the instrument's audio manager, the product's subclass
// of AM_AudioMan that every format adapter constructs per instance with the
// plug-in id the host loaded it under. Under the id 'TaDk' it carries the
// product's identity and builds the module graph; under any other id the
// instance keeps the base's identity and core objects and has no synthesizer.
//
// Design note:
// - The module graph, children in order (the base puts "PCore" first into
//   the main circuit):
//     main circuit: VCC, Seq1, Scope1, Delay1
//     VCC (8 voices): ENV1, ENV2, LFO1, MMap1, PhsIV, VCA1, VCA2
//     PhsIV: Osc1, Osc2, Multi1, Multi2, Filt1, Lag1
//   Both envelopes require the voice's key for trigger-source gates and get
//   the trigger list below.
// - Channel buffers: the oscillator module renders each voice into buffers 2
//   and 3, which the two voice mixers consume (clearing them) and add, panned,
//   into the output pair 0 and 1. So a voice rendered only for its control
//   outputs (the voice circuit's silent display voice) is never heard, and the
//   mixers never read the pair they write.
// - All or nothing: the graph is made and wired while detached from the
//   instance and handed to the main circuit only when every module exists. A
//   failure (an exception of a module's construction) leaves the instance
//   with its core objects and no module of the graph, and is logged; it never
//   leaves buildModules.
// - Start-up: the catalogue adjustments narrow what hosts may automate or
//   MIDI-learn and fix four source selectors of PhsIV to their one source; a
//   second-stage record that is missing ends that stage there. The embedded
//   default patch is then read with its own length (no byte past the array)
//   and a binary section of this product's own that holds the labels.
// - Threads: construction and buildModules run on the thread that creates
//   the instance [main]; the tables of this unit are compile-time constants.

#include "AudioModulesFrame/AM_AudioManager.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <cstdint>
#include <string_view>

class Drumkrake_AudioMan : public AM_AudioMan {
public:
    static constexpr int kVoices = 8;
    static constexpr int kChannelBuffers = 10;
    static constexpr int kTriggerSources = 5;
    static constexpr int kOutputBuffer = 0;  // the stereo output pair 0, 1
    static constexpr int kVoiceBuffer = 2;   // a voice's two outputs, buffers 2, 3
    static constexpr std::int32_t kVersionNumber = 0x10002;

    // [main] The base with its own host, 10 channel buffers and no matrix
    // slots; the plug-in id joins its shared slot; under 'TaDk' the display
    // name "Drumkrake 1.0.2", plug-in name "Drumkrake" and version 0x10002.
    explicit Drumkrake_AudioMan(std::uint32_t pluginId);
    ~Drumkrake_AudioMan() override;

    // [main] Called once by createCoreObjects: the module graph of the design
    // note under 'TaDk', nothing under another id.
    void buildModules() override;
    // [main] Called once by the parameter manager inside buildCatalogue, after
    // every module's definitions are in: the product's flag changes, then its
    // ranges, defaults and one long name (catalogue copies only; the modules'
    // tables stay as they are). Nothing under another id.
    void adjustParameters() override;
    // [main] Called once while the instance is opened: reads the embedded
    // default patch (mode 0, a preset). Nothing under another id.
    void loadDefaultPatch() override;
    // [main] Patches of version 10006 (the default patch's, and so every
    // patch this product writes) on hold every module section of this product.
    std::int32_t getPatchLayoutVersion() override { return kPatchLayoutVersion; }
    static constexpr std::int32_t kPatchLayoutVersion = 0x10006;
    // [main] The product the embedded default patch names ("#AM=Vindrel")
    // writes texts of this product's modules: they load without a warning.
    bool isPatchFamilyProduct(std::string_view product) override;

    // [any] Whether the instance carries the synthesizer (plug-in id 'TaDk').
    bool isProductInstance() const;
    // [any] "1.0.2", the version text the adapters' factories report too.
    static const char* versionText() noexcept;
    // [any] The envelopes' trigger sources: "Gate", "Loop", "LFO1", "ModSeq1", "ModSeq2".
    static const FixedString32* triggerSourceNames() noexcept;
    // [any] The embedded default patch text (zero-terminated just past the view).
    static std::string_view defaultPatchText() noexcept;

    // [any] The plain name shown for a module code ("Envelope 2" for "ENV2")
    // and for a stored value name, a source's above all ("Envelope 2" for
    // "Env2" and "ADSR2"), or null for a code without one
    // (Drumkrake_AudioMan_Texts.cpp).
    static const char* plainModuleName(std::string_view code) noexcept;
    static const char* plainValueName(std::string_view stored) noexcept;
    // [main] The name hosts show for a module (the CLAP module path, the
    // VST3 unit, the remote pages): its plain name under 'TaDk'. Patches and
    // scripts keep naming modules by their codes.
    const char* getModuleName(std::int32_t module) override;

private:
    void buildModuleGraph();
    void adjustRangesAndDefaults();
    // [main] adjustParameters' last step: the units and plain names of the
    // catalogue's records (Drumkrake_AudioMan_Texts.cpp).
    void applyDisplayTexts();
    // [main] adjustParameters: sets the automatable bit of a catalogue record
    // and keeps its revision.
    void setAutomatable(const char* module, const char* name);
    // Not automatable, and kept by every save (see the adjustment table).
    void setParameterNotAutomatableKept(const char* module, const char* name);
};
