/*
 * Copies or moves items between two folders of one mailbox, files first and index rows after.
 * Direct_StoreIndex_CopyItems and its _Ex form lead to Direct_StoreIndex_CopyItems_FromExisting,
 * which fills the transactions, locks both indexes, transfers the files, then the rows, and saves.
 * The transactions are the shared record: Succeeded says whether an item's file has arrived, and
 * rows, size totals and notices go by it. So a run that stops halfway still indexes the files that
 * did arrive.
 */
#include "store/index/copy_items.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_size.h"
#include "store/folders/store_path.h"
#include "store/index/change_notices.h"
#include "store/index/index_rows.h"

namespace ombrelin {
namespace {

using Transaction = StoreCopyTransactionData;

// A name with a leading "_" is one of the folder's own files, and a comma would split a list of ids.
std::optional<std::string> ItemPath(const STOREINDEXTYPE& folder, std::string_view id) {
  if (id.starts_with('_') || Contains(id, ",")) return std::nullopt;
  return AppendStoreName(folder.PhysicalFolderPath, id);
}

bool LockAndLoad(STOREINDEXTYPE& index, const StoreCopyData& copy, std::string_view folder) {
  return StoreIndex_FolderIndexIsLoaded(index) || StoreIndex_LockAndLoad(index, copy.Postoffice, copy.Mailbox, folder);
}

// Holds references only, so the copy data and both indexes must outlive it. The steps run in the
// order LoadFolders, TransferFiles, UndoFiles if complete success was required and missed,
// TransferRows.
class Transfer {
 public:
  Transfer(StoreCopyData& copy, STOREINDEXTYPE& source, STOREINDEXTYPE& target)
      : copy_(copy), source_(source), target_(target), is_move_(copy.Operation == CopyOperation::Move) {}

  // Always in the same order, so that two opposite moves cannot wait for each other.
  bool LoadFolders() {
    const auto load_source = [&] { return LockAndLoad(source_, copy_, copy_.SourceFolder); };
    const auto load_target = [&] { return LockAndLoad(target_, copy_, copy_.DestFolder); };
    // The folder whose path sorts first is locked first. For one folder the paths are equal, and
    // the second call finds the index loaded and does not lock again.
    if (CompareNoCase(source_.PhysicalFolderPath, target_.PhysicalFolderPath) < 0)
      return load_source() && load_target();
    return load_target() && load_source();
  }

  bool TransferFiles(const CopyOptions& options) {
    bool complete = true;
    int64_t last_call = TickCount();
    size_t done = 0;
    for (Transaction& item : copy_.Transactions) {
      item.Succeeded = TransferFile(item);
      complete = complete && item.Succeeded;
      ++done;
      if (!complete && options.RequireCompleteSuccess) return false;
      // With an interval of 500 and files that take 200 ticks each, the callback first runs after
      // the third file, at 600. The count restarts once it returns, so its own time is left out.
      // Its refusal ends the run as incomplete.
      if (!options.Callback || TickCount() - last_call < options.CallbackInterval.count()) continue;
      if (!options.Callback(done, copy_.Transactions.size())) return false;
      last_call = TickCount();
    }
    return complete;
  }

  // A file that cannot be put back stays transferred, and is indexed where it is.
  void UndoFiles() {
    for (Transaction& item : copy_.Transactions) {
      if (!item.Succeeded) continue;
      // The paths can be dereferenced because Succeeded was set by TransferFile, which gives up
      // when either id is refused.
      const std::string to = *ItemPath(target_, item.TargetId);
      item.Succeeded = !(is_move_ ? MoveFile(to, *ItemPath(source_, item.SourceId)) : RemoveFile(to));
    }
  }

  void TransferRows() {
    // All are read before any is removed, as each removal would have the places counted anew.
    for (Transaction& item : copy_.Transactions) {
      if (item.Succeeded) ReadSourceRow(item);
    }
    int64_t moved_kilobytes = 0;
    for (Transaction& item : copy_.Transactions) {
      if (!item.Succeeded) continue;
      if (is_move_) moved_kilobytes += RoundToKilobytes(StoreIndex_RemoveItem(source_, item.SourceId).value_or(0));
      AddTargetRow(item);
    }
    if (moved_kilobytes == 0) return;
    UpdateMailboxSizeMetaData(copy_.Postoffice, copy_.Mailbox, moved_kilobytes, copy_.DestFolder, SizeUnit::Kilobytes);
    UpdateMailboxSizeMetaData(copy_.Postoffice, copy_.Mailbox, -moved_kilobytes, copy_.SourceFolder,
                              SizeUnit::Kilobytes);
  }

 private:
  bool TransferFile(const Transaction& item) const {
    const auto from = ItemPath(source_, item.SourceId);
    const auto to = ItemPath(target_, item.TargetId);
    // Equal paths would arise from a move within one folder that keeps its ids.
    if (!from || !to || EqualsNoCase(*from, *to)) return false;
    if (const auto info = GetFileInfo(*from); !info || info->IsDirectory) return false;
    return static_cast<bool>(is_move_ ? MoveFile(*from, *to) : CopyFile(*from, *to, {.MustBeNew = true}));
  }

  void ReadSourceRow(Transaction& item) const {
    const auto row = StoreIndex_GetItemByMessageID(source_, item.SourceId);
    // The properties are then left as they are; if they are empty, AddTargetRow turns to
    // StoreIndex_InsertItem instead of copying a row.
    if (!row) return;
    item.Properties = row->GetPropertiesAsMap();
    item.SourceUID = row->GetPropertyAsInteger("UID");
    item.SourceSEQ = row->GetPropertyAsInteger("SEQ");
  }

