#include "protocols/activesync/device/sync_keys.h"

#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"

namespace ombrelin {

bool IsResumingSyncKey(std::string_view key) {
  const auto sides = UseIncrementalSyncKeys() ? SplitOnce(key, ".") : std::nullopt;
  return sides ? kResumeSyncKey.starts_with(sides->first) : key == kResumeSyncKey;
}

}  // namespace ombrelin
