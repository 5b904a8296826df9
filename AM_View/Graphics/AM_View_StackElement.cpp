/*
 * Keeps, draws and saves a tree of layers that blend into one picture. Folders own their children
 * and compose them in an off-screen context, while image layers look up a graphic by name and draw
 * it into their rectangle. layout has to run before draw, since a folder without a context draws
 * nothing. The property table, readProperty and writeScript share fillRows, whose rows point
 * straight into the layer's fields. setSelected, setHidden, moveBy and resizeBy end by telling the
 * layer's listener; tree changes and setName leave that to the caller.
 */
#include "AM_View/Graphics/AM_View_StackElement.h"

#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_BlendModes.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Process-wide, as the graphics' own counter: "Element %d" from 1.
std::atomic<int32_t> elementCounter{1};

// Rows the property tables are built into.
constexpr int32_t ROW_ROOM = 100;

// The index is the blend mode: 1 is "normal" and 12 "erase", the range the Blendmode row passes.
// Entry 0 lies outside that range and the empty text follows the last choice, so a new mode has to
// change the row's limit too.
const char kBlendModeChoices[][32] = {"selected", "normal",   "multiply",    "screen",     "overlay",
                                      "darken",   "lighten",  "colourdodge", "colourburn", "difference",
                                      "colour",   "alpha",    "erase",       ""};

// The length of text cut to at most limit bytes without splitting a UTF-8 sequence.
size_t cutLength(const char* text, size_t limit)
{
    // Looking one byte past the limit is enough to tell a text that fits from one that is too
    // long.
    const size_t length = strnlen(text, limit + 1);
    if (length <= limit) {
        return length;
    }
    // text[end] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so it moves back: with limit 31 and a two-byte character at bytes 30 and 31, end
    // becomes 30 and the whole character goes.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

void copyCut(char* out, size_t capacity, const char* text)
{
    // capacity must be at least 1, as capacity - 1 is unsigned, and text must not overlap out
    // because of the memcpy. A null text gives an empty one.
    const size_t length = cutLength(text ? text : "", capacity - 1);
    std::memcpy(out, text ? text : "", length);
    out[length] = '\0';
}

bool scriptCanCarry(const char* text)
{
    // Values are written between single quotes, so a quote inside one would end it early. text
    // must not be null.
    return std::strpbrk(text, "'\t\r\n") == nullptr;
}

// A text as a quoted script value: bytes the script cannot carry become
// blanks, as the reader would have read them.
std::string carried(const char* text)
{
    // One byte replaces one byte, so the length stays the same; the replaced bytes are ASCII and
    // never part of a longer UTF-8 sequence.
    std::string out(text ? text : "");
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\'' || c == '\t' || c == '\r' || c == '\n'; },
                    ' ');
    return out;
}

void writeText(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

bool usable(const Rect& rect)
{
    // The finite tests are needed besides the size tests, because an infinite width would pass as
    // greater than 0.
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height) && rect.width > 0.0f && rect.height > 0.0f;
}

} // namespace

// --- the layer -------------------------------------------------------------------------

AM_View_StackElement::AM_View_StackElement(AM_ViewManBase* owner)
    : viewMan(owner)
{
    // fetch_add returns the value before the addition, so the first layer is "Element 1". Folders
    // and image layers draw from the same counter, and relaxed order is enough because only the
    // number has to be unique.
    const std::string text = formatText("Element %d", elementCounter.fetch_add(1, std::memory_order_relaxed));
    copyCut(name, sizeof name, text.c_str());
}

AM_View_StackElement::~AM_View_StackElement() = default;

AM_View_StackElement* AM_View_StackElement::getChild(int32_t index) const
{
    // The range is tested on the signed index, before the cast would turn -1 into a huge one.
    return index >= 0 && index < getNumChildren() ? children[static_cast<size_t>(index)].get() : nullptr;
}

AM_View_StackElement* AM_View_StackElement::getRoot()
{
    AM_View_StackElement* top = this;
    while (top->parent) {
        top = top->parent;
    }
    return top;
}

bool AM_View_StackElement::addChild(std::unique_ptr<AM_View_StackElement> child)
{
    // child is held by value, so a refused layer is destroyed with its whole subtree on return.
    if (!child || !isFolder()) {
        return false;
    }
    // The parent is set first, because child is null once it has been moved into the list.
    child->parent = this;
    children.push_back(std::move(child));
    return true;
}

