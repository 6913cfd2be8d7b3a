// The HTTP server: requests answered by the library, as many to a connection as the answers allow.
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
  uint32_t MaxBodyBeforeLogin = 64 << 10;  ///< a larger body is read only once the header's login is checked
  uint32_t HeaderSeconds = 10;             ///< for a new connection's first header, less as the host fills
  uint32_t RequestSeconds = 30;            ///< for a request to arrive whole, and more for each byte that came
  uint32_t MinUploadRate = 1024;           ///< in bytes per second: the bytes that earn a request a second more
  uint32_t IdleSeconds = 60;               ///< for each piece of an answer, and between requests
  uint32_t MaxConnections = 20000;         ///< fewer where the descriptors would not last
  uint32_t MaxConnectionsPerAddress = 0;   ///< 0 for no cap of its own
  uint32_t Workers = 32;  ///< requests that can be inside the library at once, besides a few on the network's threads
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
