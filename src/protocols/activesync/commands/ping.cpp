/*
 * Sets up a wait for changes in a device's folders and either refuses it, sits it out or leaves it
 * pending. AS_Cmd_Ping creates the MonitorRequestData, and ReadPing fills it from the request and
 * the device's stored state or returns the status that refuses it. A valid wait goes to PingInline
 * when the response is not asynchronous, else to HoldBackAndWait. The folder list lives in the
 * wait, and a list named in the request is also stored with the device.
 */
#include "protocols/activesync/commands/ping.h"

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/folders/hierarchy.h"
#include "protocols/activesync/push/ping_manager.h"
#include "protocols/activesync/push/wait_answers.h"
#include "protocols/activesync/push/waiting.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "Ping";
constexpr std::string_view kStartDump = "Ping[Start]";
// Handed to the wait when it is created. ReadPing overrides it as soon as the request has a Ping
// element, even one without HeartbeatInterval.
constexpr int kEmptyPingHeartbeat = 470;

void Note(AS_HTTPRequest& request, std::string_view text) {
  request.Debug.WriteDebugText(text);
  request.OutputDebug(kStartDump, AfterDump::Keep);
}

// False when an id names no folder.
bool WatchNamedFolders(AS_HTTPRequest& request, XmlNode folders, const FolderMapper& mapper, MonitorRequestData& wait) {
  // A list in the request replaces the folders the wait held, it is not merged with them.
  wait.Folders = {};
  Note(request, "Cleared Folder List");
  for (const XmlNode element : folders.Children("Folder")) {
    const std::string id = element.Child("Id").Text();
    request.Debug.WriteDebugParam_String("Add Folder", id);
    const std::optional<std::string> folder = mapper.FolderOfCollection(id);
    if (!folder) {
      request.Debug.WriteDebugParam_Value("ReturnedStatus", static_cast<int>(PingStatus::FolderHierarchyChanged));
      DebugLog("AS_Cmd_Ping collection could not be resolved to a FolderId (FOLDER_HIERARCHY_OUT_OF_DATE)\n");
      return false;
    }
    const bool added = wait.Folders.AddFolder({.FolderId = *folder, .ClientId = id}, wait.Device(), mapper);
    request.Debug.WriteDebugParam_Value("MonitorRequest.AddFolder", added);
    // A folder that cannot be added ends the reading but is no error: the folders taken so far
    // remain and the result is still true.
    if (!added) break;
  }
  return true;
}

// Fills in the wait. Nothing when it can begin, else the status that refuses it.
std::optional<PingStatus> ReadPing(AS_HTTPRequest& request, MonitorRequestData& wait) {
  DeviceCache& device = request.Device();
  if (FolderHierarchyHasChanged(device)) return PingStatus::FolderHierarchyChanged;

  Note(request,
       request.Body().empty() ? "Type: Empty Ping Request" : "Type: Detailed Ping Request (Body has Folder List)");
  const XmlNode root = request.Root(kCommand);
  if (root) {
    const std::optional<std::string> heartbeat = root.ChildText("HeartbeatInterval");
    wait.HeartBeatInterval = heartbeat ? ToInt(*heartbeat) : static_cast<int>(AS_PingMaxTimeOut());
    // The cast turns a negative interval into a huge one, -1 into 4294967295, so that it is
    // refused here too. An interval equal to the maximum passes.
    if (static_cast<std::uint32_t>(wait.HeartBeatInterval) > AS_PingMaxTimeOut()) return PingStatus::HeartbeatTooLong;
  }

  const FolderMapper mapper(request.Identity);
  if (const XmlNode folders = root.Child("Folders"); folders.Child("Folder")) {
    const bool all_known = WatchNamedFolders(request, folders, mapper, wait);
    // Done before the result is tested, so after an unknown id the folders read ahead of it are
    // stored as well.
    device.setChangedPingFolders(wait.Folders.Entries);
    if (!all_known) {
      // Its next FolderSync is refused, so that it drops the folders it knows.
      device.setLastReturnedFolderSyncKey(kInitialSyncKey);
      return PingStatus::FolderHierarchyChanged;
    }
  } else {
    // Reached when the request names no folder, also when "Folders" is there but empty. The
    // device's stored ping folders are not replaced then.
    wait.Folders.UpdateFolderLastChangeValues(device, mapper);
  }
  if (!wait.IsValid()) return PingStatus::MissingParameters;
  return std::nullopt;
}

HandlerResult Refuse(AS_HTTPResponse& response, PingStatus status) {
  AS_Writer xml = response.StartBody(kCommand);
  xml.Status(status);
  // Tells the device the limit, so that it can ask again with an interval that is accepted.
  if (status == PingStatus::HeartbeatTooLong) xml.Element("HeartbeatInterval", AS_PingMaxTimeOut());
  response.SetBody(std::move(xml));
  response.Request.Debug.WriteDebugText("Status: Error - CacheSet is empty - No folders to check");
  response.Request.OutputDebug("Ping[Result]");
  return HandlerResult::Handled;
}

// Takes the wait by reference because it is over before this returns. The answer is built from
// wait.Folders, so it has to follow WaitInline.
HandlerResult PingInline(AS_HTTPResponse& response, MonitorRequestData& wait) {
  AS_HTTPRequest& request = response.Request;
  request.Debug.WriteDebugText("Sync Type: Synchronous");
  request.OutputDebug(kStartDump);
  WaitInline(wait);
  SetFolderResponse(response, wait.Folders, PingStatus::NoChanges);
  request.Debug.WriteDebugText("Status: Synchronous Ping completed");
  request.OutputDebug("Ping[Complete]");
  return HandlerResult::Handled;
}

}  // namespace

HandlerResult AS_Cmd_Ping(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    request.Debug.ClearDebug();
    Note(request, "Ping Command (AS_Cmd_Ping) has been invoked");
    MonitorRequestData wait(request, kEmptyPingHeartbeat);
    // Affects the log and the dump only; the request goes on in the same way whether or not the
    // key is taken.
    const bool key_is_taken = PingManager().GetMonitoringRequest(wait.GetKey());
    if (key_is_taken) DebugLogByLevel(kPingTraceLevel, "AS_Cmd_Ping reusing existing monitor request\n");
    request.Debug.WriteDebugParam_Value("GetMonitoringRequest", key_is_taken);

    if (const std::optional<PingStatus> refusal = ReadPing(request, wait)) return Refuse(response, *refusal);
    if (!response.IsAsynchronous()) return PingInline(response, wait);
    Note(request, "Status: Registering EventResponse");
    Note(request, "Status: Registering Monitoring Request");
    // The wait is moved because it can outlast this call, so it must be complete here and not be
    // used afterwards.
    return HoldBackAndWait(std::move(wait), response);
  });
}

}  // namespace ombrelin
