// The PCore parameters: their static records, where each value lives and
// the choice lists of the core parameters.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <cstring>

namespace {

// Builds a record in two steps: makeParamDef fills a zeroed ParamDef, then the row's flags are
// added. The four tables of shared records below all go through here, so a change reaches the
// axes, meta, matrix, usage and core parameters alike.
ParamDef makeRecord(const char* shortName, const char* longName, int32_t type, float minimum, float maximum,
                    float defaultValue, uint32_t flags)
{
    ParamDef def{};
    makeParamDef(def, shortName, longName, type, "", minimum, maximum, defaultValue);
    // OR, not assignment: any flag makeParamDef has set by itself must survive.
    def.flags |= flags;
    return def;
}

// One row of kCoreRows in compact form, from which coreRecords() builds the full ParamDef. The
// rows are initialised by position, so the order of these fields must match the order of the
// values in every row.
struct CoreRow {
    const char* shortName;
    const char* longName;
    int32_t type;
    float minimum;
    float maximum;
    float defaultValue;
    // AM_ParamFlag bits, added to what makeParamDef sets; 0 means the row asks for nothing extra.
    uint32_t flags;
};

// The 48 core parameters, by core index.
constexpr CoreRow kCoreRows[AM_ParaMan::kCoreCount] = {
    {"SBase", "SwingBase", AM_ParamTypeInteger, 0, 23, 4, 0},
    {"Swing", "Swing", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed},
    {"SLite", "Swing Light", AM_ParamTypeMeter, 0, 1, 0, 0},
    {"STrig", "SwingTrigger", AM_ParamTypeInteger, 0, 1, 1, AM_ParamFlagNotLearnable},
    {"SelMod", "SelectModule", AM_ParamTypeInteger, 0, 1000, 0, AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable},
    {"PForm", "PatchFormat", AM_ParamTypeInteger, 0, 2, 1,
     AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable | AM_ParamFlagNoUndo},
    {"PComp", "PatchCompression", AM_ParamTypeInteger, 0, 1, 0,
     AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable | AM_ParamFlagNoUndo},
    {"PName", "PatchNamed", AM_ParamTypeInteger, 0, 1, 1, AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable},
    {"PProj", "PatchProj", AM_ParamTypeInteger, 0, 1000, 0, AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"PFold", "PatchFolder", AM_ParamTypeText, 0, 256, 0, AM_ParamFlagEditorOnly3},
    {"PFile", "PatchFileName", AM_ParamTypeText, 0, 64, 0, AM_ParamFlagNotifyChange | AM_ParamFlagEditorOnly3},
    {"GFile", "GUI FileName", AM_ParamTypeText, 0, 64, 0,
     AM_ParamFlagInstanceSetting | AM_ParamFlagEditorOnly3 | AM_ParamFlagNoUndo},
    {"GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0,
     AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable | AM_ParamFlagNoUndo},
    {"MetaA", "MetaA", AM_ParamTypeText, 0, 128, 0, AM_ParamFlagNotSaved},
    {"MetaD", "MetaD", AM_ParamTypeText, 0, 512, 0, AM_ParamFlagNotSaved},
    {"MetaH", "MetaH", AM_ParamTypeText, 0, 512, 0, AM_ParamFlagNotSaved},
    {"ChLay", "Channel Layout", AM_ParamTypeInteger, 0, 8, 0, AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"SurrO", "Surround Options", AM_ParamTypeInteger, 0, 2, 1, AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"Levels", "Levels", AM_ParamTypeRawData, 0, 16, 1, AM_ParamFlagNotSavedNotLearnable},
    {"MidiLed", "Midi Activity", AM_ParamTypeMeter, 0, 1, 0, 0},
    {"ChanMet", "ChanMet", AM_ParamTypeMeter, 0, 9, 0, 0},
    {"Rev", "Revision", AM_ParamTypeInteger, 12001, 12001, 12001, 0},
    {"LED", "LED Colour", AM_ParamTypeReal, 0, 1, 0, AM_ParamFlagEditorOnly | AM_ParamFlagNotLearnable},
    {"PAGE", "PAGE", AM_ParamTypeInteger, 0, 128, 0,
     AM_ParamFlagNotifyChange | AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"MidiL", "MIDI Learn", AM_ParamTypeInteger, 0, 7, 1, AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable},
    {"MidiT", "MIDI Type", AM_ParamTypeInteger, 0, 3, 2, AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable},
    {"MidiC", "MIDI Learn Cmd", AM_ParamTypeData, 0, 8, 1,
     AM_ParamFlagNotifyChange | AM_ParamFlagNotSaved | AM_ParamFlagEditorOnly2 | AM_ParamFlagNotLearnable},
    {"PagesOn", "Display PAGES", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"UI_op", "GUI opens", AM_ParamTypeInteger, 0, 100, 0,
     AM_ParamFlagEditorOnly2 | AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"inVU", "input VU", AM_ParamTypeMeter, -100, 6, 0, 0},
    {"inPeak", "input Peak", AM_ParamTypeMeter, -100, 6, 0, 0},
    {"outVU", "output VU", AM_ParamTypeMeter, -100, 6, 0, 0},
    {"outPeak", "output Peak", AM_ParamTypeMeter, -100, 6, 0, 0},
    {"MidiA", "Midi A param", AM_ParamTypeText, 0, 256, 0, 0},
    {"MidiP", "Midi P param", AM_ParamTypeText, 0, 128, 0, 0},
    {"updCplx", "update complex", AM_ParamTypeData, 0, 4, 0, AM_ParamFlagNotSaved},
    {"CPU", "CPU Load", AM_ParamTypeMeter, 0, 100, 0, 0},
    {"MetaCat", "MetaCatebories", AM_ParamTypeText, 0, 512, 0, AM_ParamFlagNotSaved},
    {"MetaF", "MetaFeatures", AM_ParamTypeText, 0, 512, 0, AM_ParamFlagNotSaved},
    {"MetaCha", "MetaCharacter", AM_ParamTypeText, 0, 512, 0, AM_ParamFlagNotSaved},
    {"0Instnc", "Do Not Save Instance", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagNotSaved | AM_ParamFlagNotLearnable},
    {"outDtd", "outDated", AM_ParamTypeMeter, 0, 1, 0, 0},
    {"DFold", "Display Folder", AM_ParamTypeText, 0, 256, 0, AM_ParamFlagEditorOnly3},
    {"API", "Plugin API", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagNotSaved},
    {"Arch", "Architecture", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagNotSaved},
    {"CtrlA", "Control A", AM_ParamTypeInteger, 0, 128, 2,
     AM_ParamFlagNotifyChange | AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"CtrlB", "Control B", AM_ParamTypeInteger, 0, 128, 11,
     AM_ParamFlagNotifyChange | AM_ParamFlagInstanceSetting | AM_ParamFlagNotLearnable},
    {"MetaB", "MetaBank", AM_ParamTypeText, 0, 128, 0, AM_ParamFlagNotSaved},
};

// The five groups of shared records, each built on its first use (magic
// statics: safe when instances are made on several host threads).
const std::array<ParamDef, AM_ParaMan::kCoreCount>& coreRecords()
{
    // The table is filled by a lambda so that it can be const and still be built in a loop.
    // Nothing may change it afterwards: coreRecord() adapts a copy for its own instance.
    static const std::array<ParamDef, AM_ParaMan::kCoreCount> records = [] {
        std::array<ParamDef, AM_ParaMan::kCoreCount> table{};
        // Row i becomes record i, and coreRecord() looks records up by the same number. Moving a
        // row in kCoreRows therefore means moving its core constant too, or names and values drift
        // apart.
        for (int i = 0; i < AM_ParaMan::kCoreCount; ++i) {
            const CoreRow& row = kCoreRows[i];
            table[static_cast<std::size_t>(i)] =
                makeRecord(row.shortName, row.longName, row.type, row.minimum, row.maximum, row.defaultValue, row.flags);
        }
        return table;
    }();
    return records;
}

// Records of the controller axes, all with the range -100 to 100 and the default 0.
// getParameterInfo hands them out directly, without a scratch copy, because nothing in them
// depends on the instance.
const std::array<ParamDef, AM_ParaMan::kMaxAxes>& axisRecords()
{
    static const std::array<ParamDef, AM_ParaMan::kMaxAxes> records = [] {
        // Short and long name per axis, X and Y alternating. metaRecord relies on this order: an
        // even axis is an X, an odd one a Y, and axis / 2 + 1 is the number of the pair. Axis 5 is
        // Y_3, so it belongs to pair 3.
        static constexpr const char* kNames[AM_ParaMan::kMaxAxes][2] = {
            {"X_1", "X1"}, {"Y_1", "Y1"}, {"X_2", "X2"}, {"Y_2", "Y2"},
            {"X_3", "X3"}, {"Y_3", "Y3"}, {"X_4", "X4"}, {"Y_4", "Y4"}};
        std::array<ParamDef, AM_ParaMan::kMaxAxes> table{};
        for (int i = 0; i < AM_ParaMan::kMaxAxes; ++i)
            table[static_cast<std::size_t>(i)] =
                makeRecord(kNames[i][0], kNames[i][1], AM_ParamTypeRealFixed, -100, 100, 0,
                           AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic);
        return table;
    }();
    return records;
}

// One template per kind of meta parameter, in the order target, up, down, because metaRecord picks
// the template by the kind number. The names here are placeholders that metaRecord overwrites;
// type, range, default and flags are what counts.
const std::array<ParamDef, 3>& metaTemplates()
{
    static const std::array<ParamDef, 3> records = {
        makeRecord("MT00", "Meta1 Target", AM_ParamTypeParamIndex, -1, 0, -1,
                   AM_ParamFlagNotifyChange | AM_ParamFlagDefaultSourceKind(1)),
        makeRecord("ML00", "MetaUp00", AM_ParamTypeReal, -100, 100, 50,
                   AM_ParamFlagEditorOnly | AM_ParamFlagNotifyChange | AM_ParamFlagNotLearnable),
        makeRecord("MR00", "MetaDown00", AM_ParamTypeReal, -100, 100, -50,
                   AM_ParamFlagEditorOnly | AM_ParamFlagNotifyChange | AM_ParamFlagNotLearnable),
    };
    return records;
}

// One template per field of a matrix slot, in the order target, source, depth, via source, via
// depth. matrixRecord indexes this table and its two name format tables with the same field
// number, so all three must keep one order.
const std::array<ParamDef, 5>& matrixTemplates()
{
    static const std::array<ParamDef, 5> records = {
        makeRecord("MMT1", "Matrix1 Target", AM_ParamTypeParamIndex, -1, 0, -1,
                   AM_ParamFlagNotifyChange | AM_ParamFlagDefaultSourceKind(1)),
        makeRecord("MMS1", "Matrix1 Source", AM_ParamTypeInteger, 0, 0, 0,
                   AM_ParamFlagPublic | AM_ParamFlagSourceSelector),
        makeRecord("MMD1", "Matrix1 Depth", AM_ParamTypeReal, -100, 100, 0,
                   AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic),
        makeRecord("MMVS1", "Matrix1 Via Src", AM_ParamTypeInteger, 0, 0, 0,
                   AM_ParamFlagPublic | AM_ParamFlagSourceSelector),
        makeRecord("MMVD1", "Matrix1 Via", AM_ParamTypeReal, -100, 100, 0,
                   AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic),
    };
    return records;
}

// Two meters with the range 1 to 2, whose values live in the engine's sourceUsage array at the
// same positions. As with the axes, callers get the shared record itself.
const std::array<ParamDef, 2>& usageRecords()
{
    static const std::array<ParamDef, 2> records = {
        makeRecord("ModU1", "Mod usage1", AM_ParamTypeMeter, 1, 2, 1, 0),
        makeRecord("ModU2", "Mod usage2", AM_ParamTypeMeter, 1, 2, 1, 0),
    };
    return records;
}

// Replaces a generated short name: at most 8 characters, zero-filled.
void setShortName(ParamDef& def, const char* text)
{
    // The template's name is still in the field, and the copy below adds no terminator. Without
    // clearing first, a shorter new name would keep the tail of the old one.
    std::memset(def.shortName, 0, sizeof def.shortName);
    std::memcpy(def.shortName, text, strnlen(text, ParamDef::shortNameLimit));
}

} // namespace

