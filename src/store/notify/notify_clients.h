// Telling the services attached to a folder, and the search indexer, that the folder changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/notify/calling_request.h"
#include "store/notify/notification_text.h"
#include "store/notify/service_uid.h"

namespace ombrelin {

class BlockFileLock;

/// Which attached connections hear a notice.
enum class NotificationScope { Everyone = 0, CallerOnly = 1, AllButCaller = 2 };

/// A notice and its sender. The defaults are those of a sender that is no attached connection.
struct ClientNotification {
  std::optional<CallingRequest> Request{};
  std::string FolderPath{};  ///< the directory of the activity table: see GetNotficationRootPath
  std::string Server{};
  std::string IPAddress{};
  int32_t Port = -1;
  std::string Protocol{};
  NotificationScope Scope = NotificationScope::Everyone;
  std::string Folder{};  ///< the folder that changed; empty reaches the watchers of every folder
  std::string ServerSession = ServiceUID();
  std::string NativeNotification{};   ///< in the sender's own protocol
  std::string GenericNotification{};  ///< see notification_text.h
};

/// How a pass over an activity table ended.
enum class NotifyResult { Failed = 0, Done = 1, NoActivityTable = 2 };

/// Tells this process's change listener, delivers the notice to the lines of the activity table, drops the lines
/// that cannot be reached, and records the change for the search indexer. Failed when the table could not be locked or
/// the request has no postoffice. Never waits for a subscriber's callback.
NotifyResult NotifyClients(const ClientNotification& notification);

/// The pass over the table alone, under the caller's lock, which is taken when not yet held.
NotifyResult NotifyClients_Ex(BlockFileLock& lock, const ClientNotification& notification);

/// Records the change that a generic text describes for the search indexer, when that is on.
void NotifyIndexer(std::string_view generic_text);

/// The directory whose activity table serves a folder: the root of the public folders, of the
/// mailbox's file area or of the mailbox. Nothing when a name is refused.
std::optional<std::string> GetNotficationRootPath(std::string_view postoffice, std::string_view mailbox,
                                                  std::string_view folder);

/// Whether the directory has an activity table.
bool FolderIsSubscribed(std::string_view folder_path);

}  // namespace ombrelin
