// The editor bridge: values both ways, value texts, meta targets, locks,
// module names and usage, meters and menu holders.

#include "AM_View/AM_View_Interface.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// As a parameter number this means "no target": assignMetaTarget stores it in the slot as -1. It
// also bounds the automatic slot search, which takes parameters 1 to 65534 only.
constexpr int32_t kUnassign = 65535;

// The whole part of a float as an int, without leaving the int range
// (values come from the engine and from patch files).
int32_t wholePart(float value)
{
    // Written as a negated comparison so that NaN lands here too, since every comparison with NaN
    // is false. NaN gives 0, and 3.0e9 or infinity gives 2000000000 with the sign kept.
    if (!(std::fabs(value) < 2.0e9f)) {
        return std::isnan(value) ? 0 : (value < 0.0f ? -2000000000 : 2000000000);
    }
    // The cast drops the fraction toward zero, so 2.7 gives 2 and -1.7 gives -1.
    return static_cast<int32_t>(value);
}

// The byte capacity of a text parameter (its maximum), at least 1 and at
// most limit; records come from the engine and may hold anything.
size_t textCapacity(const ParamDef& record, size_t limit)
{
    // NaN, negative values and values below 1 end here. The result is never 0, so snapshotText can
    // subtract one byte for the terminator.
    if (!(record.maximum >= 1.0f)) {
        return 1;
    }
    // The comparison with the limit is made in float, before the cast, because casting a float
    // that does not fit the integer type is undefined.
    return record.maximum >= float(limit) ? limit : static_cast<size_t>(record.maximum);
}

// Copies the four bytes, so the pointer needs neither float alignment nor a float object behind
// it. It must not be null.
float floatAt(const void* value)
{
    float number = 0.0f;
    std::memcpy(&number, value, sizeof number);
    return number;
}

} // namespace

// --- values both ways -----------------------------------------------------------

void AM_View_Interface::setValue(int32_t index, float value)
{
    // The pointer leads to this call's own argument, so whoever receives it must use or copy the
    // value before returning.
    updateParameter(index, &value);
}

// Tells the ports first and posts the value information second, so the information appears after
// the controls have taken the value. An index without a record does nothing.
void AM_View_Interface::updateParameter(int32_t index, const void* value)
{
    assert(onMainThread());
    const ParamDef* record = getParameterRecord(index, false);
    if (!record) {
        return;
    }
    parameterChanged(index, value, false);
    // The value information, once: through the port whose control writes
    // the value (updateParameterFromPort) when it has a formatter, else
    // through the parameter's first port.
    const PortRecord* shown = nullptr;
    // The index is compared because a control told by parameterChanged may write a different
    // parameter while writingPort is still set; that nested write must not count as this port's
    // own. The flag is set even when the port has no formatter and the first port does the
    // showing.
    if (writingPort && writingPort->owner && writingPort->parameter && writingPort->parameter->index == index) {
        writingPortShown = true;
        shown = writingPort->formatter ? writingPort : nullptr;
    }
    // The places are read only after parameterChanged, since a control may have left its port
    // while it was told.
    if (PortRecord** places = placesOf(index); !shown && places && places[0]) {
        shown = places[0];
    }
    if (shown && shown->owner) {
        shown->owner->postValueInfo(shown->owner->portNumberOf(shown), value);
    }
    if ((record->flags & AM_ParamFlagPresetRelevant) && viewMan) {
        viewMan->requestInterfaceRefresh();
    }
}

// Runs updateParameter with this port marked as the writer, and returns whether a write to the
// port's own parameter got as far as its value information. False therefore means no parameter or
// no record.
bool AM_View_Interface::updateParameterFromPort(const PortRecord& port, const void* value)
{
    if (!port.parameter) {
        return false;
    }
    // Writes can nest: while port P is writing, a told control may write through port Q. The outer
    // state is kept on the stack, so P is the writer again once Q's call ends.
    const PortRecord* outerPort = writingPort;
    const bool outerShown = writingPortShown;
    const bool outerTold = writingPortTold;
    writingPort = &port;
    writingPortShown = false;
    writingPortTold = false;
    updateParameter(port.parameter->index, value);
    const bool shown = writingPortShown;
    // The second result, whether the port itself was told the value, leaves through a member. The
    // next port write overwrites it, so a caller has to read it directly after this call.
    portWriteTold = writingPortTold;
    writingPort = outerPort;
    writingPortShown = outerShown;
    writingPortTold = outerTold;
    return shown;
}

