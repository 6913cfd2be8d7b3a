/*
 * Keeps one entry for each client address and judges from its count and age whether the address is
 * blocked. AddEntry raises the count, GetEntry and DumpEntries hold it against the threshold, and
 * entries that are too old go in GetEntry or PurgeEntries. The public methods lock the mutex
 * themselves, and it is not recursive, so none of them may call another while holding it.
 */
#include "access/abuse_register_map.h"

#include <iterator>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "http/logs/log_text.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxEntries = 200;

}  // namespace

// Starting the clock now puts the first timed purge a full PurgeFrequency away.
AbuseRegisterMap::AbuseRegisterMap(const AbuseLimits& limits) : limits_(limits), last_purge_(TQ_TimeStamp()) {}

bool AbuseRegisterMap::AddEntry(std::string_view address, std::string_view user, std::string_view postoffice,
                                std::string_view password_digest) {
  const std::int64_t now = TQ_TimeStamp();
  const std::lock_guard lock(mutex_);
  const auto [place, is_new] = entries_.try_emplace(std::string(address), ABUSE_ENTRY{.FirstTime = now});

  ABUSE_ENTRY& entry = place->second;
  // An empty digest never makes a retry, so failures without a password are counted. A retry
  // leaves LastTime as it was and so does not put off the entry's expiry.
  const bool is_retry = limits_.AllowRetries && !is_new && !password_digest.empty() &&
                        entry.PasswordDigest == password_digest && entry.UserName == user;
  if (is_retry) return false;
  entry.UserName = user;
  entry.PasswordDigest = password_digest;
  entry.Postoffice = postoffice;
  entry.LastTime = now;
  // For a new entry the test stops before the increment and Count stays 0. With a threshold of 10,
  // the second failure makes it 1, and the eleventh makes it 10 and returns true.
  return !is_new && ++entry.Count >= limits_.Threshold;
}

bool AbuseRegisterMap::RemoveEntry(std::string_view address) {
  const std::lock_guard lock(mutex_);
  return entries_.erase(std::string(address)) > 0;
}

std::optional<ABUSE_ENTRY> AbuseRegisterMap::GetEntry(std::string_view address) {
  const std::lock_guard lock(mutex_);
  const auto place = entries_.find(address);
  if (place == entries_.end()) return std::nullopt;
  if (IsExpired(place->second, TQ_TimeStamp())) {
    entries_.erase(place);
    return std::nullopt;
  }
  if (place->second.Count < limits_.Threshold) return std::nullopt;
  return place->second;
}

void AbuseRegisterMap::PurgeEntries() {
  const std::int64_t now = TQ_TimeStamp();
  const std::lock_guard lock(mutex_);
  if (entries_.size() <= kMaxEntries && now - last_purge_ < limits_.PurgeFrequency) return;

  for (auto place = entries_.begin(); place != entries_.end();) {
    // The size is read again at each step. With 203 entries, the first three in address order go
    // whatever their age, and after them just the expired ones.
    const bool must_go = entries_.size() > kMaxEntries || IsExpired(place->second, now);
    place = must_go ? entries_.erase(place) : std::next(place);
  }
  last_purge_ = now;
}

std::string AbuseRegisterMap::DumpEntries() const {
  const std::int64_t now = TQ_TimeStamp();
  const std::lock_guard lock(mutex_);
  std::string lines;
  for (const auto& [address, entry] : entries_) {
    // Expiry is tested first, as in GetEntry, so an old entry over the threshold is not shown as
    // blocked.
    const std::string_view state = IsExpired(entry, now)              ? "Expired"
                                   : entry.Count >= limits_.Threshold ? "Blocked"
                                                                      : "Threshold not met";
    lines += Printf("%s\t%s\t%s\t%ld secs\t%ld secs\t%s\n", LogField(entry.Postoffice), LogField(entry.UserName),
                    LogField(address), now - entry.FirstTime, now - entry.LastTime, state);
  }
  return lines;
}

bool AbuseRegisterMap::IsExpired(const ABUSE_ENTRY& entry, std::int64_t now) const {
  // With a MaximumAge of 3600, an entry last touched at 1000 is expired from 4600 on. Callers hold
  // the mutex, since the entry lives in the table.
  return now - entry.LastTime >= limits_.MaximumAge;
}

}  // namespace ombrelin
