#pragma once
// Formatted text engine: the framework's own printf/scanf replacement.
//
// Every call works in two passes: the arguments are collected into a
// FormatArguments table according to the format, then a renderer (printing)
// or a scanner (parsing) consumes the table. Conversions (no flags or widths):
//   %d %u %x %X %c   32-bit integers          %s   text (null prints "NULL")
//   %m %M            note name + octave        %S   AM_String object
//   %f  %.Nf %.-f    fixed point, round half to even (default precision 2)
//   %v               four floats (pointer), precision 2, blank separated
//   %%               one '%'
// Length modifiers as C has them (design decision: C++ callers pass sizes
// and 64-bit counts): hh h l ll z j t before d u x X give the width of char,
// short, long, long long, size_t, intmax_t and ptrdiff_t (printing converts
// the argument to that width, signed for d, unsigned otherwise; scanning
// needs a target of that width); l before c is %c; l and L before f, and
// between a precision's digits and its 'f' ("%.3lf"), change nothing when
// printing (a long double prints as a double) and scanning stores by the
// target's type. A modifier before any other conversion is no conversion:
// the '%' is dropped and the rest is ordinary text (the logger skips three
// characters as it does for every unknown conversion).
// A '%' before any other character is dropped and the character is ordinary
// text; a malformed precision prints "format mismatch error" on stdout.
//
// Bounded destinations (design decision): the front ends are variadic
// templates that record each argument's type and, for character arrays, their
// size. Therefore
// - printFormatted never writes past its destination: a char[N] destination
//   is bounded by N, a plain pointer must be wrapped as AM_TextBuffer{p, cap}
//   (there is deliberately no unbounded char* overload). Output that does not
//   fit is cut and still zero-terminated.
// - %s scanning into a char[N] or an AM_TextBuffer target stores at most
//   capacity-1 characters and skips the rest of the field (the scan stays in
//   step with the source). A %s target given as a plain char* (size unknown)
//   receives only a terminating zero and is not counted: wrap it.
// - Scan targets are type checked: %d/%u/%x/%X need a 32-bit integer (with a
//   length modifier, an integer of its width), %f a float (or double or long
//   double, stored as such), %c a char. A mismatching target is treated like a
//   null target (nothing stored, not counted).
// - Missing arguments make the consuming pass throw AM_FormatError with the
//   texts "Error in getNextInt", "Error in getNextDouble", "Error in
//   getNextPtr". Surplus arguments are ignored.
// - Reading a %s argument given as char[N], std::string or std::string_view
//   stops at its size even when no terminating zero comes.
// - Printing checks pointer arguments too: %s needs a char pointer, %S an
//   AM_String pointer, %v a pointer to (at least four) floats; void* passes.
//   A mismatching pointer prints like a null one ("NULL", or nothing for %S).
// Other decisions: "%.f" is malformed in both passes (writes 'f'); precisions
// above 18 are written as 18; NaN and infinities print "NaN", "inf", "-inf";
// note numbers below 0 use floor division (-1 gives "B-1", -12 "C-1").
//
// Thread safety: no shared state; every call may run on any thread
// (the audio thread included: no allocation, except formatText).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

class AM_String;

/// A size-carrying destination: `capacity` bytes at `data`, terminating zero
/// included.
struct AM_TextBuffer
{
    char* data = nullptr;
    std::size_t capacity = 0;
};

/// Thrown when the consuming pass needs more arguments than were collected.
class AM_FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One argument as recorded by the collecting pass.
struct FormatSlot
{
    /// What a pointer argument points to (scan targets are checked against it).
    enum class Target : std::uint8_t { Unknown, Char, Int16, Int32, Int64, Float, Double, LongDouble, StringObject, Other };

    enum class Kind : std::uint8_t { Int, Double, Pointer };

