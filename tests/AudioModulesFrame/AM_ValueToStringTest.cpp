/*
 * Checks the formatters that turn a parameter value into display text, and the registry that finds
 * them by name. The fixture fills a registry with the standard set; its format method looks one
 * up, runs it on a marked buffer and returns what the buffer then holds, so a formatter that
 * writes nothing can be told from one that writes an empty text. FakeOwner supplies what a
 * formatter asks of its surroundings: the fine flag, parameter records and module names. The last
 * tests cover cut-off output, the order of the registry, duplicate names and lookup in children.
 */
#include "AudioModulesFrame/AM_ValueToString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Stands in for the view manager: the current control's change flags and the
// engine's parameter records and module names.
class FakeOwner : public AM_ValueToStringOwner {
public:
    // Returned as the success of the flags query, apart from the flags themselves, so a test can
    // have the fine bit set while no control is current.
    bool hasControl = true;
    uint32_t changeFlags = 0;
    // Keyed by parameter index, while the modules below are keyed by the moduleId found in a
    // record. A reference is resolved in these two steps.
    std::map<int32_t, ParamDef> records;
    std::map<int32_t, FixedString32> modules;

    bool getCurrentControlChangeFlags(uint32_t& flags) const override
    {
        // Written even when the result is false, so a formatter that ignores the result would
        // wrongly see the fine bit.
        flags = changeFlags;
        return hasControl;
    }
    const ParamDef* getParameterRecord(int32_t index) const override
    {
        const auto it = records.find(index);
        // The address stays valid while tests add more records, as a std::map does not move its
        // entries.
        return it == records.end() ? nullptr : &it->second;
    }
    const char* getModuleShortName(int32_t moduleId) const override
    {
        const auto it = modules.find(moduleId);
        // The text may fill all 32 bytes with no terminator, so a caller must bound its read.
        return it == modules.end() ? nullptr : it->second.text;
    }
};

// Builds a definition in which only the type varies. The range is 0 to 100, yet tests pass values
// outside it, such as 1500 or -120, and expect them to be formatted unclamped.
ParamDef definition(int32_t type)
{
    ParamDef def;
    makeParamDef(def, "P", "Param", type, "", 0.0f, 100.0f, 0.0f);
    return def;
}

class ValueToString : public testing::Test {
protected:
    // A new registry is empty; without this call every lookup in format would fail.
    void SetUp() override { registry.addStandardFormatters(); }

    std::string format(const char* name, int32_t type, float value, const AM_ValueToStringOwner* withOwner)
    {
        const AM_ValueToStringObject* formatter = registry.findValueToStringObject(name);
        // ASSERT_NE cannot be used in a function that returns a string, so the null case is left
        // by hand below.
        EXPECT_NE(formatter, nullptr) << name;
        if (!formatter)
            return "<missing>";
        const ParamDef def = definition(type);
        char text[valueTextCapacity];
        // The marks show whether anything was written: an untouched buffer comes back as
        // valueTextCapacity - 1 marks, ended by the terminator set in the last place.
        std::memset(text, '#', sizeof text);
        text[sizeof text - 1] = '\0';
        formatter->valueToString(withOwner, &def, &value, text);
        return text;
    }

    AM_ValueToStringRegistry registry;
    FakeOwner owner;
};

struct Case {
    const char* formatter;
    int32_t type;
    float value;
    bool fine;
    const char* expected;
};

} // namespace

