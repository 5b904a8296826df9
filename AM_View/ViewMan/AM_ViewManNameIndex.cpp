/*
 * Keeps two hash maps, colours by name and graphics by skin and name, that are filled by tree
 * walks and emptied together. The outermost begin fills them, addColours and addGraphics extend
 * them, and the matching end drops them. A depth counter and a usable flag decide together whether
 * anything is indexed, so after an early clear later additions are ignored until a new outermost
 * begin.
 */
#include "AM_View/ViewMan/AM_ViewManNameIndex.h"

#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"
#include "graphics/AM_Graphic.h"

#include <cstring>

namespace {

// Names are stored in 32-byte fields: 31 characters and the end.
constexpr std::size_t kStoredNameLength = 31;

} // namespace

void AM_ViewManNameIndex::begin(AM_Tree* firstColour, AM_Tree* firstGraphic)
{
    if (depth++ > 0) {
        return;
    }
    clear();
    // Set before the two walks: they return at once unless answers() is true.
    usable = true;
    indexColours(firstColour, true);
    indexGraphics(firstGraphic, true);
}

void AM_ViewManNameIndex::end()
{
    // A surplus end is ignored, so depth never goes negative.
    if (depth == 0) {
        return;
    }
    if (--depth == 0) {
        clear();
    }
}

void AM_ViewManNameIndex::clear()
{
    // depth stays as it is, so nested begin and end calls still pair up after the index gave up.
    usable = false;
    colours.clear();
    graphics.clear();
    indexed.clear();
}

void AM_ViewManNameIndex::addColours(AM_Tree* colour)
{
    indexColours(colour, false);
}

void AM_ViewManNameIndex::addGraphics(AM_Tree* graphic)
{
    indexGraphics(graphic, false);
}

void AM_ViewManNameIndex::indexColours(AM_Tree* colour, bool withSiblings)
{
    if (!answers() || !colour) {
        return;
    }
    AM_walkForward(colour, withSiblings, [this](AM_Tree* node) {
        if (auto* object = dynamic_cast<AM_GuiObject*>(node)) {
            // emplace leaves an existing entry alone, so the first object of a name wins.
            colours.emplace(object->getName(), object);
            indexed.insert(object);
        }
        return false;
    });
}

void AM_ViewManNameIndex::indexGraphics(AM_Tree* graphic, bool withSiblings)
{
    if (!answers() || !graphic) {
        return;
    }
    AM_walkForward(graphic, withSiblings, [this](AM_Tree* node) {
        if (AM_Graphic* found = AM_asGraphic(node)) {
            graphics.emplace(graphicKey(found->getName(), found->getSkinIndex()), found);
            indexed.insert(found);
        }
        return false;
    });
}

void AM_ViewManNameIndex::renamed(const AM_GuiObject* object)
{
    if (answers() && indexed.count(object) != 0) {
        clear();
    }
}

AM_GuiObject* AM_ViewManNameIndex::colourObject(const char* name) const
{
    if (!name) {
        return nullptr;
    }
    const auto found = colours.find(name);
    return found == colours.end() ? nullptr : found->second;
}

AM_Graphic* AM_ViewManNameIndex::graphic(const char* name, int32_t skinIndex) const
{
    if (!name) {
        return nullptr;
    }
    // The query is cut like the stored names: a 40-character name is looked up by its first 31.
    const auto found = graphics.find(graphicKey(std::string_view(name, strnlen(name, kStoredNameLength)), skinIndex));
    return found == graphics.end() ? nullptr : found->second;
}

std::string AM_ViewManNameIndex::graphicKey(std::string_view name, int32_t skinIndex)
{
    // Skin 3 and "knob" give "3", a zero byte, "knob". Without the zero byte, skin 1 with "2a" and
    // skin 12 with "a" would share a key.
    std::string key = std::to_string(skinIndex);
    key += '\0';
    key += name;
    return key;
}
