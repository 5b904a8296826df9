/*
 * Keeps a named picture's size, skin, folder, user count and colour adjustments, and carries them
 * to and from script lines. The property table is the hub: getPropertyNames hands out rows that
 * point into the object, writeScript prints them, and readScriptProperty stores parsed text
 * through the same pointers. Graphics hang in a tree of parents and sibling chains; notifications
 * and the LED level travel down or along it, while adjustments are summed upwards through the
 * parents. Drawing itself is left to derived classes. Apart from the atomic counter behind default
 * names, the state is plain members without locking.
 */
#include "graphics/AM_Graphic.h"

#include "AM_View/GuiObject/AM_TreeWalk.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Process-wide: names "Shape %d" and "png %d". Graphics are made on editor
// threads; two editors of one process may build theirs at the same time.
std::atomic<int32_t> graphicCounter{0};

// Size of the row arrays in writeScript and readScriptProperty. getPropertyNames is not told this
// size, so the rows of a class and its bases together must fit; raise it before a class grows past
// it.
constexpr int32_t PROPERTY_ROOM = 100;

// Template for one property row. The table's order is tied to the Adjustment enum: row i is paired
// with adjustments[i], so Gamma has to stay third because GAMMA is 2. Reordering either one alone
// would make a script's values land in the wrong adjustment.
struct AdjustmentRow {
    const char* name;
    float min;
    float max;
    float defaultValue;
    float step;
};

// The editable adjustments; value (brightness) has no row.
constexpr AdjustmentRow ADJUSTMENT_ROWS[] = {
    {"Exposure", 0.0f, 360.0f, 45.0f, 5.0f},
    {"Offset", 0.0f, 20.0f, 3.0f, 1.0f},
    {"Gamma", 0.0f, 1.0f, 0.5f, 0.01f},
    {"Hue", 0.0f, 1.0f, 0.8f, 0.01f},
    {"Saturation", 0.0f, 4.0f, 0.0f, 0.01f},
};

// Writes the bytes as they are rather than as a format, so a percent sign in a graphic's name is
// not interpreted a second time.
void writeText(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

} // namespace

AM_Graphic::AM_Graphic(AM_ViewManBase* owner, int32_t skin)
    : AM_GuiObject(owner)
{
    flags |= FLAG_GRAPHIC;
    char shapeName[32];
    // The longest result, "Shape -2147483648", takes 17 characters and a terminator, which fits
    // the 32 bytes.
    printFormatted(shapeName, "Shape %d", takeGraphicNumber());
    setName(shapeName);
    AM_Graphic::setWidth(256.0f);
    AM_Graphic::setHeight(256.0f);
    scalable = true;
    skinIndex = skin;
    referenceCount = 0;
}

AM_Graphic::~AM_Graphic() = default;

int32_t AM_Graphic::takeGraphicNumber()
{
    // Relaxed order is enough because the number is the only thing shared; the atomic step alone
    // keeps two threads from getting the same one. It returns the count before adding, so the
    // first graphic takes 0.
    return graphicCounter.fetch_add(1, std::memory_order_relaxed);
}

int32_t AM_Graphic::getGraphicCounter()
{
    return graphicCounter.load(std::memory_order_relaxed);
}

void AM_Graphic::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The two script messages end here even when the graphic is not writable; they are not passed
    // on to the base. Their data pointer has to be a FILE*, since it is cast unchecked.
    switch (type) {
    case AM_ControlMessage::WRITE_SCRIPT:
        if (isWritable()) {
            writeScript(static_cast<std::FILE*>(data));
        }
        break;
    case AM_ControlMessage::WRITE_FURTHER_SCRIPT:
        if (isWritable()) {
            writeFurtherScript(static_cast<std::FILE*>(data));
        }
        break;
    default:
        AM_GuiObject::handleMessage(sender, type, value, data);
        break;
    }
}

void AM_Graphic::addChild(AM_Tree* node)
{
    if (AM_asGraphic(node)) {
        AM_GuiObject::addChild(node);
    }
}

