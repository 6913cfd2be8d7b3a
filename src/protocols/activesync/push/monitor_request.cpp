#include "protocols/activesync/push/monitor_request.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/service_state.h"
#include "foundation/strings.h"
#include "http/reloadable_settings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/device/device_cache_manager.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/folders/hierarchy.h"
#include "protocols/activesync/push/store_glance.h"
#include "protocols/activesync/request.h"
#include "protocols/activesync/request_dumps.h"

namespace ombrelin {
namespace {

constexpr std::string_view kDumpRule = "-------------------";

HTTP_Debug StartChangeDump(const DeviceIdentity& owner) {
  if (!ActiveSyncLogTransactions()) return {};
  HTTP_Debug dump(GetDeviceLoggingSubDir(owner), true);
  dump.WriteDebugParam_String("DeviceId", owner.DeviceId);
  dump.WriteDebugParam_String("Postoffice", owner.Postoffice);
  dump.WriteDebugParam_String("Mailbox", owner.Mailbox);
  return dump;
}

void NoteChange(HTTP_Debug& dump, const FolderMonitor& folder, std::string_view current_key) {
  dump.WriteDebugText(kDumpRule);
  dump.WriteDebugParam_String("Folder", folder.FolderId);
  dump.WriteDebugParam_String("LastSyncKey", folder.LastChangeSyncKey);
  dump.WriteDebugParam_String("CurrentKey", current_key);
  dump.WriteDebugText(kDumpRule);
}

}  // namespace

MonitorRequestData::MonitorRequestData(const AS_HTTPRequest& request, int heart_beat_interval)
    : Owner(request.Identity),
      RequestId(request.RequestId()),
      HeartBeatInterval(heart_beat_interval),
      device_(DeviceCacheManager::Cache().getCacheForDevice(Owner)) {
  if (AllowConcurrentMonitoringRequests()) Folders.Entries = device_->getCachedPingFolders();
}

std::string MonitorRequestData::GetOwnerKey() const {
  return ToLower(Concat(Owner.DeviceId, ":", Owner.Postoffice, ":", Owner.Mailbox));
}

std::string MonitorRequestData::GetKey() const {
  return AllowConcurrentMonitoringRequests() ? Concat(GetOwnerKey(), ":", RequestId) : GetOwnerKey();
}

void MonitorRequestData::StartPingInterval() { time_started_ = TQ_TimeStamp(); }

void MonitorRequestData::MarkCompleted() {
  EventResponse = nullptr;
  time_started_ = 0;
}

bool MonitorRequestData::RequestOwnerMatches(const MonitorRequestData& other) const {
  return device_ == other.device_ && std::ranges::any_of(other.Folders.Entries, [&](const FolderMonitor& folder) {
           return Folders.FindFolderByFolderId(folder.FolderId) != nullptr;
         });
}

bool MonitorRequestData::MonitorRequestExpired() const {
  const std::int64_t now = TQ_TimeStamp();
  const std::int64_t elapsed = now - time_started_ + kPingPollDelay.count();
  const std::uint32_t maximum = AS_PingMaxTimeOut();
  const std::int64_t heart_beat = HeartBeatInterval > 0 ? std::int64_t{HeartBeatInterval} : maximum;
  // A clock that was set back must not keep a device waiting.
  if (elapsed >= 0 && elapsed <= heart_beat && elapsed <= maximum) return false;
  DebugLogByLevel(kPingTraceLevel,
                  "MonitorRequestExpired::Elapsed:%d HeartBeat:%d TimeStarted:%d Current:%d (%s/%s).\n", elapsed,
                  heart_beat, time_started_, now, Owner.Postoffice, Owner.Mailbox);
  return true;
}

// A Sync holds the folders of the last Ping so as to supersede it, but could not report a change in them: the device
// would be woken for nothing, again and again.
bool MonitorRequestData::IsReported(const FolderMonitor& folder) const {
  return !HangingSync || std::ranges::count(HangingSync->CollectionIds, folder.ClientId) > 0;
}

bool MonitorRequestData::CheckForFolderChanges(StoreGlance& store) {
  return Guarded(false, [&] {
    HTTP_Debug dump = StartChangeDump(Owner);
    bool changed = false;
    for (FolderMonitor& folder : Folders.Entries) {
      // The rights to a share may have been taken away since the wait began.
      const auto place = IsReported(folder) ? LocateSyncFolder(Owner, folder.FolderId) : std::nullopt;
      if (!place) continue;
      const StoreGlance::Sight& sight = store.LookAtFolder(*place);
      if (sight.SyncKey == folder.LastChangeSyncKey && !sight.IsFlagged) continue;
      NoteChange(dump, folder, sight.SyncKey);
      folder.LastChangeSyncKey = sight.SyncKey;
      folder.Changed = changed = true;
    }
    if (changed) dump.OutputDebug("FolderChange");
    return changed;
  });
}

void MonitorRequestData::WaitForChange() {
  Reported([&] {
    StartPingInterval();
    if (FolderHierarchyHasChanged(*device_)) return;
    while (!bServiceTerminating) {
      if (StoreGlance store; CheckForFolderChanges(store)) return;
      Sleep(kPingPollDelay);
      if (MonitorRequestExpired()) return;
    }
  });
}

void MonitorRequestData::CommitFolderChanges() {
  if (!PingMonitorsFolderChange()) return;
  const FolderMapper mapper(Owner);
  for (const FolderMonitor& folder : Folders.Entries) {
    if (folder.Changed) device_->GetCollection(folder.ClientId, mapper)->setLastChangeSyncKey(folder.LastChangeSyncKey);
  }
}

}  // namespace ombrelin
