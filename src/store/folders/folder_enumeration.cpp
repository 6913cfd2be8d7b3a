#include "store/folders/folder_enumeration.h"

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "store/folders/admin_service/remote_enumeration.h"
#include "store/folders/folder_paths.h"
#include "store/folders/folder_tree.h"

namespace ombrelin {
namespace {

using Walk = TLSFolderList::Walk;

std::map<std::string, Walk>& WalksOf(TLSFolderList* holder) {
  thread_local TLSFolderList own;
  return (holder ? *holder : own).Walks;
}

std::optional<std::string> DirectoryOf(const STOREFOLDERTYPE& folder) {
  return GetEnumerationFolderPath(folder.Postoffice, folder.Mailbox, folder.RelativeFolderPath);
}

FolderLevel LevelOf(const STOREFOLDERTYPE& folder) {
  return RemoveTrailingSlashes(folder.RelativeFolderPath).empty() ? FolderLevel::MailboxRoot : FolderLevel::Subfolder;
}

int64_t TreeFileSize(std::string_view directory) {
  return GetFileSize(JoinPath(directory, kFolderTreeFile)).value_or(0);
}

void Load(Walk& walk, std::string_view directory) {
  walk.FileSize = TreeFileSize(directory);
  walk.Names = LoadFolderIndex(directory);
}

// The folder's walk with its names loaded, and on request brought up to date. Null for a refused name.
Walk* OpenWalk(const STOREFOLDERTYPE& folder, TLSFolderList* holder, CheckChanges check) {
  const std::optional<std::string> directory = DirectoryOf(folder);
  if (!directory) return nullptr;
  const auto [entry, is_new] = WalksOf(holder).try_emplace(*directory);
  Walk& walk = entry->second;
  if (check == CheckChanges::No) {
    if (is_new) Load(walk, *directory);
    return &walk;
  }

  if (!FolderIndexNeedsRebuild(*directory)) {
    if (!is_new && TreeFileSize(*directory) <= walk.FileSize) return &walk;
    Load(walk, *directory);
    // Loading deletes a damaged file. Its empty list would tell a device that every folder is gone.
    if (!FolderIndexNeedsRebuild(*directory)) return &walk;
  }
  if (StoreFolder_CreateFolderIndex(*directory, LevelOf(folder))) {
    Load(walk, *directory);
  } else {
    // Nor must a full disk.
    walk.Names = ListSubfolders(*directory, LevelOf(folder)).value_or(std::vector<std::string>());
  }
  return &walk;
}

bool Step(Walk& walk, STOREFOLDERTYPE& folder) {
  if (walk.Next >= walk.Names.size()) return false;
  folder.FolderName = walk.Names[walk.Next++];
  return true;
}

}  // namespace

bool TLS_StoreFolderFindFirst(STOREFOLDERTYPE& folder, TLSFolderList* holder) {
  if (const std::optional<bool> found = StepRemotely(RemoteStep::First, folder)) return *found;
  Walk* walk = OpenWalk(folder, holder, CheckChanges::Yes);
  if (!walk) return false;
  walk->Next = 0;
  if (Step(*walk, folder)) return true;
  // Callers do not close a walk that found nothing.
  WalksOf(holder).erase(*DirectoryOf(folder));
  return false;
}

bool TLS_StoreFolderFindNext(STOREFOLDERTYPE& folder, TLSFolderList* holder, CheckChanges check) {
  return Guarded(false, [&] {
    if (const std::optional<bool> found = StepRemotely(RemoteStep::Next, folder)) return *found;
    Walk* walk = OpenWalk(folder, holder, check);
    return walk && Step(*walk, folder);
  });
}

bool TLS_StoreFolderFindClose(const STOREFOLDERTYPE& folder, TLSFolderList* holder) {
  STOREFOLDERTYPE record = folder;
  if (const std::optional<bool> closed = StepRemotely(RemoteStep::Close, record)) return *closed;
  if (const std::optional<std::string> directory = DirectoryOf(folder)) WalksOf(holder).erase(*directory);
  return true;
}

}  // namespace ombrelin