  std::optional<IndexItem> AppendCopyOfRow(const Transaction& item) {
    PropertyTexts properties = item.Properties;
    // The new row is made for TargetId, so the source's ID and UID must not be written over its
    // own.
    properties.erase("ID");
    properties.erase("UID");
    IndexItem row = target_.SortedIndex.NewItem(item.TargetId);
    row.SetPropertiesFromMap(properties);
    if (!target_.SortedIndex.AppendItem(row)) return std::nullopt;
    // SaveAndClose saves only a marked index, so without this the new row would be dropped on
    // closing.
    StoreIndex_MarkAsDirty(target_);
    return row;
  }

  void AddTargetRow(Transaction& item) {
    const auto row = item.Properties.empty() ? StoreIndex_InsertItem(target_, item.TargetId) : AppendCopyOfRow(item);
    // The file has arrived though its row has not, so the item still counts as succeeded and the
    // folder is flagged instead.
    if (!row) return SetDirtyPathNotification(target_.PhysicalFolderPath);
    item.TargetUID = row->GetPropertyAsInteger("UID");
    item.TargetSEQ = row->GetPropertyAsInteger("SEQ");
  }

  StoreCopyData& copy_;
  STOREINDEXTYPE& source_;
  STOREINDEXTYPE& target_;
  const bool is_move_;
};

bool SaveAndClose(STOREINDEXTYPE& index) {
  return StoreIndex_SaveAndClose(index, StoreIndex_IsMarkAsDirty(index) ? SaveIndex::Yes : SaveIndex::No);
}

}  // namespace

void StoreCopyData::AddItem(std::string_view source_id, StoreKind kind) {
  const bool keeps_id = Operation == CopyOperation::Move && PreserveItemIdsForMoves;
  Transactions.push_back(
      {.SourceId = std::string(source_id), .TargetId = keeps_id ? std::string(source_id) : GetItemIdByClass(kind)});
}

void StoreCopyData::GenerateTargets(std::string_view message_list, StoreKind kind) {
  for (const std::string_view id : SplitDelimitedString(message_list, ',')) AddItem(id, kind);
}

// Joins with line breaks, whereas GenerateTargets splits at commas, so a result with several ids
// cannot be passed back as a message list.
std::string StoreCopyData::ConvertMessageListToString(CopySide side, FailedTransfers failed) const {
  std::vector<std::string_view> ids;
  for (const Transaction& item : Transactions) {
    if (!item.Succeeded && failed == FailedTransfers::Exclude) continue;
    ids.emplace_back(side == CopySide::Source ? item.SourceId : item.TargetId);
  }
  return stringVectorJoin(ids, "\r\n");
}

CopyResult Direct_StoreIndex_CopyItems_FromExisting(StoreCopyData& copy, STOREINDEXTYPE& source,
                                                    std::string_view message_list, const CopyOptions& options) {
  return Reported([&] {
    // Transactions that the caller has filled take precedence, and `message_list` is then ignored.
    if (copy.Transactions.empty()) copy.GenerateTargets(message_list, source.MessageClass);
    STOREINDEXTYPE other;
    if (!StoreIndex_SetFolderPaths(other, copy.Postoffice, copy.Mailbox, copy.DestFolder))
      return CopyResult::Incomplete;
    const bool one_folder = EqualsNoCase(other.PhysicalFolderPath, source.PhysicalFolderPath);
    // Asked before LoadFolders, after which an index loaded here would look the same. An index
    // that the caller had loaded is neither saved nor closed here; that stays with the caller.
    const bool callers_source = StoreIndex_FolderIndexIsLoaded(source);

    // Within one folder both roles use the same object, so the rows go into one index and it is
    // not locked twice.
    Transfer transfer(copy, source, one_folder ? source : other);
    const bool complete = transfer.LoadFolders() && transfer.TransferFiles(options);
    if (!complete && options.RequireCompleteSuccess) transfer.UndoFiles();
    // Runs after a failure too, since files that stayed transferred need their rows.
    transfer.TransferRows();

    // The target first: until it is saved, the source's rows are all there is of the items' flags.
    const bool target_saved = SaveAndClose(other);
    const bool source_saved = callers_source || SaveAndClose(source);
    if (!complete) return CopyResult::Incomplete;
    return target_saved && source_saved ? CopyResult::Done : CopyResult::IndexNotSaved;
  });
}

CopyResult Direct_StoreIndex_CopyItems_Ex(StoreCopyData& copy, std::string_view message_list) {
  STOREINDEXTYPE source;
  if (!StoreIndex_SetFolderPaths(source, copy.Postoffice, copy.Mailbox, copy.SourceFolder)) {
    return CopyResult::Incomplete;
  }
  return Direct_StoreIndex_CopyItems_FromExisting(copy, source, message_list);
}

CopyResult Direct_StoreIndex_CopyItems(StoreCopyData& copy, std::string_view message_list, std::string_view protocol) {
  const CopyResult result = Direct_StoreIndex_CopyItems_Ex(copy, message_list);
  // Announces whatever the result, since an incomplete copy may still have transferred items; the
  // failed ones are left out by default.
  GenerateNotifications(copy, {.Protocol = std::string(protocol)});
  return result;
}

}  // namespace ombrelin
