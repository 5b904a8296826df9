#pragma once
// Common base of every editor object: controls, colours, graphics, fonts.
//
// An AM_GuiObject is an AM_Tree node with a fixed 32-byte name, a link to the
// view manager of its editor and a per-editor object number, plus the
// property table through which the inspector and the GUI-script writers see
// its settings. Design notes:
// - Ownership is the tree's: a node owns its first child and its next
//   sibling; a node destroyed alone must be unlinked first.
// - flags carries class bits (0x400 for every GUI object, then 0x800 controls,
//   0x1000 graphics, 0x2000 colours, ...) that double as broadcast masks, and
//   the editor bits 0x100000 (offered in the editor) and 0x200000 (not written
//   to the GUI script).
// - Undo records (AM_UndoObject.h) are GUI objects too; the four tree
//   walkers that run an undo step's records are declared here and live with
//   the records.
// - Used on the editor (host main) thread only; nothing here locks.

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include <cstdint>
#include <cstring>
#include <string>

class AM_UndoObject;

/// One row of an object's property table. The object fills it; the
/// inspector, the GUI-script writers and readers (AM_PropertyLines.h) and
/// cloning read it.
struct PropertyEntry {
    enum Kind : int32_t { FLOAT = 0, INTEGER = 1, TEXT = 2, BOOLEAN = 3 };

    int32_t kind = FLOAT;
    char name[32] = {};
    /// INTEGER rows only: choice names indexed by value, ended by an empty
    /// name; null for a plain integer.
    const char (*choices)[32] = nullptr;
    /// The member holding the value: float*, int32_t*, char* or bool* by kind.
    void* value = nullptr;
    float min = 0.0f;
    float max = 0.0f;
    /// BOOLEAN rows: true exactly when 1.0; INTEGER rows: truncated.
    float defaultValue = 0.0f;
    /// Editing step; FLOAT rows also choose the written precision by it.
    float step = 0.0f;
    /// TEXT rows: size in bytes of the buffer at value, terminator included.
    /// Readers store at most capacity - 1 bytes; 0 lets them store nothing.
    int32_t capacity = 0;
};

/// [any] A row of a property table: the name is cut to 31 bytes.
inline PropertyEntry makePropertyRow(const char* name, int32_t kind, void* value, float min, float max,
                                     float defaultValue, float step, const char (*choices)[32] = nullptr)
{
    PropertyEntry entry;
    entry.kind = kind;
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.value = value;
    entry.min = min;
    entry.max = max;
    entry.defaultValue = defaultValue;
    entry.step = step;
    entry.choices = choices;
    return entry;
}

/// The property table as the inspector, the GUI-script code and cloning see it.
class iView_PropertyInterface {
public:
    /// [main] Fills out with the object's rows and returns their number; the
    /// caller supplies room for 100 rows.
    virtual int32_t getPropertyNames(PropertyEntry* out) = 0;

protected:
    ~iView_PropertyInterface() = default;
};

class AM_GuiObject : public AM_Tree, public iView_PropertyInterface {
public:
    static constexpr uint32_t FLAG_GUI_OBJECT = 0x400;
    static constexpr uint32_t FLAG_CONTROL = 0x800;
    static constexpr uint32_t FLAG_GRAPHIC = 0x1000;
    static constexpr uint32_t FLAG_COLOUR = 0x2000;
    static constexpr uint32_t FLAG_SURFACE = 0x4000;
    static constexpr uint32_t FLAG_FILTER = 0x8000;
    static constexpr uint32_t FLAG_LIGHTING = 0x10000;
    static constexpr uint32_t FLAG_OFFERED = 0x100000;
    static constexpr uint32_t FLAG_NOT_WRITTEN = 0x200000;

    /// The tree kind tag of every GUI object that is not a control (see
    /// AM_Tree::getTreeKind); controls carry AM_ViewControl::kTreeKind.
    static constexpr uint8_t kTreeKind = 2;
    static constexpr uint8_t kControlTreeKind = 3;

