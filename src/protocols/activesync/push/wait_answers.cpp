/*
 * Decides whether a wait is over and, if so, sends its held-back answer. ProcessMonitorRequest has
 * FindEnd give the reason; GenerateResponse then marks the wait completed, has a Ping or Sync
 * answer made and issued, and unregisters the response. Superseded and refused waits enter at
 * GenerateResponse, with the reason supplied by the caller. No lock is taken on the wait here, so
 * the caller must keep other threads off it.
 */
#include "protocols/activesync/push/wait_answers.h"

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "http/plain_answers.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folders/hierarchy.h"
#include "protocols/activesync/push/event_response.h"
#include "protocols/activesync/push/store_glance.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCompleting = "Completing Asynchronous Request";
constexpr std::string_view kSyncComplete = "Sync[Complete]";

void AnswerPing(MonitorRequestData& wait, AS_EventResponse& held, WaitEnd end) {
  if (end == WaitEnd::HierarchyChanged) {
    held.getResponse().SetStatusBody("Ping", PingStatus::FolderHierarchyChanged);
  } else {
    // The status chosen here counts only while no folder is marked as changed; SetFolderResponse
    // puts Changes in its place otherwise.
    const bool is_overlapped = end == WaitEnd::Superseded && OverlappedPing();
    SetFolderResponse(held.getResponse(), wait.Folders,
                      is_overlapped ? PingStatus::MissingParameters : PingStatus::NoChanges);
  }
  held.getRequest().Debug.WriteDebugText(kCompleting);
  held.getRequest().OutputDebug("Ping[Complete]");
  // If the answer did not get out, the changes stay uncommitted, so that the device's next Ping
  // can still report them.
  if (held.IssueResponse()) wait.CommitFolderChanges();
}

void DumpSyncOutcome(AS_EventResponse& held, bool issued) {
  AS_HTTPRequest& request = held.getRequest();
  if (issued) {
    request.Debug.WriteDebugParam_String("Data Sent:", held.getResponse().BodyXml());
    request.OutputDebug(kSyncComplete);
  } else {
    request.Debug.WriteDebugParam_String(
        "MonitorRequestData::GenerateResponse->Communication error occurred sending response to client for event:",
        request.RequestId());
    request.OutputDebug(kSyncComplete);
    request.Debug.WriteDebugParam_String("Failed to send:", held.getResponse().BodyXml());
  }
}

// Makes the body. An answer that has looked at the collections is handed back, to be committed.
std::unique_ptr<SyncAnswer> PrepareSyncResponse(MonitorRequestData& wait, AS_HTTPResponse& response, WaitEnd end) {
  // No body is written and nothing is left to commit; AnswerSync still issues the response as it
  // stands.
  if (end == WaitEnd::Superseded && !OverlappedPing()) return nullptr;
  response.Request.Debug.WriteDebugText(kCompleting);

  // Asked afresh rather than read from `end`, because a superseded wait comes here without FindEnd
  // having looked at the hierarchy.
  const bool hierarchy_changed = FolderHierarchyHasChanged(wait.Device());
  // FindEnd tests for changes before expiry, so an expired wait has found none to carry and a bare
  // status will do.
  if (hierarchy_changed || end == WaitEnd::Expired) {
    wait.Device().RecordSyncRequest(wait.HangingSync->CollectionIds);
    response.SetStatusBody("Sync", hierarchy_changed ? SyncStatus::FolderHierarchyChanged : SyncStatus::Success);
    return nullptr;
  }
  auto answer = std::make_unique<SyncAnswer>(response, *wait.HangingSync, SyncTiming::Deferred);
  answer->Write();
  return answer;
}

void AnswerSync(MonitorRequestData& wait, AS_EventResponse& held, WaitEnd end) {
  // Null when the body is a bare status or was left alone; the commits below are then skipped.
  const std::unique_ptr<SyncAnswer> answer = PrepareSyncResponse(wait, held.getResponse(), end);
  // Recorded before it leaves: a device that never gets it asks again with the same key, and is answered the same. Its
  // folders count as seen only once it has left, or the device's next Ping would sleep through what it never got.
  if (answer) answer->Commit(LastChange::WhenDelivered);
  const bool issued = held.IssueResponse();
  DumpSyncOutcome(held, issued);
  if (issued && answer) answer->CommitLastChange();
  if (issued && answer) wait.CommitFolderChanges();
  held.getRequest().OutputDebug();
}

