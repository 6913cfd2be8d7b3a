#include "protocols/dav/caldav/uploaded_appointment.h"

#include <optional>

#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_finder.h"
#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/caldav/meeting_invitation.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/uid_conflicts.h"
#include "providers/address_map.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// Selects the item that the name gives, when its file is there; false for a new item.
bool SelectNamed(StoreFolder& calendar, std::string_view item_name) {
  return SelectItemByHrefName(calendar, item_name) &&
         FileExists(JoinPath(calendar.Location().FolderPath, calendar.CurrentItem().Id()));
}

struct StoredAppointment {
  UploadResult Result{};
  AppointmentDeltaProps Previous{};
};

StoredAppointment UpdateStoreAppointment(const MESSAGECOMMANDPACK& command, std::string_view item_name,
                                         std::string_view client_name) {
  const auto calendar = OpenResourceFolder(command, StoreKind::Calendar);
  if (!calendar || calendar->Location().Kind != StoreKind::Calendar) return {};
  const StoreIndexLock lock(*calendar);
  if (!lock.IsLocked()) return {{.Outcome = UploadOutcome::Busy}};

  StoredAppointment stored;
  const bool exists = SelectNamed(*calendar, item_name);
  if (!IfMatchHolds(command, *calendar)) return {{.Outcome = UploadOutcome::Refused}};
  const auto event = FindVSection(command.Body, "VEVENT");
  const std::string own_id = exists ? calendar->CurrentItem().Id() : "";
  if (auto holder = FindUIDHolder(*calendar, command, "APPOINTMENTUID", event ? getVCALString(event->Inner, "UID") : "",
                                  own_id, ObjectClass::Appointment)) {
    return {{.Outcome = UploadOutcome::Conflict, .Holder = *std::move(holder)}};
  }
  if (exists) {
    stored.Previous =
        GetAppointmentDeltaProps(StoreItem_GetText(calendar->CurrentItem(), "PR_BNP_vCalendar_UNICODE").value_or(""));
  } else if (!calendar->CreateItem(GetAppointmentID())) {
    return {};
  }
  SetStoreItemPropsFromVCALENDAR(calendar->EditItem(), command.Body);
  if (!exists) KeepClientName(*calendar, client_name);
  if (!calendar->CommitItem()) return {};
  stored.Result = {.Outcome = exists ? UploadOutcome::Replaced : UploadOutcome::Created,
                   .ItemID = calendar->CurrentItem().Id(),
                   .Stamp = calendar->GetItemModifiedDate(),
                   .Verbatim = CalendarItemText(calendar->CurrentItem(), ObjectClass::Appointment) == command.Body};
  calendar->Close();
  NotifyItemChange(command, exists ? "MOD" : "ADD", command.Resource.ResourceFolder, stored.Result.ItemID);
  return stored;
}

/// The body with a METHOD, which a mailed invitation needs.
std::string WithMethod(std::string_view body) {
  if (HasVCALProperty(VCALPropertyFinder(body), "METHOD")) return std::string(body);
  const size_t line_end = body.find('\n');
  if (line_end == npos) return std::string(body);
  return Concat(body.substr(0, line_end + 1), "METHOD:REQUEST", GetVLineEnding(body), body.substr(line_end + 1));
}

void InviteAttendees(const MESSAGECOMMANDPACK& command, const StoredAppointment& stored) {
  const std::string user =
      MailBoxSetting_GetDefaultAddress(command.Resource.ResourcePostoffice, command.Resource.ResourceMailbox);
  const std::string calendar = WithMethod(command.Body);
  const auto event = FindVSection(calendar, "VEVENT");
  if (user.empty() || !event) return;
  const VCALPropertyFinder properties(event->Inner);
  const AppointmentDeltaProps now = GetAppointmentDeltaProps(calendar);
  if (now.Attendees.empty()) return;

  std::string organizer = GetAddressFromProperty(getVCALString(properties, "ORGANIZER"));
  if (organizer.empty()) organizer = user;
  std::vector<std::string_view> recipients;
  for (const AttendeeEntry& attendee : now.Attendees) {
    if (!attendee.Address.empty() && !EqualsNoCase(attendee.Address, user)) recipients.push_back(attendee.Address);
  }
  const bool changed =
      stored.Result.Outcome == UploadOutcome::Replaced && CompareAppointments(stored.Previous, now, user);
  const bool invites = stored.Result.Outcome == UploadOutcome::Created && EqualsNoCase(organizer, user);
  if (changed || invites) {
    SendMeetingInvitation(command, user, stringVectorJoin(recipients, ";"), getVCALString(properties, "SUMMARY"),
                          calendar, "DAV");
  }
}

}  // namespace

std::string GetAddressFromProperty(std::string_view value) {
  const size_t mailto = stristr(value, "MAILTO:");
  return mailto == npos ? "" : std::string(Trim(value.substr(mailto + 7)));
}

std::vector<AttendeeEntry> GetAttendeeTable(std::string_view event) {
  std::vector<AttendeeEntry> attendees;
  for (const VCALItem& item : GetVCALItems(VCALPropertyFinder(event), "ATTENDEE")) {
    attendees.push_back({GetAddressFromProperty(item.Value), UnFoldValue(item.Attributes)});
  }
  return attendees;
}

AttendeeEntry GetAttendeeEntry(const std::vector<AttendeeEntry>& attendees, std::string_view address) {
  for (const AttendeeEntry& attendee : attendees) {
    if (EqualsNoCase(attendee.Address, address)) return attendee;
  }
  return {};
}

AppointmentDeltaProps GetAppointmentDeltaProps(std::string_view calendar) {
  const auto event = FindVSection(calendar, "VEVENT");
  if (!event) return {};
  const VCALPropertyFinder properties(event->Inner);
  return {.Attendees = GetAttendeeTable(event->Inner),
          .Start = getVCALString(properties, "DTSTART"),
          .End = getVCALString(properties, "DTEND"),
          .Rule = getVCALString(properties, "RRULE"),
          .Duration = getVCALString(properties, "DURATION")};
}

bool CompareAppointments(const AppointmentDeltaProps& previous, const AppointmentDeltaProps& now,
                         std::string_view user_address) {
  if (previous.Attendees.size() != now.Attendees.size()) return true;
  if (!user_address.empty() && !EqualsNoCase(GetAttendeeEntry(previous.Attendees, user_address).Attributes,
                                             GetAttendeeEntry(now.Attendees, user_address).Attributes)) {
    return true;
  }
  return previous.Start != now.Start || previous.End != now.End || previous.Rule != now.Rule ||
         previous.Duration != now.Duration;
}

UploadResult ProcessUploadedAppointment(const MESSAGECOMMANDPACK& command, std::string_view item_name,
                                        std::string_view client_name) {
  DebugLog("TQ-EXXXX: [%ld] Appointment upload received.%s\r\n", command.ConnectionId, item_name);
  if (!ContainsNoCase(command.Body, "BEGIN:VEVENT")) {
    DebugLog("TQ-EXXXX: [%ld] Appointment upload ignored (No Data).\r\n", command.ConnectionId);
    return {.Outcome = UploadOutcome::Created};
  }
  const StoredAppointment stored = UpdateStoreAppointment(command, item_name, client_name);
  if (IsStored(stored.Result.Outcome) && AllowEMailScheduling()) InviteAttendees(command, stored);
  return stored.Result;
}

}  // namespace ombrelin
