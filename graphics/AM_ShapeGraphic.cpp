/*
 * Gives shapes their shared behaviour: colour slots, script lines, property rows, change messages,
 * creation by kind number and fading. Script text goes out as base lines, colour lines, then the
 * kind's own keys, and comes back through readScriptProperty, which offers each line to the base
 * first and to the kind last. Table kinds describe their fields by filling a caller's buffer
 * through getPropertyNames, and the clamping and drag code then writes the fields through the
 * pointers in those rows. Colour slots are bare pointers, kept valid by the release message
 * handled here. A fade object must outlive the drawing that uses its copies.
 */
#include "graphics/AM_ShapeGraphic.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_DialShapes.h"
#include "graphics/AM_RectShapes.h"
#include "graphics/AM_StarShapes.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Entries in the stack buffers handed to getPropertyNames. The call is not told this size, so a
// kind must never fill more rows; clamping the returned count only bounds the reading afterwards.
constexpr int32_t PROPERTY_ROOM = 100;

// Writes the bytes as they are, so a percent sign in a shape or colour name is not taken for a
// format.
void writeText(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// The script word and menu label of one kind. The order of the records must match the cases in
// AM_createShape, since both use the same kind number.
struct KindRecord {
    const char* typeWord;
    const char* menuLabel;
};

// Indexed by kind number - 1.
constexpr KindRecord KINDS[] = {
    {"circ", "Circ Shape"},       {"rotate tri", "Rot Triangle"},      {"rounded rect", "Rounded Rect"},
    {"lolli rect", "Lolli Rect"}, {"captioned rect", "Captioned Rect"}, {"star shape", "Star Shape"},
    {"tick ring", "Ticks"},       {"hexarect", "Hexrect"},
};

} // namespace

AM_Shape::AM_Shape(AM_ViewManBase* owner, int32_t skin)
    : AM_Graphic(owner, skin)
{
    flags |= FLAG_SHAPE;
    imageKind = SHAPE_KIND;
}

// The derived part is already gone when this runs, so a receiver gets AM_Shape's own versions of
// virtual methods and must not call the pure virtual ones.
AM_Shape::~AM_Shape()
{
    // Still registered here: the controls hear of it before it goes.
    broadcast(FLAG_CONTROL, AM_ControlMessage::GRAPHIC_RELEASED, 0, this);
}

// The data pointer is only compared with the slots, never followed, so a colour may send its
// release while it is being destroyed. Both colour messages end here and do not reach the base.
void AM_Shape::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::COLOUR_EDITED) {
        const int32_t used = std::min(getNumColourSlots(), MAX_COLOUR_SLOTS);
        for (int32_t i = 0; i < used; ++i) {
            if (colourSlots[i] && colourSlots[i] == data) {
                announceChange();
                // One announcement is enough, even when the same colour sits in several slots.
                break;
            }
        }
        return;
    }
    if (type == AM_ControlMessage::GRAPHIC_RELEASED) {
        // Goes through all 16 slots, not just the used ones, so that no slot keeps a pointer to
        // the released colour.
        for (AM_Colour*& slot : colourSlots) {
            if (slot && slot == data) {
                slot = nullptr;
            }
        }
        return;
    }
    AM_Graphic::handleMessage(sender, type, value, data);
}

void AM_Shape::setName(const char* text)
{
    // Script values stand between single quotes, one property to a line, so these characters would
    // end the value or the line early. A null text goes on to the base.
    if (text && std::strpbrk(text, "'\n\r")) {
        logMessage("shape '%s': the name '%s' holds a quote or a line break, which a GUI script cannot hold; "
                   "the name stays",
                   name, text);
        return;
    }
    AM_Graphic::setName(text);
}

void AM_Shape::setColourSlot(int32_t index, AM_Colour* colour)
{
    // The second limit guards the array should a kind report more than 16 slots.
    if (index < 0 || index >= getNumColourSlots() || index >= MAX_COLOUR_SLOTS) {
        return;
    }
    colourSlots[index] = colour;
    announceChange();
}

AM_Colour* AM_Shape::getColourSlot(int32_t index) const
{
    return index >= 0 && index < MAX_COLOUR_SLOTS ? colourSlots[index] : nullptr;
}

int32_t AM_Shape::getOutline(Point*, const Rect*, int32_t, float)
{
    return 0;
}

