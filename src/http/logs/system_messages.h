// The system message log: the short list of notable events that the administration tools show.
#pragma once

#include <string_view>

namespace ombrelin {

enum class SystemMessageSeverity { Information = 0, Warning = 1, Critical = 2 };

inline constexpr int kAddressBlockedMessageId = 29;
inline constexpr int kNewLocationMessageId = 31;

/// Adds a message, pushing out the oldest when the list is full, unless system messages are off or this id has been
/// dismissed. Fails silently. Any thread or process may call.
void SystemMessages_Append(int message_id, std::string_view text, SystemMessageSeverity severity,
                           std::string_view postoffice = {}, std::string_view mailbox = {});

}  // namespace ombrelin
