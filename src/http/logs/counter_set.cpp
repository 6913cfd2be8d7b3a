/*
 * Keeps one queue of times per key, so that a total is simply the queue's length. Add purges
 * before it appends, and queues are trimmed from the front, which relies on callers passing times
 * that do not go backwards. TopEntries does not purge and can therefore still count expired times.
 */
#include "http/logs/counter_set.h"

#include <algorithm>
#include <tuple>

namespace ombrelin {
namespace {

constexpr std::int64_t kWindowSeconds = 3600;
constexpr std::int64_t kPurgeIntervalSeconds = 60;
constexpr std::size_t kMaxCountsPerKey = 100;

}  // namespace

void CounterSet::Add(const std::string& key, std::int64_t now) {
  Purge(now);
  auto& times = times_[key];
  times.push_back(now);
  if (times.size() > kMaxCountsPerKey) times.pop_front();
}

void CounterSet::Purge(std::int64_t now) {
  if (now - last_purge_ <= kPurgeIntervalSeconds) return;
  for (auto& [key, times] : times_) {
    while (!times.empty() && now - times.front() > kWindowSeconds) times.pop_front();
  }
  std::erase_if(times_, [](const auto& counted) { return counted.second.empty(); });
  last_purge_ = now;
}

std::vector<CounterSet::Total> CounterSet::TopEntries(std::size_t limit) const {
  std::vector<Total> totals;
  totals.reserve(times_.size());
  for (const auto& [key, times] : times_) totals.push_back({key, times.size()});
  // Only the counts are swapped, so they sort downwards while equal counts go by key upwards: a=5,
  // b=5, c=9 gives c, a, b.
  std::ranges::sort(totals,
                    [](const Total& a, const Total& b) { return std::tie(b.Count, a.Key) < std::tie(a.Count, b.Key); });
  totals.resize(std::min(totals.size(), limit));
  return totals;
}

}  // namespace ombrelin
