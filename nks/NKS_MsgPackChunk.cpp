/*
 * Holds a chunk's simple values as one record per key and converts them from and to MessagePack.
 * On reading, readChunkBody measures the first object in the payload, unpacks just those bytes,
 * hands the map to readMap and then runs doValidateState; readMap stores through the same typed
 * setters as other callers. On writing, writeValues walks the kind's key table, so the output
 * order does not depend on the order in which values were set. Arrays bypass the records and go to
 * readArray.
 */
#include "nks/NKS_MsgPackChunk.h"

#include "nks/AM_Exception.h"

#include <msgpack.hpp>

#include <cmath>
#include <limits>
#include <map>

template <typename Apply>
void MsgPackChunk::setValue(const MsgPackKeyValuePairDefinition* definition, Apply apply)
{
    if (definition == nullptr)
        throw ValueTypeException("def = NULL");
    // An existing record is changed in place, which keeps one record per key; findValue and
    // writeValues stop at the first match and rely on this.
    for (MsgPackKeyValuePair& record : values) {
        if (record.definition == definition) {
            apply(record);
            return;
        }
    }
    if (!kind->sameKind(definition))
        throw ValueTypeException(formatString("def key \"%s\" not known", definition->getName().c_str()));
    MsgPackKeyValuePair record;
    record.definition = definition;
    // Applied before the record is added, so a type mismatch throws without leaving an empty
    // record behind. No setter takes an Array key, so such a key never gets a record.
    apply(record);
    values.push_back(std::move(record));
}

void MsgPackChunk::setIntValue(const MsgPackKeyValuePairDefinition* definition, std::int32_t value)
{
    setValue(definition, [value](MsgPackKeyValuePair& record) { record.setIntValue(value); });
}

void MsgPackChunk::setBoolValue(const MsgPackKeyValuePairDefinition* definition, bool value)
{
    setValue(definition, [value](MsgPackKeyValuePair& record) { record.setBoolValue(value); });
}

void MsgPackChunk::setStringValue(const MsgPackKeyValuePairDefinition* definition, const std::string& value)
{
    setValue(definition, [&value](MsgPackKeyValuePair& record) { record.setStringValue(value); });
}

void MsgPackChunk::setFloatValue(const MsgPackKeyValuePairDefinition* definition, float value)
{
    setValue(definition, [value](MsgPackKeyValuePair& record) { record.setFloatValue(value); });
}

const MsgPackKeyValuePair& MsgPackChunk::findValue(const MsgPackKeyValuePairDefinition* definition) const
{
    // The reference returned points into values, so setting a further key can invalidate it.
    for (const MsgPackKeyValuePair& record : values)
        if (record.definition == definition)
            return record;
    throw ValueNotSetException(formatString("Error! getIntProperty key \"%s\" not set\n",
                                            definition != nullptr ? definition->getName().c_str() : ""));
}

bool MsgPackChunk::hasValue(const MsgPackKeyValuePairDefinition* definition) const
{
    for (const MsgPackKeyValuePair& record : values)
        if (record.definition == definition)
            return true;
    return false;
}

bool MsgPackChunk::doValidateState()
{
    for (const SmartEnum* entry : kind->getValues()) {
        const auto* definition = static_cast<const MsgPackKeyValuePairDefinition*>(entry);
        // Array keys have no record in values, so a required one such as bankchain would fail here
        // even when filled.
        if (!definition->required() || definition->getValueType() == MsgPackValueType::Array)
            continue;
        if (!hasValue(definition))
            throw ValueNotSetException(formatString("Error! doValidateState missing required property \"%s\"\n\n",
                                                    definition->getName().c_str()));
    }
    return validateState();
}

void MsgPackChunk::readMap(const msgpack::object& map)
{
    if (map.type != msgpack::type::MAP)
        throw msgpack::type_error();
    // std::map orders keys by byte (std::string compares as unsigned chars)
    // and keeps the last of a repeated key.
    std::map<std::string, const msgpack::object*> entries;
    // All keys are checked before the first value is set, so a key that is not a string changes
    // nothing. The stored pointers refer into the map, which must outlive this call.
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object_kv& entry = map.via.map.ptr[i];
        if (entry.key.type != msgpack::type::STR)
            throw msgpack::type_error();
        entries[std::string(entry.key.via.str.ptr, entry.key.via.str.size)] = &entry.val;
    }
    for (const auto& [key, value] : entries) {
        const MsgPackKeyValuePairDefinition* definition = kind->valueNamed(key);
        if (definition == nullptr)
            continue;
        const MsgPackValueType type = definition->getValueType();
        // A flag, number or text that does not fit the key's type is ignored and leaves the key as
        // it was; if the key is required and still unset, doValidateState reports it.
        switch (value->type) {
        case msgpack::type::BOOLEAN:
            if (type == MsgPackValueType::Bool)
                setBoolValue(definition, value->via.boolean);
            break;
        case msgpack::type::POSITIVE_INTEGER:
            // The range is checked before the key's type: 2147483648 throws even under a text key.
            if (value->via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                throw msgpack::type_error();
            if (type == MsgPackValueType::Int)
                setIntValue(definition, static_cast<std::int32_t>(value->via.u64));
            break;
        case msgpack::type::NEGATIVE_INTEGER:
            if (value->via.i64 < std::numeric_limits<std::int32_t>::min())
                throw msgpack::type_error();
            if (type == MsgPackValueType::Int)
                setIntValue(definition, static_cast<std::int32_t>(value->via.i64));
            break;
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64:
            // msgpack keeps both float widths in f64, so one conversion serves both.
            if (type == MsgPackValueType::Float)
                setFloatValue(definition, static_cast<float>(value->via.f64));
            break;
        case msgpack::type::STR:
            if (type == MsgPackValueType::String)
                setStringValue(definition, std::string(value->via.str.ptr, value->via.str.size));
            break;
        case msgpack::type::ARRAY:
            readArray(key, *value);
            break;
        case msgpack::type::MAP:
            // Entries of an accepted inner map land in this same chunk, looked up in the same key
            // table.
            if (acceptsNestedMap(key))
                readMap(*value);
            break;
        default:
            break;
        }
    }
}

