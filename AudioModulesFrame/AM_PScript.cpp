/*
 * Runs compiled scripts on a register machine and owns the storage they need: named variables,
 * arrays, the instruction array and the stacks for script function calls. Variables are created by
 * name and given a numbered slot, append and appendPointer write instructions that carry their
 * handler with them, and runCode then calls one handler after another. A handler works on the
 * active registers and variables and answers with a flow value, from which runCode decides whether
 * to step on, accept a changed program counter or end a level. Script calls save the caller's
 * registers and the parameters' old values on two save stacks, and returnFromCall puts them back
 * in the same order. Variables and code must be in place before a run, and reset empties the
 * machine for the next script.
 */
#include "AudioModulesFrame/AM_PScript.h"

#include "AudioModulesFrame/AMM_ObjectAccessor.h"
#include "AudioModulesFrame/AM_Random.h"
#include "AudioModulesFrame/KeyWordMan.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

// Objects of this class come from the tracked allocator and must go back through the matching
// delete below. A request for 0 bytes is raised to 1, so the allocator is not asked for an empty
// block.
void* AM_ScriptAllocated::operator new(std::size_t size)
{
    return trackedAlloc(size > 0 ? size : 1, __FILE__, __LINE__);
}

void AM_ScriptAllocated::operator delete(void* pointer) noexcept
{
    trackedFree(pointer);
}

// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and values outside the 32-bit range
// all give INT32_MIN, which makes the result the same on every processor.
int32_t AM_scriptTrunc(float value) noexcept
{
    // The conversion itself is undefined outside the range, so it is only
    // done inside; NaN fails both comparisons.
    if (value >= -2147483648.0f && value < 2147483648.0f)
        return static_cast<int32_t>(value);
    return INT32_MIN;
}

// Integer division that has a result for each pair of operands, since a script can supply any
// divisor. Otherwise it truncates toward zero: -7 / 2 gives -3.
int32_t AM_scriptDivide(int32_t left, int32_t right) noexcept
{
    // A zero divisor would be undefined behaviour, so the quotient is defined as 0.
    if (right == 0)
        return 0;
    // INT32_MIN / -1 does not fit in 32 bits and is undefined as a signed division. Negating in
    // unsigned arithmetic wraps instead, so INT32_MIN stays INT32_MIN and 5 gives -5.
    if (right == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(left));
    return left / right;
}

// The remainder takes the sign of the left operand: -7 mod 3 gives -1.
int32_t AM_scriptModulo(int32_t left, int32_t right) noexcept
{
    // Both special divisors give 0. For -1 that is the true remainder, but INT32_MIN % -1 is still
    // undefined in C++, so the operator must not be reached with it.
    if (right == 0 || right == -1)
        return 0;
    return left % right;
}

namespace {

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic and wraps:
// 2147483647 + 1 gives -2147483648.
int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Only the low five bits of the count are used, because a shift by 32 or more is undefined. A
// count of 33 shifts by 1, and a count of -1 shifts by 31.
int32_t shiftLeft(int32_t a, int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(count) & 31u));
}
int32_t shiftRight(int32_t a, int32_t count)
{
    // Arithmetic (sign-filling) shift; C++20 defines it for negative values.
    return a >> (static_cast<uint32_t>(count) & 31u);
}
// A float holds whole numbers exactly up to 2^24; larger ones may be rounded, so 16777217 becomes
// 16777216.
float real(int32_t value)
{
    return static_cast<float>(value);
}
// Works on the sign bit alone, so 0.0 becomes -0.0 and a NaN stays a NaN.
float flipSign(float value)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) ^ 0x80000000u);
}
float clearSign(float value)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & 0x7fffffffu);
}

} // namespace

// The handlers. Operand conventions: d first register, s second register,
// k operand; f and i the active register files.
struct PScriptHandlers {
    using Flow = AM_PScriptFlow;
    using Ins = PScriptInstruction;

    // Handlers reach the registers through the active pointers, which runCode sets before the
    // first instruction.
    static float* F(AM_PScript& m) { return m.activeFloat; }
    static int32_t* I(AM_PScript& m) { return m.activeInt; }

    // Shared by the real ends (end of line, stop, RTS) and by opcodes that have no operation of
    // their own. The handler changes nothing; runCode looks at the opcode and the call depth to
    // decide what the return means.
    static Flow returning(AM_PScript&, const Ins&) { return Flow::Return; }
    static Flow nop(AM_PScript&, const Ins&) { return Flow::Next; }

    // The offset counts from the jump's own index: at index 10 an offset of 5 continues at 15.
    // Jumped tells runCode not to add its usual 1. The target is not checked here, because runCode
    // tests the program counter before it fetches the next instruction.
    static Flow jump(AM_PScript& m, const Ins& ins)
    {
        m.programCounter = wrapAdd(m.programCounter, ins.operand.integer);
        return Flow::Jumped;
    }
    // The condition is read from an integer register, where any non-zero value counts as true.
    static Flow branchTrue(AM_PScript& m, const Ins& ins)
    {
        if (I(m)[ins.firstRegister] == 0)
            return Flow::Next;
        return jump(m, ins);
    }
    static Flow branchFalse(AM_PScript& m, const Ins& ins)
    {
        if (I(m)[ins.firstRegister] != 0)
            return Flow::Next;
        return jump(m, ins);
    }

