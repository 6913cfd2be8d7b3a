#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/properties/dav_entry.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/folders/folder_options.h"

namespace ombrelin {
namespace {

/// The properties that are kept as options of the folder, by their local names.
constexpr std::string_view kStoredProperties[] = {"calendar-color", "displayname", "calendar-order"};

bool IsDavElement(const XmlNode& node, std::string_view local_name) {
  return ResolvePrefixToNamespace(node) == kDavNamespace && node.LocalName() == local_name;
}

/// False when a value that is kept could not be stored.
bool StoreFolderOption(const MESSAGECOMMANDPACK& command, const XmlNode& property) {
  for (const std::string_view name : kStoredProperties) {
    if (property.LocalName() != name) continue;
    std::string_view folder = command.Resource.ResourceFolder;
    if (folder.empty() && name == "calendar-color") folder = "Calendar";
    if (!folder.empty()) return SetFolderOption(command.Postoffice, command.Mailbox, folder, name, property.Text());
  }
  return true;
}

/// Every property of the update, as an empty element of its own namespace; the values that are kept are stored, and
/// the status tells whether they were.
void WriteUpdate(const MESSAGECOMMANDPACK& command, const XmlNode& update, XmlWriter& xml) {
  auto response = xml.Nest("D:response");
  xml.Element("D:href", HrefOf(DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'))));
  auto propstat = xml.Nest("D:propstat");
  bool stored = true;
  for (const XmlNode& set : update.Children()) {
    if (!IsDavElement(set, "set")) continue;
    for (const XmlNode& prop : set.Children()) {
      auto echoed = xml.Nest("D:prop");
      for (const XmlNode& property : prop.Children()) {
        xml.Open(property.LocalName());
        if (const std::string_view uri = ResolvePrefixToNamespace(property); !uri.empty()) xml.Attribute("xmlns", uri);
        xml.CloseShort();
        stored &= StoreFolderOption(command, property);
      }
    }
  }
  xml.Element("D:status", stored ? "HTTP/1.1 200 OK" : "HTTP/1.1 500 Internal Server Error");
}

}  // namespace

HandlerReply CalDAV_HTTPMsgPROPPATCH(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "PROPPATCH");
  // A body that is no XML is refused here: handed on, it would reach the mail handler, which knows no calendar.
  const auto body = XmlDocument::Parse(command.Body);
  if (!body) return HTTPMsgUNKNOWN(command);
  AddToActivityLogFile(command);

  XmlWriter xml;
  xml.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  {
    auto multistatus = xml.Nest("D:multistatus");
    xml.Attribute("xmlns:D", "DAV:").Attribute("xmlns:C", "urn:ietf:params:xml:ns:caldav");
    if (IsDavElement(body->Root(), "propertyupdate")) WriteUpdate(command, body->Root(), xml);
  }
  xml.Markup("\r\n");
  return dump.Response(DavResponse(command, kHttpMultiStatus, xml.Finish(), "text/xml;charset=UTF-8"));
}

}  // namespace ombrelin
