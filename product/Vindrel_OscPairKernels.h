#pragma once
// Vindrel_OscPairKernels: the voice oscillator's ladder in the eight lanes
// of an AVX vector, two four-lane halves (join, low, high). Each lane takes
// the operations of Vindrel_OscKernels::ladderSteady4 in the same order (no
// fused multiply-add), so each lane ends on the bits the four-lane kernel
// gives it. Only for processors with AVX
// (Vindrel_OscKernels::pairedOscillators()); the functions carry the AVX
// target themselves, so the shared object still loads on a plain x86-64.
// ladderSteadyFused8 is the same for the fused path (AVX2 and FMA).
// HeardLanes4 and HeardLanes8 pack voices side by side: only a filter's
// first lane can be heard, so the ladder of up to four voices' first lanes
// runs in one four-lane vector and that of up to eight in one AVX vector,
// each lane again on the four-lane kernel's operations.

#include "product/Vindrel_OscKernels.h"

#include <immintrin.h>

struct Vindrel_OscPairKernels {
    using Kernels = Vindrel_OscKernels;

    // Two voices' ladder constants (Kernels::LadderConstants), a in the low half.
    struct LadderConstants8 {
        __m256 g, rr, gr, g3, g4, inputScale, resonance, rrThird, rrHalf, uThirdScale, vHalfScale, wScale,
            estimateScale, s4Scale, feedbackScale, s6Scale, highpassGain, highpassPole, lowpassGain, level, bandScale;
    };

    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 join(__m128 a, __m128 b) noexcept
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m128 low(__m256 v) noexcept
    {
        return _mm256_castps256_ps128(v);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m128 high(__m256 v) noexcept
    {
        return _mm256_extractf128_ps(v, 1);
    }

    [[gnu::target("avx"), gnu::always_inline]] static inline LadderConstants8
    joinConstants(const Kernels::LadderConstants& a, const Kernels::LadderConstants& b) noexcept
    {
        return {join(a.g, b.g),
                join(a.rr, b.rr),
                join(a.gr, b.gr),
                join(a.g3, b.g3),
                join(a.g4, b.g4),
                join(a.inputScale, b.inputScale),
                join(a.resonance, b.resonance),
                join(a.rrThird, b.rrThird),
                join(a.rrHalf, b.rrHalf),
                join(a.uThirdScale, b.uThirdScale),
                join(a.vHalfScale, b.vHalfScale),
                join(a.wScale, b.wScale),
                join(a.estimateScale, b.estimateScale),
                join(a.s4Scale, b.s4Scale),
                join(a.feedbackScale, b.feedbackScale),
                join(a.s6Scale, b.s6Scale),
                join(a.highpassGain, b.highpassGain),
                join(a.highpassPole, b.highpassPole),
                join(a.lowpassGain, b.lowpassGain),
                join(a.level, b.level),
                join(a.bandScale, b.bandScale)};
    }

    // Kernels::flush4 and Kernels::dcBlock4 on eight lanes.
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 flush8(__m256 x) noexcept
    {
        const __m256 magnitude = _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
        return _mm256_and_ps(x, _mm256_cmp_ps(magnitude, _mm256_set1_ps(Kernels::kStateFloor), _CMP_GE_OS));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 dcBlock8(__m256 x, __m256& previousInput,
                                                                            __m256& previousOutput,
                                                                            __m256 coefficient) noexcept
    {
        const __m256 y = _mm256_add_ps(_mm256_sub_ps(x, previousInput), _mm256_mul_ps(coefficient, previousOutput));
        previousInput = x;
        previousOutput = y;
        return y;
    }

    // The saturator's result from its clamped argument and square (Kernels::sat4).
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 satPolynomial8(const float* c, __m256 z, __m256 z2,
                                                                                __m256 z4) noexcept
    {
        const __m256 p0 = _mm256_add_ps(_mm256_set1_ps(c[0]), _mm256_mul_ps(_mm256_set1_ps(c[1]), z));
        const __m256 p2 = _mm256_add_ps(_mm256_set1_ps(c[2]), _mm256_mul_ps(_mm256_set1_ps(c[3]), z));
        const __m256 p4 = _mm256_add_ps(_mm256_set1_ps(c[4]), _mm256_mul_ps(_mm256_set1_ps(c[5]), z));
        const __m256 low = _mm256_add_ps(p0, _mm256_mul_ps(p2, z2));
        const __m256 high = _mm256_add_ps(p4, _mm256_mul_ps(_mm256_set1_ps(c[6]), z2));
        return _mm256_add_ps(low, _mm256_mul_ps(high, z4));
    }

    // The saturator's limited square (satSquare4) on eight lanes.
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 satSquare8(__m256 x, float knee) noexcept
    {
        return _mm256_min_ps(_mm256_mul_ps(x, x), _mm256_set1_ps(knee * knee));
    }

    // Whether any lane of a ladder's resonance is not 0 (or is NaN).
    [[gnu::target("avx"), gnu::always_inline]] static inline bool resonant8(__m256 r) noexcept
    {
        return _mm256_movemask_ps(_mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_NEQ_UQ)) != 0;
    }

    // Kernels::sat4 on eight lanes.
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 sat8(__m256 x) noexcept
    {
        using namespace Vindrel_OscKernelsDetail;
        const __m256 z = satSquare8(x, Kernels::kSatKnee);
        const __m256 z2 = _mm256_mul_ps(z, z);
        const __m256 z4 = _mm256_mul_ps(z2, z2);
        const __m256 numerator =
            _mm256_mul_ps(clampFinite8(x, -Kernels::kSatKnee, Kernels::kSatKnee),
                          satPolynomial8(kSatNumerator, z, z2, z4));
        return _mm256_div_ps(numerator, satPolynomial8(kSatDenominator, z, z2, z4));
    }

    // [audio] Kernels::ladderSteady4 for two voices: state holds the 10
    // vectors of Kernels::LadderState, voice a in the low halves.
    [[gnu::target("avx"), gnu::always_inline]] static inline void
    ladderSteady8(__m256* st, __m256 x, __m256 white, const LadderConstants8& k, __m256* taps,
                  bool bandTap = true) noexcept
    {
        const __m256 two = _mm256_set1_ps(2.0f);
        const __m256 rr = k.rr;
        const __m256 gr = k.gr;
        __m256& s1 = st[4];
        __m256& s2 = st[5];
        __m256& s3 = st[6];
        __m256& s4 = st[7];
        __m256& s5 = st[8];
        __m256& s6 = st[9];
        const __m256 input = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.0001f), white), _mm256_mul_ps(k.inputScale, x));
        // Without resonance in any lane, no feedback (Kernels::ladderSteady4).
        __m256 quarter = _mm256_mul_ps(input, _mm256_set1_ps(0.25f));
        if (resonant8(k.resonance)) {
            __m256 estimate = _mm256_add_ps(_mm256_mul_ps(sat8(input), k.g), s1);
            estimate = _mm256_add_ps(_mm256_mul_ps(estimate, gr), s2);
            estimate = _mm256_add_ps(_mm256_mul_ps(estimate, gr), s3);
            const __m256 pFeedback = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(estimate, k.estimateScale), _mm256_mul_ps(s5, k.feedbackScale)),
                                         _mm256_add_ps(_mm256_mul_ps(s4, k.s4Scale), _mm256_mul_ps(s6, k.s6Scale)));
            quarter = _mm256_sub_ps(quarter, _mm256_mul_ps(k.resonance, sat8(pFeedback)));
        }
        const __m256 s = _mm256_mul_ps(quarter, _mm256_set1_ps(4.0f));
        const __m256 satU = sat8(quarter);
        const __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(k.g4, satU), s1), rr);
        const __m256 satV = sat8(_mm256_add_ps(_mm256_mul_ps(k.uThirdScale, satU), _mm256_mul_ps(s1, k.rrThird)));
        const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(k.g3, satV), s2), rr);
        const __m256 satW = sat8(_mm256_add_ps(_mm256_mul_ps(k.vHalfScale, satV), _mm256_mul_ps(s2, k.rrHalf)));
        const __m256 w = _mm256_add_ps(_mm256_mul_ps(k.wScale, satW), _mm256_mul_ps(s3, rr));
        const __m256 xo = _mm256_add_ps(_mm256_mul_ps(gr, sat8(w)), _mm256_mul_ps(s4, rr));
        s1 = _mm256_sub_ps(_mm256_mul_ps(two, u), s1);
        s2 = _mm256_sub_ps(_mm256_mul_ps(two, v), s2);
        s3 = _mm256_sub_ps(_mm256_mul_ps(two, w), s3);
        s4 = _mm256_sub_ps(_mm256_mul_ps(two, xo), s4);
        const __m256 s6Rest = _mm256_sub_ps(_mm256_mul_ps(k.highpassPole, s6), _mm256_mul_ps(k.lowpassGain, s5));
        s5 = _mm256_add_ps(_mm256_mul_ps(k.highpassGain, xo), _mm256_mul_ps(k.highpassPole, s5));
        s6 = _mm256_add_ps(_mm256_mul_ps(k.lowpassGain, xo), s6Rest);
        st[0] = u;
        st[1] = v;
        st[2] = w;
        st[3] = xo;
        const __m256 e = k.level;
        taps[0] = _mm256_mul_ps(xo, e);
        taps[1] = bandTap ? _mm256_mul_ps(k.bandScale, sat8(_mm256_mul_ps(_mm256_sub_ps(u, _mm256_mul_ps(_mm256_add_ps(s, v), _mm256_set1_ps(0.5f))), e)))
                          : _mm256_setzero_ps();
        taps[2] = _mm256_mul_ps(_mm256_sub_ps(u, v), e);
        taps[3] = _mm256_mul_ps(u, e);
        taps[4] = _mm256_mul_ps(v, e);
        taps[5] = _mm256_mul_ps(w, e);
    }

    // The fused path (Kernels::fusedLadder()): Kernels::satFused4 and
    // Kernels::ladderSteadyFused4 on eight lanes, the same bits per half.
    // Not inlined into callers without AVX2 and FMA; the voice render's
    // fused loops inline them.
    [[gnu::target("avx2,fma")]] static inline __m256 satPolynomialFused8(const float* c, __m256 z, __m256 z2,
                                                                         __m256 z4) noexcept
    {
        const __m256 p0 = _mm256_fmadd_ps(_mm256_set1_ps(c[1]), z, _mm256_set1_ps(c[0]));
        const __m256 p2 = _mm256_fmadd_ps(_mm256_set1_ps(c[3]), z, _mm256_set1_ps(c[2]));
        const __m256 p4 = _mm256_fmadd_ps(_mm256_set1_ps(c[5]), z, _mm256_set1_ps(c[4]));
        return _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_set1_ps(c[6]), z2, p4), z4, _mm256_fmadd_ps(p2, z2, p0));
    }

    [[gnu::target("avx2,fma")]] static inline __m256 satFused8(__m256 x) noexcept
    {
        using namespace Vindrel_OscKernelsDetail;
        const __m256 z = satSquare8(x, Kernels::kSatFusedKnee);
        const __m256 z2 = _mm256_mul_ps(z, z);
        const __m256 z4 = _mm256_mul_ps(z2, z2);
        const __m256 numerator =
            _mm256_mul_ps(clampFinite8(x, -Kernels::kSatFusedKnee, Kernels::kSatFusedKnee),
                          satPolynomialFused8(kSatNumerator, z, z2, z4));
        return _mm256_div_ps(numerator, satPolynomialFused8(kSatDenominator, z, z2, z4));
    }

    [[gnu::target("avx2,fma")]] static inline void ladderSteadyFused8(__m256* st, __m256 x, __m256 white,
                                                                      const LadderConstants8& k,
                                                                      __m256* taps, bool bandTap = true) noexcept
    {
        ladderSteadyFused8With(st, x, white, k, taps, bandTap, [](int) {});
    }
    // ladderSteadyFused8 with a caller's work between its saturations:
    // Kernels::ladderSteadyFused4With on eight lanes.
    template <class Between>
    [[gnu::target("avx2,fma"), gnu::always_inline]] static inline void
    ladderSteadyFused8With(__m256* st, __m256 x, __m256 white, const LadderConstants8& k, __m256* taps, bool bandTap,
                           Between&& between) noexcept
    {
        const __m256 two = _mm256_set1_ps(2.0f);
        const __m256 rr = k.rr;
        const __m256 gr = k.gr;
        __m256& s1 = st[4];
        __m256& s2 = st[5];
        __m256& s3 = st[6];
        __m256& s4 = st[7];
        __m256& s5 = st[8];
        __m256& s6 = st[9];
        const __m256 input = _mm256_fmadd_ps(_mm256_set1_ps(0.0001f), white, _mm256_mul_ps(k.inputScale, x));
        __m256 quarter = _mm256_mul_ps(input, _mm256_set1_ps(0.25f));
        if (resonant8(k.resonance)) {
            __m256 estimate = _mm256_fmadd_ps(satFused8(input), k.g, s1);
            estimate = _mm256_fmadd_ps(estimate, gr, s2);
            estimate = _mm256_fmadd_ps(estimate, gr, s3);
            const __m256 pFeedback =
                _mm256_add_ps(_mm256_fmsub_ps(estimate, k.estimateScale, _mm256_mul_ps(s5, k.feedbackScale)),
                              _mm256_fmadd_ps(s4, k.s4Scale, _mm256_mul_ps(s6, k.s6Scale)));
            quarter = _mm256_fnmadd_ps(k.resonance, satFused8(pFeedback), quarter);
        }
        between(0);
        const __m256 s = _mm256_mul_ps(quarter, _mm256_set1_ps(4.0f));
        const __m256 satU = satFused8(quarter);
        const __m256 u = _mm256_mul_ps(_mm256_fmadd_ps(k.g4, satU, s1), rr);
        between(1);
        const __m256 satV = satFused8(_mm256_fmadd_ps(k.uThirdScale, satU, _mm256_mul_ps(s1, k.rrThird)));
        const __m256 v = _mm256_mul_ps(_mm256_fmadd_ps(k.g3, satV, s2), rr);
        between(2);
        const __m256 satW = satFused8(_mm256_fmadd_ps(k.vHalfScale, satV, _mm256_mul_ps(s2, k.rrHalf)));
        const __m256 w = _mm256_fmadd_ps(k.wScale, satW, _mm256_mul_ps(s3, rr));
        between(3);
        const __m256 xo = _mm256_fmadd_ps(gr, satFused8(w), _mm256_mul_ps(s4, rr));
        s1 = _mm256_fmsub_ps(two, u, s1);
        s2 = _mm256_fmsub_ps(two, v, s2);
        s3 = _mm256_fmsub_ps(two, w, s3);
        s4 = _mm256_fmsub_ps(two, xo, s4);
        const __m256 s6Rest = _mm256_fmsub_ps(k.highpassPole, s6, _mm256_mul_ps(k.lowpassGain, s5));
        s5 = _mm256_fmadd_ps(k.highpassGain, xo, _mm256_mul_ps(k.highpassPole, s5));
        s6 = _mm256_fmadd_ps(k.lowpassGain, xo, s6Rest);
        st[0] = u;
        st[1] = v;
        st[2] = w;
        st[3] = xo;
        const __m256 e = k.level;
        taps[0] = _mm256_mul_ps(xo, e);
        taps[1] = bandTap ? _mm256_mul_ps(k.bandScale, satFused8(_mm256_mul_ps(
                                _mm256_fnmadd_ps(_mm256_add_ps(s, v), _mm256_set1_ps(0.5f), u), e)))
                          : _mm256_setzero_ps();
        taps[2] = _mm256_mul_ps(_mm256_sub_ps(u, v), e);
        taps[3] = _mm256_mul_ps(u, e);
        taps[4] = _mm256_mul_ps(v, e);
        taps[5] = _mm256_mul_ps(w, e);
    }
};