// Spreads one value to the view manager and then to the parameter's ports. With remapped set, the
// index is first translated through the remap table: if remap[5] is 12, the ports of parameter 12
// are told. A null value is ignored, which lets refreshControls pass on whatever pointer it gets.
void AM_View_Interface::parameterChanged(int32_t index, const void* value, bool remapped)
{
    assert(onMainThread());
    if (index < 0 || !value) {
        return;
    }
    if (remapped) {
        if (static_cast<size_t>(index) >= remap.size()) {
            return;
        }
        index = remap[static_cast<size_t>(index)];
        // A negative entry marks an index that has no counterpart in the bridge's numbering, so
        // the change is dropped.
        if (index < 0) {
            return;
        }
    }
    const ParamDef* record = getParameterRecord(index, false);
    if (!record) {
        return;
    }
    if (viewMan) {
        if (isLayoutParameter(record)) {
            viewMan->requestInterfaceNotify(false);
        }
        if (index == ledIndex) {
            viewMan->setLedValue(floatAt(value));
        }
        if (index == pageIndex) {
            const auto* pagesOn = pagesOnIndex >= 0 ? getParameterValuePointer(pagesOnIndex) : nullptr;
            // A negative pagesOnIndex means there is no switch parameter, and pages are always
            // followed. Otherwise the switch must be readable and exactly 1. A page value of 2.0
            // then shows the pane "#page2".
            if (pagesOnIndex < 0 || (pagesOn && floatAt(pagesOn) == 1.0f)) {
                char page[32];
                printFormatted(page, "#page%d", wholePart(floatAt(value)));
                viewMan->showPane(page);
            }
        }
    }
    // Each place is read again: a control may leave its port while it is told.
    for (int32_t k = 0; k < PORTS_PER_PARAMETER; ++k) {
        PortRecord** places = placesOf(index);
        PortRecord* port = places ? places[k] : nullptr;
        // An empty place is only skipped, because a later place may still hold a port. A port
        // without an owner ends the loop instead.
        if (!port) {
            continue;
        }
        if (!port->owner) {
            break;
        }
        // Recorded before the control is called, and handed to the writer by
        // updateParameterFromPort as portWriteTold.
        if (port == writingPort) {
            writingPortTold = true;
        }
        port->owner->parameterValueChanged(port->owner->portNumberOf(port), value);
    }
}

void AM_View_Interface::refreshAllControls()
{
    // A negative module number switches the module filter off.
    refreshControls(-1);
}

// Repeats the current values to the controls through parameterChanged rather than updateParameter,
// so no value information is posted and no preset-related refresh is requested.
void AM_View_Interface::refreshControls(int32_t module)
{
    assert(onMainThread());
    const int32_t count = getParameterCount(false);
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef& record = records[static_cast<size_t>(i)];
        if (module >= 0 && record.moduleId != module) {
            continue;
        }
        // Raw data and meters are left out here; they have their own readers, such as
        // readLevelRecord and readMeterValue. Parameters without ports have nobody to tell.
        if (record.type == AM_ParamTypeRawData || record.kind() == AM_ParamTypeMeter || (record.flags & AM_ParamFlagHidden) ||
            !hasPorts(i)) {
            continue;
        }
        parameterChanged(i, getParameterValuePointer(i), false);
    }
}

// Null stands for "no value" throughout: formatParameterValue then writes "void", readMeterValue
// gives 0, getMetaTarget gives -1 and usageMask gives all bits set.
const void* AM_View_Interface::getParameterValuePointer(int32_t)
{
    return nullptr;
}

void AM_View_Interface::parameterGesture(int32_t, bool) {}

