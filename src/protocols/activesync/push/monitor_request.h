// A wait: a Ping, or a Sync without news, that is answered when a folder changes or its time is up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "protocols/activesync/collections/sync_answer.h"
#include "protocols/activesync/push/folder_monitor_list.h"
#include "sync/state_paths.h"

namespace ombrelin {

class AS_EventResponse;
class AS_HTTPRequest;
class StoreGlance;

/// How long a wait rests between two looks at its folders.
inline constexpr Seconds kPingPollDelay{5};

/// The logging level from which each step of a wait is logged, and the source of the events about waits.
inline constexpr int kPingTraceLevel = 10;
inline constexpr std::string_view kPingEventSource = "PingMapManager::ProcessPingList";

/// Whether a pass answers every wait, or only those that are due.
enum class Finalise { No, All };

/// A plain value, which belongs to one thread at a time.
class MonitorRequestData {
 public:
  /// A wait of so many seconds (0 or less: the maximum) that watches nothing yet or, where a device may have several
  /// waits, the folders of its last Ping.
  MonitorRequestData(const AS_HTTPRequest& request, int heart_beat_interval);

  DeviceIdentity Owner;
  std::string RequestId;
  int HeartBeatInterval = 0;
  FolderMonitorList Folders;
  /// What a Sync asks about; nothing for a Ping.
  std::optional<SyncScope> HangingSync;
  /// Null for a wait on the request's own thread, and once the wait is answered.
  std::shared_ptr<AS_EventResponse> EventResponse;

  /// What the keys of all waits of the device begin with.
  std::string GetOwnerKey() const;
  /// The owner and, where a device may have several waits, the request.
  std::string GetKey() const;
  std::string_view getCommand() const { return HangingSync ? "Sync" : "Ping"; }
  DeviceCache& Device() const { return *device_; }
  std::int64_t TimeStarted() const { return time_started_; }

  bool IsValid() const { return !Folders.Entries.empty(); }
  bool IsActive() const { return time_started_ > 0; }
  void StartPingInterval();
  void MarkCompleted();

  /// Whether the other wait is of the same device and shares a folder with this one.
  bool RequestOwnerMatches(const MonitorRequestData& other) const;

  /// Whether the time would be up before the next look.
  bool MonitorRequestExpired() const;

  /// Marks the folders that have changed, and tells whether there is one. Never throws.
  bool CheckForFolderChanges(StoreGlance& store);

  /// Returns when a folder has changed, the time is up or the service ends; at once when the folder tree has changed.
  void WaitForChange();

  /// Call once the device has been told of the changes: with "Ping Monitors Folder" they then count as seen.
  void CommitFolderChanges();

 private:
  bool IsReported(const FolderMonitor& folder) const;

  std::shared_ptr<DeviceCache> device_;
  /// In seconds since 1970; 0 unless the wait is running.
  std::int64_t time_started_ = 0;
};

}  // namespace ombrelin
