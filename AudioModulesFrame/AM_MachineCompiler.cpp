// Characters, lexemes, tokens and the entry point of the script compiler.
// Statements are in AM_MachineCompiler_Statements.cpp, the expression
// emission (token table to instructions) in AM_MachineCompiler_Emit.cpp.

#include "AudioModulesFrame/AM_MachineCompiler.h"

#include "AudioModulesFrame/AM_MachineCompilerInternal.h"
#include "AudioModulesFrame/KeyWordMan.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <cstring>
#include <new>

using namespace AM_CompilerText;

// The base machine gets the keyword manager first; the compiler then opens the outermost scope,
// whose depth of 1 stands for a block already entered.
AM_MachineCompiler::AM_MachineCompiler(KeyWordMan* keywordManager) : AM_PScript(keywordManager)
{
    scope = new ExpScope(nullptr, 1, this);
    // A zeroed token has kind 0, which is an operand kind, so each entry must be marked empty
    // before hasOperand or statementEmpty reads it.
    for (Token& token : tokens)
        token.kind = kTokenEmpty;
}

void AM_MachineCompiler::reset(KeyWordMan* keywordManager)
{
    AM_PScript::reset(keywordManager);
    scope = new ExpScope(nullptr, 1, this);
    text = nullptr;
    limit = 0;
    clearScanner(0);
    // clearScanner leaves these four alone, so they carry over from one script block to the next.
    // pathCount has to: kMaxPaths bounds the accessors made for the whole machine, failed blocks
    // included.
    argumentCount = 0;
    pathCount = 0;
    functionResultType = 0;
    elseRegister = 0;
}

// Shared by reset and by each compileAndRun. Code, scopes and block depth stay untouched, so a
// later block of the same patch still builds on what earlier ones left.
void AM_MachineCompiler::clearScanner(int32_t firstLine)
{
    position = 0;
    line = firstLine;
    overridePosition = -1;
    windowEnd = -1;
    errorCode = 0;
    failLine = firstLine;
    skippedOperatorLogged = false;
    for (Token& token : tokens) {
        token = Token{};
        token.kind = kTokenEmpty;
    }
    tokenCount = 0;
    statementFirst = 0;
    floatCounter = 0;
    intCounter = 0;
    nesting = 0;
    inFunction = false;
    inLoop = false;
    elseMark = false;
}

// Only the first error is kept: callers on the way out may fail again, and that must not hide the
// original code and line. The constant false lets a caller write "return fail(...)".
bool AM_MachineCompiler::fail(int32_t code)
{
    if (errorCode == 0) {
        errorCode = code;
        failLine = line;
    }
    return false;
}

// --- characters -------------------------------------------------------------------------

char AM_MachineCompiler::at(int32_t index) const
{
    // Reading outside the text yields '\0', so callers may look ahead at position + 1 without a
    // check, and a null text is never touched because its limit is 0.
    if (index < 0 || index >= limit)
        return '\0';
    // The window is tested before the override, so a ';' placed at or behind the window end would
    // not be seen.
    if (windowEnd >= 0 && index >= windowEnd)
        return '\0';
    if (index == overridePosition)
        return ';';
    return text[index];
}

void AM_MachineCompiler::skipBlanks()
{
    for (;;) {
        const char c = at(position);
        if (c == ' ' || c == '\t') {
            ++position;
        } else if (c == '\n' || c == '\r') {
            const char n = at(position + 1);
            // Two different break characters in a row are one line end, two equal ones are two:
            // "\r\n" advances by 2 and counts one line, "\n\n" takes two turns and counts two.
            position += ((n == '\n' || n == '\r') && n != c) ? 2 : 1;
            ++line;
        } else if (c == '/' && at(position + 1) == '/') {
            // Stops in front of the line break so that the next turn counts the line. A "?>"
            // inside a comment is passed over and does not end the block.
            while (at(position) != '\0' && at(position) != '\n' && at(position) != '\r')
                ++position;
        } else if (c == '/' && at(position + 1) == '*') {
            position += 2;
            // A comment that is never closed runs to the end of the readable text without an
            // error; nextLexeme then reports End.
            for (;;) {
                const char d = at(position);
                if (d == '\0')
                    break;
                if (d == '*' && at(position + 1) == '/') {
                    position += 2;
                    break;
                }
                if (d == '\n' || d == '\r') {
                    const char n = at(position + 1);
                    position += ((n == '\n' || n == '\r') && n != d) ? 2 : 1;
                    ++line;
                } else {
                    ++position;
                }
            }
        } else {
            return;
        }
    }
}

// Stops at line breaks and comments, so the line count cannot change here. The answer tells
// whether at least one blank was passed.
bool AM_MachineCompiler::skipSpacesOnly()
{
    const int32_t before = position;
    while (at(position) == ' ' || at(position) == '\t')
        ++position;
    return position != before;
}