std::size_t MsgPackChunk::writeValues(NKS_Packer& out)
{
    // Packs only keys and values, no map header, so the returned byte count covers just the pairs.
    const std::size_t start = out.length();
    for (const SmartEnum* entry : kind->getValues()) {
        const auto* definition = static_cast<const MsgPackKeyValuePairDefinition*>(entry);
        for (const MsgPackKeyValuePair& record : values) {
            if (record.definition != definition)
                continue;
            packRawText(definition->getName(), out);
            switch (definition->getValueType()) {
            case MsgPackValueType::Int:
                out.packer.pack_int32(record.intValue);
                break;
            case MsgPackValueType::Bool:
                if (record.boolValue)
                    out.packer.pack_true();
                else
                    out.packer.pack_false();
                break;
            case MsgPackValueType::Float:
                out.packer.pack_float(record.floatValue);
                break;
            case MsgPackValueType::String:
                packRawText(record.textValue, out);
                break;
            case MsgPackValueType::Array:
                break;
            }
            break;
        }
    }
    return out.length() - start;
}

void packRawText(const std::string& text, NKS_Packer& out)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    // The older raw header has no one-byte length form: 40 bytes of text get DA 00 28.
    // scanFirstMsgPackObject refuses the newer D9 header, so with pack_str texts of 32 to 255
    // bytes could no longer be read back here.
    out.packer.pack_v4raw(length);
    out.packer.pack_v4raw_body(text.data(), length);
}

void packTextList(const std::vector<std::string>& texts, NKS_Packer& out)
{
    out.packer.pack_array(static_cast<std::uint32_t>(texts.size()));
    for (const std::string& text : texts)
        packRawText(text, out);
}

// Returns the length of the first object, or 0 when the bytes end too soon. For 81 A1 61 05 the
// map header leaves 2 objects pending, the key takes 2 bytes and the number 1, so the result is 4;
// bytes after that are not looked at.
std::size_t scanFirstMsgPackObject(const std::uint8_t* bytes, std::size_t size)
{
    // Objects still to read: one to start with, plus the elements (arrays)
    // and keys and values (maps) that every container header announces. No
    // recursion, so nesting depth costs nothing; a header announcing more
    // elements than bytes remain simply runs out of bytes.
    std::uint64_t pending = 1;
    std::size_t pos = 0;
    const auto readBigEndian = [&](std::size_t width, std::uint64_t& value) {
        if (size - pos < width)
            return false;
        value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | bytes[pos + i];
        pos += width;
        return true;
    };
    while (pending > 0) {
        if (pos >= size)
            return 0;
        const std::uint8_t type = bytes[pos++];
        --pending;
        std::uint64_t payload = 0;
        std::uint64_t count = 0;
        if (type <= 0x7f || type >= 0xe0) {
        } else if (type <= 0x8f) {
            pending += 2u * (type & 0x0fu);
        } else if (type <= 0x9f) {
            pending += type & 0x0fu;
        } else if (type <= 0xbf) {
            payload = type & 0x1fu;
        } else {
            switch (type) {
            case 0xc0: case 0xc2: case 0xc3: break;
            case 0xcc: case 0xd0: payload = 1; break;
            case 0xcd: case 0xd1: payload = 2; break;
            case 0xca: case 0xce: case 0xd2: payload = 4; break;
            case 0xcb: case 0xcf: case 0xd3: payload = 8; break;
            case 0xda:
                if (!readBigEndian(2, payload))
                    return 0;
                break;
            case 0xdb:
                if (!readBigEndian(4, payload))
                    return 0;
                break;
            case 0xdc: case 0xdd:
                if (!readBigEndian(type == 0xdc ? 2 : 4, count))
                    return 0;
                pending += count;
                break;
            case 0xde: case 0xdf:
                if (!readBigEndian(type == 0xde ? 2 : 4, count))
                    return 0;
                // A map entry counts twice, as key and value: DE 00 10 announces 16 entries and
                // adds 32.
                pending += 2 * count;
                break;
            default:
                // Reached by C1, D9 and the binary and extension headers.
                throw msgpack::parse_error("parse error");
            }
        }
        // Checked before the step, which keeps pos within size; the unsigned size - pos relies on
        // that.
        if (size - pos < payload)
            return 0;
        pos += static_cast<std::size_t>(payload);
    }
    return pos;
}

void readChunkBody(MsgPackChunk& chunk, const std::stringstream& stream, std::size_t length)
{
    const std::string contents = stream.str();
    const std::size_t available = std::min(length, contents.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(contents.data());
    const std::size_t end = scanFirstMsgPackObject(bytes, available);
    if (end == 0) {
        // A default object is nil, not a map, so empty or truncated data ends in readMap's
        // type_error.
        chunk.readMap(msgpack::object());
    } else {
        // Gets exactly end bytes, so data after the object is ignored. The handle owns the objects
        // that readMap points into and has to stay alive during the call.
        const msgpack::object_handle handle = msgpack::unpack(contents.data(), end);
        chunk.readMap(handle.get());
    }
    chunk.doValidateState();
}
