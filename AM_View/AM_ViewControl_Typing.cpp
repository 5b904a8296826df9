// The control base: typed value entry. While the pointer is over a control,
// keys typed on the keyboard edit the value of its port 0: digits and "."
// (or the letters of a value name) collect in one process-wide buffer of
// ten characters, Return sets the value, "+" and "-" step it.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_PreferencesText.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEnter = 3;

// The sequence typed so far, shared by every control of every editor (the
// editor thread only).
struct TypedEntry {
    // One more than the capacity, so that a full entry still has room for its terminator.
    char text[AM_ViewControl::TYPED_ENTRY_CAPACITY + 1] = {};
    int32_t length = 0;
    // True only between two keys of one sequence. The text may outlast it, so the flag and not the
    // length tells whether the next key continues.
    bool inProgress = false;

    void clear()
    {
        length = 0;
        text[0] = '\0';
    }
    // A key beyond the capacity is dropped and the text stays as it was and terminated.
    bool append(int32_t key)
    {
        if (length >= AM_ViewControl::TYPED_ENTRY_CAPACITY) {
            return false;
        }
        text[length++] = static_cast<char>(key);
        text[length] = '\0';
        return true;
    }
};

TypedEntry& typed()
{
    static TypedEntry entry;
    return entry;
}

// Only integer and real parameters can be typed, and not those carrying the flag tested here. Null
// is refused too, so callers may pass an unconnected port.
bool isTypedPort(const ParamDef* p)
{
    return p && (p->type == AM_ParamTypeInteger || p->type == AM_ParamTypeReal) &&
           !(p->flags & AM_ParamFlagNotSavedNotLearnable);
}

} // namespace

void AM_ViewControl::endTypedEntry()
{
    typed().inProgress = false;
    typed().clear();
}

// Points into the shared buffer, so the text changes with the next key; copy it to keep it.
const char* AM_ViewControl::getTypedEntry()
{
    return typed().text;
}

// More than a question: it also drops text left over from a finished sequence. The tests for a
// container and for an empty port list come before port 0 is read.
bool AM_ViewControl::acceptsTypedValue()
{
    if (!typed().inProgress) {
        typed().clear();
    }
    return viewMan && viewMan->getKeyControl() && !isContainer && !ports.empty() && isTypedPort(ports[0].parameter);
}

void AM_ViewControl::showTypedValue()
{
    if (ports.empty() || !isTypedPort(ports[0].parameter)) {
        return;
    }
    if (const void* value = getPortValuePointer(0)) {
        postValueInfo(0, value);
    }
}

// Uses view slot 0 as a message line. The name and text are filled in before setViewSlotValue is
// called, and without a view manager or that slot nothing is shown.
void AM_ViewControl::showTypedInfo(const char* infoName, const char* text)
{
    AM_ViewSlot* info = viewMan ? viewMan->getViewSlot(0) : nullptr;
    if (!info) {
        return;
    }
    info->module = nullptr;
    copyUtf8Cut(info->name, infoName);
    copyUtf8Cut(info->text, text);
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// Ends the sequence first and lets typedKey reopen it, so any key that does not add to the entry
// closes it. The old flag has to be read before it is reset, as typedKey needs it.
int32_t AM_ViewControl::keyDown(int32_t key, int32_t modifiers)
{
    TypedEntry& entry = typed();
    const bool continuing = entry.inProgress;
    entry.inProgress = false;
    if (!continuing) {
        entry.clear();
    }
    if (ports.empty() || !isTypedPort(ports[0].parameter)) {
        return 0;
    }
    return typedKey(key, modifiers, continuing);
}

// Relies on keyDown having checked port 0. Real parameters and integers without value names take
// digits; integers with names take the letters of a name. Nothing is set while characters collect,
// only on Return, Enter or a step.
int32_t AM_ViewControl::typedKey(int32_t key, int32_t modifiers, bool continuing)
{
    TypedEntry& entry = typed();
    const ParamDef& p = *ports[0].parameter;
    const std::span<const AM_OptionItem> names = getValueNames(0);
    const bool enter = key == kKeyReturn || key == kKeyEnter;

    if (p.type == AM_ParamTypeReal || names.empty()) {
        if (enter && entry.length > 0) {
            // Text that yields no number leaves this at 0, which the clamp below brings into
            // range: with a minimum of 5, the port gets 5.
            float value = 0.0f;
            if (p.type == AM_ParamTypeInteger) {
                int32_t whole = 0;
                if (scanFormatted(entry.text, "%d", &whole) == 1) {
                    value = static_cast<float>(whole);
                }
            } else {
                scanFormatted(entry.text, "%f", &value);
            }
            value = std::clamp(value, p.minimum, p.maximum);
            setPortValue(0, &value);
        } else if (key == '+' || key == '-') {
            // Shift is tested first and only for reals, so it wins over the other modifier. On an
            // integer, Shift alone steps by 1, as a step of 0.01 would mean nothing there.
            const float step = (p.type == AM_ParamTypeReal && (modifiers & AM_InputModifier::SHIFT)) ? 0.01f
                               : (modifiers & AM_InputModifier::SUPER)                                 ? 10.0f
                                                                                                       : 1.0f;
            const float current = getPortDisplayValue(0);
            // Only the bound in the direction of the step is applied: 95 plus 10 with a maximum of
            // 100 gives 100.
            const float value = key == '+' ? std::min(current + step, p.maximum) : std::max(current - step, p.minimum);
            setPortValue(0, &value);
        } else if ((key >= '0' && key <= '9') || key == '.') {
            // A minus sign is a step and is not collected, so a negative value is reached by
            // stepping and not by typing.
            entry.append(key);
            entry.inProgress = true;
            showTypedInfo("Number", entry.text);
            invalidate();
        }
        return 0;
    }

    if (enter) {
        if (entry.length == 0) {
            return 0;
        }
        const AM_OptionItem* found = findValueNameEntry(names.data(), names.data() + names.size(), entry.text);
        // The only case that returns 1: Return was pressed on text that matches no value name, and
        // the port keeps its value.
        if (!found) {
            return 1;
        }
        const float value = std::clamp(static_cast<float>(found->value), p.minimum, p.maximum);
        setPortValue(0, &value);
        return 0;
    }
    // Space and control keys are not collected. As keyDown has already closed the sequence, they
    // also end it, and the next letter starts afresh.
    if (key < 33 || key > 127) {
        return 0;
    }
    // Must be read before the append, after which the length is no longer zero.
    const bool hadText = entry.length > 0;
    entry.append(key);
    const AM_OptionItem* found = findValueNameEntry(names.data(), names.data() + names.size(), entry.text);
    // A match shows the full name and keeps the sequence open; the port changes only when Return
    // confirms it.
    if (found) {
        entry.inProgress = true;
        showTypedInfo("Value", found->text.c_str());
        return 0;
    }
    if (hadText && continuing) {
        // The key starts a new sequence.
        entry.clear();
        // The key that spoiled the match is tried once more on its own: if "Si" matched and "Six"
        // does not, "x" becomes the first letter of a new entry. With the buffer empty and false
        // passed on, this cannot repeat.
        return typedKey(key, modifiers, false);
    }
    // The sequence stays closed here, so the unmatched text is dropped with the next key.
    showTypedInfo("Value", "?!?");
    return 0;
}
