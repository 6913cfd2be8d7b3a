/*
 * Builds the state directories from names that a client supplies, one level at a time: storage
 * root, postoffice, mailbox, device, then folder. A refused name at any level ends the work with
 * nothing, and callers must check for that before they join a file name to the result.
 */
#include "sync/state_paths.h"

#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "store/folders/shared_folder_key.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

// The key yields both the owner, which must pass as one store name, and the path below that owner.
// Shares of two owners with equal folder paths therefore stay apart.
std::optional<std::string> AppendSharedFolder(std::string_view device_directory, std::string_view key) {
  const auto owner_directory = AppendStoreName(JoinPath(device_directory, "Shares$"), GetSharedFolderMailbox(key));
  if (!owner_directory) return std::nullopt;
  return AppendFolderPath(*owner_directory, GetSharedFolderPath(key));
}

}  // namespace

std::string GetStorageRoot() { return JoinPath(GetConfigurationDirectory(), "ActiveSync"); }

std::string GetSafeDeviceId(std::string_view device_id) {
  std::string name = GetValidFilesystemString(device_id);
  // The cleaned name is tested, but the hexadecimal is made from the id as sent. Two ids that
  // clean to the same refused name thus still get different directories.
  if (IsPlainName(name) && !EqualsNoCase(name, kFolderMapFileName)) return name;
  return Concat("_", ConvertBinaryToHexString(device_id));
}

std::optional<std::string> GetMailboxStateDirectory(std::string_view postoffice, std::string_view mailbox,
                                                    std::string_view storage_root) {
  if (!IsValidStoreName(postoffice) || !IsValidStoreName(mailbox)) return std::nullopt;
  // One mailbox, one state, however its login was spelt. A directory made under another spelling is still found,
  // as every path is, without regard to case.
  return JoinPath(storage_root, ToLower(postoffice), ToLower(mailbox));
}

std::optional<std::string> GetDeviceStateDirectory(const DeviceIdentity& device, std::string_view folder,
                                                   std::string_view storage_root) {
  const auto mailbox_directory = GetMailboxStateDirectory(device.Postoffice, device.Mailbox, storage_root);
  if (!mailbox_directory) return std::nullopt;
  const std::string directory = JoinPath(*mailbox_directory, GetSafeDeviceId(device.DeviceId));
  // The prefix is matched with regard to case, so "sf:" is taken as an ordinary folder path.
  return folder.starts_with("SF:") ? AppendSharedFolder(directory, folder) : AppendFolderPath(directory, folder);
}

}  // namespace ombrelin
