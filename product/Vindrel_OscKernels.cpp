#include "product/Vindrel_OscKernels.h"

#include <cmath>

// Scalar references of the vector kernels: the same operations in the same
// order, one lane at a time.

namespace {

using Vindrel_OscKernelsDetail::clampFinite;

float minOf(float a, float b) noexcept
{
    return a < b ? a : b;   // as minps
}

float maxOf(float a, float b) noexcept
{
    return a > b ? a : b;   // as maxps: b for a NaN
}

float tan3(float h) noexcept
{
    const float h2 = h * h;
    return h * (1.0f + h2 * (0.333333343f + 0.13333334f * h2));
}

float flush(float x) noexcept
{
    return std::fabs(x) >= Vindrel_OscKernels::kStateFloor ? x : 0.0f;
}

} // namespace

void Vindrel_OscKernels::oscillatorSample4(const OscillatorSetup& setup, OscillatorSample& sample) noexcept
{
    __m128 running[kRunningCount];
    for (int j = 0; j < kRunningCount; ++j)
        running[j] = _mm_load_ps(sample.running[j].lane);
    __m128 phase = _mm_load_ps(sample.phase.lane);
    __m128 raw;
    __m128 output;
    oscillator4(setup, phase, _mm_load_ps(sample.pmSource.lane), _mm_load_ps(sample.fmSource.lane),
                _mm_load_ps(sample.fractalSource.lane), _mm_load_ps(sample.volumeSource.lane),
                _mm_load_ps(sample.pdSource.lane), running, raw, output);
    _mm_store_ps(sample.phase.lane, phase);
    _mm_store_ps(sample.raw.lane, raw);
    _mm_store_ps(sample.output.lane, output);
}

void Vindrel_OscKernels::oscillatorSampleScalar(const OscillatorSetup& setup, OscillatorSample& sample) noexcept
{
    for (int k = 0; k < 4; ++k) {
        auto run = [&](int which) { return sample.running[which].lane[k]; };
        const float pm = sample.pmSource.lane[k] * run(kPmDepth);
        const float fmExponent = clampFinite(sample.fmSource.lane[k] * run(kFmDepth), -kExponentLimit, kExponentLimit);
        const float relative = 1.0f + setup.relativeFactor.lane[k] * pm;
        const float increment = (relative * setup.increment.lane[k]) * fastExp2(fmExponent);
        float& phase = sample.phase.lane[k];
        phase = phase + (increment + setup.linearFactor.lane[k] * pm);
        const float p = frac((pm * setup.phaseFactor.lane[k] + phase) + setup.phaseOffset.lane[k]);

        const float amount =
            minOf(maxOf(sample.fractalSource.lane[k] * run(kFractalDepth) + run(kFractalAmount), 0.0f), kFractalLimit);
        float q = 2.0f * frac(p * fastExp2(amount));
        const bool second = q >= 1.0f;
        q = q - (second ? 1.0f : 0.0f);

        float r[13];
        for (int j = 0; j < 13; ++j)
            r[j] = setup.shape[j].lane[k] + (second ? setup.shapeDelta[j].lane[k] : 0.0f);
        const float amountPd = minOf(maxOf(sample.pdSource.lane[k] * run(kPdDepth) + run(kPdAmount), 0.0f), 1.0f);
        const float d = 1.0f - amountPd;
        const float l = (1.0f - r[12]) + (d * d) * r[12];
        const float a0 = r[0] * l;
        const float a = r[1] * l + r[2];
        const float b = r[3] * l + r[4];
        const float dd = r[6] * l + r[7];
        float w;
        if (q < a0)
            w = (r[5] * q) * rcpRefined(l);
        else if (q < a)
            w = 0.5f;
        else if (q < b)
            w = (q - a) * rcpRefined(dd) + 0.5f;
        else
            w = -1.0f;

        const float index = minOf(maxOf(kTablePoints * frac(w), 0.0f), kTablePoints);
        const int32_t whole = static_cast<int32_t>(index);
        const float fraction = index - static_cast<float>(whole);
        const float t0 = setup.table[k][whole];
        const float t1 = setup.table[k][whole + 1];
        const float v = t0 + (t1 - t0) * fraction;

        const float w1 = minOf(std::fabs(1.0f - p * setup.window[1].lane[k]) * setup.window[2].lane[k] +
                                   setup.window[0].lane[k],
                               1.0f);
        const float w2 = minOf(std::fabs(1.0f - q * r[8]) * r[10] + r[9], 1.0f);
        const float raw = (w1 * w2) * (v + 1.0f) - 1.0f;
        const float level = maxOf(sample.volumeSource.lane[k] * run(kVolumeDepth) + run(kVolume), 0.0f);
        sample.raw.lane[k] = raw;
        sample.output.lane[k] = level * raw;
    }
}

