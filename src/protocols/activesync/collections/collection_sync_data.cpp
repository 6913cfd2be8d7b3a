#include "protocols/activesync/collections/collection_sync_data.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/collections/collection_work.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/response.h"
#include "store/index/change_notices.h"

namespace ombrelin {
namespace {

constexpr std::string_view kProtocol = "HTTPMAIL";

}  // namespace

CollectionSyncData::CollectionSyncData(AS_HTTPResponse& response, std::string collection_id,
                                       std::shared_ptr<SyncCollection> state)
    : CollectionId(std::move(collection_id)), Response(response), State(std::move(state)) {}

// An answer that never reached the device leaves it where the disk says it is.
CollectionSyncData::~CollectionSyncData() {
  if (Work && !committed_ && ConsumedChanges) Work->Reset();
}

// The next Sync of a collection finds its saved list and index in memory, and a change in a large folder costs what
// the change costs. A device that goes to wait needs neither while it sleeps: both are on the disk, as are the items
// of its last answer, which a device that has gone on to wait has had.
void ReleaseIdleCollectionWork(DeviceCache& device) {
  device.ForEachCollection([](SyncCollection& collection) {
    const std::unique_lock work(collection.WorkLock, std::try_to_lock);
    if (!work) return;
    collection.ReleasePreviousAnswer();
    if (collection.Work && !collection.Work->HasLists() && !collection.Work->HasUnsavedList()) {
      collection.Work.reset();
    }
  });
}

void CollectionSyncData::Lock() {
  if (lock_.owns_lock()) return;
  lock_ = std::unique_lock(State->WorkLock);
  if (!State->Work) State->Work = std::make_shared<CollectionWork>();
  Work = State->Work;
  // Another process may have answered the device since: its lists and index are of no use then.
  if (const std::uint64_t generation = State->getStateGeneration(); Work->StateGeneration != generation) {
    Work->Reset();
    Work->StateGeneration = generation;
  }
}

void CollectionSyncData::Commit(LastChange last_change) {
  ombrelin::Reported([&] {
    HTTP_Debug& dump = Response.Request.Debug;
    committed_ = true;
    // Before the last change key moves: should the save set not be written, the collection goes back to it.
    if (SavePrevious) State->setPreviousAnswer(Previous);
    if (last_change == LastChange::WithCommit) CommitLastChange();
    if (SaveLastReturned) {
      dump.WriteDebugParam_String("Setting LastReturnedSyncKey", NewSyncKey);
      State->setLastReturnedSyncKey(NewSyncKey);
    }
    SaveAnswer();
    if (Status == SyncStatus::Success) SendNotices();
  });
}

void CollectionSyncData::CommitLastChange() {
  if (!UpdateLastChangeSyncKey || PingMonitorsFolderChange()) return;
  Response.Request.Debug.WriteDebugParam_String("Setting LastChangedSyncKey", StoreSyncKey);
  State->setLastChangeSyncKey(StoreSyncKey);
}

// The document first, then the save set: a process that ends between the two leaves a document that names a key the
// save set lacks, and the collection goes back to where it was (see `SyncCollection::getSavedListSyncKey`).
void CollectionSyncData::SaveAnswer() {
  // A collection that failed applied none of the device's commands and sent it none of the server's changes, whatever
  // its lists took: the device comes back with the same key, to be answered from what the disk holds.
  const bool failed = Status == SyncStatus::ServerError;
  const bool list_changed = !failed && Work && Work->HasUnsavedList();
  if (list_changed && SaveLastReturned && SavePrevious) State->setSavedListSyncKey(NewSyncKey);
  const bool saved = State->SaveState() && (!list_changed || Work->SaveSavedList(State->getSavedListSyncKey()));
  if (failed && Work) Work->Reset();
  if (saved) return;
  // The device has the answer and will come back with its key: the keys stay in memory, to be written with the next
  // request, while the saved list is read again from the disk.
  Response.Request.Debug.WriteDebugParam_Value("CacheSaveResult", 0);
  if (Work) Work->Reset();
}

void CollectionSyncData::SendNotices() const {
  if (!Folder) return;
  const auto notify = [&](std::string_view action, std::string_view data, std::string_view ids) {
    return GenerateNotifications({.Action = action,
                                  .ObjectType = "MSG",
                                  .AccountName = Folder->Postoffice,
                                  .UserID = Folder->Mailbox,
                                  .FolderPath = Folder->Folder,
                                  .Data = data,
                                  .MessageID = ids},
                                 {.Protocol = std::string(kProtocol)});
  };
  HTTP_Debug& dump = Response.Request.Debug;
  notify("ADD", {}, Changes.Added);
  for (const auto& [flag_change, ids] : Changes.FlagChanges) {
    const NotifyResult result = notify("MOD", flag_change, ids);
    if (result == NotifyResult::Done) continue;
    dump.WriteDebugText("Status: Failed");
    dump.WriteDebugParam_String("Ids", ids);
    dump.WriteDebugParam_Value("NotifyResult", static_cast<int>(result));
    dump.WriteDebugParam_String("FlagChange", flag_change);
    dump.WriteDebugParam_String("Postoffice", Folder->Postoffice);
    dump.WriteDebugParam_String("Mailbox", Folder->Mailbox);
    dump.WriteDebugParam_String("Folder", Folder->Folder);
  }
  std::string deleted;
  for (const std::string& id : Changes.Deleted) deleted.append(id).append("\r\n");
  notify("DEL", {}, deleted);
}

}  // namespace ombrelin
