#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_collections.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_urls.h"
#include "protocols/dav/framework/object_class.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/webcal/webcal.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// The item by its id, else by the UID that a name such as "uid.ics" carries.
bool SelectNamedItem(StoreFolder& folder, std::string_view name) {
  if (folder.SelectItem(name)) return true;
  const size_t suffix = stristr(name, ".ics");
  return folder.SelectItemByField("APPOINTMENTUID", suffix == npos ? name : name.substr(0, suffix));
}

HttpResponse CalendarResponse(const MESSAGECOMMANDPACK& command, std::string text, std::string_view entity_tag) {
  HttpResponse response(kHttpOk);
  response.ConnectionClose().StandardHeaders(command).Header("Content-Type", "text/calendar;charset=UTF-8");
  if (!entity_tag.empty()) response.Header("ETag", entity_tag);
  return response.Body(std::move(text));
}

// The answers say that they are UTF-8, so they never carry the store's 7-bit text, whose quoted-printable values an
// iCalendar client would show as they stand.
constexpr bool kUTF8 = true;

HttpResponse HTTPRESPONSE_Send_Calendar_Item(const MESSAGECOMMANDPACK& command, ObjectClass object_class) {
  const auto name = DAV_GetFileNameFromRequest(command);
  const auto folder = OpenResourceCalendar(command, object_class);
  if (!name || !folder || !SelectNamedItem(*folder, *name)) return NotFoundResponse(command);
  std::string zones, components;
  StoreItem_GetAppointmentData(folder->CurrentItem(), zones, components, object_class, kUTF8);
  const std::string tag = folder->GetItemModifiedDate() == 0 ? "" : GetCurrentItemETag(*folder);
  return CalendarResponse(command, CalendarEnvelope(zones, components), tag);
}

HttpResponse HTTPRESPONSE_Send_Calendar(const MESSAGECOMMANDPACK& command) {
  std::string zones, components;
  if (const auto folder = OpenResourceCalendar(command, ObjectClass::Appointment)) {
    for (bool more = folder->FindFirstItem(); more; more = folder->FindNextItem()) {
      StoreItem_GetAppointmentData(folder->CurrentItem(), zones, components, ObjectClass::Appointment, kUTF8);
    }
    folder->FindClose();
  }
  return CalendarResponse(command, CalendarEnvelope(zones, components), {});
}

}  // namespace

HandlerReply CalDAV_HTTPMsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "GET");
  AddToActivityLogFile(command);
  if (IsCalendar(command)) {
    if (auto published = WEBCAL_HTTPMsgGET(attributes, command)) return *std::move(published);
    return dump.ResponseContent(HTTPRESPONSE_Send_Calendar(command));
  }
  if (attributes.ItemName.empty()) return dump.ResponseContent(HTTPRESPONSE_Send_Calendar(command));
  const bool is_task = GetObjectTypeFromRequest(attributes) == ObjectClass::Task;
  return dump.ResponseContent(
      HTTPRESPONSE_Send_Calendar_Item(command, is_task ? ObjectClass::Task : ObjectClass::Appointment));
}

}  // namespace ombrelin
