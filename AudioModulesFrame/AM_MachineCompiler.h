#pragma once
// Script compiler: compiles the patch script language (a small C-like
// language between "<?" and "?>" in patch texts) into instructions of the
// script machine and runs each newly compiled block once.
//
// Language (as stored scripts rely on it):
// - real and integer variables and arrays ("float", "int", "const", arrays
//   with "[size]" and "= { ... }" initialisers), functions with real or
//   integer parameters and a `return`, 17 built-ins, object paths;
// - operators * / + - << >> < <= > >= == != = *= /= += -=, prefix - ! ++ --
//   and postfix ++ --; the left operand decides the type of every operation
//   ("1 + 2.5" is the integer 3); the characters & | ^ ~ % are skipped (a line
//   is logged once per block when one is met), so "x = a & b;" is "x = b;",
//   and an operand that follows an operand replaces it;
// - names must be declared before use (an undeclared name is an error);
// - if/else, for, break, blocks; `else` tests the condition register of the
//   last `if`; a body without braces ends at the first ';' of its own level,
//   so the statement after a nested brace-less if/else/for belongs to it.
//
// Design notes:
// - One pass, no syntax tree: the operands and operators of one statement are
//   collected in a fixed token table and turned into instructions at its end
//   (emitExpression); calls, parenthesised expressions, indexes and argument
//   lists are compiled by nested compilations and emitted at once.
// - Bounds: every limit of the machine and the tables is checked and answered
//   with an error code (below): code store, registers, tokens, names (31
//   characters for variables and path segments, 63 for functions, 127 for a
//   path or number), 15 parameters, 8 path segments, array elements, the
//   accessors made (kMaxPaths, since a path statement of one operand makes
//   no code), and the nesting of nested compilations (kMaxNesting), which
//   bounds the native stack.
// - Failure: a block that fails to compile is not run; its code and the
//   functions it defined are discarded, a line is logged, and compileAndRun
//   still answers the position after the block's "?>" so that the patch reader
//   never reads the rest of a failed script as patch lines. A run that ends
//   with a machine error is logged as well.
// - Use: the patch reader takes one compiler (about a megabyte, in tracked
//   memory; never on the stack) at the first "<?" of a patch, from the
//   machines earlier reads gave back or with new, hands it the text after
//   every "<?", goes on reading after the characters compileAndRun consumed
//   at currentLine(), and gives it back, reset, after the patch.
// - Threads: patch reader's thread [main]; the compiler keeps all of its
//   state in the instance (nothing process-wide).

#include "AudioModulesFrame/AM_PScript.h"

#include <cstdint>
#include <optional>

class KeyWordMan;
class AM_Symbol;

enum AM_ScriptCompileError : int32_t {
    AM_ScriptErrorTypeBeforePath = -1,
    AM_ScriptErrorTypeNotAtStart = -2,
    AM_ScriptErrorNameExists = -3,
    AM_ScriptErrorTypeWithoutBlank = -4,
    AM_ScriptErrorBracketOutsideName = -6,
    AM_ScriptErrorSecondPoint = -7,
    AM_ScriptErrorRealSuffix = -8,
    AM_ScriptErrorNumberInPath = -9,
    AM_ScriptErrorArrayBracket = -12,
    AM_ScriptErrorArraySize = -13,
    AM_ScriptErrorConstWithoutType = -14,
    AM_ScriptErrorCannotCreate = -15,
    AM_ScriptErrorInitialiserType = -16,
    AM_ScriptErrorBracketClose = -17,
    AM_ScriptErrorParenInPath = -19,
    AM_ScriptErrorParenAfterOperand = -21,
    AM_ScriptErrorWholeArray = -23,
    AM_ScriptErrorParenClose = -24,
    AM_ScriptErrorPointOutsideName = -25,
    AM_ScriptErrorPathSegment = -26,
    AM_ScriptErrorSemicolonNested = -28,
    AM_ScriptErrorIncrementTarget = -29,
    AM_ScriptErrorPlusWithoutOperand = -30,
    AM_ScriptErrorAssignTarget = -31,
    AM_ScriptErrorTimesWithoutOperand = -32,
    AM_ScriptErrorDivideWithoutOperand = -33,
    AM_ScriptErrorTooManyTokens = -34,
    AM_ScriptErrorIntRegisters = -35,
    AM_ScriptErrorFloatRegisters = -36,
    AM_ScriptErrorBraceInExpression = -37,
    AM_ScriptErrorCloseBraceInExpression = -38,
    AM_ScriptErrorCommaOutsideList = -39,
    AM_ScriptErrorInitialiserElement = -41,
    AM_ScriptErrorAssignWithoutOperand = -42,
    AM_ScriptErrorDeclarationAfterPrefix = -44,
    AM_ScriptErrorKeywordAfterPrefix = -45,
    AM_ScriptErrorKeywordInStatement = -46,
    AM_ScriptErrorEndInNested = -50,
    AM_ScriptErrorArraySizeNotClosed = -51,
    AM_ScriptErrorDeclarationEnd = -52,
    AM_ScriptErrorTooManyElements = -53,
    AM_ScriptErrorEmptyParentheses = -55,
    AM_ScriptErrorMissingParenthesis = -56,
    AM_ScriptErrorElseWithoutIf = -58,
    AM_ScriptErrorNotAfterOperand = -59,
    AM_ScriptErrorForHeader = -60,
    AM_ScriptErrorBreakSemicolon = -61,
    AM_ScriptErrorBreakLevel = -62,
    AM_ScriptErrorUndefinedFunction = -63,
    AM_ScriptErrorSignature = -64,
    AM_ScriptErrorMethodParenthesis = -66,
    AM_ScriptErrorArgumentCount = -67,
    AM_ScriptErrorPathUnresolved = -68,
    AM_ScriptErrorNestedDefinition = -70,
    AM_ScriptErrorParameterList = -71,
    AM_ScriptErrorBreakOutsideLoop = -73,
    AM_ScriptErrorReturnOutsideFunction = -74,
    AM_ScriptErrorReturnNoResult = -75,
    AM_ScriptErrorTokenOverflow = -76,
    // Bounds and rules of this implementation.
    AM_ScriptErrorCodeStoreFull = -80,
    AM_ScriptErrorNameTooLong = -81,
    AM_ScriptErrorTooManyParameters = -82,
    AM_ScriptErrorUndeclaredName = -83,
    AM_ScriptErrorArrayTooLarge = -84,
    AM_ScriptErrorPathTooManySegments = -85,
    AM_ScriptErrorUnbalancedBrace = -86,
    AM_ScriptErrorMissingOperand = -87,
    AM_ScriptErrorNestingTooDeep = -88,
    AM_ScriptErrorOutOfMemory = -89
};

