/*
 * Describes the module's plug-in classes to a VST3 host and builds instances of them. A table
 * pairs each product id with its class id; the three class-info calls look up the product row by
 * index, fill the shared fields, then add texts in the form their generation uses. createInstance
 * walks the same table by class id instead. The only state that changes is the atomic count of
 * module users, kept apart from the factory object.
 */
#include "AM_VST3/AM_Vst3Factory.h"

#include "AM_VST3/AM_Vst3ClassIds.h"
#include "AM_VST3/AM_Vst3Plugin.h"
#include "AM_VST3/AM_Vst3Strings.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <atomic>
#include <cstring>
#include <new>

namespace AM_Vst3 {

namespace {

// The audio-module classes: a product row and its persistent class id.
struct ClassEntry {
    std::uint32_t pluginId;
    const Uid* uid;
};

const ClassEntry kClasses[] = {
    {kDrumkrakePluginId, &kDrumkrakeProcessorUid},
};
constexpr int32 kClassCount = int32(sizeof(kClasses) / sizeof(kClasses[0]));

constexpr const char* kUrl = "https://tarvo.com";
constexpr const char* kSubCategories = "Instrument|Drum";

std::atomic<int> moduleUsers{0};

const PluginVariant* rowOf(int32 index)
{
    // The index comes from the host, so it is checked before it reaches the table: with one class,
    // 0 passes while -1 and 1 give null. An id without a product row gives null too, so callers
    // test a single pointer for both.
    if (index < 0 || index >= kClassCount)
        return nullptr;
    return AM_findPluginVariant(kClasses[index].pluginId);
}

// The fields every class-info generation shares: class id, cardinality and
// category, the record cleared first.
template <typename Info>
void fillCommonClassInfo(Info* info, int32 index)
{
    std::memset(info, 0, sizeof(*info));
    // The index is not checked here; callers must have had a non-null row from rowOf for it first.
    std::memcpy(info->cid, kClasses[index].uid->bytes, 16);
    info->cardinality = kManyInstances;
    copyUtf8(info->category, sizeof(info->category), kAudioEffectClass);
}

} // namespace

AM_Vst3Factory& AM_Vst3Factory::instance() noexcept
{
    static AM_Vst3Factory factory;
    return factory;
}

tresult AM_Vst3Factory::queryInterface(const TUID iid, void** obj) noexcept
{
    if (!obj)
        return kInvalidArgument;
    // One pointer answers all four ids because each factory interface extends the one before it.
    // No reference is counted, as the object is static.
    if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPluginFactory::iid) || uidEquals(iid, IPluginFactory2::iid)
        || uidEquals(iid, IPluginFactory3::iid)) {
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult AM_Vst3Factory::getFactoryInfo(PFactoryInfo* info) noexcept
{
    if (!info)
        return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    const PluginVariant* row = rowOf(0);
    copyUtf8(info->vendor, sizeof(info->vendor), row ? row->vendor : "tarvo");
    copyUtf8(info->url, sizeof(info->url), kUrl);
    info->flags = kFactoryUnicode;
    return kResultOk;
}

int32 AM_Vst3Factory::countClasses() noexcept
{
    return kClassCount;
}

tresult AM_Vst3Factory::getClassInfo(int32 index, PClassInfo* info) noexcept
{
    const PluginVariant* row = rowOf(index);
    if (!row || !info)
        return kInvalidArgument;
    fillCommonClassInfo(info, index);
    copyUtf8(info->name, sizeof(info->name), row->name);
    return kResultOk;
}

tresult AM_Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info) noexcept
{
    const PluginVariant* row = rowOf(index);
    if (!row || !info)
        return kInvalidArgument;
    fillCommonClassInfo(info, index);
    copyUtf8(info->name, sizeof(info->name), row->name);
    info->classFlags = kClassDistributable;
    copyUtf8(info->subCategories, sizeof(info->subCategories), kSubCategories);
    copyUtf8(info->vendor, sizeof(info->vendor), row->vendor);
    copyUtf8(info->version, sizeof(info->version), Drumkrake_AudioMan::versionText());
    copyUtf8(info->sdkVersion, sizeof(info->sdkVersion), kSdkVersionString);
    return kResultOk;
}

tresult AM_Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept
{
    const PluginVariant* row = rowOf(index);
    if (!row || !info)
        return kInvalidArgument;
    fillCommonClassInfo(info, index);
    // The size here is 64 UTF-16 units, not bytes; sizeof would give twice the room the field has.
    copyUtf8ToUtf16(info->name, 64, row->name);
    info->classFlags = kClassDistributable;
    copyUtf8(info->subCategories, sizeof(info->subCategories), kSubCategories);
    copyUtf8ToUtf16(info->vendor, 64, row->vendor);
    copyUtf8ToUtf16(info->version, 64, Drumkrake_AudioMan::versionText());
    copyUtf8ToUtf16(info->sdkVersion, 64, kSdkVersionString);
    return kResultOk;
}

tresult AM_Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) noexcept
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    for (const ClassEntry& entry : kClasses) {
        if (!uidEquals(cid, *entry.uid))
            continue;
        // The nothrow form turns a failed allocation into kOutOfMemory; an exception leaving this
        // noexcept method would end the host's process.
        auto* plugin = new (std::nothrow) AM_Vst3Plugin(entry.pluginId);
        if (!plugin)
            return kOutOfMemory;
        // On success the query takes the caller's reference, so the release below drops only the
        // one from creation. On a refused iid, obj stays null and that release deletes the new
        // plug-in.
        const tresult result = plugin->queryInterface(iid, obj);
        plugin->release();
        return result;
    }
    return kNoInterface;
}

tresult AM_Vst3Factory::setHostContext(FUnknown*) noexcept
{
    return kResultOk;
}

bool AM_Vst3Factory::moduleEntry(void*) noexcept
{
    moduleUsers.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool AM_Vst3Factory::moduleExit() noexcept
{
    // A host that calls ModuleExit more often than ModuleEntry changes nothing.
    int users = moduleUsers.load(std::memory_order_acquire);
    // A failed exchange reloads users, so the test for zero runs again on the fresh value. If two
    // exits race at a count of 1, one stores 0 and the other then reads 0 and stops, never
    // reaching -1.
    while (users > 0 && !moduleUsers.compare_exchange_weak(users, users - 1, std::memory_order_acq_rel))
        ;
    return true;
}

} // namespace AM_Vst3
