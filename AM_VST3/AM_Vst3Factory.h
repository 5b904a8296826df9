#pragma once
// AM_Vst3Factory: the module's VST3 plug-in factory. One audio-module class
// per row of the product table (the instrument 'TaDk' today), each a single
// component that is its own controller (AM_Vst3Plugin).
//
// Design note:
// - The factory is one static object: its reference count only balances the
//   host's calls, and GetPluginFactory hands the same object every time.
// - Class ids are persistent (AM_Vst3ClassIds.h); a row without an id of its
//   own is not offered.
// - IPluginFactory3::setHostContext keeps nothing: each instance gets the
//   host application through its own initialize.

#include "AM_VST3/AM_Vst3Base.h"

namespace AM_Vst3 {

class AM_Vst3Factory final : public IPluginFactory3 {
public:
    // [main] The module's factory (GetPluginFactory).
    static AM_Vst3Factory& instance() noexcept;

    tresult queryInterface(const TUID iid, void** obj) noexcept override;
    uint32 addRef() noexcept override { return 1; }
    uint32 release() noexcept override { return 1; }

    // [main] Vendor texts and flags; classes; instances by class id.
    tresult getFactoryInfo(PFactoryInfo* info) noexcept override;
    int32 countClasses() noexcept override;
    tresult getClassInfo(int32 index, PClassInfo* info) noexcept override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) noexcept override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) noexcept override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept override;
    tresult setHostContext(FUnknown* context) noexcept override;

    // [main] ModuleEntry/ModuleExit: balanced counts of the module's users.
    static bool moduleEntry(void* sharedLibraryHandle) noexcept;
    static bool moduleExit() noexcept;
};

} // namespace AM_Vst3
