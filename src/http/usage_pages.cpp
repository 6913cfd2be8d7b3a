/*
 * Answers browser requests for the root address of a service with a short HTML description.
 * ProcessServiceMessage looks the request path up in a fixed table, calls the page function found
 * there and puts its HTML into a response. The page functions draw on constant descriptions:
 * Paragraph turns one into text with a link, GetServiceItemHTML boxes it under a heading for the
 * list of services, and GetBuildPageHTML sets a title and content into a document. No state is
 * kept between calls, and the page functions take nothing from the request.
 */
#include "http/usage_pages.h"

#include "foundation/strings.h"
#include "http/plain_answers.h"

namespace ombrelin {
namespace {

// Leaves the html and body elements open for GetBuildPageHTML to close. An item takes 460 + 20 =
// 480 pixels, so two fill the 960 of the shell, and each odd one clears the float to start a new
// row even when its neighbours differ in height. The odd count covers every div directly in the
// shell, so another div before the items would shift the rows.
constexpr std::string_view kPageHead = R"(<html xmlns="http://www.w3.org/1999/xhtml" lang="en">
<head>
<title>Tessaroute Mail Services</title>
<style>
html, body {
  margin: 0; padding: 0; width: 100%; min-height: 100%;
  background: #FAFAFA;
  background: -moz-linear-gradient(top, #FAFAFA, #CDCDCD);
  background: -webkit-linear-gradient(top, #FAFAFA, #CDCDCD);
  background: -o-linear-gradient(top, #FAFAFA, #CDCDCD);
  background: -ms-linear-gradient(top, #FAFAFA, #CDCDCD);
  background: linear-gradient(to bottom, #FAFAFA, #CDCDCD);
  background-attachment: fixed;
}
.services_shell {
  font-family: "Segoe UI", "Segoe UI Web Regular", "Segoe UI Symbol", "Helvetica Neue", Arial, sans-serif;
  font-size: 14px; color: #555; text-shadow: 0 1px 0 rgba(255, 255, 255, 0.6);
  width: 960px; margin: 0 auto 50px;
}
.services_item { float: left; width: 460px; margin: 0 20px 40px 0; }
.services_item:nth-of-type(odd) { clear: left; }
</style>
</head>
<body>)";

// The views point at string literals, which live as long as the program, so copying a description
// copies no text.
struct ServiceDescription {
  std::string_view Name;
  std::string_view Html;
  std::string_view Article;  ///< What the "More.." link leads to.
};

constexpr ServiceDescription kWebMail{
    "WebMail Client", "Read and send mail, and keep your calendar, contacts and tasks, from any web browser.",
    "Webmail"};
constexpr ServiceDescription kAdministration{
    "Web Administration Portal", "Administrators manage their postoffice's mailboxes and domains from a web browser.",
    "Message_transfer_agent"};
// Adjacent literals join with nothing between them, so a piece that breaks off between words must
// end in a space.
constexpr ServiceDescription kActiveSync{
    "Exchange ActiveSync",
    "<a href=\"/Microsoft-Server-ActiveSync\">ActiveSync</a> keeps mail, calendars, contacts and tasks in step on "
    "phones, tablets and desktop clients, and pushes changes as they happen. Add an Exchange account with this "
    "server's name and your mail address.",
    "Exchange_ActiveSync"};
constexpr ServiceDescription kCalDAV{
    "Mobile Calendaring (CalDAV)",
    "CalDAV lets desktop and mobile clients read, edit and share your calendars and task lists. Add a CalDAV account "
    "with this server's address followed by /dav/.",
    "CalDAV"};
constexpr ServiceDescription kCardDAV{
    "Mobile Contacts (CardDAV)",
    "CardDAV lets desktop and mobile clients read and edit your contacts, and look people up in the address list. Add "
    "a CardDAV account with this server's address followed by /dav/.",
    "CardDAV"};
constexpr ServiceDescription kCalendarSharing{
    "Calendar Sharing (ICS Sharing)",
    "Publish a calendar as a file that any calendar program can subscribe to, at this server's address followed by "
    "/calendars/, your login, a slash and a name such as team.ics.",
    "Webcal"};
constexpr ServiceDescription kConnector{
    "Outlook Connector (MAPI)",
    "The connector gives Outlook your mail, calendar, contacts and tasks, with shared and public folders.", "MAPI"};
constexpr ServiceDescription kSyncML{
    "Mobile Calendar and Contacts (SyncML)",
    "SyncML keeps contacts, appointments and tasks in step on phones and desktop clients. Give the client this "
    "server's address followed by /SyncML.",
    "SyncML"};
constexpr ServiceDescription kHTTPMail{
    "HTTPMail",
    "HTTPMail gives DAV-based access to mail folders and messages. The available commands are PROPFIND, GET, COPY, "
    "BCOPY, MOVE, BMOVE, DELETE, BDELETE, MKCOL, PROPPATCH and BPROPPATCH.",
    "WebDAV"};
constexpr ServiceDescription kWebDAV{
    "WebDAV",
    "WebDAV gives you remote access to your files and folders. Connect a file manager to this server's address "
    "followed by /MyFiles/.",
    "WebDAV"};

// Html goes in as it stands, because a description may hold markup of its own, as the link in
// kActiveSync does. Its text must therefore be valid HTML already.
std::string Paragraph(const ServiceDescription& service) {
  return Concat("<p>", service.Html, " <a href=\"https://en.wikipedia.org/wiki/", service.Article, "\">More..</a></p>");
}

std::string GetServiceItemHTML(std::string_view name, std::string_view content) {
  return Concat("<div class=\"services_item\"><h2>", name, "</h2>", content, "</div>");
}

std::string GetBuildPageHTML(std::string_view title, std::string_view content) {
  return Concat("<!DOCTYPE html>\r\n", kPageHead, "<div class=\"services_shell\">", "<h1>", title, "</h1><hr/>",
                content, "</div>", "</body></html>");
}

struct ServiceRoot {
  std::string_view URI;
  std::string (*Page)();
};

// A path must match an entry in full, so the order of the entries does not matter: "/calendars"
// cannot be caught by "/calendar", and "/calendar/" matches neither.
constexpr ServiceRoot kServiceRoots[] = {
    {"", GetServicesUsagePage},       {"/", GetServicesUsagePage},        {"/tqhttpmail", GetHTTPMailUsagePage},
    {"/myfiles", GetWebDAVUsagePage}, {"/syncml", GetSyncMLUsagePage},    {"/calendar", GetCalDAVUsagePage},
    {"/calendars", GetICSUsagePage},  {"/contacts", GetCardDAVUsagePage},
};

}  // namespace

HandlerReply ProcessServiceMessage(const MESSAGECOMMANDPACK& command) {
  const bool head = command.HasMethod("HEAD");
  if (!command.HasMethod("GET") && !head) return HandlerResult::NotHandled;
  for (const ServiceRoot& root : kServiceRoots) {
    if (!EqualsNoCase(command.RequestURI, root.URI)) continue;
    // The page is built only once its root has matched.
    HttpResponse page = TQ_HTTP_Response(&command, kHttpOk, root.Page());
    // A HEAD goes through the same response as a GET and loses its body only here, so the two
    // cannot drift apart in status.
    return head ? page.WithoutBody() : page;
  }
  return HandlerResult::NotHandled;
}

std::string GetServicesUsagePage() {
  std::string items;
  // The order here is the order on the page, read in rows of two: kWebMail stands left of
  // kAdministration, and kActiveSync starts the second row.
  for (const ServiceDescription& service :
       {kWebMail, kAdministration, kActiveSync, kCalDAV, kCardDAV, kCalendarSharing, kConnector, kSyncML}) {
    items += GetServiceItemHTML(service.Name, Paragraph(service));
  }
  return GetBuildPageHTML("Tessaroute Services", items);
}

std::string GetASUsagePage() { return GetBuildPageHTML("Tessaroute (ActiveSync)", Paragraph(kActiveSync)); }

std::string GetCalDAVUsagePage() { return GetBuildPageHTML("Tessaroute (CalDAV)", Paragraph(kCalDAV)); }

std::string GetCardDAVUsagePage() { return GetBuildPageHTML("Tessaroute (CardDAV)", Paragraph(kCardDAV)); }

std::string GetWebDAVUsagePage() { return Paragraph(kWebDAV); }

std::string GetICSUsagePage() { return GetBuildPageHTML("Tessaroute (ICS Sharing)", Paragraph(kCalendarSharing)); }

std::string GetHTTPMailUsagePage() { return GetBuildPageHTML("Tessaroute (HTTPMail)", Paragraph(kHTTPMail)); }

std::string GetSyncMLUsagePage() { return GetBuildPageHTML("Tessaroute (SyncML)", Paragraph(kSyncML)); }

}  // namespace ombrelin
