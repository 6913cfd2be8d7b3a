// The well-known folders of a mailbox, and the fixed answer to a PROPFIND that asks for nothing HTTPMail knows.
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/propfind_answers.h"

namespace ombrelin {
namespace {

/// What each property is answered with: a folder's URL below the user's, or a fixed element.
struct WellKnownFolderProperty {
  std::string_view Requested;
  std::string_view Path;  ///< below the user's URL; empty for a fixed element
  XmlWriter::Literal Fixed = "";
};

constexpr WellKnownFolderProperty kWellKnownFolderProperties[] = {
    {"hm:contacts", "/abdata/"},
    {"hm:inbox", "/folders/Inbox/"},
    {"hm:sendmsg", "/folders/Outbox/"},
    {"hm:sentitems", "/folders/Sent%20Items/"},
    {"hm:deleteditems", "/folders/Deleted%20Items/"},
    {"hm:msgfolderroot", "/folders/"},
    {"hm:maxpoll", {}, "\t\t\t<h:maxpoll>30</h:maxpoll>\r\n"},
    {"h:sig", {}, "<h:sig></h:sig>\r\n"},
};

void WriteRequestedProperty(const MESSAGECOMMANDPACK& command, std::string_view requested, XmlWriter& xml) {
  for (const WellKnownFolderProperty& property : kWellKnownFolderProperties) {
    if (property.Requested != requested) continue;
    if (property.Path.empty()) {
      xml.Markup(property.Fixed);
    } else {
      xml.Markup("\t\t\t").Element(property.Requested, Concat(GetHTTPMailUserURL(command), property.Path));
      xml.Markup("\r\n");
    }
    return;
  }
}

}  // namespace

HttpResponse HTTPMsgPROPFIND_QUERYSUBFOLDERS(const MESSAGECOMMANDPACK& command, const XmlDocument& body) {
  XmlWriter xml;
  xml.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  {
    const auto multistatus = xml.Nest("D:multistatus");
    xml.Attribute("xmlns:D", "DAV:")
        .Attribute("xmlns:m", "urn:schemas:mailheader:")
        .Attribute("xmlns:hm", "urn:schemas:httpmail:")
        .Attribute("xmlns:c", "urn:schemas:contacts:")
        .Attribute("xmlns:h", kMailAccountSchema);
    xml.Markup("\r\n");
    const auto response = xml.Nest("D:response");
    xml.Element("D:href", Concat("http://", command.HostName, GetHTTPMailVirtualDir())).Markup("\r\n");
    const auto propstat = xml.Nest("D:propstat");
    {
      const auto prop = xml.Nest("D:prop");
      xml.Markup("\r\n");
      for (const XmlNode& requested : body.Select("//D:propfind/D:prop").Children()) {
        WriteRequestedProperty(command, requested.Name(), xml);
      }
    }
    xml.Element("D:status", "HTTP/1.1 200 OK");
  }
  const std::string now = std::to_string(UnixTimeFromFileTime(Now()));
  HttpResponse response(kHttpMultiStatus);
  response.ConnectionClose()
      .StandardHeaders(command)
      .Body(xml.Finish() + "\r\n\r\n")
      .Header("Content-Type", "text/xml")
      .Header("X-Timestamp", Concat("folders=", now, ", ACTIVE=", now))
      .Header("X-Dav-Error", "200 No error");
  return response;
}

HttpResponse HTTPMsgPROPFIND_GENERAL(const MESSAGECOMMANDPACK& command) {
  XmlWriter xml;
  xml.Markup(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<D:multistatus xmlns:D=\"DAV:\">\r\n"
      "<D:response>\r\n"
      "<D:href>/</D:href>\r\n"
      "<D:propstat>\r\n"
      "<D:status>HTTP/1.1 200 OK</D:status>\r\n"
      "<D:prop>\r\n"
      "<D:getcontentlength>59</D:getcontentlength>\r\n"
      "<D:creationdate>1999-02-09T00:16:40.574Z</D:creationdate>\r\n"
      "<D:displayname>demo.txt</D:displayname>\r\n"
      "<D:getetag>\"00000000c153fe1:a82\"</D:getetag>\r\n"
      "<D:getlastmodified>Tue, 09 Feb 1999 00:17:36 GMT</D:getlastmodified>\r\n"
      "<D:resourcetype/>\r\n"
      "<D:lockdiscovery/>\r\n"
      "<D:supportedlock>\r\n"
      "<D:lockentry>\r\n"
      "<D:locktype><D:write/></D:locktype>\r\n"
      "<D:lockscope><D:shared/></D:lockscope>\r\n"
      "</D:lockentry>\r\n"
      "<D:lockentry>\r\n"
      "<D:locktype><D:write/></D:locktype>\r\n"
      "<D:lockscope><D:exclusive/></D:lockscope>\r\n"
      "</D:lockentry>\r\n"
      "</D:supportedlock>\r\n"
      "<D:getcontenttype>text/plain</D:getcontenttype>\r\n"
      "</D:prop>\r\n"
      "</D:propstat>\r\n"
      "</D:response>\r\n"
      "</D:multistatus>\r\n");
  return DavResponse(command, kHttpMultiStatus, xml.Finish());
}

}  // namespace ombrelin
