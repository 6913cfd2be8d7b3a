// The W3C extended log: one line of chosen fields for each answered request.
#pragma once

#include <string>

namespace ombrelin {

struct MESSAGECOMMANDPACK;

/// Writes the request's line, without its credentials, to where "W3C Logging Enabled" says. A line that cannot be
/// written is dropped. Any thread may call.
void W3CLogTransaction(const MESSAGECOMMANDPACK& record);

/// Opens the current file and writes its header, when the log goes to a file.
void W3COpenLogFile();

/// Closes the file, if one is open.
void W3CCloseLogFile();

/// The name, without a folder, of the file for the current hour, day, week or month.
std::string GetW3CLogFileName();

}  // namespace ombrelin
