/*
 * Checks the MessagePack layer at its edges: number ranges and widths, text forms, unknown or
 * mistyped values and broken bodies. Bytes go in through readChunkBody with an explicit length and
 * come out through a packer over a string stream. A small chunk type defined here supplies a
 * floating-point key, so that path can be tested as well. Failures fall into two kinds, bytes the
 * parser rejects and well-formed or incomplete data of the wrong shape, and the tests tell them
 * apart by exception type.
 */
#include "nks/NKS_Chunks.h"

#include "nks/AM_Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes by byte count, so zero bytes inside a body are kept.
std::stringstream bodyOf(const std::string& bytes)
{
    std::stringstream stream;
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return stream;
}

// The length goes into the header byte itself, which works up to 31 bytes.
std::string raw(const std::string& text)
{
    return std::string(1, static_cast<char>(0xa0 + text.size())) + text;
}

// A chunk kind with a Float key, which no key table of the files uses.
class FloatProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const FloatProperty gain;

protected:
    // Supplies the key table, here with a single key; a key left out of the list could not be
    // found by name.
    void initValues(std::vector<const SmartEnum*>& list) const override { list.push_back(&gain); }
};
const FloatProperty FloatProperty::gain(MsgPackValueType::Float, "gain", false);

class FloatChunk : public MsgPackChunk
{
public:
    FloatChunk() : MsgPackChunk(FloatProperty::gain) {}
    std::size_t write(NKS_Packer& out) override
    {
        // The map header must announce exactly as many pairs as writeValues emits, or a reader
        // would take the following bytes wrongly.
        out.packer.pack_map(static_cast<std::uint32_t>(getValues().size()));
        return writeValues(out);
    }
    bool validateState() override { return true; }
    bool acceptsNestedMap(const std::string&) const override { return false; }
    void readArray(const std::string&, const msgpack::object&) override {}
};

// Gives the exact bytes the chunk writes, with no framing around them.
std::string written(MsgPackChunk& chunk)
{
    std::stringstream stream;
    NKS_Packer packer(stream);
    chunk.write(packer);
    return stream.str();
}

} // namespace

TEST(NksMsgPackChunk, ReadingSkipsUnknownKeysAndMistypedValues)
{
    // {"name": "Kick", "section": 1, "author": 7}, then trailing garbage.
    SoundInfoChunk info;
    // The body below brings only the name, so the other required values are set beforehand.
    info.bankChain = {"Bank"};
    info.setStringValue(&SoundInfoChunkProperty::vendor, "V");
    info.setStringValue(&SoundInfoChunkProperty::deviceType, "INST");
    // "section" is no key of this chunk and is skipped with its value; "author" is known but
    // expects text, so the 7 is ignored and the key stays unset. The two bytes after the map count
    // towards the length but are not parsed.
    const std::string body = "\x83" + raw("name") + raw("Kick") + raw("section") + "\x01" + raw("author") + "\x07"
                             + "\xc1\xc1";
    readChunkBody(info, bodyOf(body), body.size());
    EXPECT_EQ(info.findValue(&SoundInfoChunkProperty::name).getStringValue(), "Kick");
    EXPECT_FALSE(info.hasValue(&SoundInfoChunkProperty::author));

    // A repeated key keeps its last value.
    ParameterAssignmetChunk entry;
    const std::string twice = "\x82" + raw("name") + raw("a") + raw("name") + raw("b");
    readChunkBody(entry, bodyOf(twice), twice.size());
    EXPECT_EQ(entry.findValue(&ParameterAssignmetChunkProperty::name).getStringValue(), "b");
}

