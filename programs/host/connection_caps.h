// How many connections may be open at once, from one client address and in all, so that no one client can take
// every descriptor and every byte of memory that the host has. Safe on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ombrelin::host {

class ConnectionCaps {
 public:
  ConnectionCaps(uint32_t in_all, uint32_t per_address) : in_all_(in_all), per_address_(per_address) {}

  struct Leave {
    std::string Address;
    void operator()(ConnectionCaps* caps) const { caps->Release(Address); }
  };

  /// Its holder counts as one open connection until it is destroyed.
  using Seat = std::unique_ptr<ConnectionCaps, Leave>;

  /// Null when the address, or the host, has as many open as it may.
  Seat Admit(const std::string& address) {
    const std::lock_guard lock(mutex_);
    uint32_t& from_address = open_by_address_[address];
    if (open_ >= in_all_ || from_address >= per_address_) {
      if (from_address == 0) open_by_address_.erase(address);
      return Seat(nullptr, Leave{});
    }
    ++open_;
    ++from_address;
    return Seat(this, Leave{address});
  }

 private:
  void Release(const std::string& address) {
    const std::lock_guard lock(mutex_);
    --open_;
    if (--open_by_address_[address] == 0) open_by_address_.erase(address);
  }

  const uint32_t in_all_;
  const uint32_t per_address_;
  std::mutex mutex_;
  uint32_t open_ = 0;
  std::unordered_map<std::string, uint32_t> open_by_address_;
};

}  // namespace ombrelin::host
