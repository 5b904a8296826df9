/*
 * Finds out whether a used script machine is indistinguishable from a new one. It builds a second
 * machine over the same keyword manager and compares the two member by member, stopping at the
 * first mismatch and returning its name as a string literal. Members that hold addresses inside
 * their own machine, or allocated data, can't be matched against the new machine and are checked
 * against the state they must have. A last walk through the keyword manager's functions looks for
 * symbols that still point to the machine.
 */
#include "AM_ScriptMachineInspector.h"

#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/KeyWordMan.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Members of unions and floats are compared by their bytes, so that a NaN
// left in a register counts as a difference.
template <class T>
bool sameBytes(const T& a, const T& b)
{
    // T may be an array type, in which case sizeof covers all its elements. Bytes are stricter
    // than ==: 0.0 and -0.0 differ here.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Goes field by field because any padding between fields has unspecified bytes, which a memcmp of
// the whole struct would compare too.
bool sameInstruction(const PScriptInstruction& a, const PScriptInstruction& b)
{
    return a.tag == b.tag && a.secondRegister == b.secondRegister && a.firstRegister == b.firstRegister &&
           a.opcode == b.opcode && sameBytes(a.operand, b.operand) && a.handler == b.handler;
}

bool sameToken(const AM_MachineCompiler::Token& a, const AM_MachineCompiler::Token& b)
{
    return a.kind == b.kind && a.indexRegister == b.indexRegister && a.reg == b.reg && a.op == b.op &&
           a.prefix == b.prefix && sameBytes(a.value, b.value);
}

} // namespace

// A member added to the machine or the compiler must be compared below; this
// size changes with it.
static_assert(sizeof(AM_MachineCompiler) == 932824, "compare the new members of the script machine below");

const char* AM_ScriptMachineInspector::differenceFromNew(const AM_MachineCompiler& m)
{
    // At over 900 KB the machine is kept off the stack, and the unique_ptr frees it on every early
    // return.
    const std::unique_ptr<AM_MachineCompiler> fresh(new AM_MachineCompiler(m.getKeyWords()));
    const AM_MachineCompiler& n = *fresh;

// Returns from the enclosing function and relies on its names m and n. It works for scalars and
// whole arrays, but not for structs with padding or pointers into the machine itself.
#define AM_SAME(member)          \
    if (!sameBytes(m.member, n.member)) \
    return #member

    // The machine.
    AM_SAME(keywords);
    AM_SAME(blockDepth);
    // Each machine has its own scope object, so the addresses differ by nature. Both must have one
    // or neither, and then the contents are compared: no parent may remain, and the scope must
    // point back to m, not to n.
    if ((m.scope == nullptr) != (n.scope == nullptr))
        return "scope";
    if (m.scope != nullptr &&
        (m.scope->parent != nullptr || m.scope->depth != n.scope->depth || m.scope->machine != &m ||
         m.scope->mark != n.scope->mark || m.scope->open != n.scope->open))
        return "scope";
    for (int b = 0; b < AM_PScript::kBuckets; ++b)
        if (m.buckets[b] != nullptr)
            return "buckets";
    AM_SAME(released);
    AM_SAME(floatVariables);
    AM_SAME(intVariables);
    for (int slot = 0; slot < AM_PScript::kArraySlots; ++slot) {
        if (m.floatArrays[slot].data != nullptr || m.floatArrays[slot].length != 0)
            return "floatArrays";
        if (m.intArrays[slot].data != nullptr || m.intArrays[slot].length != 0)
            return "intArrays";
    }
    AM_SAME(allocationCounters);
    AM_SAME(arrayElements);
    AM_SAME(programCounter);
    AM_SAME(codeLength);
    AM_SAME(stepCounter);
    AM_SAME(runError);
    // All kCodeSize slots are compared, not just those below codeLength, so stale instructions
    // past the end are found too. The token loop does the same.
    for (int i = 0; i < AM_PScript::kCodeSize; ++i)
        if (!sameInstruction(m.code[i], n.code[i]))
            return "code";
    AM_SAME(floatRegisters);
    AM_SAME(intRegisters);
    // These point into the machine's own register arrays, so they must equal m's array starts;
    // comparing them with n's would always fail.
    if (m.activeFloat != m.floatRegisters || m.activeInt != m.intRegisters)
        return "activeFloat or activeInt";
    for (int i = 0; i < AM_PScript::kMaxCallDepth; ++i) {
        const auto& a = m.frames[i];
        const auto& b = n.frames[i];
        if (a.returnIndex != b.returnIndex || a.symbol != b.symbol || a.floatCount != b.floatCount ||
            a.intCount != b.intCount || a.floatSaveBase != b.floatSaveBase || a.intSaveBase != b.intSaveBase)
            return "frames";
    }
    AM_SAME(callDepth);
    AM_SAME(floatSaves);
    AM_SAME(intSaves);
    AM_SAME(floatSaveTop);
    AM_SAME(intSaveTop);
    AM_SAME(codeReached);
    AM_SAME(framesReached);
    AM_SAME(floatSavesReached);
    AM_SAME(intSavesReached);

    // The compiler.
    AM_SAME(text);
    AM_SAME(limit);
    AM_SAME(overridePosition);
    AM_SAME(windowEnd);
    AM_SAME(position);
    AM_SAME(line);
    AM_SAME(floatCounter);
    AM_SAME(intCounter);
    for (int i = 0; i < AM_MachineCompiler::kTokens; ++i)
        if (!sameToken(m.tokens[i], n.tokens[i]))
            return "tokens";
    AM_SAME(tokenCount);
    AM_SAME(statementFirst);
    AM_SAME(argumentCount);
    AM_SAME(nesting);
    AM_SAME(pathCount);
    AM_SAME(inFunction);
    AM_SAME(inLoop);
    AM_SAME(functionResultType);
    AM_SAME(elseMark);
    AM_SAME(elseRegister);
    AM_SAME(errorCode);
    AM_SAME(failLine);
    AM_SAME(skippedOperatorLogged);
#undef AM_SAME

    // Functions of the machine would stay callable from its next compile.
    if (const KeyWordMan* keywords = m.getKeyWords())
        for (const AM_Symbol* symbol = keywords->getFunctionList(); symbol != nullptr; symbol = symbol->next)
            if (symbol->machine == &m)
                return "a function symbol of the machine in its keyword manager";
    // Without a keyword manager the symbol walk is skipped, and null rests on the member
    // comparisons alone.
    return nullptr;
}
