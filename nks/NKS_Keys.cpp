/*
 * Defines the keys that each NKS chunk kind knows and the typed access to one key's value, plus
 * the formatter used for error texts. The static definitions are told apart by address, and each
 * kind's initValues puts its own into a list, which sameKind searches and MsgPackChunk walks when
 * it checks and writes. A value record consults its definition before each typed access, so its
 * setters cannot store a value under a key of another type.
 */
#include "nks/NKS_Keys.h"

#include "nks/AM_Exception.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

// The last argument is the required mark. MsgPackChunk::doValidateState enforces it for name,
// vendor and deviceType here, but skips bankchain because array keys have no value record.
const SoundInfoChunkProperty SoundInfoChunkProperty::author(MsgPackValueType::String, "author", false);
const SoundInfoChunkProperty SoundInfoChunkProperty::name(MsgPackValueType::String, "name", true);
const SoundInfoChunkProperty SoundInfoChunkProperty::comment(MsgPackValueType::String, "comment", false);
const SoundInfoChunkProperty SoundInfoChunkProperty::vendor(MsgPackValueType::String, "vendor", true);
const SoundInfoChunkProperty SoundInfoChunkProperty::deviceType(MsgPackValueType::String, "deviceType", true);
const SoundInfoChunkProperty SoundInfoChunkProperty::UUID(MsgPackValueType::String, "UUID", false);
const SoundInfoChunkProperty SoundInfoChunkProperty::uuid(MsgPackValueType::String, "uuid", false);
const SoundInfoChunkProperty SoundInfoChunkProperty::bankchain(MsgPackValueType::Array, "bankchain", true);
const SoundInfoChunkProperty SoundInfoChunkProperty::types(MsgPackValueType::Array, "types", false);
const SoundInfoChunkProperty SoundInfoChunkProperty::modes(MsgPackValueType::Array, "modes", false);

const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::id(MsgPackValueType::Int, "id", false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::name(MsgPackValueType::String, "name", true);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::section(MsgPackValueType::String, "section", false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::autoname(MsgPackValueType::Bool, "autoname", false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::vflag(MsgPackValueType::Bool, "vflag", false);

const ControllerAssignmetChunkProperty ControllerAssignmetChunkProperty::ni8(MsgPackValueType::Array, "ni8", true);

// Not required, so a file without the code passes and the plug-in id set by readNksFile stays in
// place.
const PluginInfoChunkProperty PluginInfoChunkProperty::vstMagic(MsgPackValueType::Int, "VST.magic", false);

bool MsgPackKeyValuePairDefinition::sameKind(const MsgPackKeyValuePairDefinition* definition) const
{
    // Looks for the address, not the text: the name key of a parameter assignment is not found in
    // the sound-info list, though both read "name".
    const std::vector<const SmartEnum*>& list = getValues();
    return std::find(list.begin(), list.end(), definition) != list.end();
}

void SoundInfoChunkProperty::initValues(std::vector<const SmartEnum*>& list) const
{
    // A new key must be listed here as well as defined: sameKind refuses a key missing from the
    // list, and writeValues would not write it. The position sets its place in the output.
    list.insert(list.end(), {&author, &name, &comment, &vendor, &deviceType, &UUID, &uuid, &bankchain, &types, &modes});
}

void ParameterAssignmetChunkProperty::initValues(std::vector<const SmartEnum*>& list) const
{
    list.insert(list.end(), {&id, &name, &section, &autoname, &vflag});
}

void ControllerAssignmetChunkProperty::initValues(std::vector<const SmartEnum*>& list) const
{
    list.push_back(&ni8);
}

void PluginInfoChunkProperty::initValues(std::vector<const SmartEnum*>& list) const
{
    list.push_back(&vstMagic);
}

namespace {

// The message must hold exactly one %s, which takes the key's name. The setters call this before
// touching a field, so a refused call leaves the record unchanged.
void requireType(const MsgPackKeyValuePairDefinition* definition, MsgPackValueType type, const char* message)
{
    if (definition == nullptr)
        throw ValueTypeException("def = NULL");
    if (definition->getValueType() != type)
        throw ValueTypeException(formatString(message, definition->getName().c_str()));
}

} // namespace

void MsgPackKeyValuePair::setStringValue(const std::string& text)
{
    requireType(definition, MsgPackValueType::String, "Error: setStringValue \"%s\" is not a string property ");
    textValue = text;
}

void MsgPackKeyValuePair::setFloatValue(float value)
{
    requireType(definition, MsgPackValueType::Float, "Error: setFloatValue \"%s\" is not a float property ");
    floatValue = value;
}

void MsgPackKeyValuePair::setIntValue(std::int32_t value)
{
    requireType(definition, MsgPackValueType::Int, "Error: setIntValue \"%s\" is not a int property ");
    intValue = value;
}

void MsgPackKeyValuePair::setBoolValue(bool value)
{
    requireType(definition, MsgPackValueType::Bool, "Error: setBoolValue \"%s\" is not a bool property ");
    boolValue = value;
}

const std::string& MsgPackKeyValuePair::getStringValue() const
{
    requireType(definition, MsgPackValueType::String, "Error: getStringValue \"%s\" is not a string property ");
    return textValue;
}

std::string formatString(const char* format, ...)
{
    // Only a first guess: a format of 10 characters starts with 70 bytes, and a result of 100
    // characters then leads to a second pass with 101.
    std::size_t size = 2 * std::char_traits<char>::length(format) + 50;
    for (;;) {
        std::vector<char> buffer(size);
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        va_end(arguments);
        if (written < 0) {
            // An encoding error does not go away with more room: stop growing.
            if (size > (std::size_t{1} << 24))
                return std::string();
            size *= 2;
            continue;
        }
        // Equality counts as too small, because the terminating zero needs a byte of its own.
        if (static_cast<std::size_t>(written) >= size) {
            size = static_cast<std::size_t>(written) + 1;
            continue;
        }
        return std::string(buffer.data(), static_cast<std::size_t>(written));
    }
}
