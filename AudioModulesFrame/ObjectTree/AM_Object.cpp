/*
 * Implements message-passing objects, the owning trees built from them, and the host registry that
 * delivers between them. An object sends through its host, which walks its table and calls
 * handleMessage on the entries that match. Object and host point at each other: the object keeps
 * the host and its table index, the host keeps the object and a copy of its flags, so registering
 * and unregistering must update both sides. Linking a node into a tree hands it the host of its
 * new neighbours. Either side may be destroyed first, because an object's destructor unregisters
 * it and a closing host clears the links.
 */
#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- AM_Object

AM_Object::~AM_Object()
{
    // The object must leave the table before its memory goes, or a later broadcast would call
    // handleMessage on a dead pointer.
    if (host)
        host->unregisterObject(this);
}

void AM_Object::setHost(AM_ObjectHost* newHost)
{
    // Leaving the old host has to come first: unregisterObject sets host to null and hostIndex to
    // -1, which would wipe out the new registration if it ran second.
    if (host)
        host->unregisterObject(this);
    host = newHost;
    if (host && !host->registerObject(this))
        host = nullptr; // a host that cannot grow any more refused it
}

void AM_Object::broadcast(std::uint32_t mask, std::int32_t type, std::int32_t value, void* data)
{
    if (host)
        host->broadcast(this, mask, type, value, data);
}

void AM_Object::handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data)
{
    switch (type) {
    case AM_MsgHostClosing:
        // Only the link is dropped. The closing host is walking its table at this moment, so
        // nothing may be unregistered from it here.
        host = nullptr;
        break;
    case AM_MsgEcho:
        // The received value becomes the type of the answer: an echo with value 25 comes back as
        // type 25 with value 33. The answer goes straight to the sender, past the host; a null
        // sender gets none.
        if (sender)
            sender->handleMessage(this, value, AM_MsgEcho, data);
        break;
    default:
        break;
    }
}

const char* AM_Object::getName() const
{
    return "Object";
}

void* AM_Object::operator new(std::size_t size)
{
    return trackedAlloc(size, __FILE__, __LINE__);
}

void* AM_Object::operator new(std::size_t size, std::align_val_t alignment)
{
    // Tracked blocks are 16-byte aligned; over-aligned classes use the
    // system's aligned allocation.
    if (static_cast<std::size_t>(alignment) <= 16)
        return trackedAlloc(size, __FILE__, __LINE__);
    return ::operator new(size, alignment);
}

void* AM_Object::operator new[](std::size_t size)
{
    return trackedAlloc(size, __FILE__, __LINE__);
}

void AM_Object::operator delete(void* pointer) noexcept
{
    trackedFree(pointer);
}

void AM_Object::operator delete(void* pointer, std::align_val_t alignment) noexcept
{
    // The limit of 16 must match the one in the aligned operator new, since a block has to return
    // to the allocator it came from.
    if (static_cast<std::size_t>(alignment) <= 16)
        trackedFree(pointer);
    else
        ::operator delete(pointer, alignment);
}

void AM_Object::operator delete[](void* pointer) noexcept
{
    trackedFree(pointer);
}

// ------------------------------------------------------------------ AM_Tree

AM_Tree::~AM_Tree()
{
    // A node deleted while still linked takes only itself and its subtree.
    if (parent || prevSibling)
        unlink();

    // The children's chain, then (for a root) the siblings after it, first to
    // last; links are cleared before each delete so no node sees itself as
    // linked, and long chains need no deep recursion.
    AM_Tree* chains[2] = {firstChild, nextSibling};
    firstChild = nullptr;
    lastChild = nullptr;
    nextSibling = nullptr;
    for (AM_Tree* node : chains) {
        while (node) {
            AM_Tree* next = node->nextSibling;
            node->nextSibling = nullptr;
            node->prevSibling = nullptr;
            node->parent = nullptr;
            if (next)
                next->prevSibling = nullptr;
            delete node;
            node = next;
        }
    }
}

