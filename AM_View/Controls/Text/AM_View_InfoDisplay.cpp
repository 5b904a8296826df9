/*
 * Paints a small status display and offers a preset menu and a drop target on it. One thing is
 * shown at a time, in falling priority: file progress, drag feedback, the info of a view slot,
 * then the preset name. Messages set that state, onTimer counts it down or polls it, and draw
 * picks what to paint. Connecting a parameter caches the names of its values, from which the menus
 * and the compatibility marker are built. mouseDown packs a command and an argument into each
 * entry's tag, and handleMenuCommand takes them apart again. A dropped file is judged by
 * validateDrop, judged again by performDrop, and loaded through the "Presets" list.
 */
#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Presets/AM_View_InitPluginState.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "archive/AM_FileArchiveProgress.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "presets/AM_Parser.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetListItem.h"

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <variant>

namespace {

const int32_t kIntegerTypes[] = {AM_ParamTypeInteger};
// The four ports share one type list. connectParameter relies on this when it asks port 0's
// definition about a parameter for any of the ports.
const PortDefinition kPorts[] = {
    {0, "integer", 1, kIntegerTypes},
    {1, "MIDILearnMode", 1, kIntegerTypes},
    {2, "MIDILearnType", 1, kIntegerTypes},
    {3, "Display PAGES", 1, kIntegerTypes},
};
const char kColourSlots[][32] = {"Background", "Border", "Text"};
const char kGraphicSlots[][32] = {"Background"};

// The position in this table is the value sent to the "ChLay" parameter: choosing "mono" sends 6.
// Reordering the entries would change what each choice sets.
const char* const kChannelLayouts[] = {"auto/surround", "multichannel", "stereo 1+2",      "stereo 3+4",  "stereo 5+6",
                                       "stereo 7+8",    "mono",         "stereo-surround", "mono-surround"};
// As with the channel layouts, the position is the value, here for "SurrO": "no lfe" sends 1.
const char* const kSurroundOptions[] = {"all channels", "no lfe", "dry c + lfe"};

constexpr char kNotAllowed[] = "Not Allowed";
constexpr char kLoadPreset[] = "Load Preset";
// handleMessage replaces "%1" with the feedback's detail, which validateDrop fills with the folder
// path.
constexpr char kLoadAndCopy[] = "Load & Copy to %1";

// The command takes the low 16 bits and the argument the part above: command 5 with argument 3
// gives 5 + 196608 = 196613. A command must stay below 65536, and an argument below 32768, or the
// sum no longer fits the scheme or the type.
constexpr int32_t tag(int32_t command, int32_t argument)
{
    return command + 65536 * argument;
}

int64_t steadyNanos()
{
    // A steady clock, so that setting the system time neither shortens nor stretches the time a
    // finished progress stays on show.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// A float held inside the int range (a cast of a float outside it is undefined); NaN as 0.
int32_t wholeValue(float v)
{
    if (std::isnan(v)) {
        return 0;
    }
    // The bound is the largest float below 2^31; the next one up would already overflow the cast.
    // Inside the range the fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

/// The number of whole values from minimum to maximum, at most limit; 0
/// for an inverted or non-finite range.
int32_t wholeValueCount(const ParamDef& p, int32_t limit)
{
    const float span = p.maximum - p.minimum;
    if (!std::isfinite(span) || span < 0.0f) {
        return 0;
    }
    // Both ends count, so 0 to 3 gives 4 values, and a span of 2.7 gives 3. The comparison is made
    // in float before the cast, which keeps a huge span from being converted to an integer.
    return span >= static_cast<float>(limit - 1) ? limit : static_cast<int32_t>(span) + 1;
}

void addSeparator(AM_ViewManBase& viewMan, int32_t parent)
{
    viewMan.addMenuItem(parent, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
}

uint32_t checkFlags(bool checked)
{
    return AM_MenuTable::CHECKABLE | (checked ? AM_MenuTable::CHECKED : 0u);
}

/// The file-system folder the list shows now when its directory exists.
PresetFileFolder* existingFileFolder(ModulePresetList& list)
{
    auto* folder = dynamic_cast<PresetFileFolder*>(list.getSelectedFolder());
    // With the error code overload, a path that cannot be examined gives false instead of an
    // exception. A selected folder of another kind, or none, also ends as null.
    boost::system::error_code error;
    if (!folder || !boost::filesystem::is_directory(folder->getDirectory(), error)) {
        return nullptr;
    }
    return folder;
}

} // namespace

AM_View_InfoDisplay::AM_View_InfoDisplay(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect), monotonicNanos(&steadyNanos)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_DISPLAY_CHAIN, 4, kPorts, 0, nullptr, 3, kColourSlots, 1, kGraphicSlots, true);
}

AM_View_InfoDisplay::~AM_View_InfoDisplay()
{
    // The flag is cleared before the call, while the object still exists, so that a chain rebuilt
    // from the flags leaves this display out.
    if ((flags & FLAG_WANTS_TIMER) && viewMan) {
        flags &= ~FLAG_WANTS_TIMER;
        viewMan->updateTimerChain();
    }
}

AM_ViewControl* AM_View_InfoDisplay::create(AM_ViewManBase* owner, const float rect[4])
{
    // The actions and the product line are set up here and not in the constructor; a display made
    // with new alone has neither until these two calls are made.
    auto* display = new AM_View_InfoDisplay(owner, rect);
    display->createActions();
    display->copyProductLine();
    return display;
}

void AM_View_InfoDisplay::createActions()
{
    addAction(new AM_View_InfoDisplay_InitPluginStateAction(this, viewMan));
    addAction(new AM_View_InfoDisplay_InitPluginStateActionWithConfirm(this, viewMan));
}

void AM_View_InfoDisplay::copyProductLine()
{
    const PluginIdentity* record = viewMan ? viewMan->getProductRecord() : nullptr;
    // Without a view manager or a product record the line becomes an empty string.
    AM_TextLayout::copyBounded(productLine, sizeof productLine, record ? record->displayName : "");
}

void AM_View_InfoDisplay::initPluginState()
{
    AM_InitPluginState::run(viewMan);
}

int32_t AM_View_InfoDisplay::getPropertyNames(PropertyEntry* out)
{
    // The base rows come first and n continues behind them. readLayoutProperty holds these four
    // fields to the same lower and upper limits, so a range changed here has to be changed there
    // as well.
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("bigFontScale", PropertyEntry::FLOAT, &bigFontScale, 1, 5, 3, 0.1f);
    out[n++] = makePropertyRow("topOffset", PropertyEntry::FLOAT, &topOffset, -1, 1, 0.05f, 0.01f);
    out[n++] = makePropertyRow("bottomOffset", PropertyEntry::FLOAT, &bottomOffset, -1, 1, 0.52f, 0.01f);
    out[n++] = makePropertyRow("bigOffset", PropertyEntry::FLOAT, &bigOffset, -1, 1, -0.1f, 0.01f);
    return n;
}

std::vector<std::string> AM_View_InfoDisplay::valueTexts(const ParamDef* p, const char* suffix,
                                                         const char* lastSuffix)
{
    std::vector<std::string> texts;
    if (!p) {
        return texts;
    }
    // One text is made for each whole step from the minimum, up to MAX_VALUE_NAMES. For a mode
    // parameter from 0 to 3 this gives four texts, the first three ending in " mode" and the
    // fourth in " mode (native)". An inverted range gives an empty list.
    const int32_t count = wholeValueCount(*p, MAX_VALUE_NAMES);
    AM_View_Interface* bridge = getBridge();
    texts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        char value[TEXT_BYTES] = {};
        const float v = p->minimum + static_cast<float>(i);
        // Without a bridge the value stays empty and the text consists of the suffix alone; the
        // number of texts is the same, so positions still match values.
        if (bridge) {
            bridge->formatParameterValue(p->index, &v, value, sizeof value);
        }
        // Ends the string even if the formatter filled the whole buffer.
        value[sizeof value - 1] = '\0';
        const std::string shown = bridge ? bridge->plainValueName(value) : std::string(value);
        texts.emplace_back(shown + (i + 1 == count ? lastSuffix : suffix));
    }
    return texts;
}

