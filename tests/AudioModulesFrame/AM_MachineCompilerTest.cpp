/*
 * Runs short scripts through an audio script compiler with its built-in machine and compares the
 * resulting variables, error codes, step counts, consumed text and log output with fixed
 * expectations. Three constant tables and one generated list hold most scripts; they run once on a
 * new machine per case and again on a single machine that is reset between cases. The remaining
 * tests cover what a lone script cannot show: state kept over several blocks, and several machines
 * sharing one keyword manager. That manager holds the functions and property accessors the
 * machines create, so it has to outlive each machine attached to it. The logging tests share one
 * capture buffer, filled through a global observer that they install and remove themselves.
 */
#include "AudioModulesFrame/AM_MachineCompiler.h"

#include "AM_ScriptMachineInspector.h"
#include "AM_ScriptTestKit.h"
#include "ObjectLibrary/AM_Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace AM_ScriptTest;

namespace {

// A compiler over the probe keyword manager; the compiler goes first.
struct Compiled {
    // Members are built in declaration order and destroyed in reverse, so this one has to stay
    // above the compiler: the compiler's initialiser takes its address and the compiler detaches
    // from it on destruction.
    ProbeKeyWords keywords;
    std::unique_ptr<AM_MachineCompiler> compiler{new AM_MachineCompiler(&keywords)};

