/*
 * Checks how makeParamDef fills a parameter record and how a curve bends a position between 0 and
 * 1 on its way to a parameter value and back. The record tests start from memory full of a known
 * pattern, so a field that is skipped shows up as a wrong value. The curve tests call
 * applyParamCurve directly first, then go through positionToValue and valueToPosition, which add
 * the range and the rounding. Each test builds its own record, so their order does not matter.
 */
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The range is half open: to itself is not read, and an empty range passes.
bool allBytes(const char* field, std::size_t from, std::size_t to, char value)
{
    for (std::size_t i = from; i < to; ++i)
        if (field[i] != value)
            return false;
    return true;
}

ParamDef dirtyRecord()
{
    ParamDef def;
    // Written after construction so that it also replaces initial values, which would otherwise
    // hide a field that makeParamDef leaves alone.
    std::memset(&def, 0x5a, sizeof def);
    return def;
}

} // namespace

TEST(ParamDef, MakeFillsEveryField)
{
    ParamDef def = dirtyRecord();
    makeParamDef(def, "Atk", "Attack", 1, "", 0.0f, 100.0f, 10.0f);
    EXPECT_EQ(def.index, 0);
    EXPECT_STREQ(def.shortName, "Atk");
    // "Atk" fills bytes 0 to 2; the whole rest must be zero, not just the terminator.
    EXPECT_TRUE(allBytes(def.shortName, 3, sizeof def.shortName, '\0'));
    EXPECT_EQ(def.longNameView(), "Attack");
    EXPECT_TRUE(allBytes(def.linkedName, 0, sizeof def.linkedName, '\0'));
    EXPECT_EQ(def.unitView(), "");
    EXPECT_EQ(def.type, 1);
    EXPECT_EQ(def.minimum, 0.0f);
    EXPECT_EQ(def.maximum, 100.0f);
    EXPECT_EQ(def.defaultValue, 10.0f);
    EXPECT_EQ(def.curve, 0.5f);
    EXPECT_EQ(def.flags, 0u);
    EXPECT_EQ(def.moduleId, -1);
    EXPECT_EQ(def.indexInModule, 0);
    EXPECT_EQ(def.publicIndex, 0);
    EXPECT_EQ(def.order, 0);
    EXPECT_EQ(def.sourceRule, 0);
    for (uint32_t word : def.allowedSourceMask)
        EXPECT_EQ(word, 0xffffffffu);
    EXPECT_EQ(def.maskSet, 0);
    EXPECT_EQ(def.alternativeNames, 0);
    EXPECT_EQ(def.spareWord, 0);
    EXPECT_EQ(def.sparePointers[0], nullptr);
    EXPECT_EQ(def.sparePointers[1], nullptr);
}

// The names are printed with "%s" by the formatters and the patch writer, so a
// full-length long name or unit must still end inside its field.
TEST(ParamDef, LongNamesAreCutAndAlwaysTerminated)
{
    ParamDef def = dirtyRecord();
    const std::string longName(60, 'L');
    const std::string unit(20, 'u');
    makeParamDef(def, "TenLetters", longName.c_str(), 0, unit.c_str(), 0.0f, 1.0f, 0.0f);

    // Eight letters survive here, while the long name keeps 59 and the unit 15, each followed by a
    // zero.
    EXPECT_EQ(def.shortNameView(), "TenLette");
    EXPECT_EQ(def.longNameView(), longName.substr(0, 59));
    EXPECT_EQ(def.longName[59], '\0');
    EXPECT_EQ(def.unitView(), unit.substr(0, 15));
    EXPECT_TRUE(allBytes(def.unit, 15, ParamDef::unitLimit, '\0'));
    // The unit bytes behind the 16 written ones keep what the record held.
    EXPECT_TRUE(allBytes(def.unit, ParamDef::unitLimit, sizeof def.unit, 0x5a));
}