void AM_View_InfoDisplay::connectParameter(int32_t port, const ParamDef* p)
{
    // A null parameter or one of another type counts as no integer, and the names cached for that
    // port are then emptied.
    const bool integer = p && getPortDefinition(0)->accepts(p->type);
    if (port == PORT_MODE) {
        // The old range and names are dropped before the new parameter is looked at. After a
        // disconnect the maximum is 0 and the list is empty, which compatibilityMarker and
        // getModeName both read as "no mode".
        modeNames.clear();
        modeMaximum = 0;
        modeMinimum = 0;
        if (integer) {
            modeMaximum = wholeValue(p->maximum);
            modeMinimum = wholeValue(p->minimum);
            modeNames = valueTexts(p, " mode", " mode (native)");
        }
    } else if (port == PORT_LEARN_MODE) {
        learnModeNames = integer ? valueTexts(p, "", "") : std::vector<std::string>();
    } else if (port == PORT_LEARN_TYPE) {
        learnTypeNames = integer ? valueTexts(p, "", "") : std::vector<std::string>();
    }
    // The base class is told about every port, including the one for which no names are kept here.
    AM_FontControl::connectParameter(port, p);
}

const char* AM_View_InfoDisplay::getModeName(int32_t value) const
{
    // The subtraction is done in 64 bits because two extreme 32-bit values could overflow. With a
    // minimum of 1, value 3 is position 2. A value outside the list gives null, and a returned
    // pointer holds until connectParameter rebuilds modeNames.
    const int64_t position = static_cast<int64_t>(value) - modeMinimum;
    if (position < 0 || position >= static_cast<int64_t>(modeNames.size())) {
        return nullptr;
    }
    return modeNames[static_cast<size_t>(position)].c_str();
}

std::string AM_View_InfoDisplay::compatibilityMarker() const
{
    // The highest mode is the native one and has no marker. In a range from 0 to 3, modes 0 to 2
    // give one and mode 3 gives an empty string, as does a display without a mode parameter.
    if (modeMaximum <= 0 || modeValue >= modeMaximum) {
        return {};
    }
    const char* entry = getModeName(modeValue);
    if (!entry || !*entry) {
        return {};
    }
    const std::string text(entry);
    // Cuts the name at its first space, so "Old mode" becomes "Old". The search starts at 1, so a
    // leading space does not leave an empty marker.
    const size_t space = text.find(' ', 1);
    return space == std::string::npos ? text : text.substr(0, space);
}

bool AM_View_InfoDisplay::pollModeValue()
{
    const ParamDef* p = getPortParameter(PORT_MODE);
    AM_View_Interface* bridge = getBridge();
    // A hidden display does not ask for the value. False then also tells the caller that there is
    // nothing to redraw, and modeValue keeps its last state.
    if (!p || !bridge || !isShown(false)) {
        return false;
    }
    const int32_t now = wholeValue(bridge->getParameterValue(p->index, false));
    const bool changed = now != modeValue;
    modeValue = now;
    return changed;
}

void AM_View_InfoDisplay::passOn(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The next display handles the message itself and decides there whether to hand it further
    // along the chain.
    if (AM_ViewControl* next = getNextInDisplayChain()) {
        next->handleMessage(sender, type, value, data);
    }
}

