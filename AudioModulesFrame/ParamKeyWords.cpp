/*
 * Turns text paths such as "Osc1.Gain" into access to modules and parameters, in two ways.
 * makeProperty and makeMethod resolve a path once into an accessor object that holds the indexes
 * found, while getValue, setValue and callMethod resolve it on every call. These methods split the
 * path first and their helpers read the resulting segments, so a helper must not run before the
 * split. The first segment normally names a module, the next a parameter, which becomes an index
 * into the host's catalogue; data parameters are passed on to path hooks of the module. Families
 * marked with '@' are expanded only for accessor objects.
 */
#include "AudioModulesFrame/ParamKeyWords.h"

#include "AudioModulesFrame/AMM_ObjectAccessor.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamProperty.h"
#include "AudioModulesFrame/AM_ScriptParamHost.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The pending mark that the text commands clear on the parameters they write.
constexpr uint32_t kPendingMark = 0x4000000u;
// Members of a parameter family looked up by counter.
constexpr int kMaxFamilyMembers = 256;
// resolveModulePart looks for members 1 to 8 of a module family and ignores higher numbers.
constexpr int kMaxModuleFamily = 8;

bool equals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

bool endsWithAt(const char* text)
{
    // The length test keeps an empty text from indexing before its start.
    const std::size_t length = std::strlen(text);
    return length > 0 && text[length - 1] == '@';
}

// text without its trailing '@' into out (at most 31 characters).
void withoutAt(const char* text, char (&out)[32])
{
    // Reading at most 31 characters leaves room for the terminator. "Gain@" gives "Gain"; in a
    // longer text the cut comes first, so an '@' beyond character 31 is simply lost with the rest.
    std::size_t length = strnlen(text, 31);
    if (length > 0 && text[length - 1] == '@')
        --length;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// These kinds are whole numbers whatever the parameter holds. Value, minimum and maximum are not
// listed, because their type depends on the parameter's record.
bool isIntegerKind(int32_t kind)
{
    return kind == AM_PropertyType || kind == AM_PropertyId || kind == AM_PropertyModuleId ||
           kind == AM_PropertyModSource;
}

// A property reads whole numbers where the parameter's own values are whole.
int32_t valueTypeOf(const ParamDef* record)
{
    return record && (record->kind() == AM_ParamTypeInteger || record->kind() == AM_ParamTypeParamIndex) ? 1 : 0;
}

// The one or two words of a parameter path ("Gain", "Band@ Gain@"): a word
// that ends in '@' names a family whose members are counted from 1.
struct ParameterFamily {
    char base1[32];
    char base2[32];
    bool twoWords;
    bool family1;
    bool family2;

    // word2 must be an empty text, not null, when the path has only one word.
    ParameterFamily(const char* word1, const char* word2)
        : twoWords(*word2 != '\0'), family1(endsWithAt(word1)), family2(*word2 && endsWithAt(word2))
    {
        withoutAt(word1, base1);
        withoutAt(word2, base2);
    }

    // The name of member (i, j) of the family, both counted from 1.
    void memberName(char (&name)[80], int i, int j) const
    {
        // A word without '@' ignores its number. "Band@" and "Gain@" with i = 2 and j = 3 give
        // "Band2 Gain3"; "Band@" and "Gain" give "Band2 Gain".
        if (!twoWords) {
            if (family1)
                printFormatted(name, "%s%d", base1, i);
            else
                printFormatted(name, "%s", base1);
        } else if (family1 && family2) {
            printFormatted(name, "%s%d %s%d", base1, i, base2, j);
        } else if (family1) {
            printFormatted(name, "%s%d %s", base1, i, base2);
        } else if (family2) {
            printFormatted(name, "%s %s%d", base1, base2, j);
        } else {
            printFormatted(name, "%s %s", base1, base2);
        }
    }

    // Count and stride of the members in `module` along one axis, starting
    // at member 1.
    void measure(AM_ScriptParamHost& host, int32_t module, bool alongFirst, int32_t& count, int32_t& stride) const
    {
        count = 0;
        stride = 0;
        int32_t firstIndex = -1;
        // Only the axis being measured moves; the other stays at member 1. Members at indexes 40,
        // 47 and 54 give count 3 and stride 7. The stride comes from members 1 and 2 alone, so a
        // family has to be evenly spaced; a single member leaves it 0.
        for (int n = 1; n <= kMaxFamilyMembers; ++n) {
            char name[80];
            memberName(name, alongFirst ? n : 1, alongFirst ? 1 : n);
            const int32_t index = host.findParameterIndex(module, name);
            // The first missing number ends the family, so members have to be numbered without
            // gaps.
            if (index < 0)
                break;
            if (n == 1)
                firstIndex = index;
            else if (n == 2)
                stride = index - firstIndex;
            ++count;
        }
    }
};

} // namespace