    // Moves and conversions.
    static Flow moveFF(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] = F(m)[ins.secondRegister];
        return Flow::Next;
    }
    // The detour loses low bits above 2^24, so 16777217 arrives as 16777216. The value 2147483647
    // rounds up to 2147483648.0, which is out of range for the truncation and arrives as
    // INT32_MIN.
    static Flow moveII(AM_PScript& m, const Ins& ins)
    {
        // The integer passes through a 32-bit real, as stored scripts expect.
        I(m)[ins.firstRegister] = AM_scriptTrunc(real(I(m)[ins.secondRegister]));
        return Flow::Next;
    }
    static Flow moveFI(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] = real(I(m)[ins.secondRegister]);
        return Flow::Next;
    }
    static Flow moveIF(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = AM_scriptTrunc(F(m)[ins.secondRegister]);
        return Flow::Next;
    }

    // Loads and stores.
    static Flow loadF(AM_PScript& m, const Ins& ins)
    {
        // The mask keeps the slot within 0..255, so an operand of 256 reads slot 0. The other
        // variable loads and stores mask in the same way.
        F(m)[ins.firstRegister] = m.floatVariables[ins.operand.integer & 0xff];
        return Flow::Next;
    }
    static Flow loadI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = m.intVariables[ins.operand.integer & 0xff];
        return Flow::Next;
    }
    static Flow loadImmF(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] = ins.operand.real;
        return Flow::Next;
    }
    static Flow loadImmI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = ins.operand.integer;
        return Flow::Next;
    }
    // The operand picks the array, masked to 0..15, and the second register holds the element
    // index. An index below 0 or at the length or beyond reads 0.0 and the script goes on; with a
    // length of 0 no index passes, so the data pointer is not followed.
    static Flow loadArrayF(AM_PScript& m, const Ins& ins)
    {
        const auto& array = m.floatArrays[ins.operand.integer & 15];
        const int32_t n = I(m)[ins.secondRegister];
        F(m)[ins.firstRegister] = (n >= 0 && n < array.length) ? array.data[n] : 0.0f;
        return Flow::Next;
    }
    static Flow loadArrayI(AM_PScript& m, const Ins& ins)
    {
        const auto& array = m.intArrays[ins.operand.integer & 15];
        const int32_t n = I(m)[ins.secondRegister];
        I(m)[ins.firstRegister] = (n >= 0 && n < array.length) ? array.data[n] : 0;
        return Flow::Next;
    }
    static Flow storeF(AM_PScript& m, const Ins& ins)
    {
        m.floatVariables[ins.operand.integer & 0xff] = F(m)[ins.firstRegister];
        return Flow::Next;
    }
    static Flow storeI(AM_PScript& m, const Ins& ins)
    {
        m.intVariables[ins.operand.integer & 0xff] = I(m)[ins.firstRegister];
        return Flow::Next;
    }
    // An index outside the array drops the write without an error, the counterpart of the load
    // that reads 0.0.
    static Flow storeArrayF(AM_PScript& m, const Ins& ins)
    {
        auto& array = m.floatArrays[ins.operand.integer & 15];
        const int32_t n = I(m)[ins.secondRegister];
        if (n >= 0 && n < array.length)
            array.data[n] = F(m)[ins.firstRegister];
        return Flow::Next;
    }
    static Flow storeArrayI(AM_PScript& m, const Ins& ins)
    {
        auto& array = m.intArrays[ins.operand.integer & 15];
        const int32_t n = I(m)[ins.secondRegister];
        if (n >= 0 && n < array.length)
            array.data[n] = I(m)[ins.firstRegister];
        return Flow::Next;
    }

    // Hands the script's current array indices to an accessor. They are stored in the accessor and
    // not in the machine, so this must run before every get, set or call through it. A register
    // number of -1 marks an unused index and leaves its value alone.
    static void setIndexValues(AM_PScript& m, AMM_ObjectAccessor* object)
    {
        for (int k = 0; k < AMM_ObjectAccessor::kIndexSlots; ++k) {
            const int r = object->indexRegisters[k];
            // Only the low 16 bits survive, read as a signed number: 65535 becomes -1 and 70000
            // becomes 4464.
            if (r != -1)
                object->indexValues[k] = static_cast<int16_t>(static_cast<uint16_t>(I(m)[r & 0xff] & 0xffff));
        }
    }
    // With no property bound to the instruction the register keeps its old value; the run goes on
    // either way.
    static Flow loadObjF(AM_PScript& m, const Ins& ins)
    {
        AMM_ObjectProperty* p = ins.operand.property;
        if (p) {
            setIndexValues(m, p);
            F(m)[ins.firstRegister] = p->getFloat();
        }
        return Flow::Next;
    }
    static Flow loadObjI(AM_PScript& m, const Ins& ins)
    {
        AMM_ObjectProperty* p = ins.operand.property;
        if (p) {
            setIndexValues(m, p);
            I(m)[ins.firstRegister] = p->getInt();
        }
        return Flow::Next;
    }
    static Flow storeObjF(AM_PScript& m, const Ins& ins)
    {
        AMM_ObjectProperty* p = ins.operand.property;
        if (p) {
            setIndexValues(m, p);
            p->setFloat(F(m)[ins.firstRegister]);
        }
        return Flow::Next;
    }
    static Flow storeObjI(AM_PScript& m, const Ins& ins)
    {
        AMM_ObjectProperty* p = ins.operand.property;
        if (p) {
            setIndexValues(m, p);
            p->setInt(I(m)[ins.firstRegister]);
        }
        return Flow::Next;
    }
    // Calls a method of a bound object. Letter 0 of the signature is the result and the letters
    // after it are the arguments; real ones are taken from f[d] upwards and the others from i[s]
    // upwards, each with its own counter. With the signature FFIF, d = 2 and s = 5, the arguments
    // are f2, i5 and f3, and the result replaces f2.
    static Flow callObj(AM_PScript& m, const Ins& ins)
    {
        AMM_MethodObject* method = ins.operand.method;
        if (!method)
            return Flow::Next;
        setIndexValues(m, method);
        // The length must leave room for the result letter and at most kArgumentSlots arguments;
        // otherwise the index a - 1 below would run past the argument slots.
        const int32_t letters = method->signatureLength;
        if (letters < 1 || letters > 1 + AMM_MethodObject::kArgumentSlots)
            return Flow::Next;
        int nextFloat = ins.firstRegister;
        int nextInt = ins.secondRegister;
        for (int a = 1; a < letters; ++a) {
            auto& slot = method->arguments[a - 1];
            slot.bits = 0;
            if (method->signature[a] == 'F')
                slot.real = F(m)[nextFloat++ & 0xff];
            else
                slot.integer = I(m)[nextInt++ & 0xff];
        }
        // The result is stored only after the call, because its register may also have held the
        // first argument.
        if (method->signature[0] == 'F')
            F(m)[ins.firstRegister] = method->callFloat(m);
        else if (method->signature[0] == 'I')
            I(m)[ins.secondRegister] = method->callInt(m);
        return Flow::Next;
    }

    // Prefix operators, in place on d.
    static Flow preIncF(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] += 1.0f;
        return Flow::Next;
    }
    static Flow preIncI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = wrapAdd(I(m)[ins.firstRegister], 1);
        return Flow::Next;
    }
    static Flow preDecF(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] += -1.0f;
        return Flow::Next;
    }
    static Flow preDecI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = wrapSub(I(m)[ins.firstRegister], 1);
        return Flow::Next;
    }
    // Flips the sign bit and does not subtract from zero, so negating 0.0 gives -0.0.
    static Flow negF(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] = flipSign(F(m)[ins.firstRegister]);
        return Flow::Next;
    }
    // Negation wraps, so INT32_MIN stays INT32_MIN.
    static Flow negI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = wrapSub(0, I(m)[ins.firstRegister]);
        return Flow::Next;
    }
    static Flow notF(AM_PScript& m, const Ins& ins)
    {
        // Not a negation: non-zero (and NaN) give 1.0.
        F(m)[ins.firstRegister] = F(m)[ins.firstRegister] != 0.0f ? 1.0f : 0.0f;
        return Flow::Next;
    }
    static Flow notI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = I(m)[ins.firstRegister] == 0 ? 1 : 0;
        return Flow::Next;
    }
    // The complement is taken on the truncated integer and turned back into a real: 5.7 becomes 5,
    // and ~5 gives -6.0.
    static Flow complementF(AM_PScript& m, const Ins& ins)
    {
        F(m)[ins.firstRegister] = real(~AM_scriptTrunc(F(m)[ins.firstRegister]));
        return Flow::Next;
    }
    static Flow complementI(AM_PScript& m, const Ins& ins)
    {
        I(m)[ins.firstRegister] = ~I(m)[ins.firstRegister];
        return Flow::Next;
    }

    // Two-operand operators: Op supplies the real and the integer form; the
    // four rows differ in how the right operand is read and where the result goes.
    template <class Op>
    static Flow ff(AM_PScript& m, const Ins& ins)
    {
        // d is the left operand as well as the destination, so its old value is lost after the
        // operation.
        float& d = F(m)[ins.firstRegister];
        d = Op::real(d, F(m)[ins.secondRegister]);
        return Flow::Next;
    }
    template <class Op>
    static Flow ii(AM_PScript& m, const Ins& ins)
    {
        int32_t& d = I(m)[ins.firstRegister];
        d = Op::integer(d, I(m)[ins.secondRegister]);
        return Flow::Next;
    }
    // The integer is passed on as it is and Op decides whether to convert it. Bitwise operations
    // therefore see all 32 bits of it, while arithmetic and comparisons turn it into a real first.
    template <class Op>
    static Flow fi(AM_PScript& m, const Ins& ins)
    {
        float& d = F(m)[ins.firstRegister];
        d = Op::mixedReal(d, I(m)[ins.secondRegister]);
        return Flow::Next;
    }
    // The real operand is truncated before the operation and not after it: 7 * 0.9 becomes 7 * 0
    // and gives 0, and 7 < 7.5 compares 7 with 7 and gives 0.
    template <class Op>
    static Flow iF(AM_PScript& m, const Ins& ins)
    {
        int32_t& d = I(m)[ins.firstRegister];
        d = Op::integer(d, AM_scriptTrunc(F(m)[ins.secondRegister]));
        return Flow::Next;
    }

    // Arithmetic in the destination's type.
    template <class Base>
    struct Arithmetic {
        static float real(float a, float b) { return Base::r(a, b); }
        static int32_t integer(int32_t a, int32_t b) { return Base::i(a, b); }
        // The leading :: selects the conversion function at file level; a plain name would find
        // this struct's own two-argument real.
        static float mixedReal(float a, int32_t b) { return Base::r(a, ::real(b)); }
    };
    // Integer operations whose real forms truncate both operands first.
    template <class Base>
    struct Truncating {
        // Both sides lose their fractions before the integer operation: 7.9 mod 3.9 is computed as
        // 7 mod 3 and gives 1.0.
        static float real(float a, float b) { return ::real(Base::i(AM_scriptTrunc(a), AM_scriptTrunc(b))); }
        static int32_t integer(int32_t a, int32_t b) { return Base::i(a, b); }
        static float mixedReal(float a, int32_t b) { return ::real(Base::i(AM_scriptTrunc(a), b)); }
    };
    // Comparisons: 1 or 0 (1.0 or 0.0); mixed forms compare in the destination's type.
    template <class Base>
    struct Comparison {
        // With a NaN on either side every real comparison gives 0.0 except !=, which gives 1.0.
        static float real(float a, float b) { return Base::r(a, b) ? 1.0f : 0.0f; }
        static int32_t integer(int32_t a, int32_t b) { return Base::i(a, b) ? 1 : 0; }
        static float mixedReal(float a, int32_t b) { return Base::r(a, ::real(b)) ? 1.0f : 0.0f; }
    };
    // && and ||: a real operand is true when non-zero (NaN is true).
    template <class Base>
    struct Logical {
        static float real(float a, float b) { return Base::b(a != 0.0f, b != 0.0f) ? 1.0f : 0.0f; }
        static int32_t integer(int32_t a, int32_t b) { return Base::b(a != 0, b != 0) ? 1 : 0; }
        static float mixedReal(float a, int32_t b) { return Base::b(a != 0.0f, b != 0) ? 1.0f : 0.0f; }
    };

    struct MulOp {
        static float r(float a, float b) { return a * b; }
        static int32_t i(int32_t a, int32_t b) { return wrapMul(a, b); }
    };
    // The real form follows floating-point rules, so dividing by zero gives an infinity or NaN,
    // while the integer form gives 0. In the i/f form the divisor is truncated first, so 7 / 0.5
    // divides by 0 and gives 0.
    struct DivOp {
        static float r(float a, float b) { return a / b; }
        static int32_t i(int32_t a, int32_t b) { return AM_scriptDivide(a, b); }
    };
    struct AddOp {
        static float r(float a, float b) { return a + b; }
        static int32_t i(int32_t a, int32_t b) { return wrapAdd(a, b); }
    };
    struct SubOp {
        static float r(float a, float b) { return a - b; }
        static int32_t i(int32_t a, int32_t b) { return wrapSub(a, b); }
    };
    // Has an integer form only. This and the shift and bitwise operations must be wrapped in
    // Truncating, because Arithmetic would need a real form r as well.
    struct ModOp {
        static int32_t i(int32_t a, int32_t b) { return AM_scriptModulo(a, b); }
    };
    struct ShlOp {
        static int32_t i(int32_t a, int32_t b) { return shiftLeft(a, b); }
    };
    struct ShrOp {
        static int32_t i(int32_t a, int32_t b) { return shiftRight(a, b); }
    };
    struct AndOp {
        static int32_t i(int32_t a, int32_t b) { return a & b; }
    };
    struct XorOp {
        static int32_t i(int32_t a, int32_t b) { return a ^ b; }
    };
    struct OrOp {
        static int32_t i(int32_t a, int32_t b) { return a | b; }
    };
    struct LessOp {
        static bool r(float a, float b) { return a < b; }
        static bool i(int32_t a, int32_t b) { return a < b; }
    };
    struct LessEqualOp {
        static bool r(float a, float b) { return a <= b; }
        static bool i(int32_t a, int32_t b) { return a <= b; }
    };
    struct GreaterOp {
        static bool r(float a, float b) { return a > b; }
        static bool i(int32_t a, int32_t b) { return a > b; }
    };
    struct GreaterEqualOp {
        static bool r(float a, float b) { return a >= b; }
        static bool i(int32_t a, int32_t b) { return a >= b; }
    };
    struct EqualOp {
        static bool r(float a, float b) { return a == b; }
        static bool i(int32_t a, int32_t b) { return a == b; }
    };
    struct NotEqualOp {
        static bool r(float a, float b) { return a != b; }
        static bool i(int32_t a, int32_t b) { return a != b; }
    };
    // Both operands have already been computed into registers when this runs, so the operator
    // itself skips no evaluation on the right-hand side.
    struct AndAlsoOp {
        static bool b(bool a, bool c) { return a && c; }
    };
    struct OrElseOp {
        static bool b(bool a, bool c) { return a || c; }
    };

    // Calls.
    static Flow jsr(AM_PScript& m, const Ins& ins) { return m.callScriptFunction(ins); }

    // Built-ins: arguments in f[d], f[d+1], ...; the result replaces f[d].
    template <float (*Fn)(float)>
    static Flow unary(AM_PScript& m, const Ins& ins)
    {
        // The reference stays on one register, so the argument is replaced in place and no other
        // register changes.
        float& x = F(m)[ins.firstRegister];
        x = Fn(x);
        return Flow::Next;
    }
    // The second argument sits in the register after the first; the mask makes register 255
    // continue at 0.
    template <float (*Fn)(float, float)>
    static Flow binary(AM_PScript& m, const Ins& ins)
    {
        float& x = F(m)[ins.firstRegister];
        x = Fn(x, F(m)[(ins.firstRegister + 1) & 0xff]);
        return Flow::Next;
    }
    // Touches no register, so what the caller finds in f[d] as the result is the first real
    // argument.
    static Flow paramTest(AM_PScript&, const Ins&) { return Flow::Next; }

    static float absFn(float x) { return clearSign(x); }
    static float atanFn(float x) { return std::atan(x); }
    static float cosFn(float x) { return std::cos(x); }
    // Limits x to the symmetric range -y..y, not to a separate minimum and maximum: with y = 2, an
    // x of 3 gives 2 and an x of -3 gives -2. A NaN in x fails the first comparison and so gives
    // y, if y is not negative.
    static float clampFn(float x, float y)
    {
        const float upper = x < y ? x : y;
        return upper < -y ? -y : upper;
    }
    // Zero gives minus infinity and a negative value gives NaN; the two scaled logarithms below
    // pass these on.
    static float lnFn(float x) { return std::log(x); }
    // The factor is 1 / ln 2, so log2 of 8 is about 2.07944 * 1.442695, close to 3 but subject to
    // rounding.
    static float log2Fn(float x) { return std::log(x) * 1.442695f; }
    static float log10Fn(float x) { return std::log(x) * 0.43429446f; }
    // If either argument is NaN the comparison is false and y is returned, so a NaN in x is
    // dropped and a NaN in y is kept. minFn behaves the same way.
    static float maxFn(float x, float y) { return x > y ? x : y; }
    static float minFn(float x, float y) { return x < y ? x : y; }
    static float powFn(float x, float y) { return std::pow(x, y); }
    static float pow2Fn(float x) { return std::pow(2.0f, x); }
    // The random value scales the distance from x to y. The arguments may come in either order,
    // since a y below x only makes the distance negative.
    static float randFn(float x, float y) { return x + (y - x) * AM_sharedRandom(); }
    static float sinFn(float x) { return std::sin(x); }
    // Zero, negative values and NaN all fail the comparison and give 0.0, so this root does not
    // produce a NaN.
    static float sqrtFn(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }
    static float tanFn(float x) { return std::tan(x); }
    static float tanhFn(float x) { return std::tanh(x); }
};

