// Writing an open folder's changes on top of what others have stored since its snapshot.
#include <utility>

#include "store/folders/flag_files.h"
#include "store/index/index_rows.h"
#include "store/index/item_kind.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

std::string_view ValueOf(const PropertyTexts& row, std::string_view name) {
  const auto found = row.find(name);
  return found == row.end() ? std::string_view() : std::string_view(found->second);
}

/// Makes the changes that lead from `before` to `after`, leaving every other property alone.
void ApplyDifferences(IndexItem& item, const PropertyTexts& before, const PropertyTexts& after) {
  for (const auto& [name, value] : before) {
    if (!after.contains(name)) item.RemoveNodeProperty(name);
  }
  for (const auto& [name, value] : after) {
    if (name != "ID" && name != "UID" && value != ValueOf(before, name)) item.SetAttributeText(name, value);
  }
}

}  // namespace

/// Takes the lock file. A snapshot that is out of date is loaded again, and the edits are made anew.
bool StoreFolder::LockAndRefresh() {
  if (!StoreIndex_LockAccess(index_)) return false;
  if (index_.SortedIndex.IsCurrent()) return true;

  std::map<std::string, PropertyTexts> rows;
  for (const auto& [id, edit] : edits_) {
    if (const auto item = index_.SortedIndex.SelectNodeByMessageID(id)) rows[id] = item->GetPropertiesAsMap();
  }
  const std::string current_id = current_.Id();
  if (!StoreIndex_LoadFolderIndex(index_, Rescan::WhenDirty)) {
    StoreIndex_ReleaseLock(index_);
    return false;
  }
  index_.SortedIndex.RemoveItemsByID(deleted_);
  for (const auto& [id, row] : rows) Reapply(id, row, edits_[id]);
  SelectItem(current_id);
  return true;
}

void StoreFolder::Reapply(const std::string& id, const PropertyTexts& row, Edit& edit) {
  auto item = index_.SortedIndex.SelectNodeByMessageID(id);
  const bool deleted_by_another = !item && !edit.Saved.empty();
  PropertyTexts saved;
  if (item) {
    saved = item->GetPropertiesAsMap();
  } else {
    // New here, or deleted by another: then an edit brings it back whole.
    edit.Saved.clear();
    item = StoreIndex_CreateItem(index_, id);
    if (!item) return;
  }
  ApplyDifferences(*item, edit.Saved, row);

  // When another writer changed the item as well, its file has only one of the two changes.
  const std::string_view stamp = ValueOf(saved, "MODIFIEDDATE");
  const bool changed_by_another = stamp != ValueOf(edit.Saved, "MODIFIEDDATE") && stamp != ValueOf(row, "MODIFIEDDATE");
  if (edit.Written && (changed_by_another || deleted_by_another)) {
    item->SetAttributeText(kUnsavedMark, "1");
    open_edits_.insert(id);
  }
  edit.Saved = std::move(saved);
}

/// Puts a row back to what the item's file holds.
void StoreFolder::Revert(const std::string& id) {
  const auto edit = edits_.find(id);
  if (edit == edits_.end()) return;
  const auto& [saved, written] = edit->second;
  if (auto item = index_.SortedIndex.SelectNodeByMessageID(id)) {
    if (written || !saved.empty()) {
      ApplyDifferences(*item, item->GetPropertiesAsMap(), written ? *written : saved);
    } else {
      item->RemoveFromIndex();
    }
  }
  if (!written) edits_.erase(edit);
}

void StoreFolder::RevertOpenEdits() {
  for (const std::string& id : std::exchange(open_edits_, {})) Revert(id);
}

bool StoreFolder::WriteOpenEdits() {
  bool all_written = true;
  for (const std::string& id : std::exchange(open_edits_, {})) {
    auto item = index_.SortedIndex.SelectNodeByMessageID(id);
    const bool changed = item && item->HasProperty(kUnsavedMark);
    if (changed && StoreIndex_CommitItem(*item)) {
      edits_[id].Written = item->GetPropertiesAsMap();
    } else {
      all_written = all_written && !changed;
      Revert(id);
    }
  }
  return all_written;
}

/// Releases the lock file, after saving the index if it has changes and `save` asks for that.
bool StoreFolder::Unlock(SaveIndex save) {
  if (save == SaveIndex::No || (edits_.empty() && deleted_.empty()))
    return StoreIndex_SaveAndClose(index_, SaveIndex::No);
  if (!StoreIndex_SaveAndClose(index_, SaveIndex::Yes)) return false;
  edits_.clear();
  deleted_.clear();
  return true;
}

// The items' files are what the store holds, and the index is rebuilt from them: once they are written, an index
// that cannot be saved leaves the folder flagged for a rescan, and the writes stand.
void StoreFolder::UnlockAfterWrites(SaveIndex save) {
  if (!Unlock(save)) SetDirtyPathNotification(index_.PhysicalFolderPath);
}

bool StoreFolder::Flush(SaveIndex save) {
  if (edits_.empty() && deleted_.empty()) return true;
  if (!IsReadOnly() && LockAndRefresh()) {
    const bool written = WriteOpenEdits();
    UnlockAfterWrites(save);
    return written;
  }
  RevertOpenEdits();
  // What remains is in the files already, where a rescan will find it.
  if (!edits_.empty() || !deleted_.empty()) SetDirtyPathNotification(index_.PhysicalFolderPath);
  return false;
}

bool StoreFolder::DeleteItem(std::string_view id) {
  if (IsReadOnly() || !LockAndRefresh()) return false;
  const std::string key(id);
  auto item = index_.SortedIndex.SelectNodeByMessageID(key);
  // As a message, since the file area's own kind deletes nothing.
  const bool deleted = item && GetItemKind(StoreKind::Mail).DeleteItem(*item) && item->RemoveFromIndex();
  if (deleted) {
    deleted_.insert(key);
    edits_.erase(key);
    open_edits_.erase(key);
  }
  if (!deleted || defer_saves_) return Unlock(SaveIndex::No) && deleted;
  const bool written = WriteOpenEdits();
  UnlockAfterWrites(SaveIndex::Yes);
  return written;
}

}  // namespace ombrelin
