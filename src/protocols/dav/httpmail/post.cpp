// POST: a send when it goes to no folder or to "Outbox", else a save into the folder.
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/post_answers.h"
#include "store/folders/flag_files.h"

namespace ombrelin {

HandlerReply NoContentLengthReply(const MESSAGECOMMANDPACK& command) {
  const HttpResponse response =
      DavResponse(command, "HTTP/1.1 404 Unable to determine content length", EmptyMultistatus());
  return HandlerReply(HandlerResult::Failed, response.Text());
}

HttpResponse UnwritableFileResponse(const MESSAGECOMMANDPACK& command) {
  return DavResponse(command, "HTTP/1.1 404 Unable to Write Posted File");
}

HandlerReply HTTPMsgPOSTTOFOLDER(MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view item_id) {
  if (!command.Header("Content-Length")) return NoContentLengthReply(command);
  const auto directory = GetHTTPMailFolderPath(command, folder);
  if (!directory || !FolderExists(*directory) ||
      !ReplaceFile(JoinPath(*directory, item_id), command.Body, {.MustBeNew = true})) {
    return UnwritableFileResponse(command);
  }
  command.ItemData = {std::string(folder), std::string(item_id)};
  HttpResponse response(kHttpCreated);
  response.StandardHeaders(command)
      .ConnectionClose()
      .ContentLength(0)
      .Header("Location", GetHTTPMailFolderURL(command, folder, "/Folders/"))
      .Header("Content-Type", "text/xml")
      .Header("X-Dav-Error", "200 No error");
  command.QueryText.clear();
  W3CLogTransaction(command);
  if (!IsPublicStoreFolder(folder)) SetDirtyFolderNotification(command.Postoffice, command.Mailbox, folder);
  return response;
}

HandlerReply HTTPMsgPOST(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto folder = GetRFPFromFolderRequest(command);
  if (!folder) {
    W3CLogTransaction(command);
    return TQ_HTTP_Response(&command, kHttpForbidden);
  }
  if (folder->empty() || EqualsNoCase(*folder, "Outbox")) return HTTPMsgPOSTTOQUEUE(command, GetMessageID());
  const bool is_contacts = GetSpecialFolder(*folder) == Folder_ENUM::Contacts;
  return HTTPMsgPOSTTOFOLDER(command, *folder, is_contacts ? GetContactID() : GetMessageID());
}

}  // namespace ombrelin
