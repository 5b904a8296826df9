#pragma once
// Compares a script compiler, member by member, with one newly built over the
// same keyword manager: the proof that AM_MachineCompiler::reset leaves
// nothing of earlier compiles and runs behind. No GoogleTest here, so the
// patch reader's fuzz target checks the machines its reads gave back too.

class AM_MachineCompiler;

struct AM_ScriptMachineInspector {
    // [main] The first member in which `machine` differs from
    // AM_MachineCompiler(machine.getKeyWords()), or null when none does.
    // Builds (and deletes) such a machine; with a keyword manager, `machine`
    // must be attached to it, so that the deletion does not clear it.
    static const char* differenceFromNew(const AM_MachineCompiler& machine);
};