void AM_Shape::announceChange()
{
    broadcast(FLAG_CONTROL, AM_ControlMessage::GRAPHIC_CHANGED, 0, this);
}

void AM_Shape::writeScript(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_Graphic::writeScript(file);
    // Empty slots write no line. Colours are stored by name and looked up again by that name on
    // reading.
    const int32_t used = std::min(getNumColourSlots(), MAX_COLOUR_SLOTS);
    for (int32_t i = 0; i < used; ++i) {
        if (colourSlots[i]) {
            writeText(file, formatText("\nGR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'", name, i,
                                       colourSlots[i]->getName()));
        }
    }
    writeOwnScript(file);
}

void AM_Shape::readScriptProperty(const char* key, int32_t id, const char* value, const AM_ScriptPosition& where)
{
    if (!key) {
        return;
    }
    if (!value) {
        value = "";
    }
    AM_Graphic::readScriptProperty(key, id, value, where);
    // The base may just have stored a script number in a table field, so the ranges are enforced
    // before anything else uses it.
    clampTableRows();
    if (std::strcmp(key, "colour") == 0) {
        if (id >= 0 && id < getNumColourSlots() && id < MAX_COLOUR_SLOTS) {
            // Without a view manager no name can be looked up, and the slot is emptied.
            colourSlots[id] = viewMan ? viewMan->findColour(value) : nullptr;
        }
        return;
    }
    float number = 0.0f;
    // A null number asks the kind whether the key is its own without changing a field, so the
    // message appears only for keys the kind knows.
    if (!AM_PropertyLines::readNumber(value, number)) {
        // Own keys only: table rows and base keys logged their own line.
        if (readOwnProperty(key, id, nullptr)) {
            logMessage("%sshape '%s': %s '%s' is not a number; the value stays",
                       AM_PropertyLines::positionPrefix(where), name, key, value);
        }
        return;
    }
    readOwnProperty(key, id, &number);
}

void AM_Shape::writeOwnScript(std::FILE*) {}

bool AM_Shape::readOwnProperty(const char*, int32_t, const float*)
{
    return false;
}

// Works for kinds without a table too: their count is 0 and nothing happens. Rows whose minimum is
// not below their maximum have no usable range and are left alone.
void AM_Shape::clampTableRows()
{
    std::array<PropertyEntry, PROPERTY_ROOM> rows{};
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, PROPERTY_ROOM);
    for (int32_t i = 0; i < count; ++i) {
        if (rows[i].kind == PropertyEntry::FLOAT && rows[i].value && rows[i].min < rows[i].max) {
            float& field = *static_cast<float*>(rows[i].value);
            // Only NaN differs from itself. Clamping would let it through, so it becomes the row's
            // default instead.
            field = field == field ? std::clamp(field, rows[i].min, rows[i].max) : rows[i].defaultValue;
        }
    }
}

void AM_Shape::postInfo(const char* key, const char* text)
{
    if (!viewMan) {
        return;
    }
    // Key and text are passed as arguments to a plain format, so percent signs in them stay
    // literal. Without the record nothing is posted.
    if (AM_ViewSlot* record = viewMan->getViewSlot(INFO_RECORD)) {
        record->control = this;
        printFormatted(record->name, "%s", key);
        printFormatted(record->text, "%s", text);
        viewMan->setViewSlotValue(INFO_RECORD, 0, record);
    }
}

void AM_Shape::writeOwnLine(std::FILE* file, const char* key, int32_t id, float value)
{
    // Two decimals are kept, so 0.126 is written as 0.13 and reads back as that.
    writeText(file, formatText("\nGR_PROPERTY graphic='%s' name='%s' id='%d' value='%.2f'", name, key, id, value));
}

// --- table kinds ----------------------------------------------------------------

int32_t AM_TableShape::getNumPropertyRows()
{
    std::array<PropertyEntry, PROPERTY_ROOM> rows{};
    return std::clamp(getPropertyNames(rows.data()), 0, PROPERTY_ROOM);
}

const char* AM_TableShape::getPropertyRowName(int32_t row)
{
    // The names of the table kinds are string literals of their own tables;
    // they are found again by index without keeping a table.
    std::array<PropertyEntry, PROPERTY_ROOM> rows{};
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, PROPERTY_ROOM);
    if (row < 0 || row >= count) {
        return "none";
    }
    // The names inside rows die with this call, so the pointer must come from the kind's own
    // literals.
    return rowNameOf(row);
}

