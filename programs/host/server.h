// The HTTP server: one request to a connection, answered by the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ombrelin::host {

struct ServerOptions {
  std::string Listen = "127.0.0.1:8080";
  std::string TlsCertificate;  ///< empty for plain HTTP
  std::string TlsKey;
  uint32_t MaxHeaderSize = 16 << 10;
  uint32_t MaxBodySize = 128 << 20;
  uint32_t IdleSeconds = 60;  ///< for all of the header, and for each piece of a body or an answer
  uint32_t Workers = 32;      ///< requests that can be inside the library at once
};

class Server {
 public:
  /// Binds the address and loads the certificate. Throws `std::runtime_error` with a line for the operator.
  explicit Server(const ServerOptions& options);
  ~Server();

  /// With the port that was really bound.
  std::string Url() const;

  /// Serves, on threads of its own.
  void Start();

  /// Takes no more requests, and returns once none is inside the library. Pending ones stay parked.
  void FinishRequests();

  /// Gives answers a few seconds to reach their clients, and ends the threads.
  void Stop();

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace ombrelin::host
