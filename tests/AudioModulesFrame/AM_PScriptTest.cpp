/*
 * Runs hand-assembled instructions on AM_PScript's virtual machine and checks the resulting
 * registers, step count or error code. A derived machine appends instructions one at a time,
 * closes the code with an end-of-line row and executes it from index 0. Register contents are
 * therefore set by load instructions inside the program, and can be read back only after the run.
 * The last two tests run no code: they drive the variable table directly and check when it hands
 * out a slot and when it refuses with null.
 */
#include "AudioModulesFrame/AM_PScript.h"

#include "AudioModulesFrame/KeyWordMan.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A machine whose code the test writes instruction by instruction, for the
// rows the compiler never produces from source text.
class Machine : public AM_PScript {
public:
    Machine() : AM_PScript(nullptr) {}

    void loadReal(uint8_t reg, float value)
    {
        // The instruction is appended with an integer operand of 0, then the operand's real member
        // is overwritten in place. codeLength - 1 is the instruction just added, so nothing may be
        // appended between these two lines.
        append(PScriptOpLoadImmF, 6, reg, 0, 0);
        code[codeLength - 1].operand.real = value;
    }
    void loadInt(uint8_t reg, int32_t value) { append(PScriptOpLoadImmI, 7, reg, 0, value); }
    void op(uint8_t opcode, uint8_t first, uint8_t second = 0, int32_t operand = 0)
    {
        append(opcode, PScriptTagControl, first, second, operand);
    }
    // Closes the code with an end of line and runs it.
    int32_t run()
    {
        // Taken before the append, so it is the index of the end-of-line instruction itself, which
        // is what runCode receives as its second argument.
        const int32_t end = codeLength;
        op(PScriptOpEndOfLine, 0);
        return runCode(0, end);
    }
};

// Variant of a two-operand row: real/real, int/int, real destination with an
// int source, int destination with a real source.
enum Variant : uint8_t { FF = 0, II = 1, FI = 2, IF = 3 };

// Operands and result are held as double because it represents every int32_t and every float
// exactly; the test narrows them to the register type the variant calls for.
struct BinaryCase {
    // The real/real opcode of the operation. Adding the variant gives the opcode to run, which
    // relies on the four variants being consecutive in the order of the enum.
    uint8_t row;
    Variant variant;
    double left;
    double right;
    double expected;
};

std::unique_ptr<Machine> makeMachine()
{
    return std::unique_ptr<Machine>(new Machine);
}

} // namespace

