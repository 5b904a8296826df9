#pragma once
// Script virtual machine of the patch script language: the state a compiled
// script runs in (variables, arrays, registers, code store), the instruction
// record, the opcode and built-in tables, and the run loop. The compiler
// (AM_MachineCompiler) derives from it and appends to its code store.
//
// Design notes:
// - Dispatch: every instruction carries its handler. The run loop is a plain
//   loop: a handler executes one instruction and answers how the loop goes on
//   (the next instruction, a jump it made, or a statement end). No handler
//   calls another, so no native stack grows with the script.
// - Calls: a script function call pushes a frame on a fixed frame stack
//   (kMaxCallDepth, counted on entry) and saves the caller's live registers
//   and the parameters' old values on two fixed save stacks. A call that does
//   not fit ends the run with AM_ScriptErrorCallDepth or AM_ScriptErrorFrameFull.
// - Steps: every statement end (every returning instruction) counts one step;
//   the run ends with AM_ScriptErrorStepCap at the 100,001st.
// - Arithmetic never traps: integer operations wrap (two's complement),
//   integer division and modulo by zero give 0, INT_MIN / -1 gives INT_MIN and
//   INT_MIN mod -1 gives 0, real-to-integer conversion of NaN or of a value
//   outside the 32-bit range gives INT_MIN, shift counts are taken modulo 32.
// - Bounds: register files have 256 entries, so every 8-bit register number
//   of an instruction lies inside them; variable and array slots are masked to
//   their tables; array elements are checked on every access.
// - Memory: variables, registers, frames and code live in the machine, so
//   nothing is allocated while code runs. Arrays are allocated at their
//   declaration, kMaxArrayElements elements in all per machine.
// - Reuse: reset() brings a machine back to the state of a new one (what a
//   run or a compile wrote is cleared up to its high-water marks, so a reset
//   after a small script clears little); the patch reader keeps machines of
//   finished reads for the next ones instead of building a megabyte each time.
// - Functions: a machine's own function symbols refer to its code and its
//   variable records, so they leave the keyword manager with the machine (at
//   its reset or deletion); a later machine, possibly at the same address,
//   never finds them.
// - Threads: one machine per patch read, used on the thread that reads the
//   patch [main]; no locks. "rand" draws from the process-wide generator.

#include <cstddef>
#include <cstdint>

class AM_PScript;
class AM_Symbol;
class AMM_ObjectProperty;
class AMM_MethodObject;
class ExpScope;
class KeyWordMan;
struct PScriptInstruction;

// Error codes of a script run (the compiler's own codes are in
// AM_MachineCompiler.h; all are negative, 0 is success).
enum AM_ScriptRunError : int32_t {
    AM_ScriptErrorStepCap = -90,   // more than 100,000 statement ends
    AM_ScriptErrorCallDepth = -91, // more than kMaxCallDepth nested script calls
    AM_ScriptErrorFrameFull = -92, // the save stacks cannot hold a call's registers
    AM_ScriptErrorBadJump = -93    // the program counter left the code store
};

// How the run loop continues after a handler.
enum class AM_PScriptFlow : uint8_t {
    Next,   // the instruction after this one
    Jumped, // the handler set the program counter
    Return  // a returning instruction (statement end, "stop", "RTS", unimplemented rows)
};

using PScriptHandler = AM_PScriptFlow (*)(AM_PScript& machine, const PScriptInstruction& instruction);

// Framework objects of the script subsystem live in tracked memory.
struct AM_ScriptAllocated {
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
};