// The first lanes of four voices' vectors in one vector (voice i in lane i),
// the ladder on them and its constants, for the voice render's group loop.
struct HeardLanes4 {
    using Kernels = Vindrel_OscKernels;
    using Vector = __m128;
    using Constants = Kernels::LadderConstants;
    static constexpr int kVoices = 4;
    static constexpr int kConstantFields = sizeof(Constants) / sizeof(__m128);
    static_assert(sizeof(Constants) == kConstantFields * sizeof(__m128));

    [[gnu::always_inline]] static inline __m128 pack(const __m128* v) noexcept
    {
        return _mm_movelh_ps(_mm_unpacklo_ps(v[0], v[1]), _mm_unpacklo_ps(v[2], v[3]));
    }
    [[gnu::always_inline]] static inline void store(float* to, __m128 v) noexcept { _mm_store_ps(to, v); }
    // The floats at four addresses, one per lane.
    [[gnu::always_inline]] static inline __m128 gather(const float* const* at) noexcept
    {
        return _mm_setr_ps(*at[0], *at[1], *at[2], *at[3]);
    }
    // Lanes of a where the mask's are set, else of b.
    [[gnu::always_inline]] static inline __m128 select(__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }
    [[gnu::always_inline]] static inline __m128 add(__m128 a, __m128 b) noexcept { return _mm_add_ps(a, b); }
    [[gnu::always_inline]] static inline __m128 mul(__m128 a, __m128 b) noexcept { return _mm_mul_ps(a, b); }
    [[gnu::always_inline]] static inline __m128 bitXor(__m128 a, __m128 b) noexcept { return _mm_xor_ps(a, b); }

