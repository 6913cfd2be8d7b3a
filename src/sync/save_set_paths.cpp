/*
 * Works out which XML file holds the save set of one device and folder, and dates or deletes that
 * file. Each call that takes a root resolves the path through GetSaveSetDirectoryAndFilePath,
 * which chooses between the two layouts, so reading, dating and deleting agree on the place.
 * Supplements lie beside the main file under numbered names.
 */
#include "sync/save_set_paths.h"

#include <utility>

#include "foundation/files.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

// The migration tools read the ActiveSync layout under either root.
constexpr std::string_view kMigrationDevice = "Migration";

// The first that the folder's name contains holds.
constexpr std::pair<std::string_view, std::string_view> kClassesByFolder[] = {
    {"calendar", "Calendar"},
    {"contact", "Contacts"},
    {"task", "Tasks"},
    {"inbox", "Inbox"},
};

// The table's order decides between matches: "/Tasks/Calendar" gives class Calendar, because
// "calendar" is tried before "task". Folders of one class share a single file for the device.
std::optional<std::string> GetSyncMLSaveSetPath(std::string_view storage_root, const DeviceIdentity& device,
                                                std::string_view folder) {
  const auto directory = GetMailboxStateDirectory(device.Postoffice, device.Mailbox, storage_root);
  if (!directory) return std::nullopt;
  for (const auto& [part, folder_class] : kClassesByFolder) {
    if (!ContainsNoCase(folder, part)) continue;
    return JoinPath(*directory, Concat("[", GetSafeDeviceId(device.DeviceId), "]-", folder_class, ".xml"));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> GetSaveSetDirectoryAndFilePath(const SaveSetRoot& root, const DeviceIdentity& device,
                                                          std::string_view folder) {
  // The migration device takes the directory layout even under a SyncML root, so the choice
  // depends on the device as well as on the root.
  if (root.Layout == SaveSetLayout::SyncML && !EqualsNoCase(device.DeviceId, kMigrationDevice)) {
    return GetSyncMLSaveSetPath(root.StorageRoot, device, folder);
  }
  const auto directory = GetDeviceStateDirectory(device, folder, root.StorageRoot);
  if (!directory) return std::nullopt;
  return JoinPath(*directory, folder.empty() ? "_folder.xml" : "_index.xml");
}

DosTime GetLastModifiedDateOfSaveSet(const SaveSetRoot& root, const DeviceIdentity& device, std::string_view folder) {
  const auto path = GetSaveSetDirectoryAndFilePath(root, device, folder);
  return path ? GetFileModifiedDate(*path) : 0;
}

bool StorageRootDeleteCache(const SaveSetRoot& root, const DeviceIdentity& device, std::string_view folder) {
  const auto path = GetSaveSetDirectoryAndFilePath(root, device, folder);
  // A refused name counts as success, as there is nothing to delete. If a supplement cannot be
  // deleted, the main file is left in place and the result is false.
  return !path || (DeleteSupplements(*path) && FileManagement::deleteFile(*path));
}

std::string GetSupplementPath(std::string_view path, int number) { return Concat(path, ".", std::to_string(number)); }

bool DeleteSupplements(std::string_view path) {
  // Counting stops at the first missing number: with .1, .2 and .4 present it is 2, and .4 is not
  // touched.
  int count = 0;
  while (GetFileInfo(GetSupplementPath(path, count + 1))) ++count;
  // The last goes first, so that none is ever left behind a gap.
  for (; count > 0; --count) {
    if (!FileManagement::deleteFile(GetSupplementPath(path, count))) return false;
  }
  return true;
}

}  // namespace ombrelin