    // Returns the error code, 0 for success. Each call goes to the same machine, so variables and
    // functions of an earlier successful block can be used by the next one.
    int32_t run(const std::string& text) { return runScript(*compiler, text); }
    float real(const char* name) const { return floatVariable(*compiler, name); }
    int32_t integer(const char* name) const { return intVariable(*compiler, name); }
};

struct RealCase {
    const char* script;
    const char* variable;
    // Compared with EXPECT_FLOAT_EQ, which allows a few units in the last place, so decimal
    // results need no exact binary form.
    float expected;
};

struct IntCase {
    const char* script;
    const char* variable;
    int32_t expected;
};

struct ErrorCase {
    const char* script;
    // The code the run has to end with; 0 marks a script that looks unfinished but must be
    // accepted.
    int32_t error;
};

// Joins copies without a separator, so the piece brings its own blank or comma; a count of zero or
// less gives an empty string.
std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each script must succeed and leave a real variable of the given name. Several results pack
// independent checks into decimal places: max(2, min(5, 3)) is 3, clamp(5, 2) is 2 and clamp(-5,
// 2) is -2, so 3 + 20 - 200 = -177. The array row gives 1 + 2 * 10 + 0 = 21 because an element
// without an initialiser reads as 0. The root of -4 counts as 0, which leaves 4 from sqrt(16). A
// new row is also picked up by the reset test.
const RealCase kRealCases[] = {
    {"int i; float x; for (i = 0; i < 10; i++) { x += 0.5; }", "x", 5.0f},
    {"float y; y = 1 + 2.5;", "y", 3.0f},            // the left operand decides: integer 3
    {"float y; y = 2.5 + 1;", "y", 3.5f},
    {"float y = 2; float x; x = -(y);", "x", -2.0f},
    {"float x; if (0.5) x = 1;", "x", 0.0f},          // a real condition is truncated
    {"float f(float a) { return a * 2; } float y = f(3);", "y", 6.0f},
    {"float a = 2; float b = 3; float x; x = a & b;", "x", 3.0f}, // '&' is skipped: x = b
    {"float x; x = 1", "x", 0.0f},                    // no ';': no code
    {"float x = 1 + 2 * 3 - 4 / 2;", "x", 5.0f},
    {"float x = 7; x *= 2; x -= 4; x /= 5;", "x", 2.0f},
    {"float x = -.5f + 1.;", "x", 0.5f},
    {"float x = 3; float y = x++ + x;", "y", 6.0f}, // both copies are read before the increment
    {"float x = 3; float y = ++x + x;", "y", 8.0f},
    {"float x = 3; float y = - -x;", "y", 3.0f},
    {"float x = !0.5;", "x", 1.0f},
    {"float h = 0.5; float x = !h;", "x", 1.0f},
    {"float z; float x = !z;", "x", 0.0f},
    {"float a[3] = {1, 2}; float x = a[0] + a[1] * 10 + a[2] * 100;", "x", 21.0f},
    {"float f(float a) { if (a > 1) return 10; return 20; } float p = f(5) + f(0) * 100;", "p", 2010.0f},
    {"float f(float a) { return a + 1; } float g(float b) { return b * 2; } float r = g(f(1));", "r", 4.0f},
    {"float x = max(2, min(5, 3)) + clamp(5, 2) * 10 + clamp(-5, 2) * 100;", "x", -177.0f},
    {"float x = sqrt(-4) + sqrt(16);", "x", 4.0f},
    {"float x = paramTest(3.5, 1, 2.0, 3, 4, 5.0);", "x", 3.5f},
    {"float x = abs(-2) + pow(2, 3) + pow2(2) + log2(8);", "x", 17.0f},
    {"float x = sin(0) + cos(0) + tanh(0) + ln(1) + log10(100) + atan(0) + tan(0);", "x", 3.0f},
    {"float x; int c; if (c < 1) x = 1; else x = 2;", "x", 1.0f},
    {"float x; int c = 3; if (c < 1) x = 1; else x = 2;", "x", 2.0f},
    // `else` after an intervening statement is accepted (it tests the
    // last condition register).
    {"float x; int c; if (0) x = 1; c = 5; else x = 2;", "x", 2.0f},
};

// Pins integer arithmetic where C++ itself would be undefined or surprising. A shift count wraps
// at 32, so 1 << 33 is 1 << 1 = 2; division truncates towards zero, so 7 / 2 - 9 / -2 is 3 + 4 =
// 7; dividing by zero gives 0; a real that is NaN or too large becomes INT32_MIN. Reads outside an
// array give 0 and writes there are dropped: a[-1] and a[4] add nothing, leaving 4 * 100 = 400. In
// the comparison row the true ones add 1 + 2 + 8 + 16 = 27.
const IntCase kIntCases[] = {
    {"int i; float x; for (i = 0; i < 10; i++) { x += 0.5; }", "i", 10},
    {"int a = 1 + 2.5;", "a", 3},
    {"int a = -7 >> 1;", "a", -4},
    {"int a = 1 << 33;", "a", 2},
    {"int a = 7 / 2 - 9 / -2;", "a", 7},
    {"int a = 5; int b; b = a--; b = b * 10 + a;", "b", 54},
    {"int a = 3 < 4; a = a + (4 <= 4) * 2 + (5 > 6) * 4 + (6 >= 6) * 8 + (1 == 1) * 16 + (1 != 1) * 32;",
     "a", 27},
    {"int a = 16777217; int b; b = a;", "b", 16777216}, // integer moves pass through a real
    {"int i; for (i = 0; i < 10; i++) { if (i == 3) break; }", "i", 3},
    {"int n; int i; int j; for (i = 0; i < 4; i++) for (j = 0; j < 3; j++) n++;", "n", 12},
    {"int g(int a) { if (a) return 5; return 7; } int r = g(1) * 10 + g(0);", "r", 57},
    {"int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); } int r = fact(10);", "r", 3628800},
    {"float fact(float n) { if (n < 2) return 1; return n * fact(n - 1); } int r = (1 + 2) * fact(4);", "r", 72},
    {"int a[4] = {1, 2, 3, 4}; int i = -1; int r = a[i] + a[4] * 10 + a[3] * 100;", "r", 400},
    {"int a[2]; a[2] = 9; a[-1] = 9; int r = a[0] + a[1];", "r", 0},
    {"int x; int y; if (0) if (1) x = 1; y = 5;", "y", 0},     // the brace-less body swallows y = 5
    {"int x; int y; if (0) { if (1) x = 1; } y = 5;", "y", 5},
    {"int x; { int t = 4; x = t; } int t = 2; x = x * 10 + t;", "x", 42},
    {"int z = 0; int a = 5 / z;", "a", 0},
    {"int z = 0; int a = 5; a /= z;", "a", 0},
    {"int m = -2147483647 - 1; int n = m / -1;", "n", INT32_MIN},
    {"float z = 0; float nan = z / z; int k = nan;", "k", INT32_MIN},
    {"int k = 10000000000.0;", "k", INT32_MIN},
    {"int k = 2147483647 + 1;", "k", INT32_MIN},
    {"float r = rand(2, 4); int ok = (r >= 2) * (r < 4);", "ok", 1},
};

// Each script should contain one mistake, since only one code is reported and a second mistake
// could hide the intended one. Similar scripts can differ in code on purpose: a break under an if
// outside a loop is told apart from a bare break. A statement cut off by the closing mark or an
// open block at the end counts as success, but the same end inside an open loop is an error.
const ErrorCase kErrorCases[] = {
    {"float a[3] = {1, 2, 3, 4};", AM_ScriptErrorTooManyElements},
    {"float x; float y; x = +y;", AM_ScriptErrorPlusWithoutOperand},
    {"float g() { return 1; }", AM_ScriptErrorParenClose},
    {"float x; { x = 1 }", AM_ScriptErrorCloseBraceInExpression},
    {"if (1) break;", AM_ScriptErrorBreakOutsideLoop},
    {"break;", AM_ScriptErrorBreakLevel},
    {"float x; float x;", AM_ScriptErrorNameExists},
    {"float x; x = y;", AM_ScriptErrorUndeclaredName},
    {"float x; x = * 2;", AM_ScriptErrorTimesWithoutOperand},
    {"float x; x = / 2;", AM_ScriptErrorDivideWithoutOperand},
    {"float x; = 2;", AM_ScriptErrorAssignWithoutOperand},
    {"float x; 2 = x;", AM_ScriptErrorAssignTarget},
    {"float x; x = 1 float y;", AM_ScriptErrorTypeNotAtStart},
    {"float(x);", AM_ScriptErrorTypeWithoutBlank},
    {"const x;", AM_ScriptErrorConstWithoutType},
    {"float a [3];", AM_ScriptErrorArrayBracket},
    {"float a[0];", AM_ScriptErrorArraySize},
    {"float a[3;", AM_ScriptErrorArraySizeNotClosed},
    {"float x 1;", AM_ScriptErrorDeclarationEnd},
    {"float x = 1.2.3;", AM_ScriptErrorSecondPoint},
    {"float x = 12f;", AM_ScriptErrorRealSuffix},
    {"float x; (x)++;", AM_ScriptErrorIncrementTarget},
    {"float x = !;", AM_ScriptErrorMissingOperand},
    {"float x; x !;", AM_ScriptErrorNotAfterOperand},
    {"float x; x = ();", AM_ScriptErrorEmptyParentheses},
    {"float x; x = (1;", AM_ScriptErrorSemicolonNested},
    {"float x; x = 1);", AM_ScriptErrorParenClose},
    {"float x; x = 1];", AM_ScriptErrorBracketClose},
    {"float x; x [1];", AM_ScriptErrorBracketOutsideName},
    {"float x; x = 1, 2;", AM_ScriptErrorCommaOutsideList},
    {"float x; x = (1) (2);", AM_ScriptErrorParenAfterOperand},
    {"float x; if x = 1;", AM_ScriptErrorMissingParenthesis},
    {"float x; else x = 1;", AM_ScriptErrorElseWithoutIf},
    {"float x; x = 1 + if;", AM_ScriptErrorKeywordInStatement},
    {"float x; x = -if;", AM_ScriptErrorKeywordAfterPrefix},
    {"-float x;", AM_ScriptErrorDeclarationAfterPrefix},
    {"int i; for (i = 0; i < 3; i++ x = 1;", AM_ScriptErrorForHeader},
    {"int i; for (i = 0; i < 3; i++) { break }", AM_ScriptErrorBreakSemicolon},
    {"float x = nothing(1);", AM_ScriptErrorUndefinedFunction},
    {"float x = max(1);", AM_ScriptErrorArgumentCount},
    {"float x = max(1, 2, 3);", AM_ScriptErrorArgumentCount},
    {"float x = Unknown.path;", AM_ScriptErrorPathUnresolved},
    {"float f(float a) { float g(float b) { return b; } return a; }", AM_ScriptErrorNestedDefinition},
    {"float f(float a b) { return a; }", AM_ScriptErrorParameterList},
    {"float f(float a[2]) { return a; }", AM_ScriptErrorParameterList},
    {"return 1;", AM_ScriptErrorReturnOutsideFunction},
    {"float abs(float x) { return x; }", AM_ScriptErrorTypeNotAtStart}, // compiled as a call of the built-in
    {"float x; x = 1 ?> ", 0},
    {"float x; { x = 1;", 0},                      // an open block at the end is left open
    {"}", AM_ScriptErrorUnbalancedBrace},
    {"int i; for (i = 0; i < 2; i++) { if (1) x = 2;", AM_ScriptErrorUndeclaredName},
    {"int i; for (i = 0; i < 2; i++) { i = 1; ?>", AM_ScriptErrorEndInNested},
    {"string s;", AM_ScriptErrorCannotCreate},
    {"float x = Probe.value.more;", AM_ScriptErrorPathUnresolved},
    {"float x = Probe.1;", AM_ScriptErrorNumberInPath},
};

// Scripts that hit the bounds of the compiler and the machine.
std::vector<std::pair<std::string, int32_t>> hostileCases()
{
    // 32 characters are refused both as a variable name and as one segment of a property path;
    // function names are tried with 64.
    const std::string longName(32, 'v');
    const std::string longFunction(64, 'f');
    // Sixteen parameters, p0 to p15, are refused at the declaration. The recursive function
    // further down stays at fifteen so that it compiles and fails only while running.
    std::string manyParameters = "float f(";
    for (int i = 0; i < 16; ++i)
        manyParameters += (i ? ", float p" : "float p") + std::to_string(i);
    manyParameters += ") { return p0; }";
    // Parentheses are balanced and the ifs below are well formed, so depth alone makes these two
    // scripts fail.
    std::string nestedParentheses = "float x = " + repeat("(", 200) + "1" + repeat(")", 200) + ";";
    std::string nestedIfs = "float x; " + repeat("if (1) ", 200) + "x = 1;";
    // Many live registers and parameters per call fill the save stacks
    // before the call depth limit is reached.
    std::string frameHog = "float f(float p0";
    std::string arguments = "p0";
    // Starts at 1 because p0 is already in both strings; ending at 14 gives fifteen parameters and
    // a matching list of fifteen arguments.
    for (int i = 1; i < 15; ++i) {
        frameHog += ", float p" + std::to_string(i);
        arguments += ", p" + std::to_string(i);
    }
    // Puts 55 parenthesised operands in front of the recursive call, so each level has much to
    // save before it descends. The first call passes fourteen times "1, " and a last 1, again
    // fifteen arguments; any other number would fail as an argument count error instead.
    frameHog += ") { return " + repeat("(p0) + ", 55) + "f(" + arguments + "); } float y = f(" +
                repeat("1, ", 14) + "1);";
    // The rows reach their limits at different stages: endless recursion and endless loops fail
    // while running, overlong names, paths and nesting while compiling. The last row repeats a
    // property access that produces no code, so the bound must hold even when the code itself does
    // not grow.
    return {
        {"float f(float a) { return f(a); } float y = f(1);", AM_ScriptErrorCallDepth},
        {"float f(float a) { float b = a; return f(a) + f(b); } float y = f(1);", AM_ScriptErrorCallDepth},
        {frameHog, AM_ScriptErrorFrameFull},
        {"int n; for (n = 0; 1; n++) { }", AM_ScriptErrorStepCap},
        {"float f(float a) { int i; for (i = 0; 1; i++) { } return a; } float y = f(1);", AM_ScriptErrorStepCap},
        {"float " + longName + ";", AM_ScriptErrorNameTooLong},
        {"float " + longFunction + "(float a) { return a; }", AM_ScriptErrorNameTooLong},
        {manyParameters, AM_ScriptErrorTooManyParameters},
        {"float x = " + std::string(130, '1') + ";", AM_ScriptErrorNameTooLong},
        {"float x = Probe." + longName + ";", AM_ScriptErrorNameTooLong},
        {"float x = Probe" + repeat(".abcdefghijklmnopqrs", 7) + ";", AM_ScriptErrorNameTooLong},
        {"float x = A.b.c.d.e.f.g.h.i;", AM_ScriptErrorPathTooManySegments},
        {"float a[99999999];", AM_ScriptErrorArrayTooLarge},
        {"float a[600000]; int b[600000];", AM_ScriptErrorArrayTooLarge},
        {"float a[123456789];", AM_ScriptErrorArraySize},
        {nestedParentheses, AM_ScriptErrorNestingTooDeep},
        {nestedIfs, AM_ScriptErrorNestingTooDeep},
        {"float x; " + repeat("x = x + 1; ", 12000), AM_ScriptErrorCodeStoreFull},
        {"float x = " + repeat("1 + ", 130) + "1;", AM_ScriptErrorTooManyTokens},
        {"int a[2]; float b[120] = {" + repeat("a[0], ", 119) + "a[0]};", AM_ScriptErrorIntRegisters},
        {repeat("Probe.value; ", 40000), AM_ScriptErrorCodeStoreFull}, // accessors without code
    };
}

// Shared by the logging tests and never emptied by the observer, so a test has to clear it before
// installing the observer or it would find an earlier test's text.
std::string captured;
// Appends by length, so the text needs no terminator and a message may arrive in several pieces.
void capture(const char* text, std::size_t length)
{
    captured.append(text, length);
}

} // namespace