// Rows of the opcode table. Every two-operand operator has four rows in the
// order real/real, int/int, real destination with int source, int
// destination with real source.
enum PScriptOp : uint8_t {
    PScriptOpEndOfLine = 0,
    PScriptOpStop = 1,
    PScriptOpRts = 2,
    PScriptOpNop = 3,
    PScriptOpJump = 4,
    PScriptOpBranch = 5,
    PScriptOpBranchTrue = 6,
    PScriptOpBranchFalse = 7,
    PScriptOpMoveFF = 8,
    PScriptOpMoveII = 9,
    PScriptOpMoveFI = 10,
    PScriptOpMoveIF = 11,
    PScriptOpLoadF = 12,
    PScriptOpLoadI = 13,
    PScriptOpLoadImmF = 14,
    PScriptOpLoadImmI = 15,
    PScriptOpLoadArrayF = 16,
    PScriptOpLoadArrayI = 17,
    PScriptOpStoreF = 18,
    PScriptOpStoreI = 19,
    PScriptOpStoreArrayF = 20,
    PScriptOpStoreArrayI = 21,
    PScriptOpEndOfExpression = 22,
    PScriptOpResultEnd = 23,   // "ix->ix(result)": end of a value
    PScriptOpArgumentEnd = 24, // "ix->ix(result(ix))": end of one argument
    PScriptOpLoadObjF = 25,
    PScriptOpLoadObjI = 26,
    PScriptOpStoreObjF = 27,
    PScriptOpStoreObjI = 28,
    PScriptOpCallF = 29,
    PScriptOpCallI = 30,
    PScriptOpCallObjF = 31,
    PScriptOpCallObjI = 32,
    PScriptOpArrayAddressF = 33,
    PScriptOpArrayAddressI = 34,
    PScriptOpPreIncF = 35,
    PScriptOpPreIncI = 36,
    PScriptOpPreDecF = 37,
    PScriptOpPreDecI = 38,
    PScriptOpNegF = 39,
    PScriptOpNegI = 40,
    PScriptOpNotF = 41,
    PScriptOpNotI = 42,
    PScriptOpComplementF = 43,
    PScriptOpComplementI = 44,
    PScriptOpPostIncF = 45,
    PScriptOpPostIncI = 46,
    PScriptOpPostDecF = 47,
    PScriptOpPostDecI = 48,
    PScriptOpMul = 49,
    PScriptOpDiv = 53,
    PScriptOpMod = 57,
    PScriptOpAdd = 61,
    PScriptOpSub = 65,
    PScriptOpShl = 69,
    PScriptOpShr = 73,
    PScriptOpLess = 77,
    PScriptOpLessEqual = 81,
    PScriptOpGreater = 85,
    PScriptOpGreaterEqual = 89,
    PScriptOpEqual = 93,
    PScriptOpNotEqual = 97,
    PScriptOpAnd = 101,
    PScriptOpXor = 105,
    PScriptOpOr = 109,
    PScriptOpLogicalAnd = 113,
    PScriptOpLogicalOr = 117,
    PScriptOpCondition = 121,
    PScriptOpAlternative = 125,
    PScriptOpAssign = 129,
    PScriptOpMulAssign = 133,
    PScriptOpDivAssign = 137,
    PScriptOpModAssign = 141,
    PScriptOpAddAssign = 145,
    PScriptOpSubAssign = 149,
    PScriptOpShlAssign = 153,
    PScriptOpShrAssign = 157,
    PScriptOpAndAssign = 161,
    PScriptOpXorAssign = 165,
    PScriptOpOrAssign = 169,
    PScriptOpDone = 173
};

inline constexpr int PScriptOpcodeCount = 174;

// Tags: the kind of operand an instruction was made from; 16 for control
// instructions, 25 for a `break` jump whose target is not yet known.
inline constexpr uint8_t PScriptTagControl = 16;
inline constexpr uint8_t PScriptTagPendingBreak = 25;

// One instruction of the code store.
struct PScriptInstruction {
    uint8_t tag;
    uint8_t secondRegister; // source of two-operand operations, array index, first int register of calls
    uint8_t firstRegister;  // destination, stored register, tested register, first real register of calls
    uint8_t opcode;
    union {
        int32_t integer;      // variable or array slot, immediate, jump distance, source line
        float real;           // real immediate
        AMM_ObjectProperty* property;
        AMM_MethodObject* method;
        AM_Symbol* symbol;
    } operand;
    PScriptHandler handler;   // null: ends the loop that meets it
};

// One row of the opcode table. The compiler reads the operand class, the
// two-operand flag and the precedence group; the machine only the handler.
struct PScriptOpcodeRow {
    uint32_t opcode;
    uint32_t operandClass; // 0 none, 1 value, 2 plain assignment, 3 compound assignment, 4 increment/decrement
    uint32_t twoOperand;
    uint32_t group;        // 0 done, 1 postfix, 2 control, 3 load/store/call, 4 prefix, 5..11 binary, 12 assignment, 13 end
    PScriptHandler handler;
    char name[32];
};