    // Left uninitialised by default: a table fills only the slots it uses.
    union {
        // Integers as given, widened to 64 bits (signed ones sign-extended);
        // a conversion takes the width its length modifier names.
        std::int64_t i;
        double d;
        const void* p;
    };
    /// Pointer arguments: the size of the array behind it, valid when
    /// `bounded` is set (an empty std::string_view is bounded with 0).
    /// For readable texts the bound of characters read, for writable buffers
    /// the bytes that may be written, terminating zero included.
    std::size_t capacity;
    Target target;
    bool bounded;
    bool writable;
    Kind kind;
};

/// The argument table shared by the two passes.
struct FormatArguments
{
    static constexpr int kMaxSlots = 100;

    FormatSlot slots[kMaxSlots];
    std::int32_t readIndex = 0;
    std::int32_t count = 0;

    /// Collecting pass: walks the format and takes one of the given values per
    /// conversion (converted to the kind the conversion needs). Clears read
    /// index and count first. Prints "format mismatch error" for a malformed
    /// precision. [any]
    void collect(const char* format, const FormatSlot* values, int valueCount, bool scan);

    /// Consuming pass: the next slot; throws AM_FormatError when exhausted.
    std::int32_t nextInt();
    /// The next integer slot whole (64 bits), for length modifiers; the same
    /// error as nextInt.
    std::int64_t nextWideInt();
    double nextDouble();
    const FormatSlot& nextPointer();
};

/// Longest text formatFixedPoint writes (sign, 309 integer digits, point, 18 digits).
inline constexpr std::size_t kFixedPointMaxChars = 330;

/// Fixed-point conversion with round-half-to-even at `precision` digits
/// (0 truncates toward zero). Writes at most dest.capacity characters and no
/// terminating zero; returns the count written. [any]
int formatFixedPoint(AM_TextBuffer dest, std::int32_t precision, double value);

/// Renders `format` with the table into dest (bounded, always terminated when
/// capacity > 0); returns the characters written without the zero. Null data
/// or format gives 0. `truncated`, when given, tells whether output was cut.
/// [any]
int renderFormatted(AM_TextBuffer dest, const char* format, FormatArguments table,
                    bool* truncated = nullptr);

/// Scans `source` by `format` into the table's pointers; returns the number
/// of counted conversions. A null source or format gives 0. [any]
int scanWithArguments(const char* source, const char* format, FormatArguments table);
int scanWithArguments(std::string_view source, const char* format, FormatArguments table);

namespace AM_FormatDetail {

template <class T>
constexpr FormatSlot::Target targetOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        return FormatSlot::Target::Unknown;
    else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char> ||
                       std::is_same_v<U, unsigned char>)
        return FormatSlot::Target::Char;
    else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, bool> && sizeof(U) == 2)
        return FormatSlot::Target::Int16;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 4)
        return FormatSlot::Target::Int32;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8)
        return FormatSlot::Target::Int64;
    else if constexpr (std::is_same_v<U, float>)
        return FormatSlot::Target::Float;
    else if constexpr (std::is_same_v<U, double>)
        return FormatSlot::Target::Double;
    else if constexpr (std::is_same_v<U, long double>)
        return FormatSlot::Target::LongDouble;
    else if constexpr (std::is_same_v<U, AM_String>)
        return FormatSlot::Target::StringObject;
    else
        return FormatSlot::Target::Other;
}

inline FormatSlot pointerSlot(const void* pointer, std::size_t capacity, FormatSlot::Target target,
                              bool writable)
{
    FormatSlot slot{};
    slot.kind = FormatSlot::Kind::Pointer;
    slot.p = pointer;
    slot.capacity = capacity;
    slot.bounded = capacity > 0;
    slot.target = target;
    slot.writable = writable;
    return slot;
}

// Readable texts whose length is known: even an empty one is bounded, so its
// (possibly unterminated) data is never read.
inline FormatSlot boundedTextSlot(const char* text, std::size_t length)
{
    FormatSlot slot = pointerSlot(text, length, FormatSlot::Target::Char, false);
    slot.bounded = true;
    return slot;
}