TEST(NksMsgPackChunk, IntegersOutsideInt32AreRefusedAndSmallOnesWrittenShort)
{
    ParameterAssignmetChunk entry;
    // 0xcf starts a 64-bit number, here 5000000000, which does not fit 32 bits. The explicit
    // length 8 is needed because the literal contains zero bytes.
    const std::string huge = std::string("\x81") + raw("id") + "\xcf" + std::string("\x00\x00\x00\x01\x2a\x05\xf2\x00", 8);
    EXPECT_THROW(readChunkBody(entry, bodyOf(huge), huge.size()), msgpack::type_error);

    ParameterAssignmetChunk negative;
    // 0xfb is a one-byte negative number: 251 - 256 = -5.
    const std::string minusFive = "\x81" + raw("id") + "\xfb";
    readChunkBody(negative, bodyOf(minusFive), minusFive.size());
    EXPECT_EQ(negative.findValue(&ParameterAssignmetChunkProperty::id).intValue, -5);
    // Table order: "id" before "name".
    EXPECT_EQ(written(negative), "\x82" + raw("id") + "\xfb" + raw("name") + raw("unassigned"));

    struct Case { std::int32_t value; std::string bytes; };
    // Each value must take the shortest form that holds it. 300 is 0x012c and needs two bytes
    // after its marker, 70000 needs four. -33 is the first value below the one-byte range, which
    // ends at -32, so it gets the marker 0xd0.
    const Case cases[] = {
        {127, "\x7f"}, {200, "\xcc\xc8"}, {300, std::string("\xcd\x01\x2c", 3)}, {70000, std::string("\xce\x00\x01\x11\x70", 5)},
        {-33, "\xd0\xdf"}, {-200, "\xd1\xff\x38"}, {-40000, std::string("\xd2\xff\xff\x63\xc0", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ParameterAssignmetChunk slot;
        slot.setIntValue(&ParameterAssignmetChunkProperty::id, c.value);
        EXPECT_EQ(written(slot), "\x82" + raw("id") + c.bytes + raw("name") + raw("unassigned"));
    }
}

TEST(NksMsgPackChunk, FloatsAreWrittenAsSingleAndDoublesAcceptedRounded)
{
    FloatChunk chunk;
    // 1.5 is exact in binary, so the four bytes after 0xca can be compared without rounding.
    chunk.setFloatValue(&FloatProperty::gain, 1.5f);
    EXPECT_EQ(written(chunk), "\x81" + raw("gain") + std::string("\xca\x3f\xc0\x00\x00", 5));

    FloatChunk read;
    const std::string body = "\x81" + raw("gain") + std::string("\xcb\x3f\xb9\x99\x99\x99\x99\x99\x9a", 9);
    readChunkBody(read, bodyOf(body), body.size());
    // The body holds 0.1 as a double. The exact comparison demands rounding to the nearest float;
    // cutting off the extra bits would give the next lower one.
    EXPECT_EQ(read.findValue(&FloatProperty::gain).floatValue, 0.1f);
}

TEST(NksMsgPackChunk, TextsUseTheRawFormsOnly)
{
    ParameterAssignmetChunk entry;
    // Forty characters exceed the 31 of the short form, so the header becomes 0xda with a two-byte
    // length, 0x0028.
    const std::string forty(40, 'n');
    entry.setStringValue(&ParameterAssignmetChunkProperty::name, forty);
    EXPECT_EQ(written(entry), "\x81" + raw("name") + std::string("\xda\x00\x28", 3) + forty);

    // 0xd9 is the later one-byte-length string form; the parser in use does not know it and
    // rejects the whole body.
    const std::string str8 = "\x81" + raw("name") + "\xd9\x02" + "ab";
    ParameterAssignmetChunk read;
    try {
        readChunkBody(read, bodyOf(str8), str8.size());
        ADD_FAILURE() << "0xd9 accepted";
    } catch (const msgpack::unpack_error& error) {
        EXPECT_STREQ(error.what(), "parse error");
    }
}

TEST(NksMsgPackChunk, BrokenBodiesFailWithoutReadingPastTheirLength)
{
    struct Case { const char* label; std::string body; std::size_t length; bool parseError; };
    // The length limits reading, not the stream: in "length below the body" the value is present,
    // but the six allowed bytes end after the key. Incomplete data and wrong shapes give a type
    // error, type bytes unknown to the parser a parse error. The huge counts claim 4294967295
    // elements or bytes with nothing behind them, so they must end as incomplete data.
    const Case cases[] = {
        {"empty", "", 0, false},
        {"not a map", "\x93\x01\x02\x03", 4, false},
        {"map cut short", "\x81" + raw("name"), 5, false},
        {"length below the body", "\x81" + raw("name") + raw("x"), 6, false},
        {"huge declared map", std::string("\xdf\xff\xff\xff\xff", 5), 5, false},
        {"huge declared text", std::string("\x81\xdb\xff\xff\xff\xff", 6), 6, false},
        {"non-text key", "\x81\x01\x02", 3, false},
        {"ext type", std::string("\x81\xd4\x01\x00", 4), 4, true},
        {"bin type", std::string("\x81\xc4\x01\x00", 4), 4, true},
        {"unused byte", "\xc1", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new slot for each case, so values from one body cannot affect the next.
        ParameterAssignmetChunk entry;
        if (c.parseError)
            EXPECT_THROW(readChunkBody(entry, bodyOf(c.body), c.length), msgpack::unpack_error);
        else
            EXPECT_THROW(readChunkBody(entry, bodyOf(c.body), c.length), msgpack::type_error);
    }
}
