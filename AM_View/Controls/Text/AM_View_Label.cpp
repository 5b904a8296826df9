/*
 * Shows a text line, wrapped lines or a long text, kept in one of two buffers: the array text, or
 * the heap buffer longText once editLength exceeds SHORT_TEXT_BYTES. Text arrives from scripts,
 * the bound parameter, the text dialog or the preset's information texts. Each source fills a
 * buffer and drops the cached line forms, which draw builds again. The dialog writes straight into
 * the buffer, and its finish message then sends the result to the parameter. For a long text draw
 * also works out targetHeight, towards which the timer moves the label and its parent.
 */
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/AM_MenuHolder.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "presets/ModulePresetList.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kTextTypes[] = {AM_ParamTypeText};
const int32_t kMenuTypes[] = {AM_View_Interface::MENU_TYPE_BITS};
const PortDefinition kPorts[] = {
    {0, "Text", 1, kTextTypes},
    {1, "Menu", 1, kMenuTypes},
};
const char kColourSlots[][32] = {"LabelBackground", "Text"};
const char kGraphicSlots[][32] = {"LabelBackground"};

constexpr int32_t kOwnCommand = AM_TextControlSupport::OWN_COMMAND;
// Read limits in characters: this one for the text at MetaA's own index, kMetaChars for the other
// five.
constexpr int32_t kMetaAChars = 126;
constexpr int32_t kMetaChars = 510;
constexpr char kNoInformation[] = "- no information available -";

bool isYes(const char* value)
{
    // The match is exact and case-sensitive: "YES", "1" and null all count as no.
    return value && std::strcmp(value, "yes") == 0;
}

// The meta text at index, read up to maxChars (empty for anything that is no text).
std::string readMetaText(AM_View_Interface& bridge, int32_t index, int32_t maxChars)
{
    const ParamDef* record = bridge.getParameterRecord(index, false);
    // The type must equal the text type exactly, because the value pointer is read as characters
    // below.
    if (!record || record->type != AM_ParamTypeText) {
        return {};
    }
    const auto* value = static_cast<const char*>(bridge.getParameterValuePointer(index));
    // The bounded length keeps the read within maxChars even when the value has no terminator.
    return value ? std::string(value, strnlen(value, static_cast<size_t>(maxChars))) : std::string();
}

} // namespace

AM_View_Label::AM_View_Label(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    // A new label shows its own name until a text is set, so nameAfterType has to run first.
    setText(name);
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 2, kColourSlots, 1, kGraphicSlots, false);
    // Black is the fallback only when registering the slots left the text colour empty.
    if (!colours[COLOUR_TEXT] && viewMan) {
        colours[COLOUR_TEXT] = viewMan->findColour("black");
    }
}

AM_View_Label::~AM_View_Label()
{
    // An open dialog still has the address of text or longText, so the request is withdrawn before
    // the buffers go.
    if (textRequestOpen && viewMan) {
        viewMan->forgetTextInput(this);
    }
    trackedFree(longText);
    longText = nullptr;
}

AM_ViewControl* AM_View_Label::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Label(owner, rect);
}

void AM_View_Label::clearCaches()
{
    // Covers only the forms made from the short text. The wrapped long text has its own cache,
    // dropped by clearLongLines.
    displayText.clear();
    lines.clear();
}

void AM_View_Label::setText(const char* newText)
{
    clearCaches();
    // Null counts as an empty text, and at most TEXT_BYTES characters of an unterminated source
    // are looked at.
    const std::string_view source = newText ? std::string_view(newText, strnlen(newText, TEXT_BYTES)) : "";
    AM_TextLayout::copyBounded(text, SET_TEXT_LIMIT + 1, source);
    invalidate();
}

const char* AM_View_Label::getCaption()
{
    // A caption from the base class wins; the label's own text is only the fallback.
    const char* child = AM_FontControl::getCaption();
    return child ? child : text;
}

AM_ViewControl* AM_View_Label::parentControl() const
{
    return asControl(getParent());
}

void AM_View_Label::ensureLongText(int32_t bytes)
{
    // The buffer only grows. On growth the old content is not carried over: the new buffer starts
    // zeroed, so the caller has to fill it again.
    if (bytes <= longTextBytes) {
        return;
    }
    // The old buffer may be the one an open text dialog writes into.
    if (textRequestOpen && viewMan) {
        viewMan->forgetTextInput(this);
        // With the flag cleared, a finish message that still arrives is no longer taken for this
        // label's, and nothing is written to the parameter.
        textRequestOpen = false;
    }
    trackedFree(longText);
    clearLongLines();
    longText = static_cast<char*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(bytes)));
    std::memset(longText, 0, static_cast<size_t>(bytes));
    longTextBytes = bytes;
}

