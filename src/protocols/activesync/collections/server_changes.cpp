#include "protocols/activesync/collections/server_changes.h"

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
      if (data && !is_unwanted_sms && !data->Xml.IsEmpty()) {
        const auto change = server_.Nest(element);
        AS_WriteProp(server_, "Class", data->Class);
        AS_WriteProp(server_, "ServerId", ItemId_Filter_Send(entry.ClientID));
        server_.Open("ApplicationData").Append(data->Xml).Close();
      }
      // What could not be read is not on the device, and is tried again when the folder next changes.
      if (data) Record(entry);
      Done(list, entry.ID);
    }
    return true;
  }

  bool WriteRemovals(FOLDERITEMLISTTYPE& list, std::string_view element) {
    for (const FOLDERSYNCITEMTYPE& entry : Entries(list)) {
      if (IsFull()) return false;
      const auto removal = server_.Nest(element);
      AS_WriteProp(server_, "ServerId", ItemId_Filter_Send(entry.ClientID));
      Engine().Saved.Remove(entry.ID);
      collection_.Work->NoteSavedChange();
      Done(list, entry.ID);
    }
    return true;
  }

  int Count() const { return count_; }

 private:
  SYNC_Engine& Engine() { return collection_.Work->Engine; }

  bool IsFull() const { return count_ >= window_ || totals_.LimitExceeded; }

  static bool IsSms(const AS_ItemData& data) { return data.Class == kSmsItemClass; }

  // A copy, as the walk removes entries.
  static std::vector<FOLDERSYNCITEMTYPE> Entries(const FOLDERITEMLISTTYPE& list) {
    std::vector<FOLDERSYNCITEMTYPE> entries;
    entries.reserve(list.GetListSize());
    for (const auto& [id, entry] : list.Items()) entries.push_back(entry);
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
    const bool is_drafts = RelativeFolderMatches(folder, "/Drafts");
    if (open) writer.WriteItems(engine.Modifications, "Change", is_drafts ? FetchMode::Item : FetchMode::FlagsOnly);

    totals.ItemsReturned += writer.Count();
    // Soft deletions are not counted in the total, so only the lists themselves tell whether all went.
    if (totals.LimitExceeded || HasChangesLeft(engine)) return ServerChangesResult::MoreAvailable;
    return writer.Count() > 0 ? ServerChangesResult::Written : ServerChangesResult::NoneVisited;
  });
}

}  // namespace ombrelin
