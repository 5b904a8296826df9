/*
 * Fills a value's list of its kind on first lookup, then searches it linearly by name.
 */
#include "ObjectLibrary/AM_SmartEnum.h"

SmartEnum::SmartEnum(const char* valueName, std::size_t nameLength, std::int32_t number)
    : name(valueName ? std::string(valueName, nameLength) : std::string()), value(number)
{
}

SmartEnum::~SmartEnum() = default;

const std::vector<const SmartEnum*>& SmartEnum::getValues() const
{
    // Pairs with the release store after the fill: a thread that reads true sees the complete list
    // and can skip call_once.
    if (!valuesReady.load(std::memory_order_acquire)) {
        std::call_once(valuesOnce, [this] {
            initValues(values);
            valuesReady.store(true, std::memory_order_release);
        });
    }
    return values;
}

const SmartEnum* SmartEnum::findValue(std::string_view valueName) const
{
    for (const SmartEnum* candidate : getValues())
        if (candidate && candidate->name == valueName)
            return candidate;
    return nullptr;
}