    // Each field of the voices' constants packed.
    [[gnu::always_inline]] static inline Constants packConstants(const Constants* const* k) noexcept
    {
        Constants packed;
        auto* to = reinterpret_cast<__m128*>(&packed);
        for (int f = 0; f < kConstantFields; ++f) {
            const __m128 v[4] = {reinterpret_cast<const __m128*>(k[0])[f], reinterpret_cast<const __m128*>(k[1])[f],
                                 reinterpret_cast<const __m128*>(k[2])[f], reinterpret_cast<const __m128*>(k[3])[f]};
            to[f] = pack(v);
        }
        return packed;
    }
    // Kernels::ladderConstants of the voices' coefficients, resonances,
    // gains and highpass coefficients, one voice per lane.
    [[gnu::always_inline]] static inline Constants constantsOf(const __m128* g, const __m128* r, const __m128* k,
                                                               const __m128* h) noexcept
    {
        return Kernels::ladderConstants(pack(g), pack(r), pack(k), pack(h));
    }
    // constantsOf with the coefficients already packed.
    [[gnu::always_inline]] static inline Constants constantsOfPacked(__m128 g, const __m128* r, const __m128* k,
                                                                     const __m128* h) noexcept
    {
        return Kernels::ladderConstants(g, pack(r), pack(k), pack(h));
    }
    // The constants' terms that stand while the coefficients move
    // (Kernels::ladderStandingTerms), written into the constants once, and
    // the fields of packed coefficients with them, at every sample: together
    // Kernels::ladderConstants' bits.
    using Standing = Kernels::LadderStandingTerms;
    [[gnu::always_inline]] static inline Standing standingOf(__m128 r, __m128 k, __m128 h) noexcept
    {
        return Kernels::ladderStandingTerms(r, k, h);
    }
    [[gnu::always_inline]] static inline void standingConstants(const Standing& standing, Constants& to) noexcept
    {
        Kernels::ladderStandingConstants(standing, to);
    }
    [[gnu::always_inline]] static inline void coefficientConstants(__m128 g, const Standing& standing,
                                                                   Constants& to) noexcept
    {
        Kernels::ladderCoefficientTerms(g, standing, to);
    }
    // A four-lane routine on the vector.
    template <class F>
    [[gnu::always_inline]] static inline __m128 apply(__m128 v, F&& f) noexcept
    {
        return f(v);
    }

