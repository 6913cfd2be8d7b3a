// Opening a folder, finding its items and changing them in memory. Writing is in store_provider_commit.cpp.
#include "store/items/store_provider.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "store/folders/folder_names.h"
#include "store/folders/folder_paths.h"
#include "store/index/item_kind.h"
#include "store/index/item_properties.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

// The limit for a single wait; Lock may wait twice.
constexpr Milliseconds kFolderLockTimeout = Seconds(120);

// The Inbox counts as holding messages even when empty, and so does a folder whose directory
// cannot be determined; in doubt, KindToOpenAs then refuses another kind.
bool HoldsMessages(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  if (RelativeFolderMatches(folder, "Inbox")) return true;
  const auto directory = GetIndexFolderPath(postoffice, mailbox, folder);
  return !directory || !ListNames(*directory, "*.MAI").value_or({}).empty();
}

// A rescan under the wrong kind would use up the folder's change flag and miss the items it was raised for.
std::optional<StoreKind> KindToOpenAs(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                      StoreKind wanted) {
  const StoreKind own = RelativeFolderIsFileRootFolder(folder)
                            ? StoreKind::FileArea
                            : GetFolderTypeFromRelativePath(postoffice, mailbox, folder);
  // Mail as the wanted kind stands for whatever the folder holds.
  if (wanted == own || wanted == StoreKind::Mail) return own;
  if (own == StoreKind::Tasks && wanted == StoreKind::Calendar) return own;
  if (own == StoreKind::Mail) {
    const bool reads_messages = IsMailKind(wanted) || wanted == StoreKind::FileArea;
    // A mail folder may be opened as, say, contacts only while it holds no messages: a single .MAI
    // file makes the answer nothing.
    return reads_messages || !HoldsMessages(postoffice, mailbox, folder) ? std::optional(wanted) : std::nullopt;
  }
  const bool wants_groups = wanted == StoreKind::ContactGroups || wanted == StoreKind::ContactsWithGroups;
  // A contacts folder also opens for its groups, alone or together with the contacts. Other
  // mismatches are refused.
  return own == StoreKind::Contacts && wants_groups ? std::optional(wanted) : std::nullopt;
}

}  // namespace

std::unique_ptr<StoreFolder> StoreFolder_Open(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view folder, StoreKind kind) {
  bool busy = false;
  return StoreFolder_Open(postoffice, mailbox, folder, kind, busy);
}

std::unique_ptr<StoreFolder> StoreFolder_Open(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view folder, StoreKind kind, bool& busy) {
  busy = false;
  const auto opened_as = KindToOpenAs(postoffice, mailbox, folder, kind);
  if (!opened_as) return nullptr;
  // An upload to the file area only drops a file, and raises no flag unless indexing is on.
  const Rescan scan = opened_as == StoreKind::FileArea ? Rescan::WhenChanged : Rescan::WhenDirty;
  std::unique_ptr<StoreFolder> open(new StoreFolder);
  if (!StoreIndex_GetSnapshot(open->index_, postoffice, mailbox, folder, {scan, opened_as})) {
    const std::string& directory = open->index_.PhysicalFolderPath;
    // Busy is reported only when the folder exists and its index still could not be had. A missing
    // folder or a refused kind leaves it false.
    busy = !directory.empty() && FolderExists(directory);
    return nullptr;
  }
  return open;
}

StoreFolder::~StoreFolder() {
  Guarded([&] {
    // Has to come before the flush, or edits that were never committed would be saved with the
    // rest. The guard keeps errors from leaving the destructor.
    RevertOpenEdits();
    Flush(SaveIndex::Yes);
  });
}

// Nothing passed in, or a row that is gone, leaves no item selected and gives false.
bool StoreFolder::MakeCurrent(std::optional<IndexItem> item) {
  current_ = std::move(item).value_or(IndexItem());
  if (!current_.HasItemSelected()) return false;
  // An index of both kinds does not say which one a row is, so the file's ending decides:
  // "team.grp" is a group, and any other name a contact. Property access then goes by that kind.
  if (index_.MessageClass == StoreKind::ContactsWithGroups) {
    ItemLocation location = Location();
    location.Kind = EndsWithNoCase(current_.Id(), ".GRP") ? StoreKind::ContactGroups : StoreKind::Contacts;
    current_.SetLocation(std::move(location));
  }
  return true;
}

bool StoreFolder::SelectItem(std::string_view id) { return MakeCurrent(index_.SortedIndex.SelectNodeByMessageID(id)); }

bool StoreFolder::SelectItemByField(std::string_view field, std::string_view value) {
  // An empty value matches nothing, and deselects the current item.
  return MakeCurrent(value.empty() ? std::nullopt : index_.SortedIndex.SelectNodeByProperty(field, value));
}

bool StoreFolder::FindFirstItem() {
  walk_ = index_.SortedIndex.SelectAll();
  // Reversed so that FindNextItem can take rows cheaply from the back and still go in index order:
  // A, B, C is kept as C, B, A. The list is fixed here, so rows added later are not visited.
  std::ranges::reverse(walk_);
  return FindNextItem();
}

bool StoreFolder::FindFirstItem(std::span<const uint32_t> uids) {
  walk_ = index_.SortedIndex.SelectNodesByMessageUID(uids);
  std::ranges::reverse(walk_);
  return FindNextItem();
}