// Writes the value as text into the caller's buffer. A null value asks for the parameter's current
// one, and an index without a record is still formatted, as a number with two decimals.
void AM_View_Interface::formatParameterValue(int32_t index, const void* value, char* out, size_t capacity)
{
    if (!out || capacity == 0) {
        return;
    }
    const AM_TextBuffer text{out, capacity};
    const ParamDef* record = getParameterRecord(index, false);
    // A text parameter's value is its own text: a given value is taken for
    // a number by every caller (value-name tables pass whole numbers), so it
    // is never read as text.
    const bool isText = record && record->kind() == AM_ParamTypeData;
    if (!value || isText) {
        value = getParameterValuePointer(index);
    }
    if (!value) {
        printFormatted(text, "void");
        return;
    }
    if (isText) {
        const auto* chars = static_cast<const char*>(value);
        // The length is bounded by the parameter's capacity, because the stored text may fill its
        // storage without a terminator.
        const size_t limit = textCapacity(*record, MAX_TEXT_BYTES);
        printFormatted(text, "%s", std::string_view(chars, strnlen(chars, limit)));
        return;
    }
    const float number = floatAt(value);
    // Clearing the lowest bit lets two neighbouring kinds pass with one comparison. For these 0.5
    // becomes "0.50", while the other kinds lose the fraction, so 3.9 becomes "3".
    if (!record || (record->kind() & ~1) == AM_ParamTypeRealFixed) {
        printFormatted(text, "%.2f", number);
    } else {
        printFormatted(text, "%d", wholePart(number));
    }
}

// Sends a text as a block of the parameter's full capacity, padded with zeros, so a receiver may
// read as many bytes as the record's maximum states. A null text sends an empty one.
void AM_View_Interface::sendParameterData(const ParamDef* record, const char* text)
{
    assert(onMainThread());
    if (!record || record->kind() != AM_ParamTypeData) {
        logMessage("sendParameterData: '%s' is not a text parameter", record ? record->longNameView() : "none");
        return;
    }
    // An oversized maximum is refused here, not cut down as in textCapacity: a smaller buffer
    // would hold fewer bytes than the record promises. The negated test also rejects NaN.
    if (!(record->maximum >= 1.0f) || record->maximum > float(MAX_TEXT_BYTES)) {
        logMessage("sendParameterData: '%s' has no usable capacity", record->longNameView());
        return;
    }
    const auto capacity = static_cast<size_t>(record->maximum);
    std::vector<char> buffer(capacity, '\0');
    if (text) {
        // Cut at a character boundary: the texts are file names and meta texts.
        copyUtf8Cut(buffer.data(), capacity, std::string_view(text, strnlen(text, capacity)));
    }
    updateParameter(record->index, buffer.data());
}

// Copies a live text into the bridge's own buffer for this parameter. The returned pointer stays
// useful only until the next snapshot of the same parameter, which overwrites the buffer.
const char* AM_View_Interface::snapshotText(int32_t index, const char* live, size_t liveBytes)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || !live) {
        return nullptr;
    }
    const size_t capacity = textCapacity(*record, MAX_TEXT_BYTES);
    std::vector<char>& copy = dataSnapshots[index];
    copy.assign(capacity, '\0');
    // Reads at most liveBytes and keeps the last byte as the terminator. With a capacity of 8, a
    // ten-character text is cut to 7 characters; with a capacity of 1 the copy is empty.
    std::memcpy(copy.data(), live, std::min(strnlen(live, liveBytes), capacity - 1));
    return copy.data();
}

// Unlike textCapacity this gives 0 for an unusable maximum. That makes snapshotBlock return null
// and exchangeBlockByte refuse every offset.
size_t AM_View_Interface::blockBytesOf(const ParamDef& record)
{
    if (!(record.maximum >= 1.0f)) {
        return 0;
    }
    return record.maximum >= float(MAX_TEXT_BYTES) ? size_t{MAX_TEXT_BYTES} : static_cast<size_t>(record.maximum);
}

