/*
 * Checks the typed key and value layer beneath the chunks: setting, finding, validating and
 * looking up keys, plus the text formatter. A key is a static object that knows its name and type,
 * and a chunk accepts only keys of its own table. Most checks compare the full message of the
 * exception, since the wording tells which rule refused the call.
 */
#include "nks/NKS_Chunks.h"

#include "nks/AM_Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The exception type is named by the caller and the callable deduced. An exception of another type
// passes through and fails the test, and the marker text returned at the end cannot be mistaken
// for a real message.
template <typename Exception, typename Call> std::string thrownText(Call call)
{
    try {
        call();
    } catch (const Exception& error) {
        return error.what();
    }
    return "<nothing thrown>";
}

} // namespace

TEST(NksKeys, SettersReplaceInPlaceAndRefuseWrongTypesAndForeignKeys)
{
    SoundInfoChunk info;
    info.setStringValue(&SoundInfoChunkProperty::name, "first");
    info.setStringValue(&SoundInfoChunkProperty::name, "second");
    // Setting a key twice leaves one entry with the later value, not two.
    ASSERT_EQ(info.getValues().size(), 1u);
    EXPECT_EQ(info.findValue(&SoundInfoChunkProperty::name).getStringValue(), "second");

    ParameterAssignmetChunk entry;
    // A new slot already carries a default name, so the count is compared with this one and not
    // with zero.
    const std::size_t before = entry.getValues().size();
    EXPECT_EQ(thrownText<ValueTypeException>([&] { entry.setStringValue(&ParameterAssignmetChunkProperty::id, "x"); }),
              "Error: setStringValue \"id\" is not a string property ");
    // The slot table has a "name" key of its own, yet this one is refused: keys are told apart by
    // object, not by text.
    EXPECT_EQ(thrownText<ValueTypeException>([&] { entry.setStringValue(&SoundInfoChunkProperty::name, "x"); }),
              "def key \"name\" not known");
    EXPECT_EQ(thrownText<ValueTypeException>([&] { entry.setIntValue(nullptr, 1); }), "def = NULL");
    EXPECT_EQ(thrownText<ValueTypeException>([&] { entry.setBoolValue(&ParameterAssignmetChunkProperty::name, true); }),
              "Error: setBoolValue \"name\" is not a bool property ");
    // None of the refused calls above may leave a trace in the stored values.
    EXPECT_EQ(entry.getValues().size(), before);
    // Looking up an unset key throws instead of giving a default, so optional keys need hasValue
    // first.
    EXPECT_EQ(thrownText<ValueNotSetException>([&] { entry.findValue(&ParameterAssignmetChunkProperty::id); }),
              "Error! getIntProperty key \"id\" not set\n");
}

TEST(NksKeys, ValidationReportsTheFirstMissingRequiredKey)
{
    SoundInfoChunk info;
    info.bankChain = {"Bank"};
    // vendor and deviceType are missing too, but only the first gap in table order is named.
    EXPECT_EQ(thrownText<ValueNotSetException>([&] { info.doValidateState(); }),
              "Error! doValidateState missing required property \"name\"\n\n");
    info.setStringValue(&SoundInfoChunkProperty::name, "Kick");
    info.setStringValue(&SoundInfoChunkProperty::vendor, "Vendor");
    EXPECT_EQ(thrownText<ValueNotSetException>([&] { info.doValidateState(); }),
              "Error! doValidateState missing required property \"deviceType\"\n\n");
    info.setStringValue(&SoundInfoChunkProperty::deviceType, "INST");
    EXPECT_TRUE(info.doValidateState());

    // The two spellings of the id key are two keys.
    info.setStringValue(&SoundInfoChunkProperty::UUID, "upper");
    info.setStringValue(&SoundInfoChunkProperty::uuid, "lower");
    EXPECT_EQ(info.findValue(&SoundInfoChunkProperty::UUID).getStringValue(), "upper");
    EXPECT_EQ(info.findValue(&SoundInfoChunkProperty::uuid).getStringValue(), "lower");
    // The lookup starts from one key but searches the whole table it belongs to, and it returns
    // the static object itself. Case matters, so "Name" finds nothing and gives null.
    EXPECT_EQ(SoundInfoChunkProperty::name.valueNamed("uuid"), &SoundInfoChunkProperty::uuid);
    EXPECT_EQ(SoundInfoChunkProperty::name.valueNamed("Name"), nullptr);
}

TEST(NksKeys, FormatStringGrowsPastItsFirstBuffer)
{
    // The result has 502 characters, so a cut at a smaller fixed buffer would show as a mismatch.
    const std::string longText(500, 'q');
    EXPECT_EQ(formatString("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(formatString("%d-%s", 7, "x"), "7-x");
}
