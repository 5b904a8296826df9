/*
 * Supplies a fake parameter host, probe objects and small helpers for script tests, all of which
 * record how they are used. FakeParamHost keeps modules, a flat parameter catalogue and the
 * current values, where one index addresses both catalogue and values. ProbeKeyWords creates
 * properties and methods on demand from a path; these work on its plain float storage and count
 * their calls. A test typically builds the host, runs text with runScript and reads results back
 * through floatVariable or intVariable.
 */
#include "AM_ScriptTestKit.h"

#include <cmath>
#include <cstring>

namespace AM_ScriptTest {

FakeModule::FakeModule(FakeParamHost& owner, const std::string& name, int32_t moduleId, int32_t base)
    : AM_AudioObject(nullptr, (name + ": " + name).c_str()), host(owner), moduleName(name)
{
    id = moduleId;
    setParameterBase(base);
}

// Only sum is known. The signature isn't zero-terminated, so signatureLength must be set with it.
// FFI means one float and one integer argument, as sumArguments skips the first letter.
void* FakeModule::makeMethodObject(const char* const* segments, int count)
{
    if (count < 1 || std::strcmp(segments[0], "sum") != 0)
        return nullptr;
    auto* method = new ProbeMethod;
    std::memcpy(method->signature, "FFI", 3);
    method->signatureLength = 3;
    return method;
}

// The path is ignored and refused calls are counted too. On refusal *value stays untouched;
// otherwise it gets dataValue, which writeByPath changes, so a read returns the last accepted
// write.
bool FakeModule::readByPath(int, const char* const*, int, float* value)
{
    ++host.hookCalls;
    if (host.dataHooksAccept)
        *value = host.dataValue;
    return host.dataHooksAccept;
}

bool FakeModule::writeByPath(int, const char* const*, int, float value)
{
    ++host.hookCalls;
    if (host.dataHooksAccept)
        host.dataValue = value;
    return host.dataHooksAccept;
}

bool FakeModule::callByPath(int, const char* const*, int)
{
    ++host.hookCalls;
    return host.dataHooksAccept;
}

// The base is the catalogue size at this moment, so a module's parameters must all be added before
// the next module. Returns the position in the list, not the id.
int32_t FakeParamHost::addModule(const std::string& name, int32_t id)
{
    modules.push_back(std::make_unique<FakeModule>(*this, name, id, static_cast<int32_t>(catalogue.size())));
    return static_cast<int32_t>(modules.size()) - 1;
}

// Appends to the module added last, so at least one must exist. The short name is the first eight
// characters and need not be unique: Osc1 Tune1 and Osc1 Tune2 both become "Osc1 Tun". Lookups
// therefore use the long name.
int32_t FakeParamHost::addParameter(const std::string& longName, int32_t type, float minimum, float maximum,
                                    float value, uint32_t flags)
{
    FakeModule& module = *modules.back();
    ParamDef def;
    makeParamDef(def, longName.substr(0, 8).c_str(), longName.c_str(), type, "", minimum, maximum, value);
    def.flags = flags;
    def.index = static_cast<int32_t>(catalogue.size());
    def.moduleId = module.getId();
    // Read before addOwnParameter counts the new entry, so the first parameter gets 0.
    def.indexInModule = module.getNumParameters(false);
    catalogue.push_back(def);
    values.push_back(value);
    module.addOwnParameter();
    return def.index;
}

int32_t FakeParamHost::findModuleIndex(const char* name)
{
    for (std::size_t m = 0; m < modules.size(); ++m)
        if (modules[m]->moduleName == name)
            return static_cast<int32_t>(m);
    return -1;
}

AM_AudioObject* FakeParamHost::getModule(int32_t module)
{
    if (module < 0 || module >= getModuleCount())
        return nullptr;
    return modules[static_cast<std::size_t>(module)].get();
}

const ParamDef* FakeParamHost::getCatalogueEntry(int32_t index)
{
    if (index < 0 || index >= getCatalogueSize())
        return nullptr;
    return &catalogue[static_cast<std::size_t>(index)];
}

// Searches only the module's own stretch of the catalogue, so equal names in different modules
// don't clash. In the standard host, Level of OSC2 is found at 9, from base 8.
int32_t FakeParamHost::findParameterIndex(int32_t module, const char* name)
{
    AM_AudioObject* m = getModule(module);
    if (!m)
        return -1;
    const int32_t base = m->getParameterBase();
    for (int32_t i = base; i < base + m->getNumParameters(false); ++i)
        if (catalogue[static_cast<std::size_t>(i)].longNameView() == name)
            return i;
    return -1;
}

// An unknown index reads as 0, which can't be told from a stored 0.
float FakeParamHost::getParameter(int32_t index)
{
    return index >= 0 && index < getCatalogueSize() ? values[static_cast<std::size_t>(index)] : 0.0f;
}

// The write is logged even when the index is out of range, and the value is stored without
// clamping to the parameter's minimum and maximum.
void FakeParamHost::setParameterValue(int32_t index, float value)
{
    writes.push_back({index, value});
    if (index >= 0 && index < getCatalogueSize())
        values[static_cast<std::size_t>(index)] = value;
}

void FakeParamHost::clearParameterFlags(int32_t index, uint32_t bits)
{
    if (index >= 0 && index < getCatalogueSize())
        catalogue[static_cast<std::size_t>(index)].flags &= ~bits;
}

const char* FakeParamHost::getModulatorName(int32_t index)
{
    if (index < 0 || index >= getModulatorCount())
        return nullptr;
    return modulators[static_cast<std::size_t>(index)].c_str();
}

// Every read or write passes through here and leaves its index values in the owner, even for
// properties that aren't indexed. The mask wraps the index into 0 to 15: 17 selects item 1.
float* ProbeProperty::target()
{
    std::memcpy(owner->lastIndexValues, indexValues, sizeof owner->lastIndexValues);
    return indexed ? &storage[indexValues[1] & 15] : storage;
}

int32_t ProbeProperty::getInt()
{
    ++reads;
    return static_cast<int32_t>(*target());
}

float ProbeProperty::getFloat()
{
    ++reads;
    return *target();
}

// Integers beyond 2^24 may be rounded by the float storage: 16777217 is kept as 16777216.
void ProbeProperty::setInt(int32_t newValue)
{
    ++writes;
    *target() = static_cast<float>(newValue);
}

void ProbeProperty::setFloat(float newValue)
{
    ++writes;
    *target() = newValue;
}

namespace {

// Letter a describes arguments[a - 1]; letter 0 has no argument. Any letter but F is read as an
// integer. With FFI, 1.5 and 2 add up to 3.5, which callInt cuts to 3.
float sumArguments(const ProbeMethod& method)
{
    float sum = 0.0f;
    for (int a = 1; a < method.signatureLength; ++a) {
        if (method.signature[a] == 'F')
            sum += method.arguments[a - 1].real;
        else
            sum += static_cast<float>(method.arguments[a - 1].integer);
    }
    return sum;
}

} // namespace

int32_t ProbeMethod::callInt(AM_PScript&)
{
    ++calls;
    return static_cast<int32_t>(sumArguments(*this));
}

float ProbeMethod::callFloat(AM_PScript&)
{
    ++calls;
    return sumArguments(*this);
}

// Accepts exactly two segments, Probe and one of three names. The owner must be set before the
// property is used, since target() writes through it.
AMM_ObjectProperty* ProbeKeyWords::makeProperty(const char* path)
{
    if (splitPath(path) != 2 || std::strcmp(segment(0), "Probe") != 0)
        return nullptr;
    const char* name = segment(1);
    auto* property = new ProbeProperty;
    property->owner = this;
    if (std::strcmp(name, "value") == 0) {
        property->storage = &value;
    } else if (std::strcmp(name, "count") == 0) {
        property->storage = &count;
        property->valueType = 1;
    } else if (std::strcmp(name, "item@") == 0) {
        property->storage = items;
        property->indexed = true;
    } else {
        // Not registered yet at this point, so nothing else refers to the object and it can be
        // deleted here.
        delete property;
        return nullptr;
    }
    registerAccessor(property);
    properties.push_back(property);
    return property;
}

// The second segment is itself the signature, so a test picks the argument types by the name it
// calls. Empty names and those that would fill the whole signature array are refused.
AMM_MethodObject* ProbeKeyWords::makeMethod(const char* path)
{
    if (splitPath(path) != 2 || std::strcmp(segment(0), "Probe") != 0)
        return nullptr;
    const char* letters = segment(1);
    const std::size_t length = std::strlen(letters);
    if (length == 0 || length >= sizeof(AMM_MethodObject::signature))
        return nullptr;
    auto* method = new ProbeMethod;
    std::memcpy(method->signature, letters, length);
    method->signatureLength = static_cast<int32_t>(length);
    registerAccessor(method);
    methods.push_back(method);
    return method;
}

// On an empty host the order of calls fixes the catalogue indices: Swing is 0, the three OSC
// modules start at 1, 8 and 15, Filter at 22 and Env at 29, for 33 entries. Inserting a parameter
// shifts all later ones.
void buildStandardHost(FakeParamHost& host)
{
    // Module 0 is the core; family members are found from index 1 on.
    host.addModule("PCore", 1);
    host.addParameter("Swing", 1, 0.0f, 1.0f, 0.0f);
    for (int i = 1; i <= 3; ++i) {
        host.addModule("OSC" + std::to_string(i), 10 + i);
        host.addParameter("Pitch", 1, -24.0f, 24.0f, 0.0f);
        host.addParameter("Level", 1, 0.0f, 1.0f, 0.5f);
        host.addParameter("Wave", 0, 0.0f, 7.0f, 1.0f);
        host.addParameter("Osc1 Tune1", 1, -1.0f, 1.0f, 0.0f);
        host.addParameter("Osc1 Tune2", 1, -1.0f, 1.0f, 0.0f);
        host.addParameter("Osc2 Tune1", 1, -1.0f, 1.0f, 0.0f);
        host.addParameter("Osc2 Tune2", 1, -1.0f, 1.0f, 0.0f);
    }
    host.addModule("Filter", 20);
    host.addParameter("Cutoff", 1, 20.0f, 20000.0f, 1000.0f, AM_ParamFlagModTarget);
    host.addParameter("Mode", 0, 0.0f, 3.0f, 0.0f, AM_ParamFlagSourceSelector);
    host.addParameter("Locked", 1, 0.0f, 1.0f, 0.25f, AM_ParamFlagLocked);
    host.addParameter("Instance", 0, 0.0f, 8.0f, 2.0f, AM_ParamFlagInstanceSetting);
    host.addParameter("Meter", 3, 0.0f, 1.0f, 0.0f);
    host.addParameter("Data", 4, 0.0f, 260.0f, 0.0f);
    host.addParameter("Target", 5, 0.0f, 100.0f, 0.0f);
    host.addModule("Env", 30);
    host.addParameter("Attack", 1, 0.0f, 10.0f, 0.1f);
    host.addParameter("Stage1", 1, 0.0f, 1.0f, 0.1f);
    host.addParameter("Stage2", 1, 0.0f, 1.0f, 0.2f);
    host.addParameter("Stage3", 1, 0.0f, 1.0f, 0.3f);
    host.modulators = {"none", "LFO1", "Env1"};
}

int32_t runScript(AM_MachineCompiler& compiler, const std::string& text)
{
    compiler.compileAndRun(text.c_str(), 1, 0);
    return compiler.lastError();
}

// Gives NAN when the variable is missing or not of kind 0. NAN equals nothing, itself included, so
// an equality check on the result then fails.
float floatVariable(const AM_MachineCompiler& compiler, const char* name)
{
    const PScriptVariable* variable = compiler.findVariable(name);
    if (!variable || variable->kind != 0)
        return NAN;
    return compiler.getFloatVariable(variable->slot);
}

// INT32_MIN marks a missing variable or one not of kind 1, so a script variable that really holds
// this value looks the same.
int32_t intVariable(const AM_MachineCompiler& compiler, const char* name)
{
    const PScriptVariable* variable = compiler.findVariable(name);
    if (!variable || variable->kind != 1)
        return INT32_MIN;
    return compiler.getIntVariable(variable->slot);
}

} // namespace AM_ScriptTest