void AM_View_InfoDisplay::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::VIEW_SLOT:
        // Slot 1 gets through at any time, while the others are ignored as long as
        // presetChangeHold runs, so they cannot cover the name of a preset that was just loaded.
        // The range test stands before the shift because shifting by a value outside 0 to 31 is
        // undefined. A mask of 3 lets slots 0 and 1 through.
        if ((value == 1 || presetChangeHold == 0) && value >= 0 && value < 32 && (infoSlotMask >> value) & 1u) {
            currentInfoSlot = value;
            infoCountdown = INFO_TICKS;
            invalidate();
        }
        // Passed on even when this display ignores the slot, since the next one has its own mask
        // and hold.
        passOn(sender, type, value, data);
        return;
    case AM_ControlMessage::DRAG_FEEDBACK: {
        const auto* answer = static_cast<const AM_DragDrop::Feedback*>(data);
        // A null pointer clears the feedback, which lets the lower priority contents show again.
        dropFeedback = answer ? answer->text : std::string();
        // Only the first "%1" is replaced: "Load & Copy to %1" with the detail "/Presets" becomes
        // "Load & Copy to /Presets". A "%1" inside the path itself stays as it is.
        if (const size_t at = dropFeedback.find("%1"); at != std::string::npos) {
            dropFeedback.replace(at, 2, answer->detail);
        }
        invalidate();
        return;
    }
    case AM_ControlMessage::PROGRESS: {
        const auto* shared = static_cast<const std::shared_ptr<AM_FileArchive::Progress>*>(data);
        // Copying the shared pointer keeps the progress object alive while it is on show, and null
        // data takes it off. The cached text, percentage and counts are reset with it, so nothing
        // of an earlier operation appears before the first timer tick.
        progress = shared ? *shared : nullptr;
        progressDoneSeen = false;
        progressText.clear();
        progressPercent = 0.0f;
        progressCount = 0;
        progressStep = 0;
        invalidate();
        return;
    }
    case AM_ControlMessage::PRESET_NAME: {
        const char* text = static_cast<const char*>(data);
        const std::string next = text ? text : "";
        // Fitting measures text, so it is asked for only when the name differs; the work itself
        // waits for the next draw, where a context is at hand.
        if (next != presetName) {
            nameNeedsFit = true;
        }
        presetName = next;
        // Ends a slot info that is still showing, so the new name is visible at once.
        infoCountdown = 0;
        invalidate();
        passOn(sender, type, value, data);
        // The new preset may bring another mode, and the marker should match it without waiting
        // for the timer. The result can be ignored because a redraw has already been asked for.
        pollModeValue();
        presetChangeHold = PRESET_CHANGE_HOLD_TICKS;
        return;
    }
    // Starts the hold without touching the name, then leaves the message to the base class.
    case kPresetMessageCurrentPresetChanged:
        presetChangeHold = PRESET_CHANGE_HOLD_TICKS;
        break;
    default:
        break;
    }
    AM_FontControl::handleMessage(sender, type, value, data);
}

bool AM_View_InfoDisplay::mouseEntered(const float previous[2], const float point[2])
{
    (void)previous;
    (void)point;
    // The pointer entering the display cuts a slot info short and brings the preset name back.
    if (infoCountdown > 0) {
        infoCountdown = 0;
        invalidate();
    }
    return true;
}

void AM_View_InfoDisplay::onTimer()
{
    if (presetChangeHold > 0) {
        --presetChangeHold;
    }
    // The decrement sits behind the test so the counter stops at 0, and the redraw is asked for on
    // the one tick where it runs out.
    if (infoCountdown > 0 && --infoCountdown == 0) {
        invalidate();
    }
    // The tick that finds the countdown at 0 does the poll, so a setting of 10 polls on every
    // eleventh tick. Without a connected mode parameter the countdown stays at 0, and the first
    // tick after connecting polls immediately.
    if (modePollCountdown > 0) {
        --modePollCountdown;
    } else if (getPortParameter(PORT_MODE)) {
        if (pollModeValue()) {
            invalidate();
        }
        modePollCountdown = MODE_POLL_TICKS;
    }
    if (!progress) {
        return;
    }
    // Copies, each taken under the progress object's own lock.
    std::string text = progress->text();
    // Rounded to a whole percent, so the display is repainted for visible steps and not for each
    // small advance: 41.6 and 42.3 both give 42. The 0.1 below then just tells two whole numbers
    // apart.
    const float percent = std::round(progress->progress());
    progressStep = progress->currentItem();
    progressCount = progress->itemCount();
    if (text != progressText || std::fabs(percent - progressPercent) > 0.1f) {
        progressText = std::move(text);
        progressPercent = percent;
        invalidate();
    }
    // The first tick that sees the end notes the time, and later ticks compare against it. The
    // final state therefore stays readable for PROGRESS_HOLD_NANOS before the pointer is released
    // and the normal display returns.
    if (progress->isFinished()) {
        // The clock is a replaceable function pointer; if it is null, the steady clock is used.
        const int64_t now = monotonicNanos ? monotonicNanos() : steadyNanos();
        if (!progressDoneSeen) {
            progressDoneSeen = true;
            progressDoneTime = now;
        } else if (now - progressDoneTime >= PROGRESS_HOLD_NANOS) {
            progress.reset();
            progressDoneSeen = false;
            invalidate();
        }
    }
}

// --- Drawing ---------------------------------------------------------------------------