// Answers -1 for null or an unlisted word. makeParameterProperty relies on this to tell a property
// word from the second word of a parameter name. The comparison is case-sensitive.
int32_t AM_parameterPropertyKind(const char* name)
{
    static constexpr struct {
        const char* name;
        int32_t kind;
    } names[] = {{"type", AM_PropertyType}, {"id", AM_PropertyId},
                 {"min", AM_PropertyMin},   {"max", AM_PropertyMax},
                 {"moduleID", AM_PropertyModuleId}, {"modSource", AM_PropertyModSource}};
    if (!name)
        return -1;
    for (const auto& entry : names)
        if (equals(entry.name, name))
            return entry.kind;
    return -1;
}

ParamKeyWords::ParamKeyWords(AM_ScriptParamHost* host) : host(host)
{
    auto* symbol = new AM_Symbol;
    // Five bytes take the terminator along with the four letters.
    std::memcpy(symbol->name, "main", 5);
    registerFunction(symbol);
}

// Enters a finished property with registerAccessor and hands it back. Callers fill in all fields
// beforehand and return the result directly.
AMM_ObjectProperty* ParamKeyWords::registered(AMM_ObjectProperty* property)
{
    registerAccessor(property);
    return property;
}

// Fills part with the modules that the first segment stands for. A plain name gives one index,
// "Osc@" gives those of Osc1, Osc2 and so on, and "Module@" gives the single entry -1 with any
// set. False means that nothing was found.
bool ParamKeyWords::resolveModulePart(ModulePart& part, bool allowAnyModule)
{
    part = ModulePart{};
    const char* first = segment(0);
    if (endsWithAt(first)) {
        // Where any module is not allowed, as for methods, "Module@" falls through and is looked
        // up as an ordinary family: Module1, Module2 and so on.
        if (allowAnyModule && equals(first, "Module@")) {
            part.any = true;
            part.count = 1;
            part.modules[0] = -1;
            return true;
        }
        char prefix[32];
        withoutAt(first, prefix);
        for (int i = 1; i <= kMaxModuleFamily; ++i) {
            char name[48];
            printFormatted(name, "%s%d", prefix, i);
            const int32_t module = host->findModuleIndex(name);
            // Stops at the first missing number. Member 1 must also have an index of at least 1,
            // while a plain name, handled below, may resolve to module 0.
            if (module < 0 || (i == 1 && module < 1))
                break;
            part.modules[part.count++] = module;
        }
        return part.count > 0;
    }
    const int32_t module = host->findModuleIndex(first);
    if (module < 0)
        return false;
    part.count = 1;
    part.modules[0] = module;
    return true;
}

bool ParamKeyWords::readPropertyKind(int32_t segmentCount, int32_t& kind)
{
    // "...Parameter@" reads the value, "...Parameter@.prop" a listed property.
    kind = AM_PropertyValue;
    // A third segment has to be a listed property; an unknown one leaves kind at -1 and answers
    // false. Any count other than 2 or 3 fails as well.
    if (segmentCount == 3) {
        kind = AM_parameterPropertyKind(segment(2));
        return kind >= 0;
    }
    return segmentCount == 2;
}

