#pragma once
// Object framework base: named objects with flag words (AM_Object), owning
// trees of them (AM_Tree) and registries that deliver numbered messages
// (AM_ObjectHost). The small heap text holder AM_String, which the formatted
// text engine reads too, lives below in ObjectLibrary/AM_String.h.
//
// Design notes:
// - Memory: AM_Object and everything derived from it is allocated through
//   the tracked allocator (class operator new/delete).
// - Ownership: a tree node owns its first child and its next sibling. A tree
//   is destroyed from its root: deleting a root deletes its subtree and the
//   siblings that follow it (a root chain, such as the formatter chain).
//   Deleting a node that is still linked under a parent or behind a previous
//   sibling first unlinks it, so it takes only itself and its subtree and
//   leaves no dangling link; unlink() does the same without deleting.
// - Hosts: an object registers with at most one host; its flags at that
//   moment become its message mask there. Unregistering moves the last entry
//   into the freed place. A host that fills up grows (256 -> 356 -> ...) and
//   keeps growing past 99999; registration fails only when the capacity
//   cannot grow within 32 bits.
// - Messages: type 0 = the host is going away (drop the host link), 33 = echo
//   to the sender with the received value as type and 33 as value.
// - Threads: none of these classes locks; trees and hosts belong to the
//   thread that builds them (instance construction and the host's main
//   thread). Messages are delivered synchronously on the caller's thread.

#include "AudioModulesFrame/ObjectTree/AM_Messages.h"
#include "ObjectLibrary/AM_String.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <cstddef>
#include <cstdint>
#include <new>

class AM_ObjectHost;

/// Base of every framework object.
class AM_Object
{
public:
    AM_Object() = default;
    AM_Object(const AM_Object&) = delete;
    AM_Object& operator=(const AM_Object&) = delete;

    /// Unregisters from the host, if any. [main]
    virtual ~AM_Object();

    /// Moves the object to another host (or none): unregisters from the old
    /// one, registers with the new one. [main]
    virtual void setHost(AM_ObjectHost* newHost);

    /// Sends a message through the host to every object whose mask shares a
    /// bit with `mask` (0: everybody but this object). Nothing without a
    /// host. [main, or the thread that owns the tree]
    virtual void broadcast(std::uint32_t mask, std::int32_t type, std::int32_t value, void* data);

    /// The reaction to a message; handles 0 and 33, ignores the rest.
    /// Subclasses pass types they do not handle down to their base. [caller's thread]
    virtual void handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data);

    /// The object's name; "Object" here. [any]
    virtual const char* getName() const;

    /// Flag word: the object's kind bits and its message mask at registration. [any]
    std::uint32_t getFlags() const { return flags; }
    void setFlags(std::uint32_t newFlags) { flags = newFlags; }
    void addFlags(std::uint32_t bits) { flags |= bits; }
    void clearFlags(std::uint32_t bits) { flags &= ~bits; }

    /// The host the object is registered with, or null. [any]
    AM_ObjectHost* getHost() const { return host; }

    /// Framework objects live in tracked memory.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new[](std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static void operator delete(void* pointer, std::align_val_t alignment) noexcept;
    static void operator delete[](void* pointer) noexcept;

protected:
    std::uint32_t flags = 0;
    AM_ObjectHost* host = nullptr;

private:
    /// The object's entry in its host's table (a hint the host checks), so
    /// unregistering costs no search.
    std::int32_t hostIndex = -1;

    friend class AM_ObjectHost;
};

/// A node of an owning tree of first-child and next-sibling links.
class AM_Tree : public AM_Object
{
public:
    AM_Tree() = default;

    /// Destroys the subtree and, for a root, the siblings after it; a node
    /// still linked is unlinked first. [main]
    ~AM_Tree() override;

    /// Gives the node, its subtree and its following siblings the host;
    /// nothing when the node already has it. [main]
    void setHost(AM_ObjectHost* newHost) override;

    /// "Tree Object". [any]
    const char* getName() const override;

    /// Appends `node` (a root without siblings) at the end of this node's
    /// sibling chain, with this node's parent and host. [main]
    virtual void appendSibling(AM_Tree* node);