// The 174 rows, then an end row (opcode -1, empty name and handler).
extern const PScriptOpcodeRow PScriptOpcodeTable[PScriptOpcodeCount + 1];

// The descriptor of a callable function: a built-in, or a script function
// filled by KeyWordMan::findFunction.
struct PScriptFunction {
    char name[32];
    char signature[24];       // result letter, then one letter per argument
    int64_t signatureLength;  // result plus arguments
    PScriptHandler handler;
    AM_Symbol* symbol;        // script functions only
};

inline constexpr int PScriptBuiltinCount = 17;
// The 17 built-ins, then an end row named "!" with an empty signature.
extern const PScriptFunction PScriptBuiltinTable[PScriptBuiltinCount + 1];

// One variable or array of a script.
struct PScriptVariable {
    char name[32];      // at most 31 characters, zero-filled
    int32_t slot;       // float/int variable (0..255) or float/int array (0..15)
    int32_t kind;       // 0 real, 1 integer, 2 real array, 3 integer array
    int32_t count;      // array length, 0 for a plain variable
    int32_t key;
    int32_t blockDepth; // depth of the declaring block
    PScriptVariable* next;
};

// Conversions the machine and the compiler's constant folding share. [any]
// Truncation toward zero; NaN and values outside the 32-bit range give INT_MIN.
int32_t AM_scriptTrunc(float value) noexcept;
// Wrapping integer division and remainder: by 0 give 0, INT_MIN / -1 gives
// INT_MIN, INT_MIN mod -1 gives 0.
int32_t AM_scriptDivide(int32_t left, int32_t right) noexcept;
int32_t AM_scriptModulo(int32_t left, int32_t right) noexcept;

class AM_PScript : public AM_ScriptAllocated {
public:
    static constexpr int kFloatVariables = 256;
    static constexpr int kIntVariables = 256;
    static constexpr int kArraySlots = 16;
    static constexpr int kCodeSize = 32768;
    static constexpr int kRegisters = 256;
    static constexpr int kMaxCallDepth = 256;
    static constexpr int kSaveStackSize = 16384;
    static constexpr int kStepLimit = 99999;    // the run ends when a step starts above it
    static constexpr int kBuckets = 32;
    static constexpr int kMaxNameLength = 31;
    static constexpr int64_t kMaxArrayElements = 1 << 20; // all arrays of one machine together

    // [main] A zeroed machine that resolves paths and functions through
    // `keywords` (may be null: only built-ins, no paths).
    explicit AM_PScript(KeyWordMan* keywords);
    AM_PScript(const AM_PScript&) = delete;
    AM_PScript& operator=(const AM_PScript&) = delete;
    // [main] Frees the variable records, arrays and scopes and detaches from
    // the keyword manager, which the last machine clears (its function symbols
    // and accessors belong to the machines' code).
    virtual ~AM_PScript();

    // [main] Brings the machine to exactly the state of one newly built over
    // `keywords` (may be null): frees its variable records, arrays and
    // scopes, clears what its compiles and runs wrote, takes its function
    // symbols out of its keyword manager and detaches from it (the last
    // machine to detach clears the manager, as at deletion), then attaches to
    // `keywords`. The compiler resets its own state as well.
    virtual void reset(KeyWordMan* keywords);

    // --- variable table -------------------------------------------------
    // [main] The variable of that name, created when missing: type 0 real,
    // 1 integer (18 string: never created); count > 0 makes an array. None
    // when the name exists with another kind, length or key, when the table
    // of the kind is full, when the arrays would exceed kMaxArrayElements or
    // when memory runs out.
    PScriptVariable* findOrCreateVariable(const char* name, int32_t type, int32_t count, int32_t key);
    // [main] The variable of that name (any kind) that a lookup would find, or null.
    const PScriptVariable* findVariable(const char* name) const;
    // [main] Frees every record after `record` in its chain (not the record).
    void releaseVariableChain(PScriptVariable* record);
    // [main] Moves the leading records of each bucket whose block depth is
    // `depth` or more to the released list (end of a block).
    void retireVariables(int32_t depth);

    // --- running ---------------------------------------------------------
    // [main] Runs the code from `first` up to the statement end at `endIndex`;
    // 0, or the AM_ScriptRunError that ended the run. Variables keep their values.
    int32_t runCode(int32_t first, int32_t endIndex);