TEST(PScript, TwoOperandRows)
{
    const double nan = std::nan("");
    const double intMin = -2147483648.0;
    // Integer results wrap to 32 bits: 65536 * 65536 is 2^32, leaving 0. A divisor of 0 gives 0
    // instead of an error. Shift counts use their low five bits, so 33 shifts by 1 and -1 shifts
    // by 31, which moves 1 into the sign bit. Shifting right keeps the sign: -7 becomes -4.
    const BinaryCase cases[] = {
        {PScriptOpMod, II, 7, 3, 1},
        {PScriptOpMod, FF, 7.9, 3.2, 1}, // both truncated first
        {PScriptOpMod, II, -7, 3, -1},
        {PScriptOpMod, II, 5, 0, 0},
        {PScriptOpMod, II, intMin, -1, 0},
        {PScriptOpDiv, II, intMin, -1, intMin},
        {PScriptOpDiv, II, 5, 0, 0},
        {PScriptOpDiv, IF, 5, 0.5, 0}, // divisor truncated to 0
        {PScriptOpMul, II, 65536, 65536, 0},
        {PScriptOpShr, II, -7, 1, -4},
        {PScriptOpShl, II, 1, 33, 2},
        {PScriptOpShl, II, 1, -1, intMin},
        {PScriptOpShl, FF, 1.5, 2.9, 4},
        {PScriptOpAnd, II, 6, 3, 2},
        {PScriptOpOr, II, 6, 3, 7},
        {PScriptOpXor, II, 6, 3, 5},
        {PScriptOpAnd, FF, 6.7, 3.2, 2},
        {PScriptOpLogicalAnd, IF, 1, 0.5, 0}, // the real is truncated first
        {PScriptOpLogicalAnd, FI, 0.5, 1, 1},
        {PScriptOpLogicalAnd, FF, nan, 1, 1}, // NaN counts as true
        {PScriptOpLogicalOr, IF, 0, 0.5, 0},
        {PScriptOpLogicalOr, FI, 0.5, 0, 1},
        {PScriptOpLess, FI, 2.5, 3, 1},
        {PScriptOpLess, IF, 2, 2.9, 0}, // 2 < trunc(2.9)
        {PScriptOpEqual, FF, nan, nan, 0},
        {PScriptOpSub, FI, 0.5, 1, -0.5},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(std::string(PScriptOpcodeTable[c.row + c.variant].name) + " " + std::to_string(c.left) + " " +
                     std::to_string(c.right));
        auto m = makeMachine();
        const bool leftInt = c.variant == II || c.variant == IF;
        const bool rightInt = c.variant == II || c.variant == FI;
        if (leftInt)
            m->loadInt(1, static_cast<int32_t>(c.left));
        else
            m->loadReal(1, static_cast<float>(c.left));
        if (rightInt)
            m->loadInt(2, static_cast<int32_t>(c.right));
        else
            m->loadReal(2, static_cast<float>(c.right));
        // Register 1 is both the left operand and the destination, so the type of the left operand
        // decides which register bank holds the result, for comparisons and logical rows too.
        m->op(static_cast<uint8_t>(c.row + c.variant), 1, 2);
        ASSERT_EQ(m->run(), 0);
        if (leftInt)
            EXPECT_EQ(m->intRegister(1), static_cast<int32_t>(c.expected));
        else
            EXPECT_FLOAT_EQ(m->floatRegister(1), static_cast<float>(c.expected));
    }
}

TEST(PScript, ConversionsAndPrefixRows)
{
    struct Case {
        uint8_t row;
        bool sourceInt;
        double source;
        bool resultInt;
        double expected;
    };
    const double nan = std::nan("");
    // NaN and reals beyond the int range become -2147483648, while others truncate toward zero.
    // The int-to-int move loses precision through the float: 16777217 is 2^24 + 1 and rounds to
    // 2^24, and 2147483647 rounds up to 2^31, which no longer fits and so ends at the minimum.
    const Case cases[] = {
        {PScriptOpMoveIF, false, nan, true, -2147483648.0},
        {PScriptOpMoveIF, false, 3e9, true, -2147483648.0},
        {PScriptOpMoveIF, false, -2147483648.0, true, -2147483648.0},
        {PScriptOpMoveIF, false, -2.9, true, -2},
        {PScriptOpMoveII, true, 16777217, true, 16777216}, // passes through a real
        {PScriptOpMoveII, true, 2147483647, true, -2147483648.0},
        {PScriptOpMoveFI, true, -3, false, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PScriptOpcodeTable[c.row].name);
        auto m = makeMachine();
        if (c.sourceInt)
            m->loadInt(2, static_cast<int32_t>(c.source));
        else
            m->loadReal(2, static_cast<float>(c.source));
        m->op(c.row, 1, 2);
        ASSERT_EQ(m->run(), 0);
        if (c.resultInt)
            EXPECT_EQ(m->intRegister(1), static_cast<int32_t>(c.expected));
        else
            EXPECT_FLOAT_EQ(m->floatRegister(1), static_cast<float>(c.expected));
    }

    auto m = makeMachine();
    m->loadInt(1, 0);
    m->op(PScriptOpComplementI, 1);
    m->loadReal(2, 2.5f);
    // The real is truncated before its bits are inverted: 2.5 becomes 2, and ~2 is -3.
    m->op(PScriptOpComplementF, 2);
    m->loadReal(3, std::nanf(""));
    // Not of NaN gives 1, although the logical And row counts NaN as true, so the two rows do not
    // agree on NaN.
    m->op(PScriptOpNotF, 3);
    m->loadReal(4, 0.0f);
    m->op(PScriptOpNegF, 4);
    m->loadInt(5, INT32_MIN);
    m->op(PScriptOpNegI, 5);
    m->loadInt(6, 5);
    m->op(PScriptOpNotI, 6);
    ASSERT_EQ(m->run(), 0);
    EXPECT_EQ(m->intRegister(1), -1);
    EXPECT_FLOAT_EQ(m->floatRegister(2), -3.0f);
    EXPECT_FLOAT_EQ(m->floatRegister(3), 1.0f);
    // The sign bit is tested because -0.0 compares equal to 0.0, so an ordinary comparison could
    // not tell whether the negation happened.
    EXPECT_TRUE(std::signbit(m->floatRegister(4)));
    // The minimum has no positive counterpart in 32 bits, so negating it wraps back to itself.
    EXPECT_EQ(m->intRegister(5), INT32_MIN);
    EXPECT_EQ(m->intRegister(6), 0);
}

