#include "store/folders/folder_directories.h"

#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/flag_files.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr std::string_view kEssentialFolders[] = {"Inbox",         "Calendar",   "Tasks",      "Contacts",
                                                  "Deleted Items", "Sent Items", "Junk E-mail"};

void FlagParentOf(std::string_view path) {
  if (IsInsideStoreArea(path)) TQ_MakePathDirty(GetParentFromPath(RemoveTrailingSlashes(path)));
}

}  // namespace

DirectoryCreation TQ_CreateDirectory_Ex(std::string_view path) {
  const FileStatus created = CreateDirectory(path);
  FlagParentOf(path);
  if (created) return DirectoryCreation::Created;
  // The name may be taken by a file, which is no folder.
  const bool exists = created.Error() == FileError::AlreadyExists && FolderExists(path);
  return exists ? DirectoryCreation::AlreadyExists : DirectoryCreation::Failed;
}

bool TQ_MoveDirectory(std::string_view from, std::string_view to) {
  if (!IsInsideStoreArea(from) || !MoveFile(from, to)) return false;
  FlagParentOf(from);
  FlagParentOf(to);
  return true;
}

bool TQ_RemoveDirectory(std::string_view path) {
  if (!RemoveDirectoryTree(path)) return false;
  FlagParentOf(path);
  return true;
}

bool CreateMailboxFolder(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                         ForceCreation force) {
  const std::optional<std::string> path = BuildStorePath(StoreArea::Mail, postoffice, mailbox, folder);
  if (!path) return false;
  if (force == ForceCreation::No && FolderExists(*path)) return true;
  return TQ_CreateDirectory_Ex(*path) != DirectoryCreation::Failed;
}

bool CreateEssentialMailboxFolders(std::string_view postoffice, std::string_view mailbox, ForceCreation force) {
  bool all_exist = true;
  for (const std::string_view folder : kEssentialFolders) {
    all_exist &= CreateMailboxFolder(postoffice, mailbox, folder, force);
  }
  return all_exist;
}

}  // namespace ombrelin