    // --- state for tests, methods and diagnostics [main] ------------------
    int32_t getStepCount() const { return stepCounter; }
    int32_t getCodeLength() const { return codeLength; }
    int32_t getBlockDepth() const { return blockDepth; }
    const PScriptInstruction& getInstruction(int32_t index) const { return code[index & (kCodeSize - 1)]; }
    float getFloatVariable(int32_t slot) const { return floatVariables[slot & 0xff]; }
    int32_t getIntVariable(int32_t slot) const { return intVariables[slot & 0xff]; }
    // [main] Element of an array slot; false outside the array.
    bool getFloatElement(int32_t slot, int32_t index, float& value) const;
    bool getIntElement(int32_t slot, int32_t index, int32_t& value) const;
    int32_t getFloatArrayLength(int32_t slot) const { return floatArrays[slot & 15].length; }
    int32_t getIntArrayLength(int32_t slot) const { return intArrays[slot & 15].length; }
    KeyWordMan* getKeyWords() const { return keywords; }

    // [any] The handler of script function calls ("JSR"), for descriptors.
    static PScriptHandler jsrHandler();

    // Register access for method objects and built-ins (any 8-bit number). [main]
    float& floatRegister(int32_t index) { return activeFloat[index & 0xff]; }
    int32_t& intRegister(int32_t index) { return activeInt[index & 0xff]; }

protected:
    struct FloatArray {
        float* data = nullptr;
        int32_t length = 0;
    };
    struct IntArray {
        int32_t* data = nullptr;
        int32_t length = 0;
    };
    struct CallFrame {
        int32_t returnIndex;     // the JSR instruction
        const AM_Symbol* symbol;
        uint8_t floatCount;      // caller's live registers
        uint8_t intCount;
        int32_t floatSaveBase;
        int32_t intSaveBase;
    };

    // [main] Appends an instruction at the code length; false when the store
    // is full (two places always stay free for the closing instructions).
    bool append(uint8_t opcode, uint8_t tag, uint8_t firstRegister, uint8_t secondRegister, int32_t operand);
    bool appendPointer(uint8_t opcode, uint8_t tag, uint8_t firstRegister, uint8_t secondRegister, void* pointer,
                       PScriptHandler handler);

    KeyWordMan* keywords = nullptr;
    ExpScope* scope = nullptr;
    int32_t blockDepth = 0;

    PScriptVariable* buckets[kBuckets] = {};
    PScriptVariable* released = nullptr;

    float floatVariables[kFloatVariables] = {};
    int32_t intVariables[kIntVariables] = {};
    FloatArray floatArrays[kArraySlots] = {};
    IntArray intArrays[kArraySlots] = {};
    int32_t allocationCounters[4] = {}; // real, int, real array, int array
    int64_t arrayElements = 0;

    int32_t programCounter = 0;
    int32_t codeLength = 0;
    int32_t stepCounter = 0;
    int32_t runError = 0;

    PScriptInstruction code[kCodeSize] = {};
    float floatRegisters[kRegisters] = {};
    int32_t intRegisters[kRegisters] = {};
    float* activeFloat = floatRegisters;
    int32_t* activeInt = intRegisters;

    CallFrame frames[kMaxCallDepth] = {};
    int32_t callDepth = 0;
    float floatSaves[kSaveStackSize] = {};
    int32_t intSaves[kSaveStackSize] = {};
    int32_t floatSaveTop = 0;
    int32_t intSaveTop = 0;

    // High-water marks of what compiles and runs wrote, so that a reset
    // clears only that: the code length reached (code is written at most two
    // places beyond it), the call depth and the tops of the save stacks.
    int32_t codeReached = 0;
    int32_t framesReached = 0;
    int32_t floatSavesReached = 0;
    int32_t intSavesReached = 0;
    // [main] Notes the current code length as reached.
    void noteCodeLength() { codeReached = codeLength > codeReached ? codeLength : codeReached; }

private:
    friend struct PScriptHandlers;
    friend struct AM_ScriptMachineInspector; // tests compare a reset machine with a new one
    AM_PScriptFlow callScriptFunction(const PScriptInstruction& instruction);
    void returnFromCall();
    void freeChain(PScriptVariable* head);
    // [main] Frees the variable records, arrays and scopes, and takes the
    // machine's function symbols out of its keyword manager and detaches.
    void releaseAll();
};
