#pragma once
// Logger: the process-wide sink of diagnostic messages.
//
// A message is a format and arguments of the formatted text engine
// (AM_FormattedText.h). Lines go to a log file when the user asked for one by
// putting a file "Drumkrake.data.log" or a folder "tarvo-log" on the desktop,
// and to standard error otherwise. Only the first 100001 messages of a
// process are handled.
//
// Design notes:
// - One-time set-up: the search for the log file runs once per process, at
//   prepareLogger() (instance creation calls it, off the audio thread) or at
//   the first message if nothing prepared it. It only checks the desktop
//   (it never creates it), and opens the log file without following a
//   symbolic link. An existing desktop log file is emptied then, so it holds
//   the last process's messages; the file stays open until the process ends.
// - States: not set up -> setting up (one thread; messages logged by that
//   thread meanwhile go to standard error) -> set up (file or standard error).
// - Thread safety: one mutex serialises whole messages, so lines of two
//   threads never mix; the count is part of the guarded state.
// - Line output: a message is written out line by line (at each line feed or
//   carriage return, and when a line reaches 251 characters after a literal
//   or string character); it always ends with exactly one line feed. The
//   line buffer is written out before a conversion that would not fit, so
//   long conversions never overrun it.
// - Logger-specific conversions: %f and %.Nf write "NaN" and "inf" (no sign)
//   when the value is not finite in single precision; %v writes four floats;
//   '%' followed by another character skips three format characters.

#include "ObjectLibrary/AM_FormattedText.h"

#include <cstdio>
#include <string>

/// The logger proper: handles one message with a collected table. [any, not audio]
void logPrintf(const char* format, FormatArguments table);

/// The variadic entry used by all subsystems. [any, not audio]
template <class... Args>
void logMessage(const char* format, Args&&... args)
{
    if (!format)
        return;
    FormatArguments table;
    AM_FormatDetail::collectArguments(table, format, false, std::forward<Args>(args)...);
    logPrintf(format, table);
}

/// Runs the one-time log file search now, unless it already ran. Instance
/// creation calls it so that the audio thread never does the search. [main]
void prepareLogger();

/// Builds folder/"Drumkrake.data.log", prints "log path:'%s'\n" on standard
/// error, stores the path in `name` and opens the file: for reading when
/// `create` is false (an existing regular file only), else for writing
/// (created or emptied). Never follows a symbolic link at the last element.
/// Returns null when the file cannot be opened. [any]
std::FILE* openLogFile(const std::string& folder, std::string& name, bool create);

/// File name of the log: the product's data name and ".log".
inline constexpr char kLogFileName[] = "Drumkrake.data.log";
/// Desktop folder whose presence asks for a log file inside it.
inline constexpr char kLogFolderName[] = "tarvo-log";
/// Messages handled per process: the first 100001.
inline constexpr int kLogMessageLimit = 100000;

namespace AM_LoggerTesting {

/// Closes the log file and forgets the set-up and the message count, so a test
/// can run the log file search again. [tests]
void reset();

/// Messages handled so far. [tests]
int messageCount();

/// Called with every piece of text the logger writes out (after the file or
/// standard error got it); null removes it. [tests]
using WriteObserver = void (*)(const char* text, std::size_t length);
void setWriteObserver(WriteObserver observer);

/// While set, every piece of text the logger writes out goes to this sink
/// instead of the log file or standard error (the line rules, the message
/// count and the observer stay as they are); null gives the output back. A
/// fuzz target whose inputs each log a few lines installs one, so that it
/// does not spend its time writing them. [tests]
void setOutputSink(WriteObserver sink);

} // namespace AM_LoggerTesting
