// Statement lists, names, declarations, control flow, calls and paths of the
// script compiler.

#include "AudioModulesFrame/AM_MachineCompiler.h"

#include "AudioModulesFrame/AMM_ObjectAccessor.h"
#include "AudioModulesFrame/AM_MachineCompilerInternal.h"
#include "AudioModulesFrame/KeyWordMan.h"

#include <cstring>
#include <memory>
#include <optional>

using namespace AM_CompilerText;

// Reads lexemes until the construct named by mode is complete. Nested constructs come back here
// through compileNested, so parentheses, indexes, arguments, initialisers and bodies share this
// loop. Operands and operators only collect in the token table; their code is emitted when a
// closing lexeme or ';' arrives.
bool AM_MachineCompiler::compileList(Mode mode, Result* results, int32_t resultCount, Clause clause)
{
    argumentCount = 0;
    // Tokens below this index belong to the enclosing lists; this list emits and clears only from
    // here upwards.
    statementFirst = tokenCount;
    tokens[tokenCount] = Token{};
    tokens[tokenCount].kind = kTokenEmpty;
    ListContext list{mode, results, resultCount, clause, 0};

    for (;;) {
        if (failed())
            return false;
        Lexeme lexeme;
        if (!nextLexeme(lexeme))
            return false;

        switch (lexeme.kind) {
        case Lexeme::Kind::End:
        case Lexeme::Kind::ScriptEnd:
            if (mode == ModeTop)
                return true; // pending tokens of a statement without ';' are dropped
            // Moves back to the end lexeme so that the enclosing list reads it too. An unbraced
            // body that is still empty may stop here, while an open block or a half-read
            // expression fails.
            position = lexeme.start;
            if (mode == ModeBody && clause == Clause::Body && list.blocksOpened == 0 && statementEmpty())
                return true;
            return fail(AM_ScriptErrorEndInNested);

        case Lexeme::Kind::Number: {
            Token token{};
            if (lexeme.isReal) {
                token.kind = 6;
                token.value.real = lexeme.real;
            } else {
                token.kind = 7;
                token.value.integer = lexeme.integer;
            }
            setOperand(token);
            break;
        }

        case Lexeme::Kind::Name: {
            bool statementDone = false;
            if (!handleName(mode, lexeme.text, clause, statementDone))
                return false;
            // A finished statement ends a body only if the body has no braces; inside braces the
            // list goes on to the matching '}'.
            if (statementDone && mode == ModeBody && list.blocksOpened == 0)
                return true;
            break;
        }

        case Lexeme::Kind::Punct:
            if (const std::optional<bool> done = compilePunct(list, lexeme))
                return *done;
            break;
        }
    }
}

bool AM_MachineCompiler::ListContext::expressionMode() const
{
    return mode == ModeIndex || mode == ModeParenthesis || mode == ModeInitialiser || mode == ModeArguments;
}

// An empty optional tells compileList to go on reading. A value ends the list, and fail() converts
// to an engaged false, so an error stops it as well.
std::optional<bool> AM_MachineCompiler::compilePunct(ListContext& list, const Lexeme& lexeme)
{
    const Mode mode = list.mode;
    const char c = lexeme.text[0];
    if (lexeme.is(";")) {
        if (list.expressionMode())
            return fail(AM_ScriptErrorSemicolonNested);
        if (!endStatement(list.results, list.resultCount, list.clause))
            return false;
        // This ends unbraced bodies and also each clause of a `for` header, since those clauses
        // are compiled in ModeBody.
        if (mode == ModeBody && list.blocksOpened == 0)
            return true;
        return std::nullopt;
    }
    if (lexeme.is("{")) {
        // A block may open only where a statement could start, and not inside a `for` header
        // clause or a return value.
        if (list.expressionMode() || !statementEmpty())
            return fail(AM_ScriptErrorBraceInExpression);
        if (list.clause != Clause::Body)
            return fail(AM_ScriptErrorBraceInExpression);
        enterBlock();
        ++list.blocksOpened;
        return std::nullopt;
    }
    if (lexeme.is("}"))
        return compileCloseBrace(list, lexeme);
    if (lexeme.is(")") || lexeme.is("]")) {
        // The closing character has to match the mode the list was opened with, so `(a]` and `[a)`
        // fail here.
        const bool matches = (c == ')' && (mode == ModeParenthesis || mode == ModeArguments)) ||
                             (c == ']' && mode == ModeIndex);
        if (!matches)
            return fail(c == ')' ? AM_ScriptErrorParenClose : AM_ScriptErrorBracketClose);
        // Only an argument list may be empty, as in `f()`. The count is set to 0 because
        // emitExpression, which normally sets it, does not run.
        if (statementEmpty()) {
            if (mode != ModeArguments)
                return fail(AM_ScriptErrorEmptyParentheses);
            argumentCount = 0;
            return true;
        }
        if (!hasOperand())
            return fail(AM_ScriptErrorMissingOperand);
        current().op = PScriptOpResultEnd;
        return emitExpression(statementFirst, list.results, list.resultCount);
    }
    if (lexeme.is(",")) {
        if (mode != ModeArguments && mode != ModeInitialiser)
            return fail(AM_ScriptErrorCommaOutsideList);
        if (!hasOperand())
            return fail(AM_ScriptErrorMissingOperand);
        // Nothing is emitted at a comma. The whole list stays one token range, emitted at its
        // closing bracket, where each ArgumentEnd yields one result.
        if (!setOperator(PScriptOpArgumentEnd))
            return false;
        return std::nullopt;
    }
    if (lexeme.is("(")) {
        // The '(' of a call is consumed while its name is handled, so one that follows an operand
        // here belongs to nothing.
        if (hasOperand())
            return fail(AM_ScriptErrorParenAfterOperand);
        // Type -1 lets the inner expression choose: `(i + 1.5)` with an int i gives an int value,
        // as its left operand is int.
        Result inner{-1, 0};
        if (!compileNested(ModeParenthesis, &inner, 1, Clause::Body))
            return false;
        Token token{};
        // The outer expression sees a finished register value. The code of the inner one is
        // already emitted, so it runs before the operands of the outer expression load.
        token.kind = inner.type == 0 ? 14 : 15;
        token.reg = static_cast<uint8_t>(inner.reg);
        setOperand(token);
        return std::nullopt;
    }
    if (lexeme.is("["))
        return fail(AM_ScriptErrorBracketOutsideName);
    if (lexeme.is("."))
        return fail(AM_ScriptErrorPointOutsideName);
    if (lexeme.is("++") || lexeme.is("--") || lexeme.is("-") || lexeme.is("!"))
        return compileUnaryOrMinus(lexeme) ? std::nullopt : std::optional<bool>(false);
    return compileBinary(lexeme) ? std::nullopt : std::optional<bool>(false);
}

