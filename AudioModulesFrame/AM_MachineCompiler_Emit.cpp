// Expression emission of the script compiler: turns the token table of one
// statement (or of a nested value list) into instructions. Operations are
// ordered by precedence group and within a group from the left; the left
// operand decides the type of every operation.

#include "AudioModulesFrame/AM_MachineCompiler.h"

#include "AudioModulesFrame/AM_MachineCompilerInternal.h"

#include <bit>

using namespace AM_CompilerText;

namespace {

// An opcode beyond the table gets group 0, which matches neither the postfix steps (group 1) nor
// the two-operand passes (groups 5 to 12).
uint32_t groupOf(uint8_t op)
{
    return op < PScriptOpcodeCount ? PScriptOpcodeTable[op].group : 0;
}

uint32_t classOf(uint8_t op)
{
    return op < PScriptOpcodeCount ? PScriptOpcodeTable[op].operandClass : 0;
}

bool isMarker(uint8_t op)
{
    return op == PScriptOpResultEnd || op == PScriptOpArgumentEnd;
}

// Register file of a token's value: whole arrays pass their slot number in an
// integer register; every other kind has its type in bit 0.
bool usesIntRegister(uint8_t kind)
{
    // Kinds 4 and 5 need their own test: bit 0 alone would put kind 4, a whole float array, in a
    // float register although its value is a slot number.
    return kind == 4 || kind == 5 || (kind & 1) != 0;
}

bool isWholeArray(uint8_t kind)
{
    return kind == 4 || kind == 5;
}

bool isAssignable(uint8_t kind)
{
    // Leaves out whole arrays (4, 5), constants (6, 7) and values that exist only in a register
    // (14, 15), since none of them has a place to store to.
    return kind <= 3 || kind == 8 || kind == 9;
}

} // namespace

// Registers are handed out by counting up and given back by lowering the counter, so a number
// holds only until a caller resets it. The highest number returned is kRegisters - 2.
bool AM_MachineCompiler::allocateRegister(bool integer, uint8_t& reg)
{
    int32_t& counter = integer ? intCounter : floatCounter;
    if (counter >= kRegisters - 1)
        return fail(integer ? AM_ScriptErrorIntRegisters : AM_ScriptErrorFloatRegisters);
    reg = static_cast<uint8_t>(counter++);
    return true;
}

// Writes the token's register back to the place its value belongs to. An array element uses the
// index register kept in the token, so an index expression is computed once for both the load and
// the store.
bool AM_MachineCompiler::emitStore(const Token& token)
{
    switch (token.kind) {
    case 0:
        return emit(PScriptOpStoreF, token.reg, 0, token.value.variable->slot, 0);
    case 1:
        return emit(PScriptOpStoreI, token.reg, 0, token.value.variable->slot, 1);
    case 2:
        return emit(PScriptOpStoreArrayF, token.reg, token.indexRegister, token.value.variable->slot, 2);
    case 3:
        return emit(PScriptOpStoreArrayI, token.reg, token.indexRegister, token.value.variable->slot, 3);
    case 8:
        return emitPointer(PScriptOpStoreObjF, 8, token.reg, 0, token.value.property, nullptr);
    case 9:
        return emitPointer(PScriptOpStoreObjI, 9, token.reg, 0, token.value.property, nullptr);
    default:
        // Constants and plain register values have no place, so ++ before a parenthesised value
        // changes the register and nothing else.
        return true;
    }
}

