// The half of an item list that is filled from the store.
#include "formats/vdata/moved_instances.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "store/index/store_index.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"
#include "sync/folder_item_list.h"

namespace ombrelin {
namespace {

// A calendar whose texts are wanted with whatever follows their end.
constexpr auto kUncutCalendar = static_cast<StoreKind>(5);

// Keeps the text up to and including the first end marker, so a second calendar or trailing bytes
// after it are dropped. Text without the marker comes back unchanged.
std::string FirstCalendar(std::string text) {
  constexpr std::string_view kEnd = "END:VCALENDAR";
  if (const size_t end = text.find(kEnd); end != npos) text.resize(end + kEnd.size());
  return text;
}

// Kinds not handled here, such as mail, keep an empty body. A missing property is read as empty
// text and is not reported. The UID is filled only here, so a listing that skips bodies has none.
void LoadBody(const IndexItem& item, StoreKind kind, FOLDERSYNCITEMTYPE& entry) {
  const auto text = [&](std::string_view name) { return StoreItem_GetText(item, name).value_or(""); };
  if (kind == StoreKind::Contacts) {
    entry.Data = text("PR_BNP_VCARD");
  } else if (kind == StoreKind::Tasks) {
    entry.Data = GetVTaskFromCurrentStoreItem(item);
  } else if (kind == StoreKind::Calendar || kind == kUncutCalendar) {
    entry.Data = text("PR_BNP_vCalendar");
    if (kind == StoreKind::Calendar) entry.Data = FirstCalendar(std::move(entry.Data));
    entry.UID = text("PR_BNP_AppointmentUID");
  }
}

constexpr std::string_view kMovedInstanceMark = "#";

/// The entries of a series' moved instances, which share its text, UID and stamp. Only a series can move one.
void AddMovedInstances(FOLDERITEMLISTTYPE& list, const IndexItem& item, const FOLDERSYNCITEMTYPE& series) {
  // A missing flag counts as not recurring. Leaving here also spares reading the calendar text of
  // each single appointment.
  if (StoreItem_GetInteger(item, "PR_BNP_IsRecurring").value_or(0) == 0) return;
  // The series' own text where the list holds the bodies; read for this alone where it does not.
  const std::string read =
      series.Data.empty() ? FirstCalendar(StoreItem_GetText(item, "PR_BNP_vCalendar").value_or("")) : std::string();
  // Text read only for the keys stays in the local string and is not put in the entries, so a
  // listing without bodies remains without them.
  for (const std::string& key : MovedInstanceKeys(series.Data.empty() ? read : series.Data)) {
    FOLDERSYNCITEMTYPE moved = series;
    moved.ID = MovedInstanceEntryId(series.ID, key);
    // The copy still carries the series' client id, which has to be replaced, or all moved
    // instances would share one.
    moved.ClientID = moved.ID;
    list.Add(std::move(moved));
  }
}

}  // namespace

std::string MovedInstanceEntryId(std::string_view item_id, std::string_view key) {
  return Concat(item_id, kMovedInstanceMark, key);
}

// The first mark splits the id: "A1#k" gives "A1" and "k", and "A1#k#2" gives "A1" and "k#2". An
// id that ends in the mark has an empty key, which differs from having none.
EntryIdParts SplitEntryId(std::string_view id) {
  const size_t mark = id.find(kMovedInstanceMark);
  if (mark == npos) return {id, std::nullopt};
  return {id.substr(0, mark), id.substr(mark + kMovedInstanceMark.size())};
}

FOLDERSYNCITEMTYPE DescribeStoreItem(const IndexItem& item, StoreKind kind, ItemBodies bodies) {
  FOLDERSYNCITEMTYPE entry{.ID = item.Id()};
  entry.ClientID = entry.ID;
  // Without a modified time the entry keeps the default date. The date is held as 32 bits of Unix
  // seconds, and it is what the engine compares to find modifications.
  if (const auto modified = StoreItem_GetModifiedTime(item)) {
    entry.ModifiedDate = static_cast<std::uint32_t>(UnixTimeFromFileTime(*modified));
  }
  if (bodies == ItemBodies::Load) LoadBody(item, kind, entry);
  return entry;
}

bool FOLDERITEMLISTTYPE::GetFromStore(const STOREINDEXTYPE& index, StoreKind kind, ItemBodies bodies,
                                      MovedInstances moved) {
  // Tested before the list is emptied, so a failed listing leaves the earlier entries as they
  // were.
  if (!index.SortedIndex.IsLoaded()) return false;
  Clear();
  // The uncut calendar kind does not qualify, so its moved instances stay within their series.
  const bool apart = moved == MovedInstances::Apart && kind == StoreKind::Calendar;
  for (const IndexItem& item : index.SortedIndex.SelectAll()) {
    FOLDERSYNCITEMTYPE entry = DescribeStoreItem(item, kind, bodies);
    // Must run before the entry is moved into the list, since it copies the id, dates and body
    // from it.
    if (apart) AddMovedInstances(*this, item, entry);
    Add(std::move(entry));
  }
  return true;
}

bool FOLDERITEMLISTTYPE::GetFromStore(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                      StoreKind kind, ItemBodies bodies, MovedInstances moved) {
  // The uncut kind is used only for loading bodies; the folder itself is opened as a calendar. If
  // it cannot be opened, the list is left unchanged.
  const auto opened =
      StoreFolder_Open(postoffice, mailbox, folder, kind == kUncutCalendar ? StoreKind::Calendar : kind);
  return opened && GetFromStore(opened->Index(), kind, bodies, moved);
}

}  // namespace ombrelin
