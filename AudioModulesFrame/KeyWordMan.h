#pragma once
// Script symbols and keyword managers: the record of a function defined in a
// script (AM_Symbol), the block-nesting counter of the compiler (ExpScope),
// and the keyword manager interface (KeyWordMan) that finds functions, turns
// object paths into accessor objects and owns what it hands out.
//
// Design notes:
// - Ownership: the keyword manager owns every accessor and method object it
//   handed out (one chain through their next links) and every function symbol
//   registered with it (a chain through AM_Symbol::next). clear() deletes both
//   chains iteratively, so chain length never turns into native stack depth.
// - Lifetime: compiled code refers to the manager's accessors and symbols, so
//   accessors live until the last machine attached to the manager is gone.
//   Every symbol records its machine, compilers never call another machine's
//   functions, and a machine's symbols go when it is reset or deleted (they
//   point into its code and variables; a later machine at the same address
//   must not find them).
// - Paths: the path operations split their text at '.' into at most
//   kSegments segments of at most kSegmentLength characters; longer segments
//   or more segments make the path unusable (no accessor, the text commands
//   answer false) instead of overrunning the segment buffer.
// - Threads: one keyword manager per parameter manager, used by the patch
//   reader's thread [main]; no locks, so patch reads of one instance must not
//   overlap.

#include "AudioModulesFrame/AM_PScript.h"

#include <algorithm>
#include <cstdint>

class AMM_ObjectAccessor;
class AMM_ObjectProperty;
class AMM_MethodObject;
struct PScriptVariable;

// A function defined in a script.
class AM_Symbol : public AM_ScriptAllocated {
public:
    static constexpr int kMaxNameLength = 63;
    static constexpr int kMaxParameters = 15;

    AM_Symbol() = default;
    AM_Symbol(const AM_Symbol&) = delete;
    AM_Symbol& operator=(const AM_Symbol&) = delete;
    // [main] Releases only the symbol; its owner walks the chain.
    virtual ~AM_Symbol() = default;

    int32_t entry = 0;                 // index of the first instruction in the code store
    char name[64] = {};
    int32_t signatureLength = 0;       // 1 for the result plus one per parameter
    char signature[24] = {};           // 'F', 'I' or 'C' (string), then 'F' or 'I' per parameter
    PScriptVariable* parameters[kMaxParameters] = {};
    AM_Symbol* next = nullptr;

    // [any] The parameters the signature names, at most kMaxParameters.
    int parameterCount() const
    {
        return signatureLength > 1 ? std::min(signatureLength - 1, kMaxParameters) : 0;
    }
    // The machine whose code and variables the symbol refers to (none for
    // the "main" symbol of the parameter keyword manager).
    const AM_PScript* machine = nullptr;
};

// One level of block nesting of a script.
class ExpScope : public AM_ScriptAllocated {
public:
    // [main] A scope of the given depth inside `parent` (may be null).
    ExpScope(ExpScope* parent, int32_t depth, AM_PScript* machine)
        : parent(parent), depth(depth), machine(machine) {}
    virtual ~ExpScope() = default;

    // [main] Called by the compiler at every block, `for` and function definition.
    virtual bool isOpen() { return open; }
    virtual bool enter()
    {
        ++depth;
        return true;
    }
    // [main] Whether the scope is still entered (its depth was above 1).
    virtual bool leave() { return depth-- > 1; }
    virtual bool isMarked() { return mark != 0; }

    ExpScope* parent = nullptr;
    int32_t depth = 0;
    AM_PScript* machine = nullptr;
    int32_t mark = 0;
    bool open = true;
};

class KeyWordMan : public AM_ScriptAllocated {
public:
    static constexpr int kSegments = 8;
    static constexpr int kSegmentLength = 31;

    KeyWordMan() = default;
    KeyWordMan(const KeyWordMan&) = delete;
    KeyWordMan& operator=(const KeyWordMan&) = delete;
    // [main] Deletes the accessor and function chains.
    virtual ~KeyWordMan();

    // [main] The descriptor of a built-in or a registered script function
    // (most recent first), or null. A script function's descriptor is this
    // manager's one descriptor, valid until the next findFunction.
    virtual const PScriptFunction* findFunction(const char* name);
    // [main] The same, passing over the script functions of other machines:
    // a compiler only calls into its own code.
    const PScriptFunction* findFunctionFor(const char* name, const AM_PScript* machine);
    // [main] An accessor for an object path, or null; registered and owned here.
    virtual AMM_ObjectProperty* makeProperty(const char* path);
    // [main] A method object for an object path, or null; registered and owned here.
    virtual AMM_MethodObject* makeMethod(const char* path);
    // [main] Takes ownership of an accessor or method object.
    virtual void registerAccessor(AMM_ObjectAccessor* object);
    // [main] Takes ownership of a function symbol; it is found first from now on.
    virtual void registerFunction(AM_Symbol* symbol);
    // [main] Deletes every accessor, method object and function symbol and
    // forgets the context. The patch reader calls it after a scripted patch;
    // it must not run while a machine that compiled through this manager
    // exists (their code refers to these objects).
    virtual void clear();

    // [main] Machines register while they exist; the last one to go clears
    // the manager, so a patch read nested in another keeps the outer read's
    // objects alive.
    void attachMachine() { ++machines; }
    void detachMachine();
    int32_t getMachineCount() const { return machines; }

    // Text commands of the concrete manager. [main]
    virtual int32_t getPatchTextPosition() = 0;
    virtual void setPatchTextPosition(int32_t position) = 0;
    // [main] Reads the value named by a dotted path; see ParamKeyWords.
    virtual bool getValue(const char* path, float* value) = 0;
    // [main] Writes the value named by a dotted path; see ParamKeyWords.
    virtual bool setValue(const char* path, float value) = 0;
    // [main] Calls a method named by a dotted path; false here.
    virtual bool callMethod(const char* path, void* first, void* second, void* third);

    virtual void setContext(void* value) { context = value; }
    virtual void* getContext() { return context; }

    // [main] The most recently registered function symbol (the chain's head).
    AM_Symbol* getFunctionList() const { return functions; }
    // [main] Deletes the symbols registered after `mark` (a former head); the
    // compiler drops the functions of a script block that failed to compile.
    void dropFunctionsAfter(AM_Symbol* mark);
    // [main] Deletes the symbols of functions that `machine` defined; the
    // machine calls it at its reset and deletion, since the symbols refer to
    // its code and variables.
    void dropFunctionsOf(const AM_PScript* machine);

    // [main] Splits a path at '.' into the segment buffer; the segment count,
    // or -1 when the path is empty, has an empty segment, more than kSegments
    // segments or a segment longer than kSegmentLength characters.
    int32_t splitPath(const char* path);
    // [main] Segment i (0-based) of the last split, "" outside it.
    const char* segment(int32_t index) const;
    // [main] The segments as a pointer list for the module hooks.
    const char* const* segmentList() const { return segmentPointers; }

protected:
    void deleteChains();

    char segments[kSegments][kSegmentLength + 1] = {};
    const char* segmentPointers[kSegments] = {};
    int32_t segmentCount = 0;
    AMM_ObjectAccessor* accessors = nullptr;
    void* context = nullptr;
    AM_Symbol* functions = nullptr;
    PScriptFunction descriptor = {};
    int32_t machines = 0;
};