// Shares the per-parameter buffer with snapshotText, so the same lifetime holds. Only single words
// are consistent: two neighbouring words may come from different moments of the audio thread's
// writing.
const void* AM_View_Interface::snapshotBlock(int32_t index, const void* live)
{
    const ParamDef* record = getParameterRecord(index, false);
    const size_t bytes = record ? blockBytesOf(*record) : 0;
    if (!live || bytes == 0) {
        return nullptr;
    }
    std::vector<char>& copy = dataSnapshots[index];
    copy.assign(bytes, '\0');
    // The engine's storage is written by the audio thread a word at a time;
    // each word is loaded whole so a value is never half old, half new.
    auto* source = static_cast<unsigned char*>(const_cast<void*>(live));
    size_t at = 0;
    // An atomic_ref requires aligned storage. If the block is not aligned, the word loop is
    // skipped and the byte loop copies everything.
    if (reinterpret_cast<uintptr_t>(source) % std::atomic_ref<uint32_t>::required_alignment == 0) {
        for (; at + sizeof(uint32_t) <= bytes; at += sizeof(uint32_t)) {
            const uint32_t word =
                std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(source + at)).load(std::memory_order_relaxed);
            std::memcpy(copy.data() + at, &word, sizeof word);
        }
    }
    // Takes what the word loop left: of 10 aligned bytes, two words cover 0 to 7 and this loop
    // copies 8 and 9.
    for (; at < bytes; ++at) {
        copy[at] = static_cast<char>(std::atomic_ref<unsigned char>(source[at]).load(std::memory_order_relaxed));
    }
    return copy.data();
}

// Picks the copy by the record's type. A text with an unusable maximum still yields an empty
// string, since no live byte is read, whereas a data block with one yields null.
const void* AM_View_Interface::snapshotData(int32_t index, const void* live)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || !live) {
        return nullptr;
    }
    if (isTextParameter(*record)) {
        return snapshotText(index, static_cast<const char*>(live), blockBytesOf(*record));
    }
    if (record->type == MENU_TYPE_BITS) {
        // A holder of a menu object, filled and emptied under the lock: a
        // byte copy of it would own the same menu twice.
        return live;
    }
    return snapshotBlock(index, live);
}

// Gives 0 when the parameter is not a meter, has no storage or is misaligned, so a caller cannot
// tell these cases from a silent meter.
float AM_View_Interface::readMeterValue(int32_t index)
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || record->kind() != AM_ParamTypeMeter) {
        return 0.0f;
    }
    const void* value = getParameterValuePointer(index);
    if (!value || reinterpret_cast<uintptr_t>(value) % std::atomic_ref<float>::required_alignment != 0) {
        return 0.0f;
    }
    // The audio thread stores the meter while the editor reads it.
    return std::atomic_ref<float>(*static_cast<float*>(const_cast<void*>(value))).load(std::memory_order_relaxed);
}

// Copies three raw 32-bit words without interpreting them. Each load is atomic by itself, so the
// three may mix two updates. On false the output is left untouched.
bool AM_View_Interface::readLevelRecord(int32_t index, uint32_t words[3])
{
    const ParamDef* record = getParameterRecord(index, false);
    // 12 bytes are the three words read below; the negated comparison also turns away a NaN
    // maximum.
    if (!record || record->type != AM_ParamTypeRawData || !(record->maximum >= 12.0f) || !words) {
        return false;
    }
    const void* value = getParameterValuePointer(index);
    if (!value || reinterpret_cast<uintptr_t>(value) % std::atomic_ref<uint32_t>::required_alignment != 0) {
        return false;
    }
    auto* live = static_cast<uint32_t*>(const_cast<void*>(value));
    for (int32_t i = 0; i < 3; ++i) {
        words[i] = std::atomic_ref<uint32_t>(live[i]).load(std::memory_order_relaxed);
    }
    return true;
}

// Works like readLevelRecord, but for four words, hence the minimum of 16 bytes.
bool AM_View_Interface::readKeyMapWords(int32_t index, uint32_t words[4])
{
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || record->type != AM_ParamTypeRawData || !(record->maximum >= 16.0f) || !words) {
        return false;
    }
    const void* value = getParameterValuePointer(index);
    if (!value || reinterpret_cast<uintptr_t>(value) % std::atomic_ref<uint32_t>::required_alignment != 0) {
        return false;
    }
    auto* live = static_cast<uint32_t*>(const_cast<void*>(value));
    for (int32_t i = 0; i < 4; ++i) {
        words[i] = std::atomic_ref<uint32_t>(live[i]).load(std::memory_order_relaxed);
    }
    return true;
}

void* AM_View_Interface::liveDataBlock(int32_t)
{
    return nullptr;
}