TEST(MachineCompiler, RealResults)
{
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.script);
        // A new machine per row is required because rows reuse names such as x, and declaring a
        // name twice on one machine is an error.
        Compiled s;
        // ASSERT rather than EXPECT: after a failed script the variable may not exist or hold a
        // result. It leaves the whole test, so later rows do not run.
        ASSERT_EQ(s.run(c.script), 0);
        EXPECT_FLOAT_EQ(s.real(c.variable), c.expected);
    }
}

TEST(MachineCompiler, IntegerResults)
{
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(c.script);
        Compiled s;
        ASSERT_EQ(s.run(c.script), 0);
        EXPECT_EQ(s.integer(c.variable), c.expected);
    }
}

TEST(MachineCompiler, ErrorCodes)
{
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.script);
        Compiled s;
        // EXPECT lets the loop go on, so one run reports every row whose code has changed.
        EXPECT_EQ(s.run(c.script), c.error);
    }
}

TEST(MachineCompiler, HostileScriptsEndWithAnErrorCode)
{
    // The list is a temporary, but the range-based for keeps it alive until the loop ends, so the
    // references to its strings stay valid.
    for (const auto& [script, error] : hostileCases()) {
        // Cut to 80 characters because the generated scripts are long: 40000 copies of a
        // 13-character piece make 520000 characters.
        SCOPED_TRACE(script.substr(0, 80));
        Compiled s;
        EXPECT_EQ(s.run(script), error);
    }
}

