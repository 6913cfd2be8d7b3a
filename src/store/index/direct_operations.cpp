/*
 * Each operation opens its folder with `DirectTransaction::Begin`, which locks and loads the index
 * and picks the starting counters, then changes rows one id at a time. Beside the rows it keeps
 * `Counters` and `AddedKilobytes` in step, which nothing writes out until `Finish`. `Finish` saves
 * and closes the index together with the counters, and only then passes the size change on to the
 * mailbox. An operation whose `Begin` failed returns at once and never calls `Finish`.
 */
#include "store/index/direct_operations.h"

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_size.h"
#include "store/index/files/index_settings.h"
#include "store/index/flag_list.h"
#include "store/index/index_rows.h"
#include "store/index/item_kind.h"
#include "store/index/kinds/message_rows.h"

namespace ombrelin {
namespace {

constexpr std::string_view kGroupMark = "$TQGROUP";

// A folder held for one operation, with the counter and size files that follow its rows.
class DirectTransaction {
 public:
  STOREINDEXTYPE Index;
  std::optional<FolderStatusFile> CountersFile;  ///< read and written under the lock
  FOLDERSTATUSTYPE Counters;
  // Net change of the operation, negative when rows went. Items are rounded to kilobytes one by
  // one, not as a sum.
  int64_t AddedKilobytes = 0;
  std::optional<FileInfo>* SavedIndex = nullptr;  ///< gets the index file's version once saved

  // The flags are searched as one string, so the mark in any entry switches the whole operation to
  // contact groups. That has to come before the load, which takes `Index` with its class set.
  bool Begin(std::string_view postoffice, std::string_view mailbox, std::string_view folder, std::string_view flags,
             Rescan rescan) {
    if (ContainsNoCase(flags, kGroupMark)) Index.MessageClass = StoreKind::ContactGroups;
    if (!StoreIndex_LockAndLoad(Index, postoffice, mailbox, folder, {.Scan = rescan})) {
      if (!Index.PhysicalFolderPath.empty()) SetDirtyPathNotification(Index.PhysicalFolderPath);
      return false;
    }
    const auto& cached = CountersFile.emplace(JoinPath(Index.PhysicalFolderPath, kFolderStatusFile)).Counters();
    // The counter file wins where it yields counters; the rows are counted only when it does not.
    Counters = cached ? *cached : Index.SortedIndex.GetFolderDetails();
    return true;
  }

