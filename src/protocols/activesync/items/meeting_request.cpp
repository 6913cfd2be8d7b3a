#include "protocols/activesync/items/meeting_request.h"

#include <cstdint>

#include "formats/vdata/calendar_context.h"
#include "formats/vdata/property_finder.h"
#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "protocols/activesync/items/activesync_time_zone.h"
#include "protocols/activesync/items/property_writers.h"
#include "protocols/activesync/protocol_versions.h"

namespace ombrelin {
namespace {

constexpr int kMeetingMessageTypeTag = 19;  // Email2:MeetingMessageType
constexpr int kDefaultBusyStatus = 2;

// The class id of a global object id, then its instance date, creation time and reserved bytes, all zero.
constexpr unsigned char kGlobalObjectIdHeader[16] = {0x04, 0x00, 0x00, 0x00, 0x82, 0x00, 0xE0, 0x00,
                                                     0x74, 0xC5, 0xB7, 0x10, 0x1A, 0x82, 0xE0, 0x08};
constexpr size_t kGlobalObjectIdZeros = 20;
constexpr std::string_view kUidMarker = "vCal-Uid";

void AppendLittleEndian(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

struct Organizer {
  std::string Name;
  std::string Address;
};

Organizer OrganizerOf(const VCALPropertyFinder& event) {
  const std::optional<VCALItem> line = GetVCALItem(event, "ORGANIZER", VCALValueForm::WholeLine);
  if (!line) return {};
  const std::string_view text = line->Value;
  const size_t mailto = stristr(text, "MAILTO:");
  Organizer organizer;
  if (mailto != npos) {
    organizer.Address = text.substr(mailto + 7);
  } else {
    const size_t colon = text.rfind(':');
    organizer.Address = text.substr(colon == npos ? 0 : colon + 1);
  }
  const size_t cn = stristr(text, "CN=");
  if (cn != npos) {
    const std::string_view rest = text.substr(cn + 3);
    organizer.Name = rest.substr(0, rest.find_first_of(":;"));
  }
  if (organizer.Name.empty()) organizer.Name = organizer.Address;
  return organizer;
}

std::string OrganizerText(const Organizer& organizer) {
  if (organizer.Address.empty()) return {};
  const std::string_view quote = organizer.Name.starts_with('"') ? "" : "\"";
  return Concat(quote, organizer.Name, quote, " <", organizer.Address, ">");
}

int BusyStatusOf(std::string_view text) {
  if (text.empty()) return kDefaultBusyStatus;
  if (IsNumericString(text)) return ToInt(text);
  if (EqualsNoCase(text, "tentative")) return 1;
  if (EqualsNoCase(text, "free")) return 0;
  return kDefaultBusyStatus;
}

}  // namespace

bool IsMeetingRequestCalendar(std::string_view calendar) { return Contains(calendar, "\r\nMETHOD:REQUEST\r\n"); }

std::string GetGlobalObjectId(std::string_view uid) {
  std::string bytes(reinterpret_cast<const char*>(kGlobalObjectIdHeader), sizeof kGlobalObjectIdHeader);
  bytes.append(kGlobalObjectIdZeros, '\0');
  AppendLittleEndian(bytes, static_cast<uint32_t>(uid.size() + 13));
  bytes += kUidMarker;
  AppendLittleEndian(bytes, 1);
  bytes += uid;
  bytes += '\0';
  return ToBase64(bytes);
}

void AS_WriteMeetingRequest(const AS_HTTPRequest& request, AS_Writer& xml, std::string_view calendar) {
  TQ_VCAL_TYPE context{.Text = std::string(calendar)};
  if (!VCalendar_FindFirst(context, "VEVENT")) return;
  VCalendar_ParseTimeZoneInformation(context);
  const VCALPropertyFinder event(context.Component);
  const auto time = [&](std::string_view name) {
    return GetDelimitedTimeStringInUTC(context, getVCALString(event, name)).value_or("");
  };

  const auto scope = xml.Nest("Email:MeetingRequest");
  xml.Element("Email:AllDayEvent", EqualsNoCase(getVCALString(event, "X-MICROSOFT-CDO-ALLDAYEVENT"), "TRUE") ? 1 : 0);
  AS_WriteProp(xml, "Email:StartTime", time("DTSTART"));
  AS_WriteProp(xml, "Email:DTStamp", time("DTSTAMP"));
  AS_WriteProp(xml, "Email:EndTime", time("DTEND"));
  xml.Element("Email:InstanceType", 0);
  AS_WriteProp(xml, "Email:Location", getVCALString(event, "LOCATION"));
  AS_WriteProp(xml, "Email:Organizer", OrganizerText(OrganizerOf(event)));
  xml.Element("Email:ResponseRequested", 1);
  xml.Element("Email:Sensitivity", 0);
  xml.Element("Email:BusyStatus", BusyStatusOf(getVCALString(event, "X-MICROSOFT-CDO-BUSYSTATUS")));
  const std::optional<FileTime> start = ConvertVCALTimetoFILETIME(getVCALString(event, "DTSTART"));
  if (const std::optional<AppointmentTimeZone> zone = GetAppointmentTimezoneString(context, start)) {
    AS_WriteProp(xml, "Email:TimeZone", zone->Value);
  }
  const std::string uid = getVCALString(event, "UID");
  if (!uid.empty()) AS_WriteProp(xml, "Email:GlobalObjId", GetGlobalObjectId(uid));
  if (NamespaceIsSupported(request, AS_CodePage::Email2, kMeetingMessageTypeTag)) {
    xml.Element("Email2:MeetingMessageType", 1);
  }
}

}  // namespace ombrelin
