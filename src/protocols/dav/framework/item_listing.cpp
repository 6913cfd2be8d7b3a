/*
 * Writes folder items, chosen items or address list entries into a Multistatus answer. A folder
 * listing opens the store, walks all rows or just those near a time range, applies the query's
 * tests and passes each match to ReportItem, which builds the entry. A multiget first resolves its
 * hrefs to ids, then selects and reports those items in UID order, and ends with a 404 for each
 * href left over. The store has one current item at a time, so an item must be reported before the
 * next one is selected.
 */
#include "protocols/dav/framework/item_listing.h"

#include <map>

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "providers/directory.h"
#include "store/items/calendar/calendar_spans.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// What a folder is opened as, for the class of its items.
StoreKind KindOfClass(ObjectClass object_class) {
  // Contacts and groups are opened together whichever of the two is asked for; ClassOfItem tells
  // them apart again for each item.
  switch (object_class) {
    case ObjectClass::Contact:
    case ObjectClass::ContactGroup:
    case ObjectClass::ContactOrGroup:
      return StoreKind::ContactsWithGroups;
    case ObjectClass::Appointment:
      return StoreKind::Calendar;
    case ObjectClass::Task:
      return StoreKind::Tasks;
    case ObjectClass::File:
      return StoreKind::FileArea;
    default:
      return StoreKind::Mail;
  }
}

// The item's own kind outranks the class being listed, so a mixed contacts folder yields the right
// class per item. The listed class counts only for kinds without a case here, and ContactOrGroup
// is then settled by ".grp" in the id, so that it is not returned.
ObjectClass ClassOfItem(const IndexItem& item, ObjectClass listed) {
  switch (item.Kind()) {
    case StoreKind::ContactGroups:
      return ObjectClass::ContactGroup;
    case StoreKind::Contacts:
      return ContainsNoCase(item.Id(), ".grp") ? ObjectClass::ContactGroup : ObjectClass::Contact;
    case StoreKind::Calendar:
      return ObjectClass::Appointment;
    case StoreKind::Tasks:
      return ObjectClass::Task;
    case StoreKind::FileArea:
      return ObjectClass::File;
    default:
      if (listed == ObjectClass::ContactOrGroup) {
        return ContainsNoCase(item.Id(), ".grp") ? ObjectClass::ContactGroup : ObjectClass::Contact;
      }
      return listed;
  }
}

CollectionRole RoleOfClass(ObjectClass object_class) {
  switch (object_class) {
    case ObjectClass::Contact:
    case ObjectClass::ContactGroup:
    case ObjectClass::ContactOrGroup:
    case ObjectClass::DirectoryEntry:
      return CollectionRole::AddressBook;
    case ObjectClass::Task:
      return CollectionRole::Tasks;
    case ObjectClass::Appointment:
      return CollectionRole::Calendar;
    case ObjectClass::File:
      return CollectionRole::Files;
    default:
      return CollectionRole::Plain;
  }
}

/// The request's URI, decoded, as a collection: an item's name that it ends with is left out.
std::string CollectionPath(const MESSAGECOMMANDPACK& command) {
  std::string path = DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'));
  const std::string_view last = GetFileNameFromPath(RemoveTrailingSlashes(path));
  if (!path.ends_with('/') && Contains(last, ".") && !Contains(last, "@")) path.resize(path.size() - last.size());
  return std::string(RemoveTrailingSlashes(path));
}

/// The href of a collection's items, made once for all of them: see HrefBelow.
std::string CollectionHref(std::string_view collection) { return HrefOf(Concat(collection, "/")); }

bool ReportItem(Multistatus& answer, const StoreFolder& folder, std::string_view collection_href,
                std::string_view folder_name, ObjectClass listed_class, const std::string* text = nullptr) {
  const MESSAGECOMMANDPACK& command = answer.Command();
  const IndexItem& item = folder.CurrentItem();
  const ObjectClass object_class = ClassOfItem(item, listed_class);
  // The entry only points at the current item and the text, so both must stay unchanged until
  // Report returns.
  const DavEntry entry{.Class = object_class,
                       .Role = RoleOfClass(object_class),
                       .Href = GetItemHrefBelow(collection_href, command, item, object_class),
                       .Folder = std::string(folder_name),
                       .Item = &item,
                       .Text = text};
  return answer.Report(entry);
}