// Turns an index within this module into a core index, or -1 when it belongs to an axis, meta,
// usage or matrix parameter. getParameterOptions uses the -1 to end up in its default case.
int AM_ParaMan::coreOfOwn(int ownIndex) const noexcept
{
    const int core = ownIndex - coreBase();
    return core >= 0 && core < kCoreCount ? core : -1;
}

// Copies a shared record into the member scratch, where the caller may adapt names and limits
// without touching the static tables. There is one scratch per object: the returned pointer shows
// the requested parameter only until the next meta, matrix or core record is asked for, so whoever
// needs two of them at once must copy the first.
const ParamDef* AM_ParaMan::scratchRecord(const ParamDef& source, int ownIndex)
{
    scratch = source;
    // The templates serve many parameters and cannot know their position, so both index fields are
    // set here, to the index within this module.
    scratch.index = ownIndex;
    scratch.indexInModule = ownIndex;
    return &scratch;
}

// Makes the record of one meta parameter from its position. The block is ordered by axis, then
// slot, then kind. With 4 slots per axis, for example, offset 17 gives axis 17 / 12 = 1, slot (17
// - 12) / 3 = 1 and kind 17 % 3 = 2, hence the names "MR22" and "XY1 Down2". The index must lie
// between metaBase() and usageBase(), which getParameterInfo ensures.
const ParamDef* AM_ParaMan::metaRecord(int ownIndex)
{
    const int v = ownIndex - metaBase();
    const int axis = v / (3 * slotsPerAxis);
    const int slot = (v - 3 * slotsPerAxis * axis) / 3;
    // The remainder can be taken from the whole offset because each axis fills a multiple of 3
    // places.
    const int kind = v % 3;
    scratchRecord(metaTemplates()[static_cast<std::size_t>(kind)], ownIndex);
    char shortName[16];
    const char* prefix = kind == kMetaTarget ? "MT" : kind == kMetaUp ? "ML" : "MR";
    printFormatted(shortName, "%s%d%d", prefix, axis + 1, slot + 1);
    setShortName(scratch, shortName);
    // X axes move right and left, Y axes up and down, so the same kind gets a different word
    // depending on the axis.
    const bool even = axis % 2 == 0;
    const char* word = kind == kMetaTarget ? (even ? "TargetX" : "TargetY")
                       : kind == kMetaUp   ? (even ? "Right" : "Up")
                                           : (even ? "Left" : "Down");
    // Axes 0 and 1 share the label XY1, axes 6 and 7 the label XY4. Slots are counted from 1 in
    // names, from 0 in the code.
    printFormatted(scratch.longName, "XY%d %s%d", axis / 2 + 1, word, slot + 1);
    return &scratch;
}

