#pragma once
// ParamDef: the static definition of one module parameter (names, unit, value
// type, range, default, display curve, behaviour flags).
//
// Design note:
// - Each module builds its table once in its unit's static initialiser (or on
//   the first getParameterInfo) with makeParamDef, ORs in its flag bits and
//   never writes the table again; the parameter manager copies the records into
//   its catalogue and fills index, module id, public index and source masks.
// - The record is a plain 224-byte structure copied whole between the module
//   tables, the catalogue and the editor; its layout is fixed by static_asserts.
// - Name fields may come from copies written by other code; read them through
//   the *View() accessors, which never read past a field.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Value type codes (lowest byte of ParamDef::type).
enum AM_ParamType : int32_t {
    AM_ParamTypeInteger = 0,   // int at the value address; shown and edited as whole numbers
    AM_ParamTypeReal = 1,
    AM_ParamTypeRealFixed = 2, // real, skipped by randomisation
    AM_ParamTypeMeter = 3,     // written by the module, only shown by the editor
    AM_ParamTypeData = 4,      // raw data (260) or text (1540); maximum = capacity in bytes
    AM_ParamTypeParamIndex = 5, // index of another parameter
    // Data parameters as module tables declare them (kind 4 with the editor's
    // sub-kind in the second byte).
    AM_ParamTypeRawData = 260,
    AM_ParamTypeText = 1540
};

// Behaviour bits of ParamDef::flags.
enum AM_ParamFlag : uint32_t {
    AM_ParamFlagEditorOnly = 0x1,
    AM_ParamFlagSmoothed = 0x2,
    AM_ParamFlagPublic = 0x4,
    AM_ParamFlagModTarget = 0x8,
    AM_ParamFlagSourceSelector = 0x10, // only allowed with type 0
    AM_ParamFlagSendMessage16 = 0x20,
    AM_ParamFlagChangesLayout = 0x40, // a change changes the module layout
    AM_ParamFlagNotifyChange = 0x80,
    AM_ParamFlagNotSaved = 0x100,
    AM_ParamFlagCyclic = 0x200,
    AM_ParamFlagNotSavedNotLearnable = 0x400,
    AM_ParamFlagLocked = 0x800,
    AM_ParamFlagEditorOnly2 = 0x1000,
    AM_ParamFlagPresetRelevant = 0x2000, // a change refreshes all controls
    AM_ParamFlagChoiceNamesInPatch = 0x4000,
    AM_ParamFlagInstanceSetting = 0x8000,
    AM_ParamFlagDefaultSourceKindMask = 0xf0000,
    AM_ParamFlagDefaultSubListSource = 0x100000,
    AM_ParamFlagChoicesAreSubList = 0x400000,
    AM_ParamFlagDefaultMarkedSource = 0x800000,
    AM_ParamFlagNotLearnable = 0x1000000,
    AM_ParamFlagPending = 0x4000000,
    AM_ParamFlagEditorOnly3 = 0x8000000,
    AM_ParamFlagHidden = 0x10000000, // left out of parameter menus, never re-sent to controls
    AM_ParamFlagNoUndo = 0x20000000,
    AM_ParamFlagPressRecordsPreset = 0x40000000, // a press records the preset state
    AM_ParamFlagResendChoice = 0x80000000u // choosing the selected entry sends it again
};

// The flag set of a continuous control: a public, smoothed modulation target
// that the editor reads (0xf).
inline constexpr uint32_t AM_ParamFlagsKnob =
    AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagPublic | AM_ParamFlagModTarget;

// [any] The default-source field: the default is the first modulation source of kind n (0..15).
constexpr uint32_t AM_ParamFlagDefaultSourceKind(uint32_t kind) noexcept
{
    return (kind << 16) & AM_ParamFlagDefaultSourceKindMask;
}

// The low bits of a modulation source's kind (AM_ModOutputInfo::kind); its
// high bits are the source fields of the flags above: the kind a selector's
// default looks for (AM_ParamFlagDefaultSourceKind), the marked first source
// (AM_ParamFlagDefaultMarkedSource) and the sub-list bits.
inline constexpr uint32_t AM_ModSourceBipolar = 0x1; // swings below zero
inline constexpr uint32_t AM_ModSourceAllowed = 0x2; // offered to selectors of source kind 14

