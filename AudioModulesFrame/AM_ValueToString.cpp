/*
 * Turns parameter values into display text, with one formatter object per unit or style, kept in a
 * tree that is searched by name. A formatter receives the definition, the value and an optional
 * owner that supplies change flags and names; the kind in the definition decides between its own
 * layout and the generic text. The shared helpers pick the number of decimals by size, so that
 * large values stay short and small ones stay precise. The registry holds the top-level chain
 * through its root and refuses a second formatter of the same name. When a definition or a needed
 * value is null, the text buffer is left as it was.
 */
#include "AudioModulesFrame/AM_ValueToString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Whole-number conversions saturate instead of overflowing the int32 (a NaN
// gives 0): values come from parameter storage and automation.
int32_t toInt32(double value) noexcept
{
    // NaN is the one value unequal to itself. It must be caught here because the clamp would let
    // it through, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<int32_t>::max());
    // The clamp has to precede the cast, since converting a double outside the int32 range is
    // undefined behaviour.
    return static_cast<int32_t>(std::clamp(value, low, high));
}

// floor(v + 0.5): halves round up.
int32_t rounded(double value) noexcept { return toInt32(std::floor(value + 0.5)); }

// The integer part, toward zero.
int32_t truncated(double value) noexcept { return toInt32(value); }

bool isWholeNumberKind(int32_t kind) { return kind == AM_ParamTypeInteger; }
bool isRealKind(int32_t kind) { return kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed; }
bool isOwnKind(int32_t kind) { return isWholeNumberKind(kind) || isRealKind(kind); }

// The prologue of the unit formatters: nothing without a record or a value,
// the generic text (written by `generic`) for kinds they do not format; true
// when the formatter writes the value itself.
template <typename Generic>
bool formatsOwnKind(const ParamDef* def, const float* value, Generic&& generic)
{
    if (!def || !value)
        return false;
    if (!isOwnKind(def->kind())) {
        // The fallback has already written the text, so false tells the caller to return at once,
        // just as it does when there is nothing to write.
        generic();
        return false;
    }
    return true;
}

// Hertz and milliseconds: the thousand unit from 1000 on (whole numbers too,
// rounded), else no decimal from 100, one from `oneDecimalFrom`, two below.
void printWithThousandUnit(AM_TextBuffer text, bool whole, double v, const char* unit, const char* thousandUnit,
                           double oneDecimalFrom)
{
    // The limit is tested on the rounded number here: a whole-number 999.6 becomes 1000 and prints
    // as 1.00kHz. A real 999.6 is compared unrounded below and prints as 1000Hz.
    if (whole) {
        const int32_t n = rounded(v);
        if (n < 1000)
            printFormatted(text, "%d%s", n, unit);
        else
            printFormatted(text, "%.2f%s", v / 1000.0, thousandUnit);
    } else if (v >= 1000.0) {
        printFormatted(text, "%.2f%s", v / 1000.0, thousandUnit);
    } else if (v >= 100.0) {
        printFormatted(text, "%.0f%s", v, unit);
    } else if (v >= oneDecimalFrom) {
        printFormatted(text, "%.1f%s", v, unit);
    } else {
        // Negative real values end up here whatever their size, because the tests above compare
        // the signed value: -500 prints with two decimals.
        printFormatted(text, "%.2f%s", v, unit);
    }
}

// Decibels and inches per second, by magnitude: whole numbers rounded, no
// decimal from `noDecimalFrom`, one from 10, two below.
void printByMagnitude(AM_TextBuffer text, bool whole, double v, const char* unit, double noDecimalFrom)
{
    // The sign is ignored when the decimals are chosen, so -12.34 and 12.34 both get one decimal.
    const double magnitude = std::fabs(v);
    if (whole)
        printFormatted(text, "%d%s", rounded(v), unit);
    else if (magnitude >= noDecimalFrom)
        printFormatted(text, "%.0f%s", v, unit);
    else if (magnitude >= 10.0)
        printFormatted(text, "%.1f%s", v, unit);
    else
        printFormatted(text, "%.2f%s", v, unit);
}

