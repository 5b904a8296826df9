#pragma once
// A small heap text holder: the %S argument of the formatted text engine and
// the logger, and a text member of framework objects. It sits in this library
// (not with the object framework above) because the formatted text engine
// reads it.

#include <cstddef>

/// A small heap text holder (text in tracked memory, null while empty).
class AM_String
{
public:
    AM_String() = default;
    /// A string holding a copy of `text` (null or empty: an empty string). [any]
    explicit AM_String(const char* text);
    AM_String(const AM_String&) = delete;
    AM_String& operator=(const AM_String&) = delete;
    /// Frees the text. [owner's thread]
    virtual ~AM_String();

    /// "AM_String:" followed by at most the first 32 characters of the text.
    /// Each string keeps its own name, refreshed when the text changes, so
    /// names of several strings can be used together and read from any
    /// thread while the text does not change. [any]
    virtual const char* getName() const { return nameBuffer; }

    /// Appends `text` (must not be null). False when the memory could not be
    /// had; the old text is then kept unchanged. [owner's thread]
    bool append(const char* text);

    /// The text, or null while empty. [any]
    const char* getText() const { return text; }
    /// Its length in characters. [any]
    std::size_t getLength() const { return length; }

private:
    void refreshName();

    char* text = nullptr;
    std::size_t length = 0;
    char nameBuffer[43] = "AM_String:";
};
