// REPORT "free-busy-query": the busy time of one calendar, as iCalendar text and not as a multistatus.

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/calendar/free_busy.h"

namespace ombrelin {
namespace {

struct QueryRange {
  FileTime Start{};
  FileTime End{};
};

/// The report's time-range. Without an end, the answer covers as many days as free/busy ever does.
std::optional<QueryRange> ReadRange(std::string_view body) {
  const auto document = XmlDocument::Parse(body);
  const XmlNode query =
      document ? FindNamespacedElement(document->Root(), kCalDAVNamespace, "free-busy-query") : XmlNode{};
  const XmlNode range = query ? FindNamespacedElement(query, kCalDAVNamespace, "time-range") : XmlNode{};
  const auto start = range ? ConvertVCALTimetoFILETIME(range.Attribute("start").value_or("")) : std::nullopt;
  if (!start) return std::nullopt;
  const auto end = ConvertVCALTimetoFILETIME(range.Attribute("end").value_or(""));
  return QueryRange{*start, end.value_or(FILETIME_AddSeconds(*start, int64_t{kMaxFreeBusyDays} * kSecondsPerDay))};
}

std::string UtcText(FileTime time) { return FileTimeToGMTVCALTime(time) + "Z"; }

std::string FreeBusyCalendar(const QueryRange& range, const std::vector<BusyRange>& busy) {
  std::string text = Concat("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessaroute.//CalDAV Server//EN\r\n",
                            "BEGIN:VFREEBUSY\r\nDTSTAMP:", UtcText(Now()), "\r\nDTSTART:", UtcText(range.Start),
                            "\r\nDTEND:", UtcText(range.End), "\r\n");
  text += WriteFreeBusyLines(busy);
  return text + "END:VFREEBUSY\r\nEND:VCALENDAR\r\n";
}

}  // namespace

HttpResponse CalDAV_FreeBusyQuery(const MESSAGECOMMANDPACK& command) {
  const auto range = ReadRange(command.Body);
  if (!range) return DavResponse(command, kHttpBadRequest);
  const TQ_RESOURCE& resource = command.Resource;
  const std::string_view folder = resource.ResourceFolder.empty() ? kFreeBusyCalendar : resource.ResourceFolder;
  const auto busy =
      GetFreeBusyRanges(resource.ResourcePostoffice, resource.ResourceMailbox, range->Start, range->End, folder);
  if (!busy) return DavResponse(command, kHttpInternalError);
  return DavResponse(command, kHttpOk, FreeBusyCalendar(*range, *busy), "text/calendar; charset=utf-8");
}

}  // namespace ombrelin
