#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kAlignments[][32] = {"left", "center", "right", ""};

/// One object's settings with a table of every kind.
struct Settings {
    float amount = 0.0f;
    float fine = 0.0f;
    int32_t align = 0;
    int32_t count = 0;
    char label[8] = {};
    bool flag = false;

    int32_t rows(PropertyEntry* out)
    {
        out[0] = row(PropertyEntry::FLOAT, "amount", &amount, 0, 1, 0.5f, 0.1f);
        out[1] = row(PropertyEntry::FLOAT, "fine", &fine, 0, 1, 0.0f, 0.001f);
        out[2] = row(PropertyEntry::INTEGER, "align", &align, 0, 2, 0.0f, 1);
        out[2].choices = kAlignments;
        out[3] = row(PropertyEntry::INTEGER, "count", &count, -10, 10, 3.7f, 1);
        out[4] = row(PropertyEntry::TEXT, "label", label, 0, 0, 0, 0);
        out[4].capacity = sizeof(label);
        out[5] = row(PropertyEntry::BOOLEAN, "flag", &flag, 0, 1, 0.5f, 1);
        return 6;
    }

    static PropertyEntry row(int32_t kind, const char* name, void* value, float min, float max, float def, float step)
    {
        PropertyEntry entry;
        entry.kind = kind;
        std::strncpy(entry.name, name, sizeof(entry.name) - 1);
        entry.value = value;
        entry.min = min;
        entry.max = max;
        entry.defaultValue = def;
        entry.step = step;
        return entry;
    }
};

