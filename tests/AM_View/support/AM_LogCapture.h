#pragma once
// Collects what the logger writes while it is alive, so that a test can
// check that a bad script line was reported (and where).

#include "ObjectLibrary/AM_Logger.h"

#include <cstddef>
#include <string>

class AM_LogCapture {
public:
    AM_LogCapture()
    {
        collected().clear();
        AM_LoggerTesting::setWriteObserver(&collect);
    }
    ~AM_LogCapture() { AM_LoggerTesting::setWriteObserver(nullptr); }

    AM_LogCapture(const AM_LogCapture&) = delete;
    AM_LogCapture& operator=(const AM_LogCapture&) = delete;

    /// Everything logged since construction (or the last take).
    std::string take()
    {
        std::string text;
        text.swap(collected());
        return text;
    }

private:
    static std::string& collected()
    {
        static std::string text;
        return text;
    }
    static void collect(const char* text, std::size_t length) { collected().append(text, length); }
};
