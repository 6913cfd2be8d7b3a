#include "protocols/activesync/device/device_cache_manager.h"

#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr Milliseconds kSweepInterval = std::chrono::minutes(1);

}  // namespace

DeviceCacheManager& DeviceCacheManager::Cache() {
  static DeviceCacheManager manager;
  return manager;
}

std::string DeviceCacheManager::getDeviceKey(const DeviceIdentity& device) {
  return ToLower(Concat(GetSafeDeviceId(device.DeviceId), "|", device.Postoffice, "/", device.Mailbox));
}

std::shared_ptr<DeviceCache> DeviceCacheManager::getCacheForDevice(const DeviceIdentity& device) {
  const std::string key = getDeviceKey(device);
  const std::int64_t now = TickCount();
  std::vector<std::shared_ptr<DeviceCache>> idle;  // Destroyed after the lock is let go.
  const std::lock_guard lock(mutex_);
  idle = TakeIdleDevices(now);

  auto entry = devices_.find(key);
  if (entry == devices_.end()) entry = devices_.emplace(key, std::make_shared<DeviceCache>(device)).first;
  entry->second->last_used_ = now;
  return entry->second;
}

std::vector<std::shared_ptr<DeviceCache>> DeviceCacheManager::TakeIdleDevices(std::int64_t now) {
  std::vector<std::shared_ptr<DeviceCache>> idle;
  if (now - last_sweep_ < kSweepInterval.count()) return idle;
  last_sweep_ = now;
  std::erase_if(devices_, [&](const auto& entry) {
    const std::shared_ptr<DeviceCache>& device = entry.second;
    if (device.use_count() > 1 || now - device->last_used_ < kIdleLifetime.count()) return false;
    idle.push_back(device);
    return true;
  });
  return idle;
}

void DeviceCacheManager::Clear() {
  const std::lock_guard lock(mutex_);
  devices_.clear();
  last_sweep_ = 0;
}

}  // namespace ombrelin
