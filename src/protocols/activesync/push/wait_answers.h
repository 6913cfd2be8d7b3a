// How a wait ends: the look that a pass gives it, and the answer that was held back.
#pragma once

#include "protocols/activesync/push/monitor_request.h"
#include "protocols/activesync/response.h"

namespace ombrelin {

enum class PingStatus {
  NoChanges = 1,
  Changes = 2,
  MissingParameters = 3,  ///< Nothing to watch; also what a superseded Ping gets.
  HeartbeatTooLong = 5,
  FolderHierarchyChanged = 7,
};

/// Why a wait is answered.
enum class WaitEnd { FoldersChanged, HierarchyChanged, Expired, Superseded, Finalised };

/// Answers the wait if it is due, and marks it completed. Never throws.
void ProcessMonitorRequest(MonitorRequestData& wait, Finalise finalise, StoreGlance& store);

/// Issues the answer that was held back, if any, and marks the wait completed. What the answer reports is committed
/// only when the host takes it. Never throws: an error is reported, and the client gets a 500.
void GenerateResponse(MonitorRequestData& wait, WaitEnd end);

/// Makes the body of a Ping's answer: the folders that are marked as changed or, without any, `status`.
void SetFolderResponse(AS_HTTPResponse& response, const FolderMonitorList& folders, PingStatus status);

}  // namespace ombrelin
