#include "protocols/activesync/collections/moved_items.h"

#include "foundation/errors.h"
#include "protocols/activesync/collections/collection_work.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

// In the saved list, the device holds what it moved no longer, and still holds what it failed to move.
void RecordIn(SYNC_Engine& engine, std::span<const std::string> moved, std::span<const std::string> failed) {
  for (const std::string& id : moved) {
    engine.Saved.Remove(id);
    for (FOLDERITEMLISTTYPE* list :
         {&engine.Additions, &engine.Deletions, &engine.SoftDeletions, &engine.Modifications}) {
      list->Remove(id);
    }
  }
  for (const std::string& id : failed) {
    // Its date is unknown: one that is still there is sent again as a change, one that is gone as a deletion.
    if (!engine.Saved.ServerItemIdExists(id)) engine.Saved.Add({.ID = id, .ClientID = id});
  }
}

}  // namespace

void RecordMovedItems(AS_HTTPRequest& request, const FolderMapper& mapper, std::string_view collection_id,
                      std::span<const std::string> moved, std::span<const std::string> failed) {
  Reported([&] {
    const std::optional<SyncFolder> folder = mapper.GetFolderIdFromRequest(collection_id);
    if (!folder || (moved.empty() && failed.empty())) return;
    const std::shared_ptr<SyncCollection> collection = request.Device().GetCollection(collection_id, mapper);
    const std::lock_guard lock(collection->WorkLock);

    // The lists that a Sync holds between windows were computed against its saved list, which is the one to change.
    const std::shared_ptr<CollectionWork>& work = collection->Work;
    if (work && work->Engine.IsLoaded()) {
      RecordIn(work->Engine, moved, failed);
      if (!work->Engine.SaveCacheMap()) work->Reset();
      return;
    }
    SYNC_Engine engine;
    const SyncLoadResult loaded =
        engine.LoadFolder(request.Identity, folder->FolderId, {.Mode = SyncLoadMode::SavedOnly});
    if (loaded != SyncLoadResult::Loaded) return;
    RecordIn(engine, moved, failed);
    static_cast<void>(engine.SaveCacheMap());
  });
}

}  // namespace ombrelin
