#include "protocols/dav/httpmail/message_transfer.h"

#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "store/folders/flag_files.h"

namespace ombrelin {
namespace {

void MarkDirty(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  if (!IsPublicStoreFolder(folder)) SetDirtyFolderNotification(command.Postoffice, command.Mailbox, folder);
}

}  // namespace

FileStatus TransferMessage(const MESSAGECOMMANDPACK& command, std::string_view from_folder, std::string_view to_folder,
                           std::string_view message_id, TransferKind kind) {
  const auto from = GetHTTPMailFolderPath(command, from_folder);
  const auto to = GetHTTPMailFolderPath(command, to_folder);
  if (!from || !to || from_folder.empty() || to_folder.empty()) return FileError::InvalidName;
  const std::string source = JoinPath(*from, message_id);
  const std::string target = JoinPath(*to, message_id);
  const FileStatus status = kind == TransferKind::Move ? MoveFile(source, target) : CopyFile(source, target);
  if (!status) return status;
  if (kind == TransferKind::Move) MarkDirty(command, from_folder);
  MarkDirty(command, to_folder);
  return status;
}

}  // namespace ombrelin