// Makes the record of one matrix parameter; each slot takes five consecutive places. Offset 13
// gives slot 13 / 5 + 1 = 3 and field 13 % 5 = 3, so the names are "MMVS3" and "Matrix3 ViaSrc"
// and the linked name is "MMVD3".
const ParamDef* AM_ParaMan::matrixRecord(int ownIndex)
{
    const int m = ownIndex - matrixBase();
    const int slot = m / 5 + 1;
    const int field = m % 5;
    scratchRecord(matrixTemplates()[static_cast<std::size_t>(field)], ownIndex);
    static constexpr const char* kShort[5] = {"MMT%d", "MMS%d", "MMD%d", "MMVS%d", "MMVD%d"};
    static constexpr const char* kLong[5] = {"Matrix%d Target", "Matrix%d Source", "Matrix%d Depth",
                                             "Matrix%d ViaSrc", "Matrix%d Via"};
    char shortName[16];
    printFormatted(shortName, kShort[field], slot);
    setShortName(scratch, shortName);
    printFormatted(scratch.longName, kLong[field], slot);
    // Cleared for every field, so that the target and the two depths end up with no link and a
    // selector's link has no leftovers behind it.
    std::memset(scratch.linkedName, 0, sizeof scratch.linkedName);
    // A source selector is linked to the amount it feeds: the source to the slot's depth, the via
    // source to the via depth. The names must match the short names generated above from kShort.
    if (field == kMatrixSource)
        printFormatted(scratch.linkedName, "MMD%d", slot);
    else if (field == kMatrixViaSource)
        printFormatted(scratch.linkedName, "MMVD%d", slot);
    return &scratch;
}

