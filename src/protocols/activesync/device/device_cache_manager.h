// The devices that are in memory. Any thread may call.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "protocols/activesync/device/device_cache.h"

namespace ombrelin {

class DeviceCacheManager {
 public:
  /// A device that nobody has held for this long leaves memory, and comes back from its state documents.
  static constexpr Milliseconds kIdleLifetime = std::chrono::hours(2);

  static DeviceCacheManager& Cache();

  /// The same for two identities exactly when they share a state directory.
  static std::string getDeviceKey(const DeviceIdentity& device);

  /// The device's entry, made when it is missing. It stays in memory while the pointer is held.
  std::shared_ptr<DeviceCache> getCacheForDevice(const DeviceIdentity& device);

  /// Forgets every device.
  void Clear();

 private:
  std::vector<std::shared_ptr<DeviceCache>> TakeIdleDevices(std::int64_t now);

  /// Never held while a device works or touches the disk.
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<DeviceCache>> devices_;
  std::int64_t last_sweep_ = 0;
};

}  // namespace ombrelin
