// The connection to the administration service, which runs the server's providers for a machine that has no store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/tcp_client.h"

namespace ombrelin {

/// Where work on the store is to be done.
enum class AdminConnection { Local = 0, Connected = 1, Unavailable = 2 };

/// The user's setting "ForceDefaultHost"; always off in the server's own programs.
bool AdminServiceIsForced();

/// One connection, for one thread at a time.
class AdminServiceClient {
 public:
  /// Makes sure of a live connection, logged in and with `library` loaded. Once the service has been chosen there is
  /// no falling back to Local. Unavailable also when the login or the library is refused.
  AdminConnection AdminServiceConnect(std::string_view library);

  /// Sends a request and gives its reply, of at most `max_size` bytes. Nothing when there is no whole reply.
  std::optional<std::string> AdminServiceExchange(std::string_view request, size_t max_size);

 private:
  bool AdminServicePing();
  void AdminServiceQuit();
  bool AdminServiceOpen();
  bool AdminServiceAuthenticate(std::string_view library);
  bool AdminServiceLoadLibrary(std::string_view library);
  bool IsAccepted(std::string_view request);
  void Disconnect();

  TcpClient socket_;
  bool remote_mode_ = false;
  bool authenticated_ = false;
  std::string loaded_library_;
};

}  // namespace ombrelin