void AM_View_InfoDisplay::fitPresetName(AM_Context& context, float width)
{
    // The outcome stays in nameFontSize and nameVAlign, and later draws reuse it until a different
    // name arrives.
    if (!nameNeedsFit) {
        return;
    }
    nameNeedsFit = false;
    const size_t characters = AM_TextLayout::characterCount(presetName);
    const float big = fontSize * bigFontScale;
    // Sets the context's font size as a side effect, because the width can only be measured at the
    // size in question. The method puts the normal size back at its end.
    const auto fits = [&](float size) {
        context.setFontSize(size);
        return context.measureText(presetName) < width;
    };
    // With fontSize 10 and bigFontScale 3 the sizes tried are 30, then 20, and 11.5 is the
    // fallback. A name of 12 characters that is too wide at 30 still gets its chance at 20, since
    // the second test covers short names as well.
    if (characters <= 15 && fits(big)) {
        nameFontSize = big;
        nameVAlign = 0;
    } else if (characters <= 26 && fits(big * 2.0f / 3.0f)) {
        nameFontSize = big * 2.0f / 3.0f;
        nameVAlign = 1;
    } else {
        // Longer names keep the alignment of the last fit.
        nameFontSize = fontSize * 1.15f;
    }
    context.setFontSize(fontSize);
}

void AM_View_InfoDisplay::drawProgress(AM_Context& context, const Rect& area, const float ink[4])
{
    // The offsets are shares of the height: a display 40 high with a topOffset of 0.05 moves the
    // line down by 2.
    const Rect upper{area.x, area.y + area.height * topOffset, area.width, area.height};
    char line[320];
    // The step count appears only when there are several items, as in "2/5:name". snprintf cuts a
    // longer text at the buffer's end and still terminates it.
    if (progressCount >= 2) {
        std::snprintf(line, sizeof line, "%d/%d:%s", progressStep, progressCount, progressText.c_str());
    } else {
        std::snprintf(line, sizeof line, "%s", progressText.c_str());
    }
    AM_TextLayout::drawTextLine(context, line, upper, 0, 0);
    const Rect bar{area.x, area.y + area.height * bottomOffset, area.width, fontSize + 3.0f};
    // Frame and filling use the text colour at half brightness with the same alpha; the full
    // colour is set again below for the percentage.
    context.setColourRGBA(ink[0] * 0.5f, ink[1] * 0.5f, ink[2] * 0.5f, ink[3]);
    context.strokeRect(bar, 1.0f);
    // Held between 0 and 1 so that a value beyond the range cannot paint outside the frame. At 25
    // percent a quarter of the width is filled.
    const float share = std::clamp(progressPercent / 100.0f, 0.0f, 1.0f);
    if (share > 0.0f) {
        context.fillRect(Rect{bar.x, bar.y, bar.width * share, bar.height});
    }
    context.setColourRGBA(ink[0], ink[1], ink[2], ink[3]);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%3.0f%%", static_cast<double>(progressPercent));
    const Rect lower{area.x, area.y + area.height * bottomOffset, area.width, area.height};
    AM_TextLayout::drawTextLine(context, percent, lower, 1, 0);
}

void AM_View_InfoDisplay::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    // The offsets may push the text lines beyond the display's edges, and the clip cuts them
    // there. It must be matched by the popClip at the end, so a new early return in between would
    // have to pop as well.
    context.pushClip();
    context.intersectClipRect(area);
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    context.setFont(font);
    context.setFontSize(fontSize);
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // Moved in by half a unit and made one smaller, so the full width of a line one unit thick
        // lies inside the area.
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    // Opaque black is used when no text colour is set. The values are kept apart from the context
    // because the helpers dim the ink and then have to restore it.
    float ink[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (const AM_Colour* text = getColour(COLOUR_TEXT)) {
        const AM_Colour::Rgba rgba = text->getRGBAf();
        ink[0] = rgba.red;
        ink[1] = rgba.green;
        ink[2] = rgba.blue;
        ink[3] = rgba.alpha;
    }
    context.setColourRGBA(ink[0], ink[1], ink[2], ink[3]);
    const Rect textArea{area.x + 2.0f, area.y + 1.0f, area.width - 4.0f, area.height};
    const Rect upper{area.x, area.y + area.height * topOffset, area.width, area.height};
    const Rect lower{area.x, area.y + area.height * bottomOffset, area.width, area.height};
    const Rect large{area.x, area.y + area.height * bigOffset, area.width, area.height};

    // This order is the priority. Slot info and preset name keep their state while something above
    // them is on show, and appear when it ends if they still apply.
    if (progress) {
        drawProgress(context, area, ink);
    } else if (!dropFeedback.empty()) {
        AM_TextLayout::drawTextLine(context, dropFeedback.c_str(), area, 1, 1);
    } else if (infoCountdown > 0) {
        drawSlotInfo(context, upper, lower, large);
    } else {
        drawPresetLine(context, ink, textArea, upper, large);
    }
    context.popClip();
}

// What the view slot on show holds: its owner above, its name and its text.
void AM_View_InfoDisplay::drawSlotInfo(AM_Context& context, const Rect& upper, const Rect& lower, const Rect& large)
{
    // A slot that cannot be found leaves just the background and border.
    if (const AM_ViewSlot* slot = viewMan ? viewMan->getViewSlot(currentInfoSlot) : nullptr) {
        const char* owner = nullptr;
        // Slot 1 takes its heading from a control, the others from a module. If there is none, the
        // upper line stays empty while name and text are still drawn.
        if (currentInfoSlot == 1) {
            owner = slot->control ? slot->control->getName() : nullptr;
        } else if (slot->module) {
            owner = slot->module->longName;
        }
        if (owner) {
            char shown[TEXT_BYTES] = {};
            AM_TextLayout::copyBounded(shown, sizeof shown, owner);
            AM_TextLayout::drawTextLine(context, shown, upper, 0, 0);
        }
        // The copies are as large as the slot's own fields, and strnlen limits the reading to the
        // field, so a text that fills it without a terminator is not read past its end.
        char slotName[sizeof slot->name] = {};
        char slotText[sizeof slot->text] = {};
        AM_TextLayout::copyBounded(slotName, sizeof slotName, std::string_view(slot->name, strnlen(slot->name, sizeof slot->name)));
        AM_TextLayout::copyBounded(slotText, sizeof slotText, std::string_view(slot->text, strnlen(slot->text, sizeof slot->text)));
        AM_TextLayout::drawTextLine(context, slotName, lower, 0, 0);
        // A short value is drawn large in its own row. A longer one shares the lower line with the
        // slot name at normal size.
        if (AM_TextLayout::characterCount(slotText) <= BIG_VALUE_CHARACTERS) {
            context.setFontSize(fontSize * bigFontScale);
            AM_TextLayout::drawTextLine(context, slotText, large, 2, 0);
            context.setFontSize(fontSize);
        } else {
            AM_TextLayout::drawTextLine(context, slotText, lower, 2, 0);
        }
    }
}

