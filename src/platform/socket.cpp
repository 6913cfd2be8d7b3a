#include "platform/socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace ombrelin {
namespace {

// An address holds only 107 bytes of path, so the directory is named by a descriptor, however deep it lies.
bool AttachUnixSocket(const Descriptor& socket, const std::string& real_path,
                      int (*attach)(int, const sockaddr*, socklen_t)) {
  const Descriptor directory(open(std::string(GetParentFromPath(real_path)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const std::string short_path =
      JoinPath("/proc/self/fd", std::to_string(directory.Number()), GetFileNameFromPath(real_path));
  sockaddr_un address{.sun_family = AF_UNIX};
  if (!directory || short_path.size() >= sizeof address.sun_path) return false;
  short_path.copy(address.sun_path, short_path.size());
  return attach(socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  const Descriptor old(std::exchange(number_, std::exchange(other.number_, -1)));
  return *this;
}

Descriptor::~Descriptor() {
  if (number_ >= 0) close(number_);
}

bool SetSocketTimeOut(const Descriptor& socket, Milliseconds timeout) {
  const timeval limit{.tv_sec = timeout.count() / 1000, .tv_usec = timeout.count() % 1000 * 1000};
  return setsockopt(socket.Number(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
         setsockopt(socket.Number(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

bool SendToSocket(const Descriptor& socket, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(socket.Number(), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::optional<std::string> ReceiveFromSocket(const Descriptor& socket, size_t max_size) {
  std::string piece(max_size, '\0');
  ssize_t received = 0;
  do {
    received = recv(socket.Number(), piece.data(), piece.size(), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return std::nullopt;
  piece.resize(static_cast<size_t>(received));
  return piece;
}

Descriptor ListenOnUnixSocket(const std::string& real_path) {
  Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  unlink(real_path.c_str());
  // Nobody can connect before `listen`, so the permissions come in time.
  const bool listening = AttachUnixSocket(listener, real_path, bind) &&
                         chmod(real_path.c_str(), S_IRUSR | S_IWUSR) == 0 && listen(listener.Number(), SOMAXCONN) == 0;
  return listening ? std::move(listener) : Descriptor();
}

Descriptor ConnectToUnixSocket(const std::string& real_path, Milliseconds timeout) {
  Descriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const bool connected = SetSocketTimeOut(connection, timeout) && AttachUnixSocket(connection, real_path, connect);
  return connected ? std::move(connection) : Descriptor();
}

bool PeerIsSameUser(const Descriptor& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(socket.Number(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         (peer.uid == geteuid() || peer.uid == 0);
}

}  // namespace ombrelin
