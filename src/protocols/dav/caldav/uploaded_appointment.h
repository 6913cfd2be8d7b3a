// Storing an appointment that a client uploaded, and telling its attendees when the meeting changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/request_record.h"

namespace ombrelin {

/// One ATTENDEE of an event.
struct AttendeeEntry {
  std::string Address{};     ///< after "MAILTO:"; empty when the value has none
  std::string Attributes{};  ///< the parameter text, unfolded
};

/// The fields that decide whether attendees must hear of a change.
struct AppointmentDeltaProps {
  std::vector<AttendeeEntry> Attendees{};
  std::string Start{};
  std::string End{};
  std::string Rule{};
  std::string Duration{};
};

/// The text after "MAILTO:" (any case) in a property's value; empty when there is none.
std::string GetAddressFromProperty(std::string_view value);

/// The attendees of an event's inner text, in order.
std::vector<AttendeeEntry> GetAttendeeTable(std::string_view event);

/// The entry for an address (any case); an empty one when it is absent.
AttendeeEntry GetAttendeeEntry(const std::vector<AttendeeEntry>& attendees, std::string_view address);

/// The fields of a calendar's first VEVENT; all empty without one.
AppointmentDeltaProps GetAppointmentDeltaProps(std::string_view calendar);

/// Whether the meeting changed for its attendees: their number, the user's own entry, or its times and rule.
bool CompareAppointments(const AppointmentDeltaProps& previous, const AppointmentDeltaProps& now,
                         std::string_view user_address);

enum class UploadOutcome {
  Failed,    ///< nothing stored
  Created,   ///< a new item
  Replaced,  ///< an item that existed
  Refused,   ///< "If-Match:" named another version; nothing stored
  Conflict,  ///< another item of the collection holds the UID; nothing stored
  Busy,      ///< the folder's lock could not be had in time; nothing stored
};

inline bool IsStored(UploadOutcome outcome) {
  return outcome == UploadOutcome::Created || outcome == UploadOutcome::Replaced;
}

struct UploadResult {
  UploadOutcome Outcome = UploadOutcome::Failed;
  std::string ItemID{};
  uint32_t Stamp = 0;     ///< the stored item's, 0 when unknown
  bool Verbatim = false;  ///< a GET of the item gives back the very text that was sent
  std::string Holder{};   ///< for a conflict, the href of the item that holds the UID
};

/// Stores the body's event in the resource's calendar folder as the appointment that `item_name` names (see
/// SelectItemByHrefName), else under a new id, unless another appointment holds the event's UID (a conflict); then
/// mails the attendees when "Allow EMail Scheduling" is on and the user organises a new meeting or changed one. A new
/// item keeps `client_name`, when given, as the name that its client put it under. A body without a VEVENT is ignored.
UploadResult ProcessUploadedAppointment(const MESSAGECOMMANDPACK& command, std::string_view item_name,
                                        std::string_view client_name = {});

}  // namespace ombrelin
