// What this process is called, and whom it runs as.
#pragma once

#include <string>

namespace ombrelin {

/// The host program's file name, without folder and extension.
std::string GetExecutingProcessName();

/// Whether the host program is the server's own HTTP service, and not a web server's worker process.
bool IsHttpServiceProcess();

/// "computer\user" of the account that the process runs under; "UNKNOWN" when that has no name.
std::string GetCurrentUserName();

}  // namespace ombrelin
