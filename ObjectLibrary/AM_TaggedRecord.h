#pragma once
// Tagged-record syntax of the preferences file and the GUI script with its
// skins: one record per line, a keyword followed by name='value' attributes:
//
//   CONTROL type='Knob' name='Cutoff' bounds='10.00 20.00 40.00 40.00' parent='Main'
//
// Design note:
// - AttributeLine holds one tokenized line in fixed buffers (1024 bytes of
//   tokens, 32 tokens, 128 bytes of numeric value, 16 numbers per list), so a
//   reader needs no allocation per line.
// - Skins and the preferences file are outside input (themes come from
//   downloaded sound sets): everything beyond those bounds is dropped, never
//   written past a buffer, and reported through overflow() so that the reader
//   can log the file and line.
// - Names and values share one token list: a value equal to an attribute name
//   can be taken for it, '=' and tabs inside quotes become blanks and an empty
//   value ('') makes no token. Writers of these files must not emit such values.
// - An AttributeLine belongs to one reader thread; the attribute table is constant.

#include <cstdint>

// Value types of the attribute table.
enum class AM_AttributeType : int32_t {
    IntList = 0,
    UnsignedList = 1,
    FloatList = 2,
    String = 3,
    HexList = 4,
};

struct AM_AttributeTableEntry {
    char name[36];
    AM_AttributeType type;
};

// The attributes both readers use; readers name an attribute by its entry number.
inline constexpr int32_t attributeTableSize = 46;
extern const AM_AttributeTableEntry attributeTable[attributeTableSize];

class AttributeLine {
public:
    static constexpr int32_t tokenBufferSize = 1024;
    static constexpr int32_t valueAreaSize = 128;
    static constexpr int32_t maxValues = 16;
    static constexpr int32_t maxItems = 32;

    // Bits of overflow(): what of the line or the last lookups did not fit.
    enum Overflow : uint32_t {
        TooManyTokens = 0x1,  // tokens after the 31st behind the keyword were dropped
        TokenTextCut = 0x2,   // characters beyond the 1023 bytes of token text were dropped
        ValueTooLong = 0x4,   // a numeric value was longer than 127 characters; its rest was not parsed
        ListTooLong = 0x8,    // a numeric list had more than 16 numbers; the rest was not parsed
    };

    // [any] Clears the token count, the three value arrays and the overflow
    // bits; readers call it before each line.
    void clear() noexcept;

    // [any] Reads one line of text[position .. end) into the record and leaves
    // position after the line's end (a zero byte, LF or CR, consumed). Never
    // reads at or past end. Resets the tokens, the count and the overflow bits;
    // the value arrays keep their contents.
    void tokenize(int32_t& position, const char* text, int32_t end) noexcept;

    // [any] The value of the attribute of that table entry (the token after the
    // first token equal to its name) or null with found 0. For numeric entries
    // also parses the blank-separated list into the matching value array and
    // sets found to the number of pieces parsed (at most 16); a piece without a
    // number counts and stores what the scanner stores.
    const char* getAttribute(uint32_t entry, int32_t& found) noexcept;

    // [any] Index of the last token; items 0 to count() are the tokens.
    int32_t count() const noexcept { return tokenCount; }
    // [any] Token i (0 = keyword) for 0 <= i <= count(), else null.
    const char* item(int32_t index) const noexcept;
    // [any] Overflow bits since the last tokenize.
    uint32_t overflow() const noexcept { return overflowBits; }

    float floatValues[maxValues] = {};
    int32_t intValues[maxValues] = {};
    uint32_t hexValues[maxValues] = {};

private:
    char tokens[tokenBufferSize] = {};
    char valueArea[valueAreaSize] = {};
    int32_t tokenCount = 0;
    // Offsets into tokens rather than pointers, so that a copied record stays valid.
    int16_t items[maxItems] = {};
    uint32_t overflowBits = 0;
};
