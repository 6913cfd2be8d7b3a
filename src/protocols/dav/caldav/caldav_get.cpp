#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_collections.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/framework/conditional_get.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/object_class.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/properties/item_media_types.h"
#include "protocols/dav/webcal/webcal.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

HttpResponse CalendarResponse(const MESSAGECOMMANDPACK& command, std::string text, std::string_view entity_tag) {
  HttpResponse response(kHttpOk);
  response.ConnectionClose().StandardHeaders(command).Header("Content-Type", kCalendarItemMediaType);
  if (!entity_tag.empty()) response.Header("ETag", entity_tag);
  return response.Body(std::move(text));
}

HttpResponse HTTPRESPONSE_Send_Calendar_Item(const MESSAGECOMMANDPACK& command, ObjectClass object_class) {
  const auto name = ClientItemName(command.RequestURI);
  bool busy = false;
  const auto folder = OpenResourceCalendar(command, object_class, busy);
  if (name && !folder && busy) return FolderBusy(command);
  if (!name || !folder || !SelectItemByHrefName(*folder, *name)) return NotFoundResponse(command);
  const IndexItem& item = folder->CurrentItem();
  const std::string tag = folder->GetItemModifiedDate() == 0 ? "" : GetCurrentItemETag(*folder);
  if (ClientHasVersion(command, tag, StoreItem_GetModifiedTime(item))) return NotModifiedResponse(command, tag);
  return CalendarResponse(command, CalendarItemText(item, object_class), tag);
}

// Like one item, the whole calendar is in UTF-8, never in the store's 7-bit text.
constexpr bool kUTF8 = true;

HttpResponse HTTPRESPONSE_Send_Calendar(const MESSAGECOMMANDPACK& command) {
  std::string zones, components;
  bool busy = false;
  const auto folder = OpenResourceCalendar(command, ObjectClass::Appointment, busy);
  if (!folder && busy) return FolderBusy(command);
  if (folder) {
    for (bool more = folder->FindFirstItem(); more; more = folder->FindNextItem()) {
      StoreItem_GetAppointmentData(folder->CurrentItem(), zones, components, ObjectClass::Appointment, kUTF8);
    }
    folder->FindClose();
  }
  return CalendarResponse(command, CalendarEnvelope(zones, components), {});
}

/// HEAD gets the answer that GET would, without its body.
HttpResponse ForMethod(const MESSAGECOMMANDPACK& command, HttpResponse response) {
  if (command.HasMethod("HEAD")) response.WithoutBody();
  return response;
}

}  // namespace

HandlerReply CalDAV_HTTPMsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "GET");
  AddToActivityLogFile(command);
  if (IsCalendar(command)) {
    if (auto published = WEBCAL_HTTPMsgGET(attributes, command)) return *std::move(published);
    return dump.ResponseContent(ForMethod(command, HTTPRESPONSE_Send_Calendar(command)));
  }
  if (attributes.ItemName.empty()) return dump.ResponseContent(ForMethod(command, HTTPRESPONSE_Send_Calendar(command)));
  const bool is_task = GetObjectTypeFromRequest(attributes) == ObjectClass::Task;
  return dump.ResponseContent(ForMethod(
      command, HTTPRESPONSE_Send_Calendar_Item(command, is_task ? ObjectClass::Task : ObjectClass::Appointment)));
}

}  // namespace ombrelin
