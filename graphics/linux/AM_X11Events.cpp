/*
 * Turns X state masks, key symbols, button numbers and timestamps into plain values without a
 * connection or any stored state, so each result depends on the arguments alone. A key goes
 * through translateKey, which tries the fixed table on the unshifted symbol and, under Shift, only
 * the numeric characters on the shifted one. Zero means "no key" throughout, which lets one lookup
 * fall through to the next.
 */
#include "graphics/linux/AM_X11Events.h"

#include <xcb/xproto.h>

namespace AM_X11Input {

namespace {

// Key symbols (X11 keysymdef values) of the key table.
constexpr std::uint32_t kSymBackSpace = 0xFF08;
constexpr std::uint32_t kSymTab = 0xFF09;
constexpr std::uint32_t kSymReturn = 0xFF0D;
constexpr std::uint32_t kSymEscape = 0xFF1B;
constexpr std::uint32_t kSymLeft = 0xFF51;
constexpr std::uint32_t kSymUp = 0xFF52;
constexpr std::uint32_t kSymRight = 0xFF53;
constexpr std::uint32_t kSymDown = 0xFF54;
constexpr std::uint32_t kSymKpEnter = 0xFF8D;
constexpr std::uint32_t kSymKpAdd = 0xFFAB;
constexpr std::uint32_t kSymKpSubtract = 0xFFAD;
constexpr std::uint32_t kSymKpDecimal = 0xFFAE;
constexpr std::uint32_t kSymKp0 = 0xFFB0;
constexpr std::uint32_t kSymKp9 = 0xFFB9;
constexpr std::uint32_t kSymF1 = 0xFFBE;
constexpr std::uint32_t kSymF5 = 0xFFC2;

// The typed-value characters: digits, "+", "-" and "." as themselves.
int numericKey(std::uint32_t symbol)
{
    if (symbol >= '0' && symbol <= '9')
        return static_cast<int>(symbol);
    if (symbol == '+' || symbol == '-' || symbol == '.')
        return static_cast<int>(symbol);
    // Keypad digits are consecutive symbols: 0xFFB7 is 7 above kSymKp0 and gives '0' + 7 = '7'.
    if (symbol >= kSymKp0 && symbol <= kSymKp9)
        return static_cast<int>('0' + (symbol - kSymKp0));
    switch (symbol) {
    case kSymKpAdd: return '+';
    case kSymKpSubtract: return '-';
    case kSymKpDecimal: return '.';
    default: return 0;
    }
}

int tableKey(std::uint32_t symbol)
{
    switch (symbol) {
    case ' ': return ' ';
    case 'C': return 'C';
    case 'L': return 'L';
    case 'u':
    case 'U':
    case 'z':
    case 'Z': return 'u';
    case 'f':
    case 'l':
    case 'r':
    case 't':
    case 'x': return static_cast<int>(symbol);
    case kSymBackSpace: return kKeyBackspace;
    case kSymTab: return kKeyTab;
    case kSymReturn:
    case kSymKpEnter: return kKeyReturn;
    case kSymEscape: return kKeyEscape;
    case kSymLeft: return kKeyLeft;
    case kSymRight: return kKeyRight;
    case kSymUp: return kKeyUp;
    case kSymDown: return kKeyDown;
    default: break;
    }
    // Function keys become letters by their distance from F1: 0xFFC0 is 2 above kSymF1 and gives
    // 's'. The array needs one entry for each symbol in the tested range.
    if (symbol >= kSymF1 && symbol <= kSymF5) {
        static constexpr char functionKeys[] = {'g', 'c', 's', 'i', 'h'};
        return functionKeys[symbol - kSymF1];
    }
    return numericKey(symbol);
}

} // namespace

int modifierFlags(std::uint16_t state)
{
    int flags = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        flags |= AM_InputModifier::SHIFT;
    if (state & (XCB_MOD_MASK_1 | XCB_MOD_MASK_5))
        flags |= AM_InputModifier::CONTEXT;
    if (state & XCB_MOD_MASK_4)
        flags |= AM_InputModifier::SUPER;
    if (state & XCB_MOD_MASK_CONTROL)
        flags |= AM_InputModifier::CONTROL;
    return flags;
}

// The unshifted symbol wins, so '5' with Shift stays '5' whatever column 1 holds. With '=' and '+'
// in the columns, Shift gives '+' and no Shift gives 0.
int translateKey(std::uint32_t unshifted, std::uint32_t shifted, std::uint16_t state)
{
    if (const int key = tableKey(unshifted))
        return key;
    if (state & XCB_MOD_MASK_SHIFT)
        return numericKey(shifted);
    return 0;
}

float wheelStep(int button)
{
    if (button == 4)
        return 1.0f;
    if (button == 5)
        return -1.0f;
    return 0.0f;
}

bool isDoubleClick(bool hadPrevious, std::uint32_t previousTime, std::uint32_t pressTime)
{
    // Unsigned subtraction survives the clock's wrap: 0xFFFFFFF0 to 0x10 is 32 ms, a double click.
    // Exactly 200 ms is not one.
    return hadPrevious && static_cast<std::uint32_t>(pressTime - previousTime) < kDoubleClickMs;
}

} // namespace AM_X11Input