// Returns the previous byte as 0 to 255, or -1, which no byte can be, when nothing was exchanged.
// Passing 0 where the byte is 1 returns 1 and leaves 0.
int32_t AM_View_Interface::exchangeBlockByte(int32_t index, size_t offset, uint8_t value)
{
    const ParamDef* record = getParameterRecord(index, false);
    // Texts and menu holders are excluded because this call writes straight into live storage, and
    // a holder may only change under the lock.
    if (!record || record->kind() != AM_ParamTypeData || isTextParameter(*record) || record->type == MENU_TYPE_BITS ||
        offset >= blockBytesOf(*record)) {
        return -1;
    }
    auto* live = static_cast<uint8_t*>(liveDataBlock(index));
    if (!live) {
        return -1;
    }
    // The audio thread sets the byte while the editor clears it.
    return std::atomic_ref<uint8_t>(live[offset]).exchange(value, std::memory_order_acq_rel);
}

// Calls take with the live holder while the lock is held. The pointer is meant for the duration of
// that call only. True means take has run.
bool AM_View_Interface::takeMenuHolder(int32_t index, const std::function<void(void* holder)>& take)
{
    assert(onMainThread());
    const ParamDef* record = getParameterRecord(index, false);
    if (!record || record->type != MENU_TYPE_BITS || !take) {
        return false;
    }
    // Locked before the holder is fetched, so it cannot be filled or emptied between the fetch and
    // take. The mutex is recursive, so take may enter the lock again on this thread.
    std::lock_guard<std::recursive_mutex> guard(lock);
    void* holder = const_cast<void*>(getParameterValuePointer(index));
    if (!holder) {
        return false;
    }
    take(holder);
    return true;
}

// Without a mask every value is accepted. Otherwise the four 32-bit words hold one bit per value:
// 70 is looked up in word 2, bit 6.
bool AM_View_Interface::acceptsValue(const ParamDef& record, int32_t value)
{
    if (record.maskSet == 0) {
        return true;
    }
    // Must come before the lookup, because a negative or larger value would index outside the mask
    // words.
    if (value < 0 || value >= 128) {
        return false;
    }
    return ((record.allowedSourceMask[value / 32] >> (value % 32)) & 1u) != 0;
}

// --- meta parameters --------------------------------------------------------------

int32_t AM_View_Interface::resetMetaIterator()
{
    metaIterator = 0;
    return metaParameterCount;
}

int32_t AM_View_Interface::getMetaTargetSlotCount()
{
    return metaTargetSlotCount;
}

// Searches from the record after the last one found and wraps around. With 5 records and the
// iterator at 3, the order is 4, 0, 1, 2, 3, so a sole match is found again each time. The search
// has no end mark; callers can count with the number from resetMetaIterator.
const char* AM_View_Interface::nextMetaParameterName()
{
    const auto count = static_cast<int32_t>(records.size());
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t i = (metaIterator + step) % count;
        if (records[static_cast<size_t>(i)].type == AM_ParamTypeRealFixed) {
            metaIterator = i;
            return records[static_cast<size_t>(i)].longName;
        }
    }
    return "NoMeta";
}

// Numbers in the names start at 1: meta 0, slot 2 is "MT13". A result of -1 means a free slot, but
// also a slot parameter that does not exist or has no value.
int32_t AM_View_Interface::getMetaTarget(int32_t meta, int32_t slot)
{
    char slotName[32];
    printFormatted(slotName, "MT%d%d", meta + 1, slot + 1);
    const ParamDef* record = findParameterIndex("PCore", slotName);
    if (!record) {
        return -1;
    }
    const void* value = getParameterValuePointer(record->index);
    return value ? wholePart(floatAt(value)) : -1;
}

