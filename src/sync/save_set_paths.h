// Where the list of what a device holds of a folder, its save set, is kept (see docs/formats/save-sets.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "sync/state_paths.h"

namespace ombrelin {

enum class SaveSetLayout {
  ActiveSync,  ///< a directory for each device, with one inside it for each folder
  SyncML,      ///< a file for each device and class of folder, in the mailbox's directory
};

/// Where one protocol keeps its save sets. The defaults are ActiveSync's.
struct SaveSetRoot {
  std::string StorageRoot = GetStorageRoot();
  SaveSetLayout Layout = SaveSetLayout::ActiveSync;
};

/// The file of a save set; for ActiveSync an empty folder stands for the folder tree. Nothing for a refused name, and
/// for a SyncML folder of no class. The device id is made safe here, but not shortened. Nothing is created.
std::optional<std::string> GetSaveSetDirectoryAndFilePath(const SaveSetRoot& root, const DeviceIdentity& device,
                                                          std::string_view folder);

/// When the save set was last written, packed; 0 when there is none.
DosTime GetLastModifiedDateOfSaveSet(const SaveSetRoot& root, const DeviceIdentity& device, std::string_view folder);

/// Deletes a save set. True when it is gone afterwards. All of a device's go with `DeviceCache::DeleteEntireCache`.
bool StorageRootDeleteCache(const SaveSetRoot& root, const DeviceIdentity& device, std::string_view folder);

/// The file of the n-th supplement to the save set at `path`, counted from 1.
std::string GetSupplementPath(std::string_view path, int number);

/// Deletes the supplements of the save set at `path`. True when they are gone afterwards.
bool DeleteSupplements(std::string_view path);

}  // namespace ombrelin
