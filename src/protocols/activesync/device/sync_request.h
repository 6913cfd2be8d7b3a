// What Sync requests ask for, as a whole and of each collection. A request may leave out what it has said before, so
// each is applied on top of the last. Both types are plain values.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/activesync/device/device_options.h"
#include "protocols/activesync/device/sync_keys.h"

namespace ombrelin {

inline constexpr int kDefaultWindowSize = 100;
/// The client window size of a request that names none.
inline constexpr int kUnlimitedWindowSize = 100000;

/// The size, or the maximum window size in place of one that is not positive or is above it.
int RestrictWindowSize(int size);

struct SyncRequest {
  static constexpr int kNoWait = -1;

  /// How long to wait for changes, in seconds.
  int Timeout = kNoWait;
  int WindowSize = RestrictWindowSize(kDefaultWindowSize);
  int ClientWindowSize = kUnlimitedWindowSize;
  /// In the order in which they were first named.
  std::vector<std::string> CollectionIds;

  bool HasCollections() const { return !CollectionIds.empty(); }

  /// Takes a "Sync" element. False when it is partial and there is no collection to fall back on.
  bool ApplyRequest(XmlNode sync);
};

struct CollectionRequest {
  std::string SyncKey{kInitialSyncKey};
  std::string Class;
  /// The elements that the device holds of its items, from its first Sync of the collection; `HasSupported` tells an
  /// empty list, by which it holds none of those that it may leave out, from none at all, by which it holds them all.
  std::set<std::string, std::less<>> Supported;
  bool HasSupported = false;
  bool DeletesAsMoves = true;
  bool GetChanges = true;
  int WindowSize = RestrictWindowSize(kDefaultWindowSize);
  int ClientWindowSize = kUnlimitedWindowSize;
  bool ReturnSMS = false;
  bool ConversationMode = false;
  DeviceOptions Options;

  /// Whether the device named this element among those it can hold.
  bool IsSupported(std::string_view name) const { return Supported.contains(name); }

  /// Takes a "Collection" element. One without a sync key changes nothing.
  void ApplyRequest(XmlNode collection);

  /// Everything but the sync key and the previous filter.
  void ResetToDefaults();
};

}  // namespace ombrelin
