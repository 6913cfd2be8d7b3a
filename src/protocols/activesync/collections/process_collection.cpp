#include "protocols/activesync/collections/process_collection.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/collections/client_changes.h"
#include "protocols/activesync/collections/collection_processor.h"
#include "protocols/activesync/collections/collection_sync_data.h"
#include "protocols/activesync/collections/collection_work.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/response.h"

namespace ombrelin {
namespace {

constexpr std::string_view kOutlook = "WindowsOutlook15";

}  // namespace

// The device holds nothing of the folder from now on.
void CollectionProcessor::StartOver() {
  Work().Reset();
  State().setSyncState(SyncState::None);
  State().setSavedListSyncKey("");
  if (data_.Folder) StorageRootDeleteCache({}, Device(), data_.Folder->FolderId);
}

int CollectionProcessor::Window() const {
  const int left = std::max(0, context_.GlobalWindowSize - context_.Totals.ItemsReturned);
  return std::min(RestrictWindowSize(request_.WindowSize), left);
}

// Compared in code: the id comes from the device.
XmlNode CollectionProcessor::FindElement() const {
  for (const XmlNode collection : context_.Sync.Child("Collections").Children("Collection")) {
    if (collection.ChildText("CollectionId").value_or("") == data_.CollectionId) return collection;
  }
  return {};
}

CollectionResult CollectionProcessor::Run() {
  data_.Lock();
  data_.Reported = false;
  data_.Folder = context_.Mapper.GetFolderIdFromRequest(data_.CollectionId, request_.Class, CheckStore::Yes);
  last_returned_ = State().getLastReturnedSyncKey();
  data_.Previous = State().getPreviousAnswer();
  // A collection that this request does not name, as in an empty Sync, goes on from where its last answer left it.
  if (context_.Timing == SyncTiming::Immediate && !IsNamed() && !last_returned_.empty()) key_ = last_returned_;

  decision_ = Decide();
  if (!decision_.Accepted || IsEmptySyncKey(key_) || decision_.StartsOver) StartOver();
  window_ = Window();

  if (!data_.Folder) {
    DebugLog("Server detected a change in the folder hierarchy when querying [%s]\n", data_.CollectionId);
  } else if (IsEmptySyncKey(key_)) {
    data_.StoreSyncKey = kFullContentSyncKey;
    dump_.WriteDebugText("Request SyncKey: SYNCKEY_FULLRESPONSE");
  } else if (!decision_.Accepted) {
    LogRefusedKey();
  } else {
    ProcessAccepted();
  }

  State().setSyncState(server_result_ == ServerChangesResult::MoreAvailable ? SyncState::MoreAvailable
                                                                            : SyncState::Normal);
  // Before 12.1 a Sync answer has no empty form: every collection of the request is in it.
  const bool always_written = !CapabilityIsSupported(context_.Response.Request, AS_Capability::EmptySyncAnswer);
  if (always_written || IsEmptySyncKey(key_) || key_ == kFullContentSyncKey || IsResumingSyncKey(key_) ||
      server_result_ != ServerChangesResult::NoneVisited || !decision_.Accepted || !data_.Folder || applied_commands_ ||
      data_.Status != SyncStatus::Success) {
    WriteElement();
  }
  return Result();
}

void CollectionProcessor::ProcessAccepted() {
  const XmlNode commands = FindElement().Child("Commands");
  const bool can_send = window_ > 0 && !context_.Totals.LimitExceeded;
  if (!can_send) {
    if (context_.Totals.LimitExceeded) DebugLog("Collection Data Limit Exceeded:%d", 1);
    server_result_ = ServerChangesResult::MoreAvailable;
  }
  if (!decision_.Resend) changes_needed_ = PrepareChanges() && can_send;
  if (!changes_needed_ && !commands) NoteIndexUnused();

  // Also with a full load: a device may send what it made or changed before it, which would otherwise be lost under a
  // status that says all went well. A repeated Add finds the item that it made the first time.
  if (commands) ApplyClientCommands(commands);

  if (decision_.Resend || decision_.RepeatsLast) {
    const auto& previous = data_.Previous;
    const bool empty = previous.PreviousReturnedChanges ? previous.PreviousReturnedChanges->IsEmpty()
                                                        : !previous.Sent || previous.Sent->empty();
    dump_.WriteDebugText(empty ? "Request sync key matches previous sync key - resending previous empty response"
                               : "Request sync key matches previous sync key - resending previous response");
    if (previous.PreviousReturnedChanges) {
      server_.Append(*previous.PreviousReturnedChanges);
    } else if (!empty) {
      WriteCommandsAgain(*previous.Sent);
    }
    server_result_ = static_cast<ServerChangesResult>(std::max(1, previous.PreviousServerChangesResult));
  } else if (changes_needed_ && request_.GetChanges) {
    SendServerChanges();
  }
  // What was not sent must still wake a waiting device.
  const bool is_up_to_date = !decision_.Resend && !decision_.RepeatsLast && (lists_sent_ || !changes_needed_) &&
                             (request_.GetChanges || !changes_needed_) && can_send;
  data_.UpdateLastChangeSyncKey = is_up_to_date && State().getLastChangeSyncKey() != data_.StoreSyncKey;
  if (!CollectionCacheMode() && server_result_ != ServerChangesResult::MoreAvailable) StoreIndex_Release(Work().Index);
}

void CollectionProcessor::NoteIndexUnused() const {
  if (!StoreIndex_FolderIndexIsLoaded(Work().Index)) {
    dump_.WriteDebugText(data_.UpdateLastChangeSyncKey
                             ? "StoreIndex no changes, no client command. Skipping Load"
                             : "StoreIndex is not loaded, no changes, no client command. Skipping Load");
  } else {
    dump_.WriteDebugText("Cached StoreIndex used, since store has not changed since last sync iteration");
  }
}

// Finds out whether the device needs changes, and computes them where it does.
bool CollectionProcessor::PrepareChanges() {
  const SyncFolder& folder = *data_.Folder;
  const bool continuing = State().getSyncState() == SyncState::MoreAvailable && Work().HasLists() && !IsFull();
  data_.StoreSyncKey = SYNC_Engine::GetSyncKey(folder.Postoffice, folder.Mailbox, folder.Folder, SyncObject::Items);
  const std::string last_change = State().getLastChangeSyncKey();
  const bool store_changed = continuing || (EqualsNoCase(context_.Response.Request.Line.DeviceType, kOutlook)
                                                ? !last_change.empty() && last_change != data_.StoreSyncKey
                                                : GetBaseSyncKey(key_) != data_.StoreSyncKey);
  const bool flagged = SYNC_Engine::IsIndexDirty(folder.Postoffice, folder.Mailbox, folder.Folder, SyncObject::Items);
  const bool needed =
      IsFull() || IsResumingSyncKey(key_) || flagged || store_changed || request_.Options.HasFilterChanged();
  if (!needed) return false;
  if (window_ <= 0 || context_.Totals.LimitExceeded) return true;

  if (continuing) {
    dump_.WriteDebugText("Using same sync results as last response");
    data_.StoreSyncKey = Work().ListsStamp;
  } else {
    ComputeLists();
  }
  return true;
}

void CollectionProcessor::ComputeLists() {
  const SyncFolder& folder = *data_.Folder;
  CollectionWork& work = Work();
  const bool reuse_index =
      CollectionCacheMode() && StoreIndex_FolderIndexIsLoaded(work.Index) && work.Index.SortedIndex.IsCurrent();
  if (!reuse_index && !StoreIndex_GetSnapshot(work.Index, folder.Postoffice, folder.Mailbox, folder.Folder)) {
    // Nothing can be said of a folder that cannot be read; the device keeps its key. The saved list is read again
    // before it is next used.
    work.ListsStamp.clear();
    work.Engine = SYNC_Engine();
    data_.StoreSyncKey = GetBaseSyncKey(key_);
    return;
  }
  if (IsFull()) {
    work.Engine.Saved.Clear();
    work.NoteSavedChange();
  }
  // A saved list that this process holds as the disk has it is not read again: every answer that changed it was
  // saved, or the work was reset, and another process's answer resets it too (see `CollectionSyncData::Lock`).
  const bool holds_saved = work.Engine.IsLoaded() && !work.HasUnsavedList();
  const SyncLoadMode mode = IsFull() || holds_saved ? SyncLoadMode::StoreOnly : SyncLoadMode::StoreAndSaved;
  work.Engine.LoadFolder(Device(), folder.FolderId,
                         {.Kind = work.Index.MessageClass, .Mode = mode, .Index = &work.Index});
  const DeviceOptions& options = request_.Options;
  work.Engine.GetFolderListChanges(
      {.TimeSpan = std::max(0, options.FilterTimeSpan), .ExcludeCompleteTasks = options.ExcludeCompleteTasks},
      &work.Index);
  work.ListsStamp = SYNC_Engine::GetSyncKey(work.Index);
  data_.StoreSyncKey = work.ListsStamp;
  dump_.WriteDebugText(work.Engine.Stats());
}

void CollectionProcessor::ApplyClientCommands(XmlNode commands) {
  const SyncFolder& folder = *data_.Folder;
  CollectionWork& work = Work();
  if (!work.Engine.IsLoaded()) {
    work.Engine.LoadFolder(Device(), folder.FolderId, {.Mode = SyncLoadMode::SavedOnly});
  }
  STOREINDEXTYPE& index = work.Index;
  if (!StoreIndex_LockAndLoad(index, folder.Postoffice, folder.Mailbox, folder.Folder)) {
    data_.Status = SyncStatus::ServerError;
    return;
  }
  const std::string before = SYNC_Engine::GetSyncKey(index);
  // The answer to this request may have been lost before, and the process restarted since. The ids of new items are
  // on the disk before the items are.
  for (auto& [client_id, server_id] : State().getClientAdds(key_)) {
    work.AddedByClientId.try_emplace(client_id, std::move(server_id));
  }
  const auto planned = PlanClientAdds(work.AddedByClientId, index.MessageClass, commands);
  if (!planned.empty()) {
    work.AddedByClientId.insert(planned.begin(), planned.end());
    State().setClientAdds(key_, planned);
    if (!State().SaveState()) {
      data_.Status = SyncStatus::ServerError;
      StoreIndex_SaveAndClose(index, SaveIndex::No);
      return;
    }
  }
  applied_commands_ = !commands.Children().empty();
  has_responses_ = Cmd_Sync_ProcessClientChanges(responses_, data_, index, commands);
  const bool changed = index.Dirty || index.SortedIndex.HasUnsavedChanges();
  StoreIndex_SaveAndClose(index, changed ? SaveIndex::Yes : SaveIndex::No);
  const std::string after = SYNC_Engine::GetSyncKey(index);
  // The device's own changes need not come back to it. Those of others, saved meanwhile, must.
  if (after != before && before == data_.StoreSyncKey) {
    if (work.ListsStamp == before) work.ListsStamp = after;
    data_.StoreSyncKey = after;
  }
}

void CollectionProcessor::SendServerChanges() {
  const SyncFolder& folder = *data_.Folder;
  CollectionWork& work = Work();
  if (!StoreIndex_FolderIndexIsLoaded(work.Index)) {
    dump_.WriteDebugText("StoreIndex loaded. Changes need to be send to client.");
    if (!StoreIndex_GetSnapshot(work.Index, folder.Postoffice, folder.Mailbox, folder.Folder)) return;
  }
  server_result_ = Cmd_Sync_ProcessServerChanges(server_, data_, request_, window_, context_.Totals);
  if (server_result_ == ServerChangesResult::MoreAvailable) return;
  // What the store saved after the lists were made is not in them: the device is to come back for it at once.
  if (work.HasLists() && StoreMovedPast(work.ListsStamp)) {
    server_result_ = ServerChangesResult::MoreAvailable;
  } else {
    lists_sent_ = true;
    if (work.HasLists()) data_.StoreSyncKey = work.ListsStamp;
  }
  work.ListsStamp.clear();
}

// What the disk keeps of an earlier answer, after a restart or from another host: its items, read again.
void CollectionProcessor::WriteCommandsAgain(const std::vector<SentCommand>& commands) {
  const SyncFolder& folder = *data_.Folder;
  CollectionWork& work = Work();
  if (!StoreIndex_FolderIndexIsLoaded(work.Index) &&
      !StoreIndex_GetSnapshot(work.Index, folder.Postoffice, folder.Mailbox, folder.Folder)) {
    return;
  }
  if (!work.Engine.IsLoaded()) work.Engine.LoadFolder(Device(), folder.FolderId, {.Mode = SyncLoadMode::SavedOnly});
  Cmd_Sync_WriteCommandsAgain(server_, data_, request_, commands);
}

bool CollectionProcessor::StoreMovedPast(std::string_view stamp) const {
  const SyncFolder& folder = *data_.Folder;
  return SYNC_Engine::GetSyncKey(folder.Postoffice, folder.Mailbox, folder.Folder, SyncObject::Items) != stamp ||
         SYNC_Engine::IsIndexDirty(folder.Postoffice, folder.Mailbox, folder.Folder, SyncObject::Items);
}

// The folder stays in the device's saved folder list: that is how the next FolderSync finds it gone, now that looking
// for it has flagged its parent.
void CollectionProcessor::NoteMissingFolder() {
  dump_.WriteDebugParam_String("Missing Folder for Collection", data_.CollectionId);
  dump_.WriteDebugParam_String("Folder Returned", "");
}

void CollectionProcessor::WriteElement() {
  const auto element = collections_.Nest("Collection");
  AS_WriteProp(collections_, "Class", request_.Class);
  data_.NewSyncKey = data_.StoreSyncKey;
  const std::string previous_key = decision_.Resend ? data_.Previous.PreviousReturnedSyncKey : last_returned_;
  const bool resent = decision_.Resend || decision_.RepeatsLast;
  data_.Previous = {.PreviousReturnedSyncKey = previous_key,
                    .PreviousReturnedChanges = std::make_shared<const AS_Writer>(server_),
                    .PreviousServerChangesResult = static_cast<int>(server_result_),
                    .Sent = resent && data_.Previous.Sent
                                ? data_.Previous.Sent
                                : std::make_shared<const std::vector<SentCommand>>(std::move(data_.Sent))};

  if (!data_.Folder) {
    data_.Status = SyncStatus::FolderHierarchyChanged;
    NoteMissingFolder();
  } else if (!decision_.Accepted) {
    if (data_.NewSyncKey.empty()) data_.NewSyncKey = kInitialSyncKey;
    data_.Status = context_.IsPartial ? SyncStatus::IncompleteRequest : SyncStatus::InvalidSyncKey;
  } else if (data_.Status == SyncStatus::Success) {
    data_.SaveLastReturned = true;
    data_.SavePrevious = !decision_.Resend;
    ChooseNewKey();
  } else {
    // Nothing of this answer is kept, so only the key that the device sent holds: a device that takes the key of a
    // failed answer must not be sent back to the start.
    data_.NewSyncKey = key_;
  }

  AS_WriteProp(collections_, "SyncKey", data_.NewSyncKey);
  AS_WriteProp(collections_, "CollectionId", data_.CollectionId);
  collections_.Status(data_.Status);
  if (data_.Status != SyncStatus::Success) return;
  if (server_result_ == ServerChangesResult::MoreAvailable) collections_.Empty("MoreAvailable");
  if (has_responses_) collections_.Open("Responses").Append(responses_).Close();
  if (server_result_ != ServerChangesResult::NoneVisited && !server_.IsEmpty()) {
    collections_.Open("Commands").Append(server_).Close();
  }
}

CollectionResult CollectionProcessor::Result() {
  if (data_.Status != SyncStatus::Success) {
    data_.Reported = true;
    return CollectionResult::Failed;
  }
  if (IsEmptySyncKey(key_) || key_ == kFullContentSyncKey || IsResumingSyncKey(key_)) data_.Reported = true;
  if (server_result_ != ServerChangesResult::NoneVisited || applied_commands_) {
    data_.Reported = true;
    return server_result_ == ServerChangesResult::MoreAvailable ? CollectionResult::MoreAvailable
                                                                : CollectionResult::ChangesSent;
  }
  return CollectionResult::NoNews;
}

CollectionResult Cmd_Sync_ProcessCollection(AS_Writer& collections, CollectionSyncData& collection,
                                            const CollectionContext& context) {
  return Reported([&] { return CollectionProcessor(collections, collection, context).Run(); });
}

}  // namespace ombrelin