bool AM_MachineCompiler::emitLoad(int32_t tokenIndex, int32_t first)
{
    Token& token = tokens[tokenIndex];
    switch (token.kind) {
    case 0:
        return allocateRegister(false, token.reg) && emit(PScriptOpLoadF, token.reg, 0, token.value.variable->slot, 0);
    case 1:
        return allocateRegister(true, token.reg) && emit(PScriptOpLoadI, token.reg, 0, token.value.variable->slot, 1);
    case 2:
        return allocateRegister(false, token.reg) &&
               emit(PScriptOpLoadArrayF, token.reg, token.indexRegister, token.value.variable->slot, 2);
    case 3:
        return allocateRegister(true, token.reg) &&
               emit(PScriptOpLoadArrayI, token.reg, token.indexRegister, token.value.variable->slot, 3);
    case 4:
    case 5:
        // The value loaded is the array's slot number, not its content; tag 4 or 5 tells it apart
        // from an ordinary integer constant, which has tag 7.
        return allocateRegister(true, token.reg) &&
               emit(PScriptOpLoadImmI, token.reg, 0, token.value.variable->slot, token.kind);
    case 6:
    case 7: {
        // Prefix operators on a constant are folded into the immediate, nearest first.
        for (int32_t p = tokenIndex - 1; p >= first && tokens[p].prefix; --p) {
            // Prefix tokens hold the F opcode for both types, so the operand's kind selects the
            // arithmetic here.
            const uint8_t op = tokens[p].op;
            if (token.kind == 6) {
                float& v = token.value.real;
                if (op == PScriptOpPreIncF)
                    v += 1.0f;
                else if (op == PScriptOpPreDecF)
                    v -= 1.0f;
                else if (op == PScriptOpNegF)
                    v = std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ 0x80000000u);
                else if (op == PScriptOpNotF)
                    v = v != 0.0f ? 1.0f : 0.0f;
            } else {
                int32_t& v = token.value.integer;
                // Unsigned arithmetic makes overflow wrap instead of being undefined: ++ on
                // 2147483647 gives -2147483648.
                const uint32_t bits = static_cast<uint32_t>(v);
                if (op == PScriptOpPreIncF)
                    v = static_cast<int32_t>(bits + 1u);
                else if (op == PScriptOpPreDecF)
                    v = static_cast<int32_t>(bits - 1u);
                else if (op == PScriptOpNegF)
                    v = static_cast<int32_t>(0u - bits);
                else if (op == PScriptOpNotF)
                    v = v == 0 ? 1 : 0;
            }
        }
        if (token.kind == 6)
            return allocateRegister(false, token.reg) && emitReal(PScriptOpLoadImmF, token.reg, token.value.real, 6);
        return allocateRegister(true, token.reg) && emit(PScriptOpLoadImmI, token.reg, 0, token.value.integer, 7);
    }
    case 8:
        return allocateRegister(false, token.reg) &&
               emitPointer(PScriptOpLoadObjF, 8, token.reg, 0, token.value.property, nullptr);
    case 9:
        return allocateRegister(true, token.reg) &&
               emitPointer(PScriptOpLoadObjI, 9, token.reg, 0, token.value.property, nullptr);
    case 14:
    case 15:
        return true; // the value is already in its register
    default:
        return fail(AM_ScriptErrorMissingOperand);
    }
}

// Emits the prefix operators of a loaded operand, working outwards from it. In `- ++x` the
// increment runs first and is stored in x; the negation then changes the register only, so x keeps
// the incremented value.
bool AM_MachineCompiler::applyPrefixes(int32_t tokenIndex, int32_t first)
{
    const Token& token = tokens[tokenIndex];
    if (token.kind == 6 || token.kind == 7)
        return true; // folded at the load
    // The integer form of each prefix opcode directly follows its F form, so adding 1 selects it.
    const uint8_t typed = usesIntRegister(token.kind) ? 1 : 0;
    for (int32_t p = tokenIndex - 1; p >= first && tokens[p].prefix; --p) {
        if (isWholeArray(token.kind))
            return fail(AM_ScriptErrorWholeArray);
        const uint8_t op = tokens[p].op;
        if (!emit(static_cast<uint8_t>(op + typed), token.reg, 0, 0, token.kind))
            return false;
        if ((op == PScriptOpPreIncF || op == PScriptOpPreDecF) && !emitStore(token))
            return false;
    }
    return true;
}

// Each two-operand opcode stands for four in a row: +0 float with float, +1 int with int, +2 float
// with int, +3 int with float. The result replaces the left register, which is why the left
// operand fixes the type.
bool AM_MachineCompiler::emitBinary(const Token& left, const Token& right)
{
    if (isWholeArray(left.kind) || isWholeArray(right.kind))
        return fail(AM_ScriptErrorWholeArray);
    const bool leftInt = usesIntRegister(left.kind);
    const bool rightInt = usesIntRegister(right.kind);
    const uint8_t variant = leftInt == rightInt ? (leftInt ? 1 : 0) : (leftInt ? 3 : 2);
    return emit(static_cast<uint8_t>(left.op + variant), left.reg, right.reg, 0, left.kind);
}

