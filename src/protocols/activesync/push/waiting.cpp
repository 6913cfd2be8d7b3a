#include "protocols/activesync/push/waiting.h"

#include "foundation/debug_log.h"
#include "protocols/activesync/collections/collection_sync_data.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/push/event_response.h"
#include "protocols/activesync/push/ping_manager.h"

namespace ombrelin {

HandlerResult WaitAsSync(MonitorRequestData wait, AS_HTTPResponse& response, const CollectionResolver& resolver) {
  // Looking for news may have moved the keys.
  wait.Folders.UpdateFolderLastChangeValues(wait.Device(), resolver);
  if (response.IsAsynchronous()) return HoldBackAndWait(std::move(wait), response);

  wait.Device().setChangedPingFolders(wait.Folders.Entries);
  response.Request.Debug.WriteDebugText("Response Type: Synchronous [Wait for changes inline]");
  WaitInline(wait);
  return HandlerResult::Handled;
}

HandlerResult HoldBackAndWait(MonitorRequestData wait, AS_HTTPResponse& response) {
  response.Request.ReleaseBeforeWaiting();
  ReleaseIdleCollectionWork(wait.Device());
  wait.EventResponse = HoldBack(response);
  if (wait.HangingSync) {
    DebugLog("Async [Event Driven] Response with Key: %s issued for request:%s.\n", response.EventId, wait.GetKey());
  }
  PingManager().RegisterMonitoringRequest(std::move(wait));
  return HandlerResult::Pending;
}

void WaitInline(MonitorRequestData& wait) {
  if (!PingManager().RegisterMonitoringRequest(wait)) return;
  try {
    wait.WaitForChange();
  } catch (...) {
    PingManager().UnRegisterMonitoringRequest(wait);
    throw;
  }
  PingManager().UnRegisterMonitoringRequest(wait);
  // A Sync that has waited here is answered without its changes, so the device has not been told of them.
  if (!wait.HangingSync) wait.CommitFolderChanges();
}

}  // namespace ombrelin