// Builds the property for "Global.Parameter@", which spans the whole catalogue: the base is entry
// 0 and the member count is the catalogue size.
AMM_ObjectProperty* ParamKeyWords::makeCatalogueProperty(int32_t segmentCount)
{
    int32_t kind = AM_PropertyValue;
    if (!readPropertyKind(segmentCount, kind))
        return nullptr;
    auto* property = new AM_ParamProperty;
    property->host = host;
    property->kind = kind;
    property->direct = 1;
    property->firstCount = host->getCatalogueSize();
    property->recordBases[0] = 0;
    // For plain values neither branch applies, and valueType keeps what a new AM_ParamProperty
    // starts with.
    if (isIntegerKind(kind)) {
        property->valueType = 1;
    } else if (kind == AM_PropertyMin || kind == AM_PropertyMax) {
        property->valueType = valueTypeOf(host->getCatalogueEntry(0));
    }
    return registered(property);
}

// Builds the property for named parameters, possibly a grid of two numbered words repeated over
// several modules. The first module serves as the pattern: counts and strides are measured there,
// and the other modules contribute only their base index.
AMM_ObjectProperty* ParamKeyWords::makeParameterProperty(const ModulePart& part, int32_t segmentCount)
{
    // A parameter name can only be looked up in a definite module, so "Module@" is refused here.
    if (part.any || part.count < 1)
        return nullptr;
    const char* word2 = "";
    int32_t kind = AM_PropertyValue;
    if (segmentCount == 3) {
        // Three segments can mean two things: "Osc1.Gain@.min" ends in a property,
        // "Osc1.Band@.Gain@" in a second name word. Listed property words win, so a second word
        // spelled "min" is taken as the property.
        const int32_t listed = AM_parameterPropertyKind(segment(2));
        if (listed >= 0)
            kind = listed;
        else
            word2 = segment(2);
    } else if (segmentCount == 4) {
        // With four segments the roles are fixed: module, two name words, property.
        word2 = segment(2);
        kind = AM_parameterPropertyKind(segment(3));
        if (kind < 0)
            return nullptr;
    } else if (segmentCount != 2) {
        return nullptr;
    }

    const ParameterFamily family(segment(1), word2);
    const int32_t firstModule = part.modules[0];
    char firstName[80];
    family.memberName(firstName, 1, 1);
    // Checked before the property is created, so a path without member 1 leaves nothing allocated
    // or registered.
    if (host->findParameterIndex(firstModule, firstName) < 0)
        return nullptr;

    auto* property = new AM_ParamProperty;
    property->host = host;
    property->kind = kind;
    property->moduleCount = part.count;
    if (family.family1)
        family.measure(*host, firstModule, true, property->firstCount, property->firstStride);
    if (family.family2)
        family.measure(*host, firstModule, false, property->secondCount, property->secondStride);
    // A word without '@' is not measured and counts as one member, so neither axis ends up with a
    // count below 1.
    if (property->firstCount < 1)
        property->firstCount = 1;
    if (property->secondCount < 1)
        property->secondCount = 1;
    // Each module gets its own base, as the same parameter sits at another catalogue index there.
    // A module without the parameter gets the negative lookup result.
    for (int32_t m = 0; m < part.count && m < AM_ParamProperty::kMaxModules; ++m)
        property->recordBases[m] = host->findParameterIndex(part.modules[m], firstName);

    // The record of member 1 in the first module decides the type for the whole family.
    if (isIntegerKind(kind))
        property->valueType = 1;
    else
        property->valueType = valueTypeOf(host->getCatalogueEntry(property->recordBases[0]));
    return registered(property);
}

