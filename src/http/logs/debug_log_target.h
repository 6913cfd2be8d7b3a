// Where the messages of "foundation/debug_log.h" end up. Any thread may call.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

enum class DebugTarget { None = 0, File = 1, StandardOutput = 2, Debugger = 3, EventLog = 4 };

/// "Debug Enabled", read on every call.
DebugTarget GetDebugEnabled();

/// Writes the text without time or thread, and never to the event log or into a file that is over its size limit.
void DebugRAWMessage(std::string_view text);

/// Sends debug messages to their target from now on, and opens today's file when that is the target.
void OpenDebugLogFile();

/// Closes the file, if one is open. The other targets go on getting messages.
void CloseDebugLogFile();

/// The name, without a folder, of today's file.
std::string GetDebugLogFileName();

}  // namespace ombrelin
