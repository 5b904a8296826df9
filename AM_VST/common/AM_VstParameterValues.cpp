/*
 * Converts between plain and normalised parameter values, and keeps plain values in atomic slots
 * until a block takes them. A slot holds NaN while empty, so only finite values are stored, and
 * one flag tells the drain whether looking through the slots is worthwhile. The slots must be
 * sized before use, since indexes past the count are ignored. Waiting values can also be written
 * as text lines for a saved state and parsed back, which returns them to the caller without
 * storing them.
 */
#include "AM_VST/common/AM_VstParameterValues.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace AM_Vst {

namespace {

bool isStepped(const ParamDef& record) noexcept
{
    return record.kind() == AM_ParamTypeInteger || record.kind() == AM_ParamTypeParamIndex;
}

double range(const ParamDef& record) noexcept
{
    return double(record.maximum) - double(record.minimum);
}

} // namespace

std::int32_t stepCount(const ParamDef& record) noexcept
{
    // The negated test also catches a NaN range. A stepped parameter whose range is below 1 has no
    // steps and stays at its minimum in both conversions.
    if (!isStepped(record) || !(range(record) >= 1.0))
        return 0;
    return std::int32_t(std::min(std::round(range(record)), double(INT32_MAX)));
}

double normalizedToPlain(const ParamDef& record, double normalized) noexcept
{
    const double fraction = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
    if (!(range(record) > 0.0))
        return record.minimum;
    // With 1 to 5 there are 4 steps: 0.6 gives 2.4, rounds to 2 and yields 3.
    if (const std::int32_t steps = stepCount(record); steps > 0)
        return double(record.minimum) + std::round(fraction * steps);
    if (isStepped(record))
        return record.minimum;
    // The curve works in float, so its result is clamped back into the exact limits.
    return std::clamp(double(record.positionToValue(float(fraction))), double(record.minimum),
                      double(record.maximum));
}

double plainToNormalized(const ParamDef& record, double plain) noexcept
{
    if (!(range(record) > 0.0) || !std::isfinite(plain))
        return 0.0;
    const double value = std::clamp(plain, double(record.minimum), double(record.maximum));
    // The inverse rounds to a whole step first: 3.4 in 1 to 5 becomes step 2 of 4, thus 0.5, which
    // converts back to 3.
    if (const std::int32_t steps = stepCount(record); steps > 0)
        return std::round(value - record.minimum) / steps;
    if (isStepped(record))
        return 0.0;
    return std::clamp(double(record.valueToPosition(float(value))), 0.0, 1.0);
}

bool AM_VstParameterValues::resize(std::uint32_t newCount) noexcept
{
    std::unique_ptr<std::atomic<double>[]> fresh(newCount > 0 ? new (std::nothrow) std::atomic<double>[newCount]
                                                              : nullptr);
    // A failed allocation leaves the old slots and count in use. No other thread may use the
    // object during a resize, as the array and count are not atomic.
    if (newCount > 0 && !fresh)
        return false;
    for (std::uint32_t i = 0; i < newCount; ++i)
        fresh[i].store(kEmpty, std::memory_order_relaxed);
    slots = std::move(fresh);
    count = newCount;
    pending.store(false, std::memory_order_release);
    return true;
}

void AM_VstParameterValues::store(std::uint32_t index, double plainValue) noexcept
{
    if (index >= count || !std::isfinite(plainValue))
        return;
    // The value goes in before the flag. The other way round, a drain could use up the flag, miss
    // the value and leave it unapplied until another store.
    slots[index].store(plainValue, std::memory_order_release);
    pending.store(true, std::memory_order_release);
}

bool AM_VstParameterValues::peek(std::uint32_t index, double& plainValue) const noexcept
{
    if (index >= count)
        return false;
    const double value = slots[index].load(std::memory_order_acquire);
    // Only NaN differs from itself, so this is the empty test; plainValue then stays untouched.
    if (value != value)
        return false;
    plainValue = value;
    return true;
}

std::string AM_VstParameterValues::footerLines(std::string_view key) const
{
    // Locale-free, shortest texts that read back as the same double.
    std::string lines;
    for (std::uint32_t i = 0; i < count; ++i) {
        double value = 0.0;
        if (!peek(i, value))
            continue;
        char number[64];
        char* end = std::to_chars(number, number + sizeof number, i).ptr;
        *end++ = '=';
        // One byte is held back for the newline. Index 12 with value 0.5 gives "12=0.5" after the
        // key.
        end = std::to_chars(end, number + sizeof number - 1, value).ptr;
        *end++ = '\n';
        lines.append(key).append(number, end);
    }
    return lines;
}

std::vector<std::pair<std::uint32_t, double>> AM_VstParameterValues::readFooterLines(std::string_view footer,
                                                                                     std::string_view key) const
{
    std::vector<std::pair<std::uint32_t, double>> values;
    while (!footer.empty()) {
        // A last line without a newline runs to the end of the footer.
        const std::size_t end = std::min(footer.find('\n'), footer.size());
        const std::string line(footer.substr(0, end));
        footer.remove_prefix(std::min(end + 1, footer.size()));
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const char* text = line.data() + key.size();
        const char* last = line.data() + line.size();
        std::uint32_t index = 0;
        const auto [afterIndex, indexError] = std::from_chars(text, last, index);
        if (indexError != std::errc() || afterIndex == last || *afterIndex != '=' || index >= count)
            continue;
        double value = 0.0;
        const auto [afterValue, valueError] = std::from_chars(afterIndex + 1, last, value);
        // The number must fill the rest of the line, so "3=0.5x" is skipped; the finite test is
        // needed because from_chars accepts "inf" and "nan".
        if (valueError != std::errc() || afterValue != last || !std::isfinite(value))
            continue;
        values.emplace_back(index, value);
    }
    return values;
}

void AM_VstParameterValues::clear() noexcept
{
    // Lowering the flag first means a store running meanwhile is either erased or leaves the flag
    // raised, never a value without its flag.
    pending.store(false, std::memory_order_release);
    for (std::uint32_t i = 0; i < count; ++i)
        slots[i].store(kEmpty, std::memory_order_release);
}

} // namespace AM_Vst