// Returns the core record, with the channel layout and surround options fitted to the host and the
// product. These depend on the owner of this instance, so they are worked out on the scratch copy
// at each call and not stored in the shared table.
const ParamDef* AM_ParaMan::coreRecord(int core)
{
    scratchRecord(coreRecords()[static_cast<std::size_t>(core)], coreBase() + core);
    if (core == kChLay || core == kSurrO) {
        if (core == kChLay && owner != nullptr) {
            // One host gets a different default layout. This has to come before the channel check,
            // which overrides it for products with at most two output channels.
            const char* host = owner->getHostName();
            if (host != nullptr && std::strcmp(host, "Live") == 0)
                scratch.defaultValue = 2.0f;
        }
        const PluginIdentity* identity = owner != nullptr ? owner->getProductInfo() : nullptr;
        // With two output channels or fewer there is nothing to choose: maximum and default drop
        // to 0, which is also the minimum. One port of 2 channels falls under this; two ports of 2
        // make 4 and keep the table's range. Without an identity the table's range stays too.
        if (identity != nullptr && identity->outputPortCount * identity->channelsPerPort <= 2) {
            scratch.maximum = 0.0f;
            scratch.defaultValue = 0.0f;
        }
    }
    return &scratch;
}

// Finds the record for an index within this module. The blocks follow one another as axes, meta,
// usage, matrix, core, and each test relies on the ones before it having ruled out the lower
// blocks, so their order matters. Axis and usage results point to lasting shared records; the
// other three point to scratch and are overwritten by the next such call.
const ParamDef* AM_ParaMan::getParameterInfo(int index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    if (index < metaBase())
        return &axisRecords()[static_cast<std::size_t>(index)];
    if (index < usageBase())
        return metaRecord(index);
    if (index < matrixBase())
        return &usageRecords()[static_cast<std::size_t>(index - usageBase())];
    if (index < coreBase())
        return matrixRecord(index);
    return coreRecord(index - coreBase());
}

