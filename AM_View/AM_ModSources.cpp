// The modulation sources' names, from the widest source selector.

#include "AM_View/AM_ModSources.h"

#include "AM_View/AM_View_Interface.h"

#include <cmath>
#include <cstring>

namespace AM_ModSources {

namespace {
/// Source numbers a per-source mask can name.
constexpr int32_t kMaxSources = 128;
} // namespace

bool isSourceSelector(const ParamDef& record)
{
    return (record.flags & AM_ParamFlagSourceSelector) != 0 && (record.flags & AM_ParamFlagChoicesAreSubList) == 0;
}

const ParamDef* widestSelector(AM_View_Interface& bridge)
{
    const ParamDef* widest = nullptr;
    double widestRange = 0.0;
    const int32_t count = bridge.getNumParameters();
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef* p = bridge.getParameterRecord(i, false);
        // A NaN or infinite limit would make the range comparison below meaningless, so such a
        // selector is passed over.
        if (!p || !isSourceSelector(*p) || !std::isfinite(p->minimum) || !std::isfinite(p->maximum)) {
            continue;
        }
        // Only whole steps count: limits of 0.5 and 24.9 give 24 - 0 = 24.
        const double range = std::trunc(double(p->maximum)) - std::trunc(double(p->minimum));
        // The first candidate is taken even with a range of zero; after that only a strictly
        // larger range replaces it.
        if (!widest || range > widestRange) {
            widest = p;
            widestRange = range;
        }
    }
    return widest;
}

std::vector<FixedString32> names(AM_View_Interface& bridge)
{
    std::vector<FixedString32> out;
    const ParamDef* selector = widestSelector(bridge);
    if (!selector) {
        return out;
    }
    // Capping before the conversion keeps a huge maximum within int32_t. A maximum of 24 gives 25
    // names, 200 is cut to 127 and gives 128, and -1 gives none.
    const double top = std::min(std::trunc(double(selector->maximum)), double(kMaxSources - 1));
    // Counting starts at 0 whatever the selector's minimum is, so that an entry's position equals
    // its source number.
    for (int32_t v = 0; v <= static_cast<int32_t>(top); ++v) {
        FixedString32 entry{};
        const float value = static_cast<float>(v);
        bridge.formatParameterValue(selector->index, &value, entry.text, FixedString32::capacity);
        // Guarantees a terminator whatever the bridge wrote, since find compares with strcmp.
        entry.text[FixedString32::capacity - 1] = '\0';
        out.push_back(entry);
    }
    return out;
}

int32_t find(AM_View_Interface& bridge, const char* name)
{
    if (!name || !*name) {
        return -1;
    }
    const std::vector<FixedString32> all = names(bridge);
    for (size_t i = 0; i < all.size(); ++i) {
        if (std::strcmp(all[i].text, name) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A non-negative *number works as a cached answer and is returned without a lookup or a check
// against name. A name that was not found leaves -1, so the next call searches again. With a null
// number the lookup runs each time.
int32_t resolve(AM_View_Interface& bridge, const char* name, int32_t* number)
{
    if (!number) {
        return find(bridge, name);
    }
    if (*number < 0) {
        *number = find(bridge, name);
    }
    return *number;
}

} // namespace AM_ModSources
