// What the notification server asks of the rest of the library. The front door fills it in.
#pragma once

#include <cstdint>
#include <string_view>

namespace ombrelin {

/// Which connections a status request is about.
enum class StatusDirection { Inbound, Outbound };

/// Called on the server's threads, several at once, and also after the library was released.
class NotificationActions {
 public:
  virtual ~NotificationActions() = default;

  /// Hands a whole notification for this process to the host's subscriber callback.
  virtual void NotifySubscriber(std::string_view text) = 0;

  /// Writes the connection status files.
  virtual void DumpConnections(StatusDirection direction, std::string_view service_name) = 0;

  /// Closes the client connection with this number. Any other number must do nothing.
  virtual void CloseConnection(int64_t connection) = 0;

  /// Releases the library.
  virtual void ReleaseLibrary() = 0;

  /// Runs a whole "[TQ_ACTION]" text against the abuse register.
  virtual void ProcessAbuseCommand(std::string_view text) = 0;
};

}  // namespace ombrelin
