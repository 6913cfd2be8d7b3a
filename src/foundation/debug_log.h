// Where every layer sends its diagnostics. The front door decides where they end up. Safe on any thread.
#pragma once

#include <string_view>

#include "foundation/printf.h"

namespace ombrelin {

using DebugSink = void (*)(std::string_view text);

/// Until there is a sink, and with a null one, messages are dropped without being formatted.
void SetDebugSink(DebugSink sink);
bool DebugLogIsOn();

/// "Debug Logging Level": 5 until the configuration has been loaded.
int DebugLoggingLevel();
void SetDebugLoggingLevel(int level);

/// Writes the text as it stands. What came from outside goes through `DebugLog` instead.
void DebugMessage(std::string_view text);

/// Writes the text unless `level` is above the logging level.
void DebugMessageByLevel(int level, std::string_view text);

/// Writes a printf-style message. Control bytes in the arguments become blanks, so that nobody can forge a line.
template <typename... Arguments>
void DebugLog(std::string_view format, const Arguments&... arguments) {
  if (DebugLogIsOn()) DebugMessage(PrintArguments(format, {PrintArgument(arguments)...}, TextArguments::OnOneLine));
}

/// The same, unless `level` is above the logging level.
template <typename... Arguments>
void DebugLogByLevel(int level, std::string_view format, const Arguments&... arguments) {
  if (level <= DebugLoggingLevel()) DebugLog(format, arguments...);
}

}  // namespace ombrelin
