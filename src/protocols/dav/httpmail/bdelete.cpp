// BDELETE: deletes every message that the body lists from the folder.
#include "foundation/url_coding.h"
#include "foundation/xml_writer.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/body_hrefs.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/message_transfer.h"
#include "protocols/dav/httpmail/propfind_answers.h"
#include "store/folders/flag_files.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSizeCache = "_DIRSIZE.TMP";

HttpResponse DeleteListedMessages(MESSAGECOMMANDPACK& command) {
  const auto request = GetMessageRequest(command);
  // A URL without a folder would reach the files of the mailbox's own directory.
  if (!request || request->Folder.empty()) return DavResponse(command, kHttpForbidden);
  XmlWriter xml;
  OpenHTTPMailMultistatus(xml);
  bool any_deleted = false;
  for (const BodyHref& href : GetBodyHrefs(command.Body)) {
    xml.Markup("<D:response>\r\n").Element("D:href", EncodeDataInURLAsHexChars(href.Name));
    const bool deleted = href.IsValid && RemoveFile(JoinPath(request->Directory, href.Name));
    if (deleted) MarkFolderChanged(command, request->Folder, "DEL", href.Name);
    any_deleted |= deleted;
    xml.Element("D:status", deleted ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found").Markup("\r\n</D:response>\r\n");
  }
  xml.Markup("</D:multistatus>\r\n");
  if (any_deleted) {
    std::ignore = RemoveFile(JoinPath(request->Directory, kSizeCache));
    if (const auto mailbox = GetHTTPMailFolderPath(command, {}))
      std::ignore = RemoveFile(JoinPath(*mailbox, kSizeCache));
  }
  return DavResponse(command, kHttpMultiStatus, xml.Finish());
}

}  // namespace

HandlerReply HTTPMsgBDELETE(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = DeleteListedMessages(command);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
