/*
 * Compares the store's entries with those last recorded for a device and sorts the differences
 * into four lists. LoadFolder comes first: it remembers the device and folder, which the later
 * comparison and saves use, and fills Master and Saved. GetFolderListChanges matches the two by id
 * and modified date. The caller then records what it sent in Saved, and a save call writes that as
 * the base for the next comparison.
 */
#include "sync/sync_engine.h"

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "store/index/item_kind.h"
#include "store/index/store_index.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

std::int64_t DateOf(const IndexItem& item, std::string_view name) { return ToInt64(item.GetPropertyAsString(name)); }

// A single appointment is judged by its start, a series by its pattern's end date. A series with
// no end date, or one limited by a number of occurrences, passes whatever its age.
bool AppointmentReachesPast(const IndexItem& item, std::int64_t cut_off) {
  if (item.GetPropertyAsInteger("ISRECURRING") == 0) return DateOf(item, "STARTIME") > cut_off;
  const bool has_end_date =
      item.GetPropertyAsInteger("NOENDDATE") == 0 && item.GetPropertyAsInteger("OCCURRENCES") <= 0;
  return !has_end_date || DateOf(item, "PATTERNENDDATE") > cut_off;
}

// Whether the device wants the item. Contacts and tasks have no date to go by.
bool FilterItem(const IndexItem& item, StoreKind kind, const SyncFilter& filter, std::int64_t now) {
  // Tasks are settled here by completion alone, so a time span has no effect on them.
  if (kind == StoreKind::Tasks)
    return !filter.ExcludeCompleteTasks || StoreItem_GetInteger(item, "PR_BNP_Complete") != 1;
  if (filter.TimeSpan <= 0) return true;

  // With now at 1,000,000 and a span of 86,400 the cut-off is 913,600. Mail received at that very
  // second is left out, and one second later it is kept.
  const std::int64_t cut_off = now - filter.TimeSpan;
  if (kind == StoreKind::Calendar) return AppointmentReachesPast(item, cut_off);
  if (!IsMailKind(kind)) return true;
  const std::optional<FileTime> received = ConvertVCALTimetoFILETIME(item.GetPropertyAsString("RECEIVED"));
  // Mail whose received time cannot be read is not wanted while a time span is set.
  return received && UnixTimeFromFileTime(*received) > cut_off;
}

FOLDERSYNCITEMTYPE UnderKnownId(FOLDERSYNCITEMTYPE item, const FOLDERSYNCITEMTYPE* known) {
  if (known) item.ClientID = known->ClientID;
  return item;
}

}  // namespace

SYNC_Engine::SYNC_Engine(const SaveSetRoot& root)
    : Master(root), Saved(root), Additions(root), Deletions(root), SoftDeletions(root), Modifications(root) {}

SyncLoadResult SYNC_Engine::LoadFolder(const DeviceIdentity& device, std::string_view folder,
                                       const SyncFolderLoad& load) {
  device_ = device;
  folder_ = folder;
  kind_ = load.Kind;
  if (load.Mode != SyncLoadMode::SavedOnly) {
    // The flag outlives this call: a later load in SavedOnly mode leaves both it and Master alone,
    // so a failed listing still blocks the comparison.
    listing_failed_ =
        !(load.Index ? Master.GetFromStore(*load.Index, kind_, load.Bodies, load.Moved)
                     : Master.GetFromStore(device.Postoffice, device.Mailbox, folder, kind_, load.Bodies, load.Moved));
  }
  const SyncLoadResult saved = LoadSaved(load.Mode);
  // The saved list is loaded even when the listing failed, but the failure hides how that load
  // went.
  return listing_failed_ && load.Mode != SyncLoadMode::SavedOnly ? SyncLoadResult::Failed : saved;
}

SyncLoadResult SYNC_Engine::LoadSaved(SyncLoadMode mode) {
  if (mode == SyncLoadMode::StoreOnly) return SyncLoadResult::Loaded;
  // A missing save set empties Saved, while a damaged one leaves there whatever it held before.
  // Callers must tell the two results apart.
  const SaveSetLoad loaded = Saved.LoadFromSaveSet(device_, folder_);
  if (loaded == SaveSetLoad::Loaded) return SyncLoadResult::Loaded;
  return loaded == SaveSetLoad::Missing ? SyncLoadResult::NoSaveSet : SyncLoadResult::DamagedSaveSet;
}

bool SYNC_Engine::GetFolderListChanges(const SyncFilter& filter, const STOREINDEXTYPE* index, SyncBase base) {
  // Done before the checks, so that a false result never leaves differences from an earlier call.
  ClearChanges();
  if (!IsLoaded()) {
    DebugLog("SYNC_Engine::GetFolderListChanges was not loaded or initialised. A blank postoffice was passed.");
    return false;
  }
  // What could not be listed has not been deleted.
  if (listing_failed_ || (index && !index->SortedIndex.IsLoaded())) return false;

  // Declared at this level because `index` may point to it until the comparison ends. The folder
  // tree has an empty folder name and opens no index.
  STOREINDEXTYPE own_index;
  if (!index && filter.IsActive() && !folder_.empty()) {
    if (!StoreIndex_GetSnapshot(own_index, device_.Postoffice, device_.Mailbox, folder_)) {
      WriteStandardOutput("Getfolderlistchanges failed to load store\n");
      return false;
    }
    index = &own_index;
  }

  if (base == SyncBase::Nothing) {
    // With an empty base each wanted item becomes an addition and nothing is deleted. Saved itself
    // is not altered.
    CompareWith(FOLDERITEMLISTTYPE(), filter, index);
  } else {
    CompareWith(Saved, filter, index);
    DumpStats();
  }
  return true;
}

