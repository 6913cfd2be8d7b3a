// Where SyncML keeps its files, and how a device id becomes part of a file name.
#pragma once

#include <string>
#include <string_view>

#include "sync/save_set_paths.h"

namespace ombrelin {

/// Longer device ids are shortened, by a digest, before they name a file.
inline constexpr std::size_t kMaxDeviceFileNameLength = 96;

/// The configuration directory's "SyncML", else "C:\SyncML": the server's own device information.
std::string SyncMLServer_GetRootPath();

/// The configuration directory's "Postoffices\SyncML", else "C:\SyncML\Postoffices": the root of every save set and
/// device file. Read once.
const std::string& SyncMLServer_GetStorePath();

/// Where the SyncML engine keeps its save sets.
SaveSetRoot SyncMLServer_GetSaveSetRoot();

/// A device id that is too long for a file name: its start and a digest of the whole. A shorter one as it stands.
std::string SyncMLServer_ShortenDeviceId(std::string_view device_id);

/// The device id as a part of a file name: each byte that a name cannot hold as "_" (`GetValidFilesystemString`),
/// of a shortened id.
std::string SyncMLServer_GetDeviceFileName(std::string_view device_id);

/// A mailbox's directory of device files, "<store path>\<postoffice>\<mailbox>\Devices"; empty for a refused name.
std::string SyncMLServer_GetDeviceDirectory(std::string_view postoffice, std::string_view mailbox);

/// "<device directory>\[<device>]-DevData.xml"; empty for a refused name.
std::string SyncMLServer_GetDataFilePath(std::string_view postoffice, std::string_view mailbox,
                                         std::string_view device_id);

/// The client's device information: "<device directory>\[<device>]-DevInf.xml", kept apart for each mailbox.
/// Empty for a refused name.
std::string SyncMLServer_GetDevInfFilePath(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view device_id);

/// The server's own device information, for "Server_11" or "Server_12": "<root>\[<name>]-DevInf.xml".
std::string SyncMLServer_GetServerDevInfFilePath(std::string_view name);

/// Writes the bytes to a file in the folder, which is created when missing. False when an argument is empty or the
/// file cannot be written.
bool SaveDataToFile(std::string_view data, std::string_view folder_path, std::string_view file_name);

/// Makes the mailbox's "Calendar", "Tasks" and "Contacts" folders where they are missing. False without a mail root.
bool CreateSpecialFolders(std::string_view mail_root, std::string_view postoffice, std::string_view mailbox);

}  // namespace ombrelin
