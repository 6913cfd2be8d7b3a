// What one pass sees of the store. Each folder is looked at once, however many waits ask. Any thread may call.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "sync/syncable_folders.h"

namespace ombrelin {

class DeviceCache;

class StoreGlance {
 public:
  struct Sight {
    std::string SyncKey{};
    /// The items have changed behind the index, and so behind its stamp.
    bool IsFlagged = false;
  };

  /// Valid for as long as this object is.
  const Sight& LookAtFolder(const SyncFolder& folder);

  /// As `FolderHierarchyHasChanged`.
  bool HierarchyHasChanged(DeviceCache& device);

 private:
  struct Entry {
    std::once_flag Looked;
    Sight Seen;
  };

  Entry& EntryOf(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ombrelin