// --- messages and binding ---------------------------------------------------------------

void AM_View_Label::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::TEXT_INPUT_FINISHED) {
        // Read before it is cleared: it tells whether the finished dialog was one this label still
        // waits for.
        const bool mine = textRequestOpen;
        textRequestOpen = false;
        // The dialog may have changed longText in place, which the key of the wrapped lines cannot
        // notice, so they are dropped by hand.
        clearLongLines();
        // In edit mode the dialog changed the label's own text, so a redraw is enough and no
        // parameter is written.
        if (state & STATE_EDIT) {
            clearCaches();
            invalidate();
            return;
        }
        // A cancelled dialog leaves the engine alone: no write, no undo step.
        if (mine && value == 0) {
            writeDeliveredText();
        }
        return;
    }
    // A new preset brings new information texts; the message still goes on to the base class
    // afterwards.
    if (type == kPresetMessageCurrentPresetChanged && metaDisplay) {
        updateMetaDisplay();
    }
    AM_FontControl::handleMessage(sender, type, value, data);
}

void AM_View_Label::writeDeliveredText()
{
    const ParamDef* parameter = getPortParameter(PORT_TEXT);
    if (!parameter) {
        return;
    }
    // Must choose by the same test as beginBoundEdit, or the dialog would fill one buffer and the
    // parameter receive the other.
    char* buffer = editLength > SHORT_TEXT_BYTES ? longText : text;
    if (!buffer) {
        return;
    }
    clearCaches();
    if (viewMan) {
        // The record is added before the value is written and the step closed after it, so one
        // edit makes one undo step.
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
    }
    setPortValue(PORT_TEXT, buffer);
    if (viewMan) {
        viewMan->closeUndoStep();
    }
}

void AM_View_Label::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == PORT_TEXT && p && p->type == AM_ParamTypeText) {
        // An infinite or NaN maximum counts as 0, since converting it to an integer would be
        // undefined. A null p skips the whole block and leaves editLength as it was.
        const float maximum = std::isfinite(p->maximum) ? p->maximum : 0.0f;
        if (maximum > static_cast<float>(MAX_BOUND_TEXT_BYTES)) {
            logMessage("%slabel '%s': text parameter '%s' holds %.0f bytes, more than a label takes (%d); not bound",
                       AM_PropertyLines::positionPrefix(getScriptPosition()), name, p->longNameView(), maximum,
                       MAX_BOUND_TEXT_BYTES);
            // Returning before the base call leaves the port unbound, and editLength and the
            // buffers untouched.
            return;
        }
        const int32_t length = std::max(0, static_cast<int32_t>(maximum));
        // The heap buffer has to be there before editLength is raised, because editLength is what
        // makes the other methods turn to longText.
        if (length > editLength && length > SHORT_TEXT_BYTES) {
            ensureLongText(length);
        }
        editLength = length;
    }
    AM_FontControl::connectParameter(port, p);
}

void AM_View_Label::parameterValueChanged(int32_t port, const void* value)
{
    if (port != PORT_TEXT) {
        return;
    }
    AM_FontControl::parameterValueChanged(port, value);
    // When the value is the label's own buffer, as after writeDeliveredText, the text is already
    // in place. Copying would be from a buffer onto itself, and for longText the memset below
    // would erase the source first.
    if (!value || value == text || value == longText || !getPortParameter(PORT_TEXT)) {
        return;
    }
    // The engine's text may lack its terminator: at most editLength - 1 bytes are read.
    const auto* source = static_cast<const char*>(value);
    // At least 1, so that capacity - 1 cannot wrap round: an editLength of 0 gives capacity 1,
    // reads 0 characters and leaves an empty text.
    const size_t capacity = static_cast<size_t>(std::max(editLength, 1));
    const std::string_view incoming(source, strnlen(source, capacity - 1));
    if (editLength <= SHORT_TEXT_BYTES) {
        AM_TextLayout::copyBounded(text, capacity, incoming);
    } else if (longText) {
        // Zeroes the whole buffer and not just the new length, so nothing of a longer earlier text
        // stays behind the terminator.
        std::memset(longText, 0, static_cast<size_t>(longTextBytes));
        AM_TextLayout::copyBounded(longText, capacity, incoming);
        clearLongLines();
    }
    clearCaches();
}