    template <bool kFused>
    [[gnu::always_inline]] static inline void ladder(__m128* st, __m128 x, __m128 white, const Constants& k,
                                                     __m128* taps, bool bandTap) noexcept
    {
        if constexpr (kFused)
            Kernels::ladderSteadyFused4(st, x, white, k, taps, bandTap);
        else
            Kernels::ladderSteady4(st, x, white, k, taps, bandTap);
    }
};

// HeardLanes4 for eight voices in one AVX vector (voices 0-3 in the low half).
struct HeardLanes8 {
    using Pair = Vindrel_OscPairKernels;
    using Vector = __m256;
    using Constants = Pair::LadderConstants8;
    static constexpr int kVoices = 8;

    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 pack(const __m128* v) noexcept
    {
        return Pair::join(HeardLanes4::pack(v), HeardLanes4::pack(v + 4));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline void store(float* to, __m256 v) noexcept
    {
        _mm256_store_ps(to, v);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 gather(const float* const* at) noexcept
    {
        return Pair::join(HeardLanes4::gather(at), HeardLanes4::gather(at + 4));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 select(__m256 mask, __m256 a, __m256 b) noexcept
    {
        return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 add(__m256 a, __m256 b) noexcept
    {
        return _mm256_add_ps(a, b);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 mul(__m256 a, __m256 b) noexcept
    {
        return _mm256_mul_ps(a, b);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 bitXor(__m256 a, __m256 b) noexcept
    {
        return _mm256_xor_ps(a, b);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline Constants
    packConstants(const HeardLanes4::Constants* const* k) noexcept
    {
        return Pair::joinConstants(HeardLanes4::packConstants(k), HeardLanes4::packConstants(k + 4));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline Constants
    constantsOf(const __m128* g, const __m128* r, const __m128* k, const __m128* h) noexcept
    {
        return Pair::joinConstants(HeardLanes4::constantsOf(g, r, k, h),
                                   HeardLanes4::constantsOf(g + 4, r + 4, k + 4, h + 4));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline Constants
    constantsOfPacked(__m256 g, const __m128* r, const __m128* k, const __m128* h) noexcept
    {
        return Pair::joinConstants(HeardLanes4::constantsOfPacked(Pair::low(g), r, k, h),
                                   HeardLanes4::constantsOfPacked(Pair::high(g), r + 4, k + 4, h + 4));
    }
    // HeardLanes4's standing terms of each half.
    struct Standing {
        HeardLanes4::Standing low, high;
    };
    [[gnu::target("avx"), gnu::always_inline]] static inline Standing standingOf(__m256 r, __m256 k,
                                                                                __m256 h) noexcept
    {
        return {HeardLanes4::standingOf(Pair::low(r), Pair::low(k), Pair::low(h)),
                HeardLanes4::standingOf(Pair::high(r), Pair::high(k), Pair::high(h))};
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline void standingConstants(const Standing& standing,
                                                                                   Constants& to) noexcept
    {
        HeardLanes4::Constants a;
        HeardLanes4::Constants b;
        HeardLanes4::standingConstants(standing.low, a);
        HeardLanes4::standingConstants(standing.high, b);
        to.inputScale = Pair::join(a.inputScale, b.inputScale);
        to.resonance = Pair::join(a.resonance, b.resonance);
        to.highpassGain = Pair::join(a.highpassGain, b.highpassGain);
        to.highpassPole = Pair::join(a.highpassPole, b.highpassPole);
        to.lowpassGain = Pair::join(a.lowpassGain, b.lowpassGain);
        to.level = Pair::join(a.level, b.level);
        to.bandScale = Pair::join(a.bandScale, b.bandScale);
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline void coefficientConstants(__m256 g,
                                                                                      const Standing& standing,
                                                                                      Constants& to) noexcept
    {
        HeardLanes4::Constants a;
        HeardLanes4::Constants b;
        HeardLanes4::coefficientConstants(Pair::low(g), standing.low, a);
        HeardLanes4::coefficientConstants(Pair::high(g), standing.high, b);
        to.g = Pair::join(a.g, b.g);
        to.rr = Pair::join(a.rr, b.rr);
        to.gr = Pair::join(a.gr, b.gr);
        to.g3 = Pair::join(a.g3, b.g3);
        to.g4 = Pair::join(a.g4, b.g4);
        to.rrThird = Pair::join(a.rrThird, b.rrThird);
        to.rrHalf = Pair::join(a.rrHalf, b.rrHalf);
        to.uThirdScale = Pair::join(a.uThirdScale, b.uThirdScale);
        to.vHalfScale = Pair::join(a.vHalfScale, b.vHalfScale);
        to.wScale = Pair::join(a.wScale, b.wScale);
        to.estimateScale = Pair::join(a.estimateScale, b.estimateScale);
        to.s4Scale = Pair::join(a.s4Scale, b.s4Scale);
        to.feedbackScale = Pair::join(a.feedbackScale, b.feedbackScale);
        to.s6Scale = Pair::join(a.s6Scale, b.s6Scale);
    }
    // A four-lane routine on each half.
    template <class F>
    [[gnu::target("avx"), gnu::always_inline]] static inline __m256 apply(__m256 v, F&& f) noexcept
    {
        return Pair::join(f(Pair::low(v)), f(Pair::high(v)));
    }

    template <bool kFused>
    [[gnu::target("avx"), gnu::always_inline]] static inline void ladder(__m256* st, __m256 x, __m256 white,
                                                                        const Constants& k, __m256* taps,
                                                                        bool bandTap) noexcept
    {
        if constexpr (kFused)
            Pair::ladderSteadyFused8(st, x, white, k, taps, bandTap);
        else
            Pair::ladderSteady8(st, x, white, k, taps, bandTap);
    }
};
