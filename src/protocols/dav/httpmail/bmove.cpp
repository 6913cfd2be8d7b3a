// BMOVE: moves every message that the body lists into the destination folder.
#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "protocols/dav/httpmail/body_hrefs.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/message_transfer.h"
#include "protocols/dav/httpmail/propfind_answers.h"
#include "store/folders/folder_directories.h"

namespace ombrelin {
namespace {

HttpResponse BatchFailed(const MESSAGECOMMANDPACK& command, std::string_view destination) {
  HttpResponse response(kHttpNotFound);
  response.StandardHeaders(command).ConnectionClose();
  if (!destination.empty()) response.Header("Location", GetHTTPMailFolderURL(command, destination, "/Folders/"));
  return response.Header("Content-Type", "text/xml").Header("X-Dav-Error", "200 No error");
}

HttpResponse MoveListedMessages(MESSAGECOMMANDPACK& command) {
  const auto request = GetMessageRequest(command);
  const auto destination = GetDestinationFolder(command);
  if (!request || request->Folder.empty() || !destination) return BatchFailed(command, destination.value_or(""));
  if (GetSpecialFolder(*destination) == Folder_ENUM::DeletedItems) {
    CreateMailboxFolder(command.Postoffice, command.Mailbox, *destination);
  }
  XmlWriter xml;
  OpenHTTPMailMultistatus(xml);
  bool all_moved = true;
  for (const BodyHref& href : GetBodyHrefs(command.Body)) {
    xml.Markup("<D:response>");
    xml.Element("D:href", GetHTTPMailMessageURL(command, request->Folder, href.Name, "/Folders/"));
    xml.Element("D:location", GetHTTPMailMessageURL(command, *destination, href.Name, "/Folders/"));
    if (href.IsValid && TransferMessage(command, request->Folder, *destination, href.Name, TransferKind::Move)) {
      xml.Element("D:status", "HTTP/1.1 201 Created");
    } else {
      all_moved = false;
    }
    xml.Markup("</D:response>\r\n");
  }
  xml.Markup("</D:multistatus>\r\n");
  if (!all_moved) return BatchFailed(command, *destination);
  HttpResponse response(kHttpMultiStatus);
  return response.StandardHeaders(command)
      .ConnectionClose()
      .Body(xml.Finish())
      .Header("Content-Type", "text/xml")
      .Header("X-Dav-Error", "200 No Error");
}

}  // namespace

HandlerReply HTTPMsgBMOVE_EX(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = MoveListedMessages(command);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
