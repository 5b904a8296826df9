#pragma once
// Key definitions of the NKS MessagePack chunks, the value record a chunk
// keeps per key, and formatString.
//
// Design notes:
// - A definition is a process-wide static object identified by its address;
//   two kinds may both define "name" and those are different definitions.
// - Each kind lists its definitions in table order (SmartEnum's list, filled
//   once under std::call_once); that order is the order of writing and checking.
// - Keys compare byte for byte: "UUID" and "uuid" are two keys.

#include "ObjectLibrary/AM_SmartEnum.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Value type of a key; the SmartEnum integer of a definition holds it.
enum class MsgPackValueType : std::int32_t { Int = 0, Bool = 1, Float = 2, String = 3, Array = 4 };

/// One key of one chunk kind: its text, value type and "required" mark.
class MsgPackKeyValuePairDefinition : public SmartEnum
{
public:
    /// Built at load time, one static object per key. [any]
    MsgPackKeyValuePairDefinition(MsgPackValueType type, std::string_view key, bool required)
        : SmartEnum(key.data(), key.size(), static_cast<std::int32_t>(type)), isRequired(required)
    {
    }

    /// The key's value type. [any]
    MsgPackValueType getValueType() const noexcept { return static_cast<MsgPackValueType>(getValue()); }
    /// Whether every chunk of the kind must hold the key. [any]
    bool required() const noexcept { return isRequired; }
    /// The definition of this kind with exactly the key text, or null. [any]
    const MsgPackKeyValuePairDefinition* valueNamed(std::string_view key) const
    {
        return static_cast<const MsgPackKeyValuePairDefinition*>(findValue(key));
    }
    /// Whether `definition` (by address) is one of this kind's. [any]
    bool sameKind(const MsgPackKeyValuePairDefinition* definition) const;

private:
    bool isRequired;
};

/// Keys of the sound-info chunk (RIFF id NISI).
class SoundInfoChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const SoundInfoChunkProperty author, name, comment, vendor, deviceType, UUID, uuid, bankchain, types, modes;

protected:
    void initValues(std::vector<const SmartEnum*>& list) const override;
};

/// Keys of one parameter-assignment entry of a controller page.
class ParameterAssignmetChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const ParameterAssignmetChunkProperty id, name, section, autoname, vflag;

protected:
    void initValues(std::vector<const SmartEnum*>& list) const override;
};

/// Key of the controller-assignment chunk (RIFF id NICA).
class ControllerAssignmetChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const ControllerAssignmetChunkProperty ni8;

protected:
    void initValues(std::vector<const SmartEnum*>& list) const override;
};

/// Key of the plug-in-info chunk (RIFF id PLID).
class PluginInfoChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const PluginInfoChunkProperty vstMagic;

protected:
    void initValues(std::vector<const SmartEnum*>& list) const override;
};

/// The value of one key in one chunk; only the field of the key's type is used.
struct MsgPackKeyValuePair
{
    const MsgPackKeyValuePairDefinition* definition = nullptr;
    float floatValue = 0.0f;
    std::int32_t intValue = 0;
    bool boolValue = false;
    std::string textValue;

    /// Typed setters and getter; each throws ValueTypeException when the
    /// definition holds another type. [any]
    void setStringValue(const std::string& text);
    void setFloatValue(float value);
    void setIntValue(std::int32_t value);
    void setBoolValue(bool value);
    const std::string& getStringValue() const;
};

/// printf-style formatting into a new text, whatever its length. [any]
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