// --- input --------------------------------------------------------------------------------

void AM_View_Label::openTextDialog(int32_t bufferSize, char* buffer)
{
    if (!viewMan || !buffer || bufferSize < 1) {
        return;
    }
    // Set before the request, so that a finish message sent during the call would also be
    // recognised.
    textRequestOpen = true;
    viewMan->requestTextInput(this, bufferSize, buffer, nullptr);
}

void AM_View_Label::beginBoundEdit()
{
    if (editLength > SHORT_TEXT_BYTES) {
        openTextDialog(editLength, longText);
    } else {
        // The dialog cuts what the parameter could not hold.
        openTextDialog(editLength > 0 ? editLength : SHORT_TEXT_BYTES, text);
    }
}

void AM_View_Label::doubleClick(const float[2], int32_t)
{
    // Edit mode always edits the short text, bound or not, and needs no userEdit.
    if (state & STATE_EDIT) {
        openTextDialog(SHORT_TEXT_BYTES, text);
        return;
    }
    if (getPortParameter(PORT_TEXT) && userEdit) {
        beginBoundEdit();
    }
}

bool AM_View_Label::mouseDown(const float point[2], int32_t modifiers)
{
    const ParamDef* menuParameter = getPortParameter(PORT_MENU);
    AM_View_Interface* bridge = getBridge();
    if (menuParameter && bridge && (menuParameter->type & AM_View_Interface::MENU_TYPE_BITS)) {
        AM_Menu::Menu menu(viewMan);
        // When a menu was taken, the press ends in this block and never reaches the parent;
        // otherwise it goes on to the parent below.
        if (AM_takePendingMenu(*bridge, menuParameter->index, menu)) {
            if (state & STATE_EDIT) {
                return false;
            }
            if (getPortParameter(PORT_TEXT) && userEdit) {
                // The separator is added only after existing entries, so a menu holding just "Edit
                // Label..." does not begin with a line.
                if (!menu.items.empty()) {
                    menu.addSeparator();
                }
                AM_Menu::Action* edit = menu.addAction("Edit Label...", nullptr);
                // The callback holds a plain pointer to the label, which therefore has to exist
                // when the entry is chosen.
                edit->setCallback([this] { beginBoundEdit(); });
            }
            if (!viewMan) {
                return false;
            }
            viewMan->openMenu(this, point, 0);
            return viewMan->popupMenu(menu, modifiers) != 0;
        }
    }
    if (AM_ViewControl* up = parentControl()) {
        // Keeps the parent's answer: mouseDrag and mouseUp pass their events on only if the parent
        // took the press.
        parentClickThrough = up->mouseDown(point, modifiers);
    }
    return parentClickThrough;
}

void AM_View_Label::mouseDrag(const float point[2])
{
    AM_ViewControl* up = parentControl();
    if (parentClickThrough && up) {
        up->mouseDrag(point);
    }
}

void AM_View_Label::mouseUp(const float point[2])
{
    AM_ViewControl* up = parentControl();
    if (parentClickThrough && up) {
        up->mouseUp(point);
    }
    // Cleared after the release was passed on, so later drags without a new press stay with the
    // label.
    parentClickThrough = false;
}

int32_t AM_View_Label::keyDown(int32_t key, int32_t)
{
    // The edit mode test comes first, so outside it the key helper is not called and fontSize
    // cannot change.
    if (!(state & STATE_EDIT) || !AM_TextControlSupport::applyFontSizeKey(key, fontSize)) {
        return 0;
    }
    // The cached lines and the shortened text were measured at the old font size.
    clearCaches();
    invalidate();
    return 1;
}

AM_ViewControl* AM_View_Label::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_FontControl::findControlAt(point, flag, best);
    // Outside edit mode a click-through label takes itself out of the search; in edit mode it can
    // still be found.
    if (found == this && clickThrough && !(state & STATE_EDIT)) {
        return nullptr;
    }
    return found;
}

// --- the information text -------------------------------------------------------------------

