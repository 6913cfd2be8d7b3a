// Typed reading of the registry, and the server's directories and identity. Safe on any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/registry.h"

namespace ombrelin {

// Keys are relative to the server's key.
inline constexpr std::string_view kServerKey;
inline constexpr std::string_view kHttpServiceKey = "Services\\HTTPMail";
inline constexpr std::string_view kProvidersKey = "Providers";
inline constexpr std::string_view kStoreProviderKey = "Providers\\Store";
inline constexpr std::string_view kAuthenticationProviderKey = "Providers\\Authentication";

/// Nothing when the value is missing, empty or binary. A number is given in decimal.
std::optional<std::string> GetRegistryString(std::string_view key, std::string_view name);

/// Nothing when the value is missing or is no number, written with or without quotes.
std::optional<uint32_t> GetRegistryWord(std::string_view key, std::string_view name);

/// The bytes of a value of any type; a number has four, the lowest first.
std::optional<std::vector<uint8_t>> GetRegistryBinary(std::string_view key, std::string_view name);

std::optional<std::string> GetUserRegistryString(std::string_view key, std::string_view name);
std::optional<uint32_t> GetUserRegistryWord(std::string_view key, std::string_view name);

/// Lasts as long as the process.
void SetRegistryWord(std::string_view key, std::string_view name, uint32_t value);

/// A value that is worked out from the settings on first use and then kept, for ever or for a lifetime. Opening the
/// registry anew voids it. A large value is best kept behind a `std::shared_ptr`, as each use copies it.
///
///     static KeptSetting<bool> on([] { return GetRegistryWord(kServerKey, "Block File Mode") == 1; });
///     if (on()) ...
template <typename T>
class KeptSetting {
 public:
  explicit KeptSetting(T (*read)(), Milliseconds lifetime = Milliseconds::max()) : read_(read), lifetime_(lifetime) {}

  T operator()() {
    const std::lock_guard lock(mutex_);
    const bool expired = lifetime_ != Milliseconds::max() && TickCount() - read_at_ >= lifetime_.count();
    if (!value_ || expired || generation_ != RegistryGeneration()) {
      value_.emplace(read_());
      generation_ = RegistryGeneration();
      read_at_ = TickCount();
    }
    return *value_;
  }

 private:
  T (*read_)();
  Milliseconds lifetime_;
  std::mutex mutex_;
  std::optional<T> value_;
  uint64_t generation_ = 0;
  int64_t read_at_ = 0;
};

// These read the registry on each call, and are empty when the value is missing unless they say otherwise.

std::string GetConfigurationDirectory();

/// The root of the store, which has a default.
std::string GetMailRootDirectory();

std::string GetLoggingDirectory();

/// The directory of the 64-bit programs.
std::string GetApplicationDirectory();

std::string getVersion();

/// The postoffice of logins that name none; empty unless "Default Account Enabled" is set.
std::string GetDefaultPostoffice();

/// The machine's short name: upper case, at most 15 characters.
std::string GetNodeNetBIOSName();

}  // namespace ombrelin