// Finds where a parameter's value is stored, using the same block order as getParameterInfo. The
// pointer has no type: the caller must read or write it according to the type in the record of the
// same index. Null means that the parameter has no plain storage or that its holder is not there
// at the moment, so every caller has to test for it.
void* AM_ParaMan::getParameterValuePointer(int index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    if (index < metaBase())
        return &axisValues[index];
    if (index < usageBase())
        return metaValuePointer(index);
    // The engine pointer set on this object wins; the owner's data is the fallback. Both may be
    // missing, and the result is still passed on, since many core values live in this object and
    // need no engine.
    EngineData* data = engine != nullptr ? engine : (owner != nullptr ? owner->getEngineData() : nullptr);
    if (index < matrixBase())
        return data != nullptr ? &data->sourceUsage[index - usageBase()] : nullptr;
    if (index < coreBase())
        return matrixValuePointer(index, data);
    return coreValuePointer(index - coreBase(), data);
}

// Splits the index exactly as metaRecord does; a change to the block's layout must be made in
// both. Only the up and down amounts have a pointer.
void* AM_ParaMan::metaValuePointer(int index)
{
    const int v = index - metaBase();
    const int axis = v / (3 * slotsPerAxis);
    const int slot = (v - 3 * slotsPerAxis * axis) / 3;
    MetaSlot* metaSlot = getMetaSlot(axis, slot);
    if (metaSlot == nullptr)
        return nullptr;
    switch (v % 3) {
    case kMetaUp:
        return &metaSlot->upAmount;
    case kMetaDown:
        return &metaSlot->downAmount;
    // A target is not handed out as a raw value, so its index yields null although it has a
    // record.
    default:
        return nullptr;
    }
}

