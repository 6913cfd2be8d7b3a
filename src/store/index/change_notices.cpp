/*
 * Tells those who watch a folder about changed items, and can first put a new mail item into the
 * folder's index. Both GenerateNotifications overloads end in NotifyClients, the one for copies by
 * making a StoreChange for each side it announces. GenerateDirectIndexNotification chooses between
 * three ways: leave a folder that is already flagged, flag one whose index has grown too large, or
 * insert the item and announce it. The last needs the item's file to be in place already.
 */
#include "store/index/change_notices.h"

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "store/folders/flag_files.h"
#include "store/folders/store_path.h"
#include "store/index/direct_operations.h"
#include "store/notify/search_index_requests.h"

namespace ombrelin {
namespace {

constexpr int kInsertionLogLevel = 8;

// The target side becomes an "ADD" of the new ids in DestFolder, the source side a "DEL" of the
// old ids in SourceFolder. When no item is left to name, the list is empty and
// GenerateNotifications returns Done without sending.
NotifyResult AnnounceItems(const StoreCopyData& copy, CopySide side, FailedTransfers failed,
                           const ClientNotification& sender) {
  const bool added = side == CopySide::Target;
  return GenerateNotifications({.Action = added ? "ADD" : "DEL",
                                .ObjectType = "MSG",
                                .AccountName = copy.Postoffice,
                                .UserID = copy.Mailbox,
                                .FolderPath = added ? copy.DestFolder : copy.SourceFolder,
                                .MessageID = copy.ConvertMessageListToString(side, failed)},
                               sender);
}

// One notice serves twice, with only its text exchanged: first the request to commit, sent before
// the insert so that other processes can write what they hold, then the news of the item.
bool InsertAndAnnounce(const StoreChange& change, const std::string& directory, const DirectInsertionOptions& options) {
  const uint32_t thread = CurrentThreadId();
  const std::string index_file = JoinPath(directory, "_index.xml");
  ClientNotification notice{
      .FolderPath = BuildStorePath(StoreArea::Mail, change.AccountName, change.UserID).value_or(""),
      .Folder = std::string(change.FolderPath),
      .GenericNotification = std::string(kCommitNotification),
  };
  if (options.IssueCommit) {
    DebugLogByLevel(
        kInsertionLogLevel,
        "[%ld] Notifying other connections to COMMIT prior to Direct Inserting [%s] Notification Root= (%s).\n", thread,
        change.MessageID, notice.FolderPath);
    NotifyClients(notice);
  }

  DebugLogByLevel(kInsertionLogLevel, "[%ld] Starting Direct Inserting [%s] into index (%s).\n", thread,
                  change.MessageID, index_file);
  const bool inserted = Direct_StoreIndex_InsertItemEx(change.AccountName, change.UserID, change.FolderPath,
                                                       change.MessageID, options.Flags);
  DebugLogByLevel(kInsertionLogLevel,
                  inserted ? "[%ld] Completed Direct Inserting [%s] into index (%s).\n"
                           : "[%ld] Failed Direct Inserting [%s] into index (%s).\n",
                  thread, change.MessageID, index_file);
  // The item's file is there but has no row, so the flag must tell the next reader to look for it.
  if (!inserted) SetDirtyPathNotification(directory);

  if (inserted && options.SendNotificationToClients) {
    notice.GenericNotification = BuildNotificationStream(
        {"ADD", "MSG", change.AccountName, change.UserID, change.FolderPath, {}, change.MessageID});
    NotifyClients(notice);
    DebugLogByLevel(kInsertionLogLevel, "[%ld] Notification dispatched to connected clients.\n", thread);
  }
  return inserted;
}

}  // namespace

NotifyResult GenerateNotifications(const StoreChange& change, ClientNotification sender) {
  return Reported([&] {
    if (change.ObjectType == "MSG" && change.MessageID.empty()) return NotifyResult::Done;
    auto root = GetNotficationRootPath(change.AccountName, change.UserID, change.FolderPath);
    if (!root) return NotifyResult::Failed;
    sender.FolderPath = *std::move(root);
    sender.Server = GetNodeNetBIOSName();
    sender.Folder = change.FolderPath;
    sender.GenericNotification = BuildNotificationStream(change);
    return NotifyClients(sender);
  });
}

CopyNotices GenerateNotifications(const StoreCopyData& copy, const ClientNotification& sender, FailedTransfers failed) {
  const NotifyResult added = AnnounceItems(copy, CopySide::Target, failed, sender);
  // The removal carries over nothing of the sender but its protocol.
  if (copy.Operation == CopyOperation::Move &&
      AnnounceItems(copy, CopySide::Source, failed, {.Protocol = sender.Protocol}) != NotifyResult::Done) {
    return CopyNotices::PartlySent;
  }
  // The cast needs NotifyResult to number failure and success as CopyNotices does, 0 and 1.
  return static_cast<CopyNotices>(added);
}

DirectInsertionResult GenerateDirectIndexNotification(const StoreChange& change,
                                                      const DirectInsertionOptions& options) {
  const auto directory = BuildStorePath(StoreArea::Mail, change.AccountName, change.UserID, change.FolderPath);
  if (!directory) return {};
  // The next reader of a flagged folder finds the item anyway, so no row is inserted; the search
  // index is still told of it.
  if (TestDirtyFlag(*directory, DirtyFlag::Items)) {
    RecordSearchIndexUpdateOperation("Item", change.AccountName, change.UserID, "Add", change.FolderPath,
                                     change.MessageID);
    return {.Outcome = DirectInsertion::FolderAlreadyFlagged};
  }
  // Whole kilobytes are compared: with a limit of 2048, an index of 2097151 bytes counts as 2047
  // and is still inserted into, while one byte more is too many. An unknown size counts as 0.
  if (GetFolderIndexFileSize(*directory).value_or(0) / 1024 >= GetIndexInjectionSizeLimit()) {
    // The flag is the file's existence, which even a full disk allows.
    if (auto flag = File::Open(JoinPath(*directory, kChangeFlagFile), OpenMode::Overwrite)) {
      static_cast<void>(flag->Write("Caches have been cached, into shared map for later write."));
    }
    return {};
  }
  return {.Inserted = EqualsNoCase(change.Action, "ADD") && InsertAndAnnounce(change, *directory, options)};
}

}  // namespace ombrelin
