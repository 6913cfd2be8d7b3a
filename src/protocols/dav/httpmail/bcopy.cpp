// BCOPY: copies every message that the body lists into the destination folder.
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "protocols/dav/httpmail/body_hrefs.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/message_transfer.h"

namespace ombrelin {
namespace {

HttpResponse CopyListedMessages(MESSAGECOMMANDPACK& command) {
  const auto request = GetMessageRequest(command);
  const auto destination = GetDestinationFolder(command);
  // Without a destination nothing can be copied, and that is not success.
  if (!request || request->Folder.empty() || !destination) return DavResponse(command, kHttpBadRequest);
  bool all_copied = true;
  for (const BodyHref& href : GetBodyHrefs(command.Body)) {
    all_copied &= href.IsValid && static_cast<bool>(TransferMessage(command, request->Folder, *destination, href.Name,
                                                                    TransferKind::Copy));
  }
  HttpResponse response(all_copied ? kHttpCreated : kHttpNotFound);
  response.StandardHeaders(command).ConnectionClose();
  if (all_copied) {
    response.Header("Location", command.Header("Destination").value_or(""));
  } else {
    // The folder's URL, never its directory on the disk.
    response.ContentLength(0).Header("Location", GetHTTPMailFolderURL(command, *destination, "/Folders/"));
  }
  return response.Header("Content-Type", "text/xml").Header("X-Dav-Error", "200 No error");
}

}  // namespace

HandlerReply HTTPMsgBCOPY(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = CopyListedMessages(command);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
