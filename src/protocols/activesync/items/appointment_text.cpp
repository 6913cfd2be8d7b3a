/*
 * Carries attendees and series exceptions between a device's elements and calendar text. Attendee
 * nodes are rendered as ATTENDEE lines and spliced into the text in place, while single parameters
 * are read back out of such a line. In the other direction a calendar text is split into its
 * events, and a RECURRENCE-ID decides whether an event describes the master or an exception. The
 * functions share no state, and the text passed to the first one is edited directly.
 */
#include "protocols/activesync/items/appointment_text.h"

#include "formats/vdata/property_finder.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kEventStart = "BEGIN:VEVENT\r\n";

std::string_view Role(std::string_view type) {
  if (type == "2") return "OPT-PARTICIPANT";
  if (type == "3") return "NON-PARTICIPANT";
  return "REQ-PARTICIPANT";
}

std::string_view ParticipationStatus(std::string_view status) {
  if (status == "3") return "ACCEPTED";
  if (status == "4") return "DECLINED";
  return "TENTATIVE";
}

/// A device's text as a parameter value: quoted where it holds what would end one.
std::string ParameterValue(std::string_view text) {
  // Inner quotes are dropped before the check, so the added pair is the sole one: Roe; Ann becomes
  // "Roe; Ann", while Ann Roe stays bare.
  const std::string value = RemoveCharacters(StripLineBreaks(text), "\"");
  return value.find_first_of(";:,") == npos ? value : Concat("\"", value, "\"");
}

}  // namespace

std::vector<std::string> SetAttendees(std::string& calendar, XmlNode attendees) {
  std::string lines;
  std::vector<std::string> addresses;
  for (const XmlNode attendee : attendees.Children()) {
    std::string line = "ATTENDEE";
    if (const auto type = attendee.ChildText("Attendee_Type")) line += Concat(";ROLE=", Role(*type));
    if (const auto status = attendee.ChildText("Attendee_Status")) {
      line += Concat(";PARTSTAT=", ParticipationStatus(*status));
    }
    if (const auto name = attendee.ChildText("Attendee_Name")) line += Concat(";CN=", ParameterValue(*name));
    if (const auto email = attendee.ChildText("Attendee_Email")) {
      addresses.push_back(StripLineBreaks(*email));
      line += Concat(":MAILTO:", addresses.back());
    }
    lines += line + "\r\n";
  }
  if (lines.empty()) return addresses;

  std::optional<size_t> first;
  while (true) {
    // The finder is rebuilt on each pass because erasing shifts the offsets that the previous one
    // held. The position of the first match is remembered, so the new lines land where the old
    // ones began.
    const VCALPropertyFinder finder(calendar);
    const VContentLine* old = finder.FindVCALProperty("ATTENDEE");
    if (!old) break;
    if (!first) first = old->Begin;
    calendar.erase(old->Begin, old->End - old->Begin);
  }
  if (!first) {
    const size_t event = calendar.find(kEventStart);
    // Without an event there is nowhere to put the lines; the text stays as it was, but the
    // addresses are still returned.
    if (event == npos) return addresses;
    first = event + kEventStart.size();
  }
  calendar.insert(*first, lines);
  return addresses;
}

std::string GetAttendeeParam(std::string_view line, std::string_view name) {
  const std::string marker = Concat(";", name, "=");
  size_t at = stristr(line, marker);
  if (at != npos) {
    at += marker.size();
  } else if (StartsWithNoCase(line, marker.substr(1))) {
    // The name may open the line with no semicolon before it. For "CN" the marker ";CN=" has four
    // characters, so the value then begins at index 3.
    at = marker.size() - 1;
  } else {
    return {};
  }

  const std::string_view value = line.substr(at);
  // A quoted value may hold ";" and ":".
  if (value.starts_with('"')) {
    const size_t close = value.find('"', 1);
    // With "Roe; Ann" in quotes the closing quote is at index 9, so eight characters are taken
    // from index 1. An unclosed quote takes the rest of the line.
    return std::string(value.substr(1, close == npos ? npos : close - 1));
  }
  return std::string(value.substr(0, value.find_first_of(";:")));
}

RecurringAppointmentData ExtractRecurringAppointmentDataAndDeletions(std::string_view calendar, bool all_day) {
  RecurringAppointmentData data;
  std::vector<std::string> deleted;
  for (const VSectionText& event : FindVSections(calendar, "VEVENT")) {
    const VCALPropertyFinder finder(event.Inner);
    const auto start = GetVCALItem(finder, "DTSTART");
    const auto recurrence_id = GetVCALItem(finder, "RECURRENCE-ID");
    // An event without RECURRENCE-ID is taken as the master. If several lack it, their EXDATE
    // values add up, while the start and end come from the last.
    if (!recurrence_id) {
      for (std::string& dates : getVCALStrings(finder, "EXDATE")) deleted.push_back(std::move(dates));
      data.MasterStart = start ? start->Value : "";
      data.MasterEnd = getVCALString(finder, "DTEND");
      continue;
    }
    // "VALUE=DATE-TIME" is no date.
    const bool is_date = start && EqualsNoCase(GetVALAttribute(start->Attributes, "VALUE=").value_or(""), "DATE");
    data.Exceptions.push_back({.Subject = getVCALString(finder, "SUMMARY"),
                               .Start = start ? start->Value : "",
                               .End = getVCALString(finder, "DTEND"),
                               .Location = getVCALString(finder, "LOCATION"),
                               .Body = getVCALString(finder, "DESCRIPTION"),
                               .RecurrenceId = recurrence_id->Value,
                               .AllDay = start ? is_date : all_day,
                               .RecurrenceIdIsDate = all_day,
                               .UID = getVCALString(finder, "UID")});
  }
  data.DeletedDates = stringVectorJoin(deleted, ",");
  return data;
}

}  // namespace ombrelin