int32_t AM_Graphic::getPropertyNames(PropertyEntry* out)
{
    constexpr int32_t rowCount = static_cast<int32_t>(std::size(ADJUSTMENT_ROWS));
    // A call with null only counts. Callers can size or offset their arrays by the same sum that
    // the filling call returns.
    if (!out) {
        return rowCount + AM_GuiObject::getPropertyNames(nullptr);
    }
    for (int32_t i = 0; i < rowCount; ++i) {
        const AdjustmentRow& source = ADJUSTMENT_ROWS[i];
        PropertyEntry& row = out[i];
        // Clearing the row first matters for the name: strncpy stops one byte short of the end,
        // and the cleared last byte terminates a name that fills the field.
        row = PropertyEntry{};
        row.kind = PropertyEntry::FLOAT;
        std::strncpy(row.name, source.name, sizeof(row.name) - 1);
        row.value = &adjustments[i];
        row.min = source.min;
        row.max = source.max;
        row.defaultValue = source.defaultValue;
        row.step = source.step;
    }
    // The base's rows start right behind these five, so indices 0 to 4 stay equal to the
    // adjustment numbers.
    return rowCount + AM_GuiObject::getPropertyNames(out + rowCount);
}

bool AM_Graphic::hasTransparency() const
{
    return imageHasTransparency;
}

int32_t AM_Graphic::addReference()
{
    const int32_t previous = referenceCount;
    // The count stops at INT32_MAX instead of overflowing, so it can't wrap round to 0 and
    // reference the children again.
    if (referenceCount < INT32_MAX) {
        ++referenceCount;
    }
    // Only the step from 0 to 1 reaches the children. A second call returns 1 and leaves their
    // counts alone, and a child added after the first reference gets none from later calls.
    if (previous == 0) {
        for (AM_Tree* child = firstChild; child; child = child->getNextSibling()) {
            if (AM_Graphic* graphic = AM_asGraphic(child)) {
                graphic->addReference();
            }
        }
    }
    return previous;
}

void AM_Graphic::setFolderIndex(int32_t index)
{
    if (index < 0 || index >= kGraphicCategoryCount) {
        logMessage("graphic '%s': folder index %d is not a graphic category; 0 (no path) is taken", getName(), index);
        index = 0;
    }
    folderIndex = index;
}

int32_t AM_Graphic::getFolderIndex() const
{
    return folderIndex;
}

AM_Graphic* AM_Graphic::findGraphic(const char* wanted, int32_t wantedSkin)
{
    if (!wanted) {
        return nullptr;
    }
    // Names are compared as setName stores them (31 characters), so that a
    // longer name in a script finds the graphic its GRAPHIC line made. A name
    // match in another skin does not end the search.
    const size_t wantedLength = strnlen(wanted, sizeof(name) - 1);
    // The length test comes before the character test because strncmp over wantedLength alone
    // would accept a prefix: "Knob" (4) would match "Knob2" (5).
    AM_Tree* found = AM_walkForward(this, true, [wanted, wantedLength, wantedSkin](AM_Tree* node) {
        const AM_Graphic* graphic = AM_asGraphic(node);
        return graphic && graphic->skinIndex == wantedSkin && std::strlen(graphic->name) == wantedLength &&
               std::strncmp(graphic->name, wanted, wantedLength) == 0;
    });
    return AM_asGraphic(found);
}

const char* AM_Graphic::getTypeName() const
{
    return "no type";
}

int32_t AM_Graphic::isImage() const
{
    return imageKind;
}

float AM_Graphic::getWidth()
{
    return width;
}

float AM_Graphic::getHeight()
{
    return height;
}

void AM_Graphic::setWidth(float newWidth)
{
    width = newWidth;
}

void AM_Graphic::setHeight(float newHeight)
{
    height = newHeight;
}

bool AM_Graphic::isScalable() const
{
    return scalable;
}

void AM_Graphic::setScalable(bool canScale)
{
    scalable = canScale;
}

// adjustmentsChanged and unloadGraphics reach the same graphics as the
// nested form (first child with its siblings, then the next sibling with
// its followers), but walk a chain in a loop: a skin can hold thousands of
// graphics, and the recursion would be as deep as the chain is long.
bool AM_Graphic::adjustmentsChanged(bool withSiblings, int32_t gammaIndex)
{
    bool changed = false;
    if (AM_Graphic* child = AM_asGraphic(firstChild)) {
        // The call stands left of || so that it runs even when changed is already true; swapped,
        // the short circuit would skip the remaining graphics.
        changed = child->adjustmentsChanged(true, gammaIndex) || changed;
    }
    if (withSiblings) {
        for (AM_Tree* next = nextSibling; next; next = next->getNextSibling()) {
            if (AM_Graphic* graphic = AM_asGraphic(next)) {
                // Passing false keeps each follower to its own children. In a chain A, B, C the
                // call on A visits B and C once each; with true, B would visit C again.
                changed = graphic->adjustmentsChanged(false, gammaIndex) || changed;
            }
        }
    }
    return changed;
}

