#include "protocols/activesync/device/sync_keys.h"

#include <algorithm>

#include "foundation/strings.h"
#include "platform/ascii.h"
#include "protocols/activesync/activesync_settings.h"

namespace ombrelin {

bool IsResumingSyncKey(std::string_view key) {
  const auto sides = UseIncrementalSyncKeys() ? SplitOnce(key, ".") : std::nullopt;
  return sides ? kResumeSyncKey.starts_with(sides->first) : key == kResumeSyncKey;
}

std::string GenerateResumeSyncKey(std::string_view last) {
  if (!UseIncrementalSyncKeys() || last.empty()) return std::string(kResumeSyncKey);
  const auto sides = SplitOnce(last, ".");
  return Concat(kResumeSyncKey, ".", std::to_string(sides ? ToInt(sides->second) + 1 : 1));
}

SyncKeyParts ExtractSyncKeyAndUniquenessSuffix(std::string_view key) {
  const size_t digits = std::ranges::find_if_not(key, IsDigit) - key.begin();
  if (digits == key.size()) return {.Base = key};
  return {.Base = key.substr(0, digits), .Separator = key.substr(digits, 1), .Counter = ToInt(key.substr(digits + 1))};
}

std::string IncrementSyncKeyUniquenessSuffix(std::string_view key, std::string_view separator) {
  const SyncKeyParts parts = ExtractSyncKeyAndUniquenessSuffix(key);
  if (separator.empty()) separator = parts.Separator.empty() ? "#" : parts.Separator;
  return Concat(parts.Base, separator, std::to_string(parts.Counter + 1));
}

std::string MakeSyncKeyUnique(std::string_view key) {
  return PermitPreviousSyncKey() > 0 ? IncrementSyncKeyUniquenessSuffix(key, "#") : std::string(key);
}

}  // namespace ombrelin
