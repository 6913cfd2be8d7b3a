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
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/uid_conflicts.h"
#include "protocols/dav/framework/uploaded_objects.h"
#include "protocols/dav/properties/dav_namespaces.h"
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

/// Whether the URL's last segment names the item rather than the collection: a name with an item's suffix, or any
/// name in a calendar collection, as "team-meeting" is.
bool NamesItem(const RequestAttributes& attributes, std::string_view uri) {
  const std::string_view path = TerminateAtChar(uri, '?');
  if (path.ends_with('/')) return false;
  for (const std::string_view suffix : {".ICS", ".CAL", ".TSK"}) {
    if (ContainsNoCase(path, suffix)) return true;
  }
  return attributes.IsCalendarCollection() || attributes.IsTaskCollection();
}

/// The URL of the collection that the item goes to.
std::string_view CollectionURL(const RequestAttributes& attributes, std::string_view uri) {
  const std::string_view path = RemoveTrailingSlashes(TerminateAtChar(uri, '?'));
  return NamesItem(attributes, uri) ? GetParentFromPath(path) : path;
}

/// The name that the client puts the item under: the URL's last segment, when the URL names an item.
std::optional<std::string> ClientName(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  if (!NamesItem(attributes, command.RequestURI)) return std::nullopt;
  return ClientItemName(command.RequestURI);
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
  const bool exists = SelectItemByHrefName(*tasks, name);
  if (!IfMatchHolds(command, *tasks)) return {.Outcome = UploadOutcome::Refused};
  const std::string own_id = exists ? tasks->CurrentItem().Id() : "";
  if (auto holder = FindUIDHolder(*tasks, command, "APPOINTMENTUID", uid, own_id, ObjectClass::Task)) {
    return {.Outcome = UploadOutcome::Conflict, .Holder = *std::move(holder)};
  }
  const ImportResult stored =
      ProcessUploadedTask(*tasks, exists ? own_id : std::string(name), command.Body, exists ? "" : client_name);
  if (stored.Outcome == ImportOutcome::Failed) return {};
  const bool created = stored.Outcome == ImportOutcome::Created;
  NotifyItemChange(command, created ? "ADD" : "MOD", command.Resource.ResourceFolder, stored.ItemID);
  return {.Outcome = created ? UploadOutcome::Created : UploadOutcome::Replaced,
          .ItemID = stored.ItemID,
          .Stamp = tasks->GetItemModifiedDate(),
          .Verbatim = CalendarItemText(tasks->CurrentItem(), ObjectClass::Task) == command.Body};
}

/// Whether the upload was refused, and the other kind is not to be tried.
bool IsRefusal(UploadOutcome outcome) {
  return outcome == UploadOutcome::Refused || outcome == UploadOutcome::Conflict;
}

/// The outcome of both kinds: either one stored is success.
UploadResult Either(const UploadResult& event, const UploadResult& task) {
  if (IsStored(event.Outcome) && !event.ItemID.empty()) return event;
  if (IsStored(task.Outcome)) return task;
  if (IsStored(event.Outcome)) return event;
  if (task.Outcome == UploadOutcome::Busy) return task;
  return IsRefusal(event.Outcome) || event.Outcome == UploadOutcome::Busy ? event : task;
}

HttpResponse Answer(const MESSAGECOMMANDPACK& command, const UploadResult& result) {
  if (result.Outcome == UploadOutcome::Busy) return FolderBusy(command);
  if (result.Outcome == UploadOutcome::Conflict) {
    return UIDConflictResponse(command, UploadedObject::Calendar, result.Holder);
  }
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
  if (!ResourceFolderExists(command)) return LoggedReply(command, dump.Response(DavResponse(command, kHttpConflict)));

  if (auto refused = RefuseUploadedObject(UploadedObject::Calendar, command)) {
    return LoggedReply(command, dump.Response(*std::move(refused)));
  }
  const std::string client_name = ClientName(attributes, command).value_or("");
  const auto name = ItemName(command, client_name);
  if (command.ContentLength == 0 || command.Body.empty() || !name) {
    return LoggedReply(command, dump.Response(HTTPMsgGENERIC(command, kHttpCreated)));
  }
  command.ItemData.ItemId = *name;
  // Events live in calendars and tasks in task lists, as each collection's component set tells the client: it must
  // be told that this is no place for what it sent.
  const bool has_event = ContainsNoCase(command.Body, "BEGIN:VEVENT");
  const bool has_task = ContainsNoCase(command.Body, "BEGIN:VTODO");
  if (!IsCalendarCollectionURL(attributes, CollectionURL(attributes, command.RequestURI))) {
    return LoggedReply(command, dump.Response(DavResponse(command, kHttpForbidden)));
  }
  const bool takes_tasks = attributes.IsTaskCollection() || attributes.IsTask;
  if (has_task ? !takes_tasks : !has_event || takes_tasks) {
    return LoggedReply(command, dump.Response(DavErrorResponse(command, kHttpForbidden, "C", kCalDAVNamespace,
                                                               "supported-calendar-component")));
  }

  UploadResult event{.Outcome = UploadOutcome::Failed};
  UploadResult task{.Outcome = UploadOutcome::Failed};
  if (has_event) event = ProcessUploadedAppointment(command, *name, client_name);
  if (has_task && !IsRefusal(event.Outcome)) {
    task = StoreTask(command, *name, client_name);
  }
  return LoggedReply(command, dump.Response(Answer(command, Either(event, task))));
}

}  // namespace ombrelin
