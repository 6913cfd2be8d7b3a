// The library's end of the channel between the server's services.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/notify/notification_actions.h"

namespace ombrelin {

/// Listens on the endpoint of a service name from construction to destruction, on threads of its
/// own. While another process has the endpoint, it tries again every five seconds.
class NotificationServer {
 public:
  NotificationServer(std::string_view service_name, std::shared_ptr<NotificationActions> actions);

  /// Waits for the calls that are running.
  ~NotificationServer();

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

/// Starts the process's server, which then lives until the process ends. A further call for the
/// same endpoint does nothing; one for another endpoint moves the server there.
void TQRPC_Start_Spawn(std::string_view service_name, std::shared_ptr<NotificationActions> actions);

/// The service name under which the process's server listens; nothing before it was started.
std::optional<std::string> ListeningServiceName();

}  // namespace ombrelin
