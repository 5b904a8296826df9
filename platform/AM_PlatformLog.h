#pragma once
// The platform layer's only way out for diagnostic lines. The platform layer
// sits below the logger, so it cannot call it; the logger installs itself here
// instead (AM_Logger.cpp, at static initialisation), and every line the
// platform helpers report then goes through the logger's rules (log file on
// the desktop, line breaking, the message limit). Until a sink is installed
// (a program that does not link the logger) lines go to standard error.
//
// Design note:
// - The sink is a plain function pointer in an atomic, constant-initialised,
//   so installing it never races with a helper that reports from another
//   thread, and a report made during static initialisation is safe.

#include <cstddef>
#include <string_view>

/// Receives one whole message (no trailing line feed) of the platform layer.
/// [thread of the report, never audio]
using AM_PlatformLogSink = void (*)(const char* text, std::size_t length);

/// Installs the sink (null: back to standard error). The logger calls it once
/// when the process starts. [any]
void setPlatformLogSink(AM_PlatformLogSink sink);

/// Hands one message to the installed sink. [any, not audio]
void platformLog(std::string_view message);