namespace {

using H = PScriptHandlers;

// Builds one table row at compile time. The name field starts zeroed and at most 31 characters are
// copied, so a longer name is cut short.
constexpr PScriptOpcodeRow row(uint32_t opcode, uint32_t operandClass, uint32_t twoOperand, uint32_t group,
                               PScriptHandler handler, const char* name)
{
    PScriptOpcodeRow r{opcode, operandClass, twoOperand, group, handler, {}};
    for (int i = 0; i < 31 && name[i]; ++i)
        r.name[i] = name[i];
    return r;
}

} // namespace

// Lays out four consecutive opcodes in the fixed type order f-f, i-i, f-i, i-f, where the first
// letter is the left operand and destination. With base 49 that gives 49 for f*f, 50 for i*i, 51
// for f*i and 52 for i*f.
#define AM_FOUR(base, cls, group, Op, n0, n1, n2, n3)                                                        \
    row(base, cls, 1, group, &H::ff<Op>, n0), row(base + 1, cls, 1, group, &H::ii<Op>, n1),                 \
        row(base + 2, cls, 1, group, &H::fi<Op>, n2), row(base + 3, cls, 1, group, &H::iF<Op>, n3)
// The same four-opcode layout for operators with no operation at run time: executing one only
// returns to runCode's level logic.
#define AM_FOUR_EMPTY(base, group, n0, n1, n2, n3)                                                           \
    row(base, 1, 1, group, &H::returning, n0), row(base + 1, 1, 1, group, &H::returning, n1),               \
        row(base + 2, 1, 1, group, &H::returning, n2), row(base + 3, 1, 1, group, &H::returning, n3)