void AM_Tree::setHost(AM_ObjectHost* newHost)
{
    // Ends the whole walk, not only this node's part: the children and following siblings are not
    // visited either.
    if (host == newHost)
        return;
    if (host)
        host->unregisterObject(this);
    host = newHost;
    if (host && !host->registerObject(this))
        host = nullptr;
    // Passes newHost on rather than host, so a node whose registration was refused does not keep
    // its subtree and siblings from trying.
    if (firstChild)
        firstChild->setHost(newHost);
    if (nextSibling)
        nextSibling->setHost(newHost);
}

const char* AM_Tree::getName() const
{
    return "Tree Object";
}

void AM_Tree::appendSibling(AM_Tree* node)
{
    if (!node)
        return;
    // Sibling lists read from skins can be long: a chain with a parent starts
    // from the parent's last child, so appending stays linear in the whole.
    AM_Tree* last = this;
    // With children A, B and C, a call on A starts at C and skips the walk over B. A hint that no
    // longer names a child of this parent is ignored, and the walk starts at this node.
    if (parent && parent->lastChild && parent->lastChild->parent == parent)
        last = parent->lastChild;
    while (last->nextSibling)
        last = last->nextSibling;
    last->nextSibling = node;
    node->prevSibling = last;
    node->parent = last->parent;
    if (node->parent)
        node->parent->lastChild = node;
    // Comes after linking. Because setHost also visits following siblings, node has to arrive
    // without any; it is now the end of the chain, so only its own subtree is covered.
    if (last->host)
        node->setHost(last->host);
}

void AM_Tree::addChild(AM_Tree* node)
{
    if (!node)
        return;
    if (firstChild) {
        firstChild->appendSibling(node);
        return;
    }
    firstChild = node;
    lastChild = node;
    node->parent = this;
    if (host)
        node->setHost(host);
}

int AM_Tree::getNumChildren() const
{
    int count = 0;
    for (const AM_Tree* child = firstChild; child; child = child->nextSibling)
        ++count;
    return count;
}

AM_Tree* AM_Tree::findByName(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(getName(), name) == 0)
        return this;
    if (firstChild) {
        if (AM_Tree* hit = firstChild->findByName(name))
            return hit;
    }
    return nextSibling ? nextSibling->findByName(name) : nullptr;
}

AM_Tree* AM_Tree::findByNamePrefix(const char* text, std::size_t length)
{
    if (!text)
        return nullptr;
    // strncmp stops where either text ends, so a length past the end of text asks for the complete
    // name: "Osc" with length 10 does not match "Osc1".
    const std::size_t compared = length ? length : std::strlen(text);
    if (std::strncmp(getName(), text, compared) == 0)
        return this;
    if (firstChild) {
        if (AM_Tree* hit = firstChild->findByNamePrefix(text, length))
            return hit;
    }
    return nextSibling ? nextSibling->findByNamePrefix(text, length) : nullptr;
}

void AM_Tree::unlink()
{
    // Must run while prevSibling is still set. For an only child the hint becomes null, in step
    // with firstChild.
    if (parent && parent->lastChild == this)
        parent->lastChild = prevSibling;
    if (prevSibling)
        prevSibling->nextSibling = nextSibling;
    else if (parent && parent->firstChild == this)
        parent->firstChild = nextSibling;
    if (nextSibling)
        nextSibling->prevSibling = prevSibling;
    prevSibling = nullptr;
    nextSibling = nullptr;
    parent = nullptr;
}

// ------------------------------------------------------------ AM_ObjectHost

AM_ObjectHost::AM_ObjectHost(std::int32_t initialCapacity, const char* hostName)
{
    capacity = initialCapacity > 0 ? initialCapacity : 0;
    if (capacity > 0) {
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(Entry);
        table = static_cast<Entry*>(trackedAlloc(bytes, __FILE__, __LINE__));
        std::memset(table, 0, bytes);
    }
    setName(hostName);
}

AM_ObjectHost::~AM_ObjectHost()
{
    for (std::int32_t i = 0; i < count; ++i) {
        AM_Object* object = table[i].object;
        if (!object)
            continue;
        // The link is cleared first, so an object whose handler does not pass
        // message 0 down still never refers to this host again.
        if (object->host == this)
            object->host = nullptr;
        object->handleMessage(nullptr, 0, 0, this);
    }
    trackedFree(table);
}

