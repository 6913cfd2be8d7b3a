#include "protocols/activesync/collections/server_changes.h"

#include <algorithm>
#include <vector>

#include "foundation/errors.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/collections/collection_sync_data.h"
#include "protocols/activesync/collections/collection_work.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/response.h"
#include "protocols/activesync/server_ids.h"
#include "store/folders/folder_names.h"

namespace ombrelin {
namespace {

class ChangeWriter {
 public:
  ChangeWriter(AS_Writer& server, CollectionSyncData& collection, const CollectionRequest& request, int window,
               SyncTotals& totals)
      : server_(server), collection_(collection), request_(request), window_(window), totals_(totals) {}

  /// False once the window or the answer is full.
  bool WriteItems(FOLDERITEMLISTTYPE& list, std::string_view element, FetchMode mode) {
    for (const FOLDERSYNCITEMTYPE& entry : Entries(list)) {
      if (IsFull()) return false;
      const std::optional<AS_ItemData> data = Read(entry.ID, mode);
      const bool is_unwanted_sms = data && IsSms(*data) && !request_.ReturnSMS;
      if (data && !is_unwanted_sms && !Fits(*data)) return false;
      if (data && !is_unwanted_sms && !data->Xml.IsEmpty())
        WriteItem(element, entry.ID, ItemId_Filter_Send(entry.ClientID), *data);
      // What could not be read is not on the device, and is tried again when the folder next changes.
      if (data) Record(entry);
      Done(list, entry.ID);
    }
    return true;
  }

  bool WriteRemovals(FOLDERITEMLISTTYPE& list, std::string_view element) {
    for (const FOLDERSYNCITEMTYPE& entry : Entries(list)) {
      if (IsFull()) return false;
      WriteRemoval(element, entry.ID, ItemId_Filter_Send(entry.ClientID));
      Engine().Saved.Remove(entry.ID);
      collection_.Work->NoteSavedChange();
      Done(list, entry.ID);
    }
    return true;
  }

  /// The commands of an earlier answer, with the items as they are now.
  void WriteAgain(const std::vector<SentCommand>& commands) {
    for (const SentCommand& command : commands) {
      if (command.Element == "Delete" || command.Element == "SoftDelete") {
        WriteRemoval(command.Element, command.Id, command.ServerId);
        continue;
      }
      const std::optional<AS_ItemData> data = Read(command.Id, ModeOf(command.Element));
      if (data && !data->Xml.IsEmpty()) {
        WriteItem(command.Element, command.Id, command.ServerId, *data);
      } else if (command.Element == "Add" && !data && Engine().Saved.Remove(command.Id)) {
        // Gone since: the device is not to hold it, or a later change of one under its name would find it missing.
        collection_.Work->NoteSavedChange();
      }
    }
  }

  /// An addition is written whole; a change of mail names only its flags, but in the drafts.
  FetchMode ModeOf(std::string_view element) const {
    const bool is_drafts = RelativeFolderMatches(collection_.Folder->Folder, "/Drafts");
    return element == "Add" || is_drafts ? FetchMode::Item : FetchMode::FlagsOnly;
  }

  int Count() const { return count_; }

 private:
  SYNC_Engine& Engine() { return collection_.Work->Engine; }

  bool IsFull() const { return count_ >= window_ || totals_.LimitExceeded; }

  static bool IsSms(const AS_ItemData& data) { return data.Class == kSmsItemClass; }

  // `server_id` as the device is sent it.
  void WriteItem(std::string_view element, std::string_view id, std::string server_id, const AS_ItemData& data) {
    {
      const auto change = server_.Nest(element);
      AS_WriteProp(server_, "Class", data.Class);
      AS_WriteProp(server_, "ServerId", server_id);
      server_.Open("ApplicationData").Append(data.Xml).Close();
    }
    Note(element, id, std::move(server_id), data.Class);
  }

  void WriteRemoval(std::string_view element, std::string_view id, std::string server_id) {
    {
      const auto removal = server_.Nest(element);
      AS_WriteProp(server_, "ServerId", server_id);
    }
    Note(element, id, std::move(server_id), {});
  }

  void Note(std::string_view element, std::string_view id, std::string server_id, std::string_view item_class) {
    collection_.Sent.push_back({.Element = std::string(element),
                                .Id = std::string(id),
                                .ServerId = std::move(server_id),
                                .Class = std::string(item_class)});
  }

