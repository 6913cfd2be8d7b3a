// What Sync keeps of a collection between two requests of its device: the change lists that are still to be sent,
// the saved list that they were computed against, and the folder's index that the items are read from.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "store/index/store_index.h"
#include "sync/sync_engine.h"

namespace ombrelin {

struct CollectionWork {
  SYNC_Engine Engine;
  STOREINDEXTYPE Index;
  /// The store's change stamp that the change lists were computed from; empty while there are none to go on with.
  std::string ListsStamp;
  /// The device's own ids of the items that it added, with the server ids that they were given. A repeated Add is
  /// recognised by them.
  std::map<std::string, std::string, std::less<>> AddedByClientId;
  /// That of the collection's state that all this was built on.
  std::uint64_t StateGeneration = 0;
  bool HasLists() const { return !ListsStamp.empty(); }

  /// Records that the entry of `Engine.Saved` with that id was added or changed; any other change where it has none.
  void NoteSavedEntry(std::string_view id) {
    const FOLDERSYNCITEMTYPE* entry = Engine.Saved.GetEntryByServerItemId(id);
    if (!entry) return NoteSavedChange();
    if (saved_change_ == SavedChange::Any) return;
    if (!saved_entries_) saved_entries_ = std::make_unique<FOLDERITEMLISTTYPE>();
    saved_entries_->Put(*entry);
    saved_change_ = SavedChange::Entries;
  }

  /// Records any other change of `Engine.Saved`, such as a removal.
  void NoteSavedChange() {
    saved_entries_.reset();
    saved_change_ = SavedChange::Any;
  }

  /// Whether `Engine.Saved` differs from the disk.
  bool HasUnsavedList() const { return saved_change_ != SavedChange::None; }

  /// Writes `Engine.Saved` where it differs from the disk, with the key of the answer that changed it: only the
  /// entries that were added or changed, where that is all. False when it could not be written.
  [[nodiscard]] bool SaveSavedList(std::string_view key) {
    if (saved_change_ != SavedChange::None) Engine.Saved.SyncKey = key;
    const SavedChange change = std::exchange(saved_change_, SavedChange::None);
    const bool saved = change == SavedChange::None      ? true
                       : change == SavedChange::Entries ? Engine.SaveCacheMapSupplement(*saved_entries_)
                                                        : Engine.SaveCacheMap();
    saved_entries_.reset();
    return saved;
  }

  /// Forgets all but what is on the disk. The engine counts as not loaded again, so that the next request reads the
  /// save set instead of taking the emptied list for it.
  void Reset() {
    Engine = SYNC_Engine();
    StoreIndex_Release(Index);
    ListsStamp.clear();
    AddedByClientId.clear();
    saved_entries_.reset();
    saved_change_ = SavedChange::None;
  }

 private:
  enum class SavedChange { None, Entries, Any };

  /// Only while `saved_change_` is `Entries`: most collections keep their work between Syncs with nothing unsaved.
  std::unique_ptr<FOLDERITEMLISTTYPE> saved_entries_;
  SavedChange saved_change_ = SavedChange::None;
};

}  // namespace ombrelin
