/*
 * Passes short text calls between processes of one user over a Unix socket. A client sends all its
 * calls as one message, closes its sending side and reads back one status number. On the server,
 * the thread inside `Listen` polls every connection, decodes a message once its stream ends, posts
 * its calls as a single task and answers at once, so `Ok` means accepted, not finished. `Stop` and
 * `Cancel` come from other threads through flags and an eventfd that wakes the poll. An endpoint
 * must be in use before `Listen` can serve.
 */
#include "platform/local_rpc.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/lock_file.h"
#include "platform/paths.h"
#include "platform/socket.h"
#include "platform/task_threads.h"

namespace ombrelin {
namespace {

// 64 MiB, checked after each piece is added, so a message can exceed it by at most one piece
// before its connection is dropped.
constexpr size_t kMaxMessageSize = 64 << 20;
constexpr size_t kMaxWaitingMessages = 100'000;
constexpr size_t kMaxConnections = 256;
constexpr size_t kPieceSize = 16384;
constexpr size_t kMaxAnswerSize = 16;

// A line break ends the message, so that one cut short by its sender's death is never run.
constexpr char kEndOfMessage = '\n';

// Each call becomes a digit, its text and a NUL: procedure 2 with "ab" and procedure 0 with no
// text give "2ab", NUL, "0", NUL, line break. A procedure above 9 would need two digits and a NUL
// inside the text would split it, so both are refused.
std::optional<std::string> EncodeCalls(std::span<const RpcCall> calls) {
  std::string message;
  for (const RpcCall& call : calls) {
    if (call.Procedure > 9 || call.Text.find('\0') != std::string::npos) return std::nullopt;
    message += static_cast<char>('0' + call.Procedure);
    message += call.Text;
    message += '\0';
  }
  return message + kEndOfMessage;
}

std::optional<std::vector<RpcCall>> DecodeCalls(std::string_view message) {
  std::vector<RpcCall> calls;
  // Only a lone line break left over ends the loop, so line breaks inside a text do no harm.
  while (message != std::string_view(&kEndOfMessage, 1)) {
    const size_t end = message.find('\0');
    // This order matters. On an empty rest `find` gives `npos`, which exceeds the limit, so
    // `front` is not reached. A leading NUL fails the digit test, so `end - 1` below cannot wrap.
    // For "2ab" and NUL, `end` is 3 and the text has 2 characters.
    if (end > kMaxRpcTextLength + 1 || message.front() < '0' || message.front() > '9') return std::nullopt;
    calls.push_back({static_cast<uint8_t>(message.front() - '0'), std::string(message.substr(1, end - 1))});
    message.remove_prefix(end + 1);
  }
  return calls;
}

}  // namespace

RpcStatus CallLocalRpc(std::string_view endpoint, std::span<const RpcCall> calls, Milliseconds timeout) {
  const std::optional<std::string> message = EncodeCalls(calls);
  if (!message) return RpcStatus::ProtocolError;
  const FileResult<std::string> real_path = RealPath(endpoint);
  const Descriptor socket = real_path ? ConnectToUnixSocket(*real_path, timeout) : Descriptor();
  if (!socket) return RpcStatus::ServerUnavailable;
  // Closing the sending side marks the end of the message; the server decodes nothing before it
  // sees that.
  if (!SendToSocket(socket, *message) || shutdown(socket.Number(), SHUT_WR) != 0) return RpcStatus::CallFailed;

  const std::string answer = ReceiveFromSocket(socket, kMaxAnswerSize).value_or("");
  // `from_chars` leaves the value alone when it finds no number, so an empty answer stays
  // `CallFailed`. That does not prove that the calls were not run, since the server posts them
  // before it answers.
  int status = static_cast<int>(RpcStatus::CallFailed);
  std::from_chars(answer.data(), answer.data() + answer.size(), status);
  return static_cast<RpcStatus>(status);
}

// The listening thread reads every message and answers it; the calls run elsewhere. So neither a silent sender nor a
// slow procedure holds up another sender.
class LocalRpcServer::State {
 public:
  explicit State(int max_calls) : max_calls_(max_calls), threads_(max_calls, kMaxWaitingMessages) {}