// Stores a target in a meta's slot and then refits the two range parameters to it. With slot -1
// the call acts as a toggle: it clears the slot that already holds the parameter, or else picks a
// free one.
void AM_View_Interface::assignMetaTarget(int32_t meta, int32_t parameter, int32_t slot)
{
    assert(onMainThread());
    if (parameter >= 1 && parameter <= kUnassign - 1 && slot == -1) {
        // Runs downward so that the lowest free slot is the last one kept. With slots 7, -1, -1,
        // assigning 9 picks slot 1, while assigning 7 finds it in slot 0 and turns the call into a
        // removal.
        for (int32_t s = metaTargetSlotCount - 1; s >= 0; --s) {
            const int32_t target = getMetaTarget(meta, s);
            if (target == parameter) {
                slot = s;
                parameter = -1;
                break;
            }
            if (target == -1) {
                slot = s;
            }
        }
    }
    char name[32];
    printFormatted(name, "MT%d%d", meta + 1, slot + 1);
    const ParamDef* targetSlot = findParameterIndex("PCore", name);
    printFormatted(name, "ML%d%d", meta + 1, slot + 1);
    const ParamDef* upper = findParameterIndex("PCore", name);
    printFormatted(name, "MR%d%d", meta + 1, slot + 1);
    const ParamDef* lower = findParameterIndex("PCore", name);

    const ParamDef* target = getParameterRecord(parameter, false);
    if (targetSlot) {
        // Both ways of removing a target, kUnassign and the toggle's -1, are stored as -1, the
        // value getMetaTarget reports for a free slot.
        const float newValue = parameter == kUnassign ? -1.0f : static_cast<float>(parameter);
        setValue(targetSlot->index, newValue);
        if (AM_ViewSlot* info = viewMan ? viewMan->getViewSlot(0) : nullptr) {
            char text[128];
            if (newValue >= 0.0f) {
                printFormatted(text, "%s -> %s", targetSlot->longNameView(),
                               target ? target->longNameView() : std::string_view());
            } else {
                printFormatted(text, "%s unassigned", targetSlot->longNameView());
            }
            info->module = getModuleEntry(targetSlot->moduleId);
            copyUtf8Cut(info->name, targetSlot->longNameView());
            copyUtf8Cut(info->text, text);
            viewMan->setViewSlotValue(0, 1, nullptr);
        }
    }
    // Used when there is no target: the span becomes 200, and the two range values become 100 and
    // -100.
    float minimum = -100.0f;
    float maximum = 100.0f;
    float current = 0.0f;
    if (target) {
        minimum = target->minimum;
        maximum = target->maximum;
        current = getParameterValue(target->index, false);
    }
    const float span = maximum - minimum;
    // The ranges change in the bridge's copies only; the engine hears of the
    // values alone.
    for (const ParamDef* range : {upper, lower}) {
        if (!range) {
            continue;
        }
        ParamDef* own = editableRecord(range->index);
        // The new range is set before setValue, because setValue tells the controls at once and
        // they should find the matching range in the record.
        own->minimum = -span;
        own->maximum = span;
        own->defaultValue = 0.0f;
        // The values are distances from the target's current value to its ends. For a target from
        // 0 to 10 standing at 4, both ranges become -10 to 10, ML gets 6 and MR gets -4.
        setValue(own->index, range == upper ? maximum - current : minimum - current);
    }
}

void AM_View_Interface::setParameterLocked(const ParamDef* record, bool locked)
{
    assert(onMainThread());
    ParamDef* own = record ? editableRecord(record->index) : nullptr;
    // Returns when the flag already has the wanted state, so the engine gets a message only for a
    // real change.
    if (!own || ((own->flags & AM_ParamFlagLocked) != 0) == locked) {
        return;
    }
    own->flags = locked ? (own->flags | AM_ParamFlagLocked) : (own->flags & ~AM_ParamFlagLocked);
    char argument[16];
    printFormatted(argument, "%d", own->index);
    sendMessage("PCore,GC1", locked ? "lock Parameter" : "unlock Parameter", argument);
}

// --- module names and usage -----------------------------------------------------

std::vector<FixedString32> AM_View_Interface::buildValueNames(const ParamDef* record)
{
    std::vector<FixedString32> names;
    // Texts and data blocks have no whole values to name.
    if (!record || record->kind() == AM_ParamTypeData || !std::isfinite(record->minimum) ||
        !std::isfinite(record->maximum)) {
        return names;
    }
    // Calculated in double so that large ranges keep whole steps. A minimum of 1 and a maximum of
    // 4.5 give 4 values: 1, 2, 3 and 4.
    const double count = std::trunc(double(record->maximum)) - double(record->minimum) + 1.0;
    if (count < 1.0) {
        return names;
    }
    const auto entries = static_cast<size_t>(std::min(count, double(MAX_VALUE_NAMES)));
    // One entry more than there are names: the last stays empty and ends the table.
    // setModuleNameParameter subtracts it again.
    names.assign(entries + 1, FixedString32{});
    for (size_t k = 0; k < entries; ++k) {
        const float value = record->minimum + static_cast<float>(k);
        formatParameterValue(record->index, &value, names[k].text, FixedString32::capacity);
        names[k].text[FixedString32::capacity - 1] = '\0';
    }
    return names;
}