bool AM_MachineCompiler::readNumber(Lexeme& lexeme)
{
    int length = 0;
    bool point = false;
    auto put = [&](char c) {
        if (length >= kMaxTextLength)
            return false;
        lexeme.text[length++] = c;
        return true;
    };
    // Puts a zero before a leading point without moving on; the loop below then reads the point
    // itself, so ".5" is stored as "0.5".
    if (at(position) == '.' && !put('0'))
        return fail(AM_ScriptErrorNameTooLong);
    for (;;) {
        const char c = at(position);
        if (isDigit(c)) {
            if (!put(c))
                return fail(AM_ScriptErrorNameTooLong);
        } else if (c == '.') {
            if (point)
                return fail(AM_ScriptErrorSecondPoint);
            point = true;
            if (!put(c))
                return fail(AM_ScriptErrorNameTooLong);
        } else {
            break;
        }
        ++position;
    }
    // The suffix is consumed but not stored, and needs a point before it: "1.5f" gives the text
    // "1.5", while "2f" is an error.
    if (at(position) == 'f') {
        if (!point)
            return fail(AM_ScriptErrorRealSuffix);
        ++position;
    }
    lexeme.text[length] = '\0';
    lexeme.kind = Lexeme::Kind::Number;
    // The point alone decides the type: "3." is real, "3" is an integer. Signs never get here, as
    // '-' is a lexeme of its own.
    lexeme.isReal = point;
    if (point) {
        lexeme.real = 0.0f;
        scanFormatted(lexeme.text, "%f", &lexeme.real);
    } else {
        lexeme.integer = 0;
        scanFormatted(lexeme.text, "%d", &lexeme.integer);
    }
    return true;
}

bool AM_MachineCompiler::nextLexeme(Lexeme& lexeme)
{
    static constexpr const char* twoCharacter[] = {"*=", "/=", "+=", "++", "-=", "--",
                                                   "!=", "==", "<=", "<<", ">=", ">>"};
    for (;;) {
        skipBlanks();
        // Set again on each turn, so the start never includes blanks or skipped characters.
        lexeme.start = position;
        lexeme.text[0] = '\0';
        const char c = at(position);
        if (c == '\0') {
            lexeme.kind = Lexeme::Kind::End;
            return true;
        }
        // Must come before the skipping at the end of the loop, which would drop the '?' and leave
        // the '>' to be read as an operator.
        if (c == '?' && at(position + 1) == '>') {
            position += 2;
            lexeme.kind = Lexeme::Kind::ScriptEnd;
            return true;
        }
        if (isNameStart(c)) {
            int length = 0;
            while (isNameChar(at(position))) {
                // Characters past the limit are counted but not stored: the buffer is not overrun,
                // the whole name is consumed, and the check below rejects it.
                if (length < AM_Symbol::kMaxNameLength)
                    lexeme.text[length] = at(position);
                ++length;
                ++position;
            }
            if (length > AM_Symbol::kMaxNameLength)
                return fail(AM_ScriptErrorNameTooLong);
            lexeme.text[length] = '\0';
            lexeme.kind = Lexeme::Kind::Name;
            return true;
        }
        if (isDigit(c) || (c == '.' && isDigit(at(position + 1))))
            return readNumber(lexeme);
        // strchr also matches the terminating zero, but '\0' has already been answered as End
        // above.
        if (std::strchr("*/+-=!<>()[],.;{}", c)) {
            lexeme.kind = Lexeme::Kind::Punct;
            const char n = at(position + 1);
            // Pairs are tried before single characters, so "<=" never splits. "a---b" reads as a,
            // "--", "-", b, while "x=-1" gives "=" and then "-".
            for (const char* pair : twoCharacter) {
                if (pair[0] == c && pair[1] == n) {
                    lexeme.text[0] = c;
                    lexeme.text[1] = n;
                    lexeme.text[2] = '\0';
                    position += 2;
                    return true;
                }
            }
            lexeme.text[0] = c;
            lexeme.text[1] = '\0';
            ++position;
            return true;
        }
        // Every other character is skipped; the operators the language does
        // not have are reported once per block.
        if (isSkippedOperator(c))
            noteSkippedOperator(c);
        ++position;
    }
}

void AM_MachineCompiler::noteSkippedOperator(char character)
{
    if (skippedOperatorLogged)
        return;
    skippedOperatorLogged = true;
    logMessage("Script line %d: '%c' is not an operator of the script language and was skipped\n", line,
               character);
}

// The error may have struck while a for clause had its window or ';' override set, which would
// hide the real text, so both are dropped first. Going through skipBlanks keeps the line count
// right and ignores a "?>" in a comment.
bool AM_MachineCompiler::findBlockEnd(int32_t from)
{
    overridePosition = -1;
    windowEnd = -1;
    position = from;
    for (;;) {
        skipBlanks();
        const char c = at(position);
        if (c == '\0')
            return false;
        if (c == '?' && at(position + 1) == '>') {
            position += 2;
            return true;
        }
        ++position;
    }
}

