/*
 * Turns a folder id from a device into the place in the store that it stands for, or into nothing
 * if the device may not go there. LocateSyncFolder sends shared-folder ids through a check of
 * setting, postoffice and rights, and other paths straight into the device's own mailbox. Both
 * ways end in LocateInMailbox, which normalises the path and refuses names that belong to other
 * store areas.
 */
#include "sync/syncable_folders.h"

#include "foundation/strings.h"
#include "store/folders/folder_access.h"
#include "store/folders/folder_names.h"
#include "store/folders/shared_folder_key.h"
#include "store/folders/store_path.h"
#include "sync/sync_engine.h"

namespace ombrelin {
namespace {

// One spelling for all: a "/" before each segment.
std::string NormalFolderPath(std::string_view path) {
  const std::string slashed = ReplaceCharacter(path, '\\', '/');
  std::string folder;
  for (const std::string_view segment : SplitDelimitedString(slashed, '/')) {
    // Empty segments are dropped, so "Projects\\2024/" becomes "/Projects/2024", and both "" and
    // "/" become the empty path of the root.
    if (!segment.empty()) folder.append("/").append(segment);
  }
  return folder;
}

// The store takes these names for its other areas, even where the mailbox has a directory so called.
bool LeadsOutOfMailbox(std::string_view folder) {
  // The names are compared without the leading slash that NormalFolderPath adds.
  const std::string_view name = TrimLeft(folder, "/");
  return StartsWithNoCase(name, kFileRootFolderName) || StartsWithNoCase(name, kSharedContactsFolderName) ||
         (RelativeFolderIsPublicFolder(name) && PublicFoldersEnabled());
}

std::optional<SyncFolder> LocateInMailbox(std::string_view postoffice, std::string_view mailbox,
                                          std::string_view path) {
  const std::string folder = NormalFolderPath(path);
  std::optional<std::string> directory = BuildStorePath(StoreArea::Mail, postoffice, mailbox, folder);
  if (!directory || LeadsOutOfMailbox(folder)) return std::nullopt;
  return SyncFolder{.FolderId = folder,
                    .Postoffice = std::string(postoffice),
                    .Mailbox = std::string(mailbox),
                    .Folder = folder,
                    .Directory = std::move(*directory)};
}

// Shares must be reported, the postoffice must be the device's own, and the folder may not be the
// owner's root. The rights come last, since they need the normalised names.
std::optional<SyncFolder> LocateShare(const DeviceIdentity& device, std::string_view id) {
  const std::optional<RelativePathType> share = ReportShares() ? RelativePathType::CrackPath(id) : std::nullopt;
  if (!share || !EqualsNoCase(share->Postoffice, device.Postoffice)) return std::nullopt;
  std::optional<SyncFolder> folder = LocateInMailbox(device.Postoffice, share->Mailbox, share->Folder);
  if (!folder || folder->IsRoot()) return std::nullopt;

  // The rights are asked for under the very names that will be opened.
  folder->FolderId = BuildSharedFolderKey(folder->Postoffice, folder->Mailbox, folder->Folder);
  const std::optional<std::string> rights = GetAccess(folder->FolderId, device.Mailbox, device.Postoffice);
  // Rights that begin with "F" are full. Read rights such as "R", or no rights at all, give
  // nothing.
  return rights && rights->starts_with('F') ? folder : std::nullopt;
}

}  // namespace

// "SF:po/jo/Calendar" gives "SF", "po", "jo" and "Calendar", while "SF:po/jo" has just two parts
// after the colon and gives nothing.
std::optional<RelativePathType> RelativePathType::CrackPath(std::string_view id) {
  const auto sides = SplitOnce(id, ":");
  if (!sides) return std::nullopt;
  const std::vector<std::string_view> parts = SplitDelimitedString(sides->second, '/', 3);
  if (parts.size() != 3) return std::nullopt;
  return RelativePathType{std::string(sides->first), std::string(parts[0]), std::string(parts[1]),
                          std::string(parts[2])};
}

std::optional<SyncFolder> LocateSyncFolder(const DeviceIdentity& device, std::string_view folder_id) {
  if (IsSharedFolderId(folder_id)) return LocateShare(device, folder_id);
  return LocateInMailbox(device.Postoffice, device.Mailbox, folder_id);
}

}  // namespace ombrelin
