#pragma once
// AM_Vst3 base: the project's own declarations of the VST3 component model on
// Linux x86-64: scalar types, result codes, interface ids, FUnknown, the
// plug-in base, the factories and the byte stream.
//
// Design note:
// - An interface is a class of pure virtual functions only, no destructor and
//   no data: its vtable is then exactly the interface's function list in
//   declaration order, derived interfaces appending theirs (Itanium C++ ABI).
//   The order of the functions below is the binary interface; never reorder.
// - Life time is reference counted: queryInterface and createInstance return
//   an object with one reference taken, which the caller releases.
// - A TUID is 16 bytes. On Linux (not COM compatible) the bytes of an id
//   written as four 32-bit words are the words' bytes most significant first,
//   so an id reads the same as its hexadecimal text.
// - Records are naturally aligned; the SDK's packing pragma (16 on 64-bit
//   Linux) changes none of these layouts, which the checks below confirm.

#include <cstddef>
#include <cstdint>

namespace AM_Vst3 {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16_t;
using tresult = int32_t;
using FIDString = const char*; // ids passed as pointers to their 16 bytes
using String128 = char16[128];

// Result codes of the non-COM platforms.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

using TUID = char[16];

// An interface or class id as a value.
struct Uid {
    char bytes[16];
};

constexpr Uid makeUid(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4)
{
    Uid uid{};
    const uint32_t words[4] = {word1, word2, word3, word4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            uid.bytes[w * 4 + b] = char(uint8_t(words[w] >> (24 - 8 * b)));
    return uid;
}

// True when the 16 bytes at `id` equal `uid`; a null id matches nothing.
constexpr bool uidEquals(const char* id, const Uid& uid)
{
    if (!id)
        return false;
    for (int i = 0; i < 16; ++i)
        if (id[i] != uid.bytes[i])
            return false;
    return true;
}

// ---------------------------------------------------------------- FUnknown

class FUnknown {
public:
    // [any] The object as the interface `iid` with one reference taken, or kNoInterface.
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    // [any] Reference counting; the object frees itself when release reaches 0.
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

class IPluginBase : public FUnknown {
public:
    // [main] Second construction step; context is the host application (IHostApplication).
    virtual tresult initialize(FUnknown* context) = 0;
    // [main] Last call before the final release.
    virtual tresult terminate() = 0;

    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// ---------------------------------------------------------------- stream

enum SeekMode : int32 {
    kIBSeekSet = 0,
    kIBSeekCur = 1,
    kIBSeekEnd = 2,
};

// The host's byte stream for states.
class IBStream : public FUnknown {
public:
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;

    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// ---------------------------------------------------------------- factory

struct PFactoryInfo {
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

inline constexpr int32 kFactoryNoFlags = 0;
inline constexpr int32 kFactoryClassesDiscardable = 1 << 0;
inline constexpr int32 kFactoryLicenseCheck = 1 << 1;
inline constexpr int32 kFactoryComponentNonDiscardable = 1 << 3;
inline constexpr int32 kFactoryUnicode = 1 << 4;

inline constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128]; // "Instrument|Drum"
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

// Class flags of PClassInfo2 and PClassInfoW.
inline constexpr uint32 kClassDistributable = 1 << 0;
inline constexpr uint32 kClassSimpleModeSupported = 1 << 1;

// Class categories.
inline constexpr const char* kAudioEffectClass = "Audio Module Class";
inline constexpr const char* kComponentControllerClass = "Component Controller Class";
// The interface generation written into sdkVersion.
inline constexpr const char* kSdkVersionString = "VST 3.7.14";

class IPluginFactory : public FUnknown {
public:
    // [main] Vendor texts and factory flags.
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // [main] A new instance of class `cid` as interface `iid`.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    // [main] The host application, given to the factory before it creates instances.
    virtual tresult setHostContext(FUnknown* context) = 0;

    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

// The module's exported functions (GetPluginFactory, ModuleEntry, ModuleExit).
using GetPluginFactoryFn = IPluginFactory* (*)();
using ModuleEntryFn = bool (*)(void* sharedLibraryHandle);
using ModuleExitFn = bool (*)();

// ---------------------------------------------------------------- host application

class IHostApplication : public FUnknown {
public:
    // [main] The host's name, UTF-16.
    virtual tresult getName(String128 name) = 0;
    // [main] Host-made objects (messages, attribute lists) by class and interface id.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;

    static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

// ---------------------------------------------------------------- layout checks

static_assert(sizeof(TUID) == 16 && sizeof(Uid) == 16 && sizeof(String128) == 256);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448 && sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52 && sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376 && sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(makeUid(0x01020304, 0, 0, 0xA0B0C0D0).bytes[0] == 0x01
              && makeUid(0x01020304, 0, 0, 0xA0B0C0D0).bytes[15] == char(0xD0));

} // namespace AM_Vst3
