// DELETE of one message, or of a folder with its messages.
#include "foundation/files.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/message_transfer.h"
#include "store/folders/flag_files.h"

namespace ombrelin {
namespace {

/// Every file of the folder but hidden ones, then the folder itself. False when the folder is still there.
bool RemoveFolder(std::string_view directory) {
  for (const std::string& name : ListNames(directory, "*", EntryKind::Files).value_or({})) {
    if (!name.starts_with('.')) std::ignore = RemoveFile(JoinPath(directory, name));
  }
  if (!RemoveDirectory(directory)) return !FolderExists(directory);
  TQ_MakePathDirty(GetParentFromPath(directory));
  return true;
}

std::string_view DeleteTarget(MESSAGECOMMANDPACK& command) {
  const auto request = GetMessageRequest(command);
  // Without a folder the URL names the mailbox's own directory; the public store is the postoffice's.
  if (!request || request->Folder.empty() || IsPublicStoreFolder(request->Folder)) return kHttpForbidden;
  if (request->MessageId.empty()) return RemoveFolder(request->Directory) ? kHttpMultiStatus : kHttpInternalError;
  // Marked before the removal, so that the index is looked at again even where the request ends before the mark.
  SetDirtyFolderNotification(command.Postoffice, command.Mailbox, request->Folder);
  // A message that is already gone is no failure.
  const FileStatus removed = RemoveFile(request->Path());
  if (removed) AnnounceMessageChange(command, request->Folder, "DEL", request->MessageId);
  return removed || removed.NotFound() ? kHttpMultiStatus : kHttpInternalError;
}

}  // namespace

HandlerReply HTTPMsgDELETE(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const std::string_view status = DeleteTarget(command);
  const HttpResponse response = DavResponse(command, status, status == kHttpMultiStatus ? EmptyMultistatus() : "");
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