class AM_MachineCompiler : public AM_PScript {
public:
    static constexpr int kTokens = 128;
    static constexpr int kMaxNesting = 64;
    static constexpr int kMaxTextLength = 127;   // a path or a number
    static constexpr int kMaxArrayDigits = 8;
    static constexpr int kForHeaderWindow = 65;  // the increment clause's ')' must be among these
    static constexpr int kMaxPaths = kCodeSize;  // accessors made for one machine, failed blocks included

    // [main] A compiler (and machine) over the keyword manager (not owned), with
    // one open scope of depth 1 and block depth 0.
    explicit AM_MachineCompiler(KeyWordMan* keywords);
    ~AM_MachineCompiler() override = default;

    // [main] The state of AM_MachineCompiler(keywords): the machine's reset
    // (AM_PScript::reset), then one open scope of depth 1, block depth 0 and
    // no text, tokens, error or line.
    void reset(KeyWordMan* keywords) override;

    // [main] Compiles the text after a "<?" (up to "?>", the end of the text
    // or, when `length` is not 0, its first `length` characters) starting at
    // source line `line`, and runs the new code once when it compiled. Answers
    // the characters consumed, up to and including the "?>" (also when the
    // block failed). lastError() tells the compiler's or the machine's error
    // code, currentLine() the line after the block.
    int32_t compileAndRun(const char* text, int32_t line, int32_t length);

    // [main] The error code of the last compileAndRun (0: compiled and ran).
    int32_t lastError() const { return errorCode; }
    // [main] The source line reached by the last compileAndRun.
    int32_t currentLine() const { return line; }
    // [main] Line where the last error was found.
    int32_t errorLine() const { return failLine; }

    // Token table entry (public for the compiler's helper functions).
    struct Token {
        uint8_t kind;          // 0..9 operands, 14/15 registers, 25 empty
        uint8_t indexRegister;
        uint8_t reg;
        uint8_t op;            // opcode-table row of the following operator; 0 none
        bool prefix;           // a prefix-operator token
        union {
            PScriptVariable* variable;
            int32_t integer;
            float real;
            AMM_ObjectProperty* property;
        } value;
    };
    // One wanted result: type 0 real, 1 integer, 2/3 whole real/int array,
    // -1 the expression's own type; the register is filled in.
    struct Result {
        int32_t type;
        int32_t reg;
    };

private:
    enum Mode : int32_t {
        ModeTop = 0,
        ModeBody = 1,
        ModeIndex = 3,
        ModeParenthesis = 4,
        ModeInitialiser = 6,
        ModeArguments = 7
    };
    // What a body's statements may do beyond plain statements.
    enum class Clause : uint8_t { Body, ForInit, ForCondition, ForIncrement, ReturnValue };

    struct Lexeme;