// The same character may close an initialiser, close a block of this list, or belong to an
// enclosing list; the mode and blocksOpened decide which.
std::optional<bool> AM_MachineCompiler::compileCloseBrace(ListContext& list, const Lexeme& lexeme)
{
    const Mode mode = list.mode;
    if (mode == ModeInitialiser) {
        if (statementEmpty()) {
            argumentCount = 0;
            return true;
        }
        if (!hasOperand())
            return fail(AM_ScriptErrorMissingOperand);
        current().op = PScriptOpResultEnd;
        return emitExpression(statementFirst, list.results, list.resultCount);
    }
    if (list.expressionMode() || !statementEmpty())
        return fail(AM_ScriptErrorCloseBraceInExpression);
    if (list.blocksOpened == 0) {
        if (mode == ModeBody && list.clause != Clause::Body)
            return fail(AM_ScriptErrorCloseBraceInExpression);
        if (mode == ModeBody) {
            // The '}' of the enclosing block ends a body that did not open one.
            position = lexeme.start;
            return true;
        }
        // At top level a '}' can only close a block that is open, so a depth of 0 means there is
        // one too many.
        if (blockDepth <= 0)
            return fail(AM_ScriptErrorUnbalancedBrace);
    } else {
        --list.blocksOpened;
    }
    leaveBlock();
    resetStatement();
    // The brace that closes the body's outermost block also ends the body.
    if (mode == ModeBody && list.blocksOpened == 0)
        return true;
    return std::nullopt;
}

// Whether the current token already has an operand separates the meanings: `x++` from `++x`, and
// subtraction from negation.
bool AM_MachineCompiler::compileUnaryOrMinus(const Lexeme& lexeme)
{
    const char c = lexeme.text[0];
    if (lexeme.is("++") || lexeme.is("--")) {
        const bool increment = c == '+';
        if (hasOperand()) {
            const uint8_t kind = current().kind;
            const bool lvalue = kind <= 3 || kind == 8 || kind == 9;
            if (!lvalue)
                return fail(AM_ScriptErrorIncrementTarget);
            // The operand is entered twice. The first token carries the postfix opcode and is
            // stepped at the end; the copy takes part in the expression with the old value.
            const Token copy = current();
            if (!setOperator(increment ? PScriptOpPostIncF : PScriptOpPostDecF))
                return false;
            setOperand(copy);
        } else {
            Token& token = current();
            // The prefix gets a token of its own before its operand. The F opcode is recorded here
            // because the operand's type is not known yet; emission adds the integer form.
            token.kind = kTokenPrefix;
            token.prefix = true;
            if (!setOperator(increment ? PScriptOpPreIncF : PScriptOpPreDecF))
                return false;
        }
        return true;
    }
    // '-' or '!'
    if (hasOperand()) {
        if (c == '!')
            return fail(AM_ScriptErrorNotAfterOperand);
        return setOperator(PScriptOpSub);
    }
    Token& token = current();
    token.kind = kTokenPrefix;
    token.prefix = true;
    return setOperator(c == '-' ? PScriptOpNegF : PScriptOpNotF);
}

// Emits nothing: the operator is stored with the operand to its left, and emitOperators later
// orders it by its group.
bool AM_MachineCompiler::compileBinary(const Lexeme& lexeme)
{
    // Two-operand operators and assignments.
    struct Binary {
        const char* text;
        // Opcode of the float form; emitBinary adds the offset for the operand types.
        uint8_t op;
        int32_t missingOperand;
        bool assignment;
    };
    static constexpr Binary binaries[] = {
        {"*", PScriptOpMul, AM_ScriptErrorTimesWithoutOperand, false},
        {"/", PScriptOpDiv, AM_ScriptErrorDivideWithoutOperand, false},
        {"+", PScriptOpAdd, AM_ScriptErrorPlusWithoutOperand, false},
        {"*=", PScriptOpMulAssign, AM_ScriptErrorAssignWithoutOperand, true},
        {"/=", PScriptOpDivAssign, AM_ScriptErrorAssignWithoutOperand, true},
        {"+=", PScriptOpAddAssign, AM_ScriptErrorAssignWithoutOperand, true},
        {"-=", PScriptOpSubAssign, AM_ScriptErrorAssignWithoutOperand, true},
        {"=", PScriptOpAssign, AM_ScriptErrorAssignWithoutOperand, true},
        {"==", PScriptOpEqual, AM_ScriptErrorAssignWithoutOperand, false},
        {"!=", PScriptOpNotEqual, AM_ScriptErrorAssignWithoutOperand, false},
        {"<", PScriptOpLess, AM_ScriptErrorAssignWithoutOperand, false},
        {"<=", PScriptOpLessEqual, AM_ScriptErrorAssignWithoutOperand, false},
        {"<<", PScriptOpShl, AM_ScriptErrorAssignWithoutOperand, false},
        {">", PScriptOpGreater, AM_ScriptErrorAssignWithoutOperand, false},
        {">=", PScriptOpGreaterEqual, AM_ScriptErrorAssignWithoutOperand, false},
        {">>", PScriptOpShr, AM_ScriptErrorAssignWithoutOperand, false},
    };
    const Binary* found = nullptr;
    // Whole texts are compared, so `<`, `<=` and `<<` cannot be confused and the order of the
    // table has no effect.
    for (const Binary& b : binaries)
        if (std::strcmp(b.text, lexeme.text) == 0)
            found = &b;
    if (!found)
        return fail(lexeme.text[1] != '\0' ? AM_ScriptErrorAssignWithoutOperand : AM_ScriptErrorPointOutsideName);
    if (!hasOperand())
        return fail(found->missingOperand);
    // The target's kind is known at this point, so `3 = x` fails here before any code for the
    // assignment exists. A prefix in front of the target is found later, in loadOperands.
    if (found->assignment) {
        const uint8_t kind = current().kind;
        if (kind == 4 || kind == 5)
            return fail(AM_ScriptErrorWholeArray);
        if (!(kind <= 3 || kind == 8 || kind == 9))
            return fail(AM_ScriptErrorAssignTarget);
    }
    return setOperator(found->op);
}

