/*
 * Keeps recently confirmed logins in a map under a keyed digest of service and credentials, so
 * that the password is not held here in the clear. Find and add both derive the key and the expiry
 * line before they take the mutex, which guards the map. Expired entries are passed over by a find
 * and removed by the next add.
 */
#include "access/credential_cache.h"

#include "access/digests.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "platform/clock.h"

namespace ombrelin {
namespace {

// The service is part of the key, so credentials confirmed for one service are not found for
// another.
std::string KeyOf(std::string_view credentials, std::string_view service) {
  return KeyedDigest(Concat(service, "\n", credentials));
}

/// Entries stored at this moment or earlier have expired.
int64_t ExpiryLine() { return TickCount() - Milliseconds(Seconds(GetCredentialCacheTimeOut())).count(); }

}  // namespace

void CredentialCacheManager::InitialiseCache() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

std::optional<CREDENTIALENTRYTYPE> CredentialCacheManager::FindCredentialEntry(std::string_view credentials,
                                                                               std::string_view service) const {
  const std::string key = KeyOf(credentials, service);
  const int64_t expiry_line = ExpiryLine();
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.TimeStamp <= expiry_line) return std::nullopt;
  return found->second;
}

bool CredentialCacheManager::CacheEntry_Add(std::string_view account, std::string_view credentials,
                                            std::string_view service) {
  std::string key = KeyOf(credentials, service);
  const int64_t expiry_line = ExpiryLine();
  const std::lock_guard lock(mutex_);
  // Purging comes before the capacity test, so that expired entries cannot keep a new one out.
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.TimeStamp <= expiry_line; });
  if (entries_.size() >= kCapacity) return false;
  entries_[std::move(key)] = {.TimeStamp = TickCount(), .AccountName = std::string(account)};
  return true;
}

CredentialCacheManager& CredentialCache() {
  static CredentialCacheManager cache;
  return cache;
}

}  // namespace ombrelin