  ~State() {
    // The claim is still held here, as members are destroyed only after this body. Another server
    // that claims the same endpoint therefore cannot have put its own socket at this path yet.
    if (listener_) unlink(real_path_.c_str());
    listener_ = Descriptor();
  }

  RpcStatus UseEndpoint(std::string_view endpoint) {
    if (listener_) return RpcStatus::DuplicateEndpoint;
    CreateDirectories(GetParentFromPath(endpoint));
    // The lock, not the socket file, tells whether a server is alive, since a socket file outlasts
    // a killed process. With a timeout of 0, a live rival is reported at once.
    FileResult<LockFile> claim =
        LockFile::Acquire(std::string(endpoint) + ".blk", Milliseconds(0), LockFile::Foreign::TakeOver);
    if (claim.Error() == FileError::SharingViolation) return RpcStatus::DuplicateEndpoint;
    const FileResult<std::string> real_path = RealPath(endpoint);
    if (!claim || !real_path || !wake_up_) return RpcStatus::CannotCreateEndpoint;

    listener_ = ListenOnUnixSocket(*real_path);
    if (!listener_) return RpcStatus::CannotCreateEndpoint;
    real_path_ = *real_path;
    // Kept only after listening has succeeded; on the earlier returns the local claim is released.
    claim_.emplace(*std::move(claim));
    return RpcStatus::Ok;
  }

  // Tasks already posted carry their own copy and still run the old function, so whatever it
  // refers to must outlive them.
  void SetInterface(Interface interface) {
    const std::lock_guard lock(interface_mutex_);
    interface_ = std::move(interface);
  }

  RpcStatus Listen() {
    if (max_calls_ < 1) return RpcStatus::MaxCallsTooSmall;
    // Held for the whole loop, which leaves `connections_` to one thread without a lock of its
    // own.
    const std::unique_lock only_listener(listening_, std::try_to_lock);
    if (!only_listener) return RpcStatus::AlreadyListening;
    while (!cancelled_) {
      if (!listener_) return RpcStatus::NoProtocolSequences;
      // The exchange uses the request up, so `Listen` can be called again, and a stop made
      // beforehand ends the next call at once. `cancelled_` is never cleared and ends every later
      // call too.
      if (stopping_.exchange(false)) return RpcStatus::Ok;
      if (!ServeWhatIsReady()) return RpcStatus::CallFailed;
    }
    return RpcStatus::Cancelled;
  }

  void Stop() { Signal(stopping_); }
  void Cancel() { Signal(cancelled_); }

 private:
  struct Connection {
    Descriptor Socket;
    std::string Message;
  };

  void Signal(std::atomic<bool>& flag) {
    // The flag must be set before the wake-up. The other way round, the loop could use up the
    // wake-up, see no flag and sleep on.
    flag = true;
    eventfd_write(wake_up_.Number(), 1);
  }