// Plain assignment in the same type order. It needs the move handlers because, unlike the
// operators above, it does not read the destination's old value.
#define AM_FOUR_MOVES(base, cls, group, n0, n1, n2, n3)                                                      \
    row(base, cls, 1, group, &H::moveFF, n0), row(base + 1, cls, 1, group, &H::moveII, n1),                 \
        row(base + 2, cls, 1, group, &H::moveFI, n2), row(base + 3, cls, 1, group, &H::moveIF, n3)

using MulA = H::Arithmetic<H::MulOp>;
using DivA = H::Arithmetic<H::DivOp>;
using AddA = H::Arithmetic<H::AddOp>;
using SubA = H::Arithmetic<H::SubOp>;
using ModT = H::Truncating<H::ModOp>;
using ShlT = H::Truncating<H::ShlOp>;
using ShrT = H::Truncating<H::ShrOp>;
using AndT = H::Truncating<H::AndOp>;
using XorT = H::Truncating<H::XorOp>;
using OrT = H::Truncating<H::OrOp>;
using LessC = H::Comparison<H::LessOp>;
using LessEqualC = H::Comparison<H::LessEqualOp>;
using GreaterC = H::Comparison<H::GreaterOp>;
using GreaterEqualC = H::Comparison<H::GreaterEqualOp>;
using EqualC = H::Comparison<H::EqualOp>;
using NotEqualC = H::Comparison<H::NotEqualOp>;
using AndAlsoL = H::Logical<H::AndAlsoOp>;
using OrElseL = H::Logical<H::OrElseOp>;

