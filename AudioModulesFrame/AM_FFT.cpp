/*
 * Wraps a forward and an inverse KISS FFT real plan of one size, each built inside its own tracked
 * block. The constructor ends with both plans or with neither, and both transforms test that state
 * before they touch a buffer. Bins pass to the library by pointer cast, which the layout checks
 * below make possible.
 */
#include "AudioModulesFrame/AM_FFT.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <kiss_fftr.h>

#include <bit>
#include <cstddef>
#include <type_traits>

static_assert(std::is_same_v<kiss_fft_scalar, float>, "AM_FFT is built on the float variant of KISS FFT");
static_assert(sizeof(AM_FFT::Complex) == sizeof(kiss_fft_cpx) && alignof(AM_FFT::Complex) == alignof(kiss_fft_cpx),
              "bins are handed to KISS FFT as its complex type");

namespace {

// KISS FFT reports the plan's size when given no memory, then builds the plan
// in the block it is handed; the block comes from the tracked allocator and
// is kept in `memory` for the release.
kiss_fftr_state* makePlan(int size, bool inverse, void*& memory)
{
    memory = nullptr;
    // Starts at 0 so that the size query cannot take the null memory for a large enough block; a
    // value still 0 afterwards means that no plan can be made.
    std::size_t bytes = 0;
    kiss_fftr_alloc(size, inverse ? 1 : 0, nullptr, &bytes);
    if (bytes == 0)
        return nullptr;
    memory = trackedAlloc(bytes, __FILE__, __LINE__);
    std::size_t length = bytes;
    kiss_fftr_cfg plan = kiss_fftr_alloc(size, inverse ? 1 : 0, memory, &length);
    if (plan == nullptr) {
        trackedFree(memory);
        memory = nullptr;
    }
    return plan;
}

} // namespace

bool AM_FFT::isSupportedSize(int candidate) noexcept
{
    // The range test comes first, so the cast never sees a negative number. 2048 has a single bit
    // set and passes; 3000 has several and fails.
    return candidate >= kMinSize && candidate <= kMaxSize && std::has_single_bit(static_cast<unsigned>(candidate));
}

AM_FFT::AM_FFT(int pointCount)
{
    if (!isSupportedSize(pointCount))
        return;
    size = pointCount;
    forwardPlan = makePlan(pointCount, false, forwardMemory);
    inversePlan = makePlan(pointCount, true, inverseMemory);
    // One missing plan discards the other too, and size returns to 0, so a half-built object never
    // reports a usable size.
    if (!isValid()) {
        trackedFree(forwardMemory);
        trackedFree(inverseMemory);
        forwardMemory = inverseMemory = nullptr;
        forwardPlan = inversePlan = nullptr;
        size = 0;
    }
}

AM_FFT::~AM_FFT()
{
    // The plans live inside these two blocks, so they need no release of their own.
    trackedFree(forwardMemory);
    trackedFree(inverseMemory);
}

bool AM_FFT::forward(const float* input, Complex* bins) noexcept
{
    if (!isValid() || input == nullptr || bins == nullptr)
        return false;
    kiss_fftr(forwardPlan, input, reinterpret_cast<kiss_fft_cpx*>(bins));
    return true;
}

bool AM_FFT::inverse(const Complex* bins, float* output) noexcept
{
    if (!isValid() || bins == nullptr || output == nullptr)
        return false;
    kiss_fftri(inversePlan, reinterpret_cast<const kiss_fft_cpx*>(bins), output);
    return true;
}