// The patch reader reuses machines: a reset one must be a new one. Every case
// of the tables above runs on one machine, reset after the case before it
// (the hostile ones fill its code store, call frames, save stacks, arrays and
// function list first), and gives the result the tables want of a new
// machine; after every reset the machine equals a new one member by member.
TEST(MachineCompiler, ResetMachineBehavesAsANewOne)
{
    ProbeKeyWords keywords;
    std::unique_ptr<AM_MachineCompiler> compiler(new AM_MachineCompiler(&keywords));
    // Leaves much behind for the first reset to remove: a function, an array, variables and a
    // block that is still open when the text ends.
    ASSERT_EQ(runScript(*compiler, "float f(float a) { return a + 1; } float k[9]; int i; { float x = f(2);"), 0);
    ASSERT_STRNE(AM_ScriptMachineInspector::differenceFromNew(*compiler), nullptr);  // the check sees a used machine
    auto reset = [&] {
        compiler->reset(&keywords);
        // A null result means no difference. The message after EXPECT_EQ is evaluated only on
        // failure, so a null pointer is never streamed.
        const char* difference = AM_ScriptMachineInspector::differenceFromNew(*compiler);
        EXPECT_EQ(difference, nullptr) << difference;
    };
    for (const auto& [script, error] : hostileCases()) {
        SCOPED_TRACE(script.substr(0, 80));
        reset();
        EXPECT_EQ(runScript(*compiler, script), error);
    }
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.script);
        reset();
        ASSERT_EQ(runScript(*compiler, c.script), 0);
        EXPECT_FLOAT_EQ(floatVariable(*compiler, c.variable), c.expected);
    }
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(c.script);
        reset();
        ASSERT_EQ(runScript(*compiler, c.script), 0);
        EXPECT_EQ(intVariable(*compiler, c.variable), c.expected);
    }
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.script);
        reset();
        EXPECT_EQ(runScript(*compiler, c.script), c.error);
    }
    // However many resets have run, the manager still counts one machine; a reset that registered
    // again without detaching would raise this.
    EXPECT_EQ(keywords.getMachineCount(), 1);
}