bool AM_View_StackElement::insertChild(std::unique_ptr<AM_View_StackElement> child, AM_View_StackElement* before)
{
    if (!child || !isFolder()) {
        return false;
    }
    child->parent = this;
    auto place = std::find_if(children.begin(), children.end(), [before](const auto& c) { return c.get() == before; });
    // A null or foreign `before` is not found and means the front; in an empty list begin and end
    // are the same, which works as well.
    if (place == children.end()) {
        place = children.begin();
    }
    children.insert(place, std::move(child));
    return true;
}

std::unique_ptr<AM_View_StackElement> AM_View_StackElement::takeOut()
{
    if (!parent) {
        return nullptr;
    }
    auto& siblings = parent->children;
    auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    if (found == siblings.end()) {
        return nullptr;
    }
    // Ownership leaves the list before the erase, which then destroys only an empty pointer and
    // not this layer. The caller must keep the result, or the layer dies with it.
    std::unique_ptr<AM_View_StackElement> self = std::move(*found);
    siblings.erase(found);
    parent = nullptr;
    return self;
}

bool AM_View_StackElement::isAncestorOf(const AM_View_StackElement* other) const
{
    // The walk starts at other's parent, so a layer is not its own ancestor; a null other gives
    // false.
    for (const AM_View_StackElement* up = other ? other->parent : nullptr; up; up = up->parent) {
        if (up == this) {
            return true;
        }
    }
    return false;
}

AM_View_StackElement* AM_View_StackElement::findByName(const char* wanted)
{
    if (!wanted) {
        return nullptr;
    }
    // The layer itself is compared before its children, so among equal names the one reached
    // first, depth first, wins.
    if (std::strcmp(name, wanted) == 0) {
        return this;
    }
    for (const auto& child : children) {
        if (AM_View_StackElement* found = child->findByName(wanted)) {
            return found;
        }
    }
    return nullptr;
}

void AM_View_StackElement::setSelected(bool on)
{
    // A selected layer never shares its branch with another selected one after this, but siblings
    // keep their selection, so several layers can be selected at once. Only this layer's listener
    // hears of it, not those of the layers deselected on the way.
    if (on) {
        for (AM_View_StackElement* up = parent; up; up = up->parent) {
            up->selected = false;
        }
        for (const auto& child : children) {
            child->forEach([](AM_View_StackElement& below) { below.selected = false; });
        }
    }
    selected = on;
    tellListener();
}

void AM_View_StackElement::clearSelection()
{
    // No listener is told here, unlike in deselectSubtree.
    getRoot()->forEach([](AM_View_StackElement& layer) { layer.selected = false; });
}

void AM_View_StackElement::deselectSubtree()
{
    forEach([](AM_View_StackElement& layer) { layer.selected = false; });
    tellListener();
}

void AM_View_StackElement::setHidden(bool on)
{
    hidden = on;
    tellListener();
}

void AM_View_StackElement::setName(const char* text)
{
    if (!text) {
        return;
    }
    // The whole text is tested before it is cut: a 40-byte name with a quote at byte 35 is refused
    // although the cut would have dropped the quote.
    if (!scriptCanCarry(text)) {
        logMessage("stack layer '%s': a name with a quote, a tab or a line break is refused", name);
        return;
    }
    copyCut(name, sizeof name, text);
}

void AM_View_StackElement::moveBy(float dx, float dy)
{
    rect.x += dx;
    rect.y += dy;
    tellListener();
}

void AM_View_StackElement::resizeBy(float dw, float dh)
{
    // A width of 100 changed by -250 gives -150 and ends as 1. The negated tests below are true
    // for NaN as well, which a plain "less than 1" would let through.
    rect.width = std::max(1.0f, rect.width + dw);
    rect.height = std::max(1.0f, rect.height + dh);
    // NaN sizes (a NaN change) become the smallest size too.
    if (!(rect.width >= 1.0f)) {
        rect.width = 1.0f;
    }
    if (!(rect.height >= 1.0f)) {
        rect.height = 1.0f;
    }
    tellListener();
}

void AM_View_StackElement::tellListener()
{
    // Each layer has a listener of its own; adding a child does not hand the parent's on to it.
    if (changeListener) {
        changeListener->stackElementChanged(*this);
    }
}

void AM_View_StackElement::layout(int32_t, int32_t, float) {}

int32_t AM_View_StackElement::getPropertyNames(PropertyEntry* out)
{
    // The interface passes no size, so out must have room for ROW_ROOM rows; a null out only asks
    // for the count.
    return fillRows(out, ROW_ROOM);
}