  // A failed save returns before the size update, so the mailbox's size never takes in rows that
  // were not saved. An index that is not dirty is closed without being written, and the rest still
  // runs.
  bool Finish() {
    const SaveIndex save = Index.Dirty ? SaveIndex::Yes : SaveIndex::No;
    if (!StoreIndex_SaveAndClose(Index, save, Counters, CountersFile ? &*CountersFile : nullptr)) return false;
    if (SavedIndex) *SavedIndex = Index.SortedIndex.LoadedFileVersion();
    UpdateMailboxSizeMetaData(Index.Postoffice, Index.Mailbox, AddedKilobytes, Index.Folder, SizeUnit::Kilobytes);
    return true;
  }
};

// The cast reads a negative SIZE as its unsigned 32-bit value, so -1 counts as 4294967295 bytes
// and does not lower the folder's size.
int64_t KilobytesOf(const IndexItem& item) {
  return RoundToKilobytes(static_cast<uint32_t>(item.GetPropertyAsInteger("SIZE")));
}

bool IsDuplicate(const SORTEDSTOREINDEXTYPE& index, std::string_view path) {
  const std::optional<MessageSummary> message = GetMessageHeaders(path, {});
  if (!message || message->MessageId.empty()) return false;

  // A row that has outlived its file must not cost the only copy of the message.
  const std::optional<IndexItem> twin = index.SelectNodeByProperty("MSGID", message->MessageId);
  return twin && FileOrFolderExists(StoreIndex_GetItemFilePath(*twin).value_or(""));
}

// True when the message is a duplicate, and so not to be indexed.
bool SetAsideDuplicate(const SORTEDSTOREINDEXTYPE& index, std::string_view id) {
  const DuplicateRule rule = GetIndexSettings().Duplicates;
  // An id that already has a row passes here. Its own row would otherwise be found as the twin,
  // with its file present, and the message would be set aside as a duplicate of itself.
  if (rule == DuplicateRule::Allow || !IsMailKind(index.Location().Kind) || index.HasMessageID(id)) return false;
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(index.NewItem(id));
  if (!path || !IsDuplicate(index, *path)) return false;

  if (rule == DuplicateRule::Delete) RemoveFile(*path);
  // The suffix goes after the whole name, so `a.msg` becomes `a.msg.DUP`. The result is true
  // whether or not the file could be renamed or deleted.
  if (rule == DuplicateRule::Rename) (void)MoveFile(*path, *path + ".DUP");
  return true;
}

std::optional<uint32_t> InsertOne(DirectTransaction& folder, std::string_view id, std::string_view flags,
                                  std::string_view date) {
  SORTEDSTOREINDEXTYPE& rows = folder.Index.SortedIndex;
  if (SetAsideDuplicate(rows, id)) return std::nullopt;
  // Both looks at the old row come before the insert: afterwards the id has a row in any case, and
  // new could not be told from known.
  const std::optional<IndexItem> known = rows.SelectNodeByMessageID(id);
  const bool was_read = known && known->GetPropertyAsInteger("READ") == 1;
  std::optional<IndexItem> item = StoreIndex_InsertItem(folder.Index, id, flags);
  if (!item) return std::nullopt;

  // With a date that cannot be formatted, RECEIVED stays as the insert left it.
  if (const auto received = FormatDate(date)) item->SetNodeText("RECEIVED", *received);
  ClearStoreItemDirtyStatus(*item);

  FOLDERSTATUSTYPE& counters = folder.Counters;
  counters.LastUID = static_cast<int32_t>(rows.getLastUID());
  // Adds one only when the row becomes read: a new or unread row that is now read counts 1, one
  // that was read before counts 0.
  counters.Seen += item->GetPropertyAsInteger("READ") == 1 && !was_read;
  // Inserting a known id again refreshes its row but adds neither a message nor kilobytes.
  if (!known) {
    ++counters.Messages;
    ++counters.New;
    ++counters.NewTotal;
    folder.AddedKilobytes += KilobytesOf(*item);
  }
  return static_cast<uint32_t>(item->GetPropertyAsInteger("UID"));
}

// True when the row changed.
bool ApplyChange(IndexItem& item, std::string_view change, FOLDERSTATUSTYPE& counters) {
  // A size change ends here and never reaches the flags. Writing the size that the row already has
  // returns false, so the caller neither stamps the row nor marks the index.
  if (const auto size = GetSizeOverride(change)) {
    const std::string before = item.GetPropertyAsString("SIZE");
    return item.SetNodeText("SIZE", *size) && item.GetPropertyAsString("SIZE") != before;
  }
  std::string flags = item.GetPropertyAsString("FLAGSTATUS");
  // The merge adjusts the counters itself, and the text is written back only when the merge
  // reports a change.
  return MergeItemFlagsWithNotifyFlags(flags, change, &counters) && item.SetNodeText("FLAGSTATUS", flags);
}

std::optional<uint32_t> InsertItems(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view ids, std::string_view flags, std::string_view date,
                                    std::optional<FileInfo>* saved_index) {
  DirectTransaction transaction{.SavedIndex = saved_index};
  if (!transaction.Begin(postoffice, mailbox, folder, flags, Rescan::Never)) return std::nullopt;

  const std::vector<std::string_view> id_list = SplitDelimitedString(ids, ',');
  std::vector<std::string_view> flag_list = SplitDelimitedString(flags, ',');
  // Pairs the lists by position: ids `a,b,c` with flags `x` give b and c empty flags, and flags
  // beyond the last id are dropped.
  flag_list.resize(id_list.size());
  std::optional<uint32_t> uid;
  // Each pass overwrites `uid`, so the last item alone decides the result. With three ids of which
  // the last is refused, nothing is returned although the first two are saved.
  for (size_t i = 0; i < id_list.size(); ++i) uid = InsertOne(transaction, id_list[i], flag_list[i], date);
  return transaction.Finish() ? uid : std::nullopt;
}

}  // namespace

std::optional<uint32_t> Direct_StoreIndex_InsertItem_UID(std::string_view postoffice, std::string_view mailbox,
                                                         std::string_view folder, std::string_view ids,
                                                         std::string_view flags, std::string_view date) {
  return InsertItems(postoffice, mailbox, folder, ids, flags, date, nullptr);
}

bool Direct_StoreIndex_InsertItemEx(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view ids, std::string_view flags) {
  return Direct_StoreIndex_InsertItem_UID(postoffice, mailbox, folder, ids, flags, {}).has_value();
}

bool Direct_StoreIndex_InsertItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                  std::string_view ids, std::optional<FileInfo>* saved_index) {
  return InsertItems(postoffice, mailbox, folder, ids, {}, {}, saved_index).has_value();
}

