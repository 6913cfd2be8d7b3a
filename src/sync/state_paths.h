// Where the state of an ActiveSync device lies. A device chooses its own id and names its folders, so both are checked
// here: a directory that comes back is that device's own, or lies inside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// One device of one mailbox.
struct DeviceIdentity {
  std::string Postoffice;
  std::string Mailbox;
  std::string DeviceId;  ///< As the device sent it.
};

/// The file beside the device directories of a mailbox, which no device may take as its name.
inline constexpr std::string_view kFolderMapFileName = "FolderMap.txt";

/// The root of all ActiveSync state.
std::string GetStorageRoot();

/// The id as the name of one directory entry. An id that could not be one, such as "" or "..", becomes "_" and its
/// bytes in hexadecimal.
std::string GetSafeDeviceId(std::string_view device_id);

/// The directory that holds a mailbox's devices, the same for every spelling of its names; nothing for a refused name.
std::optional<std::string> GetMailboxStateDirectory(std::string_view postoffice, std::string_view mailbox,
                                                    std::string_view storage_root = GetStorageRoot());

/// The device's directory or, with a folder, that folder's directory inside it. A shared folder ("SF:...") lies under
/// "Shares$" and its owner. Nothing for a refused name or folder. Nothing is created.
std::optional<std::string> GetDeviceStateDirectory(const DeviceIdentity& device, std::string_view folder = {},
                                                   std::string_view storage_root = GetStorageRoot());

}  // namespace ombrelin
