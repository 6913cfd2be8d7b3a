#include "store/notify/notify_clients.h"

#include <deque>
#include <vector>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/locks.h"
#include "foundation/settings.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "store/folders/folder_names.h"
#include "store/folders/folder_paths.h"
#include "store/notify/activity_table.h"
#include "store/notify/change_listener.h"
#include "store/notify/notification_provider.h"
#include "store/notify/search_index_requests.h"
#include "store/notify/tab_fields.h"
#include "store/notify/unwatched_folders.h"

namespace ombrelin {
namespace {

constexpr int kDeliveryDebugLevel = 10;

uint32_t GetNotifyClientsTimeOut() {
  constexpr auto read = [] { return GetRegistryWord(kServerKey, "Notify Clients TimeOut").value_or(UINT32_MAX); };
  static KeptSetting<uint32_t> kept(read);
  const uint32_t time_out = kept();
  return time_out != 0 ? time_out : read();
}

bool IsEligible(const NotificationEntry& line, const ClientNotification& notification) {
  if (notification.GenericNotification == kCommitNotification && line.Status == kSubscribeStatus) return false;
  if (!line.Folder.empty() && !notification.Folder.empty() &&
      !RelativeFolderMatches(line.Folder, notification.Folder)) {
    return false;
  }
  if (notification.Scope == NotificationScope::Everyone) return true;
  return IsSelf(line, notification.IPAddress, notification.Port) ==
         (notification.Scope == NotificationScope::CallerOnly);
}

bool IsOfSendersService(const NotificationEntry& line, const ClientNotification& notification,
                        std::string_view computer) {
  return (EqualsNoCase(line.Server, computer) || EqualsNoCase(line.Server, notification.Server)) &&
         EqualsNoCase(NotifyProtocolOf(line.Protocol), NotifyProtocolOf(notification.Protocol));
}

// False when the line's service cannot be reached.
bool NotifyByRPC(const NotificationEntry& line, const ClientNotification& notification) {
  const std::string text =
      BuildRemoteNotification(line.SignalAddress, line.ServerSession, notification.GenericNotification);
  const std::string_view to_protocol = NotifyProtocolOf(line.Protocol);
  const std::string_view from_protocol = NotifyProtocolOf(notification.Protocol);

  const std::optional<int> error = NotifyRemote(line.Server, to_protocol, text);
  if (!error) {
    RaiseError(EventType::Information,
               "Warning: Cluster Notification Generated, but could not be sent because NotifyRemote function could "
               "not be found. RPC notifications cannot be processed\n");
    return true;
  }
  if (*error == 0) {
    DebugLogByLevel(kDeliveryDebugLevel,
                    "Information: Notified (%s) from server (%s) with protocol (%s) from protocol (%sData=%s)\n",
                    line.Server, notification.Server, to_protocol, from_protocol, text);
    return true;
  }
  const std::string warning = Printf(
      "Warning: NotifyRemote function failed (%d). Unable to notify server (%s) from server ( %s) with protocol (%s) "
      "from protocol (%s)\n",
      *error, line.Server, JoinTabFields({notification.Server}), to_protocol, from_protocol);
  DebugMessage(warning);
  if (DebugLoggingLevel() >= kDeliveryDebugLevel) RaiseError(EventType::Information, warning);
  return false;
}

// Whether the line stays in the table.
bool PerformNotification(const NotificationEntry& line, const ClientNotification& notification,
                         std::string_view computer) {
  if (!IsEligible(line, notification)) return true;
  if (!IsOfSendersService(line, notification, computer)) {
    return notification.GenericNotification.empty() || NotifyByRPC(line, notification);
  }
  // A native text would go out on the request's own connection, on which this library cannot send.
  return notification.NativeNotification.empty() || !notification.Request ||
         line.SignalAddress != notification.Request->NotifyConnection;
}

// The live lines in the order of delivery: listeners last and as they stand, the others reversed.
std::deque<NotificationEntry> QueueLines(const std::vector<std::string>& lines, const ClientNotification& notification,
                                         std::string_view computer) {
  std::deque<NotificationEntry> queue;
  for (const std::string& text : lines) {
    NotificationEntry line = NotificationEntry::ParseFromString(text);
    if (SessionExpired(line, computer, notification.Protocol, notification.ServerSession)) {
      DebugLogByLevel(kActivityDebugLevel,
                      "Warning: Removing expired connection from activity connection file. Server=%s, Port=%ld\n",
                      line.Server, line.PortNumber);
    } else if (EqualsNoCase(line.Status, kListenStatus)) {
      queue.push_back(std::move(line));
    } else {
      queue.push_front(std::move(line));
    }
  }
  return queue;
}

NotifyResult NotifyTable(std::string_view table, const ClientNotification& notification) {
  const FileResult<std::vector<std::string>> lines = ReadActivityTable(table);
  if (!lines) return lines.NotFound() ? NotifyResult::NoActivityTable : NotifyResult::Done;

  const std::string computer = GetNodeNetBIOSName();
  std::vector<std::string> kept;
  for (const NotificationEntry& line : QueueLines(*lines, notification, computer)) {
    if (PerformNotification(line, notification, computer)) {
      kept.push_back(line.ToLine());
    } else {
      DebugLog("Warning: Removing orphaned connection from activity connection file. Server=%s, Port=%ld\n",
               line.Server, line.PortNumber);
    }
  }
  if (kept.size() != lines->size() && !ApplyChanges(table, kept)) WriteStandardOutput("problem with outfile\n");
  return NotifyResult::Done;
}

// Most mailboxes have no table, and their requests need not queue to learn that. Other services delete a table before
// they put the next in its place, hence the look at their lock and the second look at the table. A table cannot come
// without changing its directory, so a directory still as it was when last found unwatched is not looked into again.
bool IsUnwatched(std::string_view folder_path) {
  const auto directory = GetFileInfo(folder_path);
  if (directory && SharedUnwatchedFolders().IsUnwatched(folder_path, *directory)) return true;
  const bool settled = directory && IsSettledVersion(*directory);
  const bool unwatched = !FolderIsSubscribed(folder_path) && !FileExists(JoinPath(folder_path, kActivityLockFile)) &&
                         !FolderIsSubscribed(folder_path);
  if (unwatched && settled) SharedUnwatchedFolders().Note(folder_path, *directory);
  return unwatched;
}

std::string_view IndexOperationOf(NotificationAction action) {
  switch (action) {
    case NotificationAction::Add:
    case NotificationAction::New:
      return "Add";
    case NotificationAction::Modify:
      return "Update";
    case NotificationAction::Delete:
      return "Delete";
    default:
      return {};
  }
}

}  // namespace

NotifyResult NotifyClients(const ClientNotification& notification) {
  if (notification.Request && notification.Request->Postoffice.empty()) {
    WriteStandardOutput(
        Printf("[%ld] NotifyClients was called with no AccountName specified\n", notification.Request->ConnectionId));
    return NotifyResult::Failed;
  }
  // Those of this process first: the table may have to be waited for.
  TellChangeListener(notification.GenericNotification);
  const NotifyResult result = [&] {
    BlockFileLock lock;
    return NotifyClients_Ex(lock, notification);
  }();
  NotifyIndexer(notification.GenericNotification);
  return result;
}

NotifyResult NotifyClients_Ex(BlockFileLock& lock, const ClientNotification& notification) {
  return Reported([&] {
    if (notification.GenericNotification.empty()) {
      if (notification.NativeNotification.empty()) return NotifyResult::Done;
      // Meant for the request's own connection alone, on which this library cannot send.
      if (notification.Request && notification.Port == notification.Request->ConnectionId) return NotifyResult::Failed;
    }
    if (notification.FolderPath.empty()) return NotifyResult::Failed;
    if (!lock.IsLocked()) {
      if (IsUnwatched(notification.FolderPath)) return NotifyResult::NoActivityTable;
      const BlockFileWait wait{.RetryForever = GetNotifyClientsTimeOut() != 0,
                               .MaxAttempts = GetNotificationWaitTimeOut()};
      if (!lock.PerformLock(notification.FolderPath, kActivityLockFile, wait)) return NotifyResult::Failed;
    }
    return NotifyTable(JoinPath(notification.FolderPath, kActivityTableFile), notification);
  });
}

void NotifyIndexer(std::string_view generic_text) {
  Reported([&] {
    if (!MailboxSearchIndexingEnabled()) return;
    const TQ_NOTIFICATION_TYPE change = ParseGenericNotificationData(BuildRemoteNotification(0, {}, generic_text));
    const std::string_view operation = IndexOperationOf(change.ActionCode);
    const bool is_folder = change.ObjectType == "FLD";
    if (operation.empty() || !(is_folder || change.ObjectType == "MSG" || change.ObjectType == "VCF")) return;

    if (is_folder && change.ActionCode == NotificationAction::Modify) {
      RecordSearchIndexFolderUpdateOperation(change.AccountName, change.UserID, operation, change.FolderPath,
                                             change.Data);
    } else {
      RecordSearchIndexUpdateOperation(is_folder ? "Folder" : "Item", change.AccountName, change.UserID, operation,
                                       change.FolderPath, change.MessageIDs);
    }
  });
}

std::optional<std::string> GetNotficationRootPath(std::string_view postoffice, std::string_view mailbox,
                                                  std::string_view folder) {
  if (RelativeFolderIsPublicFolder(folder)) return GetFolderRootPath(postoffice, mailbox, kPublicFolderName);
  if (RelativeFolderIsFileRootFolder(folder)) return GetFolderRootPath(postoffice, mailbox, kFileRootFolderName);
  return GetFolderRootPath(postoffice, mailbox);
}

bool FolderIsSubscribed(std::string_view folder_path) { return FileExists(JoinPath(folder_path, kActivityTableFile)); }

}  // namespace ombrelin