TEST(ParamDef, NameViewsStayInsideUnterminatedFields)
{
    ParamDef def = dirtyRecord();
    // Without a zero byte in the field, only the field size (8 and 60) can end the view.
    std::memset(def.linkedName, 'k', sizeof def.linkedName);
    std::memset(def.longName, 'n', sizeof def.longName);
    EXPECT_EQ(def.linkedNameView(), std::string(8, 'k'));
    EXPECT_EQ(def.longNameView(), std::string(60, 'n'));
}

TEST(ParamCurve, LinearAndWarpedMappings)
{
    for (float f : {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(applyParamCurve(0.5f, f, false), f);
        EXPECT_EQ(applyParamCurve(0.5f, f, true), f);
        // Every curve keeps both ends and its inverse undoes it.
        EXPECT_NEAR(applyParamCurve(0.2f, applyParamCurve(0.2f, f, false), true), f, 1e-5f);
        EXPECT_NEAR(applyParamCurve(-0.2f, applyParamCurve(-0.2f, f, false), true), f, 1e-5f);
    }
    // The curve is the result at the middle position: 0.25 sends 0.5 to 0.25, and the inverse
    // takes 0.25 back to 0.5.
    EXPECT_FLOAT_EQ(applyParamCurve(0.25f, 0.5f, false), 0.25f);
    EXPECT_FLOAT_EQ(applyParamCurve(0.25f, 0.25f, true), 0.5f);
    EXPECT_EQ(applyParamCurve(0.25f, 1.0f, false), 1.0f);
    EXPECT_EQ(applyParamCurve(0.25f, 0.0f, false), 0.0f);
    // Clamped outside 0..1; curve magnitudes 0 and 1 stay finite.
    EXPECT_EQ(applyParamCurve(0.25f, 2.0f, false), 1.0f);
    EXPECT_EQ(applyParamCurve(0.25f, -1.0f, false), 0.0f);
    EXPECT_TRUE(std::isfinite(applyParamCurve(1.0f, 0.3f, true)));
    EXPECT_TRUE(std::isfinite(applyParamCurve(0.0f, 0.3f, false)));
}

TEST(ParamCurve, NegativeCurveShapesEachHalfAroundTheMiddle)
{
    EXPECT_EQ(applyParamCurve(-0.25f, 0.5f, false), 0.5f);
    // 0.75 lies halfway into the upper half; 0.25 bends that half to a quarter, giving 0.5 + 0.25
    // * 0.5 = 0.625. The lower half mirrors this to 0.375.
    EXPECT_FLOAT_EQ(applyParamCurve(-0.25f, 0.75f, false), 0.625f);
    EXPECT_FLOAT_EQ(applyParamCurve(-0.25f, 0.25f, false), 0.375f);
    EXPECT_EQ(applyParamCurve(-0.25f, 1.0f, false), 1.0f);
    EXPECT_EQ(applyParamCurve(-0.25f, 0.0f, false), 0.0f);
}

TEST(ParamCurve, PositionAndValueRoundIntegerTypes)
{
    ParamDef def;
    makeParamDef(def, "Steps", "Steps", 0, "", 0.0f, 10.0f, 0.0f);
    def.curve = 0.25f;
    EXPECT_EQ(def.positionToValue(0.5f), 3.0f); // 2.5 rounds half up
    // The value is not rounded on the way back: 2.5 / 10 = 0.25, which the inverse curve turns
    // into 0.5.
    EXPECT_FLOAT_EQ(def.valueToPosition(2.5f), 0.5f);
    makeParamDef(def, "Cut", "Cutoff", 1, "Hz", 20.0f, 20020.0f, 1000.0f);
    // makeParamDef puts the curve back to 0.5, so it must be set again after the call.
    def.curve = 0.25f;
    // Type 1 is not rounded: 20 + 0.25 * 20000 = 5020.
    EXPECT_FLOAT_EQ(def.positionToValue(0.5f), 5020.0f);
    EXPECT_FLOAT_EQ(def.valueToPosition(5020.0f), 0.5f);
    makeParamDef(def, "Flat", "Flat", 1, "", 3.0f, 3.0f, 3.0f);
    // With minimum equal to maximum the division by the range has no result, so position 0 is
    // expected.
    EXPECT_EQ(def.valueToPosition(3.0f), 0.0f);
}