// --- names ---------------------------------------------------------------------------------------

bool AM_MachineCompiler::pathFollows(int32_t from) const
{
    // Only looks ahead; position does not move. Brackets are counted, so `a[b[1]].c` is followed
    // to the '.' after the outer ']'. A blank before '[' or '.' means no path, and reaching the
    // end of the text inside a bracket gives false.
    int32_t p = from;
    while (at(p) == '[') {
        int depth = 0;
        for (;;) {
            const char c = at(p);
            if (c == '\0')
                return false;
            ++p;
            if (c == '[')
                ++depth;
            else if (c == ']' && --depth == 0)
                break;
        }
    }
    return at(p) == '.';
}

// The order of the tests matters. A path is tried first, so its first segment needs no declaration
// and wins over a variable of the same name. Type words, variables and statement keywords come
// next, and a name is taken as a call only when none of these fits.
bool AM_MachineCompiler::handleName(Mode mode, const char* name, Clause clause, bool& statementDone)
{
    const bool expressionMode = mode != ModeTop && mode != ModeBody;
    const bool afterPrefix = tokenCount > statementFirst && tokens[tokenCount - 1].prefix && !hasOperand();
    const bool atStart = statementEmpty();

    // An object path: the name is followed by '.', possibly after index groups.
    if (typeKeyword(name) == -1 && pathFollows(position))
        return compilePath(name);

    const int32_t type = typeKeyword(name);
    if (type != -1) {
        if (afterPrefix)
            return fail(AM_ScriptErrorDeclarationAfterPrefix);
        // Declarations are allowed at the start of a statement in a body or in the first clause of
        // a `for`, not in its condition or increment or in a return value.
        if (!atStart || expressionMode || (clause != Clause::Body && clause != Clause::ForInit))
            return fail(AM_ScriptErrorTypeNotAtStart);
        if (at(position) != ' ' && at(position) != '\t')
            return fail(AM_ScriptErrorTypeWithoutBlank);
        // A declaration after an `if` separates it from a later `else`.
        elseMark = false;
        return compileDeclaration(type, statementDone);
    }

    if (const PScriptVariable* variable = findVariable(name))
        return compileVariable(mode, variable);

    if (isStatementKeyword(name)) {
        if (afterPrefix)
            return fail(AM_ScriptErrorKeywordAfterPrefix);
        return compileStatementKeyword(mode, name, clause, statementDone);
    }

    {
        const int32_t saved = position;
        skipSpacesOnly();
        if (at(position) == '(') {
            ++position;
            return compileCall(name);
        }
        position = saved;
    }
    return fail(AM_ScriptErrorUndeclaredName);
}

// Variable kinds 0 and 1 are single values and 2 and 3 are arrays. With an index an array keeps
// its kind (one element); without one the kind rises by 2 to 4 or 5, meaning the array as a whole.
bool AM_MachineCompiler::compileVariable(Mode mode, const PScriptVariable* variable)
{
    Token token{};
    token.value.variable = const_cast<PScriptVariable*>(variable);
    if (variable->kind <= 1) {
        token.kind = static_cast<uint8_t>(variable->kind);
    } else {
        skipSpacesOnly();
        if (at(position) == '[') {
            ++position;
            uint8_t reg = 0;
            // The index code is emitted now, before the statement's own operands load, and its
            // register stays with the token for loading and storing the element.
            if (!compileIndex(reg))
                return false;
            token.kind = static_cast<uint8_t>(variable->kind);
            token.indexRegister = reg;
        } else {
            if (mode == ModeInitialiser)
                return fail(AM_ScriptErrorInitialiserElement);
            // A whole array can only be handed over as an argument; moveResult then checks that
            // the parameter wants an array of that type.
            if (mode != ModeArguments)
                return fail(AM_ScriptErrorWholeArray);
            token.kind = static_cast<uint8_t>(variable->kind + 2);
        }
    }
    return setOperand(token);
}

bool AM_MachineCompiler::compileStatementKeyword(Mode mode, const char* name, Clause clause, bool& statementDone)
{
    const bool expressionMode = mode != ModeTop && mode != ModeBody;
    const bool atStart = statementEmpty();
    // Handled ahead of the general checks because compileBreak tests its position itself and
    // reports errors of its own.
    if (std::strcmp(name, "break") == 0) {
        if (!compileBreak(mode, clause))
            return false;
        statementDone = true;
        return true;
    }
    if (!atStart || expressionMode)
        return fail(AM_ScriptErrorKeywordInStatement);
    if (std::strcmp(name, "return") == 0) {
        if (!compileReturn(clause))
            return false;
        statementDone = true;
        return true;
    }
    if (clause != Clause::Body) {
        return fail(AM_ScriptErrorKeywordInStatement);
    } else if (std::strcmp(name, "if") == 0) {
        if (!compileIf())
            return false;
    } else if (std::strcmp(name, "else") == 0) {
        if (!compileElse())
            return false;
    } else {
        // isStatementKeyword lets five words through and four are handled above, so this one is
        // "for".
        if (!compileFor())
            return false;
    }
    // An if, else or for inside a body does not end it.
    return true;
}

