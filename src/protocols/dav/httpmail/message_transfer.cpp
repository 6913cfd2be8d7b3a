/*
 * Moves or copies a message file between two folders of the caller, then marks the changed folders
 * dirty and sends out notices. Folders are compared with the public store at each step, because
 * that store gets neither marks nor notices.
 */
#include "protocols/dav/httpmail/message_transfer.h"

#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "store/folders/flag_files.h"
#include "store/index/change_notices.h"

namespace ombrelin {

void AnnounceMessageChange(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view action,
                           std::string_view message_id) {
  if (IsPublicStoreFolder(folder)) return;
  GenerateNotifications({.Action = action,
                         .ObjectType = "MSG",
                         .AccountName = command.Postoffice,
                         .UserID = command.Mailbox,
                         .FolderPath = folder,
                         .MessageID = Concat(message_id, "\r\n")},
                        {.Protocol = "HTTPMAIL"});
}

void MarkFolderChanged(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view action,
                       std::string_view message_id) {
  if (IsPublicStoreFolder(folder)) return;
  // The mark is set before the notice goes out, so that whoever it wakes finds the folder dirty.
  SetDirtyFolderNotification(command.Postoffice, command.Mailbox, folder);
  AnnounceMessageChange(command, folder, action, message_id);
}

FileStatus TransferMessage(const MESSAGECOMMANDPACK& command, std::string_view from_folder, std::string_view to_folder,
                           std::string_view message_id, TransferKind kind) {
  const auto from = GetHTTPMailFolderPath(command, from_folder);
  const auto to = GetHTTPMailFolderPath(command, to_folder);
  // An empty name must be refused here, since GetHTTPMailFolderPath answers it with the mailbox's
  // own directory.
  if (!from || !to || from_folder.empty() || to_folder.empty()) return FileError::InvalidName;
  // The id is joined as given, so callers must have checked it.
  const std::string source = JoinPath(*from, message_id);
  const std::string target = JoinPath(*to, message_id);
  const FileStatus status = kind == TransferKind::Move ? MoveFile(source, target) : CopyFile(source, target);
  // After a failure neither folder is marked or announced.
  if (!status) return status;
  // A copy leaves the source folder unchanged, so only a move reports "DEL".
  if (kind == TransferKind::Move) MarkFolderChanged(command, from_folder, "DEL", message_id);
  MarkFolderChanged(command, to_folder, "ADD", message_id);
  return status;
}

}  // namespace ombrelin