    bool compileList(Mode mode, Result* results, int32_t resultCount, Clause clause);
    // The steps of compileList. A step's empty answer means the list goes on;
    // otherwise it is the list's result.
    struct ListContext {
        Mode mode;
        Result* results;
        int32_t resultCount;
        Clause clause;
        int32_t blocksOpened;
        bool expressionMode() const;
    };
    std::optional<bool> compilePunct(ListContext& list, const Lexeme& lexeme);
    std::optional<bool> compileCloseBrace(ListContext& list, const Lexeme& lexeme);
    bool compileUnaryOrMinus(const Lexeme& lexeme);
    bool compileBinary(const Lexeme& lexeme);
    bool fail(int32_t code);
    bool failed() const { return errorCode != 0; }

    // Characters and lexemes.
    char at(int32_t position) const;
    void skipBlanks();
    bool skipSpacesOnly();
    bool nextLexeme(Lexeme& lexeme);
    bool readNumber(Lexeme& lexeme);
    bool findBlockEnd(int32_t from);

    // Statements.
    bool pathFollows(int32_t from) const;
    bool handleName(Mode mode, const char* name, Clause clause, bool& statementDone);
    bool compileVariable(Mode mode, const PScriptVariable* variable);
    bool compileStatementKeyword(Mode mode, const char* name, Clause clause, bool& statementDone);
    bool compileBreak(Mode mode, Clause clause);
    const PScriptFunction* lookupFunction(const char* name);
    bool compileDeclaration(int32_t type, bool& statementDone);
    bool readTypeAfterConst(int32_t& type);
    bool readArraySize(int32_t& size);
    bool endDeclaration(PScriptVariable* variable, int32_t size, bool& statementDone);
    bool compileFunctionDefinition(int32_t type, const char* name);
    bool compileIf();
    bool compileElse();
    bool compileFor();
    bool compileReturn(Clause clause);
    bool compileArguments(const char* letters, int32_t count, Result* results);
    void placeCallRegisters(int32_t savedFloat, int32_t savedInt, const char* letters, int32_t count,
                            const Result* results);
    bool compileCall(const char* name);
    struct ObjectPath;
    bool compilePath(const char* firstSegment);
    bool readPath(const char* firstSegment, ObjectPath& path);
    bool compileMethodCall(const ObjectPath& path);
    bool compileArrayInitialiser(PScriptVariable* array);
    bool compileIndex(uint8_t& reg);
    bool compileNested(Mode mode, Result* results, int32_t resultCount, Clause clause);
    bool endStatement(Result* results, int32_t resultCount, Clause clause);

    // Blocks and scopes.
    void enterBlock();
    void leaveBlock();

    // Tokens and expression emission.
    Token& current() { return tokens[tokenCount]; }
    bool hasOperand() const;
    bool statementEmpty() const;
    bool startToken();
    bool setOperator(uint8_t op);
    bool setOperand(const Token& operand);
    bool emitExpression(int32_t first, Result* results, int32_t resultCount);
    bool prepareTokens(int32_t first, int32_t last);
    bool loadOperands(int32_t first, int32_t last);
    bool emitOperators(int32_t first, int32_t last);
    bool emitPostfixSteps(int32_t first, int32_t last);
    bool moveResults(int32_t first, int32_t last, Result* results, int32_t resultCount);
    bool moveResult(const Token& token, Result& wanted);
    bool allocateRegister(bool integer, uint8_t& reg);
    bool emitLoad(int32_t tokenIndex, int32_t first);
    bool emitStore(const Token& token);
    bool applyPrefixes(int32_t tokenIndex, int32_t first);
    bool emitBinary(const Token& left, const Token& right);
    bool emit(uint8_t opcode, uint8_t firstRegister, uint8_t secondRegister, int32_t operand,
              uint8_t tag = PScriptTagControl);
    bool emitReal(uint8_t opcode, uint8_t firstRegister, float value, uint8_t tag);
    bool emitPointer(uint8_t opcode, uint8_t tag, uint8_t firstRegister, uint8_t secondRegister, void* pointer,
                     PScriptHandler handler);
    void noteSkippedOperator(char character);
    void resetStatement();
    /// [any] The scanner and statement state a compilation starts from
    /// (position, line, tokens, counters, nesting, the error).
    void clearScanner(int32_t firstLine);

    // Text.
    const char* text = nullptr;
    int32_t limit = 0;              // characters readable
    int32_t overridePosition = -1;  // reads as ';' (the end of a for increment clause)
    int32_t windowEnd = -1;         // while >= 0 nothing at or after it is readable
    int32_t position = 0;
    int32_t line = 0;

    // Registers, tokens, statement state.
    int32_t floatCounter = 0;
    int32_t intCounter = 0;
    Token tokens[kTokens] = {};
    int32_t tokenCount = 0;
    int32_t statementFirst = 0;
    int32_t argumentCount = 0;
    int32_t nesting = 0;
    int32_t pathCount = 0;
    bool inFunction = false;
    bool inLoop = false;
    int32_t functionResultType = 0;
    bool elseMark = false;
    uint8_t elseRegister = 0;

    int32_t errorCode = 0;
    int32_t failLine = 0;
    bool skippedOperatorLogged = false;

    friend struct AM_ScriptMachineInspector; // tests compare a reset compiler with a new one
};
