// Fuzzes the state-load paths of the three adapters through their own entry
// points. The first input byte chooses the path (modulo 3):
//   0  AM_PluginAdapterCore::loadState, the path of the CLAP state extension
//   1  the VST3 component's setState (patch text, NUL, footer lines)
//   2  the VST2 dispatcher's effSetChunk (a bank chunk)
// The rest is the state. The instances are made once per process, in a
// home folder of their own; after every load each must still save a state.

#include "AM_VST/common/AM_Vst2Abi.h"
#include "AM_VST/common/AM_Vst2Ids.h"
#include "AM_VST/common/AM_Vst2Plugin.h"
#include "AM_VST3/AM_Vst3ClassIds.h"
#include "AM_VST3/AM_Vst3Factory.h"
#include "AM_VST3/AM_Vst3Plugin.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/AM_PluginAdapterCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace AM_Vst3;

namespace {

// Lives on the stack for one load or save, so the reference counts are constants and release()
// frees nothing. read(), seek() and tell() share pos, which stays at or below data.size(); write()
// ignores it and appends.
struct Stream final : IBStream {
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = uidEquals(iid, IBStream::iid) || uidEquals(iid, FUnknown::iid) ? this : nullptr;
        return *obj ? kResultOk : kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    std::string data;
    std::size_t pos = 0;
    tresult read(void* buffer, int32 size, int32* done) override
    {
        // A negative size counts as 0, and a request past the end is cut: with 10 bytes held and
        // pos at 8, asking for 4 copies 2 and still returns kResultOk, so a short read shows only
        // in done.
        const std::size_t n = std::min(std::size_t(std::max(size, 0)), data.size() - pos);
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (done)
            *done = int32(n);
        return kResultOk;
    }
    tresult write(void* buffer, int32 size, int32* done) override
    {
        data.append(static_cast<const char*>(buffer), std::size_t(std::max(size, 0)));
        if (done)
            *done = size;
        return kResultOk;
    }
    tresult seek(int64 to, int32, int64* result) override
    {
        // The target is clamped to 0..data.size(), so -5 lands on 0; a pos past the end would make
        // the unsigned subtraction in read() wrap.
        pos = std::min(std::size_t(std::max<int64>(to, 0)), data.size());
        if (result)
            *result = int64(pos);
        return kResultOk;
    }
    tresult tell(int64* at) override
    {
        *at = int64(pos);
        return kResultOk;
    }
};

intptr_t vst2Host(AM_Vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == AM_Vst2::audioMasterVersion ? AM_Vst2::kVstVersion : 0;
}

void check(bool condition)
{
    // abort() rather than assert(), so the check also holds in builds with NDEBUG.
    if (!condition)
        std::abort();
}

// Held by a function-local static, so the three instances keep what earlier inputs loaded, and a
// failure can depend on the inputs before it.
struct Instances {
    std::unique_ptr<AM_PluginAdapterCore> core;
    IComponent* component = nullptr;
    AM_Vst2::AEffect* effect = nullptr;

    Instances()
    {
        // Static because mkdtemp() writes the final name into this array and the captureless exit
        // handler reads it again later.
        static char home[] = "/tmp/fuzz_hoststate.XXXXXX";
        check(mkdtemp(home) != nullptr);
        // Must come before the first instance is created, so that any lookup of HOME from then on
        // finds the temporary folder.
        setenv("HOME", home, 1);
        // Registered while the constructor still runs, so at exit the static's destructor comes
        // first and the folder goes after core is destroyed.
        std::atexit([] { std::filesystem::remove_all(home); });
        core = AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "fuzz", nullptr,
                                            nullptr);
        check(core != nullptr);
        void* object = nullptr;
        check(AM_Vst3Factory::instance().createInstance(kDrumkrakeProcessorUid.bytes, IComponent::iid.bytes, &object) ==
              kResultOk);
        component = static_cast<IComponent*>(object);
        check(component->initialize(nullptr) == kResultOk);
        AM_Vst2::AM_Vst2Plugin* plugin = AM_Vst2::AM_Vst2Plugin::create(&vst2Host, AM_Vst2::kDrumkrakeUniqueId);
        check(plugin != nullptr);
        effect = plugin->effect();
        effect->dispatcher(effect, AM_Vst2::effOpen, 0, 0, nullptr, 0.0f);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The lower bound guarantees a selector byte and keeps size - 1 from wrapping.
    if (size < 1 || size > (1u << 20))
        return 0;
    static Instances instances;
    std::string state(reinterpret_cast<const char*>(data) + 1, size - 1);
    // For example, a first byte of 7 gives 1, the VST3 path.
    switch (data[0] % 3) {
    case 0: {
        std::string report;
        // The result is ignored because refusing a malformed state is allowed; only the save that
        // follows must succeed.
        instances.core->loadState(state.data(), state.size(), &report);
        std::string saved;
        check(instances.core->saveState(saved));
        break;
    }
    case 1: {
        Stream in;
        in.data = state;
        instances.component->setState(&in);
        Stream out;
        check(instances.component->getState(&out) == kResultOk);
        break;
    }
    default: {
        // A chunk the host owns: exactly its bytes, no terminating zero.
        std::unique_ptr<char[]> chunk(new char[state.size() + 1]);
        std::memcpy(chunk.get(), state.data(), state.size());
        instances.effect->dispatcher(instances.effect, AM_Vst2::effSetChunk, 0, intptr_t(state.size()), chunk.get(),
                                     0.0f);
        void* saved = nullptr;
        // The return value is the chunk's length in bytes, so an empty chunk fails too.
        check(instances.effect->dispatcher(instances.effect, AM_Vst2::effGetChunk, 0, 0, &saved, 0.0f) > 0);
        break;
    }
    }
    return 0;
}