// A machine's function symbols point into its code and variable records.
// They went only when the keyword manager was cleared, so under an outer read
// a later machine built at the address of a deleted one (the allocator hands
// the same megabyte back) found its functions and read their freed parameter
// records; a reset machine always has that address.
TEST(MachineCompiler, ResetAndDeletionTakeTheMachinesFunctionsAlong)
{
    ProbeKeyWords keywords;
    std::unique_ptr<AM_MachineCompiler> outer(new AM_MachineCompiler(&keywords));
    ASSERT_EQ(runScript(*outer, "float f(float a) { return a + 1; } float x = f(1);"), 0);
    std::unique_ptr<AM_MachineCompiler> inner(new AM_MachineCompiler(&keywords));
    ASSERT_EQ(runScript(*inner, "float g(float a) { return a * 10; } float y = g(1); Probe.value = 3;"), 0);

    // Goes through the arrow to the machine's own reset, which keeps the object and its address.
    inner->reset(&keywords);
    EXPECT_EQ(runScript(*inner, "float y = g(1);"), AM_ScriptErrorUndefinedFunction);
    // The name g is free again, so defining it anew is no duplicate, and the call must find the
    // new body.
    ASSERT_EQ(runScript(*inner, "float g(float a) { return a * 100; } float z = g(1);"), 0);
    // With the dot this is the smart pointer's reset, which deletes the machine; the one above
    // only returned it to its initial state.
    inner.reset();
    // Walks what is left in the manager's list. An entry still naming the deleted machine would
    // point to freed memory, so each owner has to be the outer machine.
    for (const AM_Symbol* symbol = keywords.getFunctionList(); symbol != nullptr; symbol = symbol->next)
        EXPECT_EQ(symbol->machine, outer.get()) << symbol->name;
    // The outer machine keeps its functions and the accessors the inner one made.
    ASSERT_EQ(runScript(*outer, "x = f(x) + Probe.value;"), 0);
    // x was f(1) = 2, so f(2) + 3 = 6; the 3 was written by the inner machine and is kept in the
    // manager.
    EXPECT_FLOAT_EQ(floatVariable(*outer, "x"), 6.0f);

    // Reset to no manager, the last machine detaches and clears it.
    outer->reset(nullptr);
    EXPECT_EQ(keywords.getMachineCount(), 0);
    EXPECT_EQ(keywords.getFunctionList(), nullptr);
    // The machine still compiles without a manager, but a property path has nothing to be looked
    // up in.
    EXPECT_EQ(runScript(*outer, "float x = Probe.value;"), AM_ScriptErrorPathUnresolved);
}

