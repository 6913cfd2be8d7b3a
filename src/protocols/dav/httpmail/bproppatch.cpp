// BPROPPATCH: sets the read flag of every message that the body lists.
#include "foundation/files.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/body_hrefs.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/message_headers.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/read_marks.h"

namespace ombrelin {

HandlerReply HTTPMsgBPROPPATCH(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto request = GetMessageRequest(command);
  const auto flag = GetRequestedReadFlag(command.Body);
  bool all_stored = true;
  if (flag && request && !request->Folder.empty()) {
    std::string ids;
    for (const BodyHref& href : GetBodyHrefs(command.Body)) {
      // A message that is not there has no flag to lose.
      if (!href.IsValid || !FileExists(JoinPath(request->Directory, href.Name))) continue;
      command.ItemData.ItemId = href.Name;
      ids.append(href.Name).append("\r\n");
    }
    all_stored =
        static_cast<bool>(SetReadStatus(command.Postoffice, command.Mailbox, request->Folder, ids, *flag != 0));
  }
  const HttpResponse response = all_stored ? DavResponse(command, "HTTP/1.1 201 Updated", EmptyMultistatus())
                                           : DavResponse(command, kHttpInternalError);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
