/*
 * Turns notes and three parameters into a mono sine signal written to both channels 16 samples
 * late. One static table drives ids, ranges, text conversion and the saved state. Parameter values
 * are atomics that render reads once per call, while voices and the delay line are plain data and
 * must not be touched from two threads at once. Call activate before rendering so that the decay
 * and pitch match the host's rate.
 */
#include "integration/probe/AM_ProbeSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace AM_Probe {

namespace {

// Rows must stay in ParamIndex order. The names double as keys in the saved state, so renaming one
// makes older state text fail to load.
constexpr ParamSpec kSpecs[kParamCount] = {
    {101, "Gain", "", 0.0, 1.0, 0.5, 0},
    {102, "Tune", "st", -12.0, 12.0, 0.0, 24},
    {103, "Bypass", "", 0.0, 1.0, 0.0, 1},
};

} // namespace

const ParamSpec& paramSpec(uint32_t index)
{
    // An index past the table yields the first row, so the reference is always valid; callers must
    // check the range themselves.
    return kSpecs[index < kParamCount ? index : 0];
}

int paramIndexOfId(uint32_t id)
{
    for (uint32_t i = 0; i < kParamCount; ++i)
        if (kSpecs[i].id == id)
            return int(i);
    return -1;
}

std::string valueToText(uint32_t index, double plainValue)
{
    char text[32];
    switch (index) {
    case kGain:
        std::snprintf(text, sizeof(text), "%.3f", plainValue);
        break;
    case kTune:
        // lround rounds halves away from zero, so -2.5 shows as "-3 st".
        std::snprintf(text, sizeof(text), "%d st", int(std::lround(plainValue)));
        break;
    default:
        std::snprintf(text, sizeof(text), "%s", plainValue >= 0.5 ? "On" : "Off");
        break;
    }
    return text;
}

bool textToValue(uint32_t index, const char* text, double& plainValue)
{
    if (!text || index >= kParamCount)
        return false;
    if (index == kBypass) {
        if (!std::strcmp(text, "On") || !std::strcmp(text, "1"))
            plainValue = 1.0;
        else if (!std::strcmp(text, "Off") || !std::strcmp(text, "0"))
            plainValue = 0.0;
        else
            return false;
        return true;
    }
    // For "-3 st", strtod stops after -3, the space is skipped and the leftover "st" is accepted
    // for Tune alone. A number outside the range is clamped: "40" for Tune gives 12.
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ')
        ++end;
    if (*end && !(index == kTune && !std::strcmp(end, "st")))
        return false;
    plainValue = std::clamp(value, kSpecs[index].minValue, kSpecs[index].maxValue);
    return true;
}

Synth::Synth()
{
    for (uint32_t i = 0; i < kParamCount; ++i)
        params_[i].store(kSpecs[i].defaultValue);
}

void Synth::activate(double sampleRate)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    reset();
}

void Synth::reset()
{
    // Default voices have key -1, which marks them free.
    for (Voice& voice : voices_)
        voice = Voice{};
    std::fill(std::begin(delay_), std::end(delay_), 0.0f);
    delayPos_ = 0;
}

void Synth::setParam(uint32_t index, double plainValue)
{
    // NaN must be stopped here, since clamp would let it through and it would spoil the output.
    if (index >= kParamCount || !std::isfinite(plainValue))
        return;
    const ParamSpec& spec = kSpecs[index];
    double value = std::clamp(plainValue, spec.minValue, spec.maxValue);
    // Rounding after the clamp cannot leave the range, as stepped parameters have whole-number
    // limits.
    if (spec.steps > 0)
        value = std::round(value);
    params_[index].store(value);
}

double Synth::param(uint32_t index) const
{
    return index < kParamCount ? params_[index].load() : 0.0;
}

void Synth::noteOn(int key, double velocity)
{
    if (key < 0 || key > 127)
        return;
    // Voices are taken in turn, so a ninth note replaces the one started eight notes earlier, even
    // if it is still held.
    Voice& voice = voices_[nextVoice_];
    nextVoice_ = (nextVoice_ + 1) % kVoiceCount;
    voice.key = key;
    voice.phase = 0.0;
    voice.level = 1.0;
    voice.velocity = std::clamp(velocity, 0.0, 1.0);
    voice.held = true;
}

void Synth::noteOff(int key)
{
    for (Voice& voice : voices_)
        if (voice.key >= 0 && (key < 0 || voice.key == key))
            voice.held = false;
}

void Synth::render(float* left, float* right, uint32_t frames)
{
    const double gain = params_[kGain].load();
    const double tune = params_[kTune].load();
    const bool bypassed = params_[kBypass].load() >= 0.5;
    // One-pole decay to -60 dB in 0.2 s once released, 2 s while held.
    const double heldDecay = std::exp(std::log(0.001) / (2.0 * sampleRate_));
    // At 44100 Hz this spreads the fall to 0.001 over 8820 samples.
    const double releaseDecay = std::exp(std::log(0.001) / (0.2 * sampleRate_));
    for (uint32_t n = 0; n < frames; ++n) {
        double sum = 0.0;
        for (Voice& voice : voices_) {
            if (voice.key < 0)
                continue;
            // Key 69 with Tune 0 gives 440 Hz; key 69 with Tune 12 gives 880 Hz.
            const double hz = 440.0 * std::pow(2.0, (voice.key - 69 + tune) / 12.0);
            sum += std::sin(2.0 * M_PI * voice.phase) * voice.level * voice.velocity;
            voice.phase += hz / sampleRate_;
            // Keeps the phase in one cycle, so precision does not fade on long notes.
            voice.phase -= std::floor(voice.phase);
            voice.level *= voice.held ? heldDecay : releaseDecay;
            // 1e-5 is -100 dB, reached about 3.3 s after the start if held; the voice is then
            // free.
            if (voice.level < 1e-5)
                voice.key = -1;
        }
        // Bypass mutes the output, but voices keep advancing and decaying.
        const float out = bypassed ? 0.0f : float(sum * gain * 0.25);
        // Reading before overwriting makes each sample reappear exactly 16 samples later.
        const float delayed = delay_[delayPos_];
        delay_[delayPos_] = out;
        delayPos_ = (delayPos_ + 1) % kLatencySamples;
        left[n] = delayed;
        right[n] = delayed;
    }
}

std::string Synth::saveState() const
{
    std::ostringstream out;
    // 17 significant digits bring a double back unchanged.
    out.precision(17);
    out << kStateHeader << '\n';
    for (uint32_t i = 0; i < kParamCount; ++i)
        out << kSpecs[i].name << '=' << params_[i].load() << '\n';
    return out.str();
}

bool Synth::loadState(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kStateHeader)
        return false;
    double values[kParamCount];
    bool seen[kParamCount] = {};
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string name = line.substr(0, eq);
        char* end = nullptr;
        const double value = std::strtod(line.c_str() + eq + 1, &end);
        if (*end || !std::isfinite(value))
            return false;
        // Unknown names are ignored, and a repeated name keeps its last value.
        for (uint32_t i = 0; i < kParamCount; ++i)
            if (name == kSpecs[i].name) {
                values[i] = value;
                seen[i] = true;
            }
    }
    for (bool s : seen)
        if (!s)
            return false;
    // Reached only when all three values were seen, so no uninitialised entry is used; setParam
    // clamps and rounds them.
    for (uint32_t i = 0; i < kParamCount; ++i)
        setParam(i, values[i]);
    return true;
}

} // namespace AM_Probe