TEST(MachineCompiler, StepCapEndsTheRunAndKeepsVariables)
{
    Compiled s;
    EXPECT_EQ(s.run("float before = 3; int n; for (n = 0; 1; n++) { }"), AM_ScriptErrorStepCap);
    // The run ends on the first step beyond the limit of 100000, and that step is included in the
    // count.
    EXPECT_EQ(s.compiler->getStepCount(), 100001);
    EXPECT_FLOAT_EQ(s.real("before"), 3.0f);
    // Two counted statement ends per iteration (condition, increment) after
    // the two declarations' and the initialisation's.
    EXPECT_EQ(s.integer("n"), (100001 - 3) / 2);
    // The machine is usable afterwards.
    EXPECT_EQ(s.run("before = 4;"), 0);
    EXPECT_FLOAT_EQ(s.real("before"), 4.0f);
}

TEST(MachineCompiler, DeclarationsOnlyCountOneStep)
{
    Compiled s;
    EXPECT_EQ(s.run("float a; int b; float c[4];"), 0);
    // Three declarations without initialisers cost one step together, so the counter does not
    // simply follow the semicolons.
    EXPECT_EQ(s.compiler->getStepCount(), 1);
}

TEST(MachineCompiler, FailedBlockIsSkippedWholeAndNotRun)
{
    Compiled s;
    const std::string text = "float x = 1; float f(float a) { return a; } x = ; x = 2; ?>\nOSC1 = 5\n<? x = 3; ?>";
    // The second argument is the number of the text's first line; a length of 0 sets no limit, so
    // reading goes on to the closing mark or the end of the string.
    const int32_t consumed = s.compiler->compileAndRun(text.c_str(), 7, 0);
    EXPECT_EQ(s.compiler->lastError(), AM_ScriptErrorMissingOperand);
    // The offset lies just behind the first closing mark although the error came earlier, so a
    // caller can carry on with the plain text that follows instead of reading the rest of the bad
    // block as such.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(consumed), 6), "\nOSC1 ");
    EXPECT_EQ(s.compiler->getCodeLength(), 0); // the block's code is discarded
    // The function the failed block defined is gone, its variable stays declared.
    EXPECT_EQ(s.run("float y = f(1);"), AM_ScriptErrorUndefinedFunction);
    // Succeeds only because x is still declared; the failed block never ran, so its assignments
    // had no effect.
    EXPECT_EQ(s.run("x = 5;"), 0);
    EXPECT_FLOAT_EQ(s.real("x"), 5.0f);
}

