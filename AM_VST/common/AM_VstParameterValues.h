#pragma once
// AM_VstParameterValues: the parameter side shared by the VST3 and VST2
// adapters. Both formats speak normalised values (0 to 1) and may set a value
// outside the block call while the instance renders on another thread, which
// the adapter core does not allow; such values wait here and the next block
// call hands them to the core as changes at its start.
//
// Design note:
// - Normalisation: stepped parameters (integer and parameter-index types)
//   are linear over their steps, as hosts assume for discrete values;
//   continuous ones follow the parameter's control curve, so a host's
//   automation lane moves like the editor's control.
// - Waiting values: one atomic slot per parameter (NaN when empty) and one
//   flag; writers [any] store the newest value, the block call [audio] takes
//   every slot without locking or allocating. A reader sees a waiting value
//   before the engine's, so a value reads back at once.
// - A state saved while values wait carries them (footer lines of the
//   format's state after the patch text): the host saw them, and the patch
//   text, which the engine writes, does not hold them yet. Loading the state
//   makes them wait again (or applies them when no block renders).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ParamDef;

namespace AM_Vst {

// [any] Steps of a discrete parameter (0 for a continuous one).
std::int32_t stepCount(const ParamDef& record) noexcept;
// [any] A normalised value (clamped to 0..1) as the parameter's plain value.
double normalizedToPlain(const ParamDef& record, double normalized) noexcept;
// [any] A plain value as a normalised value in 0..1.
double plainToNormalized(const ParamDef& record, double plain) noexcept;

class AM_VstParameterValues {
public:
    // [main] Room for `count` parameters, all empty; false when allocation failed.
    bool resize(std::uint32_t count) noexcept;
    std::uint32_t size() const noexcept { return count; }

    // [any] Stores the newest plain value of a parameter for the next block.
    void store(std::uint32_t index, double plainValue) noexcept;
    // [any] The waiting value of a parameter, if any.
    bool peek(std::uint32_t index, double& plainValue) const noexcept;
    // [any] Forgets every waiting value (a state load replaces them).
    void clear() noexcept;

    // [audio, or main while no block renders] Hands every waiting value to
    // apply(index, plainValue) and empties its slot.
    template <class Apply>
    void drain(Apply&& apply) noexcept
    {
        if (!pending.exchange(false, std::memory_order_acq_rel))
            return;
        for (std::uint32_t i = 0; i < count; ++i) {
            const double value = slots[i].exchange(kEmpty, std::memory_order_acq_rel);
            if (value == value)
                apply(i, value);
        }
    }

    // [main] The waiting values as state footer lines "<key><index>=<plain
    // value>\n", by ascending index (empty when none waits).
    std::string footerLines(std::string_view key) const;
    // [main] The (index, plain value) pairs of such lines in a footer; other
    // lines, indexes outside the list and values that are not finite are skipped.
    std::vector<std::pair<std::uint32_t, double>> readFooterLines(std::string_view footer,
                                                                  std::string_view key) const;

private:
    static constexpr double kEmpty = __builtin_nan("");

    std::unique_ptr<std::atomic<double>[]> slots;
    std::uint32_t count = 0;
    std::atomic<bool> pending{false};
};

} // namespace AM_Vst
