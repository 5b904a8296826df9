#pragma once
// The test-only probe instrument behind the probe plug-in module: a few sine
// voices with a short decay, a gain, a tune and a bypass parameter, and an
// output delayed by a fixed latency. It proves the format declarations and the
// in-repo test hosts before the real instrument exists; nothing ships it.
//
// Threads: parameter values are atomics set from [main] or [audio]; notes and
// rendering are [audio]; the state text is [main].

#include <atomic>
#include <cstdint>
#include <string>

namespace AM_Probe {

enum ParamIndex : uint32_t { kGain = 0, kTune = 1, kBypass = 2, kParamCount = 3 };

struct ParamSpec {
    uint32_t id;        // stable id of every format
    const char* name;
    const char* unit;
    double minValue;
    double maxValue;
    double defaultValue;
    int steps;          // 0: continuous
};

// The parameter table, indexed by ParamIndex.
const ParamSpec& paramSpec(uint32_t index);
// Index of a parameter id, or -1.
int paramIndexOfId(uint32_t id);

// Display text of a plain value ("0.500", "-3 st", "On").
std::string valueToText(uint32_t index, double plainValue);
// Plain value of a display text; false when it does not parse.
bool textToValue(uint32_t index, const char* text, double& plainValue);

inline constexpr uint32_t kLatencySamples = 16;
inline constexpr const char* kStateHeader = "probe-state 1";

class Synth {
public:
    Synth();

    // [main] Sets the rate; clears voices and the delay line.
    void activate(double sampleRate);
    // [audio] Clears voices and the delay line.
    void reset();

    // [any] Plain value of a parameter, clamped to its range.
    void setParam(uint32_t index, double plainValue);
    double param(uint32_t index) const;

    // [audio] Note events; key -1 releases every voice.
    void noteOn(int key, double velocity);
    void noteOff(int key);

    // [audio] Renders `frames` samples into both channels (overwriting them).
    void render(float* left, float* right, uint32_t frames);

    // [main] The state as text, and back; load is all or nothing.
    std::string saveState() const;
    bool loadState(const std::string& text);

private:
    struct Voice {
        int key = -1;
        double phase = 0.0;
        double level = 0.0;
        double velocity = 0.0;
        bool held = false;
    };
    static constexpr int kVoiceCount = 8;

    std::atomic<double> params_[kParamCount];
    double sampleRate_ = 44100.0;
    Voice voices_[kVoiceCount];
    float delay_[kLatencySamples] = {};
    uint32_t delayPos_ = 0;
    int nextVoice_ = 0;
};

} // namespace AM_Probe
