/*
 * Draws a text field whose text is edited in a dialog of the view manager, not in place. A press
 * hands the manager the live `text` buffer, and the finishing message comes back through
 * handleMessage, which tells the delegate and redraws. `text` and `placeholder` are the sources;
 * `displayText` and `displayPlaceholder` hold shortened copies that draw fills when it finds them
 * empty. Code that changes a source therefore clears the matching copy and invalidates.
 */
#include "AM_View/Controls/Text/AM_View_TextInput.h"

#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cmath>
#include <cstring>

namespace {

// The constructor passes the entry count, 7, by hand, so it must change together with this table.
// A name has at most 31 characters plus the terminator.
const char kColourSlots[][32] = {"Background",   "Background disabled", "Text",        "Text disabled",
                                 "Text not set", "Text not set & disabled", "Cursor Color"};
const char kGraphicSlots[][32] = {"Background", "Background disabled"};
// Serves as property row name, as layout key and as the name propertyChanged compares with;
// layouts saved under another spelling would no longer match.
constexpr char kPlaceholderRow[] = "empty string replace";

} // namespace

AM_View_TextInput::AM_View_TextInput(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 7, kColourSlots, 2, kGraphicSlots, false);
    // As specified: a skin default in the text slot gives way to "black".
    if (colours[COLOUR_TEXT] && viewMan) {
        colours[COLOUR_TEXT] = viewMan->findColour("black");
    }
}

AM_View_TextInput::~AM_View_TextInput()
{
    // An open request refers to this control and its `text` buffer, so it is withdrawn before both
    // go away.
    if (dialogOpen && viewMan) {
        viewMan->forgetTextInput(this);
    }
}

AM_ViewControl* AM_View_TextInput::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_TextInput(owner, rect);
}

void AM_View_TextInput::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type != AM_ControlMessage::TEXT_INPUT_FINISHED) {
        AM_FontControl::handleMessage(sender, type, value, data);
        return;
    }
    dialogOpen = false;
    // The buffer was lent out for writing, so it is terminated before the delegate reads it as a C
    // string.
    text[TEXT_BYTES - 1] = '\0';
    // The delegate is called for either outcome and gets the value as a flag. It must leave the
    // control alive, since members are used afterwards; clearing the shortened copy after the call
    // also covers a text the delegate has just set.
    if (delegate) {
        delegate->textInputFinished(this, text, value != 0);
    }
    displayText.clear();
    invalidate();
}

int32_t AM_View_TextInput::getPropertyNames(PropertyEntry* out)
{
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("text truncation", PropertyEntry::INTEGER, &textTruncation, 0, 1, 0, 1,
                               AM_TextLayout::TRUNCATION_MODE_NAMES);
    PropertyEntry placeholderRow = makePropertyRow(kPlaceholderRow, PropertyEntry::TEXT, placeholder, 0, 0, 0, 0);
    // The row points straight at the `placeholder` array, so it carries the array's size;
    // propertyChanged then terminates the text and drops its shortened copy.
    placeholderRow.capacity = PLACEHOLDER_BYTES;
    out[n++] = placeholderRow;
    n += appendResizeRows(out + n);
    return n;
}

bool AM_View_TextInput::mouseDown(const float[2], int32_t)
{
    if (viewMan && !viewMan->isTextInputPending()) {
        // Set before the request, so that an answer arriving within the call could still reset it
        // in handleMessage.
        dialogOpen = true;
        viewMan->requestTextInputOnce(this, TEXT_BYTES, text, nullptr);
    }
    return false;
}

int32_t AM_View_TextInput::keyDown(int32_t key, int32_t)
{
    if (!(state & STATE_EDIT) || !AM_TextControlSupport::applyFontSizeKey(key, fontSize)) {
        return 0;
    }
    // A new font size changes the text's width, so both shortened copies are out of date.
    displayText.clear();
    displayPlaceholder.clear();
    invalidate();
    return 1;
}

bool AM_View_TextInput::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                          const AM_MenuEntry& entry)
{
    if (AM_TextControlSupport::handleAlignmentMenu(*this, menuTag, index, entry, fontAlignment)) {
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_TextInput::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        // The base is called with false so that it leaves showing the menu to the helper, which
        // receives `show`.
        AM_FontControl::buildEditMenu(point, false);
        AM_TextControlSupport::addAlignmentEntries(menu, fontAlignment);
    });
}

// Lists colour slots from most to least fitting, ended by -1; draw takes the first that holds a
// colour. The longest case, disabled with a visible placeholder, gives four slots plus the -1 and
// fills all five elements.
void AM_View_TextInput::textColourOrder(int32_t out[5]) const
{
    const bool hasText = text[0] != '\0';
    const bool showsPlaceholder = !hasText && placeholder[0] != '\0';
    int32_t n = 0;
    if (enabled) {
        if (showsPlaceholder) {
            out[n++] = COLOUR_TEXT_NOT_SET;
        }
        out[n++] = COLOUR_TEXT;
    } else {
        if (showsPlaceholder) {
            out[n++] = COLOUR_TEXT_NOT_SET_DISABLED;
            out[n++] = COLOUR_TEXT_DISABLED;
            out[n++] = COLOUR_TEXT_NOT_SET;
            out[n++] = COLOUR_TEXT;
        } else {
            out[n++] = COLOUR_TEXT_DISABLED;
            out[n++] = COLOUR_TEXT;
        }
    }
    out[n] = -1;
}

