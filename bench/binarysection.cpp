// Encoding and decoding speed of the patch text's compressed binary section on
// patch-like data (runs, repeated words, noise) of 64 KB and 1 MB.

#include "AudioModulesFrame/AM_BinarySection.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures AM_BinarySection on generated bytes in both directions. The generator has a fixed seed,
// so the encoder, the decoder and every later run get the same input for a given size. The decoder
// benchmark encodes that input once before its loop and times only the way back. Both count raw
// bytes, not text characters, so their rates can be compared directly.
std::vector<std::uint8_t> patchLikeData(std::size_t size)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> data;
    std::uint32_t pool[12];
    for (std::uint32_t& word : pool)
        word = random();
    while (data.size() < size) {
        const unsigned kind = random() % 3;
        // A block of noise or zeros adds up to 16 bytes, a block from the pool up to 64. The size
        // tests sit in both loops, so the last block is cut and the vector ends at exactly size
        // bytes.
        for (int i = 0; i < 16 && data.size() < size; ++i) {
            if (kind == 0)
                data.push_back(std::uint8_t(random()));
            else if (kind == 1)
                data.push_back(0);
            else
                for (int b = 0; b < 4 && data.size() < size; ++b)
                    data.push_back(std::uint8_t(pool[random() % 12] >> (8 * b)));
        }
    }
    return data;
}

void encodeSection(benchmark::State& state)
{
    const auto data = patchLikeData(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AM_BinarySection::encode(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void decodeSection(benchmark::State& state)
{
    const auto data = patchLikeData(static_cast<std::size_t>(state.range(0)));
    const std::string text = AM_BinarySection::encode(data.data(), data.size());
    std::vector<std::uint8_t> out(data.size());
    for (auto _ : state) {
        const auto result = AM_BinarySection::decode(text.data(), text.size(), out.size(), out.data(), out.size());
        benchmark::DoNotOptimize(result.bytesDecoded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(encodeSection)->Arg(64 << 10)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeSection)->Arg(64 << 10)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