template <class T>
FormatSlot makeSlot(T&& argument)
{
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, AM_TextBuffer>) {
        // An empty buffer is no target at all.
        return pointerSlot(argument.capacity ? argument.data : nullptr, argument.capacity,
                           FormatSlot::Target::Char, true);
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
        using E = std::remove_extent_t<std::remove_reference_t<T>>;
        constexpr bool isConst = std::is_const_v<E>;
        return pointerSlot(&argument[0], sizeof(argument) / sizeof(E), targetOf<E>(), !isConst);
    } else if constexpr (std::is_same_v<D, std::string>) {
        return boundedTextSlot(argument.c_str(), argument.size());
    } else if constexpr (std::is_same_v<D, std::string_view>) {
        return boundedTextSlot(argument.data() ? argument.data() : "", argument.size());
    } else if constexpr (std::is_null_pointer_v<D>) {
        return pointerSlot(nullptr, 0, FormatSlot::Target::Unknown, false);
    } else if constexpr (std::is_pointer_v<D>) {
        using E = std::remove_pointer_t<D>;
        return pointerSlot(static_cast<const void*>(argument), 0, targetOf<E>(), !std::is_const_v<E>);
    } else if constexpr (std::is_floating_point_v<D>) {
        FormatSlot slot{};
        slot.kind = FormatSlot::Kind::Double;
        slot.d = static_cast<double>(argument);
        return slot;
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        FormatSlot slot{};
        slot.kind = FormatSlot::Kind::Int;
        slot.i = static_cast<std::int64_t>(argument);
        return slot;
    } else {
        static_assert(std::is_pointer_v<D>, "unsupported argument type for a formatted text call");
        return FormatSlot{};
    }
}

template <class... Args>
void collectArguments(FormatArguments& table, const char* format, bool scan, Args&&... args)
{
    static_assert(sizeof...(Args) <= FormatArguments::kMaxSlots,
                  "formatted text calls take at most 100 arguments");
    const FormatSlot values[sizeof...(Args) + 1] = {makeSlot(std::forward<Args>(args))..., FormatSlot{}};
    table.collect(format, values, static_cast<int>(sizeof...(Args)), scan);
}

} // namespace AM_FormatDetail

/// Formats into a size-carrying destination; returns the characters written
/// (without the zero). Null data or format: 0, no argument read. [any]
template <class... Args>
int printFormatted(AM_TextBuffer dest, const char* format, Args&&... args)
{
    if (!dest.data || !format)
        return 0;
    FormatArguments table;
    AM_FormatDetail::collectArguments(table, format, false, std::forward<Args>(args)...);
    return renderFormatted(dest, format, table);
}

/// Formats into a character array, bounded by its size. [any]
template <std::size_t N, class... Args>
int printFormatted(char (&dest)[N], const char* format, Args&&... args)
{
    return printFormatted(AM_TextBuffer{dest, N}, format, std::forward<Args>(args)...);
}

/// Formats into a new std::string of any length. [any, not audio: allocates]
template <class... Args>
std::string formatText(const char* format, Args&&... args)
{
    if (!format)
        return {};
    FormatArguments table;
    AM_FormatDetail::collectArguments(table, format, false, std::forward<Args>(args)...);
    std::string out(256, '\0');
    for (;;) {
        bool truncated = false;
        int written = renderFormatted(AM_TextBuffer{out.data(), out.size()}, format, table, &truncated);
        if (!truncated) {
            out.resize(static_cast<std::size_t>(written));
            return out;
        }
        out.resize(out.size() * 4);
    }
}

/// Parses `source` by `format` into the given pointers; returns the number of
/// counted conversions (see the header note for bounds and checks). [any]
template <class... Args>
int scanFormatted(const char* source, const char* format, Args&&... args)
{
    if (!source || !format)
        return 0;
    FormatArguments table;
    AM_FormatDetail::collectArguments(table, format, true, std::forward<Args>(args)...);
    return scanWithArguments(source, format, table);
}

/// The same for a source that need not be zero-terminated. [any]
template <class... Args>
int scanFormatted(std::string_view source, const char* format, Args&&... args)
{
    if (!format)
        return 0;
    FormatArguments table;
    AM_FormatDetail::collectArguments(table, format, true, std::forward<Args>(args)...);
    return scanWithArguments(source, format, table);
}