void AM_TableShape::adjustPropertyRow(int32_t row, float delta)
{
    std::array<PropertyEntry, PROPERTY_ROOM> rows{};
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, PROPERTY_ROOM);
    if (row < 0 || row >= count || rows[row].kind != PropertyEntry::FLOAT || !rows[row].value) {
        return;
    }
    float& field = *static_cast<float*>(rows[row].value);
    // With hexOut at 48, a step of 1 and a delta of 5, moved is 53 and the field stops at its
    // maximum, 50. A NaN result leaves the field unchanged.
    const float moved = field + delta * rows[row].step;
    if (moved == moved) {
        field = std::clamp(moved, rows[row].min, rows[row].max);
    }
}

// NaN stands for "no start value of its own". A kind overrides this per row, and startValueOf
// passes the answer on.
float AM_TableShape::rowStartOf(int32_t) const
{
    return std::numeric_limits<float>::quiet_NaN();
}

float AM_TableShape::startValueOf(int32_t index, const PropertyEntry&) const
{
    return rowStartOf(index);
}

// The rows and fields arrays run in parallel, so their order must agree, and out needs room for
// count entries. The value pointers lead straight into the shape and are valid only while it
// lives.
int32_t AM_TableShape::fillTable(PropertyEntry* out, const TableRow* rows, float* const* fields, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        out[i] = PropertyEntry{};
        out[i].kind = PropertyEntry::FLOAT;
        printFormatted(out[i].name, "%s", rows[i].name);
        out[i].value = fields[i];
        out[i].min = rows[i].min;
        out[i].max = rows[i].max;
        out[i].defaultValue = rows[i].defaultValue;
        out[i].step = rows[i].step;
    }
    return count;
}

// --- creation -------------------------------------------------------------------

AM_Shape* AM_createShape(int32_t kindNumber, AM_ViewManBase* viewMan, int32_t skinIndex)
{
    switch (kindNumber) {
    case 1:
        return new AM_ShapeCirc(viewMan, skinIndex);
    case 2:
        return new AM_ShapeRotateTri(viewMan, skinIndex);
    case 3:
        return new AM_RoundRect(viewMan, skinIndex);
    case 4:
        return new AM_LolliRect(viewMan, skinIndex);
    case 5:
        return new AM_CaptionRect(viewMan, skinIndex);
    case 6:
        return new AM_ShapeStar(viewMan, skinIndex);
    case 7:
        return new AM_ShapeTickRing(viewMan, skinIndex);
    case 8:
        return new AM_ShapeHexaRect(viewMan, skinIndex);
    default:
        return nullptr;
    }
}

// The match is exact, including case: "star shape" is at index 5 and gives 6. Zero is free to mean
// "unknown" because kinds count from 1.
int32_t AM_shapeKindOfType(const char* typeWord)
{
    if (!typeWord) {
        return 0;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(KINDS)); ++i) {
        if (std::strcmp(KINDS[i].typeWord, typeWord) == 0) {
            return i + 1;
        }
    }
    return 0;
}

const char* AM_shapeMenuLabel(int32_t kindNumber)
{
    return kindNumber >= 1 && kindNumber <= static_cast<int32_t>(std::size(KINDS)) ? KINDS[kindNumber - 1].menuLabel
                                                                                   : "";
}

// --- fading ---------------------------------------------------------------------

AM_ShapeFade::AM_ShapeFade(float fadeAlpha)
    : alpha(fadeAlpha)
{
}

AM_ShapeFade::~AM_ShapeFade()
{
    for (int32_t i = 0; i < copyCount; ++i) {
        delete copies[i];
    }
}

// Each call that fades makes a new copy, even for a colour passed before, and the copy is valid
// until the fade object goes. Once four copies exist, further colours come back unchanged.
const AM_Colour* AM_ShapeFade::use(const AM_Colour* colour)
{
    if (!colour || alpha >= 1.0f || copyCount >= static_cast<int32_t>(std::size(copies))) {
        return colour;
    }
    auto* copy = new AM_Colour(colour, nullptr);
    copy->scaleAlpha(alpha);
    copies[copyCount++] = copy;
    return copy;
}

// Call it before the fade object is destroyed, because the context may still point at one of the
// copies.
void AM_ShapeFade::finish(AM_Context& context)
{
    if (alpha < 1.0f) {
        context.setColour(nullptr);
    }
}