// Tries the forms from special to general: the "Global" words, the module's own words,
// "Parameter@", then a parameter by name. An earlier form hides a parameter spelled the same way.
// Null means that the path fits none of them.
AMM_ObjectProperty* ParamKeyWords::makeProperty(const char* path)
{
    if (!host)
        return nullptr;
    const int32_t count = splitPath(path);
    if (count < 2 || count > 4)
        return nullptr;
    const char* first = segment(0);
    const char* second = segment(1);

    // Other paths that begin with "Global" are not refused here; they go on to the module lookup
    // below.
    if (equals(first, "Global")) {
        if (count == 2 && (equals(second, "numModules") || equals(second, "numParameters"))) {
            auto* property = new AM_GlobalProperty;
            property->host = host;
            property->kind = equals(second, "numModules") ? 0 : 1;
            property->valueType = 1;
            return registered(property);
        }
        if (equals(second, "Parameter@"))
            return makeCatalogueProperty(count);
    }

    ModulePart part;
    if (!resolveModulePart(part, true))
        return nullptr;

    // These words count only as the last segment. A longer path such as "Osc1.id.min" is read as a
    // parameter called "id".
    if (count == 2) {
        int32_t moduleKind = -1;
        if (equals(second, "active"))
            moduleKind = AM_ModuleActive;
        else if (equals(second, "id"))
            moduleKind = AM_ModuleId;
        else if (equals(second, "numParameters"))
            moduleKind = AM_ModuleNumParameters;
        if (moduleKind >= 0) {
            auto* property = new AM_AnyModuleProperty;
            property->host = host;
            property->kind = moduleKind;
            property->moduleCount = part.count;
            for (int32_t m = 0; m < part.count; ++m)
                property->modules[m] = part.modules[m];
            property->valueType = 1;
            return registered(property);
        }
    }

    // Here the parameter is left open within the chosen modules, so there is no single record to
    // take a type from: whole-number kinds get valueType 1, the others 0.
    if (equals(second, "Parameter@")) {
        int32_t kind = AM_PropertyValue;
        if (!readPropertyKind(count, kind))
            return nullptr;
        auto* property = new AM_AnyParamProperty;
        property->host = host;
        property->kind = kind;
        property->moduleCount = part.count;
        for (int32_t m = 0; m < part.count; ++m)
            property->modules[m] = part.modules[m];
        property->valueType = isIntegerKind(kind) ? 1 : 0;
        return registered(property);
    }

    return makeParameterProperty(part, count);
}

// Lets the first module of the family build the method object, then records the indexes of all its
// modules in it. "Module@" is not accepted as any module, since a definite one is needed to ask.
AMM_MethodObject* ParamKeyWords::makeMethod(const char* path)
{
    if (!host)
        return nullptr;
    const int32_t count = splitPath(path);
    if (count < 2)
        return nullptr;
    ModulePart part;
    if (!resolveModulePart(part, false))
        return nullptr;
    AM_AudioObject* first = host->getModule(part.modules[0]);
    if (!first)
        return nullptr;
    // The module hook answers a method object of this subsystem, or none.
    auto* method = static_cast<AMM_MethodObject*>(first->makeMethodObject(segmentList() + 1, count - 1));
    if (!method)
        return nullptr;
    method->moduleCount = part.count;
    for (int32_t m = 0; m < part.count && m < AMM_MethodObject::kMaxModules; ++m)
        method->modules[m] = part.modules[m];
    registerAccessor(method);
    return method;
}

int32_t ParamKeyWords::getPatchTextPosition()
{
    return host ? host->getPatchTextPosition() : 0;
}

void ParamKeyWords::setPatchTextPosition(int32_t position)
{
    if (host)
        host->setPatchTextPosition(position);
}

// Finds the catalogue index for a name or for a number written as "Parameter12", which is taken as
// index 12 without consulting the module. Index 0 is never returned: "Parameter0" sets zeroIndex,
// so that callers can fail silently, and a name that resolves to 0 counts as not found.
int32_t ParamKeyWords::findParameterForValue(int32_t module, const char* name, bool& zeroIndex)
{
    zeroIndex = false;
    if (std::strncmp(name, "Parameter", 9) == 0) {
        int32_t number = -1;
        // The digit test is needed because %d also accepts leading blanks and signs, as in
        // "Parameter -3". Texts that fail it are looked up as ordinary names.
        if (scanFormatted(name + 9, "%d", &number) == 1 && name[9] >= '0' && name[9] <= '9') {
            if (number == 0) {
                zeroIndex = true;
                return -1;
            }
            if (number > 0)
                return number < host->getCatalogueSize() ? number : -1;
        }
    }
    const int32_t index = host->findParameterIndex(module, name);
    return index >= 1 ? index : -1;
}