// --- tokens ---------------------------------------------------------------------------------

bool AM_MachineCompiler::hasOperand() const
{
    // An entry that holds only a prefix operator is still waiting for its operand, so it does not
    // count as one.
    const uint8_t kind = tokens[tokenCount].kind;
    return kind != kTokenEmpty && !tokens[tokenCount].prefix;
}

// tokenCount is the index of the current entry, not a number of entries; a nested statement may
// start above 0, hence the comparison with statementFirst.
bool AM_MachineCompiler::statementEmpty() const
{
    return tokenCount == statementFirst && tokens[tokenCount].kind == kTokenEmpty;
}

bool AM_MachineCompiler::startToken()
{
    // With 128 entries the highest index handed out is 126; the last entry stays unused.
    if (tokenCount + 1 >= kTokens - 1)
        return fail(AM_ScriptErrorTooManyTokens);
    ++tokenCount;
    tokens[tokenCount] = Token{};
    tokens[tokenCount].kind = kTokenEmpty;
    return true;
}

// An operator is stored with the operand on its left. "a + b" becomes entry 0 with a and '+', and
// entry 1 with b, whose operator is filled in later.
bool AM_MachineCompiler::setOperator(uint8_t op)
{
    current().op = op;
    return startToken();
}

bool AM_MachineCompiler::setOperand(const Token& operand)
{
    Token& token = current();
    token = operand;
    // A copied token may bring an operator along; left in place, it would keep endStatement from
    // marking this entry as the end of the expression.
    token.op = 0;
    token.prefix = false;
    return true;
}

void AM_MachineCompiler::resetStatement()
{
    tokenCount = statementFirst;
    tokens[tokenCount] = Token{};
    tokens[tokenCount].kind = kTokenEmpty;
    // Registers live for one statement only; the next one allocates from 0 again.
    floatCounter = 0;
    intCounter = 0;
}

bool AM_MachineCompiler::emit(uint8_t opcode, uint8_t firstRegister, uint8_t secondRegister, int32_t operand,
                              uint8_t tag)
{
    if (!append(opcode, tag, firstRegister, secondRegister, operand))
        return fail(AM_ScriptErrorCodeStoreFull);
    return true;
}

bool AM_MachineCompiler::emitReal(uint8_t opcode, uint8_t firstRegister, float value, uint8_t tag)
{
    if (!emit(opcode, firstRegister, 0, 0, tag))
        return false;
    // emit takes an integer operand, which would turn 2.5 into 2, so the real value is written
    // into the instruction just appended.
    code[codeLength - 1].operand.real = value;
    return true;
}

bool AM_MachineCompiler::emitPointer(uint8_t opcode, uint8_t tag, uint8_t firstRegister, uint8_t secondRegister,
                                     void* pointer, PScriptHandler handler)
{
    if (!appendPointer(opcode, tag, firstRegister, secondRegister, pointer, handler))
        return fail(AM_ScriptErrorCodeStoreFull);
    return true;
}

// --- blocks -----------------------------------------------------------------------------------

void AM_MachineCompiler::enterBlock()
{
    // Blocks deepen the current scope instead of creating one each. A scope made here starts at
    // depth 0, so that enter brings it to 1 like the constructor's.
    ++blockDepth;
    if (!scope)
        scope = new ExpScope(nullptr, 0, this);
    scope->enter();
}

void AM_MachineCompiler::leaveBlock()
{
    // leave answers zero when the scope's last block closes; only then is it deleted, with its
    // parent read beforehand.
    if (scope && !scope->leave()) {
        ExpScope* parent = scope->parent;
        delete scope;
        scope = parent;
    }
    // Must run before the decrement, while blockDepth still names the block being left.
    retireVariables(blockDepth);
    --blockDepth;
}

// --- entry ---------------------------------------------------------------------------------------

