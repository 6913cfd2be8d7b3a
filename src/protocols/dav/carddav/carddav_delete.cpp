/*
 * Answers DELETE for a card by looking for its name first in the resource opened as a contacts
 * folder, then in the same resource opened as a contact groups folder. Each attempt yields a
 * Removal, which becomes the HTTP response, and a deletion that succeeds is also announced as an
 * item change.
 */
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/url_scheme.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/resource_folder.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

Removal DeleteFrom(const MESSAGECOMMANDPACK& command, StoreKind kind, std::string_view name) {
  bool busy = false;
  const auto folder = OpenResourceFolder(command, kind, busy);
  if (!folder && busy) return Removal::Busy;
  if (!folder || folder->Location().Kind != kind) return Removal::NotFound;
  // Selection, the If-Match test and the deletion share this one lock, so the version that was
  // compared is the version that goes.
  const StoreIndexLock lock(*folder);
  if (!lock.IsLocked()) return Removal::Busy;
  if (!SelectItemByHrefName(*folder, name)) return Removal::NotFound;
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

  const std::string name = ClientItemName(command.RequestURI).value_or("");
  Removal removal = DeleteFrom(command, StoreKind::Contacts, name);
  // Only NotFound leads on to the groups. Busy, Refused or Failed from the contacts ends the
  // search, so a card that exists but may not go now is not reported as absent.
  if (removal == Removal::NotFound) removal = DeleteFrom(command, StoreKind::ContactGroups, name);
  if (removal == Removal::Deleted)
    NotifyItemChange(command, "DEL", command.Resource.ResourceFolder, attributes.ItemName);
  return dump.Response(RemovalResponse(command, removal));
}

}  // namespace ombrelin
