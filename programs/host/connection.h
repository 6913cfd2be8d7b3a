// The life of one connection: read a request, let a worker ask the library, write the answer, and again while the
// client and the answer both keep the connection open; then close.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "host/connection_caps.h"
#include "host/gate.h"
#include "host/server.h"

namespace ombrelin::host {

/// What all connections share. It outlives them.
struct Site {
  explicit Site(const ServerOptions& options, int network_threads)
      : Options(options),
        AnsweredOnNetwork(network_threads - 1),
        Caps(options.MaxConnections, options.MaxConnectionsPerAddress),
        Workers(options.Workers) {}

  const ServerOptions Options;
  /// Requests that the network's threads answer themselves at once, beside those of the workers: all but one of
  /// those threads, which is always free for the network.
  const int AnsweredOnNetwork;
  std::string Name;
  std::string Address;  ///< the one that every connection reaches; empty when listening on all of them
  std::optional<boost::asio::ssl::context> Tls;
  std::atomic<int64_t> LastConnectionId = 0;
  ConnectionCaps Caps;
  Gate InLibrary;
  Gate Unanswered;                 ///< from a complete request to the end of its answer
  std::atomic<int> OnNetwork = 0;  ///< requests in the library on the network's threads
  std::atomic<int> Refusing = 0;   ///< clients over the caps, told so and not yet closed
  boost::asio::thread_pool Workers;
};

/// Returns at once; the connection goes on on the socket's executor, which must run one thing at a time. Where the
/// caps are reached, the oldest connection that no login vouches for makes room; where none can, the new one is
/// answered 503 and closed. `peer` is the client's end, as the accept gave it.
void Serve(boost::asio::ip::tcp::socket socket, const boost::asio::ip::tcp::endpoint& peer, Site& site);

}  // namespace ombrelin::host