// The jump distance is unknown until the loop ends. The branch is emitted with distance 0 and the
// pending tag, by which compileFor finds it and fills it in.
bool AM_MachineCompiler::compileBreak(Mode mode, Clause clause)
{
    if (mode != ModeBody || clause != Clause::Body || !statementEmpty())
        return fail(AM_ScriptErrorBreakLevel);
    if (!inLoop)
        return fail(AM_ScriptErrorBreakOutsideLoop);
    skipSpacesOnly();
    if (at(position) != ';')
        return fail(AM_ScriptErrorBreakSemicolon);
    ++position;
    elseMark = false;
    if (!emit(PScriptOpBranch, 0, 0, 0, PScriptTagPendingBreak))
        return false;
    resetStatement();
    return true;
}

// With a keyword manager the lookup is left to it; without one only the built-in table is
// searched. The result may point to a descriptor that a later lookup reuses, so it must be copied
// before arguments are compiled.
const PScriptFunction* AM_MachineCompiler::lookupFunction(const char* name)
{
    if (keywords)
        return keywords->findFunctionFor(name, this);
    for (int i = 0; i < PScriptBuiltinCount; ++i)
        if (std::strcmp(PScriptBuiltinTable[i].name, name) == 0)
            return &PScriptBuiltinTable[i];
    return nullptr;
}

// Handles variables and function definitions, which look alike until the character after the name.
// Several names may share one type, but only the last can have an initial value: in `int a = 1,
// b;` the rest after '=' is compiled as an expression, where the comma is an error.
bool AM_MachineCompiler::compileDeclaration(int32_t type, bool& statementDone)
{
    if (type == -2 && !readTypeAfterConst(type))
        return false;

    for (bool firstName = true;; firstName = false) {
        Lexeme lexeme;
        if (!nextLexeme(lexeme))
            return false;
        if (lexeme.kind != Lexeme::Kind::Name)
            return fail(AM_ScriptErrorDeclarationEnd);
        const char* name = lexeme.text;
        if (typeKeyword(name) != -1)
            return fail(AM_ScriptErrorTypeNotAtStart);
        if (isStatementKeyword(name))
            return fail(AM_ScriptErrorKeywordInStatement);
        if (pathFollows(position))
            return fail(AM_ScriptErrorTypeBeforePath);

        // A name followed by '(': a call of a known function, else a definition.
        {
            const int32_t saved = position;
            skipSpacesOnly();
            if (at(position) == '(') {
                // Only the first name can start a function, so `int a, f(...)` is rejected.
                if (!firstName)
                    return fail(AM_ScriptErrorDeclarationEnd);
                ++position;
                if (lookupFunction(name))
                    return compileCall(name);
                if (!compileFunctionDefinition(type, name))
                    return false;
                statementDone = true;
                return true;
            }
            position = saved;
        }

        if (std::strlen(name) > static_cast<std::size_t>(kMaxNameLength))
            return fail(AM_ScriptErrorNameTooLong);
        // Checked before creation because findOrCreateVariable could otherwise hand back the
        // existing variable.
        if (findVariable(name))
            return fail(AM_ScriptErrorNameExists);
        int32_t size = 0;
        if (!readArraySize(size))
            return false;
        PScriptVariable* variable = findOrCreateVariable(name, type, size, 0);
        if (!variable)
            return fail(AM_ScriptErrorCannotCreate);
        // Records the block the variable was declared in.
        variable->blockDepth = blockDepth;

        skipBlanks();
        if (at(position) == ',') {
            ++position;
            continue;
        }
        return endDeclaration(variable, size, statementDone);
    }
}

bool AM_MachineCompiler::readTypeAfterConst(int32_t& type)
{
    // "const" keeps the type the next type keyword gives.
    Lexeme keyword;
    if (!nextLexeme(keyword))
        return false;
    // The test for negative codes refuses ordinary names (-1) and a second "const" (-2) alike.
    if (keyword.kind != Lexeme::Kind::Name || typeKeyword(keyword.text) < 0)
        return fail(AM_ScriptErrorConstWithoutType);
    type = typeKeyword(keyword.text);
    if (at(position) != ' ' && at(position) != '\t')
        return fail(AM_ScriptErrorTypeWithoutBlank);
    return true;
}

// Leaves size at 0 for a single variable. The '[' must touch the name: after blanks it is an
// error, while blanks inside the brackets are accepted.
bool AM_MachineCompiler::readArraySize(int32_t& size)
{
    size = 0;
    if (at(position) != '[') {
        const int32_t saved = position;
        skipSpacesOnly();
        if (at(position) == '[')
            return fail(AM_ScriptErrorArrayBracket);
        position = saved;
        return true;
    }
    ++position;
    skipSpacesOnly();
    int digits = 0;
    while (isDigit(at(position))) {
        // Counting digits bounds the number before it is built, leading zeros included. `[12]`
        // gives 0 * 10 + 1 = 1 and then 1 * 10 + 2 = 12.
        if (++digits > kMaxArrayDigits)
            return fail(AM_ScriptErrorArraySize);
        size = size * 10 + (at(position) - '0');
        ++position;
    }
    skipSpacesOnly();
    if (at(position) != ']')
        return fail(AM_ScriptErrorArraySizeNotClosed);
    ++position;
    if (digits == 0)
        return fail(AM_ScriptErrorCannotCreate);
    // Size 0 already stands for "not an array", so an explicit `[0]` must not get through.
    if (size < 1)
        return fail(AM_ScriptErrorArraySize);
    // Compares with the room that is left instead of adding size to arrayElements.
    if (size > kMaxArrayElements - arrayElements)
        return fail(AM_ScriptErrorArrayTooLarge);
    return true;
}

// A plain ';' needs no code. An array takes a braced list and is finished here; a single variable
// leaves its assignment open for compileList.
bool AM_MachineCompiler::endDeclaration(PScriptVariable* variable, int32_t size, bool& statementDone)
{
    const char c = at(position);
    if (c == ';') {
        ++position;
        resetStatement();
        statementDone = true;
        return true;
    }
    // The second test keeps `==` from being read as the start of an initial value.
    if (c != '=' || at(position + 1) == '=')
        return fail(AM_ScriptErrorDeclarationEnd);
    ++position;
    if (size > 0) {
        skipBlanks();
        if (at(position) != '{')
            return fail(AM_ScriptErrorInitialiserType);
        ++position;
        if (!compileArrayInitialiser(variable))
            return false;
        skipBlanks();
        if (at(position) != ';')
            return fail(AM_ScriptErrorDeclarationEnd);
        ++position;
        if (!emit(PScriptOpEndOfLine, 0, 0, line))
            return false;
        resetStatement();
        statementDone = true;
        return true;
    }
    // The statement goes on as an assignment to the new variable.
    Token token{};
    // For `int i = 3;` the table now holds i with the assign operator, and the enclosing list
    // reads 3 and ';' as usual. statementDone stays false; otherwise an unbraced body or a `for`
    // clause would end before the value was read.
    token.kind = static_cast<uint8_t>(variable->kind);
    token.value.variable = variable;
    setOperand(token);
    return setOperator(PScriptOpAssign);
}