// Nothing while the wait is to go on.
std::optional<WaitEnd> FindEnd(MonitorRequestData& wait, Finalise finalise, StoreGlance& store) {
  // A device whose state cannot be read is sent to FolderSync, which fails in the open.
  const bool hierarchy_changed = Guarded(true, [&] { return store.HierarchyHasChanged(wait.Device()); });
  DebugLogByLevel(kPingTraceLevel,
                  hierarchy_changed ? "ProcessMonitorRequest::Folder hierachy has changed for %s/%s\n"
                                    : "ProcessMonitorRequest::Folder hierachy has not changed for %s/%s\n",
                  wait.Owner.Postoffice, wait.Owner.Mailbox);
  if (hierarchy_changed) return WaitEnd::HierarchyChanged;
  // Tested before the folders, so a shutdown does not look through them for each wait.
  if (finalise == Finalise::All) return WaitEnd::Finalised;
  // Comes before expiry, so a wait whose time runs out just as a folder changes is answered with
  // the change.
  if (wait.CheckForFolderChanges(store)) return WaitEnd::FoldersChanged;
  if (wait.MonitorRequestExpired()) return WaitEnd::Expired;
  return std::nullopt;
}

void DumpEnd(HTTP_Debug& dump, const MonitorRequestData& wait, WaitEnd end) {
  if (end == WaitEnd::Finalised) {
    dump.WriteDebugText("ProcessPingList is returned because the PingManager is being shutdown");
  } else if (end == WaitEnd::Expired) {
    dump.WriteDebugText("ProcessPingList is returned because it expired");
    dump.WriteDebugParam_Value("TimeStarted", wait.TimeStarted());
    dump.WriteDebugParam_Value("HeartBeatInterval", wait.HeartBeatInterval);
    dump.WriteDebugParam_Value("AS_PingMaxTimeOut", AS_PingMaxTimeOut());
  } else {
    // Covers a changed hierarchy as well as changed folders.
    dump.WriteDebugText("ProcessPingList is returned with changes");
  }
}

}  // namespace

void SetFolderResponse(AS_HTTPResponse& response, const FolderMonitorList& folders, PingStatus status) {
  // Gathered first, because the status is written ahead of the folders and depends on whether
  // there are any. With one of three folders marked, the answer has the status Changes and lists
  // that one; with none, it has `status` and no list.
  AS_Writer changed;
  for (const FolderMonitor& folder : folders.Entries) {
    if (folder.Changed) AS_WriteProp(changed, "Folder", folder.ClientId);
  }
  AS_Writer xml = response.StartBody("Ping");
  xml.Status(changed.IsEmpty() ? status : PingStatus::Changes);
  if (!changed.IsEmpty()) xml.Open("Folders").Append(changed);
  response.SetBody(std::move(xml));
}

void GenerateResponse(MonitorRequestData& wait, WaitEnd end) {
  // This copy keeps the response alive to the last line, whatever becomes of the wait's own
  // pointer.
  const std::shared_ptr<AS_EventResponse> held = wait.EventResponse;
  // Marked before answering, so that the wait is over even if the answer fails, and no later pass
  // tries again.
  wait.MarkCompleted();
  if (!held) return;

  const bool answered = Guarded(false, [&] {
    (wait.HangingSync ? AnswerSync : AnswerPing)(wait, *held, end);
    return true;
  });
  Guarded([&] {
    // The internal server error is a last resort, for when answering failed before the held
    // response had any message.
    if (answered || !held->Message().empty()) return;
    held->getResponse().SetPreparedResponse(TQ_HTTP_Response(nullptr, kHttpInternalError));
    held->IssueResponse();
  });
  DebugLogByLevel(kPingTraceLevel, "Status: Unregistering EventResponse for %s\n", held->getId());
  // Reached after a failure too, since both steps above are guarded.
  AS_EventResponseManager::EventResponseManager().UnregisterEventResponse(held->getId());
}

void ProcessMonitorRequest(MonitorRequestData& wait, Finalise finalise, StoreGlance& store) {
  Guarded([&] {
    // Happens when the wait was answered between the moment a pass copied the list and its turn,
    // by a superseding request for one.
    if (!wait.IsActive()) {
      DebugLogByLevel(kPingTraceLevel, "ProcessMonitorRequest::Warning: MonitorRequest is not active.\n");
      return;
    }
    const std::optional<WaitEnd> end = FindEnd(wait, finalise, store);
    // The wait stays active and is looked at again in the next pass. The same holds if FindEnd
    // throws, as the guard ends the call here.
    if (!end) return;

    DebugLog("ProcessMonitorRequest::Preparing response to ping.\n");
    if (wait.EventResponse) {
      DumpEnd(wait.EventResponse->getRequest().Debug, wait, *end);
    } else {
      RaiseError(EventType::Warning, "Warning: EventResponse has not been initialized", kPingEventSource,
                 kActiveSyncEventId);
    }
    // Also called without an EventResponse: nothing is sent then, but the wait is marked
    // completed, so CheckAll takes it off the list.
    GenerateResponse(wait, *end);
    DebugLog("ProcessMonitorRequest::Marking %s for removal\n", wait.GetKey());
  });
}

}  // namespace ombrelin
