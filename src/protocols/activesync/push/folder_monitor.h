// A folder that a waiting Ping or Sync watches.
#pragma once

#include <string>

namespace ombrelin {

struct FolderMonitor {
  std::string FolderId{};           ///< The folder's relative path.
  std::string ClientId{};           ///< Its collection id.
  std::string LastChangeSyncKey{};  ///< Its change stamp when it was last seen.
  bool Changed = false;
};

}  // namespace ombrelin