// Indexed directly by opcode, so row n must describe opcode n; append takes the handler from here,
// and a row inserted out of place would shift every later operation. Compound assignments use the
// same operations as the plain operators and change only the register, so writing the variable
// takes a separate store. The last row has no handler and marks the end.
const PScriptOpcodeRow PScriptOpcodeTable[PScriptOpcodeCount + 1] = {
    row(0, 0, 0, 2, &H::returning, "end of line"),
    row(1, 0, 0, 2, &H::returning, "stop"),
    row(2, 0, 0, 2, &H::returning, "RTS"),
    row(3, 0, 0, 2, &H::nop, "nop"),
    row(4, 0, 0, 2, &H::jump, "Jump"),
    row(5, 0, 0, 2, &H::jump, "branch"),
    row(6, 0, 0, 2, &H::branchTrue, "branch equal/true"),
    row(7, 0, 0, 2, &H::branchFalse, "branch not equal/false"),
    row(8, 0, 0, 2, &H::moveFF, "f<-f"),
    row(9, 0, 0, 2, &H::moveII, "i<-i"),
    row(10, 0, 0, 2, &H::moveFI, "f<-i"),
    row(11, 0, 0, 2, &H::moveIF, "i<-f"),
    row(12, 0, 0, 3, &H::loadF, "Load f"),
    row(13, 0, 0, 3, &H::loadI, "Load I"),
    row(14, 0, 0, 3, &H::loadImmF, "Load #f"),
    row(15, 0, 0, 3, &H::loadImmI, "Load #i"),
    row(16, 0, 0, 3, &H::loadArrayF, "Load f[i]"),
    row(17, 0, 0, 3, &H::loadArrayI, "Load i[i]"),
    row(18, 0, 0, 3, &H::storeF, "Store f"),
    row(19, 0, 0, 3, &H::storeI, "Store i"),
    row(20, 0, 0, 3, &H::storeArrayF, "Store f[i]"),
    row(21, 0, 0, 3, &H::storeArrayI, "Store i[i]"),
    row(22, 0, 0, 13, &H::returning, "end of expression"),
    row(23, 1, 0, 13, &H::returning, "ix->ix(result)"),
    row(24, 1, 0, 13, &H::returning, "ix->ix(result(ix))"),
    row(25, 0, 0, 3, &H::loadObjF, "Load Obj f"),
    row(26, 0, 0, 3, &H::loadObjI, "Load Obj I"),
    row(27, 0, 0, 3, &H::storeObjF, "Store Obj f"),
    row(28, 0, 0, 3, &H::storeObjI, "Store Obj i"),
    row(29, 0, 0, 3, &H::returning, "f()"),
    row(30, 0, 0, 3, &H::returning, "i()"),
    row(31, 0, 0, 3, &H::callObj, "f callObj()"),
    row(32, 0, 0, 3, &H::callObj, "i callObj()"),
    row(33, 0, 0, 3, &H::returning, "&f[0]->ix"),
    row(34, 0, 0, 3, &H::returning, "&i[0]->ix"),
    row(35, 4, 0, 4, &H::preIncF, "++f"),
    row(36, 4, 0, 4, &H::preIncI, "++i"),
    row(37, 4, 0, 4, &H::preDecF, "--f"),
    row(38, 4, 0, 4, &H::preDecI, "--i"),
    row(39, 1, 0, 4, &H::negF, "-f"),
    row(40, 1, 0, 4, &H::negI, "-i"),
    row(41, 1, 0, 4, &H::notF, "!f"),
    row(42, 1, 0, 4, &H::notI, "!i"),
    row(43, 1, 0, 4, &H::complementF, "~f"),
    row(44, 1, 0, 4, &H::complementI, "~i"),
    row(45, 4, 0, 1, &H::preIncF, "f ++"),
    row(46, 4, 0, 1, &H::preIncI, "i ++"),
    row(47, 4, 0, 1, &H::preDecF, "f --"),
    row(48, 4, 0, 1, &H::preDecI, "i --"),
    AM_FOUR(49, 1, 5, MulA, "f*f", "i*i", "f*i", "i*f"),
    AM_FOUR(53, 1, 5, DivA, "f/f", "i/i", "f/i", "i/f"),
    AM_FOUR(57, 1, 5, ModT, "f mod f", "i mod i", "f mod i", "i mod f"),
    AM_FOUR(61, 1, 6, AddA, "f+f", "i+i", "f+i", "i+f"),
    AM_FOUR(65, 1, 6, SubA, "f-f", "i-i", "f-i", "i-f"),
    AM_FOUR(69, 1, 7, ShlT, "f << f", "i << i", "f << i", "i << f"),
    AM_FOUR(73, 1, 7, ShrT, "f >> f", "i >> i", "f >> i", "i >> f"),
    AM_FOUR(77, 1, 8, LessC, "f < f", "i < i", "f < i", "i < f"),
    AM_FOUR(81, 1, 8, LessEqualC, "f <= f", "i <= i", "f <= i", "i <= f"),
    AM_FOUR(85, 1, 8, GreaterC, "f > f", "i > i", "f > i", "i > f"),
    AM_FOUR(89, 1, 8, GreaterEqualC, "f >= f", "i >= i", "f >= i", "i >= f"),
    AM_FOUR(93, 1, 8, EqualC, "f == f", "i == i", "f == i", "i == f"),
    AM_FOUR(97, 1, 8, NotEqualC, "f != f", "i != i", "f != i", "i != f"),
    AM_FOUR(101, 1, 9, AndT, "f & f", "i & i", "f & i", "i & f"),
    AM_FOUR(105, 1, 9, XorT, "f ^ f", "i ^ i", "f ^ i", "i ^ f"),
    AM_FOUR(109, 1, 9, OrT, "f | f", "i | i", "f | i", "i | f"),
    AM_FOUR(113, 1, 10, AndAlsoL, "f && f", "i && i", "f && i", "i && f"),
    AM_FOUR(117, 1, 10, OrElseL, "f || f", "i || i", "f || i", "i || f"),
    AM_FOUR_EMPTY(121, 11, "f ? f", "i ? i", "f ? i", "i ? f"),
    AM_FOUR_EMPTY(125, 11, "f : f", "i : i", "f : i", "i : f"),
    AM_FOUR_MOVES(129, 2, 12, "f = f", "i = i", "f = i", "i = f"),
    AM_FOUR(133, 3, 12, MulA, "f *= f", "i *= i", "f *= i", "i *= f"),
    AM_FOUR(137, 3, 12, DivA, "f /= f", "i /= i", "f /= i", "i /= f"),
    AM_FOUR(141, 3, 12, ModT, "f mod= f", "i mod= i", "f mod= i", "i mod= f"),
    AM_FOUR(145, 3, 12, AddA, "f += f", "i += i", "f += i", "i += f"),
    AM_FOUR(149, 3, 12, SubA, "f -= f", "i -= i", "f -= i", "i -= f"),
    AM_FOUR(153, 3, 12, ShlT, "f <<= f", "i <<= i", "f <<= i", "i <<= f"),
    AM_FOUR(157, 3, 12, ShrT, "f >>= f", "i >>= i", "f >>= i", "i >>= f"),
    AM_FOUR(161, 3, 12, AndT, "f &= f", "i &= i", "f &= i", "i &= f"),
    AM_FOUR(165, 3, 12, XorT, "f ^= f", "i ^= i", "f ^= i", "i ^= f"),
    AM_FOUR(169, 3, 12, OrT, "f |= f", "i |= i", "f |= i", "i |= f"),
    row(173, 0, 0, 0, &H::returning, "done"),
    PScriptOpcodeRow{0xffffffffu, 0xffffffffu, 0xffffffffu, 0, nullptr, {}},
};

#undef AM_FOUR
#undef AM_FOUR_EMPTY
#undef AM_FOUR_MOVES