// Reads a number by path. False means no answer, but an unresolved path often yields 1 and true
// instead: this holds for an unknown first segment other than "Modulator", and for a known module
// whose parameter or property could not be read.
bool ParamKeyWords::getValue(const char* path, float* value)
{
    if (!host || !value)
        return false;
    const int32_t count = splitPath(path);
    if (count < 1)
        return false;
    const char* first = segment(0);
    const int32_t module = host->findModuleIndex(first);
    if (module >= 0) {
        // Tests whether there is an answer at all, not whether it is true. A contained false is
        // returned as it is; an empty result goes on to the fallback below.
        if (const std::optional<bool> answer = readModuleValue(module, count, value))
            return *answer;
    }
    if (!equals(first, "Modulator")) {
        *value = 1.0f;
        return true;
    }
    return readModulatorValue(count, value);
}

// Answers true with the value written, false for "Parameter0", or nothing when the parameter is
// missing or cannot be read, which sends getValue to its fallback.
std::optional<bool> ParamKeyWords::readModuleValue(int32_t module, int32_t count, float* value)
{
    const char* second = segment(1);
    if (equals(second, "id")) {
        *value = static_cast<float>(module);
        return true;
    }
    AM_AudioObject* object = host->getModule(module);
    if (equals(second, "NumParameters")) {
        *value = object ? static_cast<float>(object->getNumParameters(false)) : 0.0f;
        return true;
    }
    bool zeroIndex = false;
    // The words tested above hide parameters of the same name.
    const int32_t index = findParameterForValue(module, second, zeroIndex);
    if (zeroIndex)
        return false;
    const ParamDef* record = index >= 0 ? host->getCatalogueEntry(index) : nullptr;
    if (!record) {
        std::printf("Couldn't find ParameterID\n");
        return std::nullopt;
    }
    if (readParameterValue(object, index, *record, count, value))
        return true;
    return std::nullopt;
}

bool ParamKeyWords::readParameterValue(AM_AudioObject* object, int32_t index, const ParamDef& record, int32_t count,
                                       float* value)
{
    const int32_t type = record.kind();
    // The module's hooks count from its own first parameter: catalogue index 40 with a parameter
    // base of 32 gives 8.
    const int32_t own = object ? index - object->getParameterBase() : 0;
    // Without a property segment the value itself is read. Data parameters leave that to the
    // module; meters and kinds numbered above AM_ParamTypeParamIndex read as 0.
    if (count <= 2) {
        if (type == AM_ParamTypeData)
            return object && object->readByPath(own, segmentList(), count, value);
        *value = (type == AM_ParamTypeMeter || type > AM_ParamTypeParamIndex) ? 0.0f : host->getParameter(index);
        return true;
    }
    const char* property = segment(2);
    // "id" and "type" come before the data branch, so they work for data parameters too. Later
    // words such as "min" are left to the module in that case.
    if (equals(property, "id")) {
        *value = static_cast<float>(index);
        return true;
    }
    if (equals(property, "type")) {
        *value = static_cast<float>(record.type);
        return true;
    }
    if (type == AM_ParamTypeData)
        return object && object->readByPath(own, segmentList(), count, value);
    if (equals(property, "min")) {
        *value = record.minimum;
        return true;
    }
    if (equals(property, "max")) {
        *value = record.maximum;
        return true;
    }
    if (equals(property, "isModSource")) {
        *value = (record.flags & 0x100010u) == 0x10u ? 1.0f : 0.0f;
        return true;
    }
    return false;
}

bool ParamKeyWords::readModulatorValue(int32_t count, float* value)
{
    const char* second = segment(1);
    const int32_t modulators = host->getModulatorCount();
    // Answered before the name search, so it works without any modulators and hides one called
    // "count".
    if (equals(second, "count")) {
        *value = static_cast<float>(modulators);
        return true;
    }
    if (count == 2 && modulators > 0) {
        for (int32_t i = 0; i < modulators; ++i) {
            const char* name = host->getModulatorName(i);
            // Only the first 32 characters are compared, and the first match wins; the value is
            // its position in the host's list.
            if (name && std::strncmp(name, second, 32) == 0) {
                *value = static_cast<float>(i);
                return true;
            }
        }
        std::printf("ERROR: No Modulator with that name: %s\n", second);
    }
    return false;
}

