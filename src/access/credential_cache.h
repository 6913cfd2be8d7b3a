// Basic credentials that were right a short while ago, so that the provider is not asked on every request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrelin {

struct CREDENTIALENTRYTYPE {
  std::int64_t TimeStamp = 0;  ///< When it was stored, in milliseconds on the monotonic clock.
  std::string AccountName;     ///< The postoffice that the provider confirmed.
};

/// Holds keyed digests, never the credentials themselves. An entry lasts for "Credential Cache TimeOut" from when it
/// was stored, however often it is used. Any thread may call.
class CredentialCacheManager {
 public:
  static constexpr std::size_t kCapacity = 1000;

  /// Forgets everything.
  void InitialiseCache();

  /// The entry for exactly these credentials and this service, unless it has expired.
  std::optional<CREDENTIALENTRYTYPE> FindCredentialEntry(std::string_view credentials, std::string_view service) const;

  /// False when the cache is full of entries that are still good; nothing is stored then.
  bool CacheEntry_Add(std::string_view account, std::string_view credentials, std::string_view service);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, CREDENTIALENTRYTYPE> entries_;
};

/// The cache of this process.
CredentialCacheManager& CredentialCache();

}  // namespace ombrelin