/// Reports those of the open folder's items whose ids are in `ids`, in the order of a listing of `folder`, without
/// walking the folder.
void ReportSelectedItems(Multistatus& answer, StoreFolder& store, const std::set<std::string, std::less<>>& ids,
                         std::string_view folder, ObjectClass object_class) {
  // A listing goes in the order of the rows' UIDs.
  std::map<uint32_t, std::string_view> by_uid;
  // The first pass only learns each item's UID, and the map sorts by it. Its values are views into
  // the caller's set, which must outlive them. If two rows had the same UID, the first id would be
  // kept.
  for (const std::string& id : ids) {
    if (store.SelectItem(id))
      by_uid.emplace(static_cast<uint32_t>(store.CurrentItem().GetPropertyAsInteger("UID")), id);
  }
  const std::string collection = CollectionHref(CollectionPath(answer.Command()));
  for (const auto& [uid, id] : by_uid) {
    // Selected again, since the first pass left the store on the last id it found; an id that can
    // no longer be selected is passed over.
    if (store.SelectItem(id)) ReportItem(answer, store, collection, folder, object_class);
  }
}

}  // namespace

bool ReportFolderItems(Multistatus& answer, ItemQuery* query, std::string_view folder, ObjectClass object_class) {
  const MESSAGECOMMANDPACK& command = answer.Command();
  const TQ_RESOURCE& resource = command.Resource;
  if (resource.ResourceMailbox.empty()) {
    DebugLog("TQ-EXXXX: [%ld] UserId was not supplied when processing request to list folder items\r\n",
             command.ConnectionId);
    return false;
  }
  DebugLog("TQ-EXXXX: [%ld] Reporting on items in folder %s, user=%s/%s\r\n", command.ConnectionId, folder,
           resource.ResourcePostoffice, resource.ResourceMailbox);
  bool busy = false;
  const auto store =
      StoreFolder_Open(resource.ResourcePostoffice, resource.ResourceMailbox, folder, KindOfClass(object_class), busy);
  if (!store) {
    // Busy is marked on the answer so that the caller can tell a folder that cannot be read now
    // from one that is not there.
    if (busy) answer.MarkBusy();
    return false;
  }
  const bool tests_contacts = object_class == ObjectClass::Contact || object_class == ObjectClass::ContactOrGroup;
  const std::string collection = CollectionHref(CollectionPath(command));
  // One open end is enough for a range; with neither end set, the owner's time zone is not looked
  // up.
  const bool has_range = query && (query->Range.Start || query->Range.End);
  const TQ_VCAL_TZ owner_zone =
      has_range ? VCAL_GetMailboxTimeZone(resource.ResourcePostoffice, resource.ResourceMailbox).value_or(TQ_VCAL_TZ{})
                : TQ_VCAL_TZ{};
  // In a calendar, only the rows that may lie in the range are tested.
  const bool by_span = has_range && !query->Range.Alarms && store->Location().Kind == StoreKind::Calendar;
  // Nothing here means that every row is walked. The list only narrows the walk: each row on it
  // still has to pass ItemOverlapsTimeRange below.
  const std::optional<std::vector<uint32_t>> near =
      by_span ? CalendarRowsNear(store->Index().SortedIndex, query->Range) : std::nullopt;
  size_t reported = 0;
  for (bool found = near ? store->FindFirstItem(*near) : store->FindFirstItem(); found; found = store->FindNextItem()) {
    const IndexItem& item = store->CurrentItem();
    std::optional<std::string> text;
    if (query) {
      const bool is_task = ClassOfItem(item, object_class) == ObjectClass::Task;
      // The kind of the item itself decides whether it is tested as a task. Contacts skip the
      // range and go straight to Matches.
      if (!tests_contacts && !ItemOverlapsTimeRange(item, is_task, query->Range, owner_zone)) continue;
      if (query->Matches && !query->Matches(*store, text)) continue;
      // Tested only after the item has passed, so Cut means that at least one more match exists.
      // With a Limit of 2, a third match sets Cut and ends the walk, while exactly two matches
      // leave it false.
      if (query->Limit && reported == *query->Limit) {
        query->Cut = true;
        break;
      }
    }
    ++reported;
    // An entry that fails is logged and the listing goes on; it has already been counted towards
    // Limit.
    if (!ReportItem(answer, *store, collection, folder, object_class, text ? &*text : nullptr)) {
      DebugLog("TQ-EXXXX: [%ld] _index.xml is corrupted for folder: %s, user=%s/%s\r\n", command.ConnectionId, folder,
               resource.ResourcePostoffice, resource.ResourceMailbox);
    }
  }
  store->FindClose();
  return true;
}

