// The table behind "access/abuse_register.h": failed logins, counted by client address.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct AbuseLimits {
  /// The number of failures after the first at which an address is blocked.
  std::uint32_t Threshold = 10;
  /// Seconds after its last failure at which an address is forgotten.
  std::int64_t MaximumAge = 3600;
  /// Seconds between two purges.
  std::int64_t PurgeFrequency = 3600;
  /// A client that sends the same user name and password again, as phones do with a stale password, is not counted
  /// again.
  bool AllowRetries = true;
};

struct ABUSE_ENTRY {
  std::string UserName;  ///< the last one tried
  std::string Postoffice;
  std::string PasswordDigest;  ///< of the last password tried, if any
  std::int64_t FirstTime = 0;
  std::int64_t LastTime = 0;
  std::uint32_t Count = 0;  ///< of failures after the first
};

/// Any thread may use one.
class AbuseRegisterMap {
 public:
  explicit AbuseRegisterMap(const AbuseLimits& limits);

  /// Counts a failure. True when the address has reached the threshold. A repeat of the last user name and password
  /// digest is not counted while retries are allowed.
  bool AddEntry(std::string_view address, std::string_view user, std::string_view postoffice,
                std::string_view password_digest = {});

  /// True when there was an entry.
  bool RemoveEntry(std::string_view address);

  /// The entry of an address that is blocked; none for any other. An expired entry is dropped.
  std::optional<ABUSE_ENTRY> GetEntry(std::string_view address);

  /// When a purge is due or the table is overfull: drops the expired entries, and as many more as do not fit.
  void PurgeEntries();

  /// One tab-separated line for each entry, in address order.
  std::string DumpEntries() const;

 private:
  bool IsExpired(const ABUSE_ENTRY& entry, std::int64_t now) const;

  const AbuseLimits limits_;
  mutable std::mutex mutex_;
  std::map<std::string, ABUSE_ENTRY, std::less<>> entries_;
  std::int64_t last_purge_;
};

}  // namespace ombrelin