// Evaluates the whole list first and then stores it element by element. With fewer values than
// elements no store is emitted for the rest, and `{}` emits none at all.
bool AM_MachineCompiler::compileArrayInitialiser(PScriptVariable* array)
{
    if (array->kind != 2 && array->kind != 3)
        return fail(AM_ScriptErrorInitialiserType);
    const bool integer = array->kind == 3;
    Result results[kTokens];
    // Bounded by the results array as well as by the array's own size.
    const int32_t wanted = array->count < kTokens ? array->count : kTokens;
    for (int32_t i = 0; i < wanted; ++i)
        results[i] = {integer ? 1 : 0, 0};
    if (!compileNested(ModeInitialiser, results, wanted, Clause::Body))
        return false;
    const int32_t values = argumentCount;
    // moveResults counts surplus values too, so `{1, 2, 3}` for two elements arrives here as 3 and
    // fails.
    if (values > array->count || values > wanted)
        return fail(AM_ScriptErrorTooManyElements);
    for (int32_t i = 0; i < values; ++i) {
        uint8_t indexRegister = 0;
        // Each element takes another integer register for its index, so the length of a list is
        // also limited by the free registers.
        if (!allocateRegister(true, indexRegister) || !emit(PScriptOpLoadImmI, indexRegister, 0, i, 7))
            return false;
        if (!emit(integer ? PScriptOpStoreArrayI : PScriptOpStoreArrayF, static_cast<uint8_t>(results[i].reg),
                  indexRegister, array->slot, static_cast<uint8_t>(array->kind)))
            return false;
    }
    return true;
}

// Places the function's code where it is defined, behind a branch that makes the surrounding code
// jump over it. The symbol is filled from the parameter list and registered, and then the body is
// compiled as a nested list.
bool AM_MachineCompiler::compileFunctionDefinition(int32_t type, const char* name)
{
    if (inFunction)
        return fail(AM_ScriptErrorNestedDefinition);
    const int32_t branch = codeLength;
    if (!emit(PScriptOpBranch, 0, 0, 0))
        return false;
    auto symbol = std::unique_ptr<AM_Symbol>(new AM_Symbol);
    // The first instruction after the skipping branch.
    symbol->entry = branch + 1;
    symbol->machine = this;
    std::strncpy(symbol->name, name, AM_Symbol::kMaxNameLength);
    // Letter 0 is the result type and the parameter letters follow, so `float f(int a, float b)`
    // gets "FIF".
    symbol->signature[0] = type == 0 ? 'F' : type == 1 ? 'I' : 'C';
    symbol->signatureLength = 1;
    // Opened before the parameters are read so that they belong to the function's block and not to
    // the surrounding one.
    enterBlock();

    for (int32_t parameterCount = 0;; ++parameterCount) {
        Lexeme lexeme;
        if (!nextLexeme(lexeme))
            return false;
        if (lexeme.is(")") && parameterCount == 0)
            return fail(AM_ScriptErrorParenClose); // a function needs a parameter
        const int32_t parameterType = lexeme.kind == Lexeme::Kind::Name ? typeKeyword(lexeme.text) : -1;
        // Only float and int are accepted as parameter types. After a comma a ')' also ends up
        // here, as it is not a name.
        if (parameterType != 0 && parameterType != 1)
            return fail(AM_ScriptErrorParameterList);
        if (at(position) != ' ' && at(position) != '\t')
            return fail(AM_ScriptErrorTypeWithoutBlank);
        if (!nextLexeme(lexeme))
            return false;
        if (lexeme.kind != Lexeme::Kind::Name || typeKeyword(lexeme.text) != -1 ||
            isStatementKeyword(lexeme.text))
            return fail(AM_ScriptErrorParameterList);
        if (std::strlen(lexeme.text) > static_cast<std::size_t>(kMaxNameLength))
            return fail(AM_ScriptErrorNameTooLong);
        if (findVariable(lexeme.text))
            return fail(AM_ScriptErrorNameExists);
        // Checked before the index is used for symbol->parameters and before another letter is
        // added to the signature.
        if (parameterCount >= AM_Symbol::kMaxParameters)
            return fail(AM_ScriptErrorTooManyParameters);
        PScriptVariable* parameter = findOrCreateVariable(lexeme.text, parameterType, 0, 0);
        if (!parameter)
            return fail(AM_ScriptErrorCannotCreate);
        parameter->blockDepth = blockDepth;
        symbol->parameters[parameterCount] = parameter;
        symbol->signature[symbol->signatureLength++] = parameterType == 0 ? 'F' : 'I';

        Lexeme separator;
        if (!nextLexeme(separator))
            return false;
        if (separator.is(")"))
            break;
        if (!separator.is(","))
            return fail(AM_ScriptErrorParameterList);
    }

    // The unique_ptr covers the early returns above. From here the pointer goes to the manager or,
    // without one, is deleted by hand.
    AM_Symbol* registered = symbol.release();
    if (keywords) {
        // Done before the body is compiled, so a call of the function within its own body is
        // looked up after registration.
        keywords->registerFunction(registered);
    } else {
        delete registered;
        return fail(AM_ScriptErrorUndefinedFunction);
    }

    resetStatement();
    inFunction = true;
    functionResultType = type == 1 ? 1 : 0;
    const bool savedLoop = inLoop;
    // A loop around the definition does not count inside it: a `break` in the body needs a loop of
    // the function's own.
    inLoop = false;
    const bool ok = compileNested(ModeBody, nullptr, 0, Clause::Body);
    inFunction = false;
    inLoop = savedLoop;
    if (!ok)
        return false;
    leaveBlock();
    if (codeLength == 0 || code[codeLength - 1].opcode != PScriptOpRts)
        if (!emit(PScriptOpRts, 0, 0, 0))
            return false;
    // Distances count from the branch itself: with the branch at 10 and the code ending at 25 the
    // operand is 15.
    code[branch].operand.integer = codeLength - branch;
    // An `if` inside the body must not be continued by an `else` after the function.
    elseMark = false;
    resetStatement();
    return true;
}