void AM_View_Interface::setModuleNameParameter(const ParamDef* record)
{
    moduleNames = buildValueNames(record);
    // The table has an entry per whole value from the minimum; a selector
    // whose minimum is not 0 has fewer names than maximum + 1.
    const int32_t entries = moduleNames.empty() ? 0 : static_cast<int32_t>(moduleNames.size()) - 1;
    // With a range of 1 to 4 the table has 4 names, so maximum + 1 = 5 is clamped to 4. A null
    // record leaves both the table and the count empty.
    moduleNameCount = record ? std::clamp(wholePart(record->maximum) + 1, 0, entries) : 0;
}

// The pointer is good until setModuleNameParameter replaces the table.
const FixedString32* AM_View_Interface::getModuleNames() const
{
    return moduleNames.empty() ? nullptr : moduleNames.data();
}

int32_t AM_View_Interface::getModuleNameCount() const
{
    return moduleNameCount;
}

uint32_t AM_View_Interface::usageMask(int32_t index)
{
    const void* value = index >= 0 ? getParameterValuePointer(index) : nullptr;
    if (!value) {
        // Without a mask parameter or value every module counts as used, so none is disabled for
        // lack of information.
        return 0xFFFFFFFFu;
    }
    // The engine keeps the mask's 32 bits in the parameter's float storage.
    uint32_t bits = 0;
    std::memcpy(&bits, value, sizeof bits);
    return bits;
}

// Compares both usage masks with those of the last call and announces only the modules whose bit
// changed; force announces them all.
void AM_View_Interface::updateModuleUsage(bool force)
{
    assert(onMainThread());
    if (modules.empty() || moduleNames.empty()) {
        return;
    }
    const uint32_t masks[2] = {usageMask(modU1Index), usageMask(modU2Index)};
    const uint32_t lastMasks[2] = {lastModU1Mask, lastModU2Mask};
    constexpr int32_t kFirstOfSecond = 24;
    constexpr int32_t kLastName = 46;
    // Name 0 has no bit and is skipped. Names 1 to 23 use bits 0 to 22 of the first mask, and
    // names 24 to 46 use the same bits of the second, so name 24 is bit 0 there.
    for (int32_t k = 1; k <= kLastName && k < moduleNameCount; ++k) {
        const int32_t word = k < kFirstOfSecond ? 0 : 1;
        const int32_t bitIndex = k < kFirstOfSecond ? k - 1 : k - kFirstOfSecond;
        const bool bit = ((masks[word] >> bitIndex) & 1u) != 0;
        const bool lastBit = ((lastMasks[word] >> bitIndex) & 1u) != 0;
        if (!force && bit == lastBit) {
            continue;
        }
        const char* name = moduleNames[static_cast<size_t>(k)].text;
        setModuleEnabledBySubName(name, bit);
        if (AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr) {
            top->broadcast(AM_GuiObject::FLAG_CONTROL, AM_ControlMessage::MODULE_ENABLED, bit ? 1 : 0,
                           const_cast<char*>(name));
        }
    }
    // Remembered only after a full pass. The early return above leaves the old masks in place, so
    // a change that arrives before the modules or names exist is still announced later.
    lastModU1Mask = masks[0];
    lastModU2Mask = masks[1];
}

bool AM_View_Interface::isLayoutParameter(const ParamDef* record)
{
    if (!record) {
        return false;
    }
    const bool moduleSelector = record->type == AM_ParamTypeInteger && (record->flags & AM_ParamFlagSourceSelector);
    // The two usage masks count as layout parameters even without the flag.
    return moduleSelector || (record->flags & AM_ParamFlagChangesLayout) || record->index == modU1Index ||
           record->index == modU2Index;
}

void AM_View_Interface::setPage(int32_t page)
{
    // A negative index means there is no page parameter. The pane itself is switched by
    // parameterChanged, which recognises the page parameter on its way to the controls.
    if (pageIndex >= 0) {
        setValue(pageIndex, static_cast<float>(page));
    }
}
