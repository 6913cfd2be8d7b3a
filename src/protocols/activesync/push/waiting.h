// How a command waits. A Sync goes:
//
//     MonitorRequestData wait(request, timeout);
//     wait.Folders.SetFolders(collection_ids, request.Device(), mapper);
//     if (timeout > 0) PingManager().CheckForExistingMonitoringRequest(wait);
//     ... the collections have no news ...
//     wait.HangingSync = scope;
//     if (WaitAsSync(std::move(wait), response, mapper) == HandlerResult::Pending) return HandlerResult::Pending;
#pragma once

#include "protocols/activesync/push/monitor_request.h"
#include "protocols/activesync/response.h"

namespace ombrelin {

/// `Pending` when the answer is held back: the request and the response must not be touched again. `Handled` when the
/// host takes no such answers, and the wait has run its course on this thread.
HandlerResult WaitAsSync(MonitorRequestData wait, AS_HTTPResponse& response, const CollectionResolver& resolver);

/// Holds the answer back and hands the wait to the ping manager, with the same duty as above.
HandlerResult HoldBackAndWait(MonitorRequestData wait, AS_HTTPResponse& response);

/// Waits on this thread. The folders that changed are marked in `wait` afterwards.
void WaitInline(MonitorRequestData& wait);

}  // namespace ombrelin