    /// Makes `node` (a root without siblings) the last child. [main]
    virtual void addChild(AM_Tree* node);

    /// Length of the children's chain. [any]
    virtual int getNumChildren() const;

    /// Depth-first pre-order search over this node, its subtree and its
    /// following siblings for the exact name; null when none. [main]
    virtual AM_Tree* findByName(const char* name);

    /// The same for the first `length` characters (0: the whole text). [main]
    virtual AM_Tree* findByNamePrefix(const char* text, std::size_t length);

    /// Takes the node (with its subtree) out of its parent's children and its
    /// sibling chain; afterwards it is a root without siblings. Keeps the
    /// host. [main]
    void unlink();

    AM_Tree* getParent() const { return parent; }
    AM_Tree* getFirstChild() const { return firstChild; }
    AM_Tree* getNextSibling() const { return nextSibling; }
    AM_Tree* getPrevSibling() const { return prevSibling; }

    /// The node's kind tag: 0 for a plain node; a subclass that wants a cheap
    /// type test on hot paths (the audio objects' tree walk runs per host
    /// block, the editor's walks over skins of any size) sets its own in its
    /// constructor and puts the base's back in its destructor, so the tag
    /// answers as a dynamic_cast would. Tags in use: 1 audio objects, 2
    /// editor objects, 3 editor controls. [any]
    std::uint8_t getTreeKind() const { return treeKind; }

protected:
    void setTreeKind(std::uint8_t kind) { treeKind = kind; }

    AM_Tree* prevSibling = nullptr;
    AM_Tree* nextSibling = nullptr;
    AM_Tree* parent = nullptr;
    AM_Tree* firstChild = nullptr;
    /// The last child as appendSibling and addChild left it: a hint that
    /// spares walking the children (checked before use: still a child of
    /// this node, walked on from when something was linked after it).
    AM_Tree* lastChild = nullptr;

private:
    std::uint8_t treeKind = 0;
};

/// A registry of objects that delivers numbered messages by mask.
class AM_ObjectHost
{
public:
    struct Entry
    {
        AM_Object* object;
        std::uint32_t mask;
    };

    /// A host with room for `capacity` entries (table in tracked memory,
    /// zero-filled) and the given name (cut to 31 characters). [main]
    explicit AM_ObjectHost(std::int32_t capacity = 256, const char* name = "ObjectHost");
    AM_ObjectHost(const AM_ObjectHost&) = delete;
    AM_ObjectHost& operator=(const AM_ObjectHost&) = delete;

    /// Sends message 0 (data = this host) to every registered object after
    /// clearing its host link, then frees the table. [main]
    virtual ~AM_ObjectHost();

    /// Appends {object, object's flags}. A full table (one entry always
    /// stays free) prints "Number of Objects exceeded %d. Please increase
    /// initial size in AM_Host!\n" with the old capacity and grows. False
    /// only when the table cannot grow any further. [main]
    virtual bool registerObject(AM_Object* object);

    /// Removes the object (the last entry takes its place) and clears its
    /// host link in every case. [main]
    virtual void unregisterObject(AM_Object* object);

    /// Delivers handleMessage(sender, type, value, data) by index; mask 0:
    /// every entry but the sender; otherwise entries whose mask shares a bit.
    /// The count is re-read after every delivery. [main, or the tree's thread]
    virtual void broadcast(AM_Object* sender, std::uint32_t mask, std::int32_t type, std::int32_t value,
                           void* data);

    const char* getName() const { return name; }
    /// Renames the host (the audio manager names its host "AudioHost"). [main]
    void setName(const char* newName);

    std::int32_t getCount() const { return count; }
    std::int32_t getCapacity() const { return capacity; }
    /// Entry `index` (0 <= index < getCount()). [main]
    const Entry& getEntry(std::int32_t index) const { return table[index]; }

private:
    bool grow();

    Entry* table = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    char name[32] = {};
    /// Entries whose mask has each bit: a broadcast no entry can receive
    /// (the release messages of thousands of graphics after the controls
    /// went) returns at once instead of walking the table.
    std::int32_t maskBitCounts[32] = {};
    void countMask(std::uint32_t mask, std::int32_t step);
};
