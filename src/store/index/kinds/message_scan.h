// Bringing the index of a folder of messages in line with its files.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/index/sorted_index.h"

namespace ombrelin {

/// Adds rows for new message files, in the order of their names, and refreshes those whose file has
/// another size or time; no other file is opened. Also writes the folder's size and counter files.
/// The caller holds the folder's lock and saves. False when the folder cannot be listed.
[[nodiscard]] bool ScanFoldersOrdered(SORTEDSTOREINDEXTYPE& index);

/// The number within which a folder's UIDs are unique; 0 for a missing folder.
uint32_t GetFolderUIDValidity(std::string_view folder_path);

}  // namespace ombrelin