namespace {

// Builds one built-in entry at compile time. The signature length includes the result letter, so
// FFF has length 3 and stands for a real result with two real arguments.
constexpr PScriptFunction builtin(const char* name, const char* signature, PScriptHandler handler)
{
    PScriptFunction f{{}, {}, 0, handler, nullptr};
    for (int i = 0; i < 31 && name[i]; ++i)
        f.name[i] = name[i];
    int length = 0;
    for (; length < 23 && signature[length]; ++length)
        f.signature[length] = signature[length];
    f.signatureLength = length;
    return f;
}

} // namespace

// The first letter of each signature is the result and the rest are arguments, which must match
// the handler: one argument for unary, two for binary. The entry named ! has no handler and closes
// the table.
const PScriptFunction PScriptBuiltinTable[PScriptBuiltinCount + 1] = {
    builtin("abs", "FF", &H::unary<&H::absFn>),
    builtin("atan", "FF", &H::unary<&H::atanFn>),
    builtin("cos", "FF", &H::unary<&H::cosFn>),
    builtin("clamp", "FFF", &H::binary<&H::clampFn>),
    builtin("ln", "FF", &H::unary<&H::lnFn>),
    builtin("log2", "FF", &H::unary<&H::log2Fn>),
    builtin("log10", "FF", &H::unary<&H::log10Fn>),
    builtin("max", "FFF", &H::binary<&H::maxFn>),
    builtin("min", "FFF", &H::binary<&H::minFn>),
    builtin("pow", "FFF", &H::binary<&H::powFn>),
    builtin("pow2", "FF", &H::unary<&H::pow2Fn>),
    builtin("rand", "FFF", &H::binary<&H::randFn>),
    builtin("sin", "FF", &H::unary<&H::sinFn>),
    builtin("sqrt", "FF", &H::unary<&H::sqrtFn>),
    builtin("tan", "FF", &H::unary<&H::tanFn>),
    builtin("tanh", "FF", &H::unary<&H::tanhFn>),
    builtin("paramTest", "FFIFIIF", &H::paramTest),
    builtin("!", "", nullptr),
};

// No row of the opcode table holds this handler. An instruction gets it only when it is set
// explicitly, as the handler argument of appendPointer allows.
PScriptHandler AM_PScript::jsrHandler()
{
    return &PScriptHandlers::jsr;
}

// --- machine --------------------------------------------------------------------

AM_PScript::AM_PScript(KeyWordMan* keywords) : keywords(keywords)
{
    // Each attach is paired with the detach in releaseAll; a machine without a manager skips both.
    if (keywords)
        keywords->attachMachine();
}

AM_PScript::~AM_PScript()
{
    releaseAll();
}

// Frees all that the machine owns and leaves each pointer null and each array empty. It can
// therefore run again, as when reset is followed by the destructor, and finds nothing left to
// free.
void AM_PScript::releaseAll()
{
    for (PScriptVariable*& head : buckets) {
        freeChain(head);
        head = nullptr;
    }
    // Retired variables are no longer found by name but still belong to the machine, so they are
    // freed here along with the live ones.
    freeChain(released);
    released = nullptr;
    for (auto& array : floatArrays) {
        trackedFree(array.data);
        array = {};
    }
    for (auto& array : intArrays) {
        trackedFree(array.data);
        array = {};
    }
    // The scopes are linked from inner to outer, so the parent must be read before the scope is
    // deleted.
    while (scope) {
        ExpScope* parent = scope->parent;
        delete scope;
        scope = parent;
    }
    // The machine's functions leave the manager before the machine detaches, and the pointer is
    // cleared last so that a second pass does not detach twice.
    if (keywords) {
        keywords->dropFunctionsOf(this);
        keywords->detachMachine();
        keywords = nullptr;
    }
}

// Returns the machine to its starting state and binds it to the given manager, which may be null.
// The release comes first because it still needs the old manager and the old pointers.
void AM_PScript::reset(KeyWordMan* keywordManager)
{
    releaseAll();
    blockDepth = 0;
    std::memset(floatVariables, 0, sizeof floatVariables);
    std::memset(intVariables, 0, sizeof intVariables);
    std::fill(std::begin(allocationCounters), std::end(allocationCounters), 0);
    arrayElements = 0;
    programCounter = 0;
    stepCounter = 0;
    runError = 0;
    // Code is written at the code length and at most one place behind it.
    std::fill(code, code + std::min(codeReached + 2, static_cast<int32_t>(kCodeSize)), PScriptInstruction{});
    // Both lengths go back to zero only after the fill above has used codeReached as its bound.
    codeLength = 0;
    codeReached = 0;
    std::memset(floatRegisters, 0, sizeof floatRegisters);
    std::memset(intRegisters, 0, sizeof intRegisters);
    activeFloat = floatRegisters;
    activeInt = intRegisters;
    // The reached marks record how deep earlier runs went, so only the used part of the frames and
    // save stacks is cleared. They must be zeroed after the fills that read them.
    std::fill(frames, frames + framesReached, CallFrame{});
    callDepth = 0;
    framesReached = 0;
    std::fill(floatSaves, floatSaves + floatSavesReached, 0.0f);
    std::fill(intSaves, intSaves + intSavesReached, 0);
    floatSaveTop = 0;
    intSaveTop = 0;
    floatSavesReached = 0;
    intSavesReached = 0;
    keywords = keywordManager;
    if (keywords)
        keywords->attachMachine();
}

// Frees a whole chain including its head. The caller's pointer still holds the old address
// afterwards and has to be cleared there.
void AM_PScript::freeChain(PScriptVariable* head)
{
    if (!head)
        return;
    releaseVariableChain(head);
    trackedFree(head);
}

// Frees the records behind the given one but keeps that record itself, now as the end of its
// chain.
void AM_PScript::releaseVariableChain(PScriptVariable* record)
{
    if (!record)
        return;
    PScriptVariable* next = record->next;
    record->next = nullptr;
    while (next) {
        // The link must be read before the record that holds it is freed.
        PScriptVariable* after = next->next;
        trackedFree(next);
        next = after;
    }
}

namespace {

// Names are grouped by length: length 1 goes to bucket 0, length 31 to bucket 30, and 32 or more
// to bucket 31. Length 0 would give -1, so callers reject empty names first.
int bucketOf(std::size_t length)
{
    return static_cast<int>(length < 32 ? length - 1 : 31);
}

} // namespace