// The fine-adjustment flag: bit 0 of the current control's last change flags.
bool fineAdjustment(const AM_ValueToStringOwner* owner)
{
    uint32_t flags = 0;
    // The flags are looked at only after the owner has reported a current control; without an
    // owner or a control the coarse layout is used.
    return owner && owner->getCurrentControlChangeFlags(flags) && (flags & 1u) != 0;
}

// Depth first over node, its subtree, then its following siblings; the sibling
// chain is walked iteratively so a long chain does not deepen the stack.
AM_ValueToStringObject* searchFormatters(AM_Tree* start, const char* wanted)
{
    for (AM_Tree* node = start; node; node = node->getNextSibling()) {
        // A node of another type is skipped as a match, but its children are still searched.
        auto* formatter = dynamic_cast<AM_ValueToStringObject*>(node);
        // Within the 32-byte field: a wanted name of 32 or more characters never matches.
        if (formatter && std::strncmp(formatter->getName(), wanted, FixedString32::capacity) == 0)
            return formatter;
        // Recursion is spent on depth alone. A match inside this subtree wins over one in a later
        // sibling.
        if (AM_ValueToStringObject* found = searchFormatters(node->getFirstChild(), wanted))
            return found;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

AM_ValueToStringObject::AM_ValueToStringObject(const char* initialName)
{
    // A null name is stored as an empty one.
    assignFixedString32(name, initialName ? initialName : "");
}

AM_ValueToStringObject* AM_ValueToStringObject::findValueToString(const char* wanted)
{
    // The search begins at this object and includes the siblings after it, not those before it, so
    // only a call on the first sibling covers the whole chain.
    return wanted ? searchFormatters(this, wanted) : nullptr;
}

bool AM_ValueToStringObject::acceptsParameter(const ParamDef*) const
{
    return true;
}

void AM_ValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                           const float* value, AM_TextBuffer text) const
{
    genericValueToString(owner, def, value, text);
}

void AM_ValueToStringObject::genericValueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                                  const float* value, AM_TextBuffer text) const
{
    if (!def || !value)
        return;
    const double v = *value;
    switch (def->kind()) {
    case AM_ParamTypeReal:
    case AM_ParamTypeRealFixed:
        printFormatted(text, "%.2f", v);
        return;
    case AM_ParamTypeInteger:
        // The generic text drops the fraction, while the unit formatters round: 2.9 gives 2 here
        // and 3 there.
        printFormatted(text, "%d", truncated(v));
        return;
    case AM_ParamTypeParamIndex: {
        const int32_t index = truncated(v);
        // The comparison follows truncation, so -1.5 also reads as none, whereas -0.5 becomes
        // index 0.
        if (index == -1) {
            printFormatted(text, "none");
            return;
        }
        // Names can only come from the owner. If the owner, the record or the module name is
        // missing, the buffer is left unchanged.
        if (!owner)
            return;
        const ParamDef* record = owner->getParameterRecord(index);
        const char* moduleName = record ? owner->getModuleShortName(record->moduleId) : nullptr;
        if (!moduleName)
            return;
        // Both names are fixed-size fields that need not be terminated.
        const std::string_view module(moduleName, strnlen(moduleName, FixedString32::capacity));
        printFormatted(text, "%s: %s", module, record->longNameView());
        return;
    }
    // Kinds without a layout still produce text, so the caller does not go on showing an earlier
    // value.
    default:
        printFormatted(text, "unknown value");
        return;
    }
}

// ---------------------------------------------------------------------------

void AM_RatioValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                                const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    // Precision falls as the ratio grows: a real 1.5 prints as 1.50 : 1, 4 as 4.0 : 1 and 20 as 20
    // : 1. The whole-number form has no spaces, as in 4:1.
    const double v = *value;
    if (isWholeNumberKind(def->kind()))
        printFormatted(text, "%d:1", rounded(v));
    else if (v >= 10.0)
        printFormatted(text, "%.0f : 1", v);
    else if (v >= 2.0)
        printFormatted(text, "%.1f : 1", v);
    else
        printFormatted(text, "%.2f : 1", v);
}