std::string AM_View_Label::unescapeMetaText(std::string_view escaped)
{
    std::string out;
    out.reserve(escaped.size());
    // The escape just handled, so that \r\n and \n\r give one line break.
    char previousBreak = 0;
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 >= escaped.size()) {
            out.push_back(c);
            previousBreak = 0;
            continue;
        }
        const char next = escaped[i + 1];
        switch (next) {
        case '"':
        case '\'':
        case '\\':
            out.push_back(next);
            previousBreak = 0;
            ++i;
            break;
        case 't':
            out.push_back('\t');
            previousBreak = 0;
            ++i;
            break;
        case 'n':
        case 'r': {
            const char other = next == 'n' ? 'r' : 'n';
            // Two different break escapes in a row give one break, two equal ones give two. For
            // \r\n\r\n the first \r adds a break, \n completes the pair and resets the memory, and
            // the second pair does the same: two breaks.
            if (previousBreak != other) {
                out.push_back('\r');
                previousBreak = next;
            } else {
                previousBreak = 0;
            }
            ++i;
            break;
        }
        default:
            // For an unknown escape only the backslash is copied and i is not moved on, so the
            // next round copies the letter: \x stays \x.
            out.push_back(c);
            previousBreak = 0;
            break;
        }
    }
    return out;
}

void AM_View_Label::updateMetaDisplay()
{
    // Comes first, because everything below writes into longText.
    ensureLongText(INFO_TEXT_BYTES);
    editLength = INFO_TEXT_BYTES;
    std::memset(longText, 0, static_cast<size_t>(longTextBytes));
    clearLongLines();
    AM_View_Interface* bridge = getBridge();
    const ParamDef* author = bridge ? bridge->findParameterIndex("PCore", "MetaA") : nullptr;
    const ParamDef* category = bridge ? bridge->findParameterIndex("PCore", "MetaCat") : nullptr;
    if (!author || !category) {
        // Without a bridge or either parameter the label stays empty; the "no information" text is
        // not used here.
        return;
    }
    // Catalogue order: MetaA, MetaD, MetaH ... MetaCat, MetaF, MetaCha.
    const std::string texts[6] = {
        readMetaText(*bridge, author->index + 1, kMetaChars),
        readMetaText(*bridge, author->index + 2, kMetaChars),
        readMetaText(*bridge, author->index, kMetaAChars),
        readMetaText(*bridge, category->index, kMetaChars),
        readMetaText(*bridge, category->index + 1, kMetaChars),
        readMetaText(*bridge, category->index + 2, kMetaChars),
    };
    std::string joined;
    for (const std::string& escaped : texts) {
        const std::string shown = unescapeMetaText(escaped);
        // Empty texts are skipped before the gap is added, so if only the first and third have
        // content the result is "A\n\nC", with a single gap.
        if (shown.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += "\n\n";
        }
        joined += shown;
    }
    if (joined.empty()) {
        joined = kNoInformation;
    }
    // A joined text longer than INFO_TEXT_LIMIT is cut; the + 1 is room for the terminator.
    AM_TextLayout::copyBounded(longText, INFO_TEXT_LIMIT + 1, joined);
    clearLongLines();
    invalidate();
}

