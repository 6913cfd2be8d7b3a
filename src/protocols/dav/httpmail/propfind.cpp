// PROPFIND: the namespaces of the body tell which of four listings a client wants.
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/propfind_answers.h"

namespace ombrelin {
namespace {

constexpr std::string_view kMailHeaderSchema = "urn:schemas:mailheader:";
constexpr std::string_view kHttpMailSchema = "urn:schemas:httpmail:";

bool Declares(const XmlNode& element, std::string_view namespace_uri) {
  for (const auto& [name, value] : element.Attributes()) {
    if ((name == "xmlns" || name.starts_with("xmlns:")) && value == namespace_uri) return true;
  }
  return false;
}

}  // namespace

PropfindKind HTTPMsgPROPFIND_ENUM(const XmlDocument& body) {
  // Clients write these prefixes, and the element names are matched as written.
  const XmlNode propfind = body.Select("//D:propfind");
  const XmlNode prop = propfind.Child("D:prop");
  if (!propfind || !prop) return PropfindKind::General;
  if (Declares(propfind, kMailHeaderSchema)) {
    return prop.Child("D:displayname") ? PropfindKind::MessageListOL2002 : PropfindKind::MessageList;
  }
  if (Declares(propfind, kMailAccountSchema)) return PropfindKind::SpecialFolders;
  if (Declares(propfind, kHttpMailSchema)) return PropfindKind::FolderList;
  return PropfindKind::General;
}

void OpenHTTPMailMultistatus(XmlWriter& xml) {
  xml.Markup(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<D:multistatus xmlns:D=\"DAV:\" xmlns:m=\"urn:schemas:mailheader:\" xmlns:hm=\"urn:schemas:httpmail:\" "
      "xmlns:c=\"urn:schemas:contacts:\">\r\n");
}

HandlerReply HTTPMsgPROPFIND(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  if (const WellKnownService service = DAV_IsWellKnownRequest(command.RequestURI); service != WellKnownService::None) {
    const bool is_contacts = service == WellKnownService::CardDAV;
    return LoggedReply(command,
                       HTTPMsgGENERIC(command, kHttpMovedPermanently, is_contacts ? "/contacts" : "/calendar"));
  }
  const auto body = XmlDocument::Parse(command.Body);
  if (!body) return HTTPMsgUNKNOWN(command);
  const PropfindKind kind = HTTPMsgPROPFIND_ENUM(*body);
  if (kind == PropfindKind::General) {
    // The fixed answer is for the mail client's own URLs: any other URL that reached this far names nothing.
    if (!ContainsNoCase(command.RequestURI, "/TQHTTPMail"))
      return LoggedReply(command, DavResponse(command, kHttpNotFound));
    return HTTPMsgPROPFIND_GENERAL(command);
  }
  const auto folder = GetRFPFromFolderRequest(command);
  if (!folder) return LoggedReply(command, TQ_HTTP_Response(&command, kHttpForbidden));
  command.ItemData.Folder = *folder;
  switch (kind) {
    case PropfindKind::SpecialFolders:
      return LoggedReply(command, HTTPMsgPROPFIND_QUERYSUBFOLDERS(command, *body));
    case PropfindKind::FolderList:
      return LoggedReply(command, HTTPMAIL_GETFOLDERINFO(command, *folder));
    case PropfindKind::MessageListOL2002:
      return LoggedReply(command, HTTPMAIL_GETMESSAGES_OL2002(command, *folder));
    default:
      return LoggedReply(command, HTTPMAIL_GETMESSAGES(command, *folder));
  }
}

}  // namespace ombrelin
