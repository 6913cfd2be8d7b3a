// The notification provider, which carries a text to another service of the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The procedures that every service offers on its endpoint.
enum class NotificationProcedure : uint8_t { ProcessNotification = 0, Shutdown = 1 };

/// What the key of a part of a long text begins with. The key ends with the first '}'.
inline constexpr std::string_view kPartKeyPrefix = "{!";

/// Makes NotifyRemote available. The provider is built in, so this is always true. Until then notices to other
/// services are reported and skipped, and nobody is taken for unreachable.
bool LoadNotificationProviderConfiguration();

/// Undoes LoadNotificationProviderConfiguration.
void UnLoadNotificationProviderConfiguration();

/// Hands `text` to the service called `protocol` on the computer `server`, in parts when it is
/// long. 0 once that service has it, without waiting for what it does with it; else an error
/// number. Nothing when the provider is not loaded.
std::optional<int> NotifyRemote(std::string_view server, std::string_view protocol, std::string_view text);

/// Where the service of this name listens; nothing for a name that cannot be a file's.
std::optional<std::string> GetNotificationEndpoint(std::string_view service_name);

}  // namespace ombrelin