void AM_View_Label::onTimer()
{
    if (!metaDisplay) {
        // Only metaDisplay labels change their height, so for others the ticks that draw asked for
        // end here.
        setNeedsTimer(false);
        return;
    }
    const float difference = targetHeight - bounds[3];
    // A NaN or infinite difference must not reach the bounds, where it would stay for good, so it
    // also stops the ticks.
    if (difference == 0.0f || !std::isfinite(difference)) {
        if (!std::isfinite(difference)) {
            setNeedsTimer(false);
        }
        return;
    }
    // Each tick moves by at most ANIMATION_STEP. A difference of 2.5 steps takes three ticks: one
    // step, one step, then the remaining half, which lands on the target and turns the timer off.
    float step = difference;
    if (difference > ANIMATION_STEP) {
        step = ANIMATION_STEP;
    } else if (difference < -ANIMATION_STEP) {
        step = -ANIMATION_STEP;
    } else {
        setNeedsTimer(false);
    }
    AM_ViewControl* up = parentControl();
    AM_ViewControl* shown = up ? up : this;
    // Invalidated before and after the change, so that both the old and the new area are redrawn
    // when the label shrinks or grows.
    shown->invalidate();
    bounds[3] += step;
    if (up) {
        // The parent changes by the same step, so the difference between the two heights stays
        // constant.
        up->getBounds()[3] += step;
    }
    shown->invalidate();
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_Label::draw(AM_Context& context)
{
    context.setFont(font);
    context.setFontSize(fontSize);
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_TextControlSupport::drawBackground(context, area, getGraphic(GRAPHIC_BACKGROUND), getColour(COLOUR_BACKGROUND));
    AM_TextControlSupport::setTextColour(context, getColour(COLOUR_TEXT));
    // Text may run half a height below the rectangle: a label 20 high clips at 30.
    const Rect clip{area.x, area.y, area.width, 1.5f * area.height};
    const float scale = context.getScale();

    // A multi-line label draws from the short text alone; truncation, long text and fitTextToRect
    // are not considered for it.
    if (multiLine) {
        if (lines.empty()) {
            lines = AM_TextLayout::wrapLabelLines(context, text, area.width);
        }
        Rect line{area.x, area.y + fontVOffset, area.width, lineHeight};
        context.pushClip();
        // Narrows the clip just pushed; each way out of this method after a push has to pop it
        // again.
        context.intersectClipRect(clip);
        for (const std::string& shown : lines) {
            AM_TextLayout::drawTextLine(context, shown.c_str(), line, fontAlignment, fontVAlignment);
            line.y += lineHeight;
        }
        context.popClip();
        return;
    }

    // In device pixels, leaving a tenth of the width free: a width of 200 at scale 2 gives 360.
    const float limit = area.width * scale * 0.9f;
    // An empty displayText means "not worked out yet", so the measuring is done once and repeated
    // only after clearCaches.
    if (textTruncation != AM_TextLayout::TRUNCATE_NONE && displayText.empty()) {
        displayText = AM_TextLayout::truncateText(context, text, textTruncation, limit);
    }
    std::string work = displayText.empty() ? std::string(text) : displayText;
    if (work.size() > static_cast<size_t>(TEXT_BYTES - 1)) {
        work.resize(static_cast<size_t>(TEXT_BYTES - 1));
    }
    if (getPortParameter(PORT_TEXT) && context.measureTextPixels(text) > limit) {
        work = AM_TextLayout::fitWithEllipsis(context, work, limit);
    }
    const Rect box{area.x, area.y + fontVOffset, area.width, area.height};
    // Rounded down to whole units: a font size of 13 gives 19.5 and so 19.
    const float wrappedLineHeight = std::floor(fontSize * 1.5f);
    context.pushClip();
    context.intersectClipRect(clip);
    if (editLength > SHORT_TEXT_BYTES && longText) {
        // Holds what the wrapping depends on apart from the characters themselves. Whoever changes
        // longText therefore has to call clearLongLines.
        const LongLinesKey key{area.width, fontSize, scale, font};
        if (!(key == longLinesKey)) {
            longLines = AM_TextLayout::wrapAtSpaces(context, longText, area.width);
            longLinesKey = key;
        }
        // The height the lines took plus a margin of 10; onTimer moves the label towards it.
        targetHeight = AM_TextLayout::drawLines(context, longLines, box, fontAlignment, wrappedLineHeight) + 10.0f;
        context.popClip();
        if (targetHeight != area.height) {
            setNeedsTimer(true);
        }
        return;
    }
    if (fitTextToRect) {
        targetHeight = AM_TextLayout::drawTextWrapped(context, work, box, fontAlignment, wrappedLineHeight) + 10.0f;
    } else {
        AM_TextLayout::drawTextLine(context, work.c_str(), box, fontAlignment, fontVAlignment);
    }
    context.popClip();
}

// --- editor menu ----------------------------------------------------------------------------------

int32_t AM_View_Label::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        // The base entries are added with show off, as the menu is still being put together here.
        AM_FontControl::buildEditMenu(point, false);
        // The numbers given as high are the cases of handleMenuCommand and must match them; 3 to 5
        // are taken by the alignment entries.
        auto check = [&menu](int32_t high, const char* title, bool ticked) {
            menu.addMenuItem(0, AM_MenuTag::make(kOwnCommand, high), title, 0,
                             AM_MenuTable::CHECKABLE | (ticked ? AM_MenuTable::CHECKED : 0u), nullptr);
        };
        check(1, "parentClickThrough", parentClickThrough);
        check(2, "metaDisplay", metaDisplay);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        AM_TextControlSupport::addAlignmentEntries(menu, fontAlignment);
        check(6, "hasShadow", hasShadow);
    });
}