std::string written(Settings& settings, int32_t id = 0)
{
    PropertyEntry table[100];
    const int32_t count = settings.rows(table);
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    AM_PropertyLines::writeRows(file, "PROPERTY", "control", "Knob 1", id, table, count);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

bool applied(Settings& settings, const char* name, const char* value, AM_ScriptPosition where = {})
{
    PropertyEntry table[100];
    const int32_t count = settings.rows(table);
    return AM_PropertyLines::applyValue(table, count, name, value, "Knob 1", where);
}

TEST(PropertyLines, WritesRowsThatDifferFromTheirDefaults)
{
    Settings settings;
    // Defaults: amount 0.5, fine 0, align 0, count 3 (3.7 truncated), flag
    // false (0.5 is not 1.0); the text row is always written.
    settings.amount = 0.5f;
    settings.count = 3;
    EXPECT_EQ(written(settings), "\nPROPERTY control='Knob 1' name='label' id='0' value=''");

    settings.amount = 0.333333f;
    settings.fine = 0.333333f;
    settings.align = 2;
    settings.count = -4;
    std::strcpy(settings.label, "Cutoff");
    settings.flag = true;
    EXPECT_EQ(written(settings, 7), "\nPROPERTY control='Knob 1' name='amount' id='7' value='0.33'"
                                    "\nPROPERTY control='Knob 1' name='fine' id='7' value='0.33333'"
                                    "\nPROPERTY control='Knob 1' name='align' id='7' value='right'"
                                    "\nPROPERTY control='Knob 1' name='count' id='7' value='-4'"
                                    "\nPROPERTY control='Knob 1' name='label' id='7' value='Cutoff'"
                                    "\nPROPERTY control='Knob 1' name='flag' id='7' value='YES'");
}

TEST(PropertyLines, WritesOddValuesWithinBounds)
{
    Settings settings;
    settings.amount = std::nanf("");
    settings.count = 3;
    // A choice index outside the list (a regression: the name at index 7 was
    // read past the end of the list) is written as its number.
    settings.align = 7;
    // A label filling its whole buffer without a terminator ends at the capacity.
    std::memcpy(settings.label, "ABCDEFGH", 8);
    EXPECT_EQ(written(settings), "\nPROPERTY control='Knob 1' name='amount' id='0' value='NaN'"
                                 "\nPROPERTY control='Knob 1' name='align' id='0' value='7'"
                                 "\nPROPERTY control='Knob 1' name='label' id='0' value='ABCDEFGH'");
}

TEST(PropertyLines, ReadsEachKind)
{
    struct Case {
        const char* name;
        const char* value;
        bool ends;     // an integer, choice or boolean row ends the search
        bool logs;     // the value is reported as bad
        float amount;  // the state afterwards
        int32_t align;
        int32_t count;
        bool flag;
    };
    // Settings start as amount 0.25, align 1, count 5, flag true.
    const Case cases[] = {
        {"amount", "0.75", false, false, 0.75f, 1, 5, true},
        {"amount", "12abc", false, false, 12.0f, 1, 5, true}, // "%f" takes the number in front
        {"amount", "abc", false, true, 0.25f, 1, 5, true},
        {"amount", "inf", false, true, 0.25f, 1, 5, true},
        {"align", "right", true, false, 0.25f, 2, 5, true},
        {"align", "0", true, false, 0.25f, 0, 5, true},
        {"align", "middle", true, true, 0.25f, 0, 5, true}, // -1 is outside 0..2: the default
        {"align", "2x", true, true, 0.25f, 0, 5, true},
        {"align", "9", true, true, 0.25f, 0, 5, true},
        {"count", "-8", true, false, 0.25f, 1, -8, true},
        // A plain integer past -10..10 takes its default (3.7 truncated) as a
        // choice does; it was once stored as read.
        {"count", "99", true, true, 0.25f, 1, 3, true},
        {"count", "-11", true, true, 0.25f, 1, 3, true},
        {"count", "10", true, false, 0.25f, 1, 10, true},
        {"count", "-10", true, false, 0.25f, 1, -10, true},
        {"count", "many", true, true, 0.25f, 1, 5, true},
        {"count", "99999999999", true, true, 0.25f, 1, 5, true},
        {"flag", "YES", true, false, 0.25f, 1, 5, true},
        {"flag", "NO", true, false, 0.25f, 1, 5, false},
        {"flag", "yes", true, true, 0.25f, 1, 5, false}, // only exactly YES is true
        {"unknown", "1", false, false, 0.25f, 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Settings settings;
        settings.amount = 0.25f;
        settings.align = 1;
        settings.count = 5;
        settings.flag = true;
        AM_LogCapture log;
        EXPECT_EQ(applied(settings, c.name, c.value), c.ends);
        EXPECT_EQ(!log.take().empty(), c.logs);
        EXPECT_FLOAT_EQ(settings.amount, c.amount);
        EXPECT_EQ(settings.align, c.align);
        EXPECT_EQ(settings.count, c.count);
        EXPECT_EQ(settings.flag, c.flag);
    }
}

// A GR_PROPERTY or PROPERTY line from a downloaded skin can carry any text:
// it once overran the member buffer it was copied into.
TEST(PropertyLines, TextIsCutToItsCapacityAndLoggedWithThePosition)
{
    Settings settings;
    std::memset(settings.label, 'x', sizeof(settings.label));
    AM_LogCapture log;
    EXPECT_FALSE(applied(settings, "label", "Resonance", {"skin/Main.txt", 42}));
    EXPECT_STREQ(settings.label, "Resonan");
    const std::string logged = log.take();
    EXPECT_NE(logged.find("skin/Main.txt line 42: "), std::string::npos) << logged;
    EXPECT_NE(logged.find("'label' of 'Knob 1'"), std::string::npos) << logged;

    // A cut never leaves half a UTF-8 sequence at the end.
    EXPECT_FALSE(applied(settings, "label", "Fr\xC3\xA9quence", {nullptr, 3}));
    EXPECT_STREQ(settings.label, "Fr\xC3\xA9que");
    EXPECT_FALSE(applied(settings, "label", "abcde\xC3\xBCX"));
    EXPECT_STREQ(settings.label, "abcde\xC3\xBC") << "a sequence that ends at the last byte stays";
    EXPECT_FALSE(applied(settings, "label", "abcdef\xC3\xBC"));
    EXPECT_STREQ(settings.label, "abcdef") << "the sequence that would straddle the end is dropped";
    EXPECT_NE(log.take().find("line 3: "), std::string::npos);

    // Fits: stored whole, nothing logged.
    EXPECT_FALSE(applied(settings, "label", "Gain"));
    EXPECT_STREQ(settings.label, "Gain");
    EXPECT_TRUE(log.take().empty());
}

} // namespace
