#pragma once
// AM_Exception: the exception family of the NKS support. Every NKS failure is
// thrown by value and nothing in the NKS code catches it; the operations that
// load or save a preset catch at their boundary and report what().

#include <exception>
#include <string>
#include <utility>

class AM_Exception : public std::exception
{
public:
    /// [any] An exception carrying `message`, which what() returns.
    explicit AM_Exception(std::string message) : text(std::move(message)) {}
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

/// A typed access met another value type, or a setter got no or a foreign key.
class ValueTypeException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

/// A required value, bank-chain entry or controller page is missing.
class ValueNotSetException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

/// An index past the end of a bank chain or of the controller pages.
class IndexOutOfBoundsException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

/// Controller pages that NKS hosts refuse (neighbours sharing a section).
class NotStandardConformException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

/// An NKS file object built without its data or its RIFF file.
class NullPointerException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

/// Not an NKS file, a missing or broken chunk, a broken RIFF container.
class FormatException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};
