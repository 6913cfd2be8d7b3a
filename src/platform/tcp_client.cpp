/*
 * Carries one IPv4 connection through a single owned descriptor, with `Create` first, then
 * `Connect`, then any mix of `Send` and `Receive`.
 */
#include "platform/tcp_client.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

namespace ombrelin {

int TcpClient::Create() {
  Close();
  socket_ = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return socket_ ? 0 : errno;
}

bool TcpClient::Connect(const std::string& host, uint16_t port, Milliseconds timeout) {
  const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &wanted, &found) != 0) return false;
  // The list that getaddrinfo allocates is freed on every way out; its later addresses are not
  // tried.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> address(found, &freeaddrinfo);
  return SetSocketTimeOut(socket_, timeout) && connect(socket_.Number(), address->ai_addr, address->ai_addrlen) == 0;
}

bool TcpClient::Send(std::string_view data) { return socket_ && SendToSocket(socket_, data); }

std::optional<std::string> TcpClient::Receive(size_t max_size) {
  std::optional<std::string> piece = ReceiveFromSocket(socket_, max_size);
  // An empty piece counts as the end, so a caller never gets an empty string.
  if (!piece || piece->empty()) return std::nullopt;
  return piece;
}

void TcpClient::Close() { socket_ = Descriptor(); }

}  // namespace ombrelin
