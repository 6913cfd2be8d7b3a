#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_finder.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_collections.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/caldav/uploaded_appointment.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_urls.h"
#include "protocols/dav/framework/uploaded_objects.h"
#include "protocols/dav/webcal/webcal.h"
#include "store/items/calendar/calendar_import.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxUIDNameLength = 63;

bool IsServed(const RequestAttributes& attributes) {
  return attributes.IsCalendar || attributes.IsTask || attributes.IsContact || attributes.IsCalendarRoot ||
         attributes.IsDAVCalendarsRoot || attributes.IsCalendarPath || attributes.IsWebCal ||
         attributes.IsCalendarCollection() || attributes.IsTaskCollection();
}

/// The URL of the collection that the item goes to.
std::string_view CollectionURL(std::string_view uri) {
  const std::string_view path = RemoveTrailingSlashes(TerminateAtChar(uri, '?'));
  for (const std::string_view suffix : {".ICS", ".CAL", ".TSK"}) {
    if (ContainsNoCase(path, suffix)) return GetParentFromPath(path);
  }
  return path;
}

/// The name that the client puts the item under: the URL's last segment, when the URL names an item.
std::optional<std::string> ClientName(const MESSAGECOMMANDPACK& command) {
  const std::string_view path = RemoveTrailingSlashes(TerminateAtChar(command.RequestURI, '?'));
  if (CollectionURL(command.RequestURI) == path) return std::nullopt;
  return ClientItemName(path);
}

/// The name of the item: the client's (`client_name`, when not empty), else the id in "If-Match:", else the body's
/// UID; nothing without any.
std::optional<std::string> ItemName(const MESSAGECOMMANDPACK& command, std::string_view client_name) {
  if (!client_name.empty()) return std::string(client_name);
  if (auto name = DAV_GetFileNameFromRequest(command)) return name;
  auto component = FindVSection(command.Body, "VEVENT");
  if (!component) component = FindVSection(command.Body, "VTODO");
  const std::string uid = component ? getVCALString(component->Inner, "UID") : "";
  if (uid.empty() || uid.size() > kMaxUIDNameLength) return std::nullopt;
  return uid;
}

UploadResult StoreTask(const MESSAGECOMMANDPACK& command, std::string_view name, std::string_view client_name) {
  const auto tasks = OpenResourceCalendar(command, ObjectClass::Task);
  if (!tasks || tasks->Location().Kind != StoreKind::Tasks) return {};
  const StoreIndexLock lock(*tasks);
  if (!lock.IsLocked()) return {.Outcome = UploadOutcome::Busy};
  const auto todo = FindVSection(command.Body, "VTODO");
  const std::string uid = todo ? getVCALString(todo->Inner, "UID") : "";
  const bool named = SelectItemByHrefName(*tasks, name);
  const bool exists = named || tasks->SelectItemByField("APPOINTMENTUID", uid);
  if (!IfMatchHolds(command, *tasks)) return {.Outcome = UploadOutcome::Refused};
  const ImportResult stored = ProcessUploadedTask(*tasks, exists ? tasks->CurrentItem().Id() : std::string(name),
                                                  command.Body, named ? "" : client_name);
  if (stored.Outcome == ImportOutcome::Failed) return {};
  const bool created = stored.Outcome == ImportOutcome::Created;
  NotifyItemChange(command, created ? "ADD" : "MOD", command.Resource.ResourceFolder, stored.ItemID);
  return {.Outcome = created ? UploadOutcome::Created : UploadOutcome::Replaced,
          .ItemID = stored.ItemID,
          .Stamp = tasks->GetItemModifiedDate(),
          .Verbatim = CalendarItemText(tasks->CurrentItem(), ObjectClass::Task) == command.Body};
}

/// The outcome of both kinds: either one stored is success.
UploadResult Either(const UploadResult& event, const UploadResult& task) {
  if (IsStored(event.Outcome) && !event.ItemID.empty()) return event;
  if (IsStored(task.Outcome)) return task;
  if (IsStored(event.Outcome)) return event;
  if (task.Outcome == UploadOutcome::Busy) return task;
  return event.Outcome == UploadOutcome::Refused || event.Outcome == UploadOutcome::Busy ? event : task;
}

HttpResponse Answer(const MESSAGECOMMANDPACK& command, const UploadResult& result) {
  if (result.Outcome == UploadOutcome::Busy) return FolderBusy(command);
  std::string_view status = kHttpCreated;
  if (result.Outcome == UploadOutcome::Failed) status = kHttpInternalError;
  if (result.Outcome == UploadOutcome::Refused) status = kHttpPreconditionFailed;
  if (result.Outcome == UploadOutcome::Replaced) status = kHttpReplaced;
  HttpResponse response(status);
  response.StandardHeaders(command).ConnectionClose();
  // A client that is given a tag takes the text it sent for what the tag names.
  if (IsStored(result.Outcome) && result.Stamp != 0 && (command.ClientKind == ClientFamily::Rim || result.Verbatim)) {
    response.Header("ETag", GetFormattedETag(result.ItemID, result.Stamp));
  }
  return response.ContentLength(0).Header("X-Dav-Error", "200 No error");
}

}  // namespace

HandlerReply CalDAV_HTTPMsgPUT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "PUT");
  command.ItemData.ItemId.clear();
  if (!IsServed(attributes)) return LoggedReply(command, dump.Response(HTTPMsgGENERIC(command, kHttpForbidden)));
  if (command.Resource.ResourceFolder.empty()) command.Resource.ResourceFolder = "calendar";
  if (IsCalendar(command)) return WEBCAL_HTTPMsgPUT(attributes, command);

  if (auto refused = RefuseUploadedObject(UploadedObject::Calendar, command)) {
    return LoggedReply(command, dump.Response(*std::move(refused)));
  }
  const std::string client_name = ClientName(command).value_or("");
  const auto name = ItemName(command, client_name);
  if (command.ContentLength == 0 || command.Body.empty() || !name) {
    return LoggedReply(command, dump.Response(HTTPMsgGENERIC(command, kHttpCreated)));
  }
  command.ItemData.ItemId = *name;
  // Events and tasks live in calendars, and a task list takes tasks only: the client must be told that this is no
  // place for what it sent.
  const bool has_event = ContainsNoCase(command.Body, "BEGIN:VEVENT");
  const bool has_task = ContainsNoCase(command.Body, "BEGIN:VTODO");
  if (!IsCalendarCollectionURL(attributes, CollectionURL(command.RequestURI)) ||
      !(has_task || (has_event && !attributes.IsTaskCollection()))) {
    return LoggedReply(command, dump.Response(HTTPMsgGENERIC(command, kHttpForbidden)));
  }

  UploadResult event{.Outcome = UploadOutcome::Failed};
  UploadResult task{.Outcome = UploadOutcome::Failed};
  if (has_event) event = ProcessUploadedAppointment(command, *name, client_name);
  if (has_task && event.Outcome != UploadOutcome::Refused) {
    task = StoreTask(command, *name, client_name);
  }
  return LoggedReply(command, dump.Response(Answer(command, Either(event, task))));
}

}  // namespace ombrelin
