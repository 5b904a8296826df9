#pragma once
// Shapes: graphics drawn with vector operations in the skin's colours at any
// size, following the control's value (0..1). Eight kinds derive from
// AM_Shape (AM_RectShapes.h, AM_DialShapes.h, AM_StarShapes.h).
//
// Design notes:
// - Colour slots: 16 non-owning links to the view manager's colours; a kind
//   uses the first getNumColourSlots. A colour that goes away announces it
//   (AM_ControlMessage::GRAPHIC_RELEASED) and every shape clears the slots holding it,
//   so no slot outlives its colour. A shape that goes away announces itself
//   to the controls the same way.
// - Property rows: table kinds (rotating triangle, tick ring, hexagonal
//   rectangle) expose their fields as FLOAT rows of their property table,
//   which the base GR_PROPERTY writer and reader use; own kinds (circle,
//   rectangles, star) write and read their own keys. Every value read from
//   a script is clamped to its row's range; a value that is not a number
//   keeps the field, so fixed outline buffers are never overrun and no
//   loop divides by zero or runs unbounded.
// - Drawing contract (draw): null colour arguments mean the shape's slots;
//   alpha 0 (or NaN) draws nothing and leaves the context's colour; alpha
//   between 0 and 1 draws with faded copies of the colours and leaves the
//   context's colour null; the view manager's colours are never changed.
//   Fills go through the context's filler, strokes through its stroke calls
//   (the cairo context strokes with cairo paths).
// - Names: the GUI script has no escapes, so a name holding a single quote
//   or a line break is refused (the old name stays, one logged line).
// - Threads: everything here runs on the editor (host main) thread.

#include "graphics/AM_Graphic.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <cstdio>
#include <limits>

class AM_Colour;
class AM_Context;

class AM_Shape : public AM_Graphic {
public:
    static constexpr int32_t MAX_COLOUR_SLOTS = 16;
    /// Flag bit every shape carries besides the graphic bit.
    static constexpr uint32_t FLAG_SHAPE = 0x400000;
    /// The graphic kind of every shape (getKind).
    static constexpr int32_t SHAPE_KIND = 2;
    /// The info record shapes post their property readouts to.
    static constexpr int32_t INFO_RECORD = 1;

    /// [main] Graphic construction, flag 0x400000, kind 2, no colours. The
    /// kinds set their fields; names are theirs (AM_createShape).
    AM_Shape(AM_ViewManBase* viewMan, int32_t skinIndex);
    /// [main] Announces the release to the controls (AM_ControlMessage::GRAPHIC_RELEASED), so a
    /// shape editor drops it as its current shape.
    ~AM_Shape() override;

    /// [main] 56: announces the change when one of the used slots holds the
    /// colour; AM_ControlMessage::GRAPHIC_RELEASED: clears the slots holding it; the rest
    /// as every graphic (39 and 40 write while isWritable).
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] Refuses a name with a single quote or a line break (logged).
    void setName(const char* text) override;
    using AM_GuiObject::setName;

    /// [main] Graphic lines, then "colour" lines for the set slots, then the
    /// kind's own keys.
    void writeScript(std::FILE* file) override;

    /// [main] Base keys and property rows (clamped to their ranges), then
    /// "colour" (id = slot; ids outside the kind's slots ignored; an unknown
    /// colour name empties the slot), then the kind's own keys.
    void readScriptProperty(const char* key, int32_t id, const char* value,
                            const AM_ScriptPosition& where = {}) override;

    using AM_Graphic::draw;

    /// [main] 2 for every shape.
    int32_t getKind() const { return SHAPE_KIND; }

    /// [main] The number of colour slots the kind uses (1 to 9).
    virtual int32_t getNumColourSlots() const = 0;

    /// [main] Stores colour (null clears) in a used slot and announces the
    /// change; an index outside the used slots is ignored.
    virtual void setColourSlot(int32_t index, AM_Colour* colour);

    /// [main] The slot's colour; null for an empty slot or an index outside 0..15.
    AM_Colour* getColourSlot(int32_t index) const;

    /// [main] Number of rows the shape editor shows.
    virtual int32_t getNumPropertyRows() = 0;
    /// [main] Row name; past the rows "none" (table kinds) or "huh?" (own kinds).
    virtual const char* getPropertyRowName(int32_t row) = 0;
    /// [main] Changes one property by a drag amount, clamped.
    virtual void adjustPropertyRow(int32_t row, float delta) = 0;

    /// [main] The outline polygon for value into out (room for maxPoints);
    /// its point count, 0 for kinds without one or when it does not fit.
    virtual int32_t getOutline(Point* out, const Rect* rect, int32_t maxPoints, float value);

    /// [main] Broadcasts AM_ControlMessage::GRAPHIC_CHANGED with this shape to the controls.
    void announceChange();

