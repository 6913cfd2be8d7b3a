// The activity log: one tab-separated line for each answered request.
#pragma once

#include <string>

namespace ombrelin {

struct MESSAGECOMMANDPACK;

/// Writes the request's line to where "Activity Log Enabled" says. A line that cannot be written is dropped. Any
/// thread may call.
void AddToActivityLogFile(const MESSAGECOMMANDPACK& record);

/// Opens today's file, when the log goes to a file. A failure is reported to the event log.
void OpenActivityLogFile();

/// Closes the file, if one is open.
void CloseActivityLogFile();

/// The name, without a folder, of today's file.
std::string GetActivityLogFileName();

}  // namespace ombrelin