void AM_HertzValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                                const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    // Two decimals are kept up to 10, so 5.5 prints as 5.50Hz.
    printWithThousandUnit(text, isWholeNumberKind(def->kind()), *value, "Hz", "kHz", 10.0);
}

void AM_MsecValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                               const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    // One decimal starts at 1 here, so 5.5 prints as 5.5ms and only values below 1 show two.
    printWithThousandUnit(text, isWholeNumberKind(def->kind()), *value, "ms", "s", 1.0);
}

void AM_PercentValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                                  const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    // Fine adjustment affects real kinds only: 12.34 prints as 12%, or as 12.34% while the flag is
    // set. Whole-number kinds ignore it.
    const bool fine = fineAdjustment(owner);
    const double v = *value;
    if (isWholeNumberKind(def->kind()))
        printFormatted(text, "%d%%", rounded(v));
    else if (fine)
        printFormatted(text, "%.2f%%", v);
    else if (v >= 10.0)
        printFormatted(text, "%.0f%%", v);
    else
        printFormatted(text, "%.1f%%", v);
}

void AM_MixValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                              const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    const bool fine = fineAdjustment(owner);
    const double v = *value;
    // The second number is the value and the first its complement to 100. A value within 0.005 of
    // a whole number prints short, so 30 gives 70 : 30, while 30.5 gives 69.50 : 30.50. The kind
    // plays no part, and the fine flag forces the long form.
    const int32_t n = rounded(v);
    if (!fine && std::fabs(v - n) <= 0.005)
        printFormatted(text, "%d : %d", 100 - n, n);
    else
        printFormatted(text, "%.2f : %.2f", 100.0 - v, v);
}

void AM_BalanceValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                                  const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    const bool fine = fineAdjustment(owner);
    const double v = *value;
    // Each side is doubled and capped at 100, so the centre leaves both full: 50 gives 100 : 100,
    // 25 gives 100 : 50 and 75 gives 50 : 100.
    const double left = std::min((100.0 - v) * 2.0, 100.0);
    const double right = std::min(v * 2.0, 100.0);
    if (fine)
        printFormatted(text, "%.1f : %.1f", left, right);
    else
        printFormatted(text, "%d : %d", rounded(left), rounded(right));
}

void AM_DBValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                             const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    printByMagnitude(text, isWholeNumberKind(def->kind()), *value, "dB", 99.9999);
}

void AM_IpsValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                              const float* value, AM_TextBuffer text) const
{
    if (!formatsOwnKind(def, value, [&] { genericValueToString(owner, def, value, text); }))
        return;
    // Decimals end at 50 here: 12.5 prints as 12.5ips and 60 as 60ips.
    printByMagnitude(text, isWholeNumberKind(def->kind()), *value, "ips", 50.0);
}

AM_BtnValueToStringObject::AM_BtnValueToStringObject(const char* name, const char* offText, const char* onText)
    : AM_ValueToStringObject(name), offText(offText), onText(onText)
{
}

void AM_BtnValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                              const float* value, AM_TextBuffer text) const
{
    if (!def || !value)
        return;
    // A two-state text suits whole-number kinds only; a real value is shown as a number instead.
    if (!isWholeNumberKind(def->kind()))
        return genericValueToString(owner, def, value, text);
    // Written as an argument, not as the format: a '%' in a text stays literal.
    const char* chosen = truncated(*value) > 0 ? onText : offText;
    // The choice was made on the truncated value, so 0.9 and negative values pick the off text. A
    // null text prints as an empty string.
    printFormatted(text, "%s", chosen ? chosen : "");
}

void AM_EmptyValueToStringObject::valueToString(const AM_ValueToStringOwner*, const ParamDef* def, const float*,
                                                AM_TextBuffer text) const
{
    // The value is not consulted, so a null value still clears the text; only a missing definition
    // leaves the buffer alone.
    if (!def)
        return;
    printFormatted(text, "");
}

