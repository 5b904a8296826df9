// A page of 64 meters on meter values and 16 on level records, ticked once
// per iteration as the editor's timer chain ticks them: with every engine
// value and record changing between ticks, and with nothing changing (the
// idle editor, where unchanged records are read every fifth tick and no
// redraw is asked). The counter "redraws" is the redraw requests per tick.

#include "AM_View/Controls/Meters/AM_View_Meter.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kValueMeters = 64;
constexpr int32_t kRecordMeters = 16;

// The bridge keeps raw pointers into records, so a page must stay where it was built: a copied or
// moved page would leave the bridge pointing at the old one's records.
struct MeterPage {
    AM_EditorRig rig;
    std::vector<std::unique_ptr<AM_View_Meter>> meters;
    // Engine indexes of the value meters' parameters, not the values themselves; change() writes
    // through them into rig.engine.values.
    std::vector<int32_t> values;
    // Three words are 12 bytes, the upper bound the record parameters are registered with.
    // change() writes the first two words; the third stays 0.
    uint32_t records[kRecordMeters][3] = {};

    MeterPage()
    {
        for (int32_t i = 0; i < kValueMeters; ++i) {
            values.push_back(rig.engine.addParameter("Mix", ("L" + std::to_string(i)).c_str(), "Level",
                                                     AM_ParamTypeMeter, 0, 1, 0));
        }
        std::vector<int32_t> recordIndexes;
        for (int32_t i = 0; i < kRecordMeters; ++i) {
            recordIndexes.push_back(rig.engine.addParameter("Mix", ("R" + std::to_string(i)).c_str(), "Levels",
                                                            AM_ParamTypeRawData, 0, 12, 0));
        }
        rig.connect();
        for (int32_t i = 0; i < kRecordMeters; ++i) {
            rig.bridge.valuePointers[recordIndexes[static_cast<size_t>(i)]] = records[i];
        }
        // Eight meters to a row: the value meters fill rows 0 to 7 and the record meters rows 8
        // and 9. Meter 64 is the first record meter, at (0, 144), and takes recordIndexes[0].
        for (int32_t i = 0; i < kValueMeters + kRecordMeters; ++i) {
            const float rect[4] = {static_cast<float>(i % 8) * 105.0f, static_cast<float>(i / 8) * 18.0f, 103, 16};
            auto meter = std::make_unique<AM_View_Meter>(&rig.viewMan, rect);
            meter->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
            meter->setEditMode(false);
            if (i < kValueMeters) {
                meter->connectParameter(0, rig.bridge.getParameterRecord(values[static_cast<size_t>(i)], false));
            } else {
                meter->connectParameter(
                    1, rig.bridge.getParameterRecord(recordIndexes[static_cast<size_t>(i - kValueMeters)], false));
            }
            meters.push_back(std::move(meter));
        }
    }

    // Gives each value and record new contents for a tick that follows the previous one.
    void change(int64_t tick)
    {
        for (size_t i = 0; i < values.size(); ++i) {
            // Values run from 0 to 0.98 in steps of 0.02 and then wrap to 0, within the registered
            // range of 0 to 1. At tick 1, meter 0 gets 0.02 and meter 49 gets 0.
            rig.engine.values[static_cast<size_t>(values[i])] = static_cast<float>((tick + static_cast<int64_t>(i)) % 50) / 50.0f;
        }
        for (auto& record : records) {
            // Tick 2 gives 0x02020202 and its complement 0xfdfdfdfd. The unsigned product may
            // wrap, but the multiplier is odd, so consecutive ticks still give different words.
            record[0] = static_cast<uint32_t>(tick) * 0x01010101u;
            record[1] = ~record[0];
        }
    }
};

void tickPage(benchmark::State& state)
{
    MeterPage page;
    const bool changing = state.range(0) != 0;
    int64_t tick = 0;
    // Taken after the page is built, so that redraw requests made during setup are not counted.
    const int32_t before = page.rig.viewMan.invalidations;
    for (auto _ : state) {
        if (changing) {
            // Counting starts at 1, because tick 0 would give meter 0 the value 0 it was
            // registered with. The writes are inside the timed loop, so their cost is part of the
            // "changing" result.
            page.change(++tick);
        }
        for (const auto& meter : page.meters) {
            meter->onTimer();
        }
    }
    // kAvgIterations divides the total by the iterations: 800 requests over 10 ticks are reported
    // as 80.
    state.counters["redraws"] = benchmark::Counter(static_cast<double>(page.rig.viewMan.invalidations - before),
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(tickPage)->ArgName("changing")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