    /// [any] The node as a GUI object, null for any other node: a tag test in
    /// place of a dynamic_cast (the walks over a skin's objects ask it for
    /// every node).
    static AM_GuiObject* fromTree(AM_Tree* node)
    {
        return node && isGuiKind(node->getTreeKind()) ? static_cast<AM_GuiObject*>(node) : nullptr;
    }
    static const AM_GuiObject* fromTree(const AM_Tree* node)
    {
        return node && isGuiKind(node->getTreeKind()) ? static_cast<const AM_GuiObject*>(node) : nullptr;
    }

    /// [main] A GUI object of the editor of viewMan (may be null: then its id
    /// is 0). Flags 0x100400, empty name, no tree links.
    explicit AM_GuiObject(AM_ViewManBase* viewMan);
    ~AM_GuiObject() override;

    AM_GuiObject(const AM_GuiObject&) = delete;
    AM_GuiObject& operator=(const AM_GuiObject&) = delete;

    /// [main] The object's name, at most 31 characters.
    const char* getName() const override;

    /// [main] Copies at most 31 characters of text (null empties the name).
    virtual void setName(const char* text);
    virtual void setName(const std::string& text);

    /// [main] isWritable(); asked by the GUI-script writer.
    virtual bool queryWritable() const;

    /// [main] Sets the "offered" and "not written" bits on this object, on
    /// all its children (recursively) and, with withSiblings, on its
    /// following siblings and their subtrees. The view manager marks the
    /// objects of a script read as not edited this way.
    virtual void setOfferedAndNotWritten(bool offered, bool notWritten, bool withSiblings);

    /// [main] Flag bit 0x100000: the editor offers this object in its menus.
    virtual bool isOffered() const;

    /// [main] True while flag bit 0x200000 is clear: the object is written to the GUI script.
    virtual bool isWritable() const;

    /// [main] The view manager this object belongs to, or null.
    virtual AM_ViewManBase* getViewMan() const;

    /// [main] An inter-component message addressed to this object by name;
    /// the editor bridge's message drain calls it. Nothing in the base; the
    /// MIDI-learn pane and the MIDI assignment table react to theirs.
    virtual void textMessage(const char* message, const char* argument);

    /// [main] Passes the call to the first child and the next sibling; it
    /// has no effect of its own.
    virtual void visitNoOp();

    /// [main] No rows in the base; subclasses fill theirs and append the base's.
    int32_t getPropertyNames(PropertyEntry* out) override;

    /// [main] The object number the view manager gave at construction (0 without one).
    int32_t getId() const { return id; }

    /// [main] Depth-first search from start: start itself, its subtree, then
    /// its following siblings and their subtrees; the first object whose name
    /// equals name exactly, or null. The view manager finds colours and
    /// named controls with it.
    static AM_GuiObject* findChildByName(AM_GuiObject* start, const char* name);

    // Tree walkers over undo records (AM_UndoObject.cpp). Each runs on
    // `node`, its subtree and, unless onlyThis, its following siblings with
    // their subtrees, in chain order; nodes that are not undo records are
    // left out with their subtrees. The view manager always passes onlyThis
    // for a step. [main]

    /// prepare() on every record: the records take their state before the edit.
    static void visitAll(AM_UndoObject* node, bool onlyThis);

    /// capture() on every record, none skipped after a true; their OR.
    static bool anyChanged(AM_UndoObject* node, bool onlyThis);

    /// undo() on a record before its children, then done = false on it.
    static void resetAll(AM_UndoObject* node, bool onlyThis);

    /// redo() on a record before its children, then done = true on it.
    static void setAll(AM_UndoObject* node, bool onlyThis);

protected:
    static bool isGuiKind(uint8_t kind) { return kind == kTreeKind || kind == kControlTreeKind; }

    char name[32] = {};
    AM_ViewManBase* viewMan = nullptr;
    int32_t id = 0;
};
