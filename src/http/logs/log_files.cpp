/*
 * The debug log opens first and closes last, which keeps it available while W3C lines may be
 * routed into it.
 */
#include "http/logs/log_files.h"

#include "http/logs/activity_log.h"
#include "http/logs/debug_log_target.h"
#include "http/logs/w3c_log.h"

namespace ombrelin {

void OpenLogFiles() {
  OpenDebugLogFile();
  OpenActivityLogFile();
  W3COpenLogFile();
}

void CloseLogFiles() {
  CloseActivityLogFile();
  W3CCloseLogFile();
  CloseDebugLogFile();
}

}  // namespace ombrelin