// Points straight into the engine's slot records, so a write through the result changes the
// engine's data at once. As with meta slots, the target yields null.
void* AM_ParaMan::matrixValuePointer(int index, EngineData* data)
{
    const int m = index - matrixBase();
    const int slot = m / 5;
    // The engine's own slot count decides here, not the number of matrix parameters: a slot that
    // has a record but no engine storage gives null instead of a pointer past the array.
    if (data == nullptr || data->matrixSlots == nullptr || slot >= data->matrixSlotCount)
        return nullptr;
    AM_MatrixSlotRecord& record = data->matrixSlots[slot];
    switch (m % 5) {
    case kMatrixSource:
        return &record.source;
    case kMatrixDepth:
        return &record.depth;
    case kMatrixViaSource:
        return &record.viaSource;
    case kMatrixViaDepth:
        return &record.viaDepth;
    default:
        return nullptr;
    }
}

// Sorts the core values by holder: engine data, the owner's meters, or this object. Each holder is
// tested on its own, so missing engine data does not hide the meters, and a missing holder gives
// null with no substitute.
void* AM_ParaMan::coreValuePointer(int core, EngineData* data)
{
    // Values the engine's data and the audio manager's meters hold; the rest
    // are this object's own fields.
    AM_AudioManMeters* meters = owner != nullptr ? owner->getMeterFields() : nullptr;
    switch (core) {
    case kSBase:
        return data != nullptr ? &data->swingDivision : nullptr;
    case kSwing:
        return data != nullptr ? &data->swingAmount : nullptr;
    case kSLite:
        return data != nullptr ? &data->swingGate : nullptr;
    case kSTrig:
        return data != nullptr ? &data->syncFlag : nullptr;
    case kChLay:
        return data != nullptr ? &data->channelLayout : nullptr;
    case kSurrO:
        return data != nullptr ? &data->surroundOptions : nullptr;
    case kMidiLed:
        return meters != nullptr ? &meters->midiActivity : nullptr;
    case kChanMet:
        return meters != nullptr ? &meters->channelMeter : nullptr;
    case kInVU:
        return meters != nullptr ? &meters->inputLevel : nullptr;
    case kInPeak:
        return meters != nullptr ? &meters->inputPeak : nullptr;
    case kOutVU:
        return meters != nullptr ? &meters->outputLevel : nullptr;
    case kOutPeak:
        return meters != nullptr ? &meters->outputPeak : nullptr;
    default:
        return ownCoreValuePointer(core);
    }
}

// Covers the core values kept in this object, which stay available without an owner or engine.
// Numbers are returned by address, texts and the learn command words as their arrays, so the
// pointer lasts as long as the object.
void* AM_ParaMan::ownCoreValuePointer(int core)
{
    switch (core) {
    case kSelMod:
        return &selectedModule;
    case kPForm:
        return &patchFormat;
    case kPComp:
        return &patchCompression;
    case kPName:
        return &patchNamed;
    case kPProj:
        return &patchProject;
    case kPFold:
        return patchFolder;
    case kPFile:
        return patchFileName;
    case kGFile:
        return guiFileName;
    case kGScale:
        return &guiScale;
    case kMetaA:
        return metaTexts[kAuthor];
    case kMetaD:
        return metaTexts[kDescription];
    case kMetaH:
        return metaTexts[kUsage];
    case kLED:
        return &ledColour;
    case kPAGE:
        return &page;
    case kMidiL:
        return &midiLearnMode;
    case kMidiT:
        return &midiType;
    case kMidiC:
        return midiLearnCommandWords;
    case kPagesOn:
        return &pagesOn;
    case kUIop:
        return &guiOpens;
    // Despite the labels in their rows, MidiA and MidiP expose the firstAuthor and firstPatchName
    // texts.
    case kMidiA:
        return firstAuthor;
    case kMidiP:
        return firstPatchName;
    case kCPU:
        return &cpuLoad;
    case kMetaCat:
        return metaTexts[kCategories];
    case kMetaF:
        return metaTexts[kFeatures];
    case kMetaCha:
        return metaTexts[kCharacter];
    case kNoInstance:
        return &doNotSaveInstance;
    case kOutDated:
        return &outdated;
    case kDFold:
        return displayFolder;
    case kCtrlA:
        return &controllerA;
    case kCtrlB:
        return &controllerB;
    case kMetaB:
        return metaTexts[kBank];
    default:
        // API and Arch have no value but do have a choice: getParameterOptions gives each a list
        // of one name, which fits their range of 0 to 0.
        return nullptr;  // Levels, Rev, updCplx, API, Arch
    }
}

