// Counts how often each key was seen during the last hour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace ombrelin {

/// Times are seconds since 1970. Not thread-safe: its owner locks.
class CounterSet {
 public:
  struct Total {
    std::string Key;
    std::size_t Count = 0;
  };

  /// Counts the key once. Only its latest 100 counts are kept.
  void Add(const std::string& key, std::int64_t now);

  /// Forgets counts older than an hour; does nothing within a minute of the last purge.
  void Purge(std::int64_t now);

  /// The most counted keys, largest first, at most `limit` of them.
  std::vector<Total> TopEntries(std::size_t limit) const;

 private:
  std::unordered_map<std::string, std::deque<std::int64_t>> times_;
  std::int64_t last_purge_ = 0;
};

}  // namespace ombrelin