TEST(PScript, UnimplementedRowsCountAStepAndContinue)
{
    auto m = makeMachine();
    m->loadInt(1, 4);
    m->op(PScriptOpCondition, 1, 2);
    m->op(PScriptOpArrayAddressF, 1);
    // Overwrites the 4 loaded first; reading 9 afterwards proves that execution went on past both
    // unimplemented rows.
    m->loadInt(1, 9);
    ASSERT_EQ(m->run(), 0);
    EXPECT_EQ(m->intRegister(1), 9);
    // Five instructions are in the code, counting the end of line, yet 3 steps are expected, so
    // not every instruction counts as one.
    EXPECT_EQ(m->getStepCount(), 3);
}

TEST(PScript, BranchesAndBadJumps)
{
    // A branch that is not taken runs the next instruction once.
    auto m = makeMachine();
    m->loadInt(1, 0);
    m->loadInt(2, 0);
    // Register 1 is 0, so this branch falls through and register 2 becomes 1. The BranchFalse
    // below is taken, and its offset of 2 counts from the branch itself: it skips one increment
    // and lands on the last, giving 2.
    m->op(PScriptOpBranchTrue, 1, 0, 2);
    m->op(PScriptOpPreIncI, 2);
    m->op(PScriptOpBranchFalse, 1, 0, 2);
    m->op(PScriptOpPreIncI, 2);
    m->op(PScriptOpPreIncI, 2);
    ASSERT_EQ(m->run(), 0);
    EXPECT_EQ(m->intRegister(2), 2);

    auto away = makeMachine();
    away->op(PScriptOpJump, 0, 0, 100000);
    EXPECT_EQ(away->run(), AM_ScriptErrorBadJump);
    auto back = makeMachine();
    // The jump is the first instruction, so a target of -5 lies before the start of the code.
    back->op(PScriptOpJump, 0, 0, -5);
    EXPECT_EQ(back->run(), AM_ScriptErrorBadJump);
}