void AM_View_TextInput::draw(AM_Context& context)
{
    context.setFont(font);
    context.setFontSize(fontSize);
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_TextControlSupport::drawBackground(
        context, area,
        AM_TextControlSupport::slotForState(enabled, getGraphic(GRAPHIC_BACKGROUND),
                                            getGraphic(GRAPHIC_BACKGROUND_DISABLED)),
        AM_TextControlSupport::slotForState(enabled, getColour(COLOUR_BACKGROUND),
                                            getColour(COLOUR_BACKGROUND_DISABLED)));
    int32_t order[5];
    textColourOrder(order);
    AM_Colour* ink = nullptr;
    for (int32_t i = 0; order[i] >= 0 && !ink; ++i) {
        ink = getColour(order[i]);
    }
    AM_TextControlSupport::setTextColour(context, ink);
    // The clip is half a height taller than the control: a height of 20 clips at 30.
    const Rect clip{area.x, area.y, area.width, 1.5f * area.height};
    // Leaves a tenth of the scaled width free: width 101 at scale 2 gives 181.8, cut to 181.
    const float limit = std::trunc(area.width * context.getScale() * 0.9f);
    const char* shown = text;
    // The placeholder shows only while the text is empty; with both empty, this branch draws the
    // empty text.
    if (text[0] != '\0' || placeholder[0] == '\0') {
        if (textTruncation != AM_TextLayout::TRUNCATE_NONE && displayText.empty()) {
            displayText = AM_TextLayout::truncateText(context, text, textTruncation, limit);
        }
        shown = displayText.empty() ? text : displayText.c_str();
    } else {
        if (textTruncation != AM_TextLayout::TRUNCATE_NONE && displayPlaceholder.empty()) {
            displayPlaceholder = AM_TextLayout::truncateText(context, placeholder, textTruncation, limit);
        }
        shown = displayPlaceholder.empty() ? placeholder : displayPlaceholder.c_str();
    }
    // The offset moves the text alone; background and clip stay put.
    const Rect box{area.x, area.y + fontVOffset, area.width, area.height};
    context.pushClip();
    context.intersectClipRect(clip);
    if (fitTextToRect) {
        // The line height is 1.5 font sizes rounded down, so size 13 gives 19.
        AM_TextLayout::drawTextWrapped(context, shown, box, fontAlignment, std::floor(fontSize * 1.5f));
    } else {
        AM_TextLayout::drawTextLine(context, shown, box, fontAlignment, fontVAlignment);
    }
    context.popClip();
}

void AM_View_TextInput::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_FontControl::writeLayoutProperties(file);
    // Written only when set, as the reader can switch the flag on but not off.
    if (fitTextToRect) {
        std::fprintf(file, "\nPROPERTY control='%s' name='fitTextToRect' id='0' value='yes'", name);
    }
}

void AM_View_TextInput::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    AM_FontControl::readLayoutProperty(key, id, value);
    const std::string where = AM_PropertyLines::positionPrefix(getScriptPosition());
    if (std::strcmp(key, kPlaceholderRow) == 0) {
        // Stores nothing itself: the base has already been given the line, and this terminates and
        // refreshes the placeholder.
        propertyChanged(kPlaceholderRow);
    } else if (std::strcmp(key, "labeltext") == 0) {
        if (AM_TextLayout::copyBounded(text, TEXT_BYTES, value)) {
            logMessage("%stext input '%s': 'labeltext' is cut to %d bytes", where, name, TEXT_BYTES - 1);
        }
        displayText.clear();
    } else if (AM_TextControlSupport::readFontRow(key, value, "label",
                                                  {fontAlignment, fontVAlignment, fontSize, fontVOffset}, where,
                                                  "text input", name)) {
    } else if (std::strcmp(key, "fitTextToRect") == 0 && std::strcmp(value, "yes") == 0) {
        fitTextToRect = true;
    }
}

void AM_View_TextInput::propertyChanged(const char* rowName)
{
    if (rowName && std::strcmp(rowName, kPlaceholderRow) == 0) {
        placeholder[PLACEHOLDER_BYTES - 1] = '\0';
        displayPlaceholder.clear();
        invalidate();
    }
}

void AM_View_TextInput::setText(const char* newText)
{
    displayText.clear();
    // Null counts as empty, and a longer text is cut to the buffer.
    AM_TextLayout::copyBounded(text, TEXT_BYTES, newText ? newText : "");
    invalidate();
}

void AM_View_TextInput::clearText()
{
    displayText.clear();
    // Ending the string at its first byte is enough, because the buffer is read as a C string.
    text[0] = '\0';
    invalidate();
}

void AM_View_TextInput::setPlaceholder(const char* newPlaceholder)
{
    displayPlaceholder.clear();
    AM_TextLayout::copyBounded(placeholder, PLACEHOLDER_BYTES, newPlaceholder ? newPlaceholder : "");
    invalidate();
}

void AM_View_TextInput::clearPlaceholder()
{
    displayPlaceholder.clear();
    placeholder[0] = '\0';
    invalidate();
}