// The idle display: the compatibility marker behind, and the preset's name
// (or the product line for the initial patch).
void AM_View_InfoDisplay::drawPresetLine(AM_Context& context, const float ink[4], const Rect& textArea,
                                         const Rect& upper, const Rect& large)
{
    const std::string marker = compatibilityMarker();
    // Painted before the name and at a tenth of the ink's alpha, so it stays a faint backdrop.
    // Font size and colour are restored because the text that follows depends on them.
    if (!marker.empty()) {
        context.setFontSize(fontSize * bigFontScale);
        context.setColourRGBA(ink[0], ink[1], ink[2], ink[3] * 0.1f);
        AM_TextLayout::drawTextLine(context, marker.c_str(), textArea, 2, 0);
        context.setFontSize(fontSize);
        context.setColourRGBA(ink[0], ink[1], ink[2], ink[3]);
    }
    if (presetName.empty() || presetName == "initialize" || presetName == "-- INIT --") {
        AM_TextLayout::drawTextLine(context, productLine, upper, 0, 0);
    } else {
        // Has to run before nameFontSize is read. It can leave the context at the normal size, so
        // the fitted size is set afterwards.
        fitPresetName(context, large.width);
        context.setFontSize(nameFontSize > 0.0f ? nameFontSize : fontSize);
        AM_TextLayout::drawTextLine(context, presetName.c_str(), large, 1, nameVAlign);
        context.setFontSize(fontSize);
    }
}

// --- Binding and hit testing --------------------------------------------------------------

void AM_View_InfoDisplay::bindAutomatically()
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    // Connections that already exist, for instance from a script, are kept. The learn mode port
    // decides for both learn ports: the type is looked up only when the mode is not connected. As
    // this runs at every showing, a parameter not found once is looked for again later.
    if (!getPortParameter(PORT_LEARN_MODE)) {
        if (const ParamDef* learnMode = bridge->findParameterIndex("PCore", "MidiL")) {
            connectParameter(PORT_LEARN_MODE, learnMode);
        }
        if (const ParamDef* learnType = bridge->findParameterIndex("PCore", "MidiT")) {
            connectParameter(PORT_LEARN_TYPE, learnType);
        }
    }
    if (!getPortParameter(PORT_PAGES)) {
        if (const ParamDef* pages = bridge->findParameterIndex("PCore", "PagesOn")) {
            connectParameter(PORT_PAGES, pages);
        }
    }
}

void AM_View_InfoDisplay::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    AM_FontControl::setVisible(visibleNow, layers, withSiblings);
    if (visibleNow) {
        bindAutomatically();
    }
}

AM_ViewControl* AM_View_InfoDisplay::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    if (!channelInfo || !isShown(true) || (state & STATE_EDIT)) {
        return AM_FontControl::findControlAt(point, flag, best);
    }
    // The channel entries sit on a strip below the display: it takes those points too.
    const float height = bounds[3];
    // The base class tests against bounds, so the height is enlarged for the one call and put back
    // right after it: a display 40 high reacts down to 52. Nothing may return between the two
    // assignments, or the display would grow with each search.
    bounds[3] = height + 12.0f;
    AM_ViewControl* found = AM_FontControl::findControlAt(point, flag, best);
    bounds[3] = height;
    return found;
}

// --- Menus -----------------------------------------------------------------------------------