// Answers the variable of this name, creating it if there is none. A null result means the name is
// empty or too long, is already used with another kind, count or key, or that no slot or memory
// was left.
PScriptVariable* AM_PScript::findOrCreateVariable(const char* name, int32_t type, int32_t count, int32_t key)
{
    if (!name)
        return nullptr;
    // One character beyond the limit is enough to recognise a name that is too long, so a very
    // long string is not scanned to its end.
    const std::size_t length = strnlen(name, kMaxNameLength + 1);
    if (length == 0 || length > kMaxNameLength)
        return nullptr;
    const int bucket = bucketOf(length);
    // Kinds 0 and 1 are a single real and integer, 2 and 3 the arrays of them. Type 1 with a count
    // of 8 gives kind 3, an integer array of 8 elements; a count of 0 or less means a single
    // variable.
    const int32_t kind = count > 0 ? type + 2 : type;
    const int32_t elements = count > 0 ? count : 0;
    for (PScriptVariable* v = buckets[bucket]; v; v = v->next) {
        if (std::strcmp(v->name, name) != 0)
            continue;
        if (v->kind == kind && v->count == elements && v->key == key)
            return v;
        // The first record with this name decides: if it differs in kind, count or key, the
        // request is refused and no second variable is made under that name.
        return nullptr;
    }
    // The kind indexes allocationCounters on the next line, so it has to be in range before that.
    if (kind < 0 || kind > 3)
        return nullptr;
    // The counter is also the next unused slot number. Retiring a variable does not lower it, so
    // its slot is not handed out again before a reset.
    const int32_t slot = allocationCounters[kind];
    try {
        switch (kind) {
        case 0:
            if (slot >= kFloatVariables)
                return nullptr;
            floatVariables[slot] = 0.0f;
            break;
        case 1:
            if (slot >= kIntVariables)
                return nullptr;
            intVariables[slot] = 0;
            break;
        default: {
            // The element limit is shared by all arrays of both types. Comparing with the room
            // left, rather than adding first, keeps a huge count from overflowing the sum.
            if (slot >= kArraySlots || elements > kMaxArrayElements - arrayElements)
                return nullptr;
            void* block = trackedAlloc(static_cast<uint64_t>(elements) * 4u, __FILE__, __LINE__);
            std::memset(block, 0, static_cast<std::size_t>(elements) * 4u);
            if (kind == 2)
                floatArrays[slot] = {static_cast<float*>(block), elements};
            else
                intArrays[slot] = {static_cast<int32_t*>(block), elements};
            arrayElements += elements;
            break;
        }
        }
        auto* record = static_cast<PScriptVariable*>(trackedAlloc(sizeof(PScriptVariable), __FILE__, __LINE__));
        // Zeroing the record also sets its block depth to 0, so retireVariables leaves it alone
        // for any depth of 1 or more unless the depth is raised afterwards.
        std::memset(record, 0, sizeof *record);
        std::memcpy(record->name, name, length);
        record->slot = slot;
        record->kind = kind;
        record->count = elements;
        record->key = key;
        // New records go to the front of the bucket. retireVariables depends on this newest-first
        // order.
        record->next = buckets[bucket];
        buckets[bucket] = record;
        ++allocationCounters[kind];
        return record;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like any other refusal, so callers only have to test
        // for null.
        return nullptr;
    }
}

