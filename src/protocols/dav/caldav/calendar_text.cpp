#include "protocols/dav/caldav/calendar_text.h"

#include "formats/vdata/calendar_versions.h"
#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/reformat.h"
#include "formats/vdata/text_editing.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/process.h"
#include "store/items/calendar/appointment_properties.h"
#include "store/items/calendar/calendar_expansion.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCalendarHead =
    "BEGIN:VCALENDAR\r\nPRODID:-//Tessaroute Calendar V1.1//EN\r\nVERSION:2.0\r\n";

/// "VCalendar Conversion" of the SMTP connector (on when missing).
bool VCalendarConversion() {
  static KeptSetting<bool> on(
      [] { return GetRegistryWord("Connectors\\SMTP", "VCalendar Conversion").value_or(1) != 0; });
  return on();
}

std::optional<std::string> StoredText(const IndexItem& item, bool utf8) {
  auto text = StoreItem_GetText(item, utf8 ? "PR_BNP_vCalendar_UNICODE" : "PR_BNP_vCalendar");
  if (!text || text->empty()) return std::nullopt;
  return text;
}

/// A block as a line of its own: "BEGIN:name" through "END:name" and CR LF.
std::string Rewrapped(std::string_view name, std::string_view inner) {
  std::string block = Concat("BEGIN:", name, "\r\n", inner);
  if (!block.ends_with('\n')) block += "\r\n";
  return Concat(block, "END:", name, "\r\n");
}

std::string GenerateFromProperties(const IndexItem& item, ObjectClass object_class) {
  if (object_class == ObjectClass::Task) return GenerateVToDoFromStoreItemProps(item);
  return GenerateVEVENTFromStoreItemProps(item).value_or("");
}

}  // namespace

bool CalDAV_WantsUTF8(const MESSAGECOMMANDPACK& command) {
  return command.ClientKind == ClientFamily::Apple || command.Header("Accept-Charset").has_value();
}

void StoreItem_GetAppointmentData(const IndexItem& item, std::string& zones, std::string& components,
                                  ObjectClass object_class, bool utf8) {
  const auto text = StoredText(item, utf8);
  if (!text) {
    WriteStandardOutput(Concat("Warning: no calendar text is stored for item ", item.Id(), "\r\n"));
    return;
  }
  for (const VSectionText& zone : FindVSections(*text, "VTIMEZONE")) {
    const std::string id = getVCALString(zone.Inner, "TZID");
    if (id.empty() || !Contains(zones, id)) zones += Rewrapped("VTIMEZONE", zone.Inner);
  }
  if (object_class == ObjectClass::Task) {
    if (const auto todo = FindVSection(*text, "VTODO")) components += Rewrapped("VTODO", todo->Inner);
    return;
  }
  for (const VSectionText& event : FindVSections(*text, "VEVENT")) components += Rewrapped("VEVENT", event.Inner);
}

std::string CalendarEnvelope(std::string_view zones, std::string_view components) {
  return Concat(kCalendarHead, zones, components, "END:VCALENDAR\r\n");
}

std::string CalendarItemText(const IndexItem& item, ObjectClass object_class) {
  // In UTF-8 always: an iCalendar client would show the store's quoted-printable values as they stand.
  std::string zones, components;
  StoreItem_GetAppointmentData(item, zones, components, object_class, true);
  return CalendarEnvelope(zones, components);
}

std::optional<std::string> ReturnVCALENDARProp(const IndexItem& item, ObjectClass object_class, bool utf8) {
  if (!item.HasItemSelected()) return std::nullopt;
  std::string text(TrimRight(StoredText(item, utf8).value_or(""), "\r\n"));
  if (text.empty()) text = GenerateFromProperties(item, object_class);
  // A stored calendar object has no METHOD: a client that puts it back as it came would be refused.
  RemoveVPropLine(text, "METHOD");
  text = ConvertVCalendarAlarm(ConvertVCalendarRRule(text));
  if (VCalendarConversion()) {
    if (std::string reformatted = ReformatVData(text, 2.0, item.Id()); !reformatted.empty()) text = reformatted;
  }
  return MakeStringSafeForXML(UTF8_Validate(text));
}

std::string_view ComponentOfClass(ObjectClass object_class) {
  return object_class == ObjectClass::Task ? "VTODO" : "VEVENT";
}

std::string SelectCalendarData(std::string text, const DataSelection& selection, ObjectClass object_class,
                               const TQ_VCAL_TZ& owner_zone) {
  const std::string_view component = ComponentOfClass(object_class);
  if (selection.Expand || selection.LimitRecurrenceSet) {
    text = selection.Expand ? ExpandCalendar(std::move(text), component, *selection.Expand, owner_zone)
                            : LimitRecurrenceSet(std::move(text), component, *selection.LimitRecurrenceSet, owner_zone);
  }
  if (selection.LimitFreeBusySet) text = LimitFreeBusySet(text, *selection.LimitFreeBusySet);
  if (selection.Parts) text = SelectParts(text, *selection.Parts);
  return text;
}

}  // namespace ombrelin
