#pragma once
// ParamKeyWords: the keyword manager of the parameter manager. It turns dotted
// object paths into accessor objects for scripts and offers text commands
// that read, write or call a value named by a path in one call.
//
// Paths (segments S1..S4; a run-time index shows as a trailing '@'):
//   Module.Param[.prop]          a parameter of a module (prop: type, id, min,
//   Module.Word1.Word2[.prop]    max, moduleID, modSource; none = value)
//   Module.Param@[.prop]         a family Param1, Param2, ... of one module
//   Module.W1@.W2@[.prop]        two-level families ("W1<i> W2<j>")
//   P@.Param[.prop]              the module family P1 .. P8
//   Module.Parameter@[.prop]     the n-th own parameter (0-based)
//   Module@.Parameter@[.prop]    any module by index, its n-th parameter
//   Module.active|id|numParameters, Module@.active|...   module facts
//   Global.numModules, Global.numParameters, Global.Parameter@[.prop]
//
// Design notes:
// - Every accessor made is registered with this manager and owned by it.
// - The text commands print their "ERROR: ..." lines on the standard output,
//   as the patch format's tools expect; nothing is logged.
// - Threads: patch reader's thread [main]; no locks.

#include "AudioModulesFrame/KeyWordMan.h"

#include <cstdint>
#include <optional>

class AM_AudioObject;
class AM_ScriptParamHost;
struct ParamDef;

class ParamKeyWords : public KeyWordMan {
public:
    // [main] A manager over the parameter manager `host` (not owned), with the
    // function symbol "main" (empty signature) in its function list.
    explicit ParamKeyWords(AM_ScriptParamHost* host);
    ~ParamKeyWords() override = default;

    // [main] Accessor for a property path (see the header note), or null.
    AMM_ObjectProperty* makeProperty(const char* path) override;
    // [main] Method object of the first module of the path's module (family),
    // or null; no module of this instrument provides one.
    AMM_MethodObject* makeMethod(const char* path) override;

    // [main] The patch reader's text position, forwarded to the parameter manager.
    int32_t getPatchTextPosition() override;
    void setPatchTextPosition(int32_t position) override;

    // [main] Reads Module.Param[.prop], Module.id, Module.NumParameters,
    // Module.Parameter<k>, Modulator.count or Modulator.<name>. A first segment
    // that is neither a module nor "Modulator" answers true with 1.0.
    bool getValue(const char* path, float* value) override;
    // [main] Writes Module.Param (or a data parameter through its module with
    // three segments); true unless the parameter cannot take a number.
    bool setValue(const char* path, float value) override;
    // [main] Calls Module.Param.method on a data parameter's module.
    bool callMethod(const char* path, void* first, void* second, void* third) override;

    AM_ScriptParamHost* getHost() const { return host; }

private:
    struct ModulePart {
        bool any = false;      // "Module@": any module, chosen at run time
        int32_t count = 0;     // family members (1 for a plain module)
        int32_t modules[8] = {};
    };

    bool resolveModulePart(ModulePart& part, bool allowAnyModule);
    AMM_ObjectProperty* makeParameterProperty(const ModulePart& part, int32_t segmentCount);
    AMM_ObjectProperty* makeCatalogueProperty(int32_t segmentCount);
    bool readPropertyKind(int32_t segmentCount, int32_t& kind);
    // Pieces of getValue: a module path's answer (none: read on as a
    // modulator path), a parameter's value or property, a modulator's.
    std::optional<bool> readModuleValue(int32_t module, int32_t count, float* value);
    bool readParameterValue(AM_AudioObject* object, int32_t index, const ParamDef& record, int32_t count,
                            float* value);
    bool readModulatorValue(int32_t count, float* value);
    int32_t findParameterForValue(int32_t module, const char* name, bool& zeroIndex);
    AMM_ObjectProperty* registered(AMM_ObjectProperty* property);

    AM_ScriptParamHost* host;
};

// [any] The property kind of a parameter property name, or -1 when unlisted.
int32_t AM_parameterPropertyKind(const char* name);
