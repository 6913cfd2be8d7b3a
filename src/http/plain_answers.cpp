#include "http/plain_answers.h"

#include "foundation/printf.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

void AddFileAreaOptions(HttpResponse& response) {
  constexpr std::string_view kMethods =
      "GET, POST, PUT, DELETE, OPTIONS, TRACE, PROPFIND, PROPPATCH, MKCOL, COPY, MOVE, REPORT";
  // Class 2 is not named while LOCK is not served.
  response.Header("DAV", "1")
      .Header("MS-Author-Via", "DAV")
      .Header("Accept-Ranges", "rows")
      .Header("DASL", "<DAV:sql>")
      .Header("Allow", kMethods)
      .Header("Public", kMethods);
}

std::string AllowedMethods(const RequestAttributes& attributes) {
  const bool has_reports = attributes.IsDAVCalendarsRoot || attributes.IsCalendarPath || attributes.IsDAVRoot;
  return Concat("GET, HEAD, POST, PUT, DELETE, OPTIONS, TRACE, PROPFIND, PROPPATCH, MKCOL, COPY, MOVE",
                has_reports ? ", REPORT" : "", ", ACL");
}

std::string ComplianceClasses() {
  std::string classes = "1";
  if (AddressBookStatus()) classes += ", 3";  // and no class 2, as LOCK is not served
  if (SchedulingStatus() && AdvertiseSchedulingStatus()) {
    classes +=
        ", calendar-access, calendar-schedule, calendar-auto-schedule, calendarserver-principal-property-search, "
        "calendar-proxy";
  }
  if (AddressBookStatus() && AddressBookSchedulingStatus()) classes += ", addressbook";
  return classes;
}

}  // namespace

HandlerReply LoggedReply(const MESSAGECOMMANDPACK& command, const HttpResponse& response) {
  AddToActivityLogFile(command);
  W3CLogTransaction(command);
  return response;
}

HttpResponse TQ_HTTP_Response(const MESSAGECOMMANDPACK* command, std::string_view status_line, std::string content) {
  HttpResponse response(status_line);
  response.ConnectionClose();
  if (command) response.StandardHeaders(*command);
  response.Body(std::move(content));
  return response;
}

HttpResponse HTTPMsgGENERIC(const MESSAGECOMMANDPACK& command, std::string_view status_line,
                            std::string_view location) {
  HttpResponse response(status_line);
  response.StandardHeaders(command).ConnectionClose().ContentLength(0);
  if (!location.empty()) response.Header("Location", Concat(location, IsPathSeparator(location.back()) ? "" : "/"));
  if (status_line == kHttpMovedPermanently) {
    response.Header("Content-Type", "text/html");
  } else {
    response.DavTrailer();
  }
  return response;
}

HttpResponse FolderBusy(const MESSAGECOMMANDPACK& command) {
  constexpr std::string_view kRetryAfterSeconds = "1";
  HttpResponse response(kHttpServiceUnavailable);
  response.StandardHeaders(command).ConnectionClose().Header("Retry-After", kRetryAfterSeconds).ContentLength(0);
  return response;
}

HandlerReply HTTP_FORBIDDEN(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  WriteStandardOutput("DENY ACCESS TO SERVICE OR RESOURCE \r\n");
  const bool is_calendar = attributes.IsDAVCalendarsRoot || attributes.IsCalendarPath || attributes.IsWebCal;
  HttpResponse response(kHttpForbidden);
  response.StandardHeaders(command)
      .ConnectionClose()
      .Body(EmptyMultistatus())
      .Header("WWW-Authenticate", "Basic Realm=" + QuoteHeaderParameter(is_calendar ? "TQCALDAV" : "TQHTTPMail"))
      .DavTrailer("403 Forbidden");
  WriteStandardOutput(Printf("Headers Length = %d\n", response.HeaderText().size()));
  WriteStandardOutput(response.HeaderText());
  WriteStandardOutput(Printf("Content Length = %d\n", response.BodyText().size()));
  return LoggedReply(command, response);
}

HandlerReply HTTPMsgUNKNOWN(const MESSAGECOMMANDPACK& command) {
  WriteStandardOutput("UNHANDLED UNKNOWN MESSAGE REQUEST RECEIVED\r\n");
  HttpResponse response(kHttpBadRequest);
  response.StandardHeaders(command).ConnectionClose().Body(EmptyMultistatus()).DavTrailer("400 Bad Request");
  WriteStandardOutput(Printf("Headers Length = %d\n", response.HeaderText().size()));
  return LoggedReply(command, response);
}

HandlerReply HTTPMsgOPTIONS(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  HttpResponse response(kHttpOk);
  response.StandardHeaders(command).ConnectionClose().ContentLength(0);
  if (attributes.IsMyFiles) {
    AddFileAreaOptions(response);
  } else {
    response.Header("Allow", AllowedMethods(attributes)).Header("DAV", ComplianceClasses());
  }
  response.Header("Content-Type", "text/xml; charset=utf-8").Header("X-Dav-Error", "200 No error");
  return LoggedReply(command, response);
}

std::string EmptyMultistatus() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<D:multistatus xmlns:D=\"DAV:\" xmlns:m=\"urn:schemas:mailheader:\" xmlns:hm=\"urn:schemas:httpmail:\" "
         "xmlns:c=\"urn:schemas:contacts:\">\r\n"
         "</D:multistatus>\r\n";
}

}  // namespace ombrelin