bool ReportvCalendarItem(Multistatus& answer, std::string_view folder, std::string_view item_name,
                         ObjectClass object_class) {
  const TQ_RESOURCE& resource = answer.Command().Resource;
  bool busy = false;
  const auto store =
      StoreFolder_Open(resource.ResourcePostoffice, resource.ResourceMailbox, folder, KindOfClass(object_class), busy);
  if (!store && busy) answer.MarkBusy();
  // When the folder is open but has no such item, the answer is not marked busy, so false then
  // means not found.
  if (!store || !SelectItemByHrefName(*store, item_name)) return false;
  // The URI names the item, whatever its name looks like: its collection is the rest.
  return ReportItem(answer, *store, CollectionHref(ItemCollectionPath(answer.Command())), folder, object_class);
}

std::vector<MultigetHref> ReadMultigetHrefs(XmlNode multiget) {
  std::vector<MultigetHref> hrefs;
  for (const XmlNode& child : multiget.Children()) {
    // The element's name need only contain "href", so any namespace prefix is accepted, as in
    // "D:href".
    if (!Contains(child.Name(), "href")) continue;
    const std::string href = child.Text();
    // An href that cannot name an item is kept with an empty Name, so that it still gets its 404.
    hrefs.push_back({.Href = std::string(Trim(href)), .Name = HrefItemName(href)});
  }
  return hrefs;
}

void ReportMultigetItems(Multistatus& answer, StoreFolder* store, const std::vector<MultigetHref>& hrefs,
                         ObjectClass object_class) {
  // Ids are held in a set, so two hrefs for one item, say by its id and by its UID, give a single
  // entry. Hrefs that find nothing are not merged: each gets its own 404.
  std::set<std::string, std::less<>> found;
  std::vector<std::string_view> missing;
  for (const MultigetHref& href : hrefs) {
    if (store && href.Name && SelectItemByHrefName(*store, *href.Name)) {
      found.insert(store->CurrentItem().Id());
    } else {
      missing.push_back(href.Href);
    }
  }
  if (store) ReportSelectedItems(answer, *store, found, answer.Command().Resource.ResourceFolder, object_class);
  for (const std::string_view href : missing) answer.ReportStatus(href, kStatusNotFound);
}

bool ReportDirectoryItems(
    Multistatus& answer,
    const std::function<bool(const DirectoryEntry& entry, std::optional<std::string>& text)>& matches,
    std::optional<size_t> limit) {
  const MESSAGECOMMANDPACK& command = answer.Command();
  const DirectoryFilter filter{.Postoffice = command.Postoffice};
  const std::string collection = CollectionHref(CollectionPath(command));
  size_t reported = 0;
  for (auto entry = Directory_FindFirstEntry(filter); entry; entry = Directory_FindNextEntry(filter, *entry)) {
    const std::string id = GetDirectoryPropertyAsString(*entry, "TQ_ITEM_ID").value_or("");
    // The id serves as both name and href, so an entry without one could not be addressed and is
    // left out.
    if (id.empty()) continue;
    std::optional<std::string> text;
    if (matches && !matches(*entry, text)) continue;
    // As with Cut, this is reached only by an entry that has matched, so true means that more than
    // `limit` passed; a limit equal to the number of matches gives false.
    if (limit && reported == *limit) return true;
    ++reported;
    answer.Report({.Class = ObjectClass::DirectoryEntry,
                   .Role = CollectionRole::AddressBook,
                   .Href = HrefBelow(collection, id),
                   .Folder = "$VCFROOT",
                   .Name = id,
                   .Address = &*entry,
                   .Text = text ? &*text : nullptr});
  }
  return false;
}

}  // namespace ombrelin