int32_t AM_View_StackElement::fillRows(PropertyEntry* out, int32_t room)
{
    if (!out) {
        return OWN_ROWS + getExtraRows(nullptr, 0);
    }
    // The own rows are written completely or not at all, so a count of at least OWN_ROWS means
    // that rows 0 to 2 are filled.
    if (room < OWN_ROWS) {
        return 0;
    }
    using K = PropertyEntry;
    // The rows carry the addresses of the layer's fields, so the table must not be used after the
    // layer is gone. writeScript relies on Name being row 2.
    out[0] = makePropertyRow("Opacity", K::FLOAT, &opacity, 0.0f, 100.0f, 100.0f, 1.0f);
    out[1] = makePropertyRow("Blendmode", K::INTEGER, &blendMode, 1.0f, 12.0f, 1.0f, 1.0f, kBlendModeChoices);
    out[2] = makePropertyRow("Name", K::TEXT, name, 0.0f, 0.0f, 0.0f, 0.0f);
    out[2].capacity = static_cast<int32_t>(sizeof name);
    return OWN_ROWS + getExtraRows(out + OWN_ROWS, room - OWN_ROWS);
}

int32_t AM_View_StackElement::getExtraRows(PropertyEntry*, int32_t)
{
    return 0;
}

void AM_View_StackElement::readProperty(const char* key, const char* value, const char* stackName)
{
    // An image layer lists its source's rows only while the source can be found, so the source has
    // to be set before lines for those rows are applied.
    std::array<PropertyEntry, ROW_ROOM> rows{};
    const int32_t count = std::clamp(fillRows(rows.data(), ROW_ROOM), 0, ROW_ROOM);
    const std::string owner = formatText("%s layer %d", stackName ? stackName : "", id);
    AM_PropertyLines::applyValue(rows.data(), count, key, value ? value : "", owner.c_str(), {});
}

void AM_View_StackElement::writeScript(std::FILE* file, const char* stackName, int32_t number)
{
    if (!file) {
        return;
    }
    const std::string stack = carried(stackName);
    // Folder "Element 1" as number 2 of stack "Main" gives GR_PROPERTY graphic='Main'
    // name='Folder' id='2' value='Element 1'. The id is the number passed in, not the layer's own
    // id field.
    writeText(file, formatText("\n%s %s='%s' name='%s' id='%d' value='%s'", "GR_PROPERTY", "graphic", stack,
                               scriptKeyword(), number, carried(scriptValue())));
    if (parent) {
        writeText(file, formatText("\nGR_PROPERTY graphic='%s' name='Parent' id='%d' value='%s'", stack, number,
                                   carried(parent->name)));
    }
    // Two decimals are kept, so an x of 12.5 is written as 12.50 and finer fractions are rounded.
    writeText(file, formatText("\nGR_PROPERTY graphic='%s' name='Bounds' id='%d' value='%.2f %.2f %.2f %.2f'", stack,
                               number, rect.x, rect.y, rect.width, rect.height));
    std::array<PropertyEntry, ROW_ROOM> rows{};
    const int32_t count = std::clamp(fillRows(rows.data(), ROW_ROOM), 0, ROW_ROOM);
    char written[NAME_CAPACITY];
    if (!scriptCanCarry(name) && count >= OWN_ROWS) {
        // Only an inspector can have typed it: the line says what the reader
        // would read back, and the layer keeps its name.
        logMessage("stack '%s': layer '%s' is written with blanks for its quotes, tabs and line breaks", stack,
                   carried(name));
        // Only the row is pointed at the blanked copy. The buffer is declared outside this block
        // because writeRows reads it afterwards.
        copyCut(written, sizeof written, carried(name).c_str());
        rows[2].value = written;
    }
    AM_PropertyLines::writeRows(file, "GR_PROPERTY", "graphic", stack.c_str(), number, rows.data(), count);
}

// --- folders -----------------------------------------------------------------------------

AM_View_StackFolder::AM_View_StackFolder(AM_ViewManBase* owner)
    : AM_View_StackElement(owner)
{
}

// Defined here because deleting the image needs the complete AM_Context, which the header only
// declares.
AM_View_StackFolder::~AM_View_StackFolder() = default;

void AM_View_StackFolder::moveBy(float dx, float dy)
{
    // The folder's own rectangle stays as it is; nested folders pass the move further down, and
    // the children's listeners are told before the folder's.
    for (const auto& child : children) {
        child->moveBy(dx, dy);
    }
    tellListener();
}

