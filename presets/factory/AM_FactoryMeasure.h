#pragma once
// AM_FactoryMeasure: the figures by which a factory sound is judged, taken
// the way a musician meets it. The factory tool prints them (--stats) and the
// factory library's test holds every shipped preset to its limits, so both
// measure with this one definition.
//
// Design note:
// - One fresh product instance per sound at 48 kHz in host blocks of 128
//   frames, flush-to-zero on (as hosts run). The patch text is loaded, then
//   half a second of silence lets any post-load mute and fade-in pass, and a
//   first hit (velocity 127, not measured) warms the voices: the figures
//   come from later hits, so neither the fade after a load nor a first
//   block's state moves them.
// - A hit is a note at the sound's key held kShortNoteSeconds (a pad or a
//   sequencer step), or kHeldNoteSeconds for a sound whose usage text asks
//   for the key to be held. Each hit is rendered until the output has been
//   silent for 100 ms with every voice stopped, or for a second (a voice
//   still running then is not heard), at most 12 s.
// - Levels are dBFS: the peak is the largest sample of either channel; the
//   loudest 50 ms is the mean power of both channels over the loudest
//   2400-frame window (a sine at 0 dBFS gives -3 dB).
// - Tone: the power spectrum of both channels over the first 8192 frames
//   (170 ms) from the note-on, tapered over its last quarter. A band's share
//   is its part of the hit's whole power in dB; the tone change is the
//   largest gain of share from the soft hit to the hard one among the octave
//   bands (from 31.25 Hz up) centred at or above the soft hit's spectral
//   centroid that hold at least -30 dB of the hard hit: a brighter top or a
//   stronger click at velocity 127 shows as a positive figure.
// - The pattern peak is the largest sample of the render tool's default
//   render of the sound (toolRender): a fresh instance through the adapter
//   core as the tool's CLAP host drives it, the tool's default pattern
//   ("basic": kick key 36, snare 38, hats 42, four seconds at 120 beats per
//   minute, 48 kHz, blocks of 512 frames) with the tool's plan of the notes
//   (AM_RenderPlan.h: a held sound holds each key to its next note).
// - Threads: everything runs on the calling thread [main]; one call builds
//   and destroys its own instances.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_FactoryMeasure {

inline constexpr float kRate = 48000.0f;
inline constexpr int kBlockFrames = 128;
inline constexpr int kSoftVelocity = 20;
inline constexpr int kHardVelocity = 127;
inline constexpr float kShortNoteSeconds = 0.1f;
inline constexpr float kHeldNoteSeconds = 2.0f;
inline constexpr int kLoudestWindowFrames = 2400;  // 50 ms
inline constexpr int kSpectrumFrames = 8192;
inline constexpr float kToneBandLowestHz = 31.25f;
inline constexpr float kToneBandMinShareDb = -30.0f;

/// The limits every factory preset is held to (the factory test checks them).
inline constexpr float kMaxPeakDb = -1.0f;           // at its key at velocity 127, and in the pattern
inline constexpr float kMinSpanDb = 12.0f;           // drums and percussion: velocity 20 -> 127
inline constexpr float kMaxLoudnessSpreadDb = 6.0f;  // drums and percussion: loudest 50 ms from the library's median
inline constexpr float kMinToneDb = 2.0f;            // kicks, snares and hats: velocity brightens
inline constexpr float kMaxHoldEffectDb = 1.5f;      // a sound not to be held: a held note's energy from a short one's

/// Two channels of equal length.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

/// The figures of one hit.
struct Hit {
    float peakDb = -200.0f;
    float loudestDb = -200.0f;   // loudest 50 ms
    float energyDb = -200.0f;    // power of the whole hit summed over time (dB of power x seconds)
    float lengthSeconds = 0.0f;  // note-on to the last frame within 60 dB of the peak
    float centroidHz = 0.0f;
    std::vector<float> spectrum; // power per bin of the first kSpectrumFrames, bin width kRate / kSpectrumFrames
};

/// The figures of one sound at its key.
struct Figures {
    Hit hard;             // velocity 127
    Hit soft;             // velocity 20
    Hit longNote;         // velocity 127 held kHeldNoteSeconds (equal to hard for a held sound)
    float spanDb = 0.0f;  // hard.loudestDb - soft.loudestDb
    float toneDb = 0.0f;  // largest gain of an upper octave band's share, soft to hard
    float patternPeakDb = -200.0f;
    bool finite = true;   // no NaN or infinity anywhere in the renders
    // Frames of the hard hit, the soft hit and the pattern (the renders, one after the other).
    std::size_t hardFrames = 0;
    std::size_t softFrames = 0;
    std::size_t patternFrames = 0;
};

/// [any] The kind of sound a categories text ("Kick:808,Kick:Electronic")
/// names first: its first sub-category ("Kick").
std::string_view mainKind(std::string_view categories) noexcept;
/// [any] Whether a kind is a drum or percussion sound: "Kick", "Snare",
/// "Clap", "Hi-Hat", "Cymbal", "Tom", "Percussion" (not "FX", "Loop").
bool isDrumKind(std::string_view kind) noexcept;
/// [any] Whether velocity must brighten a kind, as it does a real kick,
/// snare or hi-hat: "Kick", "Snare", "Hi-Hat".
bool velocityShapesTone(std::string_view kind) noexcept;
/// [any] The median of a list (the mean of the middle two for an even
/// count), 0 for an empty list.
float median(std::vector<float> values);

/// [any] Whether a usage text asks for the key to be held: it says "Hold the
/// key" (the render tool's rule, AM_Render::usageAsksToHold).
bool mustBeHeld(std::string_view usage) noexcept;

/// [main] What `drumkrake-render --preset FILE` writes for a preset of this
/// patch text (its usage asking for the key to be held when `held`), without
/// the module: the same notes into the same adapter core. Nothing, and a
/// message in `error`, when the text does not load.
std::optional<Stereo> toolRender(std::string_view patchText, bool held, std::string& error);

/// [main] Loads `patchText` into a fresh instance and measures the sound at
/// `key` as the design note says, holding the notes when `held`; `renders`,
/// when given, receives the hard hit, the soft hit and the pattern, one after
/// the other. Nothing and a message in `error` when no instance can be built
/// or the text does not load.
std::optional<Figures> measure(std::string_view patchText, int key, bool held, std::string& error,
                               Stereo* renders = nullptr);

/// [any] 10 log10 of a power (or a power sum), -200 for nothing.
float powerDb(double power) noexcept;
/// [any] The figures of frames [from, to) of `sound` with the note-on at `from`.
Hit analyseHit(const Stereo& sound, std::size_t from, std::size_t to);
/// [any] The power of a spectrum of analyseHit in [lowHz, highHz) over its
/// whole power, in dB (-200 when either holds nothing).
float bandShareDb(const std::vector<float>& spectrum, float lowHz, float highHz) noexcept;
/// [any] The tone change of a hard hit against a soft one (see the design note).
float toneChangeDb(const Hit& hard, const Hit& soft) noexcept;

} // namespace AM_FactoryMeasure