TEST_F(ValueToString, TextsOfEveryKind)
{
    // For type 1 the decimals shrink as the value grows: 2.50Hz, 12.5Hz, 440Hz. Type 0 is rounded
    // by the unit formatters before the unit is chosen, so 999.6 becomes 1000 and shows as
    // 1.00kHz, while 999.4 stays 999Hz. Mix shows 100 minus the value, then the value: 30.25 gives
    // 69.75 : 30.25. Balance doubles each side and stops at 100: for 25 the left is 150, cut to
    // 100, and the right is 50.
    const Case cases[] = {
        {"hertz", 1, 440.0f, false, "440Hz"},
        {"hertz", 1, 12.5f, false, "12.5Hz"},
        {"hertz", 1, 2.5f, false, "2.50Hz"},
        {"hertz", 1, 1500.0f, false, "1.50kHz"},
        {"hertz", 1, 440.7f, false, "440Hz"}, // precision 0 truncates
        {"hertz", 0, 999.4f, false, "999Hz"},
        {"hertz", 0, 999.6f, false, "1.00kHz"},
        {"hertz", 2, 100.0f, false, "100Hz"},
        {"msec", 1, 0.5f, false, "0.50ms"},
        {"msec", 1, 5.0f, false, "5.0ms"},
        {"msec", 1, 250.0f, false, "250ms"},
        {"msec", 1, 2000.0f, false, "2.00s"},
        {"msec", 0, 999.6f, false, "1.00s"},
        {"msec", 0, 12.4f, false, "12ms"},
        {"ratio", 1, 1.5f, false, "1.50 : 1"},
        {"ratio", 1, 4.0f, false, "4.0 : 1"},
        {"ratio", 1, 12.0f, false, "12 : 1"},
        {"ratio", 0, 4.0f, false, "4:1"},
        {"percent", 1, 5.0f, false, "5.0%"},
        {"percent", 1, 50.0f, false, "50%"},
        {"percent", 1, 99.7f, false, "99%"},
        {"percent", 1, 50.0f, true, "50.00%"},
        {"percent", 0, 49.5f, true, "50%"},
        {"mix", 1, 30.0f, false, "70 : 30"},
        {"mix", 1, 30.25f, false, "69.75 : 30.25"},
        {"mix", 1, 30.0f, true, "70.00 : 30.00"},
        {"mix", 0, 30.0f, false, "70 : 30"},
        {"balance", 1, 50.0f, false, "100 : 100"},
        {"balance", 1, 25.0f, false, "100 : 50"},
        {"balance", 1, 0.0f, false, "100 : 0"},
        {"balance", 1, 100.0f, false, "0 : 100"},
        {"balance", 1, 25.0f, true, "100.0 : 50.0"},
        {"dbval", 1, -6.0f, false, "-6.00dB"},
        {"dbval", 1, -24.0f, false, "-24.0dB"},
        {"dbval", 1, -120.0f, false, "-120dB"},
        {"dbval", 1, -120.6f, false, "-120dB"},
        {"dbval", 1, 6.0f, false, "6.00dB"},
        {"dbval", 0, -5.5f, false, "-5dB"}, // halves round up
        {"ips", 1, 7.5f, false, "7.50ips"},
        {"ips", 1, -15.0f, false, "-15.0ips"},
        {"ips", 1, 60.0f, false, "60ips"},
        {"ips", 0, 29.6f, false, "30ips"},
        {"onoff", 0, 0.0f, false, "Off"},
        {"onoff", 0, -1.0f, false, "Off"},
        {"onoff", 0, 0.5f, false, "Off"},
        {"onoff", 0, 1.0f, false, "On"},
        {"onetwo", 0, 1.0f, false, "2"},
        {"onoff", 1, 1.0f, false, "1.00"}, // continuous values go to the generic form
        {"empty", 1, 3.0f, false, ""},
        {"empty", 4, 3.0f, false, ""},
        {"generic", 1, 0.125f, false, "0.12"},
        {"generic", 2, 3.0f, false, "3.00"},
        {"generic", 0, -2.7f, false, "-2"},
        {"generic", 3, 1.0f, false, "unknown value"},
        {"generic", 4, 1.0f, false, "unknown value"},
        {"generic", 260, 1.0f, false, "unknown value"},
        {"generic", 5, -1.0f, false, "none"},
        {"hertz", 3, 1.0f, false, "unknown value"}, // other codes go to the generic form
        {"mix", 5, -1.0f, false, "none"},
        {"generic", 0, 3.0e10f, false, "2147483647"}, // saturates instead of overflowing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formatter << " type " << c.type << " value " << c.value
                                        << (c.fine ? " fine" : ""));
        // The other case sets 0x2 instead of 0, so a formatter that took any non-zero flags as
        // fine would fail.
        owner.changeFlags = c.fine ? 0x1u : 0x2u;
        EXPECT_EQ(format(c.formatter, c.type, c.value, &owner), c.expected);
    }
}

TEST_F(ValueToString, FineFlagNeedsOwnerAndCurrentControl)
{
    owner.changeFlags = 0x1;
    EXPECT_EQ(format("percent", 1, 50.0f, &owner), "50.00%");
    // The flags still hold 0x1; only the missing control turns the fine form off.
    owner.hasControl = false;
    EXPECT_EQ(format("percent", 1, 50.0f, &owner), "50%");
    EXPECT_EQ(format("percent", 1, 50.0f, nullptr), "50%");
}

TEST_F(ValueToString, ReferenceParameterNamesModuleAndParameter)
{
    ParamDef record = definition(1);
    const std::string longName(60, 'L'); // a full field without terminator
    std::memcpy(record.longName, longName.data(), longName.size());
    // The value 12 selects the record and its moduleId 7 selects the name. Neither text has a
    // terminator, so each must be read by its field size: 32 + 2 + 60 = 94 characters in all.
    record.moduleId = 7;
    owner.records[12] = record;
    FixedString32 module{};
    std::memset(module.text, 'M', sizeof module.text); // a full 32-byte entry
    owner.modules[7] = module;

    const std::string expected = std::string(32, 'M') + ": " + longName;
    EXPECT_EQ(format("generic", 5, 12.0f, &owner), expected);

    // A missing record, module or owner writes nothing.
    const std::string untouched(valueTextCapacity - 1, '#');
    EXPECT_EQ(format("generic", 5, 13.0f, &owner), untouched);
    owner.records[13] = definition(1); // module id -1: no such module
    EXPECT_EQ(format("generic", 5, 13.0f, &owner), untouched);
    // Index 12 resolves when an owner is given, so here only the null owner can stop the output.
    EXPECT_EQ(format("generic", 5, 12.0f, nullptr), untouched);
}

