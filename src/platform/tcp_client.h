// A blocking TCP connection over IPv4.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/socket.h"

namespace ombrelin {

/// One connection, closed on destruction. One thread at a time may use it.
class TcpClient {
 public:
  /// Closes what is open and makes a new socket. 0, or the system's error number.
  int Create();

  /// Connects the socket to the first address of `host`. The time-out holds for this and for each
  /// later send and receive.
  [[nodiscard]] bool Connect(const std::string& host, uint16_t port, Milliseconds timeout);

  /// Sends all of `data`. False when the connection is closed or broken.
  [[nodiscard]] bool Send(std::string_view data);

  /// The next piece that arrives, of at most `max_size` bytes. Nothing when the connection ends,
  /// breaks or stays silent.
  std::optional<std::string> Receive(size_t max_size);

  /// Closes the socket, if there is one.
  void Close();

 private:
  Descriptor socket_;
};

}  // namespace ombrelin
