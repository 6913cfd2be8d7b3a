#include "store/index/files/index_settings.h"

#include "foundation/settings.h"

namespace ombrelin {
namespace {

IndexSettings ReadIndexSettings() {
  const auto word = [](std::string_view name, uint32_t fallback) {
    return GetRegistryWord(kServerKey, name).value_or(fallback);
  };
  return {
      .StreamedWriter = word("Use XML Stream Index Serialisation", 0) == 1,
      .StreamedReader = word("Use XML Stream Index Deserialisation", 0) == 1,
      .OldDomFormat = word("MSXML Index Serialisation Produces Old Format", 1) == 1,
      .GarbageCollectionThreshold = word("Index Garbage Collection Threshold", 500),
      .ReadCacheSize = word("Index Read Cache Size", 32768),
      .WriteCacheSize = word("Index Write Cache Size", 32768),
      .RequiresValidUtf8 = word("Index Requires Valid UTF8", 1) == 1,
      .OffsetIndex = word("Offset Index", 0) != 0,
      .Backup = word("Backup Index", 0) == 1,
      .BackupIntervalMinutes = word("Backup Index Interval", 370),
      .LocalProperties = word("Index Uses Local Properties", 1) != 0,
      .DebugSaves = word("Debug Index Saves", 0) != 0,
      .TimestampFile = GetRegistryWord("Services\\IMAP", "Timestamp file") == 1u,
      .MaximumRows = word("Maximum Index Rows", 1'000'000),
      .Duplicates = static_cast<DuplicateRule>(word("Prevent Message Duplicates", 0)),
  };
}

}  // namespace

IndexSettings GetIndexSettings() {
  static KeptSetting<IndexSettings> settings(ReadIndexSettings);
  return settings();
}

}  // namespace ombrelin
