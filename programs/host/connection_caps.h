// How many connections may be open at once, from one client address and in all, so that no one client can take
// every descriptor and every byte of memory that the host has; and which of them make room for a newcomer when the
// host is full. Safe on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ombrelin::host {

class ConnectionCaps {
  struct Entry;

 public:
  /// `per_address` 0 sets no cap of its own: then only `in_all` counts.
  ConnectionCaps(uint32_t in_all, uint32_t per_address) : in_all_(in_all), per_address_(per_address) {}

  struct Leave {
    ConnectionCaps* Caps = nullptr;
    void operator()(Entry* entry) const { Caps->Release(entry); }
  };

  /// Its holder counts as one open connection until it is destroyed, or until it is let go to make room.
  using Seat = std::unique_ptr<Entry, Leave>;

  /// Called, on the admitting thread and outside the lock, for a connection that must make room: it should close
  /// soon, but it no longer counts.
  using LetGo = std::function<void()>;

  /// A seat for a connection from `address`, which `let_go` closes should it have to make room later. Where the
  /// address or the host has as many open as it may, the oldest connection that may be let go (from that address, or
  /// from anywhere) makes room; null when none may. A new seat may not be let go until `MayLetGo` says so.
  Seat Admit(const std::string& address, LetGo let_go) {
    std::vector<LetGo> leaving;
    Seat seat;
    {
      const std::lock_guard lock(mutex_);
      From& from = by_address_[address];
      if (per_address_ != 0 && from.Open >= per_address_ && !LetOldestGo(from.MayLeave, leaving)) {
        if (from.Open == 0) by_address_.erase(address);
      } else if (open_ >= in_all_ && !LetOldestGo(may_leave_, leaving)) {
        if (from.Open == 0) by_address_.erase(address);
      } else {
        ++open_;
        ++from.Open;
        seat = Seat(new Entry{.Address = address, .Go = std::move(let_go)}, Leave{this});
      }
      ForgetEmptyAddresses(leaving_addresses_);
    }
    for (const LetGo& go : leaving) go();
    return seat;
  }

  /// Whether the seat's connection may be let go to make room: one that has never logged in, while it is not inside
  /// the library. Those that become so last are let go last.
  void MayLetGo(const Seat& seat, bool may) {
    const std::lock_guard lock(mutex_);
    Entry& entry = *seat;
    if (!entry.Counted || entry.MayLeave == may) return;
    From& from = by_address_.at(entry.Address);
    if (may) {
      entry.InAll = may_leave_.insert(may_leave_.end(), &entry);
      entry.InAddress = from.MayLeave.insert(from.MayLeave.end(), &entry);
    } else {
      may_leave_.erase(entry.InAll);
      from.MayLeave.erase(entry.InAddress);
    }
    entry.MayLeave = may;
  }

  /// How full the host is, from 0 to 1.
  double Fill() {
    const std::lock_guard lock(mutex_);
    return static_cast<double>(open_) / in_all_;
  }

 private:
  struct From {
    uint32_t Open = 0;
    std::list<Entry*> MayLeave;  ///< the oldest first
  };

  struct Entry {
    std::string Address;
    LetGo Go;
    bool Counted = true;
    bool MayLeave = false;
    std::list<Entry*>::iterator InAll;
    std::list<Entry*>::iterator InAddress;
  };

  // Under the lock.
  bool LetOldestGo(std::list<Entry*>& candidates, std::vector<LetGo>& leaving) {
    if (candidates.empty()) return false;
    Entry& oldest = *candidates.front();
    Uncount(oldest);
    leaving.push_back(std::move(oldest.Go));
    return true;
  }

  // Under the lock.
  void Uncount(Entry& entry) {
    From& from = by_address_.at(entry.Address);
    if (entry.MayLeave) {
      may_leave_.erase(entry.InAll);
      from.MayLeave.erase(entry.InAddress);
      entry.MayLeave = false;
    }
    entry.Counted = false;
    --open_;
    if (--from.Open == 0) leaving_addresses_.push_back(entry.Address);
  }

  // Under the lock.
  void ForgetEmptyAddresses(std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
      if (auto found = by_address_.find(address); found != by_address_.end() && found->second.Open == 0) {
        by_address_.erase(found);
      }
    }
    addresses.clear();
  }

  void Release(Entry* entry) {
    const std::unique_ptr<Entry> owned(entry);
    const std::lock_guard lock(mutex_);
    if (entry->Counted) Uncount(*entry);
    ForgetEmptyAddresses(leaving_addresses_);
  }

  const uint32_t in_all_;
  const uint32_t per_address_;
  std::mutex mutex_;
  uint32_t open_ = 0;
  std::unordered_map<std::string, From> by_address_;
  std::list<Entry*> may_leave_;  ///< the oldest first
  std::vector<std::string> leaving_addresses_;
};

}  // namespace ombrelin::host