TEST(MachineCompiler, ConsumedTextAndLines)
{
    Compiled s;
    const std::string text = "float x = 1; // ?> in a comment\n/* ?> */ x = 2;\n ?> tail";
    // Two closing marks sit inside comments and must not end the block; only the third one does.
    const int32_t consumed = s.compiler->compileAndRun(text.c_str(), 10, 0);
    EXPECT_EQ(s.compiler->lastError(), 0);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(consumed)), " tail");
    // Starts at 10 and passes two line breaks before the closing mark, which gives 12.
    EXPECT_EQ(s.compiler->currentLine(), 12);
    EXPECT_FLOAT_EQ(s.real("x"), 2.0f);

    // With a length only that part is read.
    Compiled t;
    const std::string limited = "float y = 1; y = 2;";
    // The first 12 characters are exactly "float y = 1;". The second statement is never seen, and
    // no closing mark is needed when the length ends the text.
    EXPECT_EQ(t.compiler->compileAndRun(limited.c_str(), 1, 12), 12);
    EXPECT_FLOAT_EQ(t.real("y"), 1.0f);
}

TEST(MachineCompiler, CodeAndFunctionsAccumulateOverBlocks)
{
    Compiled s;
    // twice(2) leaves 4 in x; the next block calls the same function again and gets 4 * 2 + 1 = 9.
    ASSERT_EQ(s.run("float twice(float a) { return a * 2; } float x = twice(2);"), 0);
    ASSERT_EQ(s.run("x = twice(x) + 1;"), 0);
    EXPECT_FLOAT_EQ(s.real("x"), 9.0f);
}

