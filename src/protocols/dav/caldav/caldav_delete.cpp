#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/url_scheme.h"
#include "platform/file_system.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/webcal/webcal_files.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// A calendar that was published under its name. False when it is still there.
bool DeletePublishedCalendar(const MESSAGECOMMANDPACK& command) {
  const auto name = WEBCAL_GetFileNameFromRequest(command.RequestURI);
  const auto path = name ? PublishedCalendarPath(command, *name) : std::nullopt;
  if (!path) return true;
  const FileStatus removed = RemoveFile(*path);
  return removed || removed.NotFound();
}

/// The item that the URL names, else the one whose id the "If-Match:" tag holds.
bool SelectNamedItem(StoreFolder& folder, const MESSAGECOMMANDPACK& command, std::string_view name) {
  if (SelectItemByHrefName(folder, name)) return true;
  const std::string tagged = GetEntityFileName(command);
  return !tagged.empty() && folder.SelectItem(tagged);
}

Removal DeleteCalendarItem(const MESSAGECOMMANDPACK& command, std::string_view name) {
  bool busy = false;
  const auto folder = OpenResourceFolder(command, StoreKind::Calendar, busy);
  if (!folder) return busy ? Removal::Busy : Removal::NotFound;
  const StoreIndexLock lock(*folder);
  if (!lock.IsLocked()) return Removal::Busy;
  if (!SelectNamedItem(*folder, command, name)) return Removal::NotFound;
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
  const Removal removal = DeleteCalendarItem(command, ClientItemName(command.RequestURI).value_or(""));
  return dump.Response(RemovalResponse(command, removal));
}

}  // namespace ombrelin
