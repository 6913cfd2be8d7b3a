#include "protocols/activesync/commands/sync.h"

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/collections/sync_answer.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/device/remote_wipe.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/push/ping_manager.h"
#include "protocols/activesync/push/waiting.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "Sync";

// What the request asks for, merged with what the device asked for before.
struct ReadRequest {
  SyncStatus Status = SyncStatus::Success;
  SyncRequest Sync;
  bool IsPartial = false;
};

ReadRequest ReadSync(AS_HTTPRequest& request, const FolderMapper& mapper) {
  DeviceCache& device = request.Device();
  ReadRequest read;
  // An empty body asks for the collections of the last Sync again.
  if (request.Body().empty()) {
    read.Sync = device.GetSyncRequest();
    read.Sync.Timeout = SyncRequest::kNoWait;
    read.IsPartial = true;
    if (!read.Sync.HasCollections()) read.Status = SyncStatus::IncompleteRequest;
    return read;
  }
  const XmlNode sync = request.Root(kCommand);
  if (!sync) return read;
  const std::optional<SyncRequest> applied = device.ApplySyncRequest(sync, mapper);
  if (!applied) {
    read.Status = SyncStatus::IncompleteRequest;
    return read;
  }
  read.Sync = *applied;
  read.IsPartial = static_cast<bool>(sync.Select("//Partial"));
  return read;
}

void Answer(AS_HTTPResponse& response, SyncStatus status) {
  response.Request.Debug.WriteDebugText("Response Type: Immediate Response");
  response.SetStatusBody(kCommand, status);
}

// How a Sync that waited on its own thread ends: as one without news.
// For the diagnosis of a request that failed.
void DumpRequest(const AS_HTTPRequest& request) {
  constexpr int kBodyLogLevel = 10;
  if (DebugLoggingLevel() >= kBodyLogLevel && !request.Body().empty()) DebugMessage(Concat(request.Body(), "\n"));
}

HandlerResult AnswerAfterInlineWait(AS_HTTPResponse& response) {
  if (CapabilityIsSupported(response.Request, AS_Capability::EmptySyncAnswer)) {
    response.SetBareAnswer();
  } else {
    response.SetStatusBody(kCommand, SyncStatus::Success);
  }
  return HandlerResult::Handled;
}

HandlerResult SyncCommand(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  request.Debug.ClearDebug();
  request.Debug.WriteDebugParam_Value("Start Time", TQ_TimeStamp());
  request.Debug.WriteDebugParam_String("Command", kCommand);
  const FolderMapper mapper(request.Identity);
  DeviceCache& device = request.Device();

  const ReadRequest read = ReadSync(request, mapper);
  if (RedirectDeviceToBeWiped(response, kCommand)) return HandlerResult::Handled;
  if (read.Status != SyncStatus::Success) {
    Answer(response, read.Status);
    return HandlerResult::Handled;
  }
  const std::vector<std::string>& ids = read.Sync.CollectionIds;
  if (device.RecentSyncRequest(ids)) {
    Answer(response, SyncStatus::Retry);
    return HandlerResult::Handled;
  }
  device.RecordSyncRequest(ids);

  const int timeout = read.Sync.Timeout;
  MonitorRequestData wait(request, timeout);
  PingManager().GetMonitoringRequest(wait.GetKey());
  wait.Folders.SetFolders(ids, device, mapper);
  if (timeout > 0) PingManager().CheckForExistingMonitoringRequest(wait);

  const SyncScope scope{.CollectionIds = ids, .IsPartial = read.IsPartial, .GlobalWindowSize = read.Sync.WindowSize};
  {
    SyncAnswer answer(response, scope, SyncTiming::Immediate);
    answer.Commit();
    if (answer.HasNews() || timeout <= 0) {
      request.Debug.WriteDebugText("Response Type: Immediate Response");
      answer.Write();
      request.Debug.WriteDebugParam_Value("Response Finish Time (Inline)", TQ_TimeStamp());
      request.OutputDebug("Sync[Inline]");
      return HandlerResult::Handled;
    }
  }
  wait.HangingSync = scope;
  if (WaitAsSync(std::move(wait), response, mapper) == HandlerResult::Pending) return HandlerResult::Pending;
  request.OutputDebug("Sync[Inline]");
  return AnswerAfterInlineWait(response);
}

}  // namespace

HandlerResult AS_Cmd_Sync(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  try {
    return Reported([&] { return SyncCommand(request, response); });
  } catch (...) {
    DumpRequest(request);
    throw;
  }
}

}  // namespace ombrelin