void SYNC_Engine::CompareWith(const FOLDERITEMLISTTYPE& base, const SyncFilter& filter, const STOREINDEXTYPE* index) {
  // Taken once, so that all items are measured against the same cut-off.
  const std::int64_t now = TQ_TimeStamp();
  const auto is_wanted = [&](std::string_view id) {
    // A moved instance is wanted as its series is.
    const std::string_view item_id = SplitEntryId(id).ItemId;
    // An entry with no row in the index counts as wanted, so the filter drops only what it could
    // examine.
    const auto row = index && filter.IsActive() ? index->SortedIndex.SelectNodeByMessageID(item_id) : std::nullopt;
    return !row || FilterItem(*row, kind_, filter, now);
  };

  for (const auto& [id, item] : Master.Items()) {
    const FOLDERSYNCITEMTYPE* known = base.GetEntryByServerItemId(id);
    if (!is_wanted(id)) {
      // An unwanted item that the device never had goes into no list. One that it had is still in
      // Master, so the loop below does not report it as a deletion too.
      if (known) SoftDeletions.Add(*known);
    } else if (!known) {
      // Dates are compared for difference, not order: a saved 200 against a store date of 150 is
      // also a modification.
      Additions.Add(item);
    } else if (known->ModifiedDate != item.ModifiedDate) {
      // Has to precede the Add, which copies Master's entry: the device must be told of the change
      // under the client id it already uses.
      Master.UpdateItemClientID(id, known->ClientID);
      Modifications.Add(item);
    }
  }
  for (const auto& [id, known] : base.Items()) {
    // Looks in Master without regard to the filter, so only items gone from the store count as
    // deleted.
    if (!Master.ServerItemIdExists(id)) Deletions.Add(known);
  }
}

void SYNC_Engine::ResetChangesWithPreserve() {
  ClearChanges();
  // Reads the old client ids from Saved, which is why Saved is emptied only afterwards. No filter
  // is applied.
  for (const auto& [id, item] : Master.Items()) Additions.Add(UnderKnownId(item, Saved.GetEntryByServerItemId(id)));
  Saved.Clear();
}

size_t SYNC_Engine::GetTotalChangesCount() const {
  return Additions.GetListSize() + Deletions.GetListSize() + Modifications.GetListSize();
}

const FOLDERITEMLISTTYPE& SYNC_Engine::GetFolderItemListByChangeType(SyncChangeType type) const {
  if (type == SyncChangeType::Add) return Additions;
  return type == SyncChangeType::Delete ? Deletions : Modifications;
}

void SYNC_Engine::AddToCacheMap(FOLDERSYNCITEMTYPE item) {
  // The item is moved only when Update finds nothing to change, so its fields are still intact for
  // that call.
  if (!Saved.Update(item.ID, item.ClientID, item.ModifiedDate)) Saved.Add(std::move(item));
}

bool SYNC_Engine::SaveCacheMap() { return IsLoaded() && Saved.SaveToDiskFolder(device_, folder_); }

bool SYNC_Engine::SaveCacheMapSupplement(const FOLDERITEMLISTTYPE& changes) {
  // This becomes a whole write when the supplements would outgrow the main file. With 1,000
  // entries there and 990 in supplements, 11 more make 1,001 and force it.
  return IsLoaded() && Saved.SaveSupplement(device_, folder_, changes);
}

void SYNC_Engine::ClearChanges() {
  for (FOLDERITEMLISTTYPE* list : {&Additions, &Deletions, &SoftDeletions, &Modifications}) list->Clear();
}

// The device and folder are kept, so IsLoaded stays true and a save after this writes an empty
// list over the save set.
void SYNC_Engine::Clear() {
  Master.Clear();
  Saved.Clear();
  ClearChanges();
}

std::string SYNC_Engine::Stats() const {
  return Printf(
      "\r\n----------------------SYNC STATUS----------------------\r\n"
      "Folder: %s\r\n\r\n"
      "Master (Tessaroute): %d\r\n"
      "Saved (Device Cache): %d\r\n"
      "Additions: %d\r\n"
      "Deletions: %d\r\n"
      "Modifications: %d\r\n"
      "-------------------------------------------------------\r\n\r\n",
      StripLineBreaks(folder_), Master.GetListSize(), Saved.GetListSize(), Additions.GetListSize(),
      Deletions.GetListSize(), Modifications.GetListSize());
}

void SYNC_Engine::DumpStats() const {
  if (DebugLogIsOn()) DebugMessage(Stats());
}

}  // namespace ombrelin