// Emits condition, BranchFalse, body and a load of 1 into the condition register. The branch
// distance is filled in last, when the length of the body is known.
bool AM_MachineCompiler::compileIf()
{
    skipSpacesOnly();
    if (at(position) != '(')
        return fail(AM_ScriptErrorMissingParenthesis);
    ++position;
    // Type 1 requests the condition in an integer register, converting a float value.
    Result condition{1, 0};
    if (!compileNested(ModeParenthesis, &condition, 1, Clause::Body))
        return false;
    const uint8_t reg = static_cast<uint8_t>(condition.reg);
    const int32_t branch = codeLength;
    if (!emit(PScriptOpBranchFalse, reg, 0, 0))
        return false;
    if (!compileNested(ModeBody, nullptr, 0, Clause::Body))
        return false;
    // The condition register becomes 1 after the body, so an `else` skips.
    if (!emit(PScriptOpLoadImmI, reg, 0, 1, 7))
        return false;
    // The target lies behind the load of 1, so a false condition arrives there with its register
    // still 0. With the branch at 4, the body in 5 to 7 and the load at 8, the operand is 5 and
    // execution goes on at 9.
    code[branch].operand.integer = codeLength - branch;
    // Set only after the body, because an `if` nested in it uses the same two members.
    elseRegister = reg;
    elseMark = true;
    resetStatement();
    return true;
}

// Tests the register left by compileIf: 1 means the `if` body ran, so the branch skips this one.
// elseMark guarantees that an `if` has supplied elseRegister.
bool AM_MachineCompiler::compileElse()
{
    if (!elseMark)
        return fail(AM_ScriptErrorElseWithoutIf);
    elseMark = false;
    const int32_t branch = codeLength;
    if (!emit(PScriptOpBranchTrue, elseRegister, 0, 0))
        return false;
    if (!compileNested(ModeBody, nullptr, 0, Clause::Body))
        return false;
    code[branch].operand.integer = codeLength - branch;
    resetStatement();
    return true;
}

// The text has the order init, condition, increment, body, but the code needs the increment after
// the body. The increment clause is therefore passed over, the body compiled, and the reader set
// back to the clause. The code becomes init, condition, BranchFalse, body, increment, Branch to
// the condition.
bool AM_MachineCompiler::compileFor()
{
    skipSpacesOnly();
    if (at(position) != '(')
        return fail(AM_ScriptErrorMissingParenthesis);
    ++position;
    elseMark = false;
    const bool savedLoop = inLoop;
    // Gives a variable declared in the header a block that lasts until the loop ends.
    enterBlock();

    if (!compileNested(ModeBody, nullptr, 0, Clause::ForInit))
        return false;
    // The backward branch comes here, so the condition is evaluated again on each pass but the
    // init clause is not.
    const int32_t head = codeLength;
    Result condition{1, 0};
    if (!compileNested(ModeBody, &condition, 1, Clause::ForCondition))
        return false;
    const int32_t exit = codeLength;
    if (!emit(PScriptOpBranchFalse, static_cast<uint8_t>(condition.reg), 0, 0))
        return false;

    // The ')' that closes the header, within the window after the condition.
    const int32_t incrementStart = position;
    const int32_t incrementLine = line;
    int32_t close = -1;
    int depth = 0;
    for (int32_t i = 0; i < kForHeaderWindow; ++i) {
        const char c = at(incrementStart + i);
        if (c == '\0')
            break;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Only a ')' outside inner parentheses ends the header: in `i = f(i))` the first one
            // lowers the depth to 0 and the second one matches.
            if (depth == 0) {
                close = incrementStart + i;
                break;
            }
            --depth;
        }
    }
    if (close < 0)
        return fail(AM_ScriptErrorForHeader);

    position = close + 1;
    inLoop = true;
    if (!compileNested(ModeBody, nullptr, 0, Clause::Body))
        return false;
    // The reader returns here once the increment is done, since the text after the body is what
    // follows the loop.
    const int32_t bodyEnd = position;
    const int32_t bodyLine = line;

    // The increment clause, read with its ')' as ';' and nothing beyond it.
    const int32_t savedOverride = overridePosition;
    const int32_t savedWindow = windowEnd;
    position = incrementStart;
    line = incrementLine;
    // A clause normally ends at ';', so the header's ')' is made to read as one. The window keeps
    // the reader from running on into the body.
    overridePosition = close;
    windowEnd = close + 1;
    const bool incremented = compileNested(ModeBody, nullptr, 0, Clause::ForIncrement);
    overridePosition = savedOverride;
    windowEnd = savedWindow;
    if (!incremented)
        return false;
    // The clause has to use up the header exactly; stopping earlier, as with a second ';', is an
    // error.
    if (position != close + 1)
        return fail(AM_ScriptErrorForHeader);
    position = bodyEnd;
    line = bodyLine;

    // The distance is computed before the branch is appended, so it counts from the branch itself:
    // head 3 and branch 12 give -9.
    if (!emit(PScriptOpBranch, 0, 0, head - codeLength))
        return false;
    code[exit].operand.integer = codeLength - exit;
    // Inner loops are finished first and have already changed the tag of their own breaks, so the
    // pending ones left in this range belong to this loop. Their target is the instruction after
    // the backward branch.
    for (int32_t i = exit + 1; i < codeLength; ++i) {
        if (code[i].tag == PScriptTagPendingBreak) {
            code[i].tag = PScriptTagControl;
            code[i].operand.integer = codeLength - i;
        }
    }
    // Restores the outer state, so a `break` after an inner loop still counts for the loop around
    // it.
    inLoop = savedLoop;
    leaveBlock();
    resetStatement();
    return true;
}

