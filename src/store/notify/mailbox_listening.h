// Entering this process in a mailbox's activity table, so that what the server's other services announce of the
// mailbox's changes reaches its change listener (see change_listener.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace ombrelin {

/// The signal address of the lines that `ListenToMailbox` writes, which the notices for them carry back. It is no
/// connection's: those of the host's subscribers are 0 and up.
inline constexpr int64_t kChangeListenerSignal = -1;

/// False when the process's notification server does not run, or the table could not be written.
bool ListenToMailbox(std::string_view postoffice, std::string_view mailbox);

/// Takes the process's line out again.
void StopListeningToMailbox(std::string_view postoffice, std::string_view mailbox);

}  // namespace ombrelin
