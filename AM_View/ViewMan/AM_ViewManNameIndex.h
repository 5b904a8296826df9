#pragma once
// AM_ViewManNameIndex: the view manager's colours and graphics by name while
// a GUI script is read.
//
// Every COLOUR, COL_ELEMENT, GRAPHIC and GR_PROPERTY line looks a name up,
// and a skin may hold hundreds of thousands of them: walking the colour
// forest or the graphic chain for each line made a read quadratic. While the
// index is on, the view manager answers those look-ups from it, exactly as
// the walks would (the first object of the name in pre-order; graphics by
// name cut to the stored length and by skin).
//
// Design notes:
// - It is on only while a read runs (the reader turns it on and off around
//   each text, nested reads counted): between reads the lists change through
//   the skin editor in ways it does not follow, and the walks answer.
// - It is built with one walk when it is turned on and follows every
//   colour and graphic that the view manager adds while it is on, each with
//   its subtree. Objects are not deleted while a read runs.
// - An indexed object that is renamed makes the index give up for the rest
//   of the read (the walks answer again): a rename could make an earlier
//   object the first of a name.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class AM_GuiObject;
class AM_Graphic;
class AM_Tree;

class AM_ViewManNameIndex {
public:
    /// [main] A read begins (nested reads count up); the outermost one builds
    /// the index over the colour forest and the graphic chain.
    void begin(AM_Tree* firstColour, AM_Tree* firstGraphic);
    /// [main] A read ends; the outermost one drops the index.
    void end();
    /// [main] True while look-ups may be answered here.
    bool answers() const { return depth > 0 && usable; }

    /// [main] Adds a colour (or gradient element) and its subtree, or a
    /// graphic and its subtree, behind what is indexed: a name already
    /// indexed keeps its earlier object.
    void addColours(AM_Tree* colour);
    void addGraphics(AM_Tree* graphic);
    /// [main] An object was renamed: when it is indexed, the index gives up.
    void renamed(const AM_GuiObject* object);
    /// [main] The lists were freed: the index gives up for the rest of the read.
    void forget() { clear(); }

    /// [main] While answers(): the first colour-forest object of that name,
    /// or null; the first graphic of that name (cut to the stored length) in
    /// that skin, or null.
    AM_GuiObject* colourObject(const char* name) const;
    AM_Graphic* graphic(const char* name, int32_t skinIndex) const;

private:
    static std::string graphicKey(std::string_view name, int32_t skinIndex);
    /// With siblings: the whole list from its first object (begin).
    void indexColours(AM_Tree* colour, bool withSiblings);
    void indexGraphics(AM_Tree* graphic, bool withSiblings);
    void clear();

    int32_t depth = 0;
    bool usable = false;
    std::unordered_map<std::string, AM_GuiObject*> colours;
    std::unordered_map<std::string, AM_Graphic*> graphics;
    std::unordered_set<const AM_GuiObject*> indexed;
};