// Compiles the value with the function's result type, which converts it where the types differ,
// and then emits the return.
bool AM_MachineCompiler::compileReturn(Clause clause)
{
    if (!inFunction)
        return fail(AM_ScriptErrorReturnOutsideFunction);
    if (clause != Clause::Body)
        return fail(AM_ScriptErrorReturnNoResult);
    // The value goes to register 0 of the result's type, where the call takes it.
    floatCounter = 0;
    intCounter = 0;
    Result result{functionResultType, 0};
    if (!compileNested(ModeBody, &result, 1, Clause::ReturnValue))
        return false;
    // A parenthesised part or a call in the value takes the low registers first, so the result can
    // lie above 0 and has to be moved down.
    if (result.reg != 0 &&
        !emit(functionResultType == 1 ? PScriptOpMoveII : PScriptOpMoveFF, 0, static_cast<uint8_t>(result.reg), 0))
        return false;
    if (!emit(PScriptOpRts, 0, 0, 0))
        return false;
    resetStatement();
    return true;
}

// Type 1 asks for an integer register, so a float index is converted. An empty `[]` fails in
// compilePunct.
bool AM_MachineCompiler::compileIndex(uint8_t& reg)
{
    Result index{1, 0};
    if (!compileNested(ModeIndex, &index, 1, Clause::Body))
        return false;
    reg = static_cast<uint8_t>(index.reg);
    return true;
}

bool AM_MachineCompiler::compileArguments(const char* letters, int32_t count, Result* results)
{
    for (int32_t a = 0; a < count; ++a) {
        const char letter = letters[a];
        results[a] = {letter == 'F' ? 0 : letter == 'I' ? 1 : letter == 'f' ? 2 : 3, 0};
    }
    if (!compileNested(ModeArguments, results, count, Clause::Body))
        return false;
    if (argumentCount != count)
        return fail(AM_ScriptErrorArgumentCount);
    return true;
}

// The call instruction names only the first register of each file, and the arguments of a file
// follow one another from there. If the arguments "FIF" lie in float 2, int 1 and float 3, the
// counters become 2 and 1. A file without arguments returns to its saved counter.
void AM_MachineCompiler::placeCallRegisters(int32_t savedFloat, int32_t savedInt, const char* letters, int32_t count,
                                            const Result* results)
{
    // The registers below the first argument of each type stay the caller's;
    // the call's first registers are the first argument's of each type.
    floatCounter = savedFloat;
    intCounter = savedInt;
    bool floatSeen = false;
    bool intSeen = false;
    for (int32_t a = 0; a < count; ++a) {
        if (letters[a] == 'F') {
            if (!floatSeen)
                floatCounter = results[a].reg;
            // Everything that is not 'F' counts as int, as arrays are passed by slot number.
            floatSeen = true;
        } else if (!intSeen) {
            intCounter = results[a].reg;
            intSeen = true;
        }
    }
}

// Used for script functions and built-in ones alike: the signature steers the arguments, and the
// descriptor's symbol and handler go into the instruction.
bool AM_MachineCompiler::compileCall(const char* name)
{
    const PScriptFunction* found = lookupFunction(name);
    if (!found)
        return fail(AM_ScriptErrorUndefinedFunction);
    const PScriptFunction function = *found; // the manager's descriptor is reused by nested calls
    const int32_t letters = static_cast<int32_t>(function.signatureLength);
    const char result = letters > 0 ? function.signature[0] : '\0';
    // The length limit keeps the arguments within results. A function declared with result letter
    // 'C' is refused at the call.
    if ((result != 'F' && result != 'I') || letters > 1 + AM_Symbol::kMaxParameters)
        return fail(AM_ScriptErrorSignature);
    for (int32_t a = 1; a < letters; ++a)
        if (function.signature[a] != 'F' && function.signature[a] != 'I')
            return fail(AM_ScriptErrorSignature);
    elseMark = false;

    // Taken before the arguments, so that the registers used to evaluate them are free again after
    // the call.
    const int32_t savedFloat = floatCounter;
    const int32_t savedInt = intCounter;
    Result results[AM_Symbol::kMaxParameters + 1];
    if (!compileArguments(function.signature + 1, letters - 1, results))
        return false;
    placeCallRegisters(savedFloat, savedInt, function.signature + 1, letters - 1, results);
    const uint8_t firstFloat = static_cast<uint8_t>(floatCounter);
    const uint8_t firstInt = static_cast<uint8_t>(intCounter);
    uint8_t reg = 0;
    // The instruction carries no result register. Since the counter stands at the first argument
    // of the result's type, reg equals firstFloat or firstInt, and the result takes the place of
    // that argument.
    if (!allocateRegister(result == 'I', reg))
        return false;
    if (!emitPointer(result == 'F' ? PScriptOpCallF : PScriptOpCallI, result == 'F' ? 12 : 13, firstFloat, firstInt,
                     function.symbol, function.handler))
        return false;
    Token token{};
    // The call now counts as a value in a register, so the surrounding expression emits no load
    // for it.
    token.kind = result == 'F' ? 14 : 15;
    token.reg = reg;
    return setOperand(token);
}

// The text of an object path as the keyword manager resolves it ("a.b@.c"),
// with the register of each segment's index (-1: none).
struct AM_MachineCompiler::ObjectPath {
    char text[kMaxTextLength + 1] = {};
    int32_t length = 0;
    int8_t indexRegisters[AMM_ObjectAccessor::kIndexSlots];
    int32_t segments = 0;

    ObjectPath()
    {
        for (int8_t& reg : indexRegisters)
            reg = -1;
    }

    // Refuses a piece that does not fit and leaves the text unchanged; otherwise the text stays
    // terminated.
    bool append(const char* piece)
    {
        const std::size_t pieceLength = std::strlen(piece);
        if (length + static_cast<int32_t>(pieceLength) > kMaxTextLength)
            return false;
        std::memcpy(text + length, piece, pieceLength);
        length += static_cast<int32_t>(pieceLength);
        text[length] = '\0';
        return true;
    }
};

