// Walking a folder's subfolders one at a time, on the disk or through the administration service.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/folders/store_folder.h"

namespace ombrelin {

/// The walks that one thread has under way, by directory. Callers only hold it and pass it on.
struct TLSFolderList {
  struct Walk {
    std::vector<std::string> Names{};
    int64_t FileSize = 0;  ///< of the tree file, when it was loaded
    size_t Next = 0;
  };
  std::map<std::string, Walk> Walks{};
};

/// Whether a further step looks for changes to the folder first.
enum class CheckChanges { No, Yes };

/// Puts the first subfolder's name into `folder.FolderName`, rebuilding the tree file when needed.
/// False when there is none, or on failure. Without a holder the thread's own is used.
bool TLS_StoreFolderFindFirst(STOREFOLDERTYPE& folder, TLSFolderList* holder = nullptr);

/// The same for the next subfolder; false at the end.
bool TLS_StoreFolderFindNext(STOREFOLDERTYPE& folder, TLSFolderList* holder = nullptr,
                             CheckChanges check = CheckChanges::No);

/// Ends the folder's walk. False only when the administration service fails.
bool TLS_StoreFolderFindClose(const STOREFOLDERTYPE& folder, TLSFolderList* holder = nullptr);

}  // namespace ombrelin