bool AM_View_InfoDisplay::mouseDown(const float point[2], int32_t modifiers)
{
    if ((state & STATE_EDIT) || !viewMan) {
        return false;
    }
    const bool contextClick = (modifiers & AM_InputModifier::CONTEXT) != 0;
    AM_View_Interface* bridge = getBridge();
    // Starts the menu that the following calls fill entry by entry; runMenu at the end puts it on
    // screen.
    viewMan->openMenu(this, point, 0);
    bool added = false;

    const ParamDef* learnMode = getPortParameter(PORT_LEARN_MODE);
    const ParamDef* learnType = getPortParameter(PORT_LEARN_TYPE);
    // The learn entries need both parameters, and are left out when the editor already has a pane
    // for them.
    if (contextClick && learnMode && learnType && bridge &&
        !AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), "MidiLearnPane")) {
        added = addMidiLearnEntries(bridge, learnMode, learnType);
    }

    ModulePresetList* list = bridge ? bridge->findPresetList("Presets") : nullptr;
    // Menu entries refer to this list by position, so paths left from an earlier menu must go
    // before new ones are added.
    presetPaths.clear();
    if (!contextClick && list && !list->displayedItems.empty()) {
        const int32_t current = list->findCurrentPresetIndex().second;
        for (size_t i = 0; i < list->displayedItems.size(); ++i) {
            const PresetListItem& item = list->displayedItems[i];
            // The entry carries the path's position and not a pointer to the item, because the
            // list may be rebuilt while the menu is open. The first preset gets 0, the second 1.
            presetPaths.push_back(makePresetItemPath(item));
            const bool checked = static_cast<int32_t>(i) == current;
            viewMan->addMenuItem(0, tag(OWN_COMMAND, ARG_PRESET), item.displayKey().c_str(), 0,
                                 checkFlags(checked) | AM_MenuTable::OWNED_TITLE,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(presetPaths.size() - 1)));
        }
        added = true;
    }
    if (added) {
        addSeparator(*viewMan, 0);
    }
    viewMan->addMenuItem(0, tag(OWN_COMMAND, ARG_INIT), "init", 0, 0, nullptr);

    if (contextClick && channelInfo && bridge) {
        addChannelEntries(bridge);
    }

    if (contextClick && getPortParameter(PORT_MODE)) {
        addSeparator(*viewMan, 0);
        // Reads the value afresh so the check mark does not show a mode that is up to one poll
        // interval old.
        pollModeValue();
        for (size_t i = 0; i < modeNames.size(); ++i) {
            // The tag holds the position, and handleMenuCommand adds modeMinimum back: with a
            // minimum of 1, the first entry carries 0 and sets mode 1.
            const bool checked = modeMinimum + static_cast<int64_t>(i) == modeValue;
            viewMan->addMenuItem(0, tag(MODE_COMMAND, static_cast<int32_t>(i)), modeNames[i].c_str(), 0,
                                 checkFlags(checked) | AM_MenuTable::OWNED_TITLE, nullptr);
        }
    }
    // The current preset and mode carry their check marks; runMenu's value
    // is a mode word, and an entry number there (4 to 7, 12...) would set its
    // alternates bit (0x4).
    viewMan->runMenu(0, 0);
    return true;
}

bool AM_View_InfoDisplay::addMidiLearnEntries(AM_View_Interface* bridge, const ParamDef* learnMode,
                                              const ParamDef* learnType)
{
    const int32_t sub = viewMan->addSubMenu(0, "MIDI Controllers", 0, false);
    // No sub menu, no entries: the caller then also leaves out the separator that would follow.
    if (sub <= 0) {
        return false;
    }
    const auto addValues = [&](const ParamDef* p, const std::vector<std::string>& texts) {
        const int32_t current = wholeValue(bridge->getParameterValue(p->index, false));
        for (size_t i = 0; i < texts.size(); ++i) {
            // Unlike the mode entries, these carry the parameter value itself in the tag and the
            // parameter in the data pointer. With a minimum of 2 the first text stands for value
            // 2. handleMenuCommand here has no branch for VALUE_COMMAND and hands it to the base
            // class.
            const int32_t v = wholeValue(p->minimum) + static_cast<int32_t>(i);
            viewMan->addMenuItem(sub, tag(VALUE_COMMAND, v), texts[i].c_str(), 0,
                                 checkFlags(v == current) | AM_MenuTable::OWNED_TITLE,
                                 const_cast<ParamDef*>(p));
        }
    };
    addValues(learnMode, learnModeNames);
    addSeparator(*viewMan, sub);
    addValues(learnType, learnTypeNames);
    if (const ParamDef* pages = getPortParameter(PORT_PAGES)) {
        addSeparator(*viewMan, sub);
        const int32_t current = wholeValue(bridge->getParameterValue(pages->index, false));
        // The entry carries the value to be set, not the current one: while the pages are on (1)
        // it carries 0, and while they are off it carries 1.
        viewMan->addMenuItem(sub, tag(VALUE_COMMAND, 1 - current), "Show Midi pages", 0,
                             checkFlags(current == 1), const_cast<ParamDef*>(pages));
    }
    addSeparator(*viewMan, 0);
    return true;
}

// The channel layout and surround output choices of the context menu.
void AM_View_InfoDisplay::addChannelEntries(AM_View_Interface* bridge)
{
    addSeparator(*viewMan, 0);
    // Each group depends on its own parameter; where the plug-in has none of that name, the group
    // is left out.
    if (const ParamDef* layout = bridge->findParameterIndex("PCore", "ChLay")) {
        const int32_t current = wholeValue(bridge->getParameterValue(layout->index, false));
        // The loop bound is the length of kChannelLayouts, and i serves both as table index and as
        // parameter value. Bound, table and argument range have to change together.
        for (int32_t i = 0; i < 9; ++i) {
            viewMan->addMenuItem(0, tag(OWN_COMMAND, ARG_CHANNEL_LAYOUT + i), kChannelLayouts[i], 0,
                                 checkFlags(i == current), nullptr);
        }
    }
    if (const ParamDef* surround = bridge->findParameterIndex("PCore", "SurrO")) {
        addSeparator(*viewMan, 0);
        const int32_t current = wholeValue(bridge->getParameterValue(surround->index, false));
        for (int32_t i = 0; i < 3; ++i) {
            viewMan->addMenuItem(0, tag(OWN_COMMAND, ARG_SURROUND + i), kSurroundOptions[i], 0,
                                 checkFlags(i == current), nullptr);
        }
    }
}