int32_t AM_MachineCompiler::compileAndRun(const char* source, int32_t firstLine, int32_t length)
{
    text = source;
    limit = 0;
    // A length of 0 or less means up to the terminator, capped so that the count fits 32 bits. A
    // null source keeps limit 0 and compiles as an empty block.
    if (source)
        limit = length > 0 ? static_cast<int32_t>(strnlen(source, static_cast<std::size_t>(length)))
                           : static_cast<int32_t>(strnlen(source, 0x7fffffff));
    clearScanner(firstLine);

    // Code length, block depth and the head of the function list mark the state to roll back to if
    // compiling fails.
    const int32_t first = codeLength;
    const int32_t depthAtStart = blockDepth;
    AM_Symbol* functionMark = keywords ? keywords->getFunctionList() : nullptr;

    bool compiled = false;
    try {
        compiled = compileList(ModeTop, nullptr, 0, Clause::Body);
    } catch (const std::bad_alloc&) {
        // Turned into an ordinary error so that running out of memory takes the same rollback path
        // below.
        compiled = fail(AM_ScriptErrorOutOfMemory);
    }
    if (compiled) {
        // A break whose loop never closed would jump to itself.
        for (int32_t i = first; i < codeLength; ++i)
            if (code[i].tag == PScriptTagPendingBreak)
                compiled = fail(AM_ScriptErrorBreakLevel);
    }

    if (!compiled) {
        const int32_t errorAt = position;
        codeLength = first;
        if (keywords)
            keywords->dropFunctionsAfter(functionMark);
        // Closes the blocks the error left open, which frees their scopes and retires their
        // variables.
        while (blockDepth > depthAtStart)
            leaveBlock();
        inFunction = false;
        inLoop = false;
        findBlockEnd(errorAt);
        // Logs failLine, since findBlockEnd has already moved line on to the end of the block.
        logMessage("ERROR: Script error %d in line %d; the script block from line %d was not run\n", errorCode,
                   failLine, firstLine);
        return position;
    }

    // Close the new code: an "end of line", and behind it a "stop" with an
    // empty handler that the next block overwrites.
    const int32_t end = codeLength;
    // Both entries are written directly, not through append, so the store needs room for two past
    // codeLength. With end at 120, the end of line goes to 120, the stop to 121, and the next
    // block starts at 121.
    PScriptInstruction& endOfLine = code[end];
    endOfLine = {};
    endOfLine.tag = PScriptTagControl;
    endOfLine.opcode = PScriptOpEndOfLine;
    endOfLine.operand.integer = line;
    endOfLine.handler = PScriptOpcodeTable[PScriptOpEndOfLine].handler;
    PScriptInstruction& stop = code[end + 1];
    stop = {};
    stop.tag = PScriptTagControl;
    stop.opcode = PScriptOpStop;
    codeLength = end + 1;
    noteCodeLength();

    const int32_t runResult = runCode(first, end);
    // Set again because the next block has to start at the stop, whatever the run did to
    // codeLength. After a run error the code and functions stay, unlike after a failed compile.
    codeLength = end + 1;
    if (runResult != 0) {
        errorCode = runResult;
        if (runResult == AM_ScriptErrorStepCap)
            logMessage("ERROR: Script from line %d stopped after %d steps\n", firstLine, stepCounter - 1);
        else if (runResult == AM_ScriptErrorCallDepth)
            logMessage("ERROR: Script from line %d stopped: calls nested deeper than %d\n", firstLine,
                       kMaxCallDepth);
        else
            logMessage("ERROR: Script from line %d stopped with error %d\n", firstLine, runResult);
    }
    return position;
}

// --- statement lists -----------------------------------------------------------------------------

bool AM_MachineCompiler::compileNested(Mode mode, Result* results, int32_t resultCount, Clause clause)
{
    if (nesting >= kMaxNesting)
        return fail(AM_ScriptErrorNestingTooDeep);
    ++nesting;
    const int32_t savedStatementFirst = statementFirst;
    const bool ok = compileList(mode, results, resultCount, clause);
    // Only statementFirst is put back, also on failure; the register counters that endStatement
    // zeroes are not restored here.
    statementFirst = savedStatementFirst;
    --nesting;
    return ok;
}

bool AM_MachineCompiler::endStatement(Result* results, int32_t resultCount, Clause clause)
{
    if (statementEmpty()) {
        if (clause == Clause::ForCondition && results && resultCount > 0) {
            // An empty loop condition holds.
            uint8_t reg = 0;
            // So "for (;;)" gets the integer 1 as its condition and loops until something else
            // leaves it.
            if (!allocateRegister(true, reg) || !emit(PScriptOpLoadImmI, reg, 0, 1, 7))
                return false;
            results[0].reg = reg;
            if (!emit(PScriptOpEndOfLine, 0, 0, line))
                return false;
        } else if (clause == Clause::ReturnValue) {
            return fail(AM_ScriptErrorMissingOperand);
        }
        resetStatement();
        return true;
    }
    // Catches "a + ;": the operator opened a new entry that is still empty, so the statement is
    // not empty but lacks its last operand.
    if (!hasOperand())
        return fail(AM_ScriptErrorMissingOperand);
    if (current().op == 0)
        current().op = PScriptOpResultEnd;
    // A lone operand whose value nobody wants makes no code. With results wanted, as for a
    // condition, even a single operand has to be loaded into a register.
    if (tokenCount > statementFirst || results) {
        if (!emitExpression(statementFirst, results, resultCount))
            return false;
        if (!emit(PScriptOpEndOfLine, 0, 0, line))
            return false;
    }
    resetStatement();
    return true;
}

