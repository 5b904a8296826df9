#pragma once
// Value-to-string formatters: small named objects that turn a parameter value
// into its display text ("440Hz", "-6.00dB", "70 : 30", "On"), and the chain
// that keeps them and finds them by name.
//
// Design note:
// - Each formatter is an AM_Tree node with a FixedString32 name; the chain's
//   root owns the others as its siblings, so deleting the root deletes all.
// - Formatters hold no changing state; they run on the editor (main) thread.
// - The text buffer is bounded: valueToString writes through AM_TextBuffer and
//   cuts what does not fit. The longest text is "module: long name" (31 + 2 +
//   60 characters), so callers give valueTextCapacity (128) bytes; the array
//   overload refuses smaller arrays at compile time.

#include "AudioModulesFrame/ObjectTree/AM_Object.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FixedString.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Bytes a caller provides for a value text, terminator included.
inline constexpr std::size_t valueTextCapacity = 128;

// What the formatters ask of their owner, the view manager of the control that
// wants a text. The view manager implements it; tests use a fake.
class AM_ValueToStringOwner {
public:
    virtual ~AM_ValueToStringOwner() = default;
    // [main] The flags of the current control's last parameter change (bit 0:
    // fine adjustment); false when there is no current control.
    virtual bool getCurrentControlChangeFlags(uint32_t& flags) const = 0;
    // [main] The engine's record of the parameter with that catalogue index, or null.
    virtual const ParamDef* getParameterRecord(int32_t index) const = 0;
    // [main] The short name (a 32-byte field) of the module with that id, or null.
    virtual const char* getModuleShortName(int32_t moduleId) const = 0;
};

// "generic": plain numbers by type code, and the parameter named by a
// parameter-index value. Base of the other kinds.
class AM_ValueToStringObject : public AM_Tree {
public:
    // [main] name is cut to 31 characters.
    explicit AM_ValueToStringObject(const char* name = "generic");

    // [any] The formatter's name.
    const char* getName() const override { return name.c_str(); }
    // [main] Renames it; the registry sets names after construction.
    void setName(const char* newName) { assignFixedString32(name, newName); }

    // [main] The formatter of that name (exact, within 32 bytes) among this
    // node, its subtree and its following siblings, depth first; null if none.
    virtual AM_ValueToStringObject* findValueToString(const char* wanted);

    // [main] Whether the formatter may serve a parameter of that definition;
    // yes for every definition. Controls ask before they keep a formatter.
    virtual bool acceptsParameter(const ParamDef* def) const;

    // [main] Writes the display text of *value for a parameter of that
    // definition; nothing without a definition. owner may be null (no fine
    // flag, no parameter names).
    virtual void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                               AM_TextBuffer text) const;

    // [main] The same into an array of at least valueTextCapacity bytes.
    template <std::size_t N>
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       char (&text)[N]) const
    {
        static_assert(N >= valueTextCapacity, "value texts need valueTextCapacity bytes");
        valueToString(owner, def, value, AM_TextBuffer{text, N});
    }

protected:
    // The generic behaviour that the kinds fall back to.
    void genericValueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                              AM_TextBuffer text) const;

    FixedString32 name{};
};

// "ratio": "4.0 : 1", whole numbers "4:1".
class AM_RatioValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "hertz": "2.50Hz", "12.5Hz", "440Hz", "1.50kHz".
class AM_HertzValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "msec": "0.50ms", "5.0ms", "250ms", "2.00s".
class AM_MsecValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "percent": "5.0%", "50%"; two decimals while adjusted finely.
class AM_PercentValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "mix": the complement to 100 first, "70 : 30".
class AM_MixValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "balance": both sides at full level in the middle, "100 : 50".
class AM_BalanceValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "dbval": "-6.00dB", "-24.0dB", "-120dB".
class AM_DBValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "ips": inches per second, "7.50ips", "15.0ips", "60ips".
class AM_IpsValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "onoff", "onetwo": one of two texts for whole-number values.
class AM_BtnValueToStringObject : public AM_ValueToStringObject {
public:
    // [main] The texts are not owned and must outlive the formatter (literals).
    AM_BtnValueToStringObject(const char* name, const char* offText, const char* onText);
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;

    const char* offText; // values of 0 and below
    const char* onText;  // values above 0
};

// "empty": no text at all.
class AM_EmptyValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// "unit": the text hosts and the editor show for a parameter's value: the
// formatter its unit text names ("Hz" hertz, "ms" msec, "%" percent, "dB"
// dbval), otherwise the generic number followed by a space and the unit
// ("12 st"); the generic text alone without a unit. The adapters' value texts
// and the knobs' value displays both come from here, so they read alike.
class AM_UnitValueToStringObject : public AM_ValueToStringObject {
public:
    using AM_ValueToStringObject::AM_ValueToStringObject;
    using AM_ValueToStringObject::valueToString;
    void valueToString(const AM_ValueToStringOwner* owner, const ParamDef* def, const float* value,
                       AM_TextBuffer text) const override;
};

// The chain of formatters that the view manager owns: the first one added is
// the root and owns the rest. [main]
class AM_ValueToStringRegistry {
public:
    // [main] host, when given, is handed to every formatter that joins.
    explicit AM_ValueToStringRegistry(AM_ObjectHost* host = nullptr) : host(host) {}
    ~AM_ValueToStringRegistry();
    AM_ValueToStringRegistry(const AM_ValueToStringRegistry&) = delete;
    AM_ValueToStringRegistry& operator=(const AM_ValueToStringRegistry&) = delete;

    // [main] Appends the formatter unless one of its name is in the chain; answers
    // the chain's formatter of that name. A refused formatter is deleted.
    AM_ValueToStringObject* addValueToStringObject(std::unique_ptr<AM_ValueToStringObject> formatter);

    // [main] The formatter of that name, or null (also for an empty chain).
    AM_ValueToStringObject* findValueToStringObject(const char* name) const;

    // [main] Adds, in this order, "generic", "ratio", "hertz", "msec", "percent",
    // "mix", "balance", "dbval", "ips", "onoff", "empty" and "onetwo". Called once
    // when the editor is set up.
    void addStandardFormatters();

    // [main] The root of the chain (null while empty) and the chain's length.
    AM_ValueToStringObject* getRoot() const { return root; }
    int32_t getCount() const;

private:
    AM_ObjectHost* host;
    AM_ValueToStringObject* root = nullptr;
};