// Emits the tokens from first up to and including tokenCount, which is the index of the last token
// and not one past it. The passes depend on their order: registers are reserved before operands
// load, operands load before operators run, and postfix steps come before the results are moved.
bool AM_MachineCompiler::emitExpression(int32_t first, Result* results, int32_t resultCount)
{
    const int32_t last = tokenCount;
    const int32_t entryFloat = floatCounter;
    const int32_t entryInt = intCounter;

    for (int32_t t = first; t <= last; ++t) {
        if (tokens[t].prefix)
            continue;
        if (tokens[t].kind == kTokenEmpty || tokens[t].op == 0)
            return fail(AM_ScriptErrorMissingOperand);
    }
    if (!prepareTokens(first, last) || !loadOperands(first, last) || !emitOperators(first, last) ||
        !emitPostfixSteps(first, last))
        return false;

    // The registers of the expression are free again for the results.
    floatCounter = entryFloat;
    // Results start again at the entry counters. Nested lists and calls got their registers before
    // this point, so their values lie below and are not overwritten.
    intCounter = entryInt;
    if (!moveResults(first, last, results, resultCount))
        return false;

    tokenCount = first;
    tokens[first] = Token{};
    tokens[first].kind = kTokenEmpty;
    return true;
}

// Reserving the result registers before the operands load keeps the final moves from overwriting a
// value still to be moved. With the float counter at 3, `a, b + c` reserves 3 and 4 and loads a,
// b, c into 5, 6, 7; the results then go from 5 to 3 and from 6 to 4.
bool AM_MachineCompiler::prepareTokens(int32_t first, int32_t last)
{
    // Prefix tokens take over the operand after them (for its type); every
    // end marker reserves one register of each file for the results.
    int32_t markers = 0;
    // Runs backwards so that a chain is filled from its operand: in `-!x` the `!` token takes x's
    // kind first and `-` copies it from there.
    for (int32_t t = last - 1; t >= first; --t) {
        if (!tokens[t].prefix)
            continue;
        Token& prefix = tokens[t];
        const Token& operand = tokens[t + 1];
        prefix.kind = operand.kind;
        prefix.indexRegister = operand.indexRegister;
        prefix.reg = operand.reg;
        prefix.value = operand.value;
    }
    for (int32_t t = first; t <= last; ++t)
        if (!tokens[t].prefix && isMarker(tokens[t].op))
            ++markers;
    floatCounter += markers;
    intCounter += markers;
    if (floatCounter >= kRegisters - 1)
        return fail(AM_ScriptErrorFloatRegisters);
    if (intCounter >= kRegisters - 1)
        return fail(AM_ScriptErrorIntRegisters);
    return true;
}

bool AM_MachineCompiler::loadOperands(int32_t first, int32_t last)
{
    // The operands that are read are loaded; assignment targets only get a register.
    for (int32_t t = first; t <= last; ++t) {
        Token& token = tokens[t];
        if (token.prefix)
            continue;
        const uint32_t operandClass = classOf(token.op);
        // Class 2 targets are written without being read, so no load is emitted. Class 3 targets
        // take the normal path below because their old value is an input.
        if (operandClass == 2) {
            if (t > first && tokens[t - 1].prefix)
                return fail(AM_ScriptErrorAssignTarget);
            if (!isAssignable(token.kind))
                return fail(AM_ScriptErrorAssignTarget);
            if (!allocateRegister(usesIntRegister(token.kind), token.reg))
                return false;
            continue;
        }
        if (!emitLoad(t, first) || !applyPrefixes(t, first))
            return false;
    }
    return true;
}

