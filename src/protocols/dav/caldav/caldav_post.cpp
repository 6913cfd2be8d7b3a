#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/meeting_invitation.h"
#include "protocols/dav/caldav/uploaded_appointment.h"
#include "protocols/dav/framework/dav_dump.h"
#include "providers/address_map.h"
#include "store/items/calendar/free_busy.h"

namespace ombrelin {
namespace {

/// What a scheduling request says about its block.
struct ScheduleRequest {
  std::string Stamp{};
  std::string UID{};
  std::string Organizer{};
  std::string Summary{};
  std::string Start{};
  std::string End{};
  std::vector<VCALItem> Attendees{};
};

ScheduleRequest ReadRequest(std::string_view block) {
  const VCALPropertyFinder properties(block);
  const auto organizer = GetVCALPropertyValue(properties, "ORGANIZER", VCALColon::First);
  return {.Stamp = getVCALString(properties, "DTSTAMP"),
          .UID = getVCALString(properties, "UID"),
          .Organizer = organizer.value_or(""),
          .Summary = getVCALString(properties, "SUMMARY"),
          .Start = getVCALString(properties, "DTSTART"),
          .End = getVCALString(properties, "DTEND"),
          .Attendees = GetVCALItems(properties, "ATTENDEE")};
}

/// The address of an ATTENDEE: after "MAILTO:", else the whole value.
std::string AttendeeAddress(const VCALItem& attendee) {
  std::string address = GetAddressFromProperty(attendee.Value);
  return address.empty() ? std::string(Trim(attendee.Value)) : address;
}

std::string WithMailTo(std::string_view address) {
  return StartsWithNoCase(address, "mailto:") ? std::string(address) : Concat("mailto:", address);
}

/// The answer's VFREEBUSY for one attendee.
std::string FreeBusyReply(const ScheduleRequest& request, std::string_view address,
                          const std::vector<BusyRange>& busy) {
  std::string lines =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessaroute.//CalDAV Server//EN\r\nMETHOD:REPLY\r\n"
      "BEGIN:VFREEBUSY\r\n";
  if (!request.Stamp.empty()) lines += Concat("DTSTAMP:", request.Stamp, "\r\n");
  lines += Concat("ORGANIZER:", WithMailTo(request.Organizer), "\r\nDTSTART:", request.Start, "\r\nDTEND:", request.End,
                  "\r\n");
  if (!request.UID.empty()) lines += Concat("UID:", request.UID, "\r\n");
  lines += Concat("ATTENDEE:", WithMailTo(address), "\r\n");
  lines += WriteFreeBusyLines(busy);
  return lines + "END:VFREEBUSY\r\nEND:VCALENDAR\r\n";
}

void WriteFreeBusy(const ScheduleRequest& request, XmlWriter& xml) {
  const auto start = ConvertVCALTimetoFILETIME(request.Start);
  const auto end = ConvertVCALTimetoFILETIME(request.End);
  if (!start || !end) return;
  // Every recipient is answered, so that a client can tell one it may not know from one that is free throughout.
  for (const VCALItem& attendee : request.Attendees) {
    const std::string address = AttendeeAddress(attendee);
    const auto mailbox = ValidEmail(address) ? GetMailboxDetailsFromEMailAddress(address) : std::nullopt;
    const auto busy = mailbox ? GetFreeBusyRanges(mailbox->Postoffice, mailbox->Mailbox, *start, *end) : std::nullopt;
    auto response = xml.Nest("C:response");
    xml.Element("C:recipient", WithMailTo(address));
    if (!mailbox) {
      xml.Element("C:request-status", "3.7;Invalid calendar user");
    } else if (!busy) {
      xml.Element("C:request-status", "5.1;Service unavailable");
    } else {
      xml.Element("C:request-status", "2.0;Success");
      xml.Element("C:calendar-data", FreeBusyReply(request, address, *busy));
    }
  }
}

/// The attendees who have not accepted yet, joined with "; ".
std::string PendingAttendees(const ScheduleRequest& request) {
  std::vector<std::string> pending;
  for (const VCALItem& attendee : request.Attendees) {
    const std::string address = AttendeeAddress(attendee);
    if (ValidEmail(address) && !Contains(attendee.Attributes, "=ACCEPTED")) pending.push_back(address);
  }
  return stringVectorJoin(pending, "; ");
}

HandlerReply HTTPMsgPOSTTOSCHEDULE(MESSAGECOMMANDPACK& command, DavDump& dump) {
  if (!command.Header("Content-Length")) {
    return dump.Response(
        DavResponse(command, "HTTP/1.1 404 Unable to determine content length\r\n", EmptyMultistatus()));
  }
  const std::string method = getVCALString(command.Body, "METHOD");
  const auto free_busy = FindVSection(command.Body, "VFREEBUSY");
  const bool asks_free_busy = free_busy && EqualsNoCase(method, "REQUEST");
  const auto event = asks_free_busy ? std::nullopt : FindVSection(command.Body, "VEVENT");
  if (!asks_free_busy && !event) {
    return dump.Response(
        DavResponse(command, "HTTP/1.1 404 Unable to determine free busy for this contact\r\n", EmptyMultistatus()));
  }

  const ScheduleRequest request = ReadRequest(asks_free_busy ? free_busy->Inner : event->Inner);
  XmlWriter xml;
  xml.Markup("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n");
  {
    auto answer = xml.Nest("C:schedule-response");
    xml.Attribute("xmlns:D", "DAV:").Attribute("xmlns:C", "urn:ietf:params:xml:ns:caldav");
    if (asks_free_busy) WriteFreeBusy(request, xml);
  }
  if (!asks_free_busy && AllowEMailScheduling()) {
    const std::string pending = PendingAttendees(request);
    if (!pending.empty() && !SendMeetingInvitation(command, GetAddressFromProperty(request.Organizer), pending,
                                                   request.Summary, command.Body, "DAV")) {
      return dump.Response(DavResponse(command, kHttpInternalError));
    }
  }
  return dump.Response(DavResponse(command, kHttpOk, xml.Finish()));
}

}  // namespace

HandlerReply CALDAV_HTTPMsgPOST(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!attributes.IsOutbox) return HandlerResult::NotHandled;
  AddToActivityLogFile(command);
  DavDump dump(command, "POST");
  return HTTPMsgPOSTTOSCHEDULE(command, dump);
}

}  // namespace ombrelin
