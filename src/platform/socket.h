// Stream sockets, for the TCP client and the local RPC channel. Not for use outside this folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"

namespace ombrelin {

/// Owns a system descriptor. A negative one stands for none.
class Descriptor {
 public:
  explicit Descriptor(int number = -1) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();

  explicit operator bool() const { return number_ >= 0; }
  int Number() const { return number_; }

 private:
  int number_;
};

/// Limits how long a connect, send or receive may block.
bool SetSocketTimeOut(const Descriptor& socket, Milliseconds timeout);

/// Sends all of `data`; a peer that has gone raises no signal.
bool SendToSocket(const Descriptor& socket, std::string_view data);

/// The next piece of at most `max_size` bytes: empty at the end of the stream, nothing on an error or a time-out.
std::optional<std::string> ReceiveFromSocket(const Descriptor& socket, size_t max_size);

/// A non-blocking Unix socket that listens at `real_path`, in place of whatever was there. Only its owner may open it.
Descriptor ListenOnUnixSocket(const std::string& real_path);

/// A Unix socket connected to `real_path`, whose operations time out.
Descriptor ConnectToUnixSocket(const std::string& real_path, Milliseconds timeout);

/// Whether the other end of a Unix socket runs as this process's user, or as root.
bool PeerIsSameUser(const Descriptor& socket);

}  // namespace ombrelin
