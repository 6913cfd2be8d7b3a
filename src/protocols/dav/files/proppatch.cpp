// PROPPATCH: the file area keeps no properties of its own, so each one asked for is refused, and said to be.
#include "foundation/xml_document.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/properties/dav_entry.h"

namespace ombrelin {
namespace {

/// Every property that the update sets or removes, under the namespace its element is in.
void WriteRefusedProperties(const XmlDocument& update, XmlWriter& xml) {
  // Elements are matched by namespace and local name, so the client's choice of prefix is
  // irrelevant, and anything else is skipped. A property named in both a set and a remove is
  // written twice.
  for (const XmlNode& change : update.Root().Children()) {
    if (change.NamespaceUri() != "DAV:" || (change.LocalName() != "set" && change.LocalName() != "remove")) continue;
    for (const XmlNode& prop : change.Children()) {
      if (prop.NamespaceUri() != "DAV:" || prop.LocalName() != "prop") continue;
      for (const XmlNode& property : prop.Children()) {
        // The namespace is redeclared as the default on the element itself, so no client prefix
        // has to be carried over: Z:color with Z bound to urn:x goes out as color with xmlns
        // urn:x.
        xml.Open(property.LocalName()).Attribute("xmlns", property.NamespaceUri()).CloseShort();
      }
    }
  }
}

// The target is checked before the body is parsed, so a bad body sent to a missing resource gets
// the not-found answer, not 400.
HttpResponse AnswerUpdate(const MESSAGECOMMANDPACK& command) {
  const auto target = GetFileAreaTarget(command, command.RequestURI);
  if (!target ||
      GetServerResourceTypeByClientURL(target->Postoffice, target->Mailbox, target->Path) == ServerResourceType::None) {
    return NotFoundResponse(command);
  }
  const auto update = XmlDocument::Parse(command.Body);
  if (!update || update.value().Root().NamespaceUri() != "DAV:" || update->Root().LocalName() != "propertyupdate") {
    return DavResponse(command, kHttpBadRequest);
  }
  XmlWriter xml;
  xml.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  {
    // Each Nest value closes its element when its scope ends, innermost first, so this block must
    // end before Finish takes the text.
    const auto multistatus = xml.Nest("D:multistatus");
    xml.Attribute("xmlns:D", "DAV:");
    const auto response = xml.Nest("D:response");
    xml.Element("D:href", HrefOf(target->Path.Path));
    const auto propstat = xml.Nest("D:propstat");
    {
      // A scope of its own closes D:prop here, which makes D:status its sibling inside D:propstat
      // and not its child.
      const auto prop = xml.Nest("D:prop");
      WriteRefusedProperties(*update, xml);
    }
    xml.Element("D:status", "HTTP/1.1 403 Forbidden");
  }
  return DavResponse(command, kHttpMultiStatus, xml.Finish(), "text/xml; charset=utf-8");
}

}  // namespace

HandlerReply DAV_MsgPROPPATCH(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = AnswerUpdate(command);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
