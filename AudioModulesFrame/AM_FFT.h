#pragma once
// AM_FFT: real fast Fourier transform pair of one power-of-two size, over KISS
// FFT's real transforms (kiss_fftr). Used by the modulation mapper for its
// band-limited tables (2048 points) and by the audio manager for its analysis
// tables (256 to 16384 points).
//
// Design note:
// - Both directions are unnormalised: forward then inverse gives size x the
//   input. Callers apply their own scaling (the mapper scales the bins by
//   1/1024 and the inverse by 0.5, which together undo the 2048).
// - The forward transform answers size/2 + 1 bins; bin 0 (the mean) and bin
//   size/2 (half the sampling rate) are real. The inverse reads only the real
//   parts of those two bins.
// - Memory: both plans come from the tracked allocator at construction
//   [main]. A transform allocates nothing (power-of-two sizes use only the
//   radix-2 and radix-4 butterflies and never run in place), so it may run on
//   the audio thread.
// - Threads: a plan keeps its own scratch buffer, so one object serves one
//   caller at a time; use one object per thread that transforms.

#include <cstdint>

struct kiss_fftr_state;

class AM_FFT {
public:
    static constexpr int kMinSize = 4;
    static constexpr int kMaxSize = 1 << 16;

    // One frequency bin; laid out as KISS FFT's complex value.
    struct Complex {
        float real;
        float imag;
    };

    // [main] Plans both directions of `size` points. A size that is not a
    // power of two from kMinSize to kMaxSize gives an object that refuses to
    // transform (isValid false).
    explicit AM_FFT(int size);
    // [main] Frees both plans.
    ~AM_FFT();
    AM_FFT(const AM_FFT&) = delete;
    AM_FFT& operator=(const AM_FFT&) = delete;

    // [any] Whether the size was accepted and both plans exist.
    bool isValid() const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }
    int getSize() const noexcept { return size; }
    // [any] size/2 + 1.
    int getBinCount() const noexcept { return size / 2 + 1; }

    // [any, one caller at a time] Real input of getSize() points to
    // getBinCount() bins; input and bins must not overlap. False (nothing
    // written) when the object is invalid or a pointer is null.
    bool forward(const float* input, Complex* bins) noexcept;
    // [any, one caller at a time] getBinCount() bins to getSize() real points;
    // bins and output must not overlap. False as forward.
    bool inverse(const Complex* bins, float* output) noexcept;

    // [any] Whether size is a power of two from kMinSize to kMaxSize.
    static bool isSupportedSize(int size) noexcept;

private:
    int size = 0;
    kiss_fftr_state* forwardPlan = nullptr;
    kiss_fftr_state* inversePlan = nullptr;
    void* forwardMemory = nullptr;
    void* inverseMemory = nullptr;
};