void AM_View_StackFolder::resizeBy(float dw, float dh)
{
    // Each child keeps its own minimum of 1, so shrinking and growing back need not restore it: a
    // width of 5 changed by -10 and then +10 goes to 1 and then 11.
    for (const auto& child : children) {
        child->resizeBy(dw, dh);
    }
    tellListener();
}

void AM_View_StackFolder::layout(int32_t widthPx, int32_t heightPx, float scale)
{
    // Without a view manager, or when no context could be made, image stays null; with a view
    // manager the next layout tries again.
    if (!image && viewMan) {
        const float size[4] = {0.0f, 0.0f, static_cast<float>(widthPx), static_cast<float>(heightPx)};
        image.reset(viewMan->createOffscreenContext(size));
    }
    if (image) {
        if (image->getWidth() != widthPx || image->getHeight() != heightPx) {
            image->setSize(widthPx, heightPx);
        }
        image->setScale(scale);
        image->clear();
    }
    // The children are laid out even when this folder has no image.
    for (const auto& child : children) {
        child->layout(widthPx, heightPx, scale);
    }
}

void AM_View_StackFolder::draw(AM_Context* target, float width, float height)
{
    // Returning here also leaves out every layer below a hidden folder.
    if (hidden || !image) {
        return;
    }
    image->clear();
    image->setBlendMode(AM_BLEND_NORMAL);
    // A later layer lies under an earlier one: the last child draws first.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        (*child)->draw(image.get(), width, height);
    }
    // With a null target the result stays in the image for getImage, and this folder's own opacity
    // and blend mode are not applied.
    if (!target) {
        return;
    }
    // An opacity that is not finite counts as 100. The fade works on the composed image as a
    // whole, not on each child: 40 fades it by 0.4.
    const float percent = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 100.0f) : 100.0f;
    if (percent != 100.0f) {
        image->fade(percent / 100.0f);
    }
    const int32_t mode = blendMode >= AM_BLEND_NORMAL && blendMode <= AM_BLEND_ERASE ? blendMode : AM_BLEND_NORMAL;
    image->paintInto(*target, Rect{0.0f, 0.0f, width, height}, mode);
}

// --- image layers ------------------------------------------------------------------------

void AM_View_StackImage::setSource(AM_Graphic* graphic, const Rect* area)
{
    if (!graphic) {
        return;
    }
    // The source name is stored apart from the layer's name, so setName can refuse or later change
    // the latter without losing the source.
    copyCut(sourceName, sizeof sourceName, graphic->getName());
    setName(graphic->getName());
    if (area) {
        const float naturalWidth = graphic->getWidth();
        const float naturalHeight = graphic->getHeight();
        // A 50 x 40 graphic in an area of 200 x 100 lands at 75, 30; one wider than the area gets
        // a negative x.
        rect = Rect{(area->width - naturalWidth) / 2.0f, (area->height - naturalHeight) / 2.0f, naturalWidth,
                    naturalHeight};
    }
}

AM_Graphic* AM_View_StackImage::findSource() const
{
    return viewMan && sourceName[0] ? viewMan->findGraphic(sourceName) : nullptr;
}

int32_t AM_View_StackImage::getExtraRows(PropertyEntry* out, int32_t room)
{
    AM_Graphic* source = findSource();
    if (!source) {
        return 0;
    }
    // The source fills a table of the full room; only what fits is kept.
    std::array<PropertyEntry, ROW_ROOM> rows{};
    // With a null out this returns the source's full count. When filling, OWN_ROWS leaves room for
    // 97, so a source with 99 rows keeps its first 97.
    const int32_t filled = std::clamp(source->getPropertyNames(rows.data()), 0, ROW_ROOM);
    if (!out) {
        return filled;
    }
    const int32_t count = std::min(filled, std::max(0, room));
    std::copy(rows.begin(), rows.begin() + count, out);
    return count;
}

void AM_View_StackImage::draw(AM_Context* target, float, float)
{
    AM_Graphic* source = findSource();
    if (hidden || !target || !source || !usable(rect)) {
        return;
    }
    const float percent = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 100.0f) : 100.0f;
    // The target is shared with the layers drawn after this one, so its blend mode is put back
    // once the source is drawn.
    const int32_t before = target->getBlendMode();
    target->setBlendMode(blendMode >= AM_BLEND_NORMAL && blendMode <= AM_BLEND_ERASE ? blendMode : AM_BLEND_NORMAL);
    source->draw(*target, rect, nullptr, nullptr, 0.0f, 0.0f, percent / 100.0f);
    target->setBlendMode(before);
}
