#include "http/logs/activity_log.h"

#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/logs/log_file.h"
#include "http/logs/log_text.h"
#include "http/request_record.h"
#include "platform/process.h"
#include "platform/process_names.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxLoggedLineLength = 1023;

enum class ActivityTarget { None = 0, File = 1, StandardOutput = 2, Debugger = 3 };

ActivityTarget GetActivityLoggingEnabled() {
  return static_cast<ActivityTarget>(GetRegistryWord(kHttpServiceKey, "Activity Log Enabled").value_or(2));
}

void ReportOpenFailure(const std::string& path) {
  const std::string text = Concat("Unable to open/create log file: ", path, " as user: ", GetCurrentUserName(), "\r\n",
                                  "Please verify that the user has write permissions to the folder.\r\n");
  RaiseError(EventType::Error, text, "OpenActivityLogFile", kLogFailureEventId);
}

LogFile& ActivityFile() {
  static auto& file = *new LogFile({.DirectorySetting = "Activity Log Directory",
                                    .FileName = GetActivityLogFileName,
                                    .Opening = LogStartedBanner,
                                    .Closing = LogClosedBanner,
                                    .ReportOpenFailure = ReportOpenFailure});
  return file;
}

// A bare line feed ends it too, or the header after it, credentials and all, would be logged.
std::string FirstLine(std::string_view text) {
  return LogField(text.substr(0, text.find_first_of("\r\n")).substr(0, kMaxLoggedLineLength));
}

std::string ActivityLine(const MESSAGECOMMANDPACK& record, std::string_view request, std::string_view query) {
  return Printf("%s\t%s\t%d\t%s\t%s\t%s\t%s\t%d\t%d\n", GetTime(), LogField(record.ServiceTag), record.ConnectionId,
                LogField(record.ClientAddress), LogField(record.CommandName), request, query, record.BytesSent,
                record.BytesReceived);
}

}  // namespace

void AddToActivityLogFile(const MESSAGECOMMANDPACK& record) {
  switch (GetActivityLoggingEnabled()) {
    case ActivityTarget::File:
      return ActivityFile().Write(
          ActivityLine(record, FirstLine(WithoutCredentials(record.Headers)), FirstLine(record.QueryText)),
          LogSizeLimit::Applies);
    case ActivityTarget::StandardOutput:
      return WriteStandardOutput(ActivityLine(record, "", ""));
    case ActivityTarget::Debugger:
      return WriteDebugger(ActivityLine(record, "", ""));
    case ActivityTarget::None:
      return;
  }
}

void OpenActivityLogFile() {
  ActivityFile().Start();
  if (GetActivityLoggingEnabled() == ActivityTarget::File) ActivityFile().Open();
}

void CloseActivityLogFile() { ActivityFile().Stop(); }

std::string GetActivityLogFileName() { return Printf("HTTP-%sActivity-%s.log", LogProcessTag(), LogDateText()); }

}  // namespace ombrelin