void Vindrel_OscKernels::ladderSample4(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept
{
    __m128 st[10];
    for (int j = 0; j < 10; ++j)
        st[j] = _mm_load_ps(state.v[j].lane);
    __m128 taps[6];
    ladder4(st, _mm_load_ps(in.input.lane), _mm_load_ps(in.resonance.lane), _mm_load_ps(in.gain.lane),
            _mm_load_ps(in.coefficient.lane), _mm_set1_ps(in.white), _mm_set1_ps(in.highpass), taps);
    for (int j = 0; j < 10; ++j)
        _mm_store_ps(state.v[j].lane, st[j]);
    AM_Float4* targets[6] = {&out.lowpass, &out.highpass, &out.bandpass, &out.lp6, &out.lp12, &out.lp18};
    for (int j = 0; j < 6; ++j)
        _mm_store_ps(targets[j]->lane, taps[j]);
}

void Vindrel_OscKernels::ladderSampleScalar(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept
{
    for (int k = 0; k < 4; ++k) {
        const float x = in.input.lane[k];
        const float r = in.resonance.lane[k];
        const float gain = in.gain.lane[k];
        const float g = in.coefficient.lane[k];
        const float H = in.highpass;
        float& s1 = state.v[4].lane[k];
        float& s2 = state.v[5].lane[k];
        float& s3 = state.v[6].lane[k];
        float& s4 = state.v[7].lane[k];
        float& s5 = state.v[8].lane[k];
        float& s6 = state.v[9].lane[k];
        const float rr = 1.0f / (g + 1.0f);
        const float gr = g * rr;

        float s = 0.0001f * in.white + ((1.0f + r) * gain) * x;
        float estimate = sat(s) * g + s1;
        estimate = estimate * gr + s2;
        estimate = estimate * gr + s3;
        estimate = estimate * gr + s4;
        estimate = estimate * rr;
        const float h = (estimate - s5) * H;
        const float gr2 = gr * gr;
        const float loop = ((4.0f * r) * (gr2 * gr2)) * (H * H);
        const float pFeedback = ((h + s6) * H) / (1.0f - loop);
        s = s - (4.0f * r) * sat(pFeedback);

        const float u = ((4.0f * g) * sat(s * 0.25f) + s1) * rr;
        const float v = ((3.0f * g) * sat(u * 0.333333343f) + s2) * rr;
        const float w = ((2.0f * g) * sat(v * 0.5f) + s3) * rr;
        const float xo = (g * sat(w) + s4) * rr;
        s1 = 2.0f * u - s1;
        s2 = 2.0f * v - s2;
        s3 = 2.0f * w - s3;
        s4 = 2.0f * xo - s4;
        const float h1 = (xo - s5) * H;
        s5 = 2.0f * (xo - h1) - s5;
        const float lp = h1 - (h1 - s6) * H;
        s6 = 2.0f * lp - s6;
        state.v[0].lane[k] = u;
        state.v[1].lane[k] = v;
        state.v[2].lane[k] = w;
        state.v[3].lane[k] = xo;

        const float e = rsqrtEstimate(_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(gain))));
        out.lowpass.lane[k] = xo * e;
        out.highpass.lane[k] = (1.0f - r * 0.25f) * sat((u - (s + v) * 0.5f) * e);
        out.bandpass.lane[k] = (u - v) * e;
        out.lp6.lane[k] = u * e;
        out.lp12.lane[k] = v * e;
        out.lp18.lane[k] = w * e;
    }
}

float Vindrel_OscKernels::tunedCoefficientScalar(const float (*segments)[4], float cutoffNote) noexcept
{
    const float y = minOf(maxOf(cutoffNote, 0.0f), 150.0f) * 0.166666672f;
    const int32_t whole = static_cast<int32_t>(y);
    const float t = y - static_cast<float>(whole);
    const float* k = segments[whole];
    return ((k[0] * t - k[1]) * t + k[2]) * t + k[3];
}

float Vindrel_OscKernels::directCoefficientScalar(float cutoffNote, const AM_Float4& c) noexcept
{
    const float exponent = clampFinite((cutoffNote - c.lane[0]) * c.lane[1], -kExponentLimit, kExponentLimit);
    const float h = 0.5f * minOf(fastExp2(exponent) * c.lane[2], c.lane[3]);
    return tan3(h);
}

float Vindrel_OscKernels::lagScalar(float out, float in, float rise, float fall) noexcept
{
    const float coefficient = out < in ? rise : fall;
    return in + flush((out - in) * coefficient);
}

float Vindrel_OscKernels::multipleScalar(float a1, float b1, float rm, float rm1, float a2, float b2, float g12,
                                         float g34) noexcept
{
    const float mix34 = (a2 + b2) * (1.0f + (g34 - 1.0f) * rm1);
    const float mix12 = (a1 + b1) * (g12 + (1.0f - g12) * rm);
    return minOf(maxOf(mix34 + mix12, -10.0f), 10.0f);
}

float Vindrel_OscKernels::dcBlockScalar(float x, float& previousInput, float& previousOutput,
                                        float coefficient) noexcept
{
    const float y = (x - previousInput) + coefficient * previousOutput;
    previousInput = x;
    previousOutput = y;
    return y;
}
