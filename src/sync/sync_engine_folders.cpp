// The half of the engine that deals with the folder tree and with the store's change stamps.
#include <vector>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_tree.h"
#include "store/folders/store_path.h"
#include "store/folders/store_xml.h"
#include "store/index/folder_listing.h"
#include "store/index/store_index.h"
#include "sync/sync_engine.h"
#include "sync/syncable_folders.h"

namespace ombrelin {
namespace {

// ListOwnFolders holds this lock while it lists, but only when the tree is flagged dirty.
constexpr std::string_view kTreeLockFile = "_folder.blk";
constexpr std::string_view kConnectionsFile = "_Connections.XML";

// The directory whose index file, or tree file, carries a stamp.
struct SyncPath {
  std::string Directory;
  // Picks what GetSyncKey and IsIndexDirty look at: the tree file and the Subfolders flag when
  // true, the index and the Items flag when false.
  bool IsTree = false;
  FolderLevel Level = FolderLevel::MailboxRoot;
};

// For a FolderTree object the stamp lies with the parent, so the last segment is cut off first. An
// empty folder is the mailbox root and counts as a tree whatever the object is. Nothing is
// returned when no store path can be built.
std::optional<SyncPath> GetSyncPath(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    SyncObject object) {
  folder = Trim(folder, kPathSeparators);
  if (object == SyncObject::FolderTree) folder = GetParentFromPath(folder);
  std::optional<std::string> directory = BuildStorePath(StoreArea::Mail, postoffice, mailbox, folder);
  if (!directory) return std::nullopt;
  return SyncPath{.Directory = std::move(*directory),
                  .IsTree = object == SyncObject::FolderTree || folder.empty(),
                  .Level = folder.empty() ? FolderLevel::MailboxRoot : FolderLevel::Subfolder};
}

// A missing time becomes "0", so callers get a key even when there is no stamp to read.
std::string AsSyncKey(std::optional<FileTime> time) { return std::to_string(time ? ConvertToFileTime64(*time) : 0); }

std::vector<std::string> ListOwnFolders(const DeviceIdentity& device, std::string_view root) {
  // Declared outside the condition so that a lock, once taken, lasts until the listing is
  // complete.
  std::optional<BlockFileLock> lock;
  if (TestDirtyFlag(root, DirtyFlag::Subfolders)) lock.emplace(JoinPath(root, kTreeLockFile));

  std::vector<std::string> folders;
  for (auto& entry : ProcessListCommandRecursive({.Mailbox = device.Mailbox, .Postoffice = device.Postoffice}, root)) {
    // An entry with an empty relative path names no folder below the root and is left out.
    if (!entry.Folder.RelativeFolderPath.empty()) folders.push_back(std::move(entry.Folder.RelativeFolderPath));
  }
  return folders;
}

// Adds the URI of each connection that cracks into a shared-folder id whose folder is "Calendar"
// in any case. Rights are not looked at here: ListFolderTree passes every id through
// LocateSyncFolder afterwards. Without a readable connections file the list stays as it was.
void AppendSharedCalendars(std::string_view root, std::vector<std::string>& folders) {
  const std::optional<XmlDocument> connections = LoadStoreXml(JoinPath(root, kConnectionsFile));
  if (!connections) return;
  for (const XmlNode connection : connections->SelectAll("CONNECTIONS/CONNECTION")) {
    const std::string uri(Trim(connection.Child("URI").Text()));
    const std::optional<RelativePathType> share = RelativePathType::CrackPath(uri);
    if (share && EqualsNoCase(share->Folder, "Calendar")) folders.push_back(uri);
  }
}

}  // namespace

// A missing or zero value means off. LocateShare asks this too, so switching it off both stops
// shares from being listed and stops their ids from being resolved.
bool ReportShares() {
  static KeptSetting<bool> report(
      [] { return GetRegistryWord(kServerKey, "ActiveSync Report Shares").value_or(0) != 0; });
  return report();
}

SyncLoadResult SYNC_Engine::LoadFolderTree(const DeviceIdentity& device, SyncLoadMode mode) {
  device_ = device;
  folder_.clear();
  // The map is tied to one mailbox, so it must go when the device changes;
  // GetServerIdForRelativeFolderPath builds it again on demand.
  folder_map_.reset();
  // The saved state has to be in place before the listing, because GetFolderClientId takes known
  // ids from Saved.
  const SyncLoadResult saved = LoadSaved(mode);
  if (mode == SyncLoadMode::SavedOnly) return saved;
  // A failed listing overrides whatever LoadSaved returned, and the flag keeps that fact for
  // later.
  listing_failed_ = !ListFolderTree();
  return listing_failed_ ? SyncLoadResult::Failed : saved;
}

// Fills Master with the folders that the device may reach. Master is cleared first, so after a
// false return it is empty, and that must not be read as a mailbox whose folders are gone.
bool SYNC_Engine::ListFolderTree() {
  Master.Clear();
  const std::optional<SyncFolder> root = LocateSyncFolder(device_, {});
  if (!root) return false;

  std::vector<std::string> folders = ListOwnFolders(device_, root->Directory);
  // Every mailbox has an Inbox, so one without folders could not be read.
  if (folders.empty()) return false;
  // Shares join after the check for an empty list, or a shared calendar could hide that the
  // mailbox's own folders were not read.
  if (ReportShares()) AppendSharedCalendars(root->Directory, folders);

  // A device that is told of a folder which it may not sync would ask for it for ever.
  for (const std::string& folder : folders) {
    if (LocateSyncFolder(device_, folder)) Master.Add({.ID = folder, .ClientID = GetFolderClientId(folder)});
  }
  return true;
}

// Tries the fixed ids first, then an id already given to this path, and last the one from the
// folder map. A known id has to win, so that a folder keeps the id it has in the saved state.
std::string SYNC_Engine::GetFolderClientId(std::string_view folder) {
  if (const auto name = GetFolderDirectClientId(folder)) return std::string(*name);
  for (const FOLDERITEMLISTTYPE* list : {&Saved, &Master}) {
    if (const FOLDERSYNCITEMTYPE* known = list->GetEntryByServerItemId(folder)) return known->ClientID;
  }
  // A folder that this device renamed has taken its id along, away from the path that the map has it under.
  const std::string id = GetServerIdForRelativeFolderPath(folder);
  // Say "A" had id 5 and the device renamed it to "B": Saved now holds 5 under "B". A new folder
  // "A" still gets 5 from the map, so it needs a fresh id, or two folders would share one.
  return Saved.ClientItemIdExists(id) ? NewFolderClientId() : id;
}

std::string SYNC_Engine::GetServerIdForRelativeFolderPath(std::string_view folder) {
  if (!folder_map_) folder_map_.emplace(device_.Postoffice, device_.Mailbox);
  return folder_map_->GetEntry(folder);
}

// The key is the modification time, as text, of the tree file or of the index. A path that cannot
// be built gives kNoStoreSyncKey.
std::string SYNC_Engine::GetSyncKey(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    SyncObject object, EnsureFolderList ensure) {
  const std::optional<SyncPath> path = GetSyncPath(postoffice, mailbox, folder, object);
  if (!path) return std::string(kNoStoreSyncKey);
  if (!path->IsTree) return AsSyncKey(GetIndexModifiedFileTime(path->Directory, StoreKind::Mail));

  // A dirty tree is indexed before its stamp is read, so the key belongs to the tree file as it is
  // after that step. Without EnsureFolderList::Yes the stamp is taken as it stands.
  if (ensure == EnsureFolderList::Yes && TestDirtyFlag(path->Directory, DirtyFlag::Subfolders)) {
    StoreFolder_CreateFolderIndex(path->Directory, path->Level);
  }
  return AsSyncKey(GetFileModifiedFileTime(JoinPath(path->Directory, kFolderTreeFile)));
}

std::string SYNC_Engine::GetSyncKey(const STOREINDEXTYPE& index) {
  return AsSyncKey(index.SortedIndex.GetFileModificationDate());
}

// A location for which no store path can be built counts as not dirty.
bool SYNC_Engine::IsIndexDirty(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                               SyncObject object) {
  const std::optional<SyncPath> path = GetSyncPath(postoffice, mailbox, folder, object);
  return path && TestDirtyFlag(path->Directory, path->IsTree ? DirtyFlag::Subfolders : DirtyFlag::Items);
}

}  // namespace ombrelin