bool AM_Graphic::unloadGraphics(bool withSiblings)
{
    bool unloaded = false;
    if (AM_Graphic* child = AM_asGraphic(firstChild)) {
        // Same operand order as in adjustmentsChanged: every graphic has to get the call, whatever
        // the earlier ones answered.
        unloaded = child->unloadGraphics(true) || unloaded;
    }
    if (withSiblings) {
        for (AM_Tree* next = nextSibling; next; next = next->getNextSibling()) {
            if (AM_Graphic* graphic = AM_asGraphic(next)) {
                unloaded = graphic->unloadGraphics(false) || unloaded;
            }
        }
    }
    return unloaded;
}

// Walks forward from this node only: graphics before it and children are not reached. Derived
// classes override keepLevel to react, which leaves the walk in one place.
void AM_Graphic::setLevel(float level)
{
    for (AM_Tree* node = this; node; node = node->getNextSibling()) {
        if (AM_Graphic* graphic = AM_asGraphic(node)) {
            graphic->keepLevel(level);
        }
    }
}

void AM_Graphic::keepLevel(float) {}

void AM_Graphic::draw(AM_Context& context, const Rect& rect, float value)
{
    draw(context, rect, nullptr, nullptr, value, 0.0f, 1.0f);
}

void AM_Graphic::writeScript(std::FILE* file)
{
    if (!file) {
        return;
    }
    writeText(file, formatText("\n\nGRAPHIC name='%s' path='%d' type='%s'", name, getFolderIndex(), getTypeName()));
    writeText(file, formatText("\nGR_PROPERTY graphic='%s' name='width' id='0' value='%.2f'", name, getWidth()));
    writeText(file, formatText("\nGR_PROPERTY graphic='%s' name='height' id='0' value='%.2f'", name, getHeight()));
    writeText(file, formatText(scalable ? "\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='yes'"
                                        : "\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='no'",
                               name));
    std::array<PropertyEntry, PROPERTY_ROOM> rows{};
    const int32_t count = getPropertyNames(rows.data());
    // A negative count is taken as no rows, and a larger one is cut to the array for the passes
    // below.
    const int32_t used = count < 0 ? 0 : (count > PROPERTY_ROOM ? PROPERTY_ROOM : count);
    AM_PropertyLines::writeRows(file, "GR_PROPERTY", "graphic", name, 0, rows.data(), used);
    std::array<float, PROPERTY_ROOM> starts{};
    for (int32_t i = 0; i < used; ++i) {
        starts[static_cast<size_t>(i)] = startValueOf(i, rows[static_cast<size_t>(i)]);
    }
    // Second pass for rows the first one leaves out. Exposure set to 45 equals its table default,
    // yet a new graphic starts at 0, so without this line it would be read back as 0. Saturation
    // has 0 for both and needs no line.
    AM_PropertyLines::writeRowsAtTableDefault(file, "GR_PROPERTY", "graphic", name, 0, rows.data(), starts.data(),
                                              used);
}

float AM_Graphic::startValueOf(int32_t, const PropertyEntry& row) const
{
    // The adjustments start at 0, not at their table defaults (45, 3, 0.5, 0.8).
    for (const float& adjustment : adjustments) {
        // Recognises an adjustment by the address the row points to, not by index, so the answer
        // holds even if a derived class puts rows of its own in front.
        if (row.value == static_cast<const void*>(&adjustment)) {
            return 0.0f;
        }
    }
    return std::numeric_limits<float>::quiet_NaN();
}

void AM_Graphic::writeFurtherScript(std::FILE*) {}

