// The binary parameter state (MIDI program lists, program changes) and the
// binary blocks of data parameters that the patch writer puts into patches.
//
// State entry: uint16 length (0 ends the state), uint16 catalogue index
// (0xFFFF the version entry, 0xFFF1..0xFFFE reserved), payload padded with
// zeros to a multiple of 4; little-endian. Block: "cbMA", int32 size, the
// record's minimum and default bit for bit, then size bytes.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <cstring>

namespace {

// Saves the parameter catalogue as a compact state, restores it, and hands pending data parameters
// to the patch writer as tagged blocks. Saving runs the same walk twice, first to measure and then
// to write into a buffer the object owns and reuses. Restoring checks the entry chain from end to
// end before it touches a parameter, then applies the entries between two patch-applied broadcasts
// with the loading flag raised. State entries are keyed by catalogue index, so a state depends on
// the order of the catalogue.
constexpr char kAllocTag[] = "AudioModulesFrame/AM_ParaMan";
constexpr uint16_t kVersionIndex = 0xFFFF;
constexpr uint16_t kFirstReservedIndex = 0xFFF1;
constexpr int kEntryHeader = 4;

// Rounds up to a multiple of 4 for non-negative sizes: 5 gives (5 + 3) & ~3 = 8, while 8 stays 8.
int roundUp4(int bytes)
{
    return (bytes + 3) & ~3;
}

void putU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xff);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Assembles the value byte by byte, so the address needs no alignment: bytes 0x34, 0x12 give
// 0x1234.
uint16_t getU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

// The kinds whose payload is a four-byte float. Integer parameters belong here too, since they are
// stored as floats.
bool numericKind(int kind)
{
    return kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed ||
           kind == AM_ParamTypeParamIndex;
}

} // namespace

// Grows the buffer but never shrinks it. Growth frees the old block without copying it, so
// pointers from an earlier getBinaryState die and the contents must be written again.
uint8_t* AM_ParaMan::ensureStateCapacity(int bytes)
{
    if (bytes > stateCapacity || stateBuffer == nullptr) {
        const int capacity = bytes < 16 ? 16 : bytes;
        trackedFree(stateBuffer);
        stateBuffer = static_cast<uint8_t*>(trackedAlloc(static_cast<uint64_t>(capacity), kAllocTag, __LINE__));
        std::memset(stateBuffer, 0, static_cast<std::size_t>(capacity));
        stateCapacity = capacity;
    }
    return stateBuffer;
}

// A null module counts as active.
bool AM_ParaMan::isModuleActiveForState(AM_AudioObject* module) const
{
    return module == nullptr || module->isActiveFor(module->getId());
}

// Returns the object's own buffer, which the caller must not free and which the next call
// overwrites. With no parameters to save, the size is 12: an 8-byte version entry and a 4-byte
// terminator.
const uint8_t* AM_ParaMan::getBinaryState(int* size)
{
    if (size != nullptr)
        *size = 0;
    currentModule = -1;
    // Pass 0 measures, pass 1 writes into a buffer of that size.
    int needed = 0;
    for (int pass = 0; pass < 2; ++pass) {
        uint8_t* out = pass == 1 ? ensureStateCapacity(needed) : nullptr;
        int at = 0;
        // Both passes advance through this lambda, so measuring and writing cannot drift apart in
        // layout. A 5-byte payload takes 4 + 8 = 12 bytes, but its header records 5.
        auto entry = [&](uint16_t index, const void* payload, int length) {
            const int bytes = kEntryHeader + roundUp4(length);
            // The state can grow between the two passes, so an entry that no longer fits is
            // dropped instead of overrunning the buffer.
            if (out != nullptr && at + bytes + kEntryHeader > stateCapacity)
                return;  // the terminator always keeps its room
            if (out != nullptr) {
                putU16(out + at, static_cast<uint16_t>(length));
                putU16(out + at + 2, index);
                std::memcpy(out + at + kEntryHeader, payload, static_cast<std::size_t>(length));
                std::memset(out + at + kEntryHeader + length, 0, static_cast<std::size_t>(roundUp4(length) - length));
            }
            at += bytes;
        };
        const int32_t version = patchVersion;
        entry(kVersionIndex, &version, 4);
        int previousModule = -2;
        bool active = true;
        // Stopping below the reserved range keeps a parameter index from being read back as the
        // version entry.
        for (int k = 0; k < catalogueCount && k < kFirstReservedIndex; ++k) {
            const ParamDef& def = catalogue[k];
            const uint32_t flags = entryFlags(k);
            if (def.kind() == AM_ParamTypeMeter ||
                (flags & (AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable | AM_ParamFlagInstanceSetting)) != 0)
                continue;
            // Module lookup and activity check run only when the module id changes from the
            // previous saved candidate; neighbours with the same id share the result.
            if (def.moduleId != previousModule) {
                previousModule = def.moduleId;
                if (AM_AudioObject* module = moduleById(def.moduleId))
                    active = isModuleActiveForState(module);
            }
            if (!active)
                continue;
            const int kind = def.kind();
            if (kind == AM_ParamTypeInteger) {
                const float value = std::atomic_ref<float>(store->values[k]).load(std::memory_order_relaxed);
                entry(static_cast<uint16_t>(k), &value, 4);
            } else if (numericKind(kind)) {
                const float value = getParameter(k, false);
                entry(static_cast<uint16_t>(k), &value, 4);
            } else if (kind == AM_ParamTypeData) {
                const void* data = getDataAddress(k);
                const int length = static_cast<int>(def.maximum);
                // A zero length would read back as the terminator, and one above 0xFFFF would not
                // fit the 16-bit length field.
                if (data != nullptr && length > 0 && length <= 0xFFFF)
                    entry(static_cast<uint16_t>(k), data, length);
            }
        }
        // A whole zero entry header ends the state.
        if (out != nullptr)
            std::memset(out + at, 0, kEntryHeader);
        at += kEntryHeader;
        needed = at;
        if (pass == 1 && size != nullptr)
            *size = at;
    }
    return stateBuffer;
}