// Each step folds the right token into the left one. For `a + b * c` the product goes to b's
// register, b takes over c's operator and c is marked done; the sum then finds b as its right
// operand and ends in a's register.
bool AM_MachineCompiler::emitOperators(int32_t first, int32_t last)
{
    // Two-operand operators and assignments, group by group, from the left.
    for (uint32_t group = 5; group <= 12; ++group) {
        for (int32_t j = first; j <= last; ++j) {
            // A loop, not a test: the left token may inherit another operator of the same group.
            // `10 - 4 - 3` becomes 6 - 3 and then 3, all in the first register.
            while (!tokens[j].prefix && groupOf(tokens[j].op) == group) {
                int32_t k = j + 1;
                // Steps over prefix tokens, operands already folded away and the extra token of a
                // postfix step, whose groups are lower than the current one.
                while (k <= last && (tokens[k].prefix || groupOf(tokens[k].op) < group))
                    ++k;
                if (k > last)
                    return fail(AM_ScriptErrorMissingOperand);
                Token& left = tokens[j];
                Token& right = tokens[k];
                if (!emitBinary(left, right))
                    return false;
                const uint32_t operandClass = classOf(left.op);
                if ((operandClass == 2 || operandClass == 3) && !emitStore(left))
                    return false;
                // The right token's operator, which may be the end marker, moves to the token that
                // now holds the value. The class of the old operator has to be read before this.
                left.op = right.op;
                right.op = PScriptOpDone;
            }
        }
    }
    return true;
}

// `x++` occupies two tokens with a register each. For `y = x++ + 1` with x at 5, both load 5 and y
// gets 6 from the second; only now is the first raised to 6 and stored in x.
bool AM_MachineCompiler::emitPostfixSteps(int32_t first, int32_t last)
{
    // Postfix increments, after the expression used the other copy's value.
    for (int32_t t = first; t <= last; ++t) {
        Token& token = tokens[t];
        if (token.prefix || groupOf(token.op) != 1)
            continue;
        const uint8_t typed = usesIntRegister(token.kind) ? 1 : 0;
        if (!emit(static_cast<uint8_t>(token.op + typed), token.reg, 0, 0, token.kind) || !emitStore(token))
            return false;
        token.op = PScriptOpDone;
    }
    return true;
}

bool AM_MachineCompiler::moveResults(int32_t first, int32_t last, Result* results, int32_t resultCount)
{
    // The values, one per end marker, into the wanted result registers.
    int32_t values = 0;
    int32_t entry = 0;
    // Type -1 asks for the value's own type. The first operand past the prefixes gives it, as the
    // left operand decides the type of each operation.
    if (results && resultCount > 0 && results[0].type == -1) {
        int32_t t = first;
        while (t < last && tokens[t].prefix)
            ++t;
        results[0].type = usesIntRegister(tokens[t].kind) ? 1 : 0;
    }
    for (int32_t t = first; t <= last; ++t) {
        const Token& token = tokens[t];
        if (token.prefix || !isMarker(token.op))
            continue;
        // Values are counted even when no result is wanted for them, so callers can compare
        // argumentCount with what they expected.
        ++values;
        if (!results || entry >= resultCount)
            continue;
        if (!moveResult(token, results[entry]))
            return false;
        // With more values than entries the last entry is reused, which keeps the index in range;
        // callers detect the surplus by the count.
        if (token.op == PScriptOpArgumentEnd && entry + 1 < resultCount)
            ++entry;
    }
    argumentCount = values;
    return true;
}

// Wanted types are 0 float, 1 int, 2 float array and 3 int array; all but 0 take an integer
// register.
bool AM_MachineCompiler::moveResult(const Token& token, Result& wanted)
{
    const bool wantArray = wanted.type == 2 || wanted.type == 3;
    uint8_t reg = 0;
    if (!allocateRegister(wanted.type != 0, reg))
        return false;
    const bool valueInt = usesIntRegister(token.kind);
    if (wantArray) {
        // Type 2 accepts kind 4 and type 3 accepts kind 5. Arrays are not converted between
        // element types.
        if (token.kind != wanted.type + 2)
            return fail(AM_ScriptErrorArgumentCount);
        if (reg != token.reg && !emit(PScriptOpMoveII, reg, token.reg, 0))
            return false;
    } else {
        if (isWholeArray(token.kind))
            return fail(AM_ScriptErrorWholeArray);
        // The registers belong to different files here, so the move also converts: an int value
        // for a float parameter goes through MoveFI.
        if (wanted.type == 0 && valueInt) {
            if (!emit(PScriptOpMoveFI, reg, token.reg, 0))
                return false;
        } else if (wanted.type == 1 && !valueInt) {
            if (!emit(PScriptOpMoveIF, reg, token.reg, 0))
                return false;
        } else if (reg != token.reg) {
            if (!emit(wanted.type == 0 ? PScriptOpMoveFF : PScriptOpMoveII, reg, token.reg, 0))
                return false;
        }
    }
    wanted.reg = reg;
    return true;
}