protected:
    /// [main] The kind's own GR_PROPERTY lines, after the colour lines.
    virtual void writeOwnScript(std::FILE* file);
    /// [main] One own key: true when it is one of the kind's keys; the field
    /// takes the number (clamped to its row) only when number is not null
    /// (null: the value did not read as a number and the field stays).
    virtual bool readOwnProperty(const char* key, int32_t id, const float* number);
    /// [main] Clamps every FLOAT row of the property table to its range
    /// (table kinds after reading a script line).
    void clampTableRows();
    /// [main] Writes key and text into information record 1 (owner: this
    /// shape) and shows it.
    void postInfo(const char* key, const char* text);
    /// [main] Writes one own key line "name='key' id='id' value='%.2f'".
    void writeOwnLine(std::FILE* file, const char* key, int32_t id, float value);

    AM_Colour* colourSlots[MAX_COLOUR_SLOTS] = {};
};

/// A shape whose properties are the FLOAT rows of its property table
/// (rotating triangle, tick ring, hexagonal rectangle). The table is built
/// per call into the caller's buffer: no table outlives the call.
class AM_TableShape : public AM_Shape {
public:
    /// One FLOAT row of a kind's table; the field comes by index.
    struct TableRow {
        const char* name;
        float min;
        float max;
        float defaultValue;
        float step;
        /// The field's value in a new shape; NaN when it starts at the default.
        float start = std::numeric_limits<float>::quiet_NaN();
    };

    using AM_Shape::AM_Shape;
    int32_t getNumPropertyRows() override;
    const char* getPropertyRowName(int32_t row) override;
    /// [main] value = clamp(value + delta * step, minimum, maximum).
    void adjustPropertyRow(int32_t row, float delta) override;

protected:
    /// [main] The name of table row `row` (a literal of the kind's table);
    /// called for rows inside the table only.
    virtual const char* rowNameOf(int32_t row) const = 0;

    /// [main] Fills out with rows[i] pointing at fields[i].
    static int32_t fillTable(PropertyEntry* out, const TableRow* rows, float* const* fields, int32_t count);

    /// [main] The start value of table row `row` (TableRow::start); NaN here
    /// and for rows outside the table.
    virtual float rowStartOf(int32_t row) const;
    float startValueOf(int32_t index, const PropertyEntry& row) const override;
};

/// The shape editor's and the script reader's creators. kindNumber: 1 circle,
/// 2 rotating triangle, 3 rounded rectangle, 4 lollipop rectangle,
/// 5 captioned rectangle, 6 star, 7 tick ring, 8 hexagonal rectangle.
/// [main] A new shape of the kind with its creation defaults, not yet added
/// to the view manager; null for another number.
AM_Shape* AM_createShape(int32_t kindNumber, AM_ViewManBase* viewMan, int32_t skinIndex);

/// [main] The kind number of a GRAPHIC type word ("circ", "rotate tri",
/// "rounded rect", "lolli rect", "captioned rect", "star shape", "tick ring",
/// "hexarect"), 0 for another word.
int32_t AM_shapeKindOfType(const char* typeWord);

/// [main] The shape editor's menu label of a kind number ("Circ Shape" ...),
/// "" outside 1..8.
const char* AM_shapeMenuLabel(int32_t kindNumber);

/// Shapes fade their colours for an alpha below 1 with copies they own
/// (null view manager, alpha scaled); the copies go when this does. [main]
class AM_ShapeFade {
public:
    explicit AM_ShapeFade(float alpha);
    ~AM_ShapeFade();
    AM_ShapeFade(const AM_ShapeFade&) = delete;
    AM_ShapeFade& operator=(const AM_ShapeFade&) = delete;

    /// Alpha 0 or NaN: nothing is drawn.
    bool drawsNothing() const { return !(alpha > 0.0f); }
    /// The colour to draw with: itself at alpha 1 or more, else a faded copy
    /// (null stays null). At most four copies.
    const AM_Colour* use(const AM_Colour* colour);
    /// After drawing: with an alpha below 1 the context's colour becomes null
    /// (the copies are about to go).
    void finish(AM_Context& context);

private:
    float alpha;
    AM_Colour* copies[4] = {};
    int32_t copyCount = 0;
};
