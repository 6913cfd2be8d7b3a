// The half of an item list that is filled from the store.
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

std::string FirstCalendar(std::string text) {
  constexpr std::string_view kEnd = "END:VCALENDAR";
  if (const size_t end = text.find(kEnd); end != npos) text.resize(end + kEnd.size());
  return text;
}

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

}  // namespace

FOLDERSYNCITEMTYPE DescribeStoreItem(const IndexItem& item, StoreKind kind, ItemBodies bodies) {
  FOLDERSYNCITEMTYPE entry{.ID = item.Id()};
  entry.ClientID = entry.ID;
  if (const auto modified = StoreItem_GetModifiedTime(item)) {
    entry.ModifiedDate = static_cast<std::uint32_t>(UnixTimeFromFileTime(*modified));
  }
  if (bodies == ItemBodies::Load) LoadBody(item, kind, entry);
  return entry;
}

bool FOLDERITEMLISTTYPE::GetFromStore(const STOREINDEXTYPE& index, StoreKind kind, ItemBodies bodies) {
  if (!index.SortedIndex.IsLoaded()) return false;
  Clear();
  for (const IndexItem& item : index.SortedIndex.SelectAll()) Add(DescribeStoreItem(item, kind, bodies));
  return true;
}

bool FOLDERITEMLISTTYPE::GetFromStore(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                      StoreKind kind, ItemBodies bodies) {
  const auto opened =
      StoreFolder_Open(postoffice, mailbox, folder, kind == kUncutCalendar ? StoreKind::Calendar : kind);
  return opened && GetFromStore(opened->Index(), kind, bodies);
}

}  // namespace ombrelin