TEST(PScript, ArrayRowsCheckTheIndex)
{
    auto m = makeMachine();
    const PScriptVariable* array = m->findOrCreateVariable("a", 1, 4, 0);
    ASSERT_NE(array, nullptr);
    m->loadInt(1, 77);
    // Only index 3 is inside the four elements. The stores at -1 and 4 are dropped without
    // stopping the run, which still returns 0.
    for (int32_t index : {-1, 4, 3}) {
        m->loadInt(2, index);
        m->op(PScriptOpStoreArrayI, 1, 2, array->slot);
    }
    m->loadInt(2, 4);
    m->op(PScriptOpLoadArrayI, 3, 2, array->slot);
    m->loadInt(2, -1);
    m->op(PScriptOpLoadArrayI, 4, 2, array->slot);
    m->loadInt(2, 3);
    m->op(PScriptOpLoadArrayI, 5, 2, array->slot);
    ASSERT_EQ(m->run(), 0);
    // An out-of-range load writes 0 to its destination instead of failing.
    EXPECT_EQ(m->intRegister(3), 0);
    EXPECT_EQ(m->intRegister(4), 0);
    EXPECT_EQ(m->intRegister(5), 77);
    // Starts nonzero so that the 0 read next must have come from the array. It also shows that the
    // store at -1 did not end up in element 0.
    int32_t value = 1;
    EXPECT_TRUE(m->getIntElement(array->slot, 0, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(m->getIntElement(array->slot, 4, value));
}

TEST(PScript, VariableTable)
{
    auto m = makeMachine();
    PScriptVariable* x = m->findOrCreateVariable("x", 0, 0, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(m->findOrCreateVariable("x", 0, 0, 0), x);
    EXPECT_EQ(m->findOrCreateVariable("x", 1, 0, 0), nullptr);  // exists with another kind
    EXPECT_EQ(m->findOrCreateVariable("x", 0, 0, 1), nullptr);  // another key
    PScriptVariable* ab = m->findOrCreateVariable("ab", 0, 0, 0);
    PScriptVariable* ac = m->findOrCreateVariable("ac", 0, 0, 0);
    ASSERT_TRUE(ab && ac);
    EXPECT_NE(ab->slot, ac->slot);
    EXPECT_EQ(m->findOrCreateVariable("s", 18, 0, 0), nullptr); // the string type
    // A name of 32 characters is already too long, and an empty name is refused as well.
    EXPECT_EQ(m->findOrCreateVariable(std::string(32, 'n').c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(m->findOrCreateVariable("", 0, 0, 0), nullptr);

    PScriptVariable* array = m->findOrCreateVariable("ints", 1, 16, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->kind, 3);
    EXPECT_EQ(m->getIntArrayLength(array->slot), 16);
    for (int32_t i = 0; i < 16; ++i) {
        int32_t value = -1;
        ASSERT_TRUE(m->getIntElement(array->slot, i, value));
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(m->findOrCreateVariable("ints", 1, 8, 0), nullptr); // another length

    // Retired variables keep their slots: the 257th real of a read fails.
    for (int i = 0; i < 253; ++i) {
        PScriptVariable* v = m->findOrCreateVariable(("v" + std::to_string(i)).c_str(), 0, 0, 0);
        ASSERT_NE(v, nullptr);
        // Marks the variable as belonging to depth 1, so that retireVariables(1) drops it while x
        // stays findable. With x, ab and ac, these 253 make 256 reals; the int array takes none of
        // those slots.
        v->blockDepth = 1;
    }
    m->retireVariables(1);
    EXPECT_EQ(m->findVariable("v0"), nullptr);
    EXPECT_NE(m->findVariable("x"), nullptr);
    EXPECT_EQ(m->findOrCreateVariable("last", 0, 0, 0), nullptr);
}

TEST(PScript, ArraysAreBoundedAndAllocationFailuresRefused)
{
    auto m = makeMachine();
    // One array may use the whole element allowance. The single-element array after it is refused,
    // so the limit applies to the total across arrays, not to each one.
    EXPECT_NE(m->findOrCreateVariable("big", 0, static_cast<int32_t>(AM_PScript::kMaxArrayElements), 0), nullptr);
    EXPECT_EQ(m->findOrCreateVariable("more", 0, 1, 0), nullptr);

    auto n = makeMachine();
    for (int i = 0; i < AM_PScript::kArraySlots; ++i)
        ASSERT_NE(n->findOrCreateVariable(("a" + std::to_string(i)).c_str(), 0, 2, 0), nullptr);
    EXPECT_EQ(n->findOrCreateVariable("a16", 0, 2, 0), nullptr);
    // Int arrays have slots of their own, so this succeeds although the real array slots are used
    // up.
    EXPECT_NE(n->findOrCreateVariable("b0", 1, 2, 0), nullptr);

    // Fails just the allocation of 4000 bytes, which is 1000 elements of 4 bytes. The hook is set
    // outside the machine, so it must be cleared before the retry.
    setTrackedAllocFailureHook([](std::uint64_t size) { return size == 4000; });
    EXPECT_EQ(n->findOrCreateVariable("b1", 1, 1000, 0), nullptr);
    setTrackedAllocFailureHook(nullptr);
    // Succeeding under the same name shows that the failed attempt left no half-made variable
    // behind.
    EXPECT_NE(n->findOrCreateVariable("b1", 1, 1000, 0), nullptr);
}