// Writes a number by path. True does not prove that a value was written: an unknown module, a
// missing parameter and a refused longer path also answer true. False stands for a missing host or
// path, "Parameter0", or a parameter that takes no plain number.
bool ParamKeyWords::setValue(const char* path, float value)
{
    if (!host)
        return false;
    const int32_t count = splitPath(path);
    if (count < 1)
        return false;
    const char* first = segment(0);
    const char* second = segment(1);
    const int32_t module = host->findModuleIndex(first);
    if (module < 0)
        return true;
    bool zeroIndex = false;
    const int32_t index = findParameterForValue(module, second, zeroIndex);
    if (zeroIndex)
        return false;
    const ParamDef* record = index >= 0 ? host->getCatalogueEntry(index) : nullptr;
    if (!record) {
        std::printf("ERROR: Can't find writable Parameter %s in Module %s\n", second, first);
        return true;
    }
    const int32_t type = record->kind();
    if (count <= 2) {
        // Only these four kinds take a plain number. Integer parameters go through AM_scriptTrunc
        // first, while AM_ParamTypeParamIndex gets the value unchanged.
        if (type == AM_ParamTypeInteger || type == AM_ParamTypeReal || type == AM_ParamTypeRealFixed ||
            type == AM_ParamTypeParamIndex) {
            const float written = type == AM_ParamTypeInteger ? static_cast<float>(AM_scriptTrunc(value)) : value;
            host->clearParameterFlags(index, kPendingMark);
            host->setParameterValue(index, written);
            return true;
        }
        std::printf("ERROR: Can't write numerical value to  %s.%s\n", first, second);
        return false;
    }
    AM_AudioObject* object = host->getModule(module);
    // Longer paths can be written only on data parameters, through the module's hook; "min" or
    // "max" of other parameters end in the message below. The mark is cleared only after the hook
    // has accepted the write.
    if (type == AM_ParamTypeData && object &&
        object->writeByPath(index - object->getParameterBase(), segmentList(), count, value)) {
        host->clearParameterFlags(index, kPendingMark);
        return true;
    }
    std::printf("ERROR: Can't write to %s.%s.%s\n", first, second, segment(2));
    return true;
}

// Calls a method on a data parameter; the path needs at least module, parameter and method. Unlike
// setValue, it answers true only when the module took the call.
bool ParamKeyWords::callMethod(const char* path, void* first, void* second, void* third)
{
    if (!host || !path || !*path || !std::strchr(path, '.'))
        return false;
    const int32_t count = splitPath(path);
    if (count < 3)
        return false;
    const char* moduleName = segment(0);
    const char* parameterName = segment(1);
    const int32_t module = host->findModuleIndex(moduleName);
    if (module < 0)
        return false;
    // Looks up by name alone: the "Parameter12" form is not read as a number here, and index 0 is
    // accepted.
    const int32_t index = host->findParameterIndex(module, parameterName);
    const ParamDef* record = index >= 0 ? host->getCatalogueEntry(index) : nullptr;
    if (!record) {
        std::printf("ERROR: Can't find method for %s in Module %s\n", parameterName, moduleName);
        return false;
    }
    // The module hook takes no further arguments; they are for modules that
    // interpret them through their own paths.
    (void)first;
    (void)second;
    (void)third;
    AM_AudioObject* object = host->getModule(module);
    // The hook gets an index relative to the module's parameter base but the complete segment
    // list, with the module name still in front.
    if (record->kind() == AM_ParamTypeData && object &&
        object->callByPath(index - object->getParameterBase(), segmentList(), count)) {
        host->clearParameterFlags(index, kPendingMark);
        return true;
    }
    std::printf("ERROR: No method for %s.%s.%s\n", moduleName, parameterName, segment(2));
    std::printf("ERROR: No method for %s.%s\n", moduleName, parameterName);
    return false;
}
