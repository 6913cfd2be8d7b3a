#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/url_scheme.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/resource_folder.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

enum class Removal { Deleted, NotFound, Refused, Failed };

/// The contact or group by its id; a contact also by the UID of a name such as "uid.vcf".
bool SelectNamedItem(StoreFolder& folder, std::string_view name) {
  if (folder.SelectItem(name)) return true;
  const size_t suffix = stristr(name, ".vcf");
  return folder.Location().Kind == StoreKind::Contacts && suffix != npos &&
         folder.SelectItemByField("CONTACTUID", name.substr(0, suffix));
}

Removal DeleteFrom(const MESSAGECOMMANDPACK& command, StoreKind kind, std::string_view name) {
  const auto folder = OpenResourceFolder(command, kind);
  if (!folder || folder->Location().Kind != kind) return Removal::NotFound;
  const StoreIndexLock lock(*folder);
  if (!lock.IsLocked() || !SelectNamedItem(*folder, name)) return Removal::NotFound;
  if (!IfMatchHolds(command, *folder)) return Removal::Refused;
  return folder->DeleteItem(folder->CurrentItem().Id()) ? Removal::Deleted : Removal::Failed;
}

}  // namespace

HandlerReply CardDAV_HTTPMsgDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "DELETE");
  AddToActivityLogFile(command);
  const std::vector<std::string_view> segments = SplitDelimitedString(TerminateAtChar(command.RequestURI, '?'), '/');
  // Too short to name an item or a collection of the caller's: there is nothing that may go.
  if (segments.size() < 3) return dump.Response(DavResponse(command, kHttpForbidden));
  command.ItemData.Folder = DecodeURLSegment(segments[segments.size() - 2]).substr(0, 255);
  command.ItemData.ItemId = attributes.ItemName;

  Removal removal = DeleteFrom(command, StoreKind::Contacts, attributes.ItemName);
  if (removal == Removal::NotFound) removal = DeleteFrom(command, StoreKind::ContactGroups, attributes.ItemName);
  if (removal == Removal::Refused) return dump.Response(DavResponse(command, kHttpPreconditionFailed));
  if (removal == Removal::Failed) return dump.Response(DavResponse(command, kHttpInternalError));
  NotifyItemChange(command, "DEL", command.Resource.ResourceFolder, attributes.ItemName);
  return dump.Response(DavResponse(command, kHttpDeleted));
}

}  // namespace ombrelin