// Looks a name up without creating it and without comparing kind or count, so the caller must
// check the kind of the record itself.
const PScriptVariable* AM_PScript::findVariable(const char* name) const
{
    if (!name)
        return nullptr;
    const std::size_t length = strnlen(name, kMaxNameLength + 1);
    if (length == 0 || length > kMaxNameLength)
        return nullptr;
    for (const PScriptVariable* v = buckets[bucketOf(length)]; v; v = v->next)
        if (std::strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

// Takes variables of this block depth or deeper out of the name lookup. It looks only at the front
// of each bucket and stops at the first shallower record, which works because inner variables are
// added later: depths 2, 2, 1, 0 from the front, retired at depth 1, leave only the 0.
void AM_PScript::retireVariables(int32_t depth)
{
    for (int b = 0; b < kBuckets; ++b) {
        while (buckets[b] && buckets[b]->blockDepth >= depth) {
            PScriptVariable* record = buckets[b];
            buckets[b] = record->next;
            // The record is kept rather than freed, because a symbol's parameters are pointers to
            // such records and are still read when the script runs.
            record->next = released;
            released = record;
        }
    }
}

// Answers false for an index outside the array and leaves value as it was. The slot is masked to
// 0..15, as in the array handlers.
bool AM_PScript::getFloatElement(int32_t slot, int32_t index, float& value) const
{
    const auto& array = floatArrays[slot & 15];
    if (index < 0 || index >= array.length)
        return false;
    value = array.data[index];
    return true;
}

bool AM_PScript::getIntElement(int32_t slot, int32_t index, int32_t& value) const
{
    const auto& array = intArrays[slot & 15];
    if (index < 0 || index >= array.length)
        return false;
    value = array.data[index];
    return true;
}

// Adds one instruction at the end of the code. It answers false and changes nothing when the code
// is full or the opcode has no row in the table.
bool AM_PScript::append(uint8_t opcode, uint8_t tag, uint8_t firstRegister, uint8_t secondRegister, int32_t operand)
{
    // The last two places of the array are never filled from here, so an instruction without a
    // handler can follow the code and end a run.
    if (codeLength >= kCodeSize - 2 || opcode >= PScriptOpcodeCount)
        return false;
    PScriptInstruction& ins = code[codeLength++];
    noteCodeLength();
    // The place is cleared first, so no field of an instruction that stood here earlier survives.
    ins = {};
    ins.tag = tag;
    ins.opcode = opcode;
    ins.firstRegister = firstRegister;
    ins.secondRegister = secondRegister;
    ins.operand.integer = operand;
    ins.handler = PScriptOpcodeTable[opcode].handler;
    return true;
}

// Appends an instruction whose operand is a pointer. The pointer is stored untyped, so it must
// point to the kind of object the instruction's handler reads from the operand.
bool AM_PScript::appendPointer(uint8_t opcode, uint8_t tag, uint8_t firstRegister, uint8_t secondRegister,
                               void* pointer, PScriptHandler handler)
{
    if (!append(opcode, tag, firstRegister, secondRegister, 0))
        return false;
    // append has already advanced the length, so the new instruction is one place below it.
    PScriptInstruction& ins = code[codeLength - 1];
    ins.operand.symbol = static_cast<AM_Symbol*>(pointer);
    // A given handler replaces the one from the opcode table; with null the table's choice stays.
    if (handler)
        ins.handler = handler;
    return true;
}

// Enters a script function. The two register fields hold how many real and integer registers the
// caller still needs; those are saved, and the arguments are expected right behind them. With a
// real count of 2, f0 and f1 are saved and the first real argument is read from f2.
AM_PScriptFlow AM_PScript::callScriptFunction(const PScriptInstruction& ins)
{
    const AM_Symbol* symbol = ins.operand.symbol;
    // A call without a symbol or with an entry outside the code is skipped, and the run continues
    // behind it.
    if (!symbol || symbol->entry < 0 || symbol->entry >= kCodeSize)
        return AM_PScriptFlow::Next;
    if (callDepth >= kMaxCallDepth) {
        // Setting the error is what ends the run, since runCode tests it right after the handler.
        runError = AM_ScriptErrorCallDepth;
        return AM_PScriptFlow::Return;
    }
    const int floatCount = ins.firstRegister;
    const int intCount = ins.secondRegister;
    const int parameterCount = symbol->parameterCount();
    // Every parameter is counted against both stacks although it uses only one, so the test may
    // refuse slightly early but never too late. It stands before any change, so a refused call
    // leaves the frames and stacks untouched.
    if (floatSaveTop + floatCount + parameterCount > kSaveStackSize ||
        intSaveTop + intCount + parameterCount > kSaveStackSize) {
        runError = AM_ScriptErrorFrameFull;
        return AM_PScriptFlow::Return;
    }
    CallFrame& frame = frames[callDepth++];
    framesReached = std::max(framesReached, callDepth);
    // This is the index of the call itself; returnFromCall adds 1 to continue behind it.
    frame.returnIndex = programCounter;
    frame.symbol = symbol;
    frame.floatCount = static_cast<uint8_t>(floatCount);
    frame.intCount = static_cast<uint8_t>(intCount);
    frame.floatSaveBase = floatSaveTop;
    frame.intSaveBase = intSaveTop;
    std::memcpy(floatSaves + floatSaveTop, activeFloat, sizeof(float) * static_cast<std::size_t>(floatCount));
    floatSaveTop += floatCount;
    std::memcpy(intSaves + intSaveTop, activeInt, sizeof(int32_t) * static_cast<std::size_t>(intCount));
    intSaveTop += intCount;

    int nextFloat = floatCount;
    int nextInt = intCount;
    // Parameters live in ordinary variables, so the old value goes onto the save stack before the
    // argument overwrites it. This is what lets a function call itself without losing the outer
    // call's parameters.
    for (int p = 0; p < parameterCount; ++p) {
        const PScriptVariable* parameter = symbol->parameters[p];
        // A missing parameter record takes no argument register and no save place; returnFromCall
        // must skip it in the same way.
        if (!parameter)
            continue;
        if (symbol->signature[p + 1] == 'I') {
            int32_t& variable = intVariables[parameter->slot & 0xff];
            intSaves[intSaveTop++] = variable;
            variable = activeInt[nextInt++ & 0xff];
        } else {
            float& variable = floatVariables[parameter->slot & 0xff];
            floatSaves[floatSaveTop++] = variable;
            variable = activeFloat[nextFloat++ & 0xff];
        }
    }
    // Kept so that reset knows how much of the save stacks to clear.
    floatSavesReached = std::max(floatSavesReached, floatSaveTop);
    intSavesReached = std::max(intSavesReached, intSaveTop);
    programCounter = symbol->entry;
    return AM_PScriptFlow::Jumped;
}

// Leaves the innermost function and restores what callScriptFunction saved. The call depth must be
// above 0.
void AM_PScript::returnFromCall()
{
    CallFrame& frame = frames[--callDepth];
    const AM_Symbol* symbol = frame.symbol;
    // The function leaves its result in register 0, and it is moved behind the saved registers
    // before they are restored over it. With a count of 2 the result goes from f0 to f2, then f0
    // and f1 get their old values; with a count of 0 it simply stays in f0.
    if (symbol->signature[0] == 'F')
        activeFloat[frame.floatCount] = activeFloat[0];
    else if (symbol->signature[0] == 'I')
        activeInt[frame.intCount] = activeInt[0];
    std::memcpy(activeFloat, floatSaves + frame.floatSaveBase, sizeof(float) * frame.floatCount);
    std::memcpy(activeInt, intSaves + frame.intSaveBase, sizeof(int32_t) * frame.intCount);
    // The parameters' old values follow the registers on the save stacks.
    int floatParameter = frame.floatSaveBase + frame.floatCount;
    int intParameter = frame.intSaveBase + frame.intCount;
    const int parameterCount = symbol->parameterCount();
    // Old values are matched to parameters only by their position on the stack, so this loop must
    // visit them in the same order and with the same skips as the call did.
    for (int p = 0; p < parameterCount; ++p) {
        const PScriptVariable* parameter = symbol->parameters[p];
        if (!parameter)
            continue;
        if (symbol->signature[p + 1] == 'I')
            intVariables[parameter->slot & 0xff] = intSaves[intParameter++];
        else
            floatVariables[parameter->slot & 0xff] = floatSaves[floatParameter++];
    }
    // Dropping both tops to the frame's bases releases the saved registers and parameters
    // together.
    floatSaveTop = frame.floatSaveBase;
    intSaveTop = frame.intSaveBase;
    programCounter = frame.returnIndex + 1;
}

// Runs from first at the top level and answers 0, or the error that ended the run. Stacks and
// counters start fresh, but registers, variables and arrays keep the values that earlier runs left
// in them.
int32_t AM_PScript::runCode(int32_t first, int32_t endIndex)
{
    stepCounter = 0;
    runError = 0;
    callDepth = 0;
    floatSaveTop = 0;
    intSaveTop = 0;
    activeFloat = floatRegisters;
    activeInt = intRegisters;
    programCounter = first;

    while (runError == 0) {
        // Checked before every fetch, so neither jumps nor plain stepping can read outside the
        // code array.
        if (programCounter < 0 || programCounter >= kCodeSize) {
            runError = AM_ScriptErrorBadJump;
            break;
        }
        const PScriptInstruction& ins = code[programCounter];
        if (!ins.handler) {
            // An empty handler ends the loop that meets it: a function's
            // returns, the top level's run ends.
            if (callDepth > 0) {
                // returnFromCall has set the program counter behind the call, so the loop goes on
                // without adding 1.
                returnFromCall();
                continue;
            }
            break;
        }
        const AM_PScriptFlow flow = ins.handler(*this, ins);
        // Comes before the flow is examined, so a Return that reports a failed call is not
        // mistaken for an ordinary end of line.
        if (runError != 0)
            break;
        if (flow == AM_PScriptFlow::Next) {
            ++programCounter;
            continue;
        }
        if (flow == AM_PScriptFlow::Jumped)
            continue;

        // A returning instruction: one step of the current level.
        if (stepCounter++ > kStepLimit) {
            runError = AM_ScriptErrorStepCap;
            break;
        }
        // Inside a function only RTS returns at once. Other returning instructions, such as an end
        // of line, move on to the next instruction.
        if (callDepth > 0) {
            if (ins.opcode == PScriptOpRts) {
                returnFromCall();
                continue;
            }
            ++programCounter;
            // The function also ends here if nothing more follows: the end of the array, an empty
            // place or an RTS. The bound is tested first because the other two tests read the code
            // at that index.
            if (programCounter >= kCodeSize || !code[programCounter].handler ||
                code[programCounter].opcode == PScriptOpRts)
                returnFromCall();
            continue;
        }
        // At the top level a returning instruction ends the run only at endIndex or beyond. With
        // endIndex 9, an end of line at 4 continues at 5 and one at 9 stops. The bound is not
        // tested after other instructions.
        if (programCounter >= endIndex)
            break;
        ++programCounter;
    }
    // A run that stopped on an error inside a function still has open frames, so the depth is
    // cleared for them.
    callDepth = 0;
    return runError;
}