void AM_UnitValueToStringObject::valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def,
                                               const float* value, AM_TextBuffer text) const
{
    if (!def || !value)
        return;
    // These formatters are private to this method and shared by its callers, so units are resolved
    // without a registry. They are built on the first call that gets this far.
    static const AM_HertzValueToStringObject hertz("hertz");
    static const AM_MsecValueToStringObject msec("msec");
    static const AM_PercentValueToStringObject percent("percent");
    static const AM_DBValueToStringObject decibel("dbval");
    // The unit must match exactly, including case: "hz" would take the generic path below.
    const std::string_view unit = def->unitView();
    const AM_ValueToStringObject* named = nullptr;
    if (unit == "Hz")
        named = &hertz;
    else if (unit == "ms")
        named = &msec;
    else if (unit == "%")
        named = &percent;
    else if (unit == "dB")
        named = &decibel;
    if (named) {
        // The owner is passed on, so a percent value still follows the fine-adjustment flag.
        named->valueToString(owner, def, value, text);
        return;
    }
    // Zero-filled because the generic formatter may write nothing; an empty first character then
    // shows that no text was made.
    char number[valueTextCapacity] = {};
    genericValueToString(owner, def, value, AM_TextBuffer{number, sizeof number});
    // The unit follows only real numbers and integers, so a parameter name, none or unknown value
    // is not given one.
    if (unit.empty() || number[0] == 0 || !isOwnKind(def->kind()))
        printFormatted(text, "%s", number);
    else
        printFormatted(text, "%s %s", number, unit);
}

// ---------------------------------------------------------------------------

AM_ValueToStringRegistry::~AM_ValueToStringRegistry()
{
    delete root; // the root owns its siblings
}

AM_ValueToStringObject* AM_ValueToStringRegistry::addValueToStringObject(
    std::unique_ptr<AM_ValueToStringObject> formatter)
{
    if (!formatter)
        return nullptr;
    if (!root) {
        root = formatter.release();
    } else {
        // The search has to come before the release: on a duplicate the caller gets the formatter
        // already present, which may not be the one it offered.
        if (AM_ValueToStringObject* existing = root->findValueToString(formatter->getName()))
            return existing; // the offered one is deleted with its unique_ptr
        // From here the tree owns the object, and the returned pointer is for use only, not for
        // deletion.
        AM_ValueToStringObject* added = formatter.release();
        root->appendSibling(added);
        added->setHost(host);
        return added;
    }
    // Reached only for the first formatter, which becomes the root and needs no duplicate check.
    root->setHost(host);
    return root;
}

AM_ValueToStringObject* AM_ValueToStringRegistry::findValueToStringObject(const char* name) const
{
    return root ? root->findValueToString(name) : nullptr;
}

void AM_ValueToStringRegistry::addStandardFormatters()
{
    // In an empty registry this one becomes the root. Calling the method again adds nothing,
    // because each name is then found and the new object is dropped.
    addValueToStringObject(std::make_unique<AM_ValueToStringObject>("generic"));
    addValueToStringObject(std::make_unique<AM_RatioValueToStringObject>("ratio"));
    addValueToStringObject(std::make_unique<AM_HertzValueToStringObject>("hertz"));
    addValueToStringObject(std::make_unique<AM_MsecValueToStringObject>("msec"));
    addValueToStringObject(std::make_unique<AM_PercentValueToStringObject>("percent"));
    addValueToStringObject(std::make_unique<AM_MixValueToStringObject>("mix"));
    addValueToStringObject(std::make_unique<AM_BalanceValueToStringObject>("balance"));
    addValueToStringObject(std::make_unique<AM_DBValueToStringObject>("dbval"));
    addValueToStringObject(std::make_unique<AM_IpsValueToStringObject>("ips"));
    addValueToStringObject(std::make_unique<AM_BtnValueToStringObject>("onoff", "Off", "On"));
    addValueToStringObject(std::make_unique<AM_EmptyValueToStringObject>("empty"));
    addValueToStringObject(std::make_unique<AM_BtnValueToStringObject>("onetwo", "1", "2"));
}

int32_t AM_ValueToStringRegistry::getCount() const
{
    int32_t count = 0;
    // Counts the top-level chain only; a formatter nested below another can be found by name but
    // is not included here.
    for (AM_Tree* node = root; node; node = node->getNextSibling())
        ++count;
    return count;
}