  bool ServeWhatIsReady() {
    std::vector<pollfd> watched;
    watched.reserve(connections_.size() + 2);
    // Connections come first so that `watched[i]` belongs to `connections_[i]`; the listener comes
    // last, where `back` finds it.
    for (const Connection& connection : connections_) watched.push_back({connection.Socket.Number(), POLLIN, 0});
    watched.push_back({wake_up_.Number(), POLLIN, 0});
    watched.push_back({listener_.Number(), POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) return errno == EINTR;

    eventfd_t signals = 0;
    // Resets the counter, without which every later poll would return at once. The caller checks
    // the flags before it polls again, so no signal is lost.
    eventfd_read(wake_up_.Number(), &signals);
    for (size_t i = 0; i < connections_.size(); ++i) {
      // A finished connection only loses its socket here and is erased after the loop, which keeps
      // the indexes matched. `Accept` changes the list as well and so must come last.
      if (watched[i].revents != 0 && !ReadFrom(connections_[i])) connections_[i].Socket = Descriptor();
    }
    std::erase_if(connections_, [](const Connection& connection) { return !connection.Socket; });
    return watched.back().revents == 0 || Accept();
  }

  bool Accept() {
    Descriptor socket(accept4(listener_.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // These errors concern one attempt only. Any other makes `Listen` return `CallFailed`.
    if (!socket) return errno == EAGAIN || errno == EINTR || errno == ECONNABORTED;
    if (!PeerIsSameUser(socket)) {
      Answer(socket, RpcStatus::AccessDenied);
      return true;
    }
    // The oldest connection gives way without an answer, so silent senders cannot use up all the
    // places.
    if (connections_.size() >= kMaxConnections) connections_.erase(connections_.begin());
    connections_.push_back({.Socket = std::move(socket)});
    return true;
  }

  // Whether there is more to come.
  bool ReadFrom(Connection& connection) {
    const std::optional<std::string> piece = ReceiveFromSocket(connection.Socket, kPieceSize);
    if (!piece) return errno == EAGAIN;
    connection.Message += *piece;
    // An empty piece is the end of the stream. Otherwise one piece is read per round, and poll
    // reports the rest again, so a long message does not hold up the others.
    if (!piece->empty()) return connection.Message.size() <= kMaxMessageSize;
    Answer(connection.Socket, Dispatch(connection.Message));
    return false;
  }

  RpcStatus Dispatch(std::string_view message) {
    std::optional<std::vector<RpcCall>> calls = DecodeCalls(message);
    if (!calls) return RpcStatus::ProtocolError;
    const std::lock_guard lock(interface_mutex_);
    if (!interface_) return RpcStatus::UnknownInterface;
    // One message is one task: its calls run in order on one thread, while other messages may run
    // beside it. Posting under the lock means that once `SetInterface` returns, no new task gets
    // the old function.
    const bool posted = threads_.Post([run = interface_, calls = *std::move(calls)] {
      for (const RpcCall& call : calls) run(call);
    });
    return posted ? RpcStatus::Ok : RpcStatus::ServerTooBusy;
  }

  static void Answer(const Descriptor& socket, RpcStatus status) {
    // A failed send is ignored: the calls are already posted, and the sender merely misses the
    // answer.
    SendToSocket(socket, std::to_string(static_cast<int>(status)) + '\n');
  }

  const int max_calls_;
  const Descriptor wake_up_{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> cancelled_ = false;
  std::mutex listening_;
  std::mutex interface_mutex_;
  Interface interface_;
  std::optional<LockFile> claim_;
  std::string real_path_;
  Descriptor listener_;
  std::vector<Connection> connections_;
  TaskThreads threads_;  // last, so that running calls still find the rest
};

LocalRpcServer::LocalRpcServer(int max_calls) : state_(std::make_unique<State>(max_calls)) {}

// Defaulted here because `State` must be complete where the pointer to it is destroyed.
LocalRpcServer::~LocalRpcServer() = default;

RpcStatus LocalRpcServer::UseEndpoint(std::string_view endpoint) { return state_->UseEndpoint(endpoint); }

void LocalRpcServer::RegisterInterface(Interface interface) { state_->SetInterface(std::move(interface)); }

// With an empty function set, messages are answered with `UnknownInterface` until another is
// registered.
void LocalRpcServer::UnregisterInterface() { state_->SetInterface(nullptr); }

RpcStatus LocalRpcServer::Listen() { return state_->Listen(); }

void LocalRpcServer::StopListening() { state_->Stop(); }

void LocalRpcServer::Cancel() { state_->Cancel(); }

}  // namespace ombrelin
