#include "host/server.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "host/connection.h"

namespace ombrelin::host {
namespace {

namespace asio = boost::asio;

using asio::ip::tcp;
using boost::system::error_code;

// A short request costs about as much again when a worker answers it in place of the thread that read it, so the
// network has threads enough to answer most requests itself, and to have its share of a busy machine's processors.
// Beyond about half the processors, its threads wake each other more than they serve: they share one queue.
constexpr unsigned kFewestNetworkThreads = 3;
constexpr unsigned kMostNetworkThreads = 16;

int NetworkThreads() {
  return static_cast<int>(
      std::clamp(std::thread::hardware_concurrency() / 2, kFewestNetworkThreads, kMostNetworkThreads));
}

constexpr std::chrono::seconds kTimeToAnswer(5);
constexpr std::chrono::milliseconds kPauseWithoutDescriptors(50);

// "127.0.0.1:8080" or "[::1]:8080".
tcp::endpoint ParseEndpoint(std::string_view text) {
  const size_t colon = text.rfind(':');
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  uint16_t port = 0;
  const auto parsed = std::from_chars(text.begin() + (colon + 1), text.end(), port);
  if (error || parsed.ec != std::errc() || parsed.ptr != text.end()) {
    throw std::runtime_error("--listen takes an IP address and a port, not " + std::string(text));
  }
  return {address, port};
}

asio::ssl::context LoadCertificate(const ServerOptions& options) {
  asio::ssl::context context(asio::ssl::context::tls_server);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  // A connection that waits between requests keeps no record buffers.
  SSL_CTX_set_mode(context.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  error_code error;
  context.use_certificate_chain_file(options.TlsCertificate, error);
  if (error) throw std::runtime_error("cannot use the certificate " + options.TlsCertificate + ": " + error.message());
  context.use_private_key_file(options.TlsKey, asio::ssl::context::pem, error);
  if (error) throw std::runtime_error("cannot use the key " + options.TlsKey + ": " + error.message());
  return context;
}

}  // namespace

class Server::Listener {
 public:
  explicit Listener(const ServerOptions& options) : site_(options, NetworkThreads()) {
    site_.Name = asio::ip::host_name();
    if (!options.TlsCertificate.empty()) site_.Tls.emplace(LoadCertificate(options));
    try {
      acceptor_ = tcp::acceptor(strand_, ParseEndpoint(options.Listen));
    } catch (const boost::system::system_error& error) {
      throw std::runtime_error("cannot listen on " + options.Listen + ": " + error.code().message());
    }
    // Then no connection needs to ask for the address that it reached. A mapped one is left to them to unwrap.
    const asio::ip::address bound = acceptor_.local_endpoint().address();
    if (!bound.is_unspecified() && !(bound.is_v6() && bound.to_v6().is_v4_mapped())) site_.Address = bound.to_string();
  }

  // A worker that is still finishing an answer holds the network's executor, so it must be done before the network
  // goes.
  ~Listener() { site_.Workers.join(); }

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::string Url() const {
    std::ostringstream url;
    url << (site_.Tls ? "https://" : "http://") << acceptor_.local_endpoint();
    return url.str();
  }

  void Start() {
    Accept();
    for (int i = 0; i <= site_.AnsweredOnNetwork; ++i) threads_.emplace_back([this] { network_.run(); });
  }

  void FinishRequests() {
    asio::post(strand_, [this] { acceptor_.close(); });
    site_.InLibrary.Close();
    while (!site_.InLibrary.WaitUntilEmpty(kTimeToAnswer)) continue;
  }

  void Stop() {
    site_.Unanswered.WaitUntilEmpty(kTimeToAnswer);
    network_.stop();
    threads_.clear();
  }

 private:
  void Accept() {
    if (!acceptor_.is_open()) return;
    // The accept gives the client's address, which the system need not be asked for again.
    acceptor_.async_accept(asio::make_strand(network_), peer_, [this](error_code error, tcp::socket socket) {
      if (error) return AcceptAfterPause();
      socket.set_option(tcp::no_delay(true), error);
      Serve(std::move(socket), peer_, site_);
      Accept();
    });
  }

  void AcceptAfterPause() {
    pause_.expires_after(kPauseWithoutDescriptors);
    pause_.async_wait([this](error_code) { Accept(); });
  }

  Site site_;
  asio::io_context network_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_{network_.get_executor()};
  asio::any_io_executor strand_ = asio::make_strand(network_);
  tcp::acceptor acceptor_{strand_};
  tcp::endpoint peer_;  ///< of the connection being accepted
  asio::steady_timer pause_{strand_};
  std::vector<std::jthread> threads_;
};

Server::Server(const ServerOptions& options) : listener_(std::make_unique<Listener>(options)) {}

Server::~Server() = default;

std::string Server::Url() const { return listener_->Url(); }

void Server::Start() { listener_->Start(); }

void Server::FinishRequests() { listener_->FinishRequests(); }

void Server::Stop() { listener_->Stop(); }

}  // namespace ombrelin::host