bool AM_View_InfoDisplay::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                            const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t argument = AM_MenuTag(entry.tag).value();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        // Arguments between 0 and ARG_CHANNEL_INFO are bits of the mask, and the exclusive or
        // flips them: a mask of 3 with argument 2 becomes 1, and choosing it again brings back 3.
        if (index != 0 && code == OWN_COMMAND && argument < ARG_CHANNEL_INFO && argument > 0) {
            infoSlotMask ^= static_cast<uint32_t>(argument);
            return true;
        }
        if (index != 0 && code == OWN_COMMAND && argument == ARG_CHANNEL_INFO) {
            channelInfo = !channelInfo;
            invalidate();
            return true;
        }
        return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
    }
    // From here on a choice comes from the display's own menu. Index 0 is no entry of it, and
    // other menus belong to the base class.
    if (menuTag != 0 || index == 0) {
        return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
    }
    AM_View_Interface* bridge = getBridge();
    if (code == OWN_COMMAND) {
        if (argument == ARG_PRESET) {
            const auto position = reinterpret_cast<intptr_t>(entry.data);
            ModulePresetList* list = bridge ? bridge->findPresetList("Presets") : nullptr;
            // The position comes back through a pointer-sized field, so it is checked against the
            // path list before use. The command counts as handled even when nothing can be loaded.
            if (!list || position < 0 || static_cast<size_t>(position) >= presetPaths.size()) {
                presetPaths.clear();
                return true;
            }
            // The list may have changed since the menu opened: a preset that
            // is no longer listed is not loaded.
            const PresetListItem* item = list->findItemByPath(presetPaths[static_cast<size_t>(position)]);
            presetPaths.clear();
            if (item) {
                list->loadPresetItem(*item);
            }
            return true;
        }
        // Without a bridge or a parameter of that name nothing is set, and the command still
        // counts as handled.
        const auto setCore = [bridge](const char* shortName, int32_t value) {
            if (const ParamDef* p = bridge ? bridge->findParameterIndex("PCore", shortName) : nullptr) {
                const float v = static_cast<float>(value);
                bridge->updateParameter(p->index, &v);
            }
        };
        if (argument >= ARG_CHANNEL_LAYOUT && argument <= ARG_CHANNEL_LAYOUT + 9) {
            setCore("ChLay", argument - ARG_CHANNEL_LAYOUT);
            return true;
        }
        if (argument >= ARG_SURROUND && argument <= ARG_SURROUND + 9) {
            setCore("SurrO", argument - ARG_SURROUND);
            return true;
        }
        if (argument == ARG_INIT) {
            // The current setting is lost: the user confirms first.
            AM_View_InitPlugiStateMessageBox(viewMan).show();
            return true;
        }
    }
    if (code == MODE_COMMAND) {
        if (getPortParameter(PORT_MODE)) {
            // Turns the entry's position back into a parameter value, adding in 64 bits so that an
            // extreme minimum cannot overflow.
            const float v = static_cast<float>(static_cast<int64_t>(argument) + modeMinimum);
            setPortValue(PORT_MODE, &v);
            // modeValue is not set here; the next poll picks the change up. Shortening the
            // countdown to 10 ticks at most makes the marker follow soon, and min keeps a poll
            // that is due even earlier.
            modePollCountdown = std::min(modePollCountdown, 10);
        }
        return true;
    }
    presetPaths.clear();
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_InfoDisplay::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        AM_FontControl::buildEditMenu(point, false);
        // The arguments 1 and 2 are the mask bits themselves, belonging to slots 0 and 1;
        // handleMenuCommand flips exactly that bit.
        menu.addMenuItem(0, tag(OWN_COMMAND, 1), "parameter info", 0, checkFlags(infoSlotMask & 1u), nullptr);
        menu.addMenuItem(0, tag(OWN_COMMAND, 2), "edit info", 0, checkFlags(infoSlotMask & 2u), nullptr);
        menu.addMenuItem(0, tag(OWN_COMMAND, ARG_CHANNEL_INFO), "channel info", 0, checkFlags(channelInfo), nullptr);
    });
}

// --- GUI script --------------------------------------------------------------------------------

void AM_View_InfoDisplay::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_FontControl::writeLayoutProperties(file);
    // Written as plain hexadecimal, the form readLayoutProperty scans: a mask of 10 is written as
    // A. The new line comes first, so each row ends the one before it.
    std::fprintf(file, "\nPROPERTY control='%s' name='infodisplaytype' id='0' value='%X'", name, infoSlotMask);
    // Only the switched-on state is written, because the reader takes the row's presence as the
    // setting.
    if (channelInfo) {
        std::fprintf(file, "\nPROPERTY control='%s' name='channel' id='0' value='YES'", name);
    }
}

void AM_View_InfoDisplay::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key) {
        return;
    }
    // The base class may store a new number in one of the rows, so it has to run before the values
    // are limited.
    AM_FontControl::readLayoutProperty(key, id, value);
    // A far-out script number would place the text lines anywhere: the
    // rows stay inside their inspector ranges.
    const auto hold = [](float& field, float low, float high, float fallback) {
        // The finite test comes first because clamp would hand a NaN straight through. A
        // bigFontScale of 9 becomes 5, while NaN or infinity becomes the fallback.
        field = std::isfinite(field) ? std::clamp(field, low, high) : fallback;
    };
    hold(bigFontScale, 1.0f, 5.0f, 2.4f);
    hold(topOffset, -1.0f, 1.0f, 0.05f);
    hold(bottomOffset, -1.0f, 1.0f, 0.5f);
    hold(bigOffset, -1.0f, 1.0f, -0.1f);
    if (std::strcmp(key, "infodisplaytype") == 0) {
        unsigned int mask = 0;
        // The mask is replaced only after a successful scan; an unreadable value is logged and the
        // previous mask stays.
        if (value && std::sscanf(value, "%X", &mask) == 1) {
            infoSlotMask = mask;
        } else {
            logMessage("info display '%s': '%s' is no hexadecimal mask for 'infodisplaytype'", name,
                       value ? value : "");
        }
    } else if (std::strcmp(key, "channel") == 0) {
        channelInfo = true;
    }
}

// --- Drops ------------------------------------------------------------------------------------