bool AM_ObjectHost::grow()
{
    // The step follows the current capacity: 256 grows by 100 to 356, 999 by 100 to 1099, and 1099
    // by 1000 to 2099.
    std::int32_t step;
    if (capacity <= 99)
        step = 10;
    else if (capacity <= 999)
        step = 100;
    else if (capacity <= 9999)
        step = 1000;
    else if (capacity <= 99999)
        step = 10000;
    else
        step = 100000; // beyond the usual sizes: keep growing rather than overflow
    if (capacity > INT32_MAX - step)
        return false;
    const std::int32_t newCapacity = capacity + step;
    const std::size_t bytes = static_cast<std::size_t>(newCapacity) * sizeof(Entry);
    auto* newTable = static_cast<Entry*>(trackedAlloc(bytes, __FILE__, __LINE__));
    std::memset(newTable, 0, bytes);
    // A host built with capacity 0 has no table to copy from when it first grows.
    if (count > 0)
        std::memcpy(newTable, table, static_cast<std::size_t>(count) * sizeof(Entry));
    trackedFree(table);
    table = newTable;
    capacity = newCapacity;
    return true;
}

bool AM_ObjectHost::registerObject(AM_Object* object)
{
    if (!object)
        return false;
    // With capacity 256 the table grows when the 256th object arrives (count 255). A capacity of 0
    // also grows on the first object, since 0 >= -1.
    if (count >= capacity - 1) {
        std::printf("Number of Objects exceeded %d. Please increase initial size in AM_Host!\n", capacity);
        if (!grow())
            return false;
    }
    table[count].object = object;
    // The mask is a snapshot: changing the object's flags later does not change what it receives
    // until it registers again.
    table[count].mask = object->flags;
    countMask(object->flags, 1);
    object->hostIndex = count;
    ++count;
    return true;
}

void AM_ObjectHost::unregisterObject(AM_Object* object)
{
    if (!object)
        return;
    // The object's own index first: closing an editor of many thousand
    // colours or controls unregisters each of them.
    std::int32_t found = object->hostIndex;
    // The index is used only if it lies in range and its entry points back to this object;
    // otherwise the table is searched.
    if (found < 0 || found >= count || table[found].object != object) {
        found = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            if (table[i].object == object) {
                found = i;
                break;
            }
        }
    }
    if (found >= 0) {
        // Counts down by the stored mask, not the object's present flags, so the bit counts lose
        // exactly what registerObject added.
        countMask(table[found].mask, -1);
        --count;
        // Keeps the table without gaps but changes its order. Of five entries, removing index 1
        // moves entry 4 there and sets that object's hostIndex to 1. If the last entry itself
        // goes, found equals count and no index needs changing.
        table[found] = table[count];
        table[count] = Entry{nullptr, 0};
        if (found < count)
            table[found].object->hostIndex = found;
    }
    object->hostIndex = -1;
    object->host = nullptr;
}

void AM_ObjectHost::countMask(std::uint32_t mask, std::int32_t step)
{
    // A mask of 0x5 changes the counters of bits 0 and 2; the loop ends once no set bits remain.
    for (int bit = 0; mask != 0; ++bit, mask >>= 1) {
        if (mask & 1u)
            maskBitCounts[bit] += step;
    }
}

void AM_ObjectHost::broadcast(AM_Object* sender, std::uint32_t mask, std::int32_t type, std::int32_t value,
                              void* data)
{
    if (mask != 0) {
        bool anyReceiver = false;
        for (int bit = 0; bit < 32 && !anyReceiver; ++bit)
            anyReceiver = (mask & (1u << bit)) != 0 && maskBitCounts[bit] > 0;
        if (!anyReceiver)
            return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // Copied, because a handler may register objects, and growing frees the table that a
        // reference would point into.
        const Entry entry = table[i];
        // Only mask 0 leaves the sender out. With any other mask the sender receives its own
        // message if its entry matches.
        if (mask == 0) {
            if (entry.object == sender)
                continue;
        } else if ((entry.mask & mask) == 0) {
            continue;
        }
        entry.object->handleMessage(sender, type, value, data);
    }
}

void AM_ObjectHost::setName(const char* newName)
{
    // Zero filling and copying at most 31 bytes keep the name terminated; a null name leaves it
    // empty.
    std::memset(name, 0, sizeof name);
    if (newName)
        std::memcpy(name, newName, strnlen(newName, sizeof name - 1));
}