void AM_Graphic::readScriptProperty(const char* key, int32_t, const char* value, const AM_ScriptPosition& where)
{
    if (!key) {
        return;
    }
    if (!value) {
        value = "";
    }
    const bool isWidth = std::strcmp(key, "width") == 0;
    if (isWidth || std::strcmp(key, "height") == 0) {
        float size = 0.0f;
        // The comparison also turns away NaN, as well as 0 and negative sizes.
        if (AM_PropertyLines::readNumber(value, size) && size > 0.0f) {
            isWidth ? setWidth(size) : setHeight(size);
        } else {
            logMessage("%sgraphic '%s': %s '%s' is not a number greater than 0; the %s stays",
                       AM_PropertyLines::positionPrefix(where), name, key, value, key);
        }
    } else if (std::strcmp(key, "scalable") == 0) {
        setScalable(std::strcmp(value, "yes") == 0);
        if (std::strcmp(value, "yes") != 0 && std::strcmp(value, "no") != 0) {
            logMessage("%sgraphic '%s': scalable '%s' is neither yes nor no; read as no",
                       AM_PropertyLines::positionPrefix(where), name, value);
        }
    }
    // Runs for every key, including the three handled above, so a table row that shares such a
    // name is set too. The rows point into this graphic, so applying a value changes its members
    // directly.
    std::array<PropertyEntry, PROPERTY_ROOM> rows{};
    const int32_t count = getPropertyNames(rows.data());
    AM_PropertyLines::applyValue(rows.data(), count < 0 ? 0 : (count > PROPERTY_ROOM ? PROPERTY_ROOM : count), key,
                                 value, name, where);
}

AM_Graphic* AM_Graphic::parentGraphic() const
{
    return AM_asGraphic(parent);
}

// Example: with children A and C, linking B before C gives A, B, C. Linking before A finds no
// previous graphic and moves the parent's firstChild instead. In a chain without a parent graphic,
// whoever holds the head pointer has to update it. Both arguments must be non-null.
void AM_Graphic::linkBefore(AM_Graphic* node, AM_Graphic* existing)
{
    node->prevSibling = existing->prevSibling;
    node->nextSibling = existing;
    node->parent = existing->parent;
    if (AM_Graphic* previous = AM_asGraphic(existing->prevSibling)) {
        previous->nextSibling = node;
    } else if (AM_Graphic* owner = existing->parentGraphic(); owner && owner->firstChild == existing) {
        owner->firstChild = node;
    }
    // Has to come last: the steps above still read the old prevSibling from existing.
    existing->prevSibling = node;
}

// Needs no firstChild step, because existing stays in front of node.
void AM_Graphic::linkAfter(AM_Graphic* node, AM_Graphic* existing)
{
    node->prevSibling = existing;
    node->nextSibling = existing->nextSibling;
    node->parent = existing->parent;
    if (AM_Graphic* next = AM_asGraphic(existing->nextSibling)) {
        next->prevSibling = node;
    }
    existing->nextSibling = node;
}

float AM_Graphic::getInheritedAdjustment(int32_t k) const
{
    if (k < 0 || k >= ADJUSTMENT_COUNT) {
        return 0.0f;
    }
    const AM_Graphic* above = parentGraphic();
    // Recurses once per nesting level, not per sibling: a gamma of 0.2 on the parent and 0.3 here
    // gives 0.5. A parent that is not a graphic ends the sum.
    return (above ? above->getInheritedAdjustment(k) : 0.0f) + adjustments[k];
}

bool AM_Graphic::hasAdjustments() const
{
    // Checking this graphic's sums alone would not do, as they can cancel: 0.5 on the parent and
    // -0.5 here add up to 0, but the parent's own sum of 0.5 still answers true.
    for (const AM_Graphic* graphic = this; graphic; graphic = graphic->parentGraphic()) {
        for (int32_t k = 0; k < ADJUSTMENT_COUNT; ++k) {
            if (!(graphic->getInheritedAdjustment(k) == 0.0f)) {
                return true;
            }
        }
    }
    return false;
}

float AM_Graphic::getAdjustment(int32_t k) const
{
    return k >= 0 && k < ADJUSTMENT_COUNT ? adjustments[k] : 0.0f;
}

void AM_Graphic::setAdjustment(int32_t k, float amount)
{
    if (k >= 0 && k < ADJUSTMENT_COUNT) {
        // Stored as given, without the table's minimum and maximum. VALUE, which has no table row,
        // can be set here as well.
        adjustments[k] = amount;
    }
}
