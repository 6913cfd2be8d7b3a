#include "protocols/dav/framework/uid_conflicts.h"

#include "foundation/strings.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/store_provider.h"

namespace ombrelin {

std::optional<std::string> FindUIDHolder(StoreFolder& folder, const MESSAGECOMMANDPACK& command,
                                         std::string_view uid_field, std::string_view uid, std::string_view own_id,
                                         ObjectClass object_class, std::string_view collection) {
  // An item that holds the UID already keeps it, even where another protocol made a second item of it.
  if (!own_id.empty() && folder.SelectItem(own_id) && folder.CurrentItem().GetPropertyAsString(uid_field) == uid) {
    return std::nullopt;
  }
  if (Trim(uid).empty() || !folder.SelectItemByField(uid_field, uid)) {
    if (!own_id.empty()) folder.SelectItem(own_id);
    return std::nullopt;
  }
  const IndexItem& holder = folder.CurrentItem();
  if (EqualsNoCase(holder.Id(), own_id)) return std::nullopt;
  std::string href = GetItemHref(collection.empty() ? ItemCollectionPath(command) : std::string(collection), command,
                                 holder, object_class);
  if (!own_id.empty()) folder.SelectItem(own_id);
  return href;
}

HttpResponse UIDConflictResponse(const MESSAGECOMMANDPACK& command, UploadedObject kind, std::string_view href) {
  const bool calendar = kind == UploadedObject::Calendar;
  return DavErrorResponse(command, kHttpForbidden, calendar ? "C" : "V",
                          calendar ? kCalDAVNamespace : kCardDAVNamespace, "no-uid-conflict", href);
}

}  // namespace ombrelin