TEST_F(ValueToString, MissingDefinitionWritesNothing)
{
    char text[valueTextCapacity] = "keep";
    const float value = 1.0f;
    // Formatters are chained as siblings from the root, so this walk reaches each registered one.
    // They share one buffer, and a write by any of them would spoil "keep".
    for (AM_Tree* node = registry.getRoot(); node; node = node->getNextSibling()) {
        SCOPED_TRACE(node->getName());
        static_cast<AM_ValueToStringObject*>(node)->valueToString(&owner, nullptr, &value, text);
        EXPECT_STREQ(text, "keep");
    }
}

TEST_F(ValueToString, SmallBuffersAreCutNotOverrun)
{
    const AM_ValueToStringObject* mix = registry.findValueToStringObject("mix");
    const ParamDef def = definition(1);
    const float value = 30.25f;
    char text[8];
    std::memset(text, '#', sizeof text);
    // The whole text would be "69.75 : 30.25". A capacity of 6 leaves room for five characters and
    // the terminator, and the mark at index 6 must survive.
    mix->valueToString(&owner, &def, &value, AM_TextBuffer{text, 6});
    EXPECT_STREQ(text, "69.75");
    EXPECT_EQ(text[6], '#');
}

TEST(ValueToStringRegistry, KeepsTwelveFormattersInOrder)
{
    // Declared before the registry so that it is destroyed after it, since the formatters refer to
    // this host.
    AM_ObjectHost host(256, "ObjectHost");
    AM_ValueToStringRegistry registry(&host);
    EXPECT_EQ(registry.findValueToStringObject("generic"), nullptr);
    registry.addStandardFormatters();
    ASSERT_EQ(registry.getCount(), 12);

    const char* names[] = {"generic", "ratio", "hertz", "msec",  "percent", "mix",
                           "balance", "dbval", "ips",   "onoff", "empty",   "onetwo"};
    AM_Tree* node = registry.getRoot();
    for (const char* name : names) {
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->getName(), name);
        EXPECT_EQ(node->getHost(), &host);
        EXPECT_TRUE(static_cast<AM_ValueToStringObject*>(node)->acceptsParameter(nullptr));
        node = node->getNextSibling();
    }
    EXPECT_EQ(host.getCount(), 12);

    AM_Tree* eighth = registry.getRoot();
    // Seven steps from the first node reach the eighth, which is "dbval" in the list above.
    for (int i = 0; i < 7; ++i)
        eighth = eighth->getNextSibling();
    EXPECT_EQ(registry.findValueToStringObject("dbval"), eighth);
    EXPECT_NE(dynamic_cast<AM_DBValueToStringObject*>(eighth), nullptr);
    // Names must match whole and in case: neither a prefix, nor capitals, nor an overlong name
    // finds anything.
    EXPECT_EQ(registry.findValueToStringObject("db"), nullptr);
    EXPECT_EQ(registry.findValueToStringObject("DBVAL"), nullptr);
    EXPECT_EQ(registry.findValueToStringObject(std::string(40, 'g').c_str()), nullptr);

    AM_ValueToStringObject* hertz = registry.findValueToStringObject("hertz");
    // A name already present returns the existing formatter. Both counts stay at 12, so the
    // rejected object leaves no entry in the host either.
    EXPECT_EQ(registry.addValueToStringObject(std::make_unique<AM_HertzValueToStringObject>("hertz")), hertz);
    EXPECT_EQ(registry.getCount(), 12);
    EXPECT_EQ(host.getCount(), 12);

    auto* added = registry.addValueToStringObject(
        std::make_unique<AM_BtnValueToStringObject>("bipolarUnipolar", "Bipolar", "Unipolar"));
    EXPECT_EQ(registry.getCount(), 13);
    EXPECT_EQ(registry.findValueToStringObject("bipolarUnipolar"), added);
}

TEST(ValueToStringRegistry, FindsFormattersInsideChildren)
{
    AM_ValueToStringObject root("generic");
    auto* child = new AM_PercentValueToStringObject("percent");
    root.addChild(child);
    // The root has another name, so the match can only come from descending into its children.
    EXPECT_EQ(root.findValueToString("percent"), child);
}