bool Direct_StoreIndex_UpdateItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                  std::string_view ids, std::string_view change) {
  DirectTransaction transaction;
  if (!transaction.Begin(postoffice, mailbox, folder, {}, Rescan::WhenDirty)) return false;

  // As a set, an id that is listed twice is changed once. This is the one operation here that
  // loads with `WhenDirty`.
  for (const std::string& id : ConvertMessageListToSet(ids)) {
    std::optional<IndexItem> item = StoreIndex_GetItemByMessageID(transaction.Index, id);
    if (!item || !ApplyChange(*item, change, transaction.Counters)) continue;
    GetItemKind(item->Kind()).StampItem(*item);
    // `Finish` writes the index only when it is dirty, so a changed row has to mark it.
    StoreIndex_MarkAsDirty(transaction.Index);
  }
  return transaction.Finish();
}

bool Direct_StoreIndex_UpdateItemEx(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view ids, std::string_view flags) {
  DirectTransaction transaction;
  if (!transaction.Begin(postoffice, mailbox, folder, flags, Rescan::Never)) return false;

  bool updated = false;
  for (const std::string_view id : SplitDelimitedString(ids, ',')) {
    const std::optional<IndexItem> item = StoreIndex_GetItemByMessageID(transaction.Index, id);
    // Taken before the update, because `item` shows the new size afterwards: a row that grows from
    // 10 to 14 kilobytes adds 4.
    const int64_t old_kilobytes = item ? KilobytesOf(*item) : 0;
    updated = StoreIndex_UpdateItem(transaction.Index, id, flags).has_value();
    if (updated) transaction.AddedKilobytes += KilobytesOf(*item) - old_kilobytes;
  }
  // `Finish` stands first so that it runs even when the last id failed: the rows updated before it
  // are still saved and the index is closed.
  return transaction.Finish() && updated;
}

bool Direct_StoreIndex_RemoveItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                  std::string_view ids) {
  DirectTransaction transaction;
  if (!transaction.Begin(postoffice, mailbox, folder, {}, Rescan::Never)) return false;

  for (const std::string& id : ConvertMessageListToSet(ids)) {
    // An id without a row yields 0 bytes and so leaves the size alone. The removal adjusts the
    // counters it is handed.
    const int64_t bytes = StoreIndex_RemoveItem(transaction.Index, id, &transaction.Counters).value_or(0);
    transaction.AddedKilobytes -= RoundToKilobytes(bytes);
  }
  return transaction.Finish();
}

}  // namespace ombrelin
