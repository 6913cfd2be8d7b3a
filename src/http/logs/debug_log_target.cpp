/*
 * Routes each debug message by the current "Debug Enabled" value to a file, standard output, the
 * debugger, the event log or nowhere. OpenDebugLogFile registers WriteDebugMessage as the sink,
 * while DebugRAWMessage goes straight to the target without the sink's formatting. Both paths
 * share one LogFile, whose own lock keeps their writes apart.
 */
#include "http/logs/debug_log_target.h"

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/logs/log_file.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

// Never destroyed: the library's own threads may still log while the process exits.
LogFile& DebugFile() {
  static auto& file = *new LogFile({.DirectorySetting = "Debug Log File Directory",
                                    .FileName = GetDebugLogFileName,
                                    .Opening = LogStartedBanner,
                                    .Closing = LogClosedBanner});
  return file;
}

void WriteDebugMessage(std::string_view text) try {
  switch (GetDebugEnabled()) {
    case DebugTarget::File:
      return DebugFile().Write(Printf("%s\t{%ld} %s", GetTime(), CurrentThreadId(), text), LogSizeLimit::Ignored);
    case DebugTarget::StandardOutput:
      return WriteStandardOutput(Concat(" ", text));
    case DebugTarget::Debugger:
      return WriteDebugger(text);
    case DebugTarget::EventLog:
      return RaiseError(EventType::Error, text);
    case DebugTarget::None:
      return;
  }
} catch (...) {
  // Reporting it would come back here.
}

}  // namespace

DebugTarget GetDebugEnabled() {
  // A missing value means 2, standard output. A number outside the enumeration matches no target,
  // so its messages are dropped.
  return static_cast<DebugTarget>(GetRegistryWord(kHttpServiceKey, "Debug Enabled").value_or(2));
}

void DebugRAWMessage(std::string_view text) {
  const DebugTarget target = GetDebugEnabled();
  if (target == DebugTarget::File) {
    // Write rolls over only after writing, so without this call the first text after a name change
    // would end up in the old file.
    DebugFile().RollOver();
    DebugFile().Write(text, LogSizeLimit::Applies);
  } else if (target == DebugTarget::StandardOutput) {
    WriteStandardOutput(text);
  } else if (target == DebugTarget::Debugger) {
    WriteDebugger(text);
  }
}

void OpenDebugLogFile() {
  // Start comes before Open, which does nothing without a folder. It runs for every target, so
  // that a later switch to the file takes effect with the next message.
  DebugFile().Start();
  if (GetDebugEnabled() == DebugTarget::File) DebugFile().Open();
  SetDebugSink(WriteDebugMessage);
}

void CloseDebugLogFile() { DebugFile().Stop(); }

std::string GetDebugLogFileName() { return Printf("HTTP-%sDebug-%s.log", LogProcessTag(), LogDateText()); }

}  // namespace ombrelin
