// The settings of the index engine. They are read once.
#pragma once

#include <cstdint>

namespace ombrelin {

/// What becomes of a new message whose Message-ID its folder already has.
enum class DuplicateRule { Allow = 0, Delete = 1, Rename = 2 };

/// docs/settings/index.md gives their names and defaults.
struct IndexSettings {
  bool StreamedWriter = false;
  bool StreamedReader = false;
  bool OldDomFormat = false;
  uint32_t GarbageCollectionThreshold = 0;
  uint32_t ReadCacheSize = 0;
  uint32_t WriteCacheSize = 0;
  bool RequiresValidUtf8 = false;
  bool OffsetIndex = false;
  bool Backup = false;
  uint32_t BackupIntervalMinutes = 0;
  bool LocalProperties = false;
  bool DebugSaves = false;
  bool TimestampFile = false;
  uint32_t MaximumRows = 0;
  DuplicateRule Duplicates = DuplicateRule::Allow;
};

IndexSettings GetIndexSettings();

}  // namespace ombrelin
