/*
 * Keeps an editor object's name, id and flag bits, and reports renames to its view manager. Flag
 * changes and name searches run over the tree through AM_walkForward, whose callback's result
 * decides whether the walk goes on. The kind tag set at construction is what lets fromTree
 * recognise a node without a dynamic_cast.
 */
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"

#include <cstring>

namespace {

constexpr size_t NAME_CAPACITY = 31;

} // namespace

AM_GuiObject::AM_GuiObject(AM_ViewManBase* owner)
    : viewMan(owner)
{
    flags = FLAG_OFFERED | FLAG_GUI_OBJECT;
    setTreeKind(kTreeKind);
    id = owner ? owner->nextObjectInstance() : 0;
}

AM_GuiObject::~AM_GuiObject()
{
    // A plain tree node again while the tree's destructor deletes the rest.
    setTreeKind(0);
}

const char* AM_GuiObject::getName() const
{
    return name;
}

void AM_GuiObject::setName(const char* text)
{
    // Clearing all 32 bytes first guarantees a terminator after a 31-character copy; text must
    // therefore not point into name itself.
    std::memset(name, 0, sizeof(name));
    if (text) {
        std::strncpy(name, text, NAME_CAPACITY);
    }
    if (viewMan) {
        viewMan->guiObjectRenamed(this);
    }
}

void AM_GuiObject::setName(const std::string& text)
{
    setName(text.c_str());
}

bool AM_GuiObject::queryWritable() const
{
    return isWritable();
}

void AM_GuiObject::setOfferedAndNotWritten(bool offered, bool notWritten, bool withSiblings)
{
    AM_walkForward(this, withSiblings, [offered, notWritten](AM_Tree* node) {
        // Other bits survive: 0x100400 with offered false and notWritten true becomes 0x200400.
        uint32_t word = node->getFlags() & ~(FLAG_OFFERED | FLAG_NOT_WRITTEN);
        word |= offered ? FLAG_OFFERED : 0u;
        word |= notWritten ? FLAG_NOT_WRITTEN : 0u;
        node->setFlags(word);
        return false;
    });
}

bool AM_GuiObject::isOffered() const
{
    return (flags & FLAG_OFFERED) != 0;
}

bool AM_GuiObject::isWritable() const
{
    return (flags & FLAG_NOT_WRITTEN) == 0;
}

AM_ViewManBase* AM_GuiObject::getViewMan() const
{
    return viewMan;
}

void AM_GuiObject::textMessage(const char*, const char*) {}

void AM_GuiObject::visitNoOp()
{
    // A child or sibling that is not a GUI object ends the call on that branch.
    if (auto* child = dynamic_cast<AM_GuiObject*>(firstChild)) {
        child->visitNoOp();
    }
    if (auto* next = dynamic_cast<AM_GuiObject*>(nextSibling)) {
        next->visitNoOp();
    }
}

int32_t AM_GuiObject::getPropertyNames(PropertyEntry*)
{
    return 0;
}

AM_GuiObject* AM_GuiObject::findChildByName(AM_GuiObject* start, const char* wanted)
{
    if (!start || !wanted) {
        return nullptr;
    }
    // Nodes that are not GUI objects never match, but their children are still searched.
    AM_Tree* found = AM_walkForward(start, true, [wanted](AM_Tree* node) {
        const AM_GuiObject* object = fromTree(node);
        return object && std::strcmp(object->name, wanted) == 0;
    });
    // The cast holds because only nodes accepted by fromTree stop the walk; null stays null.
    return static_cast<AM_GuiObject*>(found);
}
