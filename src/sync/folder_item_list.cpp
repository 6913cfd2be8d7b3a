/*
 * Holds the entries in a map by id, with side indexes from client id and from UID to id that stay
 * null until a search needs them. The indexes hold copies of the values, so adding, erasing and
 * changing a client id must update them along with the map. Moving a folder is built from the same
 * erase and put steps, which keeps all three in agreement.
 */
#include "sync/folder_item_list.h"

#include <vector>

#include "foundation/strings.h"
#include "store/folders/folder_names.h"
#include "sync/folder_map.h"

namespace ombrelin {

const FOLDERSYNCITEMTYPE* FOLDERITEMLISTTYPE::GetEntryByServerItemId(std::string_view id) const {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : &found->second;
}

const FOLDERSYNCITEMTYPE* FOLDERITEMLISTTYPE::GetEntryByClientItemId(std::string_view client_id) const {
  return FindByField(by_client_id_, &FOLDERSYNCITEMTYPE::ClientID, client_id);
}

const FOLDERSYNCITEMTYPE* FOLDERITEMLISTTYPE::FindByField(FieldIndex& index, std::string FOLDERSYNCITEMTYPE::*field,
                                                          std::string_view value) const {
  // Entries without a client id or UID are indexed under an empty value, so an empty search would
  // otherwise find one of them.
  if (value.empty()) return nullptr;
  if (!index) {
    index = std::make_unique<FieldIndex::element_type>();
    for (const auto& [id, item] : items_) index->emplace(item.*field, id);
  }
  // Pairs sort by value and then by id, so searching with an empty id lands on the first pair with
  // that value. Of several entries sharing it, the one with the lowest id wins.
  const auto first = index->lower_bound({std::string(value), std::string()});
  return first != index->end() && first->first == value ? GetEntryByServerItemId(first->second) : nullptr;
}

bool FOLDERITEMLISTTYPE::Add(FOLDERSYNCITEMTYPE item) {
  std::string id = CleanseServerRelativeFolderPath(item.ID, FolderCleansing::DoubledSlashes);
  // The map's key and the entry's own ID must be the same cleansed text, since erasing and index
  // updates find the entry through its ID.
  item.ID = id;
  const auto [entry, added] = items_.try_emplace(std::move(id), std::move(item));
  if (added && by_client_id_) by_client_id_->emplace(entry->second.ClientID, entry->first);
  if (added && by_uid_) by_uid_->emplace(entry->second.UID, entry->first);
  return added;
}

void FOLDERITEMLISTTYPE::Put(FOLDERSYNCITEMTYPE item) {
  if (const FOLDERSYNCITEMTYPE* old = GetEntryByServerItemId(item.ID)) Erase(*old);
  Add(std::move(item));
}

// The item must be in the list, as the iterator found for it is erased unchecked. It may be a
// reference to the map's own entry, so its fields are read for the indexes before the last line
// destroys it.
void FOLDERITEMLISTTYPE::Erase(const FOLDERSYNCITEMTYPE& item) {
  if (by_client_id_) by_client_id_->erase({item.ClientID, item.ID});
  if (by_uid_) by_uid_->erase({item.UID, item.ID});
  items_.erase(items_.find(item.ID));
}

bool FOLDERITEMLISTTYPE::Update(std::string_view server_id, std::string_view client_id, std::uint32_t modified_date) {
  const FOLDERSYNCITEMTYPE* item = GetEntryByServerItemId(server_id);
  if (!item) item = FindByField(by_uid_, &FOLDERSYNCITEMTYPE::UID, server_id);
  if (!item) return false;
  if (!client_id.empty()) UpdateItemClientID(item->ID, client_id);
  // The pointer is still good after the client id changed, because the entry was altered in place
  // and not replaced.
  if (modified_date != 0) items_.at(item->ID).ModifiedDate = modified_date;
  return true;
}

bool FOLDERITEMLISTTYPE::UpdateItemClientID(std::string_view id, std::string_view client_id) {
  const auto found = items_.find(id);
  if (found == items_.end()) return false;
  FOLDERSYNCITEMTYPE& item = found->second;
  // The old pair can only be found by the old client id, so it is erased before the field is
  // overwritten.
  if (by_client_id_) {
    by_client_id_->erase({item.ClientID, item.ID});
    by_client_id_->emplace(client_id, item.ID);
  }
  item.ClientID = client_id;
  return true;
}

bool FOLDERITEMLISTTYPE::UpdateItemState(std::string_view id, SyncItemState state) {
  const auto found = items_.find(id);
  if (found == items_.end()) return false;
  found->second.State = state;
  return true;
}

bool FOLDERITEMLISTTYPE::Remove(std::string_view id) {
  const FOLDERSYNCITEMTYPE* item = GetEntryByServerItemId(id);
  // The server id takes precedence: when the text is one entry's id and another's client id, the
  // first is removed.
  if (!item) item = GetEntryByClientItemId(id);
  if (!item) return false;
  Erase(*item);
  return true;
}

bool FOLDERITEMLISTTYPE::UpdateParent(std::string_view source_client_id, std::string_view destination_client_id,
                                      std::string_view folder_name) {
  const FOLDERSYNCITEMTYPE* source = GetEntryByClientItemId(source_client_id);
  const FOLDERSYNCITEMTYPE* destination = GetEntryByClientItemId(destination_client_id);
  if (!source || (!destination && destination_client_id != kRootCollectionId)) return false;
  // Copied, because the source's own entry is erased below while this text is still needed.
  const std::string from = source->ID;
  const std::string to = Concat(destination ? destination->ID : "", "/", folder_name);

  std::vector<FOLDERSYNCITEMTYPE> moved;
  for (const auto& [id, item] : items_) {
    // The character after the prefix must be "/" or the end. Moving "/A" into "/B" as "C" turns
    // "/A/x" into "/B/C/x" but leaves "/AB" alone.
    if (StartsWithNoCase(id, from) && (id.size() == from.size() || id[from.size()] == '/')) moved.push_back(item);
  }
  // Copies are gathered first because erasing during the walk would invalidate it. All old entries
  // go before any is put back, so a new id cannot clash with one still waiting to move.
  for (const FOLDERSYNCITEMTYPE& item : moved) Erase(item);
  for (FOLDERSYNCITEMTYPE& item : moved) {
    item.ID.replace(0, from.size(), to);
    Put(std::move(item));
  }
  return true;
}

bool FOLDERITEMLISTTYPE::MergeFolderItems(const FOLDERITEMLISTTYPE& known) {
  for (const auto& [id, item] : known.items_) {
    // Ids that only the known list has are skipped, not added. The result tells whether that list
    // had entries, not whether any matched.
    if (UpdateItemClientID(id, item.ClientID)) UpdateItemState(id, SyncItemState::OnDevice);
  }
  return !known.IsEmpty();
}

void FOLDERITEMLISTTYPE::Clear() {
  items_.clear();
  // Dropped indexes are built afresh by the next search. The save set root is kept, so the list
  // can be loaded again.
  by_client_id_.reset();
  by_uid_.reset();
  supplement_count_ = 0;
  whole_entries_ = 0;
  supplement_entries_ = 0;
  last_supplement_.clear();
  generation_.reset();
  SyncKey.clear();
}

}  // namespace ombrelin
