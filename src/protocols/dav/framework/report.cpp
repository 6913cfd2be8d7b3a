#include "protocols/dav/framework/report.h"

#include <source_location>

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "platform/process.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/principal_reports.h"

namespace ombrelin {
namespace {

/// The form of the DAV code's debug lines: the thread, the text, and where it was written.
void DavDebugLine(std::string_view text, std::source_location where = std::source_location::current()) {
  DebugLog("[Thread:%ld]%s%s(%u)\n", CurrentThreadId(), text, where.function_name(), where.line());
}

bool IsReportURL(const RequestAttributes& attributes) {
  return attributes.IsPrincipal || attributes.IsCalendarCollection() || attributes.IsDAVCalendarsRoot ||
         attributes.IsCalendarPath || attributes.IsTask || attributes.IsWebCal || attributes.IsPrincipalCollection ||
         attributes.IsGroupDAV;
}

bool IsCalendarReportURL(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  return attributes.IsCalendarCollection() || attributes.IsTaskCollection() || attributes.IsDAVCalendarsRoot ||
         attributes.IsCalendarPath || attributes.IsTask || attributes.IsWebCal ||
         (EqualsNoCase(TerminateAtChar(command.RequestURI, '?'), "/tessaroute/principals") && !command.Mailbox.empty());
}

/// UTF-8 is named for the clients that ask for a charset, and for those that rely on it without asking.
std::string_view ReportContentType(const MESSAGECOMMANDPACK& command) {
  const bool is_utf8 = command.ClientKind == ClientFamily::Apple || command.Header("Accept-Charset").has_value();
  return is_utf8 ? "text/xml; charset=\"utf-8\"" : "text/xml";
}

std::optional<QueryType> CalendarQueryOf(std::string_view body) {
  if (Contains(body, "calendar-query")) return QueryType::CalendarQuery;
  if (Contains(body, "calendar-multiget")) return QueryType::CalendarMultiget;
  return std::nullopt;
}

/// The calendar reports, answered by the row of CalDAV's table for the query that the body names.
std::optional<HandlerReply> WriteCalendarReport(Multistatus& answer, QueryType query) {
  for (const DavReport& report : CalendarReports()) {
    if (report.Query == query) return report.Write(answer);
  }
  return std::nullopt;
}

}  // namespace

HandlerReply CalDAV_HTTPMsgREPORT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!IsReportURL(attributes)) return HandlerResult::NotHandled;
  command.CommandName = "REPORT";
  DavDump dump(command, "REPORT");
  if (!XmlDocument::Parse(command.Body)) {
    DavDebugLine("XML Data Error (Forbidden). ");
    return HandlerResult::Forbidden;
  }
  const auto answer = [&](std::string body) {
    return dump.Response(DavResponse(command, kHttpMultiStatus, std::move(body), ReportContentType(command)));
  };
  const std::string_view body = command.Body;
  if (Contains(body, "principal-property-search")) return answer(PrincipalPropertySearch(attributes, command));
  if (Contains(body, "acl-principal-prop-set")) return answer(EmptyReport(attributes, command));
  if (Contains(body, "expand-property")) return answer(ExpandPropertyReport(attributes, command));
  if (Contains(body, "principal-search-property-set")) return answer(PrincipalSearchPropertySet());
  if (Contains(body, "addressbook-findshared")) return HandlerResult::NotImplemented;

  if (!IsCalendarReportURL(attributes, command)) {
    DavDebugLine("Internal Error (Forbidden). ");
    return HandlerResult::Forbidden;
  }
  if (Contains(body, "free-busy-query")) return dump.Response(CalDAV_FreeBusyQuery(command));
  const auto query = CalendarQueryOf(body);
  if (!query) return answer(EmptyReport(attributes, command));
  Multistatus report(attributes, command, *query, MultistatusRoot::Report);
  if (auto own = WriteCalendarReport(report, *query)) return std::move(*own);
  if (report.IsBusy()) return dump.Response(FolderBusy(command));
  return answer(report.Finish());
}

}  // namespace ombrelin