TEST(MachineCompiler, SkippedOperatorsAreLoggedOncePerBlock)
{
    captured.clear();
    // The observer is global to the logger, so it has to be removed again or later tests would
    // keep writing into the buffer.
    AM_LoggerTesting::setWriteObserver(&capture);
    Compiled s;
    // Three operators are skipped here, '&', '|' and '%', in two statements of one block, yet only
    // one log line may result.
    EXPECT_EQ(s.run("float a = 1; float b = 2; float x; x = a & b | a; x = x % 2;"), 0);
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_FLOAT_EQ(s.real("x"), 2.0f); // "x = a b a;" then "x = x 2;"
    std::size_t lines = 0;
    // Counts occurrences by resuming the search one character after the last hit; without the + 1
    // it would find the same hit for ever.
    for (std::size_t at = captured.find("was skipped"); at != std::string::npos;
         at = captured.find("was skipped", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST(MachineCompiler, FailuresAreLogged)
{
    captured.clear();
    AM_LoggerTesting::setWriteObserver(&capture);
    {
        // The inner scope destroys the machine while the observer is still installed, so anything
        // it logs on its way out is captured too.
        Compiled s;
        s.run("float x = ;");
        s.run("int n; for (n = 0; 1; n++) { }");
    }
    AM_LoggerTesting::setWriteObserver(nullptr);
    // Matches parts of the log messages literally, so rewording either message or renumbering the
    // error means changing these strings as well.
    EXPECT_NE(captured.find("Script error -87"), std::string::npos);
    EXPECT_NE(captured.find("stopped after 100000 steps"), std::string::npos);
}

TEST(MachineCompiler, PathsReadWriteAndIndexProperties)
{
    Compiled s;
    ASSERT_EQ(s.run("float x; int i = 3; Probe.value = 2.5; x = Probe.value * 2; Probe.item[i + 1] = x;"), 0);
    EXPECT_FLOAT_EQ(s.keywords.value, 2.5f);
    EXPECT_FLOAT_EQ(s.real("x"), 5.0f);
    // i + 1 is 3 + 1 = 4, so the index is computed as an expression before the write; x holds 2.5
    // * 2 = 5.
    EXPECT_FLOAT_EQ(s.keywords.items[4], 5.0f);
    EXPECT_EQ(s.keywords.lastIndexValues[1], 4);
    EXPECT_EQ(s.keywords.lastIndexValues[0], 0);

    // An integer property's increment reads both copies and writes back once;
    // index values are the low 16 bits of the index register.
    ASSERT_EQ(s.run("Probe.count = 7; Probe.count++; Probe.item[65537] = 1;"), 0);
    EXPECT_FLOAT_EQ(s.keywords.count, 8.0f);
    // Each mention of a property in a script gets its own accessor, in order of appearance: three
    // from the first block, three from this one. Entry 3 is the assignment of 7 and entry 4 the
    // increment, whose counters are checked next. ASSERT guards the indexing below.
    ASSERT_EQ(s.keywords.properties.size(), 6u);
    EXPECT_EQ(s.keywords.properties[4]->reads, 2);
    EXPECT_EQ(s.keywords.properties[4]->writes, 1);
    // 65537 is 65536 + 1, so its low 16 bits are 1 and the write lands in items[1].
    EXPECT_FLOAT_EQ(s.keywords.items[1], 1.0f);
    EXPECT_EQ(s.keywords.lastIndexValues[1], 1);
}

TEST(MachineCompiler, MethodCalls)
{
    Compiled s;
    // The method name itself spells the signature, the first letter for the result and one more
    // for each argument, so FFI takes two arguments. The rows below rely on this: a wrong number
    // of arguments, an unknown letter or too many letters are separate errors.
    ASSERT_EQ(s.run("float x = Probe.FFI(1.5, 2); int n = Probe.IIF(3, 0.5); float a[4]; float w = Probe.Ff(a);"),
              0);
    EXPECT_FLOAT_EQ(s.real("x"), 3.5f);
    EXPECT_EQ(s.integer("n"), 3);
    EXPECT_FLOAT_EQ(s.real("w"), 0.0f); // the array's slot number
    EXPECT_EQ(s.run("w = Probe.F();"), 0);
    const ErrorCase cases[] = {
        {"w = Probe.F(1);", AM_ScriptErrorMethodParenthesis},
        {"w = Probe.FF(1, 2);", AM_ScriptErrorArgumentCount},
        {"w = Probe.F(;", AM_ScriptErrorMethodParenthesis},
        {"w = Probe.FFFFFFFFF(1, 2, 3, 4, 5, 6, 7, 8);", AM_ScriptErrorSignature},
        {"w = Probe.Fx(1);", AM_ScriptErrorSignature},
        {"w = Probe.Ff(x);", AM_ScriptErrorArgumentCount},
        {"w = Nothing.F(1);", AM_ScriptErrorPathUnresolved},
    };
    // Runs on the machine used above, which supplies w and x; on a new one these rows would fail
    // as undeclared names. It also shows that a failed block leaves the machine usable for the
    // next.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(s.run(c.script), c.error);
    }
}

TEST(MachineCompiler, NestedReadsOnOneManagerKeepTheirOwnFunctions)
{
    ProbeKeyWords keywords;
    std::unique_ptr<AM_MachineCompiler> outer(new AM_MachineCompiler(&keywords));
    ASSERT_EQ(runScript(*outer, "float f(float a) { return a + 1; } float x = f(1);"), 0);
    {
        std::unique_ptr<AM_MachineCompiler> inner(new AM_MachineCompiler(&keywords));
        // Both machines define a function named f on the same manager. That is no name clash, and
        // each call has to find its own machine's version: 1 * 10 = 10 here, 1 + 1 = 2 in the
        // outer one.
        ASSERT_EQ(runScript(*inner, "float f(float a) { return a * 10; } float y = f(1); Probe.value = 3;"), 0);
        EXPECT_FLOAT_EQ(floatVariable(*inner, "y"), 10.0f);
    }
    // The inner read's end leaves the outer read's functions and accessors.
    ASSERT_EQ(runScript(*outer, "x = f(x) + Probe.value;"), 0);
    EXPECT_FLOAT_EQ(floatVariable(*outer, "x"), 6.0f);
    // Deletes the last machine on the manager, after which no function may remain in its list.
    outer.reset();
    EXPECT_EQ(keywords.getFunctionList(), nullptr);
}
