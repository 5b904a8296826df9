/*
 * Serves two parameters, an interface number and a list text, straight out of one global data
 * block, so the value pointers give access to the block itself. The definitions come from a single
 * table shared by the instances, and the sample text is kept apart from the live list. Until the
 * block is assigned the value pointers are null, while definitions and sample text can already be
 * read.
 */
#include "AudioModulesFrame/AM_StandAloneParams.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kParameterCount = 2;

ParamDef makeDefinition(const char* shortName, const char* longName, int32_t type, float maximum)
{
    ParamDef def{};
    makeParamDef(def, shortName, longName, type, "", 0.0f, maximum, type == 0 ? 0.0f : 1.0f);
    def.flags |= AM_ParamFlagNotSaved | AM_ParamFlagNotifyChange;
    return def;
}

const ParamDef* parameterTable()
{
    // Built once under the guard of a function-local static.
    static const ParamDef table[kParameterCount] = {
        makeDefinition("IF", "Audio Interface", 0, 100.0f),
        makeDefinition("IFList", "Interface List", 0x604, 2048.0f),
    };
    return table;
}

} // namespace

AM_StandAloneParams::AM_StandAloneParams(AM_AudioOwner* objectOwner, const char* name)
    : AM_AudioObject(objectOwner, name)
{
    setParameterCount(kParameterCount);
    setChannelCount(2);
    setModOutputCount(0);
    setModBufferCount(0);
    addFlags(AM_AudioFlagMultiEntry);
}

void AM_StandAloneParams::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    AM_AudioObject::handleMessage(sender, type, value, data);
}

const ParamDef* AM_StandAloneParams::getParameterInfo(int index)
{
    // The range test comes first, so -1 or 2 gives null and never indexes the table.
    return index >= 0 && index < kParameterCount ? &parameterTable()[index] : nullptr;
}

int AM_StandAloneParams::getParameterOptions(int, const FixedString32** names)
{
    // Clears the caller's pointer too, so a caller that overlooks the count of 0 holds no stale
    // list.
    if (names != nullptr)
        *names = nullptr;
    return 0;
}

void* AM_StandAloneParams::getParameterValuePointer(int index)
{
    StandAloneData* data = getStandAloneData();
    if (data == nullptr)
        return nullptr;
    if (index == kParamInterface)
        return &data->interfaceNumber;
    if (index == kParamInterfaceList)
        return data->interfaceList;
    return nullptr;
}

void* AM_StandAloneParams::getParameterData(int index)
{
    if (index != kParamInterfaceList)
        return nullptr;
    // Written once (a guarded static), so callers on any thread read the same text.
    static char* const sampleList = [] {
        static char text[kSampleListBytes];
        printFormatted(text, "%s,%s", "comma separated", "list");
        return text;
    }();
    return sampleList;
}

void AM_StandAloneParams::parameterChanged(int, const void*) {}

void AM_StandAloneParams::initData(EngineData*)
{
    if (voiceData == nullptr)
        return;
    // At least one voice is cleared, even with a replication count of 0.
    for (int v = 0; v < std::max(replicationCount, 1); ++v) {
        for (int copy = 0; copy < channelCopies; ++copy) {
            auto* first = static_cast<uint8_t*>(getChannelData(copy));
            // The stride counts bytes, hence the byte pointer: with a stride of 16, voice 3 starts
            // 48 bytes in.
            std::memset(first + static_cast<std::ptrdiff_t>(v) * replicationStride, 0, sizeof(int32_t));
        }
    }
}
