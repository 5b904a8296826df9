// List queries of the preset browser over 100,000 generated preset rows in
// 1,000 folders (100 banks of 10 sets): the presets of one bank (1,000
// rows), of the first favourite mark (10,000 presets) and of one tag (25,000
// presets), junk left out, sorted by name as the folders ask. "rows/s" is
// list entries delivered per second.

#include "preset_library.h"

#include "presets/AM_PresetQueryBuilders.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::int64_t kTagId = 20001; // a tag of the product's vocabulary

AM_BenchPresets::GeneratedLibrary& generated()
{
    // 100 banks of 10 sets of 100 presets.
    static AM_BenchPresets::GeneratedLibrary library("am-bench-queries", AM_BenchPresets::LibraryShape{});
    return library;
}

void runList(benchmark::State& state, const std::string& sql, std::size_t expected)
{
    AM_Presets::Database& database = *generated().database;
    std::size_t rows = 0;
    for (auto _ : state) {
        const AM_Presets::PresetList list = database.queryPresetList(sql, &AM_Presets::Database::compareNamesIgnoringCase);
        rows += list.size();
        if (list.size() != expected)
            state.SkipWithError("unexpected row count");
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void BM_FolderList(benchmark::State& state)
{
    // One bank: 1,000 presets, 20 of them junk.
    runList(state, AM_Presets::buildPresetListQuery("", false, std::string("/Local/Bank 42")), 980);
}
BENCHMARK(BM_FolderList)->Unit(benchmark::kMillisecond);

void BM_MarkList(benchmark::State& state)
{
    runList(state, AM_Presets::buildTaggedPresetListQuery(1, false, std::nullopt), 10000);
}
BENCHMARK(BM_MarkList)->Unit(benchmark::kMillisecond);

void BM_TagList(benchmark::State& state)
{
    // Every fourth preset carries the tag; none of them has the junk mark.
    runList(state, AM_Presets::buildTaggedPresetListQuery(kTagId, false, std::nullopt), 25000);
}
BENCHMARK(BM_TagList)->Unit(benchmark::kMillisecond);

void BM_FolderCount(benchmark::State& state)
{
    AM_Presets::Database& database = *generated().database;
    const std::string sql = AM_Presets::buildPresetCountQuery("", false, std::string("/Local/Bank 42"));
    for (auto _ : state)
        benchmark::DoNotOptimize(database.queryInt(sql));
}
BENCHMARK(BM_FolderCount)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
