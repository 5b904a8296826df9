/*
 * Keeps two singly linked chains, accessors and script function symbols, where registration pushes
 * at the head and deletion walks from it. Lookup tries the built-in table before the symbol chain,
 * and copies a matching symbol into the one shared descriptor. The last machine to detach empties
 * both chains, while the drop methods remove only some symbols. Path splitting fills a separate
 * buffer that the next split overwrites.
 */
#include "AudioModulesFrame/KeyWordMan.h"

#include "AudioModulesFrame/AMM_ObjectAccessor.h"

#include <cstring>

KeyWordMan::~KeyWordMan()
{
    deleteChains();
}

void KeyWordMan::deleteChains()
{
    while (accessors) {
        AMM_ObjectAccessor* next = accessors->next;
        delete accessors;
        accessors = next;
    }
    while (functions) {
        AM_Symbol* next = functions->next;
        delete functions;
        functions = next;
    }
    // The context is only forgotten, not deleted; the machine count stays as it is.
    context = nullptr;
}

const PScriptFunction* KeyWordMan::findFunction(const char* name)
{
    return findFunctionFor(name, nullptr);
}

const PScriptFunction* KeyWordMan::findFunctionFor(const char* name, const AM_PScript* machine)
{
    if (!name)
        return nullptr;
    // Built-ins come first, so a script function of the same name cannot replace one.
    for (int i = 0; i < PScriptBuiltinCount; ++i)
        if (std::strcmp(PScriptBuiltinTable[i].name, name) == 0)
            return &PScriptBuiltinTable[i];
    for (AM_Symbol* symbol = functions; symbol; symbol = symbol->next) {
        if (std::strncmp(symbol->name, name, AM_Symbol::kMaxNameLength) != 0)
            continue;
        // A null machine on either side matches; only two different non-null machines exclude a
        // symbol.
        if (machine && symbol->machine && symbol->machine != machine)
            continue;
        // Zeroing first keeps the copied name terminated and leaves no signature bytes from an
        // earlier lookup.
        descriptor = {};
        std::memcpy(descriptor.name, symbol->name, strnlen(symbol->name, sizeof descriptor.name - 1));
        const int32_t length = symbol->signatureLength < 0 ? 0
                               : symbol->signatureLength > 16 ? 16
                                                              : symbol->signatureLength;
        std::memcpy(descriptor.signature, symbol->signature, static_cast<std::size_t>(length));
        descriptor.signatureLength = length;
        descriptor.handler = AM_PScript::jsrHandler();
        descriptor.symbol = symbol;
        return &descriptor;
    }
    return nullptr;
}

AMM_ObjectProperty* KeyWordMan::makeProperty(const char*)
{
    return nullptr;
}

AMM_MethodObject* KeyWordMan::makeMethod(const char*)
{
    return nullptr;
}

void KeyWordMan::registerAccessor(AMM_ObjectAccessor* object)
{
    if (!object)
        return;
    // The object must not be in the chain already: registering the head again would link it to
    // itself.
    object->next = accessors;
    accessors = object;
}

void KeyWordMan::registerFunction(AM_Symbol* symbol)
{
    if (!symbol)
        return;
    symbol->next = functions;
    functions = symbol;
}

void KeyWordMan::clear()
{
    deleteChains();
}

void KeyWordMan::detachMachine()
{
    // With two machines, the first detach leaves 1 and keeps the chains; the second reaches 0 and
    // clears. Further detaches do nothing.
    if (machines > 0 && --machines == 0)
        clear();
}

bool KeyWordMan::callMethod(const char*, void*, void*, void*)
{
    return false;
}

void KeyWordMan::dropFunctionsAfter(AM_Symbol* mark)
{
    // Only drop when the mark is still part of the chain (or is its end).
    bool found = mark == nullptr;
    for (AM_Symbol* s = functions; s && !found; s = s->next)
        found = s == mark;
    if (!found)
        return;
    // For a chain C, B, A with mark A, C and B are deleted. A null mark empties the chain.
    while (functions && functions != mark) {
        AM_Symbol* next = functions->next;
        delete functions;
        functions = next;
    }
}

void KeyWordMan::dropFunctionsOf(const AM_PScript* machine)
{
    if (!machine)
        return;
    // Holding the address of the link lets the head and inner symbols be unlinked alike.
    for (AM_Symbol** link = &functions; *link;) {
        AM_Symbol* symbol = *link;
        if (symbol->machine == machine) {
            *link = symbol->next;
            delete symbol;
        } else {
            link = &symbol->next;
        }
    }
}

int32_t KeyWordMan::splitPath(const char* path)
{
    segmentCount = 0;
    for (int i = 0; i < kSegments; ++i) {
        segments[i][0] = '\0';
        segmentPointers[i] = segments[i];
    }
    if (!path || !*path)
        return -1;
    int count = 0;
    const char* p = path;
    for (;;) {
        const char* end = p;
        while (*end && *end != '.')
            ++end;
        const std::size_t length = static_cast<std::size_t>(end - p);
        // "a..b" and "a." both fail here on a zero length; a ninth segment fails before anything
        // is written past the buffer.
        if (length == 0 || length > kSegmentLength || count >= kSegments) {
            for (int i = 0; i < kSegments; ++i)
                segments[i][0] = '\0';
            return -1;
        }
        std::memcpy(segments[count], p, length);
        segments[count][length] = '\0';
        ++count;
        if (!*end)
            break;
        p = end + 1;
    }
    segmentCount = count;
    return count;
}

const char* KeyWordMan::segment(int32_t index) const
{
    if (index < 0 || index >= segmentCount)
        return "";
    return segments[index];
}