bool AM_View_Label::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kOwnCommand) {
        switch (AM_MenuTag(entry.tag).value()) {
        case 1:
            parentClickThrough = !parentClickThrough;
            break;
        case 2:
            metaDisplay = !metaDisplay;
            break;
        case 3:
        case 4:
        case 5:
            // Commands 3, 4 and 5 become alignments 0, 1 and 2.
            fontAlignment = AM_MenuTag(entry.tag).value() - 3;
            clearCaches();
            invalidate();
            break;
        case 6:
            hasShadow = !hasShadow;
            break;
        default:
            break;
        }
        // An own command with an unknown number also counts as handled and does not reach the base
        // class.
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- inspector, script lines and cloning ----------------------------------------------------------

int32_t AM_View_Label::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    // n is both the number of rows and the next free place, so out needs room for the base rows,
    // the three here and the resize rows.
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("clickThrough", K::BOOLEAN, &clickThrough, 0, 1, 0, 1);
    out[n++] = makePropertyRow("text truncation", K::INTEGER, &textTruncation, 0, 1, 0, 1,
                               AM_TextLayout::TRUNCATION_MODE_NAMES);
    out[n++] = makePropertyRow("user edit", K::BOOLEAN, &userEdit, 0, 1, 1, 1);
    n += appendResizeRows(out + n);
    return n;
}

void AM_View_Label::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_FontControl::writeLayoutProperties(file);
    // A bound label takes its text from the parameter, so only an unbound one writes it to the
    // script.
    if (!getPortParameter(PORT_TEXT)) {
        // The reader has no escape: a text that would end the value early or
        // break the line is not written (the label keeps it until closed).
        if (std::strpbrk(text, "'\t\n\r")) {
            logMessage("label '%s': its text holds a quote, a tab or a line break and is not written\n", name);
        } else {
            std::fprintf(file, "\nPROPERTY control='%s' name='labeltext' id='0' value='%s'", name,
                         scriptName(text).c_str());
        }
    }
    // Only switches that are on get a line; a missing line leaves the reader's default.
    auto flag = [&](bool on, const char* key) {
        if (on) {
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='yes'", name, key);
        }
    };
    flag(parentLabel, "parentLabel");
    flag(metaDisplay, "metaDisplay");
    flag(hasShadow, "hasShadow");
    flag(clickThrough, "clickThrough");
    flag(fitTextToRect, "fitTextToRect");
}

void AM_View_Label::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    const std::string where = AM_PropertyLines::positionPrefix(getScriptPosition());
    // The label's own switch line; the inspector row of the same name reads "YES".
    if (std::strcmp(key, "clickThrough") == 0 && isYes(value)) {
        clickThrough = true;
        return;
    }
    AM_FontControl::readLayoutProperty(key, id, value);
    if (std::strcmp(key, "labeltext") == 0) {
        // A fixed text is not replaced by the script's line.
        if (textFixed) {
            return;
        }
        // The count stops at eight times TEXT_BYTES, so the length reported for a very long value
        // is that bound.
        const size_t length = strnlen(value, TEXT_BYTES * 8);
        if (length > static_cast<size_t>(SET_TEXT_LIMIT)) {
            logMessage("%slabel '%s': 'labeltext' of %d characters is cut to %d", where, name,
                       static_cast<int32_t>(length), SET_TEXT_LIMIT);
        }
        setText(value);
        return;
    }
    if (AM_TextControlSupport::readFontRow(key, value, "label", {fontAlignment, fontVAlignment, fontSize, fontVOffset},
                                           where, "label", name)) {
        // A font row can change the size, which makes the cached lines and the shortened text
        // stale.
        clearCaches();
    } else if (std::strcmp(key, "fitTextToRect") == 0) {
        // The switch can only be turned on here: a later "no" does not undo an earlier "yes". The
        // same holds for the switches below.
        fitTextToRect = fitTextToRect || isYes(value);
    } else if (std::strcmp(key, "parentLabel") == 0) {
        parentLabel = parentLabel || isYes(value);
    } else if (std::strcmp(key, "metaDisplay") == 0) {
        if (isYes(value)) {
            metaDisplay = true;
            // Fills the text at once, as the next preset message may come much later.
            updateMetaDisplay();
        }
    } else if (std::strcmp(key, "hasShadow") == 0) {
        hasShadow = hasShadow || isYes(value);
    }
}

void AM_View_Label::cloned(AM_ViewControl* newControl)
{
    AM_FontControl::cloned(newControl);
    auto* twin = dynamic_cast<AM_View_Label*>(newControl);
    if (!twin) {
        return;
    }
    // A copy under the same parent does not become its parent label too; only a copy placed under
    // another parent does.
    if (parentLabel && twin->getParent() != getParent()) {
        twin->setParentLabel(true);
    }
    // Going through setText gives the copy its own characters and drops its cached lines.
    twin->setText(text);
}
