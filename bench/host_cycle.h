#pragma once
// What a host does to a core between two of its audio cycles, for the
// benchmarks that time a block the way a DAW runs it: the other plug-ins and
// the host's own code run, so the block starts with cold caches and with
// branch predictors trained on other code.
//   HostCycleGap::evict: read and write some MB of other data (beyond the
//     last-level cache, the host's and the other plug-ins' buffers over a
//     cycle of 21 ms) and run a few hundred KB of other code (4096 distinct small functions called through
//     a table in a scrambled order: their code, their branches and their
//     indirect call sites are all new to the predictors);
//   HostCycleGap::sleep: idle for the rest of a 1024-frame cycle at 48 kHz,
//     as a real-time thread does, so that whatever else the machine runs
//     takes the core meanwhile;
//   HostCycleGap::flushCode, flushData: our own code (every executable
//     mapping of the process) or our own data (every other writable one but
//     the stack) flushed from every cache level, the rest left warm: which
//     of the two a cold block waits for;
//   HostCycleGap::spin: the rest of the cycle passed busy, with the same
//     wait as sleep's but the core never idle: beside sleep, what the idle
//     core itself costs the next block (on this kind of machine an idle core
//     may drop its caches and predictors, or another guest take it);
//   HostCycleGap::flushAll: flushCode and flushData together, every cache
//     level cold at once with no idle: beside sleep, how much of an idle
//     gap's cost is the caches and how much the state they do not hold.

#include <immintrin.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <time.h>
#include <utility>
#include <vector>

namespace hostcycle {

// One function of the "other code": each has constants of its own, so no
// two fold into one body.
template <unsigned N>
[[gnu::noinline]] unsigned otherCode(unsigned x)
{
    x = x * (2u * N + 1u) + N;
    x ^= x >> (N % 13u + 3u);
    if ((x & (1u << (N % 7u))) != 0u)
        x += N * 7u + 11u;
    else
        x -= N ^ 0x5a5au;
    x = (x << (N % 5u + 1u)) | (x >> (31u - N % 5u));
    return x * 0x9e3779b1u + (N >> 3);
}

using OtherCodeFunction = unsigned (*)(unsigned);
inline constexpr std::size_t kOtherFunctions = 4096;

template <std::size_t... I>
constexpr std::array<OtherCodeFunction, sizeof...(I)> otherCodeTable(std::index_sequence<I...>)
{
    return {&otherCode<static_cast<unsigned>(I)>...};
}

inline constexpr std::array<OtherCodeFunction, kOtherFunctions> kOtherCode =
    otherCodeTable(std::make_index_sequence<kOtherFunctions>{});

enum class HostCycleGap { none, evict, sleep, flushCode, flushData, spin, flushAll };

// Flushes every cache line of the process's readable mappings that are
// executable (`code`) or writable and not executable (data), but the stack
// and the kernel's pages.
inline void flushMappings(bool code)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long begin = 0, end = 0;
        char mode[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &begin, &end, mode) != 3 || mode[0] != 'r' ||
            std::strstr(line, "[stack]") != nullptr || std::strstr(line, "[v") != nullptr)
            continue;
        const bool executable = mode[2] == 'x';
        if (code ? executable : (mode[1] == 'w' && !executable)) {
            for (unsigned long at = begin; at < end; at += 64)
                _mm_clflush(reinterpret_cast<const void*>(at));
        }
    }
    std::fclose(maps);
    _mm_mfence();
}

class HostCycle {
public:
    // The rest of a 1024-frame cycle at 48 kHz that a host's audio thread waits.
    static constexpr std::chrono::microseconds kIdle{20000};

    HostCycle(HostCycleGap gap, std::size_t otherDataBytes)
        : gap(gap), data(gap == HostCycleGap::evict ? otherDataBytes / 8 : 0)
    {
    }

    // What happens between two cycles; its result only keeps the work alive.
    unsigned between()
    {
        if (gap == HostCycleGap::flushCode || gap == HostCycleGap::flushData) {
            flushMappings(gap == HostCycleGap::flushCode);
            return 0;
        }
        if (gap == HostCycleGap::flushAll) {
            flushMappings(true);
            flushMappings(false);
            return 0;
        }
        if (gap == HostCycleGap::sleep) {
            std::this_thread::sleep_for(kIdle);
            return 0;
        }
        if (gap == HostCycleGap::spin) {
            // Only the clock is read meanwhile: a few lines of code and data
            // that the block does not use.
            unsigned reads = 0;
            const auto end = std::chrono::steady_clock::now() + kIdle;
            while (std::chrono::steady_clock::now() < end)
                ++reads;
            return reads;
        }
        if (gap != HostCycleGap::evict)
            return 0;
        // Every cache line of the data, written so that it also leaves the
        // other levels dirty as another plug-in's buffers would.
        for (std::size_t i = 0; i < data.size(); i += 8)
            data[i] = data[i] * 6364136223846793005ull + seed;
        // The functions in a scrambled order (an odd stride through the table).
        unsigned x = static_cast<unsigned>(seed);
        for (std::size_t i = 0, at = seed % kOtherFunctions; i < kOtherFunctions; ++i) {
            x = kOtherCode[at](x);
            at = (at + 2654435761u) % kOtherFunctions;
        }
        ++seed;
        return x;
    }

private:
    HostCycleGap gap;
    std::vector<std::uint64_t> data;
    std::uint64_t seed = 1;
};

// CPU time of the calling thread, in seconds: a block's own time, not the
// time other processes of a shared machine took the core meanwhile.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

} // namespace hostcycle
