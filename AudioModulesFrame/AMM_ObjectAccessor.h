#pragma once
// Object accessors: small objects that stand for one readable (and possibly
// writable) value of the instrument, reached by scripts through object paths,
// and method objects that modules may provide.
//
// Design notes:
// - Run-time selection: an accessor carries one index value per path segment.
//   Before every access the script machine copies the low 16 bits of the
//   segment's index register into it (segments without a run-time index keep
//   -1 as register number).
// - Ownership: the keyword manager that made an accessor owns it and keeps it
//   in a chain through `next` until it is cleared at the end of a patch read.
//   Deleting an accessor deletes only itself.
// - Failure: an index outside its range or an unresolved target makes reads
//   answer 0 and writes do nothing; nothing is reported.
// - Threads: used on the patch reader's thread during script runs [main].

#include "AudioModulesFrame/AM_PScript.h"

#include <cstdint>

class AMM_ObjectAccessor : public AM_ScriptAllocated {
public:
    static constexpr int kIndexSlots = 8;

    AMM_ObjectAccessor();
    AMM_ObjectAccessor(const AMM_ObjectAccessor&) = delete;
    AMM_ObjectAccessor& operator=(const AMM_ObjectAccessor&) = delete;
    virtual ~AMM_ObjectAccessor() = default;

    AMM_ObjectAccessor* next = nullptr;
    uint64_t reserved = 0;
    int16_t indexValues[kIndexSlots] = {};
    int8_t indexRegisters[kIndexSlots];   // -1: no run-time index for that segment
    int32_t valueType = 0;                // 0 real, 1 integer
    bool flag = true;
};

// A readable and writable value.
class AMM_ObjectProperty : public AMM_ObjectAccessor {
public:
    // [main] The value as an integer or a real; writes do nothing where the
    // property cannot be written.
    virtual int32_t getInt() = 0;
    virtual float getFloat() = 0;
    virtual void setInt(int32_t value) = 0;
    virtual void setFloat(float value) = 0;
};

// A method a module provides: called by the machine with its arguments
// collected into the argument slots in signature order.
class AMM_MethodObject : public AMM_ObjectAccessor {
public:
    static constexpr int kArgumentSlots = 7;
    static constexpr int kMaxModules = 8;

    // [main] The integer and the real call; the machine is given for access
    // to its arrays (a whole-array argument is passed as its slot number).
    virtual int32_t callInt(AM_PScript& machine) = 0;
    virtual float callFloat(AM_PScript& machine) = 0;

    int32_t signatureLength = 0;   // result plus arguments, at most 1 + kArgumentSlots
    char signature[16] = {};       // 'F' or 'I', then 'F', 'I', 'f' (real array) or 'i' (int array)
    union Argument {
        int64_t bits;
        int32_t integer;
        float real;
    } arguments[kArgumentSlots] = {};
    int32_t moduleCount = 0;
    int32_t modules[kMaxModules] = {}; // module indexes of the family
};