const AM_Clipboard::Item* AM_View_InfoDisplay::droppedItem(const AM_DragDrop::DragRecord& drag, std::string* path)
{
    const AM_Clipboard::Item* chosen = nullptr;
    // The outer loop runs over the kinds, so an item of kind 3 wins over one of kind 4 wherever
    // each stands in the drag.
    for (int32_t kind : {3, 4}) {
        for (const AM_Clipboard::Item& item : drag.items) {
            if (item.type == 1 && item.kind == kind) {
                chosen = &item;
                break;
            }
        }
        if (chosen) {
            break;
        }
    }
    // get_if gives null when the payload holds another alternative. Exactly one path is accepted,
    // as one drop loads one preset. The returned pointer leads into the drag record and holds no
    // longer than its items.
    const auto* paths = chosen ? std::get_if<0>(&chosen->payload) : nullptr;
    if (!paths || paths->size() != 1 || chosen->promised) {
        return nullptr;
    }
    // Only a regular file that reads as a preset of this product's kinds:
    // the item's kind is the dragger's claim, the scan is ours.
    const std::string& candidate = paths->front();
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(candidate, error)) {
        return nullptr;
    }
    const PluginIdentity* record = viewMan ? viewMan->getProductRecord() : nullptr;
    const AM_Parser::TypeScanResult scanned = AM_Parser::scanFileTypes(candidate, record ? record->pluginName : "");
    if (scanned.type != AM_Parser::kScanPatch && scanned.type != AM_Parser::kScanOtherPresetFormat) {
        return nullptr;
    }
    // The caller's string is written only once all tests have passed.
    if (path) {
        *path = candidate;
    }
    return chosen;
}

AM_DragDrop::Feedback AM_View_InfoDisplay::validateDrop(const AM_DragDrop::DragRecord& drag)
{
    // Keeps the default action, which performDrop compares with 0 to recognise a refusal.
    AM_DragDrop::Feedback refused;
    refused.text = kNotAllowed;
    AM_View_Interface* bridge = getBridge();
    ModulePresetList* list = bridge ? bridge->findPresetList("Presets") : nullptr;
    if (!viewMan || viewMan->isPresetSystemBusy() || !list) {
        return refused;
    }
    // A drag that names its source must come from the same module type; one without an identity is
    // let through to the file tests.
    if (!drag.sourceIdentity.empty() && drag.sourceIdentity != list->shortModuleType) {
        return refused;
    }
    // The state is tested before droppedItem, which goes to the disk and scans the file. Keeping
    // the cheap tests in front matters when the pointer hovers.
    if (list->databaseState() != 6 || !droppedItem(drag, nullptr)) {
        return refused;
    }
    std::string folderPath;
    // The held key asks for a copy into the folder on show. If that is not an existing file
    // folder, the path stays empty and the drop is an ordinary load.
    if (drag.heldKeys & AM_Clipboard::kDropToggleKey) {
        if (PresetFileFolder* folder = existingFileFolder(*list)) {
            folderPath = folder->getDirectory().string();
        }
    }
    const int32_t wanted = folderPath.empty() ? AM_Clipboard::kDropUnpack : AM_Clipboard::kDropCopy;
    // The source must allow the very operation that was chosen; there is no falling back to the
    // other one.
    if ((drag.allowedOperations & wanted) == 0) {
        return refused;
    }
    AM_DragDrop::Feedback accepted;
    accepted.action = wanted;
    if (wanted == AM_Clipboard::kDropCopy) {
        accepted.text = kLoadAndCopy;
        accepted.detail = folderPath;
    } else {
        accepted.text = kLoadPreset;
    }
    return accepted;
}

std::int32_t AM_View_InfoDisplay::performDrop(AM_DragDrop::DragRecord& drag)
{
    // The drop is judged again: no hover may have come before it, and the
    // list or the file may have changed since.
    const AM_DragDrop::Feedback verdict = validateDrop(drag);
    AM_View_Interface* bridge = getBridge();
    ModulePresetList* list = bridge ? bridge->findPresetList("Presets") : nullptr;
    std::string path;
    // Asked again here because validateDrop does not hand back the path. The null test below
    // covers a file that vanished between the two calls.
    const AM_Clipboard::Item* item = droppedItem(drag, &path);
    if (verdict.action == 0 || !list || !item) {
        return 0;
    }
    // Without a local folder this step is skipped; with one, a false answer ends the drop before
    // anything is loaded or copied.
    if (PresetFileFolder* local = list->getLocalFolder(); local && !local->showDropError({path})) {
        return 0;
    }
    if (verdict.action != AM_Clipboard::kDropCopy) {
        // A drop without copying loads the file from where it lies.
        return list->loadPresetFile(path) ? 1 : 0;
    }
    // Looked up anew, since the directory may have gone after the verdict.
    PresetFileFolder* folder = existingFileFolder(*list);
    if (!folder) {
        return 0;
    }
    // The folder receives a record of its own that holds just the accepted item and allows nothing
    // but copying, so other items of the drag are not copied along.
    AM_Clipboard::DropContext context;
    context.items.push_back(*item);
    context.initiator = drag.initiator;
    context.allowedOperations = AM_Clipboard::kDropCopy;
    context.heldKeys = drag.heldKeys;
    context.operation = AM_Clipboard::kDropCopy;
    // Must happen before the drop: otherwise paths left by an earlier one could be mistaken for
    // the result of this copy.
    list->userData.erase(AM_Clipboard::kResultingPathsKey);
    if (!folder->drop(context)) {
        return 0;
    }
    const auto found = list->userData.find(AM_Clipboard::kResultingPathsKey);
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // a missing and a foreign entry both end in the refusal below.
    const auto* copies =
        found == list->userData.end() ? nullptr : boost::any_cast<std::vector<std::string>>(&found->second);
    if (!copies || copies->empty()) {
        return 0;
    }
    // Loads the copies in the folder and not the dragged original.
    return list->loadPresetFile(*copies) ? 1 : 0;
}