// Reads the path and then decides by the next character: '(' makes it a method call, anything else
// a property that is loaded or stored like a variable.
bool AM_MachineCompiler::compilePath(const char* firstSegment)
{
    ObjectPath path;
    if (!readPath(firstSegment, path))
        return false;
    // Properties and method calls draw on the same limit, and a path counts before it is resolved.
    if (++pathCount > kMaxPaths)
        return fail(AM_ScriptErrorCodeStoreFull);
    const int32_t saved = position;
    skipSpacesOnly();
    if (at(position) == '(') {
        ++position;
        return compileMethodCall(path);
    }
    position = saved;

    AMM_ObjectProperty* property = keywords ? keywords->makeProperty(path.text) : nullptr;
    if (!property)
        return fail(AM_ScriptErrorPathUnresolved);
    // The path text holds only '@' for an index, so the registers with the actual values travel
    // separately, one slot per segment.
    for (int k = 0; k < AMM_ObjectAccessor::kIndexSlots; ++k)
        property->indexRegisters[k] = path.indexRegisters[k];
    Token token{};
    // Property kinds follow the register rule: 9 is odd and int, 8 is even and takes the other
    // value types.
    token.kind = property->valueType == 1 ? 9 : 8;
    token.value.property = property;
    return setOperand(token);
}

// Builds the path text and emits the index code on the way. `a.b[i].c` gives "a.b@.c" with three
// segments, where only slot 1 holds a register and the others stay -1.
bool AM_MachineCompiler::readPath(const char* firstSegment, ObjectPath& path)
{
    char name[AM_Symbol::kMaxNameLength + 1] = {};
    std::strncpy(name, firstSegment, AM_Symbol::kMaxNameLength);
    for (;;) {
        if (std::strlen(name) > static_cast<std::size_t>(KeyWordMan::kSegmentLength))
            return fail(AM_ScriptErrorNameTooLong);
        // Each segment owns an index slot even without an index, so the number of slots limits the
        // length of the path.
        if (path.segments >= AMM_ObjectAccessor::kIndexSlots)
            return fail(AM_ScriptErrorPathTooManySegments);
        if (!path.append(name))
            return fail(AM_ScriptErrorNameTooLong);
        if (at(position) == '[') {
            ++position;
            uint8_t reg = 0;
            if (!compileIndex(reg))
                return false;
            if (!path.append("@"))
                return fail(AM_ScriptErrorNameTooLong);
            // Register numbers stay below 255, so none reads as -1.
            path.indexRegisters[path.segments] = static_cast<int8_t>(reg);
        }
        ++path.segments;
        if (at(position) != '.')
            break;
        ++position;
        if (!path.append("."))
            return fail(AM_ScriptErrorNameTooLong);
        if (isDigit(at(position)))
            return fail(AM_ScriptErrorNumberInPath);
        if (!isNameStart(at(position)))
            return fail(AM_ScriptErrorPathSegment);
        int length = 0;
        while (isNameChar(at(position))) {
            if (length < AM_Symbol::kMaxNameLength)
                name[length] = at(position);
            // Counts on past the end of the buffer without writing, so that a name that is too
            // long is noticed and not cut.
            ++length;
            ++position;
        }
        if (length > KeyWordMan::kSegmentLength)
            return fail(AM_ScriptErrorNameTooLong);
        // The length check above keeps this write inside name as long as
        // KeyWordMan::kSegmentLength does not exceed AM_Symbol::kMaxNameLength.
        name[length] = '\0';
    }
    // Digits within a name are taken by the loop above, so this concerns a digit directly after
    // ']'.
    if (isDigit(at(position)))
        return fail(AM_ScriptErrorNumberInPath);
    return true;
}

// The counterpart of compileCall for object paths. The signature comes from the resolved method,
// and its parameters may also be whole arrays ('f', 'i').
bool AM_MachineCompiler::compileMethodCall(const ObjectPath& path)
{
    AMM_MethodObject* method = keywords ? keywords->makeMethod(path.text) : nullptr;
    if (!method)
        return fail(AM_ScriptErrorPathUnresolved);
    for (int k = 0; k < AMM_ObjectAccessor::kIndexSlots; ++k)
        method->indexRegisters[k] = path.indexRegisters[k];
    const int32_t letters = method->signatureLength;
    const char result = letters > 0 ? method->signature[0] : '\0';
    // The limit leaves at most kArgumentSlots letters after the result, which is the size of
    // results.
    if ((result != 'F' && result != 'I') || letters > 1 + AMM_MethodObject::kArgumentSlots)
        return fail(AM_ScriptErrorSignature);
    for (int32_t a = 1; a < letters; ++a)
        if (!std::strchr("FIfi", method->signature[a]) || method->signature[a] == '\0')
            return fail(AM_ScriptErrorSignature);
    const int32_t savedFloat = floatCounter;
    const int32_t savedInt = intCounter;
    Result results[AMM_MethodObject::kArgumentSlots];
    // A signature with only the result letter takes no arguments, so the ')' must follow at once.
    // The results array is then left unset, and placeCallRegisters does not read it as its count
    // is 0.
    if (letters == 1) {
        skipSpacesOnly();
        if (at(position) != ')')
            return fail(AM_ScriptErrorMethodParenthesis);
        ++position;
    } else if (!compileArguments(method->signature + 1, letters - 1, results)) {
        return false;
    }
    placeCallRegisters(savedFloat, savedInt, method->signature + 1, letters - 1, results);
    const uint8_t firstFloat = static_cast<uint8_t>(floatCounter);
    const uint8_t firstInt = static_cast<uint8_t>(intCounter);
    uint8_t reg = 0;
    // As in compileCall, the result takes the first register of its type.
    if (!allocateRegister(result == 'I', reg))
        return false;
    if (!emitPointer(result == 'F' ? PScriptOpCallObjF : PScriptOpCallObjI, result == 'F' ? 10 : 11, firstFloat,
                     firstInt, method, nullptr))
        return false;
    Token token{};
    token.kind = result == 'F' ? 14 : 15;
    token.reg = reg;
    return setOperand(token);
}
