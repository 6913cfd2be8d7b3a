// A directory's table of the connections attached to it, shared with the server's other services.
// The file is described in docs/formats/activity-table.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_status.h"

namespace ombrelin {

inline constexpr std::string_view kActivityTableFile = "_activity.tab";
inline constexpr std::string_view kActivityLockFile = "_activity.blk";

/// A connection that wants change notifications, and one of another service that listens.
inline constexpr std::string_view kSubscribeStatus = "X-SUBSCRIBE";
inline constexpr std::string_view kListenStatus = "X-LISTEN";

/// The debug level at which every change to a table is logged.
inline constexpr int kActivityDebugLevel = 9;

/// One line of the table.
struct NotificationEntry {
  std::string Server{};
  std::string Protocol{};
  std::string Status{};
  std::string IPAddress{};
  int32_t PortNumber = 0;
  int64_t TimeStamp = 0;      ///< seconds since 1970
  std::string Folder{};       ///< the one that is watched; empty for all
  int64_t SignalAddress = 0;  ///< the service's own, handed back in each notification
  std::string ServerSession{};

  /// Fields that the line lacks stay empty or 0.
  static NotificationEntry ParseFromString(std::string_view line);

  /// The line, without its end.
  std::string ToLine() const;
};

/// The name under which notifications reach a protocol's service: what stands before its first '-'.
std::string_view NotifyProtocolOf(std::string_view protocol);

/// Whether the line was left by another run of the same service on the same server. Never so for an empty `server`
/// or `server_session`.
bool SessionExpired(const NotificationEntry& line, std::string_view server, std::string_view protocol,
                    std::string_view server_session);

/// Whether the line is this connection's. An empty server or address, or port -1, matches any.
bool SessionExists(const NotificationEntry& line, std::string_view server, std::string_view address, int32_t port);

/// Whether the line has this address and port. An empty address, or a port below 1, matches any.
bool IsSelf(const NotificationEntry& line, std::string_view address, int32_t port);

/// For how many seconds a table's lock is waited for, unless that is without end.
int GetNotificationWaitTimeOut();

/// The lines of the table at `path` that are not empty. The caller holds its lock.
FileResult<std::vector<std::string>> ReadActivityTable(std::string_view path);

/// Replaces the table in one step, or deletes it when there is no line. The caller holds its lock.
[[nodiscard]] FileStatus ApplyChanges(std::string_view path, const std::vector<std::string>& lines);

}  // namespace ombrelin