// Returns false with nothing changed if the chain is malformed. A null blob is accepted: it
// applies no entries, yet smoothing is still cancelled, both broadcasts go out and the result is
// true.
bool AM_ParaMan::setBinaryState(const uint8_t* blob, int size)
{
    // Walk the entries once before anything changes: every header and payload
    // must lie within size and a zero length must end the state.
    if (blob != nullptr) {
        int at = 0;
        for (;;) {
            // Two bytes are enough here because a terminator is recognised by its length alone.
            if (size < 0 || at + 2 > size)
                return false;
            const int length = getU16(blob + at);
            if (length == 0)
                break;
            // Checks the payload without its padding. If the padding is cut off, the position
            // moves past size and the check at the top of the loop rejects the blob.
            if (at + kEntryHeader + length > size)
                return false;
            at += kEntryHeader + roundUp4(length);
        }
    }
    broadcast(0, AM_MsgPatchApplied, 0, nullptr);
    // The previous value is kept and put back at the end, so a call made while loading is already
    // set does not clear it early.
    const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
    cancelSmoothing();
    int at = 0;
    // This loop has no bounds checks of its own and relies on the walk above having found a
    // terminator within size.
    while (blob != nullptr) {
        const int length = getU16(blob + at);
        if (length == 0)
            break;
        const uint16_t index = getU16(blob + at + 2);
        const uint8_t* payload = blob + at + kEntryHeader;
        at += kEntryHeader + roundUp4(length);
        if (index == kVersionIndex) {
            if (length == 4)
                setPatchVersion(static_cast<int32_t>(get32(payload)), false);
            continue;
        }
        // Unknown indices are skipped rather than refused, so a state with more entries than this
        // catalogue still loads the rest.
        if (index >= kFirstReservedIndex || index >= catalogueCount)
            continue;
        // Locked parameters keep their current value whatever the state holds.
        if ((entryFlags(index) & AM_ParamFlagLocked) != 0)
            continue;
        const int kind = catalogue[index].kind();
        if (numericKind(kind)) {
            if (length != 4)
                continue;  // a number is four bytes; anything else is not read
            float value;
            // Going through get32 and memcpy rebuilds the float's bits without an unaligned read.
            const uint32_t bits = get32(payload);
            std::memcpy(&value, &bits, 4);
            setParameterValue(index, true, value, kOwnArgument);
        } else if (kind == AM_ParamTypeData) {
            setDataParameter(index, payload, length);
        }
    }
    markStateApplied();
    loading.store(wasLoading, std::memory_order_relaxed);
    broadcast(0, AM_MsgPatchApplied, kRevision, nullptr);
    return true;
}

// Returns the bytes written, 0 for a null buffer or negative capacity. Blocks carry no index and
// follow in catalogue order.
int AM_ParaMan::getBinaryData(uint8_t* out, int capacity)
{
    if (out == nullptr || capacity < 0)
        return 0;
    int written = 0;
    for (int k = 0; k < catalogueCount; ++k) {
        const ParamDef& def = catalogue[k];
        // A selectedModule of zero or below lets the data parameters of every module through.
        if (selectedModule > 0 && def.moduleId != selectedModule)
            continue;
        if (def.kind() != AM_ParamTypeData)
            continue;
        const uint32_t flags = entryFlags(k);
        if ((flags & AM_ParamFlagPending) == 0 ||
            (flags & (AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable)) != 0)
            continue;
        // Cleared before the data is copied, so a flag raised again during the copy survives for
        // the next call.
        clearCatalogueFlags(k, AM_ParamFlagPending);
        const int size = static_cast<int>(def.maximum);
        const void* data = getDataAddress(k);
        if (data == nullptr || size < 0)
            continue;
        // Blocks are not padded: 10 bytes of data take 26, and the next block starts right there.
        // With a capacity of 40 a second such block would need 52 and is passed over, though a
        // smaller later one may still fit.
        if (written + 16 + size > capacity) {
            logMessage("AM_ParaMan::getBinaryData: no room for the block of %s\n", def.shortName);
            continue;
        }
        uint8_t* block = out + written;
        std::memcpy(block, "cbMA", 4);
        put32(block + 4, static_cast<uint32_t>(size));
        // Copied as raw bits, with no numeric conversion, so the reader gets exactly the record's
        // values.
        std::memcpy(block + 8, &def.minimum, 4);
        std::memcpy(block + 12, &def.defaultValue, 4);
        std::memcpy(block + 16, data, static_cast<std::size_t>(size));
        written += 16 + size;
    }
    return written;
}