struct ParamDef {
    static constexpr std::size_t shortNameSize = 32;
    static constexpr std::size_t shortNameLimit = 8; // characters makeParamDef keeps
    static constexpr std::size_t longNameSize = 60;
    static constexpr std::size_t linkedNameSize = 8;
    static constexpr std::size_t unitSize = 32;
    static constexpr std::size_t unitLimit = 16; // bytes makeParamDef writes

    int32_t index;                    // catalogue index
    char shortName[shortNameSize];    // code in patches and scripts
    char longName[longNameSize];      // display name
    char linkedName[linkedNameSize];  // short name of the belonging parameter (matrix depth)
    char unit[unitSize];              // shown after values
    int32_t type;                     // AM_ParamType in the lowest byte
    float minimum;
    float maximum;                    // data types: capacity in bytes
    float defaultValue;
    float curve;                      // 0.5 linear; negative: bipolar (see applyParamCurve)
    uint32_t flags;                   // AM_ParamFlag bits
    int32_t moduleId;                 // owning object, stamped by copyParameterInfo
    int32_t indexInModule;
    int32_t publicIndex;              // -1 when not public
    int32_t order;                    // sort key of the public list
    int32_t sourceRule;               // 0x8 own outputs selectable, 0x2 skipped while a module is selected
    uint32_t allowedSourceMask[4];    // 128 modulation sources
    uint8_t maskSet;
    uint8_t alternativeNames;         // shortName holds a zero-separated list ended by an empty name
    int32_t spareWord;
    void* sparePointers[2];

    // [any] The lowest byte of type, the part that selects the value kind.
    int32_t kind() const noexcept { return type & 0xff; }

    // [any] Bounded reads of the name fields: a full field has no terminator.
    std::string_view shortNameView() const noexcept;
    std::string_view longNameView() const noexcept;
    std::string_view linkedNameView() const noexcept;
    std::string_view unitView() const noexcept;

    // [any] Control position (0..1) to value through the curve, rounded for
    // integer and parameter-index types. Called by the editor's controls.
    float positionToValue(float position) const noexcept;
    // [any] Value to control position (0..1), the inverse curve.
    float valueToPosition(float value) const noexcept;
};

static_assert(sizeof(ParamDef) == 224, "ParamDef is copied whole between tables, catalogue and editor");
static_assert(offsetof(ParamDef, shortName) == 4);
static_assert(offsetof(ParamDef, longName) == 36);
static_assert(offsetof(ParamDef, linkedName) == 96);
static_assert(offsetof(ParamDef, unit) == 104);
static_assert(offsetof(ParamDef, type) == 136);
static_assert(offsetof(ParamDef, curve) == 152);
static_assert(offsetof(ParamDef, flags) == 156);
static_assert(offsetof(ParamDef, moduleId) == 160);
static_assert(offsetof(ParamDef, sourceRule) == 176);
static_assert(offsetof(ParamDef, allowedSourceMask) == 180);
static_assert(offsetof(ParamDef, maskSet) == 196);
static_assert(offsetof(ParamDef, spareWord) == 200);
static_assert(offsetof(ParamDef, sparePointers) == 208);

// [any] Fills def for a module table: short name cut to 8 characters and
// zero-filled; long name cut to 59 characters and always terminated; unit cut to
// 15 characters and terminated within its first 16 bytes (bytes 16..31 of the
// unit keep what def held); curve 0.5, module id -1, all mask bits set, the rest 0.
void makeParamDef(ParamDef& def, const char* shortName, const char* longName, int32_t type, const char* unit,
                  float minimum, float maximum, float defaultValue) noexcept;

// [any] One row of a module's static table: makeParamDef with an empty unit,
// then the flag bits (AM_ParamFlag) ORed into the record's flags.
ParamDef makeParamRow(const char* shortName, const char* longName, int32_t type, float minimum, float maximum,
                      float defaultValue, uint32_t flags) noexcept;

// [any] The control curve on a fraction (clamped to 0..1). With c = |curve|,
// p = c (position to value) or 1 - c (inverse); f -> f / ((1 - 1/p)(f - 1) + f),
// so 0.5 is linear. A negative curve shapes each half around the middle.
float applyParamCurve(float curve, float fraction, bool inverse) noexcept;
