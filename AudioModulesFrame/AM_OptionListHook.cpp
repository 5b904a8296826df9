// The installed option-list finder of the control framework.

#include "AudioModulesFrame/AM_OptionListHook.h"

#include <atomic>

namespace {

std::atomic<AM_OptionListFinder> installedFinder{nullptr};

} // namespace

void AM_setOptionListFinder(AM_OptionListFinder finder)
{
    installedFinder.store(finder, std::memory_order_release);
}

AM_OptionIds AM_findOptionList(const char* listName, const char* productName)
{
    // Loaded once into a local, so a finder removed meanwhile cannot turn null between the check
    // and the call.
    const AM_OptionListFinder finder = installedFinder.load(std::memory_order_acquire);
    if (finder == nullptr || listName == nullptr)
        return {};
    // A null product name goes on as an empty one, so the finder gets no null names.
    return finder(listName, productName != nullptr ? productName : "");
}