// Returns the number of choice names of one of this module's parameters and, if asked, the list
// itself. A caller that wants only the count may pass null for names. The list is not copied and
// must not be freed.
int AM_ParaMan::getParameterOptions(int index, const FixedString32** names)
{
    // Cleared before anything else, so a return of 0 always comes with a null list and not with
    // the caller's old pointer.
    if (names != nullptr)
        *names = nullptr;
    const int core = coreOfOwn(index);
    const FixedString32* list = nullptr;
    int count = 0;
    switch (core) {
    case kSBase:
        list = SyncDivisions.data();
        count = static_cast<int>(SyncDivisions.size());
        break;
    case kPForm:
        list = PatchFormatNames.data();
        count = static_cast<int>(PatchFormatNames.size());
        break;
    case kPComp:
        list = PatchCompressionNames.data();
        count = static_cast<int>(PatchCompressionNames.size());
        break;
    case kChLay:
        list = ChannelLayoutNames.data();
        count = static_cast<int>(ChannelLayoutNames.size());
        break;
    case kSurrO:
        list = SurroundOptionNames.data();
        count = static_cast<int>(SurroundOptionNames.size());
        break;
    case kMidiL:
        list = ValueSnapModeNames.data();
        count = static_cast<int>(ValueSnapModeNames.size());
        break;
    case kAPI:
        // A single member string is passed as an array of one, so it is valid only while this
        // object exists.
        list = &apiName;
        count = 1;
        break;
    case kArch:
        list = &architectureName;
        count = 1;
        break;
    case kCtrlA:
    case kCtrlB:
        list = midiControllerChoices().data();
        count = static_cast<int>(midiControllerChoices().size());
        break;
    // Every other core parameter, and the -1 of coreOfOwn for the other blocks, has no named
    // choices.
    default:
        return 0;
    }
    if (names != nullptr)
        *names = list;
    return count;
}

// The same question for an index in the whole catalogue, which spans all modules. Source selectors
// are answered from this object's name lists; other integer parameters are passed to the module
// they belong to, with their index inside that module.
int AM_ParaMan::getCatalogueParameterOptions(int index, const FixedString32** names)
{
    if (names != nullptr)
        *names = nullptr;
    if (index < 0 || index >= catalogueCount)
        return 0;
    const ParamDef& def = catalogue[index];
    if ((def.flags & AM_ParamFlagSourceSelector) != 0) {
        // A selector hands out maximum + 1 names only when its list holds that
        // many; a longer range would read past the list.
        const bool subListChoices = (def.flags & AM_ParamFlagChoicesAreSubList) != 0;
        const int listCount = subListChoices ? subListCount : sourceCount;
        // Choices count from 0, so a maximum of 12 needs 13 names. With 13 names in the list the
        // selector gets them all; with 12 the test below fails, and the parameter is treated like
        // an ordinary one. A negative maximum fails it as well.
        const int wanted = static_cast<int>(def.maximum) + 1;
        if (wanted >= 1 && wanted <= listCount) {
            if (names != nullptr)
                *names = subListChoices ? subListNames : sourceNames;
            return wanted;
        }
    }
    // Only integer parameters can have named choices here; names is still null from the start.
    if (def.kind() != AM_ParamTypeInteger)
        return 0;
    if (def.moduleId != getId()) {
        // A module that cannot be found counts as having no choices.
        AM_AudioObject* module = moduleById(def.moduleId);
        return module != nullptr ? module->getParameterOptions(def.indexInModule, names) : 0;
    }
    return getParameterOptions(def.indexInModule, names);
}