  // A copy of as many as the window can still take, as the walk removes entries; the rest of a long list is left.
  std::vector<FOLDERSYNCITEMTYPE> Entries(const FOLDERITEMLISTTYPE& list) const {
    const std::size_t room = static_cast<std::size_t>(std::max(0, window_ - count_));
    std::vector<FOLDERSYNCITEMTYPE> entries;
    entries.reserve(std::min(room, list.GetListSize()));
    for (const auto& [id, entry] : list.Items()) {
      if (entries.size() >= room) break;
      entries.push_back(entry);
    }
    return entries;
  }

  std::optional<AS_ItemData> Read(std::string_view id, FetchMode mode) {
    const SyncFolder& folder = *collection_.Folder;
    return AS_GetItemAsString(collection_.Work->Index, id,
                              {.Request = collection_.Response.Request,
                               .Options = request_.Options,
                               .Mode = mode,
                               .Response = &collection_.Response,
                               .ReferenceFolder = folder.IsShared() ? std::string_view(folder.FolderId) : ""});
  }

  // Every collection gets at least one item, however large.
  bool Fits(const AS_ItemData& data) {
    const std::int64_t length = static_cast<std::int64_t>(server_.Xml().size() + data.Xml.Xml().size());
    if (count_ == 0 || length <= MaximumCollectionResponseLength()) return true;
    totals_.BytesReturned = length;
    totals_.LimitExceeded = true;
    return false;
  }

  void Record(const FOLDERSYNCITEMTYPE& entry) {
    FOLDERSYNCITEMTYPE sent{.ID = entry.ID,
                            .ClientID = entry.ClientID,
                            .ModifiedDate = entry.ModifiedDate,
                            .State = SyncItemState::OnDevice};
    Engine().AddToCacheMap(std::move(sent));
    collection_.Work->NoteSavedEntry(entry.ID);
  }

  void Done(FOLDERITEMLISTTYPE& list, std::string_view id) {
    list.Remove(id);
    collection_.ConsumedChanges = true;
    ++count_;
  }

  AS_Writer& server_;
  CollectionSyncData& collection_;
  const CollectionRequest& request_;
  const int window_;
  SyncTotals& totals_;
  int count_ = 0;
};

bool HasChangesLeft(const SYNC_Engine& engine) {
  return !engine.Additions.IsEmpty() || !engine.Deletions.IsEmpty() || !engine.SoftDeletions.IsEmpty() ||
         !engine.Modifications.IsEmpty();
}

}  // namespace

void Cmd_Sync_WriteCommandsAgain(AS_Writer& server, CollectionSyncData& collection, const CollectionRequest& request,
                                 const std::vector<SentCommand>& commands) {
  Reported([&] {
    STOREINDEXTYPE& index = collection.Work->Index;
    const StoreKind kind = index.MessageClass;
    if (RelativeFolderMatches(collection.Folder->Folder, "/Notes")) StoreIndex_SetMessageClass(index, StoreKind::Notes);
    SyncTotals totals;
    ChangeWriter(server, collection, request, static_cast<int>(commands.size()), totals).WriteAgain(commands);
    StoreIndex_SetMessageClass(index, kind);
  });
}

ServerChangesResult Cmd_Sync_ProcessServerChanges(AS_Writer& server, CollectionSyncData& collection,
                                                  const CollectionRequest& request, int window, SyncTotals& totals) {
  return Reported([&] {
    SYNC_Engine& engine = collection.Work->Engine;
    STOREINDEXTYPE& index = collection.Work->Index;
    const std::string_view folder = collection.Folder->Folder;
    ChangeWriter writer(server, collection, request, window, totals);

    const StoreKind kind = index.MessageClass;
    if (RelativeFolderMatches(folder, "/Notes")) StoreIndex_SetMessageClass(index, StoreKind::Notes);
    bool open = writer.WriteItems(engine.Additions, "Add", FetchMode::Item);
    StoreIndex_SetMessageClass(index, kind);
    open = open && writer.WriteRemovals(engine.Deletions, "Delete");
    open = open && writer.WriteRemovals(engine.SoftDeletions, "SoftDelete");
    if (open) writer.WriteItems(engine.Modifications, "Change", writer.ModeOf("Change"));

    totals.ItemsReturned += writer.Count();
    // Soft deletions are not counted in the total, so only the lists themselves tell whether all went.
    if (totals.LimitExceeded || HasChangesLeft(engine)) return ServerChangesResult::MoreAvailable;
    return writer.Count() > 0 ? ServerChangesResult::Written : ServerChangesResult::NoneVisited;
  });
}

}  // namespace ombrelin
