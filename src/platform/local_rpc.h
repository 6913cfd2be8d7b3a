// One-way procedure calls between the processes of one user on one computer, over a Unix socket.
// The messages are described in docs/formats/notification-channel.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

/// How an operation of the channel ended.
enum class RpcStatus {
  Ok = 0,
  AccessDenied = 5,
  AlreadyListening = 1713,
  NoProtocolSequences = 1714,  ///< no endpoint is registered
  UnknownInterface = 1717,
  CannotCreateEndpoint = 1720,
  ServerUnavailable = 1722,
  ServerTooBusy = 1723,
  CallFailed = 1726,
  ProtocolError = 1728,
  DuplicateEndpoint = 1740,
  MaxCallsTooSmall = 1742,
  Cancelled = 1818,
};

/// The most text that one call carries.
inline constexpr size_t kMaxRpcTextLength = 499;

/// A procedure, by its number from 0 to 9, and its one argument, which holds no zero byte.
struct RpcCall {
  uint8_t Procedure = 0;
  std::string Text{};
};

/// Hands calls to the server at `endpoint`, which will run them in order. Ok as soon as the server
/// has them all; it runs none of them otherwise, unless only its answer was lost.
RpcStatus CallLocalRpc(std::string_view endpoint, std::span<const RpcCall> calls, Milliseconds timeout);

/// Accepts calls and runs them on threads of its own. One thread registers the endpoint and
/// listens; the rest may be called from any thread, and from inside a call.
class LocalRpcServer {
 public:
  /// Runs one call. It must not throw.
  using Interface = std::function<void(const RpcCall&)>;

  /// Up to `max_calls` senders are served at once.
  explicit LocalRpcServer(int max_calls);

  /// Gives up the endpoint and waits for the calls already accepted. Nobody may be in Listen.
  ~LocalRpcServer();

  /// Takes the endpoint, which only this user can reach, creating its directory when missing.
  /// DuplicateEndpoint while another server has it; what a dead one left is replaced.
  RpcStatus UseEndpoint(std::string_view endpoint);

  /// Sets what runs the calls. Without an interface, senders get UnknownInterface.
  void RegisterInterface(Interface interface);
  void UnregisterInterface();

  /// Serves until StopListening (Ok), Cancel (Cancelled) or a failure.
  RpcStatus Listen();

  /// Ends the current or the next Listen.
  void StopListening();

  /// Ends every Listen, now and from now on.
  void Cancel();

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace ombrelin