bool StoreFolder::FindNextItem() {
  while (!walk_.empty()) {
    // An item follows its row as SelectItem would find it, and selects nothing once the row is gone.
    IndexItem next = std::move(walk_.back());
    walk_.pop_back();
    if (MakeCurrent(std::move(next))) return true;
  }
  // The end of the walk leaves no item selected.
  return MakeCurrent(std::nullopt);
}

// Ends the walk but keeps the current item.
void StoreFolder::FindClose() { walk_.clear(); }

// Changes to the current row go through here first, so that its earlier state is on record before
// it is altered.
IndexItem& StoreFolder::EditItem() {
  if (current_.HasItemSelected()) {
    const std::string id = current_.Id();
    // Only the first edit saves the properties; a second would record values already changed, and
    // a revert could not get back to the start.
    if (!edits_.contains(id)) edits_[id].Saved = current_.GetPropertiesAsMap();
    open_edits_.insert(id);
  }
  return current_;
}

std::optional<PropertyValue> StoreFolder::GetProperty(std::string_view name) const {
  if (!current_.HasItemSelected()) return std::nullopt;
  return StoreIndex_GetItemPropertyItem(current_, name);
}

uint32_t StoreFolder::GetItemModifiedDate() const {
  return static_cast<uint32_t>(current_.GetPropertyAsInteger("MODIFIEDDATE"));
}

bool StoreFolder::CreateItem(std::string_view id) {
  // Deselects first, so that a failed creation does not leave the former item open to the caller's
  // next changes.
  MakeCurrent(std::nullopt);
  // StampedItemKind::Scan skips names that begin with "_" or ".", so an item of that name would
  // not be picked up from its file.
  if (IsReadOnly() || !IsPlainName(id) || id.starts_with('_') || id.starts_with('.')) return false;
  const auto same_file = GetFileInfo(JoinPath(Location().FolderPath, id));
  // On a file system that ignores case, "a.vcf" finds an existing "A.vcf". Taking it would give
  // one file two ids, so only the exact spelling passes.
  if (same_file && same_file->Name != id) return false;

  IndexItem item = index_.SortedIndex.NewItem(id);
  if (!index_.SortedIndex.AppendItem(item)) return false;
  // The entry has no saved properties, since there was no row before.
  edits_[std::string(id)] = {};
  open_edits_.emplace(id);
  return MakeCurrent(std::move(item));
}

bool StoreFolder::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsReadOnly() || !current_.HasItemSelected()) return false;
  // The subject is set on the row directly, as text, and not through the kind's property names.
  if (name == "SUBJECT") return MessageIndex_SetItemProperty(EditItem(), name, PropertyAsText(value));
  // The id cannot be changed here: setting the same one succeeds without opening an edit, and
  // another fails.
  if (EqualsNoCase(name, TQ_ITEM_ID)) return PropertyAsText(value) == current_.Id();
  return StoreItem_SetProperty(EditItem(), name, value);
}

void StoreFolder::DiscardItem() {
  const std::string id = current_.Id();
  // An item without an open edit is left as it is.
  if (open_edits_.erase(id) != 0) Revert(id);
}

// Returns the former setting, so that a caller can put it back afterwards.
bool StoreFolder::DeferSaves(bool defer) { return std::exchange(defer_saves_, defer); }

// With saves deferred, the index itself is not saved here; Save, Close or the destructor does that
// later.
bool StoreFolder::CommitItem() { return Flush(defer_saves_ ? SaveIndex::No : SaveIndex::Yes); }

bool StoreFolder::Save() { return Flush(SaveIndex::Yes); }

bool StoreFolder::Close() {
  // The result is kept while the walk and the selection are cleared, so a failed save still
  // closes. Unlike the destructor, this does not revert open edits first.
  const bool saved = Save();
  FindClose();
  MakeCurrent(std::nullopt);
  return saved;
}

bool StoreFolder::Lock() {
  // The path is capitalised so that different spellings of one folder share a mutex.
  if (!folder_mutex_) folder_mutex_.emplace(Concat("StoreFolder:", ToUpper(Location().FolderPath)));
  LockState state = folder_mutex_->Acquire(kFolderLockTimeout);
  // An abandoned mutex is tried once more; anything but Held after that is a failure.
  if (state == LockState::Abandoned) state = folder_mutex_->Acquire(kFolderLockTimeout);
  if (state != LockState::Held) return false;

  index_file_at_lock_.reset();
  if (IsReadOnly()) return true;
  // A current index needs no reload, so only the version of its file is noted. Otherwise the index
  // is refreshed under its own lock, which is given up at once without saving.
  if (index_.SortedIndex.IsCurrent()) {
    index_file_at_lock_ = index_.SortedIndex.LoadedFileVersion();
    return true;
  }
  if (LockAndRefresh() && Unlock(SaveIndex::No)) return true;
  // A failed refresh releases the mutex, so a caller that gets false has nothing to unlock.
  UnLock();
  return false;
}

void StoreFolder::UnLock() {
  // Does nothing when Lock was never called.
  if (folder_mutex_) folder_mutex_->Release();
}

}  // namespace ombrelin
