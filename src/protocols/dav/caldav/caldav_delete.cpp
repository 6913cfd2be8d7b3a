#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/url_scheme.h"
#include "platform/file_system.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/webcal/webcal_files.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

enum class Removal { Deleted, NotFound, Refused, Failed };

/// A calendar that was published under its name. False when it is still there.
bool DeletePublishedCalendar(const MESSAGECOMMANDPACK& command) {
  const auto name = WEBCAL_GetFileNameFromRequest(command.RequestURI);
  const auto path = name ? PublishedCalendarPath(command, *name) : std::nullopt;
  if (!path) return true;
  const FileStatus removed = RemoveFile(*path);
  return removed || removed.NotFound();
}

/// The item that the URL names: by id, by the id in "If-Match:", or by the UID of a name such as "uid.ics".
bool SelectNamedItem(StoreFolder& folder, const MESSAGECOMMANDPACK& command, std::string_view name) {
  if (!name.empty() && folder.SelectItem(name)) return true;
  if (const std::string tagged = GetEntityFileName(command); !tagged.empty() && folder.SelectItem(tagged)) return true;
  const size_t suffix = stristr(name, ".ics");
  return suffix != npos && folder.SelectItemByField("APPOINTMENTUID", name.substr(0, suffix));
}

Removal DeleteCalendarItem(const MESSAGECOMMANDPACK& command, std::string_view name) {
  const auto folder = OpenResourceFolder(command, StoreKind::Calendar);
  if (!folder) return Removal::NotFound;
  const StoreIndexLock lock(*folder);
  if (!lock.IsLocked() || !SelectNamedItem(*folder, command, name)) return Removal::NotFound;
  if (!IfMatchHolds(command, *folder)) return Removal::Refused;
  const std::string id = folder->CurrentItem().Id();
  if (!folder->DeleteItem(id)) return Removal::Failed;
  NotifyItemChange(command, "DEL", command.Resource.ResourceFolder, id);
  return Removal::Deleted;
}

}  // namespace

HandlerReply CalDAV_HTTPMsgDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "DELETE");
  AddToActivityLogFile(command);
  const std::string_view path = TerminateAtChar(command.RequestURI, '?');
  const std::vector<std::string_view> segments = SplitDelimitedString(path, '/');
  // Too short to name an item or a collection of the caller's: there is nothing that may go.
  if (segments.size() < 3) return dump.Response(DavResponse(command, kHttpForbidden));
  command.ItemData.Folder = DecodeURLSegment(segments[segments.size() - 2]);
  command.ItemData.ItemId = attributes.ItemName;

  if (attributes.IsWebCal) {
    if (!DeletePublishedCalendar(command)) return dump.Response(DavResponse(command, kHttpInternalError));
    return dump.Response(DavResponse(command, kHttpDeleted));
  }
  const Removal removal = DeleteCalendarItem(command, attributes.ItemName);
  if (removal == Removal::Refused) return dump.Response(DavResponse(command, kHttpPreconditionFailed));
  if (removal == Removal::Failed) return dump.Response(DavResponse(command, kHttpInternalError));
  return dump.Response(DavResponse(command, kHttpDeleted));
}

}  // namespace ombrelin
